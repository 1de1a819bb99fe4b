// The plane-view core's pose and coordinate operations, the view from
// above (home, panning, zooming, rubber band, jumps, follow levels, the
// display switch, help) and the pass-through handler.
#include <osg/Switch>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <manipulators/CameraHandler.h>
#include <manipulators/KVO_up_MAN.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "model_fixture.h"
#include "no_actions.h"
#include "planeview_fixture.h"
#include "test_util.h"

using namespace planeviewtest;
using E = osgGA::GUIEventAdapter;

namespace {

// A manager that has finished its set-up, where the manager can tell. The
// set-up reads the settings of the working folder: a folder of its own
// with the monitor file.
template <class M>
auto finishSetUp(M& m, int) -> decltype(m.init(false), void()) {
  kvotest::WorkFolder dir;
  ASSERT_TRUE(dir.write("__monitor.txt", "1\n1\n0\n"));
  ASSERT_TRUE(dir.enter());
  m.init(false);
  ASSERT_TRUE(dir.leave());
}
template <class M>
void finishSetUp(M&, long) {}

// The process's car manager for one test: ready with a user car at pos, or
// fresh without cars.
class ManagerScope {
 public:
  ManagerScope(bool ready, const osg::Vec3f& pos = osg::Vec3f()) {
    osg::ref_ptr<VornCarManager> m = new VornCarManager;
    if (ready) {
      finishSetUp(*m, 0);
      osg::ref_ptr<VornCarEntity> car = new VornCarEntity;
      osg::ref_ptr<TestCarModel> model = new TestCarModel;
      model->setPosition(pos);
      car->setPhysics(model.get());
      m->setUserCar(car.get());
    }
    VornCarManager::setInstanceForTest(m.get());
  }
  ~ManagerScope() { VornCarManager::setInstanceForTest(nullptr); }
};

void expectOrtho(const osg::Camera* cam, double hw, double hh) {
  double l, r, b, t, n, f;
  ASSERT_TRUE(cam->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
  EXPECT_NEAR(l, -hw, 1e-3);
  EXPECT_NEAR(r, hw, 1e-3);
  EXPECT_NEAR(b, -hh, 1e-3);
  EXPECT_NEAR(t, hh, 1e-3);
  EXPECT_NEAR(n, -100, 1e-6);
  EXPECT_NEAR(f, 1000, 1e-6);
}

// A top view on a scene centred at (10, 20), in a window of 800 x 600
// pixels whose camera starts with half extents hw x hh, after its first
// init.
class TopView : public ::testing::Test {
 protected:
  void open(double hw = 400, double hh = 300, int width = 800, int height = 600) {
    view = makeView(width, height, hw, hh);
    scene = makeScene(10, 20, 50);
    man = new KVO_up_MAN;
    view->setCameraManipulator(man.get(), false);
    man->setNode(scene.get());
    man->init(*frame(0), *view);
  }
  bool send(const E& ea) { return man->handle(ea, *view); }
  // Holds key from t0 for seconds, with frames before and after.
  void hold(int k, double t0, double seconds) {
    send(*frame(t0));
    send(*key(E::KEYDOWN, k, t0));
    send(*frame(t0 + seconds));
    send(*key(E::KEYUP, k, t0 + seconds));
    send(*frame(t0 + seconds + 1));
  }
  void band(float x0, float y0, float x1, float y1) {
    send(*key(E::KEYDOWN, 'z'));
    send(*mouse(E::PUSH, x0, y0));
    send(*mouse(E::DRAG, x1, y1));
    send(*mouse(E::RELEASE, x1, y1));
  }

  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<osg::Group> scene;
  osg::ref_ptr<KVO_up_MAN> man;
};

}  // namespace

TEST(PlaneViewCore, PoseAndMatrices) {
  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  EXPECT_STREQ(man->className(), "Drive");
  EXPECT_FLOAT_EQ(static_cast<float>(man->getModelScale()), 0.01f);

  // Straight down with north up: the view matrix is the look-at one.
  man->computePosition(osg::Vec3d(5, 6, 100), osg::Vec3d(5, 6, 0), osg::Vec3d(0, 1, 0));
  const osg::Matrixd expected = osg::Matrixd::lookAt(osg::Vec3d(5, 6, 100), osg::Vec3d(5, 6, 0), osg::Vec3d(0, 1, 0));
  const osg::Matrixd got = man->getInverseMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), expected(r, c), 1e-9) << r << "," << c;
  EXPECT_LT((osg::Vec3d(5, 6, 0) * got - osg::Vec3d(0, 0, -100)).length(), 1e-9);

  // Matrix and inverse set each other; an oblique pose survives both ways.
  const osg::Matrixd pose = osg::Matrixd::rotate(0.4, osg::Vec3d(1, 2, 3)) * osg::Matrixd::translate(7, -8, 9);
  man->setByMatrix(pose);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(man->getMatrix()(r, c), pose(r, c), 1e-9) << r << "," << c;
  osg::ref_ptr<KVO_up_MAN> other = new KVO_up_MAN;
  other->setByInverseMatrix(man->getInverseMatrix());
  EXPECT_LT((other->getEye() - osg::Vec3d(7, -8, 9)).length(), 1e-9);
  EXPECT_LT((osg::Vec3d(1, 0, 0) * other->getMatrix() - osg::Vec3d(1, 0, 0) * pose).length(), 1e-9);

  // A degenerate look (centre at the eye) leaves no NaN behind.
  man->computePosition(osg::Vec3d(1, 1, 1), osg::Vec3d(1, 1, 1), osg::Vec3d(0, 1, 0));
  EXPECT_FALSE(man->getMatrix().isNaN());
}

