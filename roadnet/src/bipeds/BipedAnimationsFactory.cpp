// A kind's animation graphs, texture array and sprite quad.
#include <osg/BlendFunc>
#include <osg/Geometry>

#include <algorithm>
#include <iostream>

#include <roadnet/BipedAnimation.h>

namespace zelvutils {

namespace {

typedef BipedDescription::Frames Frames;

Frames reversed(const Frames& f) { return Frames(f.rbegin(), f.rend()); }

}  // namespace

// The animations must be built before the quad, because makeGeode attaches a texture only when
// images_ already has frames.
BipedAnimationsFactory::BipedAnimationsFactory(BipedDescription* description) : description_(description) {
  // An unusable kind gets no animations and a quad without texture; the
  // manager does not place it.
  if (description_.valid() && description_->usable())
    for (int v = 0; v < 4; ++v) createAnimations(v);
  makeGeode();
}

// Builds the graph for one view. An animation's id is its position in the list, and Biped::update
// uses it to swap views, so the order of the make calls must not depend on v.
void BipedAnimationsFactory::createAnimations(int v) {
  const BipedDescription& d = *description_;
  BipedAnimationList& list = animations_[v];
  // Appends the frames to the shared image list and records where they begin. If the first view's
  // walk has 15 frames, they take images 0 to 14 and pose 0 gets image 15. The returned raw
  // pointer stays valid because the list holds a reference.
  auto make = [&](AnimationType type, int index, const Frames& frames) {
    osg::ref_ptr<BipedAnimation> a = new BipedAnimation;
    a->set(static_cast<int>(list.size()), index, type, static_cast<int>(images_.size()),
           static_cast<int>(frames.size()));
    images_.insert(images_.end(), frames.begin(), frames.end());
    list.push_back(a);
    return a.get();
  };
  // Needs at least 15 frames, since the code below reads up to walk.begin() + 15. At least one
  // pose is needed too, because pose[0] is linked without a check.
  const Frames& walk = d.walkFrames(1, v);
  const int poses = d.poseCount();
  // The still image of pose k: the last frame of the change into it.
  auto still = [&](int k) {
    const Frames& f = k == 0 ? d.walkToPoseFrames(0, v) : d.poseTransitionFrames(0, k, v);
    return Frames(1, f.back());
  };

  // Must stay the first animation made: Biped::reset starts with the front of the list and sets
  // the walking state.
  BipedAnimation* loop = make(AnimWalk, 10, walk);
  std::vector<BipedAnimation*> pose;
  for (int i = 0; i < poses; ++i) pose.push_back(make(AnimPose, i, still(i)));

  // Walk and pose 0. A split outside the played frames would leave a part
  // empty: it is kept within 1..14.
  const int split = std::min(std::max(d.walkSplitFrame(), 1), 14);
  BipedAnimation* stop = make(AnimWalkStop, -1, Frames(walk.begin(), walk.begin() + split));
  BipedAnimation* start = make(AnimWalkStart, -1, Frames(walk.begin() + split, walk.begin() + 15));
  BipedAnimation* stillWalk = make(AnimWalkStill, 1, Frames(1, walk[11]));
  BipedAnimation* toPose = make(AnimWalkToPose, -1, d.walkToPoseFrames(0, v));
  BipedAnimation* toWalk = make(AnimPoseToWalk, -1, reversed(d.walkToPoseFrames(0, v)));
  loop->link(stop);
  stop->link(stillWalk);
  // The walking still is the junction between standing and walking, with two successors.
  // Biped::animateWalking finds the way out by the type AnimWalkStart, not by the order of the
  // links.
  stillWalk->link(toPose);
  toPose->link(pose[0]);
  pose[0]->link(toWalk);
  toWalk->link(stillWalk);
  stillWalk->link(start);
  start->link(loop);

  // Pose changes, up then down for each pair.
  for (int a = 0; a + 1 < poses; ++a)
    for (int b = a + 1; b < poses; ++b) {
      const Frames& f = d.poseTransitionFrames(a, b, v);
      BipedAnimation* up = make(AnimPoseToPose, -1, f);
      BipedAnimation* down = make(AnimPoseToPose, -1, reversed(f));
      pose[a]->link(up);
      up->link(pose[b]);
      pose[b]->link(down);
      down->link(pose[a]);
    }

  // Standing: out of the pose and back into it.
  for (int k = 0; k < poses; ++k)
    for (int s = 1; s <= d.standCount(k); ++s) {
      const Frames& f = d.standFrames(s, k, v);
      // The pose's still image opens the way out and closes the way back. Frames A, B therefore
      // play as still, A, B and then B, A, still, which joins the pose without a jump.
      Frames out = still(k);
      out.insert(out.end(), f.begin(), f.end());
      Frames back = reversed(f);
      back.push_back(still(k)[0]);
      BipedAnimation* o = make(AnimStandOut, -1, out);
      BipedAnimation* b = make(AnimStandBack, -1, back);
      pose[k]->link(o);
      o->link(b);
      b->link(pose[k]);
    }
}

// Each call creates a new texture, which the caller has to take into a reference. Layer i holds
// images_[i], so the first-image numbers given out in createAnimations also serve as layer
// numbers. The first image sets the size for the whole array.
osg::Texture2DArray* BipedAnimationsFactory::getTexture() {
  std::cout << "All frames " << images_.size() << std::endl;
  osg::Texture2DArray* tex = new osg::Texture2DArray;
  if (images_.empty()) return tex;
  tex->setTextureSize(images_[0]->s(), images_[0]->t(), static_cast<int>(images_.size()));
  tex->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  tex->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  for (size_t i = 0; i < images_.size(); ++i) tex->setImage(static_cast<unsigned>(i), images_[i].get());
  return tex;
}

void BipedAnimationsFactory::makeGeode() {
  const float w = description_.valid() ? static_cast<float>(description_->width()) : 0.0f;
  const float h = description_.valid() ? static_cast<float>(description_->height()) : 0.0f;
  osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
  osg::Vec3Array* v = new osg::Vec3Array;
  // The quad stands in the YZ plane around its centre, facing along X, the axis Biped::update
  // turns towards the eye. It is half the described width: a width of 2 gives y from -0.5 to 0.5.
  v->push_back({0, w / 4, h / 2});
  v->push_back({0, -w / 4, h / 2});
  v->push_back({0, -w / 4, -h / 2});
  v->push_back({0, w / 4, -h / 2});
  osg::Vec2Array* t = new osg::Vec2Array;
  t->push_back({1, 1});
  t->push_back({0, 1});
  t->push_back({0, 0});
  t->push_back({1, 0});
  quad->setVertexArray(v);
  quad->setTexCoordArray(0, t);
  quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  quad->setUseDisplayList(false);
  quad->setUseVertexBufferObjects(true);

  geode_ = new osg::Geode;
  geode_->addDrawable(quad);
  osg::StateSet* ss = geode_->getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // Blended quads have to be drawn after the opaque scene and sorted by depth, or what lies behind
  // their transparent parts would be missing.
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  if (!images_.empty()) ss->setTextureAttributeAndModes(0, getTexture(), osg::StateAttribute::ON);
}

}  // namespace zelvutils
