/*
 * Checks the rules a car state keeps for power, lamps, wipers, the oil lamp and resets, and then
 * its two serialised forms. Time comes from a clock the test moves, and side effects are read from
 * the attached sound's request list, often cleared first so that only the requests of the next
 * step remain. For the streams, streamedState() builds one fully set state that is written,
 * checked value by value, and read into a second state for comparison. The cluster stream and the
 * record stream differ in size, in order and in how they treat unchanged indicators.
 */
#include <cluster/DataConverter.h>
#include <gtest/gtest.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "recorder_fixture.h"

namespace {

// A car state on a clock the test moves, with or without a sound.
struct StateOnClock {
  explicit StateOnClock(bool withSound = false) : state(new VornCarState) {
    // The lambda keeps a pointer to this struct, so the struct must stay where it is and outlive
    // each use of the clock. A copy would share the state but leave it reading the original's t.
    state->setClock([this] { return t; });
    if (withSound) {
      sound = makeHeardSound(1);
      state->setSound(sound.get());
    }
  }
  double t = 100.0;
  osg::ref_ptr<VornCarState> state;
  // A second reference beside the state's own, through which tests read the requests. It stays
  // null unless the constructor was given true.
  osg::ref_ptr<VornCarSound> sound;
};

// Returns a copy, so a later clearRequests() does not change what was fetched.
std::vector<std::string> requests(const VornCarSound* s) { return s->getRequests(); }

}  // namespace

// A new state is an automatic car that is switched on but has neither power nor a running engine.
TEST(CarState, ConstructionGivesTheDocumentedDefaults) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  EXPECT_EQ(VornCarState::COMP_CAR, s->getCarMode());
  EXPECT_EQ(VornCarState::CAR, s->getCarType());
  EXPECT_TRUE(s->isAutoGearBox());
  EXPECT_TRUE(s->getSwitchedOn());
  EXPECT_FALSE(s->isStarted());
  EXPECT_FALSE(s->isPowerEnabled());
  EXPECT_FALSE(s->isMasloOn());
  EXPECT_FALSE(s->isParkingLight());
  EXPECT_FALSE(s->getSafetyBeltState());
  EXPECT_FALSE(s->isStarterOn());
  EXPECT_FALSE(s->hasSound());
  EXPECT_EQ(0, s->getNumberOfCameras());
  EXPECT_EQ(VornCarState::HEADLIGHT_OFF, s->getHeadlight());
  EXPECT_EQ(0, s->getGearNum());
  EXPECT_EQ(0.0, s->getSpeed());
  EXPECT_EQ(12, VornCarState::HandBrakeNumPoints);
  for (int lamp = 0; lamp < 4; ++lamp) EXPECT_FALSE(s->getLight(static_cast<VornCarState::Lights>(lamp)));
}

// Each row: lamps switched in order (lamp, on; lamp -1 switches the power),
// then the indicators expected.
struct LampCase {
  const char* name;
  std::vector<std::pair<int, bool>> steps;
  bool ind0, ind1;
};

TEST(CarState, IndicatorRules) {
  // Without power an indicator switch is ignored in both directions: switching on lights nothing,
  // and switching off after the hazard lights leaves both lit. Once power is on, either indicator
  // switch ends the hazard pair, leaving only the indicator just switched on, or none.
  const std::vector<LampCase> cases = {
      {"indicator 0 switches indicator 1 off", {{-1, true}, {1, true}, {0, true}}, true, false},
      {"indicator 1 switches indicator 0 off", {{-1, true}, {0, true}, {1, true}}, false, true},
      {"hazard without power", {{3, true}}, true, true},
      {"indicator off after hazard clears both", {{3, true}, {-1, true}, {0, false}}, false, false},
      {"indicator on after hazard keeps only it", {{3, true}, {-1, true}, {1, true}}, false, true},
      {"no power: indicators unchanged", {{0, true}, {1, true}}, false, false},
      {"no power: hazard stays", {{3, true}, {0, false}}, true, true},
      {"hazard off", {{3, true}, {3, false}}, false, false},
  };
  for (const LampCase& c : cases) {
    osg::ref_ptr<VornCarState> s = new VornCarState;
    for (auto [lamp, on] : c.steps) {
      if (lamp < 0) {
        s->setPowerEnabled(on);
      } else {
        s->setLight(static_cast<VornCarState::Lights>(lamp), on);
      }
    }
    EXPECT_EQ(c.ind0, s->getLight(VornCarState::INDICATOR_0)) << c.name;
    EXPECT_EQ(c.ind1, s->getLight(VornCarState::INDICATOR_1)) << c.name;
    // Hazard lights exist only as both indicators lit. Reading the hazard lamp itself gives false
    // even right after it was switched on.
    EXPECT_FALSE(s->getLight(VornCarState::HAZARD)) << c.name;
  }
}

