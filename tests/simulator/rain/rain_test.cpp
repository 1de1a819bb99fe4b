// The rain handler on a test clock, without a graphics context: the glasses
// by wetness and wipers, the schedule, the strength and the thunder, the
// stream between a master and a slave, the drops and the splashes.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Switch>
#include <osgAudio/SoundManager.h>
#include <osgDB/WriteFile>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cluster/DataConverter.h>
#include <kvo/rand15.h>
#include <vorncar/GlobalCarSimState.h>
#include "no_actions.h"
#include "rain/RainHandler.h"
#include "shell_fixture.h"
#include "sim_test_util.h"
#include "test_clock.h"
#include "wave_match.h"

namespace {

using kvotest::TestClock;

// The switch entry that is on, -1 for none, -2 for more than one.
int shownEntry(const osg::Switch* sw) {
  int on = -1;
  // A second entry that is on turns the result to -2, and it stays there, because anything other
  // than -1 gives -2 again. Entries 0 and 3 both on give 0, then -2.
  for (unsigned i = 0; i < sw->getNumChildren(); ++i)
    if (sw->getValue(i)) on = on == -1 ? static_cast<int>(i) : -2;
  return on;
}

// A 16-bit mono wav of a second of quiet noise.
void writeWav(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<std::int16_t> noise(22050);
  // The samples run from 0 to 1999, low against the 32767 a 16-bit sample can hold. 22050 of them
  // at 22050 Hz make the one second.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::int16_t>((i * 7919u) % 2000u);
  kvotest::writeText(path, kvotest::pcmWave(22050, noise));
}

// One process's user car with its glasses and wipers, and its handler.
struct Process {
  // The clock is held by reference and read again by the handler through the ticks function, so it
  // must outlive the process. Two processes built on one clock share its time, which is how a
  // master and a slave run side by side in one test.
  Process(TestClock& c, rain::Role role, bool night = false) : clock(c) {
    car = shelltest::makeTestCar();
    glasses = new osg::Switch;
    // Four entries, all off at the start, so an entry found on later was put on by the handler.
    for (int i = 0; i < 4; ++i) glasses->addChild(new osg::Group, false);
    car.shell->setGlasses(glasses.get());
    car.shell->setWipers(new osg::Group);
    RainSettings s;
    s.role = role;
    s.night = night;
    s.ticks = [&c] { return c.now; };
    handler = new RainHandler(parent.get(), car.shell.get(), s);
  }
  // Builds a bare event with just a type and a key and hands it straight to the handler, as no
  // viewer runs here. The result is the handler's own answer, true if it claims the event for
  // itself.
  bool send(osgGA::GUIEventAdapter::EventType type, int key = 0) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(type);
    ea->setKey(key);
    kvotest::NoActions aa;
    return handler->handle(*ea, aa);
  }
  void frame() { send(osgGA::GUIEventAdapter::FRAME); }
  // Frames at 60 Hz for the given time, the drops animated in each.
  void run(double seconds) {
    // Rounds to whole frames: 4.9 s are 294 frames, 0.1 s are 6. A limit in time can therefore be
    // met up to a frame late, and the tests leave some frames on both sides of it.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) {
      clock.advance(1.0 / 60);
      // The clock moves first, so the drops and the handler see the same new time in one frame.
      animateDrops();
      frame();
    }
  }
  void animateDrops() {
    osg::Node* drops = handler->getState()->rainDropMarker.get();
    // There is nothing to animate while the rain is off, or in a role that builds no drops.
    if (!drops || !drops->getUpdateCallback()) return;
    // Stands in for the update traversal of a viewer: the callback is called by hand, and
    // TRAVERSE_NONE keeps it from going on into the children.
    osg::NodeVisitor nv(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_NONE);
    (*dynamic_cast<osg::NodeCallback*>(drops->getUpdateCallback()))(drops, &nv);
  }
  int glass() const { return shownEntry(glasses.get()); }
  osg::Switch* dropSwitch() const {
    // The marker that rides on the car is the parent; the switch with the drop frames is its first
    // child. Without rain there is no marker and the result is null.
    osg::Group* drops = handler->getState()->rainDropMarker.get();
    return drops ? dynamic_cast<osg::Switch*>(drops->getChild(0)) : nullptr;
  }

  TestClock& clock;
  osg::ref_ptr<osg::Group> parent = new osg::Group;
  shelltest::TestCar car;
  osg::ref_ptr<osg::Switch> glasses;
  osg::ref_ptr<RainHandler> handler;
};

