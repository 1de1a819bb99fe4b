#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace kvotest {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kvotest.XXXXXX";
    const char* p = ::mkdtemp(tmpl);
    path_ = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// Waits at most timeoutMs for child pid and answers its exit code, or 128
// plus the signal that ended it; after the time it is killed and the
// answer is timedOut.
int waitForExit(pid_t pid, int timeoutMs, int timedOut = -2);

// True when the test run promises a graphics context (scripts/test.sh sets
// KVO_REQUIRE_GL=1 and runs under Xvfb): a GL suite that cannot open one
// then fails instead of skipping.
bool glRequired();

}  // namespace kvotest

// Ends a GL test that has no graphics context: a failure where one was
// promised, a skip elsewhere.
#define KVO_NO_GL(why)                                                      \
  do {                                                                       \
    if (::kvotest::glRequired()) FAIL() << (why) << " (KVO_REQUIRE_GL=1)"; \
    GTEST_SKIP() << (why);                                                   \
  } while (0)
