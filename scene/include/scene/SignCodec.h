#pragma once
// "Scene000.kvo4", the signs on their posts: the tag kSignFileTag, three
// last indices (int32: posts, sign-type pairs, list entries), the pairs
// (int8 group, int8 number), per segment of the network it was saved with
// the first and last list entry of its signs (int16 each, first > last for
// none), the list entries (int16: a post's index), the 32-byte post
// records, and optionally the overhead part: its last index (int32) and
// its 20-byte beam records. A file of no bytes holds no signs.
//
// parse refuses with message
//   30   a head of fewer than 16 bytes, or bytes that do not fit a network
//        of `segments` segments, or counts beyond the editor's tables
//        (" (what did not fit)", SceneFileFit.h);
//   7    no tag of the scene's files;
//   112  the tag of another scene file.
// A file cut short is cut (TaggedFile.h), with message 30: the lists
// (pairs, per-segment lists, list entries) are taken whole or not at all,
// then the whole posts before the cut, then, when the cut lies in the
// overhead part, the whole beams before it. A file cut inside its lists
// gives no post.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

struct SignFileHead {
  static constexpr std::size_t kSize = 16;
  std::int32_t lastPost = -1, lastPair = -1, lastRef = -1;
};

struct SignTypePair {
  std::int8_t group = 0, number = 0;
  bool operator==(const SignTypePair& o) const { return group == o.group && number == o.number; }
};

// The list entries of one segment's signs: first..last, empty when first
// is past last.
struct SignRange {
  std::int16_t first = 1, last = 0;
  bool operator==(const SignRange& o) const { return first == o.first && last == o.last; }
};

// A post with up to three plates (group g, number n each), or a suspended
// sign (g1 20, its kind in n1) hanging from the beam of its number. Byte
// 30 is written 0 and not read.
struct SignPostRecord {
  static constexpr std::size_t kSize = 32;
  static constexpr std::int8_t kDeleted = 13;  // in end
  float x = 0, y = 0, z = 0, a = 0;
  std::int32_t segment = 0;
  std::int8_t count = 0;  // plates on the post
  std::int8_t g1 = 0, n1 = 0, g2 = 0, n2 = 0, g3 = 0, n3 = 0;
  std::int8_t end = 0;    // of its segment: 1 start, 2 end, 0 not placed
  std::int8_t place = 0;  // placement kind
  std::int16_t number = 0;
  bool operator==(const SignPostRecord& o) const;
};

// A beam over the road that suspended signs hang from. Bytes 2..3 are
// written 0 and not read.
struct SignBeamRecord {
  static constexpr std::size_t kSize = 20;
  static constexpr std::int16_t kDeleted = 32000;  // in number
  std::int16_t number = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const SignBeamRecord& o) const;
};

struct SignFile {
  std::vector<SignTypePair> pairs;
  std::vector<SignRange> ranges;  // one a segment, segment i at i - 1
  std::vector<std::int16_t> refs;
  std::vector<SignPostRecord> posts;
  bool beamPart = true;  // false: the file ends after the posts
  std::vector<SignBeamRecord> beams;
  bool operator==(const SignFile& o) const;
};

Parsed<SignFile> parseSignFile(std::string_view bytes, int segments);
// The head alone, to size tables before the network is read: refused as
// parse refuses a head, and with message 30 for a count below -1 or beyond
// the editor's tables. The counts of a file cut short are its head's.
Parsed<SignFileHead> parseSignFileHead(std::string_view bytes);
// Why the head's counts are none the editor writes ("count below -1",
// "count beyond its table"), or nullptr.
const char* signCountsMisfit(std::int32_t lastPost, std::int32_t lastPair, std::int32_t lastRef);

// The counts of the head follow the parts; the beam part is written only
// when beamPart is set.
std::string encodeSignFile(const SignFile& file);
std::string encodeSignFileHead(const SignFileHead& head);

}  // namespace kvo1make
