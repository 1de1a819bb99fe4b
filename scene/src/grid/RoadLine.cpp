/*
 * Turns road markings into quads and triangles, gathered per kind of marking or per texture file,
 * so that each group costs one draw call. init must run first, as it creates the arrays and state
 * sets; the line and rectangle calls then append vertices with their colours or texture
 * coordinates, and finishInit attaches the groups that are not empty. Textured rectangles differ
 * in that their geometries are made on first use of a file name. They also pass a running texture
 * offset from one call to the next, so the order of those calls affects the picture.
 */
#include "grid/RoadLine.h"

#include <osg/BlendFunc>
#include <osg/PolygonOffset>

#include <cmath>
#include <cstdio>

#include <kvo/paths.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

namespace {

// Indexed by dash mode, so the order here is part of the meaning of the mode argument.
const char* const kDashImages[RoadLine::kDashModes] = {
    "_kvo_texu/separ.bmp", "_kvo_texu/dash01.tga", "_kvo_texu/dash02.tga", "_kvo_texu/dash03.tga",
    "_kvo_texu/zebra.bmp"};

// Compares magnitudes, so -100001 is refused while exactly 100000 still passes. Callers test
// before appending, which keeps a refused line from leaving half its data in the arrays.
bool tooBig(double a, double b, double c, double d) {
  return std::fabs(a) > 100000.0 || std::fabs(b) > 100000.0 || std::fabs(c) > 100000.0 ||
         std::fabs(d) > 100000.0;
}

void say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

osg::Program* groundNightProgram() {
  return scenecache::program("gazonShader", "_kvo_shad/night/ground.vert",
                             "_kvo_shad/night/ground.frag");
}

}  // namespace

// Shallow like the geode copy: geometries, arrays and lineStateSet are shared with the original.
// The maps are separate, so a texture name first used after copying is known to one of the two
// only.
RoadLine::RoadLine(const RoadLine& o)
    : osg::Geode(o),
      geomOneSolid(o.geomOneSolid),
      geomTour(o.geomTour),
      geomZebra(o.geomZebra),
      geomRAC3(o.geomRAC3),
      geomRAC4(o.geomRAC4),
      textureNames(o.textureNames),
      texturedGeometries(o.texturedGeometries),
      texturedVerts(o.texturedVerts),
      texturedTexCoords(o.texturedTexCoords),
      texOffsetS(o.texOffsetS),
      texOffsetT(o.texOffsetT),
      lineStateSet(o.lineStateSet),
      env(o.env) {
  for (int m = 0; m < kDashModes; ++m) geomDash[m] = o.geomDash[m];
}

