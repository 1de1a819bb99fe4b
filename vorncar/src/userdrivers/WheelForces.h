#pragma once
// The arithmetic of the consumer wheel driver, apart from its devices:
// the wheel's centring force and resistance, the gate of its jolts, the
// hand-brake lever's ratchet and force, and the moves of the cabin head.
#include <osg/Quat>
#include <osg/Vec3f>

#include <algorithm>
#include <cmath>

namespace wheelforces {

constexpr int kFullForce = 10000;
constexpr int kResistance = 4000;
constexpr int kLooseResistance = 100;
constexpr int kBumpResistance = 1000;
constexpr int kBumpMagnitude = 5000;
constexpr double kBumpSeconds = 0.3;
// Lever travel below this is its rest position.
constexpr int kLeverRest = 5000;
constexpr int kLeverTop = 65536 - kLeverRest;
constexpr double kAxisRange = 65536.0;

// Free play in steering units: degrees of free play over half of a
// 900-degree wheel.
inline double freePlay(double swLuftDegrees) { return swLuftDegrees / 450.0; }

// Pulls the wheel back to the centre with the cube of the turn beyond the
// free play. The cube grows past any integer far out, so it is limited
// while still a double.
inline int centringForce(double steering, double play) {
  if (!(steering != 0.0)) return 0;  // also NaN
  const double r = steering / play;
  const double f = std::clamp(-kFullForce * r * r * r, double(-kFullForce), double(kFullForce));
  return std::isnan(f) ? 0 : static_cast<int>(f);
}

// Friction of the wheel: firm inside the free play, almost none beyond it,
// none while the car skids.
inline int resistance(double steering, double play, double skidVelocity) {
  if (skidVelocity > 0.0) return 0;
  return std::fabs(steering) >= play ? kLooseResistance : kResistance;
}

struct WheelForce {
  int centring = 0;
  int resistance = 0;
};

// The forces of one frame. A running jolt holds the wheel loose for its
// 0.3 s and then ends (bumpActive goes false).
inline WheelForce frameForce(double steering, double play, double skidVelocity, bool& bumpActive,
                             double bumpAgeSeconds) {
  WheelForce f{centringForce(steering, play), resistance(steering, play, skidVelocity)};
  if (bumpActive) {
    if (bumpAgeSeconds > kBumpSeconds) {
      bumpActive = false;
    } else {
      f.centring = 0;
      f.resistance = kBumpResistance;
    }
  }
  return f;
}

// Whether a jolt asked for is felt at all: force feedback on in the car
// settings, a known side and a real change.
inline bool bumpWanted(bool forceFeedbackOn, int side, double from, double to) {
  return forceFeedbackOn && (side == 0 || side == 1) && std::fabs(from - to) > 0.05;
}

// The wheel's own jolts come one at a time: a jolt asked for while one
// runs is dropped. True when it starts.
inline bool startBump(bool& active) {
  if (active) return false;
  active = true;
  return true;
}

inline int bumpMagnitude(int side) { return side == 0 ? kBumpMagnitude : -kBumpMagnitude; }

// The outside force-feedback service counts the sides the other way round.
inline int delegatedSide(int side) { return side == 0 ? 1 : 0; }

// The lever's hand brake after a lever value v (raw, 0..65536): unknown
// until the lever reaches an end; then it only rises while button 1 is
// released and only falls while it is held.
inline double leverHandBrake(double handBrake, int v, bool button1Held) {
  const double pulled = (v - kLeverRest) / kAxisRange;
  if (handBrake < 0.0) return (v < kLeverRest || v > kLeverTop) ? 0.0 : handBrake;
  if (v > kLeverRest && !button1Held) return std::max(handBrake, pulled);
  if (button1Held) return std::min(handBrake, std::max(0.0, pulled));
  return handBrake;
}

// The force on the lever: it pushes back, and holds it once the hand brake
// is near full unless the release button is held.
inline int leverForce(int notch, int notchCount, bool button1Held) {
  const int h = std::max(notch, 0);
  return h >= notchCount - 3 && !button1Held ? -kFullForce : kFullForce;
}

// The cabin view's head relative to its rest position.
struct Head {
  osg::Vec3f position;
  double turn = 0.0;  // about the car's up axis
  double tilt = 0.0;
  bool recentring = false;
};

constexpr int kTurnLeftFlag = 16;
constexpr int kTurnRightFlag = 1;

namespace detail {
inline double toward0(double v, double step) {
  if (std::fabs(v) <= step) return 0.0;
  return v > 0 ? v - step : v + step;
}
}  // namespace detail

// One frame of head movement: the hat moves it along its turn or tilts
// it, the turn buttons turn it, and re-centring takes it back to rest.
inline void moveHead(Head& h, int hat, int turnFlags, double dt) {
  const double a = 0.1 * dt;
  const double b = 0.2 * dt;
  if (hat != -1) {
    h.recentring = false;
    const osg::Vec3f step = osg::Quat(h.turn, osg::Vec3d(0, 0, 1)) * osg::Vec3f(static_cast<float>(a), 0, 0);
    if (hat == 0) h.position += step;
    if (hat == 18000) h.position -= step;
    if (hat == 9000) h.tilt -= b;
    if (hat == 27000) h.tilt += b;
    if (h.position.x() < 0) h.position.x() = 0;
    if (h.tilt > 0) h.tilt = 0;
  }
  if (turnFlags & kTurnLeftFlag) {
    h.recentring = false;
    h.turn += b;
  }
  if (turnFlags & kTurnRightFlag) {
    h.recentring = false;
    h.turn -= b;
  }
  if (h.recentring) {
    const double back = 0.5 * dt;
    const double len = h.position.length();
    if (len <= back)
      h.position = osg::Vec3f();
    else
      h.position -= h.position * static_cast<float>(back / len);
    h.turn = detail::toward0(h.turn, 0.4 * dt);
    h.tilt = detail::toward0(h.tilt, 0.4 * dt);
  }
}

}  // namespace wheelforces
