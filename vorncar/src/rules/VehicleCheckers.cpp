/*
 * Turns the state of the user's car into rule reports, with one small checker for each kind of
 * fault. A condition can last over many calls of checkRule(), so the checkers keep flags or timers
 * that limit repeats and are cleared by the car's later behaviour or by reset(). The crash and
 * pedestrian checkers also clear the global value they read, while the kerb and obstacle checker
 * leaves its flags alone. The speed, belt and needless-stop checks depend on settings that are
 * read anew on each call.
 */
#include "rules/VehicleCheckers.h"

#include <cmath>

#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

using rules::CarView;
using rules::viewCar;
using zelvutils::TrafficLight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

// Named, not anonymous: the library is built in unity batches.
namespace vehiclecheck {

static const CarSettings& settings() { return GlobalCarSimState::instance()->getSettings(); }

}  // namespace vehiclecheck

// ---- CrashRuleChecker ----

void CrashRuleChecker::reset() { crashType = 0; }

void CrashRuleChecker::checkRule(RulesContext* context, const VornCarEntity*, const VornStreetSegment*, bool, bool,
                                 std::int32_t) {
  GlobalCarSimState* g = GlobalCarSimState::instance();
  if (crashType == 0 && g->getCrashType() != 0) {
    // Type and position are copied before the global incident is wiped below, so the getters keep
    // answering. Later contacts are wiped unreported until reset().
    crashType = g->getCrashType();
    crashPos = g->getCrashPos();
    context->pushRule(2, "", true, false);
  }
  // The collision check sets it again on the next contact.
  g->setCrashIncident(0, osg::Vec3f());
}

// ---- BorderCollisionChecker ----

void BorderCollisionChecker::reset() { borderTimer.start(); }

void BorderCollisionChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment*,
                                       bool, bool, std::int32_t) {
  const GlobalCarSimState* g = GlobalCarSimState::instance();
  const CarView v = viewCar(car);
  // reset() starts the timer too, so kerbs go unreported for the first 5 s. When kerb and obstacle
  // are touched together, rule 18 comes first; the restarted timer then lets the next call reach
  // the obstacle branch if its flag is still set.
  if (g->getBorderCollision() && v.speed > 0.1 && borderTimer.elapsed() > 5.0) {
    borderTimer.start();
    context->pushRule(18, "", false, false);
  } else if (g->getObstacleCollision()) {
    context->pushRule(2, "", true, false);
  }
}

// ---- SpeedExcessRuleChecker ----

void SpeedExcessRuleChecker::reset() { over = false; }

void SpeedExcessRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* s,
                                       bool order, bool, std::int32_t) {
  if (!vehiclecheck::settings().checkSpeed) return;
  const CarView v = viewCar(car);
  const double limit = s->getSpeedLimit(s->getDistance(v.position, order), order);
  // Between the limit and 5 above it the flag keeps its value. With a limit of 60, 66 is reported
  // at once; falling to 63 and returning to 66 within 15 s stays silent, while falling to 59 makes
  // the next 66 a new excess.
  if (limit > v.kmh) over = false;
  if (v.kmh <= limit + 5.0) return;
  const double t = rules::now();
  if (!over) {
    over = true;
    firstTime = t;
  } else if (t - lastReport <= 15.0) {
    return;
  }
  lastReport = t;
  context->pushRule(9, "", false, false);
}

// ---- SafetyBeltChecker ----

void SafetyBeltChecker::reset() { reported = false; }

void SafetyBeltChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment*, bool,
                                  bool, std::int32_t) {
  if (!vehiclecheck::settings().safetyBelt) return;
  const CarView v = viewCar(car);
  if (!v.state) return;
  const bool belted = v.state->getSafetyBeltState();
  if (v.speed > 1.0 && !belted) {
    if (!reported) {
      reported = true;
      reportTime = rules::now();
      context->pushRule(24, "Safety belt", false, false);
    } else if (rules::now() - reportTime > 30.0) {
      // reportTime stays that of the first report: if that came at 100, this one follows on each
      // call after 130 while the car still drives unbelted.
      context->pushRule(29, "Safety belt", true, false);
    }
  } else if ((v.speed > 1.0 && belted) || v.speed < 0.01) {
    // Buckling up on the move or coming to a stop starts afresh. Reversing gives a negative speed
    // and so counts as a stop here.
    reported = false;
  }
}

// ---- CarStalledChecker ----

void CarStalledChecker::reset() { reported = false; }

void CarStalledChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment*, bool,
                                  bool, std::int32_t) {
  const CarView v = viewCar(car);
  if (!v.state) return;
  // Only a running engine clears the flag. An engine that is off for a reason other than stalling
  // is not reported.
  if (v.state->isStarted()) {
    reported = false;
  } else if (!reported && v.state->getDisabledEngineReason() == VornCarState::ENGINE_STALLED) {
    reported = true;
    context->pushRule(30, "", false, false);
  }
}

// ---- CarFlippingChecker ----

void CarFlippingChecker::reset() { flipping = false; }

void CarFlippingChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment*, bool,
                                   bool, std::int32_t) {
  const CarView v = viewCar(car);
  if (!v.model) return;
  if (v.model->isFlipping()) {
    flipping = true;
  } else if (flipping) {
    // The report falls on the change from flipping to not flipping, so a long roll gives just one.
    flipping = false;
    context->pushRule(31, "Flipping", true, false);
  }
}

// ---- NotNeededStopChecker ----

