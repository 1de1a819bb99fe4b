// The contact geometry of the collision check: a point in the car's
// rectangle, a corner of it through another body's edge, two cars end to
// end, and what kind of crash a contact is.
#include <vorncar/CheckCollisionCallback.h>

#include <vorncar/VornCarModel.h>

#include <cmath>

namespace {

// The sign with 0 counted positive: a contact on the centre line goes to
// the left side or the front.
double sgn(double v) { return v >= 0.0 ? 1.0 : -1.0; }

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Below this length a rotation is no rotation at all.
constexpr double kMinRotationLength2 = 1e-12;
// Where a point goes when there is no frame to put it in: nothing reaches it.
constexpr float kFarAway = 1e10f;

const double kCos20 = std::cos(osg::DegreesToRadians(20.0));
const double kCos30 = std::cos(osg::DegreesToRadians(30.0));

}  // namespace

bool CheckCollisionCallback::convertToModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const {
  const double len2 = rot.length2();
  if (!(len2 > kMinRotationLength2) || !std::isfinite(len2)) {
    v.set(kFarAway, kFarAway, 0.f);
    return false;
  }
  // A start file may leave a rotation that is not of unit length.
  rot /= std::sqrt(len2);
  v = rot.inverse() * (v - pos);
  return true;
}

void CheckCollisionCallback::convertFromModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const {
  v = rot * v + pos;
}

osg::Vec2f CheckCollisionCallback::getCarHeading(const VornCarModel* model) {
  const osg::Vec3f h = model->getRotation() * osg::Vec3f(1.f, 0.f, 0.f);
  osg::Vec2f d(h.x(), h.y());
  if (d.length() > 0.f) d.normalize();
  return d;
}

bool CheckCollisionCallback::examinePoint(double a, double b, double px, double py, osg::Vec3f& point,
                                          osg::Vec3f& force) const {
  // Written so that a point that is not a number lies outside.
  if (!(px >= -a && px <= a && py >= -b && py <= b)) return false;
  const double dx = a - std::fabs(px);
  const double dy = b - std::fabs(py);
  if (dy < dx) {
    point.set(static_cast<float>(px), static_cast<float>(b * sgn(py)), 0.f);
    force.set(0.f, static_cast<float>(-sgn(py) * dy * K), 0.f);
  } else {
    point.set(static_cast<float>(a * sgn(px)), static_cast<float>(py), 0.f);
    force.set(static_cast<float>(-sgn(px) * dx * K), 0.f, 0.f);
  }
  return true;
}

bool CheckCollisionCallback::examineSegment(double a, double b, double x1, double y1, double x2, double y2,
                                            double& depth, osg::Vec3f& point, osg::Vec3f& force) const {
  const double dx = x2 - x1, dy = y2 - y1;
  const double e = dx * dx + dy * dy;
  const double corners[4][2] = {{a, b}, {a, -b}, {-a, -b}, {-a, b}};
  for (const auto& c : corners) {
    const double cx = c[0] - x1, cy = c[1] - y1;
    const double side = cross(dx, dy, cx, cy);
    if (!(side < 0.0)) continue;
    // The opposite corner must stay outside: the edge cuts the car.
    if (!(cross(dx, dy, -c[0] - x1, -c[1] - y1) > 0.0)) continue;
    const double along = dx * cx + dy * cy;
    if (!(along > 0.0 && along < e)) continue;
    depth = std::fabs(side);
    point.set(static_cast<float>(c[0]), static_cast<float>(c[1]), 0.f);
    const float k = static_cast<float>(K);
    force = osg::Vec3f(static_cast<float>(-dy), static_cast<float>(dx), 0.f) * static_cast<float>(depth / e) * k;
    return true;
  }
  return false;
}

bool CheckCollisionCallback::examineSegments(double a, double b, double x0, double y0, double x1, double y1,
                                             double x2, double y2, double x3, double y3, osg::Vec3f& point,
                                             osg::Vec3f& force) const {
  const double edges[4][4] = {{x0, y0, x1, y1}, {x1, y1, x2, y2}, {x2, y2, x3, y3}, {x3, y3, x0, y0}};
  double best = 1e10;
  bool found = false;
  for (const auto& e : edges) {
    double depth = 0.0;
    osg::Vec3f p, f;
    if (!examineSegment(a, b, e[0], e[1], e[2], e[3], depth, p, f)) continue;
    if (depth < best) {
      best = depth;
      point = p;
      force = f;
      found = true;
    }
  }
  return found;
}

bool CheckCollisionCallback::examineBody(const VornCarModel* model, osg::Vec3f otherPos, osg::Vec2f otherDir,
                                         double otherHalfLength, double otherHalfWidth, osg::Vec3f& point,
                                         osg::Vec3f& force) const {
  (void)otherHalfWidth;
  const double a = model->getLength() / 2.0;
  const double b = model->getWidth() / 2.0;
  osg::Vec3f p = otherPos;
  if (!convertToModelRF(model->getPosition(), model->getRotation(), p)) return false;
  if (!(std::fabs(p.x()) < a + otherHalfLength) || !(std::fabs(p.y()) <= b)) return false;
  if (!(std::fabs(otherDir * getCarHeading(model)) > kCos20)) return false;
  const double s = sgn(p.x());
  point.set(static_cast<float>(s * a), p.y() / 2.f, 0.f);
  double f = p.x() - 2.1 * a * s;
  // The end-on push stays gentle however deep the cars are.
  if (std::fabs(f) > 0.05) f = 0.05 * sgn(f);
  force.set(static_cast<float>(K * f), 0.f, 0.f);
  return true;
}

bool CheckCollisionCallback::testOneCar(VornCarModel* model, double a, double b, osg::Vec3f otherPos,
                                        osg::Vec2f otherDir, double otherHalfLength, double otherHalfWidth,
                                        osg::Vec3f* corners, osg::Vec3f& point, osg::Vec3f& force) {
  if (examineBody(model, otherPos, otherDir, otherHalfLength, otherHalfWidth, point, force)) return true;
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  for (int i = 0; i < 4; ++i) convertToModelRF(pos, rot, corners[i]);
  for (int i = 0; i < 4; ++i)
    if (examinePoint(a, b, corners[i].x(), corners[i].y(), point, force)) return true;
  return examineSegments(a, b, corners[0].x(), corners[0].y(), corners[1].x(), corners[1].y(), corners[2].x(),
                         corners[2].y(), corners[3].x(), corners[3].y(), point, force);
}

int CheckCollisionCallback::checkCrashType(const VornCarModel* model, osg::Vec3f otherPos, osg::Vec2f otherDir,
                                           osg::Vec3f point) const {
  const double b = model->getWidth() / 2.0;
  osg::Vec3f p = otherPos;
  convertToModelRF(model->getPosition(), model->getRotation(), p);
  const bool onSide = std::fabs(std::fabs(point.y()) - b) < 0.1;
  const bool beside = std::fabs(p.y()) > 0.9 * model->getWidth();
  const bool parallel = std::fabs(otherDir * getCarHeading(model)) > kCos30;
  return onSide && beside && parallel ? CRASH_GLANCING : CRASH_COLLISION;
}
