// The contact geometry: a point in the car's rectangle, a corner through
// another body's edge, the shallowest edge of a quadrangle, two cars end to
// end, the kind of crash, and the frames.
#include <osg/Quat>
#include <osg/Vec3f>

#include <cmath>
#include <limits>

#include "collisions_fixture.h"

namespace {
constexpr double K = CheckCollisionCallback::kStiffness;

void expectVec(osg::Vec3f expected, osg::Vec3f actual, double tolerance, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(expected.x(), actual.x(), tolerance);
  EXPECT_NEAR(expected.y(), actual.y(), tolerance);
  EXPECT_NEAR(expected.z(), actual.z(), tolerance);
}
}  // namespace

using CollisionGeometryTest = CollisionTest;

TEST_F(CollisionGeometryTest, PointInRectangle) {
  // a = 2, b = 1 unless given; the force pushes the car off the point.
  struct Case {
    const char* name;
    double a, b, px, py;
    bool hit;
    osg::Vec3f point, force;
  };
  const Case cases[] = {
      {"near the left side", 2, 1, 0.5, 0.8, true, {0.5f, 1, 0}, {0, float(-0.2 * K), 0}},
      {"near the right side", 2, 1, -0.5, -0.7, true, {-0.5f, -1, 0}, {0, float(0.3 * K), 0}},
      {"near the front", 2, 1, 1.9, 0.2, true, {2, 0.2f, 0}, {float(-0.1 * K), 0, 0}},
      {"near the rear", 2, 1, -1.75, 0.1, true, {-2, 0.1f, 0}, {float(0.25 * K), 0, 0}},
      {"equal penetrations go to the end", 2, 1, 1.5, 0.5, true, {2, 0.5f, 0}, {float(-0.5 * K), 0, 0}},
      {"on the centre line: the left side", 2, 1, 0.5, 0, true, {0.5f, 1, 0}, {0, float(-K), 0}},
      {"on the centre: the front", 1, 1, 0, 0, true, {1, 0, 0}, {float(-K), 0, 0}},
      {"on the corner", 2, 1, 2, 1, true, {2, 1, 0}, {0, 0, 0}},
      {"on the border", 2, 1, 0, -1, true, {0, -1, 0}, {0, 0, 0}},
      {"just beyond the front", 2, 1, 2.001, 0, false, {}, {}},
      {"just beyond the side", 2, 1, 0, 1.001, false, {}, {}},
      {"not a number", 2, 1, std::nan(""), 0, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osg::Vec3f point(9, 9, 9), force(9, 9, 9);
    ASSERT_EQ(c.hit, cb_->examinePoint(c.a, c.b, c.px, c.py, point, force));
    if (!c.hit) {
      EXPECT_EQ(osg::Vec3f(9, 9, 9), point);
      continue;
    }
    expectVec(c.point, point, 1e-6, "point");
    expectVec(c.force, force, 1.0, "force");
  }
}

TEST_F(CollisionGeometryTest, CornerThroughEdge) {
  // The car's corners in the order (a, b), (a, -b), (-a, -b), (-a, b) with
  // a = 2, b = 1; the body lies right of its edge.
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    bool hit;
    double depth;
    osg::Vec3f point, force;
  };
  const Case cases[] = {
      {"both front corners inside: the first in order", 1.5, -5, 1.5, 5, true, 5, {2, 1, 0}, {float(-0.5 * K), 0, 0}},
      {"only the front right corner within the edge", 1.5, -5, 1.5, 0.5, true, 2.75, {2, -1, 0},
       {float(-0.5 * K), 0, 0}},
      {"a corner level with the edge's end is not on it", 1.5, -5, 1.5, 1, true, 3, {2, -1, 0},
       {float(-0.5 * K), 0, 0}},
      {"the edge beyond the car", 2.5, -5, 2.5, 5, false, 0, {}, {}},
      {"the whole car inside: no edge is crossed", -2.5, -5, -2.5, 5, false, 0, {}, {}},
      {"an edge of no length", 1.5, 0, 1.5, 0, false, 0, {}, {}},
      {"the side edge from the left", 5, 0.6, -5, 0.6, true, 4, {2, 1, 0}, {0, float(-0.4 * K), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double depth = -1;
    osg::Vec3f point, force;
    ASSERT_EQ(c.hit, cb_->examineSegment(2, 1, c.x1, c.y1, c.x2, c.y2, depth, point, force));
    if (!c.hit) continue;
    EXPECT_NEAR(c.depth, depth, 1e-9);
    expectVec(c.point, point, 1e-6, "point");
    expectVec(c.force, force, 1.0, "force");
  }
}

TEST_F(CollisionGeometryTest, QuadrangleTakesTheShallowestEdge) {
  // A thin bar across the car's front, clockwise: its right edge sees the
  // rear corner 39 deep, its left edge the front corner 5 deep.
  osg::Vec3f point, force;
  ASSERT_TRUE(cb_->examineSegments(2, 1, 1.9, 5, 1.9, -5, 1.5, -5, 1.5, 5, point, force));
  expectVec({2, 1, 0}, point, 1e-6, "point");
  expectVec({float(-0.5 * K), 0, 0}, force, 1.0, "force");
  // Apart from the car: nothing.
  EXPECT_FALSE(cb_->examineSegments(2, 1, 9, 5, 9, -5, 8, -5, 8, 5, point, force));
}

TEST_F(CollisionGeometryTest, EndOnContact) {
  placeUser(0.0);
  struct Case {
    const char* name;
    osg::Vec3f other;
    double degrees;
    double halfLength;
    bool hit;
    osg::Vec3f point;
    double fx;  // in units of K
  };
  const Case cases[] = {
      {"deep behind another car: the push is capped", {3, 0.4f, 0}, 0, 2, true, {2, 0.2f, 0}, -0.05},
      {"just touching: the push is the overlap", {4.18f, 0, 0}, 0, 2.5, true, {2, 0, 0}, -0.02},
      {"oncoming", {3.5f, 0, 0}, 180, 2, true, {2, 0, 0}, -0.05},
      {"behind the car: pushed forward", {-3.5f, -0.5f, 0}, 0, 2, true, {-2, -0.25f, 0}, 0.05},
      {"centre on the side line", {3, 1, 0}, 0, 2, true, {2, 0.5f, 0}, -0.05},
      {"centre beyond the side line", {3, 1.01f, 0}, 0, 2, false, {}, 0},
      {"turned 19 degrees", {3, 0, 0}, 19, 2, true, {2, 0, 0}, -0.05},
      {"turned 21 degrees", {3, 0, 0}, 21, 2, false, {}, 0},
      {"too far ahead", {4.01f, 0, 0}, 0, 2, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const osg::Vec3f h = heading(c.degrees) * osg::Vec3f(1, 0, 0);
    osg::Vec3f point, force;
    ASSERT_EQ(c.hit, cb_->examineBody(user_.get(), c.other, osg::Vec2f(h.x(), h.y()), c.halfLength, 1.0, point,
                                      force));
    if (!c.hit) continue;
    expectVec(c.point, point, 1e-5, "point");
    expectVec({float(c.fx * K), 0, 0}, force, 2.0, "force");
  }
}

TEST_F(CollisionGeometryTest, OneBodyTakesTheFirstTestThatTouches) {
  placeUser(0.0);
  struct Case {
    const char* name;
    osg::Vec3f other;
    double degrees, length;
    osg::Vec3f point, force;
  };
  const Case cases[] = {
      // End to end: the end-on test, before any corner.
      {"end on", {3.9f, 0.2f, 0}, 0, 4, {2, 0.1f, 0}, {float(-0.05 * K), 0, 0}},
      // Across the front: its rear left corner (model frame (1.8, -0.2))
      // is in the car.
      {"corner in the car", {2.8f, 1.8f, 0}, 90, 4, {2, -0.2f, 0}, {float(-0.2 * K), 0, 0}},
      // A longer car beside, overlapping the left side by 0.1: no corner
      // is inside, the body's right edge is crossed.
      {"edge across the side", {0, 1.9f, 0}, 0, 6, {2, 1, 0}, {0, float(-0.1 * K), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticCarDescription d = parked(c.other, c.degrees, c.length);
    const osg::Vec3f h = d.rotation * osg::Vec3f(1, 0, 0);
    osg::Vec3f point, force;
    ASSERT_TRUE(cb_->testOneCar(user_.get(), 2, 1, d.position, osg::Vec2f(h.x(), h.y()), c.length / 2, 1, d.corners,
                                point, force));
    expectVec(c.point, point, 1e-4, "point");
    expectVec(c.force, force, 5.0, "force");
  }
}

TEST_F(CollisionGeometryTest, CrashType) {
  placeUser(0.0);
  struct Case {
    const char* name;
    osg::Vec3f other;
    double degrees;
    osg::Vec3f point;
    int type;
  };
  const Case cases[] = {
      {"beside, parallel, on the side line", {0, 1.9f, 0}, 0, {1, 1, 0}, 1},
      {"beside, oncoming", {0, -1.9f, 0}, 180, {1, -1.05f, 0}, 1},
      {"beside, turned 29 degrees", {0, 1.9f, 0}, 29, {1, 0.91f, 0}, 1},
      {"beside, turned 31 degrees", {0, 1.9f, 0}, 31, {1, 1, 0}, 2},
      {"centre within 0.9 widths", {0, 1.8f, 0}, 0, {1, 1, 0}, 2},
      {"contact off the side line", {0, 1.9f, 0}, 0, {2, 0.85f, 0}, 2},
      {"head on", {3.9f, 0, 0}, 180, {2, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const osg::Vec3f h = heading(c.degrees) * osg::Vec3f(1, 0, 0);
    EXPECT_EQ(c.type, cb_->checkCrashType(user_.get(), c.other, osg::Vec2f(h.x(), h.y()), c.point));
  }
}

TEST_F(CollisionGeometryTest, FramesAndRotationsWithoutLength) {
  const osg::Vec3f pos(10, 20, 0);
  const osg::Quat q = heading(90);
  osg::Vec3f v(10, 23, 0);
  ASSERT_TRUE(cb_->convertToModelRF(pos, q, v));
  expectVec({3, 0, 0}, v, 1e-5, "ahead of a car heading along y");
  cb_->convertFromModelRF(pos, q, v);
  expectVec({10, 23, 0}, v, 1e-5, "and back");

  // A rotation of another length is the same rotation.
  osg::Vec3f w(10, 23, 0);
  ASSERT_TRUE(cb_->convertToModelRF(pos, q * 2.5, w));
  expectVec({3, 0, 0}, w, 1e-5, "scaled rotation");

  // No rotation at all (a start file that left it zero): nothing is near.
  for (const osg::Quat& none : {osg::Quat(0, 0, 0, 0), osg::Quat(0, 0, 1e-9, 0),
                                osg::Quat(0, 0, 0, std::numeric_limits<double>::quiet_NaN())}) {
    osg::Vec3f p(10, 20, 0);
    EXPECT_FALSE(cb_->convertToModelRF(pos, none, p));
    EXPECT_GT(p.length(), 1e9f);
  }
  // A user car without a rotation touches nothing, even on top of another.
  placeUser(0.0);
  user_->setRotation(osg::Quat(0, 0, 0, 0));
  StaticCarDescription d = parked(osg::Vec3f(0.5f, 0, 0), 0);
  osg::Vec3f point, force;
  EXPECT_FALSE(cb_->testOneCar(user_.get(), 2, 1, d.position, osg::Vec2f(1, 0), 2, 1, d.corners, point, force));
}
