// The frames of one pedestrian kind, read from its folders of ".dnw" images.
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cstdio>
#include <iostream>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <roadnet/BipedAnimation.h>

namespace zelvutils {

namespace {

// Loads the images one pedestrian kind needs in four views and decides whether the kind can be
// used. The constructor runs the whole load: the scan's numbers are checked against the table
// sizes, then the folders are read into flat tables, then the frames the animation graph relies on
// are checked. A failed check shows a message box and clears usable_, while the object itself
// lives on. A single image that cannot be read is only logged and skipped, so a frame list can be
// shorter than its folder.
const char kViews[4] = {'F', 'B', 'R', 'L'};

// The tables hold walks 1..9, poses 0..9 and standing animations 1..4.
constexpr int kMaxWalk = 9, kMaxPoses = 10, kMaxStand = 4;
// Walk 1 frames the graph plays: the still frame 11 and the start part up to 14.
constexpr int kWalkFrames = 15;

}  // namespace

BipedDescription::BipedDescription(int kindId, const BipedScan& scan, const BipedKindSettings& settings)
    : kindId_(kindId), scan_(scan), settings_(settings) {
  loadAllFrames();
}

// The scan keeps the poses of all kinds in one array, so the kind's first pose is added: with
// firstPose 12, pose 3 reads stands[15]. For a kind the scan does not know poses_ is 0, and the
// early return then keeps firstPose from being indexed with a bad kindId_.
int BipedDescription::standCount(int pose) const {
  if (pose < 0 || pose >= poses_) return 0;
  const int p = scan_.firstPose[kindId_] + pose;
  return p >= 0 && p < static_cast<int>(scan_.stands.size()) ? scan_.stands[p] : 0;
}

void BipedDescription::loadAllFrames() {
  char kindName[16];
  std::snprintf(kindName, sizeof kindName, "-_%05d", kindId_);
  auto disable = [&](const std::string& why) {
    TukSysClass::tukBox1(("Pedestrian kind " + std::string(kindName) + " is not used: " + why).c_str(),
                         "Pedestrian frames");
    usable_ = false;
  };
  // Kind numbers start at 1 and index all three arrays directly, so each must reach past kindId_
  // before anything is read from it.
  if (kindId_ < 1 || kindId_ >= static_cast<int>(scan_.walks.size()) ||
      kindId_ >= static_cast<int>(scan_.firstPose.size()) || kindId_ >= static_cast<int>(scan_.lastPoseOfKind.size())) {
    poses_ = 0;
    return disable("not found by the scan");
  }
  const int pf = scan_.firstPose[kindId_];
  // Both ends belong to the kind: first pose 4 and last pose 6 make 3 poses.
  poses_ = scan_.lastPoseOfKind[kindId_] - pf + 1;
  const int walks = scan_.walks[kindId_];
  // Pieces beyond the tables would index past them: refuse the kind whole.
  if (walks > kMaxWalk) return disable("walk " + std::to_string(walks) + " above " + std::to_string(kMaxWalk));
  // The last two conditions keep stands[pf + k] inside the array in the loops below.
  if (poses_ < 1 || poses_ > kMaxPoses || pf < 0 || pf + poses_ > static_cast<int>(scan_.stands.size()))
    return disable(std::to_string(poses_) + " poses (1 to " + std::to_string(kMaxPoses) + ")");
  for (int k = 0; k < poses_; ++k)
    if (scan_.stands[pf + k] > kMaxStand)
      return disable("standing animation " + std::to_string(scan_.stands[pf + k]) + " above " + std::to_string(kMaxStand));

  const std::string kindDir = settings_.folder + "/" + kindName + "/";
  char piece[32];
  for (int v = 0; v < 4; ++v) {
    const char c = kViews[v];
    for (int w = 1; w <= walks; ++w) {
      std::snprintf(piece, sizeof piece, "W%c%02d", c, w);
      // Slots 0 to 3 stay empty because walks count from 1. Walk 2 in view 'R' (v = 2) comes from
      // "WR02" and goes to slot 10.
      loadFrames(kindDir + piece + "/", walkFrames_[4 * w + v]);
    }
    // Pose changes are read from the lower to the higher number only. The change from 1 to 2 in
    // view 3 lands in slot 4 * 12 + 3 = 51.
    for (int a = 0; a + 1 < poses_; ++a)
      for (int b = a + 1; b < poses_; ++b) {
        std::snprintf(piece, sizeof piece, "P%02d_P%02d_%c", a, b, c);
        loadTransitionFrames(kindDir + piece + "/", poseTransitionFrames_[4 * (10 * a + b) + v]);
      }
    for (int k = 0; k < poses_; ++k)
      for (int s = 1; s <= scan_.stands[pf + k]; ++s) {
        std::snprintf(piece, sizeof piece, "S%02d_P%02d_%c", s, k, c);
        loadTransitionFrames(kindDir + piece + "/", standFrames_[4 * (10 * s + k) + v]);
      }
    std::snprintf(piece, sizeof piece, "T%02d_P%02d_%c", 1, 0, c);
    loadTransitionFrames(kindDir + piece + "/", walkToPoseFrames_[v]);
  }

  // The graph plays walk 1 up to frame 14 and takes the last frame of the
  // walk-to-pose and of every pose change as a pose's still image.
  for (int v = 0; v < 4; ++v) {
    // Checked on the loaded lists and not on the folders, since unreadable images leave a list
    // short. A kind with no walks is refused here too.
    if (walkFrames_[4 + v].size() < kWalkFrames)
      return disable(std::string("walk 1 of view ") + kViews[v] + " has " + std::to_string(walkFrames_[4 + v].size()) +
                     " frames, " + std::to_string(kWalkFrames) + " needed");
    if (walkToPoseFrames_[v].empty()) return disable(std::string("no walk-to-pose frames in view ") + kViews[v]);
    for (int a = 0; a + 1 < poses_; ++a)
      for (int b = a + 1; b < poses_; ++b)
        if (poseTransitionFrames_[4 * (10 * a + b) + v].empty())
          return disable("no frames for the change from pose " + std::to_string(a) + " to " + std::to_string(b) +
                         " in view " + kViews[v]);
  }
}

namespace {

// Reads every "*.dnw" of folder in listing order; false when there is none.
bool readFolder(const std::string& folder, BipedDescription::Frames& into) {
  // A lone "/" is kept, otherwise the root folder would turn into an empty path.
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir = kvo::findCaseInsensitive(dir);
  const std::vector<std::string> files =
      kvo::isDirectory(dir) ? kvo::listDirectory(dir, "*.dnw", kvo::ListKind::Files) : std::vector<std::string>();
  for (const std::string& f : files) {
    const std::string path = dir + "/" + f;
    osg::ref_ptr<osg::Image> img = kvo::readImageFile(path);
    if (img.valid())
      into.push_back(img);
    else
      std::cerr << "Failed to load image " << path << std::endl;
  }
  // The answer tells about the listing, not the images: if every file fails to load it is still
  // true and nothing was appended.
  return !files.empty();
}

}  // namespace

void BipedDescription::loadFrames(const std::string& folder, Frames& into) {
  if (!readFolder(folder, into)) std::fprintf(stderr, "loadFrames: dir %s*.dnw is empty\n", folder.c_str());
}

void BipedDescription::loadTransitionFrames(const std::string& folder, Frames& into) {
  if (!readFolder(folder, into)) std::printf("loadTransitionFrames: dir %s*.dnw is empty\n", folder.c_str());
}

}  // namespace zelvutils
