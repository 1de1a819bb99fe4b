#pragma once
// Role, cluster and monitor configuration: the role file, the monitor set-up
// of a mode-M master, the edition markers, the cluster file check and the
// calibration programs. Every failure is a numbered message that ends the
// process before any viewer exists.
#include <functional>
#include <string>

#include "startup/StartState.h"

// Configuration folder of the role the executable's name gives: a name
// with "_r.exe", "_l.exe" or "_f.exe" (tested in that order), or a file name
// ending in "_r", "_l" or "_f" as it is installed here, is a slave.
std::string roleConfigDir(const std::string& argv0);

// Reads the role flags from "net_settings.dat" in the system folder of the
// drive (the first lookup of the parameter object's vista() gives it).
void tukGetNetSettings(StartState& s, char drive);

// Configures the monitors of a mode-M master in the working folder.
// monitorWidth is asked only when the resolution check runs.
void tukMonCfg(StartState& s, const std::function<int()>& monitorWidth);

void readReliefFlag(StartState& s);
void readPerakFlag(StartState& s);
// config_dir + "pcluster.txt" must open.
void checkClusterFile(const StartState& s);
// A calibration program of the cabin lies in the working folder.
bool hasCalibrationProgram();
