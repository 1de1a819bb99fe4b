// The junctions the tests share.
#include <cmath>

#include "SceneGen.h"

namespace scenegen {

Network fourArms(int lanes) {
  Network net;
  net.add(0, 0, 100, 0, lanes);
  net.add(0, 0, 0, 100, lanes);
  net.add(0, 0, -100, 0, lanes);
  net.add(0, 0, 0, -100, lanes);
  net.link();
  return net;
}

Network threeArms(int lanes) {
  Network net;
  net.add(0, 0, 100, 0, lanes);
  net.add(0, 0, 0, 100, lanes);
  net.add(0, 0, -100, 0, lanes);
  net.link();
  return net;
}

Network crossing(int lanes) {
  Network net;
  net.add(-100, 0, 0, 0, lanes);
  net.add(0, 0, 100, 0, lanes);
  net.add(0, -100, 0, 0, lanes);
  net.add(0, 0, 0, 100, lanes);
  net.link();
  return net;
}

Network teeCrossing(int lanes) {
  Network net;
  net.add(-100, 0, 0, 0, lanes);
  net.add(0, 0, 100, 0, lanes);
  net.add(0, -100, 0, 0, lanes);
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
