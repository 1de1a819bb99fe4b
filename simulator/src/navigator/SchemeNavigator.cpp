/*
 * Renders a flat plan of streets, buildings, names and route through a camera of its own into a
 * texture, and shows that texture on a quad in the navigator window. The constructor makes the
 * texture, then the camera with the plan below it, then the quad and the car's arrow. From then on
 * the map mode and view heights held in the base class steer the picture: the cull callback turns
 * them into camera matrices, while names and route lines are laid out again when their inputs
 * change. On a resize the quad follows at once, the texture in resizeFinished.
 */
#include "navigator/SchemeNavigator.h"

#include <osg/LineWidth>
#include <osg/PrimitiveSet>
#include <osgText/Font>

#include <cmath>

#include <kvo/cp1251.h>
#include <roadnet/VornStreetCorner.h>
#include <vorncar/VornCarShell.h>

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {

struct Scheme {
  osg::Vec4 background, road, edge, building, outline, names, route, arrow;
};
osg::Vec4 bytes(int r, int g, int b) { return osg::Vec4(r, g, b, 255) / 255.f; }
const Scheme& scheme(bool night) {
  static const Scheme day{bytes(250, 235, 195), bytes(245, 192, 92), bytes(178, 106, 102), bytes(249, 199, 142),
                          bytes(228, 189, 114), osg::Vec4(0, 0, 0, 1), osg::Vec4(0, 1, 1, 1), osg::Vec4(0, 0, 1, 1)};
  static const Scheme dark{bytes(0, 0, 0),   bytes(12, 109, 255), bytes(0, 2, 50),       bytes(0, 40, 150),
                           bytes(7, 6, 46),  osg::Vec4(1, 1, 1, 1), osg::Vec4(1, 0, 0, 1), osg::Vec4(0, 1, 0, 1)};
  return night ? dark : day;
}

// The vertex count is taken from v at once, so the array must be filled before the call. A
// lineWidth of 0 sets no width.
osg::ref_ptr<osg::Geometry> flatGeometry(osg::Vec3Array* v, GLenum mode, const osg::Vec4& colour,
                                         float lineWidth = 0) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  g->setVertexArray(v);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  if (lineWidth > 0) g->getOrCreateStateSet()->setAttribute(new osg::LineWidth(lineWidth));
  return g;
}

// The z part of the cross product: 0 for parallel vectors, positive when v lies counterclockwise
// from u.
double cross(const osg::Vec2f& u, const osg::Vec2f& v) { return double(u.x()) * v.y() - double(u.y()) * v.x(); }
osg::Vec2f flat(const osg::Vec3& p) { return osg::Vec2f(p.x(), p.y()); }

// Moves the two corner points at one end of s to where its edges meet those
// of the one other segment of a joint. Nearly parallel edges (straight on or
// head-on) keep the square end.
void mitre(const VornStreetSegment& s, bool atEnd, osg::Vec3& right, osg::Vec3& left) {
  const VornStreetCorner* corner = s.getEndCorner(atEnd);
  if (!corner || corner->isCross()) return;
  const VornStreetSegment* other = corner->getAnotherSegment(&s);
  if (!other || other == &s) return;
  // o is the direction flag on the other segment. Its direction, end point, normal and half widths
  // below all follow from it, so that left and right keep one meaning.
  const bool o = corner->getOutOrder(other);
  const osg::Vec2f a = s.getDir(atEnd);
  const osg::Vec2f dS = other->getDir(o);
  const double denom = cross(a, dS);
  // For unit directions the first test stops turns under about 0.8 degrees; the second also
  // catches the head-on case, where the dot product is near -1, and keeps the divisor in meet away
  // from 0.
  if (a * dS >= 0.9999 || std::fabs(denom) < 1e-3) return;
  const osg::Vec2f axis = other->getEndPoint(o);
  const osg::Vec2f nS = other->getNorm(o);
  const osg::Vec2f qRight = axis - nS * float(other->segHalfWidth(o));
  const osg::Vec2f qLeft = axis + nS * float(other->segHalfWidth(!o));
  auto meet = [&](osg::Vec3& p, const osg::Vec2f& q) {
    const osg::Vec2f from = flat(p);
    // Solves cross(from + a * t - q, dS) = 0 for t. With a (1, 0), dS (0, 1), from (10, -3) and q
    // (13, 50), t is 3 and the corner moves to (13, -3). On the inner side of a bend t is negative
    // and pulls the corner back.
    const double t = cross(q - from, dS) / denom;
    const osg::Vec2f m = from + a * float(t);
    p.set(m.x(), m.y(), 0);
  };
  meet(right, qRight);
  meet(left, qLeft);
}

}  // namespace

