/*
 * Runs the program through kvo::runDialog and hands the caller its result before testing the
 * outcome, so a false answer still comes with its details.
 */
#include "dialogs/EditorDialog.h"

#include <kvo01sys/TukSysClass.h>

namespace kvo01man {

bool runEditorDialog(const std::string& program, const std::vector<std::string>& args, const std::string& answerFile,
                     kvo::DialogRun* run) {
  const kvo::DialogRun r = kvo::runDialog(program, args, answerFile);
  if (run) *run = r;
  if (r.outcome == kvo::DialogRun::Ran) return true;
  TukSysClass::tukBox(1, 0, 1, program.c_str());
  return false;
}

}  // namespace kvo01man
