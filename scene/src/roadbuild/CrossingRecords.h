#pragma once
// The crossing record as the crossing maker fills it (the record and its
// field offsets: CrossingRecord.h); the record of a crossing the road
// builder leaves to the sign layer is in AuxCrossing.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <scene/AuxCrossing.h>
#include <scene/CrossingRecord.h>

namespace kvo1make {

// One record being filled. Every byte starts at zero, so padding and the
// edit flags never carry anything the writer did not set.
class ZeboutRecord : public CrossingRecord {
 public:
  // Zero-filled, with the segment, its end, the readers' placement
  // constants, and drawn and plain-end set.
  ZeboutRecord(int seg, int end);

  using CrossingRecord::f32;
  using CrossingRecord::i32;
  using CrossingRecord::u8;
  void i32(std::size_t at, std::int32_t v) { setI32(at, v); }
  void f32(std::size_t at, double v) { setF32(at, static_cast<float>(v)); }
  // Two float32 values at at and at + 4.
  void xy(std::size_t at, double x, double y) {
    f32(at, x);
    f32(at + 4, y);
  }
  void u8(std::size_t at, std::uint8_t v) { setU8(at, v); }
};

}  // namespace kvo1make
