#pragma once
// What the roadside objects' table and their layout share.
#include <string>

#include <manipulators/PlanTables.h>

namespace planedit {

// Shows a fault: message box number (-1: a text message), once per text
// while a layout runs, every time otherwise.
void bbiFault(PlanTables& t, int number, const std::string& text);

// Kind letter 'a', 't', 'g' as 0, 1, 2; -1 for another.
int bbiLetterIndex(char zmo);

// The kind letter 'a' stands for the short models of the letter 't' at
// lengths the 'a' models do not cover.
char bbiShortLetter(char zmo, double d);

}  // namespace planedit
