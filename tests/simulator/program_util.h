#pragma once
// Runs the simulator program on a demo installation generated into a
// temporary folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kvo/files.h"
#include "kvo/process.h"
#include "test_util.h"

namespace simtest {

class DemoInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = tmp_.path() + "/demo";
    ASSERT_EQ(kvo::runProcess(std::string(KVO_BIN_DIR) + "/kvo_make_demo", {demo_},
                              quiet()),
              0);
    for (const char* v : {"KVO_DRIVE_C", "KVO_DRIVE_D", "KVO_ANSWERS", "DISPLAY_SKIP"})
      ::unsetenv(v);
    ::setenv("KVO_HOME", demo_.c_str(), 1);
    ::setenv("KVO_LOG", log().c_str(), 1);
    ::setenv("KVO_NO_AUDIO", "1", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "20", 1);
  }
  kvo::ProcessOptions quiet() const {
    kvo::ProcessOptions o;
    o.stdoutFile = tmp_.path() + "/stdout.txt";
    return o;
  }
  // Starts the program in folder (default: the installation) and waits at
  // most timeoutS seconds; -2 when it had to be stopped.
  int run(const std::string& folder = "", int timeoutS = 90,
          const std::vector<std::string>& args = {}) {
    kvo::ProcessOptions o = quiet();
    o.workDir = folder.empty() ? demo_ : folder;
    const pid_t pid = kvo::startProcess(std::string(KVO_BIN_DIR) + "/_kvo01con", args, o);
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string log() const { return tmp_.path() + "/sim.log"; }
  std::string logText() const { return kvotest::readText(log()); }
  std::string stdoutText() const { return kvotest::readText(tmp_.path() + "/stdout.txt"); }
  std::string file(const std::string& rel) const { return demo_ + "/" + rel; }
  const std::string& demo() const { return demo_; }
  const std::string& tmp() const { return tmp_.path(); }

 private:
  kvotest::TempDir tmp_;
  std::string demo_;
};

}  // namespace simtest