TEST(CarState, BrakeLightIsShownForATenthOfASecondAfterItWasLastSwitchedOn) {
  StateOnClock c;
  VornCarState* s = c.state.get();
  s->setLight(VornCarState::BRAKE_LIGHT, true);  // no power: nothing
  EXPECT_FALSE(s->getLight(VornCarState::BRAKE_LIGHT));
  s->setPowerEnabled(true);
  s->setLight(VornCarState::BRAKE_LIGHT, true);
  EXPECT_TRUE(s->getLight(VornCarState::BRAKE_LIGHT));
  // In doubles 100.0 + 0.1 - 100.0 comes out slightly below 0.1, so this holds whether or not the
  // limit itself belongs to the window. The next step, at 0.101 s, is clearly outside.
  c.t += 0.1;
  EXPECT_TRUE(s->getLight(VornCarState::BRAKE_LIGHT));
  c.t += 0.001;
  EXPECT_FALSE(s->getLight(VornCarState::BRAKE_LIGHT));
  // Switching it on again restarts the window; switching it off does not
  // end it.
  s->setLight(VornCarState::BRAKE_LIGHT, true);
  s->setLight(VornCarState::BRAKE_LIGHT, false);
  c.t += 0.05;
  EXPECT_TRUE(s->getLight(VornCarState::BRAKE_LIGHT));
  // 0.11 s after the last switching on; the switching off in between changed nothing.
  c.t += 0.06;
  EXPECT_FALSE(s->getLight(VornCarState::BRAKE_LIGHT));
  // A fresh state on a clock at zero shows no brake light.
  StateOnClock zero;
  // At time zero, a last-lit time that merely began at 0 would look like a light switched on this
  // instant.
  zero.t = 0.0;
  EXPECT_FALSE(zero.state->getLight(VornCarState::BRAKE_LIGHT));
}

TEST(CarState, HeadlightsForceTheParkingLights) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setHeadlight(VornCarState::HEADLIGHT_DIPPED);
  EXPECT_TRUE(s->isParkingLight());
  // Refused while the headlights are on. The same call works below, once they are off.
  s->setParkingLight(false);
  EXPECT_TRUE(s->isParkingLight());
  s->setHeadlight(VornCarState::HEADLIGHT_OFF);
  s->setParkingLight(false);
  EXPECT_FALSE(s->isParkingLight());
  s->setParkingLight(true);
  EXPECT_TRUE(s->isParkingLight());
}

TEST(CarState, BlinkPhasesToggleEveryPeriod) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  // A toggle needs more than the period of 0.3 s, so exactly 0.3 only fills the timer.
  s->updateLight(0.3);  // not beyond the period yet
  EXPECT_FALSE(s->isLightsOn());
  s->updateLight(0.7 - 0.3);
  // 0.7 s in all: two toggles, 0.1 s kept.
  EXPECT_FALSE(s->isLightsOn());
  s->updateLight(0.19);
  EXPECT_FALSE(s->isLightsOn());
  // The 0.1 s kept from before, plus 0.19 and 0.02, make 0.31 s and cause one toggle.
  s->updateLight(0.02);
  EXPECT_TRUE(s->isLightsOn());

  // The beacon blinks only while it is switched on, every 0.2 s.
  s->updateFlashingLight(5.0);
  EXPECT_FALSE(s->isFlashingLightOn());
  s->setShowFlashingLight(true);
  s->updateFlashingLight(0.2);
  EXPECT_FALSE(s->isFlashingLightOn());
  // 0.21 s in all passes the period of 0.2 s once and leaves 0.01 s in the timer, which counts
  // towards the next step.
  s->updateFlashingLight(0.01);
  EXPECT_TRUE(s->isFlashingLightOn());
  s->updateFlashingLight(0.4);  // 0.41: two toggles
  EXPECT_TRUE(s->isFlashingLightOn());
}

