/*
 * Builds two grids over the street segments and answers two point searches from them: which
 * segment's zone holds a point, and which segment's axis lies nearest. The constructor does all
 * the building: it sizes the grid from the usable segments, rasterises their polygons into
 * per-cell lists, packs those lists into flat arrays and then copies the figures of the point
 * test. The searches are const and only read the result. Segments that cannot be gridded go to
 * always_, and those whose copies fail keep object_ at 1, so both are still tested through the
 * segment object. Lists are kept in ascending segment index, because the searches must give the
 * same winner as a scan in list order.
 */
#include "streets/StreetIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <roadnet/CellLists.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

namespace {

using V = osg::Vec2d;
constexpr double kPi = M_PI;
constexpr double kFullTurn = 2.0 * M_PI;

bool finite(const osg::Vec2f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }

// Keeps the part of the polygon where n·p <= c.
std::vector<V> clip(const std::vector<V>& in, V n, double c) {
  // An empty input skips the loop and comes back empty, so clips can be chained without checks in
  // between.
  std::vector<V> out;
  const std::size_t m = in.size();
  out.reserve(m + 2);
  for (std::size_t i = 0; i < m; ++i) {
    const V a = in[i], b = in[(i + 1) % m];
    // The product of two vectors is the dot product, so da and db are signed distances from the
    // line when n has unit length.
    const double da = n * a - c, db = n * b - c;
    if (da <= 0) out.push_back(a);
    // Both tests are strict, so a vertex exactly on the line is output once by the test above and
    // not again as a crossing. With da = -1 and db = 3 the crossing lies at -1 / -4 = 0.25 of the
    // way from a to b.
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

struct HalfPlane {
  V n;
  double c;
};

}  // namespace

StreetIndex::StreetIndex(const std::vector<VornStreetSegment*>& segments)
    : segs_(segments), zoneOf_(segments.size()), object_(segments.size(), 1), turnAt_(segments.size() + 1, 0) {
  const int n = static_cast<int>(segs_.size());
  // The bounds start inverted, so x0 > x1 still holds after the loop when no segment was usable.
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0, maxW = 0, maxAbs = 0;
  std::vector<bool> usable(segs_.size(), false);
  for (int i = 0; i < n; ++i) {
    const VornStreetSegment* s = segs_[i];
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true);
    const double w = std::max(s->segHalfWidth(true), s->segHalfWidth(false));
    // Writing the length test as !(length > 0) also catches NaN. The size limits keep the extent
    // and the cell arithmetic below in a workable range.
    if (!finite(b) || !finite(e) || !std::isfinite(w) || !(s->getLength() > 0) ||
        std::fabs(b.x()) > 1e7 || std::fabs(b.y()) > 1e7 || std::fabs(e.x()) > 1e7 ||
        std::fabs(e.y()) > 1e7 || w > 1e5) {
      always_.push_back(i);
      continue;
    }
    usable[i] = true;
    x0 = std::min({x0, double(b.x()), double(e.x())});
    x1 = std::max({x1, double(b.x()), double(e.x())});
    y0 = std::min({y0, double(b.y()), double(e.y())});
    y1 = std::max({y1, double(b.y()), double(e.y())});
    maxW = std::max(maxW, w);
    maxAbs = std::max({maxAbs, std::fabs(double(b.x())), std::fabs(double(b.y())),
                       std::fabs(double(e.x())), std::fabs(double(e.y()))});
  }
  // Leaving here keeps nx_ at 0, which makes covers() false and lets nearest() skip its ring
  // search. object_ is still 1 throughout, so locate() works from always_ through the segment
  // objects.
  if (x0 > x1) return;  // nothing to grid
  const double margin = 2 * maxW + 20;
  ox_ = x0 - margin;
  oy_ = y0 - margin;
  const double w = x1 - x0 + 2 * margin, h = y1 - y0 + 2 * margin;
  const int usableCount = static_cast<int>(std::count(usable.begin(), usable.end(), true));
  // Aims at about one cell per usable segment: a 1000 by 1000 extent with 100 segments gives
  // sqrt(10000) = 100, so 10 by 10 cells. The loop after it coarsens the cells until the grid has
  // at most about 4 million.
  cell_ = std::max(1.0, std::sqrt(w * h / std::max(1, usableCount)));
  while ((w / cell_ + 1) * (h / cell_ + 1) > 4e6) cell_ *= 1.5;
  nx_ = static_cast<int>(std::ceil(w / cell_));
  ny_ = static_cast<int>(std::ceil(h / cell_));
  // Padding for float rounding, which grows with the coordinates: with values up to 10000 and
  // half-widths up to 10 it is 0.01 + 0.1 + 0.00001, about 0.11. Listing a segment in too many
  // cells costs only time, while a missing cell would lose an answer.
  eps_ = 0.01 + 1e-5 * maxAbs + 1e-6 * maxW;

  Cells lines(static_cast<std::size_t>(nx_) * ny_), zones(lines.size());
  for (int i = 0; i < n; ++i) {
    if (!usable[i]) continue;
    const VornStreetSegment* s = segs_[i];
    const V b(s->getBeginPoint(true).x(), s->getBeginPoint(true).y());
    const V e(s->getEndPoint(true).x(), s->getEndPoint(true).y());
    V u = e - b;
    u.normalize();
    const V nn(-u.y(), u.x());
    // The half-width of direction true lies on the negative side of nn and that of direction false
    // on the positive side, the same split that onCorner() applies to l.
    const double wt = s->segHalfWidth(true) + eps_, wf = s->segHalfWidth(false) + eps_;
    addPolygon({b - u * eps_ - nn * eps_, e + u * eps_ - nn * eps_, e + u * eps_ + nn * eps_,
                b - u * eps_ + nn * eps_},
               i, lines);
    addPolygon({b - u * eps_ - nn * wt, e + u * eps_ - nn * wt, e + u * eps_ + nn * wf,
                b - u * eps_ + nn * wf},
               i, zones);
    bool ok = true;
    // When a zone cannot be rasterised, the segment falls back to always_. Entries already written
    // to the cells stay there; locate() copes by consuming an index found in both lists once.
    try {
      addZones(i, zones);
    } catch (...) {
      ok = false;
    }
    if (!ok) always_.push_back(i);
  }
  // Both the binary_search below and the merge in locate() need ascending order, and unusable
  // segments were added before those that failed here.
  std::sort(always_.begin(), always_.end());
  always_.erase(std::unique(always_.begin(), always_.end()), always_.end());
  std::vector<std::int32_t> lineItems;
  packCells(lines, lineStart_, lineItems);
  lines_.reserve(lineItems.size());
  // One copy is made per cell entry, not per segment, so a long segment appears in lines_ several
  // times.
  for (std::int32_t i : lineItems) lines_.push_back(lineOf(i));
  packCells(zones, zoneStart_, zoneItems_);
  zoneHead_.resize(zones.size());
  // Unused head slots hold -1. locate() limits its reading by the cell's entry count, so it never
  // uses one as an index.
  for (std::size_t c = 0; c < zones.size(); ++c)
    for (std::size_t k = 0; k < kHead; ++k) zoneHead_[c][k] = k < zones[c].size() ? zones[c][k] : -1;
  for (int i = 0; i < n; ++i) {
    // Set before the skip below, so a segment without copies gets an empty range, with turnAt_[i]
    // equal to turnAt_[i + 1].
    turnAt_[i] = static_cast<std::uint32_t>(turns_.size());
    if (!usable[i] || std::binary_search(always_.begin(), always_.end(), i)) continue;
    const std::size_t kept = turns_.size();
    try {
      copyZone(i);
      // Cleared only after the whole copy has succeeded. Until then the segment object answers.
      object_[i] = 0;
    } catch (...) {
      // Drops the turns of a half-finished copy. Both arrays must shrink together, since one index
      // serves both. The partly written Zone can stay, as locate() does not test it while
      // object_[i] is 1.
      turns_.resize(kept);
      planes_.resize(kept);
    }
  }
  turnAt_[segs_.size()] = static_cast<std::uint32_t>(turns_.size());
}

namespace {
// A bit comparison tells 0.0 from -0.0, which == would not, and accepts NaNs with identical bits.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// A float held in a double, kept as the float.
float asFloat(double v) {
  const float f = static_cast<float>(v);
  // Throws when the float does not give the double back, as for 0.1, and also for NaN, which
  // equals nothing.
  if (!(static_cast<double>(f) == v)) throw 0;
  return f;
}
}  // namespace

// Throws where the copies could not answer as the segment does.
void StreetIndex::copyZone(int i) {
  const VornStreetSegment* s = segs_[i];
  Zone& z = zoneOf_[i];
  const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true), d = s->getDir(true), n = s->getNorm(true);
  // Direction false: from the end point, the direction and normal negated.
  const osg::Vec2f b2 = s->getBeginPoint(false), d2 = s->getDir(false), n2 = s->getNorm(false);
  // onCorner() derives direction false by negating the stored values, so the copy is usable only
  // if the segment's own values match that bit for bit.
  if (!sameBits(b2.x(), e.x()) || !sameBits(b2.y(), e.y()) || !sameBits(d2.x(), -d.x()) ||
      !sameBits(d2.y(), -d.y()) || !sameBits(n2.x(), -n.x()) || !sameBits(n2.y(), -n.y()))
    throw 0;
  z = Zone{b.x(), b.y(), e.x(), e.y(), d.x(), d.y(), n.x(), n.y(), s->getLength(),
           {s->segHalfWidth(true), s->segHalfWidth(false)}, static_cast<std::uint32_t>(turns_.size()),
           {0, 0}, 0};
  for (int k = 0; k < 2; ++k) {
    const bool o = k == 0;
    const VornStreetCorner* c = s->getEndCorner(o);
    if (!c) continue;
    // Bit 7 set with a count of zero means a corner with no other segment, where onCorner() finds
    // nothing. Without the bit there is no corner, and the carriageway test alone decides.
    z.turns[k] = 0x80;
    for (const VornStreetSegment* next : c->getSegments()) {
      if (next == s) continue;
      const std::size_t bit = turns_.size() - z.first;
      // z.valid has 16 bits shared by the turns of both ends, so a seventeenth turn cannot be
      // recorded and the segment object is used instead.
      if (bit >= 16) throw 0;
      Turn t{};
      Planes pl{};
      const bool nextOut = c->getOutOrder(next);
      // The arcs run from one edge of the carriageway over the axis to the other edge.
      // Neighbouring pairs bound the two sides: arcs 0 and 1 for side -1, arcs 1 and 2 for side
      // +1.
      const SegmentConnectionArc arcs[3] = {
          c->getArc(s, s->segHalfWidth(o), next, next->segHalfWidth(nextOut)), c->getArc(s, 0, next, 0),
          c->getArc(s, -s->segHalfWidth(!o), next, -next->segHalfWidth(!nextOut))};
      const bool valid = arcs[1].valid;
      // One valid bit stands for all three arcs, so a mixed result cannot be copied.
      if (arcs[0].valid != valid || arcs[2].valid != valid) throw 0;
      if (valid) z.valid |= 1 << bit;
      for (int si = 0; si < 2; ++si) {
        const SegmentConnectionArc& a1 = arcs[si];
        const SegmentConnectionArc& a2 = arcs[si + 1];
        osg::Vec2f ev = a2.startPoint - a1.startPoint;
        ev.normalize();
        // Left unnormalised, since only the sign of the product with its normal is used.
        const osg::Vec2f f = a2.midPoint - a1.midPoint;
        const float plane[8] = {a1.startPoint.x(), a1.startPoint.y(), -ev.y(), ev.x(),
                                a1.midPoint.x(),   a1.midPoint.y(),   -f.y(),  f.x()};
        std::copy(plane, plane + 8, pl.side[si]);
      }
      for (int ai = 0; ai < 3; ++ai) {
        const SegmentConnectionArc& a = arcs[ai];
        const float fig[4] = {a.center.x(), a.center.y(), valid ? asFloat(a.startAngle) : 0.0f,
                              valid ? asFloat(a.endAngle) : 0.0f};
        std::copy(fig, fig + 4, t.arc[ai]);
        t.radius[ai] = a.radius;
        // Arc ai uses bit ai + 1, because bit 0 is kept for the turn direction set further down.
        if (a.counterClockwise) t.ccw |= 2 << ai;
      }
      if (valid) {
        // getArc's tangent length, less what depends on the offsets.
        const bool oF = !c->getOutOrder(s);
        const osg::Vec2f d1 = s->getDir(oF), dn = next->getDir(c->getOutOrder(next));
        const double cross = d1.x() * dn.y() - d1.y() * dn.x();
        // The clamp matters because rounding can push the product of two unit vectors slightly
        // past 1, where acos gives NaN.
        const double phi = std::acos(std::max(-1.0, std::min(1.0, static_cast<double>(d1 * dn))));
        const double half = (kPi - phi) / 2;
        const double S = (s->segHalfWidth(true) + s->segHalfWidth(false)) / 2;
        t.Y = (next->segHalfWidth(true) + next->segHalfWidth(false)) / 2;
        // For a right-angle turn half is pi/4, so the factor is 1 and rad is the larger mean
        // half-width: S = 4 and Y = 6 give 6. A corner of three or more segments halves that to 3.
        double rad = half / (kPi / 4) * std::max(S, t.Y);
        if (c->getSegments().size() >= 3) {
          rad /= 2;
          if (cross > 0 && (s->hasIsland(oF) || next->hasIsland(!oF))) rad /= 4;
        }
        // Dividing by tan(half) here leaves tangentLength() with only the parts that vary with the
        // offsets.
        t.rad = rad / std::tan(half);
        t.sinHalf = std::sin(half);
        t.cosHalf = std::cos(half);
        if (cross > 0) t.ccw |= 1;
        // The copy must give the corner's own figures.
        for (double off : {0.0, 1.25, -2.5, s->segHalfWidth(o), -s->segHalfWidth(!o)})
          if (t.tangentLength((z.hw[0] + z.hw[1]) / 2, off, off) != c->getArc(s, off, next, off).tangentLength)
            throw 0;
      }
      // Turn and Planes are pushed as a pair so that index j finds both. The count goes up in the
      // low bits: 0x80 becomes 0x82 after two turns.
      turns_.push_back(t);
      planes_.push_back(pl);
      ++z.turns[k];
    }
  }
}

