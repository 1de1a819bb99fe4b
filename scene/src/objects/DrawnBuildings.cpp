// Drawn buildings: a kind without a model file is drawn from the kind table
// as four textured walls, a roof (flat, gable, gable with overhangs, or a
// pyramid for kind 61) and, at night, a coloured band around its foot.
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <string>

#include <kvo/display.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"

using kvo1make::roadParm;

namespace {

// Builds one building as scene nodes from four corners, a foot height and an eave height, with the
// kind number choosing images and table values. kvoCreateBld works in order: kind check, walls,
// roof, night band, assembly. With a scene grid the faces go into the grid and the returned
// transform stays empty; without one they become drawables in geodes hung under it. The small
// helpers keep vertices and texture coordinates in one shared corner order. The night flag is read
// from the scene environment while building, so a later change does not reach a finished building.
const osg::Vec4ub kWhite(255, 255, 255, 255);
const osg::Vec4ub kRoofBase(30, 30, 30, 255);
const osg::Vec4ub kPyramid(35, 20, 20, 255);

// Texture file of a face letter ('a' length walls, 'b' width walls, 'c'
// gables, 'd' roof planes): folder 1 by day, 2 at night.
std::string faceTexture(char face, int kind, bool night) {
  char name[600];
  const char folder = night ? '2' : '1';
  std::snprintf(name, sizeof name, "%s%c\\%c%c%06d.dnz", gridenv::buildingFolder().c_str(), folder,
                folder, face, kind);
  return name;
}

// A clamped texture of the image at path; without image when it cannot be
// read (nothing is reported).
osg::Texture2D* clampedTexture(const std::string& path) {
  osg::Texture2D* tex = new osg::Texture2D;
  // Clamping keeps filtering at coordinates 0 and 1 from mixing in the opposite edge of the image.
  tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  if (!path.empty()) {
    kvo::registerImageAliases();
    osg::ref_ptr<osg::Image> img = kvo::readImageFile(kvo::nativePath(path));
    if (img) tex->setImage(img.get());
  }
  return tex;
}

// The geometry takes a reference to v, and the vertex count comes from v itself, so it must be
// filled before the call. No normals or state are set here.
osg::Geometry* oneColour(osg::Vec3Array* v, osg::Vec4ub colour, GLenum mode) {
  osg::Geometry* g = new osg::Geometry;
  g->setVertexArray(v);
  osg::Vec4ubArray* c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  return g;
}

// Runs along the bottom from a to b and back along the top. quadTexCoords follows the same order,
// so the image's left edge stands at a and its bottom edge at za; change both together.
osg::Vec3Array* verticalQuad(double xa, double ya, double xb, double yb, double za, double zb) {
  osg::Vec3Array* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(xa, ya, za));
  v->push_back(osg::Vec3(xb, yb, za));
  v->push_back(osg::Vec3(xb, yb, zb));
  v->push_back(osg::Vec3(xa, ya, zb));
  return v;
}

osg::Vec2Array* quadTexCoords() {
  osg::Vec2Array* t = new osg::Vec2Array;
  t->push_back(osg::Vec2(0, 0));
  t->push_back(osg::Vec2(1, 0));
  t->push_back(osg::Vec2(1, 1));
  t->push_back(osg::Vec2(0, 1));
  return t;
}

struct P2 {
  double x, y;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator*(double k, P2 a) { return {k * a.x, k * a.y}; }
P2 unit(P2 a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y);
  // Coinciding points give a zero vector instead of a division by zero, so an overhang along that
  // direction simply vanishes.
  return n > 0 ? P2{a.x / n, a.y / n} : P2{0, 0};
}

}  // namespace

// Carries texture coordinates but no texture: the image comes from the state set of the geode that
// holds the wall.
osg::Geometry* Kvo1MakeClass::makeBldWallQuad(double xa, double ya, double xb, double yb,
                                              double za, double zb, osg::Vec4ub colour) {
  osg::Geometry* g = oneColour(verticalQuad(xa, ya, xb, yb, za, zb), colour, GL_QUADS);
  g->setTexCoordArray(0, quadTexCoords(), osg::Array::BIND_PER_VERTEX);
  return g;
}

