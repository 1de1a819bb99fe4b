// The junction controllers come with the city traffic; until then no
// corner gets one.
#include "trafficmanager/IntersectionControllers.h"

BaseIntersectionController* makeIntersectionController(zelvutils::VornStreetCorner*) { return nullptr; }
