/*
 * Shows boxes under the panel's caption unless another is given, and ends the process with 0, or
 * with 2 after a box if the exit code cannot be written.
 */
#include "Messages.h"

#include <instructor/RunStart.h>
#include "Texts.h"

namespace tkr {

void messageBox(const QString& text, BoxIcon icon, const QString& caption, bool topmost) {
  showBox(nullptr, icon, caption.isEmpty() ? panelTexts().caption() : caption, text, topmost);
}

void endProgram(const std::string& dir, int code) {
  const WorkFolder wf(dir);
  if (code == 3) {
    ExitAfterError(wf);
    return;
  }
  if (!writeExitCode(wf, code)) {
    messageBox(GetMessageText(31));
    uiHooks().endProcess(2);
    return;
  }
  uiHooks().endProcess(0);
}

}  // namespace tkr