// Gives each test its own clock, car state and drop models, in the folder that WorkFolder
// provides. The base class is set up first and torn down last, since the models are written to
// relative paths in between.
class Rain : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    simtest::WorkFolder::SetUp();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
    for (const char* time : {"day", "night"})
      for (int i = 1; i <= 16; ++i) {
        // An empty group with a telling name is enough for a model. The name, "day1" to "night16",
        // survives the file, so a test can see which model was loaded into which place.
        osg::ref_ptr<osg::Group> model = new osg::Group;
        model->setName(std::string(time) + std::to_string(i));
        const std::string dir = std::string("_kvo_data/_tukrain/") + time;
        std::filesystem::create_directories(dir);
        osgDB::writeNodeFile(*model, dir + "/tukrain" + std::to_string(i) + ".ive");
      }
  }
  void TearDown() override {
    GlobalCarSimState::setInstanceForTest(nullptr);
    simtest::WorkFolder::TearDown();
  }
  TestClock clock;
};

// The expected entry is the wetness less one, plus two if the wipers run in either speed: wetness
// 2 with wiper 1 gives 2 - 1 + 2 = 3. Wetness 0 and the unknown wetness 3 give -1, no glass at
// all.
TEST(RainGlasses, EntryByWetnessAndWipers) {
  const struct {
    int wetness, wiper, entry;
  } rows[] = {{0, 0, -1}, {0, 2, -1}, {1, 0, 0}, {2, 0, 1}, {1, 1, 2}, {1, 2, 2}, {2, 1, 3}, {2, 2, 3}, {3, 0, -1}};
  auto car = shelltest::makeTestCar();
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.wetness) + " " + std::to_string(r.wiper));
    EXPECT_EQ(r.entry, rain::glassesEntry(r.wetness, r.wiper));
    // Whatever switch the body holds: four entries, two, or none.
    for (unsigned n : {4u, 2u, 0u}) {
      // All entries start on, so showGlasses must also turn the others off; leaving them would
      // make shownEntry return -2.
      osg::ref_ptr<osg::Switch> sw = new osg::Switch;
      for (unsigned i = 0; i < n; ++i) sw->addChild(new osg::Group, true);
      car.shell->setGlasses(n ? sw.get() : nullptr);
      rain::showGlasses(car.shell.get(), r.wetness, r.wiper);
      if (n) {
        // An entry beyond the end of a short switch shows nothing: with two entries, entry 3
        // leaves both off.
        EXPECT_EQ(r.entry < static_cast<int>(n) ? r.entry : -1, shownEntry(sw.get()));
      }
    }
  }
  // A missing shell must be tolerated just like a shell without glasses; the call merely has to
  // return.
  rain::showGlasses(nullptr, 1, 0);
}

// The same course is run with the wipers off and on, which moves the expected entries from 0 and 1
// to 2 and 3. The wipers are settled before the rain starts, so their own delay cannot be mistaken
// for that of the heavy glass.
TEST_F(Rain, GlassesLightAtOnceHeavyAfterFiveSecondsDryWhenStopped) {
  for (int wiper : {0, 1}) {
    SCOPED_TRACE(wiper);
    Process p(clock, rain::Role::Leader);
    p.car.state()->setWiperState(static_cast<VornCarState::WiperState>(wiper));
    p.run(0.5);  // past the first ten frames: the wipers are taken
    p.run(1.0);  // and shown after their delay
    EXPECT_EQ(wiper, p.handler->getWiperMode());
    EXPECT_EQ(-1, p.glass());
    p.handler->attachRainToCar();
    EXPECT_TRUE(p.handler->isRainOn());
    EXPECT_EQ(1, p.handler->getWetness());
    EXPECT_EQ(wiper ? 2 : 0, p.glass());
    // 4.9 s and then 0.2 s more put one look before the five seconds and one after them, at 5.1 s.
    p.run(4.9);
    EXPECT_EQ(wiper ? 2 : 0, p.glass());
    p.run(0.2);
    EXPECT_EQ(2, p.handler->getWetness());
    EXPECT_EQ(wiper ? 3 : 1, p.glass());
    p.handler->detachRainFromCar();
    EXPECT_FALSE(p.handler->isRainOn());
    EXPECT_EQ(0, p.handler->getWetness());
    EXPECT_EQ(-1, p.glass());
    // a stop before the heavy glass cancels it
    p.handler->attachRainToCar();
    p.run(1);
    p.handler->detachRainFromCar();
    // The six seconds run past the moment at which the heavy glass of the stopped rain would have
    // been due, 5 s after the attach.
    p.run(6);
    EXPECT_EQ(-1, p.glass());
  }
}

