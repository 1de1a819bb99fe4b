// The driving camera: its poses, views, keys and per-frame work.
#include <manipulators/KVO_dr_MAN.h>

#include <osg/ApplicationUsage>
#include <osg/Notify>
#include <osg/PolygonOffset>
#include <osgViewer/View>

#include <cmath>
#include <cstdlib>

#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <roadnet/BipedManager.h>
#include <roadnet/CarMarkers.h>
#include <roadnet/StateRecordHandler.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TukFindNode.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>

#include "drive/DriveModule.h"

using kvo01man::DriveModule;
using GEA = osgGA::GUIEventAdapter;

namespace {

// OSG multiplies row vectors from the left, so an axis times a car's rotation matrix gives that
// axis of the car in world coordinates.
const osg::Vec3d kXAxis(1, 0, 0), kYAxis(0, 1, 0), kZAxis(0, 0, 1);

// The culling object, after telling the watcher which call follows.
Yxe1Class& cullingFor(const char* call) {
  // The watcher hears the name before the object is returned, so a call routed through here is
  // reported ahead of its effect.
  DriveModule& m = DriveModule::instance();
  if (m.cullingCalls) m.cullingCalls(call);
  return m.culling;
}

// Null when the adapter is no osgViewer::View, because the cast fails then.
osg::Camera* viewCamera(osgGA::GUIActionAdapter& aa) {
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  return view ? view->getCamera() : nullptr;
}

// Turns the camera's look (-z) ahead along the car's x with z up.
osg::Quat carAxes() { return osg::Quat(-osg::PI_2, kZAxis) * osg::Quat(-osg::PI_2, kYAxis); }

// The digits 9 and 6 act as further up and down keys, so handleKeyDown takes them as well.
bool isUpKey(int k) { return k == GEA::KEY_Up || k == GEA::KEY_KP_Up || k == '9'; }
bool isDownKey(int k) { return k == GEA::KEY_Down || k == GEA::KEY_KP_Down || k == '6'; }
bool isRightKey(int k) { return k == GEA::KEY_Right || k == GEA::KEY_KP_Right; }
bool isLeftKey(int k) { return k == GEA::KEY_Left || k == GEA::KEY_KP_Left; }
bool isPageUpKey(int k) { return k == GEA::KEY_Page_Up || k == GEA::KEY_KP_Page_Up; }
bool isPageDownKey(int k) { return k == GEA::KEY_Page_Down || k == GEA::KEY_KP_Page_Down; }
bool isNavigatorKey(int k) {
  return isUpKey(k) || isDownKey(k) || isRightKey(k) || isLeftKey(k) || isPageUpKey(k) || isPageDownKey(k);
}

// Indexed by the weather mode that weatherModeView has just chosen, so the order must stay that of
// modes 0, 1 and 2.
const char* const kGripTexts[3] = {
    "переключение качества сцепления с дорогой (текущее:  нормальное)",
    "переключение качества сцепления с дорогой (текущее:  дождь)",
    "переключение качества сцепления с дорогой (текущее:  снег)",
};

}  // namespace

KVO_dr_MAN::KVO_dr_MAN(bool roadGripKey, bool cullingOff)
    : _height(driverHeight()), cullingOff(cullingOff), roadGripKey(roadGripKey) {}

KVO_dr_MAN::KVO_dr_MAN(const KVO_dr_MAN& other) = default;
KVO_dr_MAN::~KVO_dr_MAN() = default;

// Runs at construction and again in setNode. strtod stops at the first character it cannot use, so
// "1.8m" counts as 1.8; "inf" and "nan" do parse, which is why isfinite is tested too.
double KVO_dr_MAN::driverHeight() {
  const char* text = std::getenv("OSG_DRIVE_MANIPULATOR_HEIGHT");
  if (!text) return 1.5;
  char* end = nullptr;
  const double h = std::strtod(text, &end);
  // A height that is no number, zero, negative or infinite would put the
  // eye nowhere sensible: keep the standing height.
  if (end == text || !std::isfinite(h) || h <= 0.0) {
    OSG_NOTICE << "KVO_dr_MAN: OSG_DRIVE_MANIPULATOR_HEIGHT <" << text << "> ignored, _height stays 1.5"
               << std::endl;
    return 1.5;
  }
  OSG_INFO << "KVO_dr_MAN::_height set to ==" << h << std::endl;
  return h;
}

