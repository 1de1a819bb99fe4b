/*
 * Checks how a process of the cluster learns its role at the start and brings its configuration
 * into line: from the program's name, the network settings, the cluster and monitor files and some
 * marker files. Most tests fill a work folder, call one startup function and look at the
 * StartState or at the files it leaves. The state links the steps: what the network settings put
 * into it is checked again against the cluster file in the monitor step. A refusal ends the
 * process, so it is run in a child process and told by its exit code and message.
 */
#include <gtest/gtest.h>

#include <kvo01sys/TukSysClass.h>
#include "sim_test_util.h"
#include "startup/RoleConfig.h"

using simtest::pcluster;

// The suffix counts with or without ".exe" and behind either kind of path separator. An unknown
// suffix such as "_x" gives the empty folder, the same as no suffix.
TEST(RoleFromName, EverySuffix) {
  struct Case {
    const char* argv0;
    const char* dir;
  } cases[] = {
      {"_kvo01con.exe", ""},
      {"_kvo01con", ""},
      {"/opt/kvo/bin/_kvo01con", ""},
      {"_kvo01con_r.exe", "../slave_r/"},
      {"_kvo01con_l.exe", "../slave_l/"},
      {"_kvo01con_f.exe", "../slave_f/"},
      {"D:\\zelvarin\\master\\_kvo01con_l.exe", "../slave_l/"},
      {"./_kvo01con_r", "../slave_r/"},
      {"/srv/master/_kvo01con_l", "../slave_l/"},
      {"/srv/master/_kvo01con_f", "../slave_f/"},
      {"x_l.exe_r.exe", "../slave_r/"},  // "_r.exe" is tested first
      {"/pemo/slave_r/_kvo01con", ""},   // a folder name does not make a role
      {"_kvo01con_x.exe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(roleConfigDir(c.argv0), c.dir) << c.argv0;
}

class NetSettings : public simtest::WorkFolder {};

// net_read stays false, which tells this default from a file that really names roles.
TEST_F(NetSettings, NoFileMeansEveryRole) {
  StartState s;
  tukGetNetSettings(s, 'd');
  EXPECT_TRUE(s.isit_m && s.isit_r && s.isit_l && s.isit_f);
  EXPECT_FALSE(s.net_read);
}

// Letters count in either case. In "x r" the first two characters are "x" and a space, so the r
// comes too late and no role is found; a row with no role at all stands for a refusal.
TEST_F(NetSettings, AcceptedForms) {
  struct Case {
    const char* text;
    bool m, r, l, f;
  } cases[] = {
      {"rl\n", false, true, true, false},
      {"M\n", true, false, false, false},
      {"mR", true, true, false, false},
      {"LFM\n", false, false, true, true},  // only two characters count
      {"x r\n", false, false, false, false},
  };
  put("pcluster.txt", pcluster("S", "1", "2", "0"));
  for (const Case& c : cases) {
    put("drive_d/zelvarin/net_settings.dat", c.text);
    StartState s;
    if (!c.m && !c.r && !c.l && !c.f) {
      EXPECT_EXIT(tukGetNetSettings(s, 'd'), ::testing::ExitedWithCode(2),
                  "message 55: .*<net_settings.dat>");
      continue;
    }
    tukGetNetSettings(s, 'd');
    EXPECT_EQ(s.isit_m, c.m) << c.text;
    EXPECT_EQ(s.isit_r, c.r) << c.text;
    EXPECT_EQ(s.isit_l, c.l) << c.text;
    EXPECT_EQ(s.isit_f, c.f) << c.text;
    EXPECT_TRUE(s.net_read);
  }
}

TEST_F(NetSettings, RefusedForms) {
  struct Case {
    const char* net;
    const char* cluster;  // nullptr: no pcluster.txt
    const char* message;
  } cases[] = {
      {"", nullptr, "message 55: .*<net_settings.dat>"},
      {"?\n", nullptr, "message 55: .*<net_settings.dat>"},
      {"F\n", nullptr, "message 1: .*pcluster.txt"},
      {"F\n", "single\nS\n1\n2\n3\n", "message 5: .*pcluster.txt"},
      {"fr", "single\nS\n3\n4\n5\n6\n7\n1\n9\n0\n",
       "message 55: .*lemt_con1\\(tukGetNetSettings\\)"},
  };
  for (const Case& c : cases) {
    put("drive_d/zelvarin/net_settings.dat", c.net);
    // Takes away the file of the row before, so that a row with nullptr really has none.
    std::remove((root() + "/pcluster.txt").c_str());
    if (c.cluster) put("pcluster.txt", c.cluster);
    StartState s;
    EXPECT_EXIT(tukGetNetSettings(s, 'd'), ::testing::ExitedWithCode(2), c.message) << c.net;
  }
}

TEST_F(NetSettings, FrontSlaveWithTwoSlavesIsAccepted) {
  put("drive_d/zelvarin/net_settings.dat", "F\n");
  put("pcluster.txt", pcluster("S", "1", "2", "0"));
  StartState s;
  tukGetNetSettings(s, 'd');
  EXPECT_TRUE(s.isit_f);
}

class MonitorConfig : public simtest::WorkFolder {
 protected:
  static constexpr const char* kCars[] = {"mini__01", "v2107blu", "mini__02", "vw____01",
                                          "vw____02", "6mazda01", "6mazda02"};
  void putCars() {
    for (const char* car : kCars)
      for (const char* v : {"m1n", "m3n", "m1p", "m3p"})
        put(std::string("vornData/vornCarData/usercars/") + car + "/data_" + v + ".txt",
            std::string(v) + "\n");
  }
  // A monitor width that does not bring up the question about wide monitors.
  static int narrow() { return 1024; }
};

// The rows go through the checks in order: the cluster file, the monitor file line by line, and
// last the copying of the car files. A row has to pass all the earlier checks to reach the message
// it expects.
TEST_F(MonitorConfig, RefusedForms) {
  struct Case {
    const char* cluster;  // nullptr: none
    const char* monitor;  // nullptr: none
    int code;
    const char* message;
  } cases[] = {
      {nullptr, "1\n0\n0\n", 2, "message 1: .*LEMT_CON1: pcluster.txt"},
      {"single\n", "1\n0\n0\n", 2, "message 7: .*LEMT_CON1: pcluster.txt"},
      {"single\nM\n1\n2\n", "1\n0\n0\n", 2, "message 7: .*LEMT_CON1: pcluster.txt"},
      {"single\nM\n1\n1\n1\n1\n1\n9\n0\n0\n", "1\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: pcluster.txt \\(line 8 > 4\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n-2\n0\n0\n", "1\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: pcluster.txt \\(line 8 < 1\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", nullptr, 2, "message 1: .*__monitor.txt"},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "1\n0\n", 2, "message 5: .*__monitor.txt, line 3 "},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "1\n2\n0\n", 2,
       "message 7: .*__monitor.txt, line 2 "},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "1\n0\nx\n", 2,
       "message 7: .*__monitor.txt, line 3 "},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "0\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: __monitor.txt \\(line 1 < 1\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "7\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: __monitor.txt \\(line 1 > 4\\)"},
      // Numbers of any size stay on their side of the range, never wrapped
      // into it (65537 as a 16-bit number is 1).
      {"single\nM\n1\n1\n1\n1\n1\n65537\n0\n0\n", "1\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: pcluster.txt \\(line 8 > 4\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n-4294967295\n0\n0\n", "1\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: pcluster.txt \\(line 8 < 1\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "65537\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: __monitor.txt \\(line 1 > 4\\)"},
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "-65535\n0\n0\n", 2,
       "message 7: .*LEMT_CON1: __monitor.txt \\(line 1 < 1\\)"},
      // No car folders: the first copy fails.
      {"single\nM\n1\n1\n1\n1\n1\n0\n0\n0\n", "1\n0\n0\n", 2,
       "message 153: .*usercars/mini__01/data_m1n.txt"},
  };
  for (const Case& c : cases) {
    // Both files go before each row, so nothing is left over from the row before.
    std::remove((root() + "/pcluster.txt").c_str());
    std::remove((root() + "/__monitor.txt").c_str());
    if (c.cluster) put("pcluster.txt", c.cluster);
    if (c.monitor) put("__monitor.txt", c.monitor);
    StartState s;
    EXPECT_EXIT(tukMonCfg(s, narrow), ::testing::ExitedWithCode(c.code), c.message)
        << (c.cluster ? c.cluster : "-") << " / " << (c.monitor ? c.monitor : "-");
  }
}