double StreetIndex::Turn::tangentLength(double S, double a, double b) const {
  // The turn direction decides whether the offsets narrow or widen the mean width w. With S = 4, Y
  // = 6 and a = b = 1, w is (3 + 5) / 2 = 4, or (5 + 7) / 2 = 6 when bit 0 is set. For w = 4, rad
  // = 6 and a right angle, r is about 7.66 and the result about 10.83. Keep the order of
  // operations: copyZone() compares the results exactly.
  double w = ((S - a) + (Y - b)) / 2;
  if (ccw & 1) w = ((S + a) + (Y + b)) / 2;
  const double r = w / sinHalf - w + rad;
  return r / cosHalf;
}

// Turns are not fetched, because the planes are read first and often settle the test. A segment
// without copies has an empty turn range.
void StreetIndex::prefetch(int i) const {
  __builtin_prefetch(&zoneOf_[i]);
  for (std::uint32_t j = turnAt_[i]; j != turnAt_[i + 1]; ++j) __builtin_prefetch(&planes_[j]);
}

StreetIndex::Line StreetIndex::lineOf(int seg) const {
  const VornStreetSegment* s = segs_[seg];
  const osg::Vec2f b = s->getBeginPoint(true), d = s->getDir(true), n = s->getNorm(true);
  const double length = s->getLength();
  float len = static_cast<float>(length);
  // For example 0.7 becomes about 0.69999999 as a float, so the next float up, about 0.70000005,
  // is stored.
  if (static_cast<double>(len) < length) len = std::nextafter(len, std::numeric_limits<float>::infinity());
  return {b.x(), b.y(), d.x(), d.y(), n.x(), n.y(), len, seg};
}

