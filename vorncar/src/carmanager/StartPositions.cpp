// The user car's start positions: the city's record file, the exam
// ground's and the truck exercises' text files and the island's built-in
// places.
#include <vorncar/VornCarManager.h>

#include <Kvo2ParmClass.h>
#include <TukSysClass.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <vorncar/GlobalCarSimState.h>

namespace {
struct BuiltInPosition {
  double x, y, z, heading;
};

constexpr double kHeading171 = 2.993239667170275;  // 171.5 degrees
constexpr BuiltInPosition kTruckExercises[5] = {
    {-5590.4, 2549.6, 50, kHeading171}, {-5662, 2515, 50, 0},         {-5686.5, 2480.8, 50, 0},
    {-5555, 3266, 50, -osg::PI_2},      {-4959, 798, 29.25, osg::PI_2},
};
constexpr BuiltInPosition kOtherVehicles[5] = {
    {-3666.88, -612.79, 28, osg::PI_2}, {-5547, 3266, 50, -osg::PI_2}, {-5590.4, 2549.6, 50, kHeading171},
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
}  // namespace

bool VornCarManager::isTruck() const { return Kvo2ParmClass().isVodez(); }

bool VornCarManager::endWithMessage(const char* text) {
  TukSysClass::tukBox(55, 0, 1, text);
  if (processEnd) processEnd(2);
  return false;
}

bool VornCarManager::readCityPositions(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  for (int record = 0;; ++record) {
    float xy[2];
    double heading;
    if (std::fread(xy, sizeof xy, 1, f) != 1 || std::fread(&heading, sizeof heading, 1, f) != 1) break;
    if (!allFinite(xy, 2) || !std::isfinite(heading)) {
      std::cerr << "VornCarManager::readCarPosition: start position " << record << " of " << path
                << " is not a number, left out" << std::endl;
      continue;
    }
    homePositions.push_back(osg::Vec3f(xy[0], xy[1], 0.0f));
    homeRotations.push_back(aboutZ(heading));
  }
  std::fclose(f);
  return true;
}

void VornCarManager::readTextPosition(const char* path, bool appendDefaultWhenMissing) {
  // The missing file's place: the origin, turned by a quarter turn.
  const osg::Quat defaultRotation = aboutZ(osg::PI_2);
  float v[7] = {0, 0, 0, static_cast<float>(defaultRotation.x()), static_cast<float>(defaultRotation.y()),
                static_cast<float>(defaultRotation.z()), static_cast<float>(defaultRotation.w())};
  std::FILE* f = std::fopen(path, "r");
  if (!f) {
    if (appendDefaultWhenMissing) {
      homePositions.push_back(osg::Vec3f(0, 0, 0));
      homeRotations.push_back(defaultRotation);
    }
    return;
  }
  float read[7];
  const int n = std::fscanf(f, "%f\n%f\n%f\n%f\n%f\n%f\n%f", &read[0], &read[1], &read[2], &read[3], &read[4],
                            &read[5], &read[6]);
  std::fclose(f);
  // A short file keeps the defaults for what it lacks.
  const int got = n < 0 ? 0 : n;
  if (got < 7) std::cerr << "VornCarManager::readCarPosition: " << path << " holds " << got << " of 7 numbers" << std::endl;
  for (int i = 0; i < got; ++i) v[i] = read[i];

  osg::Vec3f position(v[0], v[1], v[2]);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(position[i])) {
      std::cerr << "VornCarManager::readCarPosition: " << path << " value " << i + 1 << " is not a number" << std::endl;
      position[i] = 0.0f;
    }
  osg::Quat rotation(v[3], v[4], v[5], v[6]);
  const double length = allFinite(v + 3, 4) ? rotation.length() : 0.0;
  if (!(length > 1e-6)) {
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

  if (std::FILE* f = std::fopen("tkrmode1.out", "r")) {
    char line[75];
    if (std::fgets(line, sizeof line, f)) {
      if (line[0] != '1') {
        std::fclose(f);
        return endWithMessage("car_mngr: tkrmode.out line 1 value NE 1");
      }
      if (std::fgets(line, sizeof line, f)) {
        const int n = std::atoi(line);
        if (n < 1 || n > 5) {
          std::fclose(f);
          return endWithMessage("car_mngr: tkrmode.out line 2 value < 1 or > 5");
        }
        truckExercise = static_cast<short>(n);
      }
    }
    std::fclose(f);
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