// Builds the rotation part of a look-at view matrix and inverts it, which gives the camera's
// orientation in the world. An eye at (0,0,10) looking at the origin with y up yields s=(1,0,0),
// u=(0,1,0) and so no rotation. The up vector must not be parallel to the look, or s becomes zero
// and the matrix is no rotation.
osg::Quat KVO_dr_MAN::lookAtRotation(const osg::Vec3d& e, const osg::Vec3d& c, const osg::Vec3d& up) {
  // Vec3d::normalize leaves a zero vector as it is.
  osg::Vec3d lv = c - e;
  lv.normalize();
  osg::Vec3d s = lv ^ up;
  s.normalize();
  osg::Vec3d u = s ^ lv;
  u.normalize();
  const osg::Matrixd m(s.x(), u.x(), -lv.x(), 0.0,  //
                       s.y(), u.y(), -lv.y(), 0.0,  //
                       s.z(), u.z(), -lv.z(), 0.0,  //
                       0.0, 0.0, 0.0, 1.0);
  return m.getRotate().inverse();
}

// ---- events ------------------------------------------------------------------

bool KVO_dr_MAN::handle(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  // Frames and resizes are served before the getHandled test below, so they reach the camera even
  // when another handler has taken the event. A frame returns false to let the remaining handlers
  // see it.
  switch (ea.getEventType()) {
    case GEA::FRAME:
      frame(ea, aa);
      return false;
    case GEA::RESIZE:
      init(ea, aa);
      aa.requestRedraw();
      return true;
    default:
      break;
  }
  if (ea.getHandled()) return false;
  switch (ea.getEventType()) {
    case GEA::PUSH:
    case GEA::RELEASE:
    case GEA::DRAG:
    case GEA::MOVE:
      // Mouse events feed the same two-event stack as frames, so calcMovement measures the time
      // from whichever event came last.
      addMouseEvent(ea);
      aa.requestContinuousUpdate(true);
      if (calcMovement()) {
        cullingUpdate(aa);
        aa.requestRedraw();
      }
      return true;
    case GEA::KEYDOWN: {
      // Tab is not taken by handleKeyDown, so it arrives here with false and is still passed on
      // after switching the control.
      const bool taken = handleKeyDown(ea, aa);
      if (!taken && ea.getKey() == GEA::KEY_Tab && GlobalCarSimState::instance()->isNavigatorEnabled())
        navigatorControl = !navigatorControl;
      return taken;
    }
    case GEA::KEYUP:
      return handleKeyUp(ea);
    default:
      return false;
  }
}

