// The car-following record: its frame terms, the unit conversion and the
// guarded steps.
#include <gtest/gtest.h>
#include <vorncar/CarFollowingModel.h>
#include <vorncar/Units.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kScale = Units::_scaleFactor;  // metres per unit
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Obstacle {
  double gap;    // units
  double speed;  // units/s
};

// One frame from a given speed: the terms, then one step.
struct FrameCase {
  std::string name;
  double speed;    // units/s before the frame
  double desired;  // units/s; negative: no free-road term
  std::vector<Obstacle> obstacles;
  double dt;
  double accelerationSI;  // after the terms, before the step (NaN: not checked)
  double speedAfterSI;
  double appliedSI;  // acceleration after the step
};

TEST(CarFollowing, ConstructorsSetTheRecord) {
  const CarFollowingModel d;
  EXPECT_EQ(d.speedSI(), 0.0);
  EXPECT_EQ(d.accelerationSI(), 0.0);
  EXPECT_EQ(d.desiredSpeedSI(), 0.0);
  EXPECT_EQ(d.maxAcceleration(), 2.0);
  EXPECT_EQ(d.comfortableDeceleration(), 5.0);
  EXPECT_EQ(d.timeHeadway(), 1.5);
  EXPECT_EQ(d.minimumGap(), 2.0);
  EXPECT_EQ(d.exponent(), 4.0);

  const CarFollowingModel c(1.2, 3.4, 1.5, 2.0, 0.1, 4);
  EXPECT_EQ(c.maxAcceleration(), 1.2);
  EXPECT_EQ(c.comfortableDeceleration(), 3.4);
  EXPECT_EQ(c.timeHeadway(), 1.5);
  EXPECT_EQ(c.minimumGap(), 2.0);
  EXPECT_EQ(c.exponent(), 4.0);
  EXPECT_EQ(c.speedSI(), 0.0);
  EXPECT_EQ(c.accelerationSI(), 0.0);
}

TEST(CarFollowing, FrameCases) {
  // The default record: a_max 2, b 5, T 1.5, s0 2, delta 4.
  const double v = 9.0 / kScale;  // 9 m/s in units/s
  const double vSI = 9.0;
  // The standing obstacle whose desired gap equals the gap: term a_max.
  const double sStar = 2.0 + vSI * 1.5 + vSI * vSI / (2.0 * std::sqrt(2.0 * 5.0));
  const std::vector<FrameCase> cases = {
      {"rest accelerates at a_max", 0, 10, {}, 0.1, 2.0, 0.2, 2.0},
      {"at the desired speed no acceleration", v, vSI / kScale, {}, 0.1, 0.0, vSI, 0.0},
      {"standing obstacle at s* cancels a_max", v, -1, {{sStar / kScale, 0}}, 0.1, 0.0, vSI, 0.0},
      {"strong braking stops at 0", v, v, {{0.5, 0}}, 0.1, kNaN, 0.0, -vSI / 0.1},
      {"gap 0 stops", v, v, {{0, 0}}, 0.2, kNaN, 0.0, -vSI / 0.2},
      {"negative gap stops", v, v, {{-3, 2}}, 0.2, kNaN, 0.0, -vSI / 0.2},
      {"gap NaN stops", v, v, {{kNaN, 0}}, 0.2, kNaN, 0.0, -vSI / 0.2},
      {"desired speed 0 stops", v, 0, {}, 0.25, kNaN, 0.0, -vSI / 0.25},
      {"desired speed 0 at rest stays", 0, 0, {}, 0.25, kNaN, 0.0, 0.0},
      {"long step taken as 0.5 s", 0, 10, {}, 2.0, 2.0, 1.0, 2.0},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    CarFollowingModel m;
    m.setSpeed(c.speed);
    m.resetAcceleration();
    if (c.desired >= 0) m.applyFreeRoad(c.desired);
    for (const Obstacle& o : c.obstacles) m.applyObstacle(o.gap, o.speed);
    EXPECT_TRUE(std::isfinite(m.accelerationSI()));
    if (!std::isnan(c.accelerationSI)) {
      EXPECT_NEAR(m.accelerationSI(), c.accelerationSI, 1e-9);
    }
    m.integrate(c.dt);
    EXPECT_NEAR(m.speedSI(), c.speedAfterSI, 1e-9);
    EXPECT_GE(m.speedSI(), 0.0);
    EXPECT_NEAR(m.accelerationSI(), c.appliedSI, 1e-9);
    EXPECT_TRUE(std::isfinite(m.getSpeed()));
    EXPECT_TRUE(std::isfinite(m.getAcceleration()));
  }
}