TEST(PlaneViewCore, CoordinateConversions) {
  osg::ref_ptr<osgViewer::View> view = makeView(800, 600, 400, 300);
  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  man->computePosition(osg::Vec3d(10, 20, 100), osg::Vec3d(10, 20, 0), osg::Vec3d(0, 1, 0));
  view->getCamera()->setViewMatrix(man->getInverseMatrix());

  struct Case {
    float x, y;
    double wx, wy;
  };
  for (const Case& c : std::vector<Case>{{0, 0, -390, -280}, {800, 600, 410, 320}, {400, 300, 10, 20}, {600, 450, 210, 170}}) {
    double wx = 0, wy = 0;
    ASSERT_TRUE(man->getWorldCoord(c.x, c.y, wx, wy, view.get()));
    EXPECT_NEAR(wx, c.wx, 1e-9) << c.x;
    EXPECT_NEAR(wy, c.wy, 1e-9) << c.y;
    // Back into the display's 1024 x 768 space.
    double hx = 0, hy = 0;
    ASSERT_TRUE(man->getScreenCoord(wx, wy, hx, hy, view.get()));
    EXPECT_NEAR(hx, c.x * 1024 / 800, 1e-6);
    EXPECT_NEAR(hy, c.y * 768 / 600, 1e-6);
  }
  // 768 monitor pixels span the view's height.
  PrimaryMonitor::instance().set(1024, 768);
  EXPECT_NEAR(man->getWorldDist(768, view.get()), 600, 1e-9);
  EXPECT_NEAR(man->getWorldDist(0, view.get()), 0, 1e-9);

  // A window without size or a view without an orthographic camera gives
  // no point and leaves the outputs.
  osg::ref_ptr<osgViewer::View> empty = makeView(0, 0, 400, 300);
  osg::ref_ptr<osgViewer::View> perspective = makeView(800, 600, 400, 300);
  perspective->getCamera()->setProjectionMatrixAsPerspective(30, 1.3, 1, 100);
  for (osgViewer::View* v : {empty.get(), perspective.get(), static_cast<osgViewer::View*>(nullptr)}) {
    double wx = -7, wy = -7;
    EXPECT_FALSE(man->getWorldCoord(400, 300, wx, wy, v));
    EXPECT_EQ(wx, -7);
    EXPECT_EQ(wy, -7);
  }
}

