/*
 * Judges the car's place across the street: which half, which lane and whether it touches a line.
 * The line tests rest on a signed deviation from the centre, negative on the own half of a two-way
 * street, set against edges shifted by part of the car's width. Timers hold back reports of
 * lasting offences, and flags or the previous frame's deviation keep one crossing from being
 * reported in every frame. This state lives between calls, and reset returns it to the start.
 */
#include "rules/LaneCheckers.h"

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::VornStreetSegment;

// Named, as the library compiles its files in batches.
namespace lanechk {
namespace {

constexpr int kSingleSolid = 1;
constexpr int kDoubleSolid = 2;
constexpr int kDemarcationLine = 2;  // border type
constexpr std::int16_t kCentreLineMoved = 942;
// A lateral speed this high is a skid, not a lane change.
constexpr double kSkidSpeed = 10.0;

double lateralSpeed(const rules::CarView& car) {
  return car.velocity.x() * car.left.x() + car.velocity.y() * car.left.y();
}

// The bus lane is judged only between the previous junction's exit and
// the next junction's approach.
bool inBusLaneWindow(const VornStreetSegment* s, bool order, osg::Vec2f p) {
  Kvo2ParmClass parm;
  return s->getDistanceToStopline(!order, p) > parm.VPdistExit() &&
         s->getDistanceToStopline(order, p) > 2 * parm.VPdistIntersec();
}

// The value has come to 'at' (or past it) from the side of 'from', where
// it was the frame before.
bool reached(double at, double now, double from) {
  // Exactly one frame of a crossing matches: for a line at -6, moving from -5 to -6.2 does, the
  // next move from -6.2 to -6.4 does not, nor does starting on the line itself.
  return (now <= at && at < from) || (now >= at && at > from);
}

}  // namespace
}  // namespace lanechk

// ---- CounterLaneRuleChecker ----------------------------------------------

void CounterLaneRuleChecker::reset() {
  oneWayTimer.stop();
  counterTimer.stop();
  counterReported = false;
  singleLineReported = false;
  doubleLineReported = false;
  lastSegmentId = -1;
  enteredAtBegin = true;
}

void CounterLaneRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car,
                                       const VornStreetSegment* segment, bool order, bool along, std::int32_t) {
  const rules::CarView v = rules::viewCar(car);
  if (!v.model || !segment) return;
  if (!segment->isOneWay()) {
    checkTwoWay(context, v, segment, rules::drivingFlag(order, along));
    return;
  }
  if (along) return;
  if (!oneWayTimer.running()) {
    oneWayTimer.start();
  } else if (oneWayTimer.elapsed() > 5.5) {
    context->pushRule(21, "Counter lane (one way)", false, false);
    oneWayTimer.stop();
  }
}

