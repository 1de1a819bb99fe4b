// The views of the roles: which manipulators each role's main view gets,
// the editor view's ground plane and box, the instrument panel's needles.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Switch>
#include <osgViewer/CompositeViewer>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <cluster/ClusterSettings.h>
#include <cluster/DataConverter.h>
#include <cluster/VornCluster.h>

#include <cluster/CompositeClusterViewer.h>
#include <hud/VornHUD.h>
#include <manipulators/CameraHandler.h>
#include <manipulators/KVO_pl_MAN.h>
#include <manipulators/KVO_zn_MAN.h>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgViewer/ViewerEventHandlers>

#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmTesting.h"
#include "cluster_pair.h"
#include "no_actions.h"
#include "sim_test_util.h"
#include "world/WorldState.h"

#include "views/RoleViews.h"
#include "startup/SimGlobals.h"

namespace {

// Builds manipulator sets, editor views and the instrument panel directly and compares the
// resulting objects with tables of expected values. The main view tests go from a role or a world
// state to a key switch, then read back which manipulator sits on which key. The editor tests hand
// a scene group and its size to a builder and inspect the view it adds to the viewer. The needle
// tests turn speeds into attitudes, first by a direct call and then through two connected cluster
// ends and the panel's frame handler.
typedef std::vector<std::pair<int, std::string>> Keys;

// Flattens the key map into pairs of key and name, dropping the manipulator itself. The order is
// the map's own iteration order, so the expected lists must be written with ascending keys.
Keys keysOf(const VornKeySwitchMatrixManipulator& k) {
  Keys out;
  for (const auto& e : k.getKeyManipMap()) out.emplace_back(static_cast<int>(e.first), e.second.first);
  return out;
}

TEST(MainViewKeys, ByRoleRunModeAndHelicopter) {
  // One role with the keys it must get. With home false the home position is simply not checked,
  // which is not the same as expecting a different one.
  struct Case {
    const char* name;
    MainViewRole role;
    Keys keys;
    bool home;
  };
  // The combined roles are copied from slave and edit, so those two must be filled in before the
  // copies are taken.
  MainViewRole master, slave, edit, other, hcop, hcopActive, slaveHcop, editHcop;
  slave.master = false;
  slave.primaryMaster = false;
  edit.runMode = 3;
  other.runMode = 2;
  hcop.hcop = true;
  hcopActive.hcop = hcopActive.activeHcop = true;
  slaveHcop = slave;
  slaveHcop.hcop = true;
  editHcop = edit;
  editHcop.hcop = editHcop.activeHcop = true;
  const Keys three = {{'1', "ViewMode"}, {'2', "DriveMode"}, {'3', "Trackball"}};
  const Case cases[] = {
      {"master, drive", master, three, true},
      {"slave, drive", slave, three, false},
      {"master, edit", edit, {{'1', "ViewMode"}}, true},
      {"master, other run mode", other, {}, false},
      // The helicopter takes the trackball's key, or the drive's when flown.
      {"helicopter parked", hcop, {{'1', "ViewMode"}, {'2', "DriveMode"}, {'3', "VertMode"}}, true},
      {"helicopter flown", hcopActive, {{'1', "ViewMode"}, {'2', "VertMode"}}, true},
      {"slave, helicopter", slaveHcop, {{'1', "ViewMode"}, {'2', "VertMode"}}, false},
      {"master, edit, helicopter", editHcop, {{'1', "ViewMode"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainViewManipulators m = makeMainViewManipulators(c.role);
    EXPECT_EQ(c.keys, keysOf(*m.keySwitch));
    // Both manipulators must exist even where no key leads to them, as in the other run mode,
    // whose key list is empty.
    ASSERT_TRUE(m.drive.valid() && m.view.valid());
    if (!c.keys.empty()) {
      EXPECT_EQ(m.view.get(), m.keySwitch->getMatrixManipulatorWithKey('1'));
    }
    // one helicopter per view, under its key
    const bool flies = !c.keys.empty() && c.keys.back().second == "VertMode";
    // In each helicopter case of the table VertMode is the last entry, so looking at back() is
    // enough. The test for an empty list has to come first, because back() on an empty vector is
    // undefined.
    EXPECT_EQ(flies, m.helicopter.valid());
    if (flies) { EXPECT_EQ(m.helicopter.get(), m.keySwitch->getMatrixManipulatorWithKey(c.keys.back().first)); }
    osg::Vec3d eye, centre, up;
    m.view->getHomePosition(eye, centre, up);
    if (c.home) {
      // In the drive the home eye stands 1000 units back along y at height 100 and looks level
      // along +y. In the editor it stands over the origin at height 50, again looking along +y.
      const bool drive = c.role.runMode == 1;
      EXPECT_EQ(drive ? osg::Vec3d(0, -1000, 100) : osg::Vec3d(0, 0, 50), eye);
      EXPECT_EQ(drive ? osg::Vec3d(0, 0, 100) : osg::Vec3d(0, 100, 50), centre);
      EXPECT_FALSE(m.view->getAutoComputeHomePosition());
    }
    if (c.role.runMode == 1 && c.role.master) {
      EXPECT_DOUBLE_EQ(0.000005, m.view->getNearFarRatio());
    }
  }
}

// The expected flag is true in two of the five rows: a flown helicopter needs the secondary
// master, a parked one the primary master. The slave row has the helicopter active and still
// expects false.
TEST(MainViewKeys, HelicopterJoinsTheClusterWithItsRolesFlag) {
  struct Case {
    const char* name;
    bool master, primary, secondary, active;
    bool flag;
  } cases[] = {
      {"flown on the secondary master", true, false, true, true, true},
      {"flown on the primary master", true, true, false, true, false},
      {"parked on the primary master", true, true, false, false, true},
      {"parked on the secondary master", true, false, true, false, false},
      {"slave", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainViewRole role;
    role.master = c.master;
    role.primaryMaster = c.primary;
    role.secondaryMaster = c.secondary;
    role.hcop = true;
    role.activeHcop = c.active;
    MainViewManipulators m = makeMainViewManipulators(role);
    ASSERT_TRUE(m.helicopter.valid());
    EXPECT_EQ(c.flag, m.helicopterFlag);
  }
}

class FlownHelicopter : public simtest::WorkFolder {
 protected:
  // The parameter class keeps state shared between its objects, so it is reset here, before the
  // base class cleans up; otherwise what this test sets could reach the next one.
  void TearDown() override {
    kvo2parm::resetSharedStateForTest();
    WorkFolder::TearDown();
  }
};

// With the helicopter flown, key '2' belongs to VertMode and no key is left for the drive. The key
// switch holds references to the manipulators it has keys for, so the drive needs another owner to
// stay alive behind the world's pointer.
TEST_F(FlownHelicopter, TheDriveOutlivesItsMissingKey) {
  put("____hcop.txt", "");
  put("____ahcop.txt", "");
  Kvo2ParmClass parm;
  parm.putPelgan(true);
  WorldState w;
  w.is_master = true;
  w.runMode = 1;
  w.parm = &parm;
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  setupMainViewManipulators(w, *view);
  EXPECT_EQ(keysOf(*dynamic_cast<VornKeySwitchMatrixManipulator*>(w.mainKeySwitch)),
            (Keys{{'1', "ViewMode"}, {'2', "VertMode"}}));
  // the car set-up still hands the drive its car
  auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  EXPECT_GT(drive->referenceCount(), 0);
}

// The handlers are checked backwards from the end of the list: cluster collector last, camera
// handler before it, statistics before that. Handlers registered earlier therefore do not disturb
// the test, and the size check keeps the iterator from stepping past the beginning.
TEST(MainViewKeys, TheViewGetsTheKeySwitchThenStatisticsCameraAndClusterHandlers) {
  WorldState w;
  w.is_master = true;
  w.runMode = 1;
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  setupMainViewManipulators(w, *view);
  EXPECT_EQ(w.mainKeySwitch, view->getCameraManipulator());
  ASSERT_NE(nullptr, dynamic_cast<KVO_dr_MAN*>(w.driveManipulator));
  ASSERT_NE(nullptr, dynamic_cast<KVO_vm_MAN*>(w.viewManipulator));
  const osgViewer::View::EventHandlers& h = view->getEventHandlers();
  ASSERT_GE(h.size(), 3u);
  auto it = h.end();
  EXPECT_NE(nullptr, dynamic_cast<ClusterEventCollector*>((--it)->get()));
  EXPECT_NE(nullptr, dynamic_cast<CameraHandler*>((--it)->get()));
  EXPECT_NE(nullptr, dynamic_cast<osgViewer::StatsHandler*>((--it)->get()));
}

// The two arguments of the plane are half sizes: 600 and 400 give corners at plus and minus 600 by
// plus and minus 400, at height 0. One colour entry serves the whole quad.
TEST(EditorView, GroundPlaneAndOrthographicBox) {
  osg::ref_ptr<osg::Group> plane = createScenePlane(600, 400);
  ASSERT_EQ(1u, plane->getNumChildren());
  osg::Geode* geode = plane->getChild(0)->asGeode();
  ASSERT_NE(nullptr, geode);
  EXPECT_EQ(osg::StateAttribute::OFF, geode->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::OFF);
  const osg::Geometry* quad = geode->getDrawable(0)->asGeometry();
  const auto* v = dynamic_cast<const osg::Vec3Array*>(quad->getVertexArray());
  ASSERT_NE(nullptr, v);
  // The corners run counter-clockwise seen from above, which makes the upper side the front face
  // under the default winding. The comparison depends on this order, not just on the set of
  // corners.
  const std::vector<osg::Vec3> want = {{-600, -400, 0}, {600, -400, 0}, {600, 400, 0}, {-600, 400, 0}};
  EXPECT_EQ(want, std::vector<osg::Vec3>(v->begin(), v->end()));
  const auto* c = dynamic_cast<const osg::Vec4ubArray*>(quad->getColorArray());
  ASSERT_TRUE(c && c->size() == 1);
  EXPECT_EQ(osg::Vec4ub(240, 240, 240, 255), (*c)[0]);

  // Scene half sizes x and y, window size w and h, and the half sizes expected of the box. For 600
  // by 400 the half height is 450, three quarters of x, and the window's 1280 / 1024 = 1.25 widens
  // it to 562.5. For 400 by 600 the half width is 800, four thirds of y, and 800 / 1.25 = 640 is
  // the half height. A window of 0 by 0 must not divide by zero; it counts as square.
  struct Box {
    float x, y;
    double w, h;
    double halfW, halfH;
  };
  // Wide scenes take the height from x, tall ones the width from y.
  for (const Box& b : {Box{600, 400, 1280, 1024, 450 * 1.25, 450}, Box{400, 600, 1280, 1024, 800, 640},
                       Box{600, 400, 0, 0, 450, 450}}) {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    setEditorProjection(*camera, b.x, b.y, b.w, b.h);
    double l, r, bottom, top, n, f;
    // The call answers false for a projection that is not orthographic, and the six values could
    // then not be relied on, so the test stops here.
    ASSERT_TRUE(camera->getProjectionMatrixAsOrtho(l, r, bottom, top, n, f));
    EXPECT_NEAR(b.halfW, r, 1e-6);
    EXPECT_NEAR(-b.halfW, l, 1e-6);
    EXPECT_NEAR(b.halfH, top, 1e-6);
    // A negative near plane is valid in an orthographic box: it keeps what lies up to 100 units
    // behind the eye in the picture.
    EXPECT_NEAR(-100, n, 1e-6);
    EXPECT_NEAR(2000, f, 1e-6);
  }
}

TEST(EditorView, StartsWithItsModelsSwitchedOff) {
  osg::ref_ptr<osgViewer::CompositeViewer> viewer = new osgViewer::CompositeViewer;
  StartState s;
  s.view_mode = 3;
  osg::ref_ptr<osg::Group> sceneRoot = new osg::Group;
  const float size[2] = {600, 400};
  createEditorView(*viewer, sceneRoot.get(), s, size, 3);
  ASSERT_EQ(1u, viewer->getNumViews());
  osg::Group* root = viewer->getView(0)->getSceneData()->asGroup();
  ASSERT_NE(nullptr, root);
  // The child positions are part of what is tested: the models switch comes first under the root
  // and the displays second, and inside the switch the caller's scene is child 1. A switched-off
  // child stays in the graph but is not drawn.
  osg::Switch* models = root->getChild(0)->asSwitch();
  ASSERT_NE(nullptr, models);
  EXPECT_EQ("models", models->getName());
  ASSERT_EQ(2u, models->getNumChildren());
  EXPECT_EQ(sceneRoot.get(), models->getChild(1));
  EXPECT_FALSE(models->getValue(0));
  EXPECT_FALSE(models->getValue(1));
  EXPECT_EQ("huds", root->getChild(1)->getName());
}

class EditorViews : public simtest::WorkFolder {};

TEST_F(EditorViews, TheCityAndTheEditionsShareTheEditorsOnlyTheCityFixesTheBox) {
  // Both builders share this signature, so one table can run the same checks on either of them. A
  // parameter added to one builder alone stops the table from compiling.
  typedef void (*Builder)(osgViewer::CompositeViewer&, osg::Group*, const StartState&, const float[2], int);
  struct Case {
    const char* name;
    Builder build;
    int runMode;
    int editExisting;
    bool cityBox;
  };
  // The editors number their keys differently from the main view: '1' is the plan here, and the
  // view, trackball and drive move to '3', '4' and '5'.
  const Keys keys = {{'1', "PlanMode"}, {'2', "ZnakMode"}, {'3', "ViewMode"}, {'4', "Trackball"}, {'5', "DriveMode"}};
  for (const Case& c : {Case{"city, edit the scene", &createEditorView, 3, 1, true},
                        Case{"city, new scene", &createEditorView, 5, 0, true},
                        Case{"edition, new scene", &createEditionEditorView, 5, 0, false},
                        Case{"edition, edit the scene", &createEditionEditorView, 3, 1, false}}) {
    SCOPED_TRACE(c.name);
    // Written again in each pass, because the builder is expected to delete the file, which is
    // checked further down.
    put("routshow.txt", "1001\n");
    osg::ref_ptr<osgViewer::CompositeViewer> viewer = new osgViewer::CompositeViewer;
    StartState s;
    s.view_mode = 3;
    osg::ref_ptr<osg::Group> sceneRoot = new osg::Group;
    const float size[2] = {600, 400};
    c.build(*viewer, sceneRoot.get(), s, size, c.runMode);
    ASSERT_EQ(1u, viewer->getNumViews());
    osgViewer::View* view = viewer->getView(0);
    auto* switcher = dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(view->getCameraManipulator());
    ASSERT_NE(nullptr, switcher);
    Keys got;
    for (const auto& e : switcher->getKeyManipMap()) got.emplace_back(static_cast<int>(e.first), e.second.first);
    EXPECT_EQ(keys, got);
    EXPECT_NE(nullptr, dynamic_cast<KVO_pl_MAN*>(switcher->getMatrixManipulatorWithKey('1')));
    auto* signs = dynamic_cast<KVO_zn_MAN*>(switcher->getMatrixManipulatorWithKey('2'));
    ASSERT_NE(nullptr, signs);
    EXPECT_EQ(c.editExisting, signs->state().znEditExisting);
    // The addresses are compared, not the contents: the sign editor must work on the global object
    // itself, so that its edits are seen by the rest of the program.
    EXPECT_EQ(&kvo1Make, signs->getMake());
    EXPECT_EQ(view->getCamera(), signs->getCamera()) << "sent home once on the view";
    EXPECT_FALSE(has("routshow.txt"));
    // Both editors start over the whole scene, also where the camera holds
    // no orthographic box of its own.
    auto* plan = dynamic_cast<KVO_pl_MAN*>(switcher->getMatrixManipulatorWithKey('1'));
    EXPECT_GE(plan->getHalfWidth(), 600.0f);
    EXPECT_GE(signs->getHalfSize().x(), 600.0f);
    // '2' makes the sign editor current, looking straight down.
    osg::ref_ptr<osgGA::GUIEventAdapter> two = new osgGA::GUIEventAdapter;
    two->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
    two->setKey('2');
    // The key goes through the switch as a real key press would, with the view as the action
    // adapter. The switch then makes the manipulator stored under '2' the current one.
    switcher->handle(*two, *view);
    ASSERT_NE(nullptr, switcher->getCurrentMatrixManipulator());
    EXPECT_STREQ("Znak", switcher->getCurrentMatrixManipulator()->className());
    // A camera looks along its own negative z axis. The 3x3 transform applies just the rotation of
    // the manipulator's matrix, so the result is the viewing direction in the world, and z = -1
    // means straight down.
    const osg::Vec3d look = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), signs->getMatrix());
    EXPECT_NEAR(look.z(), -1.0, 1e-9) << look.x() << " " << look.y();
    // Only the city's camera gets the fixed box over the whole scene.
    osg::Camera* camera = view->getCamera();
    double l, r, b, t, n, f;
    const bool ortho = camera->getProjectionMatrixAsOrtho(l, r, b, t, n, f);
    // The far plane is compared after the orthographic test has succeeded, since f has no value
    // otherwise. The 2000 is the far distance that the box test above expects.
    EXPECT_EQ(c.cityBox, ortho && f == 2000.0);
    // With automatic near and far planes the cull pass would replace the fixed distances of the
    // box, so the city's camera has to have the computation switched off.
    EXPECT_EQ(c.cityBox, camera->getComputeNearFarMode() == osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    if (!c.cityBox) {
      // Without a window set-up (view mode 3) that is the projection of a new view.
      osg::ref_ptr<osgViewer::View> fresh = new osgViewer::View;
      EXPECT_EQ(fresh->getCamera()->getProjectionMatrix(), camera->getProjectionMatrix());
    }
  }
}

// The quaternion gives back a non-negative angle and puts the direction into the axis: a turn of
// -1.30196 about x returns as 1.30196 about -x. The sign is moved back to the angle here. It
// assumes a turn purely about x and does not check the other components.
double angleAboutX(const osg::Quat& q) {
  double angle;
  osg::Vec3d axis;
  q.getRotate(angle, axis);
  return axis.x() < 0 ? -angle : angle;
}

TEST(PanelNeedles, TurnWithSpeedAndEngineSpeed) {
  PanelView p = createPanelView(StartState());
  ASSERT_TRUE(p.speedNeedle.valid() && p.rpmNeedle.valid());
  struct Case {
    double speed, rpm, speedAngle, rpmAngle;
  };
  // At 110 km/h and at 5000 rpm the needles stand at angle 0. Each later case moves one needle and
  // leaves the other at 0, so exchanged needles would show. At standstill the angles are -1.30196
  // and -1.08 radians, about -74.6 and -61.9 degrees.
  for (const Case& c : {Case{110, 5000, 0, 0}, Case{0, 5000, -1.30196, 0}, Case{110, 0, 0, -1.08}}) {
    ControlPanelHandler::setNeedles(*p.speedNeedle, *p.rpmNeedle, c.speed, c.rpm);
    EXPECT_NEAR(c.speedAngle, angleAboutX(p.speedNeedle->getAttitude()), 1e-5);
    EXPECT_NEAR(c.rpmAngle, angleAboutX(p.rpmNeedle->getAttitude()), 1e-5);
  }
  EXPECT_EQ(osg::Vec3d(0, 0, -0.032), p.speedNeedle->getPosition());
  EXPECT_EQ(osg::Vec3d(0.007, 0.069, -0.029), p.rpmNeedle->getPosition());
}

TEST(PanelNeedles, ThePanelProcessTurnsThemFromTheMastersStreamOnLoopback) {
  VornCluster master, panel;
  ASSERT_TRUE(kvotest::pairOnLoopback(master, panel, vorn::Role::Panel, {0, 1}));
  master.joinTimeoutMs = 3000;

  PanelView p = createPanelView(StartState());
  osg::ref_ptr<ControlPanelHandler> handler = new ControlPanelHandler(p, &panel.dataConverter);
  // The needles start at the low end of their scales, so that the received values, which belong to
  // angle 0, cause a visible turn.
  ControlPanelHandler::setNeedles(*p.speedNeedle, *p.rpmNeedle, 0, 0);
  // The stream carries no names, so the order counts: speed first, then engine speed, as the
  // handler reads them.
  master.dataConverter.write8(110.0);
  master.dataConverter.write8(5000.0);
  master.publishFrame(0.0, nullptr);
  // The frame has to be received before the handler runs, because the handler takes its values
  // from the panel's converter and does not wait for the network itself.
  ASSERT_EQ(VornCluster::Receive::Frame, panel.receiveFrame(nullptr, 3000));

  osg::ref_ptr<osgGA::GUIEventAdapter> key = new osgGA::GUIEventAdapter;
  key->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  kvotest::NoActions aa;
  EXPECT_FALSE(handler->handle(*key, aa));  // only frames turn the needles
  EXPECT_NEAR(-1.30196, angleAboutX(p.speedNeedle->getAttitude()), 1e-5);
  osg::ref_ptr<osgGA::GUIEventAdapter> frame = new osgGA::GUIEventAdapter;
  frame->setEventType(osgGA::GUIEventAdapter::FRAME);
  EXPECT_FALSE(handler->handle(*frame, aa));  // never consumed
  EXPECT_NEAR(0, angleAboutX(p.speedNeedle->getAttitude()), 1e-9);
  EXPECT_NEAR(0, angleAboutX(p.rpmNeedle->getAttitude()), 1e-9);
  // A frame without values leaves them.
  EXPECT_FALSE(handler->handle(*frame, aa));
  // The first frame event has used up both values. The second finds nothing to read and must keep
  // the last attitude instead of falling back to zero speed.
  EXPECT_NEAR(0, angleAboutX(p.speedNeedle->getAttitude()), 1e-9);
  master.endRun();
}

}  // namespace
