/*
 * Collects the lamps, billboards, kiosks and loose rectangles of a cell into vertex arrays, so
 * that many small faces are drawn as a few geometries. The three geodes share one order of calls:
 * init prepares the arrays and state, the prep and create methods append vertices with matching
 * colours, and finishInit closes the geometries through CellKind. The poster and kiosk atlases sit
 * in function statics that the first Afisha::init fills and later ones reuse.
 */
#include "grid/StreetLamp.h"

#include <osg/PolygonOffset>
#include <osgDB/ReadFile>

#include <cstdio>

#include <kvo/display.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include "grid/GridEnv.h"

namespace {
void say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}
}  // namespace

// ---- StreetLamp -------------------------------------------------------

StreetLamp::StreetLamp(const StreetLamp& o)
    : osg::Geode(o),
      standQuads(o.standQuads),
      standPolys(o.standPolys),
      lightQuads(o.lightQuads),
      lightPolys(o.lightPolys),
      env(o.env) {}

void StreetLamp::init() {
  // Exempts the geode from OSG's cull tests; OSG counts such children, so its parents are not
  // culled by their bounds either.
  setCullingActive(false);
  getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  standQuads.make(GL_QUADS, true);
  standPolys.make(GL_TRIANGLES, true);
  lightQuads.make(GL_QUADS, true);
  lightPolys.make(GL_TRIANGLES, true);
  for (CellKind* k : {&standQuads, &standPolys, &lightQuads, &lightPolys}) addDrawable(k->geom.get());
  // The light faces are pulled towards the eye, so they win the depth test over stand faces lying
  // in the same plane.
  for (CellKind* k : {&lightQuads, &lightPolys})
    k->geom->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(-0.5f, -0.5f),
                                                         osg::StateAttribute::ON);
}

// Appends the list as it stands. The target draws GL_QUADS, so a length that is not a multiple of
// four would shift the corners of the quads appended later.
void StreetLamp::prepGeoFonar(int light, const osg::Vec3Array* list, osg::Vec4ub colour) {
  if (!list) return;
  CellKind& k = light != 0 ? lightQuads : standQuads;
  for (const osg::Vec3& p : *list) {
    k.verts->push_back(p);
    k.colors->push_back(colour);
  }
}

void StreetLamp::prepGeoFonarPoly(int light, const osg::Vec3Array* polygon, osg::Vec4ub colour) {
  if (!polygon || polygon->size() < 3) return;
  CellKind& k = light != 0 ? lightPolys : standPolys;
  const osg::Vec3Array& c = *polygon;
  // Fans the outline from its first vertex, which suits convex polygons. Five vertices give the
  // triangles 0 1 2, 0 2 3 and 0 3 4.
  for (size_t i = 1; i + 1 < c.size(); ++i) {
    k.verts->push_back(c[0]);
    k.verts->push_back(c[i]);
    k.verts->push_back(c[i + 1]);
    for (int j = 0; j < 3; ++j) k.colors->push_back(colour);
  }
}

void StreetLamp::finishInit() {
  for (CellKind* k : {&standQuads, &standPolys, &lightQuads, &lightPolys}) k->finishOnce(*this);
}

// Switches the light by adding or removing its two drawables. The CellKinds keep holding the
// geometries, so a removed one can be added again.
void StreetLamp::setFonarLight(bool on) {
  for (CellKind* k : {&lightQuads, &lightPolys}) {
    if (on) {
      // Without this test a repeated switch-on would list the geometry twice.
      if (!containsDrawable(k->geom.get())) addDrawable(k->geom.get());
    } else {
      removeDrawable(k->geom.get());
    }
  }
}

// ---- Afisha -----------------------------------------------------------

osg::ref_ptr<osg::Texture2D>& Afisha::posterAtlas() {
  static osg::ref_ptr<osg::Texture2D> t;
  return t;
}

osg::ref_ptr<osg::Texture2D>& Afisha::kioskAtlas() {
  static osg::ref_ptr<osg::Texture2D> t;
  return t;
}

