// The car cabin of the other maker against the device stand-in: force
// pulses, border hits, switches and mirrored steering; and the truck
// cabin's lever gate.
#include <gtest/gtest.h>

#include <osg/Timer>

#include <chrono>
#include <thread>

#include <kvo/clock.h>
#include <vorncar/GlobalCarSimState.h>

#include "cabin_fixture.h"
#include "test_util.h"

namespace {

bool hasLine(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s) return true;
  return false;
}

class DalskLinkTest : public CabinTest {};

TEST_F(DalskLinkTest, ScriptedDriveWithPulsesAndBorderHits) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  installDevice("dalskDevice.exe",
                "frame 1 ignition=1 dipped=1\n"
                "frame 2 starter=1\n"
                "frame 3 starter=0 gear=1 gas=512 wheel=256 wiper=1\n"
                "frame 5 wiper=7 main=1\n"
                "frame 6 gear=9 dipped=0 main=0\n");
  global_->getSettings().forceFeedback = true;
  osg::ref_ptr<CarCabinDriver> d = new CarCabinDriver(car_.get(), nullptr);
  const pid_t child = d->shared->link.child();
  ASSERT_TRUE(d->linkUp());
  VornCarState* s = car_->getCarState();
  for (int frame = 0; frame < 8; ++frame) {
    if (frame == 2) {
      d->bump(0, 0, 0.1);
      d->bump(1, 0, 0.1);  // the last one's side wins
      d->bump(2, 0, 0.1);  // ignored
    }
    global_->setBorderCollision(frame == 4);
    global_->setBorderCollisionWheelNum(1);
    if (frame == 4) s->setWiperState(VornCarState::WIPERS_OFF);  // the byte holds at 1: not set again
    d->update(nextFrame());
    if (frame == 1) {
      EXPECT_TRUE(s->isPowerEnabled());
      EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_DIPPED);
    }
    if (frame == 3) {
      EXPECT_NEAR(d->gas, 0.5, 1e-6);
      EXPECT_NEAR(d->steering, 0.5, 1e-6);
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_SLOW);
    }
    if (frame == 4) { EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_OFF); }
    if (frame == 5) { EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL); }
  }
  EXPECT_TRUE(d->linkUp());
  EXPECT_EQ(d->gearLever, 1);  // gear 9 is beyond the car's gears
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_OFF);
  EXPECT_TRUE(hasLine(car_->calls, "started 11 0 1"));
  // With "aw.txt" the wheel steers the other way.
  kvotest::writeText(dir_ / "aw.txt", "");
  d->update(nextFrame());
  EXPECT_NEAR(d->steering, -0.5, 1e-6);
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);

  const auto panels = deviceLines("dalsk.log", "panel ");
  ASSERT_EQ(panels.size(), 9u);
  EXPECT_TRUE(hasLine(panels, "panel 0 force=0 strength=10 clutch=1 speed=0.00 rpm=0"));
  EXPECT_TRUE(hasLine(panels, "panel 2 force=100 strength=10 clutch=1 speed=0.00 rpm=0"));
  EXPECT_TRUE(hasLine(panels, "panel 3 force=0 strength=10 clutch=1 speed=0.00 rpm=0"));
  EXPECT_TRUE(hasLine(panels, "panel 4 force=100 strength=80 clutch=1 speed=0.00 rpm=0"));
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_NE(log.find("DalskDriver: Success read size 32 time "), std::string::npos);
  EXPECT_NE(log.find("Stop connection with dalsk device\n"), std::string::npos);
}

