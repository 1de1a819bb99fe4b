#pragma once
// Constants and small helpers the physics variants share.
#include <algorithm>

namespace vorn {
namespace physics {

constexpr double kPi = 3.14159265358979323846;
// Remaining frame time below this is rounding, not a sub-step.
constexpr double kStepEpsilon = 1e-12;

inline double clampAbs(double v, double limit) { return std::min(std::max(v, -limit), limit); }

}  // namespace physics
}  // namespace vorn
