#pragma once
// "Scene000.cms", the crossing lines the sign editor draws across a
// segment (the road builder ends the lawns of its central partition at
// them): the head of TaggedFile.h, then a 76-byte little-endian record a
// line: the segment and the number (int16), the kind (4: four signs, else
// two; one byte), 3 pad bytes, the line's ends x1, y1, x2, y2, four signs'
// x, y and heading in radians (float32), the flags (14: no lane markings,
// 15: no signs; one byte), 3 pad bytes. The one codec of the file.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct CmsRecord {
  static constexpr std::size_t kSize = 76;
  // The editor's crossing-line table.
  static constexpr std::size_t kMost = 202;
  std::int16_t seg = 0, nom = 0;
  std::int8_t kind = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float signX[4] = {}, signY[4] = {}, signA[4] = {};
  std::uint8_t flags = 0;
  int signCount() const { return kind == 4 ? 4 : 2; }
  bool operator==(const CmsRecord& o) const;
};

ParsedRecords<CmsRecord> parseCms(std::string_view bytes);
std::string encodeCms(const std::vector<CmsRecord>& records);

}  // namespace kvo1make