namespace {

// Fills the atlas on first use. The texture is stored before the image is read, so after a failed
// read the next call finds a texture without image and does not try again.
osg::Texture2D* makeAtlas(osg::ref_ptr<osg::Texture2D>& atlas, const char* file) {
  if (!atlas) {
    atlas = new osg::Texture2D;
    atlas->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    atlas->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    gridenv::vista();
    kvo::registerImageAliases();
    atlas->setImage(kvo::readImageFile(kvo::nativePath(file)).get());
  }
  return atlas.get();
}

// Each group of eight is indexed by kiosk kind. The last two values are the atlas width and
// height: the widest row, kind 1, takes 478 + 334 + 478 = 1290, and the row heights add up to
// 2819.
const int kKioskTable[34] = {446, 478, 306, 404, 398, 534, 165, 382,   // front widths
                             270, 334, 121, 217, 258, 217, 159, 263,   // side widths
                             446, 478, 306, 404, 398, 534, 329, 382,   // back widths
                             409, 388, 319, 311, 307, 311, 382, 392,   // row heights
                             1290, 2819};

}  // namespace

Afisha::Afisha(const Afisha& o)
    : osg::Geode(o),
      plainQuads(o.plainQuads),
      posterQuads(o.posterQuads),
      kioskQuads(o.kioskQuads),
      env(o.env) {
  for (int i = 0; i < 34; ++i) kioskAtlasTable[i] = o.kioskAtlasTable[i];
}

void Afisha::init() {
  setCullingActive(false);
  getOrCreateStateSet()->setMode(GL_LIGHTING, gridenv::night() ? osg::StateAttribute::ON
                                                               : osg::StateAttribute::OFF);
  plainQuads.make(GL_QUADS, true);
  addDrawable(plainQuads.geom.get());
  posterQuads.make(GL_QUADS, true, osg::Vec4ub(), new osg::Vec2Array);
  addDrawable(posterQuads.geom.get());
  osg::StateSet* ps = posterQuads.geom->getOrCreateStateSet();
  ps->setTextureAttributeAndModes(
      0, makeAtlas(posterAtlas(), "D:\\dat_qvkvo\\kvo_dat07\\70000000all.dnz"),
      osg::StateAttribute::ON);
  ps->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  kioskQuads.make(GL_QUADS, true, osg::Vec4ub(), new osg::Vec2Array);
  addDrawable(kioskQuads.geom.get());
  osg::StateSet* ks = kioskQuads.geom->getOrCreateStateSet();
  ks->setTextureAttributeAndModes(
      0, makeAtlas(kioskAtlas(), "D:\\dat_qvkvo\\kvo_dat06\\6000000all.dnz"),
      osg::StateAttribute::ON);
  ks->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  for (int i = 0; i < 34; ++i) kioskAtlasTable[i] = kKioskTable[i];
}

void Afisha::createAfsAll(const osg::Vec3Array* list, osg::Vec4ub colour) {
  if (!list) return;
  for (const osg::Vec3& p : *list) {
    plainQuads.verts->push_back(p);
    plainQuads.colors->push_back(colour);
  }
}

void Afisha::createKioRoof(double z, double x1, double y1, double x2, double y2, double x3,
                           double y3, double x4, double y4, osg::Vec4ub colour) {
  plainQuads.add(x1, y1, z);
  plainQuads.add(x2, y2, z);
  plainQuads.add(x3, y3, z);
  plainQuads.add(x4, y4, z);
  for (int i = 0; i < 4; ++i) plainQuads.colors->push_back(colour);
}

// Reads the first four vertices and ignores further ones. They must run lower left, lower right,
// upper right, upper left to match the texture coordinates.
void Afisha::createAfsImg(int n, const osg::Vec3Array* quad, osg::Vec4ub colour) {
  if (!quad || quad->size() < 4) return say("Afisha::createAfsImg: fewer than 4 vertices\n");
  for (int i = 0; i < 4; ++i) {
    posterQuads.verts->push_back((*quad)[i]);
    posterQuads.colors->push_back(colour);
  }
  // The atlas has 4 by 4 cells, counted from 0 along the rows, starting with the row of highest t.
  // For n = 5, c is 1 and r is 2, giving s 0.25 to 0.5 and t 0.5 to 0.75.
  const int c = n % 4;
  const int r = 3 - n / 4;
  const float s0 = c * 400 / 1600.0f, s1 = (c + 1) * 400 / 1600.0f;
  const float t0 = r * 380 / 1520.0f, t1 = (r + 1) * 380 / 1520.0f;
  auto* tc = static_cast<osg::Vec2Array*>(posterQuads.texCoords.get());
  tc->push_back(osg::Vec2(s0, t0));
  tc->push_back(osg::Vec2(s1, t0));
  tc->push_back(osg::Vec2(s1, t1));
  tc->push_back(osg::Vec2(s0, t1));
}

