#pragma once
// "aux_file.x01": the crossings the road builder leaves to the sign layer
// and the sign editor's street-name plates, 28 little-endian bytes each:
// the segment (int32) and six float32, the crossing line's two points and
// the road's two half widths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvo1make {

inline const char* const kAuxCrossingFile = "aux_file.x01";

struct AuxCrossing {
  static constexpr std::size_t kSize = 28;
  std::int32_t segment = 0;
  double values[6] = {};  // stored as float32
};
std::string auxCrossingBytes(const AuxCrossing& r);
// The record of the first kSize bytes (zeros where they are fewer).
AuxCrossing readAuxCrossing(std::string_view bytes);

}  // namespace kvo1make
