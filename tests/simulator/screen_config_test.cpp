/*
 * Feeds small interface files and screen tables to the start-up reader, then checks the StartState
 * it fills or the exit code and message it stops with. The InterfaceConfig tests run in a working
 * folder that also holds drive D, so a table put under drive_d/zelvarin is the one the reader
 * finds for 'd'. Runs meant to stop go through gtest's death tests, whose child process takes the
 * exit while the test program goes on. The ScreenLayout tests need no files and check the screen
 * number and camera matrices directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <kvo/files.h>
#include "sim_test_util.h"
#include "startup/ScreenConfig.h"

class InterfaceConfig : public simtest::WorkFolder {};

TEST_F(InterfaceConfig, MissingFileIsFatal) {
  StartState s;
  EXPECT_EXIT(readInterfaceConfig(s, 'd'), ::testing::ExitedWithCode(2),
              "message: Программа не может найти файл <_iconfig.txt>");
}

TEST_F(InterfaceConfig, LinesAndDefaults) {
  struct Case {
    const char* text;
    int view, screen, info, a1, a2;
  } cases[] = {
      {"7\n", 3, 0, 0, -1, 2},                       // clamped; the rest keep defaults
      {"", 2, 0, 0, -1, 2},                          // empty file: every default
      {"-4\n1\n", 0, 1, 0, -1, 2},                   // clamped below
      {"1\n0\n-1\n-1\n2\n0\n", 1, 0, -1, -1, 2},     // the demo's window
      {"2\n3\n1\n5\n6\n0\nextra\n", 2, 3, 1, 5, 6},  // a seventh line is not read
  };
  for (const Case& c : cases) {
    put("_iconfig.txt", c.text);
    StartState s;
    readInterfaceConfig(s, 'd');
    EXPECT_EQ(s.view_mode, c.view) << c.text;
    EXPECT_EQ(s.iscreen_num, c.screen) << c.text;
    EXPECT_EQ(s.info_screen, c.info) << c.text;
    EXPECT_EQ(s.viewer_arg1, c.a1) << c.text;
    EXPECT_EQ(s.viewer_arg2, c.a2) << c.text;
  }
}

TEST_F(InterfaceConfig, RoleFolder) {
  put("slave/_iconfig.txt", "0\n");
  kvo::makeDirs(root() + "/master");
  // From master, "../slave/" leads to the only interface file there is; a reader that ignored
  // config_dir would find none and exit.
  ASSERT_EQ(::chdir((root() + "/master").c_str()), 0);
  StartState s;
  s.config_dir = "../slave/";
  readInterfaceConfig(s, 'd');
  EXPECT_EQ(s.view_mode, 0);
}

TEST_F(InterfaceConfig, ScreenTable) {
  // Entries count from 1 and hold the screen number plus one: entry 3 of "3 2 4" is 4, which gives
  // screen 3.
  struct Case {
    const char* table;  // nullptr: no screen_config.txt
    int entry;
    bool noTable;  // mode M with line 7 '0'
    int screen;    // -100: fatal
  } cases[] = {
      {"3 -1 4\n", 2, false, 1},  // -1 keeps the interface file's screen
      {"3 2 4\n", 2, false, 1},
      {"3 2 4\n", 3, false, 3},
      {"3\n2\n4\n", 1, false, 2},
      {"3 2 4\n", 0, false, 1},  // no entry asked
      {"3 2 4\n", 5, false, 1},
      {nullptr, 5, false, 1},    // not asked: the table need not exist
      {nullptr, 2, true, 1},     // switched off: never read
      {"3 2 4\n", 2, true, 1},
      {"3\n", 2, false, 1},      // shorter than asked: the screen is kept
      {"", 1, false, 1},
      {"3 x 4\n", 3, false, 1},  // unreadable entry ends the table
      {nullptr, 1, false, -100},
  };
  for (const Case& c : cases) {
    // The folder lasts for the whole loop, so a table left by the case before would be found by
    // one that wants none.
    std::remove((root() + "/drive_d/zelvarin/screen_config.txt").c_str());
    if (c.table) put("drive_d/zelvarin/screen_config.txt", c.table);
    put("_iconfig.txt", "2\n1\n0\n-1\n2\n" + std::to_string(c.entry) + "\n");
    StartState s;
    s.no_screen_config = c.noTable;
    if (c.screen == -100) {
      EXPECT_EXIT(readInterfaceConfig(s, 'd'), ::testing::ExitedWithCode(2),
                  "<screen_config.txt>");
      continue;
    }
    readInterfaceConfig(s, 'd');
    EXPECT_EQ(s.iscreen_num, c.screen) << (c.table ? c.table : "-") << " entry " << c.entry;
  }
}

TEST(ScreenLayout, NegativeScreenBecomesScreenZero) {
  EXPECT_EQ(singleScreenNumber(2), 2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(singleScreenNumber(-3), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ERROR!!!!! iscreen_num is wrong -3"),
            std::string::npos);
}

TEST(ScreenLayout, ThreeCameraOffsets) {
  // Screen 0: scaled by half, then moved one unit left.
  const osg::Vec3d p(1.0, 1.0, 0.0);
  // Halves and whole numbers are exact in binary, so these compare with ==; the turned views below
  // need a tolerance.
  EXPECT_EQ(p * threeCameraProjectionOffset(0), osg::Vec3d(-0.5, 0.5, 0.0));
  EXPECT_EQ(p * threeCameraProjectionOffset(1), osg::Vec3d(-1.0, 1.0, 0.0));
  EXPECT_EQ(p * threeCameraProjectionOffset(2), osg::Vec3d(2.5, 1.5, 0.0));
  EXPECT_TRUE(threeCameraViewOffset(1).isIdentity());
  const osg::Vec3d x = osg::Vec3d(1, 0, 0) * threeCameraViewOffset(0);
  const osg::Vec3d y = osg::Vec3d(1, 0, 0) * threeCameraViewOffset(2);
  EXPECT_NEAR(x.z(), 1.0, 1e-12);  // -pi/2 about y, row-vector convention
  EXPECT_NEAR(y.z(), -1.0, 1e-12);
}

// Numbers no int holds are refused with the file's message, not wrapped;
// a byte-order mark an editor wrote is no part of the first number.
TEST_F(InterfaceConfig, OutOfRangeNumbersAreRefused) {
  // 4294967297 is 2^32 + 1 and would wrap to a plausible 1. The last table value does fit an int,
  // but taking one off for the screen number would not.
  struct Case {
    const char* iconfig;
    const char* table;  // nullptr: none
    const char* message;
  } cases[] = {
      {"2\n4294967297\n", nullptr, "message 7: .*_iconfig.txt, line 2"},
      {"99999999999999999999\n", nullptr, "message 7: .*_iconfig.txt, line 1"},
      {"2\n0\n0\n-1\n-2147483649\n", nullptr, "message 7: .*_iconfig.txt, line 5"},
      {"2\n1\n0\n-1\n2\n2\n", "3 4294967299\n", "message 7: .*screen_config.txt, entry 2"},
      {"2\n1\n0\n-1\n2\n1\n", "-2147483648\n", "message 7: .*screen_config.txt, entry 1"},
  };
  for (const Case& c : cases) {
    std::remove((root() + "/drive_d/zelvarin/screen_config.txt").c_str());
    if (c.table) put("drive_d/zelvarin/screen_config.txt", c.table);
    put("_iconfig.txt", c.iconfig);
    StartState s;
    EXPECT_EXIT(readInterfaceConfig(s, 'd'), ::testing::ExitedWithCode(2), c.message) << c.iconfig;
  }
}

TEST_F(InterfaceConfig, ByteOrderMarkIsSkipped) {
  // The literal is split because a hex escape takes every hex digit that follows: "\xBF1" would be
  // one escape.
  put("_iconfig.txt", "\xEF\xBB\xBF" "1\n0\n0\n-1\n2\n1\n");
  put("drive_d/zelvarin/screen_config.txt", "\xEF\xBB\xBF" "3 2\n");
  StartState s;
  readInterfaceConfig(s, 'd');
  EXPECT_EQ(s.view_mode, 1);
  // The interface file says screen 0, so 2 can only come from the table's first entry, 3.
  EXPECT_EQ(s.iscreen_num, 2);
}

TEST_F(InterfaceConfig, ScreenTableThatIsNoFileIsRefused) {
  put("_iconfig.txt", "2\n1\n0\n-1\n2\n1\n");
  kvo::makeDirs(root() + "/drive_d/zelvarin");
  // A FIFO exists under the table's name, yet a plain blocking open for reading would wait for a
  // writer instead of failing.
  ASSERT_EQ(::mkfifo((root() + "/drive_d/zelvarin/screen_config.txt").c_str(), 0600), 0);
  StartState s;
  EXPECT_EXIT(readInterfaceConfig(s, 'd'), ::testing::ExitedWithCode(2),
              "message 5: .*screen_config.txt");
}
