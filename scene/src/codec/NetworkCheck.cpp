// The checks every reader of the street network makes before it takes one.
#include <scene/NetworkCheck.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <kvo/bytes.h>
#include <scene/SceneSizeCodec.h>

namespace kvo1make {

namespace {

constexpr int kSegmentBytes = kNetworkSegmentBytes;
constexpr int kMaxPartitionKind = 8;   // the partition tables hold kinds 0..8
constexpr int kMaxLanes = 4;           // lanes per direction

// Pool links: every list must end (a link <= 0) within the pool.
bool poolListsEnd(const NetworkBytes& n) {
  const int count = n.l_stip + 1;
  // 0 unknown, 1 on the current walk, 2 known to end
  std::vector<std::uint8_t> state(count, 0);
  std::vector<int> path;
  kvo::ByteReader firsts(n.firsts), pool(n.pool);
  for (int i = 0; i < n.l_st; ++i) {
    int k = firsts.i16At(2 * i);
    if (k < 0) continue;
    path.clear();
    // Entry 0 may start a list, but as a link 0 ends one, so it counts only while path is empty:
    // first 0, then link 3, then link 0 visits entries 0 and 3 and stops.
    while (k > 0 || (k == 0 && path.empty())) {
      if (k >= count) return false;
      // A walk that joins a list already followed to its end can stop, so an entry goes into path
      // at most once over all the walks.
      if (state[k] == 2) break;
      if (state[k] == 1) return false;  // a cycle
      state[k] = 1;
      path.push_back(k);
      k = pool.i16At(4 * k);
    }
    if (k >= count) return false;
    for (int p : path) state[p] = 2;
  }
  return true;
}

}  // namespace

// Returns the first fault in words, or an empty string. The parts must already be as long as the
// counts say, since the reads at computed offsets are not tested for length here; takeParts sees
// to that for parseNetworkFile.
std::string checkNetwork(const NetworkBytes& n) {
  for (int i = 0; i < 5; ++i)
    if (!std::isfinite(n.hdr[i])) return "header value not finite";
  if (!usableSceneSize(n.hdr[0], n.hdr[1])) return "scene extent out of range";

  kvo::ByteReader segs(n.segs), refs(n.refs), nodes(n.nodes), firsts(n.firsts);
  for (int i = 0; i < n.l_st; ++i) {
    const std::size_t r = static_cast<std::size_t>(i) * kSegmentBytes;
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(segs.f32At(r + 4 * c))) return "segment end not finite";
    // Taken as signed, so a byte of 200 is -56 here and is refused as below 1.
    const int lanes = segs.i8At(r + 16);
    if (lanes < 1 || lanes > kMaxLanes) return "lane count out of range";
    const int t2 = segs.i8At(r + 17);
    if (t2 < -kMaxPartitionKind) return "unknown partition kind";
    for (int e = 0; e < 2; ++e) {
      // Above 0 this is a node reference, below 0 the segment with the number -c, both counted
      // from 1. Index i = 4 is segment 5, so -5 there would continue into itself and is refused.
      const int c = segs.i16At(r + 19 + 2 * e);
      if (c > n.l_uref) return "node reference out of range";
      if (c < 0 && (-c > n.l_st || -c == i + 1)) return "continuation out of range";
    }
  }
  // The two values count from 1: 4 and 3 pass as an empty list, 5 and 3 do not.
  for (int k = 0; k < n.l_uref; ++k) {
    const int b = refs.i16At(4 * k);
    const int e = refs.i16At(4 * k + 2);
    // An empty list is b = e + 1.
    if (b < 1 || e < 0 || e > n.l_uzel || e < b - 1) return "node list range out of range";
  }
  for (int k = 0; k < n.l_uzel; ++k) {
    const int s = nodes.i16At(2 * k);
    if (s < 1 || s > n.l_st) return "node list entry out of range";
  }
  if (n.l_stip >= 0) {
    for (int i = 0; i < n.l_st; ++i) {
      const int k = firsts.i16At(2 * i);
      if (k < -1 || k > n.l_stip) return "first code index out of range";
    }
    if (!poolListsEnd(n)) return "code list link out of range or cyclic";
  }
  return "";
}

}  // namespace kvo1make
