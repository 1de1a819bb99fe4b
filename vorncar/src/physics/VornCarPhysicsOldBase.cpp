/*
 * Shared behaviour of the car models: it splits a frame into sub-steps, turns pedals, lever and
 * ignition into car state, and derives engine speed, forces, spring tilt and sounds from that
 * state. The input methods store their results in carState, and the force methods read them back
 * when runFrame calls updatePhysics, so input has to arrive before the frame it should affect. The
 * gearbox rules can stall the engine and start a jolt, which the springs then play out. stop and
 * setSpeed change velocity together with the speed in carState, because both hold the motion.
 */
#include <vorncar/VornCarPhysicsOldBase.h>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarSound.h>

#include <kvo/files.h>
#include <kvo/paths.h>

#include <algorithm>
#include <cmath>

#include "physics/PhysicsMath.h"

using vorn::physics::clampAbs;
using vorn::physics::kPi;
using vorn::physics::kStepEpsilon;

namespace {

// Force of engine braking and of a stalling engine.
constexpr double kEngineBrake = -8000.0;
// Idle creep force of a manual gearbox with the clutch not fully pressed.
constexpr double kCreep = 3000.0;
// In seconds. joltForce swings twice a second, so this is one and a half swings and the force is
// back at zero when the jolt is cut off.
constexpr double kJoltLength = 0.75;

osg::Vec3f normalised(const osg::Vec3f& v) {
  // A zero vector stays zero instead of dividing by zero, so a standing car gets no brake, hand
  // brake or friction force.
  float len = v.length();
  return len > 0.f ? v / len : osg::Vec3f();
}

// A pedal's dead zone or free play; one of the whole travel or more would
// divide by zero, so the default's stands in for it.
double luftOr(double luft, double fallback) { return (std::isfinite(luft) && luft < 1.0) ? luft : fallback; }

}  // namespace

VornCarPhysicsOldBase::VornCarPhysicsOldBase() {
  // The mere presence of the file inverts the steering; it is looked up once here, and turnWheels
  // uses the stored flag.
  invertedSteering = kvo::fileExists(kvo::nativePath("invwheel.txt"));
}

double VornCarPhysicsOldBase::now() const {
  return carState.valid() ? carState->now() : VornCarState::timerSeconds();
}

double VornCarPhysicsOldBase::kmh() const { return realSpeed() * 3.6; }

double VornCarPhysicsOldBase::realSpeed() const {
  return carState.valid() ? carState->getSpeed() * Units::_speedFactor : 0.0;
}

// A frame time that is not finite or not positive becomes 0, which runs no sub-step. Longer frames
// are cut to kMaxFrameTime, which bounds the number of steps; the time beyond it is not simulated.
double VornCarPhysicsOldBase::frameTimeForSteps(double dt) {
  if (!std::isfinite(dt) || dt <= 0.0) return 0.0;
  return std::min(dt, kMaxFrameTime);
}

void VornCarPhysicsOldBase::runFrame(double dt, double subStep) {
  // A blocked car skips the physics, but its sounds, lights and state below still advance.
  if (!blocked) {
    const double total = frameTimeForSteps(dt);
    const double s = steeringWheelAngle;
    const double p = prevSteeringWheelAngle;
    double remaining = total;
    double elapsed = 0.0;
    while (remaining > kStepEpsilon) {
      const double h = std::min(subStep, remaining);
      // The second argument moves evenly from the previous steering angle to the current one. A
      // frame of 0.05 s with sub-steps of 0.02 s takes steps of 0.02, 0.02 and 0.01 and passes
      // 0.4, 0.8 and 1.0 of the change.
      updatePhysics(h, p + (s - p) / total * (elapsed + h));
      elapsed += h;
      remaining -= subStep;
    }
  }
  // lurchDirection and crashForce act on the sub-steps of one frame only; left standing, they
  // would push the car again in the next.
  lurchDirection = 0;
  crashForce = osg::Vec3f();
  calcTurnSound();
  calcMotorSound(dt);
  calcClutchSound();
  calcVodezSound();
  if (carState.valid()) {
    carState->updateLight(dt);
    carState->updateFlashingLight(dt);
    carState->update(dt);
  }
}

// ---------------------------------------------------------------- streams