void RoadLine::init() {
  texOffsetS = texOffsetT = 0.0;
  setCullingActive(false);
  const bool night = gridenv::night();
  // One state set serves the solid, tour, zebra and both RAC geometries, so a change to it affects
  // all five.
  lineStateSet = new osg::StateSet;
  if (night) {
    lineStateSet->setAttributeAndModes(
        scenecache::program("trotShader", "_kvo_shad/night/trotuar.vert",
                            "_kvo_shad/night/trotuar.frag"),
        osg::StateAttribute::ON);
    lineStateSet->setMode(GL_LIGHTING, osg::StateAttribute::ON);
  } else {
    lineStateSet->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  }
  geomOneSolid.make(GL_QUADS, true);
  geomOneSolid.geom->setStateSet(lineStateSet.get());
  for (int m = 0; m < kDashModes; ++m) {
    CellKind& k = geomDash[m];
    k.make(GL_QUADS, false, osg::Vec4ub(255, 255, 255, 255), new osg::Vec2Array);
    osg::StateSet* ss = makeDashStateSet(m);
    // Mode 0 stays opaque and without depth offset; the other modes are blended and therefore
    // drawn in the transparent bin.
    if (m >= 1) {
      ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
      ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
      // Negative values pull the dashes towards the viewer, off the road surface below. PROTECTED
      // keeps an overriding offset higher in the scene graph from replacing this one.
      ss->setAttributeAndModes(new osg::PolygonOffset(-2.0f, -2.0f),
                               osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE |
                                   osg::StateAttribute::PROTECTED);
    }
    ss->setMode(GL_LIGHTING, night ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
    k.geom->setStateSet(ss);
  }
  geomTour.make(GL_QUADS, false, osg::Vec4ub(0, 255, 255, 255));
  geomZebra.make(GL_QUADS, true);
  geomRAC3.make(GL_TRIANGLES, true);
  geomRAC4.make(GL_QUADS, true);
  for (CellKind* k : {&geomTour, &geomZebra, &geomRAC3, &geomRAC4})
    k->geom->setStateSet(lineStateSet.get());
}

// A mode outside the table gets a texture without an image instead of an index past the end of
// kDashImages.
osg::StateSet* RoadLine::makeDashStateSet(int mode) {
  osg::StateSet* ss = new osg::StateSet;
  if (gridenv::night()) ss->setAttributeAndModes(groundNightProgram(), osg::StateAttribute::ON);
  osg::Texture2D* tex = nullptr;
  if (mode >= 0 && mode < kDashModes) {
    tex = scenecache::texture2D(kDashImages[mode], osg::Texture::CLAMP_TO_EDGE,
                                osg::Texture::REPEAT);
  } else {
    osg::ref_ptr<osg::Texture2D> empty = new osg::Texture2D;
    empty->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    empty->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    ss->setTextureAttributeAndModes(0, empty.get(), osg::StateAttribute::ON);
    return ss;
  }
  ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  return ss;
}

// (ux, uy) is half the width, pointing to the right of the direction of travel. For a line from
// (0, 0) to (10, 0) with w = 2 the angle is 0 and the offset (0, -1), giving (0, 1), (0, -1), (10,
// -1), (10, 1). Corners thus come as left start, right start, right end, left end, and the texture
// code in KVOdashLine relies on that order. Equal end points give angle 0 and a quad without area.
double RoadLine::lineQuad(CellKind& k, double x1, double y1, double x2, double y2, double w,
                          double z) {
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double ux = std::sin(a) * w / 2.0, uy = -std::cos(a) * w / 2.0;
  k.add(x1 - ux, y1 - uy, z);
  k.add(x1 + ux, y1 + uy, z);
  k.add(x2 + ux, y2 + uy, z);
  k.add(x2 - ux, y2 - uy, z);
  return a;
}

// The type picks colour and height; unknown types fall back to grey at z_line. Types 5 and 6 lie
// at the height of the overhead wire, 6 higher by 0.001 so that the two do not fight for the same
// depth.
void RoadLine::KVOoneSolidLine(int type, double width, double x1, double y1, double x2,
                               double y2) {
  if (tooBig(x1, y1, x2, y2)) return say("RoadLine::KVOoneSolidLine: too big values\n");
  osg::Vec4ub c(150, 150, 150, 255);
  double z = env->z_line;
  switch (type) {
    case 2: c = osg::Vec4ub(153, 145, 153, 255); break;
    case 5: c = osg::Vec4ub(40, 40, 40, 255); z = gridenv::tmvK3(); break;
    case 6: c = osg::Vec4ub(40, 40, 40, 255); z = gridenv::tmvK3() + 0.001; break;
    case 8: c = osg::Vec4ub(232, 206, 30, 255); break;
    default: break;
  }
  lineQuad(geomOneSolid, x1, y1, x2, y2, width, z);
  // Colours are bound per vertex, so the four corners need four entries.
  for (int i = 0; i < 4; ++i) geomOneSolid.colors->push_back(c);
}

void RoadLine::KVOdashLine(int mode, double x1, double y1, double x2, double y2) {
  if (mode < 0 || mode >= kDashModes) {
    std::printf("RoadLine::KVOdashLine: dash mode %d is not 0..4\n", mode);
    std::fflush(stdout);
    return;
  }
  const kvo1make::SceneEnv& e = *env;
  double w = mode == 0 ? e.w_line0 : e.w_line;
  double z = mode == 0 ? e.z_line0 : e.z_line;
  // Rail drawing replaces the mode's width and height and shifts the line by tmv_d along (tmv_sx,
  // tmv_sy). With tmv_d = 0.01 and a vector of (2, 0), x moves by 0.02; with the default z_line
  // the height becomes 0.015.
  if (e.tmv_rail == '1') {
    w = 0.03;
    z = e.z_line + 0.005;
    const double dx = static_cast<double>(e.tmv_d) * e.tmv_sx,
                 dy = static_cast<double>(e.tmv_d) * e.tmv_sy;
    x1 += dx;
    y1 += dy;
    x2 += dx;
    y2 += dy;
  }
  // Tested after the shift, so the limit applies to the coordinates that are really stored.
  if (tooBig(x1, y1, x2, y2)) return say("RoadLine::KVOdashLine: too big values\n");
  CellKind& k = geomDash[mode];
  const size_t n = k.verts->size();
  const double a = lineQuad(k, x1, y1, x2, y2, w, z);
  auto* tc = static_cast<osg::Vec2Array*>(k.texCoords.get());
  // Mode 2 starts its pattern at the line's own start, one repeat per 3 units: a line of length 12
  // gets t from 0 to 4.
  if (mode == 2) {
    const float l = static_cast<float>(std::hypot(x2 - x1, y2 - y1) / 3.0);
    tc->push_back(osg::Vec2(0, 0));
    tc->push_back(osg::Vec2(1, 0));
    tc->push_back(osg::Vec2(1, l));
    tc->push_back(osg::Vec2(0, l));
    return;
  }
  // Here t is the world position along the direction, divided by 3, so the pattern runs on across
  // collinear pieces: lines from x = 0 to 4 and from 4 to 9 both have t = 4 / 3 at the joint. s is
  // the sideways distance over the width, 1 at the left edge and 0 at the right.
  const double c = std::cos(a), s = std::sin(a);
  for (size_t i = n; i < k.verts->size(); ++i) {
    const double x = (*k.verts)[i].x(), y = (*k.verts)[i].y();
    tc->push_back(osg::Vec2(static_cast<float>(((y - y1) * c - (x - x1) * s) / w + 0.5),
                            static_cast<float>((x * c + y * s) / 3.0)));
  }
}

// The band has a fixed width of 6 and lies at height 0.5, whatever env says.
void RoadLine::kvoTourLine(double x1, double y1, double x2, double y2) {
  if (tooBig(x1, y1, x2, y2)) return say("RoadLine::kvoTourLine: too big values\n");
  lineQuad(geomTour, x1, y1, x2, y2, 6.0, 0.5);
}

void RoadLine::kvoPrepareFlatRect(unsigned char r, unsigned char g, unsigned char b, double x1,
                                  double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double z) {
  // Points 3 and 4 are swapped because the caller gives two edges running the same way. (0, 0),
  // (1, 0), (0, 1), (1, 1) becomes a proper ring, where the given order would cross itself.
  geomZebra.add(x1, y1, z);
  geomZebra.add(x2, y2, z);
  geomZebra.add(x4, y4, z);
  geomZebra.add(x3, y3, z);
  for (int i = 0; i < 4; ++i) geomZebra.colors->push_back(osg::Vec4ub(r, g, b, 255));
}

// Registers the new geometry under its name in all three maps and in textureNames, which must stay
// in step because finishInit looks up each listed name. The geometry joins the geode only in
// finishInit.
void RoadLine::makeTexturedGeometry(const std::string& name) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(1, 1, 1, 1));
  g->setVertexArray(v.get());
  g->setTexCoordArray(0, t.get(), osg::Array::BIND_PER_VERTEX);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  textureNames.push_back(name);
  texturedGeometries[name] = g;
  texturedVerts[name] = v;
  texturedTexCoords[name] = t;
  osg::StateSet* ss = g->getOrCreateStateSet();
  if (gridenv::night()) ss->setAttributeAndModes(groundNightProgram(), osg::StateAttribute::ON);
  // The name comes from scene data: only files inside the data folders.
  osg::ref_ptr<osg::Texture2D> tex;
  if (kvo::isContainedName(name)) {
    tex = scenecache::texture2D(name, osg::Texture::REPEAT, osg::Texture::REPEAT);
  } else {
    std::printf("RoadLine: texture name %s leaves the data folders\n", name.c_str());
    std::fflush(stdout);
    tex = new osg::Texture2D;
    tex->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    tex->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  }
  ss->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, env->nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
}