// Works in three stages: keys that are served in any case, then the arrow and page keys, then the
// view and simulation keys. True keeps the key from other handlers; the view keys return false, so
// others can react to them too.
bool KVO_dr_MAN::handleKeyDown(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  const int k = ea.getKey();
  DriveModule& m = DriveModule::instance();
  switch (k) {
    case GEA::KEY_F1:
      toggleHelp();
      return true;
    case GEA::KEY_F4:
    case GEA::KEY_F10:
    case GEA::KEY_F12:
      return true;
    case GEA::KEY_F11:
      // Only with both cullings off does F11 run a pass by hand; while either is on the key is
      // merely swallowed.
      if (!m.mainCulling && !m.backCulling) cullingPass(aa);
      return true;
    case GEA::KEY_Space:
      flushMouseEventStack();
      home(ea, aa);
      return true;
    case 'a':
      // From now on calcMovement takes the speed from the mouse buttons instead of the mouse
      // height.
      speedMode = 1;
      return true;
    default:
      break;
  }
  // The arrow and page keys belong to the navigator while it has control.
  if (isNavigatorKey(k) && !navigatorControl) {
    // The same key means a shift in free flight and a pitch otherwise. Left, right and the page
    // keys have an effect in free flight only, yet they are consumed in either case.
    if (isUpKey(k)) {
      if (freeFlag)
        move[2] = true;
      else
        pitchUpKey = true;
    } else if (isDownKey(k)) {
      if (freeFlag)
        move[3] = true;
      else
        pitchDownKey = true;
    } else if (freeFlag) {
      if (isRightKey(k)) move[1] = true;
      if (isLeftKey(k)) move[0] = true;
      if (isPageUpKey(k)) move[4] = true;
      if (isPageDownKey(k)) move[5] = true;
    }
    return true;
  }
  switch (k) {
    case 'X':
    case 'x': {
      // Most views step to the next number; Chase is sent to Top, and Cabin and RightSide return
      // to Chase. Without a car setViewMode keeps viewMode, so the next press starts from the same
      // view.
      int next = viewMode + 1;
      if (viewMode == Chase) next = Top;
      if (viewMode == Cabin || viewMode == RightSide) next = Chase;
      setViewMode(next);
      return false;
    }
    case 'C':
    case 'c':
      setViewMode(Cabin);
      return false;
    case 'N':
      if (car.valid()) {
        // A toggle: a marker already on the car is removed, otherwise a yellow one is built.
        if (car->getMarker())
          car->setMarker(nullptr);
        else
          car->setMarker(buildMarker(2.0, 5.0, osg::Vec4f(1, 1, 0, 1)));
      }
      return false;
    case 'W':
      if (roadGripKey) weatherModeView(true, true);
      return false;
    case GEA::KEY_F2:
      startFigurRecording();
      return false;
    case 'V': {
      // Five pedestrians or all of them; the others follow the master's stream.
      zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
      // With 20 pedestrians the key alternates between 20 and 5, since any current count below 6
      // selects the full number.
      if (VornCluster::instance()->isPrimaryMaster() && bipeds->isInit())
        bipeds->setNumberOfBipeds(bipeds->currentNumberOfBipeds() < 6 ? bipeds->numberOfBipeds() : 5);
      return false;
    }
    case ',':
      return true;
    default:
      return false;
  }
}

// F2 goes on to the record keys, which start the manual recording on its
// release; on a figure ground it also starts the figure exercise. The
// continuous recording runs through the whole drive, so only a manual
// recording already running (this F2 stops it) keeps the exercise as it is.
void KVO_dr_MAN::startFigurRecording() {
  if (!GlobalCarSimState::instance()->isDriveModeEnabled() || !car.valid()) return;
  if (StateRecorder::instance()->isManualRecording()) return;
  // rsr may be null, hence the test before KVOxyFD; without it the shared parameter object decides
  // alone.
  if ((rsr && rsr->KVOxyFD()) || DriveModule::instance().parm.KVO2Perak() == 0)
    zelvutils::VornStreetManager::instance()->getTrainingArea()->setFigurRecording(true);
}

bool KVO_dr_MAN::handleKeyUp(const GEA& ea) {
  // While the navigator has control the releases are left to it, as the presses are.
  if (navigatorControl) return false;
  const int k = ea.getKey();
  if (isUpKey(k)) {
    // Both meanings of the key are cleared, because freeFlag may have changed between press and
    // release. Up pressed in free flight sets move[2]; if the view is switched before the release,
    // testing freeFlag here would leave it set.
    move[2] = false;
    pitchUpKey = false;
  } else if (isDownKey(k)) {
    move[3] = false;
    pitchDownKey = false;
  } else if (isRightKey(k)) {
    move[1] = false;
  } else if (isLeftKey(k)) {
    move[0] = false;
  } else if (isPageUpKey(k)) {
    move[4] = false;
  } else if (isPageDownKey(k)) {
    move[5] = false;
  } else {
    return false;
  }
  return true;
}

