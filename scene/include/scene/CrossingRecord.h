#pragma once
// The crossing record: 260 bytes, little-endian, no header, one per
// crossing at a segment end. The road builder writes them ("aux_file.x02"),
// the sign builder and editor keep them ("Scene000.x02"); the road network
// (the crossings, their lights and pedestrians), the test poles of the
// trackball and the sign editor read them. This is their one codec.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace kvo1make {

namespace zebout {
constexpr std::size_t kSize = 260;
// Field offsets.
constexpr std::size_t kSegment = 0, kEnd = 4, kLegOpp = 8, kEndOpp = 12;
constexpr std::size_t kEditFlags = 16, kEditFlagCount = 10;
constexpr std::size_t kDrawn = 26, kCorners = 28, kPlainEnd = 60, kStopEdge = 64,
                      kStopCentre = 72, kLegCount = 80, kHeading = 84;
// The light's post: x, y and the height of its heads (float32 each).
constexpr std::size_t kLight = 88, kPost = 92, kPostHeight = 100, kPostHeading = 108, kSignalHeading = 112;
// The front and back heads: the writer's main and arrow sections.
constexpr std::size_t kMainSection = 116, kArrowSection = 117;
// The side post: its head's place on the mast's arm (x, y, z before the
// post's turn), the post's x, y, z and the head's heading.
constexpr std::size_t kSideSignal = 120, kSideHeading = 124, kMast = 128, kMastArm = 132, kSidePost = 144,
                      kSidePostHeading = 156;
// The pedestrian lights: the pair's own post (x, y, its head's height,
// heading, the post's height), the first head on the light's post (height,
// heading) and the second (flag, heading, height).
constexpr std::size_t kPair = 160, kPairPos = 164, kPairHeight = 172, kPairHeadingA = 176, kPairPostHeight = 180,
                      kPedHeight = 184, kPairHeadingB = 188;
constexpr std::size_t kSecond = 192, kSecondHeading = 196, kSecondHeight = 200;
constexpr std::size_t kSigns = 204, kSign1 = 208, kSign1Heading = 220, kSign2 = 224,
                      kSign2Heading = 236;
constexpr std::size_t kPriority = 240, kPriorityPos = 244, kPriorityHeading = 256;
}  // namespace zebout

// One record's bytes and its fields. Every byte starts at zero; a field
// past the record's end reads 0 and is not written.
class CrossingRecord {
 public:
  static constexpr std::size_t kSize = zebout::kSize;

  CrossingRecord() { bytes.fill(0); }
  // The first kSize bytes of data (zeros where it is shorter).
  explicit CrossingRecord(std::string_view data);

  std::int32_t i32(std::size_t offset) const;
  float f32(std::size_t offset) const;
  std::uint8_t u8(std::size_t offset) const { return offset < kSize ? bytes[offset] : 0; }
  std::int8_t s8(std::size_t offset) const { return static_cast<std::int8_t>(u8(offset)); }

  void setI32(std::size_t offset, std::int32_t v);
  void setF32(std::size_t offset, float v);
  void setU8(std::size_t offset, std::uint8_t v) {
    if (offset < kSize) bytes[offset] = v;
  }

  std::int32_t segmentId() const { return i32(zebout::kSegment); }
  // 1: the segment's begin end; anything else its end end.
  std::int32_t end() const { return i32(zebout::kEnd); }
  // The opposite approach; 0 or less for none.
  std::int32_t pairedId() const { return i32(zebout::kLegOpp); }
  float stopLineX() const { return f32(zebout::kStopEdge); }
  float stopLineY() const { return f32(zebout::kStopEdge + 4); }
  // Car heads and registration with the junction's light.
  bool hasCarHeads() const { return u8(18) != 1 && u8(zebout::kLight) == 1; }

  // The whole record in one write; false when it did not go out whole.
  bool write(std::FILE* file) const;

  std::array<std::uint8_t, kSize> bytes;
};

// The whole records of a crossing file's bytes; a cut last record is
// dropped without error.
std::vector<CrossingRecord> readCrossingRecords(std::string_view bytes);
// The same from an open stream, from where it stands to its end (nothing
// for a null stream).
std::vector<CrossingRecord> readCrossingRecords(std::FILE* file);

}  // namespace kvo1make
