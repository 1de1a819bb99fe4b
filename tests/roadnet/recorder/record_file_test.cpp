#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>

#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "recorder_fixture.h"

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

std::string readBytes(const std::string& path) {
  std::string s;
  kvo::readFile(path, s);
  return s;
}

std::int32_t i32At(const std::string& b, size_t off) {
  std::int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

void i32Put(std::string& b, size_t off, std::int32_t v) { std::memcpy(&b[off], &v, 4); }

// A manual recording with a full header: 2 car types, 1 parked car, 3
// pedestrians, 1 sound event (continuous) and 3 frames; replaying it
// writes "recordf2.b".
void makeRecording(StateRecorder* r) {
  r->putCarType("BUS1");
  r->putCarType("");
  r->putStaticCarData(osg::Vec3f(1, 2, 3), osg::Quat(0.1, 0.2, 0.3, 0.9), 4);
  r->setNumBipeds(3);
  r->setStarted(true);
  r->startFrame(10.0);
  r->startContinuousRecording();
  r->startManualRecord();
  r->putSound(10.25, 7, 8, osg::Vec3f(5, 6, 7));
  for (int i = 0; i < 3; ++i) {
    r->putInt(i);
    for (int k = 0; k <= i; ++k) r->putDouble(0.5 * k);
    r->startFrame(10.0 + 0.5 * (i + 1));
  }
  r->stopManualRecord();
  r->startManualReplay();
}

void touch(const std::string& name) { kvotest::writeText(name, "x"); }

}  // namespace

TEST_F(RecorderTest, RecordFileHasTheLayoutByteForByte) {
  makeRecording(rec());
  const std::string b = readBytes("recordf2.b");
  size_t o = 0;
  EXPECT_EQ(1, i32At(b, o)); o += 4;
  EXPECT_EQ(0x11111111, i32At(b, o)); o += 4;
  EXPECT_EQ(2, i32At(b, o)); o += 4;
  EXPECT_EQ(5, i32At(b, o)); o += 4;
  EXPECT_EQ(std::string("BUS1\0", 5), b.substr(o, 5)); o += 5;
  EXPECT_EQ(1, i32At(b, o)); o += 4;
  EXPECT_EQ('\0', b[o]); o += 1;
  EXPECT_EQ(0x22222222, i32At(b, o)); o += 4;
  EXPECT_EQ(1, i32At(b, o)); o += 4;
  float pos[3];
  std::memcpy(pos, b.data() + o, 12);
  EXPECT_EQ(3.f, pos[2]);
  double rot[4];
  std::memcpy(rot, b.data() + o + 16, 32);
  EXPECT_EQ(0.1, rot[0]);  // x, y, z, w
  EXPECT_EQ(0.9, rot[3]);
  EXPECT_EQ(4, i32At(b, o + 48));
  o += 56;
  EXPECT_EQ(0x33333333, i32At(b, o)); o += 4;
  EXPECT_EQ(3, i32At(b, o)); o += 4;
  EXPECT_EQ(0x44444444, i32At(b, o)); o += 4;
  EXPECT_EQ(1, i32At(b, o)); o += 4;
  EXPECT_EQ(7, i32At(b, o));
  EXPECT_EQ(8, i32At(b, o + 4));
  double st;
  std::memcpy(&st, b.data() + o + 8, 8);
  EXPECT_EQ(10.25, st);  // continuous events keep the program time
  o += 32;
  EXPECT_EQ(0x55555555, i32At(b, o)); o += 4;
  EXPECT_EQ(3, i32At(b, o)); o += 4;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0x66666666, i32At(b, o)); o += 4;
    double t;
    std::memcpy(&t, b.data() + o, 8);
    EXPECT_DOUBLE_EQ(0.5 * i, t); o += 8;
    const int size = 4 + 8 * (i + 1);
    EXPECT_EQ(size, i32At(b, o)); o += 4;
    EXPECT_EQ(i, i32At(b, o));
    o += size;
  }
  EXPECT_EQ(b.size(), o);
}

