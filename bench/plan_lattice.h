#pragma once
// What the plan editor's benchmarks draw on: m streets each way across a
// square town, kSpacing (or the given spacing) apart, each drawn as one two-lane segment from edge
// to edge (not yet cut where they cross).
#include <manipulators/PlanTables.h>
#include "plan_segment.h"

namespace planbench {

constexpr float kSpacing = 40;

inline planedit::PlanTables lattice(int m, float spacing = kSpacing) {
  planedit::PlanTables t;
  const float far = spacing * (m - 1);
  for (int k = 0; k < m; ++k) {
    const float c = spacing * k;
    const float ends[2][4] = {{0, c, far, c}, {c, 0, c, far}};
    for (const float* e : ends) {
      const int i = kvotest::addSegment(t, e[0], e[1], e[2], e[3]);
      t.t1st[i] = 2;
      t.t3st[i] = 1;
    }
  }
  return t;
}

}  // namespace planbench
