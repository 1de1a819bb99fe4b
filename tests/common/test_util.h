#pragma once
// A fresh working folder per test, removed afterwards; waits on the
// programs a test starts.
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace kvotest {

// A fresh folder under the temporary folder for one test, removed with
// everything in it at the end. enter() makes it the working folder (the
// readers open their files relative to it) until leave() or the end, when
// the folder the test was in is current again.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file below the folder whole, text or bytes, making the folders
  // of its name; false when it cannot.
  bool write(const std::string& name, const std::string& bytes) const;
  // A file below the folder; empty when it cannot be read.
  std::string read(const std::string& name) const;
  bool has(const std::string& name) const;
  // Empties the folder.
  void clear() const;

  // Makes the folder the working folder; false when that fails.
  bool enter();
  // Returns to the folder the test was in before enter(); false when that
  // fails (nothing to do unless entered).
  bool leave();

 private:
  std::string path_;
  std::string before_;  // set while entered
};

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// Makes dir the working folder and the installation home ($KVO_HOME, no
// $KVO_DRIVE_D) of a test's own, with the monitor file and "_p_dat02.txt"
// naming drive D for the data; false when dir cannot be entered.
// leaveHome undoes it.
bool enterHome(WorkFolder& dir);
bool leaveHome(WorkFolder& dir);

// How long a test waits on the programs it started, in seconds at time
// scale 1; all are multiplied by kvo::timeScale() ($KVO_TIME_SCALE) as the
// test program started with it (a test that changes it for the programs it
// starts leaves these alone). The
// wait gives up when the programs have shown no progress for stallS (longer
// than any wait of the programs' own on a peer), and in any case after
// overallS. A loaded machine makes a program slow, not silent, so only a
// program that hangs or loops meets these. A wait for a program's answer
// to one input also gives up once the programs have spent workS of
// processor time on it (0: no such bound): a loaded machine gives them
// that time later, never not at all.
struct Limits {
  double stallS = 90;
  double overallS = 300;
  double workS = 0;
};

// The progress of the programs a test started: the processor time of every
// process below the test's own (its threads are not counted), and the sizes
// of the files named (a log, a standard output, a file a program rewrites).
class Progress {
 public:
  explicit Progress(std::vector<std::string> files = {});
  // True when any of it changed since the last call (or construction).
  bool moved();
  // The processes' processor time at the last measure, in clock ticks.
  unsigned long long ticks() const;

 private:
  std::vector<std::string> files_;
  std::vector<long long> sizes_;
  unsigned long long ticks_ = 0;
};

// The processor time, in clock ticks, of every process below this one
// (running or not yet reaped).
unsigned long long descendantTicks();

// The processes below this one whose command name is `name`.
std::vector<pid_t> descendantsNamed(const std::string& name);

// Polls done() until it holds or the limits end the wait, measuring progress
// by the files named and the started processes. Answers done()'s last answer.
bool waitUntil(const std::function<bool()>& done, const std::vector<std::string>& evidence = {},
               const Limits& limits = {});

// Waits for child pid to end and answers its exit code, or 128 plus the
// signal that ended it. When the limits end the wait its stacks are printed
// (printStacks), it is killed, and the answer is timedOut.
int waitForExit(pid_t pid, const std::vector<std::string>& evidence = {}, const Limits& limits = {},
                int timedOut = -2);

// The same for a child that ends by itself soon (a device stand-in told to
// go): it is killed once it and its processes have shown no progress for
// stallMs (times the time scale); 0 kills it at once unless it has ended.
int waitForExit(pid_t pid, int stallMs, int timedOut = -2);

// Prints every thread's stack of process pid to the standard output
// (through gdb, when the machine has it): what a hung program was doing.
void printStacks(pid_t pid);

// Kills child pid at once and reaps it; answers as waitForExit.
int killChild(pid_t pid);

// Sets or clears a file's immutable flag (chattr); false where the account
// or the file system does not allow it.
bool setImmutable(const std::string& path, bool on);

// True when the test run promises a graphics context (scripts/test.sh sets
// KVO_REQUIRE_GL=1 and runs under Xvfb): a GL suite that cannot open one
// then fails instead of skipping.
bool glRequired();

}  // namespace kvotest

// Ends a GL test that has no graphics context: a failure where one was
// promised, a skip elsewhere.
#define KVO_NO_GL(why)                                                      \
  do {                                                                       \
    if (::kvotest::glRequired()) FAIL() << (why) << " (KVO_REQUIRE_GL=1)"; \
    GTEST_SKIP() << (why);                                                   \
  } while (0)
