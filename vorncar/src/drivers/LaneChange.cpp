// The city driver's lane-change decision: when a change is wanted, how
// long it may be and which lane it goes to.
#include <vorncar/VornCompDriver3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

using zelvutils::RoadElement;
using zelvutils::VornStreetSegment;

namespace {
constexpr double kLookAhead = 50.0;      // units
constexpr double kMinLength = 6.0;       // units
constexpr double kChangeTime = 4.0;      // s of travel
constexpr double kUserStanding = 5.0;    // the user car stands below this speed
constexpr double kDensityRatio = 0.6;
constexpr double kInterval = 5.0;        // s between density checks
constexpr double kForcedSpeed = 5.0;     // units/s
constexpr double kMargin = 0.5;          // units beyond the car and the change
constexpr double kDeadEndClear = 20.0;   // units beyond that without a dead end
constexpr double kJunctionRoom = 15.0;   // units before a junction after a change
constexpr double kStopClear = 15.0;      // units before a stop behind an obstacle zone
constexpr double kPocketStep = 10.0;     // units: the change into a pocket ahead
constexpr double kBehindTime = 1.0;      // s of travel a car behind on the new lane keeps clear
// A walk longer than this is a broken graph, not a road.
constexpr int kMaxWalk = 4096;

struct Params {
  double trapRatio;
  double junctionClearance;
};

const Params& params() {
  static const Params p = [] {
    Kvo2ParmClass parm;
    return Params{parm.GetTrapRatio(), parm.KVO2distDashSolid()};
  }();
  return p;
}

bool isLineWithObstacles(RoadElement* e) {
  zelvutils::LineRoadElement* line = e ? e->toLine() : nullptr;
  return line && line->hasObstacles();
}

bool isPlainLine(RoadElement* e) { return e && e->toLine() && !e->isIntersection(); }

// A car on lane J (or reaching into it from the piece before) whose body
// lies beside [from, to], or close enough behind to reach it within
// kBehindTime: the change would cut into it.
bool carBeside(RoadElement* J, double from, double to, const zelvutils::RoadElementPosition* self) {
  TrafficManager* traffic = TrafficManager::instance();
  const auto beside = [&](RoadElement* x, double shift) {
    const TrafficManager::PositionList* list = traffic->positionsOn(x);
    if (!list) return false;
    for (const osg::ref_ptr<zelvutils::RoadElementPosition>& p : *list) {
      if (p.get() == self) continue;
      const double rear = p->getT() + shift;
      const double reach = rear + p->getEffectiveLength() + std::max(kMargin, p->getSpeed() * kBehindTime);
      if (rear < to && reach > from) return true;
    }
    return false;
  };
  if (beside(J, 0.0)) return true;
  for (unsigned i = 0; i < J->prevSize(); ++i)
    if (RoadElement* b = J->prev(i))
      if (!b->isIntersection() && beside(b, -b->getLength())) return true;
  return false;
}

bool hasBusStop(const VornStreetSegment* segment, bool order) {
  return segment && segment->hasStopStation(order) && static_cast<int>(segment->getStopStationType()) == 0;
}

// Steps along first successors while the reach goes beyond the element;
// `beforeJunction` also stops on an element that leads into a junction.
// Null when the walk runs in a circle without using up the reach.
const RoadElement* walk(const RoadElement* e, double& remaining, bool beforeJunction) {
  std::vector<const RoadElement*> idle;  // elements passed without progress
  for (int steps = 0; e; ++steps) {
    const double length = e->getLength();
    if (!(remaining > length) || e->isDeadEnd()) return e;
    const RoadElement* next = e->next(0);
    if (!next || (beforeJunction && next->isIntersection())) return e;
    if (steps >= kMaxWalk) return nullptr;
    if (length > 0.0) {
      remaining -= length;
      idle.clear();
    } else {
      if (std::find(idle.begin(), idle.end(), e) != idle.end()) return nullptr;
      idle.push_back(e);
    }
    e = next;
  }
  return nullptr;
}

struct UserCar {
  bool standing = false;
  const StreetPosition* street = nullptr;
  double length = 0.0;
};

UserCar userCar() {
  UserCar u;
  const VornCarEntity* entity = VornCarManager::instance()->getUserCar();
  const VornCarModel* model = entity ? entity->getPhysics() : nullptr;
  const VornCarState* state = model ? model->getCarState() : nullptr;
  if (!state) return u;
  u.standing = state->getSpeed() < kUserStanding;
  u.street = &GlobalCarSimState::instance()->getUserCarStreetPosition();
  u.length = model->getLength();
  return u;
}

bool standsOn(const UserCar& u, const RoadElement* e) {
  return u.standing && u.street && u.street->segment && e && u.street->segment == e->segment() &&
         u.street->order == e->order() && u.street->lane == e->lane();
}

// The standing user car on lane J beside the car at kJ or ahead of it
// within reach: a change into J would cut into it or end on it.
bool userCarInTheWay(const UserCar& u, const RoadElement* J, double kJ, double reach) {
  if (!J || !standsOn(u, J)) return false;
  const double at = J->getT(u.street->position);
  return at + u.length / 2 > kJ && at - u.length / 2 < kJ + reach;
}
}  // namespace

