// The user car's start positions: the city's record file, the exam
// ground's and the truck exercises' text files and the island's built-in
// places.
#include <vorncar/VornCarManager.h>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/StartCodec.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include <vorncar/GlobalCarSimState.h>

#include "carmanager/ManagerFiles.h"

namespace {
struct BuiltInPosition {
  double x, y, z, heading;
};

constexpr double kHeading171 = 2.993239667170275;  // 171.5 degrees
// osg::PI_2 is no constant expression for every compiler.
constexpr double kHalfPi = 1.57079632679489661923;
constexpr BuiltInPosition kTruckExercises[5] = {
    {-5590.4, 2549.6, 50, kHeading171}, {-5662, 2515, 50, 0},         {-5686.5, 2480.8, 50, 0},
    {-5555, 3266, 50, -kHalfPi},        {-4959, 798, 29.25, kHalfPi},
};
constexpr BuiltInPosition kOtherVehicles[5] = {
    {-3666.88, -612.79, 28, kHalfPi},   {-5547, 3266, 50, -kHalfPi},   {-5590.4, 2549.6, 50, kHeading171},
    {-5686.5, 2480.8, 50, 0},           {-5662, 2518, 50, 0},
};
// The built-in places are given in the plan's scale.
constexpr double kIslandScale = 1.4;

osg::Quat aboutZ(double heading) { return osg::Quat(heading, osg::Vec3d(0, 0, 1)); }

bool allFinite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Reads a start-position file whole; false when it is missing or refused
// (said on standard error and, for a refusal, by message 5 when asked;
// faultOut, when given, says which).
bool readPositionFile(const char* path, std::size_t limit, std::string& bytes, bool reportRefusal,
                      kvo::ReadFault* faultOut = nullptr) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  const bool read = kvo::readFile(kvo::nativePath(path), bytes, limit, &fault);
  if (faultOut) *faultOut = read ? kvo::ReadFault::None : fault;
  if (read) return true;
  if (!kvo::refused(fault)) return false;
  std::cerr << "VornCarManager::readCarPosition: " << path << " " << kvo::readFaultText(fault) << std::endl;
  if (reportRefusal) TukSysClass::tukBox(5, 0, 1, path);
  return false;
}
}  // namespace

namespace startpos {

int parsePoseText(const std::string& text, float v[7]) {
  // As the C library's scanner: white space, then a number, up to seven.
  const std::string s(text.c_str());
  const char* p = s.c_str();
  int n = 0;
  while (n < 7) {
    char* end = nullptr;
    const float f = std::strtof(p, &end);
    if (end == p) break;
    v[n++] = f;
    p = end;
  }
  return n;
}

}  // namespace startpos

bool VornCarManager::isTruck() const { return Kvo2ParmClass().isVodez(); }

bool VornCarManager::endWithMessage(const char* text) {
  TukSysClass::tukBox(55, 0, 1, text);
  if (processEnd) processEnd(2);
  return false;
}

bool VornCarManager::readCityPositions(const char* path) {
  std::string bytes;
  // A missing, refused or oversized file fails: the caller ends the run
  // with the message its fault calls for, naming the file.
  startFileFault_ = kvo::ReadFault::Missing;
  startFileRefusal_ = 0;
  startFileRefusalDetail_.clear();
  if (!path || !readPositionFile(path, kvo1make::StartFile::kReadLimit, bytes, false, &startFileFault_)) return false;
  // Every whole record is a start position, however many the file holds;
  // a short last record is dropped silently.
  const kvo1make::Parsed<kvo1make::StartFile> parsed = kvo1make::parseStartFile(bytes);
  if (!parsed.taken()) {
    startFileRefusal_ = parsed.refusal.box;
    startFileRefusalDetail_ = parsed.refusal.detail;
    return false;
  }
  int record = 0;
  for (const kvo1make::StartRecord& r : parsed.file.records) {
    if (!kvo1make::usableStart(r)) {
      const std::string text = std::string(path) + " (start position " + std::to_string(record) + ")";
      TukSysClass::tukBox(7, 0, 1, text.c_str());
    } else {
      homePositions.push_back(osg::Vec3f(r.x, r.y, 0.0f));
      homeRotations.push_back(aboutZ(r.heading));
    }
    ++record;
  }
  return true;
}

