#pragma once
// Starting other programs: always with an argument vector, never through a
// shell, so no argument can change what runs.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kvo {

struct ProcessOptions {
  std::string workDir;     // empty: the caller's working folder
  std::string stdoutFile;  // empty: inherit; otherwise truncated and written
  bool stdoutToNull = false;
};

// Starts program (a path; a bare name is searched on PATH) with args (not
// including argv[0]). Answers the child's pid, or -1 when it cannot start.
pid_t startProcess(const std::string& program, const std::vector<std::string>& args,
                   const ProcessOptions& opts = {});

// Waits for a child. Answers its exit code; 128 + signal when it was killed;
// -1 when pid is not a child.
int waitProcess(pid_t pid);

// Waits at most `seconds` for a child: answers as waitProcess, or
// kProcessTimedOut after killing and reaping a child that had not ended.
constexpr int kProcessTimedOut = -2;
int waitProcessFor(pid_t pid, double seconds);

// startProcess then waitProcess; -1 when it could not start.
int runProcess(const std::string& program, const std::vector<std::string>& args,
               const ProcessOptions& opts = {});

// What came of running a dialog program.
struct DialogRun {
  enum Outcome {
    Ran,         // it ran to its end: status is its exit code
    BadName,     // the name is no bare file name: nothing was looked for
    Missing,     // no such program in the working folder
    NotStarted,  // found but could not be started
  };
  Outcome outcome = NotStarted;
  int status = -1;  // as waitProcess answers, once it ran
  int signal = 0;   // the signal that ended it (a crash, a kill), once it ran
  bool ok() const { return outcome == Ran && status == 0 && signal == 0; }
};

// The one way the simulator and the editors run an outside dialog program
// and wait for it. name is a bare file name (no '/', '\\' or ':', not "."
// or ".."), looked up case-insensitively in the working folder, as given or
// without ".exe", where it must be a regular file that may be executed;
// the search path is never looked at. It is started directly with args,
// never through a shell. answerFile, when given, is removed before anything
// else, whatever comes of the run, so the answer of an earlier run never
// stands in for this one's.
DialogRun runDialog(const std::string& name, const std::vector<std::string>& args = {},
                    const std::string& answerFile = {});

}  // namespace kvo