void NotNeededStopChecker::reset() {
  // A car that starts out standing is not judged until it has driven faster than 1.
  armed = false;
  timing = false;
  timer.stop();
}

namespace vehiclecheck {

// Hazard lights blink both indicators; the state's lamp 3 itself never
// reads as lit.
static bool hazardOn(const VornCarState* s) {
  return s->getLight(VornCarState::HAZARD) ||
         (s->getLight(VornCarState::INDICATOR_0) && s->getLight(VornCarState::INDICATOR_1));
}

// Waiting at the crossing at the end of the segment for flag: near the
// stop line of a red light, or inside a crossing without a light.
static bool waitsAtCrossing(const VornStreetSegment* s, bool flag, osg::Vec2f p) {
  const VornStreetCorner* corner = s->getEndCorner(flag);
  if (!corner || !corner->isCross()) return false;
  // Where there is a light it alone decides: standing inside the junction on green is no excuse.
  if (const TrafficLight* light = corner->getTrafficLight()) {
    const int state = light->getTrafficState(s);
    return s->getDistanceToStopline(flag, p) < 20.0 &&
           (state == TrafficLight::Red || state == TrafficLight::RedYellow);
  }
  return s->getDistanceToCross(flag, p) < 0.0;
}

}  // namespace vehiclecheck

bool NotNeededStopChecker::excused(const CarView& v, const VornCarEntity* car, const VornStreetSegment* s,
                                   bool order) {
  if (vehiclecheck::waitsAtCrossing(s, order, v.position) || vehiclecheck::waitsAtCrossing(s, !order, v.position))
    return true;
  // A car in front within 20 units and about 10 degrees of the heading.
  const VornCarManager* manager = VornCarManager::instance();
  for (unsigned i = 0; i < manager->getNumCars(); ++i) {
    const VornCarEntity* other = manager->getCar(i);
    if (!other || other == car || !other->getPhysics()) continue;
    const osg::Vec3f q = other->getPhysics()->getPosition();
    osg::Vec2f to = osg::Vec2f(q.x(), q.y()) - v.position;
    // normalize() returns the former length, so d is the distance and the dot product below is the
    // cosine of the angle to the heading. A car 10 ahead and 1 aside gives 0.995 and excuses the
    // stop; 2 aside gives 0.981 and does not. Height is ignored.
    const double d = to.normalize();
    if (d < 20.0 && to * v.heading > 0.9848) return true;
  }
  return false;
}

void NotNeededStopChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* s,
                                     bool order, bool, std::int32_t) {
  if (!vehiclecheck::settings().checkNotNeededStop) return;
  const CarView v = viewCar(car);
  if (!v.state) return;
  if (v.speed > 1.0) {
    armed = true;
    timing = false;
  }
  // Speeds from 0.01 to 1 neither arm the check nor count as standing.
  if (!armed || std::fabs(v.speed) >= 0.01) return;
  if (vehiclecheck::hazardOn(v.state)) return;
  // Standing at the right edge of the carriageway is parking, not judged.
  const double edge = (s->getTotalLanes(order) - 0.5) * s->getLaneWidth();
  // Two lanes 3.5 wide put the edge at 5.25, the middle of the outer lane.
  if (std::fabs(s->getDeviation(v.position, order)) >= edge) return;
  if (excused(v, car, s, order)) return;
  if (!timing) {
    timing = true;
    timer.start();
  } else if (timer.elapsed() > 3.0) {
    // One stop is reported once; driving faster than 1 arms the check again.
    armed = false;
    context->pushRule(34, "Stop without alarm", false, false);
  }
}

// ---- NotNeededHornChecker ----

void NotNeededHornChecker::reset() { reported = false; }

void NotNeededHornChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment*, bool,
                                     bool, std::int32_t) {
  const CarView v = viewCar(car);
  if (!v.state) return;
  // Holding the horn gives one report; it has to be released before the next.
  if (!v.state->isHornPressed()) {
    reported = false;
  } else if (!reported) {
    reported = true;
    context->pushRule(32, "Horn", false, false);
  }
}

// ---- BackMoveChecker ----

void BackMoveChecker::reset() { reported = false; }

void BackMoveChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* s,
                                bool order, bool, std::int32_t) {
  const CarView v = viewCar(car);
  if (!v.model) return;
  if (v.speed < -0.1 && !reported) {
    // Inside every lane but the rightmost one of the side.
    const double inner = (s->getTotalLanes(order) - 1) * s->getLaneWidth();
    // Three lanes 3.5 wide give an inner bound of 7. With a single lane the bound is 0 and nothing
    // is reported. A negative speed alone is not enough: the model must say it is reversing.
    if (std::fabs(s->getDeviation(v.position, order)) < inner && v.model->isBackMove()) {
      reported = true;
      context->pushRule(36, "Back move in wrong lane", false, false);
    }
  } else if (v.speed > -0.01) {
    // The gap between -0.1 and -0.01 keeps a car creeping backwards from being reported twice in
    // one manoeuvre.
    reported = false;
  }
}

// ---- BipedsChecker ----

void BipedsChecker::checkRule(RulesContext* context, const VornCarEntity*, const VornStreetSegment*, bool, bool,
                              std::int32_t) {
  GlobalCarSimState* g = GlobalCarSimState::instance();
  // Three pedestrians hit between two calls give one report, as the count goes straight back to 0.
  if (g->getKnockedBipeds() >= 1) {
    context->pushRule(4, "Bipeds", true, false);
    g->setKnockedBipeds(0);
  }
}
