#include "model_fixture.h"

#include <DataConverter.h>
#include <StateRecorder.h>

TestCarModel::TestCarModel(VornCarState::CarMode mode, bool withSound) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setCarMode(mode);
  s->setClock([] { return 50.0; });
  if (withSound) s->setSound(new VornCarSound(id, 2.f));
  setCarState(s.get());
}

void TestCarModel::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  ignition.push_back(std::to_string(started) + std::to_string(quiet) + " " + std::to_string(gear) + " " +
                     std::to_string(static_cast<int>(reason)));
  getCarState()->setStarted(started);
}

void TestCarModel::setSpeed(double v) {
  getCarState()->setSpeed(v);
  velocity = rotation * osg::Vec3f(static_cast<float>(v), 0.f, 0.f);
}

void TestCarModel::write(DataConverter* c) {
  VornCarModel::write(c);
  c->write(rotation);
}

void TestCarModel::read(DataConverter* c) {
  VornCarModel::read(c);
  rotation = c->readQuat();
}

void TestCarModel::record() {
  StateRecorder::instance()->putQuat(rotation);
  VornCarModel::record();
}

void TestCarModel::replay(double dt) {
  rotation = StateRecorder::instance()->getInterpolatedQuat();
  VornCarModel::replay(dt);
}
