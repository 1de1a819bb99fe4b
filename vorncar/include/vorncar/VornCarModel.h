#pragma once
// The kinematic and physical body of one car: dimensions and driving
// parameters, pose and motion, steering and wheel angles, the placement of
// its 4 or 6 wheels, the forces pushed into it, and the checks run every
// step. The variants (computer car, user car in and outside the city)
// supply the simulation; this base carries the shared state and streams.
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vorncar/CarModelCallback.h>
#include <vorncar/CarPhysicsProfile.h>
#include <vorncar/VornCarState.h>

class DataConverter;

class VornCarModel : public osg::Referenced {
 public:
  enum WeatherMode { WEATHER_DRY = 0, WEATHER_REDUCED = 1, WEATHER_LOW = 2 };

  static const double G;
  static constexpr int kMaxWheels = 6;

  VornCarModel();
  VornCarModel(const VornCarModel& other);
  VornCarModel& operator=(const VornCarModel& other);

  // ---- streams ----
  // Cluster: the car state's stream, position, speed, wheel axis angle,
  // backward flag; the variants append their orientation.
  virtual void write(DataConverter* converter);
  virtual void read(DataConverter* converter);
  // Recorder: the car state's record, position, three angles, backward
  // flag; the variants put their orientation first.
  virtual void record();
  virtual void replay(double dt);

