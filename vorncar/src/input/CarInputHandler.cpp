/*
 * Turns keys into movements of the driver's eye, changes of the headlights and traffic, and
 * returns of the user car to a home position. Movement keys just store a direction of 1, -1 or 0;
 * calculateParams() applies it on each frame event by the time passed and then limits the eye. The
 * look-aside keys act at once on the car's shell. While navigatorKeys is set by Tab, the page keys
 * and replacing by Insert or by request are switched off. A true result marks the key as used.
 */
#include <vorncar/CarInputHandler.h>

#include <params/Kvo2ParmClass.h>
#include <roadnet/MarkerStore.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <osg/Timer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

using osgGA::GUIEventAdapter;

namespace {

bool truckCabin() {
  Kvo2ParmClass parm;
  return parm.isVodez();
}

// Null without a user car, and possibly with one that has no shell, so callers test the result.
VornCarShell* userShell() {
  VornCarEntity* car = VornCarManager::instance()->getUserCar();
  return car ? car->getShell() : nullptr;
}

// The inside position is an offset from the driver's seat, so zero puts the eye back at the seat,
// looking ahead.
void resetEye(VornCarShell* shell) {
  shell->setInsideCarPosition(osg::Vec3f(0.f, 0.f, 0.f));
  shell->setInsideCarZRotationAngle(0.0);
  shell->setDriverInHomePosition(true);
}

void lookAside(VornCarShell* shell, double angle) {
  shell->setInsideCarZRotationAngle(angle);
  shell->setDriverInHomePosition(false);
}

// A car folder's name is one plain component.
bool plainCarName(const std::string& name) {
  // saveParams() builds a path from the name, so it must not contain anything that leads to
  // another folder. Two dots are refused anywhere, even in a name such as "a..b".
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

}  // namespace

CarInputHandler::CarInputHandler() = default;

bool CarInputHandler::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  switch (ea.getEventType()) {
    case GUIEventAdapter::KEYDOWN:
      return keyDown(ea);
    case GUIEventAdapter::KEYUP:
      return keyUp(ea.getKey());
    case GUIEventAdapter::FRAME: {
      const double now = osg::Timer::instance()->time_s();
      const double dt = now - lastFrameTime;
      lastFrameTime = now;
      // Runs with no key held too, so an eye moved by other means, such as F9, is brought within
      // its limits on the next frame.
      calculateParams(dt);
      VornCarManager* manager = VornCarManager::instance();
      // Only the truck raises the request, so it needs no truck test here.
      if (manager->isReplaceRequested()) {
        // With the navigator holding the keys the request is dropped, not postponed: the flag is
        // cleared below in both cases.
        if (!navigatorKeys) replaceAtHome(manager->getPositionNum());
        manager->setReplaceRequested(false);
      }
      return false;
    }
    default:
      return false;
  }
}

