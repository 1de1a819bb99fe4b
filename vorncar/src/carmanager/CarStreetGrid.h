#pragma once
// A uniform grid over the carriageway rectangles of the street segments:
// it answers which segment, first in list order, holds a point (the test
// of computeLaneAndOrder) without testing every segment.
#include <roadnet/CellLists.h>
#include <osg/Vec2f>

#include <cstdint>
#include <vector>

namespace zelvutils {
class VornStreetSegment;
}

namespace vorn {

using zelvutils::packCells;

// Walks a cell's ascending list [first, last) merged with the ascending list
// `always`, so the first index accepted in list order answers; -1 when none is.
template <class Accept>
std::int32_t firstAccepted(const std::int32_t* first, const std::int32_t* last,
                           const std::vector<std::int32_t>& always, Accept accept) {
  auto a = always.begin();
  while (first != last || a != always.end()) {
    std::int32_t i;
    if (a == always.end() || (first != last && *first < *a))
      i = *first++;
    else
      i = *a++;
    if (accept(i)) return i;
  }
  return -1;
}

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
