#pragma once
// Common ground of the set-up program's tests: one application object,
// created on first use (never while the tests are only listed), message
// boxes, process ends, help requests and file choices recorded instead of
// shown, and a fresh working folder with its own drive roots.
#include <QDialog>
#include <QString>
#include <QUrl>

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <instructor/Program.h>
#include "test_util.h"

namespace kvotest {

// Creates the application on the given platform unless one exists.
void ensureQtApp(const char* platform);

// Points the drive roots D: and C: at "drive_d" and "drive_c" in folder.
void useDriveRoots(const std::string& folder);
// The drive roots back to the process's own.
void dropDriveRoots();

// Shows a settings dialog, clicks rows of its lists (list id, row) as the
// instructor does, then its OK.
void chooseRows(QDialog& d, std::initializer_list<std::pair<int, int>> rows);

class Tkr05Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string work() const { return dir_.path(); }
  void put(const std::string& name, const std::string& text) const;
  std::string get(const std::string& name) const;
  bool has(const std::string& name) const;
  // Makes a folder where a file is expected, so that writing it fails.
  void block(const std::string& name) const;

  std::vector<tkr::Box> boxes;
  std::vector<int> exits;
  std::vector<QUrl> urls;
  std::vector<std::string> chooserRoots;
  std::string nextChoice;  // what the file chooser answers

 private:
  WorkFolder dir_;
};

// A trainee's session on a generated demo installation: the panel and the
// simulator program work in its folder, as the launcher runs them.
class DemoSession : public Tkr05Test {
 protected:
  // programDir: where _kvo01con is.
  void startSession(const std::string& programDir);
  void TearDown() override;

  const std::string& demo() const { return demo_; }
  std::string at(const std::string& name) const { return demo_ + "/" + name; }
  // The panel opens (filing the last run), START is pressed for a city run;
  // answers the code the launcher reads.
  std::string pressStart();
  // The panel opens and is left with "В Ы Х О Д".
  void openAndLeave();
  // Starts the city simulator there, its log and output kept in work().
  pid_t startSimulator();
  // The files that show the simulator's progress.
  std::vector<std::string> simulatorEvidence() const;
  // Runs the city simulator there; its exit status, -2 when it was stopped:
  // once stopWhen() held, or when it showed no progress or ran past the
  // limits (kvotest::Limits).
  int runSimulator(const std::function<bool()>& stopWhen = {});
  std::string simulatorLog() const { return readText(work() + "/sim.log"); }
  // One query on the trainee journal through the sqlite3 client.
  std::string journal(const std::string& query) const;
  std::string journalPath() const;

 private:
  std::string programDir_;
  std::string demo_;
};

}  // namespace kvotest
