// Stand-ins until the street-naming steps land.
#include <manipulators/SignStreetLabels.h>

namespace signedit {

void znNamingStart(SignClickContext&) {}
void znNamingReset(SignClickContext&) {}
void znMapLabels(SignClickContext&) {}

}  // namespace signedit
