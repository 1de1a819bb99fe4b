// The cell geodes on their own: what each adder appends, finishing, and
// the pieces they refuse.
#include <gtest/gtest.h>

#include <osg/BlendFunc>
#include <osg/PolygonOffset>

#include <scene/SceneGrid.h>
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/StreetLamp.h"
#include "grid/Trotuar.h"
#include "grid_env.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using namespace kvo1make;

namespace {

// A geode reading env (the defaults without one).
template <class G>
osg::ref_ptr<G> made(std::shared_ptr<const SceneEnv> env = nullptr) {
  // The environment is set before init(), so whatever init() reads from it is already there. The
  // caller keeps its own shared_ptr and can still change values later, as the Trotuar test does
  // with z_trot.
  osg::ref_ptr<G> g = new G;
  g->env.set(std::move(env));
  g->init();
  return g;
}

// The casts in tc2 and tc3 are unchecked: the caller must know whether the kind holds two- or
// three-component coordinates, and that index i exists.
osg::Vec2 tc2(const CellKind& k, size_t i) { return (*static_cast<osg::Vec2Array*>(k.texCoords.get()))[i]; }
osg::Vec3 tc3(const CellKind& k, size_t i) { return (*static_cast<osg::Vec3Array*>(k.texCoords.get()))[i]; }

TEST(Trotuar, AddersFinishingAndState) {
  auto env = std::make_shared<SceneEnv>();
  osg::ref_ptr<Trotuar> t = made<Trotuar>(env);
  EXPECT_FALSE(t->getCullingActive());
  EXPECT_EQ(t->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  EXPECT_TRUE(t->getStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET));
  // Finishing with no pieces leaves no drawables, and the geode still takes pieces afterwards.
  t->finishInit();
  EXPECT_EQ(t->getNumDrawables(), 0u);
  // The height changes after init() and the next piece already has it, so the adders read the
  // environment at the time of the call.
  env->z_trot = 0.25;
  // Ten numbers are five x, y points, which bound four segments. Sec3 gives three vertices per
  // segment, 4 * 3 = 12, and Pol3 gives six between its two rows, 4 * 6 = 24.
  double p[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, a[10] = {}, b[10] = {};
  t->kvoPrepTrotSec3(0, 0, p);
  t->kvoPrepTrotPol3(a, b);
  EXPECT_EQ(t->trotuarSec3.verts->size(), 12u);
  EXPECT_EQ(t->trotuarPol3.verts->size(), 24u);
  EXPECT_FLOAT_EQ((*t->trotuarSec3.verts)[0].z(), 0.25f);
  // The corners arrive as (0,0), (1,0), (0,1), (1,1). Taken in that order they would make a
  // self-crossing quad, so the last two swap and index 2 holds (1,1).
  t->KVOprepBordTop(osg::Vec4ub(7, 7, 7, 255), 0, 0, 1, 0, 0, 1, 1, 1, 0.15);
  EXPECT_EQ(t->trotuarBordTop.colors->size(), 4u);
  EXPECT_EQ((*t->trotuarBordTop.verts)[2], osg::Vec3(1, 1, 0.15f));  // p3 before p2
  // A second finishing must replace the primitive set of the first. If it added another, the same
  // vertices would be drawn twice.
  for (int i = 0; i < 2; ++i) {
    t->finishInit();
    EXPECT_EQ(t->getNumDrawables(), 3u);
    EXPECT_EQ(t->trotuarSec3.geom->getNumPrimitiveSets(), 1u);
  }
  // The copy shares the geometries.
  osg::ref_ptr<Trotuar> copy = new Trotuar(*t);
  EXPECT_EQ(copy->trotuarSec3.verts.get(), t->trotuarSec3.verts.get());
}

TEST(Gazon, WorldTextureCoordinatesAndLayers) {
  auto env = std::make_shared<SceneEnv>();
  env->z_gazon = 0.05;
  osg::ref_ptr<Gazon> g = made<Gazon>(env);
  const double a[4] = {10, 20, 30, 20}, b[4] = {10, 25, 30, 25};
  g->kvoCreateGaRect(a, b);
  // The coordinates come from the world position with the axes exchanged: y = 20 gives 20 / 5 +
  // 0.7 = 4.7 and x = 10 gives 10 / 5 = 2. Neighbouring pieces therefore continue the same pattern
  // without a seam.
  EXPECT_FLOAT_EQ(tc3(g->gazonGaRect, 0).x(), static_cast<float>(20 / 5.0 + 0.7f));
  EXPECT_FLOAT_EQ(tc3(g->gazonGaRect, 0).y(), 2.0f);
  EXPECT_EQ(tc3(g->gazonGaRect, 0).z(), 0.0f);
  // The type applies to pieces appended from here on. The rectangle above keeps layer 0, while the
  // next piece gets layer 2 for type 3.
  g->setGazonType(3);
  g->kvoCreateGaSec2(0, 0, 1, 0, 0, 1);
  EXPECT_EQ(tc3(g->gazonGaSec2, 2).z(), 2.0f);
  EXPECT_EQ((*g->gazonGaRect.verts)[2], osg::Vec3(30, 25, 0.05f));  // a0, a1, b1, b0
  const osg::StateSet* ss = g->getStateSet();
  EXPECT_TRUE(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  EXPECT_TRUE(ss->getUniform("tex"));
  EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::DEFAULT_BIN);
  const auto* prog = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_TRUE(prog);
  EXPECT_EQ(prog->getName(), "gazonShader");
}

// The first texture coordinate runs up the fence from 0 to 1, the second along it, reaching 3 for
// a length of 3. The third is the layer: type 9 ends on 5, the last of the six fence images that
// the environment writes.
TEST(Zabor, TypeClampedAndTextureAlongTheFence) {
  osg::ref_ptr<Zabor> z = made<Zabor>();
  z->kvoCreateZbRect(0, 0, 3, 0, 0);
  z->kvoCreateZbRect(0, 0, 3, 0, 9);
  EXPECT_EQ(tc3(z->zaborZbRect, 0), osg::Vec3(0, 0, 0));
  EXPECT_EQ(tc3(z->zaborZbRect, 1), osg::Vec3(0, 3, 0));
  EXPECT_EQ(tc3(z->zaborZbRect, 2), osg::Vec3(1, 3, 0));
  EXPECT_EQ(tc3(z->zaborZbRect, 4).z(), 5.0f);
  EXPECT_FLOAT_EQ((*z->zaborZbRect.verts)[2].z(), static_cast<float>(SceneEnv{}.zab_h));
  EXPECT_EQ(z->getStateSet()->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  EXPECT_TRUE(z->getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC));
}

TEST(RoadLine, DashesSolidLinesAndLimits) {
  auto env = std::make_shared<SceneEnv>();
  osg::ref_ptr<RoadLine> r = made<RoadLine>(env);
  r->KVOdashLine(1, 0, 0, 6, 0);
  const osg::Vec3Array& v = *r->geomDash[1].verts;
  const float zl = static_cast<float>(env->z_line);
  // The line runs along +x, so its width lies in y: 0.075 to each side of the axis, 0.15 in all.
  // The vertices go round the quad, starting on the left of the near end.
  EXPECT_TRUE((v[0] - osg::Vec3(0, 0.075f, zl)).length() < 1e-6);
  EXPECT_TRUE((v[1] - osg::Vec3(0, -0.075f, zl)).length() < 1e-6);
  EXPECT_TRUE((v[2] - osg::Vec3(6, -0.075f, zl)).length() < 1e-6);
  // Along the line the texture repeats once per 3 m, so 6 m ends at 2. Across it the coordinate
  // goes from 1 on the left edge to 0 on the right.
  const float t[4] = {0, 0, 2, 2}, s[4] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(tc2(r->geomDash[1], i).x(), s[i], 1e-6);
    EXPECT_NEAR(tc2(r->geomDash[1], i).y(), t[i], 1e-6);
  }
  // Mode 2 has 1 across the line at the vertex where mode 1 has 0.
  r->KVOdashLine(2, 0, 0, 6, 0);
  EXPECT_EQ(tc2(r->geomDash[2], 2), osg::Vec2(1, 2));
  // In rail mode the first vertex lies 0.015 off the axis instead of 0.075, 0.01 further along x
  // and 0.005 higher. The flag is put back so that the lines below are ordinary ones again.
  env->tmv_rail = '1';
  env->tmv_sx = 1;
  env->tmv_sy = 0;
  r->KVOdashLine(3, 0, 0, 6, 0);
  env->tmv_rail = '0';
  const osg::Vec3 rail = (*r->geomDash[3].verts)[0];
  EXPECT_NEAR(rail.x(), 0.01, 1e-6);
  EXPECT_NEAR(rail.y(), 0.015, 1e-6);
  EXPECT_NEAR(rail.z(), env->z_line + 0.005, 1e-6);

  CaptureStdout();
  // The limit itself is accepted: 100000 goes in without a message, while 100000.01 is refused.
  // The expected text lists the refusals in the order of the calls.
  r->KVOoneSolidLine(5, 0.2, 100000, 0, 0, 0);
  r->KVOoneSolidLine(8, 0.2, 100000.01, 0, 0, 0);
  r->KVOdashLine(5, 0, 0, 1, 0);
  r->KVOdashLine(-1, 0, 0, 1, 0);
  r->kvoTourLine(0, -200000, 0, 0);
  EXPECT_EQ(GetCapturedStdout(),
            "RoadLine::KVOoneSolidLine: too big values\n"
            "RoadLine::KVOdashLine: dash mode 5 is not 0..4\n"
            "RoadLine::KVOdashLine: dash mode -1 is not 0..4\n"
            "RoadLine::kvoTourLine: too big values\n");
  // Four vertices are those of the one accepted line, so a refused line leaves nothing behind in
  // the arrays.
  ASSERT_EQ(r->geomOneSolid.verts->size(), 4u);
  EXPECT_FLOAT_EQ((*r->geomOneSolid.verts)[0].z(), 3.5f);
  EXPECT_EQ((*r->geomOneSolid.colors)[0], osg::Vec4ub(40, 40, 40, 255));
  const osg::StateSet* dash = r->geomDash[1].geom->getStateSet();
  EXPECT_EQ(dash->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  EXPECT_EQ(r->geomDash[0].geom->getStateSet()->getRenderingHint(), osg::StateSet::DEFAULT_BIN);
}

TEST(RoadLine, FlatAndTexturedRectangles) {
  osg::ref_ptr<RoadLine> r = made<RoadLine>();
  r->kvoPrepareFlatRect(10, 20, 30, 0, 0, 4, 0, 0, 1, 4, 1, 0.02);
  EXPECT_EQ((*r->geomZebra.verts)[2], osg::Vec3(4, 1, 0.02f));
  EXPECT_EQ((*r->geomZebra.verts)[3], osg::Vec3(0, 1, 0.02f));
  EXPECT_TRUE(r->textureNames.empty());
  r->kvoPrepareFlatRectTextured("_kvo_texu/dash01.tga", 0, 0, 0, 0, 10, 0, 0, 2, 10, 2, 0.01);
  r->kvoPrepareFlatRectTextured("_kvo_texu/dash01.tga", 0, 0, 10, 0, 20, 0, 10, 2, 20, 2, 0.01);
  r->kvoPrepareFlatRectTextured("other.png", 0, 0, 20, 0, 25, 0, 20, 2, 25, 2, 0.01);
  ASSERT_EQ(r->textureNames.size(), 2u);
  // Each expected value is the x of its vertex divided by 5: 10 gives 2, 20 gives 4 and, for the
  // other image, 25 gives 5.
  const osg::Vec2Array& t = *r->texturedTexCoords["_kvo_texu/dash01.tga"];
  EXPECT_NEAR(t[1].y(), 2.0, 1e-6);  // 10 m / 5
  EXPECT_NEAR(t[4].y(), 2.0, 1e-6);  // the second piece starts where the first ended
  EXPECT_NEAR(t[5].y(), 4.0, 1e-6);
  EXPECT_NEAR((*r->texturedTexCoords["other.png"])[1].y(), 5.0, 1e-6);
  // One drawable holds the flat rectangle and one each belongs to the two image names. The two
  // dash01 pieces share theirs.
  r->finishInit();
  EXPECT_EQ(r->getNumDrawables(), 3u);
  // A name from scene data that leaves the data folders gets no image.
  CaptureStdout();
  r->kvoPrepareFlatRectTextured("../secret.png", 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0);
  EXPECT_NE(GetCapturedStdout().find("leaves the data folders"), std::string::npos);
}

TEST(StreetLamp, PartsPolygonsAndLights) {
  osg::ref_ptr<StreetLamp> l = made<StreetLamp>();
  EXPECT_EQ(l->getNumDrawables(), 4u);
  osg::ref_ptr<osg::Vec3Array> poly = new osg::Vec3Array;
  for (int i = 0; i < 5; ++i) poly->push_back(osg::Vec3(i, i * i, 0));
  // Five corners are split into 5 - 2 = 3 triangles, so nine vertices are stored. Colours are per
  // vertex and must grow by the same number.
  l->prepGeoFonarPoly(1, poly.get(), osg::Vec4ub(1, 1, 1, 255));
  EXPECT_EQ(l->lightPolys.verts->size(), 9u);
  EXPECT_EQ(l->lightPolys.colors->size(), 9u);
  // Two corners span no triangle, so nothing is appended.
  poly->resize(2);
  l->prepGeoFonarPoly(0, poly.get(), osg::Vec4ub(1, 1, 1, 255));
  EXPECT_TRUE(l->standPolys.verts->empty());
  l->finishInit();
  EXPECT_EQ(l->getNumDrawables(), 1u);
  // Switching on twice still gives two drawables, so a geometry that is already attached is not
  // added again. Switching off leaves none, because finishing dropped the empty stand geometries.
  l->setFonarLight(true);
  l->setFonarLight(true);
  EXPECT_EQ(l->getNumDrawables(), 2u);
  l->setFonarLight(false);
  EXPECT_EQ(l->getNumDrawables(), 0u);
}

TEST(Afisha, PostersKiosksAndRefusedPieces) {
  osg::ref_ptr<Afisha> a = made<Afisha>();
  ASSERT_TRUE(Afisha::posterAtlas());
  ASSERT_TRUE(Afisha::kioskAtlas());
  osg::ref_ptr<osg::Vec3Array> q = new osg::Vec3Array;
  for (int i = 0; i < 4; ++i) q->push_back(osg::Vec3(i, 0, 0));
  a->createAfsImg(5, q.get(), osg::Vec4ub(1, 1, 1, 255));
  // The posters lie four to a row, each a quarter of the atlas wide and high. Number 5 is column 1
  // of row 1, with rows counted from the top: u from 0.25 to 0.5 and v from 0.5 to 0.75.
  EXPECT_EQ(tc2(a->posterQuads, 0), osg::Vec2(0.25f, 0.5f));
  EXPECT_EQ(tc2(a->posterQuads, 2), osg::Vec2(0.5f, 0.75f));
  a->createKioSide(0, 0, 0, 0, 1, 0, 0, 2, osg::Vec4ub(1, 1, 1, 255));
  // Kiosk sides are pixel rectangles in an atlas of 1290 x 2819, measured from the top and turned
  // over for v, which grows upwards. The third side of kind 1 starts at pixel 478 + 334 = 812 and
  // ends at 1289, the last column.
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 0).x(), 0.0f);
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 1).x(), 445.0f / 1290);
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 0).y(), (2819.0f - 409) / 2819);
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 2).y(), 2818.0f / 2819);
  a->createKioSide(1, 2, 0, 0, 1, 0, 0, 2, osg::Vec4ub(1, 1, 1, 255));
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 4).x(), (478.0f + 334) / 1290);
  EXPECT_FLOAT_EQ(tc2(a->kioskQuads, 5).x(), (478.0f + 334 + 478 - 1) / 1290);

  q->resize(3);
  CaptureStdout();
  a->createAfsImg(1, q.get(), osg::Vec4ub(1, 1, 1, 255));
  a->createKioSide(8, 0, 0, 0, 1, 0, 0, 2, osg::Vec4ub(1, 1, 1, 255));
  a->createKioSide(0, 3, 0, 0, 1, 0, 0, 2, osg::Vec4ub(1, 1, 1, 255));
  a->createKioSide(-1, 0, 0, 0, 1, 0, 0, 2, osg::Vec4ub(1, 1, 1, 255));
  EXPECT_EQ(GetCapturedStdout(),
            "Afisha::createAfsImg: fewer than 4 vertices\n"
            "Afisha::createKioSide: kiosk kind 8 side 0 out of range\n"
            "Afisha::createKioSide: kiosk kind 0 side 3 out of range\n"
            "Afisha::createKioSide: kiosk kind -1 side 0 out of range\n");
  // The refused calls changed no array. Vertices and texture coordinates are parallel, so both
  // must still count eight for the two kiosk sides.
  EXPECT_EQ(a->posterQuads.verts->size(), 4u);
  EXPECT_EQ(a->kioskQuads.verts->size(), 8u);
  EXPECT_EQ(a->kioskQuads.texCoords->getNumElements(), 8u);
  a->finishInit();
  EXPECT_EQ(a->getNumDrawables(), 2u);
}

TEST(DopObjects, SplitAbove65500Vertices) {
  osg::ref_ptr<DopObjects> d = made<DopObjects>();
  // 16377 rectangles make 65508 vertices. At exactly 65500 another rectangle still goes into the
  // same array, filling it to 65504; only then does the next one open a second geometry, which
  // gets the last four.
  for (int i = 0; i < 16377; ++i) d->kvoCreateRect(1, 2, 3, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0);
  ASSERT_EQ(d->geometries.size(), 2u);
  EXPECT_EQ(d->vertexArrays[0]->size(), 65504u);
  EXPECT_EQ(d->vertexArrays[1]->size(), 4u);
  d->finishInit();
  d->finishInit();
  EXPECT_EQ(d->getNumDrawables(), 2u);
  EXPECT_EQ(d->geometries[1]->getNumPrimitiveSets(), 1u);
}

}  // namespace
