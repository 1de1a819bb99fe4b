// The follow view: where it puts the eye for each view type, and the
// dashboard it draws on frames of the chase view.
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osgText/Text>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <manipulators/KVO_fl_MAN.h>
#include <osgViewer/View>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

#include "model_fixture.h"

using E = osgGA::GUIEventAdapter;

namespace {

// The pose is set before the shell is built on the model. Members are destroyed in reverse order,
// so the shell lets go before the model does.
struct FollowCar {
  FollowCar(const osg::Vec3f& pos, const osg::Quat& attitude) {
    model = new TestCarModel;
    model->setPosition(pos);
    model->setRotation(attitude);
    shell = new VornCarShell(model.get());
  }
  osg::ref_ptr<TestCarModel> model;
  osg::ref_ptr<VornCarShell> shell;
};

osg::ref_ptr<E> frameEvent() {
  osg::ref_ptr<E> e = new E;
  e->setEventType(E::FRAME);
  return e;
}

// The widths of the filled rectangles a display shows.
std::multiset<int> rectangleWidths(osg::Node* hud) {
  // Text is no osg::Geometry, so the labels are not counted. A multiset keeps equal widths apart,
  // which lets the test notice a rectangle drawn twice.
  struct Widths : osg::NodeVisitor {
    Widths() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geometry& g) override {
      const auto* v = dynamic_cast<const osg::Vec3Array*>(g.getVertexArray());
      // A missing array or one of another type ends up as null after the cast. An empty one has no
      // first point to start the range from.
      if (!v || v->empty()) return;
      float lo = (*v)[0].x(), hi = lo;
      for (const auto& p : *v) lo = std::min(lo, p.x()), hi = std::max(hi, p.x());
      // Rounding matters for bar lengths such as 0.3 x 200, which floats may place just below 60;
      // a plain cast would then give 59.
      found.insert(static_cast<int>(std::lround(hi - lo)));
    }
    std::multiset<int> found;
  } w;
  hud->accept(w);
  return w.found;
}

}  // namespace