void CounterLaneRuleChecker::checkTwoWay(RulesContext* context, const rules::CarView& car,
                                         const VornStreetSegment* segment, bool flag) {
  const double h = segment->getDemarcationHalfWidth();
  double p = 0.0;
  const bool offStreet = !rules::streetDeviation(segment, flag, car.position, p);
  // Zero fits neither test below: the car is taken neither as back on its own half nor as in the
  // counter lane, so timer and flags stay as they are.
  if (offStreet) p = 0.0;

  // Wholly back on the own half: every report may come again.
  if (p < -h - car.width / 2) {
    counterTimer.stop();
    counterReported = false;
    singleLineReported = false;
    doubleLineReported = false;
  }

  const double lateral = std::fabs(lanechk::lateralSpeed(car));
  if (p > h && lateral < lanechk::kSkidSpeed && !counterReported) {
    // The timer is stopped only by reset or by the car getting wholly back, so a brief swerve onto
    // the centre line does not restart the 5 s.
    if (!counterTimer.running()) {
      counterTimer.start();
    } else if (counterTimer.elapsed() > 5.0) {
      context->pushRule(37, "Counter lane movement", true, false);
      counterReported = true;
    }
  }

  if (segment->getId() != lastSegmentId) {
    lastSegmentId = segment->getId();
    const osg::Vec2f b = car.position - segment->getBeginPoint(true);
    const osg::Vec2f e = car.position - segment->getEndPoint(true);
    // The nearer end, by the sum of the x and y distances, is settled in the first frame on a
    // segment and then kept, since it would change as the car drives on.
    enteredAtBegin = std::fabs(b.x()) + std::fabs(b.y()) < std::fabs(e.x()) + std::fabs(e.y());
  }
  double line = h;
  using zelvutils::VornStreetManager;
  if (!enteredAtBegin && VornStreetManager::TUKchkW4(segment->getId(), lanechk::kCentreLineMoved, -1) != -1)
    line = h - segment->getLaneWidth();

  // Goes on once the car's left side is more than 0.4 past the line's near edge, at -line. With h
  // 0.1 and width 1.8 that is p above -0.6. When the lookup above subtracts a lane width of 3.5,
  // the limit moves to 2.9, towards the counter side.
  if (offStreet || lateral >= lanechk::kSkidSpeed || p <= 0.4 - (line + car.width / 2)) return;
  const int type = segment->demarcationType();
  if (type == lanechk::kSingleSolid) {
    if (!singleLineReported) {
      context->pushRule(13, "Cross single solid line", false, false);
      singleLineReported = true;
    }
  } else if (type == lanechk::kDoubleSolid) {
    if (!doubleLineReported) {
      context->pushRule(15, "Cross double solid line", false, false);
      doubleLineReported = true;
    }
  } else if (segment->demarcationBorderType() == lanechk::kDemarcationLine && !singleLineReported) {
    context->pushRule(13, "Cross demarcation line", false, false);
    // Shares the flag with the single line, so the two give one report between them until the car
    // is back on its own half.
    singleLineReported = true;
  }
}

// ---- SolidLineBeforeStopLineChecker --------------------------------------

void SolidLineBeforeStopLineChecker::reset() {
  initialised = false;
  previousDeviation = 0.0;
  laneTracking = false;
  insideLane = false;
  trackedLane = 0;
}

void SolidLineBeforeStopLineChecker::checkRule(RulesContext* context, const VornCarEntity* car,
                                               const VornStreetSegment* segment, bool order, bool along,
                                               std::int32_t) {
  const rules::CarView v = rules::viewCar(car);
  if (!v.model || !segment) return;
  const auto& starts = segment->getLineStartInStreetCoord();
  const auto& ends = segment->getLineEndInStreetCoord();
  if (starts.empty() && !segment->hasFullLengthSolidLines() && !segment->hasBusLane()) {
    // Forgets the last deviation, so that the next segment with lines does not compare against a
    // stale one.
    initialised = false;
    return;
  }
  const double front = segment->getDistance(v.position, order) + v.length / 2;
  const double e = segment->getDeviation(v.position, order);
  if (!initialised) {
    previousDeviation = e;
    initialised = true;
  }

  if (segment->hasBusLane() && lanechk::inBusLaneWindow(segment, order, v.position)) {
    // Right lane number 2, lane width 3.5 and half-width 0.1 put the line at -7.1.
    const double line =
        -(segment->getRightLaneNumber(order) * segment->getLaneWidth()) - segment->getDemarcationHalfWidth();
    if (lanechk::reached(line, e, previousDeviation)) context->pushRule(13, "Bus solid line", false, false);
  }

  if (segment->hasFullLengthSolidLines()) {
    checkFullLengthLines(context, v, segment, rules::drivingFlag(order, along));
  } else if (previousDeviation < 0 || segment->isOneWay()) {
    // The pieces are kept in the segment's own coordinates.
    const double f = order ? front : segment->getLength() - front;
    const double now = order ? e : -e;
    const double before = order ? previousDeviation : -previousDeviation;
    for (std::size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
      if (!(starts[i].x() < f && f < ends[i].x())) continue;
      const double y = starts[i].y();
      if ((y >= now && y < before) || (y <= now && y > before)) {
        context->pushRule(13, "Near stop line", false, false);
        break;
      }
    }
  }
  // Must come after the crossing tests, which need the value of the frame before.
  previousDeviation = e;
}

