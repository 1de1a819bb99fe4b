// A trainee's run in the demo town, driven from the USB trainer cabin's
// stand-in: the car drives off along its lane and stops, the run ends with
// two Esc presses, and the run's result file holds the distance driven.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include <kvo/files.h>
#include "program_util.h"

namespace {

// The speeds the simulator sent to the cabin's panel, in order.
std::vector<double> panelSpeeds(const std::string& log) {
  static const std::regex kPanel("panel [0-9]+ speed=([-0-9.]+)");
  std::vector<double> v;
  for (std::sregex_iterator it(log.begin(), log.end(), kPanel), end; it != end; ++it)
    v.push_back(std::atof((*it)[1].str().c_str()));
  return v;
}

class DriveDistance : public simtest::WindowDrive {
 protected:
  void SetUp() override {
    WindowDrive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
};

TEST_F(DriveDistance, TheDistanceDrivenReachesTheRunsResultFile) {
  ASSERT_TRUE(launch());

  // The cabin's panel records say how fast the car goes: wait until it has
  // driven off and stands again (the stand-in brakes after 4.5 s).
  bool drove = false, stopped = false;
  kvotest::waitUntil(
      [&] {
        kvotest::sleepFor(0.2);
        const std::vector<double> speeds = panelSpeeds(kvotest::readText(file("trener.log")));
        for (double v : speeds) {
          if (v > 3.0) drove = true;
          if (drove && v < 0.05) stopped = true;
        }
        return stopped;
      },
      {file("trener.log"), tmp() + "/stdout.txt"});
  ASSERT_TRUE(drove) << kvotest::readText(file("trener.log")).substr(0, 4000);
  ASSERT_TRUE(stopped);

  ASSERT_TRUE(findWindow()) << "no window named _kvo01con";
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/stdout.txt");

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
