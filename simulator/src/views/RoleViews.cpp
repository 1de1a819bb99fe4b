/*
 * Assembles the views of a process, giving them manipulators and event handlers and, except for
 * the main view, a scene graph. The main view's key table is worked out from a plain role record;
 * a second step fills that record from the world state and the cluster and installs the result.
 * The secondary and editor views hang the caller's scene under a root of their own and enter the
 * viewer once complete, while the two panel views go back to the caller. Home positions must be
 * set before a view takes its manipulator, and a view laid out before its viewport is read. The
 * panel's needles then follow a data stream, frame by frame.
 */
#include "views/RoleViews.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osg/Switch>
#include <osgDB/ReadFile>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgGA/StateSetManipulator>
#include <osgGA/TrackballManipulator>
#include <osgViewer/CompositeViewer>
#include <osgViewer/ViewerEventHandlers>

#include <cmath>

#include <cluster/CompositeClusterViewer.h>
#include <cluster/DataConverter.h>
#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <manipulators/CameraHandler.h>
#include <manipulators/KVO_pl_MAN.h>
#include <manipulators/KVO_tb_MAN.h>
#include <manipulators/KVO_up_MAN.h>
#include <manipulators/KVO_zn_MAN.h>

#include "startup/ScreenConfig.h"
#include "startup/SimGlobals.h"
#include "views/SimHandlers.h"
#include "world/WorldState.h"

namespace {

constexpr int kKey1 = '1';

// Lays a second view out by view_mode as the main view is laid out, its
// single screen the given one; 3 leaves it unplaced.
void layOut(osgViewer::View& view, const StartState& s, int screen) {
  // The layout reads the screen from the state, so a copy carries the other number and the
  // caller's state keeps its own.
  StartState onScreen = s;
  onScreen.iscreen_num = screen;
  layoutMainView(view, onScreen, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), false);
}

// A thin rod that turns about its lower end. OSG centres a cylinder on its origin, so the inner
// transform lifts it by half its length: 0.05 is lifted by 0.025 and spans z 0 to 0.05. The outer
// transform is returned, and its attitude swings the rod while its position places the pivot.
osg::ref_ptr<osg::PositionAttitudeTransform> needle(double length) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(0, 0, 0), 0.001f, static_cast<float>(length))));
  osg::ref_ptr<osg::PositionAttitudeTransform> lift = new osg::PositionAttitudeTransform;
  lift->setPosition(osg::Vec3d(0, 0, length / 2));
  lift->addChild(geode.get());
  osg::ref_ptr<osg::PositionAttitudeTransform> turn = new osg::PositionAttitudeTransform;
  turn->addChild(lift.get());
  return turn;
}

// One unit per pixel with the origin at the lower left: a 1920 by 1080 viewport gives x 0 to 1920
// and y 0 to 1080. The automatic near and far computation must be off, or culling would replace
// the planes given here. The negative near plane also keeps what lies up to 100 units behind the
// eye.
void orthographicScreen(osg::Camera& camera, double farPlane = 2000.0) {
  camera.setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  const osg::Viewport* vp = camera.getViewport();
  const double w = vp ? vp->width() : kvo2Parm.KVO2monX();
  const double h = vp ? vp->height() : kvo2Parm.KVO2monY();
  camera.setProjectionMatrixAsOrtho(0, w, 0, h, -100, farPlane);
}

}  // namespace