void VornCarManager::readTextPosition(const char* path, bool appendDefaultWhenMissing) {
  // The missing file's place: the origin, turned by a quarter turn.
  const osg::Quat defaultRotation = aboutZ(kHalfPi);
  float v[7] = {0, 0, 0, static_cast<float>(defaultRotation.x()), static_cast<float>(defaultRotation.y()),
                static_cast<float>(defaultRotation.z()), static_cast<float>(defaultRotation.w())};
  std::string text;
  if (!readPositionFile(path, startpos::kPoseTextLimit, text, true)) {
    if (appendDefaultWhenMissing) {
      homePositions.push_back(osg::Vec3f(0, 0, 0));
      homeRotations.push_back(defaultRotation);
    }
    return;
  }
  float read[7];
  const int got = startpos::parsePoseText(text, read);
  // A short file keeps the defaults for what it lacks.
  if (got < 7) std::cerr << "VornCarManager::readCarPosition: " << path << " holds " << got << " of 7 numbers" << std::endl;
  for (int i = 0; i < got; ++i) v[i] = read[i];

  osg::Vec3f position(v[0], v[1], v[2]);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(position[i]) || std::fabs(position[i]) > kvo1make::StartFile::kMaxCoordinate) {
      std::cerr << "VornCarManager::readCarPosition: " << path << " value " << i + 1 << " is no usable coordinate"
                << std::endl;
      const std::string what = std::string(path) + " (line " + std::to_string(i + 1) + ")";
      TukSysClass::tukBox(7, 0, 1, what.c_str());
      position[i] = 0.0f;
    }
  osg::Quat rotation(v[3], v[4], v[5], v[6]);
  const double length = allFinite(v + 3, 4) ? rotation.length() : 0.0;
  if (!(length > 1e-6) || !std::isfinite(length)) {
    std::cerr << "VornCarManager::readCarPosition: " << path << " holds no rotation, the default taken" << std::endl;
    rotation = defaultRotation;
  } else {
    rotation /= length;
  }
  homePositions.push_back(position);
  homeRotations.push_back(rotation);
}

bool VornCarManager::readCarPosition(const char* path) {
  if (!GlobalCarSimState::instance()->isOutsideCityMode()) return readCityPositions(path);

  const int marker = perakMarker();
  if (marker == 0) {
    readTextPosition("perakpos.txt", true);
    return true;
  }
  if (marker == 1) return true;

  truckExercise = 0;
  if (!isTruck()) {
    for (const BuiltInPosition& b : kOtherVehicles) {
      homePositions.push_back(osg::Vec3f(static_cast<float>(b.x * kIslandScale), static_cast<float>(b.y * kIslandScale),
                                         static_cast<float>(b.z * kIslandScale)));
      homeRotations.push_back(aboutZ(b.heading));
    }
    return true;
  }

  std::string settings;
  if (readPositionFile("tkrmode1.out", startpos::kTkrmode1Limit, settings, true)) {
    kvo::LineReader lines(settings);
    std::string line;
    if (lines.next(75, line)) {
      if (line[0] != '1') return endWithMessage("car_mngr: tkrmode.out line 1 value NE 1");
      if (lines.next(75, line)) {
        int n = 0;
        if (kvo::parseInt(line, 1, 5, n) != kvo::NumberParse::Ok)
          return endWithMessage("car_mngr: tkrmode.out line 2 value < 1 or > 5");
        truckExercise = static_cast<short>(n);
      }
    }
  }
  if (truckExercise == 0) return endWithMessage("CAR_MNGR: wrong ntuksp");

  const std::string file = "kmzspec" + std::to_string(truckExercise) + ".txt";
  readTextPosition(file.c_str(), false);
  const BuiltInPosition& b = kTruckExercises[truckExercise - 1];
  homePositions.push_back(osg::Vec3f(static_cast<float>(b.x * kIslandScale), static_cast<float>(b.y * kIslandScale),
                                     static_cast<float>(b.z * kIslandScale)));
  homeRotations.push_back(aboutZ(b.heading));
  return true;
}
