// The trackball driven by synthetic mouse events: its matrices, the movement
// each button makes, the virtual sphere, the throw, home, the size clamp and
// the zoom floor.
#include <cmath>
#include <sstream>

#include <osg/Geode>
#include <osg/Notify>
#include <osg/ShapeDrawable>
#include <osgViewer/View>

#include <manipulators/KVO_st_MAN.h>
#include <manipulators/KVO_tb_MAN.h>

#include "man_fixture.h"
#include "trackball/TrackballModule.h"

using osgGA::GUIEventAdapter;
using namespace mantest;

namespace {

constexpr unsigned kLeft = GUIEventAdapter::LEFT_MOUSE_BUTTON;
constexpr unsigned kMiddle = GUIEventAdapter::MIDDLE_MOUSE_BUTTON;
constexpr unsigned kRight = GUIEventAdapter::RIGHT_MOUSE_BUTTON;

// Reaches the protected steps of the camera.
class Probe : public KVO_tb_MAN {
 public:
  using KVO_tb_MAN::addMouseEvent;
  using KVO_tb_MAN::calcMovement;
  using KVO_tb_MAN::computePosition;
  using KVO_tb_MAN::flushMouseEventStack;
  using KVO_tb_MAN::isMouseMoving;
  using KVO_tb_MAN::tb_project_to_sphere;
  using KVO_tb_MAN::trackball;
};

class StProbe : public KVO_st_MAN {
 public:
  using KVO_st_MAN::tb_project_to_sphere;
};

// Compares component by component. A failure is reported at these lines and not at the caller, so
// the table loops set SCOPED_TRACE to show the row.
void expectNear(const osg::Vec3d& a, const osg::Vec3d& b, double eps = 1e-4) {
  EXPECT_NEAR(a.x(), b.x(), eps);
  EXPECT_NEAR(a.y(), b.y(), eps);
  EXPECT_NEAR(a.z(), b.z(), eps);
}

// Vectors multiply from the left in osg, so the origin times the camera-to-world matrix gives its
// translation, the eye in world coordinates.
osg::Vec3d eyeOf(const osgGA::CameraManipulator& m) { return osg::Vec3d() * m.getMatrix(); }

// Collects the warning lines of the scene-graph library.
class NotifyCatcher : public osg::NotifyHandler {
 public:
  void notify(osg::NotifySeverity, const char* message) override { text += message; }
  std::string text;
};

// Gives a test a probe camera in its home pose, with the eye at (0, 0, 200) looking straight down.
// step() feeds the movement code directly, while send() goes through handle() with the recording
// adapter, so redraw and continuous-update requests can be checked there.
class TrackballTest : public ManTest {
 protected:
  void SetUp() override {
    ManTest::SetUp();
    tb_ = new Probe;
    tb_->home(0.0);
  }
  // A drag from (x0, y0) to (x1, y1) with the buttons held; whether it moved.
  bool step(unsigned buttons, float x0, float y0, float x1, float y1) {
    // Emptied first so that the movement comes from these two events alone. The event added last
    // is the end of the drag.
    tb_->flushMouseEventStack();
    Event a = mouse(GUIEventAdapter::DRAG, x0, y0, 0.0, buttons);
    Event b = mouse(GUIEventAdapter::DRAG, x1, y1, 0.1, buttons);
    tb_->addMouseEvent(*a);
    tb_->addMouseEvent(*b);
    return tb_->calcMovement();
  }
  bool send(const Event& e) { return tb_->handle(*e, aa_); }

