// Pedals, lever, key, gearbox, engine speed and traction rules shared by
// both user-car variants.
#include <gtest/gtest.h>

#include <cmath>

#include <vorncar/Units.h>

#include "physics_fixture.h"

using kvotest::DriverInput;
using kvotest::makeUserCar;
using kvotest::UserCar;

namespace {

// The second argument chooses the manual gearbox, where clutch and speed decide whether a gear
// goes in; false gives the automatic.
UserCar manualCar() { return makeUserCar(new VornCarPhysicsOld5, true); }

// Car-state speed for a real speed in km/h.
double speedForKmh(double kmh) { return kmh / 3.6 / Units::_speedFactor; }

TEST(PhysicsBasePedals, HandBrakeRatchetClicksPerNotchGainedAndHoldsAtTwelve) {
  // The steps run in order on one car, so each starts from the notch the last one left. The notch
  // is the input times 12 without its fraction: 0.9 gives 10.8, so 10. A negative input leaves the
  // lever alone, as -1.0 does at 9. A rise clicks once however many notches it spans, so 0 to 6
  // counts one; the rise from 3 to the last notch, 12, adds none, and neither does lowering.
  struct Step {
    double input;
    int notch;
    int clicks;  // clicks so far
  };
  // The keyboard sends 8: that is the full lever, never eight times it.
  const Step steps[] = {{0.5, 6, 1}, {0.5, 6, 1}, {0.75, 9, 2}, {-1.0, 9, 2}, {0.25, 3, 2},
                        {1.0, 12, 2}, {0.0, 0, 2}, {8.0, 12, 2}, {-0.5, 12, 2}, {0.9, 10, 2}};
  UserCar car = manualCar();
  for (const Step& s : steps) {
    car.model->applyForce(0, 0, 0, s.input);
    EXPECT_EQ(car.state->getHandBrake(), s.notch) << "input " << s.input;
    EXPECT_EQ(car.countRequests("event handbrake"), s.clicks) << "input " << s.input;
  }
}

TEST(PhysicsBasePedals, FreePlayAndDeadZonesScaleThePedals) {
  // Gas and brake lose their free play at the start and are stretched over the rest: (0.55 - 0.1)
  // / 0.9 = 0.5, and for the brake (0.6 - 0.2) / 0.8 = 0.5. The clutch has its free play at the
  // end instead: 0.25 / (1 - 0.5) = 0.5, and it is fully disengaged at 0.5 already.
  struct Case {
    double gasLuft, brakeLuft, clutchLuft;
    double gas, brake, clutch;
    double throttle, brakeOut, clutchOut;
  };
  const Case cases[] = {
      {0, 0, 0.5, 0.3, 0.2, 0.5, 0.3, 0.2, 1.0},     // clutch disengaged before its end
      {0, 0, 0.5, 0, 0, 0.25, 0, 0, 0.5},
      {0.1, 0, 0, 0.05, 0, 0, 0.0, 0, 0},           // inside the dead zone
      {0.1, 0, 0, 0.55, 0, 0, 0.5, 0, 0},
      {0, 0.2, 0, 0, -0.6, 0, 0, 0.5, 0},           // the brake counts by its size
      {0.99, 0, 0, 1.0, 0, 0, 1.0, 0, 0},
  };
  for (const Case& c : cases) {
    UserCar car = manualCar();
    CarPhysicsProfile profile;
    profile.GasLuft = c.gasLuft;
    profile.BrakeLuft = c.brakeLuft;
    profile.ClutchLuft = c.clutchLuft;
    car.model->setProfile(&profile);
    // A hand brake input of -1 leaves that lever where it is.
    car.model->applyForce(c.gas, c.brake, c.clutch, -1);
    EXPECT_NEAR(car.state->getThrottle(), c.throttle, 1e-12);
    EXPECT_NEAR(car.state->getBrake(), c.brakeOut, 1e-12);
    EXPECT_NEAR(car.state->getClutch(), c.clutchOut, 1e-12);
    // The profile is declared after the car and so is destroyed before it; unlinking it here keeps
    // the car from holding a dead address.
    car.model->setProfile(nullptr);
  }
}

TEST(PhysicsBasePedals, ProfileValuesThatWouldDivideByZeroFallBackToTheDefaults) {
  UserCar car = manualCar();
  CarPhysicsProfile profile;
  // With 1.0 the divisor 1 - free play is zero, with 2.0 it is negative. The defaults step in, 0
  // for gas and brake and 0.5 for the clutch, so 0.5 passes through and the clutch gives 0.25 /
  // 0.5 = 0.5.
  profile.GasLuft = 1.0;
  profile.BrakeLuft = 2.0;
  profile.ClutchLuft = 1.0;
  car.model->setProfile(&profile);
  car.model->applyForce(0.5, 0.5, 0.25, -1);
  EXPECT_DOUBLE_EQ(car.state->getThrottle(), 0.5);
  EXPECT_DOUBLE_EQ(car.state->getBrake(), 0.5);
  EXPECT_DOUBLE_EQ(car.state->getClutch(), 0.5);
  car.model->setProfile(nullptr);
}

TEST(PhysicsBaseGears, LeverRulesEngageOrRefuse) {
  // A clutch of 1 is fully down. With the engine off 0.5 is enough to engage a gear, with it
  // running 0.5 is refused and 0.7 accepted. Direction counts too: reverse is refused at speed 0.5
  // and taken at 0.
  struct Case {
    bool running;
    bool manual;
    double clutch;
    double speed;
    int engaged;
    int request;
    int expected;
  };
  const Case cases[] = {
      {false, true, 0.3, 0, 0, 2, 0},     // engine off, clutch up: only the lever moves
      {false, true, 0.5, 0, 0, 2, 2},
      {false, true, 0.0, 0, 3, 0, 0},     // neutral always
      {true, true, 0.7, 0.5, 1, -1, 1},   // reverse while rolling ahead
      {true, true, 0.7, 0.0, 1, -1, -1},
      {true, true, 0.5, 0.0, 1, 2, 1},    // clutch not far enough down
      {true, true, 0.7, -0.5, -1, 1, -1}, // ahead while rolling back
      {true, true, 0.7, 3.0, 2, 3, 3},
      {true, true, 0.0, 3.0, 2, 0, 0},
      {true, false, 0.0, 3.0, 1, -1, -1}, // the automatic takes any gear
  };
  for (const Case& c : cases) {
    UserCar car = makeUserCar(new VornCarPhysicsOld5, c.manual);
    car.state->setStarted(c.running);
    // Written straight to the state, past the lever rules, so the car starts in this gear whatever
    // its clutch and speed; the request below is what the rules judge.
    car.state->setGearNum(c.engaged);
    car.state->setClutch(c.clutch);
    car.state->setSpeed(c.speed);
    car.model->setGearNum(c.request);
    EXPECT_EQ(car.state->getGearNum(), c.expected) << "request " << c.request << " clutch " << c.clutch;
    // The lever shows the requested gear even after a refusal, so the two numbers can differ.
    EXPECT_EQ(car.state->getDeviceSetGearNum(), c.request);
  }
}

TEST(PhysicsBaseGears, AutomaticGearboxChoosesBySpeed) {
  // Speed picks the gear while driving: 10 km/h gives first, 25 second, 45 third, 70 fourth.
  // Standing, the throttle decides between first and neutral. The back and neutral flags come
  // before speed: at 30 km/h they give -1 and 0.
  struct Case {
    double kmh;
    double throttle;
    bool back, neutral;
    int gear;
  };
  const Case cases[] = {{10, 0, false, false, 1}, {25, 0, false, false, 2}, {45, 0, false, false, 3},
                        {70, 0, false, false, 4}, {0, 0.5, false, false, 1}, {0, 0, false, false, 0},
                        {30, 0.5, true, false, -1}, {30, 0.5, false, true, 0}};
  for (const Case& c : cases) {
    UserCar car = makeUserCar(new VornCarPhysicsOld5, false);
    car.state->setStarted(true);
    car.state->setSpeed(speedForKmh(c.kmh));
    car.model->setBackMove(c.back);
    car.model->setNeutralGear(c.neutral);
    car.model->calcAutoTransmission(c.throttle);
    EXPECT_EQ(car.state->getGearNum(), c.gear) << c.kmh << " km/h";
  }
}

TEST(PhysicsBaseGears, RatiosDependOnTheNumberOfGears) {
  UserCar car = manualCar();
  // The tables start at reverse, so gear g is found at g + 1: 2.9 for reverse, 0 for neutral, 2.66
  // for first. With four gears the 1.3 step is left out, third is 1.0, and gear 5 repeats fourth's
  // 0.74. Gear 6 gives 0 in both.
  const double five[] = {2.9, 0, 2.66, 1.78, 1.3, 1.0, 0.74, 0};
  const double four[] = {2.9, 0, 2.66, 1.78, 1.0, 0.74, 0.74, 0};
  for (int g = -1; g <= 6; ++g) EXPECT_DOUBLE_EQ(car.model->getGearRatio(g), five[g + 1]) << g;
  car.model->setNumOfGears(4);
  for (int g = -1; g <= 6; ++g) EXPECT_DOUBLE_EQ(car.model->getGearRatio(g), four[g + 1]) << g;
  EXPECT_NEAR(VornCarPhysicsOldBase::getMaxTorque(4500), 480, 1e-9);
  EXPECT_NEAR(VornCarPhysicsOldBase::getMaxTorque(6000), 400, 1e-9);
}

TEST(PhysicsBaseIgnition, StartingInFirstWithTheClutchUpFails) {
  UserCar car = manualCar();
  car.model->setGearNum(1);  // engine off, clutch up: the lever only
  car.model->applyForce(0, 0, 0.2, 0);
  // At 0.2 the clutch leaves the engine tied to first gear, so turning the key ends in a stall:
  // the shutdown sound without the starter, and a jolt.
  car.model->setStarted(true, false, 1, VornCarState::ENGINE_NOT_DISABLED);
  EXPECT_FALSE(car.state->isStarted());
  EXPECT_EQ(car.state->getDisabledEngineReason(), VornCarState::ENGINE_STALLED);
  EXPECT_TRUE(car.requested("state shutdown"));
  EXPECT_FALSE(car.requested("starter"));
  EXPECT_TRUE(car.model->isJoltActive());
  EXPECT_TRUE(car.state->isMasloOn());

  // Clears the failed attempt's requests, so the "starter" found below belongs to the second try,
  // made with the clutch at 0.8.
  car.sound->clearRequests();
  car.model->applyForce(0, 0, 0.8, 0);
  car.model->setStarted(true, false, 1, VornCarState::ENGINE_NOT_DISABLED);
  EXPECT_TRUE(car.state->isStarted());
  EXPECT_DOUBLE_EQ(car.state->getRpm(), 800);
  EXPECT_TRUE(car.requested("starter"));
  EXPECT_FALSE(car.state->isMasloOn());

  // The key turned again with the engine running grinds the starter.
  car.model->setStarted(true, false, 1, VornCarState::ENGINE_NOT_DISABLED);
  EXPECT_TRUE(car.requested("state clutch2"));
}

TEST(PhysicsBaseIgnition, StarterHeldInGearLurchesTheCar) {
  UserCar car = manualCar();
  car.model->applyForce(0, 0, 0.1, 0);
  car.model->setStartedLong(true, -1);
  EXPECT_EQ(car.model->getLurchDirection(), -1);
  EXPECT_TRUE(car.requested("state shutdown"));
  // The lurch lasts for one step: setStartedLong sets its direction to that of the gear, here
  // backwards, and the next update clears it.
  car.model->update(0.01);
  EXPECT_EQ(car.model->getLurchDirection(), 0);
}

TEST(PhysicsBaseTraction, StandingInFirstStallsOrCreepsByGearMode) {
  for (int mode : {0, 1}) {
    UserCar car = manualCar();
    car.model->setGear1Mode(static_cast<VornCarState::Gear1ModeType>(mode));
    car.startEngine(1);
    ASSERT_TRUE(car.state->isStarted());
    ASSERT_EQ(car.state->getGearNum(), 1);
    // Asking for the force can change the car: in mode 0 this call itself stalls the engine, while
    // in mode 1 it returns the creep force of 3000 and leaves the engine running.
    const osg::Vec3f f = car.model->getTractionForce(osg::Vec3f());
    if (mode == 0) {
      EXPECT_FALSE(car.state->isStarted());
      EXPECT_EQ(car.state->getDisabledEngineReason(), VornCarState::ENGINE_STALLED);
      EXPECT_TRUE(car.model->isJoltActive());
    } else {
      EXPECT_TRUE(car.state->isStarted());
      EXPECT_FLOAT_EQ(f.x(), 3000.f);
    }
  }
}

TEST(PhysicsBaseTraction, GearRulesShapeTheForce) {
  // Negative forces brake the car even with gas given, as in first gear at 50 km/h. In the last
  // row half of third gear's 13000 is 6500, and the creep force of 3000 makes it 9500.
  struct Case {
    int gear;
    double kmh;
    double throttle, clutch;
    double force;
    bool running;
  };
  const Case cases[] = {
      {1, 50, 0.5, 0.0, -8000, true},   // first above its top speed
      {2, 70, 0.5, 0.0, -8000, true},
      {3, 60, 0.0, 0.0, -4000, true},   // released gas
      {4, 60, 0.0, 0.0, -2000, true},
      {5, 60, 0.0, 0.0, 0, true},
      {3, 15, 0.5, 0.0, -2000, true},   // lugging below 20 km/h
      {0, 30, 1.0, 0.0, 0, true},       // neutral
      {3, 60, 1.0, 0.5, 9500, true},    // half clutch: half the gear force and the creep
  };
  for (const Case& c : cases) {
    UserCar car = manualCar();
    // Lifts the limit far above the forces in the table, so the results show the gear rules and
    // not the cap.
    car.model->setMaxForce(1e9);
    car.state->setStarted(true);
    car.state->setGearNum(c.gear);
    car.state->setThrottle(c.throttle);
    car.state->setClutch(c.clutch);
    const double v = speedForKmh(c.kmh);
    car.state->setSpeed(v);
    // The state's speed and the velocity passed in describe the same motion, straight ahead along
    // x.
    const osg::Vec3f f = car.model->getTractionForce(osg::Vec3f(float(v), 0, 0));
    EXPECT_NEAR(f.x(), c.force, 1e-3) << "gear " << c.gear << " at " << c.kmh;
    EXPECT_EQ(car.state->isStarted(), c.running);
  }
}

TEST(PhysicsBaseEngine, RpmStaysWithinItsBoundsAndIsZeroWithTheEngineOff) {
  UserCar car = manualCar();
  car.startEngine(0);
  // Full throttle for 2000 steps of 0.01, 20 seconds, then as long without gas: the engine speed
  // must keep its bounds on the way up and down and end at 1000.
  for (double throttle : {1.0, 0.0}) {
    for (int i = 0; i < 2000; ++i) {
      const double rpm = car.model->calculateRpm(throttle, 0.0, 0.01, 0);
      ASSERT_GE(rpm, 1000);
      ASSERT_LE(rpm, car.model->getMaxEngineRpm());
    }
  }
  EXPECT_DOUBLE_EQ(car.state->getRpm(), 1000);
  // One huge step of 10 seconds must stop at 6000 and not shoot past it.
  car.model->calculateRpm(1.0, 0.0, 10.0, 0);
  EXPECT_DOUBLE_EQ(car.state->getRpm(), 6000);
  car.model->setStarted(false, true, 0, VornCarState::ENGINE_SWITCHED_OFF);
  EXPECT_DOUBLE_EQ(car.model->calculateRpm(1.0, 10.0, 0.01, 0), 0.0);
}

TEST(PhysicsBaseSounds, RefusedGearGrindsForTwoSecondsAtATime) {
  UserCar car = manualCar();
  car.startEngine(2);
  // With the engine running 0.5 is not far enough down, so the lever goes to 3 while second stays
  // engaged. That difference is what grinds.
  car.state->setClutch(0.5);
  car.model->setGearNum(3);  // clutch not down far enough: refused
  ASSERT_EQ(car.state->getGearNum(), 2);
  ASSERT_EQ(car.state->getDeviceSetGearNum(), 3);
  car.model->calcClutchSound();
  EXPECT_TRUE(car.sound->isSoundStatePlaying("clutch"));
  *car.clock += 1.5;
  car.model->calcClutchSound();
  EXPECT_TRUE(car.sound->isSoundStatePlaying("clutch"));
  *car.clock += 0.6;
  // The clock, moved by hand, is now 2.1 seconds past the start, so this call ends the sound. The
  // next one starts it again with no time passed, since lever and gear still differ.
  car.model->calcClutchSound();
  EXPECT_FALSE(car.sound->isSoundStatePlaying("clutch"));
  car.model->calcClutchSound();
  EXPECT_TRUE(car.sound->isSoundStatePlaying("clutch"));
  EXPECT_TRUE(car.model->isGrindArmed());
  // Pressing the clutch down ends the grinding and disarms it, although the refused gear has not
  // been asked for again.
  car.state->setClutch(0.9);
  car.model->calcClutchSound();
  EXPECT_FALSE(car.sound->isSoundStatePlaying("clutch"));
  EXPECT_FALSE(car.model->isGrindArmed());
}

}  // namespace
