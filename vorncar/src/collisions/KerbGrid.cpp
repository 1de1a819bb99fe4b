/*
 * Finds the kerb a wheel point touches by sorting segments and corners into square cells once and
 * then running the exact tests only on the entries of the point's cell. The constructor encloses
 * each segment in a padded parallelogram, or puts it on always_ when its figures allow none, and
 * each corner in a square. find and findLinear share the same test functions, so the grid only
 * chooses candidates and never decides a contact. Regions are computed once and the raw pointers
 * are kept: segments and corners must outlive the grid, and changed geometry needs a new one.
 */
#include "collisions/KerbGrid.h"

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

#include <osg/Vec2d>

#include <algorithm>
#include <cmath>

#include "carmanager/CarStreetGrid.h"

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace vorn {

namespace {

using V = osg::Vec2d;

constexpr double kCorridor = 12.0;     // beyond the carriageway on either side
constexpr double kCornerReach = 60.0;  // Manhattan distance to a corner
constexpr double kMaxExtent = 1e6;     // larger figures are tested always
constexpr double kMaxCells = 4e6;

bool finite(double v) { return std::isfinite(v); }
bool finite(const osg::Vec2f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }

// ---- the tests of the scan, shared by the grid ----

bool inCorridor(const VornStreetSegment* s, osg::Vec2f w) {
  // The deviation is signed, negative to the right of the forward direction. With half widths of 4
  // right and 6 left, the corridor runs from -16 to 18. A deviation that is not a number fails
  // both comparisons.
  const double dev = s->getDeviation(w, true);
  return -s->segHalfWidth(true) - kCorridor <= dev && dev <= s->segHalfWidth(false) + kCorridor;
}

// The region is a diamond with an open edge: offsets of 30 and 29 are near, 30 and 30 are not.
bool nearCorner(const VornStreetCorner* c, osg::Vec2f w) {
  const osg::Vec2f p = c->getCenterPosition();
  return std::fabs(double(p.x()) - w.x()) + std::fabs(double(p.y()) - w.y()) < kCornerReach;
}

// The lawn kerbs first, then the island unless one was touched already.
bool testSegment(const VornStreetSegment* s, osg::Vec2f w, bool& islandFound, KerbContact& k) {
  if (!s || !inCorridor(s, w)) return false;
  osg::Vec2f n;
  double d = s->checkGazons(w, n);
  if (d >= 0) {
    k = KerbContact{d, n, s, nullptr, false};
    return true;
  }
  // The flag holds back islands only; lawn kerbs above are still tested after an island was
  // touched.
  if (islandFound) return false;
  d = s->checkIsland(w, n);
  // Negated so that a distance that is not a number counts as no contact, like a negative one. k
  // is written only on a contact.
  if (!(d >= 0)) return false;
  islandFound = true;
  k = KerbContact{d, n, s, nullptr, true};
  return true;
}

bool testCorner(const VornStreetCorner* c, osg::Vec2f w, KerbContact& k) {
  if (!c || !nearCorner(c, w)) return false;
  osg::Vec2f n;
  const double d = c->checkGazons(w, n);
  if (!(d >= 0)) return false;
  k = KerbContact{d, n, nullptr, c, false};
  return true;
}

// ---- where a contact may lie ----

struct Box {
  // Starts inverted, so the first point sets both ends; x0 > x1 means empty.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(V p) {
    x0 = std::min(x0, p.x());
    y0 = std::min(y0, p.y());
    x1 = std::max(x1, p.x());
    y1 = std::max(y1, p.y());
  }
  // b must hold at least one point: the inverted ends of an empty box would stretch this one to
  // 1e300 both ways.
  void add(const Box& b) {
    add(V(b.x0, b.y0));
    add(V(b.x1, b.y1));
  }
};

// Never leaves the segment out altogether, Always tests it for every point, Region means the
// polygon was filled in and goes into the cells.
enum class Fit { Never, Always, Region };

// The parallelogram that holds every point where the segment can give a
// contact: its corridor across, and along it the hull of the spans where
// the lawn tests (either direction) and the island test look. Padded for
// the rounding of the tests; a segment whose axes are not unit and square
// is tested for every point.
Fit regionOf(const VornStreetSegment* s, std::vector<V>& poly) {
  if (!s) return Fit::Never;
  const osg::Vec2f bf = s->getBeginPoint(true), ef = s->getEndPoint(true);
  const osg::Vec2f df = s->getDir(true), nf = s->getNorm(true), bd = s->getDir(false);
  const double right = s->segHalfWidth(true), left = s->segHalfWidth(false), len = s->getLength();
  if (!finite(bf) || !finite(ef) || !finite(df) || !finite(nf) || !finite(bd) || !finite(right) ||
      !finite(left) || !finite(len))
    return Fit::Always;
  const V b(bf.x(), bf.y()), e(ef.x(), ef.y()), d(df.x(), df.y()), n(nf.x(), nf.y()), back(bd.x(), bd.y());
  // Distance from begin to end along the forward axis. It turns positions measured from the far
  // end into forward ones.
  const double lenp = (e - b) * d;
  if (std::fabs(d.length() - 1) > 1e-3 || std::fabs(n.length() - 1) > 1e-3 || std::fabs(d * n) > 1e-3 ||
      (back + d).length() > 1e-3 || (e - b - d * lenp).length() > 1e-3 * std::fabs(lenp) + 0.01)
    return Fit::Always;

  const double across0 = -right - kCorridor, across1 = left + kCorridor;
  if (across0 > across1) return Fit::Never;
  double lo = 1e300, hi = -1e300;
  bool ok = true;
  // A reversed span is empty and adds nothing, but a figure that is not finite spoils the whole
  // hull.
  auto span = [&](double x0, double x1) {
    if (!finite(x0) || !finite(x1)) ok = false;
    if (x0 <= x1) {
      lo = std::min(lo, x0);
      hi = std::max(hi, x1);
    }
  };
  span(0, len);
  span(s->getStreetBeginArc(true), s->getStreetEndArc(true));
  span(s->getStreetBegin(true), s->getStreetEnd(true));
  // Backward spans are mirrored, which swaps their ends: with lenp 100, a backward span of 20 to
  // 95 becomes 5 to 80.
  span(lenp - s->getStreetEndArc(false), lenp - s->getStreetBeginArc(false));
  span(lenp - s->getStreetEnd(false), lenp - s->getStreetBegin(false));
  if (!ok) return Fit::Always;
  if (lo > hi) return Fit::Never;
  if (hi - lo > kMaxExtent || across1 - across0 > kMaxExtent || std::fabs(b.x()) > kMaxExtent * 10 ||
      std::fabs(b.y()) > kMaxExtent * 10)
    return Fit::Always;

  const double maxAbs = std::max({std::fabs(b.x()), std::fabs(b.y()), std::fabs(e.x()), std::fabs(e.y())});
  // Grows with the region's size and the coordinates, since the tests take float points. A hull of
  // 100 by 40 with coordinates up to 1000 gets 0.5 + 0.28 + 0.01 = 0.79.
  const double pad = 0.5 + 2e-3 * ((hi - lo) + (across1 - across0)) + 1e-5 * maxAbs;
  const double a0 = lo - pad, a1 = hi + pad, l0 = across0 - pad, l1 = across1 + pad;
  // The corners go round the outline; clip relies on neighbours in the list being joined by an
  // edge.
  poly = {b + d * a0 + n * l0, b + d * a1 + n * l0, b + d * a1 + n * l1, b + d * a0 + n * l1};
  return Fit::Region;
}

// Keeps the part of the polygon where k·p <= c.
std::vector<V> clip(const std::vector<V>& in, V k, double c) {
  std::vector<V> out;
  const std::size_t m = in.size();
  for (std::size_t i = 0; i < m; ++i) {
    const V a = in[i], b = in[(i + 1) % m];
    const double da = k * a - c, db = k * b - c;
    if (da <= 0) out.push_back(a);
    // Adds the crossing point, strict on both sides so that a vertex on the line is not added
    // twice. With da = -2 and db = 6 it lies a quarter of the way from a to b.
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

}  // namespace

KerbGrid::KerbGrid(const std::vector<VornStreetSegment*>& segments, const std::vector<VornStreetCorner*>& corners)
    : segs_(segments), corners_(corners) {
  std::vector<std::vector<V>> polys(segs_.size());
  std::vector<Box> segBoxes(segs_.size());
  std::vector<bool> gridded(segs_.size(), false);
  Box all;
  double area = 0;
  int count = 0;
  for (std::size_t i = 0; i < segs_.size(); ++i) {
    const Fit fit = regionOf(segs_[i], polys[i]);
    if (fit == Fit::Always) always_.push_back(static_cast<std::int32_t>(i));
    if (fit != Fit::Region) continue;
    for (const V& p : polys[i]) segBoxes[i].add(p);
    all.add(segBoxes[i]);
    area += (segBoxes[i].x1 - segBoxes[i].x0) * (segBoxes[i].y1 - segBoxes[i].y0);
    ++count;
    gridded[i] = true;
  }
  // A corner whose place is not finite is never near a point.
  std::vector<Box> cornerBoxes(corners_.size());
  std::vector<bool> placed(corners_.size(), false);
  for (std::size_t j = 0; j < corners_.size(); ++j) {
    if (!corners_[j]) continue;
    const osg::Vec2f p = corners_[j]->getCenterPosition();
    if (!finite(p) || std::fabs(p.x()) > kMaxExtent * 10 || std::fabs(p.y()) > kMaxExtent * 10) continue;
    // The square encloses the corner's distance diamond, with some room for rounding.
    const double r = kCornerReach + 0.5 + 1e-5 * std::max(std::fabs(p.x()), std::fabs(p.y()));
    cornerBoxes[j].add(V(p.x() - r, p.y() - r));
    cornerBoxes[j].add(V(p.x() + r, p.y() + r));
    all.add(cornerBoxes[j]);
    placed[j] = true;
  }
  // nx_ stays 0, which find takes as having no cells; always_ is already filled and still gets
  // searched.
  if (all.x0 > all.x1) return;  // nothing to grid

  // Cells about the size of a segment's box: a search sees a few segments.
  const double w = all.x1 - all.x0, h = all.y1 - all.y0;
  // Side of a square with the mean box area: boxes averaging 1600 give cells of 40. With corners
  // alone, the corner reach serves.
  cell_ = count > 0 ? std::sqrt(area / count) : kCornerReach;
  cell_ = std::max(cell_, 1.0);
  while ((w / cell_ + 1) * (h / cell_ + 1) > kMaxCells) cell_ *= 1.5;
  ox_ = all.x0;
  oy_ = all.y0;
  nx_ = std::max(1, static_cast<int>(std::ceil(w / cell_)));
  ny_ = std::max(1, static_cast<int>(std::ceil(h / cell_)));

  std::vector<std::vector<std::int32_t>> segCells(static_cast<std::size_t>(nx_) * ny_), cornerCells(segCells.size());
  for (std::size_t i = 0; i < segs_.size(); ++i) {
    if (!gridded[i]) continue;
    const Box& b = segBoxes[i];
    // Clipping row by row keeps a diagonal segment out of the cells that its box covers but its
    // polygon does not.
    for (int y = cellY(b.y0); y <= cellY(b.y1); ++y) {
      // The polygon's part in this row of cells.
      std::vector<V> band = clip(polys[i], V(0, -1), -(oy_ + y * cell_));
      band = clip(band, V(0, 1), oy_ + (y + 1) * cell_);
      if (band.empty()) continue;
      Box r;
      for (const V& p : band) r.add(p);
      for (int x = cellX(r.x0); x <= cellX(r.x1); ++x)
        segCells[static_cast<std::size_t>(y) * nx_ + x].push_back(static_cast<std::int32_t>(i));
    }
  }
  for (std::size_t j = 0; j < corners_.size(); ++j) {
    if (!placed[j]) continue;
    const Box& b = cornerBoxes[j];
    for (int y = cellY(b.y0); y <= cellY(b.y1); ++y)
      for (int x = cellX(b.x0); x <= cellX(b.x1); ++x)
        cornerCells[static_cast<std::size_t>(y) * nx_ + x].push_back(static_cast<std::int32_t>(j));
  }
  // Flattens the lists: the entries of cell c run from start[c] up to, not including, start[c +
  // 1]. The loops above pushed rising indices, so each cell keeps list order, on which the first
  // contact depends.
  packCells(segCells, segStart_, segItems_);
  packCells(cornerCells, cornerStart_, cornerItems_);
}

int KerbGrid::cellX(double x) const {
  // Clamped before the cast, so a point exactly on the far edge, where f equals nx_, falls into
  // the last column.
  const double f = std::floor((x - ox_) / cell_);
  return static_cast<int>(std::max(0.0, std::min(double(nx_ - 1), f)));
}

int KerbGrid::cellY(double y) const {
  const double f = std::floor((y - oy_) / cell_);
  return static_cast<int>(std::max(0.0, std::min(double(ny_ - 1), f)));
}

KerbContact KerbGrid::find(osg::Vec2f w, bool& islandFound) const {
  KerbContact k;
  const double px = w.x(), py = w.y();
  // Every gridded figure lies inside the grid: a point outside it can only
  // touch a segment tested always.
  const bool inside = nx_ > 0 && finite(px) && finite(py) && px >= ox_ && py >= oy_ && px <= ox_ + nx_ * cell_ &&
                      py <= oy_ + ny_ * cell_;
  std::size_t c = 0;
  const std::int32_t* first = nullptr;
  const std::int32_t* last = nullptr;
  if (inside) {
    c = static_cast<std::size_t>(cellY(py)) * nx_ + cellX(px);
    first = segItems_.data() + segStart_[c];
    last = segItems_.data() + segStart_[c + 1];
  }
  // Outside the grid first and last are both null, leaving only always_ to try. An accepted test
  // has already filled k and, for an island, set islandFound.
  if (firstAccepted(first, last, always_, [&](std::int32_t i) { return testSegment(segs_[i], w, islandFound, k); }) >= 0)
    return k;
  // Corners are reached only when no segment gave a contact, as in findLinear.
  if (!inside) return k;
  for (std::uint32_t e = cornerStart_[c]; e < cornerStart_[c + 1]; ++e)
    if (testCorner(corners_[cornerItems_[e]], w, k)) return k;
  return k;
}

KerbContact KerbGrid::findLinear(const std::vector<VornStreetSegment*>& segments,
                                 const std::vector<VornStreetCorner*>& corners, osg::Vec2f w, bool& islandFound) {
  KerbContact k;
  for (const VornStreetSegment* s : segments)
    if (testSegment(s, w, islandFound, k)) return k;
  for (const VornStreetCorner* c : corners)
    if (testCorner(c, w, k)) return k;
  return k;
}

}  // namespace vorn
