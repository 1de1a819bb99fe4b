/*
 * Prepares a folder, a display and a recorder for each test, and holds the helpers that record
 * small runs. The folder is entered first, because the recorder reads and writes its files there.
 */
#include "recorder_fixture.h"

#include <unistd.h>

#include <cluster/DataConverter.h>

void RecorderTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
  hud_ = new VornHUD();
  fresh();
}

void RecorderTest::TearDown() { dir_.leave(); }

std::vector<std::int32_t> recordedInts(const std::string& bytes) {
  DataConverter c;
  c.load(bytes);
  std::vector<std::int32_t> v;
  while (c.remaining() >= 4) v.push_back(c.read4());
  return v;
}

void replayEmptyRecording(StateRecorder* r) {
  r->setStarted(true);
  r->startFrame(0.0);
  // Started after the frame is opened and with nothing put, so the closing startFrame leaves one
  // frame without values.
  r->startManualRecord();
  r->startFrame(1.0);
  r->stopManualRecord();
  r->startManualReplay();
}

StateRecorder* RecorderTest::fresh() {
  osg::ref_ptr<StateRecorder> r = new StateRecorder();
  r->setHUD(hud_.get());
  // The local reference ends on return, so the pointer handed back relies on this instance
  // setting.
  StateRecorder::setInstanceForTest(r.get());
  return r.get();
}

void RecorderTest::recordTwoFrames(const std::function<void()>& put) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  put();
  r->startFrame(1.0);
  put();
  r->startFrame(2.0);
  r->stopManualRecord();
}

std::string RecorderTest::text(const std::string& id) const {
  osgText::Text* t = hud_->getText(id);
  return t ? t->getText().createUTF8EncodedString() : std::string("<none>");
}
