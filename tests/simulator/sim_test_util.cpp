/*
 * Gives each test a working folder and points the home, both drives and the answers file into it
 * through environment variables. The path roots are reset after the variables are set, and again
 * once the test has left the folder.
 */
#include "sim_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <kvo/files.h>
#include <kvo/paths.h>

namespace simtest {

void WorkFolder::SetUp() {
  // A failure here returns at once; gtest then skips the test body but still runs TearDown.
  ASSERT_TRUE(dir_.enter());
  ::setenv("KVO_HOME", dir_.path().c_str(), 1);
  ::setenv("KVO_DRIVE_D", (dir_.path() + "/drive_d").c_str(), 1);
  ::setenv("KVO_DRIVE_C", (dir_.path() + "/drive_c").c_str(), 1);
  // Scripted: questions take the answers a test writes there, or their safe
  // answers.
  ::setenv("KVO_ANSWERS", (dir_.path() + "/answers.txt").c_str(), 1);
  kvo::resetPathRoots();
}

void WorkFolder::TearDown() {
  if (!dir_.leave()) ADD_FAILURE() << "cannot return to the folder the test started in";
  kvo::resetPathRoots();
}

void WorkFolder::put(const std::string& rel, const std::string& text) { ASSERT_TRUE(dir_.write(rel, text)) << rel; }

void WorkFolder::putScript(const std::string& rel, const std::string& body) {
  put(rel, "#!/bin/sh\n" + body);
  ::chmod((dir_.path() + "/" + rel).c_str(), 0755);
}

std::string pcluster(const std::string& mode, const std::string& l7, const std::string& l8,
                     const std::string& l10) {
  // Arguments go in unchecked, so a newline inside one would shift the lines after it.
  return "single\n" + mode + "\n127.0.0.1\n5560\n0\n0\n" + l7 + "\n" + l8 + "\n0\n" + l10 + "\n";
}

}  // namespace simtest
