#pragma once
// The street-naming workflow's function-key steps: F6 starts naming (or,
// in mode 8, wipes every name) and F10 writes the names as labels along
// the streets of the plan. Each step changes the mode through znSetMode.
#include <manipulators/SignWork.h>

namespace signedit {

// F6 in mode 0: bars over the named segments; every segment named gives
// mode 9, otherwise the naming search starts from the first unnamed one
// and the mode is 8 (0 when the chain table is full).
void znNamingStart(SignClickContext& c);
// F6 in mode 8: asks message 39 before wiping every name; mode 0.
void znNamingReset(SignClickContext& c);
// F10 in mode 9: the street-name labels of every chain; mode 10.
void znMapLabels(SignClickContext& c);

}  // namespace signedit
