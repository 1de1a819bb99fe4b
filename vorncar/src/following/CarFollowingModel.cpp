#include <vorncar/CarFollowingModel.h>
#include <vorncar/Units.h>

#include <algorithm>
#include <cmath>

namespace {
// Longer steps are taken as this long: a stalled frame must not fling the
// speed far past what the terms meant.
const double kMaxStep = 0.5;
}  // namespace

CarFollowingModel::CarFollowingModel() = default;

CarFollowingModel::CarFollowingModel(double maxAcceleration, double comfortableDeceleration, double timeHeadway,
                                     double minimumGap, double spareValue, double deltaValue)
    : aMax(maxAcceleration),
      b(comfortableDeceleration),
      T(timeHeadway),
      s0(minimumGap),
      spare(spareValue),
      delta(deltaValue) {}

void CarFollowingModel::resetAcceleration() {
  a = aMax;
  stopping = false;
}

void CarFollowingModel::applyFreeRoad(double desiredSpeed) {
  vd = desiredSpeed * Units::_scaleFactor;
  // A desired speed of 0 (or less, or not a number) means stand still; the
  // term itself would be infinite.
  if (!(vd > 0)) {
    vd = 0;
    stopping = true;
    return;
  }
  const double term = aMax * std::pow(v / vd, delta);
  if (!std::isfinite(term)) {
    stopping = true;
    return;
  }
  a -= term;
}

void CarFollowingModel::applyObstacle(double gap, double obstacleSpeed) {
  const double vl = obstacleSpeed * Units::_scaleFactor;
  const double s = gap * Units::_scaleFactor;
  // At a gap of 0 or less the braking term is unbounded: stop instead of
  // carrying an infinity or NaN into the speed.
  if (!(s > 0)) {
    stopping = true;
    return;
  }
  // The interaction exponent stays 2 whatever delta is.
  const double sStar = s0 + v * T + v * (v - vl) / (2.0 * std::sqrt(aMax * b));
  const double ratio = sStar / s;
  const double term = aMax * ratio * ratio;
  if (!std::isfinite(term)) {
    stopping = true;
    return;
  }
  a -= term;
}

void CarFollowingModel::integrate(double dt) {
  // A step of 0, below 0 or not a number changes nothing.
  if (!(dt > 0)) return;
  dt = std::min(dt, kMaxStep);
  const double old = v;
  if (stopping) {
    v = 0;
  } else {
    const double next = v + a * dt;
    v = next > 0 ? next : 0.0;
  }
  a = (v - old) / dt;
}

double CarFollowingModel::getSpeed() const { return v / Units::_scaleFactor; }

double CarFollowingModel::getAcceleration() const { return a / Units::_scaleFactor; }

void CarFollowingModel::setSpeed(double unitsPerSecond) {
  const double s = unitsPerSecond * Units::_scaleFactor;
  v = s > 0 && std::isfinite(s) ? s : 0.0;
}
