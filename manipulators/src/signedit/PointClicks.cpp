// Stand-ins until the point placement steps land.
#include <manipulators/SignPointClicks.h>

namespace signedit {

void znClickTreeRow(SignClickContext&) {}
void znClickDrawnPoint(SignClickContext&, double, double) {}
bool znClickBillboard(SignClickContext&) { return true; }
void znClickFirstPost(SignClickContext&, double, double) {}
void znClickSecondPost(SignClickContext&, double, double) {}
void znClickWireLine(SignClickContext&, double, double) {}
void znClickPostSelect(SignClickContext&, double, double) {}
void znClickPostMove(SignClickContext&, double, double) {}
void znClickLabelPick(SignClickContext&, double, double) {}
void znClickLabelSelect(SignClickContext&, double, double) {}
void znClickLabelSegment(SignClickContext&, double, double) {}
void znClickReferenceMark(SignClickContext&, double, double) {}

}  // namespace signedit
