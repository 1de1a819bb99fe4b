#pragma once
// A point or direction in the ground plane, with the little arithmetic the
// crossing and partition makers work their corners out with.
#include <cmath>

namespace kvo1make {

struct Pt {
  double x = 0, y = 0;
};
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(double k, Pt a) { return {k * a.x, k * a.y}; }
inline double lengthOf(Pt a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Pt middle(Pt a, Pt b) { return 0.5 * (a + b); }

}  // namespace kvo1make
