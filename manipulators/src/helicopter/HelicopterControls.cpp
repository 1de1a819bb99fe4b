// The helicopter's keys, views, head-up display, help screen, rockets and
// joystick log.
#include <manipulators/VertMan.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <osg/Group>
#include <osg/ShapeDrawable>
#include <osg/Timer>
#include <osgDB/ReadFile>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <devices/ClusterDevices.h>
#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/HelpBackdrop.h>
#include <osgAudio/SoundState.h>
#include <params/Kvo2ParmClass.h>
#include <sound/VornSound.h>

#include <kvo/scenefiles.h>
#include "helicopter/HelicopterParts.h"

namespace heli {
namespace {

using Key = osgGA::GUIEventAdapter::KeySymbol;

const osg::Vec4f kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kYellow(1, 1, 0, 1), kCyan(0, 1, 1, 1),
    kWhite(1, 1, 1, 1), kBlue(0, 0, 1, 1);

struct HelpLine {
  const char* name;
  osg::Vec4f colour;
  const char* text;
};
// The row comes from the position in the table, not from the name: "hlp15" is the twelfth entry
// and stands at 730 - 20 * 11 = 510. toggleHelp() clears the names "hlp01" to "hlp18", so new
// lines need a name in that range.
const HelpLine kHelpLines[] = {
    {"hlp01", kCyan, "ПОДСКАЗКА  ДЛЯ  УПРАВЛЕНИЯ  ВЕРТОЛЕТОМ  С  КЛАВИАТУРЫ"},
    {"hlp02", kYellow, " "},
    {"hlp03", kRed, "/              = запуск двигателя"},
    {"hlp04", kYellow, "a             = увеличение шаг-газа"},
    {"hlp05", kYellow, "q             = уменьшение шаг-газа"},
    {"hlp06", kYellow, "стрелки  = управление штурвалом"},
    {"hlp07", kYellow, "z             = поворот влево"},
    {"hlp08", kYellow, "x             = поворот вправо"},
    {"hlp09", kGreen, "<             = поворот обзора влево"},
    {"hlp10", kGreen, ">             = поворот обзора вправо"},
    {"hlp11", kGreen, "Tab         = циклическая смена вида снаружи"},
    {"hlp15", kWhite, "пробел   = возврат к исходному виду из кабины"},
    {"hlp16", kRed, "~             = выстрел НУРС"},
    {"hlp17", kBlue, " "},
    {"hlp18", kRed, " "},
};

struct OutsideView {
  osg::Vec3d eye, target;
};
// nextOutsideView() picks entry outsideView - 1, so the table must keep as many entries as that
// counter has steps.
const OutsideView kOutsideViews[4] = {
    {{1.9, 0, 1.6}, {5.0, 0, 1.6}},
    {{-4.0, 5.0, 1.6}, {5.0, 0, 1.6}},
    {{-4.0, -5.0, 1.6}, {5.0, 0, 1.6}},
    {{-7.0, 0, 3.0}, {5.0, 0, 1.6}},
};

void addText(VornHUD& hud, const char* name, double x, double y, const std::string& text, const osg::Vec4f& colour,
             double size) {
  hud.addText(name, x, y, text, colour, size, osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
}

// The result only tells whether the key counts as handled; releasing a key changes no helicopter
// state.
bool isKeyUpConsumed(int key) {
  switch (key) {
    case 'z': case 'x': case '^': case 'V': case '>': case '<':
    case Key::KEY_Page_Up: case Key::KEY_KP_Page_Up:
    case Key::KEY_Page_Down: case Key::KEY_KP_Page_Down:
      return true;
    default:
      return false;
  }
}

// A logged axis: the first value is only remembered; later ones are
// printed when they moved by more than the threshold.
bool axisMoved(int value, int& last) {
  // A remembered value below -100 stands for "no reading yet".
  if (last < -100) {
    last = value;
    return false;
  }
  // The caller stores the new value only after true, so slow drift adds up: from 30000, a reading
  // of 30900 is passed over and 31001 is reported against the same 30000.
  if (std::abs(value - last) <= 1000) return false;
  return true;
}

// True when the hit belongs to the helicopter, the rocket or anything below a camera. The whole
// path is searched because a hit ends at a leaf, far below the node compared here. Either pointer
// may be null and then matches nothing.
bool ownPart(const osg::NodePath& path, const osg::Node* body, const osg::Node* rocket) {
  for (const osg::Node* node : path)
    if ((body && node == body) || (rocket && node == rocket) || dynamic_cast<const osg::Camera*>(node)) return true;
  return false;
}

}  // namespace
}  // namespace heli

// Keys are served on every machine, but the frame step runs on the cluster's master only: movement
// first, then the joystick logs that are switched on. A frame is reported as not handled, so other
// handlers still get it.
bool VertMan::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::KEYDOWN:
      return handleKeyDown(ea.getKey());
    case osgGA::GUIEventAdapter::KEYUP:
      return handleKeyUp(ea.getKey());
    case osgGA::GUIEventAdapter::FRAME: {
      if (!VornCluster::instance()->isMaster()) return false;
      calcMovement(ea.getTime());
      const HelicopterState& s = helicopterState();
      if (s.joystick1) handleJoystickEvent1();
      if (s.joystick2) handleJoystickEvent2();
      if (s.joystick3) handleJoystickEvent3();
      return false;
    }
    default:
      return false;
  }
}

