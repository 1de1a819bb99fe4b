// The program on the demo installation, with a window: it runs frames and
// ends with two Esc presses handed to its event queue.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <kvo1parm/Kvo1ParmFile.h>
#include <scene/BuildingCodec.h>
#include <scene/ObjectCodec.h>
#include <scene/SignCodec.h>
#include <scene/StreetNameCodec.h>
#include "hostile_files.h"
#include "program_util.h"
#include "saved_scene.h"
#include "startup/StartFiles.h"

class ProgramRun : public simtest::DemoInstall {};

TEST_F(ProgramRun, SingleMasterEndsWithEscEsc) {
  kvotest::writeText(file("tkrmode3.out"), "1\n2\n");
  kvotest::writeText(file("_relief.txt"), "");
  EXPECT_EQ(run(), 0) << logText();
  EXPECT_EQ(kvotest::readText(file("_conds.txt")), "0\n0\n1\n2");
  EXPECT_FALSE(kvo::fileExists(file("_relief.txt")));  // the city removes the edition markers
  const std::string out = stdoutText();
  EXPECT_NE(out.find("======> _kvo01con: config_dir=<>"), std::string::npos) << out;
}

TEST_F(ProgramRun, BrokenClusterFileEndsWithItsMessage) {
  kvotest::writeText(file("pcluster.txt"), "single\nS\n127.0.0.1\nport\n0\n0\n1\n0\n0\n0\n");
  EXPECT_EQ(run(), 2);
  EXPECT_NE(logText().find("message 7: "), std::string::npos) << logText();
  EXPECT_NE(logText().find("pcluster.txt (line 4"), std::string::npos) << logText();
}

// The start positions' file replaced by a link to a device or by a FIFO:
// the run ends with message 1 naming the file and exit code 2, neither
// exhausting memory nor waiting for a writer.
TEST_F(ProgramRun, AStartFileThatIsNoFileEndsTheRunWithItsMessage) {
  for (kvotest::NotAFile k : {kvotest::NotAFile::DevZero, kvotest::NotAFile::Fifo}) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(file("Scene000.kvo0"), k));
    EXPECT_EQ(run(), 2) << stderrText();
    // There, but refused: said as refused, not as missing.
    EXPECT_TRUE(kvotest::saysMessage(stderrText(), 5, "Scene000.kvo0")) << stderrText();
    EXPECT_TRUE(kvotest::saysMessage(logText(), 5, "Scene000.kvo0")) << logText();
    EXPECT_EQ(stderrText().find("bad_alloc"), std::string::npos);
  }
}

// The start positions' file cut inside its last record (two records, the
// second cut short): the whole record is the start position, the short
// one is dropped without a message, and the drive runs and ends with Esc
// Esc.
TEST_F(ProgramRun, AStartFileCutInsideItsLastRecordStartsTheDrive) {
  const std::string one = kvotest::readText(file("Scene000.kvo0"));
  ASSERT_EQ(one.size(), 16u);
  kvotest::writeText(file("Scene000.kvo0"), one + one.substr(0, 9));
  EXPECT_EQ(run(), 0) << logText();
  EXPECT_EQ(logText().find("Scene000.kvo0"), std::string::npos) << logText();
}

