#include "sim_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kvo/files.h"
#include "kvo/paths.h"

namespace simtest {

void WorkFolder::SetUp() {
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

void WorkFolder::TearDown() {
  if (::chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd_;
  kvo::resetPathRoots();
}

void WorkFolder::put(const std::string& rel, const std::string& text) {
  const size_t slash = rel.rfind('/');
  if (slash != std::string::npos) kvo::makeDirs(dir_.path() + "/" + rel.substr(0, slash));
  kvotest::writeText(dir_.path() + "/" + rel, text);
}

std::string WorkFolder::get(const std::string& rel) {
  return kvotest::readText(dir_.path() + "/" + rel);
}

bool WorkFolder::has(const std::string& rel) { return kvo::fileExists(dir_.path() + "/" + rel); }

void WorkFolder::clear() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void WorkFolder::putScript(const std::string& rel, const std::string& body) {
  put(rel, "#!/bin/sh\n" + body);
  ::chmod((dir_.path() + "/" + rel).c_str(), 0755);
}

std::string pcluster(const std::string& mode, const std::string& l7, const std::string& l8,
                     const std::string& l10) {
  return "single\n" + mode + "\n127.0.0.1\n5560\n0\n0\n" + l7 + "\n" + l8 + "\n0\n" + l10 + "\n";
}

}  // namespace simtest