void KVO_dr_MAN::frame(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  takeModelName();
  writeInfoPanel();

  // The culling is set up once per process, as cullingSetUp lives in the shared module. It waits
  // for the scene node to have a child, because that first child becomes the culling root.
  DriveModule& m = DriveModule::instance();
  osg::Group* group = node.valid() ? node->asGroup() : nullptr;
  if (group && group->getNumChildren() > 0 && !m.cullingSetUp) {
    if (cullingOff) {
      // These switches are shared, so turning them off here affects every driving camera, not this
      // one alone.
      m.mainCulling = false;
      m.backCulling = false;
    } else {
      m.parm.KVO2flagParm();
      // The root is filled in before InitYxe1 runs, and the first update comes only after it.
      // cullingSetUp is set in both branches, so a camera with culling off also settles the
      // matter.
      m.culling.root = group->getChild(0);
      cullingFor("InitYxe1").InitYxe1();
      if (m.mainCulling) cullingUpdate(aa);
    }
    m.cullingSetUp = true;
  }

  // The frame event itself goes on the stack, so movement continues while the mouse rests. After a
  // flush two events are needed before there is a time difference to work with.
  addMouseEvent(ea);
  // In a car view calcMovement returns true at each call, so the culling follows the moving car
  // frame by frame.
  if (calcMovement()) {
    cullingUpdate(aa);
    aa.requestRedraw();
  }
  updateHud();
}

// In the car views the pose is computed on demand by carPose, and eye and rotation lag behind.
// This copies the current view into them, so the culling calls that follow work from the eye
// actually shown.
void KVO_dr_MAN::syncToView() {
  // The drive pose is the view already; taking its matrix back would fold
  // the pitch into the rotation and tilt the camera further every frame.
  if (!drivePose()) setByMatrix(getMatrix());
}

void KVO_dr_MAN::cullingUpdate(osgGA::GUIActionAdapter& aa) {
  // The main switch is tested before syncToView, so with culling off eye and rotation are not
  // refreshed from the car here.
  if (!DriveModule::instance().mainCulling) return;
  syncToView();
  cullingFor("TUKqorFruMyCull").TUKqorFruMyCull(viewCamera(aa), osg::Vec3f(eye));
  cullingFor("TUKqorMonMyCull").TUKqorMonMyCull();
}

// Leaves out the mainCulling test of cullingUpdate, which is what lets F11 work while culling is
// off. The side planes are built between the two steps the regular update also makes.
void KVO_dr_MAN::cullingPass(osgGA::GUIActionAdapter& aa) {
  syncToView();
  cullingFor("TUKqorFruMyCull").TUKqorFruMyCull(viewCamera(aa), osg::Vec3f(eye));
  cullingFor("Build4SidePlanesForFrustum").Build4SidePlanesForFrustum(1.f, 1.f, 0.f);
  cullingFor("TUKqorMonMyCull").TUKqorMonMyCull();
  cullingFor("ShowSwitchedOffBuildings").ShowSwitchedOffBuildings();
}

void KVO_dr_MAN::getUsage(osg::ApplicationUsage& usage) const {
  usage.addKeyboardMouseBinding("Drive: Space", "Reset the viewing position to home");
  usage.addKeyboardMouseBinding("Drive: q", "Use mouse y for controlling speed");
  usage.addKeyboardMouseBinding("Drive: a", "Use mouse middle,right mouse buttons for speed");
  usage.addKeyboardMouseBinding("Drive: Down", "Cursor down key to look downwards");
  usage.addKeyboardMouseBinding("Drive: Up", "Cursor up key to look upwards");
}

// ---- pose ----------------------------------------------------------------------

void KVO_dr_MAN::setByMatrix(const osg::Matrixd& m) {
  // pitch is left as it is, so in the drive pose getMatrix gives the same orientation back only
  // while pitch is zero.
  eye = m.getTrans();
  rotation = m.getRotate();
}

void KVO_dr_MAN::setByInverseMatrix(const osg::Matrixd& m) { setByMatrix(osg::Matrixd::inverse(m)); }

// Decides between the two sources of the pose: eye, rotation and pitch when true, the car when
// false. It is true without a car, so carPose can use the pointer unchecked; call carPose only
// after this has returned false.
bool KVO_dr_MAN::drivePose() const { return viewMode == Free || !car.valid() || freeFlag; }