  osg::ref_ptr<Probe> tb_;
};

TEST_F(TrackballTest, MatricesAreInverseAndSurviveARoundTrip) {
  struct Pose {
    osg::Vec3d centre;
    osg::Quat rotation;
    double distance;
  };
  const Pose poses[] = {
      {{0, 0, 0}, osg::Quat(), 200.0},
      {{12.5, -40, 3}, osg::Quat(0.7, osg::Vec3d(1, 0, 0)), 55.0},
      {{-300, 250, 10}, osg::Quat(1.2, osg::Vec3d(0, 0, 1)) * osg::Quat(0.4, osg::Vec3d(1, 0, 0)), 8.0},
  };
  for (const Pose& p : poses) {
    SCOPED_TRACE(p.distance);
    tb_->setCenter(p.centre);
    tb_->setRotation(p.rotation);
    tb_->setDistance(p.distance);
    const osg::Matrixd both = tb_->getMatrix() * tb_->getInverseMatrix();
    for (const osg::Vec3d& v : {osg::Vec3d(1, 2, 3), osg::Vec3d(-50, 0, 7)}) expectNear(v * both, v, 1e-6);
    // The eye sits distance behind the centre along the camera's +z.
    expectNear(eyeOf(*tb_), p.centre + p.rotation * osg::Vec3d(0, 0, p.distance));

    osg::ref_ptr<Probe> copy = new Probe;
    // The distance has to be set before the matrix: a matrix holds the eye and the rotation, but
    // not how far ahead the centre lies. In the first pose the eye is at (0, 0, 200), and only
    // with distance 200 does the centre come back as the origin.
    copy->setDistance(p.distance);
    copy->setByMatrix(tb_->getMatrix());
    expectNear(copy->getCenter(), p.centre);
    expectNear(eyeOf(*copy), eyeOf(*tb_));
    osg::ref_ptr<Probe> viaView = new Probe;
    viaView->setDistance(p.distance);
    viaView->setByInverseMatrix(tb_->getInverseMatrix());
    expectNear(viaView->getCenter(), p.centre);
    expectNear(eyeOf(*viaView), eyeOf(*tb_));
  }
  EXPECT_EQ(tb_->getFusionDistanceMode(), osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE);
  EXPECT_FLOAT_EQ(tb_->getFusionDistanceValue(), 8.0f);
}

TEST_F(TrackballTest, HomeIsHighOverTheOriginWhateverTheHomePosition) {
  // A home position unlike the built-in one, then a moved centre and distance: the space key must
  // ignore the first and undo the others.
  tb_->setHomePosition(osg::Vec3d(50, 60, 70), osg::Vec3d(1, 2, 3), osg::Vec3d(0, 0, 1));
  tb_->setCenter(osg::Vec3d(9, 9, 9));
  tb_->setDistance(3);
  EXPECT_TRUE(send(key(' ')));
  expectNear(eyeOf(*tb_), osg::Vec3d(0, 0, 200));
  expectNear(tb_->getCenter(), osg::Vec3d(0, 0, 0));
  EXPECT_DOUBLE_EQ(tb_->getDistance(), 200.0);
  // Looking down with +y up on the screen.
  expectNear(tb_->getRotation() * osg::Vec3d(0, 0, -1), osg::Vec3d(0, 0, -1));
  expectNear(tb_->getRotation() * osg::Vec3d(0, 1, 0), osg::Vec3d(0, 1, 0));
  EXPECT_EQ(aa_.redraws, 1);
  EXPECT_FALSE(aa_.continuous);

  osg::ref_ptr<KVO_st_MAN> st = new KVO_st_MAN;
  st->home(0.0);
  expectNear(eyeOf(*st), osg::Vec3d(0, 0, 2093));
}

TEST_F(TrackballTest, EachButtonMaskMovesItsOwnWay) {
  // From home (no turn, distance 200), a step of (0.1, 0.05).
  struct Case {
    unsigned buttons;
    bool moves;
    osg::Vec3d centre;
    double distance;
    bool turns;
  };
  // The middle button, or left and right together, pans by -0.3 * distance * step: -0.3 * 200 *
  // 0.1 = -6 and -0.3 * 200 * 0.05 = -3. The right button scales the distance by 1 + dy, 200 *
  // 1.05 = 210, and dx plays no part. Left with middle reports no movement, just as no button
  // does.
  const Case cases[] = {
      {kLeft, true, {0, 0, 0}, 200.0, true},
      {kMiddle, true, {-6, -3, 0}, 200.0, false},
      {kLeft | kRight, true, {-6, -3, 0}, 200.0, false},
      {kRight, true, {0, 0, 0}, 210.0, false},
      {kLeft | kMiddle, false, {0, 0, 0}, 200.0, false},
      {0, false, {0, 0, 0}, 200.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    tb_->home(0.0);
    EXPECT_EQ(step(c.buttons, 0.0f, 0.0f, 0.1f, 0.05f), c.moves);
    expectNear(tb_->getCenter(), c.centre);
    EXPECT_NEAR(tb_->getDistance(), c.distance, 1e-3);
    // zeroRotation() tests for the exact identity quaternion, so a pan or zoom may not touch the
    // rotation even by rounding.
    EXPECT_EQ(!tb_->getRotation().zeroRotation(), c.turns);
  }
}

TEST_F(TrackballTest, LeftDragTurnsOnTheVirtualSphere) {
  // From (0, 0) to (0.1, 0) with no turn yet: both points lie on the sphere
  // of radius 0.8, the axis is the screen's -y and the angle asin(|p2-p1|/1.6).
  osg::Vec3d axis;
  float angle = 0.0f;
  tb_->trackball(axis, angle, 0.0f, 0.0f, 0.1f, 0.0f);
  // With radius 0.8 the first point has z = 0.8 and the second z = sqrt(0.63), about 0.7937. The
  // chord is then about 0.1002 and the angle asin(0.0626), about 0.0627 radians or 3.6 degrees.
  const double z2 = std::sqrt(0.64 - 0.01);
  const double chord = std::sqrt(0.01 + (0.8 - z2) * (0.8 - z2));
  expectNear(axis, osg::Vec3d(0, -1, 0));
  EXPECT_NEAR(angle, std::asin(chord / 1.6), 1e-6);

  // The drag applies that turn: the scene follows the pointer, so the eye
  // swings towards -x around the centre.
  ASSERT_TRUE(step(kLeft, 0.0f, 0.0f, 0.1f, 0.0f));
  // The turn takes the eye from (0, 0, 200) to x = -200 * 0.0626, about -12.5. The centre is the
  // origin, so the eye's length is the orbit distance, which a turn must keep.
  osg::Vec3d eye = eyeOf(*tb_);
  EXPECT_NEAR(eye.x(), -200.0 * std::sin(angle), 1e-3);
  EXPECT_NEAR(eye.length(), 200.0, 1e-3);
  expectNear(tb_->getCenter(), osg::Vec3d());
}

TEST_F(TrackballTest, SphereProjectionMeetsTheSheetAtItsRim) {
  struct Case {
    float r, x, y, z;
  };
  // Up to d = r / sqrt(2) the height is the sphere's sqrt(r^2 - d^2), beyond it the sheet's r^2 /
  // (2 d). For r = 0.8 the border is at 0.566: (0.3, 0.4) has d = 0.5 and gives sqrt(0.39), about
  // 0.6245. In the last row d = 5, which gives 0.125 / 5 = 0.025.
  const Case cases[] = {
      {0.8f, 0.0f, 0.0f, 0.8f},
      {0.8f, 0.3f, 0.4f, std::sqrt(0.64f - 0.25f)},
      {0.8f, 0.6f, 0.8f, 0.32f},     // d = 1: t^2 / d with t = r / sqrt(2)
      {0.5f, -3.0f, 4.0f, 0.025f},   // far out, small
  };
  osg::ref_ptr<StProbe> st = new StProbe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(tb_->tb_project_to_sphere(c.r, c.x, c.y), c.z, 1e-6);
    EXPECT_FLOAT_EQ(st->tb_project_to_sphere(c.r, c.x, c.y), tb_->tb_project_to_sphere(c.r, c.x, c.y));
  }
  // Continuous across the rim at d = r / sqrt(2).
  const float rim = 0.8f * 0.70710678f;
  // At the rim both formulas give r / sqrt(2) = 0.566 and fall with slope -1, so two samples 2e-4
  // apart differ by about 2e-4. Without this match a drag across the rim would make the turn jump.
  EXPECT_NEAR(tb_->tb_project_to_sphere(0.8f, rim - 1e-4f, 0.0f), tb_->tb_project_to_sphere(0.8f, rim + 1e-4f, 0.0f),
              1e-3);
}

TEST_F(TrackballTest, JumpsAndStandstillsDoNotMove) {
  struct Case {
    const char* what;
    float x1, y1;
  };
  // The length of the step counts: (0.4, 0.4) is sqrt(0.32), about 0.57 long, though neither
  // coordinate is above 0.4. Steps of 0.2 do move the camera in the zoom test.
  const Case cases[] = {{"a jump of 0.6", 0.6f, 0.0f}, {"a diagonal jump", 0.4f, 0.4f}, {"no step", 0.0f, 0.0f}};
  for (unsigned buttons : {kLeft, kMiddle, kRight}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      tb_->home(0.0);
      const osg::Matrixd before = tb_->getMatrix();
      EXPECT_FALSE(step(buttons, 0.0f, 0.0f, c.x1, c.y1));
      EXPECT_EQ(tb_->getMatrix(), before);
    }
  }
  // A single stored event is no step either.
  tb_->flushMouseEventStack();
  Event only = mouse(GUIEventAdapter::DRAG, 0.1f, 0.1f, 0.0, kMiddle);
  tb_->addMouseEvent(*only);
  EXPECT_FALSE(tb_->calcMovement());
  EXPECT_FALSE(tb_->isMouseMoving());
}

