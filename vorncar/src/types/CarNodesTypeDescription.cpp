// The car-type loader: a car folder's models and text files into one
// description.
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/SceneTrafficCodec.h>
#include <vorncar/CarNodesTypeDescription.h>

#include <osg/MatrixTransform>
#include <osg/PolygonOffset>
#include <osg/StateSet>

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

// The largest valid content of each text file of a car folder. data.txt:
// every key line and its value line at the 199 characters a line is read
// with, and as many other lines again.
constexpr std::size_t kDataTxtLimit = 2 * 67 * 2 * 200;
// One "%f %f %f" line.
constexpr std::size_t kOverrideLimit = 3 * 64;
// Numbers as the set-up program or a car author writes them, one a line,
// with room for white space: data1.txt six, data2.txt two, forces.txt eight
// lines, data3.txt two.
constexpr std::size_t kNumberBytes = 64;
constexpr std::size_t kData1Limit = 6 * kNumberBytes;
constexpr std::size_t kData2Limit = 2 * kNumberBytes;
constexpr std::size_t kForcesLimit = 8 * kNumberBytes;
constexpr std::size_t kData3Limit = 2 * kNumberBytes;

// What the physics can use. It divides by the mass, the moment of inertia,
// the wheel radius, the track and the wheel base; a value that is no number
// or too large for its products to stay finite reaches the car's position.
struct Range {
  double lo, hi;
  bool loOpen;  // lo itself is refused
  bool holds(double v) const { return std::isfinite(v) && (loOpen ? v > lo : v >= lo) && v <= hi; }
};
constexpr Range kPositive{0.0, 1e6, true};
constexpr Range kMass{0.0, 1e6, true};
constexpr Range kInertia{0.0, 1e8, true};
constexpr Range kSize{0.0, 100.0, false};
constexpr Range kOffset{-100.0, 100.0, false};
constexpr Range kSpeed{0.0, 1000.0, true};
constexpr Range kForce{0.0, 1e8, false};
constexpr Range kWheelAngle{0.0, 90.0, false};
constexpr Range kFactor{0.0, 1000.0, false};
constexpr Range kRpm{0.0, 1e6, true};
// Dials, mirrors, wipers and angles: any finite value of a sensible size.
constexpr Range kAny{-1e6, 1e6, false};
// Places in the car: within a few car lengths of its origin.
constexpr Range kPlace{-1000.0, 1000.0, false};
// forces.txt: the set-up program writes 50 to 200 per cent.
constexpr Range kPercent{0.0, 1000.0, false};
constexpr Range kGearMode{0.0, 1.0, false};
// The tram count: truncated whatever it is (a weight below 1 chooses none).
constexpr Range kUnchecked{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), false};

// A missing model is no error: it is not asked for, so nothing is printed.
// One that is no regular file (a FIFO, a device) is not handed to the
// scene-graph reader at all.
osg::ref_ptr<osg::Node> loadModel(const std::string& path) { return kvo::readNodeFile(path); }

void addIfLoaded(osg::Group* group, const std::string& path) {
  if (osg::ref_ptr<osg::Node> n = loadModel(path)) group->addChild(n.get());
}

// The text of a small file of at most limit bytes, or false when it does
// not open; a file that is there but refused (no regular file, larger than
// its format) is reported with message 5 and read as missing.
bool readText(const std::string& path, std::size_t limit, std::string& text) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFile(path, text, limit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(kUnreadableMessage, 0, 1, path.c_str());
  return false;
}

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

std::string valueText(const std::string& line) { return kvo::stripLineEnd(line); }

// Refuses a value the physics cannot use: message 7 naming the folder's
// file, the key and the value; the field keeps what it held.
void refuse(const std::string& file, const char* key, const std::string& value) {
  const std::string text = file + ": " + key + " " + value + " refused";
  TukSysClass::tukBox(kBadValueMessage, 0, 1, text.c_str());
}

void checked(const std::string& folder, const char* key, const std::string& line, const Range& r, double scale,
             double& field) {
  const double v = number(line);
  if (!r.holds(v)) return refuse(folder + "/data.txt", key, valueText(line));
  field = v * scale;
}