void VornCarPhysicsOldBase::write(DataConverter* converter) {
  // read takes the values back in this same order: model, tilt, rotation.
  VornCarModel::write(converter);
  converter->write(tilt);
  converter->write(rotation);
}

void VornCarPhysicsOldBase::read(DataConverter* converter) {
  VornCarModel::read(converter);
  tilt = converter->readQuat();
  rotation = converter->readQuat();
  // The speed came before the rotation: the velocity follows the new one.
  if (carState.valid()) setSpeed(carState->getSpeed());
}

void VornCarPhysicsOldBase::record() {
  StateRecorder* recorder = StateRecorder::instance();
  // Rotation goes before tilt here, the reverse of write, and the model comes last; replay has to
  // fetch them in this order.
  recorder->putQuat(rotation);
  recorder->putQuat(tilt);
  VornCarModel::record();
}

void VornCarPhysicsOldBase::replay(double dt) {
  StateRecorder* recorder = StateRecorder::instance();
  rotation = recorder->getInterpolatedQuat();
  tilt = recorder->getInterpolatedQuat();
  VornCarModel::replay(dt);
  calcTurnSound();
  calcMotorSound(dt);
}

// ---------------------------------------------------------------- placing

void VornCarPhysicsOldBase::setNewPositionAndInit(osg::Vec3f pos, osg::Quat rot) {
  angularVelocity = osg::Vec3f();
  tilt = osg::Quat();
  rotation = rot;
  terrainHold = false;
  verticalSpeed = 0.0;
  // The springs damp on the change of these lengths divided by dt, so lengths kept from the old
  // place would give a false kick at the new one.
  std::fill(std::begin(springLengths), std::end(springLengths), 0.0);
  VornCarModel::setNewPositionAndInit(pos, rot);
}

void VornCarPhysicsOldBase::reSetup() {
  tilt = osg::Quat();
  angularVelocity = osg::Vec3f();
  if (carState.valid()) {
    carState->setSpeed(0.0);
    carState->setGearNum(0);
    // Only an automatic gearbox has its lever value moved to neutral too; with a manual one it
    // stays as the driver last set it.
    if (carState->isAutoGearBox()) carState->setDeviceSetGearNum(0);
  }
  velocity = osg::Vec3f();
  verticalSpeed = 0.0;
  lateralTorque = 0.0;
  terrainHold = false;
  flipping = false;
  lateralForce = osg::Vec3f();
}

void VornCarPhysicsOldBase::stop() {
  if (carState.valid()) carState->setSpeed(0.0);
  velocity = osg::Vec3f();
}

void VornCarPhysicsOldBase::setSpeed(double v) {
  if (carState.valid()) carState->setSpeed(v);
  // The velocity is rebuilt along the car's nose, so any sideways slide is lost and a negative v
  // means reversing. rotation must already be up to date.
  velocity = (rotation * osg::Vec3d(1, 0, 0)) * v;
}

// ---------------------------------------------------------------- input

void VornCarPhysicsOldBase::turnWheels(double steer) {
  if (invertedSteering) steer = -steer;
  wheelAngle = steer * maxWheelAngle;
  // Keeps the angle of the previous call as the start of runFrame's interpolation, so a second
  // call within one frame would lose that start.
  prevSteeringWheelAngle = steeringWheelAngle;
  steeringWheelAngle = steer * 2.5 * kPi;
  // Turning beyond 90 degrees arms the cancelling; coming back within them switches both
  // indicators off once, whichever way the wheel was turned.
  if (std::fabs(steeringWheelAngle) > kPi / 2) {
    steeringFarOut = true;
  } else if (steeringFarOut) {
    // The consumer wheel has no self-cancelling indicator switch.
    if (parm.KVO2G25() != 0 && carState.valid()) {
      carState->setLight(VornCarState::INDICATOR_0, false);
      carState->setLight(VornCarState::INDICATOR_1, false);
    }
    steeringFarOut = false;
  }
}

