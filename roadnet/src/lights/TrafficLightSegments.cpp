// What the phase controller reads of the street segments.
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

TrafficLight::ArrowFlags TrafficLight::gatherArrowFlags() const {
  ArrowFlags f;
  for (int d = 0; d < 2; ++d) {
    for (const VornStreetSegment* s : directions[d]) {
      const bool o = getSegmentOrder(s);
      // One segment with an arrow is enough to set the flag for its whole direction.
      f.rightRed[d] = f.rightRed[d] || s->hasRightRedArrow(o);
      f.leftGreen[d] = f.leftGreen[d] || s->hasLeftGreenArrow(o);
      f.leftRed[d] = f.leftRed[d] || s->hasLeftRedArrow(o);
    }
  }
  return f;
}

int TrafficLight::getTrafficState(const VornStreetSegment* segment) const {
  const int d = getDirNumber(segment);
  // A segment that was not added to the light is told red.
  if (d < 0) return Red;
  // The arrow is looked up with the order stored by addSegmentToDir.
  return trafficStateFor(d, segment->hasLeftGreenArrow(getSegmentOrder(segment)));
}

}  // namespace zelvutils