// For a car at (100, 50, 0) heading along +x, the chase eye is 10 back and 4 up and looks at a
// point 2 above the car. From above, the eye is 1 back and 30 up, and the car's heading serves as
// the up direction.
TEST(FollowView, EyeByViewType) {
  // A quarter turn about z takes the heading from +x to +y, so "10 back" becomes 50 - 10 = 40 in
  // y.
  const osg::Quat facingNorth(osg::PI_2, osg::Vec3d(0, 0, 1));
  struct Case {
    const char* what;
    KVO_fl_MAN::ViewType type;
    osg::Vec3f pos;
    osg::Quat attitude;
    osg::Vec3d eye, centre, up;
  };
  // In the low car row the eye would be at -5 + 4 = -1 and is raised to 0.1. The point looked at
  // is not raised: -5 + 2 = -3.
  const std::vector<Case> cases = {
      {"behind", KVO_fl_MAN::BEHIND, {100, 50, 0}, {}, {90, 50, 4}, {100, 50, 2}, {0, 0, 1}},
      {"above", KVO_fl_MAN::ABOVE, {100, 50, 0}, {}, {99, 50, 30}, {100, 50, 0}, {1, 0, 0}},
      {"behind, facing north", KVO_fl_MAN::BEHIND, {100, 50, 0}, facingNorth, {100, 40, 4}, {100, 50, 2}, {0, 0, 1}},
      {"above, facing north", KVO_fl_MAN::ABOVE, {100, 50, 0}, facingNorth, {100, 49, 30}, {100, 50, 0}, {0, 1, 0}},
      // The chase eye stays above the ground.
      {"behind, low car", KVO_fl_MAN::BEHIND, {100, 50, -5}, {}, {90, 50, 0.1}, {100, 50, -3}, {0, 0, 1}},
      // Any other type looks from above.
      {"type 7", static_cast<KVO_fl_MAN::ViewType>(7), {100, 50, 0}, {}, {99, 50, 30}, {100, 50, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FollowCar car(c.pos, c.attitude);
    osg::ref_ptr<KVO_fl_MAN> man = new KVO_fl_MAN;
    man->setViewType(c.type);
    man->setCar(car.shell.get());
    // lookAt() gives the matrix from world to eye space, which is why it is compared with
    // getInverseMatrix(). The translation of getMatrix() is the eye itself.
    const osg::Matrixd expected = osg::Matrixd::lookAt(c.eye, c.centre, c.up);
    const osg::Matrixd got = man->getInverseMatrix();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got(r, k), expected(r, k), 1e-5) << r << "," << k;
    EXPECT_LT((man->getMatrix().getTrans() - c.eye).length(), 1e-5);
    // Setting a pose changes nothing: the car decides.
    man->setByMatrix(osg::Matrixd::translate(1, 2, 3));
    man->setByInverseMatrix(osg::Matrixd::translate(1, 2, 3));
    EXPECT_LT((man->getMatrix().getTrans() - c.eye).length(), 1e-5);
  }

  osg::ref_ptr<KVO_fl_MAN> carless = new KVO_fl_MAN;
  EXPECT_STREQ(carless->className(), "Follow");
  EXPECT_TRUE(carless->getInverseMatrix().isIdentity());
  EXPECT_TRUE(carless->getMatrix().isIdentity());
}

TEST(FollowView, DashboardOnChaseFrames) {
  FollowCar car({100, 50, 0}, {});
  VornCarState* state = car.model->getCarState();
  // The display shows 2.88 times the value set here: 25 gives 72, and -12.5 further down gives
  // -36.
  state->setSpeed(25);  // 72 km/h
  state->setGearNum(3);
  // The text expected is 2499, so the value is cut off and not rounded to 2500.
  state->setRpm(2499.9);
  state->setClutch(0.5);
  state->setBrake(0.3);
  state->setThrottle(0.9);
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<KVO_fl_MAN> man = new KVO_fl_MAN;
  man->setCar(car.shell.get());
  man->setHUD(hud.get());
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;

  EXPECT_FALSE(man->handle(*frameEvent(), *view));
  ASSERT_NE(man->getDashboardBackdrop(), nullptr);
  EXPECT_TRUE(hud->containsNode(man->getDashboardBackdrop()));
  const auto text = [&](const char* name) {
    osgText::Text* t = hud->getText(name);
    return t ? t->getText().createUTF8EncodedString() : std::string("<none>");
  };
  EXPECT_EQ(text("flManSpeed"), "72 км/ч");
  EXPECT_EQ(text("flManGear"), "Передача 3");
  EXPECT_EQ(text("flManRPM"), "Обороты 2499");
  EXPECT_EQ(text("flManClutch"), "Сцепление");
  EXPECT_EQ(text("flManBrake"), "Тормоз");
  EXPECT_EQ(text("flManThrottle"), "Газ");
  EXPECT_NEAR(hud->getText("flManSpeed")->getPosition().y(), 738, 1e-3);
  // Backdrop 415 wide, bars 200 x pedal.
  const std::multiset<int> widths = rectangleWidths(hud.get());
  // The three pedals have different values so that no two bars share a width. Other rectangles may
  // be present; these four must occur exactly once.
  for (int w : {415, 100, 60, 180}) EXPECT_EQ(widths.count(w), 1u) << w;

  // The next frame replaces the texts; the backdrop is made once.
  osg::Node* backdrop = man->getDashboardBackdrop();
  state->setSpeed(-12.5);
  man->handle(*frameEvent(), *view);
  EXPECT_EQ(text("flManSpeed"), "-36 км/ч");
  EXPECT_EQ(man->getDashboardBackdrop(), backdrop);
  // Other events draw nothing and pass on.
  osg::ref_ptr<E> keyDown = new E;
  keyDown->setEventType(E::KEYDOWN);
  keyDown->setKey('a');
  // If the key event did redraw the dashboard, the text would now show a speed of 0. The old -36
  // proves that it did not.
  state->setSpeed(0);
  EXPECT_FALSE(man->handle(*keyDown, *view));
  EXPECT_EQ(text("flManSpeed"), "-36 км/ч");
}

// Each row takes away one of the three things the dashboard needs: the display, the car or the
// chase view. The event is passed on all the same.
TEST(FollowView, NoDashboardWithoutDisplayOrFromAbove) {
  struct Case {
    const char* what;
    bool withHud, withCar;
    KVO_fl_MAN::ViewType type;
  };
  for (const Case& c : std::vector<Case>{{"no display", false, true, KVO_fl_MAN::BEHIND},
                                         {"no car", true, false, KVO_fl_MAN::BEHIND},
                                         {"from above", true, true, KVO_fl_MAN::ABOVE}}) {
    SCOPED_TRACE(c.what);
    FollowCar car({0, 0, 0}, {});
    // The display is made in the first row too, though the view never gets it, so that the text
    // check at the end has something to ask.
    osg::ref_ptr<VornHUD> hud = new VornHUD;
    osg::ref_ptr<KVO_fl_MAN> man = new KVO_fl_MAN;
    man->setViewType(c.type);
    if (c.withHud) man->setHUD(hud.get());
    if (c.withCar) man->setCar(car.shell.get());
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    EXPECT_FALSE(man->handle(*frameEvent(), *view));
    EXPECT_EQ(man->getDashboardBackdrop(), nullptr);
    EXPECT_FALSE(hud->hasText("flManSpeed"));
  }
}
