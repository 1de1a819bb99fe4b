// Settings and marker files of the working folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "Kvo2ParmFiles.h"
#include "ParmFixture.h"
#include "hostile_files.h"

using parmtest::ParmTest;

namespace {

// Each test states a file's text, runs one reader and checks the fields it fills. Readers whose
// answer is cached for the process need care with order: the file has to be in place before the
// first question, or the shared state reset in between.
class Settings : public ParmTest {
 protected:
  // Three lines with 0 in the third, the shape MonitorFileIsCheckedOnce finds accepted without a
  // box. The pedestrian tests write it before they call KVO2flagBiped.
  void monitorFile() { write("__monitor.txt", "1\n0\n0\n"); }
  // Returns what KVO2conditions prints, while the values it read stay in p for the caller to
  // check. Google Test allows one stdout capture at a time, so do not call this inside another
  // capture.
  std::string conditions(Kvo2ParmClass& p) {
    ::testing::internal::CaptureStdout();
    p.KVO2conditions();
    return ::testing::internal::GetCapturedStdout();
  }
};

// The first marker is left in place when the second is written, so the last check also proves that
// _perak0.txt wins over _perak1.txt.
TEST_F(Settings, PerakMarkers) {
  Kvo2ParmClass p;
  EXPECT_EQ(p.KVO2Perak(), -1);
  write("_perak1.txt", "");
  EXPECT_EQ(p.KVO2Perak(), 1);
  write("_perak0.txt", "");
  EXPECT_EQ(p.KVO2Perak(), 0);
}

// The same text goes into both files because the two readers judge it differently: "1" is refused
// by KVO2G25 (-1) but taken as 1.0 by KVO2swLuft, and "95" is taken by the first while the second
// falls back to 30.0.
TEST_F(Settings, G25AndSteeringFreePlay) {
  struct Case {
    const char* text;  // nullptr: no file
    int g25;
    double luft;
  };
  // "150" yields 15 in both readers, so only the first two characters count. An empty file differs
  // from a file with an empty line: KVO2G25 answers 1 for the first and -1 for the second.
  const Case cases[] = {
      {nullptr, 0, 30.0}, {"", 1, 30.0},   {"7\n", 7, 7.0},      {"150\n", 15, 15.0},
      {"1\n", -1, 1.0},   {"45\n", 45, 45.0}, {"95\n", 95, 30.0}, {"0\n", -1, 30.0},
      {"x\n", -1, 30.0},  {"99", 99, 30.0},  {"\n", -1, 30.0},   {"-5\n", -1, 30.0},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    std::remove("_____g25.txt");
    std::remove("_swluft.out");
    if (c.text) {
      write("_____g25.txt", c.text);
      write("_swluft.out", c.text);
    }
    EXPECT_EQ(p.KVO2G25(), c.g25);
    EXPECT_DOUBLE_EQ(p.KVO2swLuft(), c.luft);
  }
}

// The four lines are night, lamps, rain and road. Only 1 means night, and night switches the lamps
// on even when their own line is 0. Rain other than 1 becomes 0, and road keeps 1 and 2 but turns
// 3 or a negative number into 0.
TEST_F(Settings, ConditionsFile) {
  struct Case {
    const char* text;
    bool night, lamps;
    int rain, road;
  };
  // The first piece holds only zeros and answers night with 0. The second ends in 1 and is taken
  // as the lamps line, and rain and road then repeat that 1, which gives 0, 1, 1, 1.
  const std::string longLine = std::string(250, '0') + "1\n";  // read in two pieces
  const Case cases[] = {
      {nullptr, false, false, 0, 0},
      {"", false, false, 0, 0},
      {"0\n0\n5\n2\n", false, false, 0, 2},
      {"1\n0\n1\n3\n", true, true, 1, 0},
      {"0\n1\n", false, true, 1, 1},  // missing lines repeat the one before
      {"0\n0\n-1\n-2\n", false, false, 0, 0},
      {"2\n1\n0\n2", false, true, 0, 2},
      {longLine.c_str(), false, true, 1, 1},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    std::remove("_conds.txt");
    if (c.text) write("_conds.txt", c.text);
    // A value no case expects, so a call that left rain untouched would fail, also when there is
    // no file.
    p.rain = 7;
    const std::string out = conditions(p);
    EXPECT_EQ(p.night, c.night);
    EXPECT_EQ(p.lamps, c.lamps);
    EXPECT_EQ(p.rain, c.rain);
    EXPECT_EQ(p.road, c.road);
    char line[80];
    // The printed line has to show the values after the corrections, not the raw file text: a road
    // line of 3 prints as "road 0".
    std::snprintf(line, sizeof line, "night %d fonari %d rain %d road %d\n", c.night, c.lamps,
                  c.rain, c.road);
    EXPECT_EQ(out, line);
  }
}

// The settings files in hostile hands: one that is no regular file is said
// with message 5 and read as missing (the defaults); markers are asked for
// without opening them, so a FIFO marker never blocks.
TEST_F(Settings, SettingsThatAreNoFilesAreSaidAndReadAsMissing) {
  Kvo2ParmClass p;
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("_conds.txt", k));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(conditions(p), "night 0 fonari 0 rain 0 road 0\n");
    EXPECT_TRUE(kvotest::saysMessage(::testing::internal::GetCapturedStderr(), 5, "_conds.txt"));
    ASSERT_TRUE(kvotest::plant("_perak0.txt", k));
    // The marker counts whatever kind of entry carries its name, since only its presence is asked
    // for.
    EXPECT_EQ(p.KVO2Perak(), 0);
    kvotest::removeAny("_perak0.txt");
  }
  kvotest::removeAny("_conds.txt");
  // The fifth line is 1048576 nines with no line end. Only the first four lines may decide the
  // result, and road 3 again becomes 0.
  write("_conds.txt", "1\n1\n1\n3\n" + std::string(1 << 20, '9'));
  EXPECT_EQ(conditions(p), "night 1 fonari 1 rain 1 road 0\n");
}

