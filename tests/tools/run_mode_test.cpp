// kvo_run_mode: the run mode of the next start, preset in the parameter
// file of the working folder with the library's own writer.
#include <gtest/gtest.h>

#include <kvo/process.h>
#include <kvo1parm/Kvo1ParmFile.h>
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

TEST(RunModeTool, PresetsSetZeroWithTheMenuOffAndKeepsTheOtherSets) {
  struct Case {
    const char* arg;
    int exitCode;
    std::vector<std::int32_t> set0;  // afterwards; before: menu on, mode 5
  };
  const Case cases[] = {{"3", 0, {0, 0, 3}}, {"1", 0, {0, 0, 1}}, {"4", 2, {1, 1, 5}}, {"", 2, {1, 1, 5}}};
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.write(kvo1parm::kFileName, kvo1parm::formatParmFile({{0, {1, 1, 5}}, {1, {12}}})));
    kvo::ProcessOptions in;
    in.workDir = dir.path();
    EXPECT_EQ(kvo::runProcess(KVO_RUN_MODE, {c.arg}, in), c.exitCode) << c.arg;
    kvo1parm::ParmSets sets;
    ASSERT_TRUE(kvo1parm::parseParmFile(dir.read(kvo1parm::kFileName), sets)) << c.arg;
    EXPECT_EQ(sets[0], c.set0) << c.arg;
    EXPECT_EQ(sets[1], std::vector<std::int32_t>{12}) << c.arg;
  }
}

TEST(RunModeTool, WritesTheFileWhereThereIsNone) {
  WorkFolder dir;
  kvo::ProcessOptions in;
  in.workDir = dir.path();
  ASSERT_EQ(kvo::runProcess(KVO_RUN_MODE, {"3"}, in), 0);
  kvo1parm::ParmSets sets;
  ASSERT_TRUE(kvo1parm::parseParmFile(dir.read(kvo1parm::kFileName), sets));
  EXPECT_EQ(sets, (kvo1parm::ParmSets{{0, {0, 0, 3}}}));
}

}  // namespace
