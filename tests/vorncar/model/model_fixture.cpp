/*
 * Builds the smallest working car and a sound that tests can question. The constructor fills a new
 * state before handing it to the base model, and setStarted and setSpeed later act on that same
 * state. Each pair, write with read and record with replay, must keep the rotation at the same
 * place on both sides.
 */
#include "model_fixture.h"

#include <cluster/DataConverter.h>
#include <osgAudio/SoundManager.h>
#include <roadnet/StateRecorder.h>

#include <cstdint>
#include <cstdlib>

#include "still_car.h"
#include "test_util.h"
#include "wave_match.h"

TestCarModel::TestCarModel(VornCarState::CarMode mode, bool withSound) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setCarMode(mode);
  // A clock that stands still, so nothing timed by the state depends on how long a test runs.
  s->setClock([] { return 50.0; });
  if (withSound) s->setSound(makeHeardSound(id));
  setCarState(s.get());
}

void TestCarModel::initSmallCar() {
  kvotest::smallCarBody(*this);
  setMaxWheelAngle(0.5);
  finishInitialization();
}

void TestCarModel::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  // Started, quiet, gear, reason: a quiet switch-off in neutral with reason 0 gives "01 0 0".
  ignition.push_back(std::to_string(started) + std::to_string(quiet) + " " + std::to_string(gear) + " " +
                     std::to_string(static_cast<int>(reason)));
  getCarState()->setStarted(started);
}

void TestCarModel::setSpeed(double v) {
  getCarState()->setSpeed(v);
  // Uses the rotation of this moment; a later setRotation does not turn the velocity.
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

const std::string& toneFile() {
  static kvotest::WorkFolder dir;
  static const std::string path = [] {
    const std::string p = dir / "tone.wav";
    kvotest::writeText(p, kvotest::pcmWave(8000, kvotest::squareTone(8000)));
    return p;
  }();
  return path;
}

VornCarSound* makeHeardSound(int carNumber) {
  ::setenv("KVO_NO_AUDIO", "1", 1);
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  // The manager is one per process, so later calls find it initialised.
  if (!m->initialized()) m->init(128, 343.0f, false);
  VornCarSound* s = new VornCarSound(carNumber, 2.f);
  for (const char* name : {"brake", "turn", "turnStill", "clutch", "clutch2", "shutdown", "alarm", "horn_state",
                           "wipersSlow", "wipersFast", "tramsound", "tramring"})
    s->addSoundState(name, toneFile());
  return s;
}