bool VertMan::handleKeyUp(int key) const { return heli::isKeyUpConsumed(key); }

// Each press changes the shared state by a fixed step and the rates keep their value after the key
// is released. Pitch, roll and yaw keys are still taken on the ground, but have no effect there.
bool VertMan::handleKeyDown(int key) {
  using Key = osgGA::GUIEventAdapter::KeySymbol;
  HelicopterState& s = helicopterState();
  const bool airborne = !s.onGround;
  switch (key) {
    case Key::KEY_F1:
      toggleHelp();
      return true;
    case Key::KEY_Up:
    case Key::KEY_KP_Up:
      // The limit is tested before the step, so the rate can end just above it: 13 presses from 0
      // give 0.39, and the next still passes and gives 0.42. The roll and yaw keys work the same
      // way.
      if (s.pitchRate < 0.4f && airborne) s.pitchRate += 0.03f;
      return true;
    case Key::KEY_Down:
    case Key::KEY_KP_Down:
      if (s.pitchRate > -0.4f && airborne) s.pitchRate -= 0.03f;
      return true;
    case Key::KEY_Right:
    case Key::KEY_KP_Right:
      if (s.rollRate < 0.3f && airborne) s.rollRate += 0.03f;
      return true;
    case Key::KEY_Left:
    case Key::KEY_KP_Left:
      if (s.rollRate > -0.3f && airborne) s.rollRate -= 0.03f;
      return true;
    case '/':
      // Starting is allowed only from state 0. Setting -1 at once keeps a repeated key press from
      // playing the start sound again.
      if (VornCluster::instance()->isMaster() && s.engineState == 0) {
        if (!_startSound1.valid()) heli::fatalPart("VertMan(1): _startSound1 is not valid");
        _startSound1->setPlay(true);
        s.engineState = -1;
      }
      return true;
    case 'a':
      // Whole key steps: 100 presses are exactly full.
      if (s.collectiveSteps + 1 <= heli::kCollectiveSteps) ++s.collectiveSteps;
      // Computed from the step count instead of being added up, so rounding errors can't build up
      // over many presses.
      s.collective = s.collectiveSteps * heli::kCollectiveStep;
      return true;
    case 'q':
      if (s.collectiveSteps - 1 > 0) --s.collectiveSteps;
      s.collective = s.collectiveSteps * heli::kCollectiveStep;
      return true;
    case 'z':
      if (s.yawRate < 0.8f && airborne) s.yawRate += 0.01f;
      return true;
    case 'x':
      if (s.yawRate > -0.8f && airborne) s.yawRate -= 0.01f;
      return true;
    case ',':
    case '.':
      // The head-up texts go away as soon as the view is turned; cockpitView() brings them back.
      hideMessages();
      _cameraRotation = _cameraRotation * heli::turn(key == ',' ? 1.0 : -1.0, osg::Z_AXIS);
      return true;
    case Key::KEY_Space:
      cockpitView();
      return true;
    case Key::KEY_Tab:
      nextOutsideView();
      return true;
    case '`':
      launchRocket();
      return true;
    case 'i':
      // Both switches that the view changes use go dark here; nextOutsideView() sets the two of
      // them again.
      s.sw[1]->setAllChildrenOff();
      s.sw[4]->setAllChildrenOff();
      return true;
    case 'o':
      s.sw[2]->setAllChildrenOff();
      return true;
    case 'p':
      s.sw[3]->setAllChildrenOff();
      return true;
    case '<': case '>': case '^': case 'V':
    case Key::KEY_Page_Up: case Key::KEY_KP_Page_Up:
    case Key::KEY_Page_Down: case Key::KEY_KP_Page_Down:
      // Each frame computes the speeds afresh, so these leave nothing.
      return true;
    default:
      return false;
  }
}

