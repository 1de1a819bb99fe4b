// The base of the views from above.
#include <manipulators/TopDownView.h>

#include <osg/Switch>
#include <osgViewer/View>

#include <iostream>

#include <hud/VornHUD.h>
#include <vorncar/TukFindNode.h>

// Supplies what the views from above share: the camera, the HUD, the home position and the
// dispatch of events. handle sends each event type to its own method, whose default feeds the
// movement step or, for keys, declines. A Policy fixed at construction selects how the camera is
// taken and where the home extents come from. The half sizes are the state that ties it together,
// and setOrthoScreenSize carries them to the camera.
TopDownView::TopDownView(const Policy& p) : policy(p) {}

TopDownView::TopDownView(const TopDownView& o, const osg::CopyOp& op)
    : osg::Object(o, op), osg::Callback(o, op), PlaneViewCore(o, op),
      policy(o.policy),
      camera(o.camera),
      hud(o.hud),
      orthoHalfSize(o.orthoHalfSize), homeHalfSize(o.homeHalfSize), prevHalfSize(o.prevHalfSize),
      viewCentre(o.viewCentre), prevCentre(o.prevCentre) {}

TopDownView::~TopDownView() = default;

void TopDownView::takeCamera(osgGA::GUIActionAdapter& aa) {
  // The first camera is kept unless the policy asks for it to be taken anew each time.
  if (camera.valid() && !policy.retakeCamera) return;
  if (auto* view = dynamic_cast<osgViewer::View*>(&aa)) camera = view->getCamera();
}

bool TopDownView::attachHud(const char* missingNote) {
  TukFindNode finder("huds");
  // node must be set; the callers have to check that.
  node->accept(finder);
  // The display hangs under the scene's "huds" switch; a node of that name
  // that is no switch cannot carry it.
  auto* huds = finder.found.empty() ? nullptr : dynamic_cast<osg::Switch*>(finder.found.front().get());
  if (!huds) {
    std::cout << missingNote << std::endl;
    return false;
  }
  hud = new VornHUD;
  // The editors' prompts name every key of their mode: none may run out of
  // the window, whatever its size.
  hud->setKeepTextsInside(true);
  huds->addChild(hud.get());
  // The new HUD becomes the only enabled child of the switch.
  huds->setSingleChildOn(huds->getChildIndex(hud.get()));
  return true;
}

osg::Group* TopDownView::findModelsChild(unsigned index) const {
  TukFindNode finder("models");
  node->accept(finder);
  auto* models = finder.found.empty() ? nullptr : dynamic_cast<osg::Switch*>(finder.found.front().get());
  // The index is checked before getChild, and asGroup gives null for a child that is no group. The
  // pointer is borrowed from the scene.
  osg::Group* child = models && models->getNumChildren() > index ? models->getChild(index)->asGroup() : nullptr;
  if (!child) std::cout << "ModelSwitch is not found" << std::endl;
  return child;
}

void TopDownView::computeHomePosition() {
  if (!node.valid() || (policy.homeNeedsCamera && !camera.valid())) return;
  const osg::Vec3d c = node->getBound().center();
  // The eye sits 100 units above the centre of the scene's bounding sphere, with +y up.
  setHomePosition(c + osg::Vec3d(0, 0, 100), c, osg::Vec3d(0, 1, 0), false);
  if (policy.homeSetsCentre) viewCentre = c + osg::Vec3d(0, 0, 100);
  if (!camera.valid()) return;
  double left, right, bottom, top, zNear, zFar;
  const bool ortho = camera->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar);
  if (policy.homeOverScene) {
    // Written as a negation so that a NaN also falls back to the scene's radius.
    if (!ortho || !(right > 0)) right = sceneRadius();
    if (!(right > 0)) return;
  } else if (!ortho) {
    return;
  }
  // Only the right edge is used, which assumes a projection symmetrical about the eye, and the
  // height follows at 4:3: 400 gives 400 by 300.
  homeHalfSize = orthoHalfSize = osg::Vec2f(static_cast<float>(right), static_cast<float>(right) * 0.75f);
  // Reached only when new extents were really stored; the early returns above skip it.
  homeExtentsTaken();
}

void TopDownView::home(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
  takeCamera(aa);
  if (getAutoComputeHomePosition()) computeHomePosition();
  // This sets eye, which viewCentre copies below, so it has to come first.
  computePosition(_homeEye, _homeCenter, _homeUp);
  aa.requestRedraw();
  aa.requestContinuousUpdate(false);
  flushMouseEventStack();
  // The old centre must be saved before the next line overwrites it.
  prevCentre = viewCentre;
  viewCentre = osg::Vec3f(eye);
  prevHalfSize = orthoHalfSize;
  orthoHalfSize = homeHalfSize;
  setOrthoScreenSize(orthoHalfSize);
}

void TopDownView::setOrthoScreenSize(const osg::Vec2f& s) {
  if (!camera.valid()) return;
  // The negated tests refuse NaN as well as zero and negative sizes.
  if (policy.refuseEmptyBox && (!(s.x() > 0.f) || !(s.y() > 0.f))) return;
  // The negative near plane keeps things up to 100 units above the eye visible. From the home eye
  // that covers 200 above the scene's centre to 900 below it.
  camera->setProjectionMatrixAsOrtho(-s.x(), s.x(), -s.y(), s.y(), -100.0, 1000.0);
}

bool TopDownView::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using E = osgGA::GUIEventAdapter;
  switch (ea.getEventType()) {
    case E::FRAME:
      return frameEvent(ea, aa);
    case E::RESIZE:
      return resizeEvent(ea, aa);
    default:
      break;
  }
  // Frame and resize events have been served by now, even if another handler took them; mouse and
  // key events marked as handled are left alone.
  if (ea.getHandled()) return false;
  switch (ea.getEventType()) {
    case E::PUSH:
      return pushEvent(ea, aa);
    case E::RELEASE:
      return releaseEvent(ea, aa);
    case E::DRAG:
      return dragEvent(ea, aa);
    case E::MOVE:
      return moveEvent(ea, aa);
    case E::KEYDOWN:
      return keyDownEvent(ea, aa);
    case E::KEYUP:
      return keyUpEvent(ea, aa);
    default:
      return false;
  }
}

bool TopDownView::frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  frameStep(ea, aa);
  // False leaves the frame event open to other handlers.
  return false;
}

bool TopDownView::resizeEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return restart(ea, aa);
}

bool TopDownView::pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return mouseStep(ea, aa);
}

bool TopDownView::releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return mouseStep(ea, aa);
}

bool TopDownView::dragEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return mouseStep(ea, aa);
}

bool TopDownView::moveEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return mouseStep(ea, aa);
}

bool TopDownView::keyDownEvent(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }

bool TopDownView::keyUpEvent(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
