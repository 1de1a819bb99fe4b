#pragma once
// The kerb search of one wheel point: the lawn strips and islands of the
// street segments whose widened corridor holds the point, then the kerb
// arcs of the corners within a Manhattan distance of 60, each in list
// order, first contact wins. The grid lists every segment in the cells
// where one of its kerbs may touch the point and every corner in the cells
// its distance square reaches, so a search tests a handful of candidates
// and still answers exactly as the scan over the whole network does.
#include <osg/Vec2f>
#include <vorncar/CheckBordersCallback.h>

#include <cstdint>
#include <vector>

namespace zelvutils {
class VornStreetSegment;
class VornStreetCorner;
}  // namespace zelvutils

namespace vorn {

using KerbContact = CheckBordersCallback::KerbContact;

class KerbGrid {
 public:
  KerbGrid(const std::vector<zelvutils::VornStreetSegment*>& segments,
           const std::vector<zelvutils::VornStreetCorner*>& corners);

  // islandFound: an island touched earlier in the frame; an island found
  // here sets it.
  KerbContact find(osg::Vec2f w, bool& islandFound) const;

  // The reference: every segment, then every corner, in list order.
  static KerbContact findLinear(const std::vector<zelvutils::VornStreetSegment*>& segments,
                                const std::vector<zelvutils::VornStreetCorner*>& corners, osg::Vec2f w,
                                bool& islandFound);

  // For tests and the benchmark.
  int columns() const { return nx_; }
  int rows() const { return ny_; }
  std::size_t entries() const { return segItems_.size() + cornerItems_.size(); }
  std::size_t alwaysTested() const { return always_.size(); }

 private:
  int cellX(double x) const;
  int cellY(double y) const;

  std::vector<zelvutils::VornStreetSegment*> segs_;
  std::vector<zelvutils::VornStreetCorner*> corners_;
  double ox_ = 0, oy_ = 0, cell_ = 1;
  int nx_ = 0, ny_ = 0;
  // Per cell, ascending indices (nx*ny + 1 starts).
  std::vector<std::uint32_t> segStart_, cornerStart_;
  std::vector<std::int32_t> segItems_, cornerItems_;
  std::vector<std::int32_t> always_;  // segments tested for every point, ascending
};

}  // namespace vorn