// Decides from the role alone and touches neither cluster nor view. For example, a master in run
// mode 1 with a helicopter it does not fly gets view, drive and helicopter on 1, 2 and 3; if it
// flies, it gets only view and helicopter on 1 and 2. A master in a run mode other than 1, 3 and 5
// gets an empty key switch.
MainViewManipulators makeMainViewManipulators(const MainViewRole& role) {
  MainViewManipulators m;
  m.keySwitch = new VornKeySwitchMatrixManipulator;
  m.drive = new KVO_dr_MAN(role.primaryMaster, role.fixedScene);
  m.view = new KVO_vm_MAN(2);
  VornKeySwitchMatrixManipulator& keys = *m.keySwitch;
  // A master's driving run and every slave have the drive's and the
  // trackball's keys beside the view's. In the helicopter mode the
  // helicopter takes the trackball's key, or the drive's when the user flies
  // it (on a slave always the drive's).
  if (!role.master || role.runMode == 1) {
    keys.addMatrixManipulator(kKey1, "ViewMode", m.view.get());
    if (!role.hcop) {
      keys.addMatrixManipulator('2', "DriveMode", m.drive.get());
      keys.addMatrixManipulator('3', "Trackball", new KVO_tb_MAN);
    } else {
      m.helicopter = new VertMan;
      if (!role.master || role.activeHcop) {
        keys.addMatrixManipulator('2', "VertMode", m.helicopter.get());
        // A slave leaves the flag as the result was created. On a master the flying side is
        // matched with the secondary master, the other branch with the primary one.
        if (role.master) m.helicopterFlag = role.secondaryMaster;
      } else {
        keys.addMatrixManipulator('2', "DriveMode", m.drive.get());
        keys.addMatrixManipulator('3', "VertMode", m.helicopter.get());
        m.helicopterFlag = role.primaryMaster;
      }
    }
  } else if (role.runMode == 3 || role.runMode == 5) {
    keys.addMatrixManipulator(kKey1, "ViewMode", m.view.get());
  }
  if (role.master && role.runMode == 1) {
    m.view->setNearFarRatio(0.000005);
    // Eye and centre share the height 100, so the first look is level along +Y from 1000 units
    // away. The closing false stops the manipulator from working out a home from the scene's
    // bounds instead.
    m.view->setHomePosition(osg::Vec3d(0, -1000, 100), osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 1), false);
  } else if (role.master && (role.runMode == 3 || role.runMode == 5)) {
    m.view->setHomePosition(osg::Vec3d(0, 0, 50), osg::Vec3d(0, 100, 50), osg::Vec3d(0, 0, 1), false);
  }
  return m;
}

// Turns the state of the running process into a role, then installs the manipulators made for it.
// The helicopter is registered with the cluster before the view takes the key switch.
void setupMainViewManipulators(WorldState& w, osgViewer::View& view) {
  const VornCluster* cluster = w.cluster ? w.cluster : VornCluster::instance();
  MainViewRole role;
  role.master = w.is_master;
  role.primaryMaster = cluster->isPrimaryMaster() || cluster->isSingleMaster();
  role.secondaryMaster = cluster->isSecondaryMaster();
  role.runMode = w.runMode;
  role.hcop = w.parm && w.parm->isHcop();
  // The test of hcop comes first because it is true only when w.parm is set; without it a null
  // parm would be followed here.
  role.activeHcop = role.hcop && w.parm->isActiveHcop();
  role.fixedScene = w.fixed_scene;
  MainViewManipulators m = makeMainViewManipulators(role);
  // The master sends the helicopter's pose, the others follow it.
  if (m.helicopter.valid())
    (w.cluster ? w.cluster : VornCluster::instance())->addActiveObject(m.helicopter.get(), m.helicopterFlag);
  // The true sends the current manipulator home at once, so the home positions must already be
  // set.
  view.setCameraManipulator(m.keySwitch.get(), true);
  view.addEventHandler(new osgViewer::StatsHandler);
  view.addEventHandler(new CameraHandler);
  view.addEventHandler(new ClusterEventCollector);
  // The view holds them; the world state names them for the actions.
  w.mainKeySwitch = m.keySwitch.get();
  w.driveManipulator = m.drive.get();
  // The key switch has no entry for the drive when the user flies the helicopter, or on a master
  // outside run mode 1, so the view does not hold it in those cases.
  w.driveHeld = m.drive.get();
  w.viewManipulator = m.view.get();
}

