// The user car outside the city: sub-steps, steering, stops, terrain
// contact over generated ground, the exam ground's stall accounting and
// the profile files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <test_util.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/Units.h>

#include "physics_fixture.h"

using kvotest::DriverInput;
using kvotest::makeUserCar;
using kvotest::UserCar;

namespace {

using kvotest::kPi;

// Runs the outside car over bare space and generated ground, and checks its steering, its contact
// with the terrain, the stops that end a drive, the counting of stalls and the reading of profile
// files. A terrain test builds a landscape, puts the car on it through onGround and then advances
// it by update or by driver frames. The exam state is a process-wide instance that the car reports
// to; the fixture installs a new one before each test and removes it afterwards, so points and
// prompts start fresh. Its results are stored per exercise, so a test sets currentExercise before
// it provokes an event it wants to find there.
struct OutsideCar : public ::testing::Test {
  void SetUp() override { vorn::ExamGroundState::setInstanceForTest(new vorn::ExamGroundState); }
  void TearDown() override { vorn::ExamGroundState::setInstanceForTest(nullptr); }

  UserCar outsideCar(bool manual, osg::Vec3f position = osg::Vec3f()) {
    return makeUserCar(new VornCarPhysicsOld4, manual, position);
  }
  // The unchecked cast is valid because outsideCar always builds a VornCarPhysicsOld4.
  VornCarPhysicsOld4* outside(UserCar& car) { return static_cast<VornCarPhysicsOld4*>(car.model.get()); }
  // Puts the car on generated ground.
  void onGround(UserCar& car, const kvotest::Landscape& land) {
    // The model gets raw pointers here. The tests declare the landscape before the car, so it is
    // destroyed after the car that uses it.
    car.model->setLandscape(land.root.get());
    car.model->setCarNode(land.carNode.get());
  }
  vorn::ExamGroundState* exam() { return vorn::ExamGroundState::instance(); }
};

// A frame of 0.025 s runs as 0.01, 0.01 and 0.005. NaN and negative frames run no step, and a huge
// one is cut to one second, hence 100 steps.
TEST_F(OutsideCar, FramesRunSubStepsOfAtMostTenMilliseconds) {
  struct Case {
    double dt;
    size_t steps;
    double last;
  };
  const Case cases[] = {{0.025, 3, 0.005}, {0.01, 1, 0.01}, {1.0 / 60, 2, 1.0 / 60 - 0.01},
                        {std::nan(""), 0, 0}, {-1, 0, 0}, {1e300, 100, 0.01}};
  for (const Case& c : cases) {
    UserCar car = outsideCar(false);
    car.model->setCollisionActive(true);
    const std::vector<double> steps = car.stepsOfUpdate(c.dt);
    ASSERT_EQ(steps.size(), c.steps) << "dt " << c.dt;
    if (c.steps > 0) {
      EXPECT_NEAR(steps.back(), c.last, 1e-12);
    }
  }
}

TEST_F(OutsideCar, SteeringHasFreePlayTwoRangesAndShrinksWithSpeed) {
  struct Case {
    double steer;  // of full lock, 2.5 turns of pi
    double speed;
    double fractionOfMax;
  };
  const double e1 = std::exp(-1.0);
  const Case cases[] = {{0.0, 0, 0.0},  {0.01, 0, 0.0}, {0.4, 0, 0.2},  {-0.4, 0, -0.2},
                        {1.0, 0, 1.0},  {-1.0, 0, -1.0}, {1.0, 100, e1}, {0.4, -100, 0.2 * e1}};
  for (const Case& c : cases) {
    UserCar car = outsideCar(false);
    car.model->setSpeed(c.speed);
    car.model->turnWheels(c.steer);
    car.model->update(0.01);
    EXPECT_NEAR(car.model->getWheelAngle(), c.fractionOfMax * 25 * kPi / 180, 1e-9) << c.steer << " at " << c.speed;
  }
}

TEST_F(OutsideCar, StraightWheelsRunStraightAndTurnsLoseSpeedAlikeBothWays) {
  UserCar straight = outsideCar(false);
  straight.model->setSpeed(20);
  straight.model->update(0.1);
  // Rotation and sideways position are compared exactly: with straight wheels even a
  // rounding-sized turn would build up into a drift on a long drive.
  EXPECT_EQ(straight.model->getRotation(), osg::Quat());
  EXPECT_EQ(straight.model->getPosition().y(), 0.f);
  // 20 over 0.1 s is 2.0 without losses, so the limit leaves room for a small slowdown only.
  EXPECT_GT(straight.model->getPosition().x(), 1.9f);

  UserCar left = outsideCar(false), right = outsideCar(false);
  for (UserCar* car : {&left, &right}) {
    car->model->setSpeed(20);
    car->model->turnWheels(car == &left ? 0.6 : -0.6);
    car->model->update(0.1);
  }
  // Both cars lose the same speed and end at mirrored positions, a positive steer going towards
  // positive y. A sign slip in the turning loss or the yaw would break one of these checks.
  EXPECT_DOUBLE_EQ(left.state->getSpeed(), right.state->getSpeed());
  EXPECT_LT(left.state->getSpeed(), straight.state->getSpeed());
  EXPECT_FLOAT_EQ(left.model->getPosition().x(), right.model->getPosition().x());
  EXPECT_FLOAT_EQ(left.model->getPosition().y(), -right.model->getPosition().y());
  EXPECT_GT(left.model->getPosition().y(), 0.1f);
}

TEST_F(OutsideCar, FirstGearRollingBackWithTheClutchUpStopsDead) {
  UserCar car = outsideCar(true);
  car.startEngine(1);
  car.model->setGear1Mode(VornCarState::GEAR_MODE_CREEP);
  car.model->setSpeed(-5);
  // The clutch is never pressed here, so first gear holds the wheels. A single 10 ms sub-step has
  // to remove the whole backward speed, from the state as well as from the velocity vector.
  car.model->update(0.01);
  EXPECT_DOUBLE_EQ(car.state->getSpeed(), 0.0);
  EXPECT_EQ(car.model->getVelocity().length(), 0.f);
}

TEST_F(OutsideCar, WheelsSinkingIntoTheGroundLiftAtMostAThirdOfTheirRadius) {
  kvotest::Landscape land = kvotest::makeLandscape([](double, double) { return 0.0; }, -20, 20, -20, 20, 4);
  const unsigned mask = land.carNode->getNodeMask();
  for (float z : {0.f, -1.f}) {
    UserCar car = outsideCar(false, osg::Vec3f(0, 0, z));
    onGround(car, land);
    car.model->update(0.01);
    for (int i = 0; i < 4; ++i) {
      // The car's own body never counts as ground.
      EXPECT_NEAR(car.model->getWheelHeight(i), z, 0.02) << i;
      // The wheel radius is 0.25, so the lift ends at 0.3 * 0.25 = 0.075 although the car is a
      // whole unit deep. The wheel centre then sits at 0.25 + 0.075 = 0.325 in the car's frame.
      EXPECT_NEAR(outside(car)->getWheelLift(i), z < 0 ? 0.3 * 0.25 : 0.0, 1e-6) << i;
      EXPECT_NEAR(car.model->getWheelRelPosition(i).z(), 0.25 + outside(car)->getWheelLift(i), 1e-6);
    }
    // A node mask decides which OSG traversals visit a node, so a changed mask left behind by the
    // step would also affect drawing and later probes.
    EXPECT_EQ(land.carNode->getNodeMask(), mask);
  }
}

TEST_F(OutsideCar, OverturnedCarIsHeldWithTheEngineOffUntilPlacedAgain) {
  kvotest::Landscape land = kvotest::makeLandscape([](double, double) { return 0.0; }, -20, 20, -20, 20, 4);
  UserCar car = outsideCar(false, osg::Vec3f(0, 0, 1));
  onGround(car, land);
  car.startEngine(0);
  exam()->currentExercise = 2;
  // A roll of 120 degrees leaves the z of the car's up axis at cos 120 = -0.5, so the roof points
  // below the horizon.
  car.model->setRotation(osg::Quat(2 * kPi / 3, osg::Vec3d(1, 0, 0)));
  car.model->update(0.01);
  ASSERT_TRUE(car.model->isTerrainHold());
  EXPECT_FALSE(car.state->isStarted());
  EXPECT_EQ(car.state->getDisabledEngineReason(), VornCarState::ENGINE_STOPPED_BY_EXAM);
  EXPECT_TRUE(car.requested("pkr 3"));
  EXPECT_EQ(exam()->lastPrompt[2], 3);
  const osg::Vec3f held = car.model->getPosition();
  const osg::Quat heldRotation = car.model->getRotation();
  // One second of full gas and steering must not move the held car, and the prompt must not be
  // given again on each frame.
  for (int i = 0; i < 60; ++i) car.frame({1, 0, 0, 0, 0, 0.5}, 1.0 / 60);
  EXPECT_EQ(car.model->getPosition(), held);
  EXPECT_EQ(car.model->getRotation(), heldRotation);
  EXPECT_EQ(car.countRequests("pkr 3"), 1);
  // Placing the car anew is what releases the hold.
  car.model->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
  EXPECT_FALSE(car.model->isTerrainHold());
}

TEST_F(OutsideCar, ThirtyDegreeWallStopsTheCarWhereATwentyDegreeRampDoesNot) {
  for (double angle : {20.0, 30.0}) {
    kvotest::Landscape land = kvotest::makeLandscape(kvotest::ramp(8, angle), -10, 40, -10, 10, 0.5);
    UserCar car = outsideCar(false);
    // A van: the probe ahead reaches the slope before the front wheels
    // climb it, so the slope meets the body at its full angle.
    car.model->setFrontWheelDist(0.5);
    car.model->setRearWheelDist(1.5);
    // Initialization is run and the car placed again after the wheel distances change, so that
    // whatever is derived from them follows the new values.
    car.model->finishInitialization();
    car.model->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
    onGround(car, land);
    osg::ref_ptr<kvotest::BumpDriver> driver = new kvotest::BumpDriver;
    car.model->setCarDriver(driver.get());
    car.startEngine(0);
    // Six seconds of steady gas. On the steep slope the input goes on after the stop, so the
    // checks also show that the engine stays off and that the driver is bumped once, not on each
    // frame.
    for (int i = 0; i < 360; ++i) car.frame({0.6, 0, 0, 0, 0, 0}, 1.0 / 60);
    const osg::Vec3f p = car.model->getPosition();
    if (angle < 25) {
      EXPECT_TRUE(car.state->isStarted());
      EXPECT_GT(p.x(), 12.f);
      // x = 12 lies 4 beyond the foot of the slope at x = 8, where the height is 4 * tan 20
      // degrees, about 1.46. The limit of 1 therefore shows that the car climbed the ramp instead
      // of passing through it.
      EXPECT_GT(p.z(), 1.f);
      EXPECT_TRUE(driver->sides.empty());
    } else {
      EXPECT_FALSE(car.state->isStarted());
      EXPECT_EQ(car.state->getDisabledEngineReason(), VornCarState::ENGINE_STOPPED_BY_EXAM);
      EXPECT_LT(p.x(), 8.5f);
      EXPECT_EQ(driver->sides.size(), 1u);
      EXPECT_EQ(car.state->getSpeed(), 0.0);
    }
  }
}

TEST_F(OutsideCar, HardLandingIsHeardOnce) {
  kvotest::Landscape land = kvotest::makeLandscape([](double, double) { return 0.0; }, -20, 20, -20, 20, 4);
  UserCar car = outsideCar(false, osg::Vec3f(0, 0, 4));
  onGround(car, land);
  car.model->update(0.01);
  // After the first sub-step the car has to count as airborne already, or the landing that follows
  // would not be recognised as one.
  EXPECT_TRUE(outside(car)->isAirborne());
  for (int i = 0; i < 240; ++i) car.model->update(1.0 / 60);
  EXPECT_FALSE(outside(car)->isAirborne());
  // Four seconds pass, long enough for the springs to rebound after the impact; a rebound must not
  // ask for the sound again.
  EXPECT_EQ(car.countRequests("udar 0"), 1);
  // It comes to rest on its wheels.
  EXPECT_NEAR(car.model->getPosition().z(), 0.f, 0.05f);
  EXPECT_GT((car.model->getRotation() * osg::Vec3d(0, 0, 1)).z(), 0.999);
}

TEST_F(OutsideCar, CarsOfAnyUsualMassComeToRestOnTheGround) {
  kvotest::Landscape land = kvotest::makeLandscape([](double, double) { return 0.0; }, -20, 20, -20, 20, 4);
  for (double mass : {800.0, 1200.0, 1500.0, 3000.0}) {
    UserCar car = outsideCar(false, osg::Vec3f(0, 0, 0.5));
    car.model->setMass(mass);
    onGround(car, land);
    // The start values lie outside any expected height, so the first sample replaces both.
    float low = 9, high = -9;
    for (int i = 0; i < 300; ++i) {
      car.model->update(1.0 / 60);
      // The first 120 frames, two seconds, are left for settling. Over the next three the height
      // may differ by less than 0.001, so a car that keeps trembling on its springs fails even if
      // its height is right.
      if (i >= 120) {
        low = std::min(low, car.model->getPosition().z());
        high = std::max(high, car.model->getPosition().z());
      }
    }
    EXPECT_GT(low, -0.05f) << mass;
    EXPECT_LT(high, 0.01f) << mass;
    EXPECT_LT(high - low, 1e-3f) << mass;
  }
}

TEST_F(OutsideCar, CrawlOverGroundBelowFiveKmhStaysSteady) {
  kvotest::Landscape land = kvotest::makeLandscape([](double, double) { return 0.0; }, -20, 60, -20, 20, 4);
  UserCar car = outsideCar(true);
  onGround(car, land);
  car.expectSteadyCrawl();
}

// Each stall in the exercise adds 3 points. The first brings the total to 3 with prompt 13; the
// second brings it to 6, which ends the exam and gives prompt 17 instead of 13.
TEST_F(OutsideCar, StallsDuringAnExerciseCountThreePointsThenFailTheExam) {
  UserCar car = outsideCar(true);
  exam()->currentExercise = 3;
  struct Step {
    int prompt13, prompt17;
    int points;
    bool over;
  };
  // Prompt counts and points are running totals over both steps, so the second row still expects
  // one prompt 13.
  const Step steps[] = {{1, 0, 3, false}, {1, 1, 6, true}};
  for (const Step& s : steps) {
    car.startEngine(0);
    // Restarting quietly re-arms the count (the driver's own restart).
    car.model->setStarted(true, true, 0, VornCarState::ENGINE_NOT_DISABLED);
    car.model->setStarted(false, false, 0, VornCarState::ENGINE_STALLED);
    car.model->setStarted(false, false, 0, VornCarState::ENGINE_STALLED);  // counted once
    EXPECT_EQ(car.countRequests("pkr 13"), s.prompt13);
    EXPECT_EQ(car.countRequests("pkr 17"), s.prompt17);
    EXPECT_EQ(exam()->examPoints, s.points);
    // No other exercise has scored, so the result of exercise 3 equals the exam total.
    EXPECT_EQ(exam()->exerciseResult[3], s.points);
    EXPECT_EQ(exam()->examOver, s.over);
  }
  // The second stall is booked as a failure and not as another three-point error, so this count
  // stays at 1.
  EXPECT_EQ(exam()->threePointError[3], 1);
  EXPECT_EQ(exam()->failureKind[3], 1);
  EXPECT_EQ(exam()->lastPrompt[3], 17);
}

// The whole terrain response pinned: a drive with the wheel turned over
// rolling ground, a drop and a wall, with a hard landing and an obstacle
// stop on the way. Any change to the springs, the weight transfer, the
// tilt, the vertical motion or the stops moves these numbers.
TEST_F(OutsideCar, DriveOverRollingGroundIntoAWallIsPinned) {
  const auto ground = [](double x, double y) {
    if (x > 30) return 6.0 + (x - 30) * 2.0;  // a wall steeper than any ramp
    // Waves of height 0.25 with a ditch 0.6 deep between x = 12 and x = 16, whose edges supply the
    // drop.
    return 0.25 * std::sin(x / 2.5) * std::cos(y / 3.0) + (x > 12 && x < 16 ? -0.6 : 0.0);
  };
  kvotest::Landscape land = kvotest::makeLandscape(ground, -10, 40, -15, 15, 0.5);
  UserCar car = outsideCar(false, osg::Vec3f(0, 0, 0.6f));
  onGround(car, land);
  osg::ref_ptr<kvotest::BumpDriver> driver = new kvotest::BumpDriver;
  car.model->setCarDriver(driver.get());
  exam()->currentExercise = 1;
  car.startEngine(0);
  std::vector<double> seen;
  for (int i = 0; i < 480; ++i) {
    // Two seconds of steering to the left are followed by six of a slight turn to the right.
    car.frame({0.7, 0, 0, 0, 0, i < 120 ? 0.15 : -0.05}, 1.0 / 60);
    // One snapshot per second, taken at frames 59, 119 and so on up to 479, eight in all.
    if (i % 60 == 59)
      for (double v : kvotest::snapshot(car.model.get())) seen.push_back(v);
  }
  double sum = 0, weighted = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    sum += seen[i];
    // Weights run from 1 to 97 and then start again. Two changes that cancel out in the plain sum,
    // or two values that trade places, still move this one unless their weights are equal.
    weighted += seen[i] * static_cast<double>(i % 97 + 1);
  }
  const osg::Vec3f p = car.model->getPosition();
  // These numbers follow from no formula; they stand for the behaviour of the whole model. An
  // intended change to the physics needs new values here, and any other change that moves them is
  // a regression. The tolerance is relative, about 0.009 on the first sum.
  const double kSum = 8965.65335, kWeighted = 489502.196;
  EXPECT_NEAR(sum, kSum, 1e-6 * kSum);
  EXPECT_NEAR(weighted, kWeighted, 1e-6 * kWeighted);
  // The car stops at x = 28.08, about 1.9 short of the wall at x = 30, because the position is
  // that of the car's origin and the body reaches ahead of it.
  EXPECT_NEAR(p.x(), 28.0800552, 1e-4);
  EXPECT_NEAR(p.y(), 1.56602073, 1e-4);
  EXPECT_NEAR(p.z(), -0.197767764, 1e-4);
  // Stopped at the wall with one jolt and the engine off.
  EXPECT_EQ(driver->sides.size(), 1u);
  EXPECT_FALSE(car.state->isStarted());
}

