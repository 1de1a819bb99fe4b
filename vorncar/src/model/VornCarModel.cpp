/*
 * Holds the car state that the physics variants build on and derives wheel layout, wheel matrices
 * and sounds from it. Wheel distances become body-relative positions in placeWheels;
 * computeWheelsPositions combines those with the spin and steering angles and the body pose. The
 * same state goes out through write or record and comes back through read or replay. Each pair has
 * to handle its values in one order, since the calls pass no field names.
 */
#include <vorncar/VornCarModel.h>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarSound.h>

#include <cmath>

const double VornCarModel::G = 9.8;

VornCarModel::VornCarModel()
    : gearForces{30000.0, 18000.0, 13000.0, 9000.0, 7000.0},
      defaultProfile_(std::make_shared<CarPhysicsProfile>()) {
  profile = defaultProfile_.get();
}

// A memberwise copy takes both the raw profile pointer and the shared owner of the default
// profile. While profile still points at that default, it stays valid in the copy after the source
// is gone.
VornCarModel::VornCarModel(const VornCarModel&) = default;

VornCarModel& VornCarModel::operator=(const VornCarModel&) = default;

VornCarModel::~VornCarModel() {
  checkCollisionCallback = nullptr;
  checkGroundCallback = nullptr;
  carNode = nullptr;
  carDriver = nullptr;
  landscape = nullptr;
  carState = nullptr;
  gearForces.clear();
}

osg::Node* VornCarModel::getCarNode() const {
  // The reference that lock takes ends on return, so the caller gets a plain pointer that does not
  // keep the node alive.
  osg::ref_ptr<osg::Node> n;
  return carNode.lock(n) ? n.get() : nullptr;
}

osg::Referenced* VornCarModel::getCarDriver() const {
  osg::ref_ptr<osg::Referenced> d;
  return carDriver.lock(d) ? d.get() : nullptr;
}

void VornCarModel::setRearWheelDist2(double v) {
  rearWheelDist2 = v;
  // computeWheelsPositions goes by this flag and placeWheels by numWheels, so both have to change
  // together.
  hasRearWheelDist2_ = true;
  // A second call must not add wheels beyond the six the tables hold.
  numWheels = 6;
}

// Even indices lie on the negative lateral side, odd ones on the positive side. Rear distances are
// kept as positive numbers and negated here. The height is the wheel radius, which puts the body
// origin at the level where unloaded tyres touch.
void VornCarModel::placeWheels(bool all) {
  const float r = static_cast<float>(wheelRadius);
  const float f = static_cast<float>(frontWheelDist);
  const float b = static_cast<float>(rearWheelDist);
  const float b2 = static_cast<float>(rearWheelDist2);
  const float l = static_cast<float>(lateralWheelDist);
  wheelRelPositions[0].set(f, -l, r);
  wheelRelPositions[1].set(f, l, r);
  wheelRelPositions[2].set(-b, -l, r);
  wheelRelPositions[3].set(-b, l, r);
  if (all || numWheels > 4) {
    wheelRelPositions[4].set(-b2, -l, r);
    wheelRelPositions[5].set(-b2, l, r);
  }
}

void VornCarModel::finishInitialization() { placeWheels(true); }

void VornCarModel::setNewPositionAndInit(osg::Vec3f pos, osg::Quat rotation) {
  wheelAngle = 0.0;
  position = pos;
  velocity.set(0.f, 0.f, 0.f);
  blocked = false;
  backMove = false;
  flipping = false;
  if (carState.valid()) carState->setSpeed(0.0);
  lateralTorque = 0.0;
  lateralForce.set(0.f, 0.f, 0.f);
  placeWheels(false);
  for (double& h : wheelHeights) h = 0.0;
  if (!carState.valid()) return;
  if (carState->getCarMode() != VornCarState::USER_CAR) {
    if (carState->hasSound()) carState->getSound()->startGearSound();
  } else {
    // The second argument marks the stop as quiet; VornCarPhysicsOld4::setStarted then clears its
    // stall flags instead of counting a stall.
    setStarted(false, true, 0, VornCarState::ENGINE_NOT_DISABLED);
  }
}

osg::Vec3f VornCarModel::getWheelRelPosition(int i) const {
  return isWheel(i) ? wheelRelPositions[i] : osg::Vec3f();
}