SchemeNavigator::RoadCorners SchemeNavigator::roadCorners(const VornStreetSegment& s) {
  // n points to the left edge, and segHalfWidth(true) is the right half. From (0, 0) to (100, 0)
  // with n (0, 1), left 3 and right 4, the square corners are BL (0, 3), BR (0, -4), EL (100, 3)
  // and ER (100, -4).
  const osg::Vec2f n = s.getNorm(true), b = s.getBeginPoint(true), e = s.getEndPoint(true);
  const float wL = float(s.segHalfWidth(false)), wR = float(s.segHalfWidth(true));
  auto at = [](const osg::Vec2f& p) { return osg::Vec3(p.x(), p.y(), 0); };
  RoadCorners c{at(b + n * wL), at(b - n * wR), at(e + n * wL), at(e - n * wR)};
  // Arriving at the end corner the right-hand side is ER; at the begin
  // corner (travelling against direction true) it is BL.
  mitre(s, true, c.ER, c.EL);
  mitre(s, false, c.BL, c.BR);
  return c;
}

double SchemeNavigator::labelAngle(const VornStreetSegment& s) {
  const osg::Vec2f d = s.getDir(true);
  // A street almost along y would divide by nearly 0. Its name gets a quarter turn instead,
  // reading upwards left of x = 0 and downwards elsewhere.
  if (std::fabs(d.x()) < 0.001) {
    const double midX = (s.getBeginPoint(true).x() + s.getEndPoint(true).x()) / 2;
    return midX < 0 ? osg::PI_2 : -osg::PI_2;
  }
  // atan stays within a quarter turn either way, so the direction a street was drawn in doesn't
  // matter: (-1, -1) and (1, 1) both give 45 degrees.
  return std::atan(d.y() / d.x());
}

SchemeNavigator::SchemeNavigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag,
                                 bool nightColours, VornCarShell* carShell, osg::Node* modelNode)
    : SchemeNavigator(sceneSizeX, sceneSizeY, routeDrawing, reservedFlag, nightColours, carShell, modelNode,
                      NavigatorSetup::here()) {}

