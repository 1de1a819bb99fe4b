/*
 * Keeps the traffic state of one way into a junction, the one that begins at enterElement, and
 * works out where that way meets others. Positions wait in one container, move in another, and the
 * user car is kept apart as three flags. Methods that change these take share() first and call
 * retotal() last, so the ChannelTotals shared with other channels stay right without a recount.
 * The geometry is separate: the way is traced into points on first use, and the places where it
 * meets another channel are cached per channel.
 */
#include <vorncar/BaseIntersectionChannel.h>
#include <vorncar/GlobalCarSimState.h>

#include <osg/Timer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;

namespace {
// The user car counts as waiting this close before the street end.
constexpr double kUserWaitRoom = 20.0;
// Faster than this a waiting car is still rolling towards the stop line.
constexpr double kRollingSpeed = 1.0;
// A car braking at this (units/s^2) stops comfortably.
constexpr double kComfortableBraking = 4.5;
// Slower than this (units/s) a car stands.
constexpr double kStandingSpeed = 0.1;
// Two ways through a junction meet where their centre lines come this
// close (units): half a tram's and half a bus's width, and some room.
constexpr double kMeetClearance = 3.0;
// A car held for a crossing way keeps its front this far short of where
// the ways meet (a turning body reaches out at its corners).
constexpr double kHoldMargin = 1.0;
// Spacing of the points traced along a way (units), and the most junction
// pieces one way has.
constexpr double kTraceStep = 0.5;
constexpr int kMaxPieces = 8;
// A straight entry piece shorter than this (units) is no place to wait.
constexpr double kMinEntryPiece = 1.0;

// Whether point p of one way comes within kMeetClearance of the other way.
template <class Point>
bool nearWay(const Point& p, const std::vector<Point>& way) {
  // Squares are compared, so no root is needed. Offsets of 2 and 2 give 8, under 9, and count as
  // near; 3 and 0 give exactly 9 and do not. An empty way is near nothing.
  const double limit = kMeetClearance * kMeetClearance;
  for (const Point& q : way) {
    const double dx = p.x - q.x, dy = p.y - q.y;
    if (dx * dx + dy * dy < limit) return true;
  }
  return false;
}
}  // namespace

// Ordering by id keeps the order of iteration independent of memory addresses. The pointer only
// parts two positions with the same id, so neither is taken for a duplicate of the other; null
// sorts as id -1. An id must not change while its position is a key in a container ordered this
// way.
bool PositionOrder::operator()(const RoadElementPosition* a, const RoadElementPosition* b) const {
  const int ia = a ? a->getID() : -1, ib = b ? b->getID() : -1;
  if (ia != ib) return ia < ib;
  return std::less<const RoadElementPosition*>()(a, b);
}

bool ElementOrder::operator()(const RoadElement* a, const RoadElement* b) const {
  const int ia = a ? a->id() : -1, ib = b ? b->id() : -1;
  if (ia != ib) return ia < ib;
  return std::less<const RoadElement*>()(a, b);
}

BaseIntersectionChannel::BaseIntersectionChannel(VornStreetCorner* corner, RoadElement* enterElement)
    : corner(corner), enterElement(enterElement) {}

// The totals, the number and the traced way are not carried over: the original's share is already
// counted, and a copy that claimed it too would count the same cars twice.
BaseIntersectionChannel::BaseIntersectionChannel(const BaseIntersectionChannel& other)
    : osg::Referenced(),
      corner(other.corner),
      enterElement(other.enterElement),
      crossChannels(other.crossChannels),
      waitingPositions(other.waitingPositions),
      movingPositions(other.movingPositions),
      infoMessages(other.infoMessages),
      userCarOnIntersection(other.userCarOnIntersection),
      userCarWaiting(other.userCarWaiting),
      userCarApproaching(other.userCarApproaching),
      clock(other.clock) {}

