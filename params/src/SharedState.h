#pragma once
// The parameter library's per-process state: one copy in the library,
// shared by every instance of Kvo2ParmClass in the process.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace kvo2parm {

struct ExerciseLog {
  bool open = false;
  bool checked = false;  // the file was looked at before the process's first open
  std::FILE* file = nullptr;
  // Where the last record begins and its message number: a closing record
  // is taken back when the run's files after it cannot be written.
  long lastRecordAt = -1;
  std::int32_t lastMsg = 0;
};

struct SharedState {
  float cpWidth[9] = {};
  std::int32_t cpType[9] = {};
  char cpBord[9] = {};
  std::int32_t winterCache = -1;
  std::int32_t tramFlag = -1;
  std::int32_t ucarTip = -1;
  std::int32_t hcopCache = 2, ahcopCache = 2, kbindCache = 2;
  bool islandEdition = false;
  bool joy1ok = false, joy2ok = false, joy3ok = false;
  bool navMode = false;
  std::int32_t sceneType = 0;
  bool randSeeded = false;
  bool monitorChecked = false;
  std::int32_t pedRecord[5] = {};
  // exercise log
  bool logOn = false;
  bool db2Known = false;
  ExerciseLog logA, logC;
  std::time_t tOpen = 0;
  std::time_t tPrev = 0;
  std::time_t tClose = 0;
  double dtPrev = 0.0;
  bool logTrace = false;
  // the run's conditions, when "_conds.txt" could not be written
  bool conditionsKept = false;
  std::string conditions;
};

SharedState& shared();

// Whole-file read of a file of the working folder or a drive path, at most
// limit bytes; false when it cannot be opened.
bool readSmallFile(const std::string& windowsPath, std::string& out, std::size_t limit);
bool existsFile(const std::string& windowsPath);

}  // namespace kvo2parm