SchemeNavigator::SchemeNavigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag,
                                 bool nightColours, VornCarShell* carShell, osg::Node*, const NavigatorSetup& s)
    : Navigator(sceneSizeX, sceneSizeY, routeDrawing, reservedFlag, carShell, s), nightColours(nightColours) {
  const Scheme& colours = scheme(nightColours);
  const int tw = int(innerWidth), th = int(innerHeight);
  mapTexture = new osg::Texture2D;
  mapTexture->setTextureSize(tw, th);
  mapTexture->setInternalFormat(GL_RGBA);
  mapTexture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  mapTexture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  mapTexture->setResizeNonPowerOfTwoHint(false);
  mapTexture->setDataVariance(osg::Object::DYNAMIC);

  mapCamera = new osg::Camera;
  mapCamera->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 50), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
  mapCamera->setProjectionMatrix(
      osg::Matrixd::ortho(-sceneSizeX, sceneSizeX, -sceneSizeY, sceneSizeY, -1, 100));
  mapCamera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  mapCamera->setViewport(0, 0, tw, th);
  // The texture has to be filled before the main view draws the quad that samples it.
  mapCamera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
  mapCamera->setClearColor(colours.background);
  mapCamera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mapCamera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
  mapCamera->attach(osg::Camera::COLOR_BUFFER, mapTexture.get());
  // The callback holds just an observer: the camera is the navigator's child, so a counted
  // reference back would close a cycle and neither would be freed.
  mapCamera->setCullCallback(new NavCamOrthoCullCallback(this));
  mapCamera->addChild(buildStreetMap().get());
  addChild(mapCamera.get());

  mapQuad = new osg::Geometry;
  mapQuad->setVertexArray(new osg::Vec3Array(4));
  osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
  // Same corner order as in placeMapQuad: top left, bottom left, bottom right, top right.
  uv->push_back(osg::Vec2(0, 1));
  uv->push_back(osg::Vec2(0, 0));
  uv->push_back(osg::Vec2(1, 0));
  uv->push_back(osg::Vec2(1, 1));
  mapQuad->setTexCoordArray(0, uv.get());
  osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
  white->push_back(osg::Vec4(1, 1, 1, 1));
  mapQuad->setColorArray(white.get(), osg::Array::BIND_OVERALL);
  mapQuad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  mapQuad->setUseDisplayList(false);
  mapQuad->setUseVertexBufferObjects(true);
  osg::StateSet* quadState = mapQuad->getOrCreateStateSet();
  quadState->setTextureAttributeAndModes(0, mapTexture.get(), osg::StateAttribute::ON);
  quadState->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  placeMapQuad();
  frameGeode->addDrawable(mapQuad.get());

  carArrow = new osg::PositionAttitudeTransform;
  carArrow->setDataVariance(osg::Object::DYNAMIC);
  carArrow->setPosition(carPosition());
  osg::ref_ptr<osg::Vec3Array> tri = new osg::Vec3Array;
  // The tip lies on +x and the origin in the middle, so the car's attitude turns the arrow without
  // an extra angle.
  tri->push_back(osg::Vec3(30, 0, 0));
  tri->push_back(osg::Vec3(-30, 15, 0));
  tri->push_back(osg::Vec3(-30, -15, 0));
  osg::ref_ptr<osg::Geometry> arrow = flatGeometry(tri.get(), GL_TRIANGLES, colours.arrow);
  osg::ref_ptr<osg::Geode> arrowGeode = new osg::Geode;
  arrowGeode->addDrawable(arrow.get());
  osg::StateSet* arrowState = arrowGeode->getOrCreateStateSet();
  arrowState->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  arrowState->setRenderBinDetails(100, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
  carArrow->addChild(arrowGeode.get());
  mapCamera->addChild(carArrow.get());

  arrowReferenceHeight = sceneSizeY;
}

SchemeNavigator::~SchemeNavigator() = default;

void SchemeNavigator::placeMapQuad() {
  auto* v = static_cast<osg::Vec3Array*>(mapQuad->getVertexArray());
  const double cx = windowCentreX, cy = windowCentreY, w = innerWidth, h = innerHeight;
  (*v)[0].set(cx - w / 2, cy + h / 2, 0);
  (*v)[1].set(cx - w / 2, cy - h / 2, 0);
  (*v)[2].set(cx + w / 2, cy - h / 2, 0);
  (*v)[3].set(cx + w / 2, cy + h / 2, 0);
  // dirty() has the buffer object uploaded again, and dirtyBound() renews the bounds used for
  // culling, which would otherwise still describe the old place.
  v->dirty();
  mapQuad->dirtyBound();
}

