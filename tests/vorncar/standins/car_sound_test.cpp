/*
 * Drives a car's sound object through its slots, starter, engine loop, impacts, crashes and
 * distance check, and reads the results back from the sound states and the request list. The
 * fixture installs a clock that stands still until a test adds to it, so each timing rule is
 * checked by moving the clock and calling the play method again. Most tests begin with filled(),
 * which fills the slots before init() builds the sounds from them. The last test needs no sound
 * manager and covers the driver base class and the virtual call that delivers jolts.
 */
#include <sound/VornSound.h>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>
#include <gtest/gtest.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornDriver.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// A cabin driver that keeps the jolts it was sent.
class SoundJoltDriver : public VornUserDriver {
 public:
  // Keeps the jolts in call order, so a test can check both how many arrived and what each one
  // carried.
  void bump(int side, double from, double to) override { jolts.push_back({side, from, to}); }
  struct Jolt {
    int side;
    double from, to;
  };
  std::vector<Jolt> jolts;
};

}  // namespace

// A sound with every slot filled by the one-second tone, on the silent
// sound manager whose clock the test moves.
class CarSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KVO_NO_AUDIO", "1", 1);
    // Each test starts at 100 s whatever the test before it added to the shared clock; the value
    // is set before the manager can read it.
    clock = 100.0;
    osgAudio::SoundManager::instance()->setClockForTest([] { return clock; });
    osgAudio::SoundManager::instance()->init(128, 343.0f, false);
  }
  void TearDown() override {
    // The manager is a singleton and outlives the fixture, so the test clock is taken out again
    // after the shutdown.
    osgAudio::SoundManager::instance()->shutdown();
    osgAudio::SoundManager::instance()->setClockForTest(nullptr);
  }
  // The lengths are numbers handed over with the file, not read from it: the tone lasts one
  // second, yet the middle impact counts as 1.218 s and the crashes as 0.5, 1.5, 2.5 and 3.5 s.
  // The timing tests rely on these figures. Slots have to be filled before init(), which makes
  // sounds only for those that hold a file.
  static osg::ref_ptr<VornCarSound> filled(int number = 7) {
    osg::ref_ptr<VornCarSound> s = new VornCarSound(number, 2.f);
    s->setStarter(toneFile(), 0.7f);
    s->setRpm(toneFile(), 1.247f);
    s->setBackGear(toneFile(), 0.776f);
    s->setUdarHigh(toneFile(), 1.99f);
    s->setUdarMid(toneFile(), 1.218f);
    s->setUdarLow(toneFile(), 0.87f);
    for (int i = 0; i < 4; ++i) s->addCrash(toneFile(), 0.5f + i);
    s->init();
    return s;
  }
  // Static so that the clock lambda in SetUp() can read it without a capture.
  static double clock;
};
double CarSoundTest::clock = 0.0;

