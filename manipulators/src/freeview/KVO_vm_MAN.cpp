// The free view: flight, lift, tilt, confinement to a car, animated moves,
// scene picks for the sign editor, the saved pose and the help display.
#include <manipulators/KVO_vm_MAN.h>

#include <osg/Notify>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/HelpBackdrop.h>
#include <manipulators/ViewPickState.h>
#include <vorncar/TukFindNode.h>
#include <vorncar/VornCarShell.h>

#include "freeview/FreeViewFiles.h"

namespace {

// Scene picks look at every node bit but the four lowest and the four highest.
constexpr osg::Node::NodeMask kPickMask = 0x0FFFFFF0u;

const osg::Vec4f kYellow(1.f, 1.f, 0.f, 1.f);
const osg::Vec4f kWhite(1.f, 1.f, 1.f, 1.f);

// The rows of the version block.
constexpr int kVersionTitleRow = 13, kVersionRow = 14;

struct HelpLine {
  const char* name;
  int row;
  osg::Vec4f colour;
  const char* text;  // null: the version text
};

// The names need not follow the rows: "hlp15" stands on row 11, so its base line is at 730 - 20 *
// 11 = 510. toggleHelp() blanks "hlp01" to "hlp18" by number, so a line named outside that range
// would not be cleared.
const HelpLine kHelpLines[] = {
    {"hlp01", 0, kYellow, "а - вкл/выкл управления от мышки"},
    {"hlp02", 1, kYellow, "сдвиг мышки влево - поворот против часовой стрелки"},
    {"hlp03", 2, kYellow, "сдвиг мышки вправо - поворот по часовой стрелке"},
    {"hlp04", 3, kYellow, "левая клавиша мышки - движение вперед"},
    {"hlp05", 4, kYellow, "правая клавиша мышки - движение назад"},
    {"hlp06", 5, kYellow, "средняя клавиша мышки - повороты на месте"},
    {"hlp07", 6, kYellow, "стрека влево - поворот обзора вниз (к земле)"},
    {"hlp08", 7, kYellow, "стрека вправо - поворот обзора вверх (к небу)"},
    {"hlp09", 8, kYellow, "Backspace - возврат обзора к нормальной позиции"},
    {"hlp10", 9, kWhite, "______________________________________________________________________"},
    {"hlp15", 11, kWhite, "2 - переход к режиму вождения"},
    {"hlp16", 12, kYellow, " "},
    {"hlp17", kVersionTitleRow, osg::Vec4f(0.f, 0.f, 1.f, 1.f), "Номер версии программного обеспечения:"},
    {"hlp18", kVersionRow, osg::Vec4f(1.f, 0.f, 0.f, 1.f), nullptr},
};

// Collects what lies under the pointer, nearest first. The action adapter has to be an
// osgViewer::View; with another kind the result is false and hits is left as passed.
bool intersect(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa,
               osgUtil::LineSegmentIntersector::Intersections& hits) {
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  if (!view) return false;
  return view->computeIntersections(ea, hits, kPickMask);
}

}  // namespace

FreeViewShared& FreeViewShared::instance() {
  return kvo::World::current().slot<FreeViewShared>([] { return FreeViewShared(); });
}

void FreeViewShared::readBaseFiles() {
  baseMove = freeview::readBaseValue("basemove.txt");
  baseLift = freeview::readBaseValue("baselift.txt");
}

KVO_vm_MAN::KVO_vm_MAN(int mode) : mode(mode) {
  FreeViewShared::instance().readBaseFiles();
}

