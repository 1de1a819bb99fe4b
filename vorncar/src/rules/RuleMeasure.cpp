/*
 * Turns the car model and street segment into the values the checkers compare: a snapshot of the
 * car, a signed sideways deviation, lane numbers and edges, and a turn direction. Deviations are
 * positive to the left, so lanes right of the centre line have negative edges, and the lane
 * functions depend on that sign.
 */
#include "rules/RuleMeasure.h"

#include <cmath>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

namespace rules {

namespace {

osg::Vec2f planar(const osg::Vec3f& v) { return osg::Vec2f(v.x(), v.y()); }

}  // namespace

CarView viewCar(const VornCarEntity* car) {
  CarView v;
  v.model = car ? car->getPhysics() : nullptr;
  // Without a model, state stays null and the numbers stay zero, so callers can test state.
  if (!v.model) return v;
  v.state = v.model->getCarState();
  const osg::Quat q = v.model->getRotation();
  v.position = planar(v.model->getPosition());
  v.heading = planar(q * osg::Vec3f(1, 0, 0));
  v.left = planar(q * osg::Vec3f(0, 1, 0));
  v.velocity = v.model->getVelocity();
  v.length = v.model->getLength();
  v.width = v.model->getWidth();
  v.speed = v.state ? v.state->getSpeed() : 0.0;
  v.kmh = v.speed * Units::_speedFactor * 3.6;
  return v;
}

bool onStreetProper(const VornStreetSegment* s, bool flag, double distance) {
  return distance >= s->getStreetBegin(flag) && distance <= s->getStreetEnd(flag);
}

bool onStreetProper(const VornStreetSegment* s, bool flag, osg::Vec2f p) {
  return onStreetProper(s, flag, s->getDistance(p, flag));
}

VornStreetCorner* junctionCorner(const VornStreetSegment* s, bool flag, double distance) {
  return distance < s->getStreetBegin(flag) ? s->getBeginCorner(flag) : s->getEndCorner(flag);
}

// The deviation is written only when the result is true.
bool streetDeviation(const VornStreetSegment* s, bool flag, osg::Vec2f p, double& deviation) {
  const double d = s->getDistance(p, flag);
  if (onStreetProper(s, flag, d)) {
    deviation = s->getDeviation(p, flag);
    return true;
  }
  const VornStreetCorner* corner = junctionCorner(s, flag, d);
  if (!corner || corner->isCross()) return false;
  const VornStreetSegment* other = corner->getAnotherSegment(s);
  if (!other) return false;
  // The arc runs from the segment that ends at the corner to the one
  // leaving it, whichever of the two the car is on.
  const bool ending = d >= s->getStreetBegin(flag);
  const zelvutils::SegmentConnectionArc arc =
      ending ? corner->getArc(s, 0.0, other, 0.0) : corner->getArc(other, 0.0, s, 0.0);
  if (!arc.valid) return false;
  // Outside the arc e is positive. A counter-clockwise arc has its centre on the left, so the sign
  // flips: radius 20 with the car 18 from the centre gives e = -2 and a deviation of +2, left.
  const double e = (p - arc.center).length() - arc.radius;
  deviation = arc.counterClockwise ? -e : e;
  return true;
}

std::int32_t laneOfDeviation(const VornStreetSegment* s, double deviation) {
  const double w = s->getLaneWidth(), h = s->getDemarcationHalfWidth();
  const double sign = deviation > 0 ? 1.0 : deviation < 0 ? -1.0 : 0.0;
  // With h 0.1 and w 3, a deviation of -4.1 gives 4 / 3 and lane 1, while +1 gives -0.3, which
  // floor takes to lane -1; a plain cast would make it 0.
  return static_cast<std::int32_t>(std::floor(-(deviation - h * sign) / w));
}

double laneLeftEdge(const VornStreetSegment* s, std::int32_t k) {
  return -(s->getDemarcationHalfWidth() + k * s->getLaneWidth());
}

double laneRightEdge(const VornStreetSegment* s, std::int32_t k) {
  return -(s->getDemarcationHalfWidth() + (k + 1) * s->getLaneWidth());
}

Turn detectTurn(const VornStreetSegment* s, bool flag, osg::Vec2f heading) {
  static const double kCos30 = std::cos(osg::DegreesToRadians(30.0));
  static const double kCos150 = std::cos(osg::DegreesToRadians(150.0));
  const osg::Vec2f dir = s->getDir(flag);
  const double dot = dir * heading;
  // For direction (1,0), heading (0,1) gives dot 0 and cross 1, so Left; heading (-1,0) gives dot
  // -1, so a car facing backwards is not turning.
  if (!(dot > kCos150 && dot < kCos30)) return Turn::None;
  const double cross = dir.x() * heading.y() - dir.y() * heading.x();
  return cross > 0 ? Turn::Left : Turn::Right;
}

double now() { return GlobalCarSimState::instance()->now(); }

}  // namespace rules
