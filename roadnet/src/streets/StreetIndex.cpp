#include "streets/StreetIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <roadnet/CellLists.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

namespace {

using V = osg::Vec2d;
constexpr double kPi = M_PI;

bool finite(const osg::Vec2f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }

// Keeps the part of the polygon where n·p <= c.
std::vector<V> clip(const std::vector<V>& in, V n, double c) {
  std::vector<V> out;
  const std::size_t m = in.size();
  out.reserve(m + 2);
  for (std::size_t i = 0; i < m; ++i) {
    const V a = in[i], b = in[(i + 1) % m];
    const double da = n * a - c, db = n * b - c;
    if (da <= 0) out.push_back(a);
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

struct HalfPlane {
  V n;
  double c;
};

}  // namespace

StreetIndex::StreetIndex(const std::vector<VornStreetSegment*>& segments) : segs_(segments) {
  const int n = static_cast<int>(segs_.size());
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0, maxW = 0, maxAbs = 0;
  std::vector<bool> usable(segs_.size(), false);
  for (int i = 0; i < n; ++i) {
    const VornStreetSegment* s = segs_[i];
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true);
    const double w = std::max(s->segHalfWidth(true), s->segHalfWidth(false));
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
  if (x0 > x1) return;  // nothing to grid
  const double margin = 2 * maxW + 20;
  ox_ = x0 - margin;
  oy_ = y0 - margin;
  const double w = x1 - x0 + 2 * margin, h = y1 - y0 + 2 * margin;
  const int usableCount = static_cast<int>(std::count(usable.begin(), usable.end(), true));
  cell_ = std::max(1.0, std::sqrt(w * h / std::max(1, usableCount)));
  while ((w / cell_ + 1) * (h / cell_ + 1) > 4e6) cell_ *= 1.5;
  nx_ = static_cast<int>(std::ceil(w / cell_));
  ny_ = static_cast<int>(std::ceil(h / cell_));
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
    const double wt = s->segHalfWidth(true) + eps_, wf = s->segHalfWidth(false) + eps_;
    addPolygon({b - u * eps_ - nn * eps_, e + u * eps_ - nn * eps_, e + u * eps_ + nn * eps_,
                b - u * eps_ + nn * eps_},
               i, lines);
    addPolygon({b - u * eps_ - nn * wt, e + u * eps_ - nn * wt, e + u * eps_ + nn * wf,
                b - u * eps_ + nn * wf},
               i, zones);
    bool ok = true;
    try {
      addZones(i, zones);
    } catch (...) {
      ok = false;
    }
    if (!ok) always_.push_back(i);
  }
  std::sort(always_.begin(), always_.end());
  always_.erase(std::unique(always_.begin(), always_.end()), always_.end());
  std::vector<std::int32_t> lineItems;
  packCells(lines, lineStart_, lineItems);
  lines_.reserve(lineItems.size());
  for (std::int32_t i : lineItems) lines_.push_back(lineOf(i));
  packCells(zones, zoneStart_, zoneItems_);
}

StreetIndex::Line StreetIndex::lineOf(int seg) const {
  const VornStreetSegment* s = segs_[seg];
  const osg::Vec2f b = s->getBeginPoint(true), d = s->getDir(true), n = s->getNorm(true);
  const double length = s->getLength();
  float len = static_cast<float>(length);
  if (static_cast<double>(len) < length) len = std::nextafter(len, std::numeric_limits<float>::infinity());
  return {b.x(), b.y(), d.x(), d.y(), n.x(), n.y(), len, seg};
}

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
  return static_cast<int>(std::max(0.0, std::min(double(nx_ - 1), f)));
}
int StreetIndex::cellY(double y) const {
  const double f = std::floor((y - oy_) / cell_);
  return static_cast<int>(std::max(0.0, std::min(double(ny_ - 1), f)));
}

