#pragma once
// The street network's parts as they lie in its file, and the one check
// of what a reader may take from them: every reader of the network (the
// scene model's, the plan editor's) refuses what this refuses.
#include <cstdint>
#include <string>

namespace kvo1make {

constexpr int kNetworkSegmentBytes = 23;

struct NetworkBytes {
  float hdr[5] = {};  // scene size x, y and three further values
  std::int32_t l_st = 0, l_uref = 0, l_uzel = 0, l_stip = -1;
  std::string segs;    // l_st records of 23 bytes
  std::string refs;    // l_uref pairs of int16
  std::string nodes;   // l_uzel int16
  std::string firsts;  // l_st int16 chain heads, when l_stip >= 0
  std::string pool;    // l_stip + 1 pairs of int16 (link, code)
};

// The reason the network cannot be taken, empty when it is sound: header
// values, segment ends, lane counts, median kinds, end references,
// continuations, node lists and the attribute chains (their links must
// end inside the pool, without a cycle). The counts must already match
// the parts' sizes.
std::string checkNetwork(const NetworkBytes& n);

}  // namespace kvo1make