TEST_F(TrackballTest, ZoomStopsAtTheFloorAndPushesTheCentreAhead) {
  // The eye never comes closer than the model's radius times 0.05.
  osg::ref_ptr<osg::Geode> model = new osg::Geode;
  model->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 10.0f)));
  tb_->setNode(model.get());
  // The scale is compared with the bound's own radius and not with 10, since a bound may be wider
  // than the shape inside it.
  EXPECT_DOUBLE_EQ(tb_->getModelScale(), model->getBound().radius());
  EXPECT_NEAR(tb_->getMinimumZoomScale(), 0.05, 1e-7);
  const double floor = tb_->getModelScale() * tb_->getMinimumZoomScale();

  tb_->home(0.0);
  tb_->setDistance(2.0);
  double lowest = 2.0;
  // Each step tries to multiply the distance by 1 - 0.2 = 0.8. Sixty of them would bring 2.0 down
  // to about 3e-6, far below the floor, so the floor is met on the way. Steps after that still
  // report a movement, because the centre moves instead.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(step(kRight, 0.0f, 0.0f, 0.0f, -0.2f));
    lowest = std::min(lowest, tb_->getDistance());
  }
  EXPECT_GT(lowest, floor);
  // A step shortens the distance while 0.8 * distance stays above the floor. The camera therefore
  // rests above the floor but at no more than floor / 0.8, which is 1.25 times the floor; the
  // small addend covers rounding.
  EXPECT_LT(lowest, floor / 0.8 + 1e-9);

  // At the floor, a step of dy = -0.2 moves the centre by 0.2 * distance
  // ahead (down, from home) and leaves the distance.
  const double d = tb_->getDistance();
  const osg::Vec3d centre = tb_->getCenter();
  ASSERT_TRUE(step(kRight, 0.0f, 0.0f, 0.0f, -0.2f));
  EXPECT_DOUBLE_EQ(tb_->getDistance(), d);
  expectNear(tb_->getCenter(), centre + osg::Vec3d(0, 0, -0.2 * static_cast<float>(d)), 1e-6);
}