TEST(ProfileFiles, KeysReplaceDefaultsAndBadValuesAreRefused) {
  struct Case {
    const char* text;
    double gasLuft, clutchLuft, steerLuftPerak, wheelMaxAngle;
    bool quadratic;
  };
  const CarPhysicsProfile d;
  // Keys and values take alternate lines and only the first word of each counts, so "30 40" is
  // read as 30. An unknown key is passed over, the last of two equal keys wins, a carriage return
  // does no harm, and a key without a value changes nothing. The gas and clutch values 1 and 1.5
  // and the steering value 180 are refused, while 0.9 and 179 are still accepted.
  const Case cases[] = {
      {"GasLuft\n0.05\nSteerLuftPerak\n12\n", 0.05, d.ClutchLuft, 12, d.WheelMaxAngle, false},
      {"SteerLuftPerak\n12\n", d.GasLuft, d.ClutchLuft, 12, d.WheelMaxAngle, false},
      {"WheelMaxAngle extra words\n30 40\nQuadraticSteer\n1\nUnknownKey\n5\n", d.GasLuft, d.ClutchLuft,
       d.SteerLuftPerak, 30, true},
      {"GasLuft\n0.1\nGasLuft\n0.2\r\n", 0.2, d.ClutchLuft, d.SteerLuftPerak, d.WheelMaxAngle, false},
      // Values that would divide by zero keep the defaults.
      {"GasLuft\n1\nClutchLuft\n1.5\nSteerLuftPerak\n180\n", d.GasLuft, d.ClutchLuft, d.SteerLuftPerak,
       d.WheelMaxAngle, false},
      {"ClutchLuft\n0.9\nSteerLuftPerak\n179\nBrakeLuft\nnan\n", d.GasLuft, 0.9, 179, d.WheelMaxAngle, false},
      {"GasLuft\n", d.GasLuft, d.ClutchLuft, d.SteerLuftPerak, d.WheelMaxAngle, false},
  };
  kvotest::WorkFolder dir;
  for (const Case& c : cases) {
    kvotest::writeText(dir / "profileTest.txt", c.text);
    // The reader returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CarPhysicsProfile> p(VornCarPhysicsOld4::readCarPhysicsProfile(dir / "profileTest.txt"));
    EXPECT_FLOAT_EQ(p->GasLuft, c.gasLuft) << c.text;
    EXPECT_FLOAT_EQ(p->ClutchLuft, c.clutchLuft) << c.text;
    EXPECT_FLOAT_EQ(p->SteerLuftPerak, c.steerLuftPerak) << c.text;
    EXPECT_FLOAT_EQ(p->WheelMaxAngle, c.wheelMaxAngle) << c.text;
    EXPECT_EQ(p->QuadraticSteer, c.quadratic) << c.text;
    // No case gives these two fields a usable value, the nan for BrakeLuft being refused, so both
    // keep their defaults throughout.
    EXPECT_DOUBLE_EQ(p->BrakeLuft, d.BrakeLuft);
    EXPECT_DOUBLE_EQ(p->CarAccelerationTurnCoef, d.CarAccelerationTurnCoef);
  }
  testing::internal::CaptureStdout();
  // A missing file still yields a profile, filled with defaults, and a message on standard output,
  // so callers get a usable object instead of null.
  std::unique_ptr<CarPhysicsProfile> missing(VornCarPhysicsOld4::readCarPhysicsProfile(dir / "none.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to read profile file " + (dir / "none.txt") + "\n");
  EXPECT_DOUBLE_EQ(missing->SteerLuftPerak, d.SteerLuftPerak);
  EXPECT_DOUBLE_EQ(missing->ClutchLuft, d.ClutchLuft);
}

}  // namespace
