// The launcher stand-in between the set-up program and the simulator, run
// against small scripts that play tkr05 and the simulator programs.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include "test_util.h"

namespace {

using kvotest::readText;
using kvotest::WorkFolder;
using kvotest::writeText;

void script(const std::string& path, const std::string& body) {
  writeText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// tkr05 answers the codes of answers.txt, one per start; "none" writes no
// code (the panel closed with Esc), "fail" ends with status 2.
const char* kFakeSetup =
    "n=$(cat starts 2>/dev/null || echo 0); n=$((n+1)); echo $n > starts\n"
    "echo \"tkr05 $n\" >> run.log\n"
    "code=$(sed -n \"${n}p\" answers.txt)\n"
    "[ \"$code\" = fail ] && exit 2\n"
    "[ \"$code\" = none ] || printf %s \"$code\" > tkr_out.txt\n"
    "exit 0\n";

struct Case {
  const char* name;
  const char* answers;
  bool setup, city, exam;
  const char* staleCode;  // tkr_out.txt before the start, or nullptr
  int status;
  const char* log;
  const char* error;  // part of the launcher's error output
};

TEST(Launcher, AlternatesTheSetUpProgramAndTheSimulator) {
  const Case cases[] = {
      {"city, exam ground, leave", "101\n102\n0\n", true, true, true, nullptr, 0,
       "tkr05 1\ncity\ntkr05 2\nexam\ntkr05 3\n", ""},
      {"back", "1\n", true, true, true, nullptr, 1, "tkr05 1\n", ""},
      {"error", "3\n", true, true, true, nullptr, 3, "tkr05 1\n", "after an error"},
      {"closed without an answer", "none\n", true, true, true, "101", 0, "tkr05 1\n", ""},
      {"set-up program failed", "fail\n", true, true, true, "101", 3, "tkr05 1\n", "status 2"},
      {"unknown code", "7\n", true, true, true, nullptr, 2, "tkr05 1\n", "no code"},
      {"city program missing", "101\n", true, false, true, nullptr, 2, "tkr05 1\n", "_kvo01con"},
      {"exam program missing", "102\n", true, true, false, nullptr, 2, "tkr05 1\n", "perak_1"},
      {"set-up program missing", "0\n", false, true, true, nullptr, 2, "", "tkr05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder dir;
    const std::string bin = dir / "bin";
    const std::string work = dir / "work";
    kvo::makeDirs(bin);
    kvo::makeDirs(work);
    if (c.setup) script(bin + "/tkr05", kFakeSetup);
    if (c.city) script(bin + "/_kvo01con", "echo city >> run.log\n");
    if (c.exam) script(bin + "/perak_1", "echo exam >> run.log\nexit 1\n");
    writeText(work + "/answers.txt", c.answers);
    if (c.staleCode) writeText(work + "/tkr_out.txt", c.staleCode);

    const std::string cmd = "KVO_BIN='" + bin + "' '" + KVO_LAUNCHER + "' '" + work + "' >'" +
                            (dir / "out.txt") + "' 2>'" + (dir / "err.txt") + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status);
    EXPECT_EQ(readText(work + "/run.log"), c.log);
    EXPECT_NE(readText(dir / "err.txt").find(c.error), std::string::npos) << readText(dir / "err.txt");
  }
}

}  // namespace
