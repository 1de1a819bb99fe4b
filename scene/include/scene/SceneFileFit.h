#pragma once
// The sign file (".kvo4") and the street-name file (".kvo5") lay out parts
// of their content per segment of the street network they were saved with,
// without saying how many segments that was: read with another network's
// count, every later field is shifted and read as something else. These
// checks say whether a file's bytes fit a network of a given count, and
// hold the most either file may hold, which is what the editor's tables
// hold: every reader, the editor's and the simulator's, refuses the same
// files.
#include <string>
#include <string_view>

namespace kvo1make {

// The editor's tables: the largest last index each count of the two files
// may give.
constexpr int kMaxSignIndex = 1501;         // signs, and overhead signs
constexpr int kMaxSignPairIndex = 2003;     // sign-type pairs
constexpr int kMaxSignRefIndex = 10001;     // entries of the sign lists
constexpr int kMaxStreetNameIndex = 999;    // street names
constexpr int kMaxStreetNameChar = 24999;   // their characters
constexpr int kMaxNamePlateIndex = 20001;   // plates, in each of the two tables

// Empty when the bytes of a sign file fit a network of `segments` segments;
// otherwise what does not fit, for the reader's message: a count below -1
// or beyond the tables, bytes after the file's last part, a segment's list reaching
// outside the list entries, an entry naming no sign, or a list holding a
// sign of another segment. Bytes too short for their counts are left to
// the codec's check of a file cut short.
std::string signFileMisfit(std::string_view bytes, int segments);

// The same for a street-name file: a count below -1 or beyond the tables, per-segment
// parts that are not those of `segments` segments (the second labels may
// be missing, or cut at a segment's boundary), or a segment showing a
// street the file does not hold.
std::string streetNameFileMisfit(std::string_view bytes, int segments);

}  // namespace kvo1make