// Two limits keep a car wavering at an edge from being reported repeatedly. With lane edges at
// -3.6 and -7.1 and width 1.8, inside means c from -6.6 to -4.1, while the line band reaches out
// to -8.0 and -2.7; passing from the first into the second reports once. A newly found lane counts
// as inside. Beyond the band the lane is dropped and found afresh in the next frame.
void SolidLineBeforeStopLineChecker::checkFullLengthLines(RulesContext* context, const rules::CarView& car,
                                                          const VornStreetSegment* segment, bool flag) {
  double c = 0.0;
  if (!rules::streetDeviation(segment, flag, car.position, c)) {
    insideLane = false;
    return;
  }
  if (!laneTracking) {
    trackedLane = rules::laneOfDeviation(segment, c);
    laneTracking = true;
    insideLane = true;
  }
  const std::int32_t k = trackedLane;
  const double cw = car.width;
  const double left = rules::laneLeftEdge(segment, k), right = rules::laneRightEdge(segment, k);
  const bool twoWay = !segment->isOneWay();
  if ((k < 0 && twoWay) || (c > -segment->getDemarcationHalfWidth() && twoWay)) {
    laneTracking = false;
  } else if (right + cw / 2 - 0.4 <= c && c <= left - cw / 2 + 0.4) {
    insideLane = true;
  } else if (right - cw / 2 <= c && c <= left + cw / 2) {
    if (insideLane) {
      context->pushRule(13, "Bus solid line", false, false);
      insideLane = false;
    }
  } else {
    laneTracking = false;
  }
}

// ---- BetweenLinesMovementChecker -----------------------------------------

void BetweenLinesMovementChecker::reset() {
  trackedSegment = nullptr;
  trackedLane = 0;
  astrideTimer.stop();
}

void BetweenLinesMovementChecker::checkRule(RulesContext* context, const VornCarEntity* car,
                                            const VornStreetSegment* segment, bool order, bool along,
                                            std::int32_t) {
  const rules::CarView v = rules::viewCar(car);
  if (!v.model || !segment) return;
  double f = 0.0;
  if (!rules::streetDeviation(segment, rules::drivingFlag(order, along), v.position, f)) {
    trackedSegment = nullptr;
    return;
  }
  if (!trackedSegment) {
    trackedSegment = segment;
    astrideTimer.stop();
    trackedLane = rules::laneOfDeviation(segment, f);
  }
  const std::int32_t k = trackedLane;
  const double cw = v.width;
  const double left = rules::laneLeftEdge(segment, k), right = rules::laneRightEdge(segment, k);
  const bool twoWay = !segment->isOneWay();
  if (f > left + cw / 2 || f < right - cw / 2 || (k < 0 && twoWay) || (f > 0 && twoWay)) {
    // Out of the lane: it is found afresh next frame.
    trackedSegment = nullptr;
    return;
  }
  // Astride means the car's centre is less than half a width outside an edge or 0.3 of a width
  // inside it: with the left edge at -3.6 and width 1.8, between -4.14 and -2.7.
  const bool astride = (left - 0.3 * cw < f && f < left + cw / 2) || (right - cw / 2 < f && f < right + 0.3 * cw);
  if (astride && v.speed > 0.1) {
    if (!astrideTimer.running()) {
      astrideTimer.start();
    } else if (astrideTimer.elapsed() > 8.0) {
      context->pushRule(41, "Between lines", false, false);
      // Started again rather than stopped, so a car that stays astride is reported anew after a
      // further 8 s.
      astrideTimer.start();
    }
  } else if (right + 0.3 * cw < f && f < left - 0.3 * cw) {
    // Slowing to 0.1 or less while astride does not end the count; being well inside the lane
    // does.
    astrideTimer.stop();
  }
}

// ---- BusLaneChecker ------------------------------------------------------

void BusLaneChecker::reset() { timer.stop(); }

void BusLaneChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* segment,
                               bool order, bool, std::int32_t lane) {
  const rules::CarView v = rules::viewCar(car);
  if (!v.model || !segment || !segment->hasBusLane() || lane != segment->getRightLaneNumber(order) ||
      !lanechk::inBusLaneWindow(segment, order, v.position)) {
    // The conditions must hold without a break: one frame outside the lane or the window starts
    // the 5 s over.
    timer.stop();
    return;
  }
  if (!timer.running()) {
    timer.start();
  } else if (timer.elapsed() > 5.0) {
    context->pushRule(42, "Bus lane", false, false);
    timer.stop();
  }
}