// This channel keeps its own totals and number and reports only the difference, which is why
// share() is taken before the first field changes. The traced way and the cached conflicts belong
// to the old enterElement and are dropped, to be built again on demand.
BaseIntersectionChannel& BaseIntersectionChannel::operator=(const BaseIntersectionChannel& other) {
  if (this == &other) return *this;
  const Share before = share();
  corner = other.corner;
  enterElement = other.enterElement;
  crossChannels = other.crossChannels;
  waitingPositions = other.waitingPositions;
  movingPositions = other.movingPositions;
  infoMessages = other.infoMessages;
  userCarOnIntersection = other.userCarOnIntersection;
  userCarWaiting = other.userCarWaiting;
  userCarApproaching = other.userCarApproaching;
  clock = other.clock;
  traced = false;
  pieces.clear();
  trace.clear();
  conflicts.clear();
  lastConflicts.clear();
  retotal(before);
  return *this;
}

BaseIntersectionChannel::~BaseIntersectionChannel() = default;

// Lane 100 is the tram lane: buildChannels() in the controller asks for it on segments with tram
// routes.
bool BaseIntersectionChannel::isTramwayChannel() const { return enterElement && enterElement->lane() == 100; }

int BaseIntersectionChannel::getTurnType() const {
  return enterElement ? enterElement->intersectionTurnType() : zelvutils::TurnStraight;
}

// Waiting cars do not count here, only those let into the junction.
int BaseIntersectionChannel::getCount() const {
  return static_cast<int>(movingPositions.size()) + (userCarOnIntersection ? 1 : 0);
}

int BaseIntersectionChannel::getWaitingCount() const {
  return static_cast<int>(waitingPositions.size()) + (userCarWaiting ? 1 : 0);
}

// The user car counts by its approaching flag, whatever its speed; the others must be faster than
// kRollingSpeed.
int BaseIntersectionChannel::getWaitingMovingCount() const {
  int n = userCarApproaching ? 1 : 0;
  for (const RoadElementPosition* p : waitingPositions)
    if (p->getSpeed() > kRollingSpeed) ++n;
  return n;
}

void BaseIntersectionChannel::deselectUserCar() {
  const Share before = share();
  userCarOnIntersection = userCarWaiting = userCarApproaching = false;
  retotal(before);
}

// The position may be waiting, moving or neither, as erasing what is absent changes nothing. Its
// message goes too, so no entry is left under a pointer that may no longer be valid.
void BaseIntersectionChannel::removePosition(RoadElementPosition* position) {
  const Share before = share();
  waitingPositions.erase(position);
  auto it = std::find(movingPositions.begin(), movingPositions.end(), position);
  if (it != movingPositions.end()) movingPositions.erase(it);
  infoMessages.erase(position);
  retotal(before);
}

void BaseIntersectionChannel::addPositionForWaitingList(RoadElementPosition* position) {
  const Share before = share();
  waitingPositions.insert(position);
  retotal(before);
}

// Measured from the front of the car: on an element 50 long, with getT() at 30 and an effective
// length of 6, 14 remain. The result turns negative once the front is over the line.
double BaseIntersectionChannel::getDistanceToStopLine(RoadElementPosition* position) const {
  const RoadElement* e = position->getRoadElement();
  const double length = e ? e->getLength() : 0.0;
  return length - position->getEffectiveLength() - position->getT();
}

void BaseIntersectionChannel::updateUserCarPosition(const StreetPosition& position) {
  const Share before = share();
  const zelvutils::VornStreetSegment* s = enterElement ? enterElement->segment() : nullptr;
  const bool dir = enterElement && enterElement->order();
  // With the street end at 100, a car at 85 is 15 short of it and counts as waiting and
  // approaching; at 104 it is on the intersection as well. That last flag then stays set until the
  // car leaves this lane, falls back 20 units or more, or is deselected.
  if (s && position.segment == s && position.lane == enterElement->lane() && position.order == dir &&
      s->getStreetEnd(dir) - position.distance < kUserWaitRoom) {
    userCarWaiting = userCarApproaching = true;
    if (s->getStreetEnd(dir) < position.distance) userCarOnIntersection = true;
  } else {
    userCarOnIntersection = userCarWaiting = userCarApproaching = false;
  }
  retotal(before);
}

