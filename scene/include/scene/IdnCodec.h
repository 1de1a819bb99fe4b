#pragma once
// "Scene000.idn", the speed bumps of the sign editor: the head of
// TaggedFile.h, then a 32-byte little-endian record a bump: the segment
// and the number (int16), the bump's x, y and heading in radians, its
// sign's x, y and heading (float32), 1 when the bump has no sign (one
// byte), 3 pad bytes. The one codec of the file.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct IdnRecord {
  static constexpr std::size_t kSize = 32;
  // The editor's bump table.
  static constexpr std::size_t kMost = 202;
  std::int16_t seg = 0, nom = 0;
  float x = 0, y = 0, heading = 0;
  float signX = 0, signY = 0, signA = 0;
  std::uint8_t noSign = 0;
  bool operator==(const IdnRecord& o) const;
};

ParsedRecords<IdnRecord> parseIdn(std::string_view bytes);
std::string encodeIdn(const std::vector<IdnRecord>& records);

// Half length of a speed bump across a segment of lanes lanes per side.
inline float bumpHalfLength(int lanes) { return lanes == 1 ? 1.75f : 3.8f; }

}  // namespace kvo1make