// Cells {5, 7}, {} and {9} give start = 0, 2, 2, 3 and items = 5, 7, 9, so cell c owns start[c] up
// to start[c + 1], and an empty cell has equal bounds. The items are appended, so the caller must
// pass an empty vector.
void packCells(const std::vector<std::vector<std::int32_t>>& cells, std::vector<std::uint32_t>& start,
               std::vector<std::int32_t>& items) {
  start.assign(cells.size() + 1, 0);
  std::size_t total = 0;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    start[c] = static_cast<std::uint32_t>(total);
    total += cells[c].size();
  }
  start[cells.size()] = static_cast<std::uint32_t>(total);
  items.reserve(total);
  for (const auto& c : cells) items.insert(items.end(), c.begin(), c.end());
}

int StreetIndex::cellX(double x) const {
  const double f = std::floor((x - ox_) / cell_);
  // Clamping happens in double, before the cast, so a far-off coordinate cannot overflow the int.
  // It lands in the border column instead.
  return static_cast<int>(std::max(0.0, std::min(double(nx_ - 1), f)));
}
int StreetIndex::cellY(double y) const {
  const double f = std::floor((y - oy_) / cell_);
  return static_cast<int>(std::max(0.0, std::min(double(ny_ - 1), f)));
}

bool StreetIndex::addPolygon(Poly poly, int seg, Cells& cells) const {
  const double gx1 = ox_ + nx_ * cell_, gy1 = oy_ + ny_ * cell_;
  bool beyond = false;
  // Must be decided before clipping, which removes the very parts that reach out.
  for (const V& v : poly) beyond = beyond || v.x() < ox_ || v.y() < oy_ || v.x() > gx1 || v.y() > gy1;
  poly = clip(poly, V(-1, 0), -ox_);
  poly = clip(poly, V(1, 0), gx1);
  poly = clip(poly, V(0, -1), -oy_);
  poly = clip(poly, V(0, 1), gy1);
  if (poly.empty()) return beyond;
  double ymin = poly[0].y(), ymax = ymin;
  for (const V& v : poly) {
    ymin = std::min(ymin, v.y());
    ymax = std::max(ymax, v.y());
  }
  const int r0 = cellY(ymin - eps_), r1 = cellY(ymax + eps_);
  for (int r = r0; r <= r1; ++r) {
    const double sy0 = oy_ + r * cell_ - eps_, sy1 = oy_ + (r + 1) * cell_ + eps_;
    // Cutting the polygon to one padded row first gives the columns it touches in that row, so a
    // slanted strip is not listed across its whole bounding box.
    const std::vector<V> row = clip(clip(poly, V(0, -1), -sy0), V(0, 1), sy1);
    if (row.empty()) continue;
    double xmin = row[0].x(), xmax = xmin;
    for (const V& v : row) {
      xmin = std::min(xmin, v.x());
      xmax = std::max(xmax, v.x());
    }
    const int c0 = cellX(xmin - eps_), c1 = cellX(xmax + eps_);
    for (int c = c0; c <= c1; ++c) {
      auto& list = cells[static_cast<std::size_t>(r) * nx_ + c];
      // Segments are added in ascending order, so a repeat can only be the last entry. This keeps
      // each list sorted and free of duplicates, as the merge in locate() needs.
      if (list.empty() || list.back() != seg) list.push_back(seg);
    }
  }
  return beyond;
}