osg::Geometry* Kvo1MakeClass::makeBldPlainQuad(double xa, double ya, double xb, double yb,
                                               double za, double zb, osg::Vec4ub colour) {
  return oneColour(verticalQuad(xa, ya, xb, yb, za, zb), colour, GL_QUADS);
}

osg::Geometry* Kvo1MakeClass::KVOroofQuad(double z, double x1, double y1, double x2, double y2,
                                          double x3, double y3, double x4, double y4,
                                          osg::Vec4ub colour) {
  osg::Vec3Array* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x1, y1, z));
  v->push_back(osg::Vec3(x2, y2, z));
  v->push_back(osg::Vec3(x3, y3, z));
  v->push_back(osg::Vec3(x4, y4, z));
  return oneColour(v, colour, GL_QUADS);
}

// Face 1 selects the 'a' image and any other value the 'b' image. The state set belongs on the
// geode, where it covers both walls of that pair.
osg::StateSet* Kvo1MakeClass::makeBldTexStateSet(int face, int kind) const {
  const bool night = sceneEnv().nightScene;
  osg::StateSet* ss = new osg::StateSet;
  ss->setTextureAttributeAndModes(0, clampedTexture(faceTexture(face == 1 ? 'a' : 'b', kind, night)),
                                  osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // Only front faces are drawn, and OVERRIDE keeps state further down from changing that. The
  // walls face outwards when the corners run counterclockwise seen from above; the opposite order
  // would show only their inner sides.
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  // Blended walls go into the bin that is drawn after the opaque one and sorted by depth, so what
  // stands behind them shows through.
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  ss->setMode(GL_LIGHTING, night ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  return ss;
}

namespace {
// An empty path draws the face untextured.
osg::Texture2D* faceTextureOf(const char* path) {
  // The null test must come first, because clampedTexture takes a std::string and that cannot be
  // built from a null pointer.
  return path && *path ? clampedTexture(path) : nullptr;
}

// The first two corners get the bottom edge of the image and the last two the top edge, so roof
// planes are passed eave first, ridge second. A null tex sets no texture attribute. Culling is
// left alone here, unlike on the walls.
osg::Geometry* texQuad(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                       double y3, double z3, double x4, double y4, double z4, osg::Vec4ub colour,
                       osg::Texture2D* tex, bool night) {
  osg::Vec3Array* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x1, y1, z1));
  v->push_back(osg::Vec3(x2, y2, z2));
  v->push_back(osg::Vec3(x3, y3, z3));
  v->push_back(osg::Vec3(x4, y4, z4));
  osg::Geometry* g = oneColour(v, colour, GL_QUADS);
  g->setTexCoordArray(0, quadTexCoords(), osg::Array::BIND_PER_VERTEX);
  osg::StateSet* ss = g->getOrCreateStateSet();
  if (tex) ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, night ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  return g;
}

osg::Geometry* texTriangle(double x1, double y1, double z1, double x2, double y2, double z2,
                           double x3, double y3, double z3, osg::Vec4ub colour, osg::Texture2D* tex,
                           bool night) {
  osg::Vec3Array* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x1, y1, z1));
  v->push_back(osg::Vec3(x2, y2, z2));
  v->push_back(osg::Vec3(x3, y3, z3));
  osg::Geometry* g = oneColour(v, colour, GL_TRIANGLES);
  osg::Vec2Array* t = new osg::Vec2Array;
  t->push_back(osg::Vec2(0, 0));
  t->push_back(osg::Vec2(1, 0));
  // The third corner is the apex and takes the middle of the image's top edge, so callers must
  // pass the two foot corners first.
  t->push_back(osg::Vec2(0.5f, 1));
  g->setTexCoordArray(0, t, osg::Array::BIND_PER_VERTEX);
  osg::StateSet* ss = g->getOrCreateStateSet();
  if (tex) ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, night ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  return g;
}
}  // namespace