TEST_F(Rain, WiperChangesShowAfterTheirDelays) {
  const struct {
    VornCarState::WiperState from, to;
    double delay;
    int before, after;
  } rows[] = {
      {VornCarState::WIPERS_OFF, VornCarState::WIPERS_SLOW, 0.8, 1, 3},
      {VornCarState::WIPERS_OFF, VornCarState::WIPERS_FAST, 0.7, 1, 3},
      {VornCarState::WIPERS_SLOW, VornCarState::WIPERS_OFF, 3.0, 3, 1},
      {VornCarState::WIPERS_FAST, VornCarState::WIPERS_OFF, 3.0, 3, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to));
    Process p(clock, rain::Role::Leader);
    p.car.state()->setWiperState(r.from);
    p.handler->attachRainToCar();
    // Six seconds pass both the five of the heavy glass and the longest wiper delay, so what shows
    // next comes from the wiper change alone.
    p.run(6);
    ASSERT_EQ(r.before, p.glass());
    p.car.state()->setWiperState(r.to);
    // Looks 0.05 s before and 0.05 s after the delay. For 0.8 s that is frame 45 at 0.75 s, still
    // the old glass, and frame 51 at 0.85 s, the new one.
    p.run(r.delay - 0.05);
    EXPECT_EQ(r.before, p.glass());
    p.run(0.1);
    EXPECT_EQ(r.after, p.glass());
    EXPECT_EQ(static_cast<int>(r.to), p.handler->getWiperMode());
  }
  // A body without wipers keeps the glass as it is.
  Process p(clock, rain::Role::Leader);
  // The car state says fast, but with no wiper node the mode stays 0, so the heavy rain shows
  // entry 1 and not 3.
  p.car.shell->setWipers(nullptr);
  p.handler->attachRainToCar();
  p.car.state()->setWiperState(VornCarState::WIPERS_FAST);
  p.run(6);
  EXPECT_EQ(1, p.glass());
  EXPECT_EQ(0, p.handler->getWiperMode());
}