// An integer as atoi reads it; one no int holds is refused.
void integer(const std::string& folder, const char* key, const std::string& line, std::int32_t& field) {
  int v = 0;
  const kvo::NumberParse p = kvo::parseInt(line, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
  if (p == kvo::NumberParse::TooSmall || p == kvo::NumberParse::TooLarge)
    return refuse(folder + "/data.txt", key, valueText(line));
  field = p == kvo::NumberParse::Ok ? v : 0;
}

void flag(const std::string& folder, const char* key, const std::string& line, bool& field) {
  std::int32_t v = field ? 1 : 0;
  integer(folder, key, line, v);
  field = v > 0;
}

// A "%f %f %f" or "%f %f" value line; numbers it lacks keep their old
// values, and a line with a number that is no place is refused whole.
template <typename V, int N>
void vec(const std::string& file, const char* key, const std::string& line, V& v) {
  float f[N];
  for (int i = 0; i < N; ++i) f[i] = v[i];
  scanNumbers(line, f, N);
  for (int i = 0; i < N; ++i)
    if (!kPlace.holds(f[i])) return refuse(file, key, valueText(line));
  for (int i = 0; i < N; ++i) v[i] = f[i];
}

// A needle's reference value divides its angle: 0, or one so small that
// the quotient overflows, is refused.
void reference(const std::string& folder, const char* key, const std::string& line, double& field) {
  const double v = number(line);
  if (!(std::fabs(v) >= 1e-3) || !kAny.holds(v)) {
    const std::string text = folder + "/data.txt: " + key + " " + valueText(line) + ", " + std::to_string(field) + " kept";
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
  const char* k = kKeys[key];
  const std::string data = folder + "/data.txt";
  auto num = [&](const Range& r, double& field) { checked(folder, k, v, r, 1.0, field); };
  auto deg = [&](double& field) { checked(folder, k, v, kAny, kPi / 180.0, field); };
  auto vec3 = [&](osg::Vec3f& field) { vec<osg::Vec3f, 3>(data, k, v, field); };
  auto vec2 = [&](osg::Vec2f& field) { vec<osg::Vec2f, 2>(data, k, v, field); };
  switch (key) {
    case MASS: num(kMass, d.mass); break;
    case INERTIA: num(kInertia, d.inertia); break;
    case LENGTH: num(kSize, d.length); break;
    case WIDTH: num(kSize, d.width); break;
    case HEIGHT_CG: num(kOffset, d.heightCG); break;
    case Z0: num(kOffset, d.z0); break;
    case HEIGHT: num(kSize, d.height); break;
    case FRONT_WHEEL_DIST: num(kOffset, d.frontWheelDist); break;
    case REAR_WHEEL_DIST2:
      num(kOffset, d.rearWheelDist2);
      if (kOffset.holds(number(v))) d.hasRearWheelDist2 = true;
      break;
    case REAR_WHEEL_DIST: num(kOffset, d.rearWheelDist); break;
    case LATERAL_WHEEL_DIST: num(kPositive, d.lateralWheelDist); break;
    case WHEEL_RADIUS: num(kPositive, d.wheelRadius); break;
    case CAR_MAX_SPEED: num(kSpeed, d.carMaxSpeed); break;
    case MAX_FORCE: num(kForce, d.maxForce); break;
    case MAX_WHEEL_ANGLE: num(kWheelAngle, d.maxWheelAngle); break;
    case BRAKE_FACTOR: num(kFactor, d.brakeFactor); break;
    case CABIN_LIGHT_INTENSITY: {
      double c[3] = {d.cabinLightIntensity[0], d.cabinLightIntensity[1], d.cabinLightIntensity[2]};
      scanNumbers(v, c, 3);
      if (!kAny.holds(c[0]) || !kAny.holds(c[1]) || !kAny.holds(c[2])) {
        refuse(data, k, valueText(v));
        break;
      }
      for (int i = 0; i < 3; ++i) d.cabinLightIntensity[i] = c[i];
      break;
    }
    case PROBABILITY_MAGISTRAL: integer(folder, k, v, d.probabilityMagistral); break;
    case PROBABILITY: integer(folder, k, v, d.probability); break;
    case DRIVER_POSITION: vec3(d.driverPosition); break;
    case SPEED_POS: vec3(d.speedPos); break;
    case CENTER_MIRROR_ON: flag(folder, k, v, d.centerMirrorOn); break;
    case CENTER_MIRROR_W: num(kSize, d.centerMirrorW); break;
    case CENTER_MIRROR_H: num(kSize, d.centerMirrorH); break;
    case CENTER_MIRROR_POS: vec3(d.centerMirrorPos); break;
    case CENTER_RTT_CAM_POS: vec3(d.centerRTTCamPos); break;
    case LEFT_MIRROR_ON: flag(folder, k, v, d.leftMirrorOn); break;
    case LEFT_MIRROR_W: num(kSize, d.leftMirrorW); break;
    case LEFT_MIRROR_H: num(kSize, d.leftMirrorH); break;
    case LEFT_MIRROR_POS: vec3(d.leftMirrorPos); break;
    case LEFT_RTT_CAM_POS: vec3(d.leftRTTCamPos); break;
    case LEFT_RTT_CAM_Z_ANGLE: num(kAny, d.leftRTTCamZAngle); break;
    case RIGHT_MIRROR_ON: flag(folder, k, v, d.rightMirrorOn); break;
    case RIGHT_MIRROR_W: num(kSize, d.rightMirrorW); break;
    case RIGHT_MIRROR_H: num(kSize, d.rightMirrorH); break;
    case RIGHT_MIRROR_POS: vec3(d.rightMirrorPos); break;
    case RIGHT_RTT_CAM_POS: vec3(d.rightRTTCamPos); break;
    case RIGHT_RTT_CAM_Z_ANGLE: num(kAny, d.rightRTTCamZAngle); break;
    case ARROWS_PLANE_ANGLE: deg(d.arrowsPlaneAngle); break;
    case USE_SPEED_ARROW: flag(folder, k, v, d.useSpeedArrow); break;
    case SPEED_ARROW_POS: vec3(d.speedArrowPos); break;
    case SPEED_ARROW_UP_SPEED: reference(folder, k, v, d.speedArrowUpSpeed); break;
    case ZERO_SPEED_ANGLE: deg(d.zeroSpeedAngle); break;
    case SPEED_ARROW_ANGLE_FACTOR: num(kAny, d.speedArrowAngleFactor); break;
    case SPEED_ARROW_LEN: num(kSize, d.speedArrowLen); break;
    case USE_TACHO_ARROW: flag(folder, k, v, d.useTachoArrow); break;
    case TACHO_ARROW_POS: vec3(d.tachoArrowPos); break;
    case TACHO_ARROW_UP_RPM: reference(folder, k, v, d.tachoArrowUpRPM); break;
    case ZERO_TACHO_ANGLE: deg(d.zeroTachoAngle); break;
    case TACHO_ARROW_ANGLE_FACTOR: num(kAny, d.tachoArrowAngleFactor); break;
    case TACHO_ARROW_LEN: num(kSize, d.tachoArrowLen); break;
    case RAIN_DROP_FRONT_POS: vec3(d.rainDropFrontPos); break;
    case RAIN_DROP_LEFT_POS: vec3(d.rainDropLeftPos); break;
    case RAIN_DROP_RIGHT_POS: vec3(d.rainDropRightPos); break;
    case WIPERS_PLANE_ANGLE: deg(d.wipersPlaneAngle); break;
    case WIPER_LEFT_POS: vec3(d.wiperLeftPos); break;
    case WIPER_RIGHT_POS: vec3(d.wiperRightPos); break;
    case WIPER_RADIUS: num(kSize, d.wiperRadius); break;
    case WIPER_END_ANGLE: deg(d.wiperEndAngle); break;
    case STEERING_WHEEL_POS: vec3(d.steeringWheelPos); break;
    case SOUND_FILE: d.soundFile = valueText(v); break;
    case RAIN_DROP_CENTER_RECTANGLE_SIZE: vec2(d.rainDropCenterRectangleSize); break;
    case RAIN_DROP_LEFT_RECTANGLE_SIZE: vec2(d.rainDropLeftRectangleSize); break;
    case RAIN_DROP_RIGHT_RECTANGLE_SIZE: vec2(d.rainDropRightRectangleSize); break;
    case USE_STEERING_WHEEL: flag(folder, k, v, d.useSteeringWheel); break;
    case MAX_ENGINE_RPM: num(kRpm, d.maxEngineRpm); break;
    case IS_TRAMWAY: d.isTramway = v.find("True") != std::string::npos; break;
    case NUM_KEYS: break;
  }
}

// Key lines and value lines, each read as a 200-byte line buffer reads it;
// a key line at the very end sets nothing.
bool readDataTxt(CarNodesTypeDescription& d, const std::string& folder) {
  std::string text;
  if (!readText(folder + "/data.txt", kDataTxtLimit, text)) return false;
  kvo::LineReader lines(text);
  std::string line, value;
  while (lines.next(200, line)) {
    for (int k = 0; k < NUM_KEYS; ++k) {
      if (line.find(kKeys[k]) == std::string::npos) continue;
      if (lines.next(200, value)) setValue(d, folder, static_cast<Key>(k), value);
      break;
    }
  }
  // The physics divides by the wheel base.
  if (!(d.frontWheelDist + d.rearWheelDist > 0.0)) {
    const CarNodesTypeDescription defaults;
    refuse(folder + "/data.txt", "FrontWheelDist + RearWheelDist",
           std::to_string(d.frontWheelDist + d.rearWheelDist));
    d.frontWheelDist = defaults.frontWheelDist;
    d.rearWheelDist = defaults.rearWheelDist;
  }
  return true;
}

// A file of numbers used only when all N parse and each lies in its range;
// one with a number out of range is refused whole with message 7.
template <typename T, size_t N>
bool readAll(const std::string& path, std::size_t limit, const Range& range, T (&out)[N]) {
  std::string text;
  if (!readText(path, limit, text) || scanNumbers(text, out, N) != N) return false;
  for (const T& v : out)
    if (!range.holds(static_cast<double>(v))) {
      refuse(path, "value", std::to_string(v));
      return false;
    }
  return true;
}

std::int32_t truncated(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
  return static_cast<std::int32_t>(v);
}

// The scene's tram weight ("Scene000.ist", SceneTrafficCodec.h): its first
// bytes, read as the simulator reads them; both numbers must be numbers.
bool readTrams(double& trams) {
  const char* name = "Scene000.ist";
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(name, text, kvo1make::SceneTraffic::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(kUnreadableMessage, 0, 1, name);
    return false;
  }
  const kvo1make::SceneTraffic traffic = kvo1make::parseSceneTraffic(text);
  if (traffic.numbers < 2) return false;
  for (double v : traffic.number)
    if (!kUnchecked.holds(v)) {
      refuse(name, "value", std::to_string(v));
      return false;
    }
  trams = traffic.number[1];
  return true;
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
    if (readText(f + "override.txt", kOverrideLimit, text))
      vec<osg::Vec3f, 3>(f + "override.txt", "DriverPosition", text, d.driverPosition);
  }

  double forces[6];
  if (readAll(f + "data1.txt", kData1Limit, kForce, forces)) {
    d.maxForce = forces[0];
    d.gearForces.assign(forces + 1, forces + 6);
  }
  double outside[2];
  if (outsideCity && readAll(f + "data2.txt", kData2Limit, kAny, outside)) {
    d.gravityFactor = outside[0];
    d.force1Factor = outside[1];
  }
  std::int32_t percent[6];
  if (readAll(f + "forces.txt", kForcesLimit, kPercent, percent)) {
    d.brakeFactor *= percent[0] / 100.0;
    for (size_t i = 0; i < 5 && i < d.gearForces.size(); ++i) d.gearForces[i] *= percent[i + 1] / 100.0;
  }
  // 0: the engine stalls, 1: the car creeps at idle.
  std::int32_t modes[2];
  if (readAll(f + "data3.txt", kData3Limit, kGearMode, modes)) {
    d.gear1Mode = modes[0];
    d.gear2Mode = modes[1];
  }
  double trams = 0;
  if (d.isTramway && readTrams(trams)) d.probability = truncated(trams);
  return d;
}