// The turn wedges at the segment's end corners (see the header).
void StreetIndex::addZones(int i, Cells& cells) {
  const VornStreetSegment* s = segs_[i];
  // Far beyond any scene: the wedges are clipped to the grid when listed.
  const double far = 1e8;
  const Poly box = {V(-far, -far), V(far, -far), V(far, far), V(-far, far)};
  bool beyond = false;
  // addPolygon() stands before the ||, since the other order would skip the listing once beyond is
  // true.
  auto add = [&](const Poly& poly) { beyond = addPolygon(poly, i, cells) || beyond; };
  for (int oi = 0; oi < 2; ++oi) {
    const bool o = oi == 0;
    const VornStreetCorner* c = s->getEndCorner(o);
    if (!c) continue;
    for (const VornStreetSegment* next : c->getSegments()) {
      if (next == s) continue;
      const bool nextOut = c->getOutOrder(next);
      for (int side = -1; side <= 1; side += 2) {
        SegmentConnectionArc a1, a2;
        if (side < 0) {
          a1 = c->getArc(s, s->segHalfWidth(o), next, next->segHalfWidth(nextOut));
          a2 = c->getArc(s, 0, next, 0);
        } else {
          a1 = c->getArc(s, 0, next, 0);
          a2 = c->getArc(s, -s->segHalfWidth(!o), next, -next->segHalfWidth(!nextOut));
        }
        // onCorner() likewise tests no wedge for a turn without valid arcs.
        if (!a1.valid || !a2.valid) continue;
        if (!finite(a1.startPoint) || !finite(a2.startPoint) || !finite(a1.midPoint) ||
            !finite(a2.midPoint))
          throw 0;  // not rasterisable: checked on every search
        Poly wedge = box;
        const V s1(a1.startPoint.x(), a1.startPoint.y()), s2(a2.startPoint.x(), a2.startPoint.y());
        const V m1(a1.midPoint.x(), a1.midPoint.y()), m2(a2.midPoint.x(), a2.midPoint.y());
        V e = s2 - s1;
        // A very short chord gives no reliable direction. Skipping the cut leaves the wedge
        // larger, which only adds cells.
        if (e.length() > 1e-3) {
          e.normalize();
          const V ne(-e.y(), e.x());
          // ne has unit length, so adding eps_ shifts the edge outward by exactly that distance.
          wedge = clip(wedge, ne, ne * s1 + eps_);
        }
        V f = m2 - m1;
        if (f.length() > 1e-3) {
          f.normalize();
          const V nf(f.y(), -f.x());  // minus the left normal: keeps (p - m1)·left >= 0
          wedge = clip(wedge, nf, nf * m1 + eps_);
        }
        if (wedge.empty()) continue;
        const SegmentConnectionArc& b = a1.counterClockwise ? a1 : a2;
        // An arc that cannot be cut against sensibly leaves the whole wedge listed, which includes
        // anything the cuts would have kept.
        if (!finite(b.center) || !std::isfinite(b.radius) || b.radius > 1e6 ||
            !std::isfinite(b.startAngle) || !std::isfinite(b.endAngle)) {
          add(wedge);
          continue;
        }
        const V C(b.center.x(), b.center.y());
        // The four clips below keep the square around the circle, which is larger than the circle
        // but needs only straight cuts.
        const double R = b.radius + eps_;
        // Inside the bounding circle.
        Poly disc = clip(clip(clip(clip(wedge, V(-1, 0), -(C.x() - R)), V(1, 0), C.x() + R),
                              V(0, -1), -(C.y() - R)),
                         V(0, 1), C.y() + R);
        if (!disc.empty()) add(disc);
        // Outside its sweep.
        double lo = b.counterClockwise ? b.startAngle : b.endAngle;
        double hi = b.counterClockwise ? b.endAngle : b.startAngle;
        while (hi < lo) hi += 2 * kPi;
        // The area outside a sweep is the union of two half-planes only while the sweep is below
        // half a turn. For wider ones the whole wedge is listed.
        if (hi - lo > kPi - 1e-6) {
          add(wedge);
          continue;
        }
        const V ulo(std::cos(lo), std::sin(lo)), uhi(std::cos(hi), std::sin(hi));
        // For a sweep from 0 to pi/2, nA is (0, 1) and nB is (1, 0): the two cuts keep the points
        // below the centre and those to its left, which together are everything but the upper
        // right quarter.
        const V nA(-ulo.y(), ulo.x()), nB(uhi.y(), -uhi.x());
        Poly pa = clip(wedge, nA, nA * C + eps_);
        if (!pa.empty()) add(pa);
        Poly pb = clip(wedge, nB, nB * C + eps_);
        if (!pb.empty()) add(pb);
      }
    }
  }
  if (beyond) beyond_.push_back(i);
}