std::string BaseIntersectionChannel::getInfoMessage(RoadElementPosition* position) const {
  auto it = infoMessages.find(position);
  return it == infoMessages.end() ? std::string() : it->second;
}

void BaseIntersectionChannel::joinTotals(ChannelTotals* t, int n) {
  // The share is taken out of the old totals before the new ones are joined, so moving between
  // totals counts nothing twice. Passing null only leaves; the old totals must still exist at that
  // point.
  if (totals) {
    totals->count -= getCount();
    totals->allowing -= holdsAllowance() ? 1 : 0;
    totals->waiting.erase(number);
  }
  totals = t;
  number = n;
  if (totals) {
    totals->count += getCount();
    totals->allowing += holdsAllowance() ? 1 : 0;
    if (getWaitingCount() > 0) totals->waiting.insert(number);
  }
}

BaseIntersectionChannel::Share BaseIntersectionChannel::share() const {
  return Share{getCount(), getWaitingCount() > 0, holdsAllowance()};
}

// Adds the difference between two snapshots. When the only waiting car starts moving, count rises
// by 1 and this channel's number leaves the waiting set; the set is not touched while some car
// still waits.
void BaseIntersectionChannel::retotal(const Share& before) {
  if (!totals) return;
  const Share now = share();
  totals->count += now.count - before.count;
  totals->allowing += (now.allowing ? 1 : 0) - (before.allowing ? 1 : 0);
  if (now.waiting != before.waiting) {
    if (now.waiting)
      totals->waiting.insert(number);
    else
      totals->waiting.erase(number);
  }
}

// Call this once for a position: movingPositions takes duplicates, and removePosition() takes out
// a single entry.
void BaseIntersectionChannel::startMoving(RoadElementPosition* position) {
  const Share before = share();
  waitingPositions.erase(position);
  movingPositions.push_back(position);
  retotal(before);
}

bool BaseIntersectionChannel::answer(RoadElementPosition* position, const std::string& text) {
  infoMessages[position] = text;
  return true;
}

double BaseIntersectionChannel::insistingSince() const { return std::numeric_limits<double>::infinity(); }

double BaseIntersectionChannel::now() const { return clock ? clock() : osg::Timer::instance()->time_s(); }

bool BaseIntersectionChannel::canStopBeforeLine(RoadElementPosition* position) const {
  const double v = std::abs(position->getSpeed());
  if (v < kStandingSpeed) return true;
  // The braking distance is v * v / (2 * 4.5) plus half a unit of room: at speed 9 that is 9 +
  // 0.5, so more than 9.5 units must remain.
  return getDistanceToStopLine(position) > v * v / (2.0 * kComfortableBraking) + 0.5;
}

void BaseIntersectionChannel::tracePath() const {
  if (traced) return;
  // Set before the work, so a way without any junction piece is not tried again either.
  traced = true;
  double along = 0.0;
  // The way follows the first successor of each piece. It ends at the first element outside the
  // junction, at a piece already seen, or at kMaxPieces, so a ring of elements cannot loop for
  // ever.
  for (const RoadElement* e = enterElement; e && e->isIntersection() && pieces.size() < kMaxPieces;
       e = e->nextSize() > 0 ? e->next(0) : nullptr) {
    if (std::find(pieces.begin(), pieces.end(), e) != pieces.end()) break;
    pieces.push_back(e);
    const double length = e->getLength();
    for (double t = 0.0; t < length; t += kTraceStep) {
      const osg::Vec3f p = e->getXYPosition(t, 0.0);
      // The distance runs on across pieces: after a first piece 1.2 long, with points at 0, 0.5
      // and 1, the second piece starts at 1.2. The loop stops short of each piece's end, so the
      // end of the last one is added after it.
      trace.push_back(TracePoint{p.x(), p.y(), along + t});
    }
    along += length;
  }
  if (!pieces.empty()) {
    const osg::Vec3f end = pieces.back()->getXYPosition(pieces.back()->getLength(), 0.0);
    trace.push_back(TracePoint{end.x(), end.y(), along});
  }
}