// The motion is copied as it stands, so a copy made during a moveTo() carries on to the same
// target. The speed units are read again into FreeViewShared, so edited files also reach the other
// manipulators that use it.
KVO_vm_MAN::KVO_vm_MAN(const KVO_vm_MAN& other, const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp),
      osg::Callback(other, copyOp),
      MouseViewCore(other, copyOp),
      velocity(other.velocity),
      eye(other.eye),
      rotation(other.rotation),
      pitch(other.pitch),
      pitchUp(other.pitchUp),
      pitchDown(other.pitchDown),
      rise(other.rise),
      descend(other.descend),
      rsr(other.rsr),
      liftSpeedMode(other.liftSpeedMode),
      accelerationMode(other.accelerationMode),
      mode(other.mode),
      stopMode(other.stopMode),
      moveTarget(other.moveTarget),
      moveTargetRotation(other.moveTargetRotation),
      moveTargetPitch(other.moveTargetPitch),
      moving(other.moving),
      car(other.car),
      hud(other.hud),
      confineMode(other.confineMode),
      nearFarRatio(other.nearFarRatio),
      groundTransform(other.groundTransform),
      outlandTransform(other.outlandTransform),
      confinePosition(other.confinePosition),
      confineRotation(other.confineRotation),
      keepOutRadius(other.keepOutRadius),
      sideLimit(other.sideLimit) {
  FreeViewShared::instance().readBaseFiles();
}

KVO_vm_MAN::~KVO_vm_MAN() = default;

void KVO_vm_MAN::getUsage(osg::ApplicationUsage&) const {}

void KVO_vm_MAN::setHUD(VornHUD* display) { hud = display; }
VornHUD* KVO_vm_MAN::getHUD() const { return hud.get(); }
void KVO_vm_MAN::setCar(VornCarShell* shell) { car = shell; }
VornCarShell* KVO_vm_MAN::getCar() const { return car.get(); }

void KVO_vm_MAN::setConfineParams(osg::Vec3f position, osg::Quat rot, double radius, double limit) {
  confinePosition = position;
  confineRotation = rot;
  keepOutRadius = radius;
  sideLimit = limit;
  eye.z() = position.z() + 0.8;
}

// The matrix rotation already holds any tilt, so pitch is cleared; otherwise getMatrix() would
// tilt the view a second time.
void KVO_vm_MAN::setByMatrix(const osg::Matrixd& matrix) {
  eye = matrix.getTrans();
  rotation = matrix.getRotate();
  pitch = 0.0;
}

// OSG matrices act on row vectors, so the factors apply from left to right: tilt about the
// camera's own x axis, then rotation, then the shift to eye. getInverseMatrix() undoes them in
// reverse order, so the two methods must change together.
osg::Matrixd KVO_vm_MAN::getMatrix() const {
  return osg::Matrixd::rotate(pitch, 1.0, 0.0, 0.0) * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(eye);
}

osg::Matrixd KVO_vm_MAN::getInverseMatrix() const {
  return osg::Matrixd::translate(-eye) * osg::Matrixd::rotate(rotation.inverse()) *
         osg::Matrixd::rotate(-pitch, 1.0, 0.0, 0.0);
}

// Sets eye and rotation only; pitch stays as it was and getMatrix() still adds it.
void KVO_vm_MAN::computePosition(const osg::Vec3d& from, const osg::Vec3d& center, const osg::Vec3d& up) {
  eye = from;
  rotation = lookAtRotation(from, center, up);
}

void KVO_vm_MAN::computePositionInStopMode(const osg::Vec3d& from, const osg::Vec3d& center, const osg::Vec3d& up) {
  if (stopMode) computePosition(from, center, up);
}

// Only records the target; calcMovement() makes the move, and only in stop mode. A second call
// before arrival replaces the target, and the eye goes on from where it is. Entering stop mode
// with 'a' drops a target recorded earlier.
void KVO_vm_MAN::moveTo(osg::Vec3f position, osg::Quat rot, double targetPitch) {
  moveTarget = position;
  moveTargetRotation = rot;
  moveTargetPitch = targetPitch;
  moving = true;
}

void KVO_vm_MAN::setNode(osg::Node* n) {
  node = n;
  if (node.valid()) modelScale = node->getBound().radius();
  if (getAutoComputeHomePosition()) computeHomePosition();
}