// A view from above on the information screen. The scene root is shared with its other parents,
// not copied, and may be null, which leaves only the empty "huds". The key switch starts with the
// manipulator added first, here the one on key 1.
void createSecondaryView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  if (sceneRoot) root->addChild(sceneRoot);
  osg::ref_ptr<osg::Switch> huds = new osg::Switch;
  huds->setName("huds");
  root->addChild(huds.get());
  view->setSceneData(root.get());
  osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keys = new osgGA::KeySwitchMatrixManipulator;
  keys->addMatrixManipulator(kKey1, "UpMode", new KVO_up_MAN);
  keys->addMatrixManipulator('2', "Trackball", new KVO_tb_MAN);
  view->setCameraManipulator(keys.get());
  view->addEventHandler(new osgViewer::WindowSizeHandler);
  view->addEventHandler(new CameraHandler);
  view->addEventHandler(new ExitHandler(&viewer, {}));
  layOut(*view, s, s.info_screen);
  viewer.addView(view.get());
}

// The arguments are half sizes: 500 and 300 give a plane of 1000 by 600 at z 0. The corners run
// counter-clockwise seen from above, so the front faces up. The quad has no normals, so lighting
// is off and the single colour shows unchanged.
osg::ref_ptr<osg::Group> createScenePlane(float x, float y) {
  osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(-x, -y, 0));
  v->push_back(osg::Vec3(x, -y, 0));
  v->push_back(osg::Vec3(x, y, 0));
  v->push_back(osg::Vec3(-x, y, 0));
  quad->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
  c->push_back(osg::Vec4ub(240, 240, 240, 255));
  quad->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(quad.get());
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  osg::ref_ptr<osg::Group> plane = new osg::Group;
  plane->addChild(geode.get());
  return plane;
}

// Fits the box to the longer side of the scene, x and y being half sizes. At 4:3, x 1000 and y 500
// give half sizes of 1000 by 750, while x 500 and y 900 give 1200 by 900. Equal sides take the
// second branch. Other aspects keep the half height in the first branch and the half width in the
// second.
void setEditorProjection(osg::Camera& camera, float x, float y, double width, double height) {
  camera.setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  // A viewport not yet known (or empty) is taken as square.
  const double aspect = width > 0 && height > 0 ? width / height : 1.0;
  double halfW, halfH;
  if (y < x) {
    halfH = 0.75 * x;
    halfW = halfH * aspect;
  } else {
    halfW = y * 4.0 / 3.0;
    halfH = halfW / aspect;
  }
  camera.setProjectionMatrixAsOrtho(-halfW, halfW, -halfH, halfH, -100, 2000);
}

namespace {

// The editor view that the city and the editions share: the scene under
// "models" with its ground plane, both off until an editor shows them, the
// empty "huds", and the editors on the digit keys. The view is laid out on
// the given screen by the view mode but not yet added to the viewer.
osg::ref_ptr<osgViewer::View> buildEditorView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot,
                                              const StartState& s, const float sceneSize[2], int runMode,
                                              int screen) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Switch> models = new osg::Switch;
  models->setName("models");
  // The ground plane is child 0 and the scene, when there is one, child 1.
  models->addChild(createScenePlane(sceneSize[0], sceneSize[1]).get(), false);
  if (sceneRoot) models->addChild(sceneRoot, false);
  root->addChild(models.get());
  osg::ref_ptr<osg::Switch> huds = new osg::Switch;
  huds->setName("huds");
  root->addChild(huds.get());
  view->setSceneData(root.get());
  // Run mode 3 edits the scene of the parameters, 5 starts a new one.
  const int editExisting = runMode == 3 ? 1 : 0;
  osg::ref_ptr<KVO_zn_MAN> signEditor = new KVO_zn_MAN(editExisting);
  signEditor->setMake(&kvo1Make);
  osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter;
  // A key switch passes home on to its current manipulator only, which in run modes 3 and 5 is the
  // plan editor. The sign editor is therefore sent home by itself.
  signEditor->home(*event, *view);
  osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keys = new osgGA::KeySwitchMatrixManipulator;
  osg::ref_ptr<KVO_pl_MAN> planEditor;
  if (runMode == 3 || runMode == 5) {
    planEditor = new KVO_pl_MAN(false, editExisting);
    keys->addMatrixManipulator(kKey1, "PlanMode", planEditor.get());
  }
  keys->addMatrixManipulator('2', "ZnakMode", signEditor.get());
  keys->addMatrixManipulator('3', "ViewMode", new KVO_vm_MAN(2));
  keys->addMatrixManipulator('4', "Trackball", new KVO_tb_MAN);
  const VornCluster* cluster = VornCluster::instance();
  keys->addMatrixManipulator('5', "DriveMode",
                             new KVO_dr_MAN(cluster->isPrimaryMaster() || cluster->isSingleMaster(), s.fixed_scene));
  // Taking the key switch sends the plan editor home, which writes a box
  // from the camera's own; a camera without one (the editions') keeps its
  // projection.
  const osg::Matrixd projection = view->getCamera()->getProjectionMatrix();
  double l, r, b, t, n, f;
  // Only the answer matters here: it is false for a perspective matrix, and the six values are not
  // used afterwards.
  const bool hadBox = view->getCamera()->getProjectionMatrixAsOrtho(l, r, b, t, n, f);
  view->setCameraManipulator(keys.get());
  if (!hadBox) view->getCamera()->setProjectionMatrix(projection);
  view->addEventHandler(fullScreenKeyOnly());
  // Edits that no save has written are not dropped without the author's
  // word. The view holds the editor; the handler only looks at it.
  KVO_pl_MAN* plan = planEditor.get();
  // Without a plan editor, in run modes other than 3 and 5, nothing holds back the exit. The bare
  // pointer stays valid as long as the view keeps this key switch and its entry on key 1;
  // replacing either needs a new handler too.
  view->addEventHandler(new ExitHandler(&viewer, {}, {}, [plan] { return !plan || plan->mayEndRun(); }));
  layOut(*view, s, screen);
  return view;
}

}  // namespace