TEST(PlaneViewCore, PicksTheSceneUnderTheMouse) {
  osg::ref_ptr<osgViewer::View> view = makeView(800, 600, 400, 300);
  osg::ref_ptr<osg::Group> scene = makeScene(10, 20, 50, false);
  view->setSceneData(scene.get());
  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  man->computePosition(osg::Vec3d(10, 20, 100), osg::Vec3d(10, 20, 0), osg::Vec3d(0, 1, 0));
  view->getCamera()->setViewMatrix(man->getInverseMatrix());

  double wx = -7, wy = -7;
  // Window (420, 310) is plan (30, 30): on the quad.
  ASSERT_TRUE(man->getObjectCoord(420, 310, wx, wy, view.get()));
  EXPECT_NEAR(wx, 30, 1e-3);
  EXPECT_NEAR(wy, 30, 1e-3);
  // Window (10, 10) is plan (-380, -270): nothing there.
  wx = wy = -7;
  EXPECT_FALSE(man->getObjectCoord(10, 10, wx, wy, view.get()));
  EXPECT_EQ(wx, -7);
  // Nodes in the four lowest mask bits only are not picked.
  scene->getChild(0)->setNodeMask(0x3);
  EXPECT_FALSE(man->getObjectCoord(420, 310, wx, wy, view.get()));
}

TEST(PlaneViewCore, UsageLines) {
  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  osg::ref_ptr<osg::ApplicationUsage> usage = new osg::ApplicationUsage;
  man->getUsage(*usage);
  const auto& b = usage->getKeyboardMouseBindings();
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b.at("Plane: Home"), "Reset the viewing position to home");
  EXPECT_EQ(b.at("Plane: Right"), "Move ost");
  EXPECT_EQ(b.at("Plane: PageDown"), "Move down");
  EXPECT_EQ(b.at("Plane: F5"), "RubberBand mode");
}

TEST_F(TopView, FirstInitMeasuresHome) {
  open();
  EXPECT_EQ(man->getEye(), osg::Vec3d(10, 20, 100));
  EXPECT_EQ(man->getCamera(), view->getCamera());
  EXPECT_FLOAT_EQ(man->getHalfWidth(), 400);
  EXPECT_FLOAT_EQ(man->getHalfHeight(), 300);
  EXPECT_FLOAT_EQ(man->getHomeHalfWidth(), 400);
  EXPECT_FALSE(man->getAutoComputeHomePosition());
  expectOrtho(view->getCamera(), 400, 300);
  // Looking straight down: the scene centre lies ahead of the eye.
  EXPECT_LT((osg::Vec3d(10, 20, 0) * man->getInverseMatrix() - osg::Vec3d(0, 0, -100)).length(), 1e-9);
  EXPECT_LT((osg::Vec3d(10, 21, 0) * man->getInverseMatrix() - osg::Vec3d(0, 1, -100)).length(), 1e-9);

  // As the view installs it: node and home first, then init keeps them.
  osg::ref_ptr<osgViewer::View> other = makeView(800, 600, 200, 100);
  other->setSceneData(scene.get());
  osg::ref_ptr<KVO_up_MAN> installed = new KVO_up_MAN;
  other->setCameraManipulator(installed.get());
  EXPECT_EQ(installed->getEye(), osg::Vec3d(10, 20, 100));
  EXPECT_FLOAT_EQ(installed->getHalfWidth(), 200);
  EXPECT_FLOAT_EQ(installed->getHalfHeight(), 150);
  installed->init(*frame(0), *other);
  EXPECT_EQ(installed->getEye(), osg::Vec3d(10, 20, 100));
  expectOrtho(other->getCamera(), 200, 150);
}