TEST_F(Rain, StrengthHeldTwentySecondsThenFlipsByChance) {
  // A fixed seed makes the draws, and with them the flip times, the same in every run.
  kvo::srand15(7);
  Process leader(clock, rain::Role::Leader);
  leader.handler->attachRainToCar();
  rain::RainState* s = leader.handler->getState();
  // The attach counts as the first change: the first hold and the first 8 s of middle models are
  // measured from it.
  std::vector<double> flips{clock.seconds};
  bool heavy = s->heavyRain;
  // Frames of 0.06 s: every one shows a new drop frame.
  for (int i = 0; i < 30000; ++i) {
    clock.advance(0.06);
    // Models 5..12 for 8 s after a change, then 9..16 heavy, 1..8 light,
    // as the strength stood before this frame's draw.
    const double since = clock.seconds - flips.back();
    // Each range is eight models wide. With heavy rain, 7.9 s after the change allows 5 to 12, and
    // 8.1 s allows 9 to 16.
    const int lo = since < 8 ? 5 : heavy ? 9 : 1;
    leader.animateDrops();
    // Model numbers start at 1. No entry on gives 0 and several on give -1, and both fall below
    // the lowest range.
    const int shown = shownEntry(leader.dropSwitch()) + 1;
    ASSERT_GE(shown, lo) << since;
    ASSERT_LE(shown, lo + 7) << since;
    // Taken over after the range check, because the frame in which the strength flips still shows
    // a model picked for the old one.
    if (s->heavyRain != heavy) {
      heavy = s->heavyRain;
      flips.push_back(clock.seconds);
    }
  }
  // 30000 frames of 0.06 s are 1800 s, enough for about 72 changes 25 s apart, so the mean below
  // rests on many gaps.
  ASSERT_GT(flips.size(), 40u);
  double sum = 0;
  for (std::size_t i = 1; i < flips.size(); ++i) {
    EXPECT_GT(flips[i] - flips[i - 1], 20.0);
    sum += flips[i] - flips[i - 1];
  }
  // 20 s, then one chance in 0.4 every 2 s or so: about 25 s.
  const double mean = sum / (flips.size() - 1);
  EXPECT_GT(mean, 22.5);
  EXPECT_LT(mean, 28.0);

  // A slave never draws: it keeps what the stream says.
  Process slave(clock, rain::Role::Follower);
  slave.handler->attachRainToCar();
  // 120 s, well past the twenty seconds after which a master would begin to draw.
  for (int i = 0; i < 2000; ++i) {
    clock.advance(0.06);
    slave.animateDrops();
  }
  EXPECT_FALSE(slave.handler->getState()->heavyRain);
}

TEST_F(Rain, DropFramesRunFasterInHeavyRain) {
  // A follower does not draw the strength, so the value set in the loop stays put for the whole
  // second.
  Process p(clock, rain::Role::Follower);
  p.handler->attachRainToCar();
  for (bool heavy : {false, true}) {
    SCOPED_TRACE(heavy);
    p.handler->getState()->heavyRain = heavy;
    int changes = 0, last = shownEntry(p.dropSwitch());
    for (int i = 0; i < 1000; ++i) {  // one second
      clock.advance(0.001);
      p.animateDrops();
      const int now = shownEntry(p.dropSwitch());
      if (now != last) ++changes;
      last = now;
    }
    // a new frame once more than the interval has passed: every 20 or 21 ms
    const double interval = heavy ? 0.02 : 0.05;
    // The lower bound takes a change every interval plus one 1 ms step, less one for the start: 1
    // / 0.021 - 1 is about 46.6 in heavy rain and 1 / 0.051 - 1 about 18.6 in light. The upper
    // bounds are 51 and 21.
    EXPECT_GE(changes, 1 / (interval + 0.001) - 1);
    EXPECT_LE(changes, 1 / interval + 1);
  }
}

TEST_F(Rain, ThunderGainFollowsTheStrengthWithinItsLimits) {
  // The file must be there before the attach, which is when the sound is made.
  writeWav("_kvo_snd/thunder-storm_mono2.wav");
  Process p(clock, rain::Role::Leader);
  p.handler->attachRainToCar();
  osgAudio::SoundNode* node = p.handler->getThunderSound();
  ASSERT_NE(nullptr, node);
  EXPECT_TRUE(p.parent->containsNode(node));
  osgAudio::SoundState* s = node->getSoundState();
  EXPECT_EQ("thunder-storm", s->getName());
  EXPECT_TRUE(s->getLooping());
  EXPECT_TRUE(s->getAmbient());
  EXPECT_TRUE(s->getPlay());
  EXPECT_FLOAT_EQ(0.2f, s->getGain());
  EXPECT_FLOAT_EQ(10.f, s->getReferenceDistance());
  EXPECT_EQ(100, s->getPriority());

  rain::RainState* st = p.handler->getState();
  // No draws: the test sets the strength.
  st->lastHeavyToggleTime = 1e9;
  p.run(1);  // light: stays at the floor
  EXPECT_FLOAT_EQ(0.2f, s->getGain());
  st->heavyRain = true;
  // The gain moves by 0.1 a second: 0.2 + 3 * 0.1 = 0.5. One frame is worth about 0.0017, which
  // the tolerance of 0.002 covers.
  p.run(3);
  EXPECT_NEAR(0.5, s->getGain(), 0.002);
  // Ten more seconds would lead to 1.5; the gain stops at 1.
  p.run(10);
  EXPECT_FLOAT_EQ(1.0f, s->getGain());
  st->heavyRain = false;
  p.run(2);
  EXPECT_NEAR(0.8, s->getGain(), 0.002);
  // From 0.8, twenty seconds would lead far below zero; the gain stops at 0.2.
  p.run(20);
  EXPECT_FLOAT_EQ(0.2f, s->getGain());

  p.handler->detachRainFromCar();
  EXPECT_EQ(nullptr, p.handler->getThunderSound());
  EXPECT_FALSE(p.parent->containsNode(node));
  EXPECT_FALSE(s->getPlay());
  EXPECT_EQ(nullptr, osgAudio::SoundManager::instance()->findSoundState("thunder-storm"));
}