// A scene group's file cut inside its last record: the drive shows the
// file's message, leaves that group empty and runs on to Esc Esc with the
// other groups built. One run a file; the groups are read from the nodes
// the run lists at its end.
TEST_F(ProgramRun, AGroupFileCutInsideItsLastRecordDropsThatGroupAlone) {
  const int segments = simtest::segmentCount(kvotest::readText(file("Scene000.kvo1")));
  ASSERT_GT(segments, 0);
  using Cut = std::function<std::string(const std::string&)>;
  using IsCut = std::function<bool(const std::string&)>;
  // Each file cut halfway into its last record, found as its codec reads
  // the file; the codec must call the result cut.
  const Cut atEnd12 = [](const std::string& b) { return b.substr(0, b.size() - 12); };
  const Cut atEnd16 = [](const std::string& b) { return b.substr(0, b.size() - 16); };
  const Cut signs = [segments](const std::string& b) {
    const kvo1make::SignFile f = kvo1make::parseSignFile(b, segments).file;
    // The last beam, or the last post before a beam count of none.
    const std::size_t end = f.beamPart && f.beams.empty() ? b.size() - 4 : b.size();
    return b.substr(0, end - 10);
  };
  const Cut names = [segments](const std::string& b) {
    const kvo1make::StreetNameFile f = kvo1make::parseStreetNameFile(b, segments).file;
    const std::size_t plates = 20 + 2 * f.ends.size() + f.chars.size() + 32 * (f.overhead.size() + f.standing.size());
    return b.substr(0, plates - 16);
  };
  const struct {
    const char* file;
    int box;
    const char* group;
    Cut cut;
    IsCut isCut;
  } kinds[] = {
      {"Scene000.kvo2", 5, "BuildingsGroup", atEnd12,
       [](const std::string& b) { return kvo1make::parseBuildingFile(b).cut(); }},
      {"Scene000.kvo4", 30, "ZnaksGroup", signs,
       [segments](const std::string& b) { return kvo1make::parseSignFile(b, segments).cut(); }},
      {"Scene000.kvo5", 41, "StreetNamesGroup", names,
       [segments](const std::string& b) { return kvo1make::parseStreetNameFile(b, segments).cut(); }},
      {"Scene000.kvo6", 96, "_NOB_Group", atEnd16,
       [](const std::string& b) { return kvo1make::parseObjects(b).cut(); }},
  };
  ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  ::setenv("KVO_TEST_NODES", "BuildingsGroup ZnaksGroup StreetNamesGroup _NOB_Group", 1);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file);
    const std::string whole = kvotest::readText(file(k.file));
    const std::string cut = k.cut(whole);
    ASSERT_TRUE(k.isCut(cut));
    kvotest::writeText(file(k.file), cut);
    std::remove(file("views.txt.nodes").c_str());
    EXPECT_EQ(run(), 0) << stderrText();
    EXPECT_TRUE(kvotest::saysMessage(stderrText(), k.box, k.file)) << stderrText();
    // A group that was built lists its builder's transform.
    const std::string nodes = "\n" + kvotest::readText(file("views.txt.nodes"));
    for (const auto& other : kinds) {
      const bool listed = nodes.find("\n" + std::string(other.group) + " ") != std::string::npos;
      EXPECT_EQ(listed, &other != &k) << other.group << " in\n" << nodes.substr(0, 2000);
    }
    kvotest::writeText(file(k.file), whole);
  }
  ::unsetenv("KVO_TEST_NODES");
  ::unsetenv("KVO_TEST_VIEW_LOG");
}

// The stop file cut inside its last record: the drive ends with message 5
// naming the file alone and exit code 2, not with a fault of a segment
// whose stop went missing.
TEST_F(ProgramRun, AStopFileCutShortEndsTheDrive) {
  const std::string stops = kvotest::readText(file("Scene000.tas"));
  ASSERT_GE(stops.size(), 8u + 20);
  kvotest::writeText(file("Scene000.tas"), stops.substr(0, stops.size() - 1));
  EXPECT_EQ(run(), 2) << stderrText();
  const std::string err = stderrText();
  const std::size_t at = err.find("Scene000.tas\n");
  ASSERT_NE(at, std::string::npos) << err;
  const std::size_t line = at == 0 ? 0 : err.rfind('\n', at - 1) + 1;
  EXPECT_EQ(err.compare(line, 11, "message 5: "), 0) << err;
  EXPECT_TRUE(kvotest::saysMessage(logText(), 5, "Scene000.tas")) << logText();
  EXPECT_EQ(err.find("message 55"), std::string::npos) << err;
}

// A negative screen number in the single-screen layout is reported and the
// run goes on (on screen 0).
TEST_F(ProgramRun, NegativeScreenNumber) {
  kvotest::writeText(file("_iconfig.txt"), "2\n-2\n-1\n-1\n2\n0\n");
  EXPECT_EQ(run(), 0) << logText();
  EXPECT_NE(stderrText().find("ERROR!!!!! iscreen_num is wrong -2"), std::string::npos)
      << stderrText();
}