bool StreetIndex::covers(osg::Vec2f p) const {
  // The finite check keeps NaN and infinity away from the cell arithmetic. The upper edges are
  // exclusive, so a point on them counts as outside.
  if (nx_ == 0 || !finite(p)) return false;
  return p.x() >= ox_ && p.y() >= oy_ && p.x() < ox_ + nx_ * cell_ && p.y() < oy_ + ny_ * cell_;
}

VornStreetSegment* StreetIndex::locate(osg::Vec2f p, bool& dir) const {
  // The cell's entries: its first ones from its head, then the rest.
  std::int32_t head[kHead];
  const std::int32_t* a;
  const std::int32_t* ae;
  const std::int32_t* rest = nullptr;
  const std::int32_t* restEnd = nullptr;
  if (covers(p)) {
    const std::size_t c = static_cast<std::size_t>(cellY(p.y())) * nx_ + cellX(p.x());
    const std::uint32_t s0 = zoneStart_[c], s1 = zoneStart_[c + 1];
    // A cell with six entries gives k = 4: four come from the head, and rest covers the last two.
    const std::uint32_t k = std::min<std::uint32_t>(s1 - s0, kHead);
    for (std::uint32_t j = 0; j < k; ++j) head[j] = zoneHead_[c][j];
    a = head;
    ae = head + k;
    rest = zoneItems_.data() + s0 + k;
    restEnd = zoneItems_.data() + s1;
  } else {
    a = beyond_.data();
    ae = a + beyond_.size();
  }
  const std::int32_t* b = always_.data();
  const std::int32_t* be = b + always_.size();
  // Most points are answered by one of the first few segments listed.
  constexpr int kAhead = 3;
  for (const std::int32_t* f = a; f < ae && f < a + kAhead; ++f) prefetch(*f);
  for (;;) {
    // Moves on to the remaining entries once the head is used up. Setting rest to restEnd makes
    // this happen only once.
    if (a == ae && rest != restEnd) {
      a = rest;
      ae = restEnd;
      rest = restEnd;
    }
    if (a == ae && b == be) break;
    int i;
    // Merges two ascending lists by taking the lower index, so the first hit is the earliest
    // matching segment. An index in both lists advances both and is tested once.
    if (b == be || (a != ae && *a < *b)) {
      if (ae - a > kAhead) prefetch(a[kAhead]);
      i = *a++;
    } else if (a == ae || *b < *a) {
      i = *b++;
    } else {
      i = *a++;
      ++b;
    }
    if (object_[i]) {
      const VornStreetSegment* s = segs_[i];
      // Direction true is tried before false, here and in the copied test below, and that order
      // settles dir where both would match.
      if (s->checkPointEverywhere(p, true, -1)) {
        dir = true;
        return segs_[i];
      }
      if (s->checkPointEverywhere(p, false, -1)) {
        dir = false;
        return segs_[i];
      }
      continue;
    }
    // checkPointEverywhere(p, o, -1): the end o's corner on the right, the
    // other end's on the left.
    const Zone& z = zoneOf_[i];
    if (onCorner(z, p, true, -1) || onCorner(z, p, false, 1)) {
      dir = true;
      return segs_[i];
    }
    // Same two corners with the sides exchanged, which is the test for direction false.
    if (onCorner(z, p, false, -1) || onCorner(z, p, true, 1)) {
      dir = false;
      return segs_[i];
    }
  }
  // dir is left untouched when nothing matches.
  return nullptr;
}

