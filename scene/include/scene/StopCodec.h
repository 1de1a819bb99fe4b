#pragma once
// "Scene000.tas", the stops and courtyard entrances: the head of
// TaggedFile.h, then a 20-byte little-endian record: the kind (1..4 stops,
// 20 courtyard entrance; one byte), the second side (one byte), the
// segment (int16) and the ends x1, y1, x2, y2 (float32). The one codec of
// the file.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct TasRecord {
  static constexpr std::size_t kSize = 20;
  // The editor's stop table.
  static constexpr std::size_t kMost = 100;
  std::uint8_t tip = 0, dbl = 0;
  std::int16_t nst = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const TasRecord& o) const;
};

ParsedRecords<TasRecord> parseTas(std::string_view bytes);
std::string encodeTas(const std::vector<TasRecord>& records);

}  // namespace kvo1make
