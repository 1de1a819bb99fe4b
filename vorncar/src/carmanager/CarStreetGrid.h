#pragma once
// A uniform grid over the carriageway rectangles of the street segments:
// it answers which segment, first in list order, holds a point (the test
// of computeLaneAndOrder) without testing every segment.
#include <osg/Vec2f>

#include <cstdint>
#include <vector>

namespace zelvutils {
class VornStreetSegment;
}

namespace vorn {

class CarStreetGrid {
 public:
  explicit CarStreetGrid(const std::vector<zelvutils::VornStreetSegment*>& segments);

  // Whether the grid was built for this segment list.
  bool builtFor(const std::vector<zelvutils::VornStreetSegment*>& segments) const;
  // The first segment in list order whose computeLaneAndOrder accepts p,
  // with its answer; null when none does.
  zelvutils::VornStreetSegment* locate(osg::Vec2f p, bool& order, int& lane) const;

  // The reference: every segment in list order.
  static zelvutils::VornStreetSegment* locateLinear(const std::vector<zelvutils::VornStreetSegment*>& segments,
                                                    osg::Vec2f p, bool& order, int& lane);

 private:
  int cell(double v, double origin, int n) const;

  std::vector<zelvutils::VornStreetSegment*> segs_;
  double ox_ = 0, oy_ = 0, size_ = 1;
  int nx_ = 0, ny_ = 0;
  std::vector<std::uint32_t> start_;  // per cell, into items_ (nx*ny + 1)
  std::vector<std::int32_t> items_;   // segment indices, ascending per cell
  std::vector<std::int32_t> always_;  // segments whose rectangle is not finite
};

}  // namespace vorn