namespace {

// checkPointOnCorner's arc tests for one next segment and side; a1 keeps
// the points outside its sweep, a2 mirrored.
bool outsideA1(const osg::Vec2f& p, const float* arc, double radius, bool ccw) {
  const osg::Vec2f v = p - osg::Vec2f(arc[0], arc[1]);
  const double d2 = v.length2();
  const double startAngle = arc[2];
  // A point on the circle counts as inside. Within the circle a counterclockwise arc lets the
  // point through and a clockwise one rejects it.
  if (d2 <= radius * radius) {
    if (!ccw) return false;
  } else if (ccw) {
    double phi = std::atan2(v.y(), v.x()), end = arc[3];
    // Must come before the loops: an end angle of minus infinity would never reach startAngle.
    // With start = 3, end = -3 and phi = -2.9 the loops give 3.28 and 3.38, so the point lies past
    // the sweep and is kept.
    if (!std::isfinite(phi) || !std::isfinite(end) || !std::isfinite(startAngle)) return false;
    while (end < startAngle) end += kFullTurn;
    while (phi < startAngle) phi += kFullTurn;
    if (phi < end) return false;
  }
  return true;
}

bool outsideA2(const osg::Vec2f& p, const float* arc, double radius, bool ccw) {
  const osg::Vec2f v = p - osg::Vec2f(arc[0], arc[1]);
  const double d2 = v.length2();
  const double startAngle = arc[2];
  if (d2 <= radius * radius) {
    if (ccw) return false;
  } else if (!ccw) {
    // Angles run downward from startAngle here: start = -3, end = 3 and phi = 2.9 become -3.28 and
    // -3.38, again past the sweep.
    double phi = std::atan2(v.y(), v.x()), end = arc[3];
    if (!std::isfinite(phi) || !std::isfinite(end) || !std::isfinite(startAngle)) return false;
    while (end > startAngle) end -= kFullTurn;
    while (phi > startAngle) phi -= kFullTurn;
    if (phi > end) return false;
  }
  return true;
}

}  // namespace