void VornCarPhysicsOldBase::applyForce(double gas, double brake, double clutch, double handBrake) {
  if (!carState.valid()) return;
  VornCarState* cs = carState.get();
  CarPhysicsProfile defaults;
  const CarPhysicsProfile& p = profile ? *profile : defaults;
  // A negative value leaves the lever where it is.
  if (handBrake >= 0.0) {
    // Inputs above 1 (the keyboard sends 8) are the full lever, never more.
    const int n = static_cast<int>(std::min(handBrake, 1.0) * VornCarState::HandBrakeNumPoints);
    if (n > cs->getHandBrake() && n != VornCarState::HandBrakeNumPoints && cs->hasSound())
      cs->getSound()->playPeriodSoundEvent("handbrake");
    cs->setHandBrake(n);
  }
  const double gasLuft = luftOr(p.GasLuft, defaults.GasLuft);
  const double brakeLuft = luftOr(p.BrakeLuft, defaults.BrakeLuft);
  const double clutchLuft = luftOr(p.ClutchLuft, defaults.ClutchLuft);
  // Stretches the travel behind the dead zone to the full range: with a dead zone of 0.1, gas 0.1
  // gives 0, 0.55 gives 0.5 and 1 gives 1.
  const double throttle = std::max((gas - gasLuft) / (1 - gasLuft), 0.0);
  const double brk = std::max((std::fabs(brake) - brakeLuft) / (1 - brakeLuft), 0.0);
  // The clutch has its free play at the far end: with 0.1 it counts as fully pressed from 0.9 on.
  const double clt = std::min(clutch / (1 - clutchLuft), 1.0);
  cs->setThrottle(throttle);
  cs->setBrake(brk);
  cs->setClutch(clt);
  calcBrakeSound(brk);
  if (cs->isStarted() && cs->isAutoGearBox()) calcAutoTransmission(throttle);
}

void VornCarPhysicsOldBase::setGearNum(int g) {
  if (!carState.valid()) return;
  VornCarState* cs = carState.get();
  // The lever position is stored even if the gear is refused below; calcClutchSound grinds on the
  // difference between the two.
  cs->setDeviceSetGearNum(g);
  const double clutch = cs->getClutch();
  if (!cs->isStarted()) {
    if (g == 0)
      cs->setGearNum(0);
    else if (clutch > 0.4)
      cs->setGearNum(g);
    return;
  }
  if (g == 0) {
    cs->setGearNum(0);
    return;
  }
  if (g == cs->getGearNum()) return;
  const double speed = cs->getSpeed();
  // Reverse is refused while the car rolls ahead, and a forward gear while it rolls back. An
  // automatic gearbox skips this test and the clutch test.
  const bool directionOk = (g == -1) ? speed < 0.01 : speed > -0.01;
  if (cs->isAutoGearBox() || (clutch > 0.6 && directionOk)) cs->setGearNum(g);
}

void VornCarPhysicsOldBase::calcAutoTransmission(double throttle) {
  int gear;
  if (backMove) {
    gear = -1;
  } else if (neutralGear) {
    gear = 0;
  } else if (carState->getSpeed() > 0.0) {
    const double k = kmh();
    // The limits belong to the higher gear: 39 km/h gives second, 40 gives third.
    gear = k < 20 ? 1 : k < 40 ? 2 : k < 60 ? 3 : 4;
  } else {
    gear = throttle > 0.0 ? 1 : 0;
  }
  setGearNum(gear);
}

// ---------------------------------------------------------------- engine

double VornCarPhysicsOldBase::getGearRatio(int gear) const {
  // A four-speed box leaves out the 1.3 step, so its third and fourth equal fourth and fifth of
  // the five-speed one. Neutral gives 0.
  switch (gear) {
    case -1: return 2.9;
    case 1: return 2.66;
    case 2: return 1.78;
    case 3: return numOfGears == 4 ? 1.0 : 1.3;
    case 4: return numOfGears == 4 ? 0.74 : 1.0;
    case 5: return 0.74;
    default: return 0.0;
  }
}

double VornCarPhysicsOldBase::getMaxTorque(double rpm) {
  // The two lines meet at 4500 rpm, where both give 480, the peak; at 1000 rpm the result is 400.
  if (rpm < 4500) return 0.022857142857142857 * rpm + 377.14285714285717;
  return 720 - 0.05333333333333334 * rpm;
}