  // Places the car and stops its motion; the variants store the rotation
  // first, then call this.
  virtual void setNewPositionAndInit(osg::Vec3f position, osg::Quat rotation);
  // Places all six wheels once the parameters are set.
  virtual void finishInitialization();
  virtual void update(double dt) = 0;
  virtual void computeWheelsPositions();
  virtual void turnWheels(double steer) = 0;
  virtual void applyForce(double gas, double brake, double clutch, double handBrake) = 0;
  virtual void reSetup() = 0;
  virtual void stop() = 0;
  virtual void setGearNum(int gear) = 0;
  virtual void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) = 0;
  virtual void setStartedLong(bool started, int gear) = 0;
  virtual osg::Quat getRotation() const = 0;
  virtual void setRotation(osg::Quat rotation) = 0;
  virtual void setSpeed(double speed) = 0;
  // Lateral sliding speed, or a negative value while the car grips.
  virtual double getSkidVelocity() = 0;
  virtual osg::Vec3f getWheelRelPosition(int i) const;
  virtual void calcBrakeSound(double brake);
  virtual void calcMotorSound(double dt);
  virtual void calcTurnSound() {}

  // ---- wheels ----
  int getNumWheels() const { return numWheels; }
  float getWheelRealHeight(int i) const;
  osg::Matrixd getWheelMatrix(int i) const { return wheelMatrices[i]; }
  double getWheelHeight(int i) const { return wheelHeights[i]; }
  void setWheelHeight(int i, double h) { wheelHeights[i] = h; }

  // ---- forces ----
  void setCrashForce(osg::Vec3f force, osg::Vec3f point) {
    crashForce = force;
    crashPoint = point;
  }
  osg::Vec3f getCrashForce() const { return crashForce; }
  osg::Vec3f getCrashPoint() const { return crashPoint; }
  osg::Vec3f getLateralForce() const { return lateralForce; }
  void setLateralForce(osg::Vec3f f) { lateralForce = f; }
  void addLateralForce(osg::Vec3f f) { lateralForce += f; }
  double getLateralTorque() const { return lateralTorque; }
  void setLateralTorque(double t) { lateralTorque = t; }
  void addLateralTorque(double t) { lateralTorque += t; }
  void setGearForces(std::vector<double> forces) { gearForces = std::move(forces); }
  const std::vector<double>& getGearForces() const { return gearForces; }
  // The model never frees the profile; several models may share one.
  void setProfile(CarPhysicsProfile* p) { profile = p; }
  CarPhysicsProfile* getProfile() const { return profile; }

  // ---- parameters ----
  int getID() const { return id; }
  void setID(int v) { id = v; }
  const std::string& getModelName() const { return modelName; }
  void setModelName(const std::string& name) { modelName = name; }
  double getLength() const { return length; }
  void setLength(double v) { length = v; }
  double getWidth() const { return width; }
  void setWidth(double v) { width = v; }
  double getHeight() const { return height; }
  void setHeight(double v) { height = v; }
  double getFrontWheelDist() const { return frontWheelDist; }
  void setFrontWheelDist(double v) { frontWheelDist = v; }
  double getRearWheelDist() const { return rearWheelDist; }
  void setRearWheelDist(double v) { rearWheelDist = v; }
  double getRearWheelDist2() const { return rearWheelDist2; }
  // A second rear axle: six wheels (however often it is called).
  void setRearWheelDist2(double v);
  bool hasRearWheelDist2() const { return hasRearWheelDist2_; }
  double getLateralWheelDist() const { return lateralWheelDist; }
  void setLateralWheelDist(double v) { lateralWheelDist = v; }
  double getWheelRadius() const { return wheelRadius; }
  void setWheelRadius(double v) { wheelRadius = v; }
  double getMass() const { return mass; }
  void setMass(double v) { mass = v; }
  double getInertia() const { return inertia; }
  void setInertia(double v) { inertia = v; }
  double getFinalDriveRatio() const { return finalDriveRatio; }
  double getMaxForce() const { return maxForce; }
  void setMaxForce(double v) { maxForce = v; }
  double getCarMaxSpeed() const { return carMaxSpeed; }
  void setCarMaxSpeed(double v) { carMaxSpeed = v; }
  double getMaxWheelAngle() const { return maxWheelAngle; }
  void setMaxWheelAngle(double v) { maxWheelAngle = v; }
  double getBrakeFactor() const { return brakeFactor; }
  void setBrakeFactor(double v) { brakeFactor = v; }
  double getGravityFactor() const { return gravityFactor; }
  void setGravityFactor(double v) { gravityFactor = v; }

  // ---- modes ----
  int getNumOfGears() const { return numOfGears; }
  void setNumOfGears(int n) { numOfGears = n; }
  WeatherMode getWeatherMode() const { return static_cast<WeatherMode>(weatherMode); }
  void setWeatherMode(WeatherMode m) { weatherMode = m; }
  VornCarState::Gear1ModeType getGear1Mode() const { return static_cast<VornCarState::Gear1ModeType>(gear1Mode); }
  void setGear1Mode(VornCarState::Gear1ModeType m) { gear1Mode = m; }
  VornCarState::Gear1ModeType getGear2Mode() const { return static_cast<VornCarState::Gear1ModeType>(gear2Mode); }
  void setGear2Mode(VornCarState::Gear1ModeType m) { gear2Mode = m; }

  // ---- flags ----
  bool isBlocked() const { return blocked; }
  void setBlocked(bool v) { blocked = v; }
  bool isBackMove() const { return backMove; }
  void setBackMove(bool v) { backMove = v; }
  bool isNeutralGear() const { return neutralGear; }
  void setNeutralGear(bool v) { neutralGear = v; }
  bool isDoorOpened() const { return doorOpened; }
  void setDoorOpened(bool v) { doorOpened = v; }
  bool isCollisionActive() const { return collisionActive; }
  void setCollisionActive(bool v) { collisionActive = v; }
  bool isFlipping() const { return flipping; }

  // ---- motion ----
  osg::Vec3f getPosition() const { return position; }
  void setPosition(osg::Vec3f p) { position = p; }
  osg::Vec3f getVelocity() const { return velocity; }
  double getWheelAngle() const { return wheelAngle; }
  double getWheelAxisAngle() const { return wheelAxisAngle; }
  void setWheelAxisAngle(double a) { wheelAxisAngle = a; }
  double getSteeringWheelAngle() const { return steeringWheelAngle; }

  // ---- links ----
  VornCarState* getCarState() const { return carState.get(); }
  void setCarState(VornCarState* s) {
    if (carState.get() != s) carState = s;
  }
  osg::Node* getLandscape() const { return landscape.get(); }
  void setLandscape(osg::Node* n) {
    if (landscape.get() != n) landscape = n;
  }
  CarModelCallback* getCheckCollisionCallback() const { return checkCollisionCallback.get(); }
  void setCheckCollisionCallback(CarModelCallback* cb) {
    if (checkCollisionCallback.get() != cb) checkCollisionCallback = cb;
  }
  CarModelCallback* getCheckGroundCallback() const { return checkGroundCallback.get(); }
  void setCheckGroundCallback(CarModelCallback* cb) {
    if (checkGroundCallback.get() != cb) checkGroundCallback = cb;
  }
  // Weak links: null once the node or driver is gone.
  osg::Node* getCarNode() const;
  void setCarNode(osg::Node* n) { carNode = n; }
  osg::Referenced* getCarDriver() const;
  void setCarDriver(osg::Referenced* d) { carDriver = d; }

 protected:
  ~VornCarModel() override;

  // Writes wheels 0..3, and 4..5 when all is set or the car has six.
  void placeWheels(bool all);

  std::int32_t id = 0;
  std::string modelName = "noname";
  double length = 1.0;
  double width = 1.0;
  double height = 1.0;
  double frontWheelDist = 1.0;
  double rearWheelDist = 1.0;
  double rearWheelDist2 = 1.0;
  bool hasRearWheelDist2_ = false;
  double lateralWheelDist = 1.0;
  double wheelRadius = 1.0;
  double mass = 1.0;
  double inertia = 1.0;
  double finalDriveRatio = 3.2;
  double carMaxSpeed = 44.4;
  double maxForce = 10000.0;
  double maxWheelAngle = 0.5;
  std::int32_t numOfGears = 5;
  std::int32_t weatherMode = WEATHER_DRY;
  std::int32_t gear1Mode = VornCarState::GEAR_MODE_STALL;
  std::int32_t gear2Mode = VornCarState::GEAR_MODE_STALL;
  double brakeFactor = 1.0;
  std::vector<double> gearForces;
  CarPhysicsProfile* profile = nullptr;
  double gravityFactor = 1.0;
  osg::ref_ptr<VornCarState> carState;
  osg::ref_ptr<osg::Node> landscape;
  osg::observer_ptr<osg::Node> carNode;
  osg::observer_ptr<osg::Referenced> carDriver;
  bool backMove = false;
  bool neutralGear = false;
  bool blocked = false;
  bool collisionActive = false;
  bool flipping = false;
  bool doorOpened = false;
  osg::ref_ptr<CarModelCallback> checkCollisionCallback;
  osg::ref_ptr<CarModelCallback> checkGroundCallback;
  osg::Vec3f position{0.f, 0.f, -5.f};
  osg::Vec3f velocity{0.f, 0.f, 0.f};
  double wheelAngle = 0.0;
  double wheelAxisAngle = 0.0;
  double steeringWheelAngle = 0.0;
  osg::Vec3f wheelRelPositions[kMaxWheels];
  double wheelHeights[kMaxWheels] = {0, 0, 0, 0, 0, 0};
  osg::Matrixd wheelMatrices[kMaxWheels];
  std::int32_t numWheels = 4;
  osg::Vec3f crashForce;
  osg::Vec3f crashPoint;
  osg::Vec3f lateralForce;
  double lateralTorque = 0.0;

 private:
  // The profile a model makes for itself; copies share it, and it lives as
  // long as one of them does.
  std::shared_ptr<CarPhysicsProfile> defaultProfile_;
};
