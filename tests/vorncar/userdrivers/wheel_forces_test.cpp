// The wheel's forces, jolts, lever and head moves as plain arithmetic (the
// virtual wheel has no haptics).
#include <osg/Math>

#include <gtest/gtest.h>

#include <vorncar/VornCarState.h>

#include "userdrivers/WheelForces.h"

namespace {

using namespace wheelforces;

TEST(WheelForces, CentringForceIsLimitedBeforeItBecomesAnInteger) {
  const double play = freePlay(30.0);  // the default free play
  EXPECT_DOUBLE_EQ(play, 30.0 / 450.0);
  struct Case {
    double steering, play;
    int force;
  } cases[] = {
      {0.0, play, 0},          {play, play, -10000},      {-play, play, 10000},     {0.5 * play, play, -1250},
      {0.01, play, -33},       {-0.01, play, 33},         {2 * play, play, -10000}, {-1.0, play, 10000},
      // The smallest free play: the cube reaches about 10^12 at full lock.
      {1.0, 1.0 / 450, -10000}, {-1.0, 1.0 / 450, 10000}, {0.3, 0.0, -10000},       {0.0, 0.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(centringForce(c.steering, c.play), c.force) << c.steering << " of " << c.play;
}

TEST(WheelForces, ResistanceIsFirmInsideTheFreePlayAndNoneWhileSkidding) {
  const double play = 0.1;
  struct Case {
    double steering, skid;
    int resistance;
  } cases[] = {{0.0, -1.0, 4000}, {0.099, -1.0, 4000}, {0.1, -1.0, 100}, {-0.5, -1.0, 100},
               {0.0, 0.0, 4000},  {0.0, 0.5, 0},       {0.5, 0.5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(resistance(c.steering, play, c.skid), c.resistance) << c.steering << " skid " << c.skid;
}

TEST(WheelForces, BumpsNeedForceFeedbackASideAndARealChange) {
  struct Case {
    bool on;
    int side;
    double from, to;
    bool wanted;
  } cases[] = {{true, 0, 0, 0.1, true},   {true, 1, 0, 0.1, true},   {false, 0, 0, 0.1, false},
               {true, 2, 0, 0.1, false},  {true, -1, 0, 0.1, false}, {true, 0, 0, 0.05, false},
               {true, 1, 0.3, 0.2, true}, {true, 0, 0.2, 0.2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(bumpWanted(c.on, c.side, c.from, c.to), c.wanted) << c.on << " side " << c.side << " " << c.to;
  EXPECT_EQ(bumpMagnitude(0), 5000);
  EXPECT_EQ(bumpMagnitude(1), -5000);
  EXPECT_EQ(delegatedSide(0), 1);
  EXPECT_EQ(delegatedSide(1), 0);
}

// Frames and bump requests on one time line, as the driver runs them.
TEST(WheelForces, NoBumpStartsWithinThreeTenthsOfASecondOfAnother) {
  struct Step {
    double t;
    bool request;  // a bump asked for, else a frame
    bool started;  // request: whether it started
    int centring, resistance;  // frame: the forces (steering 0.05, free play 0.1)
  } steps[] = {
      {0.00, false, false, -1250, 4000}, {0.01, true, true, 0, 0},      {0.05, false, false, 0, 1000},
      {0.20, true, false, 0, 0},         {0.30, false, false, 0, 1000}, {0.32, false, false, -1250, 4000},
      {0.33, true, true, 0, 0},          {0.40, false, false, 0, 1000}, {0.64, false, false, -1250, 4000},
  };
  bool active = false;
  double start = 0.0;
  for (const Step& s : steps) {
    if (s.request) {
      const bool started = bumpWanted(true, 0, 0, 0.1) && startBump(active);
      if (started) start = s.t;
      EXPECT_EQ(started, s.started) << "request at " << s.t;
    } else {
      const WheelForce f = frameForce(0.05, 0.1, -1.0, active, s.t - start);
      EXPECT_EQ(f.centring, s.centring) << "frame at " << s.t;
      EXPECT_EQ(f.resistance, s.resistance) << "frame at " << s.t;
    }
  }
  // With force feedback off nothing starts, however long the wheel was quiet.
  active = false;
  EXPECT_FALSE(bumpWanted(false, 0, 0, 0.1) && startBump(active));
  EXPECT_FALSE(active);
}

TEST(WheelForces, LeverRatchetsUpWhileReleasedAndDownWhileHeld) {
  struct Step {
    int v;
    bool held;
    double handBrake;
  } steps[] = {
      {30000, false, -1.0},                      // not known until an end position
      {62000, false, 0.0},                       // pulled to the top: known
      {30000, false, 25000 / 65536.0},           // rises
      {20000, false, 25000 / 65536.0},           // never falls while released
      {10000, true, 5000 / 65536.0},             // falls while held
      {40000, true, 5000 / 65536.0},             // never rises while held
      {3000, false, 5000 / 65536.0},             // at rest, released: kept
      {3000, true, 0.0},                         // held at rest: released fully
  };
  double h = -1.0;
  for (const Step& s : steps) {
    h = leverHandBrake(h, s.v, s.held);
    EXPECT_DOUBLE_EQ(h, s.handBrake) << "lever " << s.v << " held " << s.held;
  }
  EXPECT_DOUBLE_EQ(leverHandBrake(-1.0, 4999, false), 0.0);
}

TEST(WheelForces, LeverHoldsNearFullUnlessItsButtonIsHeld) {
  const int n = VornCarState::HandBrakeNumPoints;
  struct Case {
    int notch;
    bool held;
    int force;
  } cases[] = {{-1, false, 10000}, {0, false, 10000}, {8, false, 10000}, {9, false, -10000},
               {12, false, -10000}, {9, true, 10000}, {12, true, 10000}};
  for (const Case& c : cases) EXPECT_EQ(leverForce(c.notch, n, c.held), c.force) << c.notch << " " << c.held;
}

TEST(WheelForces, HeadMovesByHatTurnsByFlagsAndReturnsToRest) {
  const double dt = 0.5;  // a = 0.05, b = 0.1
  const double a = 0.05, b = 0.1;
  struct Case {
    const char* what;
    int hat, flags;
    Head from;
    Head to;
  } cases[] = {
      {"hat up moves ahead", 0, 0, {{0, 0, 0}, 0, 0, false}, {{float(a), 0, 0}, 0, 0, false}},
      {"ahead along the turn", 0, 0, {{1, 0, 0}, osg::PI_2, 0, false}, {{1, float(a), 0}, osg::PI_2, 0, false}},
      {"hat down moves back", 18000, 0, {{1, 0, 0}, 0, 0, false}, {{float(1 - a), 0, 0}, 0, 0, false}},
      {"never behind the seat", 18000, 0, {{0.01f, 0, 0}, 0, 0, false}, {{0, 0, 0}, 0, 0, false}},
      {"hat right tilts down", 9000, 0, {{0, 0, 0}, 0, -0.2, false}, {{0, 0, 0}, 0, -0.2 - b, false}},
      {"hat left tilts up", 27000, 0, {{0, 0, 0}, 0, -0.2, false}, {{0, 0, 0}, 0, -0.2 + b, false}},
      {"never above level", 27000, 0, {{0, 0, 0}, 0, -0.05, false}, {{0, 0, 0}, 0, 0, false}},
      {"the hat stops re-centring", 4500, 0, {{1, 0, 0}, 0.3, 0, true}, {{1, 0, 0}, 0.3, 0, false}},
      {"flag 16 turns left", -1, 16, {{0, 0, 0}, 0.3, 0, true}, {{0, 0, 0}, 0.3 + b, 0, false}},
      {"flag 1 turns right", -1, 1, {{0, 0, 0}, 0.3, 0, false}, {{0, 0, 0}, 0.3 - b, 0, false}},
      {"both flags cancel", -1, 17, {{0, 0, 0}, 0.3, 0, true}, {{0, 0, 0}, 0.3, 0, false}},
      {"re-centring", -1, 0, {{1, 0, 0}, 0.5, -0.5, true}, {{0.75f, 0, 0}, 0.3, -0.3, true}},
      {"re-centring ends at rest", -1, 0, {{0, 0.2f, 0}, -0.1, -0.1, true}, {{0, 0, 0}, 0, 0, true}},
      {"resting head stays", -1, 0, {{0.4f, 0, 0}, 0.2, -0.1, false}, {{0.4f, 0, 0}, 0.2, -0.1, false}},
  };
  for (const Case& c : cases) {
    Head h = c.from;
    moveHead(h, c.hat, c.flags, dt);
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(h.position.x(), c.to.position.x(), 1e-6);
    EXPECT_NEAR(h.position.y(), c.to.position.y(), 1e-6);
    EXPECT_NEAR(h.position.z(), c.to.position.z(), 1e-6);
    EXPECT_NEAR(h.turn, c.to.turn, 1e-9);
    EXPECT_NEAR(h.tilt, c.to.tilt, 1e-9);
    EXPECT_EQ(h.recentring, c.to.recentring);
  }
}

}  // namespace
