/*
 * Handles the files around a start: the lock on the working folder, the weather and light
 * conditions, the cluster's mode and the launch of the slave programs. planSlaveStart only decides
 * what to run, from the counts in pcluster.txt, the role flags and the folders the programs lie
 * in; startSlaves then starts that list in order. The plan needs s.edition set and the isit flags
 * already read.
 */
#include "startup/StartFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include <kvo01sys/TukSysClass.h>
#include "startup/SimGlobals.h"
#include "startup/TextLines.h"

namespace {

// A file that cannot be read comes back as no lines, so the condition and mode readers below treat
// it like an empty one.
std::vector<std::string> linesOf(const std::string& path, int count) {
  auto lines = readTextLines(path, 80, count);
  return lines ? *lines : std::vector<std::string>{};
}

// Ends the path with a slash so that file names can be appended directly; an empty path stays
// empty.
std::string folderOf(const std::string& windowsDir) {
  std::string p = kvo::nativePath(windowsDir);
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

[[noreturn]] void missingFile(const std::string& path) {
  const std::string text =
      "Программа не может найти файл <" + path + ">.\nДальнейшая работа невозможна...";
  TukSysClass::fatal0(text.c_str());
}

}  // namespace

bool canOpen(const std::string& path) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  std::FILE* f = kvo::openRegularFile(kvo::nativePath(path), &fault);
  if (f) {
    std::fclose(f);
    return true;
  }
  // An absent file is a quiet no, whereas one that exists but is refused also shows a message box.
  // The answer is false either way.
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path.c_str());
  return false;
}

// The lock belongs to the open descriptor, not to the file's existence, so a file left over from
// an earlier run blocks nobody. The result tells a lock held elsewhere from a file that cannot be
// opened or locked.
WorkingFolderLock::Result WorkingFolderLock::take(const std::string& path) {
  // A lock already held is given up first, so the object owns one descriptor at most.
  release();
  // O_CLOEXEC keeps the descriptor out of programs started later; a child that inherited it would
  // hold the lock after this process has ended. O_NOFOLLOW makes a symbolic link fail as NO_FILE.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return NO_FILE;
  int rc;
  do {
    // LOCK_NB answers at once instead of waiting for the other holder; only an interrupted call is
    // repeated.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Kept before the close, which may overwrite errno.
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? HELD_ELSEWHERE : NO_FILE;
  }
  fd_ = fd;
  return TAKEN;
}

void WorkingFolderLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor ends the lock
  fd_ = -1;
}

// Each role has its own lock name, so a master and its slaves can run side by side in one folder.
// "../slave_r/" gives "_kvo_run_r.lck", and a folder that is no slave's gives the plain name.
std::string runLockFile(const std::string& config_dir) {
  for (const char* role : {"_r", "_l", "_f"})
    if (config_dir == std::string("../slave") + role + "/") return std::string("_kvo_run") + role + ".lck";
  return "_kvo_run.lck";
}

Conditions readConditionInputs() {
  Conditions c;
  const auto night = linesOf("tkrmode4.out", 1);
  const auto lamps = linesOf("_fonari.txt", 1);
  const auto rain = linesOf("tkrmode3.out", 2);
  // Only a leading '1' switches a condition on, so a missing or empty file means off. The road
  // value also accepts '2'; everything else is 0.
  c.night = firstChar(night, 0) == '1' ? 1 : 0;
  c.lamps = firstChar(lamps, 0) == '1' ? 1 : 0;
  c.rain = firstChar(rain, 0) == '1' ? 1 : 0;
  const char road = firstChar(rain, 1);
  c.road = road == '1' ? 1 : (road == '2' ? 2 : 0);
  return c;
}

std::string conditionsText(const Conditions& c) {
  char buf[64];
  // One value a line without a final line end: night, rain and road 2 without lamps give 1, 0, 1
  // and 2. Four ints of any size fit the buffer.
  std::snprintf(buf, sizeof buf, "%d\n%d\n%d\n%1d", c.night, c.lamps, c.rain, c.road);
  return buf;
}

bool writeConditions(const Conditions& c) {
  return kvo::writeFileAtomic(kvo::nativePath("_conds.txt"), conditionsText(c));
}

bool clusterModeM(const std::string& config_dir) {
  const char c = firstChar(linesOf(config_dir + "pcluster.txt", 2), 1);
  return c == 'M' || c == 'm';
}

bool noScreenConfig(const std::string& config_dir) {
  const auto lines = linesOf(config_dir + "pcluster.txt", 7);
  const char mode = firstChar(lines, 1);
  return (mode == 'M' || mode == 'm') && firstChar(lines, 6) == '0';
}