double VornCarPhysicsOldBase::calculateRpm(double throttle, double wheelSpeed, double dt, double) {
  VornCarState* cs = carState.get();
  const int gear = cs->getGearNum();
  const double m =
      getGearRatio(gear) * finalDriveRatio * std::fabs(wheelSpeed) / (2 * kPi * wheelRadius) * 60;
  const double wheelRpm = std::max(m, 1000.0);
  double rpm = cs->getRpm();
  // The clutch pulls the engine towards the speed the wheels dictate, by the share not pressed; in
  // neutral or with the pedal fully down there is no pull.
  const double load = gear != 0 ? (1 - cs->getClutch()) * (rpm - wheelRpm) * 5.235987755982989 : 0.0;
  rpm += dt * (20 * getMaxTorque(rpm) * throttle - 0.5235987755982988 * rpm - load);
  if (!cs->isStarted())
    rpm = 0.0;
  else
    rpm = std::min(std::max(rpm, 1000.0), maxEngineRpm);
  cs->setRpm(rpm);
  return rpm;
}

// ---------------------------------------------------------------- forces

osg::Vec3f VornCarPhysicsOldBase::getTractionForce(osg::Vec3f v) {
  VornCarState* cs = carState.get();
  if (!cs->isStarted()) return osg::Vec3f();
  const int g = cs->getGearNum();
  // A gear without an entry in gearForces pulls with 0 instead of reading past the end.
  auto entry = [this](size_t i) { return i < gearForces.size() ? gearForces[i] : 0.0; };
  double f;
  if (g <= 1) {
    f = entry(0);
  } else if (g == 2) {
    f = entry(1);
  } else if (g == 3) {
    f = entry(2);
  } else if (g == 5) {
    f = entry(4);
  } else {
    f = entry(3);
    // b grows with the fore-and-aft tilt of the body in either direction: nearly level, fourth
    // gear pulls half as much again, and on a clear slope half as much.
    const double b = std::fabs((tilt * osg::Vec3d(0, 0, 1)).x());
    if (b < 0.02)
      f *= 1.5;
    else if (b > 0.1)
      f *= 0.5;
  }
  const double throttle = cs->getThrottle();
  const double clutch = cs->getClutch();
  f *= throttle;
  const bool manual = !cs->isAutoGearBox();
  if (manual) {
    f *= 1 - clutch;
    if (g == 1 || g == -1 || g == 2) f *= 0.75;
    if (clutch < 0.99) f += kCreep;
  }
  // The cap comes before the gearbox rules, so their start boost and holding force may exceed
  // maxForce.
  f = std::min(f, maxForce);
  if (manual) f = manualGearboxRules(f, g);
  // The rules work with positive as the pull of the gear. Negating afterwards also turns engine
  // braking in reverse into a push ahead, against the motion.
  if (g == -1) f = -f;
  // Engine braking must not speed up a car already rolling backwards; the next line does the same
  // for reverse and neutral when rolling ahead.
  if (f < 0 && g >= 0 && v.x() < 0) f = 0;
  if (f > 0 && g <= 0 && v.x() > 0) f = 0;
  return osg::Vec3f(static_cast<float>(f), 0.f, 0.f);
}

