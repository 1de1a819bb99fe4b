// The car-type loader: a car folder's models and text files into one
// description.
#include <TukSysClass.h>
#include <kvo/files.h>
#include <vorncar/CarNodesTypeDescription.h>

#include <osg/MatrixTransform>
#include <osg/PolygonOffset>
#include <osg/StateSet>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Message "error in the structure of a file (value)".
constexpr int kBadValueMessage = 7;
constexpr int kUnreadableMessage = 5;

// A missing model is no error: it is not asked for, so nothing is printed.
osg::ref_ptr<osg::Node> loadModel(const std::string& path) {
  if (!kvo::fileExists(path) || kvo::isDirectory(path)) return nullptr;
  return osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
}

void addIfLoaded(osg::Group* group, const std::string& path) {
  if (osg::ref_ptr<osg::Node> n = loadModel(path)) group->addChild(n.get());
}

// The text of a small file, or false when it does not open; a file that is
// there but refused (a device, too large) is reported.
bool readText(const std::string& path, std::string& text) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFile(path, text, kvo::kTextFileLimit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(kUnreadableMessage, 0, 1, path.c_str());
  return false;
}

// Lines as a 200-byte line buffer reads them: at most 199 characters, a
// longer line continuing in the next chunk.
class LineReader {
 public:
  explicit LineReader(const std::string& text) : text_(text) {}
  bool next(std::string& line) {
    if (pos_ >= text_.size()) return false;
    const size_t end = text_.find('\n', pos_);
    size_t len = (end == std::string::npos ? text_.size() : end + 1) - pos_;
    if (len > 199) len = 199;
    line.assign(text_, pos_, len);
    pos_ += len;
    return true;
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

// The leading numbers of text separated by white space, at most max.
template <typename T>
size_t scanNumbers(const std::string& text, T* out, size_t max) {
  const char* p = text.c_str();
  size_t n = 0;
  while (n < max) {
    char* end = nullptr;
    if constexpr (std::is_integral<T>::value) {
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) break;
      out[n] = static_cast<T>(v);
    } else {
      const double v = std::strtod(p, &end);
      if (end == p) break;
      out[n] = static_cast<T>(v);
    }
    p = end;
    ++n;
  }
  return n;
}

double number(const std::string& line) { return std::atof(line.c_str()); }
int integer(const std::string& line) { return std::atoi(line.c_str()); }
double degrees(const std::string& line) { return number(line) * kPi / 180.0; }

// A "%f %f %f" value line; numbers it lacks keep their old values.
void vec3(const std::string& line, osg::Vec3f& v) {
  float f[3] = {v.x(), v.y(), v.z()};
  scanNumbers(line, f, 3);
  v.set(f[0], f[1], f[2]);
}

void vec2(const std::string& line, osg::Vec2f& v) {
  float f[2] = {v.x(), v.y()};
  scanNumbers(line, f, 2);
  v.set(f[0], f[1]);
}

// A needle's reference value divides its angle: 0 is refused.
void reference(const std::string& folder, const char* key, const std::string& line, double& field) {
  const double v = number(line);
  if (v == 0.0) {
    const std::string text = folder + "/data.txt: " + key + " 0, " + std::to_string(field) + " kept";
    TukSysClass::tukBox(kBadValueMessage, 0, 1, text.c_str());
    return;
  }
  field = v;
}

// The keys in the order they are tested: the first one the line holds
// decides, so longer keys come before the keys they contain.
enum Key {
  MASS, INERTIA, LENGTH, WIDTH, HEIGHT_CG, Z0, HEIGHT, FRONT_WHEEL_DIST, REAR_WHEEL_DIST2, REAR_WHEEL_DIST,
  LATERAL_WHEEL_DIST, WHEEL_RADIUS, CAR_MAX_SPEED, MAX_FORCE, MAX_WHEEL_ANGLE, BRAKE_FACTOR,
  CABIN_LIGHT_INTENSITY, PROBABILITY_MAGISTRAL, PROBABILITY, DRIVER_POSITION, SPEED_POS, CENTER_MIRROR_ON,
  CENTER_MIRROR_W, CENTER_MIRROR_H, CENTER_MIRROR_POS, CENTER_RTT_CAM_POS, LEFT_MIRROR_ON, LEFT_MIRROR_W,
  LEFT_MIRROR_H, LEFT_MIRROR_POS, LEFT_RTT_CAM_POS, LEFT_RTT_CAM_Z_ANGLE, RIGHT_MIRROR_ON, RIGHT_MIRROR_W,
  RIGHT_MIRROR_H, RIGHT_MIRROR_POS, RIGHT_RTT_CAM_POS, RIGHT_RTT_CAM_Z_ANGLE, ARROWS_PLANE_ANGLE,
  USE_SPEED_ARROW, SPEED_ARROW_POS, SPEED_ARROW_UP_SPEED, ZERO_SPEED_ANGLE, SPEED_ARROW_ANGLE_FACTOR,
  SPEED_ARROW_LEN, USE_TACHO_ARROW, TACHO_ARROW_POS, TACHO_ARROW_UP_RPM, ZERO_TACHO_ANGLE,
  TACHO_ARROW_ANGLE_FACTOR, TACHO_ARROW_LEN, RAIN_DROP_FRONT_POS, RAIN_DROP_LEFT_POS, RAIN_DROP_RIGHT_POS,
  WIPERS_PLANE_ANGLE, WIPER_LEFT_POS, WIPER_RIGHT_POS, WIPER_RADIUS, WIPER_END_ANGLE, STEERING_WHEEL_POS,
  SOUND_FILE, RAIN_DROP_CENTER_RECTANGLE_SIZE, RAIN_DROP_LEFT_RECTANGLE_SIZE, RAIN_DROP_RIGHT_RECTANGLE_SIZE,
  USE_STEERING_WHEEL, MAX_ENGINE_RPM, IS_TRAMWAY, NUM_KEYS
};

const char* const kKeys[NUM_KEYS] = {
    "Mass", "Inertia", "Length", "Width", "HeightCG", "Z0", "Height", "FrontWheelDist", "RearWheelDist2",
    "RearWheelDist", "LateralWheelDist", "WheelRadius", "CarMaxSpeed", "MaxForce", "MaxWheelAngle",
    "BrakeFactor", "CabinLightIntensity", "ProbabilityMagistral", "Probability", "DriverPosition", "SpeedPos",
    "CenterMirrorOn", "CenterMirrorW", "CenterMirrorH", "CenterMirrorPos", "CenterRTTCamPos", "LeftMirrorOn",
    "LeftMirrorW", "LeftMirrorH", "LeftMirrorPos", "LeftRTTCamPos", "LeftRTTCamZAngle", "RightMirrorOn",
    "RightMirrorW", "RightMirrorH", "RightMirrorPos", "RightRTTCamPos", "RightRTTCamZAngle", "ArrowsPlaneAngle",
    "UseSpeedArrow", "SpeedArrowPos", "SpeedArrowUpSpeed", "ZeroSpeedAngle", "SpeedArrowAngleFactor",
    "SpeedArrowLen", "UseTachoArrow", "TachoArrowPos", "TachoArrowUpRPM", "ZeroTachoAngle",
    "TachoArrowAngleFactor", "TachoArrowLen", "RainDropFrontPos", "RainDropLeftPos", "RainDropRightPos",
    "WipersPlaneAngle", "WiperLeftPos", "WiperRightPos", "WiperRadius", "WiperEndAngle", "SteeringWheelPos",
    "SoundFile", "RainDropCenterRectangleSize", "RainDropLeftRectangleSize", "RainDropRightRectangleSize",
    "UseSteeringWheel", "MaxEngineRPM", "IsTramway"};

void setValue(CarNodesTypeDescription& d, const std::string& folder, Key key, const std::string& v) {
  switch (key) {
    case MASS: d.mass = number(v); break;
    case INERTIA: d.inertia = number(v); break;
    case LENGTH: d.length = number(v); break;
    case WIDTH: d.width = number(v); break;
    case HEIGHT_CG: d.heightCG = number(v); break;
    case Z0: d.z0 = number(v); break;
    case HEIGHT: d.height = number(v); break;
    case FRONT_WHEEL_DIST: d.frontWheelDist = number(v); break;
    case REAR_WHEEL_DIST2:
      d.rearWheelDist2 = number(v);
      d.hasRearWheelDist2 = true;
      break;
    case REAR_WHEEL_DIST: d.rearWheelDist = number(v); break;
    case LATERAL_WHEEL_DIST: d.lateralWheelDist = number(v); break;
    case WHEEL_RADIUS: d.wheelRadius = number(v); break;
    case CAR_MAX_SPEED: d.carMaxSpeed = number(v); break;
    case MAX_FORCE: d.maxForce = number(v); break;
    case MAX_WHEEL_ANGLE: d.maxWheelAngle = number(v); break;
    case BRAKE_FACTOR: d.brakeFactor = number(v); break;
    case CABIN_LIGHT_INTENSITY: scanNumbers(v, d.cabinLightIntensity, 3); break;
    case PROBABILITY_MAGISTRAL: d.probabilityMagistral = integer(v); break;
    case PROBABILITY: d.probability = integer(v); break;
    case DRIVER_POSITION: vec3(v, d.driverPosition); break;
    case SPEED_POS: vec3(v, d.speedPos); break;
    case CENTER_MIRROR_ON: d.centerMirrorOn = integer(v) > 0; break;
    case CENTER_MIRROR_W: d.centerMirrorW = number(v); break;
    case CENTER_MIRROR_H: d.centerMirrorH = number(v); break;
    case CENTER_MIRROR_POS: vec3(v, d.centerMirrorPos); break;
    case CENTER_RTT_CAM_POS: vec3(v, d.centerRTTCamPos); break;
    case LEFT_MIRROR_ON: d.leftMirrorOn = integer(v) > 0; break;
    case LEFT_MIRROR_W: d.leftMirrorW = number(v); break;
    case LEFT_MIRROR_H: d.leftMirrorH = number(v); break;
    case LEFT_MIRROR_POS: vec3(v, d.leftMirrorPos); break;
    case LEFT_RTT_CAM_POS: vec3(v, d.leftRTTCamPos); break;
    case LEFT_RTT_CAM_Z_ANGLE: d.leftRTTCamZAngle = number(v); break;
    case RIGHT_MIRROR_ON: d.rightMirrorOn = integer(v) > 0; break;
    case RIGHT_MIRROR_W: d.rightMirrorW = number(v); break;
    case RIGHT_MIRROR_H: d.rightMirrorH = number(v); break;
    case RIGHT_MIRROR_POS: vec3(v, d.rightMirrorPos); break;
    case RIGHT_RTT_CAM_POS: vec3(v, d.rightRTTCamPos); break;
    case RIGHT_RTT_CAM_Z_ANGLE: d.rightRTTCamZAngle = number(v); break;
    case ARROWS_PLANE_ANGLE: d.arrowsPlaneAngle = degrees(v); break;
    case USE_SPEED_ARROW: d.useSpeedArrow = integer(v) > 0; break;
    case SPEED_ARROW_POS: vec3(v, d.speedArrowPos); break;
    case SPEED_ARROW_UP_SPEED: reference(folder, kKeys[key], v, d.speedArrowUpSpeed); break;
    case ZERO_SPEED_ANGLE: d.zeroSpeedAngle = degrees(v); break;
    case SPEED_ARROW_ANGLE_FACTOR: d.speedArrowAngleFactor = number(v); break;
    case SPEED_ARROW_LEN: d.speedArrowLen = number(v); break;
    case USE_TACHO_ARROW: d.useTachoArrow = integer(v) > 0; break;
    case TACHO_ARROW_POS: vec3(v, d.tachoArrowPos); break;
    case TACHO_ARROW_UP_RPM: reference(folder, kKeys[key], v, d.tachoArrowUpRPM); break;
    case ZERO_TACHO_ANGLE: d.zeroTachoAngle = degrees(v); break;
    case TACHO_ARROW_ANGLE_FACTOR: d.tachoArrowAngleFactor = number(v); break;
    case TACHO_ARROW_LEN: d.tachoArrowLen = number(v); break;
    case RAIN_DROP_FRONT_POS: vec3(v, d.rainDropFrontPos); break;
    case RAIN_DROP_LEFT_POS: vec3(v, d.rainDropLeftPos); break;
    case RAIN_DROP_RIGHT_POS: vec3(v, d.rainDropRightPos); break;
    case WIPERS_PLANE_ANGLE: d.wipersPlaneAngle = degrees(v); break;
    case WIPER_LEFT_POS: vec3(v, d.wiperLeftPos); break;
    case WIPER_RIGHT_POS: vec3(v, d.wiperRightPos); break;
    case WIPER_RADIUS: d.wiperRadius = number(v); break;
    case WIPER_END_ANGLE: d.wiperEndAngle = degrees(v); break;
    case STEERING_WHEEL_POS: vec3(v, d.steeringWheelPos); break;
    case SOUND_FILE: {
      std::string file = v;
      while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
      d.soundFile = file;
      break;
    }
    case RAIN_DROP_CENTER_RECTANGLE_SIZE: vec2(v, d.rainDropCenterRectangleSize); break;
    case RAIN_DROP_LEFT_RECTANGLE_SIZE: vec2(v, d.rainDropLeftRectangleSize); break;
    case RAIN_DROP_RIGHT_RECTANGLE_SIZE: vec2(v, d.rainDropRightRectangleSize); break;
    case USE_STEERING_WHEEL: d.useSteeringWheel = integer(v) > 0; break;
    case MAX_ENGINE_RPM: d.maxEngineRpm = number(v); break;
    case IS_TRAMWAY: d.isTramway = v.find("True") != std::string::npos; break;
    case NUM_KEYS: break;
  }
}

// Key lines and value lines; a key line at the very end sets nothing.
bool readDataTxt(CarNodesTypeDescription& d, const std::string& folder) {
  std::string text;
  if (!readText(folder + "/data.txt", text)) return false;
  LineReader lines(text);
  std::string line, value;
  while (lines.next(line)) {
    for (int k = 0; k < NUM_KEYS; ++k) {
      if (line.find(kKeys[k]) == std::string::npos) continue;
      if (lines.next(value)) setValue(d, folder, static_cast<Key>(k), value);
      break;
    }
  }
  return true;
}

template <typename T, size_t N>
bool readAll(const std::string& path, T (&out)[N]) {
  std::string text;
  return readText(path, text) && scanNumbers(text, out, N) == N;
}

std::int32_t truncated(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

CarNodesTypeDescription::CarNodesTypeDescription()
    : gearForces{30000.0, 18000.0, 13000.0, 9000.0, 7000.0},
      arrowsPlaneAngle(kPi / 2.0),
      zeroSpeedAngle(kPi),
      zeroTachoAngle(kPi),
      wipersPlaneAngle(kPi / 2.0),
      wiperEndAngle(3.0 * kPi / 4.0) {}

bool isSafeCarName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

std::string userCarFolder(const std::string& name) {
  if (!isSafeCarName(name)) {
    const std::string text = "car name \"" + name + "\" refused";
    TukSysClass::tukBox(kBadValueMessage, 0, 1, text.c_str());
    return std::string();
  }
  return "vornData/vornCarData/usercars/" + name;
}

CarNodesTypeDescription loadCarNodesTypeDescription(const std::string& folder, bool cabin, bool outsideCity) {
  CarNodesTypeDescription d;
  d.buildCount = 0;
  const std::string f = folder + "/";

  // Bodies, drawn slightly behind the parts fixed on them.
  d.bodies = new osg::Group;
  for (const std::string& name : kvo::listDirectory(folder, "??carbod.ive", kvo::ListKind::Files)) {
    osg::ref_ptr<osg::Node> body = loadModel(f + name);
    if (!body) continue;
    body->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(1.f, 1.f), osg::StateAttribute::ON);
    d.bodies->addChild(body.get());
  }
  d.staticBody = loadModel(f + "01carbods.ive");

  d.interior = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> inside = new osg::MatrixTransform;
  addIfLoaded(inside.get(), f + "00carint.ive");
  addIfLoaded(inside.get(), f + "carbod_1.ive");
  addIfLoaded(inside.get(), f + "wo_light.ive");
  d.interior->addChild(inside.get());

  d.wheel = loadModel(f + "00carkol.ive");
  d.steeringWheel = loadModel(f + "00carswl.ive");

  if (cabin) {
    auto arrow = [&](const char* name) {
      osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
      addIfLoaded(t.get(), f + name);
      return t;
    };
    osg::ref_ptr<osg::MatrixTransform> leftOnArrow = arrow("00arwl_1.ive");
    osg::ref_ptr<osg::MatrixTransform> leftOffArrow = arrow("00arwl_0.ive");
    osg::ref_ptr<osg::MatrixTransform> rightOnArrow = arrow("00arwr_1.ive");
    osg::ref_ptr<osg::MatrixTransform> rightOffArrow = arrow("00arwr_0.ive");
    d.hideScreen = loadModel(f + "00torped.ive");
    auto lamp = [&](const char* name, osg::MatrixTransform* dashArrow) {
      osg::ref_ptr<osg::Group> g = new osg::Group;
      addIfLoaded(g.get(), f + name);
      g->addChild(dashArrow);
      return g;
    };
    d.leftIndicatorOn = lamp("00migl_1.ive", leftOnArrow.get());
    d.leftIndicatorOff = lamp("00migl_0.ive", leftOffArrow.get());
    d.rightIndicatorOn = lamp("00migr_1.ive", rightOnArrow.get());
    d.rightIndicatorOff = lamp("00migr_0.ive", rightOffArrow.get());
  } else {
    d.leftIndicatorOn = loadModel(f + "00migl_1.ive");
    d.leftIndicatorOff = loadModel(f + "00migl_0.ive");
    d.rightIndicatorOn = loadModel(f + "00migr_1.ive");
    d.rightIndicatorOff = loadModel(f + "00migr_0.ive");
  }

  d.rearLampsOn = loadModel(f + "00back_1.ive");
  d.rearLampsOff = loadModel(f + "00back_0.ive");
  d.dimmedHeadlights = loadModel(f + "fara_on.ive");
  d.brightHeadlights = loadModel(f + "far_light.ive");
  d.parkingLights = loadModel(f + "gab_light.ive");
  d.backMoveLights = loadModel(f + "backmove_light.ive");
  d.handBrakeLights = loadModel(f + "handbrake_light.ive");
  d.maslo = loadModel(f + "maslo.ive");

  // Needle models lie in the dial plane; the factory draws a needle for a
  // missing one.
  auto needle = [&](const char* name) {
    osg::ref_ptr<osg::PositionAttitudeTransform> t;
    if (osg::ref_ptr<osg::Node> n = loadModel(f + name)) {
      t = new osg::PositionAttitudeTransform;
      t->setAttitude(osg::Quat(-kPi / 2.0, osg::Vec3d(1.0, 0.0, 0.0)));
      t->addChild(n.get());
    }
    return t;
  };
  d.speedArrow = needle("arwspeed.ive");
  d.tachoArrow = needle("arwtahom.ive");

  d.wiper = loadModel(f + "wiper.ive");
  if (!d.wiper) d.wiper = loadModel("vornData/vornCarData/defaultCar/wiper.ive");

  d.kvaziDr = loadModel(f + "kvazi_dr.ive");
  d.frontDoor = loadModel(f + "door_front.ive");
  d.backDoor = loadModel(f + "door_back.ive");

  d.numbers = new osg::Group;
  for (const std::string& name : kvo::listDirectory(folder, "tmvnum??.ive", kvo::ListKind::Files))
    addIfLoaded(d.numbers.get(), f + name);

  d.flashingLight = new osg::Switch;
  if (osg::ref_ptr<osg::Node> off = loadModel(f + "migalka_off.ive")) d.flashingLight->addChild(off.get(), true);
  if (osg::ref_ptr<osg::Node> on = loadModel(f + "migalka_on.ive")) d.flashingLight->addChild(on.get(), false);

  if (readDataTxt(d, folder)) {
    if (d.speedArrowAngleFactor < 0.0)
      d.speedArrowAngleFactor = (d.zeroSpeedAngle - kPi / 2.0) / d.speedArrowUpSpeed;
    if (d.tachoArrowAngleFactor < 0.0)
      d.tachoArrowAngleFactor = (d.zeroTachoAngle - kPi / 2.0) / d.tachoArrowUpRPM;
    std::string text;
    if (readText(f + "override.txt", text)) vec3(text, d.driverPosition);
  }

  double forces[6];
  if (readAll(f + "data1.txt", forces)) {
    d.maxForce = forces[0];
    d.gearForces.assign(forces + 1, forces + 6);
  }
  double outside[2];
  if (outsideCity && readAll(f + "data2.txt", outside)) {
    d.gravityFactor = outside[0];
    d.force1Factor = outside[1];
  }
  std::int32_t percent[6];
  if (readAll(f + "forces.txt", percent)) {
    d.brakeFactor *= percent[0] / 100.0;
    for (size_t i = 0; i < 5 && i < d.gearForces.size(); ++i) d.gearForces[i] *= percent[i + 1] / 100.0;
  }
  std::int32_t modes[2];
  if (readAll(f + "data3.txt", modes)) {
    d.gear1Mode = modes[0];
    d.gear2Mode = modes[1];
  }
  if (d.isTramway) {
    double scene[2];
    if (readAll("Scene000.ist", scene)) d.probability = truncated(scene[1]);
  }
  return d;
}