// Every line of the file is 1, so reading any of it would show in the fields or in the printed
// line. Both must stay as if nothing had been asked.
TEST_F(Settings, IslandEditionReadsNoConditions) {
  write("_conds.txt", "1\n1\n1\n1\n");
  Kvo2ParmClass p;
  p.putPelgan(true);
  EXPECT_EQ(conditions(p), "");
  EXPECT_FALSE(p.night);
  EXPECT_FALSE(p.lamps);
  EXPECT_EQ(p.rain, 0);
}

// Only an answer read from a real line is cached. A missing or empty winter.out leaves the
// question open, which is why the first two calls do not spoil the third.
TEST_F(Settings, WinterIsCachedOnceReadAndSharedByInstances) {
  Kvo2ParmClass a, b;
  EXPECT_FALSE(a.isZima());  // no file: asked again next time
  write("winter.out", "");
  EXPECT_FALSE(a.isZima());  // no line: asked again
  write("winter.out", "1\n");
  EXPECT_TRUE(a.isZima());
  std::remove("winter.out");
  EXPECT_TRUE(a.isZima());
  EXPECT_TRUE(b.isZima());
  Kvo2ParmClass c;  // a construction resets no cache
  EXPECT_TRUE(c.isZima());

  // Without this reset the cached winter answer would hide the new file. The second half then
  // shows that 0 is remembered just as 1 is.
  kvo2parm::resetSharedStateForTest();
  write("winter.out", "0\n");
  EXPECT_FALSE(a.isZima());
  write("winter.out", "1\n");
  EXPECT_FALSE(b.isZima());  // summer was cached too
}

// Two kinds of state are told apart: what a reader derives into fields (night, road, treeKindOn)
// belongs to the instance that ran it, while a marker's answer belongs to the process.
TEST_F(Settings, CachesAreSharedWhileDerivedValuesStayPerInstance) {
  Kvo2ParmClass a, b;
  write("_conds.txt", "1\n0\n1\n1\n");
  conditions(a);
  write("_conds.txt", "0\n0\n0\n2\n");
  conditions(b);
  EXPECT_TRUE(a.night);
  EXPECT_EQ(a.road, 1);
  EXPECT_FALSE(b.night);
  EXPECT_EQ(b.road, 2);

  // Only the fourth kind is switched on, which is off by default, so a true in b could only have
  // leaked over from a.
  write("__tr_par.out", "0\n0\n0\n1\n");
  a.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(a.treeKindOn[3]);
  EXPECT_FALSE(b.treeKindOn[3]);  // b never ran its filler

  // Only a is given the edition flag and the marker is gone before b asks, so b's true must come
  // from shared state. a has to ask while the file still exists.
  a.putPelgan(true);
  write("____hcop.txt", "");
  EXPECT_TRUE(a.isHcop());
  std::remove("____hcop.txt");
  EXPECT_TRUE(b.isHcop());  // cached for the process
}

