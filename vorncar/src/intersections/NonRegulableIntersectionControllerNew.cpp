#include <vorncar/NonRegulableIntersectionControllerNew.h>

#include <iostream>

#include <kvo/rand15.h>
#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::TurnLeft;
using zelvutils::TurnRight;
using zelvutils::TurnStraight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {
constexpr int kAllLanes = -100;
constexpr int kSideLeft = -1, kSideOpposite = 0, kSideRight = 1;

// One row of the cross-channel table of a turn.
struct CrossRow {
  int side;
  int movement;
  bool allLanes;  // else lane 0 only
  bool trams;
  bool blocking;
};

const CrossRow kStraightRows[] = {
    {kSideRight, TurnLeft, true, true, true},         {kSideRight, TurnStraight, true, true, true},
    {kSideRight, TurnRight, true, true, false},       {kSideOpposite, TurnLeft, true, true, false},
    {kSideLeft, TurnStraight, true, true, false},     {kSideLeft, TurnLeft, false, true, false},
};
const CrossRow kLeftRows[] = {
    {kSideRight, TurnLeft, true, true, true},         {kSideRight, TurnStraight, true, true, true},
    {kSideRight, TurnRight, true, true, false},       {kSideOpposite, TurnRight, true, true, false},
    {kSideOpposite, TurnStraight, true, true, true},  {kSideOpposite, TurnLeft, true, true, false},
    {kSideLeft, TurnStraight, true, true, false},     {kSideLeft, TurnLeft, false, true, false},
};
}  // namespace

NonRegulableIntersectionControllerNew::NonRegulableIntersectionControllerNew(VornStreetCorner* corner)
    : BaseIntersectionController(corner) {}

void NonRegulableIntersectionControllerNew::createChannels() {
  buildChannels(false, [this](RoadElement* enter) {
    NonRegulableIntersectionChannel* c = new NonRegulableIntersectionChannel(corner, enter);
    c->setClock(clock);
    return c;
  });
  findCrossChannels();
}

void NonRegulableIntersectionControllerNew::addCrossChannel(NonRegulableIntersectionChannel* channel,
                                                            const VornStreetSegment* segment, bool dir, int lane,
                                                            int turnType, bool blocking) {
  BaseIntersectionChannel* c = findCrossChannel(segment, dir, lane, turnType);
  if (!c) return;
  if (blocking)
    channel->addCrossChannel(c);
  else
    channel->addNonBlockingCrossChannel(c);
}

void NonRegulableIntersectionControllerNew::addSegmentForNonTramway(NonRegulableIntersectionChannel* channel,
                                                                    int side, int movement, bool addLanes,
                                                                    bool addTrams, bool blocking, int lane) {
  const RoadElement* e = channel->getEnterElement();
  const VornStreetSegment* s = e->segment();
  const VornStreetSegment* x = segmentAt(s, side);
  if (!x) return;
  const bool xd = !corner->getOutOrder(x);
  if (addLanes) {
    // Lanes of a main road always block a minor road's car; a minor
    // road's lanes never block a main road's car.
    const bool mainHere = s->isMainSegment(e->order()), mainThere = x->isMainSegment(xd);
    bool b = blocking;
    if (mainHere && !mainThere)
      b = false;
    else if (!mainHere && mainThere)
      b = true;
    if (lane == kAllLanes) {
      for (int l = x->getLeftLaneNumber(xd); l <= x->getRightLaneNumber(xd); ++l)
        addCrossChannel(channel, x, xd, l, movement, b);
    } else {
      addCrossChannel(channel, x, xd, lane, movement, b);
    }
  }
  if (addTrams) addCrossChannel(channel, x, xd, 100, movement, true);
}

bool NonRegulableIntersectionControllerNew::isMainSegment(const BaseIntersectionChannel* channel) const {
  const RoadElement* e = channel->getEnterElement();
  return e->segment() && e->segment()->isMainSegment(e->order());
}

bool NonRegulableIntersectionControllerNew::isMainSegment(const BaseIntersectionChannel* channel, int side) const {
  const RoadElement* e = channel->getEnterElement();
  const VornStreetSegment* x = e->segment() ? segmentAt(e->segment(), side) : nullptr;
  return x && x->isMainSegment(!corner->getOutOrder(x));
}