bool deadEndWithin(const RoadElement* start, double k, double r) {
  double remaining = k + r;
  const RoadElement* e = walk(start, remaining, false);
  return e && e->isDeadEnd() && remaining > e->getLength();
}

bool intersectionWithin(const RoadElement* start, double k, double r) {
  double remaining = k + r;
  const RoadElement* e = walk(start, remaining, true);
  return e && !e->isDeadEnd() && remaining > e->getLength() && e->next(0) && e->next(0)->isIntersection();
}

void VornCompDriver3::testLaneChange() {
  if (roadPosition->isLaneChanging()) {
    debugText += "\nCL ";
    if (RoadElement* parallel = roadPosition->getParallelElement()) {
      debugText += " ";
      debugText += std::to_string(parallel->id());
      debugText += " ";
    }
    if (roadPosition->isLessThanHalfTrack()) debugText += " less ";
    return;
  }

  RoadElement* element = roadPosition->getRoadElement();
  zelvutils::LineRoadElement* line = element ? element->toLine() : nullptr;
  const VornStreetSegment* segment = element ? element->segment() : nullptr;
  if (!line || element->isIntersection() || !segment || segment->hasFullLengthSolidLines()) return;
  const double t = roadPosition->getT();
  const double M = carModel->getLength();
  const double length = line->getLength();
  const bool order = element->order();
  const int lane = element->lane();
  const int right = segment->getRightLaneNumber(order);
  const bool bus = isBus();
  RoadElement* next = roadPosition->getNextElement();

  const bool obstacleAhead =
      line->hasObstacles() && line->startObstacles() - kLookAhead < t && t < line->endObstacles();
  const UserCar user = userCar();
  bool userCarAhead = false;
  double u = 0.0;
  if (standsOn(user, element)) {
    u = line->getT(user.street->position);
    userCarAhead = t < u && t > u - kLookAhead;
  }
  const bool deadEndAhead = line->isDeadEnd() && t > length - kLookAhead;
  const bool due = now() - laneChangeReferenceTime > kInterval;
  const bool leaveBusLane = !bus && segment->hasBusLane() && lane == right;
  bool busToStop = false;
  if (bus) {
    if (hasBusStop(segment, order) && lane < right && segment->getStopStationT(order) - M > t)
      busToStop = true;
    else if (isPlainLine(next) && hasBusStop(next->segment(), next->order()) &&
             lane < next->segment()->getRightLaneNumber(next->order()))
      busToStop = true;
    else if (segment->hasBusLane() && lane < right)
      busToStop = true;
  }
  if (!obstacleAhead && !userCarAhead && !deadEndAhead && !due && !busToStop) return;
  // The density check comes again only after the interval.
  laneChangeReferenceTime = now();

  double L = std::max(kChangeTime * following.getSpeed(), kMinLength);
  if (line->isDeadEnd())
    L = std::min(L, length - t - M);
  else if (line->next(0) && line->next(0)->isIntersection())
    L = std::min(L, length - t - M - params().junctionClearance);
  if (userCarAhead) L = std::min(L, u - t - M - user.length / 2);
  if (obstacleAhead) L = std::min(L, line->startObstacles() - t - M);
  if (busToStop) {
    const double s = roadPosition->getSegmentT();
    const double stop = segment->getStopStationT(order);
    if (segment->isBusPocket() && lane == right - 1) {
      if (stop - 2 * M < s) return;
      L = std::min(L, stop - s - 2 * M);
    } else if (segment->isObstacles(order) && segment->hasStopStation(order)) {
      const double q = std::min(stop - kStopClear - M, segment->getEndObstacles(order) - M);
      if (s < q) return;
      L = std::min(L, stop - s - 2 * M);
    } else if (isPlainLine(next) && segment->isObstacles(order) && next->segment() &&
               next->segment()->hasStopStation(next->order())) {
      if (segment->getEndObstacles(order) - M > s) return;
      L = std::min(L, kPocketStep);
    }
  }
  if (L < 0.0) return;

  int target = lane;
  if (!computeLaneToChange(target, L, userCarAhead, obstacleAhead, deadEndAhead, busToStop, leaveBusLane)) return;
  laneChangeSpeed = userCarAhead || obstacleAhead || deadEndAhead ? kForcedSpeed
                                                                  : getSpeedLimit() / Units::_scaleFactor;
  roadPosition->tryLaneChange(L, target > lane ? zelvutils::TurnRight : zelvutils::TurnLeft);
}

