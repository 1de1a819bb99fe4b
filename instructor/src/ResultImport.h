#pragma once
// Moving a trainee's run into the journal: the run description "db2.out",
// the exercise log, run time and distance, scored and stored in one
// transaction; the result files are deleted only after the journal holds the
// whole run.
#include <QString>

#include <string>

namespace tkr {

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

class ResultImport {
 public:
  enum class Outcome { Imported, NothingToImport, Failed };

  // dir holds the run files; journal is the database path (empty: the
  // installation's journal by "__monitor.txt").
  explicit ResultImport(std::string dir, std::string journal = {});

  // Imports the run. A failure shows its box (through tkr::showBox), rolls
  // the journal back and keeps the files.
  Outcome run();

 private:
  Outcome fail(const QString& text);
  std::string dir_;
  std::string journal_;
};

// The import inside the main dialog's start: returns when the run was
// imported or there was nothing to import; otherwise ends the program with
// code 3.
void importRunResults(const std::string& dir);

}  // namespace tkr