TEST(CarState, BlinkTimersTakeNonFiniteAndHugeStepsWithoutHanging) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Taking off one period at a time would never end for these values: infinity minus 0.3 is still
  // infinity, and 1e300 minus 0.3 is still 1e300 in a double. A NaN left in the timer would make
  // every later comparison false and stop the blinking, and a huge negative rest would hold it
  // back almost for ever.
  const double dts[] = {inf, -inf, nan, 1e300, 1.7e308, -1e300, 1e9};
  for (double dt : dts) {
    osg::ref_ptr<VornCarState> s = new VornCarState;
    s->setShowFlashingLight(true);
    s->updateLight(dt);
    // The second step matters for 1.7e308: each one is finite, but their sum overflows to
    // infinity.
    s->updateLight(dt);
    s->updateFlashingLight(dt);
    s->updateFlashingLight(dt);
    // Blinking goes on normally afterwards: over 3 s, a toggle every 0.3 s
    // and every 0.2 s.
    int blinks = 0, flashes = 0;
    // 300 steps of 0.01 s make 3 s, which is 10 periods of 0.3 s and 15 of 0.2 s. One toggle fewer
    // is accepted, because the sum may end just short of the last period.
    for (int i = 0; i < 300; ++i) {
      const bool blink = s->isLightsOn();
      const bool flash = s->isFlashingLightOn();
      s->updateLight(0.01);
      s->updateFlashingLight(0.01);
      // A change of phase counts as 1, so this adds up toggles in both directions.
      blinks += blink != s->isLightsOn();
      flashes += flash != s->isFlashingLightOn();
    }
    EXPECT_GE(blinks, 9) << dt;
    EXPECT_LE(blinks, 10) << dt;
    EXPECT_GE(flashes, 14) << dt;
    EXPECT_LE(flashes, 15) << dt;
  }
}

// Switching the power on lights the oil lamp without any call to setMaslo(), and switching it off
// puts out both that lamp and the parking lights.
TEST(CarState, PowerLightsTheOilLampAndDropsTheParkingLights) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setPowerEnabled(true);
  EXPECT_TRUE(s->isMasloOn());
  s->setParkingLight(true);
  s->setLight(VornCarState::INDICATOR_0, true);
  s->setPowerEnabled(false);
  EXPECT_FALSE(s->isMasloOn());
  EXPECT_FALSE(s->isParkingLight());
  // Without a sound object the indicators keep their state.
  EXPECT_TRUE(s->getLight(VornCarState::INDICATOR_0));
}

TEST(CarState, PowerAndIndicatorsDriveTheAlarmSound) {
  StateOnClock c(true);
  VornCarState* s = c.state.get();
  VornCarSound* snd = c.sound.get();
  s->setPowerEnabled(true);
  // Power coming on brings the alarm sound in line with the indicators. None is lit here, so it is
  // asked to stop.
  EXPECT_EQ(std::vector<std::string>{"stop alarm"}, requests(snd));
  snd->clearRequests();
  s->setLight(VornCarState::INDICATOR_1, true);
  EXPECT_TRUE(snd->isSoundStatePlaying("alarm"));
  s->setPowerEnabled(true);  // again, with an indicator on: plays
  // One request comes from switching the indicator on and one from the repeated power call;
  // neither checks whether the sound is already playing.
  EXPECT_EQ((std::vector<std::string>{"state alarm", "state alarm"}), requests(snd));
  s->setPowerEnabled(false);
  // With a sound attached, losing power also puts the indicators out, unlike in the test above,
  // where the state has no sound and they stay lit.
  EXPECT_FALSE(s->getLight(VornCarState::INDICATOR_1));
  EXPECT_FALSE(snd->isSoundStatePlaying("alarm"));
  // Hazard lights need no power.
  snd->clearRequests();
  s->setLight(VornCarState::HAZARD, true);
  EXPECT_TRUE(snd->isSoundStatePlaying("alarm"));
}

