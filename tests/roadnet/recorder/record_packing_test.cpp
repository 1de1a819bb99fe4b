// The recorder keeps its closed frames packed; what it writes and replays
// must be what it wrote and replayed with plain frames.
#include <cmath>
#include <cstdio>

#include "recorder_fixture.h"

namespace {

const double kRunFps = 60.0;

// One frame of a run of traffic as the objects record it: the light block,
// then each car's marker, position, heading, speeds and state. A third of
// the cars stand, some turn, and the number of cars changes now and then,
// so frame sizes change.
void recordTrafficFrame(StateRecorder* r, int f) {
  const double t = f / kRunFps;
  r->putInt(0x12121212);
  r->putInt((f / 240) % 4);  // light phase
  r->putInt(0x13131313);
  const int cars = 20 + (f / 150) % 3 - (f % 211 == 0 ? 1 : 0);
  r->putInt(cars);
  for (int i = 0; i < cars; ++i) {
    const bool stands = i % 3 == 0;
    const double v = stands ? 0.0 : 4.0 + 0.37 * i;
    const double heading = 0.41 * i + (i % 4 == 1 ? 0.15 * t : 0.0);
    const double d = v * t;
    r->putInt(0x14141414);
    r->putVec3(osg::Vec3f(float(800 + 11.3 * i + d * std::cos(heading)),
                          float(-300 + 5.9 * i + d * std::sin(heading)), 0.25f));
    r->putQuat(osg::Quat(heading, osg::Vec3d(0, 0, 1)));
    r->putDouble(v);
    r->putDouble(v / 0.31);
    r->putDouble(d / 0.31);
    r->putDouble(0.02 * std::sin(3.0 * t + i));
    for (int k = 0; k < 9; ++k) r->putInt(k == 4 ? int(t) % 3 : k);
  }
}

// What a replay hands out at the recorder's current time.
std::vector<double> replayedValues(StateRecorder* r) {
  std::vector<double> v;
  for (int k = 0; k < 4; ++k) v.push_back(r->getInt());
  for (int k = 0; k < 3; ++k) {
    v.push_back(r->getInt());
    const osg::Vec3f p = r->getInterpolatedVec3();
    const osg::Quat q = r->getInterpolatedQuat();
    v.insert(v.end(), {p.x(), p.y(), p.z(), q.x(), q.y(), q.z(), q.w()});
    for (int j = 0; j < 4; ++j) v.push_back(r->getInterpolatedDouble());
    for (int j = 0; j < 9; ++j) v.push_back(r->getInt());
  }
  return v;
}

std::string takeFile(const char* name) {
  std::string s;
  kvo::readFile(name, s);
  std::remove(name);
  return s;
}

}  // namespace

TEST_F(RecorderTest, PackedFramesWriteAndReplayWhatPlainFramesDo) {
  osg::ref_ptr<StateRecorder> packed = new StateRecorder();
  osg::ref_ptr<StateRecorder> plain = new StateRecorder();
  plain->setPackFrames(false);
  StateRecorder* both[] = {packed.get(), plain.get()};

  // A 16-second run: the continuous recording drops its oldest frames
  // (key frames among them); the manual one runs from the second second.
  const int frames = 1000;
  for (StateRecorder* r : both) {
    r->putCarType("BUS1");
    r->setNumBipeds(2);
    r->setStarted(true);
    r->startFrame(0.0);
    r->startContinuousRecording();
  }
  for (int f = 0; f < frames; ++f) {
    for (StateRecorder* r : both) {
      if (f == 60) r->startManualRecord();
      if (f % 97 == 5) r->putSound(f / kRunFps, 3, f, osg::Vec3f(1, 2, 3));
      recordTrafficFrame(r, f);
      if (f % 89 == 7) r->ignoreCurrentFrame();
      r->startFrame((f + 1) / kRunFps);
    }
  }
  ASSERT_EQ(packed->getManualFrames().size(), plain->getManualFrames().size());
  ASSERT_GT(packed->getManualFrames().size(), 800u);
  size_t kept = 0, written = 0;
  for (const auto& f : packed->getManualFrames()) {
    EXPECT_TRUE(f->isPacked());
    kept += f->keptBytes();
    written += size_t(f->written);
  }
  EXPECT_LT(kept, written / 3);
  for (const auto& f : plain->getManualFrames()) EXPECT_FALSE(f->isPacked());

  // F2: the manual record; z: the last ten seconds.
  packed->stopManualRecord();
  const std::string manualFile = takeFile("recordf2.b");
  plain->stopManualRecord();
  ASSERT_GT(manualFile.size(), 800u * 2000u);
  EXPECT_TRUE(manualFile == takeFile("recordf2.b"));
  packed->startContinuousReplaying();
  const std::string continuousFile = takeFile("record.b");
  plain->startContinuousReplaying();
  ASSERT_GT(continuousFile.size(), 500u * 2000u);
  EXPECT_TRUE(continuousFile == takeFile("record.b"));

  // The continuous replay hands out the same values, between frames too.
  for (int k = 1; k < 700; k += 7) {
    for (StateRecorder* r : both) r->startFrame((frames + k * 0.9) / kRunFps);
    EXPECT_EQ(replayedValues(plain.get()), replayedValues(packed.get())) << k;
  }
  for (StateRecorder* r : both) r->stopContinuousReplaying();

  // So does the manual replay, from its start.
  const double now = 100.0;
  for (StateRecorder* r : both) {
    r->startFrame(now);
    r->startManualReplay();
  }
  for (int k = 0; k < 900; k += 11) {
    for (StateRecorder* r : both) r->startFrame(now + k * 1.3 / kRunFps);
    EXPECT_EQ(replayedValues(plain.get()), replayedValues(packed.get())) << k;
  }

  // A record file loaded is kept packed and written back byte for byte.
  osg::ref_ptr<StateRecorder> loaded = new StateRecorder();
  StateRecorder::FrameList loadedFrames;
  ASSERT_TRUE(loaded->parse(manualFile, "recordf2.b", loadedFrames));
  EXPECT_TRUE(loadedFrames.back()->isPacked());
  EXPECT_TRUE(manualFile == loaded->serialize(loadedFrames));
}