// Gives how far the car's front is along this way: negative before the line, positive past it,
// infinite for a position that is not on or directly before this way. On a second piece, after a
// first one 1.2 long, getT() 2 and effective length 6 give 9.2.
double BaseIntersectionChannel::frontPastLine(const RoadElementPosition* position) const {
  const RoadElement* current = position ? position->getRoadElement() : nullptr;
  if (!current || !enterElement) return std::numeric_limits<double>::infinity();
  const double front = position->getT() + position->getEffectiveLength();
  if (!current->isIntersection()) {
    if (position->getNextElement() != enterElement) return std::numeric_limits<double>::infinity();
    return front - current->getLength();
  }
  tracePath();
  double offset = 0.0;
  for (const RoadElement* e : pieces) {
    if (e == current) return offset + front;
    offset += e->getLength();
  }
  return std::numeric_limits<double>::infinity();
}

// Finds the first point of this way that comes near the other, as a distance along this one;
// asking the other channel gives its own distance. Infinity means that they never meet, and is
// cached like any other result.
double BaseIntersectionChannel::conflictWith(const BaseIntersectionChannel* other) const {
  auto found = conflicts.find(other);
  if (found != conflicts.end()) return found->second;
  double at = std::numeric_limits<double>::infinity();
  if (other && other != this) {
    tracePath();
    other->tracePath();
    for (std::size_t i = 0; i < trace.size() && !std::isfinite(at); ++i)
      if (nearWay(trace[i], other->trace)) at = trace[i].along;
  }
  conflicts[other] = at;
  return at;
}

double BaseIntersectionChannel::lastConflictWith(const BaseIntersectionChannel* other) const {
  auto found = lastConflicts.find(other);
  if (found != lastConflicts.end()) return found->second;
  double at = -std::numeric_limits<double>::infinity();
  if (other && other != this && std::isfinite(conflictWith(other))) {
    // conflictWith() has traced both ways by now. The scan runs from the end, and the index is
    // tested before it is lowered, so point 0 is still looked at. Minus infinity stands for no
    // meeting and makes the comparison in wayAheadMeets() fail for any finite rear.
    for (std::size_t i = trace.size(); i-- > 0 && !std::isfinite(at);)
      if (nearWay(trace[i], other->trace)) at = trace[i].along;
  }
  lastConflicts[other] = at;
  return at;
}

bool BaseIntersectionChannel::wayAheadMeets(const RoadElementPosition* position,
                                            const BaseIntersectionChannel* other) const {
  if (!position) return false;
  tracePath();
  double front = frontPastLine(position);
  // A position not found on this way is taken to be at its end, so just its length still counts
  // against the last meeting place. In general, a front at 14 and a length of 6 put the rear, with
  // the margin, at 7: a last meeting at 7.5 is still ahead, one at 6.5 is passed.
  if (!std::isfinite(front)) front = trace.empty() ? 0.0 : trace.back().along;
  const double rear = front - position->getEffectiveLength() - kHoldMargin;
  return rear <= lastConflictWith(other);
}

double BaseIntersectionChannel::meetingHold(const BaseIntersectionChannel* other) const {
  const double at = conflictWith(other);
  if (!std::isfinite(at)) return std::numeric_limits<double>::infinity();
  // A meeting at 3.5 gives a hold at 2.5; one within the first unit gives 0, the line itself, and
  // never a point before it.
  return std::max(0.0, at - kHoldMargin);
}

double BaseIntersectionChannel::holdFor(const BaseIntersectionChannel* other) const {
  if (!enterElement) return 0.0;
  // A turn that begins with a straight piece waits at that piece's end; a
  // turn that is one arc from the line on (its straight piece a sliver)
  // has nowhere else to wait than short of the crossing way on its arc.
  if (!enterElement->toArc() && enterElement->getLength() >= kMinEntryPiece) return enterElement->getLength();
  const double at = meetingHold(other);
  // An arc that meets the other way at 3.5 holds at 2.5; if the two never meet, the whole entry
  // piece may be used.
  return std::isfinite(at) ? at : enterElement->getLength();
}
