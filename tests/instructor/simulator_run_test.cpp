// A trainee's session with the real simulator on a demo installation: the
// panel starts a city run, the simulator refuses to start (before it opens
// a window), and the panel, opened again, files what the run left.
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <instructor/Program.h>
#include <kvo/bytes.h>
#include <kvo/files.h>
#include "CarDialog.h"
#include "ResultImport.h"
#include "TrafficDialog.h"
#include "WeatherDialog.h"
#include "tkr_fixture.h"

namespace {

using kvotest::readText;
using kvotest::writeText;

class SimulatorSession : public kvotest::DemoSession {
 protected:
  void SetUp() override {
    Tkr05Test::SetUp();
    startSession(KVO_BIN_DIR);
  }
  std::string asideFolder() const {
    const auto dirs = kvo::listDirectory(at(tkr::kUnfiledRunsFolder), "*", kvo::ListKind::Dirs);
    return dirs.size() == 1 ? at(std::string(tkr::kUnfiledRunsFolder) + "/" + dirs[0]) : std::string();
  }
  bool runFilesLeft() const {
    for (const char* f : {"db2.out", "db3c.out", "db4.out", "db5.out"})
      if (kvo::fileExists(at(f))) return true;
    return false;
  }
};

// The five int32 of "kwb09.out".
std::vector<std::int32_t> runRecord(const std::string& path) {
  const std::string bytes = readText(path);
  kvo::ByteReader in(bytes);
  std::vector<std::int32_t> v;
  for (int i = 0; i < 5; ++i) v.push_back(in.i32());
  return in.ok() ? v : std::vector<std::int32_t>{};
}

// The instructor's choices, made in the dialogs, reach the simulator's run
// files: the car and the three traffic levels its record holds, the rain
// and the wet road of its conditions, the town copied from the scene
// library. The run is refused after it derived them (no interface file).
TEST_F(SimulatorSession, TheInstructorsChoicesReachTheRunFiles) {
  {
    tkr::CarDialog car(demo());  // the yellow Mercedes
    kvotest::chooseRows(car, {{1030, 2}});
  }
  {
    tkr::TrafficDialog traffic(demo());  // nothing but the training car
    kvotest::chooseRows(traffic, {{1030, 0}, {1031, 0}, {1032, 0}});
  }
  {
    tkr::WeatherDialog weather(demo());  // summer rain
    weather.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&weather));
    weather.findChild<QRadioButton*>("1067")->click();
    kvotest::chooseRows(weather, {{1030, 1}});
  }
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(readText(at("tkrmode2.out")), "1\n2\n");
  ASSERT_EQ(readText(at("tkrmode5.out")), "0\n0\n0\n");
  ASSERT_EQ(readText(at("tkrmode3.out")), "1\n1\n");
  ASSERT_EQ(pressStart(), "101");
  std::remove(at("_iconfig.txt").c_str());
  std::remove(at("sce_name.txt").c_str());
  ASSERT_EQ(runSimulator(), 2) << simulatorLog();

  // Car 2 (folder "mini__02"), levels 1: none moving, none parked, no
  // pedestrians.
  EXPECT_EQ(runRecord(at("kwb09.out")), (std::vector<std::int32_t>{2, 1, 1, 1, 31248}));
  // Day, no lamps, rain, wet road.
  EXPECT_EQ(readText(at("_conds.txt")), "0\n0\n1\n1");
  EXPECT_EQ(readText(at("winter.out")), "0\n");
  EXPECT_EQ(readText(at("sce_name.txt")), "town\n");
  EXPECT_TRUE(kvo::fileExists(at("Scene000.kvo1")));
  // The run's description for the journal says the same.
  EXPECT_EQ(readText(at("db2.out")),
            "town\n2=car model\n1=weather\n1=koeff\n0=daytime\n0=comp_car\n0=park_car\n0=pedestrians\n");
}

// Refused after it opened its log (no interface file): the log holds only
// its opening record. The run is filed as aborted and the panel opens.
TEST_F(SimulatorSession, ARefusedStartIsFiledAsAnAbortedRun) {
  ASSERT_EQ(pressStart(), "101");
  ASSERT_TRUE(kvo::fileExists(at("db2.out")));
  std::remove(at("_iconfig.txt").c_str());
  ASSERT_EQ(runSimulator(), 2) << simulatorLog();
  ASSERT_EQ(readText(at("db3c.out")).size(), 24u);

  openAndLeave();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(readText(at("tkr_out.txt")), "0");
  EXPECT_EQ(journal("SELECT StCount, GrCount, ExNum, ExScene, ExDura, ExBall, ExOtkaz FROM Excersize"),
            "1|1|1|town|00:00|прерв/  0|-1\n");
  EXPECT_EQ(journal("SELECT E3msgn FROM E3table"), "-101\n");
  EXPECT_FALSE(runFilesLeft());
}

// Refused before its log was opened (a broken cluster file): nothing to
// file. The instructor is told, the files are set aside, and every later
// start of the panel gets past it.
TEST_F(SimulatorSession, ARunThatLeftNoLogIsSetAside) {
  ASSERT_EQ(pressStart(), "101");
  writeText(at("pcluster.txt"), "nobody\nS\n");
  ASSERT_EQ(runSimulator(), 2) << simulatorLog();
  ASSERT_FALSE(kvo::fileExists(at("db3c.out")));

  openAndLeave();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.indexOf(QStringLiteral("db3c.out")), -1) << boxes[0].text.toStdString();
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(readText(at("tkr_out.txt")), "0");
  EXPECT_FALSE(runFilesLeft());
  ASSERT_FALSE(asideFolder().empty());
  EXPECT_TRUE(kvo::fileExists(asideFolder() + "/db2.out"));
  EXPECT_FALSE(kvo::fileExists(journalPath()));

  boxes.clear();
  EXPECT_EQ(pressStart(), "101");
  EXPECT_TRUE(boxes.empty());
}

// The trainee's identity is gone when the panel opens again: the aborted
// run is kept, set aside, and leaving the panel deletes none of it.
TEST_F(SimulatorSession, AnAbortedRunWithoutItsTraineeIsKept) {
  ASSERT_EQ(pressStart(), "101");
  std::remove(at("_iconfig.txt").c_str());
  ASSERT_EQ(runSimulator(), 2) << simulatorLog();
  std::remove(at("db1.out").c_str());

  openAndLeave();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.indexOf(QStringLiteral("db1.out")), -1) << boxes[0].text.toStdString();
  EXPECT_FALSE(runFilesLeft());
  ASSERT_FALSE(asideFolder().empty());
  EXPECT_EQ(readText(asideFolder() + "/db3c.out").size(), 24u);
  EXPECT_TRUE(kvo::fileExists(asideFolder() + "/db2.out"));
  EXPECT_FALSE(kvo::fileExists(journalPath()));
}

}  // namespace