void NonRegulableIntersectionControllerNew::findCrossChannels() {
  for (auto& entry : channels) {
    NonRegulableIntersectionChannel* channel = static_cast<NonRegulableIntersectionChannel*>(entry.second.get());
    const RoadElement* e = channel->getEnterElement();
    if (!e->segment()) continue;
    const VornStreetSegment* s = e->segment();
    if (channel->isTramwayChannel()) {
      // A left turn from beside the track or from across the junction
      // crosses it: a tram does not run into one under way.
      const bool d = e->order();
      for (int l = s->getLeftLaneNumber(d); l <= s->getRightLaneNumber(d); ++l)
        if (BaseIntersectionChannel* c = findCrossChannel(s, d, l, TurnLeft)) channel->addTurningAcross(c);
      if (const VornStreetSegment* o = segmentAt(s, kSideOpposite)) {
        const bool od = !corner->getOutOrder(o);
        for (int l = o->getLeftLaneNumber(od); l <= o->getRightLaneNumber(od); ++l)
          if (BaseIntersectionChannel* c = findCrossChannel(o, od, l, TurnLeft)) channel->addTurningAcross(c);
      }
      continue;
    }
    // A minor road gives way to every movement of the main roads.
    if (!corner->hasEquivalentSegments() && !isMainSegment(channel))
      for (int side : {kSideLeft, kSideOpposite, kSideRight})
        if (isMainSegment(channel, side))
          for (int movement : {TurnLeft, TurnStraight, TurnRight})
            addSegmentForNonTramway(channel, side, movement, true, true, true, kAllLanes);

    const int turn = channel->getTurnType();
    if (turn == TurnRight) {
      const VornStreetSegment* left = segmentAt(s, kSideLeft);
      if (left)
        addSegmentForNonTramway(channel, kSideLeft, TurnStraight, true, false, false,
                                left->getRightLaneNumber(!corner->getOutOrder(left)));
      // Oncoming left turners share a single exit lane with us.
      const VornStreetSegment* exit = segmentAt(s, kSideRight);
      if (exit && exit->getTotalLanes(corner->getOutOrder(exit)) == 1)
        addSegmentForNonTramway(channel, kSideOpposite, TurnLeft, true, false, false, kAllLanes);
      continue;
    }
    // The own approach's tram track lies left of its lanes: a left turn
    // crosses it.
    if (turn == TurnLeft) addCrossChannel(channel, s, e->order(), 100, TurnStraight, true);
    const CrossRow* rows = turn == TurnLeft ? kLeftRows : kStraightRows;
    const int n = turn == TurnLeft ? 8 : 6;
    for (int i = 0; i < n; ++i)
      addSegmentForNonTramway(channel, rows[i].side, rows[i].movement, true, rows[i].trams, rows[i].blocking,
                              rows[i].allLanes ? kAllLanes : 0);
  }
  // Trams go first, but not into a car already under way on a way that
  // gives way to them: it set off before the tram came near.
  for (auto& entry : channels) {
    BaseIntersectionChannel* channel = entry.second.get();
    if (channel->isTramwayChannel()) continue;
    for (BaseIntersectionChannel* c : channel->getCrossChannels())
      if (c->isTramwayChannel()) static_cast<NonRegulableIntersectionChannel*>(c)->addTurningAcross(channel);
  }
}

bool NonRegulableIntersectionControllerNew::waitsForWaiting(const BaseIntersectionChannel* channel) {
  for (const BaseIntersectionChannel* c : channel->getCrossChannels())
    if (c->getWaitingCount() > 0) return true;
  return false;
}

std::vector<BaseIntersectionChannel*> NonRegulableIntersectionControllerNew::deadlockCandidates() const {
  std::vector<BaseIntersectionChannel*> out;
  if (!corner) return out;
  if (totals.count > 0 || totals.allowing > 0) return out;
  // Where some roads are minor, the main roads among themselves follow the
  // rules of equal roads and can wait for one another in a ring: when every
  // waiting main road waits for another, one of them goes. A minor road's
  // car only ever waits for them.
  const bool equal = corner->hasEquivalentSegments();
  // A channel rolling towards its line has some car waiting there, so the
  // waiting channels are all that can still stop the breaker.
  for (int n : totals.waiting) {
    BaseIntersectionChannel* c = numbered[static_cast<size_t>(n)];
    if (c->getWaitingMovingCount() > 0) return std::vector<BaseIntersectionChannel*>();
    if (equal) {
      out.push_back(c);
    } else if (isMainSegment(c)) {
      if (!waitsForWaiting(c)) return std::vector<BaseIntersectionChannel*>();
      out.push_back(c);
    }
  }
  return out;
}

std::vector<BaseIntersectionChannel*> NonRegulableIntersectionControllerNew::deadlockCandidatesByScan() const {
  std::vector<BaseIntersectionChannel*> out;
  for (const auto& entry : channels) {
    BaseIntersectionChannel* c = entry.second.get();
    if (c->getCount() != 0 || c->getWaitingMovingCount() > 0 || c->holdsAllowance())
      return std::vector<BaseIntersectionChannel*>();
    if (c->getWaitingCount() == 0 || !corner) continue;
    if (corner->hasEquivalentSegments()) {
      out.push_back(c);
    } else if (isMainSegment(c)) {
      if (!waitsForWaiting(c)) return std::vector<BaseIntersectionChannel*>();
      out.push_back(c);
    }
  }
  if (!corner) out.clear();
  return out;
}

void NonRegulableIntersectionControllerNew::breakDeadlock() {
  const std::vector<BaseIntersectionChannel*> blocked = deadlockCandidates();
  if (blocked.empty()) return;
  std::cout << "ALL BLOCKED " << channels.size() << std::endl;
  const size_t pick = static_cast<size_t>(kvo::rand15()) % blocked.size();
  static_cast<NonRegulableIntersectionChannel*>(blocked[pick])->allowOneCar();
}

bool NonRegulableIntersectionControllerNew::getObstacleParams(RoadElementPosition* position, double& distance,
                                                              double& speed) {
  bool registered = false;
  BaseIntersectionChannel* channel =
      channelOf(position, "NonRegulableIntersectionControllerNew::tryEnterIntersection", registered);
  if (!channel) return false;
  breakDeadlock();
  return channel->getObstacleParams(position, distance, speed);
}
