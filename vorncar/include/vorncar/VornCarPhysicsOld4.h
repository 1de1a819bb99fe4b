#pragma once
// The user car outside the city (country roads, the exam ground, the
// island): the car follows a turning circle given by its steering angle
// and wheel base, with a scalar speed along its heading, in sub-steps of at
// most 10 ms. With a landscape node it follows the terrain through rays
// under its wheels and around its body: a spring per wheel, a slope force,
// jumps and hard landings, an overturn test and obstacle stops. Every
// sub-step also drives the exam ground's judge.
#include <osg/Vec3d>

#include <string>

#include <vorncar/VornCarPhysicsOldBase.h>

class VornCarPhysicsOld4 : public VornCarPhysicsOldBase {
 public:
  static constexpr double kSubStep = 0.01;

  VornCarPhysicsOld4();
  VornCarPhysicsOld4(const VornCarPhysicsOld4& other) = default;
  VornCarPhysicsOld4& operator=(const VornCarPhysicsOld4& other) = default;

  void setNewPositionAndInit(osg::Vec3f position, osg::Quat rotation) override;
  void update(double dt) override;
  void reSetup() override;
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat r) override { rotation = r; }
  double getSkidVelocity() override { return 0.0; }
  osg::Vec3f getWheelRelPosition(int i) const override;
  void calcTurnSound() override;
  osg::Vec3f getGravityForce() override;

  // One sub-step; the second argument is not used.
  void updatePhysics(double dt, double steer) override;
  void checkTerrain(double aLong, double aLat, double dt);
  void setForce1Factor(double f) { force1Factor = f; }

  // The exam ground's judge step and the truck exam's pose copy.
  void TUK_update_pkr0();
  void TUK_update_kmz0();
  // The judge's line tests and finish check on this car.
  int TUK_pkr_chk_stopline(int i);
  bool TUK_pkr_chk_needline(int i);
  bool TUK_pkr_chk_framline(int first, int last);
  int TUK_pkr_checkfin();

  // A profile read from a profile file: pairs of a key line and a value
  // line. A missing file gives the defaults (and a message); a value that
  // would divide by zero is refused with a message and the default stays.
  // The caller owns the result.
  static CarPhysicsProfile* readCarPhysicsProfile(const std::string& fileName);

  double getWheelLift(int i) const { return wheelLifts[i]; }
  int getBumpSide() const { return bumpSide; }
  bool isAirborne() const { return airborne; }
  bool isTruckExam() const { return truckExam; }

 protected:
  ~VornCarPhysicsOld4() override = default;

  // Ends the current exercise with the failure prompt of the ground check.
  void failExamByGroundCheck(VornCarSound* sound);

  double wheelLifts[kMaxWheels] = {0, 0, 0, 0, 0, 0};
  double force1Factor = 1.0;
  int bumpSide = 0;
  double lastBumpPosition[3] = {0, 0, 0};
  // The exam ground's two reference points, where deep gaps under the
  // wheels are kinks of the ground model rather than holes.
  osg::Vec3d examPoint1;
  osg::Vec3d examPoint2;
  bool truckExam = false;
  // The answer of KVO2Perak, read on the first sub-step (-99: not yet).
  int examGround = -99;
  // Set on leaving the ground, cleared on the next hard landing.
  bool airborne = false;

 private:
  // Steps of checkTerrain, in its order.
  struct TerrainProbes;
  void probeTerrain(osg::Node& car, TerrainProbes& t);
  void pressWheels(TerrainProbes& t);
  void moveWeight(TerrainProbes& t, double aLong, double aLat);
  void tiltBody(const TerrainProbes& t, double dt);
  void holdIfOverturned(const TerrainProbes& t);
  void rotateBody(double dt);
  void moveVertically(const TerrainProbes& t, double dt);
  void stopAtObstacle(const TerrainProbes& t);
  void touchAtSide(const TerrainProbes& t);
};