bool VornCompDriver3::computeLaneToChange(int& lane, double& length, bool userCarAhead, bool obstacleAhead,
                                          bool deadEndAhead, bool busToStop, bool leaveBusLane) {
  RoadElement* element = roadPosition->getRoadElement();
  const VornStreetSegment* segment = element ? element->segment() : nullptr;
  if (!segment) return false;
  const bool order = element->order();
  const int c = lane;
  const int left = segment->getLeftLaneNumber(order);
  const int right = segment->getRightLaneNumber(order);
  const double t = roadPosition->getT();
  const double e = roadPosition->getEffectiveLength();
  const bool bus = isBus();
  RoadElement* next = roadPosition->getNextElement();
  const VornStreetSegment* nextSegment = next ? next->segment() : nullptr;
  const double widening = params().trapRatio * segment->getLaneWidth() * 0.5 + 10.0;
  // The car's front has left the element: the widened lane is beside it.
  const bool pastEnd = element->getLength() < t + e;
  const double M = carModel->getLength();
  const osg::Vec3f P = element->getXYPosition(t, 0);
  const UserCar user = userCar();
  zelvutils::RoadElementManager* manager = zelvutils::RoadElementManager::instance();
  // A forced change does not start into the lane of the standing user car
  // while it stands beside the car or ahead within the change's reach (the
  // car's length, the straight run, the change): the car goes on in its
  // lane and moves over once past it, instead of stopping half across two
  // lanes behind it.
  const auto userInTheWay = [&](int target) {
    RoadElement* J = manager->findElement(segment, order, target, true);
    return J && userCarInTheWay(user, J, J->getT(P), 2 * M + kMargin + length);
  };

  if ((obstacleAhead && left < c) || leaveBusLane) {
    if (userInTheWay(c - 1)) return false;
    lane = c - 1;
    return true;
  }
  if (busToStop) {
    if (c < right) {
      if (userInTheWay(c + 1)) return false;
      lane = c + 1;
      return true;
    }
    if (isPlainLine(next) && nextSegment && nextSegment->getRightLaneNumber(next->order()) > right &&
        hasBusStop(nextSegment, next->order()) && pastEnd) {
      lane = c + 1;
      length = widening;
      return true;
    }
    return false;
  }

  TrafficManager* traffic = TrafficManager::instance();
  const bool blocked = !bus && c + 1 == right && (segment->hasBusLane() || segment->isBusPocket());
  int candidates[2];
  int count = 0;
  if (c == left) {
    if (c < right && !blocked) candidates[count++] = c + 1;
  } else if (c < right) {
    candidates[count++] = c - 1;
    if (!blocked) candidates[count++] = c + 1;
  } else if (c == right) {
    candidates[count++] = c - 1;
  }

  if (next && nextSegment && !next->isIntersection()) {
    if (c == right && nextSegment->getRightLaneNumber(next->order()) > right && (bus || !nextSegment->isBusPocket()) &&
        traffic->getCarCountOnElement(next) < 2 && pastEnd) {
      lane = c + 1;
      length = widening;
      return true;
    }
    if (c == left && nextSegment->getLeftLaneNumber(next->order()) < left && traffic->getCarCountOnElement(next) < 2 &&
        pastEnd) {
      lane = c - 1;
      length = widening;
      return true;
    }
  }

  const double L = length;
  int accepted[2];
  RoadElement* acceptedElement[2];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    RoadElement* J = manager->findElement(segment, order, candidates[i], true);
    if (!J) continue;
    const double kJ = J->getT(P);
    if (deadEndWithin(J, kJ, M + L + kMargin + kDeadEndClear)) continue;
    if (!deadEndAhead) {
      if (intersectionWithin(J, kJ, M + L + kMargin + kJunctionRoom)) continue;
      zelvutils::LineRoadElement* jLine = J->toLine();
      if (jLine && jLine->hasObstacles() && jLine->endObstacles() > kJ) continue;
      if (J->nextSize() > 0) {
        RoadElement* n1 = J->next(0);
        if (n1 && !n1->isIntersection()) {
          if (isLineWithObstacles(n1)) continue;
          if (!n1->toLine() && n1->nextSize() > 0) {
            RoadElement* n2 = n1->next(0);
            if (n2 && !n2->isIntersection() && isLineWithObstacles(n2)) continue;
          }
        }
      }
    }
    if (standsOn(user, J) && J->getT(user.street->position) > kJ) continue;
    if (carBeside(J, kJ, kJ + M + kMargin, roadPosition.get())) continue;
    accepted[n] = candidates[i];
    acceptedElement[n] = J;
    ++n;
  }

  if (n == 0) return false;
  if (n == 1 && (userCarAhead || deadEndAhead)) {
    lane = accepted[0];
    return true;
  }
  const int here = traffic->getCarCountOnElement(element);
  if (here < 2) return false;
  const double limit = kDensityRatio * here;
  if (n == 1) {
    if (limit > traffic->getCarCountOnElement(acceptedElement[0])) {
      lane = accepted[0];
      return true;
    }
    return false;
  }
  const int count0 = traffic->getCarCountOnElement(acceptedElement[0]);
  const int count1 = traffic->getCarCountOnElement(acceptedElement[1]);
  if (count0 < count1 && limit > count0) {
    lane = accepted[0];
    return true;
  }
  if (count1 < count0 && limit > count1) {
    lane = accepted[1];
    return true;
  }
  return false;
}
