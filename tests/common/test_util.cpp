#include "test_util.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>

namespace kvotest {
namespace {

struct ProcStat {
  pid_t parent = 0;
  unsigned long long ticks = 0;  // user and system time
  std::string name;              // the command name
};

// The parent and processor time of a process from /proc/<pid>/stat; false
// when it is gone.
bool readStat(const char* pid, ProcStat& out) {
  std::string line;
  if (!kvo::readFile(std::string("/proc/") + pid + "/stat", line, 4096) || line.empty()) return false;
  // The name in parentheses may hold spaces: the fields follow its last ')'.
  const std::size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  out.name = line.substr(open + 1, close - open - 1);
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  long long parent = 0, skip = 0;
  unsigned long long user = 0, system = 0;
  fields >> state >> parent;
  for (int i = 0; i < 9; ++i) fields >> skip;  // pgrp .. cmajflt
  fields >> user >> system;
  if (!fields) return false;
  out.parent = static_cast<pid_t>(parent);
  out.ticks = user + system;
  return true;
}

long long fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

using Clock = std::chrono::steady_clock;

// The run's time scale, as the test program was started with it: a test
// that lowers KVO_TIME_SCALE to shorten the waits of the programs it starts
// does not shorten its own waits on them.
const double kRunTimeScale = kvo::timeScale();

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s * kRunTimeScale));
}

// How often the processes are measured: reading every process's record
// costs the test a little time of its own.
constexpr auto kMeasureEvery = std::chrono::milliseconds(500);

}  // namespace

WorkFolder::WorkFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvotest.XXXXXX";
  if (const char* p = ::mkdtemp(&pattern[0])) path_ = p;
}

