#pragma once
// Return in the sign editor: it confirms what the current edit mode has
// prepared (a tree row, drawn lines, lane and centre-line codes, a moved
// lamp, a route segment, a free object, an ordinary sign, a street name)
// and moves the editor to the next mode. Each step changes the mode
// through znSetMode; a refusal shows its numbered message and leaves the
// tables and the mode as they were, so the author can correct the pending
// values and press Return again.
#include <string>

#include <manipulators/SignWork.h>

namespace signedit {

// The longest street name the naming dialog may give, in bytes.
constexpr int kStreetNameMax = 59;

// The name in the naming dialog's answer "kwb06.txt" (Windows-1251
// bytes): its first line, cut after kStreetNameMax bytes or at a NUL,
// without its line end ("\n", "\r\n" or a lone "\r"); nothing else is
// dropped. False when no name is left (an empty file or line): a cancel.
bool znParseStreetName(const std::string& bytes, std::string& name);

// The object number in the first five characters of an object model's
// file name; -1 when they are not five digits.
int znNobFileNumber(const std::string& file);

// Return. Modes without a confirmation change nothing. Always true: the
// key is handled in every mode.
bool znReturnKey(SignClickContext& c);

}  // namespace signedit
