/*
 * Keeps a small map window in a corner of the driver's screen and decides, frame by frame, whether
 * it shows and what it is centred on. Construction reads the saved mode and size, derives the map
 * extent from the street segments and builds the frame, the overview rectangle and the text layer.
 * After that the cull traversal drives the work: cullUpdate compares the simulator's state with
 * the copies kept here, reacts to differences, and hands over to the updateFrame hook. The event
 * callback changes the same public fields between those passes, so both sides share the zoom
 * heights, the free centre and the mode.
 */
#include "navigator/Navigator.h"

#include <osg/PrimitiveSet>
#include <osgUtil/CullVisitor>

#include <cfloat>
#include <cmath>
#include <sstream>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarShell.h>

#include "navigator/NavigatorEventCallback.h"

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

// The segment and building lists are copied into the setup, so streets added to the manager
// afterwards do not appear in it. The segments themselves are held as plain pointers and are not
// owned here.
NavigatorSetup NavigatorSetup::here() {
  NavigatorSetup s;
  Kvo2ParmClass parm;
  s.monX = parm.KVO2monX();
  s.monY = parm.KVO2monY();
  s.truck = parm.isVodez();
  VornStreetManager* streets = VornStreetManager::instance();
  s.segments = streets->getSegments();
  s.buildings = streets->getBuildings();
  return s;
}

Navigator::Navigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag,
                     VornCarShell* carShell)
    : Navigator(sceneSizeX, sceneSizeY, routeDrawing, reservedFlag, carShell, NavigatorSetup::here()) {}

