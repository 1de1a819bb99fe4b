#pragma once
// The small text files of the free view in the working folder.
#include <osg/Vec3d>

#include <string>

namespace freeview {

// The number on the first line of a speed-unit file ("basemove.txt",
// "baselift.txt"); 1 when the file is missing or empty, or its number is
// not finite and positive (the speeds divide by it).
double readBaseValue(const std::string& path);

enum class CameraPos {
  Missing,   // the file does not open
  Read,      // six finite numbers: eye and look direction
  Unusable,  // fewer than six lines, or a number that is not finite
};
// The saved pose: eye, centre = eye + direction, up (0, 0, 1), each number
// passed through single precision. Prints "pos", "center" and "up" lines
// as the numbers arrive.
CameraPos readCameraPos(const std::string& path, osg::Vec3d& eye, osg::Vec3d& center, osg::Vec3d& up);

// Writes the eye and look direction as six "%f" lines, whole or not at
// all. A file that cannot be made (message 3) or written (message 4) is
// reported, and the old file stays.
bool writeCameraPos(const std::string& path, const osg::Vec3d& eye, const osg::Vec3d& direction);

// The first line of the version file as read, line feed included, or the
// text that says the version is unknown.
std::string readVersionText(const std::string& path);

}  // namespace freeview
