#pragma once
// Clicks that build road furniture across a picked street segment: a speed
// bump and its warning sign, a sign group with its roadside lane objects
// and up to four signs, and the roadside objects of the automatic signs at
// a segment end. Each step changes the mode through znSetMode.
#include <manipulators/SignWork.h>

namespace signedit {

// The two road-edge points of segment seg (1-based) at offset o to its
// left (+) and right (-), where each edge meets the line across seg through
// (cx, cy). Answers 0 when both were found, else 1 or 2: the edge whose
// intersection failed (seg off the network counts as 1).
int znRoadEdgePoints(const planedit::PlanTables& t, int seg, double cx, double cy, double o, double& plusX,
                     double& plusY, double& minusX, double& minusY);

// Mode 57: the speed bump at the road edge on the click's side of the
// segment picked in mode 56 (c.w.line); mode 58, or 0 when refused.
void znClickBump(SignClickContext& c, double px, double py);
// Mode 59: the bump's warning sign at the click; mode 60, or 0.
void znClickBumpSign(SignClickContext& c, double px, double py);
// Mode 53 after the line pick: a new sign group across the segment with
// its lane objects; mode 54. False when the road edges cannot be found
// (the release then answers false and the mode stays).
bool znClickGroup(SignClickContext& c);
// Mode 54: one more sign of the pending group at the click; mode 55.
void znClickGroupSign(SignClickContext& c, double px, double py);
// Mode 51 after the line pick: roadside objects for the automatic signs
// at the selected segment end; mode 52 (message 171 when there are none).
void znClickRacForAutoSigns(SignClickContext& c);

}  // namespace signedit
