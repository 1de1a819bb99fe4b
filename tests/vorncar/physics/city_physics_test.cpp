// The user car in the city: sub-steps, steering, grip, parking, speed cap,
// display gain, roll-over and a slow crawl.
#include <gtest/gtest.h>

#include <kvo/rand15.h>
#include <params/Kvo2ParmClass.h>

#include <cmath>
#include <limits>

#include <vorncar/Units.h>

#include "physics_fixture.h"

using kvotest::DriverInput;
using kvotest::makeUserCar;
using kvotest::UserCar;

namespace {

using kvotest::kPi;

// Drives the city car model with fixed inputs and compares sub-steps, wheel angles, grip, speed
// and roll-over with values worked out by hand. Tests either feed whole driver frames through
// car.frame or call update(0.001), which runs a single sub-step and so exposes one step's
// arithmetic. The car type is set through temporary Kvo2ParmClass objects, so it lives in state
// shared by all of them; SetUp selects type 0 and TearDown puts back -1, which keeps one test's
// type out of the next.
struct CityCar : public ::testing::Test {
  void SetUp() override { Kvo2ParmClass().TukSetUcarTip(0); }
  void TearDown() override { Kvo2ParmClass().TukSetUcarTip(-1); }

  // A city car on flat ground with its checks on.
  UserCar cityCar(bool manual, osg::ref_ptr<CarModelCallback> ground = new kvotest::FlatGround) {
    UserCar car = makeUserCar(new VornCarPhysicsOld5, manual);
    car.model->setCollisionActive(true);
    car.model->setCheckGroundCallback(ground.get());
    return car;
  }
  // The unchecked cast holds only for cars made by cityCar, which always builds a
  // VornCarPhysicsOld5.
  VornCarPhysicsOld5* city(UserCar& car) { return static_cast<VornCarPhysicsOld5*>(car.model.get()); }
};

// Full steps come first and the remainder last: 0.0025 s runs as 0.001, 0.001 and 0.0005. Zero,
// negative, NaN and infinite frames run no step at all, while a huge finite frame is cut to one
// second, hence 1000 steps.
TEST_F(CityCar, FramesRunSubStepsOfAtMostOneMillisecond) {
  struct Case {
    double dt;
    size_t steps;
    double last;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{0.0025, 3, 0.0005}, {1.0 / 60, 17, 1.0 / 60 - 0.016}, {0.001, 1, 0.001},
                        {0.0, 0, 0}, {-0.01, 0, 0}, {std::nan(""), 0, 0}, {inf, 0, 0},
                        // A stalled program's frame is simulated as one second.
                        {1e300, 1000, 0.001}};
  for (const Case& c : cases) {
    UserCar car = cityCar(false);
    const std::vector<double> steps = car.stepsOfUpdate(c.dt);
    ASSERT_EQ(steps.size(), c.steps) << "dt " << c.dt;
    if (c.steps > 0) {
      EXPECT_NEAR(steps.back(), c.last, 1e-12);
      EXPECT_DOUBLE_EQ(steps.front(), std::min(c.dt, 0.001));
    }
  }
}

TEST_F(CityCar, SteeringWheelSetsTheFrontWheelsThroughProfile) {
  struct Case {
    bool quadratic;
    double steer;  // -1..1 of full lock
    double wheelDegrees;
  };
  const double full = 25.0;
  const Case cases[] = {
      {true, 1.0, 0.75 * full},    // full lock on a quadratic profile
      {true, -1.0, -0.75 * full},
      {false, 0.01, 0.0},          // 4.5 degrees of the wheel: inside the free play
      {false, 1.0, full * (450.0 - 10.0) / 450.0},
      {false, -0.5, -full * (225.0 - 10.0) / 450.0},
  };
  for (const Case& c : cases) {
    UserCar car = cityCar(false);
    CarPhysicsProfile profile;
    profile.QuadraticSteer = c.quadratic;
    car.model->setProfile(&profile);
    car.model->turnWheels(c.steer);
    car.model->update(0.001);
    EXPECT_NEAR(car.model->getWheelAngle() * 180 / kPi, c.wheelDegrees, 1e-9) << c.steer;
    // The profile is a local declared after the car, so it is destroyed first; detaching it leaves
    // the model without a pointer to a dead object.
    car.model->setProfile(nullptr);
  }
}

TEST_F(CityCar, GripLimitFollowsCarTypeAndWeather) {
  struct Case {
    int type;
    VornCarModel::WeatherMode weather;
    double limit;
  };
  const Case cases[] = {{0, VornCarModel::WEATHER_DRY, 45},  {0, VornCarModel::WEATHER_LOW, 15},
                        {0, VornCarModel::WEATHER_REDUCED, 27}, {3, VornCarModel::WEATHER_DRY, 57},
                        {4, VornCarModel::WEATHER_LOW, 30},  {6, VornCarModel::WEATHER_REDUCED, 36},
                        {2, VornCarModel::WEATHER_DRY, 51}};
  for (const Case& c : cases) {
    // The type is set before the car is built, so it is in place whether the model reads it at
    // construction or later.
    Kvo2ParmClass().TukSetUcarTip(c.type);
    UserCar car = cityCar(false);
    car.model->setWeatherMode(c.weather);
    EXPECT_NEAR(city(car)->getGripLimit(), c.limit, 1e-9) << c.type << "/" << c.weather;
  }
}

TEST_F(CityCar, SharpTurnAtSpeedSlidesOnLowGripAndGripsWhenDry) {
  // A steady turn at 40 km/h with the wheels at 7 degrees.
  for (auto weather : {VornCarModel::WEATHER_DRY, VornCarModel::WEATHER_LOW}) {
    UserCar car = cityCar(false);
    car.model->setWeatherMode(weather);
    // setSpeed takes model units: km/h is divided by 3.6 for m/s and then by the speed factor.
    // Reading a speed back multiplies instead.
    car.model->setSpeed(40 / 3.6 / Units::_speedFactor);
    // The turn-in slides for a moment on any road; then only the low
    // grip keeps sliding.
    double settledSkid = -1;
    for (int i = 0; i < 60; ++i) {
      // A steer of 0.3 is 135 degrees of the wheel; less 10 of free play that is 125 / 450 * 25,
      // about 6.9 degrees at the front wheels.
      car.frame({0, 0, 0, 0, 0, 0.3}, 1.0 / 60);
      // The first 30 frames, half a second, are left out. The maximum stays at its start value of
      // -1 only if no later reading rises above -1, which is how the dry case shows that sliding
      // has ended.
      if (i >= 30) settledSkid = std::max(settledSkid, car.model->getSkidVelocity());
    }
    if (weather == VornCarModel::WEATHER_LOW) {
      EXPECT_GT(car.model->getSkidVelocity(), 0.03);
      EXPECT_TRUE(car.requested("state turnStill"));
    } else {
      EXPECT_EQ(settledSkid, -1.0);
      EXPECT_TRUE(car.requested("stop turn"));
    }
  }
}

TEST_F(CityCar, HandBrakeHoldsAStandingCarAtEverySubStep) {
  UserCar car = cityCar(true);
  car.startEngine(1);
  car.model->setGear1Mode(VornCarState::GEAR_MODE_CREEP);
  for (int i = 0; i < 60; ++i) {
    // First gear is engaged with the clutch up and no gas, so the hand brake at half travel has to
    // hold the car against the running engine without stalling it.
    car.frame({0, 0, 0, 0.5, 1, 0}, 1.0 / 60);
    ASSERT_LT(std::fabs(car.state->getSpeed()), 1.0);
  }
  EXPECT_TRUE(car.state->isStarted());
  EXPECT_NEAR(car.model->getPosition().x(), 0.f, 0.01f);
}

TEST_F(CityCar, RealSpeedNeverExceedsTheTopSpeed) {
  UserCar car = cityCar(false);
  car.model->setCarMaxSpeed(12.0);
  car.model->setStarted(true, false, 0, VornCarState::ENGINE_NOT_DISABLED);
  double top = 0;
  for (int i = 0; i < 900; ++i) {
    car.frame({1, 0, 0, 0, 0, 0}, 1.0 / 60);
    top = std::max(top, std::fabs(car.state->getSpeed()) * Units::_speedFactor);
    // The cap is checked after each frame, not just at the end, with 1e-9 for rounding. The check
    // on top after the loop proves that the car came up to the cap, since a car that hardly moved
    // would pass this line too.
    ASSERT_LE(std::fabs(car.state->getSpeed()) * Units::_speedFactor, 12.0 + 1e-9);
  }
  EXPECT_GT(top, 11.99);
}

TEST_F(CityCar, AboveSixtyTheCarAdvancesFasterThanItsVelocity) {
  UserCar car = cityCar(false);
  car.model->setSpeed(100 / 3.6 / Units::_speedFactor);
  const osg::Vec3f before = car.model->getPosition();
  car.model->update(0.001);
  const osg::Vec3f moved = car.model->getPosition() - before;
  // The speed is read again after the step because the step itself may change it slightly. At 100
  // km/h the gain is 1 + (100 - 60) / 100 = 1.4: the position moves 1.4 times as far as velocity
  // times time, while the velocity stays unscaled.
  const double kmh = car.state->getSpeed() * Units::_speedFactor * 3.6;
  const double gain = 1 + (kmh - 60) / 100;
  EXPECT_NEAR(gain, 1.4, 1e-3);
  EXPECT_NEAR(moved.x(), car.model->getVelocity().x() * 0.001 * gain, 1e-5);
}

TEST_F(CityCar, SidewaysSlideOntoAKerbRollsTheCarOverOnceOrTwice) {
  struct Case {
    unsigned seed;
    float push;  // border force across the car
  };
  const Case cases[] = {{1, 0.f}, {2, -500.f}, {3, 500.f}, {4, 0.f}};
  bool seen[2] = {false, false};
  for (const Case& c : cases) {
    kvo::srand15(c.seed);
    const int turns = kvo::rand15() % 2;
    seen[turns] = true;
    // Seeding again makes the model draw the same number that was just read into turns. This works
    // only while nothing between here and the start of the roll draws from rand15.
    kvo::srand15(c.seed);
    UserCar car = cityCar(false, new kvotest::FlatGround({1, 3}, osg::Vec3f(0, c.push, 0)));
    // Heading along y while the car slides along x: all of it sideways.
    car.model->setSpeed(20.0);
    car.model->setRotation(osg::Quat(kPi / 2, osg::Vec3d(0, 0, 1)));
    car.model->update(0.001);
    VornCarPhysicsOld5* model = city(car);
    ASSERT_TRUE(model->isFlipping());
    EXPECT_EQ(model->getFlipTurns(), turns) << c.seed;
    EXPECT_DOUBLE_EQ(model->getFlipRate(), c.push >= 0 ? 5.0 : -5.0);
    double t = 0.001;
    // The limit of 10 seconds turns a roll that never ends into a failed assertion instead of a
    // hang.
    while (model->isFlipping() && t < 10) {
      car.model->update(0.001);
      t += 0.001;
    }
    ASSERT_FALSE(model->isFlipping());
    const double end = turns == 0 ? 2 * kPi : 4 * kPi;
    EXPECT_GE(std::fabs(model->getFlipAngle()), end);
    // One sub-step at 5 rad/s turns the car by 0.005, so the final angle may pass the end of the
    // roll by a step but not by 0.01.
    EXPECT_LT(std::fabs(model->getFlipAngle()), end + 0.01);
    EXPECT_EQ(car.model->getVelocity().length(), 0.f);
    // Upright again, turned about its length only.
    EXPECT_GT((car.model->getRotation() * osg::Vec3d(0, 0, 1)).z(), 0.999);
    // The slow band around the last quarter turn takes two seconds.
    EXPECT_NEAR(t, (end - 2) / 5 + 2, 0.01);
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "the seeds draw both kinds of roll-over";
}

TEST_F(CityCar, CrawlBelowFiveKmhStaysSteady) {
  UserCar car = cityCar(true);
  car.expectSteadyCrawl();
}

}  // namespace
