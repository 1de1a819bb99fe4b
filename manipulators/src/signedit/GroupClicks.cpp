// Stand-ins until the group placement steps land.
#include <manipulators/SignGroupClicks.h>

namespace signedit {

void znClickBump(SignClickContext&, double, double) {}
void znClickBumpSign(SignClickContext&, double, double) {}
bool znClickGroup(SignClickContext&) { return true; }
void znClickGroupSign(SignClickContext&, double, double) {}
void znClickRacForAutoSigns(SignClickContext&) {}

}  // namespace signedit
