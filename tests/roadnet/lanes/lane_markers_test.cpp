// Debug markers and the marker store.
#include <gtest/gtest.h>

#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <roadnet/CarMarkers.h>
#include <roadnet/MarkerStore.h>
#include <roadnet/RoadElement.h>

using namespace zelvutils;

namespace {

// The four channels differ, so a builder that swaps or drops one fails the exact comparison in
// shapeOf, which the sphere, cylinder, box and bar tests all go through.
const osg::Vec4f kColour(0.2f, 0.4f, 0.6f, 1.0f);

// Checks that the geode holds a single ShapeDrawable in kColour, then casts its shape to T. A
// shape of another kind comes back as null, so callers can assert on the result. Since gtest's
// ASSERT macros need a void function, the checks here are EXPECTs and the missing drawable gets
// its own early return.
template <class T>
T* shapeOf(osg::Geode* g) {
  EXPECT_EQ(g->getNumDrawables(), 1u);
  auto* d = dynamic_cast<osg::ShapeDrawable*>(g->getDrawable(0));
  EXPECT_TRUE(d);
  if (!d) return nullptr;
  EXPECT_EQ(d->getColor(), kColour);
  return dynamic_cast<T*>(d->getShape());
}

}  // namespace

TEST(Markers, SphereAtHeightUnlit) {
  osg::ref_ptr<osg::Geode> g = buildMarker(0.5, 0.0, kColour);
  auto* s = shapeOf<osg::Sphere>(g.get());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getCenter(), osg::Vec3f(0, 0, 0));
  EXPECT_FLOAT_EQ(s->getRadius(), 0.5f);
  ASSERT_TRUE(g->getStateSet());
  // Mode values are bit flags, so masking with ON ignores an OVERRIDE or PROTECTED bit set beside
  // it.
  EXPECT_EQ(g->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  osg::ref_ptr<osg::Geode> high = buildMarker(1.0, 3.0, kColour);
  EXPECT_EQ(shapeOf<osg::Sphere>(high.get())->getCenter(), osg::Vec3f(0, 0, 3));
}

TEST(Markers, CylinderAndBox) {
  osg::ref_ptr<osg::Geode> c = buildCylinderMarker(0.3, 2.0, osg::Vec3f(1, 2, 3), kColour);
  auto* cyl = shapeOf<osg::Cylinder>(c.get());
  ASSERT_TRUE(cyl);
  EXPECT_EQ(cyl->getCenter(), osg::Vec3f(1, 2, 3));
  EXPECT_FLOAT_EQ(cyl->getRadius(), 0.3f);
  EXPECT_FLOAT_EQ(cyl->getHeight(), 2.0f);
  osg::ref_ptr<osg::Geode> b = buildBarMarker(4.0, 2.0, 1.0, kColour);
  auto* box = shapeOf<osg::Box>(b.get());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->getCenter(), osg::Vec3f(0, 0, 0));
  // osg::Box stores half extents: 4 x 2 x 1 becomes 2, 1, 0.5.
  EXPECT_EQ(box->getHalfLengths(), osg::Vec3f(2, 1, 0.5));
}

TEST(Markers, BarBetweenTwoPoints) {
  osg::ref_ptr<osg::MatrixTransform> t =
      buildBarMarker(osg::Vec2f(0, 0), osg::Vec2f(0, 10), 0.4, 0.2, 1.0, 0.3, kColour);
  ASSERT_EQ(t->getNumChildren(), 1u);
  auto* box = shapeOf<osg::Box>(t->getChild(0)->asGeode());
  ASSERT_TRUE(box);
  // The points lie 10 apart, giving half length 5; width 0.4 and thickness 0.2 are halved
  // likewise.
  EXPECT_EQ(box->getHalfLengths(), osg::Vec3f(5, 0.2, 0.1));
  const osg::Matrix& m = t->getMatrix();
  // The box's own x axis lies along the segment; its centre at the middle,
  // shifted 1 to the left (-x) and lifted to 0.3.
  const osg::Vec3d centre = osg::Vec3d(0, 0, 0) * m;
  EXPECT_NEAR((centre - osg::Vec3d(-1, 5, 0.3)).length(), 0.0, 1e-6);
  // The centre alone would not reveal a wrong angle. The local end (5, 0, 0) must land beside the
  // second point, (0, 10), with the same shift and lift, which also fixes the sense of rotation.
  const osg::Vec3d end = osg::Vec3d(5, 0, 0) * m;
  EXPECT_NEAR((end - osg::Vec3d(-1, 10, 0.3)).length(), 0.0, 1e-6);
}

