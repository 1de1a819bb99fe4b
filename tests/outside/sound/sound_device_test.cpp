// The sound layers on a real OpenAL device: OpenAL Soft's wave-writer
// backend mixes in real time into a file, so a played tone can be measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <osgAudio/SoundManager.h>
#include <sound/VornSound.h>
#include "sound_util.h"
#include "test_util.h"

using osgAudio::SoundManager;
using osgAudio::SoundState;

namespace {

TEST(SoundDevice, PlayedToneReachesTheWaveWriter) {
  kvotest::WorkFolder dir;
  const std::string out = dir / "mix.wav";
  kvotest::writeText(dir / "alsoft.conf", "[general]\ndrivers=wave\nchannels=stereo\nfrequency=22050\n[wave]\nfile=" + out + "\n");
  ::setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "wave", 1);
  ::unsetenv("KVO_NO_AUDIO");
  ASSERT_TRUE(soundtest::writeTone(dir / "tone.wav", 0.4, 440.0, 22050, 1, 0.5));

  SoundManager* m = SoundManager::instance();
  ASSERT_TRUE(m->init(16, 343.0f, false));
  // OpenAL reads its drivers once per process: an earlier test may have
  // picked another backend.
  if (!m->hasDevice()) GTEST_SKIP() << "no wave-writer backend in this process";
  EXPECT_EQ(m->numSources(), 16u);
  m->getEnvironment()->setDistanceModel(osgAudio::AudioEnvironment::InverseDistance);
  m->getEnvironment()->setDopplerFactor(1.0f);

  osg::ref_ptr<SoundState> s =
      VornSoundFactory::instance()->createSoundState("tone", dir / "tone.wav", 1.0f, 1.0f, 10.0f, 1.0f, false);
  s->setAmbient(true);
  VornSoundState vs(s.get());
  vs.play(false);
  EXPECT_TRUE(vs.isPlaying());
  // The device plays in real time: the 0.4 s tone is over well within 1.2 s.
  bool ended = false;
  for (int i = 0; i < 24 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = !vs.isPlaying();
  }
  EXPECT_TRUE(ended);
  m->shutdown();  // closing the device completes the file

  long frames = 0;
  int rate = 0;
  const double level = soundtest::rmsLevel(out, &frames, &rate);
  ASSERT_GE(level, 0.0) << "no wave file written";
  EXPECT_GT(frames, rate / 4);
  // The tone's RMS is 0.35; spread over the whole file it stays well above
  // the noise floor of a silent mix.
  EXPECT_GT(level, 0.02);
}

}  // namespace
