#pragma once
// The model of every computer car (traffic, buses, trams, parked and swarm
// cars). It simulates nothing: the computer drivers place the car every
// frame. It keeps the car's orientation, takes part in the cluster and
// record streams, and lets the lights and the engine sound run.
#include <vorncar/VornCarModel.h>

class VornCarPhysicsComp : public VornCarModel {
 public:
  VornCarPhysicsComp() = default;
  VornCarPhysicsComp(const VornCarPhysicsComp& other) = default;
  VornCarPhysicsComp& operator=(const VornCarPhysicsComp& other) = default;

  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;
  void record() override;
  void replay(double dt) override;
  void setNewPositionAndInit(osg::Vec3f position, osg::Quat rotation) override;
  void update(double dt) override;

  // Input does not move a computer car.
  void turnWheels(double) override {}
  void applyForce(double, double, double, double) override {}
  void reSetup() override {}
  void stop() override {}
  void setGearNum(int) override {}
  void setStartedLong(bool, int) override {}
  void setSpeed(double) override {}
  // Switches the engine flag only.
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;

  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat r) override { rotation = r; }
  double getSkidVelocity() override { return 0.0; }

 protected:
  ~VornCarPhysicsComp() override = default;

  osg::Quat rotation;
};
