#pragma once
// "Scene000.fnr", the scene's street lamps: the tag 3516034, the number of
// lamps (int32), then a 20-byte little-endian record a lamp: x, y and the
// angle as float32, the street segment (int16), int16 0, the kind (int8)
// and 3 padding bytes. The street network writes and reads it; the road
// builder hangs the tram span wires between its lamps. The one codec of
// the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvo1make {

struct LampRecord {
  static constexpr std::size_t kSize = 20;
  float x = 0, y = 0, angle = 0;
  std::int16_t segment = 0;
  std::int8_t kind = 0;
};

// The record in the first kSize bytes of bytes (zeros where it is shorter).
LampRecord readLampRecord(std::string_view bytes);
// Appends the record's kSize bytes to out.
void appendLampRecord(std::string& out, const LampRecord& r);

}  // namespace kvo1make
