// The truck cabin against the device stand-in: the panel record with its
// motion bytes, the lever gate, switches, engine stop, steering that is
// always mirrored, and the restart request of its ignition key.
#include <gtest/gtest.h>

#include <roadnet/MarkerStore.h>
#include <osg/Group>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <vorncar/CarInputHandler.h>
#include <vorncar/GlobalCarSimState.h>

#include "cabin_fixture.h"
#include "no_actions.h"
#include "test_util.h"

// Named, as the folder's tests share one unit.
namespace truckcabin {
namespace {

bool hasLine(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

struct Panel {
  int force = 0, strength = 0, clutch = 0, motion1 = 0, motion2 = 0, motion3 = 0;
  double speed = 0, rpm = 0;
};

Panel parsePanel(const std::string& line) {
  Panel p;
  long n = 0;
  const int got = std::sscanf(line.c_str(),
                              "panel %ld force=%d strength=%d clutch=%d speed=%lf rpm=%lf motion1=%d motion2=%d "
                              "motion3=%d",
                              &n, &p.force, &p.strength, &p.clutch, &p.speed, &p.rpm, &p.motion1, &p.motion2,
                              &p.motion3);
  EXPECT_EQ(got, 9) << line;
  return p;
}

class TruckLinkTest : public CabinTest {
 protected:
  void SetUp() override {
    CabinTest::SetUp();
    writeCalibration("1024\n0\n1024\n0\n1024\n0\n1024\n0\n1024\n0\n");
    // Gate thresholds x 350..650, y 350..650.
    kvotest::writeText(dir_ / "drive_c/sys_pemo/calibkpp.out",
                       "500\n500\n800\n800\n500\n800\n500\n200\n200\n800\n200\n200\n800\n200\n");
  }
};

TEST_F(TruckLinkTest, ScriptedDriveThroughTheGateAndTheRestartRequest) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  kvotest::writeText(dir_ / "aw.txt", "");  // the truck steers mirrored with or without it
  installDevice("dalskDeviceVodez.exe",
                "frame 0 leverx=500 levery=500\n"
                "frame 1 ignition=1 dipped=1 belt=1\n"
                "frame 2 starter=1\n"
                "frame 3 starter=0 leverx=800 levery=800 gas=512 wheel=256 wiper=2 left=1\n"
                "frame 4 leverx=100 levery=800\n"
                "frame 5 main=1 horn=1 leverx=500 levery=100\n"
                "frame 6 enginestop=1 horn=0 left=0 leverx=500 levery=500\n"
                "frame 7 enginestop=0 ignition=0\n");
  global_->getSettings().forceFeedback = true;
  osg::ref_ptr<TruckCabinDriver> d = new TruckCabinDriver(car_.get(), nullptr);
  const pid_t child = d->shared->link.child();
  ASSERT_TRUE(d->linkUp());
  d->truckEdition = true;
  VornCarState* s = car_->getCarState();
  s->setAutoGearBox(true);
  const int gears[8] = {0, 0, 0, 1, 4, 3, 0, 0};
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 2) {
      d->bump(0, 0, 0.1);
      d->bump(1, 0, 0.1);  // the last one's side wins
      d->bump(2, 0, 0.1);  // ignored
    }
    global_->setBorderCollision(frame == 4);
    global_->setBorderCollisionWheelNum(0);
    if (frame == 3) {  // nose up, standing: tilt only
      car_->rotation = osg::Quat(-0.2, osg::Vec3d(0, 1, 0));
      s->setRpm(1500);
    }
    if (frame == 4) {  // nose down, reversing
      car_->rotation = osg::Quat(0.5, osg::Vec3d(0, 1, 0));
      s->setSpeed(-5);
    }
    if (frame == 5) {  // level, driving, clutch released
      car_->rotation = osg::Quat();
      s->setSpeed(10);
      s->setClutch(1.0);
    }
    if (frame == 6) car_->calls.clear();
    d->update(nextFrame());
    EXPECT_EQ(d->gearLever, gears[frame]);
    EXPECT_FALSE(s->isAutoGearBox());
    EXPECT_EQ(manager_->isReplaceRequested(), frame == 7);
    if (frame == 1) {
      EXPECT_TRUE(s->isPowerEnabled());
      EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_DIPPED);
      EXPECT_TRUE(s->getSafetyBeltState());
    }
    if (frame == 2) {
      EXPECT_TRUE(hasLine(car_->calls, "started 11 0 1"));
    }
    if (frame == 3) {
      EXPECT_NEAR(d->gas, 0.5, 1e-6);
      EXPECT_NEAR(d->steering, -0.5, 1e-6);
      EXPECT_NEAR(car_->forces.back().gas, 0.5, 1e-6);
      EXPECT_NEAR(car_->steers.back(), -0.5, 1e-6);
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_FAST);
      EXPECT_TRUE(s->getLight(VornCarState::INDICATOR_0));
    }
    if (frame == 5) {
      EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
      EXPECT_TRUE(s->isHornPressed());
    }
    if (frame == 6) {
      EXPECT_FALSE(s->getLight(VornCarState::INDICATOR_0));
      EXPECT_FALSE(s->isHornPressed());
      EXPECT_TRUE(hasLine(car_->calls, "started 01 0 1"));  // engine stop
      EXPECT_TRUE(s->isPowerEnabled());
    }
  }
  EXPECT_FALSE(s->isPowerEnabled());
  EXPECT_TRUE(d->linkUp());
  EXPECT_EQ(car_->updates.size(), 8u);

  // The tuning handler's next frame restarts the exercise and lowers the
  // request: the temporary markers go.
  MarkerStore::instance()->addTempMarker(new osg::Group);
  osg::ref_ptr<CarInputHandler> tuning = new CarInputHandler();
  osg::ref_ptr<osgGA::GUIEventAdapter> frameEvent = new osgGA::GUIEventAdapter;
  frameEvent->setEventType(osgGA::GUIEventAdapter::FRAME);
  kvotest::NoActions actions;
  tuning->handle(*frameEvent, actions);
  EXPECT_FALSE(manager_->isReplaceRequested());
  EXPECT_EQ(MarkerStore::instance()->getTempMarkers()->getNumChildren(), 0u);

  // Outside the truck edition the key raises nothing.
  std::uint8_t on[DalskVodezUserDriver::kInSize] = {};
  on[19] = 1;
  const std::uint8_t off[DalskVodezUserDriver::kInSize] = {};
  d->truckEdition = false;
  d->interpret(on, 1.0);
  d->interpret(off, 1.02);
  EXPECT_FALSE(manager_->isReplaceRequested());

  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);

  const auto panels = deviceLines("dalsk.log", "panel ");
  ASSERT_EQ(panels.size(), 8u);
  EXPECT_EQ(panels[0], "panel 0 force=0 strength=10 clutch=1 speed=0.00 rpm=0 motion1=0 motion2=0 motion3=0");
  EXPECT_EQ(panels[2], "panel 2 force=100 strength=10 clutch=1 speed=0.00 rpm=0 motion1=0 motion2=0 motion3=0");
  // Standing nose up: 150 sin 0.2 on both tilt bytes, no vibration.
  EXPECT_EQ(panels[3], "panel 3 force=0 strength=10 clutch=1 speed=0.00 rpm=1500 motion1=0 motion2=29 motion3=29");
  // Reversing nose down during a border hit on wheel 0: signed km/h, the
  // tilt one way and a half-wave of vibration.
  const Panel p4 = parsePanel(panels[4]);
  EXPECT_EQ(p4.force, -100);
  EXPECT_EQ(p4.strength, 80);
  EXPECT_NEAR(p4.speed, -14.40, 1e-6);
  EXPECT_EQ(p4.motion1, 47);
  EXPECT_EQ(std::min(p4.motion2, p4.motion3), 0);
  EXPECT_LE(std::max(p4.motion2, p4.motion3), 50);
  const Panel p5 = parsePanel(panels[5]);
  EXPECT_EQ(p5.force, 0);
  EXPECT_EQ(p5.strength, 10);
  EXPECT_EQ(p5.clutch, 0);
  EXPECT_NEAR(p5.speed, 28.80, 1e-6);
  EXPECT_EQ(p5.motion1, 0);
  EXPECT_EQ(std::min(p5.motion2, p5.motion3), 0);
  EXPECT_LE(std::max(p5.motion2, p5.motion3), 50);
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_NE(log.find("DalskDriver: Success read size 36 time "), std::string::npos);
  EXPECT_NE(log.find("Stop connection with dalsk device\n"), std::string::npos);
}

}  // namespace
}  // namespace truckcabin
