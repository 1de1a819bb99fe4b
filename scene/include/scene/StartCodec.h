#pragma once
// "Scene000.kvo0", the user car's start positions in town: no head,
// 16-byte little-endian records, each x and y (float32) and the heading
// (float64, radians). The plan editor writes it (at most the nine it
// places), the car manager reads it at the start of a drive.
//
// parse takes every whole record up to kMaxRecords and refuses more with
// message 7 (" (count beyond its table)"). Bytes after the last whole
// record (a record cut short) make the file cut (TaggedFile.h): the whole
// records are taken and the short one is dropped without a message.
//
// Both readers read at most kReadLimit bytes; a larger file is refused
// unread (message 5), so the count refusal is never met from a file. What
// they take of the records differs:
// - the car manager of a drive takes every one: as many start positions
//   as the file holds;
// - the plan editor takes records until it holds the nine it places; the
//   records after are not read, without a message, and the file counts as
//   read in part (a save asks before writing over it).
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
  // The positions the plan editor places and holds.
  static constexpr std::size_t kPlacedRecords = 9;
  // Far more start positions than a trainer steps through before a drive.
  static constexpr std::size_t kMaxRecords = 1000;
  // Up to a record short of one more than kMaxRecords, so that a last
  // record cut short is a cut, not a file too large.
  static constexpr std::size_t kReadLimit = (kMaxRecords + 1) * StartRecord::kSize - 1;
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