bool StreetIndex::addPolygon(Poly poly, int seg, Cells& cells) const {
  const double gx1 = ox_ + nx_ * cell_, gy1 = oy_ + ny_ * cell_;
  bool beyond = false;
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
        if (!a1.valid || !a2.valid) continue;
        if (!finite(a1.startPoint) || !finite(a2.startPoint) || !finite(a1.midPoint) ||
            !finite(a2.midPoint))
          throw 0;  // not rasterisable: checked on every search
        Poly wedge = box;
        const V s1(a1.startPoint.x(), a1.startPoint.y()), s2(a2.startPoint.x(), a2.startPoint.y());
        const V m1(a1.midPoint.x(), a1.midPoint.y()), m2(a2.midPoint.x(), a2.midPoint.y());
        V e = s2 - s1;
        if (e.length() > 1e-3) {
          e.normalize();
          const V ne(-e.y(), e.x());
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
        if (!finite(b.center) || !std::isfinite(b.radius) || b.radius > 1e6 ||
            !std::isfinite(b.startAngle) || !std::isfinite(b.endAngle)) {
          add(wedge);
          continue;
        }
        const V C(b.center.x(), b.center.y());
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
        if (hi - lo > kPi - 1e-6) {
          add(wedge);
          continue;
        }
        const V ulo(std::cos(lo), std::sin(lo)), uhi(std::cos(hi), std::sin(hi));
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
  if (nx_ == 0 || !finite(p)) return false;
  return p.x() >= ox_ && p.y() >= oy_ && p.x() < ox_ + nx_ * cell_ && p.y() < oy_ + ny_ * cell_;
}

VornStreetSegment* StreetIndex::locate(osg::Vec2f p, bool& dir) const {
  const std::int32_t* a;
  const std::int32_t* ae;
  if (covers(p)) {
    const std::size_t c = static_cast<std::size_t>(cellY(p.y())) * nx_ + cellX(p.x());
    a = zoneItems_.data() + zoneStart_[c];
    ae = zoneItems_.data() + zoneStart_[c + 1];
  } else {
    a = beyond_.data();
    ae = a + beyond_.size();
  }
  const std::int32_t* b = always_.data();
  const std::int32_t* be = b + always_.size();
  while (a != ae || b != be) {
    int i;
    if (b == be || (a != ae && *a < *b))
      i = *a++;
    else if (a == ae || *b < *a)
      i = *b++;
    else {
      i = *a++;
      ++b;
    }
    const VornStreetSegment* s = segs_[i];
    if (s->checkPointEverywhere(p, true, -1)) {
      dir = true;
      return segs_[i];
    }
    if (s->checkPointEverywhere(p, false, -1)) {
      dir = false;
      return segs_[i];
    }
  }
  return nullptr;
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
    if (ae < best || (ae == best && i < kept)) {
      best = ae;
      kept = i;
      keptDir = e < 0;
    }
  };
  for (int i : always_) {
    const VornStreetSegment* s = segs_[i];
    const double d = s->getDistance(p, true);
    if (!(0 < d && d < s->getLength())) continue;
    keep(i, s->getDeviation(p, true));
  }
  if (nx_ > 0 && finite(p)) {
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
        if (y == ya || y == yb) {
          // A whole row of the ring: its cells' entries lie end to end.
          if (c0 <= c1) scan(lineStart_[row + c0], lineStart_[row + c1 + 1]);
        } else {
          if (xa >= 0) scan(lineStart_[row + xa], lineStart_[row + xa + 1]);
          if (xb < nx_) scan(lineStart_[row + xb], lineStart_[row + xb + 1]);
        }
      }
      if (xa <= 0 && ya <= 0 && xb >= nx_ - 1 && yb >= ny_ - 1) break;
      // Every unseen segment lies in the cells outside the block visited
      // so far: at least as far from p as the nearest of those cells.
      const double gx0 = ox_, gx1 = ox_ + nx_ * cell_, gy0 = oy_, gy1 = oy_ + ny_ * cell_;
      const double bx0 = ox_ + std::max(0, xa) * cell_, bx1 = ox_ + (std::min(nx_ - 1, xb) + 1) * cell_;
      const double by0 = oy_ + std::max(0, ya) * cell_, by1 = oy_ + (std::min(ny_ - 1, yb) + 1) * cell_;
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