// The order of the steps matters: the window size gives the aspect the extent is fitted to, and
// the window place must be known before the frame is built from it. The car is kept as a plain
// pointer and may be null.
Navigator::Navigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag,
                     VornCarShell* carShell, const NavigatorSetup& s)
    : carShell(carShell), routeDrawing(routeDrawing != 0), reservedFlag(reservedFlag), setup(s) {
  {
    std::string text;
    // An unreadable mode file leaves mapMode at its initial 1, the route mode.
    if (readSmallFile(setup.folder + "mode_nav.out", kModeFileBytes, true, text)) mapMode = parseMapMode(text);
  }
  setDataVariance(osg::Object::DYNAMIC);

  // The extent of the street network; without segments the scene's.
  mapMinX = mapMinY = FLT_MAX;
  mapMaxX = mapMaxY = -FLT_MAX;
  auto widen = [&](const osg::Vec2f& p) {
    mapMinX = std::min<double>(mapMinX, p.x());
    mapMaxX = std::max<double>(mapMaxX, p.x());
    mapMinY = std::min<double>(mapMinY, p.y());
    mapMaxY = std::max<double>(mapMaxY, p.y());
  };
  for (const VornStreetSegment* seg : setup.segments) {
    widen(seg->getBeginPoint(true));
    widen(seg->getEndPoint(true));
  }
  // With no segments the loop above widens nothing and the extent would stay inverted at plus and
  // minus FLT_MAX, so the scene's size replaces it on all four sides.
  if (setup.segments.empty()) {
    mapMinX = -std::fabs(sceneSizeX);
    mapMaxX = std::fabs(sceneSizeX);
    mapMinY = -std::fabs(sceneSizeY);
    mapMaxY = std::fabs(sceneSizeY);
  }
  // The border also keeps both spans above zero for the division below: a network shrunk to one
  // point still gets a 40 by 40 extent.
  mapMinX -= 20;
  mapMinY -= 20;
  mapMaxX += 20;
  mapMaxY += 20;

  innerHeight = readWindowHeight(setup.folder + "navsize.txt", setup.monY);
  innerWidth = innerHeight / 9 * 16;
  mapAspect = innerWidth / innerHeight;
  outerHeight = innerHeight + 2 * kFrame;
  outerWidth = outerHeight / 9 * 16;

  // One unit of this layer is one pixel, with y counted from the bottom. It clears only the depth
  // buffer and draws after the scene, so the scene's colours stay around the window while its
  // depths cannot hide the map. Near and far stay as ortho2D sets them, -1 to 1, which the small z
  // values below rely on: a larger z lies in front.
  windowLayer = new osg::Camera;
  windowLayer->setProjectionMatrix(osg::Matrixd::ortho2D(0, setup.monX, 0, setup.monY));
  windowLayer->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  windowLayer->setViewMatrix(osg::Matrixd::identity());
  windowLayer->setClearMask(GL_DEPTH_BUFFER_BIT);
  windowLayer->setRenderOrder(osg::Camera::POST_RENDER, 0);
  windowLayer->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  addChild(windowLayer.get());

  // Grows the shorter side about its middle until the extent has the window's aspect, so no street
  // is cut off and the scale is equal in x and y. A 1040 by 1040 extent has a = 1, below 16/9, so
  // x grows to about 1849 and y stays.
  const double a = (mapMaxX - mapMinX) / (mapMaxY - mapMinY);
  if (a < mapAspect) {
    const double mid = (mapMinX + mapMaxX) / 2, half = mapAspect * (mapMaxY - mapMinY) / 2;
    mapMinX = mid - half;
    mapMaxX = mid + half;
  } else {
    const double mid = (mapMinY + mapMaxY) / 2, half = (mapMaxX - mapMinX) / mapAspect / 2;
    mapMinY = mid - half;
    mapMaxY = mid + half;
  }
  mapCentre = freeCentre = osg::Vec3f((mapMinX + mapMaxX) / 2, (mapMinY + mapMaxY) / 2, 0);
  // The route view starts with the whole map visible; fullHeight then serves as the limit for
  // zooming out.
  fullHeight = routeViewHeight = mapMaxY - mapMinY;
  trackingViewHeight = 300;

  computeWindowPlace();

  frameGeode = new osg::Geode;
  frameGeode->setDataVariance(osg::Object::DYNAMIC);
  frameGeometry = buildFrameGeometry();
  frameGeode->addDrawable(frameGeometry.get());
  windowLayer->addChild(frameGeode.get());

  viewRectGeode = new osg::Geode;
  osg::ref_ptr<osg::Geometry> rect = new osg::Geometry;
  // placeViewRect rewrites these four vertices in place; a display list would go on drawing the
  // old ones.
  rect->setUseDisplayList(false);
  rect->setUseVertexBufferObjects(true);
  viewRectVertices = new osg::Vec3Array(4);
  rect->setVertexArray(viewRectVertices.get());
  osg::ref_ptr<osg::Vec4Array> grey = new osg::Vec4Array;
  grey->push_back(osg::Vec4(0.5f, 0.5f, 0.5f, 1));
  rect->setColorArray(grey.get(), osg::Array::BIND_OVERALL);
  rect->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
  rect->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  viewRectGeode->addDrawable(rect.get());
  viewRectGeode->setNodeMask(0);
  windowLayer->addChild(viewRectGeode.get());

  // The text layer hangs beside windowLayer, not under it, so hiding the window does not hide its
  // text.
  hud = new VornHUD;
  addChild(hud.get());

  setEventCallback(new NavigatorEventCallback);

  // Starts hidden until updateVisibility first finds reason to show it. The mask sits on the layer
  // rather than on this node, so cullUpdate and the key handling go on while the window is hidden.
  // The enabled flag is what lets Tab open the input mode.
  windowLayer->setNodeMask(0);
  GlobalCarSimState::instance()->setNavigatorEnabled(true);
}

Navigator::~Navigator() = default;

// A missing file is an ordinary case and passes silently; only a refused one brings up the
// message. Callers fall back to their defaults in both cases.
bool Navigator::readSmallFile(const std::string& path, std::size_t limit, bool head, std::string& text) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  const std::string native = kvo::nativePath(path);
  if (head ? kvo::readFileHead(native, text, limit, &fault) : kvo::readFile(native, text, limit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path.c_str());
  return false;
}

int Navigator::parseMapMode(const std::string& text) {
  // Only the first character counts; an editor's byte-order mark is none.
  const std::string_view t = kvo::skipByteOrderMark(text);
  return !t.empty() && t[0] == 'w' ? 0 : 1;
}

// Text without a leading number, or with one that is not finite, gives the monitor's share: 768 *
// 0.228515625 = 175.5. A number that parses is clamped, so "900" gives 500 and "20" gives 100.
double Navigator::parseWindowHeight(const std::string& text, int monY) {
  const double fallback = monY * kDefaultHeightShare;
  std::istringstream in(std::string(kvo::skipByteOrderMark(text)));
  double h = 0;
  if (!(in >> h) || !std::isfinite(h)) return fallback;
  return std::min(kMaxHeight, std::max(kMinHeight, h));
}

