/*
 * Holds the small records attached to a street: signs carrying up to three codes, and crossings.
 */
#include <roadnet/VornStreetRecords.h>

#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

const int VornStreetSign::nolane = -100;

VornStreetSign::VornStreetSign(const VornStreetSegment* segment_, float x_, float y_, char g1, char n1,
                               char g2, char n2, char g3, char n3, bool order_, bool temporary_,
                               int lane_)
    : x(x_), y(y_), segment(segment_), groups{g1, g2, g3}, numbers{n1, n2, n3},
      temporary(temporary_), lane(lane_), order(order_) {}

// Returns the matching slot from 1 to 3, so 0 can mean false.
int VornStreetSign::hasSign(char group, char number) const {
  for (int i = 0; i < 3; ++i)
    if (groups[i] == group && numbers[i] == number) return i + 1;
  return 0;
}

// On a street of length 100, distance_ 30 gives 30 forwards and 70 backwards.
double StreetZebra::t(bool dir) const { return dir ? distance_ : segment_->getLength() - distance_; }

}  // namespace zelvutils