TEST_F(TrackballTest, AQuickReleaseThrowsTheCamera) {
  // Push at (0, 0), drags to (0.02, 0) and (0.05, 0), then a release.
  struct Case {
    const char* what;
    float lastX;           // x of the last drag (0.1 s after the one before)
    double releaseAt;      // the last drag was at 0.2 s
    unsigned stillHeld;    // buttons held at the release
    bool thrown;
  };
  // The last two drags of a fast row lie 0.03 apart in 0.1 s, a speed of 0.3 per second against
  // the 0.1 needed; the slow row reaches 0.05. The release follows the last drag by 0.01 s, or by
  // 0.05 s in the late row, which is too long for a throw. The mask of a release holds the buttons
  // still down, so a throw needs it to be 0.
  const Case cases[] = {
      {"quick release of a fast drag", 0.05f, 0.21, 0, true},
      {"late release", 0.05f, 0.25, 0, false},
      {"slow drag", 0.025f, 0.21, 0, false},  // 0.005 in 0.1 s is below 0.1 per second
      {"another button still held", 0.05f, 0.21, kRight, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb_->home(0.0);
    aa_ = Actions();
    EXPECT_TRUE(send(mouse(GUIEventAdapter::PUSH, 0.0f, 0.0f, 0.0, kLeft)));
    EXPECT_TRUE(send(mouse(GUIEventAdapter::DRAG, 0.02f, 0.0f, 0.1, kLeft)));
    EXPECT_TRUE(send(mouse(GUIEventAdapter::DRAG, c.lastX, 0.0f, 0.2, kLeft)));
    EXPECT_TRUE(send(mouse(GUIEventAdapter::RELEASE, c.lastX, 0.0f, c.releaseAt, c.stillHeld)));
    EXPECT_EQ(tb_->isThrown(), c.thrown);
    // A thrown camera needs frames to go on without input, so continuous updates must be on
    // exactly when it is thrown.
    EXPECT_EQ(aa_.continuous, c.thrown);

    // Frames keep turning a thrown camera by the same step, even when an
    // earlier handler marked the frame handled.
    const osg::Quat before = tb_->getRotation();
    Event f = frame(0.3);
    f->setHandled(true);
    // The frame is reported as not handled even when it turned the camera, so other handlers can
    // still act on it.
    EXPECT_FALSE(send(f));
    EXPECT_EQ(tb_->getRotation() != before, c.thrown);
  }
  // A push stops a thrown camera.
  send(mouse(GUIEventAdapter::PUSH, 0.0f, 0.0f, 1.0, kLeft));
  send(mouse(GUIEventAdapter::DRAG, 0.05f, 0.0f, 1.1, kLeft));
  send(mouse(GUIEventAdapter::DRAG, 0.1f, 0.0f, 1.2, kLeft));
  send(mouse(GUIEventAdapter::RELEASE, 0.1f, 0.0f, 1.21, 0));
  ASSERT_TRUE(tb_->isThrown());
  EXPECT_TRUE(send(mouse(GUIEventAdapter::PUSH, 0.0f, 0.0f, 2.0, kLeft)));
  EXPECT_FALSE(tb_->isThrown());
  const osg::Quat still = tb_->getRotation();
  send(frame(2.1));
  EXPECT_EQ(tb_->getRotation(), still);
}

TEST_F(TrackballTest, HandledAndOtherEventsAreLeftAlone) {
  Event drag = mouse(GUIEventAdapter::DRAG, 0.1f, 0.0f, 0.0, kLeft);
  drag->setHandled(true);
  EXPECT_FALSE(send(drag));
  EXPECT_FALSE(send(mouse(GUIEventAdapter::MOVE, 0.1f, 0.0f, 0.0, 0)));
  EXPECT_FALSE(send(mouse(GUIEventAdapter::SCROLL, 0.1f, 0.0f, 0.0, 0)));
  // A key that no row takes.
  EXPECT_FALSE(send(key('q')));
  EXPECT_EQ(aa_.redraws, 0);
}

TEST_F(TrackballTest, TrackballSizeIsClampedWithAWarning) {
  osg::ref_ptr<NotifyCatcher> catcher = new NotifyCatcher;
  // Held by a ref_ptr, since the library lets go of the old handler when the catcher is set and it
  // could be deleted before it is put back.
  osg::ref_ptr<osg::NotifyHandler> old = osg::getNotifyHandler();
  const osg::NotifySeverity oldLevel = osg::getNotifyLevel();
  osg::setNotifyHandler(catcher.get());
  osg::setNotifyLevel(osg::WARN);
  struct Case {
    float size;
    float stored;
    const char* line;  // "" for none
  };
  // The limits 0.1 and 1 belong to the range and are stored without a warning. Not-a-number
  // compares false with both limits and would slip through a plain pair of range checks; it has to
  // end at the minimum, with a warning.
  const Case cases[] = {
      {0.05f, 0.1f, " of 0.05 is below permitted minimum, clampping to 0.1.\n"},
      {2.0f, 1.0f, " of 2 is above permitted maximum, clampping to 1.\n"},
      {0.5f, 0.5f, ""},
      {0.1f, 0.1f, ""},
      {1.0f, 1.0f, ""},
      {std::nanf(""), 0.1f, " of nan is below permitted minimum, clampping to 0.1.\n"},
  };
  osg::ref_ptr<KVO_st_MAN> st = new KVO_st_MAN;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    catcher->text.clear();
    tb_->setTrackballSize(c.size);
    EXPECT_FLOAT_EQ(tb_->getTrackballSize(), c.stored);
    // The prefix names the class, so the two cameras write different lines. Comparing the whole
    // text also shows that nothing else was written.
    const std::string tbLine = *c.line ? std::string("Warning: KVO_tb_MAN::setTrackballSize(float)") + c.line : "";
    EXPECT_EQ(catcher->text, tbLine);
    catcher->text.clear();
    st->setTrackballSize(c.size);
    EXPECT_FLOAT_EQ(st->getTrackballSize(), c.stored);
    const std::string stLine = *c.line ? std::string("Warning: KVO_st_MAN::setTrackballSize(float)") + c.line : "";
    EXPECT_EQ(catcher->text, stLine);
  }
  // Handler and level are global to the process. The checks above are EXPECTs, which do not return
  // on failure, so this restore is reached either way.
  osg::setNotifyHandler(old.get());
  osg::setNotifyLevel(oldLevel);
}

