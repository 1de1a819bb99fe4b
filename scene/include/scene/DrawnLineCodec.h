#pragma once
// The lines the sign editor draws: "Scene000.ld1" (markings; 20-byte
// records) and "Scene000.ld2" (markings, lawn strips, fences, rows of
// models; 28-byte records), with no head. A little-endian record: the kind
// (int16), in ".ld2" the five parameters a..e (int16; ".ld1" has 2 pad
// bytes there and reads them as 0), the ends x1, y1, x2, y2 (float32). The
// one codec of both files.
//
// Having no count, these files are read up to their last whole record (the
// policy of TaggedFile.h for a file with no head): a cut last record (an
// append that stopped short) is dropped without a message, and the editor
// appends after the last whole record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvo1make {

struct DrawnLine {
  static constexpr std::size_t kSize1 = 20, kSize2 = 28;
  std::int16_t type = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const DrawnLine& o) const;
};
inline std::size_t drawnLineSize(bool second) { return second ? DrawnLine::kSize2 : DrawnLine::kSize1; }

// The whole records of ".ld2" (second) or ".ld1" bytes.
std::vector<DrawnLine> parseDrawnLines(std::string_view bytes, bool second);
// The records' bytes; ".ld1" leaves a..e out.
std::string encodeDrawnLines(const std::vector<DrawnLine>& lines, bool second);

}  // namespace kvo1make
