/*
 * Builds the small world the driving tests share and feeds it events by hand. SetUp installs a new
 * simulation state and car manager as the current instances, then hangs a recording user car in
 * the manager. The press, release and frame helpers wrap a synthetic event, pass it straight to a
 * handler and return its answer.
 */
#include "input_fixture.h"

RecordingCar::RecordingCar() {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  // The clock stands still at 10, so nothing in the state depends on real time.
  s->setClock([] { return 10.0; });
  setCarState(s.get());
  setModelName("demo");
  setLength(4.0);
  setWidth(1.8);
}

void RecordingCar::update(double dt) {
  updates.push_back(dt);
  // At 2 m/s an update of 0.5 s moves the car 1 m.
  position.x() += static_cast<float>(2.0 * dt);
}

void RecordingCar::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  // Flags print as 0 or 1: started, quiet, gear 0 and reason 1 give "setStarted 11 0 1".
  calls.push_back("setStarted " + std::to_string(started) + std::to_string(quiet) + " " + std::to_string(gear) +
                  " " + std::to_string(static_cast<int>(reason)));
}

void InputTest::SetUp() {
  RecorderTest::SetUp();
  global_ = new GlobalCarSimState();
  GlobalCarSimState::setInstanceForTest(global_.get());
  manager_ = new VornCarManager();
  VornCarManager::setInstanceForTest(manager_.get());
  // The primary master's manager: it places the user car on a restart.
  manager_->init(true);
  global_->setDriveModeEnabled(true);

  car_ = new RecordingCar();
  shell_ = new VornCarShell(car_.get());
  entity_ = new VornCarEntity();
  entity_->setPhysics(car_.get());
  entity_->setState(car_->getCarState());
  entity_->setShell(shell_.get());
  manager_->setUserCar(entity_.get());
}

namespace {
osg::ref_ptr<osgGA::GUIEventAdapter> event(osgGA::GUIEventAdapter::EventType type, int key, int mods, double t) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(type);
  ea->setKey(key);
  ea->setModKeyMask(mods);
  ea->setTime(t);
  return ea;
}
}  // namespace

bool InputTest::press(osgGA::GUIEventHandler& h, int key, int mods) {
  // Key events carry time 0; only frame() brings the time forward.
  return h.handle(*event(osgGA::GUIEventAdapter::KEYDOWN, key, mods, 0.0), actions_);
}

bool InputTest::release(osgGA::GUIEventHandler& h, int key) {
  return h.handle(*event(osgGA::GUIEventAdapter::KEYUP, key, 0, 0.0), actions_);
}

bool InputTest::frame(osgGA::GUIEventHandler& h, double time) {
  return h.handle(*event(osgGA::GUIEventAdapter::FRAME, 0, 0, time), actions_);
}