void KVO_dr_MAN::carPose(osg::Vec3d& position, osg::Quat& r) const {
  const osg::Vec3f p = car->getPosition();
  const osg::Quat a = car->getAttitude();
  const osg::Matrixd ra = osg::Matrixd::rotate(a);
  osg::Vec3f e = p;
  switch (viewMode) {
    case Chase: {
      // The heading alone: the body's pitch and roll do not tilt the view.
      osg::Vec3d f = kXAxis * ra;
      // Dropping z and normalizing flattens the car's forward direction: (0.8, 0, 0.6) for a car
      // climbing a ramp becomes (1, 0, 0).
      f.z() = 0.0;
      f.normalize();
      osg::Quat heading;
      heading.makeRotate(kXAxis, f);
      // Quaternion products apply from left to right: first the camera is turned to look along x,
      // then to the heading, then by the inside-car rotation.
      r = carAxes() * heading * car->getInsideCarRotation();
      // Ten units behind and two above: a car at (100, 50, 0) heading along x puts the eye at (90,
      // 50, 2).
      e = p + osg::Vec3f(osg::Vec3d(-10, 0, 2) * osg::Matrixd::rotate(kXAxis, f));
      // Keeps the eye above zero height: with the car at z = -3 the eye would be at -1 and is
      // raised to 0.1.
      if (e.z() < 0.1f) e.z() = 0.1f;
      break;
    }
    case Top:
      // The car's forward axis serves as up, so its nose points up the screen. The z axis would be
      // almost parallel to the look and leave the rotation ill-defined.
      e = p + osg::Vec3f(osg::Vec3d(-1, 0, 15) * ra);
      r = lookAtRotation(e, p, kXAxis * ra);
      break;
    case FrontRight:
    case FrontLeft:
    case RightSide: {
      // Offsets are in car axes, x ahead and y to the left, so a negative y is the right side. For
      // a level car at the origin facing along y, (5, -5, 2) becomes (5, 5, 2).
      const osg::Vec3d offset = viewMode == FrontRight  ? osg::Vec3d(5, -5, 2)
                                : viewMode == FrontLeft ? osg::Vec3d(5, 5, 2)
                                                        : osg::Vec3d(0, -5, 2);
      e = p + osg::Vec3f(offset * ra);
      r = lookAtRotation(e, p, kZAxis);
      break;
    }
    default:  // the cabin, and any unknown view
      // Here the full attitude is used, so the cabin view pitches and rolls with the body, and
      // both seat offsets turn with it.
      r = carAxes() * a * car->getInsideCarRotation();
      e = p + osg::Vec3f(osg::Vec3d(car->getDriverPosition()) * ra) +
          osg::Vec3f(osg::Vec3d(car->getInsideCarPosition()) * ra);
      break;
  }
  position = e;
}

osg::Matrixd KVO_dr_MAN::getMatrix() const {
  // Pitch is applied first, about the camera's own x axis, then the rotation and last the
  // position. getInverseMatrix undoes the same factors in reverse order, so the two must be
  // changed together.
  if (drivePose())
    return osg::Matrixd::rotate(pitch, 1, 0, 0) * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(eye);
  osg::Vec3d e;
  osg::Quat r;
  carPose(e, r);
  return osg::Matrixd::rotate(r) * osg::Matrixd::translate(e);
}

osg::Matrixd KVO_dr_MAN::getInverseMatrix() const {
  if (drivePose())
    return osg::Matrixd::translate(-eye) * osg::Matrixd::rotate(rotation.inverse()) *
           osg::Matrixd::rotate(-pitch, 1, 0, 0);
  osg::Vec3d e;
  osg::Quat r;
  carPose(e, r);
  return osg::Matrixd::translate(-e) * osg::Matrixd::rotate(r.inverse());
}

void KVO_dr_MAN::computePosition(const osg::Vec3d& e, const osg::Vec3d& c, const osg::Vec3d& u) {
  // Leaves pitch alone; the home methods clear it themselves.
  eye = e;
  rotation = lookAtRotation(e, c, u);
}

// ---- node and home -------------------------------------------------------------

