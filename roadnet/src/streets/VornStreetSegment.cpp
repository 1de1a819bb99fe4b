/*
 * Describes one straight street: it converts points to distances along and across the axis,
 * decides which lane or corner area holds a point, finds signs, settles one-way directions and
 * measures how far a point has run over a kerb or island. An order flag runs through it: true
 * means from begin to end, and the per-direction arrays keep it at index 0. Across the axis, left
 * of the chosen order is positive, so traffic keeping right has negative deviations. Much depends
 * on the corners: their arcs bound the usable length, and their turn tables decide roundabouts.
 * Street ends must be computed before speed limits and kerb checks use them.
 */
#include <roadnet/VornStreetSegment.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <set>

#include <params/Kvo2ParmClass.h>
#include <roadnet/VornStreetCorner.h>

namespace zelvutils {

// Stands for the strip between the two directions, where computeLaneAndOrder finds no lane.
const int VornStreetSegment::centerLane = 100;

namespace {
constexpr double kFloatMax = FLT_MAX;
constexpr double kTwoPi = 2.0 * M_PI;

// Segments whose direction step is running: a ring of one-way joints or an
// undecided roundabout comes back to one of them instead of recursing.
std::set<const VornStreetSegment*>& oneWayRunning() {
  static std::set<const VornStreetSegment*> s;
  return s;
}
std::set<const VornStreetSegment*>& circusRunning() {
  static std::set<const VornStreetSegment*> s;
  return s;
}

osg::Vec2f unit(osg::Vec2f v) {
  v.normalize();
  return v;
}
}  // namespace

// Derives both travel directions and their left-hand normals once, so that other code can pick
// them by order. The stop line and the obstacle limits start out at the full length, meaning
// nothing shortens the street yet.
SegmentInfo::SegmentInfo(int id_, int lanes_, int demarcationType_, double demarcationHalfWidth_,
                         int demarcationBorderType_, float x1, float y1, float x2, float y2,
                         double laneWidth_, bool noStatic, bool oneWay, bool noComp, bool magistral,
                         bool circus)
    : beginPoint(x1, y1), endPoint(x2, y2), lanes(lanes_), laneWidth(laneWidth_), id(id_),
      doNotSpawnStaticCarsHere(noStatic), doNotSpawnCompCarsHere(noComp), isOneWay(oneWay),
      isCircus(circus), isMagistralStreet(magistral), demarcationHalfWidth(demarcationHalfWidth_),
      demarcationType(DemarcationType(demarcationType_)),
      demarcationBorderType(DemarcationBorderType(demarcationBorderType_)) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float len2 = dx * dx + dy * dy;
  length = std::sqrt(len2);
  length2 = len2;
  dir[0] = unit(osg::Vec2f(dx, dy));
  dir[1] = unit(osg::Vec2f(-dx, -dy));
  norm[0] = osg::Vec2f(-dir[0].y(), dir[0].x());
  norm[1] = osg::Vec2f(-dir[1].y(), dir[1].x());
  endStopline = length;
  rightObstaclesBegin = length;
  leftObstaclesBegin = length;
}

// A one-way street with 2 lanes gives -2 in its travel order, which extends the numbering below 0.
// A left lane takes precedence and gives -1.
int VornStreetSegment::getLeftLaneNumber(bool o) const {
  if (hasLeftLane(o)) return -1;
  if (info_.isOneWay && o == info_.oneWayOrder) return -info_.lanes;
  return 0;
}

bool VornStreetSegment::hasRoute(int r) const {
  for (int x : info_.routes)
    if (x == r) return true;
  return false;
}

bool VornStreetSegment::hasTramRoute(int r) const {
  for (int x : info_.tramRoutes)
    if (x == r) return true;
  return false;
}

// The stored value can be negative when a corner arc starts before a short street does, hence the
// lower limit of 0.
double VornStreetSegment::getStreetEnd(bool o) const { return std::max(0.0, info_.streetEnd[o ? 0 : 1]); }
double VornStreetSegment::getStreetEndArc(bool o) const {
  return std::max(0.0, info_.streetEndArc[o ? 0 : 1]);
}

// ---- street coordinates ---------------------------------------------------

double VornStreetSegment::getDistance(osg::Vec2f p, bool o) const {
  return (p - getBeginPoint(o)) * getDir(o);
}

