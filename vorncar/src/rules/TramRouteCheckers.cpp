/*
 * Judges the user's car against trams and the set route each time checkRule() is called, and
 * reports to the RulesContext by rule number. The turn checker arms itself in the far half of a
 * street and decides only when the car is on another segment, so what it noted about the old
 * street has to survive between calls. The stop checker silences itself for a while after a
 * report. The route checker marks the route finished in GlobalCarSimState both on arrival and on
 * leaving it, and that flag ends its own judging.
 */
#include "rules/TramRouteCheckers.h"

#include <hud/VornHUD.h>
#include <osg/Vec4f>

#include <vector>

#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>

using zelvutils::LineRoadElement;
using zelvutils::RoadElement;
using zelvutils::RoadElementManager;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

// ---- TramwayChecker -------------------------------------------------------

void TramwayChecker::reset() {
  state = IDLE;
  corner = nullptr;
  segment = nullptr;
  order = false;
  ownTrack = nullptr;
  oncomingTrack = nullptr;
}

LineRoadElement* TramwayChecker::trackOf(const VornStreetSegment* s, bool o) {
  if (!s) return nullptr;
  RoadElement* e = RoadElementManager::instance()->findElement(s, o, VornStreetSegment::centerLane, true);
  return e ? e->toLine() : nullptr;
}

int TramwayChecker::countOnElement(LineRoadElement* track) const {
  // A missing track counts as free of trams. The stored observer pointers turn null when their
  // element is deleted, so this also covers a track that went away after arming.
  if (!track) return 0;
  const TrafficManager* tm = TrafficManager::instance();
  std::vector<osg::ref_ptr<RoadElementPosition>> on;
  tm->getElementPositions(track, on);
  int n = 0;
  // On a track 120 long a tram at 105 counts and one at 95 does not. A track shorter than 20 gives
  // a negative bound, so a tram at its very start counts too.
  const double near = track->getLength() - 20.0;
  for (const auto& p : on)
    if (p->getT() > near) ++n;
  for (unsigned i = 0; i < track->nextSize(); ++i) {
    RoadElement* next = track->next(i);
    if (!next || next->intersectionTurnType() == zelvutils::TurnLeft) continue;
    // The vector is reused, and size() below must cover this successor alone.
    on.clear();
    tm->getElementPositions(next, on);
    n += static_cast<int>(on.size());
  }
  return n;
}

void TramwayChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* current,
                               bool currentOrder, bool /*along*/, std::int32_t /*lane*/) {
  if (!context || !current) return;
  const rules::CarView view = rules::viewCar(car);
  if (!view.model) return;
  const double d = current->getDistance(view.position, currentOrder);

  // On a street 200 long this arms beyond 100. Segment, direction and tracks are noted now because
  // current is already another street when the turn is judged.
  if (state == IDLE && d > current->getLength() / 2) {
    const VornStreetCorner* end = current->getEndCorner(currentOrder);
    if (end && end->isCross()) {
      corner = end;
      segment = current;
      order = currentOrder;
      ownTrack = trackOf(current, currentOrder);
      // The track that comes towards the junction from the street ahead.
      const VornStreetSegment* ahead = end->getSegment(current, zelvutils::TurnStraight);
      oncomingTrack = ahead ? trackOf(ahead, !end->getOutOrder(ahead)) : nullptr;
      if (ownTrack.valid() || oncomingTrack.valid()) state = ARMED;
    }
  }

  // The call that arms leaves here as well, since current is still the noted street.
  if (state != ARMED || current == segment) return;
  if (rules::detectTurn(segment, order, view.heading) == rules::Turn::Left) {
    // The own track comes first, so one turn gives at most one report.
    if (countOnElement(ownTrack.get()) > 0)
      context->pushRule(43, "Tramway in line", false, false);
    else if (countOnElement(oncomingTrack.get()) > 0)
      context->pushRule(44, "Tramway in counter line", false, false);
    state = IDLE;
  } else if (d > 10.0) {
    // Up to 10 units into the new segment the heading may still become a left turn; beyond that
    // the junction counts as passed.
    state = IDLE;
  }
}

