// The plane-view core shared by the view from above and the editors.
#include <manipulators/PlaneViewCore.h>

#include <kvo/world.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/GraphicsContext>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

// Holds the pose of a plane view as eye and rotation, and converts between window, world and HUD
// coordinates. The conversions to world units read the orthographic extents from the view's camera
// and report failure, or 0, when there are none. getObjectCoord instead asks the scene what lies
// under the pointer. The primary monitor, kept in a slot of the current world, gives the height
// that getWorldDist scales by.
PrimaryMonitor& PrimaryMonitor::instance() {
  return kvo::World::current().slot<PrimaryMonitor>([] { return PrimaryMonitor(); });
}

PlaneViewCore::PlaneViewCore() = default;

PlaneViewCore::PlaneViewCore(const PlaneViewCore& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), MouseViewCore(other, op),
      eye(other.eye),
      rotation(other.rotation) {}

PlaneViewCore::~PlaneViewCore() = default;

void PlaneViewCore::setByMatrix(const osg::Matrixd& matrix) {
  // Only position and rotation are kept; a scale in the matrix does not come back from getMatrix.
  eye = matrix.getTrans();
  rotation = matrix.getRotate();
}

osg::Matrixd PlaneViewCore::getMatrix() const {
  // OSG multiplies row vectors from the left, so the turn is applied first and the move second.
  return osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(eye);
}

osg::Matrixd PlaneViewCore::getInverseMatrix() const {
  // This undoes getMatrix, so both the steps and their order are reversed.
  return osg::Matrixd::translate(-eye) * osg::Matrixd::rotate(rotation.inverse());
}

void PlaneViewCore::computePosition(const osg::Vec3d& eyeIn, const osg::Vec3d& center, const osg::Vec3d& up) {
  eye = eyeIn;
  rotation = lookAtRotation(eyeIn, center, up);
}

namespace {

// The view camera's orthographic extents, false when it has none.
bool orthoExtents(const osgViewer::View* view, double& left, double& right, double& bottom, double& top) {
  if (!view || !view->getCamera()) return false;
  double zNear = 0.0, zFar = 0.0;
  return view->getCamera()->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar);
}

}  // namespace

double PlaneViewCore::sceneRadius() const {
  // The cast is needed to call getNode from a const method; nothing is changed.
  osg::Node* scene = const_cast<PlaneViewCore*>(this)->getNode();
  if (!scene) return 0.0;
  // Children that a switch has turned off count towards the size too.
  osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
  scene->accept(bounds);
  const osg::BoundingBox& box = bounds.getBoundingBox();
  return box.valid() ? box.radius() : 0.0;
}

bool PlaneViewCore::getWorldCoord(float x, float y, double& worldX, double& worldY, osgViewer::View* view) const {
  double left, right, bottom, top;
  if (!orthoExtents(view, left, right, bottom, top)) return false;
  const osg::GraphicsContext* gc = view->getCamera()->getGraphicsContext();
  const osg::GraphicsContext::Traits* traits = gc ? gc->getTraits() : nullptr;
  if (!traits || traits->width <= 0 || traits->height <= 0) return false;
  // The pixel's share of the window is spread over the extents and shifted by the eye, which
  // assumes a view without rotation. With extents of -1000 to 1000, a width of 800 and eye.x of
  // 50, x = 600 gives 1500 - 1000 + 50 = 550.
  worldX = (right - left) * x / traits->width + left + eye.x();
  worldY = (top - bottom) * y / traits->height + bottom + eye.y();
  return true;
}

bool PlaneViewCore::getScreenCoord(double x, double y, double& hudX, double& hudY, osgViewer::View* view) const {
  if (!view || !view->getCamera()) return false;
  const osg::Camera* cam = view->getCamera();
  const osg::Vec3d ndc = osg::Vec3d(x, y, 0.0) * cam->getViewMatrix() * cam->getProjectionMatrix();
  // Maps -1..1 onto a 1024 by 768 HUD: -1 gives 0, 0 gives 512 and 1 gives 1024.
  hudX = 512.0 + 512.0 * ndc.x();
  hudY = 384.0 + 384.0 * ndc.y();
  return true;
}

double PlaneViewCore::getWorldDist(double d, osgViewer::View* view) const {
  double left, right, bottom, top;
  const int h = PrimaryMonitor::instance().getHeight();
  if (h <= 0 || !orthoExtents(view, left, right, bottom, top)) return 0.0;
  // A distance in pixels becomes world units: 10 pixels on a height of 1000, with 1500 units
  // visible, make 15.
  return (top - bottom) * d / h;
}

bool PlaneViewCore::getObjectCoord(float x, float y, double& worldX, double& worldY, osgViewer::View* view) const {
  if (!view || !view->getCamera()) return false;
  const osg::Camera* cam = view->getCamera();
  osgUtil::LineSegmentIntersector::Intersections hits;
  const auto frame = cam->getViewport() ? osgUtil::Intersector::WINDOW : osgUtil::Intersector::PROJECTION;
  // The mask leaves out nodes whose mask bits all lie in the lowest four.
  if (!view->computeIntersections(cam, frame, x, y, hits, ~osg::Node::NodeMask(0xF))) return false;
  if (hits.empty()) return false;
  // The intersections are sorted along the line, so the first is the nearest one.
  const osg::Vec3d p = hits.begin()->getWorldIntersectPoint();
  worldX = p.x();
  worldY = p.y();
  return true;
}

void PlaneViewCore::getUsage(osg::ApplicationUsage& usage) const {
  usage.addKeyboardMouseBinding("Plane: Home", "Reset the viewing position to home");
  usage.addKeyboardMouseBinding("Plane: Up", "Move north");
  usage.addKeyboardMouseBinding("Plane: Down", "Move south");
  usage.addKeyboardMouseBinding("Plane: Left", "Move west");
  usage.addKeyboardMouseBinding("Plane: Right", "Move ost");
  usage.addKeyboardMouseBinding("Plane: PageUp", "Move up");
  usage.addKeyboardMouseBinding("Plane: PageDown", "Move down");
  usage.addKeyboardMouseBinding("Plane: F5", "RubberBand mode");
}