// Each rule may overwrite the force of those before it, so their order is their priority. Besides
// returning the force, it can stall the engine and start a jolt.
double VornCarPhysicsOldBase::manualGearboxRules(double f, int g) {
  VornCarState* cs = carState.get();
  const double throttle = cs->getThrottle();
  const double clutch = cs->getClutch();
  const double brake = cs->getBrake();
  const double speed = cs->getSpeed();
  const double real = realSpeed();
  const double k = kmh();
  const bool vodez = parm.isVodez();

  // Start boost.
  if (g == 1 && throttle > 0.9 && real < 3) f *= 5;

  // Engine braking above each gear's top speed.
  const double h1 = vodez ? 20 : 40, h2 = vodez ? 40 : 60, h3 = vodez ? 60 : 100, h4 = vodez ? 80 : 120;
  // Without isVodez, second gear at 65 km/h is past its 60 and brakes with 8000. Reverse shares
  // the limit of first.
  if ((g == 1 && k > h1) || (g == 2 && k > h2) || (g == 3 && k > h3) || (g == -1 && k < -h1))
    f = kEngineBrake;
  if (numOfGears == 4) {
    if (g == 4 && real > carMaxSpeed) f = kEngineBrake;
  } else if ((g == 4 && k > h4) || (g == 5 && real > carMaxSpeed)) {
    f = kEngineBrake;
  }

  // First gear and reverse: stall or creep.
  if (g == 1 || g == -1) {
    // Standing in gear with no gas and the clutch up kills the engine in stall mode, and in the
    // other modes once the brake is pressed.
    if ((gear1Mode == VornCarState::GEAR_MODE_STALL || brake > 0.1) && std::fabs(real) < 0.01 &&
        throttle < 0.02 && clutch < 0.03) {
      f = kEngineBrake;
      startJolt();
      setStarted(false, false, g, VornCarState::ENGINE_STALLED);
    } else if (gear1Mode == VornCarState::GEAR_MODE_CREEP && f < kCreep && std::fabs(k) < 10 &&
               clutch < 0.99) {
      f = kCreep;
    }
  }

  // Second gear: lugging, stalling or creeping.
  if (g == 2) {
    // Less than half throttle is enough to lug here. Below 10 km/h the car is held back and jolts;
    // the engine dies only when it has almost stopped.
    if (gear2Mode == VornCarState::GEAR_MODE_STALL || brake > 0.1 || throttle < 0.5) {
      if (std::fabs(k) < 10 && clutch < 0.4) {
        f = -2000;
        startJolt();
        if (cs->hasSound()) cs->getSound()->playSoundState("shutdown", false);
      }
      if (std::fabs(real) < 0.1 && clutch < 0.4) setStarted(false, false, 2, VornCarState::ENGINE_STALLED);
    } else if (gear2Mode == VornCarState::GEAR_MODE_CREEP && f < kCreep && std::fabs(k) < 10 &&
               clutch < 0.99) {
      f = kCreep;
    }
  }

  // Higher gears lug below their lowest speed.
  const double low = g == 3 ? 20 : g == 4 ? 30 : g == 5 ? 40 : -1;
  // Gears up to second have low at -1 and skip this. Fourth at 25 km/h is below its 30, so it
  // lugs.
  if (low > 0) {
    if (std::fabs(k) < low && clutch < 0.4) {
      f = -2000;
      startJolt();
      if (cs->hasSound()) cs->getSound()->playSoundState("shutdown", false);
    }
    if (std::fabs(real) < 0.1 && clutch < 0.4) setStarted(false, false, g, VornCarState::ENGINE_STALLED);
  }

  // Also removes the creep force, which getTractionForce adds whatever the gear.
  if (g == 0) f = 0;

  // Released gas: engine braking while rolling ahead.
  if (throttle < 0.01 && clutch < 0.4 && speed > 0) {
    // Braking weakens as the gear rises. In creep mode first and second brake only above 10 km/h,
    // so that the creep below that speed survives.
    switch (g) {
      case 1:
        if (gear1Mode != VornCarState::GEAR_MODE_CREEP || k > 10) f = kEngineBrake;
        break;
      case 2:
        if (gear2Mode != VornCarState::GEAR_MODE_CREEP || k > 10) f = -6000;
        break;
      case 3: f = -4000; break;
      case 4: f = numOfGears == 4 ? 0 : -2000; break;
      case 5: f = 0; break;
      default: break;
    }
  }
  if (throttle < 0.01 && clutch < 0.4 && ((!backMove && speed < 0) || (backMove && speed > 0))) f = 0;

  // A gear against the motion holds the car.
  if ((g == -1 && speed > 0.01 && clutch < 0.4) || (g > 0 && speed < -0.01 && clutch < 0.4))
    f = mass * 10;
  return f;
}

osg::Vec3f VornCarPhysicsOldBase::getBrakeForce(osg::Vec3f v) {
  const double b = std::fabs(carState->getBrake());
  return normalised(v) * static_cast<float>(-mass * 10 * b * 2 * brakeFactor);
}

osg::Vec3f VornCarPhysicsOldBase::getHandBrakeForce(osg::Vec3f v) {
  const int hb = carState->getHandBrake();
  if (hb == 0) return osg::Vec3f();
  // Twelve points give a deceleration of 10, six points give 5.
  return normalised(v) * static_cast<float>(-mass * 10 * hb / 12.0);
}