// ---- TramwayStopChecker ---------------------------------------------------

const zelvutils::StopStationType TramwayStopChecker::kTramStop = zelvutils::StopStationType(1);

void TramwayStopChecker::reset() {
  reported = false;
  reportTime = 0.0;
}

void TramwayStopChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* segment,
                                   bool order, bool /*along*/, std::int32_t lane) {
  if (!context || !segment) return;
  if (reported) {
    // Once the quiet time is over the same call goes on to judge, so a car still at the stop can
    // be reported again.
    if (rules::now() - reportTime < kQuiet) return;
    reported = false;
  }
  if (!segment->hasStopStation(order) || segment->getStopStationType() != kTramStop) return;
  const rules::CarView view = rules::viewCar(car);
  if (!view.model) return;
  const double d = segment->getDistance(view.position, order);
  const double stop = segment->getStopStationT(order);
  const double reach = 4.0 + view.length / 2;
  // A car 4.4 long has a reach of 6.2: with the stop at 50 it is judged between 43.8 and 56.2.
  if (!(d > stop - reach && d < stop + reach)) return;

  RoadElement* e = RoadElementManager::instance()->findElement(segment, order, lane, true);
  LineRoadElement* line = e ? e->toLine() : nullptr;
  if (!line) return;
  double tramSpeed = 0.0;
  if (TrafficManager::instance()->findCarOnElement(line, tramSpeed) && view.speed > tramSpeed) {
    context->pushRule(45, "Tramway stop", false, false);
    reported = true;
    reportTime = rules::now();
  }
}

// ---- RoutesChecker --------------------------------------------------------

void RoutesChecker::reset() {
  offRouteReported = false;
  offRouteTimer = rules::CheckerTimer();
  started = false;
}

void RoutesChecker::showText(const char* text) {
  VornHUD* hud = GlobalCarSimState::instance()->getHUD();
  // Without a display only the text is lost; the callers have pushed their rule before.
  if (!hud) return;
  hud->addTextTimeout(3.0, "rulesText", 512, 400, text, osg::Vec4f(1, 0, 0, 1), 24, osgText::TextBase::CENTER_CENTER,
                      osgText::Text::NONE);
}

void RoutesChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* segment,
                              bool order, bool along, std::int32_t /*lane*/) {
  GlobalCarSimState* g = GlobalCarSimState::instance();
  const int route = g->getRouteNum();
  if (!context || !segment || !g->getRouteMode() || route == -1 || g->getRouteFinished()) return;
  const rules::CarView view = rules::viewCar(car);
  if (!view.model) return;

  if (view.speed > 1.0 && !started) {
    context->pushRule(38, "Route start", false, true);
    showText("Начало маршрута");
    started = true;
  }

  const bool flag = rules::drivingFlag(order, along);
  const double d = segment->getDistance(view.position, flag);
  const bool onRoute = segment->hasRoute(route);
  // A route without segments has no last one to finish on.
  const GlobalCarSimState::RouteSegments& segments = g->getRouteSegments();
  // With the street end at 180 the finish counts beyond 150, on the last route segment only.
  if (onRoute && !segments.empty() && segments.back() == segment && d > segment->getStreetEnd(flag) - 30.0) {
    context->pushRule(39, "Route finished", true, true);
    showText("Конец маршрута");
    g->setRouteFinished(true);
  }

  // Back on the route: a later excursion is timed afresh.
  if (onRoute) {
    offRouteReported = false;
    offRouteTimer.stop();
    return;
  }
  // This leaves the timer running, so time spent off the street proper still counts once the car
  // is back on it.
  if (offRouteReported || !rules::onStreetProper(segment, flag, d)) return;
  if (!offRouteTimer.running()) {
    offRouteTimer.start();
  } else if (offRouteTimer.elapsed() > kOffRouteLimit) {
    context->pushRule(23, "", false, false);
    offRouteReported = true;
    g->setRouteFinished(true);
  }
}
