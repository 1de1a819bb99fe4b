/*
 * Runs the set-up program's dialogs, and the simulator as a child process, against files in a
 * temporary folder. SetUp() points the drive roots at that folder and puts recording functions in
 * the program's hooks; TearDown() undoes both. A demo session then calls startSession(), which
 * copies an installation below the same folder and moves the roots to the copy, so it must come
 * before the panel or the simulator is used. Both programs exchange data through files there, and
 * the journal is read back through an outside client.
 */
#include "demo_install.h"
#include "tkr_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <instructor/MainPanelDlg.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include "ChoiceList.h"

namespace kvotest {

void ensureQtApp(const char* platform) {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", platform);
  // QApplication keeps references to argc and argv for its whole life, so they are static. The
  // platform variable must be set before the constructor runs.
  static int argc = 1;
  static char name[] = "tkr05_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

void useDriveRoots(const std::string& folder) {
  ::setenv("KVO_DRIVE_D", (folder + "/drive_d").c_str(), 1);
  ::setenv("KVO_DRIVE_C", (folder + "/drive_c").c_str(), 1);
  kvo::resetPathRoots();
}

void dropDriveRoots() {
  ::unsetenv("KVO_DRIVE_D");
  ::unsetenv("KVO_DRIVE_C");
  kvo::resetPathRoots();
}

void chooseRows(QDialog& d, std::initializer_list<std::pair<int, int>> rows) {
  d.show();
  // The row rectangles and the clicks need a window that is laid out and on screen. A failed
  // ASSERT leaves this helper only, not the calling test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  for (const auto& [id, row] : rows) {
    auto* list = d.findChild<tkr::ChoiceList*>(QString::number(id));
    ASSERT_NE(list, nullptr) << id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  QTest::mouseClick(d.findChild<QPushButton*>("1"), Qt::LeftButton);
}

void Tkr05Test::SetUp() {
  ensureQtApp("offscreen");
  useDriveRoots(dir_.path());
  tkr::resetProgramState();
  tkr::resetUiHooks();
  tkr::UiHooks& h = tkr::uiHooks();
  h.showBox = [this](QWidget*, const tkr::Box& b) { boxes.push_back(b); };
  // The exit is only noted, so the code after the call goes on running.
  h.endProcess = [this](int status) { exits.push_back(status); };
  h.openUrl = [this](const QUrl& url) {
    urls.push_back(url);
    return true;
  };
  h.chooseFile = [this](QWidget*, const std::string& root, const QString&, const std::string&) {
    chooserRoots.push_back(root);
    return nextChoice;
  };
}

void Tkr05Test::TearDown() {
  // The hooks capture this fixture, so they must go before it is destroyed.
  tkr::resetUiHooks();
  dropDriveRoots();
}

void Tkr05Test::put(const std::string& name, const std::string& text) const {
  const std::string path = dir_ / name;
  const size_t slash = path.rfind('/');
  kvo::makeDirs(path.substr(0, slash));
  writeText(path, text);
}

std::string Tkr05Test::get(const std::string& name) const { return readText(dir_ / name); }

bool Tkr05Test::has(const std::string& name) const { return kvo::fileExists(dir_ / name); }

void Tkr05Test::block(const std::string& name) const { kvo::makeDirs(dir_ / name); }

void DemoSession::startSession(const std::string& programDir) {
  programDir_ = programDir;
  demo_ = work() + "/demo";
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo_));
  kvotest::dropTerrain(demo_);
  // The panel, the simulator and the journal share the installation's roots.
  ::setenv("KVO_HOME", demo_.c_str(), 1);
  useDriveRoots(demo_);
}

void DemoSession::TearDown() {
  ::unsetenv("KVO_HOME");
  Tkr05Test::TearDown();
}

std::string DemoSession::pressStart() {
  // A city run in the demo town, chosen as the exercise dialog leaves it.
  writeText(at("tkrmode1.out"), "3\n00000\n");
  writeText(at("tkr_name.out"), "D:\\dat_qvkvo\\kvo_scene\\town.sid\n");
  tkr::resetProgramState();
  tkr::MainPanelDlg panel(demo_);
  // Widgets are found by object name, which is the control's number. The run files above are
  // written before the panel is built.
  panel.findChild<QPushButton*>("1015")->click();
  return readText(at("tkr_out.txt"));
}

void DemoSession::openAndLeave() {
  tkr::resetProgramState();
  tkr::MainPanelDlg panel(demo_);
  panel.findChild<QPushButton*>("1000")->click();
}

pid_t DemoSession::startSimulator() {
  ::setenv("KVO_LOG", (work() + "/sim.log").c_str(), 1);
  ::setenv("KVO_NO_AUDIO", "1", 1);
  kvo::ProcessOptions o;
  o.workDir = demo_;
  o.stdoutFile = work() + "/sim.out";
  return kvo::startProcess(programDir_ + "/_kvo01con", {}, o);
}

std::vector<std::string> DemoSession::simulatorEvidence() const {
  return {work() + "/sim.log", work() + "/sim.out"};
}

// Answers -1 when the start fails, the exit code after a normal end, and 128 plus the signal
// number after a signal, such as 139 for signal 11.
int DemoSession::runSimulator(const std::function<bool()>& stopWhen) {
  const pid_t pid = startSimulator();
  if (pid < 0) return -1;
  if (!stopWhen) return kvotest::waitForExit(pid, simulatorEvidence());
  int status = 0;
  pid_t ended = 0;
  // waitpid() answers 0 while the child runs. It is asked before stopWhen(), so an exit seen in
  // the same round wins, and its result is kept because a child can be reaped only once.
  kvotest::waitUntil([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0 || stopWhen(); },
                     simulatorEvidence());
  if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  kvotest::killChild(pid);
  return -2;
}

std::string DemoSession::journalPath() const {
  return demo_ + "/drive_d/dat_qvkvo/kvo_dbase/trener/01/dbtrener.sqlite";
}

std::string DemoSession::journal(const std::string& query) const {
  kvo::ProcessOptions o;
  o.stdoutFile = work() + "/sql.out";
  EXPECT_EQ(kvo::runProcess("sqlite3", {"-separator", "|", journalPath(), query}, o), 0) << query;
  return readText(work() + "/sql.out");
}

}  // namespace kvotest