TEST(CarFollowing, StepsOfZeroBelowZeroOrNaNChangeNothing) {
  for (double dt : {0.0, -0.1, kNaN, -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(dt);
    CarFollowingModel m;
    m.setSpeed(6);
    m.resetAcceleration();
    m.applyFreeRoad(12);
    const double v = m.speedSI(), a = m.accelerationSI();
    m.integrate(dt);
    EXPECT_EQ(m.speedSI(), v);
    EXPECT_EQ(m.accelerationSI(), a);
  }
}

TEST(CarFollowing, TakesAndAnswersSceneUnits) {
  CarFollowingModel m;
  m.setSpeed(3);
  EXPECT_DOUBLE_EQ(m.speedSI(), 3 * kScale);
  EXPECT_DOUBLE_EQ(m.getSpeed(), 3);
  m.resetAcceleration();
  m.applyFreeRoad(6);
  EXPECT_DOUBLE_EQ(m.desiredSpeedSI(), 6 * kScale);
  // (v / v_d)^4 = 1/16 whatever the unit.
  EXPECT_DOUBLE_EQ(m.accelerationSI(), 2.0 - 2.0 / 16);
  EXPECT_DOUBLE_EQ(m.getAcceleration(), (2.0 - 2.0 / 16) / kScale);
  // The obstacle gap and speed are converted too: s = 30 units.
  m.resetAcceleration();
  m.applyObstacle(30, 1);
  const double vSI = 3 * kScale, vl = 1 * kScale;
  const double sStar = 2.0 + vSI * 1.5 + vSI * (vSI - vl) / (2 * std::sqrt(10.0));
  EXPECT_NEAR(m.accelerationSI(), 2.0 - 2.0 * std::pow(sStar / (30 * kScale), 2), 1e-12);
}

TEST(CarFollowing, KeepsTheTextbookDepartures) {
  // The interaction exponent is 2 for any delta, and the terms of several
  // obstacles add up instead of taking the strongest one.
  for (double delta : {1.0, 4.0, 8.0}) {
    SCOPED_TRACE(delta);
    CarFollowingModel m(1.5, 3.0, 1.2, 2.0, 0.1, delta);
    m.setSpeed(7);
    const double v = 7 * kScale;
    auto term = [&](double gapUnits, double speedUnits) {
      const double vl = speedUnits * kScale;
      const double sStar = 2.0 + v * 1.2 + v * (v - vl) / (2 * std::sqrt(1.5 * 3.0));
      return 1.5 * std::pow(sStar / (gapUnits * kScale), 2);
    };
    m.resetAcceleration();
    m.applyObstacle(40, 2);
    EXPECT_NEAR(m.accelerationSI(), 1.5 - term(40, 2), 1e-12);
    m.applyObstacle(25, 7);
    EXPECT_NEAR(m.accelerationSI(), 1.5 - term(40, 2) - term(25, 7), 1e-12);
    // The later free-road call sets the desired speed.
    m.applyFreeRoad(10);
    m.applyFreeRoad(8);
    EXPECT_DOUBLE_EQ(m.desiredSpeedSI(), 8 * kScale);
    EXPECT_NEAR(m.accelerationSI(),
                1.5 - term(40, 2) - term(25, 7) - 1.5 * std::pow(7.0 / 10, delta) - 1.5 * std::pow(7.0 / 8, delta),
                1e-12);
  }
}

TEST(CarFollowing, StopsThenMovesAgainAfterTheObstacleClears) {
  CarFollowingModel m;
  m.setSpeed(10);
  m.resetAcceleration();
  m.applyFreeRoad(10);
  m.applyObstacle(0, 0);
  m.integrate(0.1);
  EXPECT_EQ(m.speedSI(), 0.0);
  // The stop holds for one frame only: free road again pulls away at a_max.
  m.resetAcceleration();
  m.applyFreeRoad(10);
  EXPECT_DOUBLE_EQ(m.accelerationSI(), 2.0);
  m.integrate(0.1);
  EXPECT_NEAR(m.speedSI(), 0.2, 1e-12);
}

}  // namespace
