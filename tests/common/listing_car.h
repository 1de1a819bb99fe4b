#pragma once
// For the tests of what drives the user car: a car model that lists what it
// is asked, and the car world's objects of a test's own World.
#include <osg/Quat>
#include <osg/ref_ptr>

#include <string>
#include <vector>

#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>

namespace kvotest {

// A car model that lists the forces, steering and updates a driver gives
// it; other calls are listed as text where a test's car says so.
class ListingCar : public VornCarModel {
 public:
  void update(double dt) override { updates.push_back(dt); }
  void turnWheels(double steer) override { steers.push_back(steer); }
  void applyForce(double gas, double brake, double clutch, double handBrake) override {
    forces.push_back({gas, brake, clutch, handBrake});
  }
  void reSetup() override {}
  void stop() override {}
  void setGearNum(int gear) override { getCarState()->setGearNum(gear); }
  void setStartedLong(bool, int) override {}
  osg::Quat getRotation() const override { return osg::Quat(); }
  void setRotation(osg::Quat) override {}
  void setSpeed(double) override {}
  double getSkidVelocity() override { return -1.0; }

  struct Force {
    double gas, brake, clutch, handBrake;
  };
  std::vector<Force> forces;
  std::vector<double> steers;
  std::vector<double> updates;
  std::vector<std::string> calls;

 protected:
  ~ListingCar() override = default;
};

// The simulation state, exam-ground state and car manager of the current
// World, made now: in a fixture with a World of its own, fresh ones that go
// with the test. The simulation state is a plain one, without the settings
// files a program's first use of it reads.
inline void useCarWorld(osg::ref_ptr<GlobalCarSimState>& global, osg::ref_ptr<vorn::ExamGroundState>& exam,
                        osg::ref_ptr<VornCarManager>& manager) {
  global = new GlobalCarSimState();
  GlobalCarSimState::setInstanceForTest(global.get());
  exam = vorn::ExamGroundState::instance();
  manager = VornCarManager::instance();
}

}  // namespace kvotest
