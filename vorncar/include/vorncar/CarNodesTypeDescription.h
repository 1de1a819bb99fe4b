#pragma once
// One car type as read from its folder: the models the car's body is made
// of and the parameters of its physics, cabin, dials, mirrors, wipers and
// engine sound. The factory keeps one per type and builds every car of the
// type from it; copies share the models.
#include <osg/Group>
#include <osg/Node>
#include <osg/PositionAttitudeTransform>
#include <osg/Switch>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>
#include <vector>

struct CarNodesTypeDescription {
  CarNodesTypeDescription();

  // ---- models (null when the file is missing) ----
  osg::ref_ptr<osg::Group> bodies;  // one child per body variant
  osg::ref_ptr<osg::Node> staticBody;
  osg::ref_ptr<osg::Group> interior;
  osg::ref_ptr<osg::Node> wheel;
  osg::ref_ptr<osg::Node> steeringWheel;
  osg::ref_ptr<osg::Node> leftIndicatorOn, leftIndicatorOff;
  osg::ref_ptr<osg::Node> rightIndicatorOn, rightIndicatorOff;
  osg::ref_ptr<osg::Node> rearLampsOn, rearLampsOff;
  osg::ref_ptr<osg::Switch> flashingLight;
  osg::ref_ptr<osg::PositionAttitudeTransform> speedArrow;
  osg::ref_ptr<osg::PositionAttitudeTransform> tachoArrow;
  osg::ref_ptr<osg::Node> hideScreen;
  osg::ref_ptr<osg::Node> brightHeadlights;
  osg::ref_ptr<osg::Node> dimmedHeadlights;
  osg::ref_ptr<osg::Node> parkingLights;
  osg::ref_ptr<osg::Node> backMoveLights;
  osg::ref_ptr<osg::Node> handBrakeLights;
  osg::ref_ptr<osg::Node> maslo;
  osg::ref_ptr<osg::Node> wiper;
  osg::ref_ptr<osg::Node> kvaziDr;
  osg::ref_ptr<osg::Node> frontDoor, backDoor;
  osg::ref_ptr<osg::Group> numbers;  // tram number plates

  // ---- counter and parameters ----
  std::int32_t buildCount = 0;  // cars built so far; picks the body variant
  double mass = 1500.0;
  double inertia = 500.0;
  double length = 3.27;
  double width = 1.21;
  double height = 0.82;
  double heightCG = 0.35;
  double z0 = -0.35;
  double frontWheelDist = 1.15;
  double rearWheelDist = 0.82;
  double rearWheelDist2 = 0.0;
  bool hasRearWheelDist2 = false;
  double lateralWheelDist = 0.44;
  double wheelRadius = 0.26;
  double carMaxSpeed = 44.4;
  double maxForce = 10000.0;
  double maxWheelAngle = 30.0;  // degrees
  double brakeFactor = 1.0;
  double maxEngineRpm = 6000.0;
  std::int32_t gear1Mode = 0;
  std::int32_t gear2Mode = 0;
  double cabinLightIntensity[3] = {0.0, 0.5, 1.0};
  std::vector<double> gearForces;  // gears 1 to 5
  double gravityFactor = 1.0;
  double force1Factor = 0.0;
  std::int32_t probability = 1;
  std::int32_t probabilityMagistral = 1;
  osg::Vec3f driverPosition{0.173f, 0.24f, 0.5f};
  osg::Vec3f speedPos{0.55f, 0.285f, 0.36f};
  bool centerMirrorOn = true;
  double centerMirrorW = 0.06, centerMirrorH = 0.0198;
  osg::Vec3f centerMirrorPos{0.44f, 0.007f, 0.552f};
  osg::Vec3f centerRTTCamPos{-0.1f, 0.0f, 0.5f};
  bool leftMirrorOn = true;
  double leftMirrorW = 0.06, leftMirrorH = 0.03;
  osg::Vec3f leftMirrorPos{0.5f, 0.55f, 0.4f};
  osg::Vec3f leftRTTCamPos{0.4f, 0.55f, 0.5f};
  double leftRTTCamZAngle = -0.157075;
  bool rightMirrorOn = true;
  double rightMirrorW = 0.08, rightMirrorH = 0.04;
  osg::Vec3f rightMirrorPos{0.47f, -0.55f, 0.35f};
  osg::Vec3f rightRTTCamPos{0.4f, -0.55f, 0.5f};
  double rightRTTCamZAngle = 0.157075;
  double arrowsPlaneAngle;  // radians
  bool useSpeedArrow = false;
  osg::Vec3f speedArrowPos{0.373f, 0.217f, 0.675f};
  double speedArrowUpSpeed = 110.0;
  double speedArrowAngleFactor = -1.0;  // negative: derived after loading
  double speedArrowLen = 0.05;
  double zeroSpeedAngle;
  bool useTachoArrow = false;
  osg::Vec3f tachoArrowPos{0.38f, 0.286f, 0.67f};
  double tachoArrowUpRPM = 110.0;
  double tachoArrowAngleFactor = -1.0;
  double tachoArrowLen = 0.034;
  double zeroTachoAngle;
  osg::Vec3f rainDropFrontPos{0.75f, 0.0f, 0.45f};
  osg::Vec3f rainDropLeftPos{0.3f, 0.61f, 0.475f};
  osg::Vec3f rainDropRightPos{0.38f, -0.61f, 0.475f};
  double wipersPlaneAngle;
  osg::Vec3f wiperLeftPos{0.776f, 0.287f, 0.2f};
  osg::Vec3f wiperRightPos{0.776f, -0.1f, 0.2f};
  double wiperRadius = 0.3;
  double wiperEndAngle;
  osg::Vec3f steeringWheelPos{0.275f, 0.223f, 0.582f};
  osg::Vec2f rainDropCenterRectangleSize{1.3f, 0.37f};
  osg::Vec2f rainDropLeftRectangleSize{0.7f, 0.37f};
  osg::Vec2f rainDropRightRectangleSize{0.7f, 0.37f};
  std::string soundFile = "vornData/carSounds/default_car/acc1001_default.wav";
  bool useSteeringWheel = false;
  bool isTramway = false;
};

// Reads the car folder (no trailing "/"). cabin loads the parts only the
// user car shows inside; outsideCity also reads data2.txt. Missing files
// leave the defaults.
CarNodesTypeDescription loadCarNodesTypeDescription(const std::string& folder, bool cabin, bool outsideCity);

// A car name is a plain folder name: not empty, no path separator, no
// drive colon and not "." or "..".
bool isSafeCarName(const std::string& name);

// The training cars' folder "vornData/vornCarData/usercars/<name>", or ""
// with a message when the name is no plain folder name.
std::string userCarFolder(const std::string& name);
