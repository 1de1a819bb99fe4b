#pragma once
// The sign editor's function keys F1 and F5 to F12: help, the confirm and
// choice keys of each mode, the way back (F7) and the cancel (F12). Each
// key acts by the mode it is pressed in, moves the mode through znSetMode
// and is taken in every mode, also where it does nothing.
//
// The outside dialog programs these keys start ("kwb04.exe", "kwb08.exe",
// "kwb11.exe", "kwb12.exe") must be in the working folder: one that is not
// there, or cannot be started, shows message 1 with its name and the mode
// stays.
#include <string>

#include <manipulators/SignWork.h>

namespace signedit {

constexpr int kKeyF7 = 65476;
constexpr int kKeyF8 = 65477;
constexpr int kKeyF9 = 65478;
constexpr int kKeyF11 = 65480;

// The help box of F1: its title and text.
extern const char* const kFunctionKeyHelpTitle;
std::string znFunctionKeyHelpText();

// F1, F5..F12 by the mode: true for each of them, false (nothing done)
// for any other key.
bool znFunctionKey(SignClickContext& c, int key);

}  // namespace signedit
