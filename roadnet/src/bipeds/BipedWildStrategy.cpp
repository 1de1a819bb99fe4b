#include <roadnet/Biped.h>

namespace zelvutils {

void BipedWildStrategy::setInitialPosition(const VornStreetSegment* s, bool order, double t) {
  segment_ = s;
  order_ = order;
  t_ = t;
  // Starts at the kerb line on the left of travel.
  d_ = s->segHalfWidth(!order);
}

void BipedWildStrategy::update(Biped* biped, double dt, int tick) {
  if (!segment_) {
    // Not placed yet: kept below the ground.
    biped->setPosition(osg::Vec3f(0, 0, -10), osg::Vec3f(1, 0, 0));
    return;
  }
  // Crosses every lane at 2 units per second and stands 4 units beyond
  // the far kerb line.
  if (d_ > -(segment_->segHalfWidth(order_) + 4.0)) {
    d_ -= 2.0 * dt;
    biped->animateWalking();
  } else {
    biped->animateWaiting();
  }
  biped->updateAnimation(tick, 2.0);
  const osg::Vec2f n = segment_->getNorm(order_);
  const osg::Vec2f p = segment_->convertFromStreetCoord(osg::Vec2f(t_, d_), order_);
  position_.set(p.x(), p.y(), 0.0f);
  biped->setPosition(position_, osg::Vec3f(-n.x(), -n.y(), 0.0f));
}

}  // namespace zelvutils