TEST(CarState, WiperStatesStartAndStopTheirSounds) {
  struct Case {
    VornCarState::WiperState s;
    std::vector<std::string> asked;
  };
  // Each wiper state sends a request for both sounds, the slow one first, so the result does not
  // depend on the state before. An unknown value such as 7 is stored as it is and silences both.
  const Case cases[] = {
      {VornCarState::WIPERS_SLOW, {"state wipersSlow", "stop wipersFast"}},
      {VornCarState::WIPERS_FAST, {"stop wipersSlow", "state wipersFast"}},
      {VornCarState::WIPERS_OFF, {"stop wipersSlow", "stop wipersFast"}},
      {static_cast<VornCarState::WiperState>(7), {"stop wipersSlow", "stop wipersFast"}},
  };
  for (const Case& c : cases) {
    StateOnClock sc(true);
    sc.state->setWiperState(c.s);
    EXPECT_EQ(c.s, sc.state->getWiperState());
    EXPECT_EQ(c.asked, requests(sc.sound.get())) << c.s;
  }
  // The wiper state must also be kept when there is no sound to ask.
  osg::ref_ptr<VornCarState> silent = new VornCarState;
  silent->setWiperState(VornCarState::WIPERS_FAST);
  EXPECT_EQ(VornCarState::WIPERS_FAST, silent->getWiperState());
}

TEST(CarState, OilLampKeepsTheTimeItWasLastLit) {
  StateOnClock c;
  c.state->setMaslo(true);
  EXPECT_TRUE(c.state->isMasloOn());
  EXPECT_EQ(100.0, c.state->getMasloTime());
  c.t = 130.0;
  c.state->setMaslo(false);
  EXPECT_FALSE(c.state->isMasloOn());
  // Only switching on stores the time. Switching off at 130 leaves the 100 from before, and the
  // next switching on moves it to 130.
  EXPECT_EQ(100.0, c.state->getMasloTime());
  c.state->setMaslo(true);
  EXPECT_EQ(130.0, c.state->getMasloTime());
}