TEST_F(MonitorConfig, ByteOrderMarksAreSkipped) {
  putCars();
  put("pcluster.txt", "\xEF\xBB\xBF" + pcluster("M", "1", "0", "0"));
  // The literal is split because a hex escape takes all the hex digits that follow it: unsplit,
  // the "1" would become part of the last byte.
  put("__monitor.txt", "\xEF\xBB\xBF" "1\n0\n0\n");
  StartState s;
  tukMonCfg(s, narrow);
  EXPECT_EQ(get("vornData/vornCarData/usercars/6mazda02/data.txt"), "m1n\n");
}

// Modes other than M leave the function early, so even the missing monitor file raises no message.
TEST_F(MonitorConfig, NotModeMTouchesNothing) {
  put("pcluster.txt", pcluster("S", "1", "0", "0"));
  StartState s;
  tukMonCfg(s, narrow);  // no __monitor.txt and no car files: nothing is checked
  EXPECT_FALSE(has("pcluster.old"));
}

TEST_F(MonitorConfig, OurMarkerSkipsEverything) {
  // A mode-M cluster whose monitors differ from the monitor file, on a
  // wide monitor: everything would be done, but the marker stops it all.
  putCars();
  const std::string cluster = pcluster("M", "1", "1", "0");
  put("pcluster.txt", cluster);
  put("__monitor.txt", "3\n1\n0\n");
  put("_____our.txt", "");
  bool widthAsked = false;
  StartState s;
  s.isit_f = s.net_read = true;  // would be checked against line 8 "1"
  // The width comes from a function, so the test can tell whether it was asked for at all.
  tukMonCfg(s, [&] {
    widthAsked = true;
    return 1366;
  });
  EXPECT_FALSE(widthAsked);
  EXPECT_FALSE(has("__1280.txt"));
  EXPECT_EQ(get("pcluster.txt"), cluster);
  EXPECT_FALSE(has("pcluster.old"));
  EXPECT_FALSE(has("pcluster.mod"));
  for (const char* car : kCars)
    EXPECT_FALSE(has(std::string("vornData/vornCarData/usercars/") + car + "/data.txt")) << car;
  // Without a cluster file the marker is still all it reads.
  std::remove((root() + "/pcluster.txt").c_str());
  tukMonCfg(s, narrow);
  EXPECT_FALSE(has("pcluster.txt"));
}