TEST_F(CarSoundTest, SlotsAndInit) {
  osg::ref_ptr<VornCarSound> s = new VornCarSound(3, 2.f);
  s->setStarter("a.wav", 0.5f);
  s->setStarter("b.wav", 0.7f);  // the second call wins
  EXPECT_EQ("b.wav", s->getStarter().file);
  // The length comes in as a float and is compared as a double. 0.7f widens to about 0.69999999,
  // so a plain 0.7 here would not match.
  EXPECT_DOUBLE_EQ(static_cast<double>(0.7f), s->getStarter().length);
  s->setPkr38("tukSound/pkrSound/fin_no_belt(38).wav", 5.25f);
  s->setKmz16("tukSound/kmzSound/13-exersize_BAD_hit.wav", 6.247f);
  s->setTts10("t.wav", 1.332f);
  EXPECT_EQ("tukSound/pkrSound/fin_no_belt(38).wav", s->getPkr(38).file);
  EXPECT_EQ("tukSound/kmzSound/13-exersize_BAD_hit.wav", s->getKmz(16).file);
  EXPECT_EQ("t.wav", s->getTts(10).file);
  // A number that was never set answers with an empty slot instead of failing.
  EXPECT_EQ("", s->getPkr(39).file);
  for (int i = 0; i < 4; ++i) s->addCrash("c" + std::to_string(i) + ".wav", 1.f);
  ASSERT_EQ(4u, s->getCrashes().size());
  EXPECT_EQ("c3.wav", s->getCrashes()[3].file);
  // Empty slots get no sound.
  osg::ref_ptr<VornCarSound> empty = new VornCarSound(4, 2.f);
  empty->init();
  EXPECT_EQ(0u, empty->getNumChildren());
  EXPECT_EQ(nullptr, empty->getEngineState());
  empty->playStarter();
  // Without a starter sound no starter phase may begin, since that phase keeps the engine loop
  // from starting.
  EXPECT_FALSE(empty->isStarting());

  osg::ref_ptr<VornCarSound> f = filled(7);
  // starter, engine, back gear and three impacts hang under the car; the
  // crashes are placed where they happen.
  EXPECT_EQ(6u, f->getNumChildren());
  EXPECT_EQ("starter7", f->getStarterState()->getName());
  EXPECT_EQ("rpm7", f->getEngineState()->getName());
  EXPECT_EQ("crash 2 7", f->getCrashState(2)->getName());
  // Crashes have their own gain of 10; the 2 given to the constructor does not apply to them.
  EXPECT_FLOAT_EQ(10.f, f->getCrashState(2)->getGain());
  EXPECT_EQ("backGear7", f->getBackGearState()->getName());
  // The back gear sound already runs after init(), while the impacts wait for playUdar().
  EXPECT_TRUE(f->getBackGearState()->isPlaying());
  EXPECT_FLOAT_EQ(0.5f, f->getBackGearState()->getReferenceDistance());
  EXPECT_EQ("udarLow7", f->getUdarState(VornCarSound::UDAR_LOW)->getName());
  EXPECT_FALSE(f->getUdarState(VornCarSound::UDAR_LOW)->isPlaying());
}

TEST_F(CarSoundTest, NamedStatesCarryTheCarNumber) {
  // Both cars register the same names and the same file. The car number appended to the state name
  // keeps "brake1" and "brake2" apart, so playing one leaves the other silent.
  osg::ref_ptr<VornCarSound> a = new VornCarSound(1, 2.f);
  osg::ref_ptr<VornCarSound> b = new VornCarSound(2, 2.f);
  for (VornCarSound* s : {a.get(), b.get()}) {
    s->addSoundState("brake", toneFile());
    s->addSoundEvent("horn", toneFile(), 0.5);
  }
  EXPECT_EQ("brake1", a->getSoundState("brake")->getSoundState()->getName());
  EXPECT_EQ(nullptr, a->getSoundState("horn"));  // an event, not a state
  ASSERT_NE(nullptr, a->getSoundEvent("horn"));
  EXPECT_EQ(0.5f, a->getSoundEvent("horn")->getPeriod());
  // Event names are matched with their case.
  EXPECT_EQ(nullptr, a->getSoundEvent("Horn"));
  EXPECT_FLOAT_EQ(2.f, a->getSoundState("brake")->getSoundState()->getGain());

  a->playSoundState("brake", true);
  EXPECT_TRUE(a->isSoundStatePlaying("brake"));
  EXPECT_FALSE(b->isSoundStatePlaying("brake"));  // its own state
  clock += 5.0;
  // Five seconds is far beyond the one-second tone, so only a looping state can still be playing.
  EXPECT_TRUE(a->isSoundStatePlaying("brake"));
  a->stopSoundState("brake");
  EXPECT_FALSE(a->isSoundStatePlaying("brake"));
  // Names without an entry play nothing and never read as playing.
  a->playSoundState("turn", 0.5, true);
  EXPECT_FALSE(a->isSoundStatePlaying("turn"));
  a->playSoundEvent("pff");
  a->playPeriodSoundEvent("horn");
  a->playPkr(13);
  a->playKmz(16);
  // The list holds what was asked for, not what was heard: "turn", "pff" and the two numbered
  // sounds have no entry and are logged all the same. A periodic event is logged just like a
  // single one, and the isSoundStatePlaying() queries leave no trace.
  EXPECT_EQ((std::vector<std::string>{"state brake", "stop brake", "state turn", "event pff", "event horn", "pkr 13",
                                      "kmz 16"}),
            a->getRequests());
}