// With no __tr_par.out and a first argument of 0, the filler works from its built-in values alone.
// treeSwitch is laid out by kind, three entries each: index 3 * kind + row, with A, B, C as 0, 1,
// 2.
TEST_F(Settings, TreeDefaults) {
  Kvo2ParmClass p;
  p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(p.treeDist, 10.0f);
  EXPECT_FLOAT_EQ(p.treeBaseHeight, 4.0f);
  EXPECT_FLOAT_EQ(p.treeK, 0.75f);
  const bool kinds[4] = {false, false, true, false};
  // rows A, B, C per kind
  const bool sw[12] = {false, false, true, false, true, true, false, false, true, false, true, true};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.treeKindOn[k], kinds[k]) << k;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p.treeSwitch[i], sw[i]) << i;
  EXPECT_FALSE(p.treeKindDefaulted);
  // Steps are counted from 100 % to each end of the range. The default 80..110 by 10 gives (100 -
  // 80) / 10 = 2 down and (110 - 100) / 10 = 1 up, and 90..140 by 10 gives 1 and 4.
  EXPECT_EQ(p.stepsDown1, 2);
  EXPECT_EQ(p.stepsUp1, 1);
  EXPECT_EQ(p.stepsDown2, 1);
  EXPECT_EQ(p.stepsUp2, 4);
  EXPECT_EQ(p.treeDiv, 6);
  const int varMax[4] = {15, 3, 19, 7};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.treeVarMax[k], varMax[k]);
  EXPECT_FLOAT_EQ(p.treeH1[0], 3.0f);
  // These heights are fractions of the base height 4.0, here 4.0 * 0.73 = 2.92. The product is
  // formed in double and then narrowed, and the expected value is built the same way.
  EXPECT_FLOAT_EQ(p.treeH1[15], static_cast<float>(4.0 * 0.73));
  EXPECT_FLOAT_EQ(p.treeH2[2], static_cast<float>(4.0 * 0.19));
  EXPECT_FLOAT_EQ(p.treeH3[17], static_cast<float>(4.0 * 0.49));
  EXPECT_FLOAT_EQ(p.treeH4[4], 2.0f);
}