void KVO_dr_MAN::setNode(osg::Node* n) {
  node = n;
  if (node.valid()) {
    // The radius scales the driving speed in calcMovement, so a larger scene is crossed
    // proportionally faster.
    modelScale = node->getBound().radius();
    _height = driverHeight();
  }
  if (getAutoComputeHomePosition()) computeHomePosition();
}

void KVO_dr_MAN::home(const GEA&, osgGA::GUIActionAdapter& aa) {
  // Only eye, rotation, velocity and pitch go home; viewMode stays. In a car view the picture
  // therefore still comes from the car, and the next cullingUpdate with culling on overwrites the
  // home pose.
  if (getAutoComputeHomePosition()) computeHomePosition();
  computePosition(_homeEye, _homeCenter, _homeUp);
  velocity = 0.0;
  pitch = 0.0;
  aa.requestRedraw();
  aa.requestContinuousUpdate(false);
  flushMouseEventStack();
}

void KVO_dr_MAN::home(double) {
  if (getAutoComputeHomePosition()) computeHomePosition();
  computePosition(_homeEye, _homeCenter, _homeUp);
  velocity = 0.0;
  pitch = 0.0;
  // Without the flush the next event would be paired with one from before the jump, and the time
  // between them would count as movement.
  flushMouseEventStack();
}

void KVO_dr_MAN::init(const GEA&, osgGA::GUIActionAdapter& aa) {
  // On the primary master the head-up display must be set before the first resize, unless
  // keybonly() holds.
  if (!Kvo2ParmClass().keybonly() && VornCluster::instance()->isPrimaryMaster() && !hud.valid())
    TukSysClass::fatal(55, "DRman: BAD _hud");

  flushMouseEventStack();
  aa.requestContinuousUpdate(false);
  velocity = 0.0;

  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  if (car.valid()) {
    if (car->getBodyMode() == VornCarShell::OUTSIDE_BODY) VornCarManager::instance()->showNormalUserCarBody();
    GlobalCarSimState* state = GlobalCarSimState::instance();
    // Must come before drive mode is enabled below: the car is unblocked only on entering drive
    // mode, and a later resize leaves a blocked car blocked.
    if (!state->isDriveModeEnabled() && car->getCarModel()) car->getCarModel()->setBlocked(false);
    state->setDriveModeEnabled(true);
    if (view) {
      for (auto& h : view->getEventHandlers()) {
        // Only the first state record handler of the view is enabled.
        if (auto* recorder = dynamic_cast<StateRecordHandler*>(h.get())) {
          recorder->setEnabled(true);
          break;
        }
      }
    }
  }
  // The ratio bounds how near the automatically computed near plane may come: with the far plane
  // at 10000 it can go down to 0.05, close enough for cabin parts.
  if (view && view->getCamera()) view->getCamera()->setNearFarRatio(5e-6);

  // A resize ends free flight and forgets held keys, so no direction keeps running if its release
  // went elsewhere.
  freeFlag = false;
  for (bool& f : move) f = false;

  if (Kvo2ParmClass().KVO2Perak() != 0 && node.valid()) {
    // Gives the first node of that name below the scene node, or null when there is none.
    auto first = [this](const char* name) -> osg::Node* {
      TukFindNode finder(name);
      node->accept(finder);
      return finder.found.empty() ? nullptr : finder.found.front().get();
    };
    // Each lookup runs only while its pointer is empty, so a node that was absent or of another
    // type is sought again at the next resize.
    if (!sceneGrid.valid()) sceneGrid = dynamic_cast<SceneGrid*>(first("SceneGrid"));
    if (!groundGeodeGroup.valid()) groundGeodeGroup = first("geodeGr001");
    if (!markingTransforms[0].valid()) markingTransforms[0] = dynamic_cast<osg::MatrixTransform*>(first("mtGr001"));
    if (!markingTransforms[1].valid()) markingTransforms[1] = dynamic_cast<osg::MatrixTransform*>(first("mtGr003"));
    for (auto& t : markingTransforms)
      if (t.valid()) t->setMatrix(osg::Matrixd::identity());
  }
}

// ---- car and displays ----------------------------------------------------------

