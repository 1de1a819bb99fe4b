// The orbit camera shared by the trackball and its fixed twin.
#include <manipulators/OrbitCamera.h>

#include "trackball/OrbitMath.h"

using osgGA::GUIEventAdapter;

namespace kvo01man {

// osg::Object and osg::Callback are initialised here by name because the most derived class
// constructs virtual bases; what Base passes to them is ignored. The pose, the event pair and the
// thrown flag are copied together, so the copy starts in the same state of movement as the
// original.
template <class Base>
OrbitCamera<Base>::OrbitCamera(const OrbitCamera& other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY),
      osg::Callback(other, osg::CopyOp::SHALLOW_COPY),
      Base(other, osg::CopyOp::SHALLOW_COPY),
      previousEvent(other.previousEvent),
      currentEvent(other.currentEvent),
      node(other.node),
      modelScale(other.modelScale),
      minimumZoomScale(other.minimumZoomScale),
      thrown(other.thrown),
      center(other.center),
      rotation(other.rotation),
      distance(other.distance),
      trackballSize(other.trackballSize) {}

template <class Base>
OrbitCamera<Base>::~OrbitCamera() = default;

template <class Base>
void OrbitCamera<Base>::getUsage(osg::ApplicationUsage& usage) const {
  usage.addKeyboardMouseBinding("Trackball: Space", "Reset the viewing position to home");
  usage.addKeyboardMouseBinding("Trackball: +", "When in stereo, increase the fusion distance");
  usage.addKeyboardMouseBinding("Trackball: -", "When in stereo, reduce the fusion distance");
}

// A matrix holds no orbit distance, so the current one goes in unchanged and the centre is placed
// that far in front of the camera. Only center and rotation change; set distance first if it has
// to differ.
template <class Base>
void OrbitCamera<Base>::setByMatrix(const osg::Matrixd& matrix) {
  orbit::poseFromMatrix(matrix, distance, center, rotation);
}

template <class Base>
void OrbitCamera<Base>::setByInverseMatrix(const osg::Matrixd& matrix) {
  setByMatrix(osg::Matrixd::inverse(matrix));
}

template <class Base>
osg::Matrixd OrbitCamera<Base>::getMatrix() const {
  return orbit::cameraMatrix(center, rotation, distance);
}

template <class Base>
osg::Matrixd OrbitCamera<Base>::getInverseMatrix() const {
  return orbit::viewMatrix(center, rotation, distance);
}

template <class Base>
osgUtil::SceneView::FusionDistanceMode OrbitCamera<Base>::getFusionDistanceMode() const {
  return osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE;
}

// Stereo fusion follows the orbit: the eyes converge at the centre point, so zooming moves the
// fusion distance too.
template <class Base>
float OrbitCamera<Base>::getFusionDistanceValue() const {
  return static_cast<float>(distance);
}

// The node is stored before the home position is computed, since that computation asks the
// manipulator for its node. A null node leaves modelScale at its last value.
template <class Base>
void OrbitCamera<Base>::setNode(osg::Node* n) {
  node = n;
  if (node.valid()) modelScale = node->getBound().radius();
  if (this->getAutoComputeHomePosition()) this->computeHomePosition(nullptr, false);
}

template <class Base>
const osg::Node* OrbitCamera<Base>::getNode() const {
  return node.get();
}

template <class Base>
osg::Node* OrbitCamera<Base>::getNode() {
  return node.get();
}

template <class Base>
void OrbitCamera<Base>::storeTrackballSize(float size, const char* owner) {
  trackballSize = orbit::clampTrackballSize(size, owner);
}

// Ends the stream of continuous updates that a throw asked for, after one redraw for the new pose.
// The thrown flag is not touched here; the Space branch of handle() clears it before calling.
template <class Base>
void OrbitCamera<Base>::home(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  this->home(ea.getTime());
  aa.requestRedraw();
  aa.requestContinuousUpdate(false);
}

template <class Base>
void OrbitCamera<Base>::init(const GUIEventAdapter&, osgGA::GUIActionAdapter&) {
  flushMouseEventStack();
}

template <class Base>
void OrbitCamera<Base>::computePosition(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up) {
  orbit::poseFromLookAt(eye, centre, up, center, rotation, distance);
}

template <class Base>
bool OrbitCamera<Base>::isMouseMoving() const {
  return orbit::isMoving(previousEvent.get(), currentEvent.get());
}

// Only the two newest events are kept. The shift has to come first, or both members would hold the
// new event and no movement could be measured.
template <class Base>
void OrbitCamera<Base>::addMouseEvent(const GUIEventAdapter& ea) {
  previousEvent = currentEvent;
  currentEvent = &ea;
}

template <class Base>
void OrbitCamera<Base>::flushMouseEventStack() {
  previousEvent = nullptr;
  currentEvent = nullptr;
}

template <class Base>
float OrbitCamera<Base>::tb_project_to_sphere(float r, float x, float y) {
  return orbit::projectToSphere(r, x, y);
}

// Frame events go to frame() before the handled check, so the animation runs on even when another
// handler has claimed the event, and they are answered with false so that others see them too.
template <class Base>
bool OrbitCamera<Base>::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (ea.getEventType() == GUIEventAdapter::FRAME) {
    frame(aa);
    return false;
  }
  if (ea.getHandled()) return false;

  // Starts a gesture afresh from this event: after the flush and one add, previousEvent is null,
  // so isMouseMoving() answers false until another event arrives.
  auto pushLike = [&]() {
    flushMouseEventStack();
    addMouseEvent(ea);
    if (calcMovement()) aa.requestRedraw();
    aa.requestContinuousUpdate(false);
    thrown = false;
    return true;
  };

  switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
      return pushLike();
    case GUIEventAdapter::RELEASE:
      // Only the release of the last button can throw. While another button is still down, the
      // release restarts the gesture as a push does.
      if (ea.getButtonMask() == 0) {
        // A mouse that rested before the release must not throw. With the last drag at 5.00 s, a
        // release at 5.03 s drops the pair and falls through to pushLike(), while one at 5.01 s
        // keeps it. The release itself is not added, so the speed comes from the last two stored
        // events.
        if (!currentEvent.valid() || ea.getTime() - currentEvent->getTime() > 0.02) flushMouseEventStack();
        if (isMouseMoving()) {
          if (calcMovement()) {
            aa.requestRedraw();
            // Continuous updates keep frames coming after the mouse has stopped sending events,
            // which a thrown camera needs to go on turning.
            aa.requestContinuousUpdate(true);
            thrown = true;
          }
          return true;
        }
      }
      return pushLike();
    case GUIEventAdapter::DRAG:
      addMouseEvent(ea);
      if (calcMovement()) aa.requestRedraw();
      aa.requestContinuousUpdate(false);
      thrown = false;
      return true;
    case GUIEventAdapter::KEYDOWN:
      if (ea.getKey() == GUIEventAdapter::KEY_Space) {
        // The old gesture and any throw are dropped before going home, so that neither carries on
        // from the new pose.
        flushMouseEventStack();
        thrown = false;
        home(ea, aa);
        return true;
      }
      return handleKey(ea, aa);
    default:
      return false;
  }
}

// The member bodies are visible only in this source file, so every base in use needs its
// instantiation here; another base would fail to link.
template class OrbitCamera<osgGA::OrbitManipulator>;
template class OrbitCamera<osgGA::CameraManipulator>;

}  // namespace kvo01man
