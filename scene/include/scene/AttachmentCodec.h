#pragma once
// The lawns and trees the plan editor attaches to buildings (set 1),
// roadside objects (set 2) and free tree lines (set 3), in pairs of files:
// "Scene000.g0<set>" the lawn zones, "Scene000.t0<set>" the tree rows.
// Sets 1 and 2 begin with the tag kSceneFileTag, set 3 has none; then the
// records, back to back up to the end of the file, no count. Little-endian.
//
// Lawn zone, 48 bytes: the lawn switch (int16; the scene builder skips a
// zone of set 3 whose switch is 0), 2 bytes kept as they are, the three
// fence flags (int32, 1 on: across the lawn's end, along its outer edge,
// across its start), then corners 1 to 4 (float32 x, y). The lawn is the
// quadrilateral of corners 4, 1, 2, 3; its outer edge runs from corner 3
// to corner 2.
//
// Tree row: a 100-byte head, then its trees (float32 x, y: 8 bytes each).
// The head: the number of trees (int32; none when 0 or less: the next
// row's head follows), per tree
// kind 1..4 the four switches of kindOn, kindSw1, kindSw2, kindSw3 (one
// byte each, on when not 0; the builder reads the last three as width,
// height and tint variation), the sizes kindSize1 (the height) and
// kindSize2 (float32), and the six percentages kindPct1..kindPct6 (int16;
// the last three the height range's lower bound, upper bound and step).
//
// The policy of TaggedFile.h: parse refuses with message
//   5    a file cut short (cut(): the whole records before the cut are
//        taken): fewer than the tag's 4 bytes, a zone or a row's head cut
//        short, fewer trees than a head counts, or a file of set 3 that
//        holds no byte (its writers remove a file left without records);
//   7    no tag of the scene's files (nothing taken);
//   112  the tag of another scene file (nothing taken).
// A file of set 1 or 2 that holds its tag alone is an empty list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

struct LawnZone {
  static constexpr std::size_t kSize = 48;
  std::int16_t lawn = 0;
  std::int16_t spare = 0;  // bytes 2 and 3
  std::int32_t closeEnd = 0, fences = 0, closeStart = 0;
  float x[4] = {}, y[4] = {};  // corners 1..4
  bool operator==(const LawnZone& o) const;
};

struct TreePoint {
  float x = 0, y = 0;
  bool operator==(const TreePoint& o) const { return sameValue(x, o.x) && sameValue(y, o.y); }
};

struct TreeRow {
  static constexpr std::size_t kHeadSize = 100, kPointSize = 8;
  // Per kind 1..4 at index kind - 1.
  std::uint8_t kindOn[4] = {}, kindSw1[4] = {}, kindSw2[4] = {}, kindSw3[4] = {};
  float kindSize1[4] = {}, kindSize2[4] = {};
  std::int16_t kindPct[6][4] = {};  // kindPct1..kindPct6
  std::vector<TreePoint> trees;
  // The count of a row without trees (0 or less), written back as it was.
  std::int32_t noTreeCount = 0;
  bool operator==(const TreeRow& o) const;
};

struct LawnZoneFile {
  std::vector<LawnZone> zones;
};
struct TreeRowFile {
  std::vector<TreeRow> rows;
};

// Whether the files of set (1..3) begin with the tag.
constexpr bool attachmentSetTagged(int set) { return set != 3; }

Parsed<LawnZoneFile> parseLawnZones(std::string_view bytes, bool tagged);
std::string encodeLawnZones(const LawnZoneFile& file, bool tagged);
Parsed<TreeRowFile> parseTreeRows(std::string_view bytes, bool tagged);
// The rows as they stand; a row's head counts the trees it holds.
std::string encodeTreeRows(const TreeRowFile& file, bool tagged);

}  // namespace kvo1make