// The flag keeps later show calls from bringing the texts back. The hiding calls below pass
// regardless of it, because the guards in the hcHUDmsg methods stop only showing. A warning that
// is not on has no text to blank.
void VertMan::hideMessages() {
  HelicopterState& s = helicopterState();
  s.hudTextsHidden = true;
  hcHUDmsg1(false, s.ammunition);
  if (s.pitchWarningOn) hcHUDmsg2(false);
  if (s.rollWarningOn) hcHUDmsg3(false);
}

void VertMan::showMessages() {
  HelicopterState& s = helicopterState();
  // The flag must be cleared before the calls below, or each of them would return without writing.
  // An open help screen still holds the texts back.
  s.hudTextsHidden = false;
  hcHUDmsg1(true, s.ammunition);
  if (s.pitchWarningOn) hcHUDmsg2(true);
  if (s.rollWarningOn) hcHUDmsg3(true);
}

void VertMan::cockpitView() {
  HelicopterState& s = helicopterState();
  showMessages();
  // The scene switches are touched only when coming from an outside view. The messages and the
  // view itself are reset in any case, so the key also undoes a turned cockpit view.
  if (s.exteriorOn && !s.cockpitOn) {
    // Zero makes the next Tab start again at the first outside view.
    s.outsideView = 0;
    s.sw[1]->setAllChildrenOff();
    s.sw[4]->setAllChildrenOn();
    s.exteriorOn = false;
    s.cockpitOn = true;
  }
  setView(osg::Vec3d(1.1, 0.25, 1.6), osg::Vec3d(5.0, 0.25, 1.6));
}

void VertMan::nextOutsideView() {
  HelicopterState& s = helicopterState();
  hideMessages();
  s.sw[1]->setAllChildrenOn();
  s.sw[4]->setAllChildrenOff();
  s.exteriorOn = true;
  s.cockpitOn = false;
  // Steps 0, 1, 2, 3, 4 and back to 1. Any value outside 1 to 3 also leads to 1, so the table
  // index below stays within 0 to 3.
  s.outsideView = static_cast<std::int16_t>(s.outsideView >= 1 && s.outsideView < 4 ? s.outsideView + 1 : 1);
  const heli::OutsideView& v = heli::kOutsideViews[s.outsideView - 1];
  setView(v.eye, v.target);
}

// Called before each write to the display, since a message can come before the help was ever
// opened. A display that already exists is only named and made visible; a new one is also hung
// into the scene if the node is a group.
void VertMan::ensureHUD() {
  HelicopterState& s = helicopterState();
  if (s.hudReady && _hud.valid()) return;
  if (!_hud.valid()) {
    _hud = new VornHUD;
    if (osg::Group* root = _node.valid() ? _node->asGroup() : nullptr) root->addChild(_hud.get());
  }
  _hud->setName("hudhc");
  _hud->setVisible(true);
  s.hudReady = true;
}

