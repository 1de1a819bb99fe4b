#pragma once
// A user car whose model lists what the keyboard asks of it, held by a
// fresh car manager and simulation state in a fresh working folder, and
// synthetic key and frame events.
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgGA/GUIEventHandler>

#include <string>
#include <vector>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "recorder_fixture.h"
#include "no_actions.h"

class RecordingCar : public VornCarModel {
 public:
  RecordingCar();

  // Moves 2 m along x per second of update.
  void update(double dt) override;
  void turnWheels(double steer) override { steers.push_back(steer); }
  void applyForce(double gas, double brake, double clutch, double handBrake) override;
  void reSetup() override { calls.push_back("reSetup"); }
  void stop() override {}
  void setGearNum(int gear) override { getCarState()->setGearNum(gear); }
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  void setStartedLong(bool started, int gear) override {}
  osg::Quat getRotation() const override { return osg::Quat(); }
  void setRotation(osg::Quat) override {}
  void setSpeed(double) override {}
  double getSkidVelocity() override { return -1.0; }
  void setNewPositionAndInit(osg::Vec3f p, osg::Quat) override { position = p; }

  struct Force {
    double gas, brake, clutch, handBrake;
  };
  std::vector<Force> forces;
  std::vector<double> steers;
  std::vector<double> updates;
  std::vector<std::string> calls;

 protected:
  ~RecordingCar() override = default;
};

class UserDriverProbe : public VornUserDriver {};

class InputTest : public RecorderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool press(osgGA::GUIEventHandler& h, int key, int mods = 0);
  bool release(osgGA::GUIEventHandler& h, int key);
  bool frame(osgGA::GUIEventHandler& h, double time);

  GlobalCarSimState* global() { return global_.get(); }
  VornCarState* state() { return car_->getCarState(); }

  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<VornCarManager> manager_;
  osg::ref_ptr<RecordingCar> car_;
  osg::ref_ptr<VornCarShell> shell_;
  osg::ref_ptr<VornCarEntity> entity_;
  kvotest::NoActions actions_;
};