double Navigator::readWindowHeight(const std::string& path, int monY) {
  std::string text;
  if (!readSmallFile(path, kSizeFileBytes, false, text)) return monY * kDefaultHeightShare;
  return parseWindowHeight(text, monY);
}

// Puts the outer edge flush with the right side of the monitor, at the bottom or, in a truck, at
// the top. On 1024 by 768 with innerHeight 175.5 the outer size is about 383.1 by 215.5, the
// centre x about 832.4 and the centre y 107.75, or 660.25 in a truck.
void Navigator::computeWindowPlace() {
  outerHeight = innerHeight + 2 * kFrame;
  outerWidth = outerHeight / 9 * 16;
  windowCentreX = setup.monX - outerWidth / 2;
  windowCentreY = setup.truck ? setup.monY - outerHeight / 2 : outerHeight / 2;
}

osg::ref_ptr<osg::Geometry> Navigator::buildFrameGeometry() const {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  const double cx = windowCentreX, cy = windowCentreY;
  const double hw = (outerWidth - 2 * kFrame) / 2, hh = (outerHeight - 2 * kFrame) / 2, b = kFrame;
  auto rect = [&](double x0, double y0, double x1, double y1, double z) {
    v->push_back(osg::Vec3(x0, y0, z));
    v->push_back(osg::Vec3(x1, y0, z));
    v->push_back(osg::Vec3(x1, y1, z));
    v->push_back(osg::Vec3(x0, y0, z));
    v->push_back(osg::Vec3(x1, y1, z));
    v->push_back(osg::Vec3(x0, y1, z));
  };
  rect(cx - hw, cy + hh, cx + hw, cy + hh + b, 0);
  rect(cx + hw, cy - hh, cx + hw + b, cy + hh, 0);
  rect(cx - hw, cy - hh - b, cx + hw, cy - hh, 0);
  rect(cx - hw - b, cy - hh, cx - hw, cy + hh, 0);
  // The background shares the frame's colour and lies slightly behind it, leaving room in depth
  // for the map and the view rectangle.
  rect(cx - hw, cy - hh, cx + hw, cy + hh, -0.1);
  // The rounded corners: top-left, bottom-left, bottom-right, top-right.
  const double sx[] = {-1, -1, 1, 1}, sy[] = {1, -1, -1, 1};
  // Six slices of 15 degrees make each quarter disc; the signs in sx and sy mirror the same arc
  // into its corner.
  const double step = osg::PI / 12;
  for (int c = 0; c < 4; ++c) {
    const osg::Vec3 corner(cx + sx[c] * hw, cy + sy[c] * hh, 0);
    for (int i = 0; i < 6; ++i) {
      const double t0 = i * step, t1 = (i + 1) * step;
      v->push_back(corner);
      v->push_back(corner + osg::Vec3(sx[c] * b * std::cos(t0), sy[c] * b * std::sin(t0), 0));
      v->push_back(corner + osg::Vec3(sx[c] * b * std::cos(t1), sy[c] * b * std::sin(t1), 0));
    }
  }
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
  colour->push_back(osg::Vec4(25, 25, 25, 255) / 255.f);
  g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v->size())));
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  return g;
}

// The frame's vertices hold absolute pixel positions, so a new size needs new geometry. Set
// innerHeight first: the width, the outer size and the place all follow from it.
void Navigator::resizeWindow() {
  frameGeode->removeDrawable(frameGeometry.get());
  innerWidth = mapAspect * innerHeight;
  computeWindowPlace();
  frameGeometry = buildFrameGeometry();
  frameGeode->addDrawable(frameGeometry.get());
}

void Navigator::setRouteNumber(int route) {
  routeNumber = route;
  updateVisibility();
}

// Any one reason hides the window, but showing it needs body mode 0 as well; another body mode
// leaves the mask as it was.
void Navigator::updateVisibility() {
  if (bodyMode == 1 || !driverAtHome || helpShown)
    windowLayer->setNodeMask(0);
  else if (bodyMode == 0)
    windowLayer->setNodeMask(~0u);
}

void Navigator::setFreeCentre(double x, double y, double z) { freeCentre.set(x, y, z); }

void Navigator::setRouteViewHeight(double h) {
  routeViewHeight = h;
  viewHeightChanged();
}

