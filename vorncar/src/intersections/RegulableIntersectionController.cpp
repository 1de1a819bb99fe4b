#include <vorncar/RegulableIntersectionController.h>

#include <cmath>
#include <iostream>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

RegulableIntersectionController::RegulableIntersectionController(VornStreetCorner* corner)
    : BaseIntersectionController(corner) {}

void RegulableIntersectionController::createChannels() {
  buildChannels(true, [this](RoadElement* enter) {
    IntersectionChannel* c = new IntersectionChannel(corner, enter);
    c->setClock(clock);
    return c;
  });
  findCrossChannels();
}

void RegulableIntersectionController::findCrossChannels() {
  // A segment one-way away from the corner brings no traffic into it.
  auto comesIn = [](const VornStreetSegment* s, bool dir) { return !s->isOneWay() || s->getOneWayOrder() == dir; };
  for (auto& entry : channels) {
    BaseIntersectionChannel* channel = entry.second.get();
    const RoadElement* e = channel->getEnterElement();
    const VornStreetSegment* s = e->segment();
    if (!s) continue;
    const bool d = e->order();
    auto add = [&](const VornStreetSegment* x, bool dir, int lane, int turn) {
      if (BaseIntersectionChannel* c = findCrossChannel(x, dir, lane, turn)) channel->addCrossChannel(c);
    };
    const int turn = channel->getTurnType();
    if (turn != zelvutils::TurnLeft) {
      // An oncoming left turn already under way crosses this channel's
      // path: its cars wait at the line until it is through.
      if (const VornStreetSegment* o = segmentAt(s, zelvutils::TurnStraight)) {
        const bool od = !corner->getOutOrder(o);
        if (comesIn(o, od)) {
          auto* own = static_cast<IntersectionChannel*>(channel);
          for (int lane = o->getLeftLaneNumber(od); lane <= o->getRightLaneNumber(od); ++lane)
            if (BaseIntersectionChannel* c = findCrossChannel(o, od, lane, zelvutils::TurnLeft)) own->addTurningAcross(c);
          if (BaseIntersectionChannel* c = findCrossChannel(o, od, 100, zelvutils::TurnLeft)) own->addTurningAcross(c);
        }
      }
      // A tram's track lies left of its street's lanes: a left turn of
      // the same approach under way crosses it.
      if (e->lane() == 100) {
        auto* own = static_cast<IntersectionChannel*>(channel);
        for (int lane = s->getLeftLaneNumber(d); lane <= s->getRightLaneNumber(d); ++lane)
          if (BaseIntersectionChannel* c = findCrossChannel(s, d, lane, zelvutils::TurnLeft)) own->addTurningAcross(c);
      }
    }
    if (turn == zelvutils::TurnLeft) {
      // Oncoming traffic going straight, and trams that run through.
      const VornStreetSegment* o = segmentAt(s, zelvutils::TurnStraight);
      if (!o) continue;
      const bool od = !corner->getOutOrder(o);
      if (!comesIn(o, od)) continue;
      // Opposite left turns pass close at the centre: they take turns.
      for (int lane = o->getLeftLaneNumber(od); lane <= o->getRightLaneNumber(od); ++lane)
        add(o, od, lane, zelvutils::TurnLeft);
      add(o, od, 100, zelvutils::TurnLeft);
      if (e->lane() == 100) {
        add(o, od, 100, zelvutils::TurnStraight);
        continue;
      }
      // Oncoming cars going straight, and those turning right into the
      // street this one turns into.
      for (int lane = o->getLeftLaneNumber(od); lane <= o->getRightLaneNumber(od); ++lane) {
        add(o, od, lane, zelvutils::TurnStraight);
        add(o, od, lane, zelvutils::TurnRight);
      }
      add(o, od, 100, zelvutils::TurnStraight);
      add(o, od, 100, zelvutils::TurnRight);
      add(s, d, 100, zelvutils::TurnStraight);
      add(s, d, 100, zelvutils::TurnRight);
    } else if (turn == zelvutils::TurnRight && s->hasRightRedArrow(d)) {
      // Turning on the arrow while the street on the left has green.
      const VornStreetSegment* l = segmentAt(s, zelvutils::TurnLeft);
      if (!l) continue;
      const bool ld = !corner->getOutOrder(l);
      if (!comesIn(l, ld)) continue;
      add(l, ld, l->getRightLaneNumber(ld), zelvutils::TurnStraight);
      add(l, ld, l->getRightLaneNumber(ld), zelvutils::TurnRight);
    }
  }
}

namespace {
// Slower than this a car in the junction counts as standing.
constexpr double kInsideRolling = 1.0;
}  // namespace

bool RegulableIntersectionController::allInsideStand() const {
  for (const BaseIntersectionChannel* c : numbered) {
    if (c->getCount() == 0) continue;
    if (c->isUserCarOnIntersection()) return false;
    for (const RoadElementPosition* p : c->getMovingPositions())
      if (std::abs(p->getSpeed()) >= kInsideRolling) return false;
  }
  return true;
}

bool RegulableIntersectionController::carOfEarlierIndexOnWay(const BaseIntersectionChannel* channel) const {
  const zelvutils::TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
  if (!light) return false;
  for (const BaseIntersectionChannel* c : numbered) {
    if (c == channel || c->getCount() == 0) continue;
    const RoadElement* e = c->getEnterElement();
    if (e && light->getDirNumber(e->segment()) == currentTrafficIndex) continue;
    if (c->isUserCarOnIntersection()) return true;
    for (const RoadElementPosition* p : c->getMovingPositions())
      if (c->wayAheadMeets(p, channel)) return true;
  }
  return false;
}

bool RegulableIntersectionController::getObstacleParams(RoadElementPosition* position, double& distance,
                                                        double& speed) {
  bool registered = false;
  BaseIntersectionChannel* channel =
      channelOf(position, "BaseIntersectionController::getObstacleParams", registered);
  if (!channel) return false;
  // The index follows the light once nobody rolls through the junction.
  // Cars left standing inside (a turner whose exit filled up) do not keep
  // it for whole cycles: the new group's cars whose ways miss them go.
  const zelvutils::TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
  if (isEmpty()) carsLeftInside = false;
  if (light && light->getCurrentDir() != currentTrafficIndex && (isEmpty() || allInsideStand())) {
    currentTrafficIndex = light->getCurrentDir();
    carsLeftInside = !isEmpty();
  }
  IntersectionChannel* own = static_cast<IntersectionChannel*>(channel);
  own->setCurrentActiveTrafficIndex(static_cast<unsigned>(currentTrafficIndex));
  own->setHeldByCarInside(carsLeftInside && own->getWaitingPositions().count(position) &&
                          carOfEarlierIndexOnWay(own));
  return own->getObstacleParams(position, distance, speed);
}
