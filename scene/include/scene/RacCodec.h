#pragma once
// "Scene000.rac", the road arrows of the sign editor: the head of
// TaggedFile.h, then a 24-byte little-endian record an arrow: the segment
// (int16), the direction on it (1 along, 2 against; one byte and a pad
// byte), the number (int16), 2 pad bytes, x, y and the heading in radians
// (float32), the kind (1..8) and the lane (1..8 bound to that lane, else a
// free marking), 2 pad bytes. The one codec of the file.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct RacRecord {
  static constexpr std::size_t kSize = 24;
  // The editor's arrow table (shared with its signs).
  static constexpr std::size_t kMost = 1502;
  std::int16_t seg = 0;
  std::int8_t dir = 0;
  std::int16_t nom = 0;
  float x = 0, y = 0, heading = 0;
  std::int8_t type = 0, lane = 0;
  bool laneBound() const { return lane >= 1 && lane <= 8; }
  bool operator==(const RacRecord& o) const;
};

ParsedRecords<RacRecord> parseRac(std::string_view bytes);
std::string encodeRac(const std::vector<RacRecord>& records);

}  // namespace kvo1make
