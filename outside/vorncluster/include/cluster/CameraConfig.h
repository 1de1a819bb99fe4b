#pragma once
// "_camconfig.txt": a screen's projection and turn, one key a line
// ("frustum" six values, "perspective" four, "yaw" one angle; '#' starts a
// comment line), parsed from its bytes.
#include <osg/Matrixd>

#include <cstddef>
#include <string>

struct CameraConfig {
  bool hasProjection = false;
  osg::Matrixd projection;
  bool hasYaw = false;
  double yaw = 0.0;
};

// A screen's few lines with room for comments; a larger file is refused.
constexpr std::size_t kCameraConfigLimit = std::size_t{64} << 10;

// false with the failing line's number and why ("not a number", "unknown
// key", ...) when a line is refused; the file is then used not at all.
bool parseCameraConfig(const std::string& text, CameraConfig& out, int& line, std::string& why);
