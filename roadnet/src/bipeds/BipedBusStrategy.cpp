#include <cmath>

#include <kvo/rand15.h>
#include <roadnet/Biped.h>
#include "bipeds/BipedRandom.h"

namespace zelvutils {

namespace {

// Between two boardings or leavings at least this long.
constexpr double kActionPause = 20.0;
// Vehicles faster than this neither take nor drop anybody.
constexpr double kStandingSpeed = 2.0;

}  // namespace

BipedBusStrategy::BipedBusStrategy() : actionType_(BipedActionType(kvo::rand15() % 2)) {}

void BipedBusStrategy::setInitialPositionOnStop(const VornStreetSegment* s, bool order) {
  stopSegment_ = s;
  order_ = order;
  actionType_ = ActionAtStop;
  toDoor_ = false;
  const double t = s->getStopStationT(order) + bipedUniform(-4, 4);
  const double offset = bipedUniform(-2, -0.5) - s->segHalfWidth(order);
  const osg::Vec2f p = s->convertFromStreetCoord(osg::Vec2f(t, offset), order);
  position_.set(p.x(), p.y(), 0.0f);
  const double a = bipedUniform(0, 2 * M_PI);
  facing_.set(std::sin(a), std::cos(a), 0.0f);
}

void BipedBusStrategy::setInitialPositionInBus(BusInfo* info) {
  busInfo_ = info;
  if (!info) return;
  actionType_ = ActionInBus;
  toDoor_ = false;
  const double a = bipedUniform(0, 2 * M_PI);
  facing_.set(std::sin(a), std::cos(a), 0.0f);
  const double x = bipedUniform(-0.4 * info->length, 0.4 * info->length);
  const double y = bipedUniform(-0.4 * info->width, 0.4 * info->width);
  offsetInBus_.set(x, y, 0.0f);
  position_ = info->rotation * offsetInBus_ + info->position;
}

void BipedBusStrategy::goToBus(BusInfo* info) {
  if (!info || now() - lastActionTime_ < kActionPause || info->speed > kStandingSpeed) return;
  busInfo_ = info;
  actionType_ = ActionToBus;
  toDoor_ = true;
  const double x = bipedUniform(-0.4 * info->length, 0.4 * info->length);
  const double y = bipedUniform(-0.4 * info->width, 0.4 * info->width);
  offsetInBus_.set(x, y, 0.0f);
}

void BipedBusStrategy::goToStop(const VornStreetSegment* s, bool order) {
  // Leaving needs the vehicle it leaves.
  if (!busInfo_ || now() - lastActionTime_ < kActionPause || busInfo_->speed > kStandingSpeed) return;
  stopSegment_ = s;
  order_ = order;
  actionType_ = ActionToStop;
  toDoor_ = true;
}

void BipedBusStrategy::update(Biped* biped, double dt, int tick) {
  double rate = 1.0;
  const float doorX = busInfo_ && static_cast<int>(busInfo_->stopType) == 1 ? 3.5f : 4.0f;
  const osg::Vec3f door(doorX, 0.0f, 0.0f);
  // A step at 2 m/s towards target_. Where the last leg (not the one to the
  // door) arrives, the action becomes `arrived` and the step answers false;
  // at the door the walk goes on, after atDoor() has set the next target.
  auto walk = [&](BipedActionType arrived, const auto& atDoor) {
    osg::Vec3f d = target_ - position_;
    const double dist = d.length();
    d.normalize();
    rate = 2.0;
    if (2.0 * dt > dist) {
      if (!toDoor_) {
        actionType_ = arrived;
        lastActionTime_ = now();
        return false;
      }
      toDoor_ = false;
      atDoor();
    }
    biped->animateWalking();
    position_ += d * static_cast<float>(2.0 * dt);
    biped->setPosition(osg::Vec3f(position_.x(), position_.y(), 0.0f), d);
    return true;
  };
  switch (actionType_) {
    case ActionInBus:
      if (!busInfo_) {
        // The vehicle is gone: kept below the ground.
        biped->setPosition(osg::Vec3f(0, 0, -10), osg::Vec3f(1, 0, 0));
        return;
      }
      position_ = busInfo_->rotation * offsetInBus_ + busInfo_->position;
      biped->animateWaiting();
      biped->setPosition(osg::Vec3f(position_.x(), position_.y(), busInfo_->floorHeight + 0.25), facing_);
      break;
    case ActionAtStop:
      if (stopSegment_) {
        const osg::Vec2f n = stopSegment_->getNorm(order_);
        if (facing_ * osg::Vec3f(n.x(), n.y(), 0.0f) < 0) facing_ = -facing_;
      }
      biped->animateWaiting();
      biped->setPosition(osg::Vec3f(position_.x(), position_.y(), 0.15f), facing_);
      break;
    case ActionToBus: {
      if (!busInfo_) {
        biped->setPosition(osg::Vec3f(0, 0, -10), osg::Vec3f(1, 0, 0));
        return;
      }
      // The vehicle may still move: the target follows it.
      target_ = busInfo_->position + busInfo_->rotation * (toDoor_ ? door : offsetInBus_);
      if (!walk(ActionInBus, [] {})) return;
      break;
    }
    case ActionToStop: {
      if (toDoor_) {
        if (!busInfo_) {
          biped->setPosition(osg::Vec3f(0, 0, -10), osg::Vec3f(1, 0, 0));
          return;
        }
        target_ = busInfo_->position + busInfo_->rotation * (-door);
      }
      // From the door to a waiting place by the stop.
      const bool walking = walk(ActionAtStop, [this] {
        const double t = stopSegment_->getStopStationT(order_) + bipedUniform(-4, 4);
        const double offset = bipedUniform(-2, -0.5) - stopSegment_->segHalfWidth(order_);
        const osg::Vec2f p = stopSegment_->convertFromStreetCoord(osg::Vec2f(t, offset), order_);
        target_.set(p.x(), p.y(), 0.0f);
      });
      if (!walking) return;
      break;
    }
    default:
      break;
  }
  biped->updateAnimation(tick, rate);
}

}  // namespace zelvutils
