/*
 * Advances one car in small sub-steps as a single-track model with a grip limit. update hands the
 * frame to the inherited runFrame, which calls updatePhysics for each sub-step; that sums the
 * inherited forces, clips them to the grip, integrates speed, yaw and position, then runs the
 * springs and the engine speed. Once a roll starts, it replaces normal driving and the springs
 * until its last turn is done. skidVelocity carries the sideways slide of the last sub-step to
 * calcTurnSound.
 */
#include <vorncar/VornCarPhysicsOld5.h>

#include <vorncar/Units.h>
#include <vorncar/VornCarSound.h>

#include <kvo/rand15.h>

#include <algorithm>
#include <cmath>

#include "physics/PhysicsMath.h"

using vorn::physics::clampAbs;
using vorn::physics::kPi;

namespace {

// (2.5 pi)^2 and 2.5 pi: the steering wheel turns one and a quarter times
// each way.
constexpr double kFullLockSquared = 61.68502750680849;
constexpr double kFullLock = 7.853981633974483;
// Single-track model: wheel base 2.2 m, centre 1.62 m from the rear axle.
constexpr double kWheelBase = 2.2;
constexpr double kCentreFromRear = 1.62;

}  // namespace

// A skidVelocity of -1 means no skid, since calcTurnSound needs at least 0.03; placing and
// resetting the car restore it.
VornCarPhysicsOld5::VornCarPhysicsOld5() { skidVelocity = -1.0; }

void VornCarPhysicsOld5::setNewPositionAndInit(osg::Vec3f pos, osg::Quat rot) {
  skidVelocity = -1.0;
  VornCarPhysicsOldBase::setNewPositionAndInit(pos, rot);
}

void VornCarPhysicsOld5::reSetup() {
  VornCarPhysicsOldBase::reSetup();
  skidVelocity = -1.0;
}

void VornCarPhysicsOld5::update(double dt) { runFrame(dt, kSubStep); }

double VornCarPhysicsOld5::getGripLimit() const {
  const int t = parm.TukGetUcarTip();
  const int column = (t == 3 || t == 4) ? 0 : (t == 1 || t == 2 || t == 5 || t == 6) ? 1 : 2;
  static constexpr double kGrip[3][3] = {
      {0.95, 0.85, 0.75},  // dry
      {0.7, 0.6, 0.45},    // reduced
      {0.5, 0.4, 0.25},    // low
  };
  // Any other weather mode falls back to the dry row. There a t of 3 gives 0.95 * 60 = 57, the
  // bound updatePhysics puts on both accelerations.
  const int row = (weatherMode == 1 || weatherMode == 2) ? weatherMode : 0;
  return kGrip[row][column] * 6 * 10;
}