// checkPointOnCorner(p, o, side) from the copies: per next segment, the
// corner's wedge (its half-planes first: they reject most points) or
// checkPoint's half of the carriageway before the cross.
bool StreetIndex::onCorner(const Zone& z, osg::Vec2f p, bool o, int side) const {
  const int k = o ? 0 : 1;
  osg::Vec2f v, d, n;
  if (o) {
    v = p - osg::Vec2f(z.bx, z.by);
    d.set(z.dx, z.dy);
    n.set(z.nx, z.ny);
  } else {
    v = p - osg::Vec2f(z.ex, z.ey);
    d.set(-z.dx, -z.dy);
    n.set(-z.nx, -z.ny);
  }
  const double a = v * d, l = v * n;
  // The point must project onto the half of the axis nearer this end and lie on the given side.
  // With len = 100 and hw = {4, 6}, end true takes a from 50 to 100 and l from -4 to 6, of which
  // side -1 uses the negative part.
  const bool beside = !(a < 0.5 * z.len || a > z.len) && !(l < -z.hw[k] || l > z.hw[1 - k]) && l * side > 0;
  if (!(z.turns[k] & 0x80)) return beside && z.len - a >= 0;
  const int si = side < 0 ? 0 : 1;
  // The turns of end false follow those of end true, so the count of end true is skipped, with bit
  // 7 masked off.
  const std::uint32_t j0 = z.first + (o ? 0 : z.turns[0] & 0x7f);
  for (std::uint32_t j = j0; j != j0 + (z.turns[k] & 0x7f); ++j) {
    const bool valid = z.valid >> (j - z.first) & 1;
    const Turn& t = turns_[j];
    // The carriageway stops one tangent length short of the end: with len = 100 and a tangent
    // length of 10.83, a may be at most 89.17. Without valid arcs it runs to the end itself.
    if (beside && (valid ? z.len - t.tangentLength((z.hw[0] + z.hw[1]) / 2, -l, -l) - a : z.len - a) >= 0)
      return true;
    if (!valid) continue;
    const float* q = planes_[j].side[si];
    if ((p - osg::Vec2f(q[0], q[1])) * osg::Vec2f(q[2], q[3]) > 0) continue;
    if (!((p - osg::Vec2f(q[4], q[5])) * osg::Vec2f(q[6], q[7]) >= 0)) continue;
    // Side -1 reads direction bits 1 and 2 and side +1 bits 2 and 3, matching the arcs si and si +
    // 1.
    if (outsideA1(p, t.arc[si], t.radius[si], t.ccw >> (1 + si) & 1) &&
        outsideA2(p, t.arc[si + 1], t.radius[si + 1], t.ccw >> (2 + si) & 1))
      return true;
  }
  return false;
}

