/*
 * Finds the street segment under a point by testing just the segments near it. The constructor
 * puts each segment's padded bounding box into the grid cells it touches and keeps segments
 * without a usable box in a separate list. A lookup picks one cell, merges its list with that
 * separate list and runs the exact lane test in list order, so the answer should match a linear
 * search. The grid holds plain pointers, so the segments must outlive it.
 */
#include "carmanager/CarStreetGrid.h"

#include <roadnet/VornStreetSegment.h>

#include <algorithm>
#include <cmath>

using zelvutils::VornStreetSegment;

namespace vorn {

namespace {
struct Box {
  double x0, y0, x1, y1;
};

// The box around a segment's rectangle, or false when the rectangle is not
// a finite rectangle (a segment of no length, axes that are not unit and
// square): such a segment is tested for every point.
bool boxOf(const VornStreetSegment* s, Box& box) {
  const osg::Vec2f b = s->getBeginPoint(true), d = s->getDir(true), n = s->getNorm(true);
  const double len = s->getLength(), right = s->segHalfWidth(true), left = s->segHalfWidth(false);
  if (!std::isfinite(len) || !std::isfinite(right) || !std::isfinite(left)) return false;
  // The corners below are right only for unit axes at right angles, so axes off by more than a
  // thousandth are refused.
  if (std::fabs(d.length() - 1.0) > 1e-3 || std::fabs(n.length() - 1.0) > 1e-3 || std::fabs(d * n) > 1e-3)
    return false;
  box = {1e300, 1e300, -1e300, -1e300};
  for (double a : {0.0, len})
    for (double l : {-right, left}) {
      const double x = b.x() + d.x() * a + n.x() * l, y = b.y() + d.y() * a + n.y() * l;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  // Room for the rounding of the point test.
  const double pad = 0.5 + 1e-3 * (std::fabs(len) + right + left);
  box = {box.x0 - pad, box.y0 - pad, box.x1 + pad, box.y1 + pad};
  return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1);
}

// Works on local copies, so a segment that rejects the point leaves the caller's order and lane
// untouched for the next candidate.
bool accepts(const VornStreetSegment* s, osg::Vec2f p, bool& order, int& lane) {
  bool o = order;
  int l = -100;
  if (!s->computeLaneAndOrder(p, o, l)) return false;
  order = o;
  lane = l;
  return true;
}
}  // namespace

CarStreetGrid::CarStreetGrid(const std::vector<VornStreetSegment*>& segments) : segs_(segments) {
  std::vector<Box> boxes(segs_.size());
  std::vector<bool> boxed(segs_.size(), false);
  Box all = {1e300, 1e300, -1e300, -1e300};
  double area = 0;
  int count = 0;
  for (size_t i = 0; i < segs_.size(); ++i) {
    if (!boxOf(segs_[i], boxes[i])) {
      always_.push_back(static_cast<std::int32_t>(i));
      continue;
    }
    boxed[i] = true;
    const Box& b = boxes[i];
    all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    area += (b.x1 - b.x0) * (b.y1 - b.y0);
    ++count;
  }
  if (count == 0) return;
  // Cells about the size of a segment's box, at most a few per segment.
  const double w = all.x1 - all.x0, h = all.y1 - all.y0;
  // The second term limits the number of cells when small boxes are spread widely. For 100 boxes
  // of mean area 2500 in a 2000 by 2000 region, 50 is raised to about 98, giving 22 by 22 cells.
  size_ = std::max(std::sqrt(area / count), std::sqrt(w * h / (4.0 * count + 16.0)));
  if (!(size_ > 0)) size_ = 1;
  ox_ = all.x0;
  oy_ = all.y0;
  nx_ = std::max(1, std::min(4096, static_cast<int>(std::ceil(w / size_)) + 1));
  ny_ = std::max(1, std::min(4096, static_cast<int>(std::ceil(h / size_)) + 1));
  // If the 4096 limit cut the cell count, the cells grow until the grid again reaches past the far
  // edge.
  size_ = std::max(size_, std::max(w / (nx_ - 0.5), h / (ny_ - 0.5)));

  std::vector<std::vector<std::int32_t>> cells(static_cast<size_t>(nx_) * ny_);
  // Going through the segments in ascending order keeps each cell's list ascending, which the
  // merge in firstAccepted relies on.
  for (size_t i = 0; i < segs_.size(); ++i) {
    if (!boxed[i]) continue;
    const Box& b = boxes[i];
    for (int y = cell(b.y0, oy_, ny_); y <= cell(b.y1, oy_, ny_); ++y)
      for (int x = cell(b.x0, ox_, nx_); x <= cell(b.x1, ox_, nx_); ++x)
        cells[static_cast<size_t>(y) * nx_ + x].push_back(static_cast<std::int32_t>(i));
  }
  packCells(cells, start_, items_);
}

int CarStreetGrid::cell(double v, double origin, int n) const {
  const double c = std::floor((v - origin) / size_);
  // Clamped while still a double, so a far value cannot overflow the int. With size 50 and n 10,
  // 120 gives 2 and 500 gives 9.
  return static_cast<int>(std::max(0.0, std::min(static_cast<double>(n - 1), c)));
}

// Compares the pointers, not the geometry, so segments must keep their shape while the grid is in
// use.
bool CarStreetGrid::builtFor(const std::vector<VornStreetSegment*>& segments) const { return segments == segs_; }

VornStreetSegment* CarStreetGrid::locate(osg::Vec2f p, bool& order, int& lane) const {
  const double px = p.x(), py = p.y();
  const std::int32_t* first = nullptr;
  const std::int32_t* last = nullptr;
  // Every boxed segment lies inside the grid: a point outside it can only
  // be on a segment tested always.
  if (nx_ > 0 && std::isfinite(px) && std::isfinite(py) && px >= ox_ && py >= oy_ && px <= ox_ + nx_ * size_ &&
      py <= oy_ + ny_ * size_) {
    const size_t c = static_cast<size_t>(cell(py, oy_, ny_)) * nx_ + cell(px, ox_, nx_);
    first = items_.data() + start_[c];
    last = items_.data() + start_[c + 1];
  }
  // An empty range, left by a point outside the grid, still has the merge go through always_.
  const std::int32_t i =
      firstAccepted(first, last, always_, [&](std::int32_t j) { return accepts(segs_[j], p, order, lane); });
  return i < 0 ? nullptr : segs_[i];
}

VornStreetSegment* CarStreetGrid::locateLinear(const std::vector<VornStreetSegment*>& segments, osg::Vec2f p,
                                               bool& order, int& lane) {
  for (VornStreetSegment* s : segments)
    if (accepts(s, p, order, lane)) return s;
  return nullptr;
}

}  // namespace vorn
