#pragma once
// Lookups in the central-partition records of a build and the heading of
// the island models. The records themselves live in RoadBuildState.
#include <cstdint>

namespace kvo1make {

struct RoadBuildState;

// Compared code of a stored end code: base codes (above 100) less 100.
int wcpComparedCode(int code);
// Index of the lowest record not yet taken of segment nst whose compared
// code equals end (as a signed byte), now marked taken. A miss answers -1
// for the joint codes 25, 26, 98, 99, -98, -99; for any other code it
// writes the dump (kind 3) and ends the process.
std::int16_t getWCPind(RoadBuildState& rb, int nst, int end);
// Writes the record dump "-_-wcp<kind>.txt" (kinds 1..3, else 0).
void printwcp(const RoadBuildState& rb, int kind);
// Heading in degrees of a model at (px, py) beside the segment
// (x1, y1)-(x2, y2): its +y axis along the segment, turned round when the
// point lies towards the far end (mode 1, flag 0; mode 0, flag 1 the
// other way round).
float getWCPangle(double x1, double y1, double x2, double y2, double px, double py, int mode,
                  int flag);

}  // namespace kvo1make