// After the 16 switches come distance, base height and factor, then low, high and step of range 2,
// and only then those of range 1. The 25-line case gives the two ranges different numbers so that
// a swap would show.
TEST_F(Settings, TreeFileRules) {
  struct Case {
    std::string name;
    std::string text;
    float dist, base, k;
    int lo1, hi1, step1, lo2, hi2, step2;
    bool kind4;
  };
  // Read in fours: kind 4 alone is on, then row B all on, row A all off and row C all on. Uniform
  // rows make a mix-up of the row order visible.
  const std::string switches = "0\n0\n0\n1\n1\n1\n1\n1\n0\n0\n0\n0\n1\n1\n1\n1\n";
  const Case cases[] = {
      // only the 16 switch lines: every number keeps its default
      {"16 lines", switches, 10, 4, 0.75f, 80, 110, 10, 90, 140, 10, true},
      {"25 lines", switches + "12.5\n5\n0.5\n70\n150\n20\n60\n130\n5\n", 12.5f, 5, 0.5f, 60, 130,
       5, 70, 150, 20, true},
      {"stops at a missing line", switches + "8\n6\n", 8, 6, 0.75f, 80, 110, 10, 90, 140, 10, true},
      // a zero or negative distance or step keeps its default
      {"zero distance and steps", switches + "0\n4\n0.75\n90\n140\n0\n80\n110\n-3\n", 10, 4, 0.75f,
       80, 110, 10, 90, 140, 10, true},
      {"text distance", switches + "abc\n", 10, 4, 0.75f, 80, 110, 10, 90, 140, 10, true},
      {"no kind on", "0\n0\n0\n0\n", 10, 4, 0.75f, 80, 110, 10, 90, 140, 10, false},
  };
  // One instance serves all cases on purpose: each call must start again from the defaults, or the
  // 12.5 and 60..130 of the long file would still be there in the shorter case after it.
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("__tr_par.out", c.text);
    p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(p.treeDist, c.dist);
    EXPECT_FLOAT_EQ(p.treeBaseHeight, c.base);
    EXPECT_FLOAT_EQ(p.treeK, c.k);
    EXPECT_EQ(p.sizeLoPct1, c.lo1);
    EXPECT_EQ(p.sizeHiPct1, c.hi1);
    EXPECT_EQ(p.sizeStepPct1, c.step1);
    EXPECT_EQ(p.sizeLoPct2, c.lo2);
    EXPECT_EQ(p.sizeHiPct2, c.hi2);
    EXPECT_EQ(p.sizeStepPct2, c.step2);
    EXPECT_EQ(p.treeKindOn[3], c.kind4);
    // These must stay positive whatever the file says, because the step counts are worked out by
    // dividing a range by its step.
    EXPECT_GT(p.treeDist, 0.0f);
    EXPECT_GT(p.sizeStepPct1, 0);
    EXPECT_GT(p.sizeStepPct2, 0);
  }
  // the 16 switch lines: row B lines 5..8, row A 9..12, row C 13..16
  write("__tr_par.out", switches);
  p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(p.treeSwitch[3 * k]) << k;
    EXPECT_TRUE(p.treeSwitch[3 * k + 1]) << k;
    EXPECT_TRUE(p.treeSwitch[3 * k + 2]) << k;
  }
  // no kind switched on: kind 1 instead, and the flag says so
  write("__tr_par.out", "0\n0\n0\n0\n");
  p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(p.treeKindOn[0]);
  EXPECT_TRUE(p.treeKindDefaulted);
}

// A first argument of 1 lets the passed record override the file: the file switches on kind 1, the
// record kind 2, and the record wins.
TEST_F(Settings, TreeRecordOverrides) {
  write("__tr_par.out", "1\n0\n0\n0\n");
  bool kinds[4] = {false, true, false, false};
  bool a[4] = {true, true, true, true}, b[4] = {}, c[4] = {false, false, false, true};
  Kvo2ParmClass p;
  // The numbers are distance, base height, factor, then low, high and step of range 1 and of range
  // 2. A 0 keeps the value already found, so only the base height and range 2 change here.
  p.KVO2treeArr(1, 0, 6.0f, 0, 0, 0, 0, 50, 200, 25, kinds, a, b, c);
  EXPECT_FLOAT_EQ(p.treeDist, 10.0f);  // 0: kept
  EXPECT_FLOAT_EQ(p.treeBaseHeight, 6.0f);
  EXPECT_FALSE(p.treeKindOn[0]);
  EXPECT_TRUE(p.treeKindOn[1]);
  EXPECT_TRUE(p.treeSwitch[0]);   // A1
  EXPECT_FALSE(p.treeSwitch[4]);  // B2
  EXPECT_TRUE(p.treeSwitch[11]);  // C4
  EXPECT_EQ(p.sizeLoPct1, 80);
  EXPECT_EQ(p.sizeLoPct2, 50);
  EXPECT_EQ(p.sizeHiPct2, 200);
  EXPECT_EQ(p.sizeStepPct2, 25);
  // From 50..200 by 25: (100 - 50) / 25 = 2 steps down and (200 - 100) / 25 = 4 up.
  EXPECT_EQ(p.stepsDown2, 2);
  EXPECT_EQ(p.stepsUp2, 4);
  EXPECT_FLOAT_EQ(p.treeH4[4], 3.0f);
  // a range that does not reach 100 % gives no steps on that side
  p.KVO2treeArr(1, 0, 0, 0, 120, 130, 5, 0, 0, 0, kinds, a, b, c);
  // 120..130 by 5 starts above 100 %, so nothing lies below. Upwards the count still runs from 100
  // %: (130 - 100) / 5 = 6.
  EXPECT_EQ(p.stepsDown1, 0);
  EXPECT_EQ(p.stepsUp1, 6);
}

