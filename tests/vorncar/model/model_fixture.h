#pragma once
// A car model with the smallest simulation: it holds its rotation, derives
// its velocity from the speed along its heading, streams its rotation
// after the base items and records it before them, and lists its ignition
// calls.
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>

#include <string>
#include <vector>

class TestCarModel : public VornCarModel {
 public:
  // A car with its own state (mode given) and, when asked, a sound.
  explicit TestCarModel(VornCarState::CarMode mode = VornCarState::USER_CAR, bool withSound = false);

  void update(double dt) override {}
  void turnWheels(double steer) override {}
  void applyForce(double gas, double brake, double clutch, double handBrake) override {}
  void reSetup() override {}
  void stop() override {}
  void setGearNum(int gear) override {}
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  void setStartedLong(bool started, int gear) override {}
  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat q) override { rotation = q; }
  void setSpeed(double v) override;
  double getSkidVelocity() override { return -1.0; }

  void write(DataConverter* c) override;
  void read(DataConverter* c) override;
  void record() override;
  void replay(double dt) override;

  // A car of 4 m by 1.8 m on wheels 1.3 m ahead of and behind its middle,
  // 0.75 m to its sides and 0.3 m in radius, turning them at most 0.5 rad;
  // then its initialisation finished.
  void initSmallCar();
  void setWheelAngle(double a) { wheelAngle = a; }
  void setSteeringWheelAngle(double a) { steeringWheelAngle = a; }
  osg::Vec3f rawWheel(int i) const { return wheelRelPositions[i]; }
  VornCarSound* sound() const { return getCarState()->getSound(); }

  osg::Quat rotation;
  std::vector<std::string> ignition;

 protected:
  ~TestCarModel() override = default;
};

// A sound whose named states really play (on the sound manager without a
// device): every state name the car's state and physics use, each a
// one-second tone, so isSoundStatePlaying answers as in a running car.
VornCarSound* makeHeardSound(int carNumber);

// A one-second 16-bit mono tone written as a wav file once per process;
// answers its path.
const std::string& toneFile();
