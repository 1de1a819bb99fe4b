#pragma once
// One pedestrian: a sprite turned towards the eye, its animations in the
// four views and their clock; and the strategies that move it: walking
// the pavements and crossing at zebras, waiting at a stop and riding the
// buses and trams, or crossing the road ahead of the car outside any zebra.
#include <osg/PositionAttitudeTransform>
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Uniform>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <functional>

#include <roadnet/BipedAnimation.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

class Biped;
class StreetZebra;
class TrafficLight;

// A bus or tram as the pedestrians see it, reported by the car manager
// every frame.
struct BusInfo {
  bool valid = true;
  double length = 1.0, width = 1.0;
  double floorHeight = 0.0;  // riders stand at floorHeight + 0.25
  osg::Vec3f position;
  osg::Quat rotation;
  const VornStreetSegment* segment = nullptr;
  bool order = false;
  StopStationType stopType = StopStationType(0);
  bool atStop = false;
  double speed = 0.0;  // riders board or leave at 2.0 or less
};

class BipedStrategy : public osg::Referenced {
 public:
  // One frame of behaviour; tick is the animation clock (15 per second).
  virtual void update(Biped* biped, double dt, int tick) = 0;
  // The zebra it is crossing at now, or null.
  virtual StreetZebra* zebra() const = 0;
  // Its ground point.
  virtual osg::Vec3f position() const = 0;

  // Timer seconds for the light and boarding decisions: the scene graph's
  // timer unless a clock is handed over (the manager's, or a test's).
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double now() const;

 protected:
  ~BipedStrategy() override = default;

 private:
  std::function<double()> clock_;
};

enum BipedState { StateWalking = 0, StateWaiting = 1, StateResuming = 2 };

class Biped : public osg::Referenced {
 public:
  explicit Biped(int id);

  int id() const { return id_; }
  OrientationType orientation() const { return orientation_; }
  osg::PositionAttitudeTransform* pat() const { return pat_.get(); }
  double h0() const { return h0_; }
  void setH0(double h) { h0_ = h; }
  const osg::Vec3f& dir() const { return dir_; }
  BipedState state() const { return state_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool v);
  unsigned currentFrame() const { return currentFrame_; }
  void setCurrentFrame(unsigned f) { currentFrame_ = f; }
  BipedAnimation* currentAnimation() const { return currentAnimation_.get(); }
  BipedStrategy* strategy() const { return strategy_.get(); }
  void setStrategy(BipedStrategy* s) { strategy_ = s; }
  void setAnimations(OrientationType view, const BipedAnimationList& list) { animations_[view] = list; }
  const BipedAnimationList& animations(OrientationType view) const { return animations_[view]; }
  int tickOffset() const { return tickOffset_; }
  void setTickOffset(int t) { tickOffset_ = t; }

  // Ground point p (the sprite stands h0 above it) and facing direction d.
  void setPosition(const osg::Vec3f& p, const osg::Vec3f& d);
  osg::Vec3f position() const;
  void reset();
  // An id outside the current view's list is ignored.
  void setAnimationById(int id);
  bool updateAnimation(int tick, double rate);
  void animateWaiting();
  void animateWalking();
  // View, texture layer and attitude towards the eye.
  void update(const osg::Vec3f& eye);

 protected:
  ~Biped() override = default;

 private:
  void switchTo(BipedAnimation* next);

  int id_;
  OrientationType orientation_ = OrientFront;
  BipedAnimationList animations_[4];
  osg::ref_ptr<osg::PositionAttitudeTransform> pat_;
  osg::ref_ptr<osg::Uniform> imageIndex_;
  double h0_ = 0.0;
  osg::Vec3f dir_;
  BipedState state_ = StateWalking;
  bool enabled_ = true;
  int tickOffset_ = 0;
  int lastAnimTick_ = 0;
  int animStartTick_ = 0;
  unsigned currentFrame_ = 0;
  osg::ref_ptr<BipedAnimation> currentAnimation_;
  osg::ref_ptr<BipedStrategy> strategy_;
};

class BipedWalkStrategy : public BipedStrategy {
 public:
  enum WalkState { WalkToStreetBegin = 0, WalkAlongStreet = 1, WalkToKerb = 2, CrossToMedian = 3, CrossToKerb = 4 };

  void setInitialPosition(const VornStreetSegment* s, bool order, double t, bool side);
  void update(Biped* biped, double dt, int tick) override;
  StreetZebra* zebra() const override;
  osg::Vec3f position() const override { return position_; }

  int state() const { return state_; }
  bool stuck() const { return stuck_; }
  bool waitingAtLight() const { return waitingAtLight_; }
  const VornStreetSegment* segment() const { return segment_; }
  bool order() const { return order_; }
  bool side() const { return side_; }
  double targetT() const { return targetT_; }
  double targetOffset() const { return targetOffset_; }

 protected:
  ~BipedWalkStrategy() override = default;

 private:
  // The steps on reaching a target; atStreetEnd is false when stuck.
  bool atStreetEnd();
  void leaveCrossing();
  void checkLight(Biped* biped);

  double speedFactor_ = 1.0;
  const VornStreetSegment* segment_ = nullptr;
  bool order_ = false;
  bool side_ = false;
  double targetT_ = 0.0, targetOffset_ = 0.0;
  osg::Vec3f position_;
  osg::Vec3f target_;
  int state_ = WalkAlongStreet;
  bool stuck_ = false;
  StreetZebra* zebra_ = nullptr;
  bool waitingAtLight_ = false;
  TrafficLight* light_ = nullptr;
};

class BipedWildStrategy : public BipedStrategy {
 public:
  void setInitialPosition(const VornStreetSegment* s, bool order, double t);
  void update(Biped* biped, double dt, int tick) override;
  StreetZebra* zebra() const override { return nullptr; }
  osg::Vec3f position() const override { return position_; }

  double t() const { return t_; }
  double d() const { return d_; }
  bool order() const { return order_; }
  const VornStreetSegment* segment() const { return segment_; }

 protected:
  ~BipedWildStrategy() override = default;

 private:
  double t_ = 0.0, d_ = 0.0;
  bool order_ = false;
  const VornStreetSegment* segment_ = nullptr;
  osg::Vec3f position_;
};

class BipedBusStrategy : public BipedStrategy {
 public:
  enum BipedActionType { ActionAtStop = 0, ActionInBus = 1, ActionToStop = 2, ActionToBus = 3 };

  // Waiting or riding, drawn with the process's generator.
  BipedBusStrategy();

  void setInitialPositionOnStop(const VornStreetSegment* s, bool order);
  void setInitialPositionInBus(BusInfo* info);
  void goToBus(BusInfo* info);
  void goToStop(const VornStreetSegment* s, bool order);
  void update(Biped* biped, double dt, int tick) override;
  StreetZebra* zebra() const override { return nullptr; }
  osg::Vec3f position() const override { return position_; }

  BipedActionType actionType() const { return actionType_; }
  BusInfo* busInfo() const { return busInfo_; }
  const VornStreetSegment* segment() const { return stopSegment_; }
  bool order() const { return order_; }

 protected:
  ~BipedBusStrategy() override = default;

 private:
  BipedActionType actionType_ = ActionAtStop;
  osg::Vec3f position_;
  osg::Vec3f facing_;
  BusInfo* busInfo_ = nullptr;
  osg::Vec3f offsetInBus_;
  bool toDoor_ = false;
  const VornStreetSegment* stopSegment_ = nullptr;
  bool order_ = false;
  osg::Vec3f target_;
  double lastActionTime_ = 0.0;
};

}  // namespace zelvutils