void Afisha::createKioSide(int k, int side, double x1, double y1, double x2, double y2,
                           double zLow, double zHigh, osg::Vec4ub colour) {
  // Checked before anything is appended, so a refused call leaves vertices, colours and texture
  // coordinates in step.
  if (k < 0 || k > 7 || side < 0 || side > 2) {
    std::printf("Afisha::createKioSide: kiosk kind %d side %d out of range\n", k, side);
    std::fflush(stdout);
    return;
  }
  kioskQuads.add(x1, y1, zLow);
  kioskQuads.add(x2, y2, zLow);
  kioskQuads.add(x2, y2, zHigh);
  kioskQuads.add(x1, y1, zHigh);
  for (int i = 0; i < 4; ++i) kioskQuads.colors->push_back(colour);
  const float W = static_cast<float>(kioskAtlasTable[32]);
  const float H = static_cast<float>(kioskAtlasTable[33]);
  // Row heights count down from the top of the atlas while t counts up, hence the subtraction from
  // H. For k = 1, above is 409 and through is 797, so t runs from 2022/2819 to 2409/2819.
  int above = 0;
  for (int j = 0; j < k; ++j) above += kioskAtlasTable[24 + j];
  const int through = above + kioskAtlasTable[24 + k];
  const float tTop = (H - 1 - above) / H;
  const float tBottom = (H - through) / H;
  const int wf = kioskAtlasTable[k], ws = kioskAtlasTable[8 + k], wb = kioskAtlasTable[16 + k];
  float s0 = 0, s1 = 0;
  // Front, side and back lie next to each other in the row. Kind 1, side 1 runs from 478/1290 to
  // 811/1290, one texel short of where the back begins.
  switch (side) {
    case 0: s0 = 0; s1 = (wf - 1) / W; break;
    case 1: s0 = wf / W; s1 = (wf + ws - 1) / W; break;
    default: s0 = (wf + ws) / W; s1 = (wf + ws + wb - 1) / W; break;
  }
  auto* tc = static_cast<osg::Vec2Array*>(kioskQuads.texCoords.get());
  tc->push_back(osg::Vec2(s0, tBottom));
  tc->push_back(osg::Vec2(s1, tBottom));
  tc->push_back(osg::Vec2(s1, tTop));
  tc->push_back(osg::Vec2(s0, tTop));
}

void Afisha::finishInit() {
  for (CellKind* k : {&plainQuads, &posterQuads, &kioskQuads}) k->finishOnce(*this);
}

// ---- DopObjects -------------------------------------------------------

DopObjects::DopObjects(const DopObjects& o)
    : osg::Geode(o),
      geometries(o.geometries),
      vertexArrays(o.vertexArrays),
      colorArrays(o.colorArrays),
      env(o.env) {}

// env must be set before this call. The first geometry is opened here because kvoCreateRect
// appends to the last one in the lists.
void DopObjects::init() {
  setCullingActive(false);
  getOrCreateStateSet()->setMode(
      GL_LIGHTING, env->nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  addGeometry();
}

void DopObjects::addGeometry() {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
  g->setVertexArray(v.get());
  g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  geometries.push_back(g);
  vertexArrays.push_back(v);
  colorArrays.push_back(c);
}

void DopObjects::kvoCreateRect(unsigned char r, unsigned char g, unsigned char b, double x1,
                               double y1, double z1, double x2, double y2, double z2, double x3,
                               double y3, double z3, double x4, double y4, double z4) {
  osg::Vec3Array* v = vertexArrays.back().get();
  osg::Vec4ubArray* c = colorArrays.back().get();
  auto add = [v](double x, double y, double z) {
    v->push_back(osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
  };
  add(x1, y1, z1);
  add(x2, y2, z2);
  add(x3, y3, z3);
  add(x4, y4, z4);
  for (int i = 0; i < 4; ++i) c->push_back(osg::Vec4ub(r, g, b, 255));
  // Four vertices are added per call, so a geometry is left behind at 65504 vertices, the first
  // multiple of four above the limit.
  if (v->size() > 65500) addGeometry();
}

// Wraps each geometry and its arrays in a temporary CellKind to reuse its closing code; mode is
// set by hand because make is not called.
void DopObjects::finishInit() {
  for (size_t i = 0; i < geometries.size(); ++i) {
    CellKind k;
    k.geom = geometries[i];
    k.verts = vertexArrays[i];
    k.colors = colorArrays[i];
    k.mode = GL_QUADS;
    k.finish(*this);
  }
}
