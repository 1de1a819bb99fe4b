#pragma once
// A segment's attribute chain walked in order. A walk is bounded by the
// pool's size, so a chain that a damaged file left cyclic still ends.
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanTables.h>

namespace planedit {
namespace chain {

inline bool validSeg(const PlanTables& t, int seg) { return seg >= 1 && seg <= t.l_st && seg <= kMaxSegments; }

// Calls visit(entry) for each entry of seg's chain in order; stops when
// visit answers false.
template <class Visit>
void walk(const PlanTables& t, int seg, Visit visit) {
  if (!validSeg(t, seg)) return;
  int k = t.t4st[seg];
  for (int steps = 0; k >= 0 && k < kCodeEntries && steps < kCodeEntries; ++steps) {
    if (!visit(k)) return;
    const int next = t.wtip[k];
    if (next <= 0) return;
    k = next;
  }
}

}  // namespace chain
}  // namespace planedit
