// The view from above.
#include <manipulators/KVO_up_MAN.h>

#include <osg/Switch>
#include <osgViewer/View>

#include <cmath>

#include <hud/VornHUD.h>
#include <vorncar/VornCarManager.h>

namespace {

// Steers an orthographic camera that looks straight down, panned by keys or held over the user
// car. Key events mostly set flags; calcMovement turns those flags and the time between the two
// latest events into a change of eye and orthoHalfSize, then sets the projection. The press, frame
// and release handlers also drive the zoom rectangle, whose result is applied at the release. The
// HUD exists only once setNode has hung it in the scene, so the event code tests hud before it
// uses the rectangle or the help.
const char* const kHelpNames[] = {"help1", "help2", "help3", "help4", "help5", "help6", "help7", "help8"};
// Entry i belongs to kHelpNames[i], and toggleHelp walks both arrays with a fixed count of 8, so
// they must grow together with that loop.
const char* const kHelpTexts[] = {
    "F5    - ON/OFF edit mode",           "home  - return to home position",
    "z     - ON/OFF zoomWindow mode",     "p     - return to previous position",
    "g     - ON/OFF grid",                "a     - switch snap mode",
    "k     - begin typing coordinates",   "enter - end typing coordinates",
};

// Makes child the only enabled child of its parent switch.
void showAlone(osg::Node* child) {
  // init passes a null child while no HUD is attached, and getParent(0) needs at least one parent.
  if (!child || child->getNumParents() == 0) return;
  if (auto* sw = dynamic_cast<osg::Switch*>(child->getParent(0))) sw->setSingleChildOn(sw->getChildIndex(child));
}

}  // namespace

namespace {

TopDownView::Policy upPolicy() {
  TopDownView::Policy p;
  // computeHomePosition does nothing until a camera is known, because its extents are read from
  // that camera.
  p.homeNeedsCamera = true;
  // Without an orthographic projection on the camera the home extents stay unset; the scene's
  // radius is not used in its place.
  p.homeOverScene = false;
  return p;
}

}  // namespace

KVO_up_MAN::KVO_up_MAN()
    : TopDownView(upPolicy()),
      panNorth(false),
      panSouth(false),
      panEast(false),
      panWest(false),
      zoomIn(false),
      zoomOut(false),
      zoomWindowMode(false),
      helpShown(false),
      zoomLevel(0) {}

KVO_up_MAN::KVO_up_MAN(const KVO_up_MAN& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), TopDownView(other, op),
      panNorth(other.panNorth),
      panSouth(other.panSouth),
      panEast(other.panEast),
      panWest(other.panWest),
      zoomIn(other.zoomIn),
      zoomOut(other.zoomOut),
      zoomWindowMode(other.zoomWindowMode),
      helpShown(other.helpShown),
      zoomLevel(other.zoomLevel) {}

KVO_up_MAN::~KVO_up_MAN() = default;

void KVO_up_MAN::setNode(osg::Node* n) {
  node = n;
  if (node.valid()) modelScale = node->getBound().radius();
  // A HUD is attached only once; if attachHud failed, hud is still empty and the next setNode
  // tries again. attachHud dereferences node, so a null node has to leave here.
  if (hud.valid() || !node.valid()) return;
  attachHud("UPMAN: Not vornHUD");
}

void KVO_up_MAN::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
  showAlone(hud.get());
  // The camera must be taken first, since computeHomePosition refuses to work without one under
  // this policy.
  takeCamera(aa);
  // Two zero extents mark a home position that has not been computed yet; later calls, such as
  // those after a resize, keep the current eye.
  if (homeHalfSize.x() == 0.f && homeHalfSize.y() == 0.f) {
    computeHomePosition();
    // A view that was never sent home starts over the scene's centre.
    if (homeHalfSize.x() != 0.f || homeHalfSize.y() != 0.f) eye = _homeEye;
    setOrthoScreenSize(orthoHalfSize);
  }
  // The target lies on the ground right below the eye and +y is up, so north points to the top of
  // the screen and +x to the right. The eye's height must not be 0, or there is no view direction.
  computePosition(eye, osg::Vec3d(eye.x(), eye.y(), 0.0), osg::Vec3d(0.0, 1.0, 0.0));
  aa.requestContinuousUpdate(false);
  flushMouseEventStack();
}

