/*
 * Checks the recorder by its public calls alone: values put go into the frame being written, and
 * startFrame closes that frame, opens the next and moves the time of a running replay. A test
 * therefore records in a fixed order: mark the recorder started, open a frame, start a recording,
 * put values, then call startFrame again so that the values land in a closed frame. Replays are
 * read back with getters called in the order of the puts, because the bytes carry no names. Texts
 * meant for the user are checked on the fixture's display, and failures on the captured output
 * streams.
 */
#include <cmath>
#include <cstring>

#include "recorder_fixture.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

// Records one frame per step of dt from t0, each holding the given double
// (and its index as an int) until n frames are closed.
void recordManual(StateRecorder* r, int n, double t0, double dt) {
  // Must come before the frames are closed, since a frame closed while the recorder is not started
  // is dropped.
  r->setStarted(true);
  r->startFrame(t0);
  // Frame times count from this moment, so the frame opened at t0 gets time 0 whatever t0 is.
  r->startManualRecord();
  for (int i = 0; i < n; ++i) {
    r->putInt(i);
    r->putDouble(10.0 * i);
    r->putVec3(osg::Vec3f(float(i), 2.f * i, 3.f * i));
    r->putQuat(osg::Quat(i * 0.5, osg::Vec3d(0, 0, 1)));
    // Closes frame i and opens the next one. With t0 = 100 and dt = 1 the three frames of a run
    // have the times 0, 1 and 2.
    r->startFrame(t0 + dt * (i + 1));
  }
  // The last pass left one more frame open; stopping drops it, so exactly n frames remain.
  r->stopManualRecord();
}

}  // namespace

// Fixes the byte layout of a frame, on which record files depend: a change of width or order here
// would make stored recordings unreadable.
TEST_F(RecorderTest, ValuesAreStoredLittleEndianWithVectorsReversed) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(1.0);
  r->startManualRecord();
  r->putInt(0x01020304);
  r->putDouble(2.5);
  r->putVec3(osg::Vec3f(1.f, 2.f, 3.f));
  r->putQuat(osg::Quat(0.1, 0.2, 0.3, 0.9));
  r->startFrame(1.5);
  ASSERT_EQ(1u, r->getManualFrames().size());
  const FrameState* f = r->getManualFrames().front().get();
  // The recording began at 1.0, and the frame's time is relative to that.
  EXPECT_DOUBLE_EQ(0.0, f->time);
  // The int takes 4 bytes and the double 8; the vector's three floats are widened to doubles (24),
  // and the quaternion is four doubles (32), 68 in all.
  ASSERT_EQ(4 + 8 + 24 + 32, f->position);
  const std::vector<std::uint8_t> bytes = f->bytes();
  ASSERT_EQ(size_t(f->position), bytes.size());
  const std::uint8_t* d = bytes.data();
  EXPECT_EQ(0x04, d[0]);
  EXPECT_EQ(0x01, d[3]);
  double v[8];
  // Copied rather than read through a cast pointer, because the doubles start at offset 4 and need
  // not be aligned.
  std::memcpy(v, d + 4, sizeof v);
  EXPECT_EQ(2.5, v[0]);
  EXPECT_EQ(3.0, v[1]);  // z, y, x
  EXPECT_EQ(2.0, v[2]);
  EXPECT_EQ(1.0, v[3]);
  EXPECT_EQ(0.9, v[4]);  // w, z, y, x
  EXPECT_EQ(0.3, v[5]);
  EXPECT_EQ(0.2, v[6]);
  EXPECT_EQ(0.1, v[7]);
}

TEST_F(RecorderTest, ClosedFramesKeepOnlyTheirWrittenBytes) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  r->startContinuousRecording();
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 10; ++k) r->putInt(k);
    r->startFrame(0.1 * (i + 1));
  }
  // Both recordings ran over the same three frames, so both lists must show the same sizes: ten
  // ints of 4 bytes make 40.
  for (const auto* list : {&r->getManualFrames(), &r->getContinuousFrames()}) {
    ASSERT_EQ(3u, list->size());
    for (const auto& f : *list) {
      EXPECT_EQ(40, f->position);
      EXPECT_EQ(40, f->written);
      EXPECT_EQ(40u, f->bytes().size());
      EXPECT_LE(f->keptBytes(), 40u + FrameState::kSpare);
    }
  }
}