TEST_F(RecorderTest, RecordFilesRoundTripByteExactly) {
  makeRecording(rec());
  const std::string first = readBytes("recordf2.b");
  touch("recordf2.b1");
  CaptureStdout();
  StateRecorder* loaded = fresh();
  const std::string out = GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("Record file: 2 cars read\n"));
  EXPECT_THAT(out, HasSubstr("Record file: 1 static cars read\n"));
  EXPECT_THAT(out, HasSubstr("Record file: 3 bipeds read\n"));
  EXPECT_THAT(out, HasSubstr("Record file: 1 messages read\n"));
  EXPECT_THAT(out, HasSubstr("Record file: 3 frames read\n"));
  EXPECT_TRUE(loaded->isManualFromFile());
  EXPECT_TRUE(loaded->fromFileMode());
  EXPECT_EQ(first, loaded->serialize(loaded->getManualFrames()));
  EXPECT_EQ("BUS1", loaded->getCarType(0));
  osg::Vec3f p;
  osg::Quat q;
  int type = 0;
  ASSERT_TRUE(loaded->getStaticCarData(0, p, q, type));
  EXPECT_EQ(osg::Vec3f(1, 2, 3), p);
  EXPECT_EQ(4, type);
  // A loaded frame: the recorded bytes, kept packed.
  EXPECT_EQ(12u, loaded->getManualFrames().front()->bytes().size());
  EXPECT_TRUE(loaded->getManualFrames().front()->isPacked());
  // The loaded record replays like the one in memory.
  loaded->startFrame(0.0);
  loaded->startManualReplay();
  loaded->startFrame(0.75);
  EXPECT_EQ(1, loaded->getInt());
  EXPECT_DOUBLE_EQ(0.0, loaded->getInterpolatedDouble());
  // Replaying a loaded record writes it back unchanged (sizes are the
  // recorded ones, not the read positions of the replay).
  EXPECT_EQ(first, readBytes("recordf2.b"));
  loaded->stopManualReplay();
  std::remove("recordf2.b");
  osg::ref_ptr<StateRecorder> copy = new StateRecorder(*loaded);
  EXPECT_EQ(first, copy->serialize(copy->getManualFrames()));
  // Its file's sound events are the continuous ones; the manual replay has none.
  EXPECT_TRUE(loaded->getManualSounds().empty());
  EXPECT_EQ(1u, loaded->getContinuousSounds().size());
}

TEST_F(RecorderTest, ARecordingIsWrittenWhenItStopsAndOnlyThenReplacesTheOldFiles) {
  StateRecorder* r = rec();
  makeRecording(r);
  EXPECT_TRUE(r->isManualSaved());
  ASSERT_TRUE(kvo::fileExists("recordf2.b"));
  std::remove("recordf2.b");
  r->stopManualReplay();
  r->startManualReplay();
  EXPECT_FALSE(kvo::fileExists("recordf2.b"));  // a replay does not write it again
  r->stopManualReplay();

  // The files of an earlier run stay while the new recording runs.
  for (const char* n : {"record.b", "record.b1", "recordf2.b", "recordf2.b1"}) touch(n);
  r->startManualRecord();
  for (const char* n : {"record.b", "record.b1", "recordf2.b", "recordf2.b1"}) EXPECT_TRUE(kvo::fileExists(n)) << n;
  r->putInt(5);
  r->startFrame(20.0);
  r->putInt(6);
  r->startFrame(20.5);
  EXPECT_EQ("x", readBytes("recordf2.b"));

  // F2 again: the recording is written whole at once, then the older
  // records go, so a run that ends now (Esc) leaves it behind.
  r->stopManualRecord();
  EXPECT_TRUE(r->isManualSaved());
  for (const char* n : {"record.b", "record.b1", "recordf2.b1"}) EXPECT_FALSE(kvo::fileExists(n)) << n;
  const std::string written = readBytes("recordf2.b");
  EXPECT_EQ(r->serialize(r->getManualFrames()), written);
  StateRecorder::FrameList frames;
  osg::ref_ptr<StateRecorder> probe = new StateRecorder;
  CaptureStdout();
  EXPECT_TRUE(probe->parse(written, "recordf2.b", frames));
  GetCapturedStdout();
  EXPECT_EQ(2u, frames.size());

  // A recording that holds no frame (the car never started) writes
  // nothing and keeps the files.
  touch("record.b");
  r->setStarted(false);
  r->startManualRecord();
  r->startFrame(21.0);
  r->stopManualRecord();
  EXPECT_FALSE(r->isManualSaved());
  EXPECT_EQ(written, readBytes("recordf2.b"));
  EXPECT_TRUE(kvo::fileExists("record.b"));
}