void KVO_dr_MAN::setCar(VornCarShell* shell) { car = shell; }
VornCarShell* KVO_dr_MAN::getCar() const { return car.get(); }
void KVO_dr_MAN::setHUD(VornHUD* display) { hud = display; }
VornHUD* KVO_dr_MAN::getHUD() const { return hud.get(); }
void KVO_dr_MAN::setInfoPanelHUD(VornHUD* display) { infoPanel = display; }
VornHUD* KVO_dr_MAN::getInfoPanelHUD() const { return infoPanel.get(); }
void KVO_dr_MAN::setBackLight(osg::LightSource* light, osg::Node* n) {
  backLight = light;
  backLightNode = n;
}

// ---- movement ------------------------------------------------------------------

void KVO_dr_MAN::addMouseEvent(const GEA& ea) {
  // Keeps just the last two events; calcMovement derives its time step and the button state from
  // this pair.
  previousEvent = currentEvent;
  currentEvent = &ea;
}

void KVO_dr_MAN::flushMouseEventStack() {
  previousEvent = nullptr;
  currentEvent = nullptr;
}

bool KVO_dr_MAN::calcMovement() {
  const bool bothEvents = previousEvent.valid() && currentEvent.valid();
  if (freeFlag && bothEvents) {
    // Ten units per second along the world axes, whatever the look: events 0.02 s apart move the
    // eye by 0.2.
    const double step = 10.0 * (currentEvent->getTime() - previousEvent->getTime());
    if (move[0]) eye.x() -= step;
    if (move[1]) eye.x() += step;
    if (move[2]) eye.y() += step;
    if (move[3]) eye.y() -= step;
    if (move[4]) eye.z() += step;
    if (move[5]) eye.z() -= step;
  }
  // Car views and free flight report movement even without two events, since the car may have
  // moved on its own. The code below is for the drive camera alone.
  if (viewMode != Free || freeFlag) return true;

  // The drive camera.
  if (!bothEvents) return false;
  double dt = currentEvent->getTime() - previousEvent->getTime();
  // Events can arrive with time running backwards; a zero step keeps the eye from jumping back.
  if (dt < 0.0) {
    OSG_INFO << "warning dt = " << dt << std::endl;
    dt = 0.0;
  }
  if (speedMode == 0) {
    // The mouse height runs from -1 to 1, so with modelScale 100 the speed lies between -20 and 20
    // units per second.
    velocity = currentEvent->getYnormalized() * modelScale * 0.2;
  } else {
    // The previous event's buttons are the ones held during the step. The mask is compared as a
    // whole, so other combinations keep the speed. With modelScale 100, two seconds of the left
    // button add 2.
    const unsigned buttons = previousEvent->getButtonMask();
    const unsigned left = GEA::LEFT_MOUSE_BUTTON, middle = GEA::MIDDLE_MOUSE_BUTTON,
                   right = GEA::RIGHT_MOUSE_BUTTON;
    if (buttons == left)
      velocity += dt * modelScale * 0.01;
    else if (buttons == middle || buttons == (left | right))
      velocity = 0.0;
    else if (buttons == right)
      velocity -= dt * modelScale * 0.01;
  }
  // Pitch is left out of this matrix, so looking up or down does not change the direction of
  // travel.
  const osg::Matrixd m = osg::Matrixd::rotate(rotation);
  const osg::Vec3d up = kYAxis * m;
  const osg::Vec3d lv = osg::Vec3d(0, 0, -1) * m;
  // At the right edge of the window the turn is 50 degrees per second, so a step of 0.02 s gives
  // -1 degree, a turn to the right about up.
  const double yaw = osg::inDegrees(-(currentEvent->getXnormalized() * 50.0 * dt));
  if (pitchUpKey) pitch += 0.5 * dt;
  if (pitchDownKey) pitch -= 0.5 * dt;
  // The yaw goes on the right because up is already in world coordinates. lv was taken before it,
  // so this step still moves along the old look.
  rotation = rotation * osg::Quat(yaw, up);
  if (std::fabs(velocity * dt) > 1e-8) eye += lv * (velocity * dt);
  return true;
}

// ---- views ---------------------------------------------------------------------