TEST_F(Settings, PedestriansFromTrafficFileAndTrainingArea) {
  monitorFile();
  struct Case {
    std::vector<std::int32_t> kwb;  // empty: no file
    bool folder;
    const char* figdrxy;
    bool on;
    int count;
  };
  const Case cases[] = {
      {{}, true, nullptr, true, 30},
      {{}, false, nullptr, false, 30},
      {{0, 3, 3, 1, 31248}, true, nullptr, false, 60},  // level 1: off; other levels 30 doubled
      {{0, 3, 3, 2, 31248}, false, nullptr, true, 10},  // the record decides over the folder
      {{0, 3, 3, 3, 31248}, true, nullptr, true, 30},
      {{0, 3, 3, 4, 31248}, true, nullptr, true, 60},
      {{0, 3, 3, 5, 31248}, true, nullptr, true, 90},
      {{0, 3, 3, 6, 31248}, true, nullptr, true, 120},
      {{0, 3, 3, 9, 31248}, true, nullptr, true, 60},
      {{0, 3, 3, 2, 31249}, true, nullptr, true, 30},  // wrong tag: not doubled
      {{0, 3, 3, 6, 31248}, true, "1\n0\n0\n", false, 0},
      {{0, 3, 3, 6, 31248}, true, "0\n", true, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.kwb.empty() ? -1 : c.kwb[3]) << " folder " << c.folder);
    std::remove("kwb09.out");
    std::remove("_figdrxy.txt");
    // The error code keeps a missing drive_d from throwing; the loop then has nothing to visit.
    // Clearing it matters because a folder left by one case would switch pedestrians on in the
    // next.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("drive_d", ec))
      std::filesystem::remove_all(e.path(), ec);
    // The folder is created in upper case while pedDir names it in lower case, so the lookup must
    // ignore case as a D: drive does.
    if (c.folder) std::filesystem::create_directories("drive_d/DAT_QVKVO/kvo_dat02");
    if (!c.kwb.empty())
      write("kwb09.out", std::string(reinterpret_cast<const char*>(c.kwb.data()), 20));
    if (c.figdrxy) write("_figdrxy.txt", c.figdrxy);
    Kvo2ParmClass p;
    p.KVO2flagBiped();
    EXPECT_STREQ(p.pedDir, "D:\\dat_qvkvo\\kvo_dat02");
    EXPECT_EQ(p.pedOn, c.on);
    EXPECT_EQ(p.pedCount, c.count);
    EXPECT_EQ(p.pedW, 292);
    EXPECT_EQ(p.pedH, 230);
    EXPECT_FLOAT_EQ(p.pedUnit, 0.005f);
    // The per-pedestrian arrays are filled from 0 up to and including count, and the entry after
    // that stays 0. With a count of 0 the first entry is still filled.
    EXPECT_EQ(p.pedH0[c.count], 110);
    EXPECT_FLOAT_EQ(p.pedKw[c.count], 1.0f);
    EXPECT_FLOAT_EQ(p.pedKh[0], 1.0f);
    EXPECT_EQ(p.pedH0[c.count + 1], 0);
    EXPECT_FLOAT_EQ(p.pedKh[c.count + 1], 0.0f);
    EXPECT_EQ(p.pedFrames[3], 6);
    EXPECT_EQ(p.pedFrames[5], 12);
  }
  // The record is reached without an instance and still holds the last file read: level 6 with its
  // tag.
  const std::int32_t* rec = Kvo2ParmClass::pedRecord();
  EXPECT_EQ(rec[3], 6);
  EXPECT_EQ(rec[4], 31248);
}