TEST_F(RecorderTest, ARecordThatCannotBeWrittenIsReportedAndKeepsTheOldFiles) {
  // A record file that cannot be written, as on a full disk: a folder in
  // its place, which no file replaces, not even for root.
  ASSERT_TRUE(kvo::makeDirs("recordf2.b/x"));
  for (const char* n : {"record.b", "record.b1", "recordf2.b1"}) touch(n);
  ::setenv("KVO_LOG", path("run.log").c_str(), 1);
  StateRecorder* r = rec();
  CaptureStderr();
  CaptureStdout();
  makeRecording(r);
  const std::string out = GetCapturedStdout();
  const std::string err = GetCapturedStderr();
  ::unsetenv("KVO_LOG");
  EXPECT_THAT(out, HasSubstr("Failed open file recordf2.b\n"));
  const std::string message = std::string("message 4: ") + TukSysClass::text(4) + "recordf2.b";
  EXPECT_THAT(err, HasSubstr(message + "\n"));
  EXPECT_THAT(kvotest::readText(path("run.log")), HasSubstr(message));
  EXPECT_EQ("ОШИБКА: запись не сохранена в файл recordf2.b", text("stateRecorderText"));
  EXPECT_EQ(osg::Vec4(1, 0, 0, 1), hud_->getText("stateRecorderText")->getColor());
  EXPECT_TRUE(r->isManualReplaying());
  EXPECT_FALSE(r->isManualSaved());
  for (const char* n : {"record.b", "record.b1", "recordf2.b1"}) EXPECT_TRUE(kvo::fileExists(n)) << n;
  // The next replay tries again.
  ASSERT_EQ(0, ::rmdir("recordf2.b/x"));
  ASSERT_EQ(0, ::rmdir("recordf2.b"));
  r->stopManualReplay();
  r->startManualReplay();
  EXPECT_TRUE(r->isManualSaved());
  EXPECT_TRUE(kvo::fileExists("recordf2.b"));
}

TEST_F(RecorderTest, LoadedContinuousRecordingIsKeptAndBlocksTheManualOne) {
  StateRecorder* r = rec();
  makeRecording(r);
  ASSERT_TRUE(kvo::copyFile("recordf2.b", "record.b"));
  for (const char* n : {"record.b1", "recordf2.b1"}) touch(n);
  CaptureStdout();
  StateRecorder* loaded = fresh();
  GetCapturedStdout();
  EXPECT_TRUE(loaded->isContinuousFromFile());
  EXPECT_FALSE(loaded->isManualFromFile());
  EXPECT_EQ(3u, loaded->getContinuousFrames().size());
  EXPECT_TRUE(loaded->getManualFrames().empty());
  loaded->startContinuousRecording();
  EXPECT_FALSE(loaded->isContinuousRecording());
  loaded->startContinuousReplaying();
  loaded->stopContinuousReplaying();
  EXPECT_EQ(3u, loaded->getContinuousFrames().size());  // never restarted
  CaptureStdout();
  loaded->updateRecordFromFile();
  EXPECT_EQ("Can't load recordf2.b because of record.b and record.b1 files\n", GetCapturedStdout());
}

TEST_F(RecorderTest, ARefusedRecordFileIsNotReportedLoaded) {
  StateRecorder* r = rec();
  makeRecording(r);
  std::string b = readBytes("recordf2.b");
  i32Put(b, 0, 2);
  ASSERT_TRUE(kvo::writeFileAtomic("record.b", b));
  ASSERT_TRUE(kvo::writeFileAtomic("recordf2.b", readBytes("recordf2.b")));
  touch("record.b1");
  touch("recordf2.b1");
  CaptureStderr();
  CaptureStdout();
  StateRecorder* loaded = fresh();
  const std::string out = GetCapturedStdout();
  EXPECT_EQ("ERROR: Wrong version of record file. File version: 2. Need version 1\n", GetCapturedStderr());
  // The refused continuous record leaves the continuous recording free and
  // the manual one is loaded as if record.b were absent.
  EXPECT_FALSE(loaded->isContinuousFromFile());
  EXPECT_TRUE(loaded->getContinuousFrames().empty());
  EXPECT_TRUE(loaded->isManualFromFile());
  EXPECT_EQ(3u, loaded->getManualFrames().size());
  loaded->startContinuousRecording();
  EXPECT_TRUE(loaded->isContinuousRecording());
  (void)out;
}

TEST_F(RecorderTest, AMissingRecordFileNamesItself) {
  touch("recordf2.b1");
  ASSERT_EQ(0, ::mkdir("recordf2.b", 0755));  // present but unreadable as a file
  CaptureStdout();
  StateRecorder* r = fresh();
  EXPECT_EQ("Failed open file recordf2.b\n", GetCapturedStdout());
  EXPECT_FALSE(r->isManualFromFile());
}

