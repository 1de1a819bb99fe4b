#include <vorncar/BaseIntersectionChannel.h>

#include <sstream>

#include "RoadElement.h"
#include "RoadElementPosition.h"

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;

namespace {
// A front this far past the stop line has entered the junction.
constexpr double kEnteredJunction = -0.5;
}  // namespace

NonRegulableIntersectionChannel::NonRegulableIntersectionChannel(VornStreetCorner* corner, RoadElement* enterElement)
    : BaseIntersectionChannel(corner, enterElement) {}

void NonRegulableIntersectionChannel::allowOneCar() {
  const Share before = share();
  allowOne = true;
  retotal(before);
}

void NonRegulableIntersectionChannel::removePosition(RoadElementPosition* position) {
  BaseIntersectionChannel::removePosition(position);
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
  if (position != allowedPosition) {
    for (const BaseIntersectionChannel* c : nonBlockingCrossChannels)
      if (c->getCount()) {
        std::ostringstream text;
        text << "NB " << c->getCount();
        return answer(position, text.str());
      }
    for (const BaseIntersectionChannel* c : crossChannels)
      if (c->getCount() || c->getWaitingCount()) {
        std::ostringstream text;
        text << "BL " << c->getCount() << " " << c->getWaitingCount();
        return answer(position, text.str());
      }
  }
  if (distance < kEnteredJunction) {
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