osg::ref_ptr<osg::Group> SchemeNavigator::buildStreetMap() {
  const Scheme& colours = scheme(nightColours);
  osg::ref_ptr<osg::Group> map = new osg::Group;
  map->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);

  osg::ref_ptr<osg::Vec3Array> roads = new osg::Vec3Array, edges = new osg::Vec3Array;
  for (const VornStreetSegment* s : setup.segments) {
    const RoadCorners c = roadCorners(*s);
    // Two triangles sharing the diagonal from BL to ER. The edge lines follow just the long sides,
    // so no line is drawn across the road where segments join.
    for (const osg::Vec3& p : {c.BL, c.ER, c.BR, c.BL, c.EL, c.ER}) roads->push_back(p);
    for (const osg::Vec3& p : {c.BL, c.EL, c.BR, c.ER}) edges->push_back(p);
  }
  osg::ref_ptr<osg::Vec3Array> blocks = new osg::Vec3Array, outlines = new osg::Vec3Array;
  for (const zelvutils::BuildingRect& b : setup.buildings) {
    for (int i = 0; i < 4; ++i) {
      const osg::Vec3 q(b.corners[i].x(), b.corners[i].y(), 0), r(b.corners[(i + 1) % 4].x(), b.corners[(i + 1) % 4].y(), 0);
      blocks->push_back(q);
      outlines->push_back(q);
      outlines->push_back(r);
    }
  }
  osg::ref_ptr<osg::Geode> plan = new osg::Geode;
  plan->addDrawable(flatGeometry(roads.get(), GL_TRIANGLES, colours.road).get());
  plan->addDrawable(flatGeometry(edges.get(), GL_LINES, colours.edge, 2).get());
  plan->addDrawable(flatGeometry(blocks.get(), GL_QUADS, colours.building).get());
  plan->addDrawable(flatGeometry(outlines.get(), GL_LINES, colours.outline, 2).get());
  map->addChild(plan.get());

  osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile("_kvo_font/arialcyr.ttf");
  streetLabels.clear();
  for (const VornStreetSegment* s : setup.segments) {
    osg::ref_ptr<osgText::Text> t = new osgText::Text;
    if (font) t->setFont(font.get());
    const osg::Vec2f mid = (s->getBeginPoint(true) + s->getEndPoint(true)) / 2;
    // Seen from above, names at 0.2 lie over the route lines at 0.1 and the plan at 0.
    t->setPosition(osg::Vec3(mid.x(), mid.y(), 0.2f));
    t->setRotation(osg::Quat(labelAngle(*s), osg::Vec3(0, 0, 1)));
    t->setColor(colours.names);
    if (!nightColours) {
      t->setBackdropType(osgText::Text::OUTLINE);
      t->setBackdropColor(osg::Vec4(1, 1, 1, 1));
    }
    t->setText(kvo::cp1251ToUtf8(s->getName()), osgText::String::ENCODING_UTF8);
    t->setAlignment(osgText::Text::CENTER_CENTER);
    streetLabels[s] = t;
  }
  // The geode must exist before layoutStreetLabels, which returns without it.
  labelGeode = new osg::Geode;
  map->addChild(labelGeode.get());
  layoutStreetLabels();
  // A null routeGeode makes buildRouteLines do nothing.
  if (routeDrawing) {
    routeGeode = new osg::Geode;
    map->addChild(routeGeode.get());
  }
  return map;
}

void SchemeNavigator::layoutStreetLabels() {
  if (!labelGeode) return;
  // streetLabels still owns the texts, so a name dropped at one zoom can come back at another.
  labelGeode->removeDrawables(0, labelGeode->getNumDrawables());
  const double v = mapMode == 1 ? routeViewHeight : mapMode == 0 ? trackingViewHeight : 0;
  // The size grows with the view height, so a name keeps its share of the picture at any zoom: a
  // height of 600 and an outerHeight of 300 give 40 map units, a fifteenth of the view.
  const double size = v * 20 / outerHeight;
  for (auto& [segment, text] : streetLabels) {
    text->setCharacterSize(size);
    const osg::BoundingBox& box = text->getBoundingBox();
    // r2 is the squared half diagonal of the name's box, read after the new size is set. For a
    // diagonal of 100 it is 2500, so a street of length 90 shows its name (6075 > 5000) and one of
    // 80 does not (4800).
    const double r2 = box.valid() ? (box._max - box._min).length2() / 4 : 0;
    if (segment->getLength2() * 0.75 > 2 * r2) labelGeode->addDrawable(text.get());
  }
}

