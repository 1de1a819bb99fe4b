/*
 * Moves one walking biped through a small state machine along streets, round corners and over
 * zebra crossings. Each update heads for a target given as a street coordinate, targetT_ along the
 * travel direction and targetOffset_ sideways, and on reaching it picks the next state and target.
 * Offsets are negative on the right of travel, which is the side where side_ is true.
 * setInitialPosition has to come first, as update does nothing without a segment. Random draws
 * choose where to go at the end of a street and after a crossing.
 */
#include <iostream>

#include <kvo/rand15.h>
#include <roadnet/Biped.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include "bipeds/BipedRandom.h"

namespace zelvutils {

namespace {

// Lateral offset of a pavement walk: 4.5 to 8 units beyond the kerb line,
// drawn anew for every street.
double pavementOffset(const VornStreetSegment* s, bool order, bool side) {
  // k is 0, 1 or 2, so the two directions use interleaved tracks. With a half width of 7, side
  // true, order true and k = 1 the result is -(7 + 4 + 0.5 + 1.5) = -13.
  const int k = kvo::rand15() % 3;
  return (side ? -1.0 : 1.0) * (s->segHalfWidth(side) + 4.0 + (order ? 0.5 : 1.0) + 1.5 * k);
}

double kerbOffset(const VornStreetSegment* s, bool side) { return (side ? -1.0 : 1.0) * s->segHalfWidth(side); }

osg::Vec3f ground(const VornStreetSegment* s, double t, double offset, bool order) {
  const osg::Vec2f p = s->convertFromStreetCoord(osg::Vec2f(t, offset), order);
  return osg::Vec3f(p.x(), p.y(), 0.0f);
}

}  // namespace

void BipedWalkStrategy::setInitialPosition(const VornStreetSegment* s, bool order, double t, bool side) {
  segment_ = s;
  order_ = order;
  side_ = side;
  // The start position uses the same offset as the target, so the first walk runs parallel to the
  // kerb.
  targetOffset_ = pavementOffset(s, order, side);
  position_ = ground(s, t, targetOffset_, order);
  targetT_ = s->getStreetEnd(order);
  state_ = WalkAlongStreet;
  stuck_ = false;
  waitingAtLight_ = false;
  zebra_ = nullptr;
  light_ = nullptr;
}

StreetZebra* BipedWalkStrategy::zebra() const {
  return (state_ == CrossToMedian || state_ == CrossToKerb) && !waitingAtLight_ ? zebra_ : nullptr;
}

void BipedWalkStrategy::update(Biped* biped, double dt, int tick) {
  if (stuck_ || !segment_) return;
  // The target is rebuilt from the street coordinates on each update, so a state change only has
  // to set those, along with segment_ and order_.
  target_ = ground(segment_, targetT_, targetOffset_, order_);
  osg::Vec3f d = target_ - position_;
  // The distance has to be taken before d is normalised to a pure direction.
  const double dist = d.length();
  d.normalize();
  speedFactor_ = state_ == CrossToMedian || state_ == CrossToKerb ? 2.0 : 1.0;

  // A step that would overshoot is not taken: this update changes the state instead and leaves
  // position_ where it is, less than one step short of the target.
  if (speedFactor_ * dt <= dist) {
    // light_ is set whenever waitingAtLight_ is, so the flag guards the pointer. A walker released
    // here already moves in this same update.
    if (waitingAtLight_ && light_->getBipedState(light_->getDirNumber(segment_)) == TrafficLight::BipedGreen) {
      waitingAtLight_ = false;
      light_ = nullptr;
    }
    if (waitingAtLight_) {
      biped->animateWaiting();
    } else {
      biped->animateWalking();
      position_ += d * static_cast<float>(dt * speedFactor_);
    }
  } else {
    switch (state_) {
      case WalkToStreetBegin:
        targetT_ = segment_->getStreetEnd(order_);
        state_ = WalkAlongStreet;
        break;
      case WalkAlongStreet:
        if (!atStreetEnd()) return;
        break;
      case WalkToKerb: {
        // From here side_ means the pavement being walked to, so the offsets below lie across the
        // road. targetT_ stays as it is, which makes the crossing run straight over.
        side_ = !side_;
        const double h = segment_->getDemarcationHalfWidth();
        // A strip of type 8 is painted only: the crossing goes through.
        if (h > 0 && segment_->demarcationType() != 8) {
          state_ = CrossToMedian;
          // This is the far edge of the strip. With kerbs at 7 and h = 1, a walker from +7 goes to
          // -1 first and then to -7.
          targetOffset_ = (side_ ? -1.0 : 1.0) * h;
        } else {
          state_ = CrossToKerb;
          targetOffset_ = kerbOffset(segment_, side_);
        }
        checkLight(biped);
        break;
      }
      case CrossToMedian:
        state_ = CrossToKerb;
        targetOffset_ = kerbOffset(segment_, side_);
        // The second half is checked on its own, so a walker can be held on the strip.
        checkLight(biped);
        break;
      case CrossToKerb:
        leaveCrossing();
        break;
      default:
        std::cout << "Failed state " << state_ << std::endl;
        break;
    }
  }

  biped->updateAnimation(tick, speedFactor_);
  // A walker held at a light still stands on raised ground, so it keeps the pavement height of
  // 0.15 until it steps onto the road.
  const bool onRoad = (state_ == CrossToMedian || state_ == CrossToKerb) && !waitingAtLight_;
  biped->setPosition(osg::Vec3f(position_.x(), position_.y(), onRoad ? 0.0f : 0.15f), d);
}

// Picks the way on at the end of a street: round the corner, over this street's end zebra, or over
// the first zebra of the next street. Returns false only when there is neither a zebra here nor a
// next street.
bool BipedWalkStrategy::atStreetEnd() {
  StreetZebra* z1 = segment_->getEndZebra(order_);
  VornStreetCorner* c = segment_->getEndCorner(order_);
  const VornStreetSegment* next = nullptr;
  StreetZebra* z2 = nullptr;
  if (c) {
    // At a crossroads the walker takes the street on its own side, which it reaches without
    // crossing a road.
    next = c->isCross() ? c->getSegment(segment_, side_ ? TurnRight : TurnLeft) : c->getAnotherSegment(segment_);
    if (next) z2 = next->getBeginZebra(c->getOutOrder(next));
  }
  if (!z1 && !next) {
    // Nowhere to go: stands for good until placed again.
    stuck_ = true;
    return false;
  }
  // A draw for a missing choice is repeated. The check above guarantees that draw 0 or draw 1 can
  // succeed, so the loop ends.
  for (;;) {
    const int r = kvo::rand15() % 3;
    if (r == 0 && next) {
      // The arc needs the old segment, so it is fetched before segment_ is replaced.
      const SegmentConnectionArc a = c->getArc(segment_, 0, next, 0);
      segment_ = next;
      order_ = c->getOutOrder(next);
      // On the outside of the bend the walker goes on to the corner itself, t = 0. On the inside
      // the start of the straight part is enough.
      targetT_ = a.counterClockwise == side_ ? 0.0 : segment_->getStreetBegin(order_);
      targetOffset_ = pavementOffset(segment_, order_, side_);
      state_ = WalkToStreetBegin;
      return true;
    }
    if (r == 1 && z1) {
      zebra_ = z1;
      targetT_ = z1->t(order_) + bipedUniform(-2, 2);
      targetOffset_ = kerbOffset(segment_, side_);
      state_ = WalkToKerb;
      return true;
    }
    if (r == 2 && z2) {
      zebra_ = z2;
      segment_ = next;
      order_ = c->getOutOrder(next);
      targetT_ = z2->t(order_) + bipedUniform(-2, 2);
      targetOffset_ = kerbOffset(segment_, side_);
      state_ = WalkToKerb;
      return true;
    }
  }
}

void BipedWalkStrategy::leaveCrossing() {
  zebra_ = nullptr;
  // For a street of length 100 and a crossing at 90, the walker turns round, so the nearby corner
  // becomes the begin corner. Left and right swap with the direction, hence the flip of side_.
  if (segment_->getLength() / 2 < targetT_) {
    // Back towards the corner near the zebra, on the same pavement.
    order_ = !order_;
    side_ = !side_;
  }
  VornStreetCorner* c = segment_->getBeginCorner(order_);
  const VornStreetSegment* next = nullptr;
  // The walker would leave backwards through the begin corner, so the turns are mirrored compared
  // with atStreetEnd.
  if (c) next = c->isCross() ? c->getSegment(segment_, side_ ? TurnLeft : TurnRight) : c->getAnotherSegment(segment_);
  for (;;) {
    const int r = kvo::rand15() % 2;
    if (r == 1 && next) {
      segment_ = next;
      order_ = c->getOutOrder(next);
      targetT_ = segment_->getStreetBegin(order_);
      // The walker went against order_ to the corner but follows the new order_ away from it, so
      // its side swaps.
      side_ = !side_;
      targetOffset_ = pavementOffset(segment_, order_, side_);
      state_ = WalkToStreetBegin;
      return;
    }
    // This choice needs no next street, so the loop can end even at a free end.
    if (r == 0) {
      targetT_ = segment_->getStreetBegin(order_);
      targetOffset_ = pavementOffset(segment_, order_, side_);
      state_ = WalkToStreetBegin;
      return;
    }
  }
}

void BipedWalkStrategy::checkLight(Biped* biped) {
  // The half of the street that holds the zebra decides which corner's light applies.
  VornStreetCorner* c =
      segment_->getLength() / 2 < targetT_ ? segment_->getEndCorner(order_) : segment_->getBeginCorner(order_);
  if (!c || !c->isCross() || !c->getTrafficLight()) return;
  TrafficLight* light = c->getTrafficLight();
  const int k = light->getDirNumber(segment_);
  const double tau = light->getTimeToBipedState(now(), TrafficLight::BipedRed, k);
  // Too little green left to get across: wait for the next green.
  if (light->getBipedState(k) != TrafficLight::BipedGreen || tau < 3.0) {
    biped->animateWaiting();
    light_ = light;
    waitingAtLight_ = true;
  }
}

}  // namespace zelvutils
