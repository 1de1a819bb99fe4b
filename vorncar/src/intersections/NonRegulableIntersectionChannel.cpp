#include <vorncar/BaseIntersectionChannel.h>

#include <cmath>
#include <limits>
#include <sstream>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;

namespace {
// A car standing first at its line this long (s) insists on its turn: a
// side road would otherwise wait for as long as the main road's stream
// lasts.
constexpr double kPatience = 40.0;
// Standing first at the line: this slow (units/s), its front this near.
constexpr double kStandingSpeed = 0.1;
constexpr double kAtLine = 3.0;
}  // namespace

NonRegulableIntersectionChannel::NonRegulableIntersectionChannel(VornStreetCorner* corner, RoadElement* enterElement)
    : BaseIntersectionChannel(corner, enterElement) {}

void NonRegulableIntersectionChannel::allowOneCar() {
  const Share before = share();
  allowOne = true;
  retotal(before);
}

double NonRegulableIntersectionChannel::insistingSince() const {
  return insisting ? frontWaiterSince : std::numeric_limits<double>::infinity();
}

void NonRegulableIntersectionChannel::stopInsisting() {
  frontWaiter = nullptr;
  insisting = false;
}

void NonRegulableIntersectionChannel::holdBack(RoadElementPosition* position) {
  // The claim rests while the car cannot go; its wait still counts.
  if (position == frontWaiter) insisting = false;
}

void NonRegulableIntersectionChannel::trackFrontWaiter(RoadElementPosition* position, double distance) {
  if (position == frontWaiter) {
    // Once insisting, the car keeps its claim until it has entered.
    if (!insisting && now() - frontWaiterSince > kPatience) insisting = true;
    return;
  }
  // The car first at the line keeps its place in the count while it
  // waits there; another one (beside it, in the next lane) waits its turn.
  if (frontWaiter && waitingPositions.count(frontWaiter)) return;
  if (std::abs(position->getSpeed()) >= kStandingSpeed || distance >= kAtLine) return;
  insisting = false;
  frontWaiter = position;
  frontWaiterSince = now();
}

bool NonRegulableIntersectionChannel::yieldsToUs(const BaseIntersectionChannel* cross) const {
  // The car the deadlock breaker lets in goes first, and so do trams.
  if (cross->holdsAllowance() || cross->isTramwayChannel()) return false;
  // Of two insisting channels the one that has waited longer goes.
  if (cross->isInsisting() && cross->insistingSince() <= frontWaiterSince) return false;
  for (RoadElementPosition* p : cross->getWaitingPositions())
    if (!canStopBeforeLine(p)) return false;
  return true;
}

void NonRegulableIntersectionChannel::removePosition(RoadElementPosition* position) {
  BaseIntersectionChannel::removePosition(position);
  if (position == frontWaiter) stopInsisting();
  if (allowOne && allowedPosition == position) {
    const Share before = share();
    allowOne = false;
    allowedPosition = nullptr;
    retotal(before);
  }
}

bool NonRegulableIntersectionChannel::getObstacleParams(RoadElementPosition* position, double& distance,
                                                        double& speed) {
  distance = getDistanceToStopLine(position);
  speed = 0.0;
  const bool waiting = waitingPositions.count(position) > 0;
  if (allowOne && !allowedPosition && waiting) {
    double best = 0.0;
    for (RoadElementPosition* p : waitingPositions) {
      const double gap = getDistanceToStopLine(p);
      if (!allowedPosition || gap < best) {
        allowedPosition = p;
        best = gap;
      }
    }
    infoMessages[position] = "ALLOW";
  }
  if (!waiting) return false;
  // A tram whose front is over its line goes on: halted there, a train
  // would stand across the very ways it waits for.
  if (distance > 0.0)
    for (const BaseIntersectionChannel* c : turningAcross)
      if (c->getCount() > 0) return answer(position, "Cross");
  trackFrontWaiter(position, distance);
  const bool insists = insisting && position == frontWaiter;
  if (position != allowedPosition) {
    // Stop for a car that insists on its turn, where braking still can.
    if (canStopBeforeLine(position))
      for (const auto* list : {&nonBlockingCrossChannels, &crossChannels})
        for (const BaseIntersectionChannel* c : *list)
          if (c->isInsisting() && (!insists || c->insistingSince() < frontWaiterSince))
            return answer(position, "GIVE");
    for (const BaseIntersectionChannel* c : nonBlockingCrossChannels)
      if (c->getCount()) {
        std::ostringstream text;
        text << "NB " << c->getCount();
        return answer(position, text.str());
      }
    for (const BaseIntersectionChannel* c : crossChannels)
      if (c->getCount() || (c->getWaitingCount() && !(insists && yieldsToUs(c)))) {
        std::ostringstream text;
        text << "BL " << c->getCount() << " " << c->getWaitingCount();
        return answer(position, text.str());
      }
  } else {
    // The breaker's car still waits for a car on a crossing way inside the
    // junction, or one too near its line to stop: the allowance breaks a
    // ring of waiting cars, it does not let two ways meet.
    for (const auto* list : {&nonBlockingCrossChannels, &crossChannels})
      for (const BaseIntersectionChannel* c : *list) {
        bool near = false;
        for (RoadElementPosition* p : c->getWaitingPositions()) near |= !canStopBeforeLine(p);
        if (c->getCount() || near) {
          std::ostringstream text;
          text << "BL " << c->getCount() << " " << c->getWaitingCount();
          return answer(position, text.str());
        }
      }
  }
  if (distance < kEnteredJunction) {
    if (position == frontWaiter) stopInsisting();
    startMoving(position);
    if (position == allowedPosition) {
      const Share before = share();
      allowedPosition = nullptr;
      allowOne = false;
      retotal(before);
    }
  }
  return false;
}
