// The model-frame geometry the apparatus checks share with the traffic
// checks, until the collision check of the user car arrives.
#include <vorncar/CheckCollisionCallback.h>

#include <cmath>

void CheckCollisionCallback::convertToModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const {
  const double len2 = rot.length2();
  if (!(len2 > 1e-12)) {
    v.set(1e10f, 1e10f, 0.0f);  // no rotation: far away, no contact
    return;
  }
  const osg::Quat inv = rot.conj() / len2;
  v = inv * (v - pos);
}

void CheckCollisionCallback::convertFromModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const {
  v = rot * v + pos;
}

bool CheckCollisionCallback::examinePoint(double a, double b, double px, double py, osg::Vec3f& point,
                                          osg::Vec3f& force) const {
  if (px < -a || px > a || py < -b || py > b) return false;
  const double dx = a - std::fabs(px), dy = b - std::fabs(py);
  const double sx = px >= 0 ? 1.0 : -1.0, sy = py >= 0 ? 1.0 : -1.0;
  if (dy < dx) {
    point.set(px, b * sy, 0);
    force.set(0, -sy * dy * K, 0);
  } else {
    point.set(a * sx, py, 0);
    force.set(-sx * dx * K, 0, 0);
  }
  return true;
}