// A device that goes quiet or hangs up: the link drops, the car keeps the
// last record, writing on to a closed socket raises no SIGPIPE, and the
// run is told once. One late answer keeps the cabin: its record comes with
// the next frame's.
TEST_F(DalskLinkTest, DeviceFaultsAndTheLink) {
  struct Case {
    const char* fault;
    bool linkUp;
    double gas;  // after the frames
  } const cases[] = {{"silent", false, 0.25}, {"hangup", false, 0.25}, {"late", true, 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    kvotest::writeText(dir_ / "device_log.txt", "");
    installDevice("dalskDevice.exe",
                  std::string("frame 0 ignition=1 gear=2 gas=256\nframe 3 gas=768\nfault 3 ") + c.fault + "\n");
    const bool silent = c.fault == std::string("silent");
    scaleWaits(silent ? 0.2 : 1.0);  // a silent device is given up on in 1 s, not 5
    car_ = new CabinCar;
    osg::ref_ptr<CarCabinDriver> d = new CarCabinDriver(car_.get(), nullptr);
    const pid_t child = d->shared->link.child();
    std::size_t frames = 0;
    // A frame waits at most a tenth of what a silent device is given.
    while (frames < 6 || (d->linkUp() && silent && frames < 40)) {
      d->update(nextFrame());
      ++frames;
      // The late record is not there in its own frame.
      if (frames == 4) { EXPECT_NEAR(d->gas, 0.25, 1e-6); }
    }
    EXPECT_EQ(d->linkUp(), c.linkUp);
    EXPECT_EQ(d->gearLever, 2);
    EXPECT_NEAR(d->gas, c.gas, 1e-6);
    EXPECT_TRUE(car_->getCarState()->isPowerEnabled());
    EXPECT_EQ(car_->updates.size(), frames);
    const bool failed =
        kvotest::readText(dir_ / "device_log.txt").find("ReadFile from pipe failed") != std::string::npos;
    EXPECT_EQ(failed, !c.linkUp);
    const LostReport lost = takeLostReport();
    EXPECT_EQ(lost.messages.size(), c.linkUp ? 0u : 1u);
    EXPECT_EQ(lost.onScreen, !c.linkUp);
    EXPECT_EQ(lost.marks, c.linkUp ? 0 : 1);
    d = nullptr;
    EXPECT_NE(kvotest::waitForExit(child, 3000), -2);
    if (c.linkUp) {
      // Every panel got its answer, the late one included.
      EXPECT_EQ(deviceLines("dalsk.log", "late record sent").size(), 1u);
      EXPECT_EQ(deviceLines("dalsk.log", "record ").size(), deviceLines("dalsk.log", "panel ").size());
    }
  }
}

// The stand-in's clock lines take effect by time from the clock's record,
// not by record: the demo's drive covers the same road at any frame rate.
TEST_F(DalskLinkTest, ClockLinesOfTheScriptTakeEffectByTime) {
  installDevice("dalskDevice.exe", "clock 2\nat 0.3 gas=512\n");
  osg::ref_ptr<CarCabinDriver> d = new CarCabinDriver(car_.get(), nullptr);
  track(*d->shared);
  ASSERT_TRUE(d->linkUp());
  d->update(nextFrame());
  const osg::Timer_t start = osg::Timer::instance()->tick();
  EXPECT_EQ(d->gas, 0.0);
  int frames = 1;
  while (d->gas == 0.0 && osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()) < 3.0 * kvo::timeScale()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d->update(nextFrame());
    ++frames;
  }
  EXPECT_NEAR(d->gas, 0.5, 1e-6);
  EXPECT_GE(osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()), 0.25);
  EXPECT_GT(frames, 2);
}

TEST(TruckLeverGate, GearsOfTheGate) {
  // Thresholds: x 100..200, y 300..400.
  struct Case {
    int x, y, gear;
  } const cases[] = {
      {50, 250, 5}, {50, 450, 4}, {50, 350, 0},  {250, 250, -1}, {250, 450, 1},
      {250, 350, 0}, {150, 250, 3}, {150, 450, 2}, {150, 350, 0},  {100, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DalskVodezUserDriver::leverGear(c.x, c.y, 100, 300, 200, 400), c.gear) << c.x << "," << c.y;
}

}  // namespace