// setHomePosition() with false also turns automatic computing off, so home() then reuses the
// stored home without reading the file again. An unusable file leaves the setting alone, and the
// next home() can try the file once more.
void KVO_vm_MAN::computeHomePosition() {
  if (!node.valid()) return;
  if (mode == 1) {
    std::printf("vff mode\n");
    osg::Vec3d homeEye, homeCenter, homeUp;
    switch (freeview::readCameraPos("camerapos.txt", homeEye, homeCenter, homeUp)) {
      case freeview::CameraPos::Missing:
        setHomePosition(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, 1), false);
        break;
      case freeview::CameraPos::Read:
        setHomePosition(homeEye, homeCenter, homeUp, false);
        break;
      case freeview::CameraPos::Unusable:
        break;  // the home stays as it was
    }
  } else if (mode == 2) {
    setHomePosition(osg::Vec3d(0, -1000, 100), osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 1), false);
    pitch = 0.0;
  }
}

void KVO_vm_MAN::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (getAutoComputeHomePosition()) computeHomePosition();
  computePosition(_homeEye, _homeCenter, _homeUp);
  velocity = 0.0;
  aa.requestRedraw();
  aa.requestContinuousUpdate(false);
  // The turn rate in calcMovement() grows with the pointer's distance from the centre, so a
  // centred pointer means no turn.
  aa.requestWarpPointer((ea.getXmin() + ea.getXmax()) / 2.0f, (ea.getYmin() + ea.getYmax()) / 2.0f);
  flushMouseEventStack();
}

void KVO_vm_MAN::init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  flushMouseEventStack();
  aa.requestContinuousUpdate(false);
  velocity = 0.0;
  pitch = 0.0;

  // Level the view about its own look direction.
  const osg::Vec3d lv = rotation * osg::Vec3d(0.0, 0.0, -1.0);
  // The target gets the eye's own height, so only the heading survives: for lv = (0.6, 0, -0.8)
  // the view looks along (0.6, 0, 0).
  computePosition(eye, osg::Vec3d(eye.x() + lv.x(), eye.y() + lv.y(), eye.z()), osg::Vec3d(0.0, 0.0, 1.0));

  if (ea.getEventType() != osgGA::GUIEventAdapter::RESIZE)
    aa.requestWarpPointer((ea.getXmin() + ea.getXmax()) / 2.0f, (ea.getYmin() + ea.getYmax()) / 2.0f);

  if (mode == 2) {
    if (osg::View* view = aa.asView()) {
      if (osg::Camera* camera = view->getCamera()) camera->setNearFarRatio(nearFarRatio);
    }
  }
  lowerGround();
}

// The ground and the land outside the scene sink by 10 units under the free
// view; the driving camera lifts them back.
void KVO_vm_MAN::lowerGround() {
  if (!node.valid()) return;
  auto find = [this](const char* name, osg::ref_ptr<osg::MatrixTransform>& kept) {
    // A transform found once is kept and the search skipped; one not found is looked for again at
    // the next call.
    if (kept.valid()) return;
    TukFindNode finder(name);
    node->accept(finder);
    if (finder.found.empty()) return;
    auto* transform = dynamic_cast<osg::MatrixTransform*>(finder.found.front().get());
    if (!transform) {
      OSG_WARN << "KVO_vm_MAN::init: \"" << name << "\" is no matrix transform; left as it is" << std::endl;
      return;
    }
    kept = transform;
  };
  find("mtGr001", groundTransform);
  find("mtGr003", outlandTransform);
  // This matrix replaces the old one instead of being multiplied in, so repeated init() calls
  // leave the ground at -10 rather than sinking it further.
  const osg::Matrixd lowered = osg::Matrixd::translate(0.0, 0.0, -10.0);
  if (groundTransform.valid()) groundTransform->setMatrix(lowered);
  if (outlandTransform.valid()) outlandTransform->setMatrix(lowered);
}

bool KVO_vm_MAN::confined() const { return confineMode && car.valid(); }

