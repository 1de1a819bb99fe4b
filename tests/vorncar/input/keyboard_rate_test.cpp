// Keyboard driving at different frame rates: a key held for the same time
// leaves the pedals, the clutch and the wheel in the same place, and the
// car driven by the same keys for the same time turns as far, whether the
// frames come 10, 30 or 60 times a second.
#include <gtest/gtest.h>
#include <kvo/files.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include <vorncar/CarKeyboardEventHandler.h>

#include "input_fixture.h"
#include "physics_fixture.h"

using osgGA::GUIEventAdapter;

namespace {

// What is held from when to when, in seconds of the run.
struct Hold {
  int key;
  double from, to;
};

class KeyboardRateTest : public InputTest {
 protected:
  // Runs the script at fps frames a second from time 0 to end, pressing and
  // releasing each key on the first frame at or after its time, and calls
  // sample(t) after the frames that end at the times in at.
  void run(CarKeyboardEventHandler& keys, int fps, const std::vector<Hold>& holds, double end,
           const std::vector<double>& at, const std::function<void(double)>& sample) {
    const double t0 = 4096.0;
    frame(keys, t0);
    const int frames = static_cast<int>(std::lround(end * fps));
    for (int i = 1; i <= frames; ++i) {
      const double t = static_cast<double>(i) / fps;
      // The keys a frame's events carry were pressed during the frame
      // before it.
      const double before = static_cast<double>(i - 1) / fps;
      for (const Hold& h : holds) {
        if (h.from >= before - 1e-9 && h.from < t - 1e-9) press(keys, h.key);
        if (h.to >= before - 1e-9 && h.to < t - 1e-9) release(keys, h.key);
      }
      frame(keys, t0 + t);
      for (double a : at)
        if (std::fabs(a - t) < 1e-9) sample(a);
    }
  }
};

TEST_F(KeyboardRateTest, AKeyHeldAsLongMovesItsControlAsFarAtTenThirtyAndSixtyFrames) {
  ASSERT_TRUE(kvo::writeFileAtomic(path("profileKeyboard.txt"), "SteerLuft\n0\n"));
  // Gas 1 s, then the brake; the wheel to the left 1.2 s, then let go; the
  // clutch pressed 0.3 s, then let up.
  const std::vector<Hold> holds = {{GUIEventAdapter::KEY_Up, 0.0, 1.0},
                                   {GUIEventAdapter::KEY_Down, 1.0, 1.6},
                                   {GUIEventAdapter::KEY_Left, 0.0, 1.2},
                                   {'Q', 0.0, 0.3},
                                   {'Z', 0.6, 0.8}};
  const std::vector<double> at = {0.3, 0.6, 1.0, 1.1, 1.2, 1.3, 1.4, 1.6};
  struct Sample {
    double gas, brake, clutch, steering;
  };
  std::vector<std::vector<Sample>> runs;
  for (int fps : {60, 30, 10}) {
    SCOPED_TRACE(fps);
    osg::ref_ptr<CarKeyboardEventHandler> keys = new CarKeyboardEventHandler(0, entity_.get());
    keys->setKeyboardEnabled(true);
    std::vector<Sample> samples;
    run(*keys, fps, holds, 1.6, at, [&](double) {
      samples.push_back({keys->getGas(), keys->getBrake(), keys->getClutch(), keys->getSteering()});
      // The wheel the model was given is the wheel of the keys.
      EXPECT_EQ(car_->steers.back(), keys->getSteering());
    });
    ASSERT_EQ(samples.size(), at.size());
    runs.push_back(samples);
  }
  for (size_t r = 1; r < runs.size(); ++r) {
    for (size_t i = 0; i < at.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(r) + " at " + std::to_string(at[i]) + " s");
      const Sample &a = runs[0][i], &b = runs[r][i];
      EXPECT_NEAR(a.gas, b.gas, 1e-9);
      EXPECT_NEAR(a.brake, b.brake, 1e-9);
      EXPECT_NEAR(a.clutch, b.clutch, 1e-9);
      EXPECT_NEAR(a.steering, b.steering, 1e-9);
    }
  }
  // The values themselves: gas half a unit a second, the clutch two, the
  // wheel 0.3 a second to the left and back at one; the brake as the
  // 50-frames step gives it, 0.02 (1 - 1.5^(t / 0.02)).
  const std::vector<Sample>& s = runs[0];
  EXPECT_NEAR(s[0].clutch, 0.6, 1e-9);
  EXPECT_NEAR(s[1].clutch, 0.6, 1e-9);
  EXPECT_NEAR(s[2].gas, 0.5, 1e-9);
  EXPECT_NEAR(s[2].clutch, 0.2, 1e-9);
  EXPECT_NEAR(s[3].brake, 0.02 * (1 - std::pow(1.5, 5.0)), 1e-9);
  EXPECT_EQ(s[3].gas, 0.0);
  EXPECT_NEAR(s[4].steering, 0.36, 1e-9);
  EXPECT_NEAR(s[5].steering, 0.26, 1e-9);
  EXPECT_NEAR(s[6].steering, 0.16, 1e-9);
  EXPECT_EQ(s[7].brake, -1.0);
}

