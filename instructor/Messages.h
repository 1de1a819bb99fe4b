#pragma once
// Message boxes and the error exit of the set-up program. Boxes go through a
// sink so that headless runs and tests never block on a modal window.
#include <QString>

#include <functional>
#include <string>

namespace tkr {

enum class BoxIcon { Information, Exclamation, Error };

// Caption of the program's boxes.
QString programCaption();

using BoxSink = std::function<void(const QString& caption, const QString& text, BoxIcon icon)>;
// Shows a modal box in a window session; headless (offscreen platform or no
// application object) the text goes to standard error.
void showBox(const QString& text, BoxIcon icon = BoxIcon::Exclamation,
             const QString& caption = programCaption());
// Replaces where boxes go (an empty function restores the default).
void setBoxSink(BoxSink sink);

// The launcher's code file "tkr_out.txt" in dir: the number without a line
// end, written whole. False when it could not be written.
bool writeRunCode(const std::string& dir, int code);

using EndHook = std::function<void(int code)>;
// Ends the program after a failure or a refusal: writes code into
// "tkr_out.txt" of the working folder and leaves the process with status 0
// (the launcher reads the code from the file). Tests replace the final step
// with a hook, which then returns to the caller.
void endProgram(int code);
void setEndHook(EndHook hook);
// The folder holding the exchange files (the working folder by default).
void setWorkFolder(const std::string& dir);
const std::string& workFolder();

}  // namespace tkr
