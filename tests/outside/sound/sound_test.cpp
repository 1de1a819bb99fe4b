// The sound layers without an audio device: every call works and a state
// reports playing exactly while a real source would.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osgUtil/UpdateVisitor>

#include <cstdlib>
#include <fstream>

#include <osgAudio/Sample.h>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundNode.h>
#include <osgAudio/SoundRoot.h>
#include <sound/VornSound.h>
#include "hostile_files.h"
#include "sound_util.h"
#include "test_util.h"

using osgAudio::Sample;
using osgAudio::SoundManager;
using osgAudio::SoundState;

namespace {

// A silent manager on a clock the test moves.
class SilentSound : public ::testing::Test {
 protected:
  // The variable, the time and the clock are all in place before init(), so the manager comes up
  // without a device and reads the test's time from its start.
  void SetUp() override {
    ::setenv("KVO_NO_AUDIO", "1", 1);
    // The clock is static and outlives each fixture, so it is set anew here; a test then depends
    // on the steps it adds, not on tests run before it.
    clock = 100.0;
    // The lambda can read the clock without a capture because the member is static.
    SoundManager::instance()->setClockForTest([] { return clock; });
    SoundManager::instance()->init(128, 343.0f, false);
  }
  // The manager is one instance shared by the tests, so it is shut down while the test clock is
  // still in place, and only then is the clock taken away.
  void TearDown() override {
    SoundManager::instance()->shutdown();
    SoundManager::instance()->setClockForTest(nullptr);
  }
  // Makes a mono sample of constant value at 8000 frames a second: tone(0.5) has 4000 frames and
  // so lasts half a second. Its length is what counts here, not how it sounds. A fraction of a
  // frame is cut off.
  static osg::ref_ptr<Sample> tone(double seconds) {
    std::vector<std::int16_t> frames(static_cast<std::size_t>(seconds * 8000), 1000);
    return new Sample(std::move(frames), 1, 8000, "tone");
  }
  static double clock;
};
double SilentSound::clock = 0.0;

TEST_F(SilentSound, ManagerRunsWithoutDevice) {
  SoundManager* m = SoundManager::instance();
  EXPECT_TRUE(m->initialized());
  EXPECT_FALSE(m->hasDevice());
  EXPECT_EQ(m->numSources(), 128u);
  m->getEnvironment()->setDistanceModel(osgAudio::AudioEnvironment::InverseDistance);
  m->getEnvironment()->setDopplerFactor(1.0f);
  EXPECT_EQ(m->getEnvironment()->getDistanceModel(), 1);
  // This velocity was handed to init() in SetUp(); nothing in this test sets it.
  EXPECT_FLOAT_EQ(m->getEnvironment()->getSoundVelocity(), 343.0f);
}

TEST_F(SilentSound, StatePlaysLoopsAndStops) {
  osg::ref_ptr<SoundState> s = new SoundState("loop");
  s->setSample(tone(1.0));
  s->setLooping(true);
  EXPECT_FALSE(s->isPlaying());
  s->setPlay(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(SoundManager::instance()->numSourcesInUse(), 1u);
  clock += 5.3;  // far past the sample's end: a loop goes on
  EXPECT_TRUE(s->isPlaying());
  s->setLooping(false);  // ends at the end of the current pass
  // At 5.3 s the sixth pass is 0.3 s old. Another 0.5 s brings it to 0.8, still inside the sample,
  // and 0.3 s more to 1.1, past its end.
  clock += 0.5;
  EXPECT_TRUE(s->isPlaying());
  clock += 0.3;
  EXPECT_FALSE(s->isPlaying());
  s->setPlay(true);
  EXPECT_TRUE(s->isPlaying());
  s->setPlay(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(s->getPlay());
  // Stopping hands the source back to the pool, where one was counted in use after the first
  // setPlay(true).
  EXPECT_EQ(SoundManager::instance()->numSourcesInUse(), 0u);
}

TEST_F(SilentSound, OneSecondSampleEndsOnTime) {
  struct Case {
    float pitch;
    double at;
    bool playing;
  };
  // The playing time is the sample's length divided by the pitch: at 2.0 the second lasts 0.5 s,
  // so 0.45 still plays and 0.55 does not; at 0.5 it lasts 2 s, so 1.9 still plays.
  const Case cases[] = {{1.0f, 0.0, true},  {1.0f, 0.9, true},  {1.0f, 1.1, false},
                        {2.0f, 0.45, true}, {2.0f, 0.55, false}, {0.5f, 1.9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.at);
    osg::ref_ptr<SoundState> s = new SoundState("one");
    s->setSample(tone(1.0));
    s->setPitch(c.pitch);
    s->setPlay(true);
    // The clock runs on from case to case; just the step since setPlay(true) decides the answer.
    clock += c.at;
    EXPECT_EQ(s->isPlaying(), c.playing);
    // The play flag must fall by itself when the sample runs out, not stay up until someone calls
    // setPlay(false).
    EXPECT_EQ(s->getPlay(), c.playing);
    s->setPlay(false);
  }
  EXPECT_EQ(SoundManager::instance()->numSourcesInUse(), 0u);
}

TEST_F(SilentSound, PlayWhilePlayingDoesNotRestartButEventDoes) {
  osg::ref_ptr<SoundState> s = new SoundState("s");
  s->setSample(tone(1.0));
  s->setPlay(true);
  clock += 0.6;
  s->setPlay(true);  // already playing: keeps its place
  clock += 0.6;
  // 1.2 s have passed since the first setPlay(true). Had the second call started the sample over,
  // it would be at 0.6 and still playing.
  EXPECT_FALSE(s->isPlaying());
  s->setPlay(true);
  clock += 0.6;
  SoundManager::instance()->pushSoundEvent(s.get(), 100);  // from the beginning
  clock += 0.6;
  // Also 1.2 s after its setPlay(true), but 0.6 s after the event, which put the sample back to
  // its start.
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(SilentSound, SourcePoolGoesByPriority) {
  // A second init() on top of the one in SetUp() leaves a pool of two sources, few enough for four
  // states to compete for them.
  SoundManager::instance()->init(2, 343.0f, false);
  osg::ref_ptr<SoundState> low = new SoundState("low"), mid = new SoundState("mid"),
                           high = new SoundState("high"), lower = new SoundState("lower");
  for (SoundState* s : {low.get(), mid.get(), high.get(), lower.get()}) {
    s->setSample(tone(10.0));
    s->setLooping(true);
  }
  low->allocateSource(10, false);
  mid->allocateSource(50, false);
  high->allocateSource(100, false);
  low->setPlay(true);
  mid->setPlay(true);
  EXPECT_FALSE(lower->allocateSource(0, false));  // nothing below 0 to take
  high->setPlay(true);  // takes the source of the lowest priority
  EXPECT_TRUE(high->isPlaying());
  EXPECT_TRUE(mid->isPlaying());
  EXPECT_FALSE(low->isPlaying());
  // Losing the source also clears the play flag, so a state that was pushed out does not go on
  // claiming to play.
  EXPECT_FALSE(low->getPlay());
  lower->setPlay(true);  // every source busy with more important sounds
  EXPECT_FALSE(lower->isPlaying());
  mid->setPlay(false);
  // With mid stopped, high alone is busy, so one of the two sources is open even to priority 0.
  // The request is made again here after the refusal above.
  lower->setPlay(true);
  EXPECT_TRUE(lower->isPlaying());
}

TEST_F(SilentSound, SamplesFromFilesAreCached) {
  kvotest::WorkFolder dir;
  ASSERT_TRUE(soundtest::writeTone(dir / "tone.wav", 1.0, 440.0, 22050, 2));
  SoundManager* m = SoundManager::instance();
  Sample* a = m->getSample(dir / "tone.wav", true);
  ASSERT_NE(a, nullptr);
  // The file has two channels, so its length must come from frames and not from single values:
  // 44100 values are 22050 frames, which is 1 s at 22050 a second.
  EXPECT_NEAR(a->getDuration(), 1.0, 1e-6);
  EXPECT_EQ(a->channels(), 2);
  // The same pointer shows that the second request was answered from the cache and the file not
  // loaded into a new sample.
  EXPECT_EQ(m->getSample(dir / "tone.wav", true), a);
  // Found whatever the case of its name, as the installation spells it.
  EXPECT_NE(m->getSample(dir / "TONE.WAV", false), nullptr);
}

TEST_F(SilentSound, MissingOrBadFileIsReportedOnceAndStaysSilent) {
  kvotest::WorkFolder dir;
  kvotest::writeText(dir / "bad.wav", "RIFF....WAVEfmt garbage that is no sound");
  // The capture spans all four creations, since the point is how often a file is named over
  // several states that ask for it.
  testing::internal::CaptureStderr();
  VornSoundFactory* f = VornSoundFactory::instance();
  osg::ref_ptr<SoundState> a = f->createSoundState("a", dir / "missing.wav", 2, 1, 10, 2, false);
  osg::ref_ptr<SoundState> b = f->createSoundState("b", dir / "missing.wav", 2, 1, 10, 2, true);
  osg::ref_ptr<SoundState> c = f->createSoundState("c", dir / "bad.wav", 2, 1, 10, 2, false);
  osg::ref_ptr<SoundState> d = f->createSoundState("d", dir / "bad.wav", 2, 1, 10, 2, false);
  const std::string err = testing::internal::GetCapturedStderr();
  // A file that cannot be used still gives a state, so callers need no null check for it; the
  // state just has nothing to play.
  ASSERT_TRUE(a.valid() && b.valid() && c.valid() && d.valid());
  // Counts how often a text occurs in the captured output. Each search starts one character after
  // the last hit, so the loop ends at npos.
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = err.find(what); p != std::string::npos; p = err.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("missing.wav"), 1u) << err;
  EXPECT_EQ(count("bad.wav"), 1u) << err;
  VornSoundState vs(b.get());
  // Every way of playing is tried on states without a usable sample: none may fail, and none may
  // report playing.
  vs.play(true);
  EXPECT_FALSE(vs.isPlaying());
  vs.play(2.0f, false);
  vs.stop();
  VornSoundEvent ev(a.get(), 1.0f);
  ev.playEvent(osg::Vec3f(1, 2, 3));
  ev.playEventWithPeriod();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(SoundManager::instance()->findSoundState("a"), a.get());
}

// A sound file that is no regular file (a link to a device, a FIFO, a
// folder) is never handed to the decoder: the sample is refused at once.
TEST_F(SilentSound, SoundFilesThatAreNoFilesAreRefusedUnread) {
  kvotest::WorkFolder dir;
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    // Each kind gets a path of its own from its enum value, so neither a planted leftover nor an
    // answer kept for an earlier path can stand in for this one.
    const std::string path = dir / (std::string("odd") + std::to_string(static_cast<int>(k)) + ".wav");
    ASSERT_TRUE(kvotest::plant(path, k));
    osg::ref_ptr<osgAudio::Sample> s = new osgAudio::Sample(path);
    EXPECT_FALSE(s->valid());
    EXPECT_EQ(s->error(), "no regular file");
    // The manager answers null for such a file, whereas a Sample built directly exists but is not
    // valid().
    EXPECT_EQ(SoundManager::instance()->getSample(path, false), nullptr);
  }
}

TEST_F(SilentSound, FactoryStateCarriesItsValues) {
  kvotest::WorkFolder dir;
  ASSERT_TRUE(soundtest::writeTone(dir / "horn.wav", 1.0));
  osg::ref_ptr<SoundState> s =
      VornSoundFactory::instance()->createSoundState("horn7", dir / "horn.wav", 2.0f, 1.5f, 10.0f, 3.0f, true);
  EXPECT_EQ(s->getName(), "horn7");
  EXPECT_FLOAT_EQ(s->getGain(), 2.0f);
  EXPECT_FLOAT_EQ(s->getPitch(), 1.5f);
  EXPECT_FLOAT_EQ(s->getReferenceDistance(), 10.0f);
  EXPECT_FLOAT_EQ(s->getRolloffFactor(), 3.0f);
  EXPECT_TRUE(s->getLooping());
  EXPECT_FALSE(s->getPlay());
  // The priority is not among the arguments above; a state made this way has 100 without being
  // asked.
  EXPECT_EQ(s->getPriority(), 100);
  EXPECT_EQ(SoundManager::instance()->findSoundState("horn7"), s.get());

  VornSoundState vs(s.get());
  // The state was made looping, and play(false) has to override that. At pitch 1.5 one pass lasts
  // 1 / 1.5 = 0.67 s, so it plays at 0.5 s and is over at 0.8 s.
  vs.play(false);  // a horn toot: plays until the sample ends
  EXPECT_TRUE(vs.isPlaying());
  clock += 0.5;
  EXPECT_TRUE(s->isPlaying());
  clock += 0.3;  // 1.2 s of the sample at pitch 1.5
  EXPECT_FALSE(vs.isPlaying());
  // Now as a loop: 10 s is many passes of the sample, and just stop() ends it.
  vs.play(true);
  clock += 10.0;
  EXPECT_TRUE(vs.isPlaying());
  vs.stop();
  EXPECT_FALSE(vs.isPlaying());
}

TEST_F(SilentSound, EventWithPeriodWaitsForItsPeriod) {
  osg::ref_ptr<SoundState> s = new SoundState("skrip");
  s->setSample(tone(1.0));
  VornSoundEvent ev(s.get());
  // The period is longer than the 1 s sample, which leaves a silent stretch where a call that
  // comes too early would show.
  ev.setPeriod(2.447f);
  EXPECT_FLOAT_EQ(ev.getPeriod(), 2.447f);
  ev.playEventWithPeriod();
  EXPECT_TRUE(s->isPlaying());
  clock += 0.9;
  ev.playEventWithPeriod();  // within the period: no restart
  clock += 0.2;
  // 1.1 s after the start the sample is over. A restart by the call at 0.9 s would have kept it
  // playing until 1.9 s.
  EXPECT_FALSE(s->isPlaying());
  clock += 1.0;
  ev.playEventWithPeriod();
  // At 2.1 s the sample has long ended but the period of 2.447 s has not, so the call starts
  // nothing.
  EXPECT_FALSE(s->isPlaying());
  clock += 0.5;  // 2.6 s since the start
  ev.playEventWithPeriod();
  EXPECT_TRUE(s->isPlaying());
  ev.playEvent();  // plain events always play
  clock += 0.9;
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(s->getLooping());
}

TEST_F(SilentSound, NodesFollowTheSceneAndRootFollowsCamera) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> car = new osg::MatrixTransform(osg::Matrix::translate(1, 2, 3));
  osg::ref_ptr<SoundState> s = new SoundState("engine");
  car->addChild(new osgAudio::SoundNode(s.get()));
  root->addChild(car);
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setViewMatrixAsLookAt(osg::Vec3(5, 6, 7), osg::Vec3(5, 16, 7), osg::Vec3(0, 0, 1));
  root->addChild(new osgAudio::SoundRoot(camera.get()));

  osgUtil::UpdateVisitor uv;
  // The update traversal does the work: it carries the node's world position into the state and
  // the camera's view into the listener. No test code sets either.
  root->accept(uv);
  EXPECT_EQ(s->getPosition(), osg::Vec3(1, 2, 3));
  car->setMatrix(osg::Matrix::translate(3, 2, 3));
  clock += 0.5;
  root->accept(uv);
  EXPECT_EQ(s->getPosition(), osg::Vec3(3, 2, 3));
  // Velocity comes from two traversals and the clock between them: x went from 1 to 3 in 0.5 s,
  // which is 4 a second. Without the clock step there would be no time to divide by.
  EXPECT_NEAR(s->getVelocity().x(), 4.0, 1e-4);  // 2 units in half a second

  osgAudio::Listener* l = SoundManager::instance()->getListener();
  EXPECT_NEAR((l->getPosition() - osg::Vec3(5, 6, 7)).length(), 0.0, 1e-4);
  // The listener's "at" is a unit direction, not the point looked at: from (5, 6, 7) towards (5,
  // 16, 7) it is (0, 1, 0).
  EXPECT_NEAR((l->getAt() - osg::Vec3(0, 1, 0)).length(), 0.0, 1e-4);
  EXPECT_NEAR((l->getUp() - osg::Vec3(0, 0, 1)).length(), 0.0, 1e-4);
}

TEST_F(SilentSound, RootGivesBackSourcesOfEndedSounds) {
  osg::ref_ptr<SoundState> s = new SoundState("crash");
  s->setSample(tone(0.5));
  SoundManager::instance()->pushSoundEvent(s.get(), 100);
  EXPECT_EQ(SoundManager::instance()->numSourcesInUse(), 1u);
  clock += 1.0;
  // The traversal alone must return the source. The state is not asked whether it plays, so that
  // question cannot be what releases it. A root without a camera is enough.
  osg::ref_ptr<osgAudio::SoundRoot> root = new osgAudio::SoundRoot;
  osgUtil::UpdateVisitor uv;
  root->accept(uv);
  EXPECT_EQ(SoundManager::instance()->numSourcesInUse(), 0u);
}

// This test leaves the fixture out, because SetUp() would switch audio off by the variable and put
// in the test clock. Here the manager has to try for a device and go on when none opens.
TEST(SoundWithoutDriver, UnknownDriverRunsSilently) {
  // No backend that can open: the manager must not fail or wait.
  ::unsetenv("KVO_NO_AUDIO");
  ::setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  ::setenv("ALSOFT_CONF", "/dev/null", 1);
  SoundManager* m = SoundManager::instance();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(m->init(128, 343.0f, false));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(m->hasDevice());
  osg::ref_ptr<SoundState> s = new SoundState("x");
  // 4000 frames at 8000 a second last 0.5 s, and no test clock is set here, so the state is asked
  // right after it starts.
  std::vector<std::int16_t> frames(4000, 100);
  s->setSample(new Sample(std::move(frames), 1, 8000, "x"));
  s->setPlay(true);
  EXPECT_TRUE(s->isPlaying());
  m->shutdown();
  // The test still holds the state after shutdown(); it must answer that it is not playing, with
  // no manager running behind it.
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