double VornStreetSegment::getDeviation(osg::Vec2f p, bool o) const {
  return (p - getBeginPoint(o)) * getNorm(o);
}

osg::Vec2f VornStreetSegment::convertToStreetCoord(osg::Vec2f p, bool o) const {
  const osg::Vec2f v = p - getBeginPoint(o);
  return osg::Vec2f(v * getDir(o), v * getNorm(o));
}

osg::Vec2f VornStreetSegment::convertFromStreetCoord(osg::Vec2f q, bool o) const {
  return getBeginPoint(o) + getDir(o) * q.x() + getNorm(o) * q.y();
}

// Returns false outside the street, with order and lane unwritten. Lanes count outwards from 0 at
// the median edge: with h = 1 and w = 3.5, a deviation of -6 gives floor(5 / 3.5) = 1. A left lane
// cut into the median is lane -1.
bool VornStreetSegment::computeLaneAndOrder(osg::Vec2f p, bool& order, int& lane) const {
  const double a = getDistance(p, true), l = getDeviation(p, true);
  const double h = info_.demarcationHalfWidth, w = info_.laneWidth;
  if (a < 0 || a > info_.length || l < -segHalfWidth(true) || l > segHalfWidth(false)) return false;
  order = true;
  double inner = -h + (hasLeftLane(true) ? w : 0.0);
  if (-segHalfWidth(true) <= l && l <= inner) {
    if (h > 0 && l > -h)
      lane = -1;
    else
      lane = static_cast<int>(std::floor(std::fabs(l + h) / w));
    return true;
  }
  order = false;
  inner = h - (hasLeftLane(false) ? w : 0.0);
  if (inner <= l && l <= segHalfWidth(false)) {
    if (h > 0 && l < h)
      lane = -1;
    else
      lane = static_cast<int>(std::floor(std::fabs(l - h) / w));
    return true;
  }
  // Between the two inner edges the lane is centerLane and order has been left at false.
  lane = centerLane;
  return true;
}

bool VornStreetSegment::checkPointSimple(osg::Vec2f p) const {
  const double a = getDistance(p, true), l = getDeviation(p, true);
  return a >= 0 && a <= info_.length && l >= -segHalfWidth(true) && l <= segHalfWidth(false);
}

// Covers the far half of the street, since checkPointEverywhere reaches the other half through the
// reversed order. side is -1 for right of the axis and 1 for left; 0 matches nothing. A point past
// the start of the arc to next is refused here and left to checkPointOnCorner.
bool VornStreetSegment::checkPoint(osg::Vec2f p, bool o, int side,
                                   const VornStreetSegment* next) const {
  const double a = getDistance(p, o), l = getDeviation(p, o);
  if (a < 0.5 * info_.length || a > info_.length) return false;
  if (l < -segHalfWidth(o) || l > segHalfWidth(!o)) return false;
  if (!(l * side > 0)) return false;
  return getDistanceToCross(o, p, next) >= 0;
}

bool VornStreetSegment::checkPoint(osg::Vec2f p, bool o, int side) const {
  const double a = getDistance(p, o), l = getDeviation(p, o);
  if (a < 0 || a > info_.length) return false;
  if (l < -segHalfWidth(o) || l > segHalfWidth(!o)) return false;
  if (!(l * side > 0)) return false;
  return getDistanceToCross(o, p) >= 0 && getDistanceToCross(!o, p) >= 0;
}

