// The speed bumps of the car's segment: which bump, which wheels rise and
// how high, the brake on the rising flank and the thump by speed.
#include <gtest/gtest.h>

#include <osgAudio/SoundState.h>
#include <vorncar/VornCarSound.h>

#include <cmath>
#include <vector>

#include "borders_fixture.h"

namespace kvotest {
namespace {

class BumpTest : public BordersTest {
 protected:
  // A street of 100 along +x with bumps at these distances in direction
  // true; the car stands on it.
  void street(std::vector<double> bumps) {
    scenegen::Network net = scenegen::linked({{0, 0, 100, 0}});
    buildCarStreets(net);
    seg(1)->info().idn[0] = std::move(bumps);
    StreetPosition& where = global().getUserCarStreetPosition();
    where.segment = seg(1);
    where.order = true;
  }
  // The bump sound played, or -1.
  int thump() const {
    int played = -1;
    for (int t = 0; t < 3; ++t)
      if (car_->sound()->getUdarState(VornCarSound::UdarType(t))->getPlay()) played = t;
    return played;
  }
};

struct LiftCase {
  const char* name;
  std::vector<double> bumps;
  float x, z;  // the car's centre; its wheels at x -+ 1.3
  double heights[4];
  bool pushed;  // a front wheel still below the ridge's half height before it
};

TEST_F(BumpTest, TheFirstBumpUnderAWheelLiftsIt) {
  const double half = 0.07 * 0.5, quarter = 0.07 * 0.75;
  const LiftCase cases[] = {
      {"front wheels before the ridge", {50}, 48.6f, 0, {half, half, 0, 0}, true},
      {"front wheels past the ridge", {50}, 48.75f, 0, {quarter, quarter, 0, 0}, false},
      {"car already up", {50}, 48.6f, 0.04f, {half, half, 0, 0}, false},
      {"rear wheels past the ridge", {50}, 51.35f, 0, {0, 0, quarter, quarter}, false},
      // only the first bump of the list near some wheel counts
      {"first in the list", {80, 47.35, 50}, 48.6f, 0, {0, 0, quarter, quarter}, true},
      // the front wheels at 0, the ridge's half width exactly
      {"exactly 0.2 away", {0.2}, -1.3f, 0, {0, 0, 0, 0}, false},
      {"just inside", {0.1999}, -1.3f, 0, {0.07 * (1 - 0.1999 / 0.2), 0.07 * (1 - 0.1999 / 0.2), 0, 0}, true},
  };
  for (const LiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    street(c.bumps);
    car_->place(c.x, -2, 0);
    car_->setPosition(osg::Vec3f(c.x, -2, c.z));
    car_->setVelocity(osg::Vec3f(1, 0, 0));
    frame();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(car_->getWheelHeight(i), c.heights[i], 1e-6) << i;
    EXPECT_EQ(car_->getLateralForce().x() != 0, c.pushed);
    EXPECT_FALSE(global().getBorderCollision());
    EXPECT_EQ(check_->checkIDN(car_.get()), c.heights[0] + c.heights[2] > 0);
  }
}

TEST_F(BumpTest, NoStreetNoBump) {
  street({50});
  global().getUserCarStreetPosition().segment = nullptr;
  car_->place(48.7f, -2, 0);
  for (int i = 0; i < 4; ++i) car_->setWheelHeight(i, 0.02);
  EXPECT_FALSE(check_->checkIDN(car_.get()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(car_->getWheelHeight(i), 0.02);
}

// The brake on one wheel (0, lever (1.3, -0.75)) against the street's
// direction +x, from the car's velocity and heading.
struct BrakeCase {
  const char* name;
  double heading;
  osg::Vec3f velocity;
  double wheelAngle, maxWheelAngle;
  double fx, fy, torque;
};

TEST_F(BumpTest, TheBumpBrakesAgainstRunningIntoIt) {
  const double c = std::cos(0.5);
  const BrakeCase cases[] = {
      // 80000 x speed into the bump, capped at 100000, halved along the street
      {"slow", 0, {1, 0, 0}, 0, 0.5, -4000, 0, -3000},
      {"capped", 0, {5, 0, 0}, 0, 0.5, -5000, 0, -3750},
      {"reversing", 0, {-1, 0, 0}, 0, 0.5, 0, 0, 0},
      // the sideways part of the velocity drags along the car only
      {"sliding", 0, {1, 0.5f, 0}, 0, 0.5, -4000, 0, -3000},
      // across the street: whole, and all of it sideways for the car
      {"across", 90, {1, 0, 0}, 0, 0.5, 0, 80000, 1.3 * 80000},
      {"across sliding", 90, {1, 0.5f, 0}, 0, 0.5, -500, 80000, 1.3 * 80000 - 0.75 * 500},
      {"turned right", 0, {1, 0, 0}, -0.25, 0.5, -4000 * c, 0, -3000 * c},
      {"turned left", 0, {1, 0, 0}, 0.25, 0.5, -4000, 0, -3000},
      {"no largest angle", 0, {1, 0, 0}, -0.25, 0, -4000, 0, -3000},
  };
  street({50});
  for (const BrakeCase& k : cases) {
    SCOPED_TRACE(k.name);
    car_->place(0, 0, k.heading);
    car_->setVelocity(k.velocity);
    car_->setWheelAngle(k.wheelAngle);
    car_->setMaxWheelAngle(k.maxWheelAngle);
    car_->setLateralForce(osg::Vec3f());
    car_->setLateralTorque(0);
    const osg::Quat r = car_->getRotation();
    check_->computeForce(car_.get(), seg(1), true, 0, 0.1, r * osg::Vec3f(1, 0, 0), r * osg::Vec3f(0, 1, 0));
    EXPECT_NEAR(car_->getLateralForce().x(), k.fx, 0.05);
    EXPECT_NEAR(car_->getLateralForce().y(), k.fy, 0.05);
    EXPECT_NEAR(car_->getLateralTorque(), k.torque, 0.05);
  }
}

TEST_F(BumpTest, TheThumpFollowsTheSpeed) {
  // km/h = speed x 0.8 x 3.6
  const struct {
    double speed;
    int sound;
  } cases[] = {{0.1, -1}, {-5, -1}, {0.2, VornCarSound::UDAR_LOW}, {6.9, VornCarSound::UDAR_LOW},
               {7.0, VornCarSound::UDAR_MID}, {17.3, VornCarSound::UDAR_MID}, {17.4, VornCarSound::UDAR_HIGH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    car_ = new BorderCar;  // its sound is free again
    street({50});
    car_->place(48.7f, -2, 0);
    car_->getCarState()->setSpeed(c.speed);
    EXPECT_TRUE(check_->checkIDN(car_.get()));
    EXPECT_EQ(thump(), c.sound);
  }
}

}  // namespace
}  // namespace kvotest