WorkFolder::~WorkFolder() {
  leave();
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool WorkFolder::write(const std::string& name, const std::string& bytes) const {
  const std::string full = *this / name;
  const std::size_t slash = full.rfind('/');
  if (slash != std::string::npos && slash > path_.size()) kvo::makeDirs(full.substr(0, slash));
  // A test's own file needs no atomic replace: written in place, as fast
  // as the test can.
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

std::string WorkFolder::read(const std::string& name) const { return readText(*this / name); }

bool WorkFolder::has(const std::string& name) const { return kvo::fileExists(*this / name); }

void WorkFolder::clear() const {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

bool WorkFolder::enter() {
  if (path_.empty()) return false;
  if (before_.empty()) {
    std::error_code ec;
    before_ = std::filesystem::current_path(ec).string();
    if (ec || before_.empty()) before_ = "/";
  }
  return ::chdir(path_.c_str()) == 0;
}

bool WorkFolder::leave() {
  if (before_.empty()) return true;
  const bool back = ::chdir(before_.c_str()) == 0;
  before_.clear();
  return back;
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool enterHome(WorkFolder& dir) {
  if (!dir.enter()) return false;
  ::setenv("KVO_HOME", dir.path().c_str(), 1);
  ::unsetenv("KVO_DRIVE_D");
  kvo::resetPathRoots();
  writeText("__monitor.txt", "1\n0\n0\n");
  writeText("_p_dat02.txt", "D\n");
  return true;
}

bool leaveHome(WorkFolder& dir) {
  const bool back = dir.leave();
  ::unsetenv("KVO_HOME");
  kvo::resetPathRoots();
  return back;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// Every process's parent and processor time.
std::map<pid_t, ProcStat> allProcesses() {
  std::map<pid_t, ProcStat> all;
  if (DIR* d = ::opendir("/proc")) {
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      ProcStat st;
      if (readStat(e->d_name, st)) all[static_cast<pid_t>(std::atol(e->d_name))] = st;
    }
    ::closedir(d);
  }
  return all;
}

// True when root is an ancestor of pid.
bool below(const std::map<pid_t, ProcStat>& all, pid_t pid, pid_t root) {
  const auto first = all.find(pid);
  pid_t up = first == all.end() ? 0 : first->second.parent;
  for (int depth = 0; up > 1 && up != root && depth < 64; ++depth) {
    const auto it = all.find(up);
    up = it == all.end() ? 0 : it->second.parent;
  }
  return up == root;
}

}  // namespace

unsigned long long descendantTicks() {
  const std::map<pid_t, ProcStat> all = allProcesses();
  const pid_t self = ::getpid();
  unsigned long long ticks = 0;
  for (const auto& [pid, st] : all)
    if (below(all, pid, self)) ticks += st.ticks;
  return ticks;
}

std::vector<pid_t> descendantsNamed(const std::string& name) {
  const std::map<pid_t, ProcStat> all = allProcesses();
  const pid_t self = ::getpid();
  std::vector<pid_t> out;
  for (const auto& [pid, st] : all)
    if (st.name == name && below(all, pid, self)) out.push_back(pid);
  return out;
}

Progress::Progress(std::vector<std::string> files) : files_(std::move(files)) {
  moved();
}

unsigned long long Progress::ticks() const { return ticks_; }

bool Progress::moved() {
  bool changed = false;
  sizes_.resize(files_.size(), -1);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const long long size = fileSize(files_[i]);
    changed = changed || size != sizes_[i];
    sizes_[i] = size;
  }
  const unsigned long long ticks = descendantTicks();
  changed = changed || ticks != ticks_;
  ticks_ = ticks;
  return changed;
}

bool waitUntil(const std::function<bool()>& done, const std::vector<std::string>& evidence,
               const Limits& limits) {
  Progress progress(evidence);
  const unsigned long long firstTicks = progress.ticks();
  const double work = limits.workS * kRunTimeScale * static_cast<double>(::sysconf(_SC_CLK_TCK));
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + seconds(limits.overallS);
  const Clock::duration stall = seconds(limits.stallS);
  Clock::time_point lastMove = start, lastMeasure = start;
  while (!done()) {
    const Clock::time_point now = Clock::now();
    if (now - lastMeasure >= kMeasureEvery) {
      lastMeasure = now;
      if (progress.moved()) lastMove = now;
      // Processes that ended in between leave the sum: it may fall.
      if (work > 0 && progress.ticks() > firstTicks && static_cast<double>(progress.ticks() - firstTicks) > work)
        return done();
    }
    if (now > end || now - lastMove > stall) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

namespace {

int waitOrKill(pid_t pid, const std::vector<std::string>& evidence, const Limits& limits, int timedOut,
               bool stacks) {
  int status = 0;
  pid_t got = 0;
  waitUntil([&] { return (got = ::waitpid(pid, &status, WNOHANG)) != 0; }, evidence, limits);
  if (got == 0) {
    if (stacks) printStacks(pid);
    killChild(pid);
    return timedOut;
  }
  if (got < 0) return -1;  // not a child of this process
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int waitForExit(pid_t pid, const std::vector<std::string>& evidence, const Limits& limits, int timedOut) {
  return waitOrKill(pid, evidence, limits, timedOut, true);
}

// Stand-ins told to go are killed on purpose once they stall: no stacks.
int waitForExit(pid_t pid, int stallMs, int timedOut) {
  Limits limits;
  limits.stallS = stallMs / 1000.0;
  return waitOrKill(pid, {}, limits, timedOut, false);
}

void printStacks(pid_t pid) {
  // A hang seen once under load is hard to meet again: say where it stood.
  std::printf("--- %d did not end: its threads' stacks ---\n", static_cast<int>(pid));
  std::fflush(stdout);
  kvo::runProcess("timeout", {"120", "gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex",
                              "thread apply all bt 16"});
  std::fflush(stdout);
}

int killChild(pid_t pid) {
  // The processes it started go first, found while they are still below it.
  const std::map<pid_t, ProcStat> all = allProcesses();
  for (const auto& entry : all)
    if (below(all, entry.first, pid)) ::kill(entry.first, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool setImmutable(const std::string& path, bool on) {
  return kvo::runProcess("chattr", {on ? "+i" : "-i", path}) == 0;
}

bool glRequired() {
  const char* v = std::getenv("KVO_REQUIRE_GL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace kvotest
