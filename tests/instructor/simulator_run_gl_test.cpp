// A trainee's session with the real simulator on an X display: the panel
// starts a city run, the simulator drives frames and ends (or is killed),
// and the panel, opened again, files the run.
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include <kvo/process.h>
#include "CarDialog.h"
#include "ExerciseLog.h"
#include "ResultImport.h"
#include "TrafficDialog.h"
#include "WeatherDialog.h"
#include "test_util.h"
#include "tkr_fixture.h"
#include "x_window.h"

namespace {

using kvotest::readText;

class SimulatorRun : public kvotest::DemoSession {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) KVO_NO_GL("no X display");
    Tkr05Test::SetUp();
    startSession(KVO_BIN_DIR);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  bool runFilesLeft() const {
    for (const char* f : {"db2.out", "db3c.out", "db4.out", "db5.out"})
      if (kvo::fileExists(at(f))) return true;
    return false;
  }
  // The message numbers of the log's records.
  std::string logMessages(const std::string& path) const {
    const std::string bytes = readText(path);
    std::string out;
    for (size_t at = 0; at + tkr::kEventRecordSize <= bytes.size(); at += tkr::kEventRecordSize)
      out += std::to_string(
                 tkr::decodeEventRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)).msg) +
             "\n";
    return out;
  }
};

// The share of a picture's lower two thirds painted like the demo's yellow
// training car (lit or in shade).
double yellowShare(const QImage& img) {
  int yellow = 0, all = 0;
  for (int y = img.height() / 3; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      const QColor c = img.pixelColor(x, y);
      ++all;
      if (c.red() > 90 && c.green() > 70 && c.red() - c.blue() > 70 && c.green() - c.blue() > 50) ++yellow;
    }
  return all ? static_cast<double>(yellow) / all : 0;
}

// The instructor chooses the yellow Mercedes, no traffic and summer rain in
// the dialogs and starts a city run. The simulator drives that car, in its
// paint (the free view the run starts in shows it beside the eye), with no
// computer car, from the run files it derived from those choices.
TEST_F(SimulatorRun, TheChosenCarIsDrivenInItsColourWithTheChosenTraffic) {
  KVO_NEEDS_WINDOW_DRIVE(true);
  {
    tkr::CarDialog car(demo());
    kvotest::chooseRows(car, {{1030, 2}});
    tkr::TrafficDialog traffic(demo());
    kvotest::chooseRows(traffic, {{1030, 0}, {1031, 0}, {1032, 0}});
    tkr::WeatherDialog weather(demo());
    kvotest::chooseRows(weather, {{1030, 1}});
  }
  ASSERT_TRUE(boxes.empty());
  ASSERT_EQ(pressStart(), "101");

  // The run ends through the program's own key schedule: its Esc pair
  // waits for a file this test writes once it has its picture. Keys sent
  // through the shared display go to whichever window has the focus, and
  // the windows other tests open beside this one take it.
  const std::string pictured = work() + "/pictured.frame";
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "1", 1);
  ::setenv("KVO_TEST_KEYS_WAIT_FOR", pictured.c_str(), 1);
  const pid_t pid = startSimulator();
  ::unsetenv("KVO_TEST_KEYS_WAIT_FOR");
  ::unsetenv("KVO_TEST_ESC_AFTER_FRAMES");
  ASSERT_GT(pid, 0);
  // The panel's events go on while the test waits.
  kvotest::XWindow window;
  const bool found = window.find("_kvo01con", simulatorEvidence(), [](double) { QTest::qWait(200); });
  // The world is built behind a black backdrop; the car shows once it is.
  double share = 0;
  const std::string shot = work() + "/run.png";
  if (found) {
    kvotest::waitUntil(
        [&] {
          std::remove(shot.c_str());
          if (window.picture(shot)) share = yellowShare(QImage(QString::fromStdString(shot)));
          if (share < 0.15) QTest::qWait(500);
          return share >= 0.15;
        },
        simulatorEvidence());
  }
  kvo::writeFileAtomic(pictured, "999999999");
  const int code = kvotest::waitForExit(pid, simulatorEvidence());
  const std::string artifacts = KVO_ARTIFACT_DIR;
  kvo::makeDirs(artifacts);
  kvo::copyFile(shot, artifacts + "/instructor_chosen_car.png");
  ASSERT_TRUE(found) << simulatorLog();
  EXPECT_GT(share, 0.15) << "the yellow car is not in the picture";
  EXPECT_EQ(code, 0) << simulatorLog();
  EXPECT_NE(readText(work() + "/sim.out").find("Number of cars: 0\n"), std::string::npos);
  EXPECT_EQ(readText(at("_conds.txt")), "0\n0\n1\n1");
}