TEST_F(MonitorConfig, ThreeMonitorsCopyVariantAndRewriteSlaveCount) {
  putCars();
  const std::string cluster = pcluster("M", "1", "1", "0");
  put("pcluster.txt", cluster);
  put("__monitor.txt", "3\n1\n0\n");
  StartState s;
  tukMonCfg(s, narrow);
  for (const char* car : kCars)
    EXPECT_EQ(get(std::string("vornData/vornCarData/usercars/") + car + "/data.txt"), "m3p\n");
  EXPECT_EQ(get("pcluster.old"), cluster);
  EXPECT_EQ(get("pcluster.txt"), pcluster("M", "1", "2", "0"));
  EXPECT_FALSE(has("pcluster.mod"));
}

// A cluster file too large to be one is refused before it is rewritten:
// the rewrite would otherwise cut it short or take its size in memory.
TEST_F(MonitorConfig, OversizedClusterFileIsNotRewritten) {
  putCars();
  // Valid lines followed by 2 MiB of filler: the contents would pass, so the size alone is the
  // reason for the refusal.
  const std::string cluster = pcluster("M", "1", "1", "0") + std::string(std::size_t{2} << 20, '#');
  put("pcluster.txt", cluster);
  put("__monitor.txt", "3\n1\n0\n");
  StartState s;
  EXPECT_EXIT(tukMonCfg(s, narrow), ::testing::ExitedWithCode(2), "message 5: .*LEMT_CON1: pcluster.txt");
  // The refused call ran in a child process but on the same folder, so these checks see what it
  // left on the disk.
  EXPECT_EQ(get("pcluster.txt"), cluster);
  EXPECT_FALSE(has("pcluster.mod"));
}

