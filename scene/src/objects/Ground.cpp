// The static background of a city scene: the asphalt ground over the scene
// area, the outland strips around it and the sky sphere around everything.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "objects/SceneObjects.h"

using namespace kvo1make;

namespace kvo1make {

// Builds the flat surroundings of a city: a ground rectangle, four strips around it and a sphere,
// sized from the scene's half extents hdr_sx and hdr_sy. makeGroundQuad supplies the rectangles
// for ground and strips, and the builders wrap them in a named geode under a transform.
// KVOmakeGr003 stores the outland factor in the shared scene environment and KVOmakeGr004 derives
// the sky radius from it, so the strips have to be built first. Day or night is decided by flags
// read at build time.
osg::Geometry* makeGroundQuad(int grey, double z, double x1, double y1, double x2, double y2) {
  osg::Geometry* g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x1, y1, z));
  // The second corner steps along y, not x, so the image's s axis follows y. Seen from above the
  // corners run clockwise, which makes the underside the front face under default winding; culling
  // back faces would hide the ground.
  v->push_back(osg::Vec3(x1, y2, z));
  v->push_back(osg::Vec3(x2, y2, z));
  v->push_back(osg::Vec3(x2, y1, z));
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  t->push_back(osg::Vec2(0, 0));
  t->push_back(osg::Vec2(1, 0));
  t->push_back(osg::Vec2(1, 1));
  t->push_back(osg::Vec2(0, 1));
  g->setTexCoordArray(0, t.get());
  // Clamped before the cast, which would otherwise wrap: 300 becomes 255 rather than 44.
  const auto c = static_cast<unsigned char>(std::clamp(grey, 0, 255));
  osg::ref_ptr<osg::Vec4ubArray> col = new osg::Vec4ubArray;
  col->push_back(osg::Vec4ub(c, c, c, 255));
  g->setColorArray(col.get(), osg::Array::BIND_OVERALL);
  // Lit at night: the ground faces up whatever the drawable before it left.
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, 0, 1));
  g->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  return g;
}

}  // namespace kvo1make

// The caller owns the returned node, and done may be null.
osg::Node* Kvo1MakeClass::KVOmakeGr001(bool* done) {
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
  if (done) *done = true;

  Kvo2ParmClass& parm = moduleParm();
  const char* tex = parm.isZima() ? "_kvo_texu/asphalz.jpg" : "_kvo_texu/asphalt.jpg";
  osg::ref_ptr<osg::StateSet> ss =
      sceneEnv().nightScene ? makeLitTextureStateSet(tex) : makeUnlitTextureStateSet(tex);
  // Runs before parm.night is read; keep this order. That flag only decides on the shader, while
  // lit or unlit follows the scene's own night flag.
  parm.KVO2conditions();
  if (parm.night) {
    ss->setAttributeAndModes(
        scenecache::program("groundShader", "_kvo_shad/night/ground.vert",
                            "_kvo_shad/night/ground.frag"),
        osg::StateAttribute::ON);
    // Points the shader's sampler at texture unit 0, the unit the texture coordinates below are
    // set for.
    ss->addUniform(new osg::Uniform("groundImage", 0));
  }

  const double X = hdr_sx, Y = hdr_sy;
  osg::ref_ptr<osg::Geometry> quad = makeGroundQuad(255, hdr_f3, -X, -Y, X, Y);
  // The texture repeats once per metre, its s along y and its t along x.
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  // Replaces the 0 to 1 coordinates from makeGroundQuad, in the same corner order. Half extents of
  // X = 100 and Y = 50 give 100 repeats along y and 200 along x. The image repeats only if the
  // state set's texture wraps.
  t->push_back(osg::Vec2(0, 0));
  t->push_back(osg::Vec2(2 * Y, 0));
  t->push_back(osg::Vec2(2 * Y, 2 * X));
  t->push_back(osg::Vec2(0, 2 * X));
  quad->setTexCoordArray(0, t.get());

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setStateSet(ss.get());
  geode->addDrawable(quad.get());
  geode->setName("geodeGr001");
  mt->addChild(geode.get());
  mt->setName("mtGr001");
  return mt.release();
}

osg::Node* Kvo1MakeClass::KVOmakeGr003(bool* done) {
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
  // Set before the size check, so the sky has its factor even when the strips are refused.
  sceneEnv().outlandFactor = 5.0;
  const double X = hdr_sx, Y = hdr_sy, Z = hdr_f3;
  // Non-finite sizes would make strips without extent as well.
  if (!(X >= 1.0 && Y > 1.0) || !std::isfinite(X) || !std::isfinite(Y)) {
    TukSysClass::tukBox0("ERROR: wrong size of land.");
    if (done) *done = false;
    return mt.release();
  }
  if (done) *done = true;
  osg::ref_ptr<osg::StateSet> ss = sceneEnv().nightScene
                                       ? makeLitTextureStateSet("_kvo_texu/outland1.bmp")
                                       : makeUnlitTextureStateSet("_kvo_texu/outland1.bmp");
  const double D = sceneEnv().outlandFactor * std::max(X, Y);
  // West and east take the full depth including the corners, north and south only the width
  // between them, so the strips neither overlap nor leave a gap. With X = 200 and Y = 100, D is
  // 1000 and the north strip measures 400 by 900.
  const double strips[4][4] = {
      {-X, Y, X, D},     // north
      {-D, -D, -X, D},   // west
      {-X, -D, X, -Y},   // south
      {X, -D, D, D},     // east
  };
  for (const auto& s : strips) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setStateSet(ss.get());
    geode->addDrawable(makeGroundQuad(255, Z, s[0], s[1], s[2], s[3]));
    geode->setName("geodeGr003");
    mt->addChild(geode.get());
  }
  mt->setName("mtGr003");
  return mt.release();
}

osg::Node* Kvo1MakeClass::KVOmakeGr004(bool* done) {
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
  if (done) *done = true;
  // The same length as D in KVOmakeGr003: half extents of 200 and 100 with factor 5 give a radius
  // of 1000.
  const double r = std::max(hdr_sx, hdr_sy) * sceneEnv().outlandFactor;
  osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
  hints->setDetailRatio(0.0f);
  osg::ref_ptr<osg::ShapeDrawable> sky =
      new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), static_cast<float>(r)), hints.get());
  // The pale blue with byte values 185, 210, 249. The camera sees the sphere from inside, so its
  // back faces must not be culled.
  sky->setColor(osg::Vec4(0.7254902f, 0.8235294f, 0.9764706f, 1.0f));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setStateSet(makeUnlitStateSet());
  geode->addDrawable(sky.get());
  geode->setName("geodeGr004");
  mt->addChild(geode.get());
  return mt.release();
}

// Covers the same rectangle as the asphalt, but with corners counterclockwise from above and
// without normals, texture coordinates or state; whatever the caller needs of these it has to add.
osg::Geometry* Kvo1MakeClass::KVOprepLand(osg::Vec4ub colour) const {
  const float X = hdr_sx, Y = hdr_sy, Z = hdr_f3;
  osg::Geometry* g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(-X, -Y, Z));
  v->push_back(osg::Vec3(X, -Y, Z));
  v->push_back(osg::Vec3(X, Y, Z));
  v->push_back(osg::Vec3(-X, Y, Z));
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  return g;
}
