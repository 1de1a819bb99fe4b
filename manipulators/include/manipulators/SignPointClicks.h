#pragma once
// Clicks that take single points: a tree row's store, drawn-line points,
// a billboard along a line, the posts and wire of a suspended sign, the
// street-name label picks and the numbered reference marks. Each step
// changes the mode through znSetMode.
#include <manipulators/SignWork.h>

namespace signedit {

// Right button in mode 109: stores the row drawn in modes 107 and 108;
// mode 107 (0 on a full table).
void znClickTreeRow(SignClickContext& c);
// First click of a line in mode 85 or 86: one more point of the drawn
// line; mode 86 (87 on a full line).
void znClickDrawnPoint(SignClickContext& c, double px, double py);
// Mode 103 after the second point: a billboard along the line; mode 101.
// False when the plan editor refused it (the release ends).
bool znClickBillboard(SignClickContext& c);

// Suspended signs: the first post (mode 36), the second post and the wire
// (mode 40, q), the line across the wire (mode 41), a post to move (mode
// 37) and its new place (mode 38).
void znClickFirstPost(SignClickContext& c, double px, double py);
void znClickSecondPost(SignClickContext& c, double qx, double qy);
void znClickWireLine(SignClickContext& c, double px, double py);
void znClickPostSelect(SignClickContext& c, double px, double py);
void znClickPostMove(SignClickContext& c, double px, double py);
// The new place of the post being moved: where mode 38 put the current
// marker. False when no post is selected or no marker is shown.
bool znPostMoveTarget(const SignWork& w, double& x, double& y);

// Street-name labels: pick one to move (mode 11), pick one to adjust
// (mode 12), a segment's own label (mode 14).
void znClickLabelPick(SignClickContext& c, double qx, double qy);
void znClickLabelSelect(SignClickContext& c, double qx, double qy);
void znClickLabelSegment(SignClickContext& c, double qx, double qy);

// Mode 7: a click near a shown mark deletes it, elsewhere adds one; then
// the marks' return mode.
void znClickReferenceMark(SignClickContext& c, double qx, double qy);

}  // namespace signedit
