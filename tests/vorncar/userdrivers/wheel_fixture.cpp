#include "wheel_fixture.h"

#include <cluster/VornCluster.h>
#include <devices/ClusterDevices.h>

#include <cstdlib>

WheelCar::WheelCar(std::shared_ptr<double> clock) {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setClock([clock] { return *clock; });
  s->setCarMode(VornCarState::USER_CAR);
  s->setPowerEnabled(true);
  setCarState(s.get());
  setModelName("demo");
}

void WheelCar::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  calls.push_back("started " + std::to_string(started) + std::to_string(quiet) + " " + std::to_string(gear) + " " +
                  std::to_string(static_cast<int>(reason)));
}

void WheelTest::SetUp() {
  RecorderTest::SetUp();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KVO_NO_AUDIO", "1", 1);
  cluster::DeviceManager::instance()->release();

  kvotest::useCarWorld(global_, exam_, manager_);
  manager_->init(true);
  global_->setDriveModeEnabled(true);

  car_ = new WheelCar(clock_);
  shell_ = new VornCarShell(car_.get());
  car_->setCarNode(shell_.get());
  entity_ = new VornCarEntity();
  entity_->setPhysics(car_.get());
  entity_->setState(car_->getCarState());
  entity_->setShell(shell_.get());
  manager_->setUserCar(entity_.get());

  ASSERT_EQ(sticks_.attach(), "");
  wheelIndex_ = sticks_.wheelIndex;
  leverIndex_ = sticks_.leverIndex;
  wheel_ = sticks_.wheel;
  lever_ = sticks_.lever;
  // Centred wheel, lever down (the pedals rest at their top).
  SDL_JoystickSetVirtualAxis(wheel_, 0, 0);
  SDL_JoystickSetVirtualAxis(lever_, 0, -32768);
  SDL_JoystickUpdate();
  makeDriver();
}

void WheelTest::TearDown() {
  driver_ = nullptr;
  cluster::DeviceManager::instance()->release();
  sticks_.detach();
  RecorderTest::TearDown();
}

WheelDriver* WheelTest::makeDriver() {
  driver_ = new WheelDriver(car_.get(), VornCluster::instance()->getId());
  driver_->lastFrameTime = time_;
  entity_->setDriver(driver_.get());
  car_->setCarDriver(driver_.get());
  return driver_.get();
}

namespace {
Sint16 sdlAxis(int raw) { return static_cast<Sint16>(raw - 32768); }
}  // namespace

void WheelTest::press(int button) {
  SDL_JoystickSetVirtualButton(wheel_, button - 1, SDL_PRESSED);
  cluster::DeviceManager::instance()->update();
}

void WheelTest::release(int button) {
  SDL_JoystickSetVirtualButton(wheel_, button - 1, SDL_RELEASED);
  cluster::DeviceManager::instance()->update();
}

void WheelTest::tap(int button) {
  press(button);
  release(button);
}

void WheelTest::axes(int wheel, int throttle, int brake, int clutch) {
  SDL_JoystickSetVirtualAxis(wheel_, 0, sdlAxis(wheel));
  SDL_JoystickSetVirtualAxis(wheel_, 1, sdlAxis(throttle));
  SDL_JoystickSetVirtualAxis(wheel_, 2, sdlAxis(brake));
  SDL_JoystickSetVirtualAxis(wheel_, 3, sdlAxis(clutch));
  cluster::DeviceManager::instance()->update();
}

void WheelTest::hat(Uint8 value) {
  SDL_JoystickSetVirtualHat(wheel_, 0, value);
  cluster::DeviceManager::instance()->update();
}

void WheelTest::lever(int raw) {
  SDL_JoystickSetVirtualAxis(lever_, 0, sdlAxis(raw));
  cluster::DeviceManager::instance()->update();
}

void WheelTest::leverButton(bool held) {
  SDL_JoystickSetVirtualButton(lever_, 0, held ? SDL_PRESSED : SDL_RELEASED);
  cluster::DeviceManager::instance()->update();
}

void WheelTest::frame(double dt) {
  time_ += dt;
  *clock_ += dt;
  stamp_->setReferenceTime(time_);
  driver_->update(stamp_.get());
}