TEST_F(TrackballTest, InitEmptiesTheStackAndSetsTheNearFarComputation) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->getCamera()->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  Event a = mouse(GUIEventAdapter::DRAG, 0.0f, 0.0f, 0.0, kMiddle);
  Event b = mouse(GUIEventAdapter::DRAG, 0.1f, 0.0f, 0.1, kMiddle);
  // Two middle drags 0.1 apart would pan, so no movement after init() means that the stack was
  // emptied.
  tb_->addMouseEvent(*a);
  tb_->addMouseEvent(*b);
  tb_->init(*frame(0.0), *view);
  EXPECT_FALSE(tb_->calcMovement());
  EXPECT_EQ(view->getCamera()->getComputeNearFarMode(), osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
  EXPECT_DOUBLE_EQ(view->getCamera()->getNearFarRatio(), 0.000005);
  // An adapter that is no view: only the stack is emptied.
  tb_->init(*frame(0.0), aa_);
}

TEST_F(TrackballTest, UsageCopyAndName) {
  osg::ref_ptr<osg::ApplicationUsage> usage = new osg::ApplicationUsage;
  tb_->getUsage(*usage);
  const auto& keys = usage->getKeyboardMouseBindings();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.at("Trackball: Space"), "Reset the viewing position to home");
  EXPECT_EQ(keys.at("Trackball: +"), "When in stereo, increase the fusion distance");
  EXPECT_EQ(keys.at("Trackball: -"), "When in stereo, reduce the fusion distance");
  EXPECT_STREQ(tb_->className(), "Trackball");

  osg::ref_ptr<osg::Geode> model = new osg::Geode;
  tb_->setNode(model.get());
  tb_->setCenter(osg::Vec3d(1, 2, 3));
  tb_->setTrackballSize(0.4f);
  // The copy shares the scene node, the same pointer and not a clone. The matrix check below
  // covers the rotation and distance as well.
  osg::ref_ptr<KVO_tb_MAN> copy = new KVO_tb_MAN(*tb_);
  EXPECT_EQ(copy->getNode(), model.get());
  EXPECT_EQ(copy->getCenter(), osg::Vec3d(1, 2, 3));
  EXPECT_FLOAT_EQ(copy->getTrackballSize(), 0.4f);
  EXPECT_EQ(copy->getMatrix(), tb_->getMatrix());

  // The screen-test twin copies the same orbit state.
  osg::ref_ptr<KVO_st_MAN> st = new KVO_st_MAN;
  st->setNode(model.get());
  st->setCenter(osg::Vec3d(1, 2, 3));
  st->setDistance(7.0);
  st->setTrackballSize(0.4f);
  osg::ref_ptr<KVO_st_MAN> stCopy = new KVO_st_MAN(*st);
  EXPECT_EQ(stCopy->getNode(), model.get());
  EXPECT_EQ(stCopy->getCenter(), osg::Vec3d(1, 2, 3));
  EXPECT_DOUBLE_EQ(stCopy->getDistance(), 7.0);
  EXPECT_FLOAT_EQ(stCopy->getTrackballSize(), 0.4f);
  EXPECT_EQ(stCopy->getMatrix(), st->getMatrix());
}