// Tests the part of the corner that belongs to this street on the way to next. a1 is the
// right-hand limit of the strip and a2 the left-hand one: kerb and axis for side -1, axis and kerb
// for side 1. With no corner or no next there is nothing to limit it, and the answer is true.
bool VornStreetSegment::checkPointOnCorner(osg::Vec2f p, bool o, int side,
                                           const VornStreetSegment* next) const {
  if (side == 0) return false;
  const VornStreetCorner* c = getEndCorner(o);
  if (!c || !next) return true;
  const bool nextOut = c->getOutOrder(next);
  SegmentConnectionArc a1, a2;
  if (side < 0) {
    a1 = c->getArc(this, segHalfWidth(o), next, next->segHalfWidth(nextOut));
    a2 = c->getArc(this, 0, next, 0);
  } else {
    a1 = c->getArc(this, 0, next, 0);
    a2 = c->getArc(this, -segHalfWidth(!o), next, -next->segHalfWidth(!nextOut));
  }
  if (!a1.valid || !a2.valid) return false;

  // p must lie left of a1: inside its circle when it turns counterclockwise, outside when
  // clockwise. Outside a counterclockwise circle it is refused just for the angles up to the arc's
  // end, because beyond that the circle no longer marks the edge.
  osg::Vec2f v = p - a1.center;
  double d2 = v.length2();
  if (d2 <= a1.radius * a1.radius) {
    if (!a1.counterClockwise) return false;
  } else if (a1.counterClockwise) {
    double phi = std::atan2(v.y(), v.x()), end = a1.endAngle;
    // The unwrapping loops would not end on an infinite angle.
    if (!std::isfinite(phi) || !std::isfinite(end) || !std::isfinite(a1.startAngle)) return false;
    while (end < a1.startAngle) end += kTwoPi;
    while (phi < a1.startAngle) phi += kTwoPi;
    if (phi < end) return false;
  }

  // The mirror image for a2: p must lie to its right, and the angles are unwrapped downwards
  // because a clockwise arc runs that way.
  v = p - a2.center;
  d2 = v.length2();
  if (d2 <= a2.radius * a2.radius) {
    if (a2.counterClockwise) return false;
  } else if (!a2.counterClockwise) {
    double phi = std::atan2(v.y(), v.x()), end = a2.endAngle;
    if (!std::isfinite(phi) || !std::isfinite(end) || !std::isfinite(a2.startAngle)) return false;
    while (end > a2.startAngle) end -= kTwoPi;
    while (phi > a2.startAngle) phi -= kTwoPi;
    if (phi > end) return false;
  }

  // e runs from right to left across the entry, so a positive product means p has not reached the
  // arcs. The last test stops at the line through the mid points; the rest of the turn belongs to
  // next.
  const osg::Vec2f e = unit(a2.startPoint - a1.startPoint);
  if ((p - a1.startPoint) * osg::Vec2f(-e.y(), e.x()) > 0) return false;
  const osg::Vec2f f = a2.midPoint - a1.midPoint;
  return (p - a1.midPoint) * osg::Vec2f(-f.y(), f.x()) >= 0;
}

bool VornStreetSegment::checkPointOnCorner(osg::Vec2f p, bool o, int side) const {
  const VornStreetCorner* c = getEndCorner(o);
  if (!c) return checkPoint(p, o, side, nullptr);
  for (const VornStreetSegment* s : c->getSegments()) {
    if (s == this) continue;
    if (checkPointOnCorner(p, o, side, s) || checkPoint(p, o, side, s)) return true;
  }
  return false;
}

// Turning the order round swaps left and right, so side is negated to stay on the same physical
// half.
bool VornStreetSegment::checkPointEverywhere(osg::Vec2f p, bool o, int side) const {
  return checkPointOnCorner(p, o, side) || checkPointOnCorner(p, !o, -side);
}

double VornStreetSegment::getDistanceToCross(bool o, osg::Vec2f p, const VornStreetSegment* next) const {
  const double d = getDistance(p, o);
  const VornStreetCorner* c = getEndCorner(o);
  if (c && next) {
    const double l = getDeviation(p, o);
    // getArc counts offsets to the right and the deviation counts to the left, hence -l. With
    // length 100, tangentLength 6 and d = 90 the result is 4; it turns negative once p is past the
    // arc's start.
    const SegmentConnectionArc a = c->getArc(this, -l, next, -l);
    if (a.valid) return info_.length - a.tangentLength - d;
  }
  return info_.length - d;
}

double VornStreetSegment::getDistanceToCross(bool o, osg::Vec2f p) const {
  const VornStreetCorner* c = getEndCorner(o);
  if (!c) return info_.length - getDistance(p, o);
  // The earliest arc among the neighbours decides. If the corner holds no other segment, the
  // result stays at the largest float.
  double best = kFloatMax;
  bool any = false;
  for (const VornStreetSegment* s : c->getSegments()) {
    if (s == this) continue;
    any = true;
    best = std::min(best, getDistanceToCross(o, p, s));
  }
  if (!any) std::printf("getDistanceToCross error %d\n", static_cast<int>(c->getSegments().size()));
  return best;
}