bool CarInputHandler::keyDown(const GUIEventAdapter& ea) {
  GlobalCarSimState* global = GlobalCarSimState::instance();
  const bool drive = global->isDriveModeEnabled();
  const int key = ea.getKey();
  VornCarShell* shell = userShell();

  switch (key) {
    case GUIEventAdapter::KEY_F4:
      if (drive && !truckCabin() && shell) {
        // The threshold lies just under the angle that is set, which makes the key a toggle: from
        // 0 it goes to 0.809, and the next press finds 0.8 passed and resets the eye.
        if (shell->getInsideCarZRotationAngle() < 0.8)
          lookAside(shell, 0.809);
        else
          resetEye(shell);
      }
      return true;
    case GUIEventAdapter::KEY_F5:
      if (drive && !truckCabin() && shell) {
        // The same toggle to the other side. After F9 the angle is -2.63, already past -1.1, so
        // this key then resets the eye.
        if (shell->getInsideCarZRotationAngle() > -1.1)
          lookAside(shell, -1.21317);
        else
          resetEye(shell);
      }
      return true;
    case GUIEventAdapter::KEY_F9:
      if (drive && !truckCabin() && shell) {
        // From the F5 view at -1.21317 this key turns further to -2.63 instead of resetting. The
        // eye also shifts by 0.1 sideways, which the next frame may cut back to the limit.
        if (shell->getInsideCarZRotationAngle() > -2.5) {
          osg::Vec3f eye = shell->getInsideCarPosition();
          eye.y() -= 0.1f;
          shell->setInsideCarPosition(eye);
          lookAside(shell, -2.63);
        } else {
          resetEye(shell);
        }
      }
      return true;
    case GUIEventAdapter::KEY_F7: {
      VornCarEntity* car = VornCarManager::instance()->getUserCar();
      if (drive && car && car->getState()) {
        // Steps through off, dipped, full and back to off; any mode other than 0 or 1 leads to
        // off.
        const int mode = car->getState()->getHeadlight();
        VornCarManager::instance()->setUserLight(mode == 0   ? VornCarState::HEADLIGHT_DIPPED
                                                 : mode == 1 ? VornCarState::HEADLIGHT_FULL
                                                             : VornCarState::HEADLIGHT_OFF);
      }
      return true;
    }
    case 'i':
      global->setPauseTraffic(!global->isPauseTraffic());
      return true;
    case GUIEventAdapter::KEY_Page_Up:
    case GUIEventAdapter::KEY_Page_Down:
      if (!navigatorKeys && !truckCabin()) heightKey = key == GUIEventAdapter::KEY_Page_Up ? 1 : -1;
      return true;
    case '[':
    case ']':
      if (drive && !truckCabin()) sidewaysKey = key == '[' ? 1 : -1;
      return true;
    case ':':
    case '"':
      if (drive && !truckCabin()) headTurnKey = key == ':' ? 1 : -1;
      return true;
    case ';':
      if (drive && !truckCabin()) {
        // With Alt the key saves the eye position and leaves depthKey alone, so saving does not
        // start a movement.
        if (ea.getModKeyMask() & GUIEventAdapter::MODKEY_ALT)
          saveParams();
        else
          depthKey = 1;
      }
      return true;
    case '\'':
      if (drive && !truckCabin()) depthKey = -1;
      return true;
    case 'U':
      global->setShowPerakTimer(!global->getShowPerakTimer());
      return true;
    case GUIEventAdapter::KEY_Tab:
      if (global->isNavigatorEnabled()) navigatorKeys = !navigatorKeys;
      // Tab is reported as unused even when it switches the mode, so other handlers can still
      // respond to it.
      return false;
    default:
      return false;
  }
}

bool CarInputHandler::keyUp(int key) {
  GlobalCarSimState* global = GlobalCarSimState::instance();
  const bool drive = global->isDriveModeEnabled();
  VornCarManager* manager = VornCarManager::instance();

  switch (key) {
    case GUIEventAdapter::KEY_Page_Up:
    case GUIEventAdapter::KEY_Page_Down:
      if (drive && !navigatorKeys && !truckCabin()) {
        heightKey = 0;
        return true;
      }
      return false;
    case '[':
    case ']':
      // The release clears the direction without asking for drive mode, so a movement cannot stick
      // if the mode changed while the key was down. The turn and depth keys do the same.
      sidewaysKey = 0;
      return true;
    case ':':
    case '"':
      headTurnKey = 0;
      return true;
    case ';':
    case '\'':
      depthKey = 0;
      return true;
    case 'P':
      if (!global->getMotionStarted()) {
        // Moves on to the next home position and wraps: with 3 positions, index 2 leads to 3,
        // which is out of range, so 0 is taken. Once the car has set off, the key has no effect.
        const unsigned next = manager->getPositionNum() + 1;
        replaceAtHome(next < manager->getNumHomePositions() ? next : 0);
      }
      return true;
    case GUIEventAdapter::KEY_Insert:
      if (!drive) return false;
      if (!navigatorKeys) replaceAtHome(manager->getPositionNum());
      return true;
    case GUIEventAdapter::KEY_Home:
      return !navigatorKeys;
    case '@':
    case '#':
    case GUIEventAdapter::KEY_BackSpace:
      return true;
    case ' ':
      // The eye is reset, but the key is left for other handlers.
      if (VornCarShell* shell = userShell()) resetEye(shell);
      return false;
    default:
      return false;
  }
}