// Makes one step over the time between the two stored events; false means nothing moved. Stop mode
// runs only the animation of moveTo(). Otherwise the buttons change velocity, the pointer turns
// the view and the held keys tilt it. Last comes either the lift or, when confined() holds, the
// push back inside the limits.
bool KVO_vm_MAN::calcMovement() {
  if (!previousEvent.valid() || !latestEvent.valid()) return false;
  double dt = latestEvent->getTime() - previousEvent->getTime();
  if (dt < 0.0) {
    OSG_INFO << "warning dt = " << dt << std::endl;
    dt = 0.0;
  }

  if (stopMode) {
    if (!moving) return false;
    osg::Vec3d r = moveTarget - eye;
    const double distance = r.length();
    // Covers a third of the remaining way per second, but at least 30 units: 300 away the speed is
    // 100, and below 90 it stays at 30, so the move ends instead of creeping. A step that would
    // pass the target lands exactly on it.
    const double speed = std::max(distance / 3.0, 30.0);
    const bool eyeArrived = distance < speed * dt;
    if (eyeArrived) {
      eye = moveTarget;
    } else {
      r.normalize();
      eye += r * (speed * dt);
    }
    // The tilt runs at 0.1 radian per second, independently of the eye; the move is over in the
    // step where both have arrived.
    const double m = 0.1 * dt;
    const bool pitchArrived = std::fabs(pitch - moveTargetPitch) < m;
    if (!pitchArrived) pitch += moveTargetPitch > pitch ? m : -m;
    if (eyeArrived && pitchArrived) moving = false;
    return true;
  }

  // Speed from the buttons held at the older event.
  const unsigned buttons = previousEvent->getButtonMask();
  const bool left = buttons & osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON;
  const bool middle = buttons & osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON;
  const bool right = buttons & osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON;
  const double k = accelerationMode == 1 ? 0.01 : 0.1;
  // With modelScale 500, baseMove 1 and k 0.01, a button held for one second adds 5 units per
  // second. Letting go does not brake: velocity stays until something else changes it.
  const double accel = dt * modelScale * k * FreeViewShared::instance().baseMove;
  if (middle || (left && right))
    velocity = 0.0;
  else if (left)
    velocity += accel;
  else if (right)
    velocity -= accel;

  // Right of centre turns clockwise seen from above.
  const double xn = latestEvent->getXnormalized();
  // At the right edge xn is 1 and the view turns 50 degrees per second, halfway there 25. The new
  // turn is the right-hand factor, so it acts after rotation, about the world's vertical axis.
  rotation = rotation * osg::Quat(osg::DegreesToRadians(-50.0 * xn * dt), osg::Vec3d(0.0, 0.0, 1.0));

  if (pitchUp) pitch += 0.5 * dt;
  if (pitchDown) pitch -= 0.5 * dt;

  osg::Vec3d lv = rotation * osg::Vec3d(0.0, 0.0, -1.0);
  // Without its height the direction is shorter than 1; normalising it again keeps the speed equal
  // to velocity for every heading.
  lv.z() = 0.0;
  lv.normalize();
  if (std::fabs(dt * velocity) > 1e-8) eye += lv * (dt * velocity);

  if (!confined()) {
    const double s = FreeViewShared::instance().baseLift * (liftSpeedMode == 1 ? 10.0 : 50.0);
    if (descend)
      eye.z() -= s * dt;
    else if (rise)
      eye.z() += s * dt;
    return true;
  }

  const osg::Vec3d centre(confinePosition);
  // d includes the height and is measured once for both limits, while the pushes are horizontal.
  // With d = 12 the eye moves 2 towards the centre; with keepOutRadius 3 and d = 2.5 it moves 0.5
  // away.
  const double d = (eye - centre).length();
  osg::Vec3d towards = centre - eye;
  towards.z() = 0.0;
  towards.normalize();
  if (d > 10.0) {
    eye += towards * (d - 10.0);
    velocity = 0.0;
  }
  if (d < keepOutRadius) {
    eye -= towards * (keepOutRadius - d);
    velocity = 0.0;
  }
  const osg::Vec3d X = confineRotation * osg::Vec3d(1.0, 0.0, 0.0);
  const osg::Vec3d Y = confineRotation * osg::Vec3d(0.0, 1.0, 0.0);
  osg::Vec3d o = eye - centre;
  o.z() = 0.0;
  // The offset is split along the confinement's own axes. With sideLimit 3, an offset of 2 along Y
  // is set back to 1.5, while the part along X and the eye's height stay.
  if (o * Y > sideLimit / 2.0) {
    const osg::Vec3d p = centre + X * (o * X) + Y * (sideLimit / 2.0);
    eye.x() = p.x();
    eye.y() = p.y();
    velocity = 0.0;
  }
  return true;
}