TEST_F(TopView, HeldKeysPanAndZoom) {
  struct Case {
    int key;
    double seconds;
    osg::Vec2d move;  // of the eye
    float hw, hh;     // half extents afterwards
  };
  const float hmin = KVO_up_MAN::kMinHalfExtent;
  const std::vector<Case> cases = {
      {E::KEY_Right, 2, {300, 0}, 500, 375},  // 0.3 of the half width a second
      {E::KEY_KP_Left, 2, {-300, 0}, 500, 375},
      {E::KEY_Up, 1, {0, 150}, 500, 375},
      {E::KEY_Down, 0.5, {0, -75}, 500, 375},
      {E::KEY_Page_Up, 1, {0, 0}, 400, 300},
      {E::KEY_KP_Page_Down, 1, {0, 0}, 600, 450},
      // Held far too long, Page Up stops at the smallest extent.
      {E::KEY_Page_Up, 10, {0, 0}, hmin, hmin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    open(500, 375);
    const osg::Vec3d before = man->getEye();
    hold(c.key, 10, c.seconds);
    EXPECT_NEAR(man->getEye().x() - before.x(), c.move.x(), 1e-3);
    EXPECT_NEAR(man->getEye().y() - before.y(), c.move.y(), 1e-3);
    EXPECT_EQ(man->getEye().z(), before.z());
    EXPECT_FLOAT_EQ(man->getHalfWidth(), c.hw);
    EXPECT_FLOAT_EQ(man->getHalfHeight(), c.hh);
    expectOrtho(view->getCamera(), c.hw, c.hh);
  }
}

TEST_F(TopView, RubberBandZoomsAndPGoesBack) {
  struct Case {
    const char* what;
    osg::Vec4f band;  // press x, y, release x, y (window pixels)
    float hw, hh;
    osg::Vec2d centre;
  };
  const float hmin = KVO_up_MAN::kMinHalfExtent;
  const std::vector<Case> cases = {
      // 200 x 50 units in a 400 x 300 window: the width decides.
      {"wide", {100, 100, 300, 150}, 100, 75, {-190, -155}},
      // 50 x 300: the height decides.
      {"tall", {100, 100, 150, 400}, 200, 150, {-265, -30}},
      // A band of half a pixel would leave almost no projection.
      {"tiny", {100, 100, 100.5f, 100}, hmin, hmin, {-289.75, -180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    band(c.band[0], c.band[1], c.band[2], c.band[3]);
    EXPECT_FALSE(man->isZoomWindowMode());
    EXPECT_FALSE(man->getHUD()->getRectangleVisibility());
    EXPECT_NEAR(man->getHalfWidth(), c.hw, 1e-3);
    EXPECT_NEAR(man->getHalfHeight(), c.hh, 1e-3);
    EXPECT_GT(man->getHalfHeight(), 0.f);
    EXPECT_NEAR(man->getEye().x(), c.centre.x(), 1e-3);
    EXPECT_NEAR(man->getEye().y(), c.centre.y(), 1e-3);
    expectOrtho(view->getCamera(), man->getHalfWidth(), man->getHalfHeight());

    // 'p' returns to the view before the band, and twice stays there.
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(send(*key(E::KEYDOWN, 'p')));
      EXPECT_FLOAT_EQ(man->getHalfWidth(), 400);
      EXPECT_FLOAT_EQ(man->getHalfHeight(), 300);
      EXPECT_EQ(man->getEye(), osg::Vec3d(10, 20, 100));
    }
  }
}

TEST_F(TopView, RubberBandReleasedWherePressedChangesNothing) {
  open();
  band(200, 200, 200, 200);
  EXPECT_FALSE(man->isZoomWindowMode());
  EXPECT_FLOAT_EQ(man->getHalfWidth(), 400);
  EXPECT_EQ(man->getEye(), osg::Vec3d(10, 20, 100));
  // 'z' twice arms and disarms the band.
  send(*key(E::KEYDOWN, 'z'));
  EXPECT_TRUE(man->isZoomWindowMode());
  send(*key(E::KEYDOWN, 'z'));
  EXPECT_FALSE(man->isZoomWindowMode());
}

TEST_F(TopView, HomeAndPrevious) {
  open();
  // 'p' before any jump has nowhere to go.
  EXPECT_TRUE(send(*key(E::KEYDOWN, 'p')));
  EXPECT_EQ(man->getEye(), osg::Vec3d(10, 20, 100));
  EXPECT_FLOAT_EQ(man->getHalfWidth(), 400);

  hold(E::KEY_Right, 0, 1);   // 120 east
  hold(E::KEY_Page_Down, 5, 1);  // 500 x 375
  EXPECT_TRUE(send(*key(E::KEYDOWN, E::KEY_Home)));
  EXPECT_EQ(man->getEye(), osg::Vec3d(10, 20, 100));
  expectOrtho(view->getCamera(), 400, 300);
  // Back to the view before Home: the centre saved at the last jump (the
  // first home) with the extents of the moment.
  send(*key(E::KEYDOWN, 'p'));
  EXPECT_FLOAT_EQ(man->getHalfWidth(), 500);
  EXPECT_FLOAT_EQ(man->getHalfHeight(), 375);
}

TEST_F(TopView, FollowLevels) {
  struct Case {
    bool ready;
    std::vector<float> widths;  // after each of three 'g'
  };
  for (const Case& c : std::vector<Case>{{true, {300, 100, 1000}}, {false, {400, 400, 400}}}) {
    SCOPED_TRACE(c.ready);
    ManagerScope scope(c.ready, osg::Vec3f(123, 456, 1));
    open();
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(send(*key(E::KEYDOWN, 'g')));
      EXPECT_EQ(man->getZoomLevel(), (i + 1) % 3);
      EXPECT_FLOAT_EQ(man->getHalfWidth(), c.widths[i]);
      EXPECT_FLOAT_EQ(man->getHalfHeight(), c.widths[i] * 0.75f);
    }
  }

  // At level 1 the eye stands over the user car, and the arrows do not pan.
  ManagerScope scope(true, osg::Vec3f(123, 456, 1));
  open();
  send(*key(E::KEYDOWN, 'g'));
  hold(E::KEY_Right, 0, 2);
  EXPECT_EQ(man->getEye(), osg::Vec3d(123, 456, 100));
}

TEST_F(TopView, WindowWithoutWidthKeepsTheExtents) {
  ManagerScope scope(true);
  open(400, 300, 0, 600);
  send(*key(E::KEYDOWN, 'g'));
  EXPECT_EQ(man->getZoomLevel(), 1);
  EXPECT_FLOAT_EQ(man->getHalfWidth(), 400);
  EXPECT_FLOAT_EQ(man->getHalfHeight(), 300);
  expectOrtho(view->getCamera(), 400, 300);
}

TEST(TopViewWithoutCamera, SetsNoProjection) {
  // An action adapter that is no view: the camera stays unknown.
  kvotest::NoActions aa;
  osg::ref_ptr<osg::Group> scene = makeScene(10, 20, 50);
  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  man->setNode(scene.get());
  man->init(*frame(0), aa);
  man->home(*frame(0), aa);
  EXPECT_EQ(man->getCamera(), nullptr);
  EXPECT_EQ(man->getHomeHalfWidth(), 0.f);
  man->handle(*frame(1), aa);
  man->handle(*key(E::KEYDOWN, E::KEY_Page_Up, 1), aa);
  man->handle(*frame(2), aa);
  man->setOrthoScreenSize(osg::Vec2f(10, 10));
  man->switchZoomLevel(1);
  // Only the pan and zoom state moved; nothing was drawn from it.
  EXPECT_FLOAT_EQ(man->getHalfWidth(), KVO_up_MAN::kMinHalfExtent);
}

TEST(TopViewDisplay, OnlyASwitchNamedHudsCarriesIt) {
  struct Case {
    const char* what;
    bool withHuds, isSwitch, hud;
  };
  for (const Case& c : std::vector<Case>{{"switch", true, true, true},
                                         {"group of that name", true, false, false},
                                         {"none", false, false, false}}) {
    SCOPED_TRACE(c.what);
    osg::ref_ptr<osg::Group> scene = makeScene(0, 0, 10, c.withHuds, c.isSwitch);
    osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
    ::testing::internal::CaptureStdout();
    man->setNode(scene.get());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NEAR(man->getModelScale(), scene->getBound().radius(), 1e-6);
    if (c.hud) {
      ASSERT_NE(man->getHUD(), nullptr);
      auto* sw = dynamic_cast<osg::Switch*>(scene->getChild(1));
      EXPECT_EQ(sw->getChild(0), man->getHUD());
      EXPECT_TRUE(sw->getValue(0));
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(man->getHUD(), nullptr);
      EXPECT_EQ(out, "UPMAN: Not vornHUD\n");
      if (c.withHuds) {
        EXPECT_EQ(scene->getChild(1)->asGroup()->getNumChildren(), 0u);
      }
    }
    // Without a display the band and help keys do nothing harmful.
    osg::ref_ptr<osgViewer::View> view = makeView(800, 600, 400, 300);
    man->init(*frame(0), *view);
    EXPECT_TRUE(man->handle(*key(E::KEYDOWN, E::KEY_F1), *view));
    EXPECT_EQ(man->isHelpShown(), c.hud);
    man->handle(*key(E::KEYDOWN, 'z'), *view);
    man->handle(*mouse(E::PUSH, 10, 10), *view);
    man->handle(*mouse(E::RELEASE, 300, 300), *view);
    EXPECT_EQ(man->isZoomWindowMode(), !c.hud);
  }
}

TEST_F(TopView, HelpAndKeyConsumption) {
  open();
  VornHUD* hud = man->getHUD();
  ASSERT_NE(hud, nullptr);
  send(*key(E::KEYDOWN, E::KEY_F1));
  ASSERT_TRUE(hud->hasText("help8"));
  EXPECT_EQ(hud->getText("help1")->getText().createUTF8EncodedString(), "F5    - ON/OFF edit mode");
  EXPECT_NEAR(hud->getText("help8")->getPosition().y(), 318, 1e-3);
  send(*key(E::KEYDOWN, E::KEY_F1));
  EXPECT_FALSE(hud->hasText("help1"));

  struct Case {
    E::EventType type;
    int key;
    bool consumed;
  };
  for (const Case& c : std::vector<Case>{{E::KEYDOWN, E::KEY_F5, true},
                                         {E::KEYDOWN, 'a', true},
                                         {E::KEYDOWN, E::KEY_Return, true},
                                         {E::KEYDOWN, 'x', false},
                                         {E::KEYUP, 'x', false},
                                         {E::KEYUP, E::KEY_Up, true}}) {
    EXPECT_EQ(send(*key(c.type, c.key)), c.consumed) << c.key;
  }
  EXPECT_TRUE(send(*mouse(E::MOVE, 5, 5)));
  EXPECT_FALSE(send(*frame(3)));
  // What another handler took is left alone.
  auto taken = key(E::KEYDOWN, 'g');
  taken->setHandled(true);
  EXPECT_FALSE(send(*taken));
  EXPECT_EQ(man->getZoomLevel(), 0);
}

TEST(CameraHandler, LetsEveryEventPass) {
  osg::ref_ptr<CameraHandler> handler = new CameraHandler;
  osg::ref_ptr<osgViewer::View> view = makeView(800, 600, 400, 300);
  EXPECT_STREQ(handler->className(), "GUIEventHandler");
  for (const Event& e : {frame(0), key(E::KEYDOWN, 'a'), key(E::KEYUP, E::KEY_Home), mouse(E::PUSH, 1, 2),
                         mouse(E::RELEASE, 1, 2), mouse(E::DRAG, 3, 4)})
    EXPECT_FALSE(handler->handle(*e, *view));
}