void VornCarPhysicsOld5::updatePhysics(double dt, double) {
  VornCarState* cs = carState.get();
  const osg::Vec3d fwd = rotation * osg::Vec3d(1, 0, 0);
  const osg::Vec3d left = rotation * osg::Vec3d(0, 1, 0);
  const osg::Vec3d up = rotation * osg::Vec3d(0, 0, 1);
  const double s = Units::_scaleFactor;

  // Must come before velocity is read below, so that a nearly standing car on the hand brake
  // starts this step from zero.
  if (std::fabs(cs->getSpeed()) < 1 && cs->getHandBrake() > 0) stop();

  const osg::Vec3d vel(velocity);
  double vL = (vel * fwd) * s;
  double vT = (vel * left) * s;

  // Front-wheel angle from the steering wheel and the profile.
  CarPhysicsProfile defaults;
  const CarPhysicsProfile& prof = profile ? *profile : defaults;
  maxWheelAngle = prof.WheelMaxAngle * kPi / 180;
  const double sigma = steeringWheelAngle;
  double delta;
  if (prof.QuadraticSteer) {
    delta = maxWheelAngle / kFullLockSquared * 0.75 * sigma * std::fabs(sigma);
  } else {
    const double luft = prof.SteerLuft * kPi / 180;
    // Subtracting the free play lets the angle grow from zero at its edge without a jump: with 10
    // degrees of play, a wheel at 15 counts as 5 of the 450 degrees of full lock.
    const double turned = sigma > luft ? sigma - luft : sigma < -luft ? sigma + luft : 0.0;
    delta = turned * maxWheelAngle / kFullLock;
  }
  wheelAngle = delta;

  const osg::Vec3f local(static_cast<float>(vL), static_cast<float>(vT), 0.f);
  const osg::Vec3f traction = getTractionForce(local);
  const osg::Vec3f hand = getHandBrakeForce(local);
  const osg::Vec3f brake = getBrakeForce(local);
  const osg::Vec3f friction = getFrictionForce(local);
  double aLong = (double(traction.x()) + hand.x() + brake.x() + friction.x() + crashForce.x()) / mass;
  // Drives vT towards the sideways speed the steering asks for at the centre. With vL 10 and delta
  // 0.1 that is 0.736, so from vT 0 the demand is 736, which the grip clamp then cuts down.
  double aLat = (vL * delta * kCentreFromRear / kWheelBase - vT) * 1000;

  if (lurchDirection != 0 && std::fabs(cs->getSpeed()) < 0.1) {
    vL += 2 * lurchDirection;
    if (lurchDirection < 0) aLong = -aLong;
  }

  const double grip = getGripLimit();
  // Judged before the clamp below, after which aLat could no longer exceed the grip.
  skidVelocity = std::fabs(aLat) > grip ? std::fabs(vT) : -1.0;
  aLong = clampAbs(aLong, grip);
  aLat = clampAbs(aLat, grip);
  double aYaw = clampAbs((vL * delta / kWheelBase - angularVelocity.z()) * 1000, grip / 2);

  // Impact of the last collision.
  const double dvx = crashForce.x() * dt / mass;
  const double dvy = crashForce.y() * dt / mass;
  position += osg::Vec3f((fwd * dvx + left * dvy) * dt);
  angularVelocity.z() +=
      (crashPoint.x() * crashForce.y() - crashPoint.y() * crashForce.x()) * dt / inertia / 10;

  // Runs before wheelHeights, lateralForce and terrainHold are read below, so whatever the
  // callback writes to them counts in this same step.
  if (collisionActive && checkGroundCallback.valid()) (*checkGroundCallback)(this, dt);

  aLong += lateralForce.x() / mass;
  aLat += lateralForce.y() / mass;
  aYaw = clampAbs(aYaw + lateralTorque / 2500, grip / 2);

  // A fast sideways slide with two wheels on raised ground rolls the car.
  int raised = 0;
  for (int i = 0; i < 4; ++i)
    if (wheelHeights[i] > 0.05) ++raised;
  if (std::fabs(vT) > 15 && raised >= 2 && !flipping) {
    flipping = true;
    flipAngle = 0.0;
    flipRate = lateralForce.y() >= 0 ? 5.0 : -5.0;
    flipTurns = kvo::rand15() % 2;
    position.z() += 0.5f;
  }

  if (!terrainHold && !flipping) {
    vL += aLong * dt;
    vT += aLat * dt;
    angularVelocity.z() += aYaw * dt;
    rotation = rotation * osg::Quat(angularVelocity.z() * dt, up);
    vL /= s;
    vT /= s;
    osg::Vec3d v = fwd * vL + left * vT;
    double speed = vL < 0 ? -v.length() : v.length();
    const double real = std::fabs(speed) * Units::_speedFactor;
    if (real > carMaxSpeed) {
      v *= carMaxSpeed / real;
      speed = vL < 0 ? -v.length() : v.length();
    }
    velocity = osg::Vec3f(v);
    cs->setSpeed(speed);
    const double kmh = std::fabs(speed) * Units::_speedFactor * 3.6;
    // The picture moves faster than the car above 60 km/h.
    const double gain = kmh > 60 ? 1 + (kmh - 60) / 100 : 1.0;
    // At 80 km/h the gain is 1.2. It goes into the position alone; velocity and the stored speed
    // stay without it.
    position += osg::Vec3f(v * (dt * gain));
    wheelAxisAngle += vL * dt / wheelRadius;
  }

  if (flipping) {
    osg::Vec3d d(velocity.x(), velocity.y(), 0);
    const double dl = d.length();
    if (dl > 0) d /= dl;
    double speed = cs->getSpeed();
    speed -= speed * dt * std::fabs(flipRate) / (2 * kPi);
    cs->setSpeed(speed);
    position += osg::Vec3f(d * (speed * dt));
    const double end = flipTurns == 0 ? 2 * kPi : 4 * kPi;
    const double slow = flipTurns == 0 ? 1.5 * kPi : 3.5 * kPi;
    if (std::fabs(flipAngle) >= end) {
      velocity = osg::Vec3f();
      flipping = false;
    } else {
      // Slower over the last quarter turn, as the car comes down.
      const double a = std::fabs(flipAngle);
      // For a single turn the slow stretch is 1 rad either side of 1.5 pi, from 3.71 to 5.71 rad,
      // where a rate of 5 drops to 1.
      const double r = (a > slow - 1 && a < slow + 1) ? 0.2 * flipRate : flipRate;
      rotation = rotation * osg::Quat(r * dt, fwd);
      flipAngle += r * dt;
    }
  }

  if (!flipping) updateSprings(aLong, aLat, dt);
  calculateRpm(cs->getThrottle(), vL, dt, mass * aLong);
  if (collisionActive && checkCollisionCallback.valid()) (*checkCollisionCallback)(this, dt);
}

