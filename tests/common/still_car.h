#pragma once
// Car models for code that reads a car but does not drive it. Needs no
// test framework: the benchmarks use it too.
#include <osg/Quat>

#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

namespace kvotest {

// A car model whose physics does nothing: it stands where it is put, and a
// test overrides what it needs to see.
class StillCar : public VornCarModel {
 public:
  void update(double) override {}
  void turnWheels(double) override {}
  void applyForce(double, double, double, double) override {}
  void reSetup() override {}
  void stop() override {}
  void setGearNum(int) override {}
  void setStarted(bool, bool, int, VornCarState::DisabledEngineReason) override {}
  void setStartedLong(bool, int) override {}
  osg::Quat getRotation() const override { return osg::Quat(); }
  void setRotation(osg::Quat) override {}
  void setSpeed(double) override {}
  double getSkidVelocity() override { return -1.0; }
};

// The body and wheels of a small car: 4 x 1.8 units.
inline void smallCarBody(VornCarModel& m) {
  m.setLength(4.0);
  m.setWidth(1.8);
  m.setFrontWheelDist(1.3);
  m.setRearWheelDist(1.3);
  m.setLateralWheelDist(0.75);
  m.setWheelRadius(0.3);
}

}  // namespace kvotest