VornStreetSegment* StreetIndex::nearest(osg::Vec2f p, bool& dir) const {
  // The least deviation wins, the earlier segment on equal ones: the
  // answer of the scan in list order. Considering a segment twice (it is
  // listed in every cell its axis crosses) changes nothing.
  double best = 1e10;
  int kept = -1;
  bool keptDir = false;
  auto keep = [&](int i, double e) {
    const double ae = std::fabs(e);
    // On equal deviation the lower index wins, so the order in which cells are visited does not
    // matter. The sign of e gives the direction: -3 sets keptDir, +3 clears it.
    if (ae < best || (ae == best && i < kept)) {
      best = ae;
      kept = i;
      keptDir = e < 0;
    }
  };
  for (int i : always_) {
    const VornStreetSegment* s = segs_[i];
    const double d = s->getDistance(p, true);
    // Only points that project strictly between the segment's ends count, the same rule scan()
    // applies to the copies.
    if (!(0 < d && d < s->getLength())) continue;
    keep(i, s->getDeviation(p, true));
  }
  if (nx_ > 0 && finite(p)) {
    // A point outside the grid starts from the nearest border cell.
    const int cx = cellX(p.x()), cy = cellY(p.y());
    const double tol = eps_ * 4;
    // Entries a..b of the packed cells, measured as the segment measures
    // (getDistance, getDeviation: float products).
    auto scan = [&](std::uint32_t a, std::uint32_t b) {
      for (const Line *l = lines_.data() + a, *le = lines_.data() + b; l != le; ++l) {
        const osg::Vec2f v = p - osg::Vec2f(l->bx, l->by);
        const float d = v * osg::Vec2f(l->dx, l->dy);
        if (!(0 < d && d < l->len)) continue;
        keep(l->seg, static_cast<double>(v * osg::Vec2f(l->nx, l->ny)));
      }
    };
    for (int k = 0;; ++k) {
      const int xa = cx - k, xb = cx + k, ya = cy - k, yb = cy + k;
      const int c0 = std::max(0, xa), c1 = std::min(nx_ - 1, xb);
      for (int y = std::max(0, ya); y <= std::min(ny_ - 1, yb); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * nx_;
        // The top and bottom rows of ring k are read in one go; the rows between add only their
        // left and right cells, as their inner cells belonged to smaller rings.
        if (y == ya || y == yb) {
          // A whole row of the ring: its cells' entries lie end to end.
          if (c0 <= c1) scan(lineStart_[row + c0], lineStart_[row + c1 + 1]);
        } else {
          if (xa >= 0) scan(lineStart_[row + xa], lineStart_[row + xa + 1]);
          if (xb < nx_) scan(lineStart_[row + xb], lineStart_[row + xb + 1]);
        }
      }
      // The block now covers the whole grid, so nothing is left to read even if no segment was
      // found.
      if (xa <= 0 && ya <= 0 && xb >= nx_ - 1 && yb >= ny_ - 1) break;
      // Every unseen segment lies in the cells outside the block visited
      // so far: at least as far from p as the nearest of those cells.
      const double gx0 = ox_, gx1 = ox_ + nx_ * cell_, gy0 = oy_, gy1 = oy_ + ny_ * cell_;
      const double bx0 = ox_ + std::max(0, xa) * cell_, bx1 = ox_ + (std::min(nx_ - 1, xb) + 1) * cell_;
      const double by0 = oy_ + std::max(0, ya) * cell_, by1 = oy_ + (std::min(ny_ - 1, yb) + 1) * cell_;
      // A strip without area holds no cells, so it gets the largest double and cannot lower the
      // bound.
      auto rectDist = [&](double x0, double y0, double x1, double y1) {
        if (x0 >= x1 || y0 >= y1) return std::numeric_limits<double>::max();
        const double dx = std::max({x0 - p.x(), 0.0, p.x() - x1});
        const double dy = std::max({y0 - p.y(), 0.0, p.y() - y1});
        return std::sqrt(dx * dx + dy * dy);
      };
      const double bound = std::min({rectDist(gx0, gy0, bx0, gy1), rectDist(bx1, gy0, gx1, gy1),
                                     rectDist(bx0, gy0, bx1, by0), rectDist(bx0, by1, bx1, gy1)});
      // Ties must be seen too: the earlier segment of equal distance wins.
      if (kept >= 0 && bound > best + tol) break;
    }
  }
  if (kept < 0) return nullptr;
  dir = keptDir;
  return segs_[kept];
}

}  // namespace zelvutils