// The two unnamed numbers are ignored. Points arrive as two edges, 1 to 2 and 3 to 4, and are
// stored as 1, 2, 4, 3.
void RoadLine::kvoPrepareFlatRectTextured(const std::string& texture, double, double, double x1,
                                          double y1, double x2, double y2, double x3, double y3,
                                          double x4, double y4, double z) {
  if (texturedGeometries.find(texture) == texturedGeometries.end()) makeTexturedGeometry(texture);
  osg::Vec3Array* v = texturedVerts[texture].get();
  osg::Vec2Array* t = texturedTexCoords[texture].get();
  const size_t n = v->size();
  auto add = [v, z](double x, double y) {
    v->push_back(osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
  };
  add(x1, y1);
  add(x2, y2);
  add(x4, y4);
  add(x3, y3);
  // Texture coordinates are measured from corner 1, with t along the edge from 1 to 2 and s across
  // it, one repeat per 5 units, plus the running offset.
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double c = std::cos(a), s = std::sin(a);
  const osg::Vec3 p0 = (*v)[n];
  double s2 = 0.0, t2 = 0.0;
  for (size_t i = n; i < v->size(); ++i) {
    const double dx = (*v)[i].x() - p0.x(), dy = (*v)[i].y() - p0.y();
    const double ss = (-dx * s + dy * c) / 5.0 + texOffsetS;
    const double tt = (dx * c + dy * s) / 5.0 + texOffsetT;
    t->push_back(osg::Vec2(static_cast<float>(ss), static_cast<float>(tt)));
    // The values at corner 2 become the offset of the next rectangle, so a strip of them continues
    // its pattern. Starting from offset 0, an edge from (0, 0) to (10, 0) ends at t = 2, and the
    // next rectangle begins there. The offset is shared by all texture names until init resets it.
    if (i == n + 1) {
      s2 = ss;
      t2 = tt;
    }
  }
  texOffsetS = s2;
  texOffsetT = t2;
}

// A null list adds nothing. The points must come in threes, since lists are appended to one array
// and a leftover point would shift the triangles of the following lists.
void RoadLine::prepRACtriangle(const osg::Vec3Array* list, osg::Vec4ub colour) {
  if (!list) return;
  for (const osg::Vec3& p : *list) {
    geomRAC3.verts->push_back(p);
    geomRAC3.colors->push_back(colour);
  }
}

// As with the triangles, but the points must come in fours.
void RoadLine::prepRACrect(const osg::Vec3Array* list, osg::Vec4ub colour) {
  if (!list) return;
  for (const osg::Vec3& p : *list) {
    geomRAC4.verts->push_back(p);
    geomRAC4.colors->push_back(colour);
  }
}

void RoadLine::finishInit() {
  geomOneSolid.finish(*this);
  for (CellKind& k : geomDash) k.finish(*this);
  geomTour.finish(*this);
  geomZebra.finish(*this);
  geomRAC3.finish(*this);
  geomRAC4.finish(*this);
  // Goes by textureNames rather than the maps, so geometries are attached in order of first use
  // and not alphabetically.
  for (const std::string& name : textureNames) {
    osg::Geometry* g = texturedGeometries[name].get();
    osg::Vec3Array* v = texturedVerts[name].get();
    // Follows the same steps as CellKind::finish, so finishInit can run again after more
    // rectangles were added. On the first run the geometry is not in the geode yet and the removal
    // does nothing.
    removeDrawable(g);
    g->removePrimitiveSet(0, g->getNumPrimitiveSets());
    if (!v->empty()) {
      v->dirty();
      texturedTexCoords[name]->dirty();
      g->dirtyBound();
      g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v->size())));
      addDrawable(g);
    }
  }
}