TEST_F(CarSoundTest, RequestListKeepsTheLatest) {
  osg::ref_ptr<VornCarSound> s = new VornCarSound(0, 2.f);
  // Ten requests more than the limit, so the oldest must go. The last one has index kMaxRequests +
  // 9, which gives the number expected at the back of the list.
  for (size_t i = 0; i < VornCarSound::kMaxRequests + 10; ++i) s->playPkr(static_cast<int>(i % 39));
  EXPECT_LE(s->getRequests().size(), VornCarSound::kMaxRequests);
  EXPECT_EQ("pkr " + std::to_string((VornCarSound::kMaxRequests + 9) % 39), s->getRequests().back());
}

// The starter lasts 0.7 s in filled(). The second call at 100.5 restarts the phase, so 101.1 is
// still inside it (0.6 s) and 101.21 is past it (0.71 s).
TEST_F(CarSoundTest, StarterPhaseHoldsTheEngineBack) {
  osg::ref_ptr<VornCarSound> s = filled();
  osg::ref_ptr<VornCarState> state = new VornCarState;
  s->playStarter();
  EXPECT_TRUE(s->getStarterState()->isPlaying());
  clock += 0.5;
  s->playStarter();  // again: the phase starts afresh
  clock += 0.6;      // 1.1 s after the first call, 0.6 after the second
  s->playGearSound(state.get(), 0.0, 0.0, 800.0, 1, 5, 0.016, 1);
  EXPECT_TRUE(s->isStarting());
  EXPECT_FALSE(s->getEngine()->isPlaying());
  clock += 0.11;
  const float gain = s->getEngineState()->getGain();
  // Full throttle would give a target of 2 * (1.0 + 0.5) = 3, so a gain step taken in this frame
  // would show in the comparison below.
  s->playGearSound(state.get(), 1.0, 0.0, 800.0, 1, 5, 0.016, 1);
  EXPECT_FALSE(s->isStarting());
  EXPECT_TRUE(s->getEngine()->isPlaying());
  EXPECT_EQ(gain, s->getEngineState()->getGain());  // that frame only starts the loop
}

TEST_F(CarSoundTest, GainStepsAndFading) {
  struct Case {
    const char* name;
    float gain;
    double throttle;
    int gear, place;
    double dt;
    float expected;
  };
  // Target 2 * (throttle + 0.5), in top gear times 0.2 in the city (0.6
  // on a landscape); one step is 0.02 per 16 ms.
  const Case cases[] = {
      {"rises one step", 0.5f, 0.5, 3, 1, 0.016, 0.52f},
      {"step grows with the frame", 0.5f, 0.5, 3, 1, 0.032, 0.54f},
      {"falls one step", 1.5f, 0.0, 3, 1, 0.016, 1.48f},
      {"within one step it stays", 0.995f, 0.0, 3, 1, 0.016, 0.995f},
      {"top gear in the city", 0.5f, 0.5, 5, 1, 0.016, 0.48f},
      {"top gear on a landscape", 1.19f, 0.5, 5, 2, 0.016, 1.19f},
      {"top gear on a landscape falls", 1.5f, 0.5, 5, 2, 0.016, 1.48f},
  };
  osg::ref_ptr<VornCarState> state = new VornCarState;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sound for each row, because the gain moves step by step from its previous value and
    // would carry over.
    osg::ref_ptr<VornCarSound> s = filled();
    s->getEngineState()->setGain(c.gain);
    // The target is approached, not set: 0.5 with target 2 gives 0.52 after 16 ms and 0.54 after
    // 32 ms. In top gear in the city the target is 2 * 1.0 * 0.2 = 0.4, so the same 0.5 falls to
    // 0.48.
    s->playGearSound(state.get(), c.throttle, 0.0, 1000.0, c.gear, 5, c.dt, c.place);
    EXPECT_NEAR(c.expected, s->getEngineState()->getGain(), 1e-6);
  }
  // Engine off: down toward 0.05, stopped once below 0.1.
  osg::ref_ptr<VornCarSound> s = filled();
  s->startGearSound();
  s->getEngineState()->setGain(0.13f);
  s->playGearSoundFalling(0.016, 0);
  EXPECT_NEAR(0.11f, s->getEngineState()->getGain(), 1e-6);
  EXPECT_TRUE(s->getEngine()->isPlaying());
  // The second step takes 0.11 to 0.09, which is below 0.1, so the loop stops before it reaches
  // 0.05.
  s->playGearSoundFalling(0.016, 0);
  EXPECT_FALSE(s->getEngine()->isPlaying());
  s->getEngineState()->setGain(1.f);
  s->playGearSoundFalling(0.016, 0);  // not playing: untouched
  EXPECT_EQ(1.f, s->getEngineState()->getGain());
}