bool KVO_vm_MAN::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using GEA = osgGA::GUIEventAdapter;
  // Frames and resizes are served before the handled check, so the flight goes on even if another
  // handler has claimed the event. A frame returns false to leave it for others.
  switch (ea.getEventType()) {
    case GEA::FRAME:
      frameStep(ea, aa);
      return false;
    case GEA::RESIZE:
      return restart(ea, aa);
    default:
      break;
  }
  if (ea.getHandled()) return false;

  switch (ea.getEventType()) {
    case GEA::RELEASE:
      // The release that triggers a pick is then handled as a mouse event too, so the flight also
      // learns that the button went up.
      handlePicks(ea, aa);
      [[fallthrough]];
    case GEA::PUSH:
    case GEA::DRAG:
    case GEA::MOVE:
      return mouseStep(ea, aa);
    case GEA::KEYDOWN:
      return handleKeyDown(ea, aa);
    case GEA::KEYUP:
      return handleKeyUp(ea);
    default:
      return false;
  }
}

// Tab arms one of the two picks and the next button release uses it up: the middle button picks,
// another one merely disarms.
void KVO_vm_MAN::handlePicks(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  ViewPickState& pick = ViewPickState::instance();
  const bool middle = ea.getButton() == osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON;

  if (pick.coordinatePickArmed) {
    if (middle) {
      osgUtil::LineSegmentIntersector::Intersections hits;
      if (intersect(ea, aa, hits)) {
        for (const auto& hit : hits) {
          const osg::Vec3d p = hit.getWorldIntersectPoint();
          char text[128];
          std::snprintf(text, sizeof text, "%f %f %f", p.x(), p.y(), p.z());
          TukSysClass::tukBox0(text);
        }
      }
    }
    pick.coordinatePickArmed = false;
  }

  if (pick.objectPickArmed) {
    if (pick.objectPickEnabled && middle) {
      // Cleared before the test, so a click that hits nothing leaves an empty name.
      pick.pickedObjectName.clear();
      osgUtil::LineSegmentIntersector::Intersections hits;
      if (intersect(ea, aa, hits) && !hits.empty()) {
        const auto& first = *hits.begin();
        // The deepest scene object on the path wins.
        for (osg::Node* n : first.nodePath) {
          const std::string& name = n->getName();
          // The path runs from root to leaf, so a later match overwrites an earlier one. A name
          // shorter than the prefix simply doesn't match.
          if (name.compare(0, 2, "v~") != 0) continue;
          pick.pickedObjectName = name.substr(0, ViewPickState::kNameCapacity);
          pick.pickedNode = n;
        }
        pick.pickedPoint = osg::Vec3d(osg::Vec3f(first.getWorldIntersectPoint()));
        pick.pickAvailable = true;
      }
    }
    pick.objectPickArmed = false;
  }
}

bool KVO_vm_MAN::handleKeyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using GEA = osgGA::GUIEventAdapter;
  ViewPickState& pick = ViewPickState::instance();
  const FreeViewShared& shared = FreeViewShared::instance();
  // The 'x' and 'X' keys set the speed but keep its direction; standing still counts as forward.
  const double sign = velocity < 0.0 ? -1.0 : 1.0;
  switch (ea.getKey()) {
    case GEA::KEY_F1:
      toggleHelp();
      return true;
    case GEA::KEY_F2:
      return true;
    case GEA::KEY_Tab:
      if (pick.objectPickEnabled)
        pick.objectPickArmed = true;
      else
        pick.coordinatePickArmed = true;
      return true;
    case 'a':
      stopMode = !stopMode;
      if (stopMode) moving = false;
      return true;
    case GEA::KEY_BackSpace:
      // With a selection shown, the first Backspace only asks for its cancelling; the tilt is
      // reset when there is none or the request is already pending.
      if (pick.selectionShown && !pick.selectionCancel)
        pick.selectionCancel = true;
      else
        pitch = 0.0;
      return true;
    case 'z':
      liftSpeedMode = 1;
      return true;
    case 'Z':
      liftSpeedMode = 2;
      return true;
    case 'x':
      accelerationMode = 1;
      // Mode 2 multiplies by baseMove, the other modes divide by it. With modelScale 500 and
      // baseMove 2, 'x' gives 500 / 20 = 25 units per second and 'X' gives 250; in mode 2 they
      // give 200 and 2000.
      velocity = mode == 2 ? sign * shared.baseMove * 100.0 : sign * modelScale / (shared.baseMove * 10.0);
      return true;
    case 'X':
      accelerationMode = 2;
      velocity = mode == 2 ? sign * shared.baseMove * 1000.0 : sign * modelScale / shared.baseMove;
      return true;
    case 'r':
      savePose();
      return true;
    default:
      return setHeldKey(ea.getKey(), true);
  }
}

