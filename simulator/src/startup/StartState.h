#pragma once
// The configuration that the start-up steps read and leave for the rest of
// the program; one per process, owned by the program's run.
#include <string>

#include <simulator/Edition.h>

struct StartState {
  // The edition this program is.
  const Edition* edition = &cityEdition();

  // The run mode the parameter file asked for (menu off) when the edition
  // removes that file at start; 0: none.
  int requestedRunMode = 0;

  // Roles that the role file lists (all true when there is none).
  bool isit_m = false, isit_r = false, isit_l = false, isit_f = false;
  bool net_read = false;  // the role file was found and read

  // Configuration folder of the role: "" for a master, "../slave_r/" etc.
  std::string config_dir;

  bool args_mode = false;  // the command line carried one or three arguments
  int start_sw1 = 0, start_sw2 = 0, start_sw3 = 0;

  bool no_screen_config = false;  // mode M and pcluster.txt line 7 is '0'
  bool user_car_made = false;
  bool is_master = false;

  // Screen configuration (_iconfig.txt).
  int view_mode = 2;
  int iscreen_num = 0;
  int info_screen = 0;
  int viewer_arg1 = -1;
  int viewer_arg2 = 2;

  bool is_relief = false, is_perak = false;
  bool fixed_scene = false;
  bool one_folder = false;

  double run_result = 0.0;
};

// The system folder on the drive the parameter object names: "d:\zelvarin\"
// (or "c:\zelvarin\"), as a native path ending with '/'.
std::string systemFolder(char drive);

// A program named as the configuration names it ("_kvo01con_r.exe") as it
// lies on this machine: the name itself, else the name without ".exe".
// Answers the native path, or "" when neither exists.
std::string findProgram(const std::string& dir, const std::string& name);

// As findProgram, but only a regular file that may be executed counts: a
// folder or a plain file of that name is no program to run.
std::string findExecutable(const std::string& dir, const std::string& name);
