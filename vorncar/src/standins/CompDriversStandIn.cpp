// Until the computer drivers arrive the computer cars stand without one.
#include "carmanager/CompDrivers.h"

VornBaseCompDriver* createCompDriver(VornCarModel*, int) { return nullptr; }
