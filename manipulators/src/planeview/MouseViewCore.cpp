// The event stack, scene and look-at pose of the free and plane views.
#include <manipulators/MouseViewCore.h>

// Keeps the two latest events and the scene node for views that derive their motion from them.
// frameStep and mouseStep push an event and then ask calcMovement, which a view such as KVO_up_MAN
// supplies, whether to redraw. restart runs the view's init instead.
MouseViewCore::MouseViewCore() : modelScale(static_cast<double>(0.01f)) {}

MouseViewCore::MouseViewCore(const MouseViewCore& other, const osg::CopyOp& op)
    : osg::Object(other, op),
      osg::Callback(other, op),
      osgGA::CameraManipulator(other, op),
      previousEvent(other.previousEvent),
      latestEvent(other.latestEvent),
      node(other.node),
      modelScale(other.modelScale) {}

MouseViewCore::~MouseViewCore() = default;

void MouseViewCore::addMouseEvent(const osgGA::GUIEventAdapter& event) {
  previousEvent = latestEvent;
  latestEvent = &event;
}

void MouseViewCore::flushMouseEventStack() {
  previousEvent = nullptr;
  latestEvent = nullptr;
}

void MouseViewCore::frameStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  addMouseEvent(ea);
  if (calcMovement()) aa.requestRedraw();
}

bool MouseViewCore::restart(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  init(ea, aa);
  aa.requestRedraw();
  return true;
}

bool MouseViewCore::mouseStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  addMouseEvent(ea);
  // Unlike frameStep, mouse input also asks for continuous updates, so that frames keep arriving
  // after the event.
  aa.requestContinuousUpdate(true);
  if (calcMovement()) aa.requestRedraw();
  return true;
}

void MouseViewCore::setByInverseMatrix(const osg::Matrixd& matrix) { setByMatrix(osg::Matrixd::inverse(matrix)); }

osg::Quat MouseViewCore::lookAtRotation(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up) {
  osg::Vec3d f = center - eye;
  f.normalize();  // a zero vector stays zero
  // up must not be parallel to the view direction, or this product is zero and there is no side
  // axis.
  osg::Vec3d s = f ^ up;
  s.normalize();
  osg::Vec3d u = s ^ f;
  u.normalize();
  const osg::Matrixd lookAt(s.x(), u.x(), -f.x(), 0.0,  //
                            s.y(), u.y(), -f.y(), 0.0,  //
                            s.z(), u.z(), -f.z(), 0.0,  //
                            0.0, 0.0, 0.0, 1.0);
  // The matrix turns world axes into view axes; a camera pose needs the opposite turn.
  return lookAt.getRotate().inverse();
}