TEST_F(TrackballTest, TheScreenTestCameraNeverMoves) {
  osg::ref_ptr<KVO_st_MAN> st = new KVO_st_MAN;
  st->home(0.0);
  const osg::Matrixd home = st->getMatrix();
  auto sendSt = [&](const Event& e) { return st->handle(*e, aa_); };
  // The kind of drag and release that throws the other camera: 0.5 per second, let go after 0.01
  // s. The events are taken, yet the pose stays exactly at home.
  EXPECT_TRUE(sendSt(mouse(GUIEventAdapter::PUSH, 0.0f, 0.0f, 0.0, kLeft)));
  EXPECT_TRUE(sendSt(mouse(GUIEventAdapter::DRAG, 0.05f, 0.0f, 0.1, kLeft)));
  EXPECT_TRUE(sendSt(mouse(GUIEventAdapter::DRAG, 0.1f, 0.0f, 0.2, kLeft)));
  EXPECT_TRUE(sendSt(mouse(GUIEventAdapter::RELEASE, 0.1f, 0.0f, 0.21, 0)));
  EXPECT_FALSE(sendSt(frame(0.3)));
  EXPECT_FALSE(st->isThrown());
  EXPECT_EQ(st->getMatrix(), home);
  EXPECT_EQ(aa_.redraws, 0);

  EXPECT_TRUE(sendSt(key(GUIEventAdapter::KEY_F1)));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Это сетка для тестирования экрана.\n\nДля выхода из программы нажмите <Esc>."),
            std::string::npos);
  EXPECT_FALSE(sendSt(key('z')));
  st->setCenter(osg::Vec3d(5, 5, 5));
  EXPECT_TRUE(sendSt(key(' ')));
  EXPECT_EQ(st->getMatrix(), home);
}