double VornStreetSegment::getDistanceToStopline(bool o, osg::Vec2f p) const {
  const VornStreetCorner* c = getEndCorner(o);
  if (!c) return info_.length - getDistance(p, o);
  if (c->isCross() && getEndZebout(o)) return getEndStopline(o) - getDistance(p, o);
  return getDistanceToCross(o, p);
}

// Finds where the street stops being straight at the end of order o, as the smallest start of the
// kerb arcs on both sides to all neighbours. streetEndArc keeps that value, while streetEnd
// prefers the stop line at a junction with a crossing, so stop lines and crossings must be set
// earlier.
void VornStreetSegment::computeStreetEnd(bool o) {
  const int k = o ? 0 : 1;
  double m = info_.length;
  VornStreetCorner* c = getEndCorner(o);
  if (!c) {
    info_.streetEnd[k] = info_.streetEndArc[k] = info_.length;
    return;
  }
  for (const VornStreetSegment* s : c->getSegments()) {
    if (s == this) continue;
    const bool so = c->getOutOrder(s);
    SegmentConnectionArc a = c->getArc(this, segHalfWidth(o), s, s->segHalfWidth(so));
    m = std::min(m, a.valid ? getDistance(a.startPoint, o) : info_.length);
    a = c->getArc(this, -segHalfWidth(!o), s, -s->segHalfWidth(!so));
    m = std::min(m, a.valid ? getDistance(a.startPoint, o) : info_.length);
  }
  info_.streetEndArc[k] = m;
  info_.streetEnd[k] = (c->isCross() && getEndZebout(o)) ? getEndStopline(o) : m;
}

// ---- signs ----------------------------------------------------------------

namespace {
enum Which { NotTemporary, Temporary, WithPair };
}

// Returns the closest matching sign ahead of p that stands on the right and is not tied to a lane.
// The comparison is strict, so a search from a sign's own position does not find that sign again;
// initSpeedLimit relies on this.
VornStreetSign* VornStreetSegment::nearestAhead(osg::Vec2f p, bool o, int which, char group,
                                                char number) const {
  const double here = getDistance(p, o);
  double best = kFloatMax;
  VornStreetSign* kept = nullptr;
  for (VornStreetSign* s : info_.signs) {
    if (which == NotTemporary && s->temporary) continue;
    if (which == Temporary && !s->temporary) continue;
    if (which == WithPair && !s->hasSign(group, number)) continue;
    const osg::Vec2f at(s->x, s->y);
    if (s->lane != VornStreetSign::nolane || !(getDeviation(at, o) < 0)) continue;
    const double t = getDistance(at, o);
    if (t > here && t < best) {
      best = t;
      kept = s;
    }
  }
  return kept;
}

VornStreetSign* VornStreetSegment::getNearestSign(osg::Vec2f p, bool o) const {
  return nearestAhead(p, o, NotTemporary, 0, 0);
}
VornStreetSign* VornStreetSegment::getNearestTempSign(osg::Vec2f p, bool o) const {
  return nearestAhead(p, o, Temporary, 0, 0);
}
VornStreetSign* VornStreetSegment::findSign(osg::Vec2f p, bool o, char group, char number) const {
  return nearestAhead(p, o, WithPair, group, number);
}

// Takes no position, so the last match in the list wins, not the nearest.
VornStreetSign* VornStreetSegment::findSign(bool o, char group, char number) const {
  VornStreetSign* kept = nullptr;
  for (VornStreetSign* s : info_.signs)
    if (s->lane == VornStreetSign::nolane && getDeviation(osg::Vec2f(s->x, s->y), o) < 0 &&
        s->hasSign(group, number))
      kept = s;
  return kept;
}

// Returns the first match in list order. On a one-way street the sign may hang on either side of
// the axis.
VornStreetSign* VornStreetSegment::findSuspendedSign(osg::Vec2f p, bool o, char group, char number,
                                                     int lane) const {
  const double here = getDistance(p, o);
  for (VornStreetSign* s : info_.signs) {
    const osg::Vec2f at(s->x, s->y);
    if (s->lane == lane && s->order == o && getDistance(at, o) > here &&
        (getDeviation(at, o) < 0 || info_.isOneWay) && s->hasSign(group, number))
      return s;
  }
  return nullptr;
}

bool VornStreetSegment::hasSuspendedSigns(bool o, int lane) const {
  if (!info_.hasSuspendedSigns) return false;
  for (const VornStreetSign* s : info_.signs)
    if (s->order == o && s->lane == lane) return true;
  return false;
}

