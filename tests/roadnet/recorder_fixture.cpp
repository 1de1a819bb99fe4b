#include "recorder_fixture.h"

#include <unistd.h>

void RecorderTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
  hud_ = new VornHUD();
  fresh();
}

void RecorderTest::TearDown() {
  StateRecorder::setInstanceForTest(nullptr);
  dir_.leave();
}

StateRecorder* RecorderTest::fresh() {
  osg::ref_ptr<StateRecorder> r = new StateRecorder();
  r->setHUD(hud_.get());
  StateRecorder::setInstanceForTest(r.get());
  return r.get();
}

std::string RecorderTest::text(const std::string& id) const {
  osgText::Text* t = hud_->getText(id);
  return t ? t->getText().createUTF8EncodedString() : std::string("<none>");
}
