/*
 * Adds the body rotation to the state that the base model stores, records and replays, and
 * forwards engine, light and sound updates to the car state.
 */
#include <vorncar/VornCarPhysicsComp.h>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>

void VornCarPhysicsComp::write(DataConverter* converter) {
  VornCarModel::write(converter);
  converter->write(rotation);
}

void VornCarPhysicsComp::read(DataConverter* converter) {
  VornCarModel::read(converter);
  rotation = converter->readQuat();
}

void VornCarPhysicsComp::record() {
  // The rotation goes ahead of the base values here but after them in write. replay and read
  // depend on these two orders, so change them in pairs.
  StateRecorder::instance()->putQuat(rotation);
  VornCarModel::record();
}

void VornCarPhysicsComp::replay(double dt) {
  rotation = StateRecorder::instance()->getInterpolatedQuat();
  VornCarModel::replay(dt);
  calcMotorSound(dt);
}

void VornCarPhysicsComp::setNewPositionAndInit(osg::Vec3f pos, osg::Quat rot) {
  rotation = rot;
  VornCarModel::setNewPositionAndInit(pos, rot);
}

void VornCarPhysicsComp::update(double dt) {
  calcMotorSound(dt);
  if (carState.valid()) {
    carState->updateLight(dt);
    carState->updateFlashingLight(dt);
    carState->update(dt);
  }
}

void VornCarPhysicsComp::setStarted(bool started, bool, int, VornCarState::DisabledEngineReason) {
  if (carState.valid()) carState->setStarted(started);
}