// Makes a new texture on each call. kvoCreateBld goes to texQuad directly instead, so that its
// roof planes can share one.
osg::Geometry* Kvo1MakeClass::makeBldTexQuad(double x1, double y1, double z1, double x2, double y2,
                                             double z2, double x3, double y3, double z3, double x4,
                                             double y4, double z4, osg::Vec4ub colour,
                                             const char* texture) const {
  return texQuad(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4, colour, faceTextureOf(texture),
                 sceneEnv().nightScene);
}

osg::Geometry* Kvo1MakeClass::makeBldTexTriangle(double x1, double y1, double z1, double x2,
                                                 double y2, double z2, double x3, double y3,
                                                 double z3, osg::Vec4ub colour,
                                                 const char* texture) const {
  return texTriangle(x1, y1, z1, x2, y2, z2, x3, y3, z3, colour, faceTextureOf(texture),
                     sceneEnv().nightScene);
}

// The corners go round the outline: P0-P1 and P2-P3 are the 'a' walls, P1-P2 and P3-P0 the 'b'
// walls, and the ridge runs parallel to the 'a' walls. The result is never null, but it has no
// owner until the caller attaches it.
osg::MatrixTransform* Kvo1MakeClass::kvoCreateBld(int k, double z0, double z1, double x1,
                                                  double y1, double x2, double y2, double x3,
                                                  double y3, double x4, double y4) {
  osg::MatrixTransform* T = new osg::MatrixTransform;
  T->setName("geodeGr007");
  // Checked before the kind table is indexed. A bad kind yields a message and an empty named
  // transform, so callers can still add the result to the scene.
  if (k < 0 || k > 255) {
    char text[80];
    std::snprintf(text, sizeof text, "kvoCreateBld: kind %d is not 0..255", k);
    TukSysClass::tukBox0(text);
    return T;
  }
  const Kvo1ParmClass& parm = roadParm();
  const Kvo1ParmClass::BuildingKind& kd = parm.bldKind[k];
  SceneGrid* grid = getSceneGrid();
  const bool night = sceneEnv().nightScene;
  // The grid is addressed with the kind less one: kind 61 is slot 60, the number written out in
  // the pyramid branch.
  const int slot = k - 1;

  // Held by ref_ptr so that geodes which end up unattached, as on the grid route, are freed on
  // return.
  osg::ref_ptr<osg::Geode> Ga = new osg::Geode, Gb = new osg::Geode, Gr = new osg::Geode,
                           Gt = new osg::Geode, Gq = new osg::Geode;

  // Band values come as a set: a partial set is a broken kind table.
  const bool h = kd.bld_band_h > 0, dx = kd.bld_band_dx < 0, dy = kd.bld_band_dy > 0;
  if ((h || dx || dy) && !(h && dx && dy)) {
    char text[32];
    std::snprintf(text, sizeof text, "btip[%d]", k);
    TukSysClass::fatal(55, text);
  }

  Ga->setStateSet(makeBldTexStateSet(1, k));
  Gb->setStateSet(makeBldTexStateSet(0, k));

  const P2 P[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  for (int s = 0; s < 4; ++s) {
    // The modulo closes the outline: side 3 runs from P[3] back to P[0].
    const P2 a = P[s], b = P[(s + 1) % 4];
    if (grid)
      grid->createBldSide(slot, 0, a.x, a.y, b.x, b.y, z0, z1, kWhite);
    else
      (s % 2 == 0 ? Ga : Gb)->addDrawable(makeBldWallQuad(a.x, a.y, b.x, b.y, z0, z1, kWhite));
  }

  // Roof.
  const double R = std::fabs(kd.bld_roof_h);
  // The centre is the tip of the pyramid and the point the night band shrinks towards. M23 and
  // M41, the middles of the two 'b' walls, are the ends of the ridge.
  const P2 C = 0.25 * (P[0] + P[1] + P[2] + P[3]);
  const P2 M23 = 0.5 * (P[1] + P[2]), M41 = 0.5 * (P[3] + P[0]);
  // Each face texture is read once per call and shared by its faces.
  osg::ref_ptr<osg::Texture2D> texC, texD;
  // Loaded on first use, so flat roofs, the pyramid and the grid route never read a roof image.
  // The ref_ptr outside the lambda keeps the texture alive between faces.
  auto gableTex = [&] {
    if (!texC) texC = clampedTexture(faceTexture('c', k, night));
    return texC.get();
  };
  auto planeTex = [&] {
    if (!texD) texD = clampedTexture(faceTexture('d', k, night));
    return texD.get();
  };
  auto plane = [&](P2 a, double za, P2 b, double zb, P2 c, double zc, P2 d, double zd) {
    if (grid)
      grid->createBldRectTex(slot, a.x, a.y, za, b.x, b.y, zb, c.x, c.y, zc, d.x, d.y, zd, kWhite);
    else
      Gq->addDrawable(texQuad(a.x, a.y, za, b.x, b.y, zb, c.x, c.y, zc, d.x, d.y, zd, kWhite,
                              planeTex(), night));
  };
  auto gable = [&](P2 a, double za, P2 b, double zb, P2 c, double zc) {
    if (grid)
      grid->createBldTriangleTex(slot, a.x, a.y, za, b.x, b.y, zb, c.x, c.y, zc, kWhite);
    else
      Gt->addDrawable(texTriangle(a.x, a.y, za, b.x, b.y, zb, c.x, c.y, zc, kWhite, gableTex(), night));
  };
  auto base = [&](P2 a, P2 b, P2 c, P2 d) {
    if (grid)
      grid->createBldRoof(slot, z1, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, kRoofBase);
    else
      Gr->addDrawable(KVOroofQuad(z1, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, kRoofBase));
  };

  // The table height carries the roof type in its sign: 3 is a plain gable of height 3, -3 a gable
  // of height 3 with overhangs, and anything within 0.01 of zero is flat. This test comes first,
  // so kind 61 without height is flat too.
  const bool flat = R <= 0.01;
  if (flat) {
    base(P[0], P[1], P[2], P[3]);
  } else if (k == 61) {
    const double za = z1 + R;
    for (int s = 0; s < 4; ++s) {
      const P2 a = P[s], b = P[(s + 1) % 4];
      if (grid)
        grid->createBldTriangle(60, a.x, a.y, z1, b.x, b.y, z1, C.x, C.y, za, kPyramid);
      else
        Gt->addDrawable(texTriangle(a.x, a.y, z1, b.x, b.y, z1, C.x, C.y, za, kPyramid, nullptr, night));
    }
  } else if (kd.bld_roof_h > 0.01) {
    const double zr = z1 + R;
    plane(P[0], z1, P[1], z1, M23, zr, M41, zr);
    // Starts at P[3] so that the image runs the same way along the ridge on both planes. The
    // winding is thereby reversed against the first plane, and one of the two would vanish if back
    // faces were culled here; the same holds for the pair of gables.
    plane(P[3], z1, P[2], z1, M23, zr, M41, zr);
    gable(P[1], z1, P[2], z1, M23, zr);
    gable(P[0], z1, P[3], z1, M41, zr);
  } else {
    int entry = -1;
    // The first of the ten entries that names this kind wins; later duplicates are ignored.
    for (int e = 0; e < 10 && entry < 0; ++e)
      if (parm.roofOverhang[e].kind == k) entry = e;
    if (entry < 0) TukSysClass::fatal(55, "KVOMAKE01(kvoCreateBld): n_edge==-1");
    // The table holds hundredths: an entry of 50 is an overhang of 0.5.
    const double a = parm.roofOverhang[entry].gable / 100.0;
    const double b = parm.roofOverhang[entry].eave / 100.0;
    const unsigned char mode = parm.roofEaveMode[entry];
    // Along the ridge by a, then the eaves out by b across it.
    const P2 u = unit(M23 - M41);
    const P2 R41 = M41 - a * u, R23 = M23 + a * u;
    const P2 out1 = unit(P[0] - P[3]), out2 = unit(P[1] - P[2]);
    // With corners (0,0), (10,0), (10,10), (0,10), a = 0.2 and b = 0.5, E1 becomes (-0.2,-0.5) and
    // E3 (10.2,10.5).
    const P2 E1 = P[0] - a * u + b * out1, E2 = P[1] + a * u + b * out2;
    const P2 E3 = P[2] + a * u - b * out2, E4 = P[3] - a * u - b * out1;
    const P2 side2 = P[2] - P[1];
    const double half = 0.5 * std::sqrt(side2.x * side2.x + side2.y * side2.y);
    // In mode 0 the eave drops so that the roof keeps its slope past the wall: R = 3 over a half
    // width of 5 with b = 0.5 lowers it by 0.3. In other modes the eave stays at z1 and the plane
    // gets flatter.
    const double ze = mode == 0 && half > 0 ? z1 - b * R / half : z1;
    const double zr = z1 + R;
    // Mode 1 closes the overhang from below with a base over the enlarged outline and moves the
    // gables out to the roof's ends. Otherwise the gables stay in the wall planes and the roof
    // juts out beyond them.
    if (mode == 1) {
      base(E1, E2, E3, E4);
      gable(E2, z1, E3, z1, R23, zr);
      gable(E1, z1, E4, z1, R41, zr);
    } else {
      gable(P[1], z1, P[2], z1, M23, zr);
      gable(P[0], z1, P[3], z1, M41, zr);
    }
    plane(E1, ze, E2, ze, R23, zr, R41, zr);
    plane(E4, ze, E3, ze, R23, zr, R41, zr);
  }

  // Night band around the foot, drawn unlit.
  osg::ref_ptr<osg::Geode> band;
  if (night) {
    // Both factors come out positive and pull the corners towards the centre. With length 20 and
    // an offset of -0.1 the factor is 0.01, which moves a corner 10 away from the centre in x by
    // 0.1. The grid route uses that 1 percent for any kind.
    const double fx = grid ? 0.01 : -2.0 * kd.bld_band_dx / kd.bld_len;
    const double fy = grid ? 0.01 : 2.0 * kd.bld_band_dy / kd.bld_wid;
    P2 Q[4];
    for (int i = 0; i < 4; ++i) Q[i] = {P[i].x - (P[i].x - C.x) * fx, P[i].y - (P[i].y - C.y) * fy};
    const osg::Vec4ub colour(kd.bld_band_rgb[0], kd.bld_band_rgb[1], kd.bld_band_rgb[2], 255);
    if (!grid) {
      band = new osg::Geode;
      band->setStateSet(makeUnlitStateSet());
    }
    for (int s = 0; s < 4; ++s) {
      const P2 a = Q[s], b = Q[(s + 1) % 4];
      // The band starts at height 0, not at z0, so its height is measured from the origin of the
      // transform.
      if (grid)
        grid->createWldSide(slot, 0, a.x, a.y, b.x, b.y, 0, kd.bld_band_h, colour);
      else
        band->addDrawable(makeBldPlainQuad(a.x, a.y, b.x, b.y, 0, kd.bld_band_h, colour));
    }
  }

  if (grid) return T;
  if (band) {
    const Kvo2ParmClass& p = kvo1make::parm();
    // Both switches are needed for the distance limit. Beyond distBldSlot only the band
    // disappears; walls and roof hang directly under the transform and stay.
    if (p.lodBld && p.lodOn) {
      osg::LOD* lod = new osg::LOD;
      lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
      lod->addChild(band.get(), 0.0f, p.distBldSlot);
      T->addChild(lod);
    } else {
      T->addChild(band.get());
    }
  }
  T->addChild(Ga.get());
  T->addChild(Gb.get());
  T->addChild(Gr.get());
  // A flat roof puts nothing into these two geodes, so they are left out.
  if (!flat) {
    T->addChild(Gt.get());
    T->addChild(Gq.get());
  }
  return T;
}
