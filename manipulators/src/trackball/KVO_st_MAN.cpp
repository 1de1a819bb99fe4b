// The fixed screen-test camera: the trackball's pose without its movement.
#include <kvo01man/KVO_st_MAN.h>

#include "TukSysClass.h"
#include "trackball/OrbitMath.h"

using osgGA::GUIEventAdapter;

KVO_st_MAN::KVO_st_MAN() : modelScale(static_cast<double>(0.01f)), minimumZoomScale(static_cast<double>(0.05f)) {}

KVO_st_MAN::KVO_st_MAN(const KVO_st_MAN& other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY),
      osg::Callback(other, osg::CopyOp::SHALLOW_COPY),
      osgGA::CameraManipulator(other, osg::CopyOp::SHALLOW_COPY),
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

KVO_st_MAN::~KVO_st_MAN() = default;

void KVO_st_MAN::getUsage(osg::ApplicationUsage& usage) const {
  usage.addKeyboardMouseBinding("Trackball: Space", "Reset the viewing position to home");
  usage.addKeyboardMouseBinding("Trackball: +", "When in stereo, increase the fusion distance");
  usage.addKeyboardMouseBinding("Trackball: -", "When in stereo, reduce the fusion distance");
}

void KVO_st_MAN::setByMatrix(const osg::Matrixd& matrix) {
  kvo01man::orbit::poseFromMatrix(matrix, distance, center, rotation);
}

void KVO_st_MAN::setByInverseMatrix(const osg::Matrixd& matrix) { setByMatrix(osg::Matrixd::inverse(matrix)); }

osg::Matrixd KVO_st_MAN::getMatrix() const { return kvo01man::orbit::cameraMatrix(center, rotation, distance); }

osg::Matrixd KVO_st_MAN::getInverseMatrix() const {
  return kvo01man::orbit::viewMatrix(center, rotation, distance);
}

osgUtil::SceneView::FusionDistanceMode KVO_st_MAN::getFusionDistanceMode() const {
  return osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE;
}

float KVO_st_MAN::getFusionDistanceValue() const { return static_cast<float>(distance); }

void KVO_st_MAN::setNode(osg::Node* n) {
  node = n;
  if (node.valid()) modelScale = node->getBound().radius();
  if (getAutoComputeHomePosition()) computeHomePosition(nullptr, false);
}

const osg::Node* KVO_st_MAN::getNode() const { return node.get(); }

osg::Node* KVO_st_MAN::getNode() { return node.get(); }

void KVO_st_MAN::setTrackballSize(float size) {
  trackballSize = kvo01man::orbit::clampTrackballSize(size, "KVO_st_MAN::setTrackballSize(float)");
}

void KVO_st_MAN::home(double) {
  computePosition(osg::Vec3f(0.0f, 0.0f, 2093.0f), osg::Vec3f(0.0f, 0.0f, 0.0f), osg::Vec3f(0.0f, 1.0f, 0.0f));
  thrown = false;
}

void KVO_st_MAN::home(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  home(ea.getTime());
  aa.requestRedraw();
  aa.requestContinuousUpdate(false);
}

void KVO_st_MAN::init(const GUIEventAdapter&, osgGA::GUIActionAdapter&) { flushMouseEventStack(); }

void KVO_st_MAN::computePosition(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up) {
  kvo01man::orbit::poseFromLookAt(eye, centre, up, center, rotation, distance);
}

bool KVO_st_MAN::isMouseMoving() const {
  return kvo01man::orbit::isMoving(previousEvent.get(), currentEvent.get());
}

void KVO_st_MAN::addMouseEvent(const GUIEventAdapter& ea) {
  previousEvent = currentEvent;
  currentEvent = &ea;
}

void KVO_st_MAN::flushMouseEventStack() {
  previousEvent = nullptr;
  currentEvent = nullptr;
}

float KVO_st_MAN::tb_project_to_sphere(float r, float x, float y) {
  return kvo01man::orbit::projectToSphere(r, x, y);
}

bool KVO_st_MAN::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (ea.getEventType() == GUIEventAdapter::FRAME || ea.getHandled()) return false;

  auto pushLike = [&]() {
    flushMouseEventStack();
    addMouseEvent(ea);
    aa.requestContinuousUpdate(false);
    thrown = false;
    return true;
  };

  switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
      return pushLike();
    case GUIEventAdapter::RELEASE:
      if (ea.getButtonMask() == 0) {
        if (!currentEvent.valid() || ea.getTime() - currentEvent->getTime() > 0.02) flushMouseEventStack();
        if (isMouseMoving()) return true;
      }
      return pushLike();
    case GUIEventAdapter::DRAG:
      addMouseEvent(ea);
      aa.requestContinuousUpdate(false);
      thrown = false;
      return true;
    case GUIEventAdapter::KEYDOWN:
      if (ea.getKey() == GUIEventAdapter::KEY_F1) {
        TukSysClass::tukBox0("Это сетка для тестирования экрана.\n\nДля выхода из программы нажмите <Esc>.");
        return true;
      }
      if (ea.getKey() == GUIEventAdapter::KEY_Space) {
        flushMouseEventStack();
        thrown = false;
        home(ea, aa);
        return true;
      }
      return false;
    default:
      return false;
  }
}
