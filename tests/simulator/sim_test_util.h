#pragma once
// A working folder per test: the readers open their files relative to the
// current folder and the drive roots point inside it.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kvo/files.h"
#include "kvo/paths.h"
#include "test_util.h"

namespace simtest {

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    oldCwd_ = ::getcwd(buf, sizeof buf) ? buf : ".";
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    ::setenv("KVO_HOME", dir_.path().c_str(), 1);
    ::setenv("KVO_DRIVE_D", (dir_.path() + "/drive_d").c_str(), 1);
    ::setenv("KVO_DRIVE_C", (dir_.path() + "/drive_c").c_str(), 1);
    ::unsetenv("KVO_ANSWERS");
    kvo::resetPathRoots();
  }
  void TearDown() override {
    if (::chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd_;
    kvo::resetPathRoots();
  }
  // Writes a file below the working folder, creating its folders.
  void put(const std::string& rel, const std::string& text) {
    const size_t slash = rel.rfind('/');
    if (slash != std::string::npos) kvo::makeDirs(dir_.path() + "/" + rel.substr(0, slash));
    kvotest::writeText(dir_.path() + "/" + rel, text);
  }
  std::string get(const std::string& rel) { return kvotest::readText(dir_.path() + "/" + rel); }
  bool has(const std::string& rel) { return kvo::fileExists(dir_.path() + "/" + rel); }
  const std::string& root() const { return dir_.path(); }

 private:
  kvotest::TempDir dir_;
  std::string oldCwd_;
};

// A ten-line cluster file with the given mode (line 2), screen-table flag
// (line 7), slave count (line 8) and panel flag (line 10).
inline std::string pcluster(const std::string& mode, const std::string& l7, const std::string& l8,
                            const std::string& l10) {
  return "single\n" + mode + "\n127.0.0.1\n5560\n0\n0\n" + l7 + "\n" + l8 + "\n0\n" + l10 + "\n";
}

}  // namespace simtest
