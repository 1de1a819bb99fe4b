#pragma once
// The shapes the demo's generated sounds are made of: the project's noise,
// a sine tone and fades at both ends.
#include <cmath>
#include <cstdint>

#include <kvo/rand15.h>

namespace demo {

// -1..1 from the project's generator.
inline double noise() { return kvo::rand15() / 16383.5 - 1.0; }

// -1..1 from a generator of the sound's own: a sound made before the
// shared generator's turn leaves the numbers the others draw as they were.
class OwnNoise {
 public:
  explicit OwnNoise(std::uint32_t seed) : state_(seed) {}
  double operator()() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

inline double tone(double t, double hz) { return std::sin(2.0 * M_PI * hz * t); }

// Fades in and out over the first and last few milliseconds, so loops
// and one-shots do not click.
inline double edges(double t, double len, double fade = 0.01) {
  if (t < fade) return t / fade;
  if (len - t < fade) return (len - t) / fade;
  return 1.0;
}

}  // namespace demo