void VertMan::hcHUDmsg1(bool show, short count) {
  const HelicopterState& s = helicopterState();
  // Showing is refused while the help covers the screen or the texts are hidden; hiding always
  // goes through. Hiding writes a blank under the same names, so the names must match in both
  // cases.
  if (show && (s.helpOnScreen || s.hudTextsHidden)) return;
  ensureHUD();
  heli::addText(*_hud, "msg1_01", 690, 275, show ? "Боекомплект НУРС:" : " ", heli::kGreen, 20);
  heli::addText(*_hud, "msg1_02", 885, 275, show ? std::to_string(count) : " ", heli::kRed, 20);
}

void VertMan::hcHUDmsg2(bool show) {
  const HelicopterState& s = helicopterState();
  if (show && (s.helpOnScreen || s.hudTextsHidden)) return;
  ensureHUD();
  // The side is chosen from the sign of the angle at the moment of the call, so a warning follows
  // a change of side only when it is written again.
  const char* text = s.pitch > 0 ? "Опасный крен ВПЕРЕД!" : "Опасный крен НАЗАД!";
  heli::addText(*_hud, "msg2_01", 395, 400, show ? text : " ", heli::kRed, 42);
}

void VertMan::hcHUDmsg3(bool show) {
  const HelicopterState& s = helicopterState();
  if (show && (s.helpOnScreen || s.hudTextsHidden)) return;
  ensureHUD();
  const char* text = s.roll > 0 ? "Опасный крен ВПРАВО!" : "Опасный крен ВЛЕВО!";
  heli::addText(*_hud, "msg3_01", 395, 450, show ? text : " ", heli::kRed, 42);
}

void VertMan::toggleHelp() {
  HelicopterState& s = helicopterState();
  ensureHUD();
  if (!s.helpOnScreen) {
    _hud->addNode(HelpBackdrop::instance().get());
    int index = 0;
    for (const heli::HelpLine& line : heli::kHelpLines) {
      heli::addText(*_hud, line.name, 15, 730 - 20 * index, line.text, line.colour, index == 0 ? 20 : 18);
      ++index;
    }
    // Set along with hiding the messages, so that a show call arriving while the help is open is
    // refused.
    s.helpOnScreen = true;
    hcHUDmsg1(false, s.ammunition);
    if (s.pitchWarningOn) hcHUDmsg2(false);
    if (s.rollWarningOn) hcHUDmsg3(false);
  } else {
    _hud->removeNode(HelpBackdrop::instance().get());
    for (int i = 1; i <= 18; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "hlp%02d", i);
      heli::addText(*_hud, name, 15, 730 - 20 * (i - 1), " ", heli::kYellow, 18);
    }
    // Cleared before the messages are shown again, since they refuse to appear while it is set.
    // Texts hidden by an outside view stay hidden, because hudTextsHidden is tested as well.
    s.helpOnScreen = false;
    hcHUDmsg1(true, s.ammunition);
    if (s.pitchWarningOn) hcHUDmsg2(true);
    if (s.rollWarningOn) hcHUDmsg3(true);
  }
}

