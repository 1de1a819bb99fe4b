#pragma once
// Moving a trainee's run into the journal: the run description "db2.out",
// the exercise log, run time and distance, scored and stored in one
// transaction; the result files are deleted only after the journal holds the
// whole run.
#include <QString>

#include <optional>
#include <string>

namespace tkr {

class JournalDb;

// Text before the first '=' of a line (the whole line without one).
std::string cutAtEquals(const std::string& line);

// `routeCode` of the journal from "routevar.txt" / "usenav.txt" in dir.
int routeCode(const std::string& dir);

// Drive of the installation's data folders from line 3 of "__monitor.txt":
// 'D' for '0', 'C' for '1'. On failure the box text for the failure.
struct MonitorDrive {
  char drive = 0;
  QString error;
};
MonitorDrive readMonitorDrive(const std::string& dir);

// How long the import waits, in all, for another program that holds the
// journal.
constexpr int kJournalWaitMs = 3000;

// Where the files of a run that cannot be filed are kept: a folder of its
// own, named by the date and time, under this folder of the working folder.
constexpr const char* kUnfiledRunsFolder = "unfiled_runs";

class ResultImport {
 public:
  // SetAside: the run could not be filed; its files were moved into a dated
  // folder (or, when that failed, left in place: keepRunFiles()).
  enum class Outcome { Imported, NothingToImport, SetAside, Failed };

  // dir holds the run files; journal is the database path (empty: the
  // installation's journal by "__monitor.txt").
  explicit ResultImport(std::string dir, std::string journal = {}, int waitMs = kJournalWaitMs);

  // Imports the run. A run whose log ends before its closing record is
  // filed as an aborted run with what the log holds; a run already in the
  // journal is not stored again. A failure shows its box (through
  // tkr::showBox), rolls the journal back and keeps the files.
  Outcome run();

  // The panel outside a trainee's run: run files there belong to nobody the
  // journal knows, so they are set aside with a box saying why.
  Outcome setAsideWithoutTrainee();

  // The files of a run that was not filed are still in the working folder;
  // leaving the panel must not delete them.
  bool keepRunFiles() const { return keepRunFiles_; }
  // The folder the run's files were moved to (SetAside).
  const std::string& setAsideFolder() const { return setAsideFolder_; }

 private:
  // The steps of run(), in its order; an outcome ends the import.
  struct RunData;
  std::optional<Outcome> readKeys(RunData& d);
  std::optional<Outcome> describeRun(RunData& d);
  std::optional<Outcome> readExerciseLog(RunData& d);
  std::optional<Outcome> readTimeAndRoute(RunData& d);
  std::optional<Outcome> findJournal(RunData& d);
  std::optional<Outcome> openJournal(RunData& d, JournalDb& db);
  std::optional<Outcome> skipStoredRun(RunData& d, JournalDb& db);
  std::optional<Outcome> storeRun(RunData& d, JournalDb& db);
  std::optional<Outcome> countAndCommit(RunData& d, JournalDb& db);
  Outcome dbFail(JournalDb& db, const RunData& d, const QString& text);

  Outcome fail(const QString& text);
  Outcome setAside(const QString& why);
  void removeRunFiles();
  std::string dir_;
  std::string journal_;
  int waitMs_;
  bool keepRunFiles_ = false;
  std::string setAsideFolder_;
};

// The import inside the main dialog's start: returns when the run was
// imported, set aside or there was nothing to import (true when the run's
// files must stay); otherwise ends the program with code 3.
bool importRunResults(const std::string& dir);

}  // namespace tkr