bool VornStreetSegment::hasArrows(bool o, char type) const {
  if (!info_.hasArrows) return false;
  for (const VornStreetArrow* a : getArrows(o))
    if (a->type == type) return true;
  return false;
}

// Main means that neither of these two signs stands ahead of the start in this order.
bool VornStreetSegment::isMainSegment(bool o) const {
  const osg::Vec2f b = getBeginPoint(o);
  return !findSign(b, o, 2, 6) && !findSign(b, o, 2, 7);
}

StreetZebra* VornStreetSegment::getBeginZebra(bool o) const {
  for (StreetZebra* z : info_.zebras)
    if (!z->isMiddle() && z->t(o) < info_.length / 2) return z;
  return nullptr;
}

// ---- one-way streets, roundabouts, speed limits ---------------------------

void VornStreetSegment::initOneWayStreet(VornStreetSegment* previous) {
  if (!info_.isOneWay || info_.isCircus || info_.isOneWayInit) return;
  if (!oneWayRunning().insert(this).second) return;  // came round a ring
  // Takes the segment off the running set on every way out, or later calls would mistake it for a
  // ring.
  struct Done {
    const VornStreetSegment* s;
    ~Done() { oneWayRunning().erase(s); }
  } done{this};

  auto noSigns = [&] { std::printf("Failed to init one way street %d: no signs\n", info_.id); };
  VornStreetCorner* endC = info_.endCorner;
  VornStreetCorner* begC = info_.beginCorner;
  if (endC && endC->isCross()) {
    // so is the order that leaves the end corner. A (3,1) sign facing that way means travel runs
    // towards the corner, so the order is true; (5,2) means the opposite. At the begin corner the
    // results are swapped.
    const bool so = endC->getOutOrder(this);
    if (findSign(so, 3, 1)) {
      info_.oneWayOrder = true;
      info_.isOneWayInit = true;
    } else if (findSign(so, 5, 2)) {
      info_.oneWayOrder = false;
      info_.isOneWayInit = true;
    } else {
      noSigns();
    }
    return;
  }
  if (begC && begC->isCross()) {
    const bool so = begC->getOutOrder(this);
    if (findSign(so, 3, 1)) {
      info_.oneWayOrder = false;
      info_.isOneWayInit = true;
    } else if (findSign(so, 5, 2)) {
      info_.oneWayOrder = true;
      info_.isOneWayInit = true;
    } else {
      noSigns();
    }
    return;
  }
  // Neither end is a junction: follow the joints, away from the caller.
  for (int end = 0; end < 2; ++end) {
    VornStreetCorner* c = end == 0 ? endC : begC;
    if (!c) continue;
    VornStreetSegment* s = c->getAnotherSegment(this);
    if (!s) continue;
    if (!s->isOneWay()) {
      std::printf("Failed to init one way street %d: adjacent street is two ways\n", info_.id);
      return;
    }
    if (s == previous) {
      if (end == 0) continue;
      return;
    }
    if (!s->isOneWayInit()) s->initOneWayStreet(this);
    // A roundabout neighbour returns from initOneWayStreet at once, so it helps only if initCircus
    // has already settled it.
    if (!s->isOneWayInit() && !s->isCircusInit()) {
      // The neighbour could not be decided (a ring without signs): neither
      // can this one.
      noSigns();
      return;
    }
    // Traffic has to pass through the joint. If the neighbour's travel leads away from c, this one
    // must lead into it, which is !getOutOrder(this); otherwise it leads out.
    info_.oneWayOrder = (s->getOneWayOrder() == c->getOutOrder(s)) ? !c->getOutOrder(this)
                                                                     : c->getOutOrder(this);
    info_.isOneWayInit = true;
    return;
  }
}

