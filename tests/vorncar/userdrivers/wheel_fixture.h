#pragma once
// A user car whose model lists what the wheel driver asks of it, held by a
// fresh car manager, simulation and exam state in a fresh working folder,
// and SDL's virtual wheel (4 axes, 20 buttons, a hat) and hand-brake lever
// (one axis, 2 buttons) standing in for the devices.
#include <SDL.h>
#include <osg/FrameStamp>
#include <osg/ref_ptr>

#include <memory>
#include <string>
#include <vector>

#include <vorncar/ExamGroundState.h>
#include <vorncar/G25UserDriver.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarShell.h>

#include "listing_car.h"
#include "recorder_fixture.h"
#include "virtual_wheel.h"

class WheelCar : public kvotest::ListingCar {
 public:
  explicit WheelCar(std::shared_ptr<double> clock);

  void setGearNum(int gear) override {
    getCarState()->setGearNum(gear);
    calls.push_back("gear " + std::to_string(gear));
  }
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  void setStartedLong(bool started, int gear) override {
    calls.push_back("long " + std::to_string(started) + " " + std::to_string(gear));
  }

 protected:
  ~WheelCar() override = default;
};

// The driver with its state in reach.
class WheelDriver : public G25UserDriver {
 public:
  using G25UserDriver::G25UserDriver;
  using G25UserDriver::bumpActive;
  using G25UserDriver::clutch;
  using G25UserDriver::delegatedForceFeedback;
  using G25UserDriver::brake;
  using G25UserDriver::gas;
  using G25UserDriver::gearLever;
  using G25UserDriver::handBrake;
  using G25UserDriver::hatDirection;
  using G25UserDriver::headRecentring;
  using G25UserDriver::headTurnFlags;
  using G25UserDriver::indicatorMode;
  using G25UserDriver::lastFrameTime;
  using G25UserDriver::lastLeverEvent;
  using G25UserDriver::lastWheelEvent;
  using G25UserDriver::profile;
  using G25UserDriver::steering;

 protected:
  ~WheelDriver() override = default;
};

class WheelTest : public RecorderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A driver made now (it reads the files of the working folder).
  WheelDriver* makeDriver();

  // Wheel buttons 1-based, as the device reports them; each change is read
  // at once, so a press and a release between two frames are two events.
  void press(int button);
  void release(int button);
  void tap(int button);
  // Raw values 0..65535; pedals at the top are released.
  void axes(int wheel, int throttle, int brake, int clutch);
  void hat(Uint8 value);
  void lever(int raw);
  void leverButton(bool held);
  // One update of the driver dt seconds after the last.
  void frame(double dt = 0.02);

  VornCarState* state() { return car_->getCarState(); }
  vorn::ExamGroundState* exam() { return exam_.get(); }

  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<VornCarManager> manager_;
  osg::ref_ptr<vorn::ExamGroundState> exam_;
  std::shared_ptr<double> clock_ = std::make_shared<double>(10.0);
  osg::ref_ptr<WheelCar> car_;
  osg::ref_ptr<VornCarShell> shell_;
  osg::ref_ptr<VornCarEntity> entity_;
  osg::ref_ptr<WheelDriver> driver_;
  osg::ref_ptr<osg::FrameStamp> stamp_ = new osg::FrameStamp;
  double time_ = 0.0;

  kvotest::VirtualWheel sticks_;
  SDL_Joystick* wheel_ = nullptr;
  SDL_Joystick* lever_ = nullptr;
  int wheelIndex_ = -1;
  int leverIndex_ = -1;
};