TEST_F(RecorderTest, ValueBeyondTheFrameIsDroppedWithItsLine) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  const int fits = int(FrameState::kRecordSize / 8);  // 8125 doubles fill it exactly
  for (int i = 0; i < fits; ++i) r->putDouble(i);
  CaptureStderr();
  // The frame is full to the last byte, so even a 4-byte value no longer fits. Each put prints one
  // line and leaves the frame as it was, which the position checked below confirms.
  r->putInt(1);
  r->putDouble(1);
  r->putVec3(osg::Vec3f());
  r->putQuat(osg::Quat());
  EXPECT_EQ("write4: out of bounds\nwrite8: out of bounds\nwrite vec: out of bounds\nwrite quat: out of bounds\n",
            GetCapturedStderr());
  r->startFrame(1.0);
  EXPECT_EQ(int(FrameState::kRecordSize), r->getManualFrames().front()->position);
}

TEST_F(RecorderTest, FramesBeforeTheStartOrIgnoredAreDropped) {
  StateRecorder* r = rec();
  r->startFrame(0.0);
  r->startManualRecord();
  r->startFrame(0.1);  // not started: dropped
  r->setStarted(true);
  r->startFrame(0.2);  // closes the frame opened at 0.1
  // Marks only the frame opened at 0.2. The one opened at 0.3 is recorded again, so the frames at
  // 0.1 and 0.3 are the two that stay.
  r->ignoreCurrentFrame();
  r->startFrame(0.3);  // ignored
  r->startFrame(0.4);
  ASSERT_EQ(2u, r->getManualFrames().size());
  EXPECT_NEAR(0.1, r->getManualFrames().front()->time, 1e-12);
  EXPECT_NEAR(0.3, r->getManualFrames().back()->time, 1e-12);
  r->stopManualRecord();  // the frame being written is dropped
  EXPECT_EQ(2u, r->getManualFrames().size());
  EXPECT_TRUE(r->isJustStopRecord());
  r->startFrame(0.5);
  // The flag lasts until the next startFrame, so whoever needs it must ask within the same frame.
  EXPECT_FALSE(r->isJustStopRecord());
}

TEST_F(RecorderTest, ContinuousWindowKeepsTheLastTenSeconds) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startContinuousRecording();
  const double dt = 0.125;  // exact in binary: a frame exactly 10 s old exists
  int i = 0;
  for (; i < 400; ++i) {
    r->putInt(i);
    r->startFrame(dt * (i + 1));
  }
  // The loop ends with now = 50 and the frame at 50 still open. The closed ones run from 40 to
  // 49.875, which is 80 frames of 0.125 s.
  const double now = dt * i;
  const auto& frames = r->getContinuousFrames();
  EXPECT_DOUBLE_EQ(now - 10.0, frames.front()->time);  // exactly 10 s old: kept
  EXPECT_DOUBLE_EQ(now - dt, frames.back()->time);
  EXPECT_EQ(size_t(10.0 / dt), frames.size());
  for (const auto& f : frames) EXPECT_GE(f->time, now - 10.0);
}

TEST_F(RecorderTest, ContinuousWindowDropsOneOldSoundPerFrame) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startContinuousRecording();
  for (int k = 0; k < 3; ++k) r->putSound(0.5, k, 0, osg::Vec3f());
  r->putSound(11.0, 9, 0, osg::Vec3f());
  // The window now reaches back to 10, so the three sounds at 0.5 are too old and the one at 11 is
  // not. Each startFrame removes one, so three calls are needed to clear them.
  r->startFrame(20.0);
  EXPECT_EQ(3u, r->getContinuousSounds().size());
  EXPECT_EQ(1, r->getContinuousSounds()[0].id);  // the first added goes first
  r->startFrame(20.1);
  r->startFrame(20.2);
  ASSERT_EQ(1u, r->getContinuousSounds().size());
  EXPECT_EQ(9, r->getContinuousSounds()[0].id);
  r->startFrame(20.3);
  EXPECT_EQ(1u, r->getContinuousSounds().size());
}