// Decides the whole flight at launch: start, direction and distance to the first obstacle are
// fixed here, and advanceRocket() only moves the rocket along that line. Something that moves into
// the path later is not noticed.
void VertMan::launchRocket() {
  HelicopterState& s = helicopterState();
  osg::Group* root = _node.valid() ? _node->asGroup() : nullptr;
  // There is one rocket at a time: a launch during a flight takes the earlier rocket out of the
  // scene and starts the flight data anew.
  if (s.rocketNode.valid() && root) root->removeChild(s.rocketNode.get());
  if (_shotSound.valid()) _shotSound->setPlay(true);
  s.rocketInFlight = true;
  s.rocketDistance = 0;
  s.launchTime = osg::Timer::instance()->time_s();

  osg::PositionAttitudeTransform* body = _helicopter.get();
  const osg::Quat attitude = body ? body->getAttitude() : osg::Quat();
  // The helicopter's x axis points forward. The rotated vector keeps length 1, so distances along
  // it are in scene units.
  s.rocketDirection = attitude * osg::Vec3d(1, 0, 0);
  s.rocketStart = body ? body->getPosition() : osg::Vec3d();

  // A negative distance means nothing in the way, and advanceRocket() relies on that.
  s.hitDistance = -1;
  if (_node.valid()) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(s.rocketStart, s.rocketStart + s.rocketDirection * heli::kRocketRange);
    osgUtil::IntersectionVisitor visitor(ray.get());
    visitor.setTraversalMask(~8u);
    _node->accept(visitor);
    // The ray starts inside the helicopter: its own body, the rocket and
    // the head-up display are no obstacles.
    for (const osgUtil::LineSegmentIntersector::Intersection& hit : ray->getIntersections()) {
      // Intersections are ordered from the start of the ray, so the first one that is not the
      // helicopter's own is the nearest obstacle and the search can stop there.
      if (heli::ownPart(hit.nodePath, body, s.rocketNode.get())) continue;
      s.hitDistance = (osg::Vec3f(hit.getWorldIntersectPoint()) - osg::Vec3f(s.rocketStart)).length();
      break;
    }
  }

  s.rocketModel = kvo::readNodeFile(heli::kRocketModel);
  if (!s.rocketModel.valid()) heli::fatalPart((std::string("NOT FOUND <") + heli::kRocketModel + ">").c_str());
  s.rocketNode = new osg::PositionAttitudeTransform;
  s.rocketNode->addChild(s.rocketModel.get());
  s.rocketNode->setAttitude(attitude);
  s.rocketNode->setPosition(s.rocketStart);
  if (root) root->addChild(s.rocketNode.get());
}

// The distance comes from the time since launch, not from a step per frame, so the frame rate
// doesn't matter. With a speed of 200, the rocket is 300 units out after 1.5 seconds; with
// hitDistance 250 it has struck by then.
void VertMan::advanceRocket() {
  HelicopterState& s = helicopterState();
  if (!s.rocketInFlight) return;
  s.rocketDistance = (osg::Timer::instance()->time_s() - s.launchTime) * heli::kRocketSpeed;
  // Without an obstacle the rocket flies on until the next launch replaces it.
  if (s.rocketDistance < s.hitDistance || s.hitDistance < 0) {
    if (s.rocketNode.valid()) s.rocketNode->setPosition(s.rocketStart + s.rocketDirection * s.rocketDistance);
    return;
  }
  osg::Group* root = _node.valid() ? _node->asGroup() : nullptr;
  if (root && s.rocketNode.valid()) root->removeChild(s.rocketNode.get());
  s.rocketNode = nullptr;
  s.rocketInFlight = false;
  // Taken from the stored hit distance, because by this frame the computed rocket distance may
  // already lie behind the obstacle.
  const osg::Vec3d p = s.rocketStart + s.rocketDirection * s.hitDistance;
  osg::ref_ptr<osg::ShapeDrawable> sphere = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3f(p), 10.f));
  sphere->setColor(heli::kRed);
  osg::ref_ptr<osg::Geode> mark = new osg::Geode;
  mark->addDrawable(sphere.get());
  // From here on the scene holds the mark; no reference to it is kept for taking it out later.
  if (root) root->addChild(mark.get());
  if (_explosionEvent.valid()) _explosionEvent->playEvent(osg::Vec3f(p));
}

void VertMan::handleJoystickEvent1() {
  // The parameters can rule the device out even when the state asks for its log. The third handler
  // has no such check and reads device 0.
  if (!Kvo2ParmClass().getJoy1ok()) return;
  logDeviceEvents(1, 1);
}

