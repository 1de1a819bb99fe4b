#pragma once
// Each test runs in a fresh working folder with a fresh recorder that
// writes its texts to a display of its own.
#include "StateRecorder.h"

#include <VornHUD.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <kvo/files.h>
#include <unistd.h>

#include <string>

#include "test_util.h"

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    oldDir_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(0, ::chdir(dir_.path().c_str()));
    hud_ = new VornHUD();
    fresh();
  }
  void TearDown() override {
    StateRecorder::setInstanceForTest(nullptr);
    (void)::chdir(oldDir_.c_str());
  }
  // A recorder made now (it loads what the folder holds).
  StateRecorder* fresh() {
    osg::ref_ptr<StateRecorder> r = new StateRecorder();
    r->setHUD(hud_.get());
    StateRecorder::setInstanceForTest(r.get());
    return r.get();
  }
  StateRecorder* rec() { return StateRecorder::instance(); }
  std::string text(const std::string& id) const {
    osgText::Text* t = hud_->getText(id);
    return t ? t->getText().createUTF8EncodedString() : std::string("<none>");
  }
  std::string path(const std::string& name) const { return dir_ / name; }

  kvotest::TempDir dir_;
  std::string oldDir_;
  osg::ref_ptr<VornHUD> hud_;
};
