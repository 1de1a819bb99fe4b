#pragma once
// The ends of the panel: leave, back, START and the error exit, with the
// launcher's code file "tkr_out.txt" and the run description "db2.out".
#include <string>

#include <instructor/Program.h>

class QWidget;

namespace tkr {

// What the panel does after one of its ending buttons.
enum class PanelEnd { Close, StayOpen, ErrorExit };

// The result files of a run, in the order the leave buttons delete them.
extern const char* const kResultFiles[8];

// Writes the code (decimal, no line end) into "tkr_out.txt"; false when
// the file cannot be written.
bool writeExitCode(const WorkFolder& wf, int code);

// Code 3 into "tkr_out.txt", then the process ends at once: status 0, or 2
// when not even the code could be written, so that a launcher never takes
// an old code for this run's answer.
void ExitAfterError(const WorkFolder& wf);

// 101 when the first line of "tkrmode1.out" begins with '3', else 102.
int decideRunCode(const WorkFolder& wf);

void deleteResultFiles(const WorkFolder& wf);

// The run description "db2.out" of a trainee's run, built from the
// settings files before anything is written.
struct RunDescription {
  enum Status { Ok, NoSceneName, Unreadable };
  Status status = Ok;
  std::string text;     // the eight lines
  std::string badFile;  // the file that lacks a line (Unreadable)
};
RunDescription buildRunDescription(const WorkFolder& wf, int code);

// "В Ы Х О Д" (code 0) and "В о з в р а т" (code 1). The result files go,
// unless they belong to a run that was not filed (keepRunFiles).
PanelEnd leavePanel(const WorkFolder& wf, int code, QWidget* parent, bool keepRunFiles = false);
// "С Т А Р Т".
PanelEnd startRun(const WorkFolder& wf, QWidget* parent);

}  // namespace tkr
