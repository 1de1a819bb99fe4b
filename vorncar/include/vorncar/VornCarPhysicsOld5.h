#pragma once
// The user car in the city: a planar single-track model integrated in
// sub-steps of at most 1 ms. The lateral velocity and the yaw rate relax
// towards what the steering demands, both limited by a grip that depends
// on the car type and the road; springs tilt the body over the ground
// heights the ground check supplies; a fast sideways slide into raised
// ground rolls the car over.
#include <vorncar/VornCarPhysicsOldBase.h>

class VornCarPhysicsOld5 : public VornCarPhysicsOldBase {
 public:
  static constexpr double kSubStep = 0.001;

  VornCarPhysicsOld5();
  VornCarPhysicsOld5(const VornCarPhysicsOld5& other) = default;
  VornCarPhysicsOld5& operator=(const VornCarPhysicsOld5& other) = default;

  void setNewPositionAndInit(osg::Vec3f position, osg::Quat rotation) override;
  void reSetup() override;
  // Called by the consumer-wheel driver; changes nothing here.
  void setG25Mode(bool) {}
  void update(double dt) override;
  // One sub-step; the second argument is not used.
  void updatePhysics(double dt, double steer) override;
  void updateSprings(double aLong, double aLat, double dt) override;
  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat r) override { rotation = r; }
  osg::Vec3f getGravityForce() override { return osg::Vec3f(); }
  double getSkidVelocity() override { return skidVelocity; }
  void calcTurnSound() override;

  // The grip of the user car type on this road, as an acceleration limit.
  double getGripLimit() const;

  double getFlipAngle() const { return flipAngle; }
  double getFlipRate() const { return flipRate; }
  int getFlipTurns() const { return flipTurns; }

 protected:
  ~VornCarPhysicsOld5() override = default;

  double flipAngle = 0.0;
  double flipRate = 0.0;
  int flipTurns = 0;
  double skidVelocity = -1.0;
};
