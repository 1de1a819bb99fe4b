// A trainee's session with the real simulator on a demo installation: the
// panel starts a city run, the simulator refuses to start (before it opens
// a window), and the panel, opened again, files what the run left.
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>

#include "Program.h"
#include "ResultImport.h"
#include "kvo/files.h"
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