void createEditorView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s,
                      const float sceneSize[2], int runMode) {
  osg::ref_ptr<osgViewer::View> view = buildEditorView(viewer, sceneRoot, s, sceneSize, runMode, s.info_screen);
  // The city shows the whole scene in a fixed box and starts there.
  osg::Camera& camera = *view->getCamera();
  const osg::Viewport* vp = camera.getViewport();
  // Read after the layout. A missing viewport goes in as 0 by 0, which is taken as square.
  setEditorProjection(camera, sceneSize[0], sceneSize[1], vp ? vp->width() : 0, vp ? vp->height() : 0);
  // The current editor already went home when the view took the key switch, before the layout and
  // this projection, so it goes home again to start from the new box.
  if (auto* keys = dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(view->getCameraManipulator()))
    if (osgGA::CameraManipulator* current = keys->getCurrentMatrixManipulator()) current->home(0.0);
  viewer.addView(view.get());
}

void createEditionEditorView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s,
                             const float sceneSize[2], int runMode) {
  // The editions keep the projection their window set-up gives.
  osg::ref_ptr<osgViewer::View> view = buildEditorView(viewer, sceneRoot, s, sceneSize, runMode, s.iscreen_num);
  viewer.addView(view.get());
}

PanelView createPanelView(const StartState& s) {
  PanelView p;
  (void)s;  // the panel program lays the view out by its screen settings
  p.view = new osgViewer::View;
  p.view->getCamera()->setClearColor(osg::Vec4(0, 0, 0, 1));
  osg::ref_ptr<osgGA::TrackballManipulator> trackball = new osgGA::TrackballManipulator(5);
  // The eye looks along +X with Z up, so the needles, which turn about the X axis, are seen face
  // on.
  trackball->setHomePosition(osg::Vec3d(-0.5, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1), false);
  p.view->setCameraManipulator(trackball.get());
  osg::ref_ptr<osg::Group> root = new osg::Group;
  p.hud = new VornHUD;
  root->addChild(p.hud.get());
  p.hud->addText("test", 10, 730, "Приборная панель", osg::Vec4f(1, 1, 0, 1), 32);
  // A model that cannot be read is left out; the text and the needles still show.
  if (osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath("vornData/vornCarData/panel_01.ive")))
    root->addChild(model.get());
  // The graph and the returned struct refer to the same nodes, so whoever holds the struct can
  // turn the needles in the picture.
  p.speedNeedle = needle(0.05);
  p.rpmNeedle = needle(0.034);
  root->addChild(p.speedNeedle.get());
  root->addChild(p.rpmNeedle.get());
  p.view->setSceneData(root.get());
  p.view->addEventHandler(new osgGA::StateSetManipulator(p.view->getCamera()->getOrCreateStateSet()));
  p.view->addEventHandler(new osgViewer::WindowSizeHandler);
  p.view->addEventHandler(new osgViewer::StatsHandler);
  return p;
}

