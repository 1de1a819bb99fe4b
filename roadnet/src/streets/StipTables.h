#pragma once
// Module state of the street network: the attribute-code tables copied
// from the scene model, and the bounded walk over a code chain.
#include <cstdint>
#include <vector>

namespace zelvutils {

struct StipTables {
  std::vector<std::int16_t> t4st_v, stip_v, wtip_v;
  int l_st = -1, l_stip = -1;
  bool present = false;
};
StipTables& stipTables();

// Visits the chain from entry `first` in order; stops at a link of 0 or
// below, at an index outside 0..last, after last + 1 entries (a looping
// chain) or when visit answers true.
template <class Visit>
void walkChain(int first, int last, const std::int16_t* wtip, const std::int16_t* stip, Visit visit) {
  if (!wtip || !stip) return;
  int k = first;
  for (int steps = 0; k >= 0 && k <= last && steps <= last; ++steps) {
    if (visit(stip[k])) return;
    const int link = wtip[k];
    if (link <= 0) return;
    k = link;
  }
}

}  // namespace zelvutils