void KVO_up_MAN::switchZoomLevel(int level) {
  // The level is stored before the checks below, so calcMovement follows the car even when the
  // extents could not be changed.
  zoomLevel = level;
  if (!VornCarManager::instance()->isInit()) return;
  const osg::Viewport* vp = camera.valid() ? camera->getViewport() : nullptr;
  // The height follows the window's aspect; a window without width has
  // none, and the extents stay.
  if (!vp || vp->width() <= 0.0) return;
  // Level 0 gives a half width of 1000, level 1 gives 300 and level 2 gives 100. In an 800 by 600
  // viewport level 1 yields 300 by 225.
  orthoHalfSize.x() = level == 1 ? 300.f : level == 2 ? 100.f : 1000.f;
  orthoHalfSize.y() = static_cast<float>(orthoHalfSize.x() * vp->height() / vp->width());
  if (orthoHalfSize.y() < kMinHalfExtent) orthoHalfSize.y() = kMinHalfExtent;
  setOrthoScreenSize(orthoHalfSize);
}

bool KVO_up_MAN::calcMovement() {
  // After a flush the first event has no predecessor, so there is no time step and nothing moves
  // until the second one.
  if (!previousEvent.valid() || !latestEvent.valid()) return false;
  const double dt = latestEvent->getTime() - previousEvent->getTime();

  // While a level other than 0 is set the eye sticks to the car and the pan flags have no effect;
  // the zoom flags below still work.
  if (zoomLevel != 0) {
    const VornCarEntity* car = VornCarManager::instance()->getUserCar();
    if (car && car->getPhysics()) {
      const osg::Vec3f p = car->getPhysics()->getPosition();
      // Only x and y follow the car; the eye keeps its own height.
      eye.set(p.x(), p.y(), static_cast<float>(eye.z()));
    }
  } else if (panNorth || panSouth || panEast || panWest) {
    // The pan speed grows with the visible width: 0.3 half widths per second. With a half width of
    // 1000 and dt of 0.02 the step is 6 units. Opposite keys cancel out.
    const float b = static_cast<float>(dt * 0.3 * orthoHalfSize.x());
    float x = static_cast<float>(eye.x()), y = static_cast<float>(eye.y());
    if (panEast) x += b;
    if (panWest) x -= b;
    if (panNorth) y += b;
    if (panSouth) y -= b;
    eye.x() = x;
    eye.y() = y;
  }

  const float a = static_cast<float>(100.0 * dt);
  if (zoomIn) {
    // The half width changes by 100 units per second and the height by three quarters of that: a
    // dt of 0.02 takes off 2 and 1.5. If both zoom keys are held, zooming in wins.
    orthoHalfSize.x() -= a;
    orthoHalfSize.y() -= 0.75f * a;
    // Zooming in stops short of an empty projection.
    if (orthoHalfSize.x() < kMinHalfExtent) orthoHalfSize.x() = kMinHalfExtent;
    if (orthoHalfSize.y() < kMinHalfExtent) orthoHalfSize.y() = kMinHalfExtent;
  } else if (zoomOut) {
    orthoHalfSize.x() += a;
    orthoHalfSize.y() += 0.75f * a;
  }
  setOrthoScreenSize(orthoHalfSize);
  return true;
}

void KVO_up_MAN::zoomToWindow(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  const osg::Vec2f start = hud->getStartRect();
  // A click without a drag spans no area, so it leaves the view alone and just ends the mode. The
  // caller must have checked hud.
  if (start != osg::Vec2f(ea.getX(), ea.getY())) {
    auto* view = dynamic_cast<osgViewer::View*>(&aa);
    double x0, y0, x1, y1;
    // Both corners are converted before anything changes, because getWorldCoord depends on the
    // current projection and eye.
    if (getWorldCoord(start.x(), start.y(), x0, y0, view) && getWorldCoord(ea.getX(), ea.getY(), x1, y1, view)) {
      prevCentre = viewCentre;
      prevHalfSize.x() = orthoHalfSize.x();
      prevHalfSize.y() = orthoHalfSize.y();
      const double dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
      const double k = static_cast<double>(orthoHalfSize.x()) / orthoHalfSize.y();
      // The side that needs more room decides, so the whole rectangle fits and the aspect k is
      // kept. From 1000 by 750 (k = 4/3), a rectangle 200 wide and 300 high gives 400 > 200, hence
      // a half height of 150 and a half width of 200.
      if (k * dy > dx) {
        orthoHalfSize.y() = static_cast<float>(dy / 2);
        orthoHalfSize.x() = static_cast<float>(k * orthoHalfSize.y());
      } else {
        orthoHalfSize.x() = static_cast<float>(dx / 2);
        orthoHalfSize.y() = static_cast<float>(orthoHalfSize.x() / k);
      }
      // A band of a few pixels must not leave an empty projection.
      if (orthoHalfSize.x() < kMinHalfExtent) orthoHalfSize.x() = kMinHalfExtent;
      if (orthoHalfSize.y() < kMinHalfExtent) orthoHalfSize.y() = kMinHalfExtent;
      setOrthoScreenSize(orthoHalfSize);
      eye.x() = (x0 + x1) / 2;
      eye.y() = (y0 + y1) / 2;
      viewCentre = eye;
    }
  }
  zoomWindowMode = false;
  hud->resetRectangle();
}

