#pragma once
// Start-up files of the working folder: the conditions of the run, the
// mode-M test of the cluster file and the start plan of the slaves.
#include <string>
#include <vector>

#include "StartState.h"

// The file of the working folder (or below it) opens for reading.
bool canOpen(const std::string& path);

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
