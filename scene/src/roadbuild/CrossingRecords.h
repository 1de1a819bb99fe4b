#pragma once
// The crossing record the crossing maker appends for every crossing: 260
// bytes, little-endian, no header. Readers: the road-network library (the
// crossings, their lights and pedestrians) and the sign editor.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kvo1make {

namespace zebout {
constexpr std::size_t kSize = 260;
// Field offsets.
constexpr std::size_t kSegment = 0, kEnd = 4, kLegOpp = 8, kEndOpp = 12;
constexpr std::size_t kEditFlags = 16, kEditFlagCount = 10;
constexpr std::size_t kDrawn = 26, kCorners = 28, kPlainEnd = 60, kStopEdge = 64,
                      kStopCentre = 72, kLegCount = 80, kHeading = 84;
constexpr std::size_t kLight = 88, kPost = 92, kPostHeading = 108, kSignalHeading = 112;
// The front and back heads: the writer's main and arrow sections.
constexpr std::size_t kMainSection = 116, kArrowSection = 117;
constexpr std::size_t kSideSignal = 120, kSideHeading = 124, kMast = 128, kSidePost = 144,
                      kSidePostHeading = 156;
constexpr std::size_t kPair = 160, kPairPos = 164, kPairHeadingA = 176, kPairHeadingB = 188;
constexpr std::size_t kSecond = 192, kSecondHeading = 196;
constexpr std::size_t kSigns = 204, kSign1 = 208, kSign1Heading = 220, kSign2 = 224,
                      kSign2Heading = 236;
constexpr std::size_t kPriority = 240, kPriorityPos = 244, kPriorityHeading = 256;
}  // namespace zebout

// One record being filled. Every byte starts at zero, so padding and the
// edit flags never carry anything the writer did not set.
class ZeboutRecord {
 public:
  // Zero-filled, with the segment, its end, the readers' placement
  // constants, and drawn and plain-end set.
  ZeboutRecord(int seg, int end);

  void i32(std::size_t at, std::int32_t v);
  void f32(std::size_t at, double v);
  // Two float32 values at at and at + 4.
  void xy(std::size_t at, double x, double y) {
    f32(at, x);
    f32(at + 4, y);
  }
  void u8(std::size_t at, std::uint8_t v) {
    if (at < zebout::kSize) bytes_[at] = v;
  }
  std::uint8_t u8(std::size_t at) const { return at < zebout::kSize ? bytes_[at] : 0; }
  float f32(std::size_t at) const;

  const unsigned char* data() const { return bytes_; }
  // The whole record in one write; false when it did not go out whole.
  bool write(std::FILE* file) const;

 private:
  unsigned char bytes_[zebout::kSize] = {};
};

}  // namespace kvo1make