// A small m is mode M as well, as the copied car file shows. One monitor matches zero slaves, so
// there is nothing to rewrite and no old copy is made.
TEST_F(MonitorConfig, OneMonitorMatchingKeepsClusterFile) {
  putCars();
  put("pcluster.txt", pcluster("m", "1", "0", "0"));
  put("__monitor.txt", "1\n0\n0\n");
  StartState s;
  tukMonCfg(s, narrow);
  EXPECT_EQ(get("vornData/vornCarData/usercars/6mazda02/data.txt"), "m1n\n");
  EXPECT_FALSE(has("pcluster.old"));
}

TEST_F(MonitorConfig, WideMonitorQuestion) {
  putCars();
  put("pcluster.txt", pcluster("M", "1", "0", "0"));
  put("__monitor.txt", "1\n0\n0\n");
  auto wide = [] { return 1366; };
  // Answer 0: the user ends the program.
  put("answers.txt", "209 0\n");
  ::setenv("KVO_ANSWERS", (root() + "/answers.txt").c_str(), 1);
  StartState s;
  // The answers are loaded inside the child, where the program ends.
  EXPECT_EXIT({ TukSysClass::reloadAnswers(); tukMonCfg(s, wide); }, ::testing::ExitedWithCode(0),
              "message 209");
  // Answer 2: go on without the marker; answer 1: the marker is made.
  put("answers.txt", "209 2\n209 1\n");
  TukSysClass::reloadAnswers();
  tukMonCfg(s, wide);
  EXPECT_FALSE(has("__1280.txt"));
  tukMonCfg(s, wide);
  EXPECT_TRUE(has("__1280.txt"));
  ::unsetenv("KVO_ANSWERS");
  // Loaded again after the variable is gone, so that no answers reach the tests that follow.
  TukSysClass::reloadAnswers();
}

// Two monitors match the one slave in the cluster file, so the count is in order and the refusal
// comes from the front slave alone, which needs two slaves. The state is set by hand as the
// network settings would leave it, and the function name in the message tells this check from
// theirs.
TEST_F(MonitorConfig, FrontSlaveCheckedAgain) {
  putCars();
  put("pcluster.txt", pcluster("M", "1", "1", "0"));
  put("__monitor.txt", "2\n0\n0\n");
  StartState s;
  s.isit_f = s.net_read = true;
  EXPECT_EXIT(tukMonCfg(s, narrow), ::testing::ExitedWithCode(2),
              "message 55: .*lemt_con1\\(tukMonCfg\\)");
}

class Markers : public simtest::WorkFolder {};

// The presence of a marker is what counts; the files are empty. The flags are read once without
// the files and once with them.
TEST_F(Markers, EditionMarkersClusterFileAndCalibration) {
  StartState s;
  readReliefFlag(s);
  readPerakFlag(s);
  EXPECT_FALSE(s.is_relief || s.is_perak);
  put("_relief.txt", "");
  put("_perak0.txt", "");
  readReliefFlag(s);
  readPerakFlag(s);
  EXPECT_TRUE(s.is_relief && s.is_perak);

  EXPECT_EXIT(checkClusterFile(s), ::testing::ExitedWithCode(2),
              "message: Кластер не найден. Программа будет закрыта.");
  // The cluster file is looked for in the folder of the role, so the one in the work folder does
  // not help a slave. With the folder empty again the same file is found and the call returns.
  s.config_dir = "../slave_r/";
  put("pcluster.txt", pcluster("S", "1", "0", "0"));
  EXPECT_EXIT(checkClusterFile(s), ::testing::ExitedWithCode(2), "Кластер не найден");
  s.config_dir = "";
  checkClusterFile(s);

  EXPECT_FALSE(hasCalibrationProgram());
  put("calibusb.exe", "");  // found as Windows would, whatever the case
  EXPECT_TRUE(hasCalibrationProgram());
}
