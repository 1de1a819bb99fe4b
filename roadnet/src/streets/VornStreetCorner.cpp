/*
 * Works out how street segments meet at one corner: which exit is left, straight or right, what
 * arcs join the lanes, and whether a point has run over a kerb there. setSegments fills the list;
 * initTurns then caches the exits that getSegment reads, and initBorders builds the arcs that
 * checkGazons scans. Most of this rests on getOutOrder, so the segments must already name this
 * corner at one of their ends. Turn angles are positive to the left, while the lateral offsets
 * given to the arc builders are positive to the right.
 */
#include <roadnet/VornStreetCorner.h>

#include <cmath>
#include <string>

#include <kvo/rand15.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/KvoGeometry.h>

namespace zelvutils {

namespace {
const char* const kNotHere = "This corner hasn't this segment";
const char* const kWrongTurn = "VornStreetCorner::getSegment: wrong turn";
constexpr double kPi = M_PI;

osg::Vec2f unit(osg::Vec2f v) {
  v.normalize();
  return v;
}

// An arc from `from` to `to`; invalid without both.
SegmentConnectionArc arcBetween(const VornStreetSegment* from, const VornStreetSegment* to) {
  SegmentConnectionArc r;
  r.from = from;
  r.to = to;
  r.valid = from && to;
  return r;
}

// Whether an arc joins the directions d1 and d2 (neither straight on nor a
// hairpin, which has no finite arc); cross: their cross product.
bool turns(const osg::Vec2f& d1, const osg::Vec2f& d2, double& cross) {
  if (d1 * d2 > 0.9999) return false;
  cross = d1.x() * d2.y() - d1.y() * d2.x();
  return std::fabs(cross) >= 1e-6;
}
}  // namespace

// True when the segment's true order leads away from this corner, so !getOutOrder(s) is the order
// that arrives here. The begin end is tested first, so a segment with both ends here answers true.
bool VornStreetCorner::getOutOrder(const VornStreetSegment* s) const {
  if (s->getBeginCorner(true) == this) return true;
  if (s->getEndCorner(true) == this) return false;
  throw std::string(kNotHere);
}

VornStreetSegment* VornStreetCorner::getAnotherSegment(const VornStreetSegment* s) const {
  if (segments_.size() < 2) return nullptr;
  return segments_[0] == s ? segments_[1] : segments_[0];
}

VornStreetSegment* VornStreetCorner::getRandomSegment(const VornStreetSegment* s) const {
  // The loop below redraws until it hits something other than s, so it can end only if such an
  // entry exists; a dead end returns null first.
  bool other = false;
  for (const VornStreetSegment* t : segments_) other = other || t != s;
  if (!other) return nullptr;
  const int n = static_cast<int>(segments_.size());
  for (;;) {
    VornStreetSegment* t = segments_[kvo::rand15() % n];
    if (t != s) return t;
  }
}

// Appends instead of replacing, and leaves the turn maps and borders as they were.
void VornStreetCorner::setSegments(const std::vector<VornStreetSegment*>& segments) {
  segments_.insert(segments_.end(), segments.begin(), segments.end());
}

// Signed angle in radians between arriving along s and leaving along t. Arriving along (1,0) and
// leaving along (0,1) gives dot 0 and cross 1, so +pi/2, a left turn. Bends under about 8 degrees
// (dot above 0.99) count as exactly 0, and the clamp keeps rounding out of acos.
double VornStreetCorner::turnAngle(const VornStreetSegment* s, const VornStreetSegment* t) const {
  const osg::Vec2f v = s->getDir(!getOutOrder(s));
  const osg::Vec2f u = t->getDir(getOutOrder(t));
  const double dot = v * u;
  const double angle = dot > 0.99 ? 0.0 : std::acos(std::max(-1.0, std::min(1.0, dot)));
  const double sign = (v.x() * u.y() - v.y() * u.x()) < 0 ? -1.0 : 1.0;
  return sign * angle;
}

VornStreetSegment* VornStreetCorner::pickTurn(const VornStreetSegment* s, double (*score)(double),
                                              double bound) const {
  if (segments_.size() < 3) return nullptr;
  VornStreetSegment* kept = nullptr;
  double best = bound;
  for (VornStreetSegment* t : segments_) {
    if (t == s) continue;
    const double v = score(turnAngle(s, t));
    if (v < best) {
      best = v;
      kept = t;
    }
  }
  return kept;
}

VornStreetSegment* VornStreetCorner::getStraightSegment(const VornStreetSegment* s) const {
  return pickTurn(s, [](double a) { return std::fabs(a); }, 0.1 * kPi);
}

VornStreetSegment* VornStreetCorner::getLeftSegment(const VornStreetSegment* s) const {
  // Negating the angle makes the sharpest left the lowest score: exits at 45 and 90 degrees score
  // -45 and -90, so the second wins. Bends up to 18 degrees fail the bound and are left to
  // getStraightSegment.
  return pickTurn(s, [](double a) { return -a; }, -0.1 * kPi);
}

VornStreetSegment* VornStreetCorner::getRightSegment(const VornStreetSegment* s) const {
  return pickTurn(s, [](double a) { return a; }, -0.1 * kPi);
}

// Stores null for a turn that does not exist, so getSegment can tell a missing exit (null) from a
// segment it has no entry for (throws).
void VornStreetCorner::initTurns() {
  if (segments_.size() < 3) return;
  for (VornStreetSegment* s : segments_) {
    leftTurns_[s] = getLeftSegment(s);
    straightTurns_[s] = getStraightSegment(s);
    rightTurns_[s] = getRightSegment(s);
  }
}

VornStreetSegment* VornStreetCorner::getSegment(const VornStreetSegment* s, int turn) const {
  if (segments_.size() < 3) return nullptr;
  const TurnMap* m = turn == TurnLeft       ? &leftTurns_
                     : turn == TurnStraight ? &straightTurns_
                     : turn == TurnRight    ? &rightTurns_
                                            : nullptr;
  if (!m) throw std::string(kWrongTurn);
  const auto it = m->find(s);
  if (it == m->end()) throw std::string(kWrongTurn);
  return it->second;
}

// Reads the signs through isMainSegment, so they must be in place first. With 4 segments, 0 or 4
// main ones set the flag; 1 to 3 do not.
void VornStreetCorner::initEquivalent() {
  equivalentSegments_ = false;
  if (segments_.size() < 3) return;
  int main = 0;
  for (const VornStreetSegment* s : segments_) {
    bool arriving;
    if (s->getBeginCorner(true) == this)
      arriving = false;
    else if (s->getEndCorner(true) == this)
      arriving = true;
    else
      throw std::string(kNotHere);
    if (s->isMainSegment(arriving)) ++main;
  }
  equivalentSegments_ = main == 0 || main == static_cast<int>(segments_.size());
}

// Joins two lanes lying a and b to the right of their axes with a circle through a start, a middle
// and an end point. The shifted lines meet at X; the start lies tangentLength before X and the end
// as far after it. Nearly straight or reversed pairs come back with valid false.
SegmentConnectionArc VornStreetCorner::getArc(const VornStreetSegment* from, double a,
                                              const VornStreetSegment* to, double b) const {
  SegmentConnectionArc r = arcBetween(from, to);
  if (!r.valid) return r;
  const bool oF = !getOutOrder(from);
  const osg::Vec2f d1 = from->getDir(oF), n1 = from->getNorm(oF);
  const bool oT = getOutOrder(to);
  const osg::Vec2f d2 = to->getDir(oT), n2 = to->getNorm(oT);
  double cross = 0;
  if (!turns(d1, d2, cross)) {
    r.valid = false;
    return r;
  }
  r.fromOffset = a;
  r.toOffset = b;
  const osg::Vec2f m = unit(d2 - d1);
  const osg::Vec2f c = unit(d2 + d1);
  const osg::Vec2f P1 = from->getBeginPoint(oF) - n1 * static_cast<float>(a);
  const osg::Vec2f P2 = to->getEndPoint(oT) - n2 * static_cast<float>(b);
  const double t = (d2.y() * (P2.x() - P1.x()) - d2.x() * (P2.y() - P1.y())) / cross;
  const osg::Vec2f X = P1 + d1 * static_cast<float>(t);
  r.crossT = t;
  r.crossToEnd = (P2 - X).length();
  const double phi = std::acos(std::max(-1.0, std::min(1.0, static_cast<double>(d1 * d2))));
  const double half = (kPi - phi) / 2;
  const double S = (from->segHalfWidth(true) + from->segHalfWidth(false)) / 2;
  const double Y = (to->segHalfWidth(true) + to->segHalfWidth(false)) / 2;
  // half is half the angle between the streets, so a right-angle bend gives pi/4 and a factor of
  // 1. For a right turn along the kerbs of streets 8 wide on both sides, at a corner of three, rad
  // = 8 / 2 = 4, w = 0 and tangentLength = 4 / cos(pi/4), about 5.66.
  double rad = half / (kPi / 4) * std::max(S, Y);
  if (segments_.size() >= 3) {
    rad /= 2;
    if (cross > 0 && (from->hasIsland(oF) || to->hasIsland(!oF))) rad /= 4;
  }
  rad /= std::tan(half);
  double w = ((S - a) + (Y - b)) / 2;
  if (cross > 0) {
    r.counterClockwise = true;
    w = ((S + a) + (Y + b)) / 2;
  } else {
    r.counterClockwise = false;
  }
  rad = w / std::sin(half) - w + rad;
  r.tangentLength = rad / std::cos(half);
  r.startPoint = X - d1 * static_cast<float>(r.tangentLength);
  r.endPoint = X + d2 * static_cast<float>(r.tangentLength);
  // rad is now the distance from X to the middle of the chord. The mid point moves from there back
  // towards X; at a right angle k = 0.67 * rad.
  const double k = rad - ((kPi / 2 - half) / (kPi / 4)) * 0.33 * rad * std::tan(half);
  r.midPoint = X + m * static_cast<float>(k);

  const osg::Vec2f e1 = unit(r.startPoint - r.midPoint), e2 = unit(r.endPoint - r.midPoint);
  const double g = e1 * e2;
  double alpha = g > 0.99 ? 0.0 : std::acos(std::max(-1.0, g));
  if (alpha > kPi / 2) alpha = kPi - alpha;
  const double hc = (r.startPoint - r.endPoint).length() / 2;
  const double beta = (kPi - 2 * alpha) / 2;
  r.center = r.startPoint + c * static_cast<float>(hc) + m * static_cast<float>(std::tan(beta) * hc);
  r.radius = hc / std::cos(beta);
  r.length = r.radius * 2 * alpha;
  const osg::Vec2f vs = r.startPoint - r.center, ve = r.endPoint - r.center;
  r.startAngle = static_cast<float>(std::atan2(vs.y(), vs.x()));
  r.endAngle = static_cast<float>(std::atan2(ve.y(), ve.x()));
  return r;
}

SegmentConnectionArc VornStreetCorner::getArcTram(const VornStreetSegment* from, double a,
                                                  const VornStreetSegment* to, double b) const {
  SegmentConnectionArc r = arcBetween(from, to);
  if (!r.valid) return r;
  const bool oF = !getOutOrder(from);
  const osg::Vec2f d1 = from->getDir(oF);
  const bool oT = getOutOrder(to);
  const osg::Vec2f d2 = to->getDir(oT);
  double cross = 0;
  if (!turns(d1, d2, cross)) {
    r.valid = false;
    return r;
  }
  Kvo2ParmClass parm;
  const float cut = static_cast<float>(parm.TMVuzelCutLength());
  const osg::Vec2f P0 = from->convertFromStreetCoord(osg::Vec2f(0, -a), oF);
  const osg::Vec2f S = from->convertFromStreetCoord(osg::Vec2f(from->getLength() - cut, -a), oF);
  const osg::Vec2f E = to->convertFromStreetCoord(osg::Vec2f(cut, -b), oT);
  const osg::Vec2f M = (S + E) / 2;
  const double h = (S - E).length() / 2;
  double theta = segmentAngleDeg(P0.x(), P0.y(), S.x(), S.y(), M.x(), M.y(), S.x(), S.y());
  // An angle under one degree is taken as 180 and so rejected like anything from 160 up. That
  // keeps k above 0.14, so the sag of a real chord, which R is divided by, does not vanish.
  if (static_cast<int>(theta) == 0) theta = 180;
  if (theta >= 160) {
    r.valid = false;
    return r;
  }
  const double k = (180 - theta) / 45 * 0.33;
  const osg::Vec2f sm = unit(M - S);
  osg::Vec2f u(-sm.y(), sm.x());
  if ((P0 - S) * u > 0) u = -u;  // away from P0
  const osg::Vec2f Q = M + u * static_cast<float>(k * h);
  const double sag = std::sqrt(std::max(0.0, static_cast<double>((S - Q).length2()) - h * h));
  const double R = (sag * sag + h * h) / (2 * sag);
  r.center = Q - unit(d1 - d2) * static_cast<float>(R);
  r.startPoint = S;
  r.midPoint = Q;
  r.endPoint = E;
  r.radius = R;
  r.counterClockwise = cross > 0;
  const osg::Vec2f vs = S - r.center, ve = E - r.center;
  r.startAngle = static_cast<float>(std::atan2(vs.y(), vs.x()));
  r.endAngle = static_cast<float>(std::atan2(ve.y(), ve.x()));
  return r;
}

// Walks round the corner kerb by kerb: from the current segment it takes the exit with the
// smallest turnAngle, the rightmost, joins the two right-hand edges and goes on from that exit. At
// a crossroads entered from the south this gives south-east, east-north, north-west and
// west-south.
void VornStreetCorner::initBorders() {
  const std::size_t n = segments_.size();
  if (n >= 3) {
    borders_.clear();
    const VornStreetSegment* s = segments_[0];
    for (std::size_t i = 0; i < n; ++i) {
      const VornStreetSegment* kept = nullptr;
      double best = 2 * kPi;
      for (const VornStreetSegment* t : segments_) {
        if (t == s) continue;
        const double a = turnAngle(s, t);
        if (a < best) {
          best = a;
          kept = t;
        }
      }
      if (!kept) break;
      borders_.push_back(getArc(s, s->segHalfWidth(!getOutOrder(s)), kept,
                                kept->segHalfWidth(getOutOrder(kept))));
      s = kept;
    }
  } else if (n == 2) {
    const VornStreetSegment* s0 = segments_[0];
    const VornStreetSegment* s1 = segments_[1];
    borders_ = {getArc(s0, s0->segHalfWidth(!getOutOrder(s0)), s1, s1->segHalfWidth(getOutOrder(s1))),
                getArc(s1, s1->segHalfWidth(!getOutOrder(s1)), s0, s0->segHalfWidth(getOutOrder(s0)))};
    if (s0->demarcationBorderType() == BorderB) {
      const double h0 = s0->getDemarcationHalfWidth(), h1 = s1->getDemarcationHalfWidth();
      medianBorders_ = {getArc(s0, h0, s1, h1), getArc(s1, h1, s0, h0)};
    }
  }
}

namespace {
// Tests whether p lies in the sector swept by the arc. Without flip the normal points to the
// centre for a counterclockwise arc and away from it for a clockwise one; normal and depth are
// written only on a hit.
bool arcHit(const SegmentConnectionArc& A, osg::Vec2f p, double d2, bool flip, osg::Vec2f& normal,
            double& depth) {
  const osg::Vec2f v = p - A.center;
  double phi = static_cast<float>(std::atan2(v.y(), v.x()));
  double lo = A.counterClockwise ? A.startAngle : A.endAngle;
  double hi = A.counterClockwise ? A.endAngle : A.startAngle;
  // atan2 wraps at pi, so the angles are raised above lo: a sweep from 3.0 to -3.0 becomes 3.0 to
  // 3.28, and phi -3.1 becomes 3.18. An infinite angle would keep these loops running.
  if (!std::isfinite(phi) || !std::isfinite(lo) || !std::isfinite(hi)) return false;
  while (hi < lo) hi += 2 * kPi;
  while (phi < lo) phi += 2 * kPi;
  if (!(lo <= phi && phi <= hi)) return false;
  osg::Vec2f dir = A.counterClockwise ? A.center - p : p - A.center;
  if (flip) dir = -dir;
  normal = unit(dir);
  depth = std::fabs(A.radius - std::sqrt(d2));
  return true;
}
}  // namespace

// Returns how deep p lies beyond a kerb, or -1 with normal untouched. A clockwise arc has its lawn
// inside the circle, a counterclockwise one outside; the first hit wins.
double VornStreetCorner::checkGazons(osg::Vec2f p, osg::Vec2f& normal) const {
  double depth;
  for (const SegmentConnectionArc& A : borders_) {
    if (!A.valid) continue;
    const double d2 = (A.center - p).length2();
    const double r2 = A.radius * A.radius;
    if ((r2 > d2 && !A.counterClockwise) || (r2 < d2 && A.counterClockwise))
      if (arcHit(A, p, d2, false, normal, depth)) return depth;
  }
  // The median lies on the far side of its arc, hence the flipped normal, and an arc covers a band
  // just h deep.
  for (const SegmentConnectionArc& A : medianBorders_) {
    if (!A.valid || segments_.empty()) continue;
    const double h = segments_[0]->getDemarcationHalfWidth();
    const double d2 = (A.center - p).length2();
    const double r = A.radius;
    if ((r * r < d2 && d2 < (r + h) * (r + h) && !A.counterClockwise) ||
        (r * r > d2 && d2 > (r - h) * (r - h) && A.counterClockwise))
      if (arcHit(A, p, d2, true, normal, depth)) return depth;
  }
  return -1.0;
}

}  // namespace zelvutils