osg::Vec3f VornCarPhysicsOldBase::getFrictionForce(osg::Vec3f v) {
  const double quadratic = static_cast<double>(0.4257f);
  const double linear = static_cast<double>(12.8f);
  const osg::Vec3d vd(v);
  // A constant part plus linear and quadratic drag, doubled: at a speed of 10 it is 2 * (1000 +
  // 42.6 + 128), about 2341.
  const osg::Vec3d f = (osg::Vec3d(normalised(v)) * -1000.0 - vd * (quadratic * vd.length()) - vd * linear) * 2.0;
  return osg::Vec3f(f);
}

// ---------------------------------------------------------------- springs

void VornCarPhysicsOldBase::startJolt() {
  // The rules call this again in each sub-step while the engine lugs; restarting the clock each
  // time would keep the jolt from ever swinging or ending.
  if (!joltActive) joltTime = 0.0;
  joltActive = true;
}

void VornCarPhysicsOldBase::advanceJolt(double dt) {
  if (!joltActive) return;
  joltTime += dt;
  if (joltTime >= kJoltLength) {
    joltActive = false;
    joltTime = 0.0;
  }
}

double VornCarPhysicsOldBase::joltForce() const {
  // At 0.125 s the sine is at its peak and the force about 4796.
  return std::exp(-joltTime / 3) * 5000 * std::sin(joltTime * 4 * kPi);
}

VornCarPhysicsOldBase::SpringLoads VornCarPhysicsOldBase::springLoads(double g, double aLat,
                                                                     double coef) const {
  const double f = coef * mass * 0.5 * aLat * 0.25 / (2 * lateralWheelDist);
  // Order is front right, front left, rear right, rear left. The four loads add up to zero, so
  // they tilt the body without lifting it.
  return {{g - f, g + f, -g - f, f - g},
          {frontWheelDist, frontWheelDist, -rearWheelDist, -rearWheelDist},
          {-lateralWheelDist, lateralWheelDist, -lateralWheelDist, lateralWheelDist}};
}

void VornCarPhysicsOldBase::updateSprings(double aLong, double aLat, double dt) {
  if (!(dt > 0.0)) return;
  const double coef = profile ? profile->CarAccelerationTurnCoef : 1.0;
  const double g = aLong * mass * 0.75 / (frontWheelDist + rearWheelDist) * coef;
  const SpringLoads s = springLoads(g, aLat, coef);
  advanceJolt(dt);
  const double gu = 9.8 / Units::_scaleFactor;
  osg::Vec3d torque;
  for (int i = 0; i < 4; ++i) {
    // Unlike the Old5 version, this one turns tilt and leaves rotation and position alone, so the
    // wheel's height comes from the tilted offset.
    const double l = wheelHeights[i] - position.z() - (tilt * osg::Vec3d(s.xs[i], s.ys[i], 0)).z();
    double fi = std::min(std::max(s.force[i], -2000 * gu), 2000 * gu);
    // Only the front pair takes the jolt, which rocks the nose.
    if (joltActive && i < 2) fi -= joltForce();
    fi = (l - springLengths[i]) / dt * 40000 + l * 200000 + fi;
    fi = std::min(std::max(fi, -10000 * gu), 10000 * gu);
    springLengths[i] = l;
    torque += osg::Vec3d(s.ys[i] * fi, -s.xs[i] * fi, 0);
  }
  const osg::Vec3d alpha = torque / inertia;
  angularVelocity.x() += dt * alpha.x();
  angularVelocity.y() += dt * alpha.y();
  const osg::Vec3d w(angularVelocity.x(), angularVelocity.y(), 0);
  const double wl = w.length();
  if (wl > 0) {
    const double angle = dt * wl + 0.5 * dt * (dt * alpha.length());
    tilt = tilt * osg::Quat(angle, w / wl);
  }
}

// ---------------------------------------------------------------- ignition

