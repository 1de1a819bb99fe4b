/*
 * Fills in the fixed fields of a new crossing record and turns an auxiliary crossing into bytes
 * and back.
 */
#include "roadbuild/CrossingRecords.h"

#include <kvo/bytes.h>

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

std::string auxCrossingBytes(const AuxCrossing& r) {
  std::string out;
  kvo::ByteWriter w(out);
  // The segment goes first, then the values as float32; readAuxCrossing takes them in this same
  // order, so change both together.
  w.i32(r.segment);
  for (double v : r.values) w.f32(static_cast<float>(v));
  return out;
}

AuxCrossing readAuxCrossing(std::string_view bytes) {
  kvo::ByteReader in(bytes.substr(0, AuxCrossing::kSize));
  AuxCrossing r;
  r.segment = in.i32();
  for (double& v : r.values) v = in.f32();
  return r;
}

}  // namespace kvo1make
