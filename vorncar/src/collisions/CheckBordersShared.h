#pragma once
// What the kerb, board and bump checks of the ground callback share.
#include <osg/Quat>
#include <osg/Vec3f>
#include <vorncar/VornCarModel.h>

#include <cmath>

namespace vorn {
namespace borders {

constexpr double kDamping = 80000.0;   // per unit of speed into a kerb or bump
constexpr double kMaxPush = 100000.0;  // per wheel
constexpr double kDrag = 1000.0;       // along the car, per unit of sliding speed

inline osg::Vec3f wheelPoint(const VornCarModel* model, const osg::Quat& rotation, int i) {
  return model->getPosition() + rotation * model->getWheelRelPosition(i);
}

// The front wheel on the inner side of a turn pushes less: wheel 0 while
// turned right, wheel 1 while turned left. A largest angle of 0 (or none
// that is a number) leaves the push whole instead of dividing by it.
inline double steeringReduction(const VornCarModel* model, int wheel) {
  const double a = model->getWheelAngle(), amax = model->getMaxWheelAngle();
  if (!((wheel == 0 && a < 0) || (wheel == 1 && a > 0))) return 1.0;
  if (amax == 0.0 || !std::isfinite(amax)) return 1.0;
  return std::cos(a / amax);
}

// The push along the car's axes and its turn about the car's centre.
inline void applyPush(VornCarModel* model, int wheel, double fx, double fy) {
  model->addLateralForce(osg::Vec3f(static_cast<float>(fx), static_cast<float>(fy), 0.f));
  const osg::Vec3f r = model->getWheelRelPosition(wheel);
  model->addLateralTorque(r.x() * fy - r.y() * fx);
}

}  // namespace borders
}  // namespace vorn