// Everything is first moved away from its default, so a value that reads as default after init()
// was really reset and one that does not was really kept.
TEST(CarState, InitResetsTheRunAndKeepsTheCar) {
  StateOnClock c(true);
  VornCarState* s = c.state.get();
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  s->addBackViewCamera(cam.get());
  s->setCarMode(VornCarState::USER_CAR);
  s->setCarType(VornCarState::BUS);
  s->setAutoGearBox(false);
  s->setStarted(true);
  s->setSafetyBeltState(true);
  s->setPowerEnabled(true);
  s->setStarterOn(true);
  s->setMaslo(true);
  s->setLight(VornCarState::INDICATOR_0, true);
  s->setLight(VornCarState::BRAKE_LIGHT, true);
  s->setShowFlashingLight(true);
  // 0.4 s is beyond one blink period, so the phase is on before the reset and the check for off
  // means something.
  s->updateLight(0.4);
  s->setHeadlight(VornCarState::HEADLIGHT_FULL);
  s->setWiperState(VornCarState::WIPERS_FAST);
  s->setGearNum(3);
  s->setDeviceSetGearNum(2);
  s->setHandBrake(5);
  s->setDisabledEngineReason(VornCarState::ENGINE_STALLED);
  s->setThrottle(0.5);
  s->setClutch(0.25);
  s->setBrake(0.75);
  s->setRpm(2500.0);
  s->setSpeed(12.0);
  s->setHornPressed(true);
  s->setSwitchedOn(false);
  s->setDistance2ToUserCar(99.0);

  s->init();
  EXPECT_FALSE(s->getLight(VornCarState::INDICATOR_0));
  EXPECT_FALSE(s->getLight(VornCarState::BRAKE_LIGHT));
  EXPECT_FALSE(s->isLightsOn());
  EXPECT_FALSE(s->isShowFlashingLight());
  EXPECT_EQ(VornCarState::HEADLIGHT_OFF, s->getHeadlight());
  EXPECT_EQ(VornCarState::WIPERS_OFF, s->getWiperState());
  EXPECT_EQ(0, s->getGearNum());
  EXPECT_EQ(0, s->getDeviceSetGearNum());
  EXPECT_EQ(0, s->getHandBrake());
  EXPECT_EQ(VornCarState::ENGINE_NOT_DISABLED, s->getDisabledEngineReason());
  // The five values set above are all positive, so a sum of zero cannot come from two leftovers
  // cancelling out.
  EXPECT_EQ(0.0, s->getThrottle() + s->getClutch() + s->getBrake() + s->getRpm() + s->getSpeed());
  EXPECT_EQ(0.0, s->getDistance2ToUserCar());
  EXPECT_FALSE(s->isHornPressed());
  EXPECT_FALSE(s->isParkingLight());
  // The oil lamp is out although the power stays on, so after init() the two no longer go together
  // as they do after setPowerEnabled().
  EXPECT_FALSE(s->isMasloOn());
  EXPECT_TRUE(s->getSwitchedOn());
  // Kept: the car's kind, gear box, engine, electrics, belt, starter, oil
  // lamp time, cameras and sound.
  EXPECT_EQ(VornCarState::USER_CAR, s->getCarMode());
  EXPECT_EQ(VornCarState::BUS, s->getCarType());
  EXPECT_FALSE(s->isAutoGearBox());
  EXPECT_TRUE(s->isStarted());
  EXPECT_TRUE(s->getSafetyBeltState());
  EXPECT_TRUE(s->isPowerEnabled());
  EXPECT_TRUE(s->isStarterOn());
  EXPECT_EQ(100.0, s->getMasloTime());
  EXPECT_EQ(1, s->getNumberOfCameras());
  EXPECT_EQ(c.sound.get(), s->getSound());

  s->setDisabledEngineReason(VornCarState::ENGINE_STOPPED_BY_EXAM);
  // A gear other than 0, to show that initStaticParams() leaves the driving values alone. It
  // resets the car's kind, gear box and engine, which init() keeps; the reason for a disabled
  // engine is reset by both.
  s->setGearNum(2);
  s->initStaticParams();
  EXPECT_EQ(VornCarState::COMP_CAR, s->getCarMode());
  EXPECT_EQ(VornCarState::CAR, s->getCarType());
  EXPECT_TRUE(s->isAutoGearBox());
  EXPECT_FALSE(s->isStarted());
  EXPECT_EQ(VornCarState::ENGINE_NOT_DISABLED, s->getDisabledEngineReason());
  EXPECT_EQ(2, s->getGearNum());
  EXPECT_TRUE(s->isPowerEnabled());
}

TEST(CarState, CopySharesTheSoundAndCopiesTheCameras) {
  StateOnClock c(true);
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  c.state->addBackViewCamera(cam.get());
  c.state->setRpm(900.0);
  // Taken before the copy is made, so the checks compare with the references already held and not
  // with a fixed number.
  const int refs = c.sound->referenceCount();
  osg::ref_ptr<VornCarState> copy = new VornCarState(*c.state);
  EXPECT_EQ(c.sound.get(), copy->getSound());
  EXPECT_EQ(refs + 1, c.sound->referenceCount());
  // The copy has its own list but refers to the same camera object. Indexes outside the list give
  // null.
  EXPECT_EQ(cam.get(), copy->getBackViewCamera(0));
  EXPECT_EQ(nullptr, copy->getBackViewCamera(1));
  EXPECT_EQ(nullptr, copy->getBackViewCamera(-1));
  EXPECT_EQ(900.0, copy->getRpm());
  // Setting the sound held already keeps one reference.
  copy->setSound(c.sound.get());
  EXPECT_EQ(refs + 1, c.sound->referenceCount());
}

// ---------------------------------------------------------------------------
// Cluster stream

