#pragma once
// Start-up files of the working folder: the conditions of the run, the
// mode-M test of the cluster file and the start plan of the slaves.
#include <string>
#include <vector>

#include "startup/StartState.h"

// The file of the working folder (or below it) opens for reading. One that
// is there but no regular file (a FIFO, device or folder) is refused
// unopened, with message 5 naming it, and does not count.
bool canOpen(const std::string& path);

// The run lock of one role in the working folder: two simulators of the
// same role never run in one folder (they would write one exercise log).
// An exclusive flock on a lock file, so the lock goes with the process
// however it ends; started programs never inherit it. The file stays.
class WorkingFolderLock {
 public:
  enum Result { TAKEN, HELD_ELSEWHERE, NO_FILE };
  WorkingFolderLock() = default;
  ~WorkingFolderLock() { release(); }
  WorkingFolderLock(const WorkingFolderLock&) = delete;
  WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

  // Never waits: HELD_ELSEWHERE when another process holds it, NO_FILE
  // when the lock file cannot be made.
  Result take(const std::string& path);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The lock file of the role the configuration folder names: "_kvo_run.lck"
// for a master or the panel, "_kvo_run_r.lck" (_l, _f) for a slave, whose
// one-folder layout shares its master's folder.
std::string runLockFile(const std::string& config_dir);

struct Conditions {
  int night = 0;  // tkrmode4.out line 1 begins with '1'
  int lamps = 0;  // _fonari.txt line 1 begins with '1'
  int rain = 0;   // tkrmode3.out line 1 begins with '1'
  int road = 0;   // tkrmode3.out line 2: '1' wet, '2' ice, else 0
};

// Reads the three inputs of the working folder; what is missing gives 0.
Conditions readConditionInputs();
// The text of "_conds.txt".
std::string conditionsText(const Conditions& c);
// Writes "_conds.txt" whole; false (nothing written) when it cannot.
bool writeConditions(const Conditions& c);

// Line 2 of config_dir + "pcluster.txt" begins with 'M' or 'm'.
bool clusterModeM(const std::string& config_dir);
// Mode M and line 7 begins with '0': the screen table is not used.
bool noScreenConfig(const std::string& config_dir);

// One slave or panel process to start: the program and its working folder.
struct SlaveLaunch {
  std::string role;  // "slave_r", "slave_l", "slave_f" or "panel"
  std::string program;
  std::string workDir;
};

// The processes a master starts (empty with "_____bat.txt"). Reads the
// slave count and the panel flag of config_dir + "pcluster.txt" and sets
// one_folder; a bad cluster file or, in the one-folder layout, a missing
// screen table or slave program ends the process with its message.
std::vector<SlaveLaunch> planSlaveStart(StartState& s, char drive);

// Starts each process in its folder without waiting; a start that fails is
// reported on standard error and the others still start.
void startSlaves(const std::vector<SlaveLaunch>& plan);