// The car the keys drive, on flat ground: its heading (degrees) and place.
struct Pose {
  double heading;
  osg::Vec3f position;
};

TEST_F(KeyboardRateTest, TheCarTurnsAsFarAtTenThirtyAndSixtyFrames) {
  // The demo's keyboard profile.
  ASSERT_TRUE(kvo::writeFileAtomic(path("profileKeyboard.txt"),
                                   "GasLuft\n0\nClutchLuft\n0.5\nBrakeLuft\n0\nSteerLuft\n0\nWheelMaxAngle\n30\n"
                                   "QuadraticSteer\n0\nCarAccelerationTurnCoef\n1.0\n"));
  Kvo2ParmClass().TukSetUcarTip(0);
  // The starter 1 s, gas 3 s, the wheel to the left the last second of it,
  // then the brake to a stand.
  const std::vector<Hold> holds = {{'`', 0.0, 1.0},
                                   {GUIEventAdapter::KEY_Up, 1.5, 4.5},
                                   {GUIEventAdapter::KEY_Left, 3.0, 4.0},
                                   {GUIEventAdapter::KEY_Down, 6.0, 10.0}};
  std::vector<Pose> ends;
  for (int fps : {60, 30, 10}) {
    SCOPED_TRACE(fps);
    kvotest::UserCar car = kvotest::makeUserCar(new VornCarPhysicsOld5, false);
    car.model->setCheckGroundCallback(new kvotest::FlatGround);
    car.state->setPowerEnabled(false);
    entity_->setPhysics(car.model.get());
    entity_->setState(car.state.get());
    osg::ref_ptr<CarKeyboardEventHandler> keys = new CarKeyboardEventHandler(0, entity_.get());
    keys->setKeyboardEnabled(true);
    press(*keys, '`');  // the ignition
    release(*keys, '`');
    run(*keys, fps, holds, 10.0, {10.0}, [&](double) {
      const osg::Vec3d ahead = car.model->getRotation() * osg::Vec3d(1, 0, 0);
      ends.push_back({std::atan2(ahead.y(), ahead.x()) * 180 / kvotest::kPi, car.model->getPosition()});
    });
    ASSERT_TRUE(car.state->isStarted());
    EXPECT_LT(std::fabs(car.state->getSpeed()), 0.05) << "stands at the end";
  }
  Kvo2ParmClass().TukSetUcarTip(-1);
  ASSERT_EQ(ends.size(), 3u);
  const Pose& base = ends[0];
  std::printf("heading %.2f at (%.1f, %.1f) at 60 frames a second\n", base.heading, base.position.x(),
              base.position.y());
  ASSERT_GT(base.heading, 10.0) << "turned to the left";
  ASSERT_GT(base.position.x(), 15.0) << "driven off";
  for (size_t i = 1; i < ends.size(); ++i) {
    std::printf("heading %.2f at (%.1f, %.1f)\n", ends[i].heading, ends[i].position.x(), ends[i].position.y());
    EXPECT_NEAR(ends[i].heading, base.heading, 0.05 * base.heading) << i;
    EXPECT_LT((ends[i].position - base.position).length(), 0.05 * base.position.length()) << i;
  }
}

}  // namespace
