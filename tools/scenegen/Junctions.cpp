// The junctions the tests share.
#include <cmath>

#include "SceneGen.h"

namespace scenegen {

namespace {

// The first n of the arms of 100 m leaving (0, 0) east, north, west and
// south.
Network armsFromCentre(int n, int lanes) {
  const float ends[4][2] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  Network net;
  for (int k = 0; k < n; ++k) net.add(0, 0, ends[k][0], ends[k][1], lanes);
  net.link();
  return net;
}

// The first n of: from the west to (0, 0), on east, from the south to
// (0, 0), on north.
Network throughStreets(int n, int lanes) {
  const float ends[4][4] = {{-100, 0, 0, 0}, {0, 0, 100, 0}, {0, -100, 0, 0}, {0, 0, 0, 100}};
  Network net;
  for (int k = 0; k < n; ++k) net.add(ends[k][0], ends[k][1], ends[k][2], ends[k][3], lanes);
  net.link();
  return net;
}

}  // namespace

Network fourArms(int lanes) { return armsFromCentre(4, lanes); }
Network threeArms(int lanes) { return armsFromCentre(3, lanes); }
Network crossing(int lanes) { return throughStreets(4, lanes); }
Network teeCrossing(int lanes) { return throughStreets(3, lanes); }

Network tramBend() {
  Network net;
  net.add(0, 0, 100, 0);
  net.add(100, 0, 100, 100);
  net.code(1, 2001);
  net.code(2, 2001);
  net.link();
  return net;
}

Network bend(double deg) {
  Network net;
  const double a = deg * M_PI / 180;
  net.add(0, 0, 100, 0);
  net.add(100, 0, static_cast<float>(100 + 100 * std::cos(a)), static_cast<float>(100 * std::sin(a)));
  net.link();
  return net;
}

Network roundabout(bool exits) {
  Network net;
  const float r = 20;
  net.add(-r, -r, r, -r, 1, 0, 90);
  net.add(r, -r, r, r, 1, 0, 90);
  net.add(r, r, -r, r, 1, 0, 90);
  net.add(-r, r, -r, -r, 1, 0, 90);
  if (exits) {
    net.add(r, -r, 3 * r, -3 * r);
    net.add(r, r, 3 * r, 3 * r);
    net.add(-r, r, -3 * r, 3 * r);
    net.add(-r, -r, -3 * r, -3 * r);
  }
  net.link();
  return net;
}

}  // namespace scenegen
