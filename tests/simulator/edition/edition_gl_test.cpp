// The editions on the demo installation, with a window. perak_1 builds the exam
// ground, runs frames and ends with two Esc presses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <kvo/files.h>
#include "program_util.h"

class ExamGroundRun : public simtest::DemoInstall {};

TEST_F(ExamGroundRun, StartsOnTheExamGroundAndEndsWithEscEsc) {
  kvotest::writeText(file("tkrmode1.out"), "1\n11111\n");
  kvotest::writeText(file("db2.out"), "");  // a trainee's run: the exam log is kept
  kvotest::writeText(file("_relief.txt"), "");
  EXPECT_EQ(run("", {}, "perak_1"), 0) << logText() << stderrText();
  EXPECT_TRUE(kvo::fileExists(file("_perak0.txt")));
  EXPECT_FALSE(kvo::fileExists(file("_relief.txt")));
  EXPECT_TRUE(kvo::fileExists(file("_conds.txt")));
  const std::string out = stdoutText();
  EXPECT_NE(out.find("======> PERAK_1: config_dir=<>"), std::string::npos) << out;
  // the exam log: the start event first, the end event last
  const std::string log = kvotest::readText(file("db3a.out"));
  ASSERT_GE(log.size(), 48u);
  ASSERT_EQ(log.size() % 24, 0u);
  auto msg = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, log.data() + at, 4);
    return v;
  };
  EXPECT_EQ(msg(0), -101);
  EXPECT_EQ(msg(log.size() - 24), -102);
}

TEST_F(ExamGroundRun, OtherExerciseTypeEndsBeforeTheLog) {
  kvotest::writeText(file("tkrmode1.out"), "3\n");
  kvotest::writeText(file("db2.out"), "");
  EXPECT_EQ(run("", {}, "perak_1"), 2);
  EXPECT_NE(logText().find("message 55: "), std::string::npos) << logText();
  EXPECT_FALSE(kvo::fileExists(file("db3a.out")));
}

// pelgan01 on the demo's island with the helicopter flown: the island and
// the helicopter are built, the relief marker replaces the exam ground's.
class IslandRun : public simtest::DemoInstall {};

TEST_F(IslandRun, StartsBesideTheHelicopterAndEndsWithEscEsc) {
  kvotest::writeText(file("_perak0.txt"), "");
  EXPECT_EQ(run("", {}, "pelgan01"), 0) << logText() << stderrText();
  EXPECT_TRUE(kvo::fileExists(file("_relief.txt")));
  EXPECT_FALSE(kvo::fileExists(file("_perak0.txt")));
  EXPECT_FALSE(kvo::fileExists(file("_conds.txt")));
  const std::string out = stdoutText();
  EXPECT_NE(out.find("======> pelgan01: config_dir=<>"), std::string::npos) << out;
  EXPECT_NE(out.find("hcop found"), std::string::npos) << out;
}