// KVO2flagBiped uses the winter answer already cached and does not read winter.out itself. As only
// the winter folder exists, the first call finds no data and stays off until isZima has been
// asked.
TEST_F(Settings, WinterPedestrianFolderOnlyAfterWinterWasAnswered) {
  monitorFile();
  write("winter.out", "1\n");
  ::mkdir("drive_d/dat_qvkvo", 0755);
  ::mkdir("drive_d/dat_qvkvo/kvz_dat02", 0755);
  Kvo2ParmClass p;
  p.KVO2flagBiped();
  EXPECT_STREQ(p.pedDir, "D:\\dat_qvkvo\\kvo_dat02");
  EXPECT_FALSE(p.pedOn);
  EXPECT_TRUE(p.isZima());
  p.KVO2flagBiped();
  EXPECT_STREQ(p.pedDir, "D:\\dat_qvkvo\\kvz_dat02");
  EXPECT_TRUE(p.pedOn);
}

// The three lines are checked at the first question, and a missing file, a missing line and a
// wrong third line each give their own box. An empty third line counts as present but not 0, hence
// 55 and not 5.
TEST_F(Settings, MonitorFileIsCheckedOnce) {
  Kvo2ParmClass p;
  struct Case {
    const char* text;  // nullptr: no file
    int box;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, 1, "__monitor.txt"},
      {"", 5, "__monitor.txt (line 1)"},
      {"1\n", 5, "__monitor.txt (line 2)"},
      {"1\n0\n", 5, "__monitor.txt (line 3)"},
      {"1\n0\n1\n", 55, "__monitor.txt (line 3 != 0)"},
      {"1\n0\n\n", 55, "__monitor.txt (line 3 != 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A check that has passed is not repeated in the process, so each case starts from a cleared
    // state.
    kvo2parm::resetSharedStateForTest();
    std::remove("__monitor.txt");
    if (c.text) write("__monitor.txt", c.text);
    const TukSysClass::Box b = fatalBox([&] { p.vista(); });
    EXPECT_EQ(b.number, c.box);
    EXPECT_EQ(b.text, boxText(c.box, c.message));
  }
  kvo2parm::resetSharedStateForTest();
  // The exit happens in a child process, so the test itself goes on. The file is still that of the
  // last case, whose third line is empty.
  EXPECT_EXIT(p.keybonly(), ::testing::ExitedWithCode(2),
              "message 55: .*__monitor.txt \\(line 3 != 0\\)");
  kvo2parm::resetSharedStateForTest();
  // A last line without a line end is accepted. Once passed, the check holds for other instances
  // and for keybonly too, even with the file gone.
  write("__monitor.txt", "1\n0\n0");
  EXPECT_FALSE(p.vista());
  std::remove("__monitor.txt");
  Kvo2ParmClass q;
  EXPECT_FALSE(q.vista());
  EXPECT_FALSE(q.keybonly());
}

