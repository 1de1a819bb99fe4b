#pragma once
// Builds the junction controller of one crossing corner: a light-regulated
// one when the corner has a traffic light, else one that follows the
// priority rules. Null when no controller can be made for the corner.
#include <vorncar/BaseIntersectionController.h>

namespace zelvutils {
class VornStreetCorner;
}

BaseIntersectionController* makeIntersectionController(zelvutils::VornStreetCorner* corner);
