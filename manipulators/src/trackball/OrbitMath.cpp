/*
 * Converts an orbit pose (centre, rotation, distance) to camera and view matrices and back, and
 * does the arithmetic behind mouse gestures. The functions keep no state; results go out by return
 * value or reference. The matrix functions share OSG's row-vector order, in which the leftmost
 * factor applies first, so a change to one must be matched in the others.
 */
#include "trackball/OrbitMath.h"

#include <cmath>

#include <osg/Notify>

namespace kvo01man::orbit {

osg::Matrixd cameraMatrix(const osg::Vec3d& center, const osg::Quat& rotation, double distance) {
  return osg::Matrixd::translate(0.0, 0.0, distance) * osg::Matrixd::rotate(rotation) *
         osg::Matrixd::translate(center);
}

osg::Matrixd viewMatrix(const osg::Vec3d& center, const osg::Quat& rotation, double distance) {
  // The factors of cameraMatrix inverted and in reverse order, which gives the exact inverse
  // without a general matrix inversion.
  return osg::Matrixd::translate(-center) * osg::Matrixd::rotate(rotation.inverse()) *
         osg::Matrixd::translate(0.0, 0.0, -distance);
}

void poseFromMatrix(const osg::Matrixd& m, double distance, osg::Vec3d& center, osg::Quat& rotation) {
  // The camera looks along its own -z, so the centre is the point (0, 0, -distance) carried into
  // the world. A camera at (0, 0, 10) without rotation and with distance 10 gives the origin.
  center = osg::Vec3d(osg::Vec3f(0.0f, 0.0f, static_cast<float>(-distance)) * m);
  rotation = m.getRotate();
}

void poseFromLookAt(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up,
                    osg::Vec3d& center, osg::Quat& rotation, double& distance) {
  osg::Vec3f lv = centre - eye;
  osg::Vec3f f = lv;
  f.normalize();
  // The side vector comes from the view direction and up, so the two must not be parallel and eye
  // must differ from centre. The second cross product makes up exactly perpendicular.
  osg::Vec3f s = f ^ up;
  s.normalize();
  osg::Vec3f u = s ^ f;
  u.normalize();
  osg::Matrixd m(s[0], u[0], -f[0], 0.0, s[1], u[1], -f[1], 0.0, s[2], u[2], -f[2], 0.0, 0.0, 0.0, 0.0,
                 1.0);
  center = centre;
  distance = lv.length();
  // The matrix built above rotates world to camera; the pose stores camera to world, hence the
  // inverse.
  rotation = m.getRotate().inverse();
}

float projectToSphere(float r, float x, float y) {
  float d = std::sqrt(x * x + y * y);
  // The two surfaces meet at d = r/√2. For r = 1 both give about 0.707 there, and further out the
  // sheet falls off smoothly: d = 1 gives 0.5. The root therefore never sees a negative number.
  if (d < r * 0.70710678118654752440f) return std::sqrt(r * r - d * d);
  float t = r / 1.41421356237309504880f;
  return t * t / d;
}

bool isMoving(const osgGA::GUIEventAdapter* previous, const osgGA::GUIEventAdapter* current) {
  if (!previous || !current) return false;
  float dx = current->getXnormalized() - previous->getXnormalized();
  float dy = current->getYnormalized() - previous->getYnormalized();
  float len = std::sqrt(dx * dx + dy * dy);
  float dt = static_cast<float>(current->getTime() - previous->getTime());
  // Comparing length with time, not dividing, copes with two events of equal time: then any
  // movement counts and none does not.
  return len > dt * 0.1f;
}

float clampTrackballSize(float size, const char* who) {
  // Written as a negation so that NaN, for which every comparison is false, also ends up at the
  // minimum.
  if (!(size >= 0.1f)) {
    OSG_WARN << "Warning: " << who << " of " << size << " is below permitted minimum, clampping to "
             << 0.1f << "." << std::endl;
    return 0.1f;
  }
  if (size > 1.0f) {
    OSG_WARN << "Warning: " << who << " of " << size << " is above permitted maximum, clampping to "
             << 1.0f << "." << std::endl;
    return 1.0f;
  }
  return size;
}

}  // namespace kvo01man::orbit