void VornCarPhysicsOldBase::setStarted(bool started, bool quiet, int gear,
                                       VornCarState::DisabledEngineReason reason) {
  if (!carState.valid()) return;
  VornCarState* cs = carState.get();
  VornCarSound* sound = cs->getSound();
  // Read before the state changes, because the grinding test further down must tell a fresh start
  // from a key turned on a running engine.
  const bool wasRunning = cs->isStarted();
  if (started != wasRunning) {
    cs->setStarted(started);
    cs->setDisabledEngineReason(reason);
    if (started) {
      if (cs->getDeviceSetGearNum() == 1 && cs->getClutch() < 0.5 && !cs->isAutoGearBox()) {
        // Starting in first with the clutch up: the engine dies at once.
        cs->setStarted(false);
        cs->setDisabledEngineReason(VornCarState::ENGINE_STALLED);
        startJolt();
        if (sound) sound->playSoundState("shutdown", false);
      } else {
        if (sound) sound->playStarter();
        cs->setRpm(800);
      }
    } else {
      if (cs->isAutoGearBox()) cs->setDeviceSetGearNum(0);
      if (!quiet && sound) {
        sound->playSoundState("shutdown", false);
        sound->stopGearSound();
      }
      if (reason == VornCarState::ENGINE_NOT_DISABLED && sound) sound->stopGearSound();
    }
  }
  // The key turned with the engine running grinds the starter.
  if (started && wasRunning && sound) sound->playSoundState("clutch2", true);
  if (cs->isStarted())
    cs->setMaslo(false);
  else
    cs->setMaslo(reason != VornCarState::ENGINE_SWITCHED_OFF && cs->isPowerEnabled());
  // Sets the gear directly, past the clutch and direction tests of setGearNum, even when the start
  // has just failed.
  cs->setGearNum(gear);
}

void VornCarPhysicsOldBase::setStartedLong(bool started, int gear) {
  if (!carState.valid()) return;
  VornCarState* cs = carState.get();
  // This never starts the engine itself; it handles the starter being held or released while the
  // engine is off.
  if (started == cs->isStarted()) return;
  VornCarSound* sound = cs->getSound();
  if (!started) {
    if (sound) sound->stopSoundState("clutch2");
    return;
  }
  if (gear != 0 && cs->getClutch() < 0.4) {
    if (sound) sound->playSoundState("shutdown", false);
    // With a gear in and the clutch up, the starter moves the car. runFrame clears the direction
    // after the frame, so a lasting push needs a call per frame.
    lurchDirection = gear >= 0 ? 1 : -1;
  }
}

// ---------------------------------------------------------------- sounds

void VornCarPhysicsOldBase::calcClutchSound() {
  if (!carState.valid() || !carState->hasSound()) return;
  VornCarState* cs = carState.get();
  VornCarSound* sound = cs->getSound();
  const int lever = cs->getDeviceSetGearNum();
  const double speed = cs->getSpeed();
  const bool eligible = !cs->isAutoGearBox() && cs->isStarted() && cs->getClutch() < 0.6;
  // A lever set against the motion grinds without a time limit; the 2 s below apply to a plain
  // mismatch.
  const bool against = (lever == -1 && speed > 0.01) || (lever > 0 && speed < -0.01);
  const bool mismatch = lever != cs->getGearNum();
  if (eligible && (against || mismatch)) {
    if (!against) {
      // A refused gear grinds for at most 2 s at a time.
      const double t = now();
      if (!grindArmed) {
        grindArmed = true;
        grindStartTime = t;
      } else if (t - grindStartTime > 2.0) {
        grindArmed = false;
        sound->stopSoundState("clutch");
        return;
      }
    }
    if (!sound->isSoundStatePlaying("clutch")) sound->playSoundState("clutch", true);
    return;
  }
  grindArmed = false;
  if (sound->isSoundStatePlaying("clutch")) sound->stopSoundState("clutch");
}

void VornCarPhysicsOldBase::calcVodezSound() {
  if (!parm.isVodez()) return;
  if (!GlobalCarSimState::instance()->getSettings().pffSound) return;
  if (!carState.valid() || !carState->hasSound() || !carState->isStarted()) return;
  if (carState->getSpeed() > 1 && carState->getRpm() < 2500) {
    const double t = now();
    // Plays at most once in 30 s, however long the engine stays below 2500 rpm.
    if (t - lastPffTime > 30) {
      carState->getSound()->playSoundEvent("pff");
      lastPffTime = t;
    }
  }
}
