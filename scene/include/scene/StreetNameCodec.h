#pragma once
// "Scene000.kvo5", the street names and their plates: the tag
// kStreetNameFileTag, four last indices (int32: names, name characters,
// overhead plates, standing plates), then the end of each name in the
// characters (int16), the characters (Windows-1251), the two plate tables
// (32-byte records), each name's second name (int16), and per segment of
// the network it was saved with: the street it shows (int16), its first
// label, and optionally its second label (float32 f, a, x, y each). The
// second labels may end at any segment's boundary.
//
// parse refuses with message
//   41   fewer than the 20 bytes of the head, or bytes that do not fit a
//        network of `segments` segments, or counts beyond the editor's
//        tables (" (what did not fit)", SceneFileFit.h);
//   7    no tag of the scene's files;
//   112  the tag of another scene file.
// A file cut short is cut (TaggedFile.h), with message 41: the names
// (their ends and characters) are taken whole or not at all, then every
// later part's whole entries before the cut (plates, second names, the
// per-segment entries); the parts after the cut are empty. The second
// labels end at a segment's boundary: a file that ends inside one does not
// fit the network and is refused whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

// A record of either plate table. Overhead plates hold their direction
// byte in lead and their kind in mod; standing plates their kind in lead
// and 0 in mod, and no third number.
struct StreetNamePlate {
  static constexpr std::size_t kSize = 32;
  std::uint8_t lead = 0, mod = 0;
  std::int16_t segment = 0;
  float x = 0, y = 0, a = 0;
  std::uint8_t state = 1;
  std::uint8_t flags[7] = {0, 0, 0, 0, 0, 0, 0};
  std::int16_t nom = 0, nt[3] = {0, 0, 0};
  bool operator==(const StreetNamePlate& o) const;
};

// The one rule of the two plate tables: an overhead plate's record holds
// its direction byte in lead, its kind in mod and its third name number; a
// standing plate's its kind in lead, 0 in mod and no third number (0). The
// editors keep the three apart, as PlateKind.
struct PlateKind {
  std::uint8_t direction = 0;  // overhead plates only
  std::uint8_t kind = 0;
  std::int16_t third = -1;  // overhead plates only; -1 none
};
inline void setPlateKind(StreetNamePlate& r, bool overhead, const PlateKind& k) {
  r.lead = overhead ? k.direction : k.kind;
  r.mod = overhead ? k.kind : 0;
  r.nt[2] = overhead ? k.third : std::int16_t{0};
}
inline PlateKind plateKind(const StreetNamePlate& r, bool overhead) {
  return overhead ? PlateKind{r.lead, r.mod, r.nt[2]} : PlateKind{0, r.lead, -1};
}

struct StreetNameLabel {
  float f = -1, a = -1, x = -1, y = -1;
  bool operator==(const StreetNameLabel& o) const;
};

struct StreetNameFile {
  static constexpr std::size_t kHeadSize = 20;
  std::vector<std::int16_t> ends;  // last character of each name
  std::string chars;
  std::vector<StreetNamePlate> overhead, standing;
  std::vector<std::int16_t> second;           // one a name
  std::vector<std::int16_t> segmentStreet;    // one a segment, 1..n at i - 1
  std::vector<StreetNameLabel> firstLabels;   // one a segment
  std::vector<StreetNameLabel> secondLabels;  // none up to one a segment
  bool operator==(const StreetNameFile& o) const;
};

Parsed<StreetNameFile> parseStreetNameFile(std::string_view bytes, int segments);
// Every part as it stands; the writers leave out the plates they do not keep.
std::string encodeStreetNameFile(const StreetNameFile& file);

}  // namespace kvo1make
