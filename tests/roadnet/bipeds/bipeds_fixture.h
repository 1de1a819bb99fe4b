#pragma once
// Generated pedestrian data: each test runs in a fresh working folder whose
// drive D holds the pedestrian data folder, filled with small ".dnw" frames
// (dds images) whose colour names the frame.
#include <gtest/gtest.h>
#include <osg/Image>

#include <string>
#include <utility>
#include <vector>

#include <roadnet/BipedAnimation.h>
#include "test_util.h"

namespace bipedtest {

// The colour of a frame: view in red, the piece in green, the frame number
// in blue.
struct FrameTag {
  int view = 0, piece = 0, frame = 0;
};

// A complete kind: walk 1 with walkFrames frames, the walk-to-pose folder,
// every pose change of `poses` poses and stands[k] standing animations in
// pose k, in every view.
struct KindShape {
  KindShape(int walkFrames = 15, int poses = 1, std::vector<int> stands = {})
      : walkFrames(walkFrames), poses(poses), stands(std::move(stands)) {}
  int walkFrames;
  int poses;
  std::vector<int> stands;  // per pose; missing entries 0
  int transitionFrames = 3;
};

class BipedDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The data folder as a native path and as the program names it.
  std::string dataDir() const { return dir_.path() + "/drive_d/dat_qvkvo/kvo_dat02"; }
  std::string kindDir(int kind) const;
  // A folder of count frames in the kind's folder, named f00.dnw up; the
  // piece number and the view (by default the name's last letter) go
  // into the colour.
  void frames(int kind, const std::string& folder, int count, int piece = 0, int view = -1);
  void folder(const std::string& path);  // relative to the data folder
  void makeKind(int kind, const KindShape& shape);

  // Runs the manager's scan; false when it failed.
  bool scan(zelvutils::BipedScan& s) { return zelvutils::scanBipeds(s); }
  zelvutils::BipedKindSettings settings(int split = 12) const;

  static FrameTag tagOf(const osg::Image& img);

  kvotest::WorkFolder dir_;
};

// Writes img as a ".dnw" file: a dds image under the other name.
void writeDnw(const osg::Image& img, const std::string& path);
osg::ref_ptr<osg::Image> frameImage(const FrameTag& tag, int w = 8, int h = 8);

}  // namespace bipedtest
