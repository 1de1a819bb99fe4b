#pragma once
// The common base of the user car's two physics variants: it turns pedal,
// lever, key and wheel input into the car state, models the engine speed,
// the gearbox with its manual rules (stalling, creeping, engine braking,
// refused gears), the traction, brake, hand-brake and rolling forces, the
// spring suspension on four wheels and the engine, clutch and brake
// sounds. The variants own the integration of motion.
#include <osg/Quat>
#include <osg/Vec3f>

#include <params/Kvo2ParmClass.h>
#include <vorncar/VornCarModel.h>

class VornCarPhysicsOldBase : public VornCarModel {
 public:
  // The longest frame the sub-step loops simulate: a longer (or
  // non-finite) frame time would take unbounded work, so it is cut here.
  static constexpr double kMaxFrameTime = 1.0;

  VornCarPhysicsOldBase();
  VornCarPhysicsOldBase(const VornCarPhysicsOldBase& other) = default;
  VornCarPhysicsOldBase& operator=(const VornCarPhysicsOldBase& other) = default;

  double getMaxEngineRpm() const { return maxEngineRpm; }
  void setMaxEngineRpm(double rpm) { maxEngineRpm = rpm; }

  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;
  void record() override;
  void replay(double dt) override;

  void setNewPositionAndInit(osg::Vec3f position, osg::Quat rotation) override;
  void turnWheels(double steer) override;
  void applyForce(double gas, double brake, double clutch, double handBrake) override;
  void reSetup() override;
  void stop() override;
  void setGearNum(int gear) override;
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  void setStartedLong(bool started, int gear) override;
  void setSpeed(double speed) override;

  virtual osg::Vec3f getGravityForce() = 0;
  // One sub-step of dt seconds with the steering wheel at steer.
  virtual void updatePhysics(double dt, double steer) = 0;
  virtual void updateSprings(double aLong, double aLat, double dt);

  void calcAutoTransmission(double throttle);
  double getGearRatio(int gear) const;
  static double getMaxTorque(double rpm);
  double calculateRpm(double throttle, double wheelSpeed, double dt, double unused);
  osg::Vec3f getTractionForce(osg::Vec3f localVelocity);
  osg::Vec3f getBrakeForce(osg::Vec3f localVelocity);
  osg::Vec3f getHandBrakeForce(osg::Vec3f localVelocity);
  osg::Vec3f getFrictionForce(osg::Vec3f localVelocity);
  void calcClutchSound();
  void calcVodezSound();

  // ---- state of the spring model and the engine, for the body and tests ----
  osg::Quat getTilt() const { return tilt; }
  osg::Vec3f getAngularVelocity() const { return angularVelocity; }
  double getVerticalSpeed() const { return verticalSpeed; }
  bool isJoltActive() const { return joltActive; }
  double getJoltTime() const { return joltTime; }
  bool isTerrainHold() const { return terrainHold; }
  int getLurchDirection() const { return lurchDirection; }
  bool isInvertedSteering() const { return invertedSteering; }
  double getPrevSteeringWheelAngle() const { return prevSteeringWheelAngle; }
  bool isGrindArmed() const { return grindArmed; }

 protected:
  ~VornCarPhysicsOldBase() override = default;

  // Starts the jolt of the front springs unless one runs.
  void startJolt();
  // Advances the jolt timer; it ends after 0.75 s.
  void advanceJolt(double dt);
  // The jolt's push on a front wheel at the current jolt time.
  double joltForce() const;
  // The springs' loads before their own push (front left, front right,
  // rear left, rear right): g front against rear, the lateral acceleration
  // aLat scaled by coef side against side; and the wheels' lever arms.
  struct SpringLoads {
    double force[4];
    double xs[4], ys[4];
  };
  SpringLoads springLoads(double g, double aLat, double coef) const;
  // Speed in km/h and in real metres per second (signed).
  double kmh() const;
  double realSpeed() const;
  // Program time of the car's clock, seconds.
  double now() const;
  // A frame time the sub-step loops can take: 0 for a non-finite or
  // negative one, at most kMaxFrameTime.
  static double frameTimeForSteps(double dt);
  // One frame: sub-steps of at most subStep seconds with the steering
  // interpolated over the frame (none while blocked), then the frame's
  // sounds and lamps.
  void runFrame(double dt, double subStep);
  // The traction of the manual gearbox's rules (steps 6 to 15).
  double manualGearboxRules(double force, int gear);

  double maxEngineRpm = 6000.0;
  bool joltActive = false;
  double joltTime = 0.0;
  osg::Vec3f angularVelocity;
  double springLengths[4] = {0, 0, 0, 0};
  osg::Quat rotation;
  osg::Quat tilt;
  double verticalSpeed = 0.0;
  double grindStartTime = 0.0;
  bool grindArmed = false;
  double prevSteeringWheelAngle = 0.0;
  bool terrainHold = false;
  int lurchDirection = 0;
  bool invertedSteering = false;
  bool steeringFarOut = false;
  double lastPffTime = 0.0;
  // The library's parameter object: user car type, truck flag, wheel mode.
  mutable Kvo2ParmClass parm;
};