TEST_F(CarSoundTest, PitchFollowsRpmGearAndSpeed) {
  struct Case {
    const char* name;
    bool automatic;
    double speed, rpm;
    int gear, place;
    double pitch;
  };
  // On a landscape the rpm term is (rpm - 1000) / 1600, so 2000 rpm adds 0.625. At 800 rpm the
  // pitch stays at 1.0: neither a negative rpm term nor the gear term of 0.2 is applied. Reverse
  // gets the rpm term alone. In the city a manual box at speed 20 adds 20 / 50 = 0.4 in third but
  // nothing in neutral.
  const Case cases[] = {
      {"city, automatic", true, 20.0, 3000.0, 3, 1, 1.8},
      {"city, manual adds speed / 50 in third", false, 20.0, 3000.0, 3, 1, 1.8 + 0.4},
      {"city, manual, neutral", false, 20.0, 3000.0, 0, 1, 1.8},
      {"landscape, 1000 rpm, manual first", false, 15.0, 1000.0, 1, 2, 1.0 + 0.5},
      {"landscape, idle, automatic", true, 15.0, 800.0, 2, 2, 1.0},
      {"landscape, automatic gear term", true, 15.0, 2000.0, 2, 2, 1.0 + 1000.0 / 1600.0 + 0.2},
      {"landscape, manual fifth", false, 35.0, 2000.0, 5, 2, 1.0 + 1000.0 / 1600.0 + 0.5},
      {"landscape, reverse", true, 5.0, 2000.0, -1, 2, 1.0 + 1000.0 / 1600.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osg::ref_ptr<VornCarState> state = new VornCarState;
    state->setAutoGearBox(c.automatic);
    osg::ref_ptr<VornCarSound> s = filled();
    // One call brings the pitch to its value, unlike the gain, which needs many frames.
    s->playGearSound(state.get(), 0.5, c.speed, c.rpm, c.gear, 5, 0.016, c.place);
    EXPECT_NEAR(c.pitch, s->getEngineState()->getPitch(), 1e-5);
  }
}

TEST_F(CarSoundTest, ImpactsAndCrashesBlockRepeats) {
  osg::ref_ptr<VornCarSound> s = filled();
  osgAudio::SoundState* mid = s->getUdarState(VornCarSound::UDAR_MID);
  osgAudio::SoundState* low = s->getUdarState(VornCarSound::UDAR_LOW);
  s->playUdar(VornCarSound::UDAR_MID);  // 1.218 s
  EXPECT_TRUE(mid->isPlaying());
  // Stopped by hand so that a later isPlaying() can only come from a new start.
  mid->setPlay(false);
  clock += 1.2;
  s->playUdar(VornCarSound::UDAR_LOW);  // any type waits
  s->playUdar(VornCarSound::UDAR_MID);
  EXPECT_FALSE(low->isPlaying());
  EXPECT_FALSE(mid->isPlaying());
  clock += 0.1;
  // 1.3 s after the middle impact its 1.218 s are over. The refused calls at 1.2 s did not prolong
  // the wait, whereas refused crashes do.
  s->playUdar(VornCarSound::UDAR_LOW);
  EXPECT_TRUE(low->isPlaying());

  // A contact reported every frame sounds once; the next crash needs a
  // pause longer than the crash's length (0.5 s for crash 0).
  osgAudio::SoundState* c0 = s->getCrashState(0);
  s->playCrash(osg::Vec3f(1, 2, 3), 0);
  EXPECT_TRUE(c0->isPlaying());
  EXPECT_EQ(osg::Vec3(1, 2, 3), c0->getPosition());
  c0->setPlay(false);
  // These 120 frames last 1.92 s, well over the 0.5 s of crash 0, yet nothing plays: each call
  // comes 0.016 s after the one before and starts the pause again.
  for (int frame = 0; frame < 120; ++frame) {
    clock += 0.016;
    s->playCrash(osg::Vec3f(), 0);
  }
  EXPECT_FALSE(c0->isPlaying());
  clock += 0.6;
  s->playCrash(osg::Vec3f(), 0);
  EXPECT_TRUE(c0->isPlaying());
  // Indexes outside the list do nothing.
  s->playCrash(osg::Vec3f(), 4);
  s->playCrash(osg::Vec3f(), -1);
  // Without all three impact sounds no impact plays.
  osg::ref_ptr<VornCarSound> partial = new VornCarSound(9, 2.f);
  partial->setUdarHigh(toneFile(), 1.f);
  partial->init();
  partial->playUdar(VornCarSound::UDAR_HIGH);
  // The state exists, so it is playUdar() that refuses, not a missing sound.
  EXPECT_FALSE(partial->getUdarState(VornCarSound::UDAR_HIGH)->isPlaying());
}

TEST_F(CarSoundTest, EngineHeardOnlyNearTheUser) {
  struct Case {
    bool playingBefore;
    float distance;
    bool playingAfter;
  };
  // The loop starts at 9.9 and stops at 15.1, and at 12 it keeps whatever it was doing. This gap
  // prevents a car hovering around one limit from switching its engine sound on and off.
  const Case cases[] = {
      {false, 9.9f, true}, {true, 15.1f, false}, {false, 12.f, false}, {true, 12.f, true}, {true, 5.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    osg::ref_ptr<VornCarSound> s = filled();
    if (c.playingBefore) s->startGearSound();
    s->checkVicinityWithUser(osg::Vec3f(c.distance, 0, 0), osg::Vec3f(0, 0, 0));
    EXPECT_EQ(c.playingAfter, s->getEngine()->isPlaying());
  }
}

TEST(UserDriver, BaseAnswersAndJolts) {
  osg::ref_ptr<VornUserDriver> base = new VornUserDriver;
  EXPECT_TRUE(base->isEnabled());
  EXPECT_EQ(nullptr, base->getCurrentSegment());
  EXPECT_EQ(nullptr, base->getNextSegment());
  EXPECT_TRUE(base->getCurrentOrder());
  EXPECT_EQ(0, base->getCurrentLane());
  EXPECT_TRUE(base->isTurning());
  base->bump(1, 0.0, 0.1);
  base->setEnabled(false);
  EXPECT_FALSE(base->isEnabled());

  osg::ref_ptr<SoundJoltDriver> cabin = new SoundJoltDriver;
  // Called through the base pointer, so the jolt reaches the cabin driver only if bump() is
  // virtual.
  VornUserDriver* asUser = cabin.get();
  asUser->bump(0, 0.0, 0.1);
  ASSERT_EQ(1u, cabin->jolts.size());
  EXPECT_EQ(0, cabin->jolts[0].side);
  EXPECT_EQ(0.1, cabin->jolts[0].to);
}