// Decides the direction from the end corner: a side street to the right gives order true, one to
// the left false. With no such street there, the direction is taken from the next ring segment,
// recursing if needed. getSegment reads the turn tables, so initTurns must have run on the corner.
void VornStreetSegment::initCircus() {
  if (!info_.isCircus || info_.isCircusInit) return;
  if (!circusRunning().insert(this).second) return;  // came round the ring
  struct Done {
    const VornStreetSegment* s;
    ~Done() { circusRunning().erase(s); }
  } done{this};

  VornStreetCorner* c = info_.endCorner;
  if (!c) {
    std::printf("ONE WAY CIRCUS STREET ERROR\n");
    return;
  }
  for (VornStreetSegment* s : c->getSegments()) {
    if (s == this || s->isCircus()) continue;
    if (c->getSegment(this, TurnRight) == s) {
      info_.oneWayOrder = true;
      info_.isCircusInit = true;
      return;
    }
    if (c->getSegment(this, TurnLeft) == s) {
      info_.oneWayOrder = false;
      info_.isCircusInit = true;
      return;
    }
    std::printf("ONE WAY CIRCUS STREET ERROR\n");
  }
  VornStreetSegment* s = nullptr;
  for (VornStreetSegment* t : c->getSegments())
    if (t != this && t->isCircus()) {
      s = t;
      break;
    }
  if (!s) {
    std::printf("ONE WAY CIRCUS STREET ERROR\n");
    return;
  }
  if (!s->isCircusInit()) s->initCircus();
  if (!s->isCircusInit()) {
    std::printf("ONE WAY CIRCUS STREET ERROR\n");
    return;
  }
  info_.oneWayOrder = (s->getOneWayOrder() == c->getOutOrder(s)) ? !c->getOutOrder(this)
                                                                   : c->getOutOrder(this);
  info_.isCircusInit = true;
}

void VornStreetSegment::initSpeedLimit() {
  // A row holds the sign number that opens a zone, its limit and the number that closes it. A
  // (3,6) sign at 40 with a (3,10) at 150 ahead gives a limit of 40 between those distances.
  // Without a closing sign a (3,3) sign ends the zone, and failing that the street end.
  static const struct {
    char number, limit, end;
  } kZones[] = {{4, 20, 8}, {5, 30, 9}, {6, 40, 10}, {7, 50, 11}};
  for (const VornStreetSign* sign : info_.signs) {
    const osg::Vec2f at(sign->x, sign->y);
    const bool so = getDeviation(at, true) < 0;
    const double from = getDistance(at, so);
    for (int i = 0; i < 3; ++i) {
      if (sign->groups[i] != 3) continue;
      for (const auto& z : kZones) {
        if (sign->numbers[i] != z.number) continue;
        double to;
        if (const VornStreetSign* e = findSign(at, so, 3, z.end))
          to = getDistance(osg::Vec2f(e->x, e->y), so);
        else if (const VornStreetSign* e3 = findSign(at, so, 3, 3))
          to = getDistance(osg::Vec2f(e3->x, e3->y), so);
        else
          to = getStreetEnd(so);
        // Zones are appended, so a second run would add them again.
        info_.speedLimits[so ? 0 : 1].push_back({from, to, static_cast<double>(z.limit)});
      }
    }
  }
}

double VornStreetSegment::getSpeedLimit(double d, bool o) const {
  // The first zone that contains d wins; its ends are exclusive.
  for (const SpeedLimitZone& z : info_.speedLimits[o ? 0 : 1])
    if (z.from < d && d < z.to) return z.limit;
  return info_.isMagistralStreet ? 90 : 60;
}

// ---- lawns and islands ------------------------------------------------------

bool VornStreetSegment::kerbLineTest(double x, double y, const osg::Vec2f poly[4], double c, bool o,
                                     double& depth, osg::Vec2f& normal) const {
  int piece;
  double yl;
  if (x < poly[1].x()) {
    piece = 0;
    yl = poly[0].y() + (poly[1].y() - poly[0].y()) * (x - poly[0].x()) / (poly[1].x() - poly[0].x());
  } else if (x < poly[2].x()) {
    piece = 1;
    yl = poly[1].y();
  } else {
    piece = 2;
    yl = poly[2].y() + (poly[3].y() - poly[2].y()) * (x - poly[2].x()) / (poly[3].x() - poly[2].x());
  }
  depth = -c * (y - yl);
  if (!(depth > 0)) return false;
  if (piece == 1) {
    normal = getNorm(o) * static_cast<float>(c);
  } else {
    const osg::Vec2f a = convertFromStreetCoord(poly[piece], o);
    const osg::Vec2f b = convertFromStreetCoord(poly[piece + 1], o);
    const osg::Vec2f u = unit(b - a);
    normal = osg::Vec2f(-u.y(), u.x()) * static_cast<float>(c);
  }
  return true;
}

