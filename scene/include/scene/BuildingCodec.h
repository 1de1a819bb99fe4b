#pragma once
// "Scene000.kvo2", the scene's buildings: the tag kBuildingFileTag, the
// plot margins (float64 length and width added around a building's body),
// the last index (int32, -1 for none), then a 24-byte little-endian
// record a building: its kind and street segment (uint16 each), the side
// its front lies on ('l' or 'w'), the state byte (13 deleted), 2 padding
// bytes and its front's two points (float32 x, y, x, y).
//
// parse refuses with message
//   5    a head shorter than its 24 bytes;
//   7    no tag of the scene's files, margins that are no length
//        (" (margins)"), or more records than the reader's table holds
//        (" (count beyond its table)": the editor's; the simulator has none);
//   112  the tag of another scene file.
// A file cut short (fewer whole records than the index announces) is cut
// (TaggedFile.h): the head and the whole records before the cut are
// taken, with message 5 when at least one record was read, with none
// otherwise. A record's own values are the readers' to judge: each leaves
// out a building it cannot place, with its message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

struct BuildingRecord {
  static constexpr std::size_t kSize = 24;
  static constexpr std::uint8_t kDeleted = 13;
  std::uint16_t kind = 0, segment = 0;
  char side = 'l';
  std::uint8_t state = 1;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const BuildingRecord& o) const;
};

struct BuildingFile {
  static constexpr std::size_t kHeadSize = 24;
  double plotLength = 0, plotWidth = 0;
  std::vector<BuildingRecord> records;
  bool operator==(const BuildingFile& o) const;
};

Parsed<BuildingFile> parseBuildingFile(std::string_view bytes, std::size_t maxRecords = SIZE_MAX);
// Every record as it stands, deleted ones too: the writers leave out what
// they do not keep.
std::string encodeBuildingFile(const BuildingFile& file);

}  // namespace kvo1make
