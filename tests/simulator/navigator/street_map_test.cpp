// The street map of the navigator: road corners at joints, the names'
// turn and their layout by zoom, the route lines, the car arrow and the
// map camera's aim, without a graphics context.
#include <osg/io_utils>

#include <cmath>

#include <vorncar/GlobalCarSimState.h>

#include "nav_fixture.h"
#include "navigator/SchemeNavigator.h"

using namespace navtest;
using zelvutils::VornStreetSegment;

namespace {

// Compares by distance, so an error in one axis counts as much as the same error spread over all
// three. The 1e-3 tolerance allows for float arithmetic.
void expectAt(const osg::Vec3& expected, const osg::Vec3& got) {
  EXPECT_NEAR(0, (expected - got).length(), 1e-3) << expected << " vs " << got;
}

// Edges of two segments that run parallel have no single crossing point, so the corners must fall
// back to a square end, half a width (3.5) to each side of the joint. The almost head-on case
// turns back at about 0.00001 radians: edges extended until they crossed would meet some 700,000
// units away, so testing only for exactly parallel segments is not enough.
TEST(RoadCorners, SquareEndsAtAStraightJointAndHeadOn) {
  const struct {
    const char* what;
    float x2, y2;  // end of the second segment, which begins at (100, 0)
  } cases[] = {{"straight on", 200, 0}, {"head-on", 0, 0}, {"almost head-on", 0, 0.001f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Network n;
    VornStreetSegment* a = n.add(0, 0, 100, 0);
    VornStreetSegment* b = n.add(100, 0, c.x2, c.y2);
    n.join({a, b});
    const SchemeNavigator::RoadCorners r = SchemeNavigator::roadCorners(*a);
    expectAt({100, 3.5f, 0}, r.EL);
    expectAt({100, -3.5f, 0}, r.ER);
    expectAt({0, 3.5f, 0}, r.BL);  // an open end
    expectAt({0, -3.5f, 0}, r.BR);
  }
}

// Extra lanes make a segment's two sides differ in width, so each corner has to combine the
// matching side of both segments. The extra lanes of a widen its south side and move the outer
// corner; those of b widen its west side and move the inner one.
TEST(RoadCorners, RightAngleJointEdgesMeetWithDifferentExtraLanes) {
  const struct {
    int extraA, extraB;
  } cases[] = {{0, 0}, {1, 0}, {0, 2}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.extraA << " " << c.extraB);
    Network n;
    VornStreetSegment* a = n.add(0, 0, 100, 0);      // east
    VornStreetSegment* b = n.add(100, 0, 100, 100);  // then north
    a->info().extraLanesNum[0] = c.extraA;           // on the right going east
    b->info().extraLanesNum[1] = c.extraB;           // on the right going south
    n.join({a, b});
    const SchemeNavigator::RoadCorners ra = SchemeNavigator::roadCorners(*a), rb = SchemeNavigator::roadCorners(*b);
    // The argument true asks for the side on the right of the segment's own direction: south for
    // a, which runs east, and east for b, which runs north.
    const float wRA = float(a->segHalfWidth(true)), wLA = float(a->segHalfWidth(false));
    const float wRB = float(b->segHalfWidth(true)), wLB = float(b->segHalfWidth(false));
    // The outer edges meet south-east of the joint, the inner ones north-west.
    expectAt({100 + wRB, -wRA, 0}, ra.ER);
    expectAt({100 - wLB, wLA, 0}, ra.EL);
    // The end corners of a must be the begin corners of b, or the two road surfaces would leave a
    // gap or overlap at the bend.
    expectAt(ra.ER, rb.BR);
    expectAt(ra.EL, rb.BL);
  }
}

TEST(RoadCorners, CrossingsKeepSquareEnds) {
  Network n;
  VornStreetSegment* a = n.add(0, 0, 100, 0);
  VornStreetSegment* b = n.add(100, 0, 100, 100);
  VornStreetSegment* c = n.add(100, 0, 100, -100);
  n.join({a, b, c});
  // With only a and b joined, this corner would move out to x = 103.5. The third segment at the
  // joint keeps it at x = 100.
  expectAt({100, -3.5f, 0}, SchemeNavigator::roadCorners(*a).ER);
}

// The angle must not depend on the direction a street was drawn in: the one towards (-100, 100)
// points at 135 degrees and its name is turned to -45. For vertical streets both 90 and -90 are
// readable, and the half of the map decides.
TEST(StreetLabels, NamesAreNeverUpsideDown) {
  const struct {
    float x1, y1, x2, y2;
    double degrees;
  } cases[] = {
      {-100, 0, -100, 200, 90},  {-100, 200, -100, 0, 90},  // left half
      {100, 0, 100, 200, -90},   {100, 200, 100, 0, -90},   // right half
      {0, 0, 100, 100, 45},      {0, 0, -100, 100, -45},     {0, 0, -100, 0, 0},
  };
  Network n;
  for (const auto& c : cases) {
    const VornStreetSegment* s = n.add(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(osg::DegreesToRadians(c.degrees), SchemeNavigator::labelAngle(*s), 1e-6)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

class StreetMap : public NavFixture {
 protected:
  // The tests add their streets to net before calling this, since the network is handed over in
  // the constructor.
  osg::ref_ptr<SchemeNavigator> make(bool night = false, double sceneY = 500) {
    return new SchemeNavigator(700, sceneY, 1, 0, night, shell.get(), nullptr, net.setup(folder()));
  }
  // A hidden name keeps its entry in the label map; only its place in the geode tells whether it
  // is drawn.
  static bool shown(SchemeNavigator& nav, const VornStreetSegment* s) {
    return nav.getLabelGeode()->containsDrawable(nav.getStreetLabels().at(s).get());
  }
  Network net;
};

TEST_F(StreetMap, ShortStreetsLoseTheirNamesAsTheMapZoomsOut) {
  const VornStreetSegment* longStreet = net.add(-500, 0, 500, 0, 1, 3.5, "Long Street");
  const VornStreetSegment* shortStreet = net.add(0, 100, 40, 100, 1, 3.5, "Ab");
  osg::ref_ptr<SchemeNavigator> nav = make();
  ASSERT_EQ(2u, nav->getStreetLabels().size());
  // The heights go down and up again, so a name that was hidden has to return and one that was
  // shown has to go.
  for (double h : {nav->fullHeight, 100.0, nav->fullHeight, 300.0}) {
    SCOPED_TRACE(h);
    nav->setRouteViewHeight(h);
    const osgText::Text* t = nav->getStreetLabels().at(shortStreet).get();
    EXPECT_NEAR(h * 20 / nav->outerHeight, t->getCharacterHeight(), 1e-6);
    const osg::BoundingBox& box = t->getBoundingBox();
    // r2 is the squared half diagonal of the text's box. For the street of length 40 the name is
    // shown while 1200 > 2 * r2, that is, while the half diagonal is below about 24.5. The box
    // grows with the character height, hence with the view height.
    const double r2 = (box._max - box._min).length2() / 4;
    EXPECT_EQ(40.0 * 40 * 0.75 > 2 * r2, shown(*nav, shortStreet));
    EXPECT_TRUE(shown(*nav, longStreet));
  }
  // Fixed expectations for both ends of the zoom, as the loop's formula alone would also hold if
  // the name never changed state.
  nav->setRouteViewHeight(nav->fullHeight);
  EXPECT_FALSE(shown(*nav, shortStreet));
  nav->setRouteViewHeight(100);
  EXPECT_TRUE(shown(*nav, shortStreet));
  // Tracking mode lays the names out by its own view height.
  nav->setMapMode(0);
  EXPECT_NEAR(300 * 20 / nav->outerHeight, nav->getStreetLabels().at(shortStreet)->getCharacterHeight(), 1e-6);
}

// The route number lives in a process-wide singleton, and the first check relies on it being -1.
TEST_F(StreetMap, RouteLinesShowTheCurrentRouteOnly) {
  net.add(-500, 0, 0, 0)->info().routes = {3};
  net.add(0, 0, 500, 0)->info().routes = {1, 3};
  net.add(0, 0, 0, 300)->info().routes = {1};
  osg::ref_ptr<SchemeNavigator> nav = make();
  osg::NodeVisitor nv;
  nav->cullUpdate(nv);  // route -1: nothing drawn
  EXPECT_EQ(0u, nav->getRouteGeode()->getNumDrawables());
  GlobalCarSimState::instance()->setRouteNum(3);
  nav->cullUpdate(nv);
  ASSERT_EQ(1u, nav->getRouteGeode()->getNumDrawables());
  auto* g = nav->getRouteGeode()->getDrawable(0)->asGeometry();
  auto* v = static_cast<const osg::Vec3Array*>(g->getVertexArray());
  // Two vertices for each of the two segments on route 3, at 0.1 above the plane of the road
  // corners.
  ASSERT_EQ(4u, v->size());
  expectAt({-500, 0, 0.1f}, (*v)[0]);
  expectAt({0, 0, 0.1f}, (*v)[1]);
  expectAt({0, 0, 0.1f}, (*v)[2]);
  expectAt({500, 0, 0.1f}, (*v)[3]);
  // Back to no route: the last lines stay.
  GlobalCarSimState::instance()->setRouteNum(-1);
  nav->cullUpdate(nv);
  EXPECT_EQ(1u, nav->getRouteGeode()->getNumDrawables());
}

TEST_F(StreetMap, ArrowFollowsTheCarAndScalesWithTheRouteView) {
  net.add(-2000, -2000, 2000, 2000);
  osg::ref_ptr<SchemeNavigator> nav = make(false, 1000);
  model->setPosition(osg::Vec3f(12, 34, 5));
  model->setRotation(osg::Quat(osg::PI_2, osg::Vec3(0, 0, 1)));
  // The order of the steps matters. 1500 and 2000 give height * 1.1 / 1000, but 1000 leaves the
  // scale at 1 and 900 keeps the 1.65 of the step before.
  const struct {
    double height, scale;
  } steps[] = {{1000, 1}, {1500, 1.65}, {900, 1.65}, {2000, 2.2}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.height);
    nav->setRouteViewHeight(s.height);
    osg::NodeVisitor nv;
    nav->updateFrame(nv);
    EXPECT_NEAR(s.scale, nav->getCarArrow()->getScale().x(), 1e-9);
  }
  expectAt({12, 34, 10}, nav->getCarArrow()->getPosition());
  EXPECT_TRUE(nav->getCarArrow()->getAttitude().asVec4() == osg::Quat(osg::PI_2, osg::Vec3(0, 0, 1)).asVec4());
}

TEST_F(StreetMap, CameraAimAndColoursByModeAndScheme) {
  net.add(-500, -200, 500, -200);
  net.add(-500, 200, 500, 200);
  osg::ref_ptr<SchemeNavigator> day = make(false), night = make(true);
  EXPECT_EQ(osg::Vec4(250, 235, 195, 255) / 255.f, day->getMapCamera()->getClearColor());
  EXPECT_EQ(osg::Vec4(0, 0, 0, 1), night->getMapCamera()->getClearColor());
  EXPECT_EQ(416, day->getMapTexture()->getTextureWidth());
  EXPECT_EQ(234, day->getMapTexture()->getTextureHeight());

  NavCamOrthoCullCallback aim(day.get());
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  model->setPosition(osg::Vec3f(100, 50, 0));
  day->setFreeCentre(-30, 40, 0);
  day->setRouteViewHeight(200);
  // Mode 1 looks at the free centre with the route view height, mode 0 at the car with its own
  // height of 300, and overview overrides mode 1. A height of 0 stands for the navigator's
  // fullHeight.
  const struct {
    int mode;
    bool overview;
    osg::Vec3d centre;
    double height;
  } cases[] = {{1, false, {-30, 40, 0}, 200}, {0, false, {100, 50, 0}, 300}, {1, true, {0, 0, 0}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << c.overview);
    day->setMapMode(c.mode);
    day->overview = c.overview;
    ASSERT_TRUE(aim.aim(*cam));
    osg::Vec3d eye, centre, up;
    // The centre is returned 50 units along the view direction from the eye, so it matches only if
    // the eye is 50 from the map plane.
    cam->getViewMatrixAsLookAt(eye, centre, up, 50);
    EXPECT_NEAR(0, (centre - c.centre).length(), 1e-3);
    double l, r, b, t, zn, zf;
    cam->getProjectionMatrixAsOrtho(l, r, b, t, zn, zf);
    const double h = c.height > 0 ? c.height : day->fullHeight;
    EXPECT_NEAR(h, t - b, 1e-6);
    EXPECT_NEAR(h * day->mapAspect, r - l, 1e-6);
  }
  // Overview is switched off first so that mode 2 alone decides the result.
  day->overview = false;
  day->setMapMode(2);
  EXPECT_FALSE(aim.aim(*cam));
}

}  // namespace