bool KVO_vm_MAN::handleKeyUp(const osgGA::GUIEventAdapter& ea) { return setHeldKey(ea.getKey(), false); }

// The keys that lift and tilt while held: true when key is one of them.
bool KVO_vm_MAN::setHeldKey(int key, bool down) {
  using GEA = osgGA::GUIEventAdapter;
  switch (key) {
    case GEA::KEY_Up:
    case GEA::KEY_KP_Up:
    case '9':
      rise = down;
      return true;
    case GEA::KEY_Down:
    case GEA::KEY_KP_Down:
    case '6':
      descend = down;
      return true;
    case GEA::KEY_Right:
    case GEA::KEY_KP_Right:
      pitchUp = down;
      return true;
    case GEA::KEY_Left:
    case GEA::KEY_KP_Left:
      pitchDown = down;
      return true;
    default:
      return false;
  }
}

// 'r': the pose (without the pitch) goes to "camerapos.txt", which mode 1
// reads as its home, and becomes the home now.
void KVO_vm_MAN::savePose() {
  const osg::Vec3d lv = rotation * osg::Vec3d(0.0, 0.0, -1.0);
  // The home changes only after the file has been written, so a failed save leaves both as they
  // were.
  if (!freeview::writeCameraPos("camerapos.txt", eye, lv)) return;
  setHomePosition(eye, eye + lv, osg::Vec3d(0.0, 0.0, 1.0), false);
}

void KVO_vm_MAN::toggleHelp() {
  const std::string version = freeview::readVersionText("__vernum.dat");
  FreeViewShared& shared = FreeViewShared::instance();
  if (!shared.hudCreated) {
    // A display given to setHUD() is used as it is. One made here must still be hung into the
    // scene, which needs a node that is a group.
    if (!hud.valid()) {
      hud = new VornHUD;
      osg::Group* group = node.valid() ? node->asGroup() : nullptr;
      if (group)
        group->addChild(hud.get());
      else if (node.valid())
        OSG_WARN << "KVO_vm_MAN: the scene node is no group; the help display is not shown" << std::endl;
    }
    hud->setName("hudvm");
    hud->setVisible(true);
    shared.hudCreated = true;
  }
  // hudCreated is shared, so it may have been set by another manipulator while this one has no
  // display.
  if (!hud.valid()) return;

  if (shared.helpShown) {
    hud->removeNode(HelpBackdrop::instance().get());
    HelpBackdrop::instance().hidePlate();
    for (int n = 1; n <= 18; ++n) {
      char name[8];
      std::snprintf(name, sizeof name, "hlp%02d", n);
      hud->addText(name, 15.0, 730.0 - 20.0 * (n - 1), " ", kYellow, 18.0);
    }
    shared.helpShown = false;
    return;
  }
  hud->addNode(HelpBackdrop::instance().get());
  for (const HelpLine& line : kHelpLines) {
    hud->addText(line.name, 15.0, 730.0 - 20.0 * line.row, line.text ? line.text : version, line.colour, 18.0,
                 osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
  }
  // The blue and red version block stands on the backdrop's light plate.
  HelpBackdrop::instance().showPlate(730.0 - 20.0 * kVersionRow - 8.0, 730.0 - 20.0 * kVersionTitleRow + 18.0);
  shared.helpShown = true;
}