void Navigator::setTrackingViewHeight(double h) {
  trackingViewHeight = h;
  viewHeightChanged();
}

// The stream's default precision keeps six significant digits, which parseWindowHeight reads back
// on the next start.
void Navigator::saveWindowSize() const {
  std::ostringstream out;
  out << innerHeight;
  kvo::writeFileAtomic(kvo::nativePath(setup.folder + "navsize.txt"), out.str());
}

void Navigator::saveMapMode(bool route) const {
  kvo::writeFileAtomic(kvo::nativePath(setup.folder + "mode_nav.out"), route ? "f\n" : "w\n");
}

osg::Vec3f Navigator::carPosition() const { return carShell ? carShell->getPosition() : osg::Vec3f(); }

// Pixels from the window's centre to the car in the route view. With innerHeight 180 and
// routeViewHeight 600 a car 100 units north of freeCentre gives y = 30.
osg::Vec2d Navigator::carWindowOffset() const {
  const osg::Vec3f car = carPosition();
  return osg::Vec2d((car.x() - freeCentre.x()) * innerWidth / (mapAspect * routeViewHeight),
                    (car.y() - freeCentre.y()) * innerHeight / routeViewHeight);
}

// The margin is a share of the full size taken off at each edge: 0.2 leaves the middle 60 percent.
// A point exactly on the border counts as outside.
bool Navigator::isInWindow(const osg::Vec2d& o, double margin) const {
  const double w = (0.5 - margin) * innerWidth, h = (0.5 - margin) * innerHeight;
  return -w < o.x() && o.x() < w && -h < o.y() && o.y() < h;
}

void Navigator::placeViewRect(const osg::Vec3f& centre, double height) {
  const double px = innerWidth / (fullHeight * mapAspect), py = innerHeight / fullHeight;
  const double l = (centre.x() - height * mapAspect / 2) * px + windowCentreX;
  const double r = (centre.x() + height * mapAspect / 2) * px + windowCentreX;
  const double b = (centre.y() - height / 2) * py + windowCentreY;
  const double t = (centre.y() + height / 2) * py + windowCentreY;
  (*viewRectVertices)[0].set(l, b, 0.5);
  (*viewRectVertices)[1].set(l, t, 0.5);
  (*viewRectVertices)[2].set(r, t, 0.5);
  (*viewRectVertices)[3].set(r, b, 0.5);
  // Without this the vertex buffer would keep the previous corners.
  viewRectVertices->dirty();
  viewRectGeode->setNodeMask(1);
}

void Navigator::cullUpdate(osg::NodeVisitor& nv) {
  const int route = GlobalCarSimState::instance()->getRouteNum();
  if (route != routeNumber) setRouteNumber(route);
  const bool help = !GlobalCarSimState::instance()->getShowRouteTextNow();
  if (help != helpShown) {
    helpShown = help;
    updateVisibility();
  }
  if (carShell) {
    const int body = carShell->getBodyMode();
    if (body != bodyMode) {
      bodyMode = body;
      updateVisibility();
    }
    const bool home = carShell->isDriverInHomePosition();
    if (home != driverAtHome) {
      driverAtHome = home;
      updateVisibility();
    }
  }
  if (mapMode == 1) {
    // Zoomed in, the map jumps to the car once it leaves the middle 60 percent, so the road ahead
    // stays visible. With nearly the whole map shown it waits until the car leaves the picture. In
    // the input mode there is no jump, or it would undo the user's panning.
    const double margin = fullHeight * 0.99 > routeViewHeight ? 0.2 : 0.0;
    if (!inputModeActive && !isInWindow(carWindowOffset(), margin)) freeCentre = carPosition();
    if (overview)
      placeViewRect(freeCentre, routeViewHeight);
    else
      viewRectGeode->setNodeMask(0);
  } else if (mapMode == 0) {
    if (overview)
      placeViewRect(carPosition(), trackingViewHeight);
    else
      viewRectGeode->setNodeMask(0);
  }
  // Comes last so that the hook sees this frame's mode, centre and visibility.
  updateFrame(nv);
}

// The update precedes the children's traversal, so masks changed in it already count in the same
// cull pass.
void Navigator::traverse(osg::NodeVisitor& nv) {
  if (nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) cullUpdate(nv);
  osg::Group::traverse(nv);
}