TEST_F(Rain, WithoutTheThunderFileTheRainIsSilent) {
  Process p(clock, rain::Role::Leader);
  testing::internal::CaptureStdout();
  p.handler->attachRainToCar();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("File _kvo_snd/thunder-storm_mono2.wavnot found\n", out);
  EXPECT_EQ(nullptr, p.handler->getThunderSound());
  // With a sound, two heavy seconds would raise the gain to 0.4. Without one it stays at the
  // floor, and the rain itself goes on.
  p.handler->getState()->heavyRain = true;
  p.run(2);
  EXPECT_DOUBLE_EQ(0.2, p.handler->getThunderGain());
  EXPECT_TRUE(p.handler->isRainOn());
}

TEST_F(Rain, EachRoleBuildsItsOwnPart) {
  const struct {
    rain::Role role;
    bool drops, splashes;
  } rows[] = {{rain::Role::Leader, true, true}, {rain::Role::Follower, true, false}, {rain::Role::Bystander, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.role));
    Process p(clock, r.role);
    p.handler->attachRainToCar();
    EXPECT_EQ(r.drops, p.handler->getRainGroup() != nullptr);
    EXPECT_EQ(r.drops, p.car.shell->getMarker() != nullptr);
    EXPECT_EQ(r.splashes, p.handler->getSplashes() != nullptr);
    // No thunder file is written here, so no sound node adds to the children: two for the leader,
    // one for the follower, none for the bystander.
    EXPECT_EQ(p.parent->getNumChildren(), (r.drops ? 1u : 0u) + (r.splashes ? 1u : 0u));
    EXPECT_EQ(0, p.glass());  // the glass logic is everyone's
    p.handler->detachRainFromCar();
    EXPECT_EQ(0u, p.parent->getNumChildren());
    EXPECT_EQ(nullptr, p.car.shell->getMarker());
    EXPECT_EQ(-1, p.glass());
  }
}

// The handler answers false even when it switches the rain, so the key goes on to the other
// handlers. Just the press of a capital R counts, not its release, and a second press stops the
// rain.
TEST_F(Rain, TheKeyRSwitchesOnlyInTheDriveMode) {
  Process p(clock, rain::Role::Leader);
  EXPECT_FALSE(p.send(osgGA::GUIEventAdapter::KEYDOWN, 'R'));
  EXPECT_FALSE(p.handler->isRainOn());
  GlobalCarSimState::instance()->setDriveModeEnabled(true);
  for (int key : {'r', 'T', '1'}) EXPECT_FALSE(p.send(osgGA::GUIEventAdapter::KEYDOWN, key));
  EXPECT_FALSE(p.handler->isRainOn());
  EXPECT_FALSE(p.send(osgGA::GUIEventAdapter::KEYDOWN, 'R'));
  EXPECT_TRUE(p.handler->isRainOn());
  EXPECT_FALSE(p.send(osgGA::GUIEventAdapter::KEYUP, 'R'));
  EXPECT_TRUE(p.handler->isRainOn());
  p.send(osgGA::GUIEventAdapter::KEYDOWN, 'R');
  EXPECT_FALSE(p.handler->isRainOn());
}