void KVO_up_MAN::toggleHelp() {
  if (!helpShown) {
    helpShown = true;
    for (int i = 0; i < 8; ++i)
      hud->addText(kHelpNames[i], 100.0, 668.0 - 50.0 * i, kHelpTexts[i], osg::Vec4f(0, 1, 0, 1), 32.0);
  } else {
    helpShown = false;
    for (const char* name : kHelpNames) hud->clearText(name);
  }
}

// Serves both key events: down is true on a press and false on a release. The result tells whether
// the key was one of these, so other keys stay unhandled.
bool KVO_up_MAN::setPanKey(int key, bool down) {
  using K = osgGA::GUIEventAdapter::KeySymbol;
  switch (key) {
    case K::KEY_Up:
    case K::KEY_KP_Up:
      panNorth = down;
      return true;
    case K::KEY_Down:
    case K::KEY_KP_Down:
      panSouth = down;
      return true;
    case K::KEY_Left:
    case K::KEY_KP_Left:
      panWest = down;
      return true;
    case K::KEY_Right:
    case K::KEY_KP_Right:
      panEast = down;
      return true;
    case K::KEY_Page_Up:
    case K::KEY_KP_Page_Up:
      zoomIn = down;
      return true;
    case K::KEY_Page_Down:
    case K::KEY_KP_Page_Down:
      zoomOut = down;
      return true;
    default:
      return false;
  }
}

bool KVO_up_MAN::frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  // The free corner follows the pointer on each frame while the mode is on.
  if (zoomWindowMode && hud.valid()) hud->setEndRect(ea.getX(), ea.getY());
  frameStep(ea, aa);
  return false;
}

bool KVO_up_MAN::pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (zoomWindowMode && hud.valid()) {
    if (camera.valid() && camera->getGraphicsContext() && camera->getGraphicsContext()->getTraits()) {
      const osg::GraphicsContext::Traits* t = camera->getGraphicsContext()->getTraits();
      hud->setWindowSize(t->width, t->height);
    }
    hud->setStartRect(ea.getX(), ea.getY());
  }
  return mouseStep(ea, aa);
}

bool KVO_up_MAN::releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  // The zoom is applied first so that the movement step inside mouseStep starts from the new
  // extents.
  if (zoomWindowMode && hud.valid()) zoomToWindow(ea, aa);
  return mouseStep(ea, aa);
}

bool KVO_up_MAN::keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using E = osgGA::GUIEventAdapter;
  const int key = ea.getKey();
  switch (key) {
    case E::KEY_F1:
      if (hud.valid()) toggleHelp();
      return true;
    // These keys have no action here but are reported as handled.
    case E::KEY_F2:
    case E::KEY_F3:
    case E::KEY_F4:
    case E::KEY_F5:
    case E::KEY_F9:
    case E::KEY_F10:
    case E::KEY_F11:
    case E::KEY_F12:
      return true;
    case E::KEY_Home:
      flushMouseEventStack();
      home(ea, aa);
      return true;
    case 'p':
      // Before the first jump there is no view to go back to.
      if (prevHalfSize.x() <= 0.f || prevHalfSize.y() <= 0.f) return true;
      // The saved view is not exchanged with the current one, so pressing 'p' again leads to the
      // same place.
      eye = osg::Vec3d(prevCentre);
      viewCentre = prevCentre;
      orthoHalfSize = prevHalfSize;
      setOrthoScreenSize(orthoHalfSize);
      return true;
    case 'z':
      // A second 'z' before the release cancels the mode and clears the rectangle without touching
      // the view.
      if (zoomWindowMode) {
        zoomWindowMode = false;
        if (hud.valid()) hud->resetRectangle();
      } else {
        zoomWindowMode = true;
      }
      return true;
    case 'g':
      switchZoomLevel((zoomLevel + 1) % 3);
      return true;
    case 'a':
    case ',':
    case '.':
    case E::KEY_BackSpace:
    case 'i':
    case 'k':
    case E::KEY_Return:
      return true;
    default:
      return setPanKey(key, true);
  }
}

bool KVO_up_MAN::keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  return setPanKey(ea.getKey(), false);
}