// Ended with Esc: a whole log, the run time and the distance; filed, and
// its files go.
TEST_F(SimulatorRun, AFinishedRunIsFiled) {
  ASSERT_EQ(pressStart(), "101");
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "20", 1);
  ASSERT_EQ(runSimulator(), 0) << simulatorLog();
  const std::string messages = logMessages(at("db3c.out"));
  ASSERT_EQ(messages.substr(0, 5), "-101\n");
  ASSERT_EQ(messages.substr(messages.size() - 5), "-102\n");
  const std::string dura = readText(at("db4.out"));
  ASSERT_TRUE(kvo::fileExists(at("db5.out")));

  openAndLeave();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
  EXPECT_EQ(journal("SELECT StCount, ExNum, ExScene, ExDura || char(10), ExOtkaz FROM Excersize"),
            "1|1|town|" + dura + "|-1\n");
  EXPECT_EQ(journal("SELECT substr(ExBall, 1, 1) <> 'п' FROM Excersize"), "1\n");
  EXPECT_EQ(journal("SELECT E3msgn FROM E3table ORDER BY rowid"), messages);
  EXPECT_FALSE(runFilesLeft());
}

// Killed while it drives: the log ends before its closing record. The run
// is filed as aborted with what its log holds, and the panel opens.
TEST_F(SimulatorRun, AKilledRunIsFiledAsAborted) {
  ASSERT_EQ(pressStart(), "101");
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "1000000", 1);
  // Stopped once its log holds the run's opening record.
  ASSERT_EQ(runSimulator([&] { return readText(at("db3c.out")).size() >= tkr::kEventRecordSize; }), -2)
      << simulatorLog();
  const std::string messages = logMessages(at("db3c.out"));
  ASSERT_EQ(messages.substr(0, 5), "-101\n");
  ASSERT_EQ(messages.find("-102"), std::string::npos);

  openAndLeave();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(journal("SELECT substr(ExBall, 1, 6), ExOtkaz FROM Excersize"), "прерв/|-1\n");
  EXPECT_EQ(journal("SELECT E3msgn FROM E3table ORDER BY rowid"), messages);
  EXPECT_FALSE(runFilesLeft());
}

// A finished run whose trainee is gone from db1.out: not filed, said, and
// kept in a dated folder; leaving the panel deletes none of it.
TEST_F(SimulatorRun, AFinishedRunWithoutItsTraineeIsKept) {
  ASSERT_EQ(pressStart(), "101");
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "20", 1);
  ASSERT_EQ(runSimulator(), 0) << simulatorLog();
  const std::string log = readText(at("db3c.out"));
  std::remove(at("db1.out").c_str());

  openAndLeave();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.indexOf(QStringLiteral("db1.out")), -1) << boxes[0].text.toStdString();
  EXPECT_FALSE(runFilesLeft());
  const auto dirs = kvo::listDirectory(at(tkr::kUnfiledRunsFolder), "*", kvo::ListKind::Dirs);
  ASSERT_EQ(dirs.size(), 1u);
  const std::string aside = at(std::string(tkr::kUnfiledRunsFolder) + "/" + dirs[0]);
  EXPECT_EQ(readText(aside + "/db3c.out"), log);
  for (const char* f : {"db2.out", "db4.out", "db5.out"}) EXPECT_TRUE(kvo::fileExists(aside + "/" + f)) << f;
  EXPECT_FALSE(kvo::fileExists(journalPath()));
}

}  // namespace