TEST_F(Settings, MonitorAndInformationPanel) {
  const char* display = std::getenv("DISPLAY");
  // Copied because the text getenv returned may not survive the unsetenv below. The checks that
  // follow are all EXPECT, so a failure still reaches the line that restores the variable.
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");  // no monitor to ask: 1024 x 768
  Kvo2ParmClass p;
  EXPECT_EQ(p.KVO2monX(), 1024);
  EXPECT_EQ(p.KVO2monY(), 768);
  struct Case {
    const char* text;
    int mode;
  };
  // Only 1 and 2 are modes; other numbers, text and an empty file give 0. The file is read again
  // at each call.
  const Case cases[] = {{nullptr, 0}, {"", 0}, {"1\n", 1}, {"2", 2}, {"3\n", 0}, {"x", 0}};
  for (const Case& c : cases) {
    std::remove("_infop.txt");
    if (c.text) write("_infop.txt", c.text);
    p.KVO2flagInfop();
    EXPECT_EQ(p.infoMode, c.mode) << (c.text ? c.text : "(none)");
  }
  EXPECT_DOUBLE_EQ(p.infoX, 5.0);
  EXPECT_DOUBLE_EQ(p.infoW, 110.0);
  EXPECT_DOUBLE_EQ(p.infoRowH, 24.0);
  // Rows go down by 26, the row height of 24 plus 2. Row 30 lies at 744 - 780 = -36, so the table
  // runs on below zero without clamping.
  EXPECT_DOUBLE_EQ(p.infoRowY[0], 744.0);
  EXPECT_DOUBLE_EQ(p.infoRowY[1], 718.0);
  EXPECT_DOUBLE_EQ(p.infoRowY[2], 692.0);
  EXPECT_DOUBLE_EQ(p.infoRowY[30], 744.0 - 26.0 * 30);
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

// Asking before putPelgan must not cache the false answer, or KBind could not turn true
// afterwards. isHcop has to be asked before its marker is written, so that it is the absence that
// gets cached.
TEST_F(Settings, IslandMarkersAreCached) {
  Kvo2ParmClass p;
  write("___kbind.txt", "");
  write("____ahcop.txt", "");
  EXPECT_FALSE(p.KBind());  // not the island edition: never looked at
  EXPECT_FALSE(p.isActiveHcop());
  p.putPelgan(true);
  EXPECT_TRUE(p.KBind());
  EXPECT_FALSE(p.isHcop());
  EXPECT_TRUE(p.isActiveHcop());
  std::remove("___kbind.txt");
  write("____hcop.txt", "");
  EXPECT_TRUE(p.KBind());
  EXPECT_FALSE(p.isHcop());  // absence was cached as well
}

// The number stands in the second line: 3 and 5 are taken, while 0, 6, -1 and a missing line give
// 0. Outside the island edition the answer is 0 whatever the file says.
TEST_F(Settings, SpecialControlNumber) {
  struct Case {
    const char* text;
    int island, other;
  };
  const Case cases[] = {{nullptr, 0, 0}, {"1\n", 0, 0},     {"0\n3\n", 3, 0}, {"0\n5", 5, 0},
                        {"0\n6\n", 0, 0}, {"0\n0\n", 0, 0}, {"9\n-1\n", 0, 0}};
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    std::remove("tkrmode1.out");
    if (c.text) write("tkrmode1.out", c.text);
    p.putPelgan(false);
    EXPECT_EQ(p.VodezNomSpecUpr(), c.other);
    p.putPelgan(true);
    EXPECT_EQ(p.VodezNomSpecUpr(), c.island);
  }
}

// The traffic record's one codec: the 20 little-endian bytes the mode-M
// run writes are what every reader takes back; a short record or another
// tag is refused and leaves the caller's record as it was.
TEST(Kwb09Record, RoundTripAndRefusals) {
  // The values are picked to expose encoding mistakes: a negative one for the sign, 0x01020304 for
  // the byte order, and the tag 31248 in the last place, without which the record is refused.
  const std::int32_t record[5] = {6, 1, -2, 0x01020304, 31248};
  const std::string bytes = kvo2parm::kwb09Bytes(record);
  ASSERT_EQ(bytes.size(), kvo2parm::kKwb09Size);
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x04\x03\x02\x01", 4));
  // 31248 is 0x7A10, so the low byte 10 comes first. The explicit length 4 keeps the two zero
  // bytes, which would otherwise end the string.
  EXPECT_EQ(bytes.substr(16, 4), std::string("\x10\x7a\0\0", 4));  // 31248
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  std::string otherTag = bytes;
  // Raising the lowest tag byte from 0x10 to 0x11 makes the tag 31249 and leaves the size and the
  // other four values intact.
  otherTag[16] = '\x11';
  const Case cases[] = {
      {"the record", bytes, true},
      {"a longer file: its first 20 bytes", bytes + "tail", true},
      {"one byte short", bytes.substr(0, 19), false},
      {"empty", "", false},
      {"another tag", otherTag, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -9 occurs nowhere in the record, so a refused parse that wrote even one value would be
    // noticed.
    std::int32_t got[5] = {-9, -9, -9, -9, -9};
    EXPECT_EQ(kvo2parm::parseKwb09(c.bytes, got), c.ok);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(got[k], c.ok ? record[k] : -9);
  }
}

// Leading blanks are skipped and reading stops at the first character that is no digit. A number
// too large for 32 bits is held at the largest int instead of wrapping, and text without digits
// gives 0.
TEST(CInt, ReadsAsTheCLibraryAndSaturates) {
  EXPECT_EQ(kvo2parm::cInt("  -12x"), -12);
  EXPECT_EQ(kvo2parm::cInt("99999999999999"), 2147483647);
  EXPECT_EQ(kvo2parm::cInt("abc"), 0);
}

}  // namespace
