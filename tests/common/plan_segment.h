#pragma once
// A street segment added to the plan editor's tables, as the drawing step
// adds one: the next index, its two ends set, the rest of the record left
// to the caller. Needs no test framework: the benchmarks and the fuzz
// targets use it too.
#include <manipulators/PlanTables.h>

namespace kvotest {

// The new segment's index.
inline int addSegment(planedit::PlanTables& t, float x1, float y1, float x2, float y2) {
  const int i = ++t.l_st;
  t.x1st[i] = x1;
  t.y1st[i] = y1;
  t.x2st[i] = x2;
  t.y2st[i] = y2;
  return i;
}

}  // namespace kvotest
