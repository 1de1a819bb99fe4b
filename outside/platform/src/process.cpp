/*
 * Starts child programs through posix_spawn and collects how they ended. startProcess gives a pid
 * that the caller has to hand to one of the waiting functions, which reap the child; runProcess
 * does both in turn. Dialog programs are looked for in the working folder only, and their result
 * keeps the exit status and a terminating signal apart.
 */
#include <kvo/process.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <kvo/paths.h>

extern char** environ;

namespace kvo {

pid_t startProcess(const std::string& program, const std::vector<std::string>& args,
                   const ProcessOptions& opts) {
  std::vector<std::string> argvStore;
  argvStore.reserve(args.size() + 1);
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvStore has its final content, since a string moved by later
  // growth would leave them dangling.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // File actions run in the order they were added, so a relative stdoutFile is opened inside
  // workDir.
  if (!opts.workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.workDir.c_str());
  if (opts.stdoutToNull)
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  else if (!opts.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, opts.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

  pid_t pid = -1;
  // A name with a slash is run as that path; one without is searched for in PATH.
  const bool hasSlash = program.find('/') != std::string::npos;
  const int rc = hasSlash ? posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ)
                          : posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

namespace {
// Follows the shell's convention: exit 3 gives 3, and a child killed by signal 9 gives 128 + 9 =
// 137.
int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
}  // namespace

namespace {
// The raw wait status of a child; false when pid is no child.
bool waitStatus(pid_t pid, int& status) {
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r >= 0;
}
}  // namespace

int waitProcess(pid_t pid) {
  int status = 0;
  return waitStatus(pid, status) ? exitCode(status) : -1;
}

int waitProcessFor(pid_t pid, double seconds) {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the deadline unmoved when the system time is changed.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return exitCode(status);
    if (r < 0 && errno != EINTR) return -1;
    // Tested after the poll, so even with zero seconds a child that has already ended yields its
    // exit code. An interrupted poll also comes here and is tried again until the deadline.
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  // Reaps the killed child so that no zombie stays; its status is dropped in favour of
  // kProcessTimedOut.
  waitProcess(pid);
  return kProcessTimedOut;
}

int runProcess(const std::string& program, const std::vector<std::string>& args,
               const ProcessOptions& opts) {
  const pid_t pid = startProcess(program, args, opts);
  return pid < 0 ? -1 : waitProcess(pid);
}

namespace {

bool runnable(const std::string& path) {
  struct stat st;
  // The regular file test is needed because a folder passes X_OK too, where the bit means search
  // permission.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The working folder's program of that name, as a path with a folder (so
// nothing searches the path for it); empty when there is none.
std::string dialogProgram(const std::string& name) {
  // "ask.exe" is tried first as "./ask.exe", then as "./ask"; a name that is just ".exe" is not
  // shortened.
  const std::string ext = ".exe";
  std::vector<std::string> tries{name};
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    tries.push_back(name.substr(0, name.size() - ext.size()));
  for (const std::string& n : tries) {
    const std::string path = nativePath("./" + n);
    if (runnable(path)) return path;
  }
  return "";
}

}  // namespace

DialogRun runDialog(const std::string& name, const std::vector<std::string>& args, const std::string& answerFile) {
  // Removed before any check, so an answer left by an earlier run cannot be taken for this one's,
  // whatever the outcome.
  if (!answerFile.empty()) std::remove(nativePath(answerFile).c_str());
  DialogRun run;
  // The path layer would take a backslash or a drive letter for a folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
    run.outcome = DialogRun::BadName;
    return run;
  }
  const std::string program = dialogProgram(name);
  if (program.empty()) {
    run.outcome = DialogRun::Missing;
    return run;
  }
  const pid_t pid = startProcess(program, args);
  if (pid < 0) return run;
  // Set before the wait: if that fails, the outcome is still Ran, with status and signal at their
  // defaults.
  run.outcome = DialogRun::Ran;
  int status = 0;
  if (!waitStatus(pid, status)) return run;
  run.status = exitCode(status);
  // An exit code of 128 + n is no signal: the two are told apart here.
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace kvo