// Mirrors the point into the direction whose right-hand half holds it, so one set of formulas
// serves both sides. Returns the depth beyond the outer kerb or into a raised median, or -1 with
// normal untouched.
double VornStreetSegment::checkGazons(osg::Vec2f p, osg::Vec2f& normal) const {
  double l = getDeviation(p, true);
  bool o = true;
  if (l > 0) {
    o = false;
    l = -l;
  }
  const double d = getDistance(p, o);
  const double a0 = getStreetBeginArc(o), a1 = getStreetEndArc(o);
  const double s0 = getStreetBegin(o), s1 = getStreetEnd(o);
  const double w = info_.laneWidth, h = info_.demarcationHalfWidth, W = segHalfWidth(o);
  Kvo2ParmClass parm;
  const double t = parm.GetTrapRatio() * w;
  if (a0 <= d && d <= a1) {
    if (getExtraLanesNum(o) == 0) {
      if (-W - 10 < l && l < -W) {
        normal = getNorm(o);
        return -W - l;
      }
    } else {
      const int n = getTotalLanes(o);
      // An extra lane moves the kerb outwards by one lane width. With w = 3.5, 3 lanes in total
      // and h = 0 the edge runs at -10.5, and with a tapered entry it starts from -7.
      const double yF = -(getTotalLanes(o) * w) - h;
      const double y1 = hasExtraLaneEntry(o) ? -((n - 1) * w) - h : -(n * w) - h;
      const double y4 = hasExtraLaneExit(o) ? -((n - 1) * w) - h : -(n * w) - h;
      const osg::Vec2f poly[4] = {osg::Vec2f(a0, y1), osg::Vec2f(a0 + t, yF), osg::Vec2f(a1 - t, yF),
                                  osg::Vec2f(a1, y4)};
      const osg::Vec2f q = convertToStreetCoord(p, o);
      double depth;
      if (kerbLineTest(q.x(), q.y(), poly, 1.0, o, depth, normal)) return depth;
    }
  }
  // A left lane takes its width out of the median, which moves the edge from -h to w - h. Here l
  // is negative, so h + l below is the depth past the median edge.
  if (h > 0 && info_.demarcationBorderType == BorderB && s0 <= d && d <= s1) {
    if (hasLeftLane(o)) {
      const double y1 = hasLeftLaneEntry(o) ? -h : w - h;
      const double y4 = hasLeftLaneExit(o) ? -h : w - h;
      const osg::Vec2f poly[4] = {osg::Vec2f(s0, y1), osg::Vec2f(s0 + t, w - h),
                                  osg::Vec2f(s1 - t, w - h), osg::Vec2f(s1, y4)};
      const osg::Vec2f q = convertToStreetCoord(p, o);
      double depth;
      if (kerbLineTest(q.x(), q.y(), poly, -1.0, o, depth, normal)) return depth;
    } else if (-h < l && l < 0) {
      normal = getNorm(!o);
      return h + l;
    }
  }
  return -1.0;
}

// Tests the island at the nearer end of the street. The points must form a convex outline in
// clockwise order, since p counts as inside when it lies to the right of all its edges. The depth
// is the distance to the closest edge, and the normal points out through that edge.
double VornStreetSegment::checkIsland(osg::Vec2f p, osg::Vec2f& normal) const {
  const double d = getDistance(p, true), l = getDeviation(p, true);
  if (d < 0 || d > info_.length || l < -segHalfWidth(true) || l > segHalfWidth(false)) return -1.0;
  const bool o = d > info_.length / 2;
  if (!hasIsland(o)) return -1.0;
  const std::vector<osg::Vec2f>& pts = getIslandCoords(o);
  if (pts.size() < 2) return -1.0;
  std::size_t counted = 0;
  double best = -FLT_MAX;
  osg::Vec2f bestN;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const osg::Vec2f a = pts[i], b = pts[(i + 1) % pts.size()];
    const osg::Vec2f u = unit(b - a);
    const osg::Vec2f n(-u.y(), u.x());
    const double s = (p - a) * n;
    if (s < 0) {
      ++counted;
      if (s > best) {
        best = s;
        bestN = n;
      }
    }
  }
  if (counted != pts.size()) return -1.0;
  normal = bestN;
  return -best;
}

}  // namespace zelvutils
