#pragma once
// Pedestrian sprites: the scan of the pedestrian data folder, the frames of
// one pedestrian kind, its animations and the graph a pedestrian walks
// through when it stops, stands, changes pose and walks on, in each of the
// four views, with all frames of the kind in one texture array and one
// sprite quad shared by every pedestrian of the kind.
#include <osg/Geode>
#include <osg/Image>
#include <osg/Referenced>
#include <osg/Texture2DArray>
#include <osg/ref_ptr>

#include <string>
#include <vector>

// Scans the pedestrian data folder: kinds, walks, poses and standing
// animations, with the protocol "_prtcalc.txt" when asked. 0 on success,
// 1 on failure (after a message). Arrays of max_ped (poses: max_pos)
// entries, cleared first.
int kvo_calc_ped(bool protocol, short max_ped, short max_pos, short* l_ped, short* l_pos, short* arrped_nw,
                 short* arrped_pf, short* arrped_pl, short* arr_pos);

namespace zelvutils {

enum AnimationType {
  AnimWalk = 0,
  AnimPose = 1,
  AnimWalkStill = 2,
  AnimWalkToPose = 3,
  AnimPoseToWalk = 4,
  AnimStandBack = 5,
  AnimStandOut = 6,
  AnimPoseToPose = 7,
  AnimWalkStop = 8,
  AnimWalkStart = 9,
};

enum OrientationType { OrientFront = 0, OrientBack = 1, OrientRight = 2, OrientLeft = 3 };

// What the scan found, kept by the manager for the descriptions: per kind
// id j (1..kinds) its highest walk number and first and last pose index;
// per pose index the number of its standing animations.
struct BipedScan {
  short kinds = 0;
  short lastPose = -1;
  std::vector<short> walks, firstPose, lastPoseOfKind;  // indexed by kind id
  std::vector<short> stands;                            // indexed by pose index
};

// Runs the scan as the manager does (with the protocol, 99 kinds and 1000
// poses at most); false on a failure.
bool scanBipeds(BipedScan& scan);

// The sprite settings of one kind: folder, sizes in scene units, the walk
// frame at which walking stops.
struct BipedKindSettings {
  std::string folder;  // the data folder as a local path
  double width = 0.0, height = 0.0, h0 = 0.0;
  int walkSplitFrame = 12;
};

class BipedDescription : public osg::Referenced {
 public:
  typedef std::vector<osg::ref_ptr<osg::Image>> Frames;

  // Loads every frame of kind kindId that the scan counted.
  BipedDescription(int kindId, const BipedScan& scan, const BipedKindSettings& settings);

  int bipedTypeId() const { return kindId_; }
  double width() const { return settings_.width; }
  double height() const { return settings_.height; }
  double h0() const { return settings_.h0; }
  int walkSplitFrame() const { return settings_.walkSplitFrame; }
  // Poses of the kind and standing animations of its pose k.
  int poseCount() const { return poses_; }
  int standCount(int pose) const;

  const Frames& walkFrames(int w, int view) const { return walkFrames_[4 * w + view]; }
  const Frames& poseTransitionFrames(int a, int b, int view) const { return poseTransitionFrames_[4 * (10 * a + b) + view]; }
  const Frames& standFrames(int s, int k, int view) const { return standFrames_[4 * (10 * s + k) + view]; }
  const Frames& walkToPoseFrames(int k, int view) const { return walkToPoseFrames_[4 * k + view]; }
  // False when the kind lacks frames the graph needs; the reason is printed.
  bool usable() const { return usable_; }

 protected:
  ~BipedDescription() override = default;
  void loadAllFrames();
  void loadFrames(const std::string& folder, Frames& into);
  void loadTransitionFrames(const std::string& folder, Frames& into);

 private:
  int kindId_;
  BipedScan scan_;
  BipedKindSettings settings_;
  int poses_ = 0;
  bool usable_ = true;
  Frames walkFrames_[40];
  Frames poseTransitionFrames_[400];
  Frames standFrames_[200];
  Frames walkToPoseFrames_[40];
};

class BipedAnimation : public osg::Referenced {
 public:
  BipedAnimation() = default;

  int id() const { return id_; }
  int index() const { return index_; }
  AnimationType type() const { return type_; }
  int firstFrame() const { return firstFrame_; }
  int frameCount() const { return frameCount_; }
  int textureFrameIndex(unsigned i) const { return firstFrame_ + static_cast<int>(i); }
  // Successors in the order linked. Plain pointers: the graph has cycles,
  // and the view's list owns every animation.
  const std::vector<BipedAnimation*>& successors() const { return successors_; }

  void set(int id, int index, AnimationType type, int firstFrame, int frameCount) {
    id_ = id;
    index_ = index;
    type_ = type;
    firstFrame_ = firstFrame;
    frameCount_ = frameCount;
  }
  void link(BipedAnimation* next) { successors_.push_back(next); }

 protected:
  ~BipedAnimation() override = default;

 private:
  int id_ = 0;
  int index_ = -1;
  AnimationType type_ = AnimWalk;
  int firstFrame_ = 0;
  int frameCount_ = 0;
  std::vector<BipedAnimation*> successors_;
};

typedef std::vector<osg::ref_ptr<BipedAnimation>> BipedAnimationList;

class BipedAnimationsFactory : public osg::Referenced {
 public:
  explicit BipedAnimationsFactory(BipedDescription* description);

  const BipedAnimationList& animations(OrientationType view) const { return animations_[view]; }
  osg::Geode* node(unsigned = 0) const { return geode_.get(); }
  const std::vector<osg::ref_ptr<osg::Image>>& images() const { return images_; }

 protected:
  ~BipedAnimationsFactory() override = default;
  void createAnimations(int view);
  void makeGeode();
  osg::Texture2DArray* getTexture();

 private:
  BipedAnimationList animations_[4];
  osg::ref_ptr<BipedDescription> description_;
  std::vector<osg::ref_ptr<osg::Image>> images_;
  osg::ref_ptr<osg::Geode> geode_;
};

}  // namespace zelvutils