TEST_F(TrackballTest, TheCullingObjectGetsTheSceneOnce) {
  kvo01man::TrackballModule& module = kvo01man::TrackballModule::instance();
  // The module is one object for the whole process and the flag stays set once the scene is handed
  // over, so no earlier test may have sent a frame to a trackball whose root group has a child.
  ASSERT_FALSE(module.cullingNodeHandedOver);
  // A root without children, or no group at all, is tried again later.
  osg::ref_ptr<osg::Group> empty = new osg::Group;
  tb_->setNode(empty.get());
  send(frame(0.0));
  osg::ref_ptr<osg::Geode> leaf = new osg::Geode;
  tb_->setNode(leaf.get());
  send(frame(0.1));
  EXPECT_FALSE(module.cullingNodeHandedOver);

  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  root->addChild(scene.get());
  tb_->setNode(root.get());
  send(frame(0.2));
  EXPECT_TRUE(module.cullingNodeHandedOver);
  EXPECT_EQ(module.culling.root.get(), scene.get());

  // A second trackball of the process hands nothing over any more.
  osg::ref_ptr<osg::Group> other = new osg::Group;
  other->addChild(new osg::Group);
  osg::ref_ptr<KVO_tb_MAN> second = new KVO_tb_MAN;
  second->setNode(other.get());
  second->handle(*frame(0.3), aa_);
  EXPECT_EQ(module.culling.root.get(), scene.get());
  // The module outlives the test, so its reference is dropped here to let the scene go; the flag
  // stays set.
  module.culling.root = nullptr;
}

}  // namespace
