// A trainee's run in the demo town, driven from the USB trainer cabin's
// stand-in: the car drives off along its lane and stops, the run ends with
// two Esc presses, and the run's result file holds the distance driven.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "kvo/files.h"
#include "kvo/process.h"
#include "program_util.h"

namespace {

std::string capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void pause(double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(s * 1000))); }

// The speeds the simulator sent to the cabin's panel, in order.
std::vector<double> panelSpeeds(const std::string& log) {
  static const std::regex kPanel("panel [0-9]+ speed=([-0-9.]+)");
  std::vector<double> v;
  for (std::sregex_iterator it(log.begin(), log.end(), kPanel), end; it != end; ++it)
    v.push_back(std::atof((*it)[1].str().c_str()));
  return v;
}

class DriveDistance : public simtest::DemoInstall {
 protected:
  void SetUp() override {
    DemoInstall::SetUp();
    if (!haveTool("xdotool") || std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display and xdotool";
    ::unsetenv("KVO_TEST_ESC_AFTER_FRAMES");
    // A trainee's run: the exercise log and its result files are kept.
    kvotest::writeText(file("db2.out"), "");
    // The USB trainer cabin: its calibration program's marker and the
    // device program's stand-in, which drives the car off its start along
    // the lane by the clock and stops it in the lane.
    kvotest::writeText(file("CalibUSB.exe"), "");
    ASSERT_TRUE(kvo::copyFile(simtest::binDir() + "/kvo_cabinstandin", file("vuvezaVazezo2.exe")));
    ASSERT_EQ(::chmod(file("vuvezaVazezo2.exe").c_str(), 0755), 0);
    kvotest::writeText(file("cabinstandin.txt"),
                       "frame 2 ignition=1 belt=1\n"
                       "frame 5 starter=1\n"
                       "frame 8 starter=0\n"
                       "frame 10 clutch=644\n"
                       "frame 12 gear=1\n"
                       "clock 14\n"
                       "at 0 clutch=450 gas=300 wheel=500\n"
                       "at 0.5 clutch=250 gas=200\n"
                       "at 1 clutch=33 gas=220\n"
                       "at 4.5 gas=0 clutch=644 brake=400\n");
  }
  void TearDown() override {
    if (pid_ > 0) kvotest::waitForExit(pid_, 0);
    DemoInstall::TearDown();
  }
  pid_t pid_ = -1;
};

TEST_F(DriveDistance, TheDistanceDrivenReachesTheRunsResultFile) {
  kvo::ProcessOptions o;
  o.stdoutFile = tmp() + "/stdout.txt";
  o.workDir = demo();
  pid_ = kvo::startProcess(simtest::binDir() + "/_kvo01con", {}, o);
  ASSERT_GT(pid_, 0);

  // The cabin's panel records say how fast the car goes: wait until it has
  // driven off and stands again (the stand-in brakes after 4.5 s).
  bool drove = false, stopped = false;
  for (int i = 0; i < 3000 && !stopped; ++i) {
    pause(0.2);
    const std::vector<double> speeds = panelSpeeds(kvotest::readText(file("trener.log")));
    for (double v : speeds) {
      if (v > 3.0) drove = true;
      if (drove && v < 0.05) stopped = true;
    }
  }
  ASSERT_TRUE(drove) << kvotest::readText(file("trener.log")).substr(0, 4000);
  ASSERT_TRUE(stopped);

  std::string window;
  for (int i = 0; i < 60 && window.empty(); ++i) {
    window = capture("xdotool search --onlyvisible --name '^_kvo01con$' 2>/dev/null | head -n 1");
    if (window.empty()) pause(0.5);
  }
  ASSERT_FALSE(window.empty()) << "no window named _kvo01con";
  std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null").c_str());
  std::system("xdotool key Escape");
  pause(0.3);
  std::system("xdotool key Escape");
  EXPECT_EQ(kvotest::waitForExit(pid_, 120000), 0) << kvotest::readText(tmp() + "/stdout.txt");
  pid_ = -1;

  // The log is whole, and the result is the distance driven: some metres
  // off the start in a few seconds of first gear, far less than a street.
  const std::string log = kvotest::readText(file("db3c.out"));
  ASSERT_GE(log.size(), 48u);
  std::int32_t first, last;
  std::memcpy(&first, log.data(), 4);
  std::memcpy(&last, log.data() + log.size() - 24, 4);
  EXPECT_EQ(first, -101);
  EXPECT_EQ(last, -102);
  const std::string result = kvotest::readText(file("db5.out"));
  ASSERT_FALSE(result.empty());
  ASSERT_EQ(result.back(), '\n');
  const double distance = std::atof(result.c_str());
  EXPECT_GT(distance, 2.0) << result;
  EXPECT_LT(distance, 150.0) << result;
  std::printf("distance driven: %s", result.c_str());
}

}  // namespace