void VertMan::handleJoystickEvent2() {
  if (!Kvo2ParmClass().getJoy2ok()) return;
  logDeviceEvents(2, 2);
}

void VertMan::handleJoystickEvent3() { logDeviceEvents(0, 3); }

// The devices are read and logged only; they do not steer.
void VertMan::logDeviceEvents(int device, int handler) {
  cluster::Device* joystick = cluster::DeviceManager::instance()->getDeviceById(_clusterId, device);
  if (!joystick) return;
  // Taken before the polled check, so the events of a polled device are fetched as well and then
  // dropped in favour of its accumulated state.
  std::vector<osg::ref_ptr<cluster::DeviceEvent>> events = joystick->takeEvents();
  if (joystick->isPolled()) {
    joystick->initAccumulatedState();
    if (cluster::DeviceEvent* state = joystick->getAccumulatedState()) {
      // A separate copy marked as State, so that later changes to the device's own state do not
      // reach the remembered event.
      _lastDeviceEvent = new cluster::DeviceEvent(*state, cluster::DeviceEvent::State);
      std::printf("%d %d %d\n", state->axes[0], state->axes[1], state->axes[2]);
      std::fflush(stdout);
    }
    return;
  }
  logEvents(handler, events);
}

// The handler number selects what is looked at: 1 takes two buttons, the x and y axes and the hat,
// 2 the lever on the fourth axis, and any other number the pedals on y and z. The previous
// readings live in the shared state, so the comparison carries over from call to call.
void VertMan::logEvents(int handler, const std::vector<osg::ref_ptr<cluster::DeviceEvent>>& events) {
  HelicopterState& s = helicopterState();
  for (const osg::ref_ptr<cluster::DeviceEvent>& e : events) {
    const int x = e->axes[0], y = e->axes[1], z = e->axes[2], u = e->axes[3];
    if (handler == 1) {
      if (e->type == cluster::DeviceEvent::Pressed && e->button == 1) TukSysClass::tukBox0("01 Button G25 pressed...");
      if (e->type == cluster::DeviceEvent::Pressed && e->button == 2) TukSysClass::tukBox0("02 Button G25 pressed...");
      if (e->type == cluster::DeviceEvent::Axes) {
        if (heli::axisMoved(x, s.lastStickX)) {
          std::printf("X %8ld prev=%8ld (side naklon)\n", long(x), long(s.lastStickX));
          s.lastStickX = x;
        }
        if (heli::axisMoved(y, s.lastStickY)) {
          std::printf("Y %8ld prev=%8ld (main naklon)\n", long(y), long(s.lastStickY));
          s.lastStickY = y;
        }
      }
      if (e->type == cluster::DeviceEvent::Hat) std::printf("POV %d\n", e->hat);
    } else if (handler == 2) {
      if (e->type == cluster::DeviceEvent::Axes && heli::axisMoved(u, s.lastLever)) {
        std::printf("---2---> U %d (gaz)\n", u);
        s.lastLever = u;
      }
    } else if (e->type == cluster::DeviceEvent::Axes) {
      // The pedals' first reading is taken as released, whatever it says.
      if (s.lastRightPedal < -100) {
        // With 65535 remembered, a next reading of 65000 differs by 535 and is passed over, while
        // 64000 differs by 1535 and is printed.
        s.lastRightPedal = 65535;
      } else if (std::abs(y - s.lastRightPedal) > 1000) {
        std::printf("###> Y %d (right pedal)\n", y);
        s.lastRightPedal = y;
      }
      if (s.lastLeftPedal < -100) {
        s.lastLeftPedal = 65535;
      } else if (std::abs(z - s.lastLeftPedal) > 1000) {
        std::printf("###> Z %d (left  pedal)\n", z);
        s.lastLeftPedal = z;
      }
    }
    // After the loop this is the last event of the batch; an empty batch leaves the earlier one in
    // place.
    _lastDeviceEvent = e;
  }
  std::fflush(stdout);
}