TEST_F(RecorderTest, ReplayInterpolatesBetweenTheFramesAroundTheReplayTime) {
  StateRecorder* r = rec();
  recordManual(r, 3, 100.0, 1.0);  // frames at 0, 1, 2
  ASSERT_EQ(3u, r->getManualFrames().size());
  r->startFrame(200.0);
  r->startManualReplay();
  // The replay began at 200, so this is 0.25 s into the recording: a quarter of the way from frame
  // 0 to frame 1. The double becomes 0.25 * 10 = 2.5, while ints are not blended and come from the
  // earlier frame.
  r->startFrame(200.25);
  EXPECT_EQ(0, r->getInt());
  EXPECT_DOUBLE_EQ(2.5, r->getInterpolatedDouble());
  osg::Vec3f v = r->getInterpolatedVec3();
  EXPECT_FLOAT_EQ(0.25f, v.x());
  EXPECT_FLOAT_EQ(0.5f, v.y());
  EXPECT_FLOAT_EQ(0.75f, v.z());
  osg::Quat q = r->getInterpolatedQuat();
  // Frame 1 is turned by 0.5 rad, and a quarter of that is 0.125.
  osg::Quat expected(0.125, osg::Vec3d(0, 0, 1));
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(expected[k], q[k], 1e-9);

  // Just before the next frame the int is still the earlier frame's.
  r->startFrame(201.999);
  EXPECT_EQ(1, r->getInt());
  // 0.999 of the way from 10 to 20.
  EXPECT_NEAR(19.99, r->getInterpolatedDouble(), 1e-9);
}

TEST_F(RecorderTest, OnAFrameTheStoredValuesComeBackUnchanged) {
  StateRecorder* r = rec();
  recordManual(r, 3, 0.0, 1.0);
  r->startFrame(50.0);
  r->startManualReplay();
  // The first frame is both replay frames until the first step.
  EXPECT_EQ(0, r->getInt());
  EXPECT_EQ(0.0, r->getInterpolatedDouble());
  r->startFrame(51.0);  // exactly on frame 1: both walk results are frame 1
  EXPECT_EQ(1, r->getInt());
  EXPECT_EQ(10.0, r->getInterpolatedDouble());
  EXPECT_EQ(osg::Vec3f(1.f, 2.f, 3.f), r->getInterpolatedVec3());
}

TEST_F(RecorderTest, ReplayPastTheEndStaysOnTheLastPairAndSaysSoOnce) {
  StateRecorder* r = rec();
  recordManual(r, 3, 0.0, 1.0);
  r->startFrame(10.0);
  r->startManualReplay();
  r->startFrame(11.5);
  EXPECT_EQ(1, r->getInt());
  r->startFrame(15.0);  // beyond the last frame (2 s)
  EXPECT_TRUE(r->isManualReplaying());
  // The pair stays frames 1 and 2: the int is still the earlier frame's, though the blended double
  // has reached the later one.
  EXPECT_EQ(1, r->getInt());
  EXPECT_DOUBLE_EQ(20.0, r->getInterpolatedDouble());  // weight clamped to 1
  EXPECT_NE(std::string::npos, text("stateReplayText").find("(клавиша F3)"));
  // Cleared so that the next check can tell a text shown again from one left over.
  hud_->clearText("stateReplayText");
  r->startFrame(16.0);
  EXPECT_EQ("<none>", text("stateReplayText"));  // shown once only
}

TEST_F(RecorderTest, GettersWithoutReplayFramesSayWhatFailed) {
  StateRecorder* r = rec();
  CaptureStdout();
  EXPECT_EQ(0, r->getInt());
  EXPECT_EQ(0.0, r->getInterpolatedDouble());
  EXPECT_EQ(osg::Vec3f(), r->getInterpolatedVec3());
  EXPECT_EQ(osg::Quat(0, 0, 0, 1), r->getInterpolatedQuat());
  EXPECT_EQ("Failed read int\nFailed read double\nFailed read vec3\nFailed read quat\n", GetCapturedStdout());
}

TEST_F(RecorderTest, ReadsPastTheFrameGiveZeroAndIdentity) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  r->putInt(7);
  r->startFrame(1.0);
  r->stopManualRecord();
  r->startManualReplay();
  EXPECT_EQ(7, r->getInt());
  // 100 spare zero bytes follow the written ones.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(0, r->getInt());
  CaptureStderr();
  // The 4 written bytes and the spare ones are used up, so from here each read fails with its own
  // line.
  EXPECT_EQ(0, r->getInt());
  EXPECT_EQ(osg::Vec3f(), r->getInterpolatedVec3());
  EXPECT_EQ(osg::Quat(0, 0, 0, 1), r->getInterpolatedQuat());
  EXPECT_EQ("read4: out of bounds\nread vec: out of bounds\nread quat: out of bounds\n", GetCapturedStderr());
}

