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

}  // namespace kvo
