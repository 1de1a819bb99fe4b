#pragma once
// Traffic lights made for a prepared network: one at every segment end
// that meets an end reference, beside the road at the corner it shares
// with the next street counter-clockwise around the junction.
#include <manipulators/PlanTables.h>

namespace planedit {

// Lights at every junction end when the scene has none (l_svt == -1),
// then "svetofors created %d\n" on stdout; true.
bool plCreateLights(PlanTables& t, double laneWidth);

// Appends one light for end reference r, segment s, its junction end
// (x, y), the direction phi of s leaving the junction and the unit vector
// (nx, ny) of s pointing into it. False after message 113, nothing
// appended, when the light table is full.
bool plPlaceLight(PlanTables& t, double laneWidth, int r, int s, float x, float y, float phi, float nx, float ny);

}  // namespace planedit
