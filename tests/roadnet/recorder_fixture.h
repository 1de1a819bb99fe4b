#pragma once
// Each test runs in a fresh working folder and a World of its own, with a
// fresh recorder that writes its texts to a display of its own.
#include <roadnet/StateRecorder.h>

#include <hud/VornHUD.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <kvo/files.h>
#include <kvo/world.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

// The 32-bit values of recorded bytes, in order, as the record streams
// read them back.
std::vector<std::int32_t> recordedInts(const std::string& bytes);

// Starts r replaying a manual recording of one empty frame: a replay as
// the parts that only ask whether one runs see it.
void replayEmptyRecording(StateRecorder* r);

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A recorder made now (it loads what the folder holds).
  StateRecorder* fresh();
  StateRecorder* rec() { return StateRecorder::instance(); }
  // A manual recording by the current recorder of two frames (at 0 and
  // 1 s, stopped at 2 s), each holding what `put` records.
  void recordTwoFrames(const std::function<void()>& put);
  std::string text(const std::string& id) const;
  std::string path(const std::string& name) const { return dir_ / name; }

  kvotest::WorkFolder dir_;
  osg::ref_ptr<VornHUD> hud_;
  // The test's recorder and managers go with the test.
  kvo::World world_;
};
