// The free view's text files: speed units, saved pose and version.
#include "freeview/FreeViewFiles.h"

#include <osg/Notify>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>

namespace freeview {

namespace {

// Line buffers as wide as the lines these files hold.
constexpr std::size_t kNumberLine = 75;
constexpr std::size_t kVersionLine = 80;

// False when the file can't be read or breaks kTextFileLimit; the callers then fall back to their
// defaults.
bool readSmall(const std::string& path, std::string& text) {
  return kvo::readFile(path, text, kvo::kTextFileLimit);
}

// strtod stops at the first character that fits no number: "2.5 x" gives 2.5, and text without a
// number gives 0. That 0 is refused as a speed unit but is a valid coordinate in a pose.
double toNumber(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

}  // namespace

double readBaseValue(const std::string& path) {
  std::string text, line;
  if (!readSmall(path, text)) return 1.0;
  kvo::LineReader lines(text);
  if (!lines.next(kNumberLine, line)) return 1.0;
  const double value = toNumber(line);
  // The finite test has to stand beside the comparison, because a NaN is not <= 0 and would
  // otherwise pass.
  if (!std::isfinite(value) || value <= 0.0) {
    OSG_WARN << path << ": " << value << " is no usable speed unit; 1 is kept" << std::endl;
    return 1.0;
  }
  return value;
}

CameraPos readCameraPos(const std::string& path, osg::Vec3d& eye, osg::Vec3d& center, osg::Vec3d& up) {
  std::string text;
  if (!readSmall(path, text)) return CameraPos::Missing;
  kvo::LineReader lines(text);
  float v[6];
  std::string line;
  for (int i = 0; i < 6; ++i) {
    if (!lines.next(kNumberLine, line)) return CameraPos::Unusable;
    v[i] = static_cast<float>(toNumber(line));
    if (i == 2) std::printf("pos %f %f %f\n", v[0], v[1], v[2]);
  }
  std::printf("center %f %f %f\n", v[3], v[4], v[5]);
  std::printf("up %f %f %f\n", 0.0, 0.0, 1.0);
  for (float x : v) {
    if (!std::isfinite(x)) {
      OSG_WARN << path << ": a number is not finite; the home is kept" << std::endl;
      return CameraPos::Unusable;
    }
  }
  // The three results are written only once all six numbers have passed, so the caller's vectors
  // stay untouched on Missing and Unusable.
  eye.set(v[0], v[1], v[2]);
  center = eye + osg::Vec3d(v[3], v[4], v[5]);
  up.set(0.0, 0.0, 1.0);
  return CameraPos::Read;
}

bool writeCameraPos(const std::string& path, const osg::Vec3d& eye, const osg::Vec3d& direction) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, "%f\n%f\n%f\n%f\n%f\n%f\n", eye.x(), eye.y(), eye.z(),
                              direction.x(), direction.y(), direction.z());
  // snprintf returns the length it wanted to write. "%f" spells a huge number out in full, over
  // 300 digits near the top of the double range, so a pose that doesn't fit is refused rather than
  // cut.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
  // The pose is the next run's home: a lost one is said, never silent.
  kvo::AtomicFile file(path, false);
  if (!file.ok()) {
    TukSysClass::tukBox(3, 0, 1, path.c_str());
    return false;
  }
  if (!file.write(text, static_cast<std::size_t>(n)) || !file.commit()) {
    TukSysClass::tukBox(4, 0, 1, path.c_str());
    return false;
  }
  return true;
}

std::string readVersionText(const std::string& path) {
  std::string text, line;
  if (readSmall(path, text)) {
    kvo::LineReader lines(text);
    // An empty file has no first line and ends at the same text as a missing one.
    if (lines.next(kVersionLine, line)) return line;
  }
  return "Номер версии неизвестен";
}

}  // namespace freeview