void VornCarModel::computeWheelsPositions() {
  const osg::Vec3d yAxis(0.0, 1.0, 0.0);
  const osg::Vec3d zAxis(0.0, 0.0, 1.0);
  const osg::Matrixd spin = osg::Matrixd::rotate(wheelAxisAngle, yAxis);
  // The half turn about z that faces odd wheels outwards also reverses their axle, so they spin by
  // the negative angle to roll the same way as the even ones.
  const osg::Matrixd spinBack = osg::Matrixd::rotate(-wheelAxisAngle, yAxis);
  const osg::Matrixd steer = osg::Matrixd::rotate(wheelAngle, zAxis);
  const osg::Matrixd flip = osg::Matrixd::rotate(osg::PI, zAxis);
  const osg::Matrixd carPose = osg::Matrixd::rotate(getRotation()) * osg::Matrixd::translate(osg::Vec3d(position));

  osg::Matrixd local[kMaxWheels];
  local[0] = spin * steer;
  local[1] = spinBack * steer * flip;
  local[2] = spin;
  local[3] = spinBack * flip;
  const int count = hasRearWheelDist2_ ? 6 : 4;
  if (count == 6) {
    local[4] = local[2];
    local[5] = local[3];
  }
  for (int i = 0; i < count; ++i) {
    wheelMatrices[i] = local[i] * osg::Matrixd::translate(osg::Vec3d(getWheelRelPosition(i))) * carPose;
  }
}

float VornCarModel::getWheelRealHeight(int i) const {
  if (!isWheel(i)) return static_cast<float>(position.z());
  // The wheel's own height is dropped, so the result is the level of its foot, not its centre: the
  // car's z plus what the body's tilt adds.
  const osg::Vec3d flat(wheelRelPositions[i].x(), wheelRelPositions[i].y(), 0.0);
  const osg::Vec3d turned = getRotation() * flat;
  return static_cast<float>(turned.z() + position.z());
}

void VornCarModel::calcMotorSound(double dt) {
  if (!carState.valid() || !carState->hasSound()) return;
  VornCarSound* s = carState->getSound();
  if (carState->isStarted()) {
    s->playGearSound(carState.get(), carState->getThrottle(), carState->getSpeed(), carState->getRpm(),
                     carState->getGearNum(), numOfGears, dt, landscape.valid() ? 2 : 1);
  } else {
    s->playGearSoundFalling(dt, carState->getGearNum());
  }
}

void VornCarModel::calcBrakeSound(double brakeValue) {
  if (!carState.valid() || !carState->hasSound()) return;
  VornCarSound* s = carState->getSound();
  // Two thresholds keep the sound from flickering. With the engine on and the pedal at 0.9, speed
  // 20 gives about 16 and starts it, speed 10 gives about 8 and leaves it running, and speed 2
  // gives about 1.6 and stops it.
  const double r = carState->getSpeed() * Units::_speedFactor;
  const bool engine = carState->isStarted();
  const int hand = carState->getHandBrake();
  const double b = std::fabs(brakeValue);
  const bool playing = s->isSoundStatePlaying("brake");
  if (engine && (hand > 0 || b > 0.8) && r > 15.0) {
    if (!playing) s->playSoundState("brake", true);
  } else if (engine && (hand != 0 || b >= 0.8) && r >= 2.0) {
    // keeps playing (or silent) as it is
  } else if (playing) {
    s->stopSoundState("brake");
  }
}

void VornCarModel::write(DataConverter* c) {
  if (carState.valid()) carState->write(c);
  c->write(position);
  // The speed is written even without a car state, because read takes eight bytes here in either
  // case.
  c->write8(carState.valid() ? carState->getSpeed() : 0.0);
  c->write8(wheelAxisAngle);
  c->write4(static_cast<std::int32_t>(backMove ? 1 : 0));
}

void VornCarModel::read(DataConverter* c) {
  if (carState.valid()) carState->read(c);
  position = c->readVec3();
  setSpeed(c->read8());
  wheelAxisAngle = c->read8();
  backMove = c->read4() > 0;
}

void VornCarModel::record() {
  StateRecorder* r = StateRecorder::instance();
  if (carState.valid()) carState->record();
  r->putVec3(position);
  r->putDouble(wheelAxisAngle);
  r->putDouble(wheelAngle);
  r->putDouble(steeringWheelAngle);
  r->putInt(backMove ? 1 : 0);
}

void VornCarModel::replay(double dt) {
  StateRecorder* r = StateRecorder::instance();
  if (carState.valid()) carState->replay();
  position = r->getInterpolatedVec3();
  wheelAxisAngle = r->getInterpolatedDouble();
  wheelAngle = r->getInterpolatedDouble();
  steeringWheelAngle = r->getInterpolatedDouble();
  // A flag has no meaningful value between two records, so it is taken as stored, not
  // interpolated.
  backMove = r->getInt() > 0;
  if (collisionActive && checkCollisionCallback.valid()) (*checkCollisionCallback)(this, dt);
  if (carState.valid()) {
    carState->updateLight(dt);
    carState->updateFlashingLight(dt);
  }
}
