#pragma once
// "Scene000.kvo0", the user car's start positions in town: no head, up to
// nine 16-byte little-endian records, each x and y (float32) and the
// heading (float64, radians). The plan editor writes it, the car manager
// reads it at the start of a drive.
//
// parse refuses with message 7 more records than the nine the editor
// places (" (count beyond its table)"). Bytes after the last whole record
// (a record cut short) make the file cut (TaggedFile.h): the whole records
// are taken and the short one is dropped without a message.
// Whether a record is a place to start from is the readers' to judge
// (usableStart): each leaves out one that is not, with its message.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

struct StartRecord {
  static constexpr std::size_t kSize = 16;
  float x = 0, y = 0;
  double heading = 0;
  bool operator==(const StartRecord& o) const {
    return sameValue(x, o.x) && sameValue(y, o.y) && sameValue(heading, o.heading);
  }
};

struct StartFile {
  static constexpr std::size_t kMaxRecords = 9;
  // A town lies within 100 km of its origin.
  static constexpr double kMaxCoordinate = 100000.0;
  std::vector<StartRecord> records;
};

Parsed<StartFile> parseStartFile(std::string_view bytes);
std::string encodeStartFile(const StartFile& file);
// Whether a car can start from r: its numbers are numbers and its place
// lies in the town.
bool usableStart(const StartRecord& r);

}  // namespace kvo1make