void KVO_dr_MAN::setViewMode(int m) {
  // Free with a car starts 60 units above it, looking down at height zero with y as up, because z
  // would be parallel to the look. Any other view ends free flight, even when there is no car.
  if (m != Free) {
    freeFlag = false;
  } else if (car.valid()) {
    const osg::Vec3d p = car->getPosition();
    computePosition(osg::Vec3d(p.x(), p.y(), p.z() + 60.0), osg::Vec3d(p.x(), p.y(), 0.0), kYAxis);
    freeFlag = true;
  }
  // Without a car viewMode must not change, as the other views have no pose to offer.
  if (!car.valid()) return;

  viewMode = m;
  if (m == Cabin)
    VornCarManager::instance()->showNormalUserCarBody();
  else
    VornCarManager::instance()->showStaticUserCarBody();
  // Cycles nothing; it only redraws the grip marks, which are shown in the cabin and blanked
  // elsewhere.
  weatherModeView(false, m == Cabin);
  if (sceneGrid.valid()) sceneGrid->setTreesSwitch(m != Top);

  osg::ref_ptr<osg::LightSource> light;
  osg::ref_ptr<osg::Node> lightNode;
  // Both are weak pointers, so they are locked first; if either object is gone the light is
  // skipped.
  if (backLight.lock(light) && backLightNode.lock(lightNode)) {
    const osg::StateAttribute::GLModeValue v = m == Cabin ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
    light->setLocalStateSetModes(v);
    light->setStateSetModes(*lightNode->getOrCreateStateSet(), v);
  }
  if (groundGeodeGroup.valid()) {
    osg::StateSet* ss = groundGeodeGroup->getOrCreateStateSet();
    // The positive offset pushes the ground back in the depth buffer without moving its geometry;
    // the other views drop it again.
    if (m == Top)
      ss->setAttributeAndModes(new osg::PolygonOffset(1.f, 10.f), osg::StateAttribute::ON);
    else
      ss->removeAttribute(osg::StateAttribute::POLYGONOFFSET);
  }
  // The matrix is set outright rather than accumulated, so choosing Top repeatedly lowers the
  // markings by one unit only.
  for (auto& t : markingTransforms)
    if (t.valid()) t->setMatrix(m == Top ? osg::Matrixd::translate(0, 0, -1) : osg::Matrixd::identity());
}

void KVO_dr_MAN::weatherModeView(bool cycle, bool showMark) {
  // Without a car model the mode counts as 0, which blanks both marks below.
  VornCarModel* model = car.valid() ? car->getCarModel() : nullptr;
  int mode = model ? static_cast<int>(model->getWeatherMode()) : 0;
  // Goes 0, 1, 2 and back to 0; a mode outside this range is left untouched.
  if (cycle && model && mode >= 0 && mode <= 2) {
    mode = (mode + 1) % 3;
    if (infoPanel.valid()) {
      Kvo2ParmClass& parm = DriveModule::instance().parm;
      // Called before infoMode and the row geometry are read from the shared parameter object.
      parm.KVO2flagInfop();
      if (parm.infoMode == 1) {
        const osg::Vec4f yellow(1, 1, 0, 1);
        infoPanel->addText("b14", parm.infoW, parm.infoRowY[14], "", yellow, parm.infoRowH);
        infoPanel->addText("b14", parm.infoW, parm.infoRowY[14], kGripTexts[mode], yellow, parm.infoRowH);
      }
    }
    model->setWeatherMode(static_cast<VornCarModel::WeatherMode>(mode));
  }
  if (!hud.valid()) return;
  const osg::Vec4f blue(0, 0, 1, 1);
  // Both names share one position, so on going from mode 1 to 2 the double star is placed where
  // the single one was written.
  auto mark = [&](const char* name, const char* text) { hud->addText(name, 50, 5, text, blue, 32); };
  if (!showMark) {
    mark("slippery1", " ");
    mark("slippery2", " ");
  } else if (mode == 0) {
    mark("slippery1", " ");
    mark("slippery2", " ");
  } else if (mode == 1) {
    mark("slippery1", "*");
  } else if (mode == 2) {
    mark("slippery2", "**");
  }
}