namespace {

// A state with every streamed value set, on a fixed clock; ind0/ind1 pick
// the indicator variant (both: hazard lights, which need no power).
osg::ref_ptr<VornCarState> streamedState(bool power, bool ind0, bool ind1, VornCarState::CarMode mode) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  // The clock stands still, so a brake light switched on below stays inside its 0.1 s window
  // however late the state is written.
  s->setClock([] { return 5.0; });
  s->setCarMode(mode);
  // Power has to come before the lamps: without it a single indicator and the brake light are
  // ignored. A caller that wants indicators without power must therefore ask for both.
  s->setPowerEnabled(power);
  if (ind0 && ind1) {
    s->setLight(VornCarState::HAZARD, true);
  } else {
    s->setLight(VornCarState::INDICATOR_0, ind0);
    s->setLight(VornCarState::INDICATOR_1, ind1);
  }
  s->setLight(VornCarState::BRAKE_LIGHT, true);
  // Just past one period of 0.3 s, which leaves the blink phase on.
  s->updateLight(0.31);
  s->setDistance2ToUserCar(1234.5678901234567);
  s->setSwitchedOn(false);
  s->setWiperState(VornCarState::WIPERS_FAST);
  // The nearest double beyond -3. A stream that went through float anywhere would return -3 and
  // fail the exact comparison; the distance and the brake value work the same way.
  s->setSpeed(-3.0000000000000004);
  s->setRpm(1234.125);
  s->setGearNum(-1);
  s->setParkingLight(power);
  s->setThrottle(0.1);
  s->setClutch(1.0 / 3.0);
  s->setBrake(0.7000000000000001);
  return s;
}

}  // namespace

TEST(CarState, ClusterStreamHasFifteenValuesInItsOrder) {
  osg::ref_ptr<VornCarState> s = streamedState(true, true, false, VornCarState::USER_CAR);
  DataConverter dc;
  s->write(&dc);
  // 20 + 8 + 2 + 4 + 16 + 8 + 24 = 82 bytes. Values have no tags, so reader and writer must agree
  // on both order and width; only the switched-on flag takes two bytes.
  ASSERT_EQ(5u * 4 + 8 + 2 + 4 + 8 + 8 + 4 + 4 + 3 * 8, dc.size());
  DataConverter in;
  in.load(dc.bytes());
  EXPECT_EQ(1, in.read4());  // power
  EXPECT_EQ(1, in.read4());  // blink phase
  EXPECT_EQ(1, in.read4());  // indicator 0
  EXPECT_EQ(0, in.read4());  // indicator 1
  EXPECT_EQ(1, in.read4());  // brake light shown
  EXPECT_EQ(1234.5678901234567, in.read8());
  EXPECT_EQ(0, in.read2());  // switched on
  EXPECT_EQ(2, in.read4());  // wipers
  EXPECT_EQ(-3.0000000000000004, in.read8());
  EXPECT_EQ(1234.125, in.read8());
  EXPECT_EQ(-1, in.read4());
  EXPECT_EQ(1, in.read4());  // parking light
  EXPECT_EQ(0.1, in.read8());
  EXPECT_EQ(1.0 / 3.0, in.read8());
  EXPECT_EQ(0.7000000000000001, in.read8());
  // Nothing left and nothing read beyond the end: the reads above match the layout exactly.
  EXPECT_EQ(0u, in.remaining());
  EXPECT_FALSE(in.overrun());
}