TEST_F(RecorderTest, SoundsAreHandedOutOnePerFrameNewestFirst) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(100.0);
  r->startManualRecord();
  r->putSound(100.5, 1, 10, osg::Vec3f(1, 2, 3));
  r->putSound(100.6, 2, 20, osg::Vec3f(4, 5, 6));
  for (int i = 1; i <= 4; ++i) r->startFrame(100.0 + i);
  r->stopManualRecord();
  ASSERT_EQ(2u, r->getManualSounds().size());
  // Sounds are put with the current clock and kept relative to the recording's start: 100.5 - 100.
  EXPECT_DOUBLE_EQ(0.5, r->getManualSounds()[0].time);

  r->startManualReplay();  // at 104
  int id = -1, par = -1;
  osg::Vec3f pos;
  r->startFrame(104.2);
  EXPECT_FALSE(r->getCurrentSound(id, par, pos));
  r->startFrame(104.7);  // both due: the newer first
  ASSERT_TRUE(r->getCurrentSound(id, par, pos));
  EXPECT_EQ(2, id);
  EXPECT_EQ(20, par);
  EXPECT_EQ(osg::Vec3f(4, 5, 6), pos);
  EXPECT_FALSE(r->getCurrentSound(id, par, pos));
  // Nothing new has come due since 0.7 s; this is the older sound, left waiting because a frame
  // hands out one at most.
  r->startFrame(104.8);
  ASSERT_TRUE(r->getCurrentSound(id, par, pos));
  EXPECT_EQ(1, id);
  r->startFrame(104.9);
  EXPECT_FALSE(r->getCurrentSound(id, par, pos));
}

TEST_F(RecorderTest, ContinuousReplayRunsOverTheRecordedTimes) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(50.0);
  r->startContinuousRecording();
  for (int i = 0; i < 4; ++i) {
    r->putDouble(i);
    r->startFrame(50.0 + i + 1);
  }
  CaptureStdout();
  r->startContinuousReplaying();
  EXPECT_EQ("set cont replay on\n", GetCapturedStdout());
  EXPECT_FALSE(r->isContinuousRecording());
  EXPECT_TRUE(r->isContinuousSaved());
  EXPECT_TRUE(kvo::fileExists("record.b"));
  // The replay began at 54, the time of the last startFrame. The value lies halfway between the 1
  // and the 2 of the second and third frames.
  r->startFrame(55.5);  // 1.5 s into frames at 50..53
  EXPECT_DOUBLE_EQ(1.5, r->getInterpolatedDouble());
  r->stopContinuousReplaying();
  EXPECT_TRUE(r->isJustStopReplay());
  EXPECT_TRUE(r->isContinuousRecording());  // restarted empty
  EXPECT_TRUE(r->getContinuousFrames().empty());
}

TEST_F(RecorderTest, ReplayWithoutFramesSaysThereIsNothing) {
  StateRecorder* r = rec();
  r->startManualReplay();
  EXPECT_FALSE(r->isManualReplaying());
  EXPECT_EQ("Нет информации для просмотра", text("stateRecorderText"));
  hud_->clearText("stateRecorderText");
  r->startContinuousReplaying();
  EXPECT_FALSE(r->isContinuousReplaying());
  EXPECT_EQ("Нет информации для просмотра", text("stateRecorderText"));
}

TEST_F(RecorderTest, StoppingAManualReplayRestartsTheContinuousRecordingNextFrame) {
  StateRecorder* r = rec();
  recordManual(r, 2, 0.0, 1.0);
  r->startContinuousRecording();
  r->startManualReplay();
  r->putInt(5);  // a replayed value written into the continuous frame
  r->startFrame(3.0);
  EXPECT_EQ(1u, r->getContinuousFrames().size());
  r->stopManualReplay();
  EXPECT_TRUE(r->isJustStopReplay());
  r->startFrame(3.1);
  // The frame closed during the replay held replayed values; the restart throws it away so they
  // don't pass for a fresh recording.
  EXPECT_TRUE(r->getContinuousFrames().empty());
  EXPECT_TRUE(r->isContinuousRecording());
}

TEST_F(RecorderTest, CopiesShareTheFrames) {
  StateRecorder* r = rec();
  recordManual(r, 2, 0.0, 1.0);
  r->putCarType("BUS");
  osg::ref_ptr<StateRecorder> copy = new StateRecorder(*r);
  // The same frame object, not an equal one: a change made through one recorder would be seen by
  // the other.
  EXPECT_EQ(r->getManualFrames().front().get(), copy->getManualFrames().front().get());
  EXPECT_EQ("BUS", copy->getCarType(0));
  // The length is the time of the last kept frame, not the 2 s at which recording stopped.
  EXPECT_DOUBLE_EQ(1.0, copy->getManualRecordLength());
}