TEST_F(Rain, ASlaveFollowsTheStreamAndStopsInTheFrameItReadsZero) {
  Process master(clock, rain::Role::Leader), slave(clock, rain::Role::Follower);
  DataConverter c;
  // One frame of the stream: the master writes, the bytes are copied out and loaded again as if
  // received, and the slave reads them. The eight bytes are two fields of four, the rain first and
  // the strength after it.
  auto sendFrame = [&] {
    c.reset();
    master.handler->write(&c);
    EXPECT_EQ(8u, c.size());
    const std::string bytes = c.bytes();
    c.load(bytes);
    slave.handler->read(&c);
  };
  sendFrame();
  EXPECT_FALSE(slave.handler->isRainOn());
  master.handler->attachRainToCar();
  master.handler->getState()->heavyRain = true;
  sendFrame();
  EXPECT_TRUE(slave.handler->isRainOn());
  EXPECT_TRUE(slave.handler->getState()->heavyRain);
  EXPECT_NE(nullptr, slave.car.shell->getMarker());
  EXPECT_EQ(0, slave.glass());
  sendFrame();  // no second rain
  EXPECT_EQ(1u, slave.parent->getNumChildren());

  // A frame that carries only the first field, or nothing, changes no
  // more than it says.
  c.load(std::string(4, '\1'));
  slave.handler->read(&c);
  EXPECT_TRUE(slave.handler->isRainOn());
  EXPECT_TRUE(slave.handler->getState()->heavyRain);
  // An empty frame is not a zero: nothing is read, so the rain must not stop.
  c.load(std::string());
  slave.handler->read(&c);
  EXPECT_TRUE(slave.handler->isRainOn());

  master.handler->detachRainFromCar();
  sendFrame();
  // No frame is run between the read and these checks, so the read itself must have taken down the
  // drops and the glass.
  EXPECT_FALSE(slave.handler->isRainOn());
  EXPECT_EQ(0u, slave.parent->getNumChildren());
  EXPECT_EQ(nullptr, slave.car.shell->getMarker());
  EXPECT_EQ(-1, slave.glass());
}

TEST_F(Rain, DropsRideAtTheWindscreenAndHideOutsideTheCabin) {
  for (bool night : {false, true}) {
    SCOPED_TRACE(night);
    Process p(clock, rain::Role::Leader, night);
    VornCarShell* shell = p.car.shell.get();
    // Set before the attach, which builds the marker that is checked below.
    shell->setRainDropFrontPos(osg::Vec3f(0.9f, 0.2f, 0.6f));
    shell->setRainDropCenterRectangleSize(osg::Vec2f(1.0f, 0.4f));
    shell->setWipersPlaneAngle(1.2);
    p.handler->attachRainToCar();
    auto* drops = dynamic_cast<osg::PositionAttitudeTransform*>(shell->getMarker());
    ASSERT_NE(nullptr, drops);
    EXPECT_EQ(drops, p.handler->getState()->rainDropMarker.get());
    // The drops sit back from the front position by the cosine of the wiper plane's angle times
    // half the rectangle's height: 0.9 - 0.362 * 0.2 is about 0.828. The other two coordinates of
    // the front position are not used.
    EXPECT_NEAR(0.9 - std::cos(1.2) * 0.2, drops->getPosition().x(), 1e-6);
    EXPECT_EQ(0.0, drops->getPosition().y());
    EXPECT_EQ(0.0, drops->getPosition().z());
    // The drops hang on the car's marker and not in the rain group, so that they move with the
    // car.
    EXPECT_EQ(0u, p.handler->getRainGroup()->getNumChildren());
    osg::Switch* sw = p.dropSwitch();
    ASSERT_NE(nullptr, sw);
    ASSERT_EQ(16u, sw->getNumChildren());
    for (unsigned i = 0; i < 16; ++i) {
      // All frames are off until the drops are first animated.
      EXPECT_FALSE(sw->getValue(i));
      EXPECT_EQ(std::string(night ? "night" : "day") + std::to_string(i + 1), sw->getChild(i)->getName());
    }
    // The mask is set by the handler's own frame event, so a change of body shows after the next
    // frame and not at once.
    p.frame();
    EXPECT_EQ(~0u, drops->getNodeMask());
    shell->showOutsideBody();
    p.frame();
    EXPECT_EQ(0u, drops->getNodeMask());
    shell->showInsideBody();
    p.frame();
    EXPECT_EQ(~0u, drops->getNodeMask());
  }
}