TEST_F(RecorderTest, AFrameOfSizeZeroYieldsOneFrameFewer) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  r->putInt(1);
  r->startFrame(1.0);  // frame 0: 4 bytes
  r->startFrame(2.0);  // frame 1: empty
  r->putInt(3);
  r->startFrame(3.0);  // frame 2: 4 bytes
  r->stopManualRecord();
  ASSERT_EQ(3u, r->getManualFrames().size());
  r->startManualReplay();
  touch("recordf2.b1");
  CaptureStdout();
  StateRecorder* loaded = fresh();
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("Record file: 3 frames read\n"));
  EXPECT_EQ(2u, loaded->getManualFrames().size());
}

TEST_F(RecorderTest, WrongMarkersAreReportedAndReadingGoesOn) {
  StateRecorder* r = rec();
  makeRecording(r);
  std::string b = readBytes("recordf2.b");
  i32Put(b, 4, 0x12345678);  // cars marker
  const size_t frames = b.size() - 3 * 16 - (12 + 20 + 28);
  i32Put(b, frames, 0);  // first frame's marker
  StateRecorder::FrameList list;
  CaptureStdout();
  CaptureStderr();
  EXPECT_TRUE(r->parse(b, "recordf2.b", list));
  GetCapturedStdout();
  EXPECT_EQ("ERROR: Wrong cars marker in record file\nERROR: Wrong single frame marker in record file\n",
            GetCapturedStderr());
  EXPECT_EQ(3u, list.size());
}

// Counts and sizes read from a file are checked against what is left of it:
// a record cut short or with a count beyond its end keeps what was read
// before and never allocates or reads beyond the file.
TEST_F(RecorderTest, CountsAndSizesBeyondTheFileAreRefused) {
  StateRecorder* r = rec();
  makeRecording(r);
  const std::string good = readBytes("recordf2.b");
  const size_t carCount = 8, firstLen = 12, staticCount = 30, soundCount = 30 + 4 + 56 + 12;
  const size_t frameCount = soundCount + 4 + 32 + 4;
  const size_t firstSize = frameCount + 4 + 12;
  struct Case {
    const char* what;
    size_t offset;
    std::int32_t value;
    size_t frames;
    size_t cars;
    const char* message;
  } cases[] = {
      {"car-type count", carCount, 0x7fffffff, 0, 0, "car-type count 2147483647 exceeds"},
      {"car-type length", firstLen, 0x40000000, 0, 0, "car-type length 1073741824 exceeds"},
      {"static-car count", staticCount, 0x10000000, 0, 2, "static-car count 268435456 exceeds"},
      {"message count", soundCount, 0x7ffffff0, 0, 2, "message count 2147483632 exceeds"},
      {"frame count", frameCount, 1000000, 0, 2, "frame count 1000000 exceeds"},
      {"frame size", firstSize, 0x7fffff9c, 0, 2, "frame size 2147483548 exceeds"},  // S + 100 would overflow
  };
  for (const Case& c : cases) {
    std::string b = good;
    i32Put(b, c.offset, c.value);
    StateRecorder::FrameList list;
    osg::ref_ptr<StateRecorder> probe = new StateRecorder(*r);
    CaptureStdout();
    CaptureStderr();
    EXPECT_TRUE(probe->parse(b, "recordf2.b", list)) << c.what;
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string("Record file recordf2.b: ") + c.message)) << c.what;
    EXPECT_EQ(c.frames, list.size()) << c.what;
    EXPECT_EQ(int(c.cars), probe->getNumCars()) << c.what;
  }
}

TEST_F(RecorderTest, ATruncatedRecordKeepsWhatWasReadBeforeItsEnd) {
  StateRecorder* r = rec();
  makeRecording(r);
  const std::string good = readBytes("recordf2.b");
  // Cut inside the last frame's data: two frames survive.
  for (size_t cut : {good.size() - 1, good.size() - 20}) {
    StateRecorder::FrameList list;
    osg::ref_ptr<StateRecorder> probe = new StateRecorder(*r);
    CaptureStdout();
    CaptureStderr();
    probe->parse(good.substr(0, cut), "recordf2.b", list);
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_EQ(2u, list.size()) << cut;
  }
  // Cut inside the header: the counts that cannot be read read as 0, the
  // pedestrian count keeps its value.
  for (size_t cut = 0; cut < 130; ++cut) {
    StateRecorder::FrameList list;
    osg::ref_ptr<StateRecorder> probe = new StateRecorder(*r);
    probe->setNumBipeds(42);
    CaptureStdout();
    CaptureStderr();
    probe->parse(good.substr(0, cut), "recordf2.b", list);
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_TRUE(list.empty());
    if (cut < 4 + 4 + 4 + 9 + 5 + 4 + 4 + 56 + 4) {
      EXPECT_EQ(42, probe->getNumBipeds()) << cut;
    }
  }
}