// Two simulators started in one working folder: the second refuses with
// its message before it touches anything there, and a first that is killed
// leaves the folder free again.
TEST_F(ProgramRun, ASecondSimulatorInTheFolderRefusesToStart) {
  kvotest::writeText(file("db2.out"), "");  // a trainee's run: the log is kept
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "100000000", 1);
  kvo::ProcessOptions o;
  o.workDir = demo();
  o.stdoutFile = tmp() + "/first.txt";
  const pid_t first = kvo::startProcess(simtest::binDir() + "/_kvo01con", {}, o);
  ASSERT_GT(first, 0);
  // The first is under way once its log holds the start record.
  kvotest::waitUntil([&] { return kvotest::readText(file("db3c.out")).size() >= 24; },
                     {tmp() + "/first.txt", file("db3c.out")});
  const std::string log = kvotest::readText(file("db3c.out"));
  ASSERT_EQ(log.size(), 24u) << kvotest::readText(tmp() + "/first.txt");
  // What the second would remove if it went on.
  kvotest::writeText(file("routshow.txt"), "x");

  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "20", 1);
  EXPECT_EQ(run(), 2);
  EXPECT_NE(stderrText().find("message 301: "), std::string::npos) << stderrText();
  EXPECT_NE(stderrText().find("_kvo_run.lck"), std::string::npos) << stderrText();
  EXPECT_TRUE(kvo::fileExists(file("routshow.txt")));
  EXPECT_EQ(kvotest::readText(file("db3c.out")).substr(0, 24), log);

  kvotest::killChild(first);
  WorkingFolderLock lock;
  EXPECT_EQ(lock.take(file("_kvo_run.lck")), WorkingFolderLock::TAKEN);
}

// Runs the program kRuns times for each interface file (and command line)
// while other work keeps the processors busy; every run must end with 0.
class ViewModesUnderLoad : public simtest::DemoInstall {
 protected:
  struct Case {
    const char* name;
    const char* iconfig;
    std::vector<std::string> args;
  };
  void runAll(const std::vector<Case>& cases) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> burners;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
      burners.emplace_back([&stop] {
        volatile unsigned long x = 0;
        while (!stop.load(std::memory_order_relaxed)) x = x + 1;
      });
    ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "5", 1);
    // A preset run mode 2 counts only with arguments.
    kvotest::writeText(file(kvo1parm::kFileName), kvo1parm::formatParmFile({{0, {0, 0, 2}}}));
    constexpr int kRuns = 2;
    for (const Case& c : cases) {
      kvotest::writeText(file("_iconfig.txt"), c.iconfig);
      for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(run("", c.args), 0) << c.name << ", run " << i + 1 << "\n" << stderrText();
    }
    stop = true;
    for (std::thread& t : burners) t.join();
  }
};

// The viewer, its views and windows go in one order before the process
// ends, whatever layout the run had.
TEST_F(ViewModesUnderLoad, WindowedRunsEndCleanly) {
  runAll({{"window", "1\n0\n-1\n-1\n2\n0\n", {}},
          {"run mode without layout", "2\n0\n-1\n-1\n2\n0\n", {"0", "0", "0"}}});
}

// Full-screen windows: with the software renderer the heap is now and then
// corrupted while they are drawn, so the process must end without
// destroying their GL contexts, after its own files are closed.
TEST_F(ViewModesUnderLoad, FullScreenRunsEndCleanly) {
  runAll({{"across all screens", "0\n0\n-1\n-1\n2\n0\n", {}},
          {"single screen", "2\n0\n-1\n-1\n2\n0\n", {}},
          {"three cameras", "3\n0\n-1\n-1\n2\n0\n", {}},
          {"clamped to 0", "-5\n0\n-1\n-1\n2\n0\n", {}},
          {"clamped to 3", "9\n0\n-1\n-1\n2\n0\n", {}}});
}
