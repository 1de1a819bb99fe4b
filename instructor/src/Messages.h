#pragma once
// Boxes and ends of the program for the journal import and the settings
// dialogs, on the program's box and process hooks.
#include <QString>

#include <string>

#include <instructor/Program.h>

namespace tkr {

// A box with the caption of the program's boxes (or the one given).
void messageBox(const QString& text, BoxIcon icon = BoxIcon::Exclamation,
                const QString& caption = QString(), bool topmost = false);

// Ends the program: code into "tkr_out.txt" of the working folder dir, then
// the process ends at once (code 3 is the error exit of the run-start code).
// With the test hooks in place it returns.
void endProgram(const std::string& dir, int code);

}  // namespace tkr