void SchemeNavigator::buildRouteLines() {
  if (!routeGeode) return;
  routeGeode->removeDrawables(0, routeGeode->getNumDrawables());
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (const VornStreetSegment* s : setup.segments) {
    if (!s->hasRoute(routeNumber)) continue;
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true);
    v->push_back(osg::Vec3(b.x(), b.y(), 0.1f));
    v->push_back(osg::Vec3(e.x(), e.y(), 0.1f));
  }
  routeGeode->addDrawable(flatGeometry(v.get(), GL_LINES, scheme(nightColours).route, 2).get());
}

void SchemeNavigator::setMapMode(int mode) {
  // The new mode is stored before the layout, which picks its view height by it.
  if (mode == mapMode) return;
  mapMode = mode;
  layoutStreetLabels();
}

void SchemeNavigator::setRouteNumber(int route) {
  Navigator::setRouteNumber(route);
  // buildRouteLines reads routeNumber and not the argument, so the base call has to come first.
  if (route != -1 && routeDrawing) buildRouteLines();
}

void SchemeNavigator::viewHeightChanged() { layoutStreetLabels(); }

void SchemeNavigator::resizeWindow() {
  Navigator::resizeWindow();
  placeMapQuad();
}

void SchemeNavigator::resizeFinished() {
  // An allocated texture keeps its old size until dirtyTextureObject drops it, and the camera's
  // rendering cache still refers to the old frame buffer; both must go before the new size takes
  // effect. The viewport changes along with them so that the map fills the texture.
  const int tw = int(innerWidth), th = int(innerHeight);
  mapTexture->setTextureSize(tw, th);
  mapTexture->dirtyTextureObject();
  mapCamera->setViewport(0, 0, tw, th);
  mapCamera->setRenderingCache(nullptr);
}

void SchemeNavigator::updateFrame(osg::NodeVisitor&) {
  const osg::Vec3f car = carPosition();
  carArrow->setPosition(osg::Vec3d(car.x(), car.y(), 10));
  // The first test guards the division. A route view of 1500 against a reference of 1000 gives a
  // scale of 1.65.
  if (arrowReferenceHeight > 0 && routeViewHeight / arrowReferenceHeight > 1) {
    const double k = 1.1 * routeViewHeight / arrowReferenceHeight;
    carArrow->setScale(osg::Vec3d(k, k, k));
  }
  if (carShell) carArrow->setAttitude(carShell->getAttitude());
}

bool NavCamOrthoCullCallback::aim(osg::Camera& camera) const {
  osg::ref_ptr<SchemeNavigator> nav;
  if (!navigator.lock(nav)) return false;
  osg::Vec3d centre;
  double h = 0;
  // The whole-map flag wins over the mode and leaves the centre at the origin.
  if (nav->overview) {
    h = nav->fullHeight;
  } else if (nav->mapMode == 0) {
    centre = nav->carPosition();
    h = nav->trackingViewHeight;
  } else if (nav->mapMode == 1) {
    centre = nav->getFreeCentre();
    h = nav->routeViewHeight;
  } else {
    return false;
  }
  // The eye is 50 above the centre, with +y up on the map. The depth range of -1 to 100 then takes
  // in heights from 51 above the centre to 50 below it.
  camera.setViewMatrixAsLookAt(centre + osg::Vec3d(0, 0, 50), centre, osg::Vec3d(0, 1, 0));
  const double w = h * nav->mapAspect;
  camera.setProjectionMatrix(osg::Matrixd::ortho(-w / 2, w / 2, -h / 2, h / 2, -1, 100));
  return true;
}

void NavCamOrthoCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  // When aim() returns false the camera keeps its last matrices. traverse must run either way, or
  // nothing below the camera would be drawn.
  if (auto* camera = dynamic_cast<osg::Camera*>(node)) aim(*camera);
  traverse(node, nv);
}
