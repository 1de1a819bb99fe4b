#include "CrossingRecords.h"

namespace kvo1make {

ZeboutRecord::ZeboutRecord(int seg, int end) {
  using namespace zebout;
  i32(kSegment, seg);
  i32(kEnd, end);
  u8(kDrawn, 1);
  u8(kPlainEnd, 1);
  f32(100, 3.7);
  f32(132, -6.1);
  f32(140, 4.6);
  f32(172, 2.5);
  f32(184, 2.5);
  f32(200, 2.5);
  f32(216, -0.7);
  f32(232, -0.7);
  f32(252, -0.2);
}

}  // namespace kvo1make