namespace {

// The island's one-folder start checks nothing beforehand; a single slave
// is the front one on a truck's cluster. The panel runs from its own folder.
std::vector<SlaveLaunch> planIslandOneFolder(const StartState& s, int slaves, int panels,
                                             const std::string& system) {
  std::vector<SlaveLaunch> plan;
  const std::string word = s.edition->programWord;
  auto add = [&](const std::string& role, const std::string& dir, const std::string& name) {
    std::string program = findProgram(dir, name);
    // A program that is not found still enters the plan under its plain name, so the failure shows
    // up when startSlaves tries it.
    if (program.empty()) program = dir + name;
    plan.push_back({role, program, dir});
  };
  const std::string master = system + "master/";
  auto slave = [&](char role, bool flag) {
    // The count chooses the candidates and the role flag then drops those that are not to take
    // part.
    if (flag) add(std::string("slave_") + role, master, word + "_" + role + ".exe");
  };
  switch (slaves) {
    case 1:
      if (kvo2Parm.isVodez()) slave('f', s.isit_f);
      else slave('r', s.isit_r);
      break;
    case 2: slave('l', s.isit_l); slave('r', s.isit_r); break;
    case 3: slave('l', s.isit_l); slave('r', s.isit_r); slave('f', s.isit_f); break;
    default: break;
  }
  if (panels == 1) add("panel", system + "panel/", word + ".exe");
  return plan;
}

}  // namespace

std::vector<SlaveLaunch> planSlaveStart(StartState& s, char drive) {
  std::vector<SlaveLaunch> plan;
  // With this marker file nothing is planned, and one_folder keeps the value it had.
  if (kvo::fileExists(kvo::nativePath("_____bat.txt"))) return plan;

  const auto lines = readTextLines(s.config_dir + "pcluster.txt", 200, 10);
  if (!lines) TukSysClass::fatal(1, "pcluster.txt");
  if (lines->size() < 10) TukSysClass::fatal(5, "pcluster.txt");
  const int slaves = digitOf(*lines, 7);
  const int panels = digitOf(*lines, 9);
  if (panels != 0 && panels != 1) TukSysClass::fatal(7, "pcluster.txt (num_panels)");

  const std::string word = s.edition->programWord;
  // The right slave's program in the working folder is the sign of a one-folder installation; the
  // rest of the plan depends on it.
  s.one_folder = !findProgram(".", word + "_r.exe").empty();
  const std::string letter(1, drive);

  if (!s.one_folder) {
    if (s.edition->oldConfigMessage) {
      const std::string text = std::string(s.edition->logWord) + ": old configuration";
      TukSysClass::tukBox0(text.c_str());
    }
    // Folder-per-role: each role runs the plain program in its own folder.
    auto add = [&](const char* role) {
      const std::string dir = folderOf(letter + ":\\PEMO\\" + role);
      std::string program = findProgram(dir, word + ".exe");
      if (program.empty()) program = dir + word + ".exe";
      plan.push_back({role, program, dir});
    };
    // Here the count alone decides and the isit flags are not consulted. A count outside 1..3
    // starts no slave.
    switch (slaves) {
      case 1: add("slave_r"); break;
      case 2: add("slave_l"); add("slave_r"); break;
      case 3: add("slave_f"); add("slave_l"); add("slave_r"); break;
      default: break;
    }
    if (panels == 1) add("panel");
    return plan;
  }

  // One folder: the slave programs lie beside each other in "master".
  const std::string system = systemFolder(drive);
  const std::string master = system + "master/";
  if (s.edition->island) return planIslandOneFolder(s, slaves, panels, system);
  if (slaves >= 1 && !kvo::fileExists(system + "screen_config.txt"))
    missingFile(system + "screen_config.txt");
  struct Need { char role; bool wanted; bool flag; };
  // wanted follows from the slave count, flag from the role file. With two slaves and only L
  // flagged, both the l and the r program must exist, but only slave_l is planned.
  const Need needs[] = {{'l', slaves == 2 || slaves == 3, s.isit_l},
                        {'r', slaves >= 1 && slaves <= 3, s.isit_r},
                        {'f', slaves == 3, s.isit_f}};
  std::string programs[3];
  // Every wanted program is looked up before the first entry is made, so a missing one ends the
  // process with no slave started.
  for (int i = 0; i < 3; ++i) {
    if (!needs[i].wanted) continue;
    const std::string name = word + "_" + needs[i].role + ".exe";
    programs[i] = findProgram(master, name);
    if (programs[i].empty()) missingFile(master + name);
  }
  for (int i = 0; i < 3; ++i)
    if (needs[i].wanted && needs[i].flag)
      plan.push_back({std::string("slave_") + needs[i].role, programs[i], master});
  return plan;
}

void startSlaves(const std::vector<SlaveLaunch>& plan) {
  for (const SlaveLaunch& launch : plan) {
    kvo::ProcessOptions opts;
    opts.workDir = launch.workDir;
    const pid_t pid = kvo::startProcess(launch.program, {}, opts);
    // A failed start is only reported and the remaining programs are still tried.
    if (pid < 0)
      std::fprintf(stderr, "cannot start %s (%s in %s)\n", launch.role.c_str(),
                   launch.program.c_str(), launch.workDir.c_str());
  }
}