// Two equal points give no direction to derive an angle from; the transform must still be a plain
// translation to the point, lifted to height 1.
TEST(Markers, BarBetweenEqualPointsHasNoLengthNoAngle) {
  osg::ref_ptr<osg::MatrixTransform> t =
      buildBarMarker(osg::Vec2f(3, 4), osg::Vec2f(3, 4), 0.4, 0.2, 0.0, 1.0, kColour);
  auto* box = shapeOf<osg::Box>(t->getChild(0)->asGeode());
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->getHalfLengths().x(), 0.0f);
  const osg::Matrix& m = t->getMatrix();
  EXPECT_TRUE(m.getRotate().zeroRotation());
  EXPECT_NEAR((m.getTrans() - osg::Vec3d(3, 4, 1)).length(), 0.0, 1e-6);
}

TEST(Markers, LaneElementOutline) {
  for (bool junction : {false, true}) {
    osg::ref_ptr<LineRoadElement> e = new LineRoadElement(nullptr, true, 0.0, 0, junction, TurnStraight,
                                                          osg::Vec3f(0, 0, 0), osg::Vec3f(18, 0, 0));
    osg::ref_ptr<osg::Geode> g = buildRoadElementDebugNode(e.get());
    ASSERT_EQ(g->getNumDrawables(), 2u);
    auto* line = dynamic_cast<osg::Geometry*>(g->getDrawable(0));
    ASSERT_TRUE(line);
    auto* v = dynamic_cast<osg::Vec3Array*>(line->getVertexArray());
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 10u);
    // Ten vertices leave nine gaps over the length of 18, so they stand 2 apart, both ends
    // included, at height 0.5.
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ((*v)[i], osg::Vec3f(2.0f * i, 0, 0.5f));
    auto* c = dynamic_cast<osg::Vec4Array*>(line->getColorArray());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 1u);
    EXPECT_EQ((*c)[0], junction ? osg::Vec4f(0, 0, 1, 0) : osg::Vec4f(1, 0, 0, 0));
    EXPECT_FALSE(line->getUseDisplayList());
    EXPECT_TRUE(line->getUseVertexBufferObjects());
    ASSERT_EQ(line->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(line->getPrimitiveSet(0)->getMode(), GLenum(GL_LINE_STRIP));
    auto* width = dynamic_cast<osg::LineWidth*>(
        line->getStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
    ASSERT_TRUE(width);
    EXPECT_FLOAT_EQ(width->getWidth(), 5.0f);

    auto* text = dynamic_cast<osgText::Text*>(g->getDrawable(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getText().createUTF8EncodedString(), std::to_string(e->id()));
    // The label sits at half the length, 18 / 2 = 9, and 0.1 above the outline.
    EXPECT_EQ(text->getPosition(), osg::Vec3f(9, 0, 0.6f));
    EXPECT_FLOAT_EQ(text->getCharacterHeight(), 1.0f);
    EXPECT_EQ(text->getColor(), osg::Vec4f(1, 1, 1, 1));
  }
}

// The store is one shared instance, so the counts below hold only if both groups are empty on
// entry; the two clear calls leave them empty again.
TEST(Markers, StoreKeepsTwoGroups) {
  MarkerStore* s = MarkerStore::instance();
  EXPECT_EQ(s, MarkerStore::instance());
  ASSERT_TRUE(s->getMarkers() && s->getTempMarkers());
  EXPECT_NE(s->getMarkers(), s->getTempMarkers());
  s->addMarker(buildMarker(1, 0, kColour));
  s->addTempMarker(buildMarker(1, 0, kColour));
  s->addTempMarker(buildMarker(1, 0, kColour));
  EXPECT_EQ(s->getMarkers()->getNumChildren(), 1u);
  EXPECT_EQ(s->getTempMarkers()->getNumChildren(), 2u);
  osg::ref_ptr<MarkerStore> copy = new MarkerStore(*s);
  // A copy shares the group itself, not just its contents, which is why clearing through s at the
  // end also empties the copy.
  EXPECT_EQ(copy->getMarkers(), s->getMarkers());
  s->clearTempMarkers();
  EXPECT_EQ(s->getTempMarkers()->getNumChildren(), 0u);
  EXPECT_EQ(s->getMarkers()->getNumChildren(), 1u);
  s->clearMarkers();
  EXPECT_EQ(copy->getMarkers()->getNumChildren(), 0u);
}
