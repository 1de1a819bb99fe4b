// Stand-ins for the parts of the world that later work builds.
#include "world/PendingParts.h"

