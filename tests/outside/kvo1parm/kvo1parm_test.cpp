/*
 * Exercises the parameter class through its public fields and its file kvo01parm.bin, each test in
 * a work folder of its own. Values are saved in numbered sets; a read returns 0 when the set was
 * loaded, 1 when the file or the set is absent and 2 when the bytes are refused.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <kvo1parm/Kvo1ParmFile.h>
#include "test_util.h"

using kvotest::WorkFolder;
using kvotest::readText;
using kvotest::writeText;

namespace {

class Kvo1Parm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test writes its parameter file
    // outside the work folder.
    ASSERT_TRUE(dir.enter());
    ::setenv("KVO_LOG", (dir / "test.log").c_str(), 1);
  }
  void TearDown() override {
    ASSERT_TRUE(dir.leave());
    ::unsetenv("KVO_LOG");
  }
  WorkFolder dir;
};

TEST_F(Kvo1Parm, FlagParmRestoresGeometryButKeepsTheRunFields) {
  Kvo1ParmClass p;
  EXPECT_STREQ(p.sceneName, "Scene000");
  EXPECT_EQ(p.c_b, 3);
  EXPECT_DOUBLE_EQ(p.arc_k, 0.33);
  EXPECT_DOUBLE_EQ(p.cut_k1, 1.0);
  EXPECT_DOUBLE_EQ(p.cut_k2, 0.5);
  EXPECT_FLOAT_EQ(p.w_lane, 4.0f);
  EXPECT_DOUBLE_EQ(p.r_cut1, 10.0);
  EXPECT_DOUBLE_EQ(p.r_cut2, 4.0);
  EXPECT_DOUBLE_EQ(p.ang_straight, 175.0);
  EXPECT_DOUBLE_EQ(p.ang_arcmax, 160.0);
  EXPECT_EQ(p.runMode, 1);

  // Every field set here differs from its default, so the checks tell kept from restored: runMode
  // stays 3, while sta_len goes from 99 back to 30.
  p.runMode = 3;
  p.menuFlag = 1;
  p.presetMode = 5;
  p.w_lane = 3.5f;
  p.sta_len = 99;
  p.KVOflagParm();
  EXPECT_EQ(p.runMode, 3);
  EXPECT_EQ(p.menuFlag, 1);
  EXPECT_EQ(p.presetMode, 5);
  EXPECT_FLOAT_EQ(p.w_lane, 4.0f);
  EXPECT_DOUBLE_EQ(p.sta_len, 30.0);
}

TEST_F(Kvo1Parm, SetsRoundTripThroughTheFileAndKeepEachOther) {
  Kvo1ParmClass w;
  EXPECT_EQ(w.KVOreadParm(0), 1);  // no file yet
  w.menuFlag = 1;
  w.presetMode = 3;
  ASSERT_EQ(w.KVOwriteParm(0), 0);
  w.sta_len = 12;
  w.sta_wid = 7;
  w.bldClassLo[2] = 4;
  w.bldClassHi[2] = 9;
  ASSERT_EQ(w.KVOwriteParm(3), 0);

  // A fresh object, so the values can only come from the file; set 0 must have survived the later
  // write of set 3.
  Kvo1ParmClass r;
  EXPECT_EQ(r.KVOreadParm(0), 0);
  EXPECT_EQ(r.menuFlag, 1);
  EXPECT_EQ(r.presetMode, 3);
  EXPECT_EQ(r.KVOreadParm(1), 1);  // never written
  EXPECT_EQ(r.KVOreadParm(3), 0);
  EXPECT_DOUBLE_EQ(r.sta_len, 12.0);
  EXPECT_DOUBLE_EQ(r.sta_wid, 7.0);
  EXPECT_EQ(r.bldClassLo[2], 4);
  EXPECT_EQ(r.bldClassHi[2], 9);
}

TEST_F(Kvo1Parm, MalformedFileIsRefusedAndDefaultsStay) {
  kvo1parm::ParmSets sets{{0, {1, 1, 3}}};
  const std::string good = kvo1parm::formatParmFile(sets);
  // Offsets 0-3 hold the tag and 4-7 the count; ff ff ff 7f is 2147483647 in little-endian order,
  // far more than the bytes present.
  const std::vector<std::string> bad = {
      "",
      good.substr(0, good.size() - 1),                  // cut short
      good + "x",                                       // trailing bytes
      std::string("\x01\x02\x03\x04", 4) + good.substr(4),  // wrong tag
      good.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4) + good.substr(8),  // count
  };
  for (const std::string& bytes : bad) {
    writeText(dir / "kvo01parm.bin", bytes);
    Kvo1ParmClass p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.KVOreadParm(0), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("message 5:"), std::string::npos);
    EXPECT_EQ(p.menuFlag, 0);
    EXPECT_EQ(p.presetMode, 0);
  }
}

}  // namespace
