#pragma once
// "Scene000.bbi", the roadside objects between the buildings: the head of
// TaggedFile.h, then a 24-byte little-endian record an object: the kind
// letter ('a', 't' or 'g': the model folder), the range (0 near, 1 far, 2
// a lawn strip with no model), the group (int8), a pad byte, the model
// number (int16), 2 pad bytes, x, y, the heading in radians and the scale
// (float32). The one codec of the file.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct BbiRecord {
  static constexpr std::size_t kSize = 24;
  // The editor's roadside-object table.
  static constexpr std::size_t kMost = 1500;
  char kind = 0;
  std::uint8_t range = 0;
  std::int8_t group = 0;
  std::int16_t model = 0;
  float x = 0, y = 0, heading = 0, scale = 1;
  bool operator==(const BbiRecord& o) const;
};

ParsedRecords<BbiRecord> parseBbi(std::string_view bytes);
std::string encodeBbi(const std::vector<BbiRecord>& records);

}  // namespace kvo1make
