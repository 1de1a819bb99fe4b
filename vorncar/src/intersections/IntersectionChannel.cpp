#include <osg/Timer>
#include <vorncar/BaseIntersectionChannel.h>

#include <algorithm>
#include <cmath>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::TrafficLight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {
// Closer to yellow than this a green light counts as red: the car could
// not clear the junction in time.
constexpr double kYellowRoom = 4.0;
// Slower than this a car in the junction counts as standing.
constexpr double kRollingSpeed = 1.0;

bool isGreen(int state) { return state == TrafficLight::Green || state == TrafficLight::GreenBlinking; }
}  // namespace

IntersectionChannel::IntersectionChannel(VornStreetCorner* corner, RoadElement* enterElement)
    : BaseIntersectionChannel(corner, enterElement) {}

bool IntersectionChannel::bothLeft(const BaseIntersectionChannel* other) const {
  return getTurnType() == zelvutils::TurnLeft && other->getTurnType() == zelvutils::TurnLeft;
}

bool IntersectionChannel::meets(const BaseIntersectionChannel* other) const {
  return std::isfinite(conflictWith(other));
}

bool IntersectionChannel::pastHold(const BaseIntersectionChannel* channel, const RoadElementPosition* p,
                                   const BaseIntersectionChannel* other) {
  return channel->frontPastLine(p) >= channel->holdFor(other);
}

bool IntersectionChannel::underWay(const BaseIntersectionChannel* other) const {
  // A car of the other channel is under way once its front is past the
  // point where it is held for this channel's way; ways that never meet
  // never hold each other.
  if (!meets(other)) return false;
  for (const RoadElementPosition* p : other->getMovingPositions())
    if (pastHold(other, p, this)) return true;
  return false;
}

int IntersectionChannel::activeCount(const BaseIntersectionChannel* other) const {
  // Cars standing before their hold point (queued behind a car that
  // turns) do not hold a turning car: they would wait for each other for
  // good. A right turn meets a left turn only where both join the street
  // they turn into: a right turner standing on its short arc (queued
  // behind the lane's cars) is not on its way there.
  if (!meets(other)) return 0;
  const bool right = other->getTurnType() == zelvutils::TurnRight;
  int n = other->isUserCarOnIntersection() ? 1 : 0;
  // A standing car counts once its body reaches where the ways meet.
  const double reach = std::min(other->holdFor(this), other->meetingHold(this));
  for (const RoadElementPosition* p : other->getMovingPositions()) {
    const bool rolling = std::abs(p->getSpeed()) >= kRollingSpeed;
    if (rolling || (!right && other->frontPastLine(p) >= reach)) ++n;
  }
  return n;
}

bool IntersectionChannel::leftTurnFirst(const BaseIntersectionChannel* other) const {
  // The other turn goes first when one of its cars is under way or, with
  // both still before the arc, when its channel comes first: the two never
  // wait for each other.
  return underWay(other) || (other->getCount() > 0 && other->getNumber() < getNumber());
}

void IntersectionChannel::removePosition(RoadElementPosition* position) {
  BaseIntersectionChannel::removePosition(position);
  if (blockingPosition == position) blockingPosition = nullptr;
}

bool IntersectionChannel::getObstacleParams(RoadElementPosition* position, double& distance, double& speed) {
  if (waitingPositions.count(position)) return waitingAnswer(position, distance, speed);
  return movingAnswer(position, distance, speed);
}

bool IntersectionChannel::waitingAnswer(RoadElementPosition* position, double& distance, double& speed) {
  distance = getDistanceToStopLine(position);
  speed = 0.0;
  if (distance < kEnteredJunction) {
    startMoving(position);
    return false;
  }
  const VornStreetSegment* s = enterElement->segment();
  const bool d = enterElement->order();
  const TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
  const int turn = getTurnType();
  bool rightArrow = false;
  if (light && s) {
    const int direction = light->getDirNumber(s);
    const int state = light->getTrafficState(s);
    const int arrow = light->getArrowState(s);
    const double at = now();
    const double toYellow = light->getTimeToTrafficState(at, TrafficLight::Yellow, direction);
    if (turn == zelvutils::TurnLeft && (s->hasLeftRedArrow(d) || s->hasLeftGreenArrow(d))) {
      if (arrow != TrafficLight::ArrowLeft) return answer(position, "No left arrow");
    } else if (turn == zelvutils::TurnRight && s->hasRightRedArrow(d)) {
      rightArrow = true;
      if (arrow != TrafficLight::ArrowRight) return answer(position, "No right arrow");
      for (const BaseIntersectionChannel* c : crossChannels)
        if (c->getCount() || c->getWaitingCount()) return answer(position, "Many cars (arrow)");
    } else {
      if (!isGreen(state)) return answer(position, "Red");
      if (toYellow < kYellowRoom) return answer(position, "Red");
    }
    if (direction != static_cast<int>(currentActiveTrafficIndex) && !rightArrow)
      return answer(position, "Wait index");
    if (heldByCarInside) return answer(position, "Wait index");
  }
  for (const BaseIntersectionChannel* c : crossChannels)
    if (!bothLeft(c) && (c->getCount() || c->getWaitingMovingCount() > 0) && !movingPositions.empty())
      return answer(position, "Many cars");
  for (const BaseIntersectionChannel* c : turningAcross)
    if (underWay(c)) return answer(position, "Cross");
  if (blockingPosition) return answer(position, "Blocking");
  return false;
}

bool IntersectionChannel::movingAnswer(RoadElementPosition* position, double& distance, double& speed) {
  // Short of where a left turn under way crosses its path, a car stays:
  // standing, where it stands; rolling (it came over the line before the
  // turner got going, a tram too heavy to stop short), before the meeting
  // point.
  const double front = frontPastLine(position);
  const bool standing = std::abs(position->getSpeed()) < kRollingSpeed;
  for (const BaseIntersectionChannel* c : turningAcross) {
    const double hold = standing ? holdFor(c) : meetingHold(c);
    if (front < hold && underWay(c)) {
      distance = standing ? 0.0 : hold - front;
      speed = 0.0;
      return answer(position, "Cross");
    }
  }
  if (crossChannels.empty()) return false;
  const VornStreetSegment* s = enterElement->segment();
  const TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
  const bool ownGreen = light && s && isGreen(light->getTrafficState(s));
  bool loaded = false;
  // The nearest point the car is held short of, of all loaded ways it
  // has not yet come to.
  double nearest = -1.0;
  for (const BaseIntersectionChannel* c : crossChannels) {
    // A tram rolling up to its line cannot stop short the way a car can:
    // it is waited for even when the light has just turned.
    const int rolling = ownGreen || c->isTramwayChannel() ? c->getWaitingMovingCount() : 0;
    const int load = bothLeft(c)                            ? (leftTurnFirst(c) ? 1 : 0)
                     : getTurnType() == zelvutils::TurnLeft ? activeCount(c) + rolling
                                                            : c->getCount() + rolling;
    if (load <= 0 || !meets(c)) continue;
    loaded = true;
    // Held short of where the two ways meet (a long entry piece before the
    // arc: at its end).
    const double gap = holdFor(c) - front;
    if (gap > 0 && (nearest < 0 || gap < nearest)) nearest = gap;
  }
  if (nearest > 0) {
    distance = nearest;
    speed = 0.0;
    blockingPosition = position;
    return answer(position, "Cross");
  }
  if (!loaded) blockingPosition = nullptr;
  if (blockingPosition == position) blockingPosition = nullptr;
  return false;
}
