// The demo town, in metres: x from -600 to 600, y from -400 to 400.
//
//   y=400  +-------+-------+-------+-------+      T junctions on the rim,
//          |       |       |       | <==>   )     four-way junctions on the
//   y=0    +=======+=======+=======+=======+      avenue, bends at the corners
//          |       |       |       |       |      and on the east side, one
//   y=-400 +---+---+-------+-------+-------+      dead end from the south rim.
//              |
//              o (dead end)
//
// The avenue (y = 0) has two lanes each way, a central partition with lawn
// and tram tracks; the other streets one lane each way with a dashed
// centre line. The exercise's route 1 runs east along the avenue to
// x = 300, north to the rim and east along it. The north rim is a main
// street (class 64): no lamps along it, and the landscape rises beyond it. The avenue stays an ordinary
// street, since its lamps carry the tram's span wires. Inside the block
// north-east of the avenue, a pair of one-way streets (class 100) with free
// ends stands apart from the network; it comes last so the streets'
// numbers stay.
#include "SceneGen.h"

namespace scenegen {

Network town() {
  Network net;
  net.sx = 700;
  net.sy = 500;
  net.f3 = 0;
  net.zb = 0.12f;
  net.f5 = 0.15f;

  constexpr int kDashed = 3;
  constexpr int kLawnPartition = -5;  // partition kind 5: 6 m of lawn between curbs
  constexpr std::int16_t kTramRoute1 = 2001;
  constexpr std::int16_t kRoute1 = 1001;  // the exercise's route, along the avenue

  const float xs[] = {-600, -300, 0, 300, 600};
  // The avenue.
  for (int i = 0; i + 1 < 5; ++i) {
    const int s = net.add(xs[i], 0, xs[i + 1], 0, 2, kLawnPartition);
    net.code(s, kTramRoute1);
    if (i < 3) net.code(s, kRoute1);
  }
  // North rim.
  constexpr int kMainStreet = 64;
  for (int i = 0; i + 1 < 5; ++i) {
    const int s = net.add(xs[i], 400, xs[i + 1], 400, 1, kDashed, kMainStreet);
    if (i == 3) net.code(s, kRoute1);
  }
  // South rim, with the dead-end street's T junction at x = -450.
  const float south[] = {-600, -450, -300, 0, 300, 600};
  for (int i = 0; i + 1 < 6; ++i) net.add(south[i], -400, south[i + 1], -400, 1, kDashed);
  // West side and the cross streets, with lawns: fences on the west side,
  // fences and trees south of the avenue, trees north of it.
  constexpr int kFences = 2, kTrees = 3, kFencesAndTrees = 4;
  for (int i = 0; i < 4; ++i) {
    net.add(xs[i], -400, xs[i], 0, 1, kDashed, i == 0 ? kFences : kFencesAndTrees);
    const int north = net.add(xs[i], 0, xs[i], 400, 1, kDashed, i == 0 ? kFences : kTrees);
    if (i == 3) net.code(north, kRoute1);
  }
  // East side: straight to the avenue, then bent outwards and back.
  net.add(600, -400, 600, 0, 1, kDashed);
  net.add(600, 0, 620, 200, 1, kDashed);
  net.add(620, 200, 600, 400, 1, kDashed);
  // The dead end.
  net.add(-450, -400, -450, -250, 1, kDashed);
  // The one-way pair: eastwards at y = 190, westwards at y = 210.
  net.addOneWayPair(380, 200, 520, 200, 20);
  net.link();
  return net;
}

}  // namespace scenegen
