/*
 * Shows a pedestrian as an upright flat picture that turns towards the eye and plays frames from a
 * graph of linked animations. updateAnimation advances the frame by ticks and returns true once
 * the animation has played through; animateWaiting or animateWalking then choose a successor,
 * depending on what the pedestrian should do. update picks the side seen from the eye and writes
 * the frame to the imageIndex uniform, so a frame change becomes visible only after it runs.
 */
#include <roadnet/Biped.h>

#include <osg/StateSet>
#include <osg/Timer>

#include <cmath>

#include <kvo/rand15.h>

namespace zelvutils {

double BipedStrategy::now() const { return clock_ ? clock_() : osg::Timer::instance()->time_s(); }

Biped::Biped(int id) : id_(id), pat_(new osg::PositionAttitudeTransform) {
  imageIndex_ = new osg::Uniform(osg::Uniform::INT, "imageIndex", 1);
  imageIndex_->setElement(0, 0);
  pat_->getOrCreateStateSet()->addUniform(imageIndex_.get());
  // An offset of 0 to 14 ticks keeps pedestrians created together from stepping in unison.
  tickOffset_ = kvo::rand15() % 15;
}

void Biped::setEnabled(bool v) {
  enabled_ = v;
  pat_->setNodeMask(v ? ~0u : 0u);
}

// h0_ is added to the height here and taken off again in position(), so callers get back the point
// they set.
void Biped::setPosition(const osg::Vec3f& p, const osg::Vec3f& d) {
  pat_->setPosition(osg::Vec3d(p.x(), p.y(), p.z() + static_cast<float>(h0_)));
  pat_->dirtyBound();
  dir_ = d;
}

osg::Vec3f Biped::position() const {
  osg::Vec3f p = pat_->getPosition();
  p.z() = static_cast<float>(p.z() - h0_);
  return p;
}

void Biped::reset() {
  const BipedAnimationList& front = animations_[OrientFront];
  currentAnimation_ = front.empty() ? nullptr : front.front().get();
  currentFrame_ = 0;
  state_ = StateWalking;
}

void Biped::setAnimationById(int id) {
  // Ids come from streams and records as well: one outside the list is
  // ignored rather than indexed.
  const BipedAnimationList& list = animations_[orientation_];
  if (id < 0 || id >= static_cast<int>(list.size())) return;
  currentAnimation_ = list[id];
}

bool Biped::updateAnimation(int tick, double rate) {
  const int t = tick + tickOffset_;
  // A repeated call within one tick does nothing and returns false, so the end of an animation is
  // reported at most once per tick.
  if (t <= lastAnimTick_) return false;
  lastAnimTick_ = t;
  const int frames = currentAnimation_ ? currentAnimation_->frameCount() : 0;
  // A pedestrian without frames stays on frame 0.
  if (frames <= 0) {
    currentFrame_ = 0;
    return false;
  }
  // Started at tick 10 with rate 0.5, tick 25 gives e = 7; with 5 frames that shows frame 2 and
  // returns true.
  const int e = static_cast<int>((t - animStartTick_) * rate);
  currentFrame_ = static_cast<unsigned>(e % frames);
  return e >= frames;
}

void Biped::switchTo(BipedAnimation* next) {
  animStartTick_ = lastAnimTick_;
  currentAnimation_ = next;
  currentFrame_ = 0;
}

void Biped::animateWaiting() {
  if (!currentAnimation_) return;
  const std::vector<BipedAnimation*>& next = currentAnimation_->successors();
  if (next.empty()) return;
  if (state_ == StateWalking) {
    state_ = StateWaiting;
    switchTo(next.front());
    return;
  }
  // If a walking animation is drawn, the current one stays and a later call draws again.
  BipedAnimation* pick = next[kvo::rand15() % static_cast<int>(next.size())];
  // A waiting pedestrian never starts to walk.
  if (pick->type() == AnimPoseToWalk || pick->type() == AnimWalkStart) return;
  switchTo(pick);
}

void Biped::animateWalking() {
  if (state_ == StateWalking) return;
  if (state_ == StateWaiting) state_ = StateResuming;
  if (!currentAnimation_) return;
  const std::vector<BipedAnimation*>& next = currentAnimation_->successors();
  if (next.empty()) return;
  BipedAnimation* pick = nullptr;
  if (next.size() == 1) {
    // Only pose 0 is linked to walking, so a pedestrian in another pose first changes to pose 0.
    // Each call takes one step along the graph, and the state stays StateResuming until the walk
    // loop is reached.
    pick = next.front();
  } else if (currentAnimation_->type() == AnimPose && currentAnimation_->index() > 0) {
    for (BipedAnimation* a : next)
      if (a->type() == AnimPoseToPose && !a->successors().empty() && a->successors().front()->type() == AnimPose &&
          a->successors().front()->index() == 0) {
        pick = a;
        break;
      }
  } else if (currentAnimation_->type() == AnimPose) {
    for (BipedAnimation* a : next)
      if (a->type() == AnimPoseToWalk) {
        pick = a;
        break;
      }
  } else if (currentAnimation_->type() == AnimWalkStill) {
    for (BipedAnimation* a : next)
      if (a->type() == AnimWalkStart) {
        pick = a;
        break;
      }
  }
  if (!pick) return;
  switchTo(pick);
  if (pick->type() == AnimWalk) state_ = StateWalking;
}

void Biped::update(const osg::Vec3f& eye) {
  osg::Vec3f v = osg::Vec3f(pat_->getPosition()) - eye;
  v.z() = 0.0f;
  v.normalize();
  const float e = dir_ * v;
  // Above 0.9, within about 26 degrees of the line of sight for a unit dir_, the front or back is
  // shown. A positive e means walking away from the eye.
  if (std::fabs(e) > 0.9f)
    orientation_ = e > 0 ? OrientBack : OrientFront;
  else
    orientation_ = v.x() * dir_.y() - v.y() * dir_.x() > 0 ? OrientLeft : OrientRight;
  if (currentAnimation_) {
    // The same animation seen from the new side.
    const BipedAnimationList& list = animations_[orientation_];
    const int id = currentAnimation_->id();
    // The factory builds the four lists in the same order, so an id names the same animation on
    // each side and the frame number carries over.
    if (id >= 0 && id < static_cast<int>(list.size())) currentAnimation_ = list[id];
    imageIndex_->set(currentAnimation_->textureFrameIndex(currentFrame_));
  }
  osg::Quat q;
  q.makeRotate(osg::Vec3d(1, 0, 0), osg::Vec3d(-v));
  pat_->setAttitude(q);
}

}  // namespace zelvutils
