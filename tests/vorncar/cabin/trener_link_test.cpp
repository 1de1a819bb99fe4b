// The trainer cabins' drivers against the device stand-in: a scripted
// drive checked on both sides of the socket, and each misbehaviour of the
// device with its message, link state and fallback.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>
#include <thread>

#include "cabin_fixture.h"
#include "hostile_files.h"
#include "kvo/files.h"
#include "test_util.h"

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s) return true;
  return false;
}

class TrenerLinkTest : public CabinTest {};

TEST_F(TrenerLinkTest, UsbScriptedDrive) {
  kvotest::writeText(dir_ / "device_log.txt", "old\n");
  installDevice("vuvezaVazezo2.exe",
                "frame 1 ignition=1\n"
                "frame 3 starter=1\n"
                "frame 5 starter=0\n"
                "frame 6 clutch=644 gear=1 left=1\n"
                "frame 8 gas=347 clutch=33 horn=1 wiperslow=1 belt=1\n"
                "frame 10 main=1\n");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  track(*d->shared);
  ASSERT_TRUE(d->linkUp());
  VornCarState* s = car_->getCarState();
  for (int frame = 0; frame < 14; ++frame) {
    if (frame == 12) {
      s->setSpeed(10);
      s->setRpm(2000);
    }
    d->update(nextFrame());
    ASSERT_TRUE(d->linkUp()) << frame;
    if (frame == 1) { EXPECT_TRUE(s->isPowerEnabled()); }
    if (frame == 6) {
      EXPECT_EQ(d->gearLever, 1);
      EXPECT_TRUE(s->getLight(VornCarState::INDICATOR_0));
    }
    if (frame == 8) {
      EXPECT_NEAR(car_->forces.back().gas, 0.5, 1e-6);
      EXPECT_NEAR(car_->forces.back().clutch, 0.0, 1e-6);
      EXPECT_TRUE(s->isHornPressed());
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_SLOW);
    }
  }
  EXPECT_TRUE(has(car_->calls, "started 11 0 1"));
  EXPECT_TRUE(has(car_->calls, "gear 1"));
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
  EXPECT_NEAR(d->steering, 0.0, 1e-6);
  EXPECT_EQ(car_->updates.size(), 14u);
  const pid_t child = d->shared->link.child();
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);

  const auto panels = deviceLines("trener.log", "panel ");
  ASSERT_EQ(panels.size(), 15u);  // fourteen frames and the goodbye
  const char* const want[] = {
      "panel 0 speed=0.00 rpm=0 left=0 right=0 dipped=1 main=0 ignition=0 handbrake=0 warning=0 warning2=0",
      "panel 2 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=1 handbrake=0 warning=1 warning2=1",
      "panel 4 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 11 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=1 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 13 speed=28.80 rpm=2000 left=0 right=0 dipped=0 main=1 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 14 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=0 handbrake=0 warning=0 warning2=0",
  };
  for (const char* line : want) EXPECT_TRUE(has(panels, line)) << line;
  EXPECT_EQ(deviceLines("trener.log", "simulator gone").size(), 1u);
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_EQ(log.find("old"), std::string::npos);
  for (const char* line : {"vuvezaVazezo2.exe\n", "Device is ready to use\n", "Stop connection with trener device\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The stand-in's script in hostile hands: no regular file is no script (the
// stand-in says so and serves its defaults), and numbers that are none or
// too large are refused line by line; the link comes up at once either way.
TEST_F(TrenerLinkTest, HostileStandInScriptsAreRefused) {
  struct Case {
    const char* what;
    std::function<bool()> plant;
    const char* said;
  };
  const std::string path = dir_ / "cabinstandin.txt";
  auto text = [&](std::string t) { return [t, path] { return kvo::writeFileAtomic(path, t); }; };
  auto odd = [&](kvotest::NotAFile k) { return [k, path] { return kvotest::plant(path, k); }; };
  const std::vector<Case> cases = {
      {"a link to /dev/zero", odd(kvotest::NotAFile::DevZero), "no script"},
      {"a FIFO", odd(kvotest::NotAFile::Fifo), "no script"},
      {"a folder", odd(kvotest::NotAFile::Folder), "no script"},
      {"twice the limit", [&] { return kvotest::plantSized(path, 128 << 10, '#'); }, "no script"},
      {"not a number", text("late nan\nframe 1 gas=nan\n"), "line 1 refused"},
      {"huge", text("late 1e300\n"), "line 1 refused"},
      {"negative", text("ready -3\nframe -1 gas=1\n"), "line 2 refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    installDevice("vuvezaVazezo2.exe", "");
    ASSERT_TRUE(c.plant());
    osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
    const bool up = d->linkUp();
    const pid_t child = d->shared->link.child();
    d = nullptr;
    EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);
    // The stand-in's output, its errors included, goes to its log.
    const std::string log = kvotest::readText(dir_ / "trener.log");
    EXPECT_TRUE(up);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    kvotest::removeAny(path);
  }
}

struct Misbehaviour {
  const char* name;
  const char* script;
  const char* message;  // in device_log.txt
  bool linkUp;          // after the six frames
  bool powerOff;        // the all-zero record switched the electrics off
};

TEST_F(TrenerLinkTest, UsbMisbehaviours) {
  const char* drive = "frame 0 ignition=1 gear=2 wheel=200\n";
  const Misbehaviour cases[] = {
      {"ready byte 0", "ready 0\n", "Failed to init device\n", false, false},
      {"ready byte 2", "ready 2\n", "Failed to init device\n", false, false},
      {"short record", "fault 3 short\n", "ReadFile from pipe failed", false, true},
      {"oversized record", "fault 3 long\n", "ReadFile from pipe failed", false, true},
      {"silence", "fault 3 silent\n", "ReadFile from pipe failed", false, true},
      {"hang-up", "fault 3 hangup\n", "ReadFile from pipe failed", false, true},
      {"wheel not a number", "fault 3 nan\n", "Device is ready to use", true, false},
      {"gear outside the table", "fault 3 badgear\n", "Device is ready to use", true, false},
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::writeText(dir_ / "device_log.txt", "");
    installDevice("vuvezaVazezo2.exe", std::string(drive) + c.script);
    car_ = new CabinCar;
    osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
    const pid_t child = d->shared->link.child();
    for (int frame = 0; frame < 6; ++frame) d->update(nextFrame());
    EXPECT_EQ(d->linkUp(), c.linkUp);
    EXPECT_EQ(car_->updates.size(), 6u);  // the car is advanced whatever the link does
    const std::string log = kvotest::readText(dir_ / "device_log.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    if (c.powerOff) {
      EXPECT_FALSE(car_->getCarState()->isPowerEnabled());
      EXPECT_TRUE(has(car_->calls, "started 01 0 1"));
    }
    if (c.linkUp) {
      // The bad field kept the previous record's value.
      EXPECT_EQ(d->gearLever, 2);
      EXPECT_NEAR(d->steering, 1 - 2 * (200.0 - 80) / (796 - 80), 1e-6);
    }
    if (std::string(c.script).rfind("ready", 0) == 0) { EXPECT_TRUE(car_->forces.empty()); }
    d = nullptr;
    EXPECT_NE(kvotest::waitForExit(child, 3000), -2);
  }
}

TEST_F(TrenerLinkTest, UsbLateSocketIsNeverReached) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  installDevice("vuvezaVazezo2.exe", "late 6\n");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  const pid_t child = d->shared->link.child();
  EXPECT_FALSE(d->linkUp());
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_NE(log.find("TrenerDriver: hPipe == INVALID_HANDLE_VALUE\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TrenerDriver: CreateFile failed with"), std::string::npos);
  kvotest::waitForExit(child, 0);
}

TEST_F(TrenerLinkTest, MissingDeviceProgramLeavesTheLinkDown) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  EXPECT_FALSE(d->linkUp());
  EXPECT_NE(kvotest::readText(dir_ / "device_log.txt").find("TrenerDriver: CreateProcess failed\n"),
            std::string::npos);
  d->update(nextFrame());
  EXPECT_EQ(car_->updates.size(), 1u);
}

TEST_F(TrenerLinkTest, SerialCabinUsesTheNewestRecord) {
  installDevice("vuvezaVazezo.exe", "frame 0 ignition=1 gear=8\nframe 10 gas=663\n");
  osg::ref_ptr<ComDriver> d = new ComDriver(car_.get());
  const pid_t child = d->shared->link.child();
  ASSERT_TRUE(d->ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  d->update(nextFrame());
  EXPECT_DOUBLE_EQ(d->gas, 1.0);  // not the first record waiting, the newest
  EXPECT_EQ(d->gearLever, -1);
  EXPECT_TRUE(has(car_->calls, "gear -1"));
  EXPECT_TRUE(car_->getCarState()->isPowerEnabled());
  const std::size_t calls = car_->calls.size();
  d->update(nextFrame());
  d->update(nextFrame());
  EXPECT_DOUBLE_EQ(d->gas, 1.0);
  EXPECT_EQ(car_->calls.size(), calls + 2);  // only the gear again, no edge fires twice
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);
  EXPECT_EQ(deviceLines("trener.log", "simulator gone").size(), 1u);
}

}  // namespace
