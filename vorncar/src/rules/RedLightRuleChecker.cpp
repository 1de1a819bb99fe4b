/*
 * Judges the passing of a traffic light in two ways. Crossing the stop line on red with no arrow
 * lit is reported at once. Crossing on green where a left arrow exists only arms a watch, which a
 * later checkRule call settles once the car is on another street and its turn can be told. The
 * light is read for the last street on which the car was between both stop lines, and one shared
 * flag limits repeated reports.
 */
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

#include <cmath>

#include "rules/JunctionCheckers.h"
#include "rules/RuleMeasure.h"

using zelvutils::TrafficLight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace redlight {
namespace {

// Distance as the light's geometry measures it: sum of the coordinate
// differences.
double manhattan(const osg::Vec2d& a, const osg::Vec2d& b) {
  return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y());
}

osg::Vec2d wide(const osg::Vec2f& v) { return osg::Vec2d(v.x(), v.y()); }

// Positive when b points counter-clockwise from a, negative when clockwise, zero when they are in
// line.
double cross(const osg::Vec2d& a, const osg::Vec2d& b) { return a.x() * b.y() - a.y() * b.x(); }

// Past the stop line, before the junction's middle: where the light is
// judged.
bool inJudgedWindow(double d) { return d > -10.0 && d < -2.0; }

}  // namespace
}  // namespace redlight

// The three points keep their values; they are read only while pending is set and the approach
// points are rewritten when the watch is armed.
void RedLightRuleChecker::LeftTurnWatch::clear() {
  pending = false;
  pendingSegmentId = 0;
  leftRedArrow = leftGreenArrow = -1;
  arrowState = -1;
}

RedLightRuleChecker::RedLightRuleChecker() { reset(); }

void RedLightRuleChecker::reset() {
  approachSegment = nullptr;
  reported = false;
  // A watch left from before a restart would judge an unrelated street.
  watch.clear();
  watch.pointA = watch.pointB = watch.exitPoint = osg::Vec2d();
}

void RedLightRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* segment,
                                    bool order, bool /*along*/, std::int32_t /*lane*/) {
  if (!segment) return;
  const rules::CarView view = rules::viewCar(car);
  const osg::Vec2f p = view.position;
  const osg::Vec2d at = redlight::wide(p);

  // A left turn on green is told by where the car went once well clear of
  // the junction.
  if (watch.pending && segment->getId() != watch.pendingSegmentId && redlight::manhattan(watch.pointA, at) > 30.0) {
    const osg::Vec2d b = redlight::wide(segment->getBeginPoint(true)), e = redlight::wide(segment->getEndPoint(true));
    watch.exitPoint = redlight::manhattan(b, watch.pointA) > redlight::manhattan(e, watch.pointA) ? b : e;
    // Both vectors start at the junction end of the old street. Coming north with pointA (0,0) and
    // pointB (0,-100), an exit at (-100,0) gives -10000, a left turn; (100,0) gives +10000, a
    // right turn. Straight on gives about 0, which the limit of 100 filters out.
    const double g = redlight::cross(watch.pointB - watch.pointA, watch.exitPoint - watch.pointA);
    if (std::fabs(g) > 100.0 && g < 0.0 && watch.arrowState != TrafficLight::ArrowLeft && !reported) {
      reported = true;
      context->pushRule(3, "", false, false);
    }
    // Settled either way, so one passage is judged once.
    watch.clear();
  }

  // Past a stop line one distance turns negative and the old street is kept, which lets d below go
  // negative while the light is judged.
  if (segment->getDistanceToStopline(true, p) >= 0.0 && segment->getDistanceToStopline(false, p) >= 0.0)
    approachSegment = segment;
  if (!approachSegment) return;
  const VornStreetCorner* corner = approachSegment->getEndCorner(order);
  if (!corner) {
    reported = false;
    return;
  }

  const double d = approachSegment->getDistanceToStopline(order, p);
  const TrafficLight* light = corner->isCross() ? corner->getTrafficLight() : nullptr;
  if (light) {
    const int state = light->getTrafficState(approachSegment);
    const int arrow = light->getArrowState(approachSegment);
    if (state == TrafficLight::Green && !watch.pending && redlight::inJudgedWindow(d)) {
      const osg::Vec2d b = redlight::wide(segment->getBeginPoint(true)), e = redlight::wide(segment->getEndPoint(true));
      const int side = redlight::manhattan(at, b) < redlight::manhattan(at, e) ? 1 : 2;
      const bool red = VornStreetManager::TUKhasArrowLeftRed(segment->getId(), side);
      const bool green = VornStreetManager::TUKhasArrowLeftGreen(segment->getId(), side);
      if (red || green) {
        watch.pending = true;
        watch.pendingSegmentId = segment->getId();
        watch.leftRedArrow = red ? 1 : 0;
        watch.leftGreenArrow = green ? 1 : 0;
        // The arrow is stored now because the light may have changed by the time the watch is
        // settled.
        watch.arrowState = arrow;
        watch.pointA = side == 1 ? b : e;
        watch.pointB = side == 1 ? e : b;
      }
    } else if ((state == TrafficLight::Red || state == TrafficLight::RedYellow) && arrow == TrafficLight::ArrowOff &&
               redlight::inJudgedWindow(d)) {
      if (!reported) {
        reported = true;
        context->pushRule(17, "", false, false);
      }
    }
  }
  // Back before the stop line: the next passage is judged afresh.
  if (d > 0.0) reported = false;
}
