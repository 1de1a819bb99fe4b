// The trackball camera: orbit pose, mouse movement and the keys it owns.
#include <manipulators/KVO_tb_MAN.h>

#include <cmath>

#include <osg/Camera>
#include <osg/CullSettings>
#include <osgViewer/View>

#include <kvo1parm/Kvo1ParmClass.h>
#include "libparm/LibraryParm.h"
#include "poles/CrossingPoles.h"
#include "trackball/OrbitMath.h"
#include "trackball/TrackballModule.h"

using osgGA::GUIEventAdapter;

// Turns mouse steps into changes of the orbit pose held by OrbitCamera: rotation, center and
// distance. calcMovement compares the two stored events and picks turning, panning or zooming by
// the buttons, with trackball supplying axis and angle for a turn. While thrown is set, frame
// repeats that step and asks for a redraw. The constructor also loads the library's shared
// parameters.
KVO_tb_MAN::KVO_tb_MAN() : OrbitCamera(5) { kvo01man::libraryParm().KVOflagParm(); }

KVO_tb_MAN::KVO_tb_MAN(const KVO_tb_MAN& other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY),
      osg::Callback(other, osg::CopyOp::SHALLOW_COPY),
      OrbitCamera(other) {}

KVO_tb_MAN::~KVO_tb_MAN() = default;

void KVO_tb_MAN::setTrackballSize(float size) { storeTrackballSize(size, "KVO_tb_MAN::setTrackballSize(float)"); }

void KVO_tb_MAN::home(double) {
  // The base's home position is not used: the trackball always starts
  // high over the origin with north up.
  computePosition(osg::Vec3f(0.0f, 0.0f, 200.0f), osg::Vec3f(0.0f, 0.0f, 0.0f), osg::Vec3f(0.0f, 1.0f, 0.0f));
  // Without this, frame would go on moving the camera away from the home pose.
  thrown = false;
}

void KVO_tb_MAN::init(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  OrbitCamera::init(ea, aa);
  // The adapter need not be a viewer's view; if it is not, the camera settings below are skipped.
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  osg::Camera* camera = view ? view->getCamera() : nullptr;
  if (!camera) return;
  camera->setComputeNearFarMode(osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
  // The tiny ratio lets the near plane come very close even with a distant far plane: at a far
  // distance of 10000 it may go down to 0.05.
  camera->setNearFarRatio(0.000005);
}

void KVO_tb_MAN::trackball(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x, float p2y) {
  osg::Matrixd r = osg::Matrixd::rotate(rotation);
  osg::Vec3d uv = osg::Vec3d(0.0, 1.0, 0.0) * r;
  osg::Vec3d sv = osg::Vec3d(1.0, 0.0, 0.0) * r;
  osg::Vec3d lv = osg::Vec3d(0.0, 0.0, -1.0) * r;
  // Both pointer positions are lifted onto the sphere along the camera's own axes but expressed in
  // world space, so the resulting axis is a world axis too.
  osg::Vec3d p1 = sv * p1x + uv * p1y - lv * tb_project_to_sphere(trackballSize, p1x, p1y);
  osg::Vec3d p2 = sv * p2x + uv * p2y - lv * tb_project_to_sphere(trackballSize, p2x, p2y);
  axis = p2 ^ p1;
  axis.normalize();
  // This is half the chord over the radius: size 0.8 and chord 0.8 give 0.5, an angle of about
  // 0.524 radians. The clamp keeps asin within its domain.
  float t = static_cast<float>((p2 - p1).length() / (2.0 * trackballSize));
  if (t > 1.0f) t = 1.0f;
  if (t < -1.0f) t = -1.0f;
  angle = std::asin(t);
}

bool KVO_tb_MAN::calcMovement() {
  if (!previousEvent.valid() || !currentEvent.valid()) return false;
  float dx = currentEvent->getXnormalized() - previousEvent->getXnormalized();
  float dy = currentEvent->getYnormalized() - previousEvent->getYnormalized();
  float d = std::sqrt(dx * dx + dy * dy);
  // A long step is a jump of the pointer (it left the window and came back).
  if (d > 0.5f || d == 0.0f) return false;

  // The earlier event's buttons decide, so a step belongs to the buttons held when it began.
  unsigned mask = previousEvent->getButtonMask();
  if (mask == GUIEventAdapter::LEFT_MOUSE_BUTTON) {
    osg::Vec3d axis;
    float angle = 0.0f;
    trackball(axis, angle, previousEvent->getXnormalized(), previousEvent->getYnormalized(),
              currentEvent->getXnormalized(), currentEvent->getYnormalized());
    rotation = rotation * osg::Quat(angle, axis);
    return true;
  }
  if (mask == GUIEventAdapter::MIDDLE_MOUSE_BUTTON ||
      mask == (GUIEventAdapter::LEFT_MOUSE_BUTTON | GUIEventAdapter::RIGHT_MOUSE_BUTTON)) {
    // Scaling by distance keeps panning even at any zoom: at distance 200, a dx of 0.1 shifts the
    // centre by -6 along the camera's right axis.
    float scale = -0.3f * static_cast<float>(distance);
    osg::Vec3d dv = osg::Vec3d(dx * scale, dy * scale, 0.0f) * osg::Matrixd::rotate(rotation);
    center += dv;
    return true;
  }
  if (mask == GUIEventAdapter::RIGHT_MOUSE_BUTTON) {
    float fd = static_cast<float>(distance);
    float scale = 1.0f + dy;
    // Since a step is at most 0.5, scale stays positive. At distance 200, a dy of 0.1 gives 220.
    if (fd * scale > modelScale * minimumZoomScale) {
      distance *= scale;
    } else {
      // Close to the floor the eye stops and the centre is pushed ahead.
      osg::Vec3d dv = (osg::Vec3d(0.0, 0.0, -1.0) * osg::Matrixd::rotate(rotation)) * (dy * -fd);
      center += dv;
    }
    return true;
  }
  return false;
}

void KVO_tb_MAN::frame(osgGA::GUIActionAdapter& aa) {
  kvo01man::TrackballModule::instance().handOverCullingNode(node.get());
  if (thrown && calcMovement()) aa.requestRedraw();
}

// The pole functions' results are passed on as the "handled" answer; other keys go to the tuning
// handler.
bool KVO_tb_MAN::handleKey(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (ea.getKey() == 'z') return kvo01man::placeCrossingPoles(node.get());
  if (ea.getKey() == 'Z') return kvo01man::removeCrossingPoles(node.get());
  return handleTuningKey(ea, aa);
}
