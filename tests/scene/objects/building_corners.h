#pragma once
// Corners of a building's plot ('z') or body ('b'), lengthways ('l') or
// widthways ('w') along the placement line (x1, y1)-(x2, y2), for a kind
// len x wid on stop plots 2 long and 1 wide: the rule the plan editor and
// the scene builder both draw by, each checked against these cases.
namespace cornertest {

struct Case {
  char cmod, tpov;
  float len, wid;
  double x1, y1, x2, y2;
  double c[8];
};

inline constexpr Case kShared[] = {
    {'z', 'l', 6, 4, 0, 0, 10, 0, {0, -3, 10, -3, 10, 3, 0, 3}},
    {'b', 'l', 6, 4, 0, 0, 10, 0, {2, -2, 8, -2, 8, 2, 2, 2}},
    {'z', 'w', 6, 8, 0, 0, 10, 0, {0, -5, 10, -5, 10, 5, 0, 5}},
    {'b', 'w', 6, 8, 0, 0, 10, 0, {1, -3, 9, -3, 9, 3, 1, 3}},
    {'z', 'l', 6, 4, 10, 0, 0, 0, {10, 3, 0, 3, 0, -3, 10, -3}},  // along -x: c1, c2 at +y
};

}  // namespace cornertest