TEST(CarState, ClusterStreamRoundTripsExactlyForEachVariant) {
  struct Variant {
    bool power, ind0, ind1;
    VornCarState::CarMode mode;
  };
  // The last row has hazard lights without power, the one case in which indicators are lit while
  // the brake light and parking light are off. The car mode has no place in the stream, so the
  // slave's mode is not compared.
  const Variant variants[] = {
      {true, false, false, VornCarState::USER_CAR}, {true, true, false, VornCarState::USER_CAR},
      {true, false, true, VornCarState::COMP_CAR},  {true, true, true, VornCarState::COMP_CAR},
      {false, true, true, VornCarState::USER_CAR},
  };
  for (const Variant& v : variants) {
    osg::ref_ptr<VornCarState> master = streamedState(v.power, v.ind0, v.ind1, v.mode);
    DataConverter out;
    master->write(&out);
    StateOnClock onClock(true);
    VornCarState* slave = onClock.state.get();
    VornCarSound* sound = onClock.sound.get();
    DataConverter in;
    in.load(out.bytes());
    slave->read(&in);
    EXPECT_EQ(0u, in.remaining());
    // Written again, the slave gives the master's bytes.
    DataConverter again;
    slave->write(&again);
    // Equal bytes also cover the blink phase and the brake light, which the getters below leave
    // out. The slave's clock does not move between reading and writing, so its brake light is
    // still inside the window.
    EXPECT_EQ(out.bytes(), again.bytes()) << v.ind0 << v.ind1 << v.power;
    EXPECT_EQ(master->getLight(VornCarState::INDICATOR_0), slave->getLight(VornCarState::INDICATOR_0));
    EXPECT_EQ(master->getLight(VornCarState::INDICATOR_1), slave->getLight(VornCarState::INDICATOR_1));
    EXPECT_EQ(v.power, slave->isPowerEnabled());
    EXPECT_EQ(master->getWiperState(), slave->getWiperState());
    EXPECT_EQ(master->getSpeed(), slave->getSpeed());
    EXPECT_EQ(master->getRpm(), slave->getRpm());
    EXPECT_EQ(master->getGearNum(), slave->getGearNum());
    EXPECT_EQ(master->getThrottle(), slave->getThrottle());
    EXPECT_EQ(master->getClutch(), slave->getClutch());
    EXPECT_EQ(master->getBrake(), slave->getBrake());
    EXPECT_EQ(master->getDistance2ToUserCar(), slave->getDistance2ToUserCar());
    EXPECT_EQ(master->getSwitchedOn(), slave->getSwitchedOn());
    EXPECT_EQ(master->isParkingLight(), slave->isParkingLight());
    // Wipers come without their sounds.
    for (const std::string& r : sound->getRequests()) EXPECT_EQ(std::string::npos, r.find("wipers"));
  }
}

TEST(CarState, ClusterReadAppliesTheIndicatorsOnEveryRead) {
  osg::ref_ptr<VornCarState> master = streamedState(true, true, false, VornCarState::COMP_CAR);
  DataConverter out;
  master->write(&out);
  StateOnClock slave(true);
  // The same bytes are read twice. The second read finds the indicators already as wanted and
  // still switches them, giving three requests again.
  for (int i = 0; i < 2; ++i) {
    DataConverter in;
    in.load(out.bytes());
    slave.state->read(&in);
  }
  // Per read: indicator 0 on, indicator 1 off, brake light on.
  EXPECT_EQ(std::vector<std::string>(6, "state alarm"), requests(slave.sound.get()));
}

TEST(CarState, ShortClusterStreamReadsZerosWithoutRunningOff) {
  DataConverter in;
  // The first four bytes hold the power flag. The two left over are too few for the next four-byte
  // value, so that value and those after it read as zero.
  const char bytes[6] = {1, 0, 0, 0, 1, 0};
  in.load(bytes, sizeof bytes);
  osg::ref_ptr<VornCarState> s = new VornCarState;
  // Captured and dropped so that messages from the short read stay out of the test output.
  testing::internal::CaptureStderr();
  s->read(&in);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(in.overrun());
  EXPECT_TRUE(s->isPowerEnabled());
  EXPECT_EQ(0.0, s->getSpeed());
}

// ---------------------------------------------------------------------------
// Record stream

namespace {

struct RecordReader {
  // Works on its own copy of the frame's bytes. There is no length check, so a caller has to
  // confirm the frame's size before reading.
  explicit RecordReader(const FrameState* f) : bytes(f->bytes()) {}
  std::int32_t i() {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + pos, 4);
    pos += 4;
    return v;
  }
  double d() {
    double v;
    // Copied byte by byte because a double need not be aligned here: the first one follows a
    // four-byte integer and starts at offset 4.
    std::memcpy(&v, bytes.data() + pos, 8);
    pos += 8;
    return v;
  }
  std::vector<std::uint8_t> bytes;
  size_t pos = 0;
};

}  // namespace