ControlPanelHandler::ControlPanelHandler(const PanelView& panel, DataConverter* stream)
    : speedNeedle(panel.speedNeedle), rpmNeedle(panel.rpmNeedle), stream(stream) {}

// Both needles stand upright at mid-scale and turn clockwise, as the panel view sees them, when
// the value rises. Speed 110 gives angle 0, speed 0 gives -1.302 radians (about -75 degrees) and
// 220 the same to the other side; rpm 0 gives -1.08 radians (about -62 degrees). The positions set
// the pivots on the panel, since a new needle stands at the origin.
void ControlPanelHandler::setNeedles(osg::PositionAttitudeTransform& speedNeedle,
                                     osg::PositionAttitudeTransform& rpmNeedle, double speed, double rpm) {
  speedNeedle.setAttitude(osg::Quat((speed - 110) * 0.011836, osg::Vec3d(1, 0, 0)));
  speedNeedle.setPosition(osg::Vec3d(0, 0, -0.032));
  rpmNeedle.setAttitude(osg::Quat((rpm - 5000) * 0.000216, osg::Vec3d(1, 0, 0)));
  rpmNeedle.setPosition(osg::Vec3d(0.007, 0.069, -0.029));
}

// Answers false on every path, so the other handlers still get the event. Without a stream it does
// nothing.
bool ControlPanelHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  if (ea.getEventType() != osgGA::GUIEventAdapter::FRAME || !stream) return false;
  // A frame without the master's two values leaves the needles where they are.
  if (stream->remaining() < 2 * sizeof(double)) return false;
  double speed = 0, rpm = 0;
  if (!stream->read8(speed) || !stream->read8(rpm)) return false;
  // A NaN or an infinity would spread through the quaternion into the needle's matrix, so the
  // whole pair is dropped.
  if (!std::isfinite(speed) || !std::isfinite(rpm)) return false;
  if (speedNeedle.valid() && rpmNeedle.valid()) setNeedles(*speedNeedle, *rpmNeedle, speed, rpm);
  return false;
}

// Hands the head-up display back through hud, replacing what the caller held there, and returns
// the view without adding it to a viewer.
osg::ref_ptr<osgViewer::View> createInfoPanelView(int screen, osg::ref_ptr<VornHUD>& hud,
                                                  double farPlane) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  // Comes before the orthographic projection, because it creates the viewport whose size that
  // projection reads and sets a projection of its own.
  view->setUpViewOnSingleScreen(static_cast<unsigned>(singleScreenNumber(screen)));
  osg::Camera& camera = *view->getCamera();
  camera.setClearColor(osg::Vec4(0, 0, 0, 1));
  orthographicScreen(camera, farPlane);
  osg::ref_ptr<osg::Group> root = new osg::Group;
  hud = new VornHUD;
  root->addChild(hud.get());
  kvo2Parm.KVO2flagInfop();
  if (kvo2Parm.infoMode == 2)
    hud->addText("test", kvo2Parm.infoX, kvo2Parm.infoRowY[0], "Информационная панель", osg::Vec4f(0, 1, 0, 1),
                 kvo2Parm.infoRowH);
  view->setSceneData(root.get());
  osg::ref_ptr<KVO_up_MAN> top = new KVO_up_MAN;
  // The eye looks straight down from 100 above the origin. Up has to be +Y, as Z would run along
  // the line of sight.
  top->setHomePosition(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0), false);
  view->setCameraManipulator(top.get());
  view->addEventHandler(new osgGA::StateSetManipulator(camera.getOrCreateStateSet()));
  view->addEventHandler(new osgViewer::WindowSizeHandler);
  view->addEventHandler(new osgViewer::StatsHandler);
  return view;
}
