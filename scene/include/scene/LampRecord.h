#pragma once
// "Scene000.fnr", the scene's street lamps: the tag 3516034, the number of
// lamps (int32, 1..15999), then a 20-byte little-endian record a lamp: x,
// y and the angle as float32, the street segment (int16), int16 0, the
// kind (int8) and 3 padding bytes. The street network writes and reads it;
// the road builder hangs the tram span wires between its lamps; the sign
// editor moves a lamp in it. The one codec of the file.
//
// The policy of TaggedFile.h holds: a file with fewer records than it
// counts gives the whole lamps before the cut (Cut, message 5). A count
// beyond the table is refused whole; so is a file of no lamps (Empty), by
// every reader that needs lamps. The street network places the lamps of a
// cut file; the span wires and the sign editor end the process on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct LampRecord {
  static constexpr std::size_t kHead = 8, kSize = 20;
  static constexpr std::size_t kMost = 15999;
  float x = 0, y = 0, angle = 0;
  std::int16_t segment = 0;
  std::int8_t kind = 0;
  bool operator==(const LampRecord& o) const;
};

ParsedRecords<LampRecord> parseLamps(std::string_view bytes);
std::string encodeLamps(const std::vector<LampRecord>& lamps);
// Moves lamp (0-based) of a file parseLamps takes (whole or cut) to (x,
// y): its first 8 bytes change, every other byte of the file is kept.
// False when the file holds no such whole lamp.
bool moveLamp(std::string& bytes, std::size_t lamp, float x, float y);

}  // namespace kvo1make
