#include "recorder_fixture.h"

#include <unistd.h>

void RecorderTest::SetUp() {
  char buf[4096];
  oldDir_ = ::getcwd(buf, sizeof buf) ? buf : "/";
  ASSERT_EQ(0, ::chdir(dir_.path().c_str()));
  hud_ = new VornHUD();
  fresh();
}

void RecorderTest::TearDown() {
  StateRecorder::setInstanceForTest(nullptr);
  (void)::chdir(oldDir_.c_str());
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
