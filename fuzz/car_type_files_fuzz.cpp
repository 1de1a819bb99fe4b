// fuzz-libs: vornCar kvoPlatform
// A car folder's parameter files: the input is split at 0x1e bytes into
// data.txt, override.txt, data1.txt, data2.txt, forces.txt and data3.txt.
// Whatever they hold, the loaded type is one the physics can drive: a
// positive mass, moment of inertia, wheel radius, track and wheel base,
// finite forces and places.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncar/CarNodesTypeDescription.h>

#include "fuzz_folder.h"

namespace {

// Stricter than its name: each coordinate must also lie within 1000 units of the origin, which
// rules out infinity as well as places far outside a car.
bool finite(const osg::Vec3f& v) { return v.valid() && std::fabs(v.x()) <= 1e3 && std::fabs(v.y()) <= 1e3 && std::fabs(v.z()) <= 1e3; }
bool finite(const osg::Vec2f& v) { return v.valid(); }

// Aborts on the first broken promise. Quantities that must be above zero come first, then those
// that need only be finite.
void check(const CarNodesTypeDescription& d) {
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  // The wheel base is tested as a sum, so one distance alone may be zero or negative: 2.0 in front
  // and -0.5 behind give 1.5 and pass.
  if (!positive(d.mass) || !positive(d.inertia) || !positive(d.wheelRadius) || !positive(d.lateralWheelDist) ||
      !positive(d.frontWheelDist + d.rearWheelDist) || !positive(d.carMaxSpeed) || !positive(d.maxEngineRpm))
    std::abort();
  for (double v : {d.length, d.width, d.height, d.heightCG, d.z0, d.frontWheelDist, d.rearWheelDist,
                   d.rearWheelDist2, d.maxForce, d.maxWheelAngle, d.brakeFactor, d.gravityFactor, d.force1Factor,
                   d.arrowsPlaneAngle, d.speedArrowAngleFactor, d.tachoArrowAngleFactor, d.wiperEndAngle,
                   d.wipersPlaneAngle, d.zeroSpeedAngle, d.zeroTachoAngle})
    if (!std::isfinite(v)) std::abort();
  if (d.gearForces.size() != 5) std::abort();
  for (double f : d.gearForces)
    if (!std::isfinite(f) || f < 0) std::abort();
  if (d.gear1Mode < 0 || d.gear1Mode > 1 || d.gear2Mode < 0 || d.gear2Mode > 1) std::abort();
  for (const osg::Vec3f* v : {&d.driverPosition, &d.speedPos, &d.centerMirrorPos, &d.centerRTTCamPos,
                              &d.leftMirrorPos, &d.leftRTTCamPos, &d.rightMirrorPos, &d.rightRTTCamPos,
                              &d.speedArrowPos, &d.tachoArrowPos, &d.rainDropFrontPos, &d.rainDropLeftPos,
                              &d.rainDropRightPos, &d.wiperLeftPos, &d.wiperRightPos, &d.steeringWheelPos})
    if (!finite(*v)) std::abort();
  for (const osg::Vec2f* v :
       {&d.rainDropCenterRectangleSize, &d.rainDropLeftRectangleSize, &d.rainDropRightRectangleSize})
    if (!finite(*v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  // A static, so the folder is made on the first input only; later inputs replace the files in it.
  static const bool made = ::mkdir("car", 0700) == 0;
  (void)made;
  // The order fixes which piece of the input becomes which file, so changing it gives saved inputs
  // another meaning.
  static const char* const kFiles[] = {"data.txt", "override.txt", "data1.txt", "data2.txt", "forces.txt",
                                       "data3.txt"};
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t from = 0;
  for (const char* name : kFiles) {
    // Without a further separator find gives npos, and min turns that into the end of the input,
    // so the last piece runs to the end.
    const std::size_t end = std::min(bytes.find('\x1e', from), bytes.size());
    // A piece that is present but empty gives an empty file, while a missing piece removes the
    // file, so that nothing from an earlier input is loaded. For the bytes A, 0x1e, B: data.txt
    // gets A, override.txt gets B, from becomes 4, past the size of 3, and the other four files
    // are removed.
    if (from <= bytes.size())
      fuzzfolder::put(std::string("car/") + name, bytes.substr(std::min(from, bytes.size()), end - std::min(from, bytes.size())));
    else
      std::remove((std::string("car/") + name).c_str());
    from = end + 1;
  }
  check(loadCarNodesTypeDescription("car", false, true));
  return 0;
}