// Temporary markers belong to the run being left, so they are cleared before the car is set down
// again.
void CarInputHandler::replaceAtHome(unsigned index) {
  MarkerStore::instance()->clearTempMarkers();
  VornCarManager::instance()->reInit(index);
}

void CarInputHandler::calculateParams(double dt) {
  VornCarEntity* car = VornCarManager::instance()->getUserCar();
  VornCarShell* shell = car ? car->getShell() : nullptr;
  VornCarModel* model = car ? car->getPhysics() : nullptr;
  if (!shell || !model) return;

  // The eye moves by a hundredth of the car's length per second, whatever the frame rate: a length
  // of 4.5 and a dt of 0.02 give 0.0009.
  const double step = model->getLength() * dt * 0.01;
  const double width = model->getWidth();
  const osg::Quat rotZ = shell->getInsideCarZRotation();
  osg::Vec3d eye = shell->getInsideCarPosition();

  if (heightKey != 0) eye.z() += heightKey * step;
  // Depth and sideways steps are turned by the head's angle, so forward means where the driver
  // looks. Height stays vertical.
  if (depthKey != 0) eye += rotZ * osg::Vec3d(step, 0.0, 0.0) * depthKey;
  if (sidewaysKey != 0) eye += rotZ * osg::Vec3d(0.0, step, 0.0) * sidewaysKey;
  if (headTurnKey != 0)
    shell->setInsideCarZRotationAngle(shell->getInsideCarZRotationAngle() + headTurnKey * 0.2 * dt);
  if (heightKey != 0 || depthKey != 0 || sidewaysKey != 0 || headTurnKey != 0) shell->setDriverInHomePosition(false);

  // The eye stays in the driver's seat: a little down or up, a little to
  // the front or rear, and away from the car's sides.
  eye.z() = std::min(0.04, std::max(-0.1, eye.z()));
  if (std::fabs(eye.x()) > 0.1) eye.x() = eye.x() > 0.0 ? 0.1 : -0.1;
  const double seatY = shell->getDriverPosition().y();
  // The side limit counts from the car's centre, so the seat's own offset is added first and taken
  // off again. With a width of 1.8 the limit is 0.63; a seat at 0.4 and an eye at 0.3 make 0.7, so
  // the eye is set to 0.23.
  const double fromCentre = seatY + eye.y();
  if (std::fabs(fromCentre) > 0.35 * width) eye.y() = (fromCentre > 0.0 ? 0.35 : -0.35) * width - seatY;
  shell->setInsideCarPosition(osg::Vec3f(eye));
}

// Writes the current eye position to the car's own folder under usercars. The result is false if
// there is no shell or model, the name is refused or the writing fails; the last two are also
// reported.
bool CarInputHandler::saveParams() {
  VornCarEntity* car = VornCarManager::instance()->getUserCar();
  VornCarShell* shell = car ? car->getShell() : nullptr;
  VornCarModel* model = car ? car->getPhysics() : nullptr;
  if (!shell || !model) return false;

  const std::string& name = model->getModelName();
  if (!plainCarName(name)) {
    std::cerr << "The car name \"" << name << "\" is not a plain folder name; the eye position is not saved"
              << std::endl;
    return false;
  }
  // Seat plus offset, so the file holds a full position in the car, not a shift from the seat.
  const osg::Vec3f seat = shell->getDriverPosition() + shell->getInsideCarPosition();
  char line[128];
  std::snprintf(line, sizeof line, "%f %f %f\n", seat.x(), seat.y(), seat.z());
  const std::string path = kvo::nativePath("vornData/vornCarData/usercars/" + name + "/override.txt");
  if (!kvo::writeFileAtomic(path, line)) {
    std::cerr << "Cannot write " << path << "; the eye position is not saved" << std::endl;
    return false;
  }
  return true;
}