TEST_F(RecorderTest, CarStateRecordHasNineValuesAndReplaysExactly) {
  struct Variant {
    bool ind0, ind1;
    VornCarState::CarMode mode;
  };
  const Variant variants[] = {{true, false, VornCarState::USER_CAR},
                              {false, true, VornCarState::COMP_CAR},
                              {true, true, VornCarState::COMP_CAR},
                              {false, false, VornCarState::USER_CAR}};
  for (const Variant& v : variants) {
    // Each variant records into a fresh recorder, and r is fetched again afterwards, so the frame
    // count below belongs to this variant alone.
    fresh();
    StateRecorder* r = rec();
    osg::ref_ptr<VornCarState> car = streamedState(true, v.ind0, v.ind1, v.mode);
    car->setHeadlight(VornCarState::HEADLIGHT_FULL);
    recordTwoFrames([&] { car->record(); });
    ASSERT_EQ(2u, r->getManualFrames().size());
    const FrameState* f = r->getManualFrames().front().get();
    // 44 bytes for nine values, checked before RecordReader walks over them. The doubles come
    // second and third, and then six integers follow.
    ASSERT_EQ(4 + 8 + 8 + 6 * 4, f->written);
    RecordReader rd(f);
    EXPECT_EQ(1, rd.i());
    EXPECT_EQ(1234.125, rd.d());
    EXPECT_EQ(-3.0000000000000004, rd.d());
    EXPECT_EQ(1, rd.i());  // blink phase
    EXPECT_EQ(v.ind0 ? 1 : 0, rd.i());
    EXPECT_EQ(v.ind1 ? 1 : 0, rd.i());
    EXPECT_EQ(1, rd.i());  // brake light shown
    EXPECT_EQ(1, rd.i());  // parking light
    // Full headlights were set in every variant, but a user car records 0 in their place.
    EXPECT_EQ(v.mode == VornCarState::USER_CAR ? 0 : 2, rd.i());

    // The replayed car takes the values; a user car keeps its headlight.
    StateOnClock onClock;
    VornCarState* replayed = onClock.state.get();
    // The mode is not part of the record, so it must be set before replay(), which uses it to
    // decide whether the headlight is taken over.
    replayed->setCarMode(v.mode);
    // Dipped is neither the recorded full light nor off, so the check at the end tells a kept
    // headlight from a replayed one.
    replayed->setHeadlight(VornCarState::HEADLIGHT_DIPPED);
    r->startManualReplay();
    r->startFrame(2.5);
    replayed->replay();
    EXPECT_TRUE(replayed->isPowerEnabled());
    EXPECT_EQ(1234.125, replayed->getRpm());
    EXPECT_EQ(-3.0000000000000004, replayed->getSpeed());
    EXPECT_TRUE(replayed->isLightsOn());
    EXPECT_EQ(v.ind0, replayed->getLight(VornCarState::INDICATOR_0));
    EXPECT_EQ(v.ind1, replayed->getLight(VornCarState::INDICATOR_1));
    EXPECT_TRUE(replayed->getLight(VornCarState::BRAKE_LIGHT));
    EXPECT_TRUE(replayed->isParkingLight());
    EXPECT_EQ(v.mode == VornCarState::USER_CAR ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_FULL,
              replayed->getHeadlight());
  }
}

// Replay compares before it switches, while reading the cluster stream switches every time.
TEST_F(RecorderTest, ReplayedIndicatorsEqualToTheCurrentOnesLeaveTheAlarmAlone) {
  StateRecorder* r = rec();
  osg::ref_ptr<VornCarState> car = streamedState(true, false, true, VornCarState::COMP_CAR);
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  car->record();
  r->startFrame(1.0);
  r->stopManualRecord();

  StateOnClock replayed(true);
  // Power and indicator are brought to the recorded values first, and their requests are then
  // cleared, so the list shows only what replay() itself caused.
  replayed.state->setPowerEnabled(true);
  replayed.state->setLight(VornCarState::INDICATOR_1, true);
  replayed.sound->clearRequests();
  r->startManualReplay();
  r->startFrame(1.0);
  replayed.state->replay();
  // Only the brake light is switched (which reports the indicators' sound).
  EXPECT_EQ(std::vector<std::string>{"state alarm"}, requests(replayed.sound.get()));
}
