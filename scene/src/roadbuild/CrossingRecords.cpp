#include "CrossingRecords.h"

#include <cstring>

#include "kvo/bytes.h"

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

void ZeboutRecord::i32(std::size_t at, std::int32_t v) {
  kvo::ByteWriter w(bytes_, zebout::kSize);
  if (w.seek(at)) w.i32(v);
}

void ZeboutRecord::f32(std::size_t at, double v) {
  kvo::ByteWriter w(bytes_, zebout::kSize);
  if (w.seek(at)) w.f32(static_cast<float>(v));
}

float ZeboutRecord::f32(std::size_t at) const {
  if (at + 4 > zebout::kSize) return 0;
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | bytes_[at + static_cast<std::size_t>(k)];
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

bool ZeboutRecord::write(std::FILE* file) const {
  return file && std::fwrite(bytes_, zebout::kSize, 1, file) == 1;
}

}  // namespace kvo1make
