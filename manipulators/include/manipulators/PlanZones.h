#pragma once
// Zone geometry the plan and sign editors share: whether two lines run
// nearly parallel, and the cut of a building's tree zones at a yard
// entrance of its street.
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>

namespace planedit {

// True when the lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) do
// not meet, or meet at an angle within 10 degrees of 0 or 180.
bool znLinesNearlyParallel(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

// Cuts the tree zones of building iBld (body corners c as x, y pairs in
// corner order) back from the yard entrance of segment nst. Only the first
// live entry of the stop table on that segment counts: its first marker,
// or for a pair whose first marker lies across the street its second one
// (none when that lies across too). A passage of half width 1.5 through it
// across the street is kept clear of the side zones, and the front zone is
// fitted between them again. An entrance whose passage runs into the
// building counts in t.dvorOnBld and changes nothing; so does a front zone
// narrower than 1 (with its message).
void znCutTreeZonaDvor(PlanTables& t, int nst, int iBld, const double c[8], TreeZone& za1, TreeZone& za2,
                       TreeZone& za3);

}  // namespace planedit