TEST_F(Rain, SplashesReappearAheadOfTheCar) {
  Process p(clock, rain::Role::Leader);
  p.car.model->setPosition(osg::Vec3f(100, -50, 3));
  p.car.model->setRotation(osg::Quat(osg::DegreesToRadians(30.0), osg::Vec3d(0, 0, 1)));
  osg::ref_ptr<osg::Node> node = createRainSplashes(p.car.shell.get());
  osg::Group* root = node->asGroup();
  ASSERT_EQ(100u, root->getNumChildren());
  auto* first = dynamic_cast<osg::PositionAttitudeTransform*>(root->getChild(0));
  ASSERT_NE(nullptr, first);
  // The splashes lie just above zero height, whatever the height of the car, here 3.
  EXPECT_EQ(0.01, first->getPosition().z());
  auto* geode = dynamic_cast<osg::Geode*>(first->getChild(0));
  ASSERT_NE(nullptr, geode);
  auto* quad = dynamic_cast<osg::Geometry*>(geode->getDrawable(0));
  auto* v = dynamic_cast<osg::Vec3Array*>(quad->getVertexArray());
  ASSERT_EQ(4u, v->size());
  EXPECT_EQ(osg::Vec3(0.025f, 0.025f, 0), (*v)[0]);
  EXPECT_EQ(osg::Vec3(-0.025f, -0.025f, 0), (*v)[2]);
  EXPECT_EQ(osg::StateSet::TRANSPARENT_BIN, geode->getStateSet()->getRenderingHint());

  std::vector<osg::Vec3d> before;
  for (unsigned i = 0; i < 100; ++i)
    before.push_back(dynamic_cast<osg::PositionAttitudeTransform*>(root->getChild(i))->getPosition());
  osg::NodeVisitor nv(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_NONE);
  auto* cb = dynamic_cast<osg::NodeCallback*>(root->getUpdateCallback());
  ASSERT_NE(nullptr, cb);
  (*cb)(root, &nv);
  // The car's axes on the ground after the turn by 30 degrees: ahead is about (0.866, 0.5) and
  // sideways (-0.5, 0.866). Products with them below are dot products, the distances ahead of the
  // car and beside it.
  const osg::Vec3d heading(std::cos(osg::PI / 6), std::sin(osg::PI / 6), 0), side(-heading.y(), heading.x(), 0);
  int moved = 0;
  for (int frame = 0; frame < 40; ++frame) (*cb)(root, &nv);
  for (unsigned i = 0; i < 100; ++i) {
    const osg::Vec3d q = dynamic_cast<osg::PositionAttitudeTransform*>(root->getChild(i))->getPosition();
    // Splashes are picked by chance, so some may not have been picked yet and still lie where they
    // were built.
    if (q == before[i]) continue;
    ++moved;
    const osg::Vec3d d = q - osg::Vec3d(100, -50, 0.01);
    EXPECT_NEAR(0.0, d.z(), 1e-9);
    EXPECT_GE(d * heading, 5 - 1e-6);
    EXPECT_LE(d * heading, 24.9 + 1e-6);
    EXPECT_LE(std::abs(d * side), 5 + 1e-6);
  }
  // With 205 picks, a splash is left out with a chance of 0.99 to the power 205, about 0.13, so
  // some 87 are expected to have moved.
  EXPECT_GT(moved, 80);  // 205 picks among 100
}

using RainDeathTest = Rain;

// One missing model out of sixteen is enough to end the program at the attach. The suite's name
// ends in DeathTest, which makes googletest run it ahead of the ordinary suites; the threadsafe
// style starts the test again in a fresh process.
TEST_F(RainDeathTest, AMissingDropModelEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::filesystem::remove("_kvo_data/_tukrain/day/tukrain9.ive");
  Process p(clock, rain::Role::Follower);
  EXPECT_EXIT(p.handler->attachRainToCar(), testing::ExitedWithCode(2),
              "message 55: .*_kvo_data/_tukrain/day/tukrain9.ive not found");
}

}  // namespace
