/*
 * Judges indicator and headlight use on each checkRule call and pushes a rule number into the
 * context for a breach. The indicator is sampled before the lane and turn checks and remembered
 * for a few seconds, so these accept a light that has already gone out. They compare the car with
 * a lane and a street kept from earlier calls, while the other checks use timers and flags to
 * limit repeated reports. All of this is held in members until reset.
 */
#include "rules/LightsRuleChecker.h"

#include <cmath>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarState.h>

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

void LightsRuleChecker::reset() {
  movedOff = false;
  lastIndicator = 0;
  lastIndicatorTime = 0.0;
  laneTracking = false;
  trackedLane = 0;
  turnWatch = rules::TurnWatch();
  indicatorTimer = rules::CheckerTimer();
  dippedReported = false;
  mainBeamReported = false;
  dippedTimer = rules::CheckerTimer();
}

void LightsRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* segment,
                                  bool order, bool along, std::int32_t /*lane*/) {
  if (!context || !segment || !GlobalCarSimState::instance()->getSettings().checkLights) return;
  const rules::CarView view = rules::viewCar(car);
  if (!view.state) return;
  checkMovingOff(context, view);
  // Must run before the lane and turn checks, which read lastIndicator and not the lights.
  rememberIndicator(view);
  checkLaneChange(context, view, segment, rules::drivingFlag(order, along));
  checkTurn(context, view, segment, order);
  checkIndicatorOn(context, view);
  checkHeadlights(context, view, segment);
}

// Settled once until reset: seeing INDICATOR_0 lit before the started car exceeds 5 km/h settles
// it without a report.
void LightsRuleChecker::checkMovingOff(RulesContext* context, const rules::CarView& car) {
  if (movedOff) return;
  if (car.state->getLight(VornCarState::INDICATOR_0)) {
    movedOff = true;
  } else if (car.state->isStarted() && car.kmh > 5.0) {
    context->pushRule(5, "", false, true);
    movedOff = true;
  }
}

// With both lights on the first branch wins and left is remembered. The time is refreshed while a
// light is on, so the 7 seconds run from the last call that saw it lit.
void LightsRuleChecker::rememberIndicator(const rules::CarView& car) {
  const double t = rules::now();
  if (car.state->getLight(VornCarState::INDICATOR_0)) {
    lastIndicator = 1;
    lastIndicatorTime = t;
  } else if (car.state->getLight(VornCarState::INDICATOR_1)) {
    lastIndicator = 2;
    lastIndicatorTime = t;
  } else if (t - lastIndicatorTime > kIndicatorMemory) {
    lastIndicator = 0;
  }
}

void LightsRuleChecker::checkLaneChange(RulesContext* context, const rules::CarView& car,
                                        const VornStreetSegment* segment, bool flag) {
  double e = 0.0;
  if (!rules::streetDeviation(segment, flag, car.position, e)) {
    laneTracking = false;
    return;
  }
  if (!laneTracking) {
    trackedLane = rules::laneOfDeviation(segment, e);
    laneTracking = true;
  }
  // Left or right only once the whole body is past the lane's edge.
  const double half = car.width / 2;
  // With a marking half width of 0.1, lanes 3 wide and a car 1.8 wide, lane 0 has its edges at
  // -0.1 and -3.1, so left needs e above 0.8 and right needs e below -4.0.
  const bool toLeft = e > rules::laneLeftEdge(segment, trackedLane) + half;
  const bool toRight = e < rules::laneRightEdge(segment, trackedLane) - half;
  if (!toLeft && !toRight) return;
  // The next call picks the lane anew, so one change is judged once.
  laneTracking = false;
  const bool indicated = toLeft ? lastIndicator == 1 : lastIndicator == 2;
  if (indicated) return;
  // Leaving the counter lane or the centre line is the line checkers'
  // matter, and a full-length solid line cannot be changed across.
  const bool oneWay = segment->isOneWay();
  if ((trackedLane >= 0 || oneWay) && (e <= -segment->getDemarcationHalfWidth() || oneWay) &&
      !segment->hasFullLengthSolidLines())
    context->pushRule(6, "", false, false);
}

void LightsRuleChecker::checkTurn(RulesContext* context, const rules::CarView& car, const VornStreetSegment* segment,
                                  bool order) {
  const double d = segment->getDistance(car.position, order);
  if (rules::onStreetProper(segment, order, d)) {
    turnWatch.remember(segment, order);
    return;
  }
  const VornStreetCorner* corner = rules::junctionCorner(segment, order, d);
  if (!corner || !corner->isCross() || !turnWatch.segment) return;
  rules::Turn turn = turnWatch.detect(car.heading);
  // Going round a roundabout bends left without being a turn.
  if (turn == rules::Turn::Left && turnWatch.segment->isCircus()) turn = rules::Turn::None;
  const bool missed = (turn == rules::Turn::Left && lastIndicator != 1) ||
                      (turn == rules::Turn::Right && lastIndicator != 2);
  if (!missed) return;
  // Has to be worked out before clear(), which nulls the segment read here.
  const bool intoBusLane = turn == rules::Turn::Right && segment->getId() != turnWatch.segment->getId() &&
                           zelvutils::VornStreetManager::TUKchkW4(segment->getId(), kBusLaneCode, -1) != -1;
  // Without a remembered street the check above returns early, so this turn is not reported again
  // until the car has been on a street proper.
  turnWatch.clear();
  if (!intoBusLane) context->pushRule(7, "", false, false);
}

void LightsRuleChecker::checkIndicatorOn(RulesContext* context, const rules::CarView& car) {
  const bool on = car.state->getLight(VornCarState::INDICATOR_0) || car.state->getLight(VornCarState::INDICATOR_1);
  if (!on || std::fabs(car.speed) <= 1.0) {
    indicatorTimer.stop();
    return;
  }
  if (!indicatorTimer.running()) {
    indicatorTimer.start();
  } else if (indicatorTimer.elapsed() > kIndicatorOnLimit) {
    context->pushRule(8, "", false, false);
    // Restarting the timer repeats the report after each further 30 seconds with the light on.
    indicatorTimer.start();
  }
}

void LightsRuleChecker::checkHeadlights(RulesContext* context, const rules::CarView& car,
                                        const VornStreetSegment* segment) {
  // Main roads count as outside the city.
  const bool city = !segment->isMagistralStreet();
  const VornCarState::HeadlightMode mode = car.state->getHeadlight();
  if (car.speed > 1.0 && city) {
    if (mode != VornCarState::HEADLIGHT_OFF) {
      dippedTimer.stop();
      dippedReported = false;
    } else if (!dippedReported) {
      if (!dippedTimer.running()) dippedTimer.start();
      if (dippedTimer.elapsed() > kDippedGrace) {
        context->pushRule(33, "Near light in city", false, false);
        dippedReported = true;
      }
    }
  } else if (car.speed < 0.01) {
    // Speed is signed, so reversing in the city lands here too. Between 0.01 and 1.0 neither
    // branch runs and a started grace timer goes on counting.
    dippedTimer.stop();
    dippedReported = false;
  }

  // Re-arms the report once the beam is lowered or the car is on a main road; unlike the dipped
  // check, speed plays no part.
  if (!city || mode != VornCarState::HEADLIGHT_FULL) {
    mainBeamReported = false;
  } else if (!mainBeamReported) {
    context->pushRule(35, "Far light in city", false, false);
    mainBeamReported = true;
  }
}
