#pragma once
// What the plan editor's benchmarks draw on: m streets each way across a
// square town, kSpacing apart, each drawn as one two-lane segment from edge
// to edge (not yet cut where they cross).
#include <manipulators/PlanTables.h>

namespace planbench {

constexpr float kSpacing = 40;

inline planedit::PlanTables lattice(int m) {
  planedit::PlanTables t;
  const float far = kSpacing * (m - 1);
  for (int k = 0; k < m; ++k) {
    const float c = kSpacing * k;
    const float ends[2][4] = {{0, c, far, c}, {c, 0, c, far}};
    for (const float* e : ends) {
      const int i = ++t.l_st;
      t.x1st[i] = e[0];
      t.y1st[i] = e[1];
      t.x2st[i] = e[2];
      t.y2st[i] = e[3];
      t.t1st[i] = 2;
      t.t3st[i] = 1;
    }
  }
  return t;
}

}  // namespace planbench