void VornCarPhysicsOld5::updateSprings(double aLong, double aLat, double dt) {
  if (!(dt > 0.0)) return;
  const double coef = profile ? profile->CarAccelerationTurnCoef : 1.0;
  const double k = parm.isVodez() ? 6.0 : 0.75;
  const double g = k * mass * aLong / (frontWheelDist + rearWheelDist) * coef;
  const SpringLoads s = springLoads(g, aLat, coef);
  advanceJolt(dt);
  const double gu = 9.8 / Units::_scaleFactor;
  osg::Vec3d torque(0.5 * lateralForce.y(), 0, 0);
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double l = wheelHeights[i] - getWheelRealHeight(i);
    double fi = clampAbs(s.force[i], 2000 * gu);
    if (joltActive && i < 2) fi -= joltForce();
    // Damping on the change of l plus stiffness on l itself: with dt 0.01, a change of 0.001 adds
    // 8000 and an l of 0.01 adds 6000. The clamp bounds the sum.
    fi = clampAbs((l - springLengths[i]) / dt * 80000 + l * 600000 + fi, 10000 * gu);
    springLengths[i] = l;
    sum += fi;
    torque += osg::Vec3d(s.ys[i] * fi, -s.xs[i] * fi, 0);
  }
  const osg::Vec3d alpha = torque / 5000.0;
  angularVelocity.x() += dt * alpha.x();
  angularVelocity.y() += dt * alpha.y();
  // Under terrainHold the spring lengths and angular velocity still advance, but the pose stays
  // put.
  if (terrainHold) return;
  const osg::Vec3d w(angularVelocity.x(), angularVelocity.y(), 0);
  const double wl = w.length();
  if (wl > 0) {
    const double angle = dt * wl + 0.5 * dt * (dt * alpha.length());
    // w is in car axes, so rotation turns it into world axes before the new turn is appended.
    rotation = rotation * osg::Quat(angle, rotation * (w / wl));
  }
  const osg::Vec3d up = rotation * osg::Vec3d(0, 0, 1);
  verticalSpeed += dt * sum / 2000;
  position += osg::Vec3f(up * (verticalSpeed * dt));
}

void VornCarPhysicsOld5::calcTurnSound() {
  if (!carState.valid() || !carState->hasSound()) return;
  VornCarSound* sound = carState->getSound();
  if (!blocked && skidVelocity >= 0.03) {
    sound->playSoundState(weatherMode == WEATHER_DRY ? "turn" : "turnStill", 1.0, true);
  } else {
    sound->stopSoundState("turn");
    sound->stopSoundState("turnStill");
  }
}
