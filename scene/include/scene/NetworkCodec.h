#pragma once
// "Scene000.kvo1", the street network: the tag kSceneFileTag, five float32
// header values (scene size x, y and three further values), the counts
// l_st, l_uref, l_uzel (int32), then l_st segment records of 23 bytes
// (float32 x1, y1, x2, y2; 8-bit lanes, signed t2, t3; int16 c1, c2), l_uref node
// references (int16 first and last position in the node list), l_uzel
// node-list entries (int16 segment numbers), and the optional attribute
// part: the last code index l_stip (int32; missing, or below 0, for none)
// and, when l_stip >= 0, l_st chain heads (int16) and l_stip + 1 pool
// entries (int16 link, int16 code). Bytes after the last part are not read.
//
// parse refuses with message
//   5    a head shorter than its 36 bytes, or a segment, node-reference or
//        node-list part shorter than its count announces: a network is
//        taken only with all its segments and the lists that join them,
//        so a file cut before its codes is refused whole;
//   7    no tag of the scene's files; no segment, or more than the reader
//        holds (no detail); more node references than segment ends or the
//        reader holds (" (node reference count out of range)"), a node list
//        or a code pool longer than the reader holds (" (node list length
//        out of range)", " (code count out of range)"); a network that
//        checkNetwork refuses (" (" its reason ")");
//   112  the tag of another scene file.
// A file cut inside its attribute part (the chain heads or the pool) is cut
// (TaggedFile.h), with message 5: the answer holds the network without
// codes. The plan editor takes it so, read in part; the scene model does
// not read it (message 5, result 1), as a file cut earlier.
// A network that parses is one every reader takes whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>
#include <scene/NetworkCheck.h>

namespace kvo1make {

struct NetworkSegment {
  static constexpr std::size_t kSize = kNetworkSegmentBytes;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t lanes = 1;  // per direction
  std::int8_t t2 = 0;      // 0..3 centre line; -k median of kind k
  std::uint8_t t3 = 0;     // class
  std::int16_t c1 = 0, c2 = 0;  // 0 free end, -j segment j, r > 0 node reference r
  bool operator==(const NetworkSegment& o) const;
};

struct NetworkNodeRef {
  std::int16_t first = 0, last = 0;  // positions in the node list, from 1
  bool operator==(const NetworkNodeRef& o) const { return first == o.first && last == o.last; }
};

struct NetworkCode {
  std::int16_t link = 0, code = 0;  // link: next entry, or <= 0 at a chain's end
  bool operator==(const NetworkCode& o) const { return link == o.link && code == o.code; }
};

struct NetworkFile {
  static constexpr std::size_t kHeadSize = 36;
  float hdr[5] = {};
  std::vector<NetworkSegment> segments;  // segment i is segments[i - 1]
  std::vector<NetworkNodeRef> refs;      // reference k is refs[k - 1]
  std::vector<std::int16_t> nodes;       // entry k is nodes[k - 1]
  // Whether the file holds the code count: a file may end after the node
  // list. With codes, one chain head per segment (-1 for none).
  bool codeCount = true;
  std::vector<std::int16_t> firsts;
  std::vector<NetworkCode> pool;
  bool operator==(const NetworkFile& o) const;
};

// The most a reader holds. The simulator's model takes what int16 lists
// can address; the editor its fixed tables.
struct NetworkLimits {
  int segments, refs, nodes, codes;  // codes: pool entries
};
constexpr NetworkLimits kSceneNetworkLimits{16000, 32000, 32767, 32767};

// The longest file a reader with these limits takes: later bytes are
// never read.
std::size_t networkFileBytes(const NetworkLimits& limits);

Parsed<NetworkFile> parseNetworkFile(std::string_view bytes, const NetworkLimits& limits);
// The tag and the five header values alone, for a reader that needs only
// the scene's size before the network is read: 5 for fewer than those 24
// bytes, 7 and 112 for the tag as parseNetworkFile; the rest of the file
// is left to that parse.
struct NetworkHead {
  static constexpr std::size_t kSize = 24;
  float hdr[5] = {};
};
Parsed<NetworkHead> parseNetworkHead(std::string_view bytes);
// The parts as they stand: the code count only when codeCount, the chain
// heads and the pool only when the pool has entries.
std::string encodeNetworkFile(const NetworkFile& file);

}  // namespace kvo1make
