#pragma once
// The crossing record as the crossing maker fills it (the record and its
// field offsets: CrossingRecord.h), and the record of a crossing the road
// builder leaves to the sign layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// "aux_file.x01": 28 little-endian bytes a crossing, the segment (int32)
// and six float32: the crossing line's two points and the road's two half
// widths. The road builder writes them; the signs group makes the
// crossings of the sign layer from them.
struct AuxCrossing {
  static constexpr std::size_t kSize = 28;
  std::int32_t segment = 0;
  double values[6] = {};  // stored as float32
};
std::string auxCrossingBytes(const AuxCrossing& r);
// The record of the first kSize bytes (zeros where they are fewer).
AuxCrossing readAuxCrossing(std::string_view bytes);

}  // namespace kvo1make
