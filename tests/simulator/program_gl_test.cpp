// The program on the demo installation, with a window: it runs frames and
// ends with two Esc presses handed to its event queue.
#include <gtest/gtest.h>

#include "program_util.h"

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
