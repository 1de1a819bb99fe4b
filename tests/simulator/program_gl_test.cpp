// The program on the demo installation, with a window: it runs frames and
// ends with two Esc presses handed to its event queue.
#include <gtest/gtest.h>

#include "Kvo1ParmFile.h"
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

// A run mode that makes no layout still gets a window and a backdrop.
TEST_F(ProgramRun, RunModeWithoutLayout) {
  kvotest::writeText(file(kvo1parm::kFileName),
                     kvo1parm::formatParmFile({{0, {0, 0, 2}}}));  // preset run mode 2
  EXPECT_EQ(run("", 90, {"0", "0", "0"}), 0) << logText();
}

// A negative screen number in the single-screen layout: screen 0 is used.
TEST_F(ProgramRun, NegativeScreenNumber) {
  kvotest::writeText(file("_iconfig.txt"), "2\n-2\n-1\n-1\n2\n0\n");
  EXPECT_EQ(run(), 0) << logText();
}
