// Ground, outland and sky: extents, texture repeat, the outland's size
// check, the sky's radius, and the night and winter variants.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>

#include <algorithm>
#include <cfloat>

#include "grid/GridEnv.h"
#include "ground_fixture.h"
#include "objects/SceneObjects.h"

using objtest::findNamed;

namespace {

// Bounds of the vertices of every geometry below root.
struct Box2 {
  // The box starts inside out, so the first vertex sets all four sides; with no vertices at all it
  // stays that way, minimum above maximum.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
};
// Works on raw vertex coordinates and applies no transform above the geode, so the result is in
// scene coordinates only where those matrices are identity. Each drawable must be a geometry with
// a Vec3Array.
Box2 vertexBounds(osg::Geode* g) {
  Box2 b;
  for (unsigned i = 0; i < g->getNumDrawables(); ++i) {
    auto* geom = g->getDrawable(i)->asGeometry();
    auto* v = dynamic_cast<const osg::Vec3Array*>(geom->getVertexArray());
    for (const auto& p : *v) {
      b.x0 = std::min(b.x0, p.x());
      b.y0 = std::min(b.y0, p.y());
      b.x1 = std::max(b.x1, p.x());
      b.y1 = std::max(b.y1, p.y());
    }
  }
  return b;
}

// Gives null for a null node, a node that is no geode, a geode with no or several drawables, and a
// drawable that is no geometry, so one check on the result covers them all.
osg::Geometry* onlyGeometry(osg::Node* n) {
  osg::Geode* g = n ? n->asGeode() : nullptr;
  if (!g || g->getNumDrawables() != 1) return nullptr;
  return g->getDrawable(0)->asGeometry();
}

}  // namespace

// The arguments are the grey level, the height, then the low and the high corner. Vertices run up
// y first and then along x, clockwise seen from above.
TEST(GroundQuad, CornersTextureAndOneGreyForTheWholeQuad) {
  osg::ref_ptr<osg::Geometry> q = kvo1make::makeGroundQuad(128, 0.5, -1, -2, 3, 4);
  auto* v = dynamic_cast<osg::Vec3Array*>(q->getVertexArray());
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[0], osg::Vec3(-1, -2, 0.5f));
  EXPECT_EQ((*v)[1], osg::Vec3(-1, 4, 0.5f));
  EXPECT_EQ((*v)[2], osg::Vec3(3, 4, 0.5f));
  EXPECT_EQ((*v)[3], osg::Vec3(3, -2, 0.5f));
  auto* t = dynamic_cast<osg::Vec2Array*>(q->getTexCoordArray(0));
  // Index 2 is the corner opposite the first, so (1, 1) there lays the texture over the quad just
  // once.
  EXPECT_EQ((*t)[2], osg::Vec2(1, 1));
  auto* c = dynamic_cast<osg::Vec4ubArray*>(q->getColorArray());
  ASSERT_EQ(c->size(), 1u);
  EXPECT_EQ((*c)[0], osg::Vec4ub(128, 128, 128, 255));
  EXPECT_EQ(q->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
}

// The three builders in the order the program runs them, for several
// scene sizes.
TEST_F(GroundTest, GroundOutlandAndSkyFollowTheSceneSize) {
  struct Case {
    float x, y;
    bool outlandDone;
    float d;  // half extent of the outland square and sky radius
  };
  // Where the outland is built, d is five times the larger size: 1 by 1.5 gives 7.5. The last two
  // cases are refused, so their d is compared with nothing.
  const Case cases[] = {
      {2000, 1000, true, 10000}, {1000, 2000, true, 10000}, {1, 1.5f, true, 7.5f},
      {1, 1, false, 5},          {0.5f, 100, false, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
    // One model serves all three builders, because the sky depends on a factor the outland sets; a
    // new model per case starts without it.
    Kvo1MakeClass m;
    setSize(m, c.x, c.y, 0.25f);

    bool done = false;
    osg::ref_ptr<osg::Node> ground = m.KVOmakeGr001(&done);
    EXPECT_TRUE(done);
    EXPECT_EQ(ground->getName(), "mtGr001");
    auto* mt = dynamic_cast<osg::MatrixTransform*>(ground.get());
    ASSERT_TRUE(mt);
    EXPECT_TRUE(mt->getMatrix().isIdentity());
    osg::Geometry* g = onlyGeometry(findNamed(ground.get(), "geodeGr001"));
    ASSERT_TRUE(g);
    const Box2 gb = vertexBounds(findNamed(ground.get(), "geodeGr001")->asGeode());
    // The sizes are half extents: 2000 by 1000 gives a ground from -2000 to 2000 in x and from
    // -1000 to 1000 in y.
    EXPECT_FLOAT_EQ(gb.x0, -c.x);
    EXPECT_FLOAT_EQ(gb.x1, c.x);
    EXPECT_FLOAT_EQ(gb.y0, -c.y);
    EXPECT_FLOAT_EQ(gb.y1, c.y);
    EXPECT_FLOAT_EQ((*dynamic_cast<osg::Vec3Array*>(g->getVertexArray()))[0].z(), 0.25f);
    // One repeat per metre: s runs along y, t along x.
    auto* t = dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(0));
    // For 2000 by 1000 the far corner gets (2000, 4000). Corner 1, with t still 0, makes swapped
    // axes fail even when both sizes are equal.
    EXPECT_EQ((*t)[2], osg::Vec2(2 * c.y, 2 * c.x));
    EXPECT_EQ((*t)[1], osg::Vec2(2 * c.y, 0));

    testing::internal::CaptureStderr();
    osg::ref_ptr<osg::Node> outland = m.KVOmakeGr003(&done);
    const std::string err = testing::internal::GetCapturedStderr();
    // The flag still holds true from the ground, so in the refused cases the outland has to write
    // false itself.
    EXPECT_EQ(done, c.outlandDone);
    auto* outGroup = outland->asGroup();
    ASSERT_TRUE(outGroup);
    if (!c.outlandDone) {
      EXPECT_NE(err.find("ERROR: wrong size of land."), std::string::npos) << err;
      // A refusal still returns a group rather than null, but one without children or a name.
      EXPECT_EQ(outGroup->getNumChildren(), 0u);
      EXPECT_EQ(outland->getName(), "");
    } else {
      EXPECT_EQ(outland->getName(), "mtGr003");
      const auto strips = findAllNamed(outland.get(), "geodeGr003");
      ASSERT_EQ(strips.size(), 4u);
      Box2 all;
      for (osg::Node* s : strips) {
        const Box2 b = vertexBounds(s->asGeode());
        // Each strip lies outside the scene area.
        EXPECT_TRUE(b.y0 >= c.y || b.y1 <= -c.y || b.x1 <= -c.x || b.x0 >= c.x);
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
        auto* tc = dynamic_cast<osg::Vec2Array*>(onlyGeometry(s)->getTexCoordArray(0));
        EXPECT_EQ((*tc)[2], osg::Vec2(1, 1));  // the texture once per strip
      }
      EXPECT_FLOAT_EQ(all.x0, -c.d);
      EXPECT_FLOAT_EQ(all.x1, c.d);
      EXPECT_FLOAT_EQ(all.y0, -c.d);
      EXPECT_FLOAT_EQ(all.y1, c.d);
      // The four areas fill the square but the scene area.
      double area = 0;
      for (osg::Node* s : strips) {
        const Box2 b = vertexBounds(s->asGeode());
        area += double(b.x1 - b.x0) * double(b.y1 - b.y0);
      }
      // For 2000 by 1000 this is 4e8 less 8e6, so 3.92e8, within 1e5. The extents above fix only
      // the outer edges; a gap or an overlap between strips would shift this sum.
      EXPECT_NEAR(area, 4.0 * c.d * c.d - 4.0 * c.x * c.y, 1e-3 * c.d * c.d);
    }

    // The sky once the outland set the factor (even when it refused).
    osg::ref_ptr<osg::Node> sky = m.KVOmakeGr004(&done);
    // A refused outland left the flag false, so here the sky must set it back to true.
    EXPECT_TRUE(done);
    osg::Geode* skyGeode = findNamed(sky.get(), "geodeGr004")->asGeode();
    ASSERT_TRUE(skyGeode);
    auto* shape = dynamic_cast<osg::ShapeDrawable*>(skyGeode->getDrawable(0));
    ASSERT_TRUE(shape);
    auto* sphere = dynamic_cast<const osg::Sphere*>(shape->getShape());
    ASSERT_TRUE(sphere);
    // The factor 5 holds for refused sizes too: 0.5 by 100 gives a radius of 500.
    EXPECT_FLOAT_EQ(sphere->getRadius(), 5 * std::max(c.x, c.y));
    EXPECT_EQ(sphere->getCenter(), osg::Vec3(0, 0, 0));
    EXPECT_NEAR(shape->getColor().b(), 249 / 255.0, 1e-6);
    EXPECT_NEAR(shape->getColor().r(), 185 / 255.0, 1e-6);
    // Masking with ON leaves out the override and protected bits; lighting switched off and
    // lighting merely inherited both pass.
    EXPECT_EQ(skyGeode->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  }
}

TEST_F(GroundTest, SkyWithoutOutlandHasTheSceneSizeAsRadius) {
  Kvo1MakeClass m;
  setSize(m, 300, 700);
  bool done = false;
  osg::ref_ptr<osg::Node> sky = m.KVOmakeGr004(&done);
  auto* shape =
      dynamic_cast<osg::ShapeDrawable*>(findNamed(sky.get(), "geodeGr004")->asGeode()->getDrawable(0));
  // With no outland built first the size is not multiplied: the radius is the larger of 300 and
  // 700 itself, not 3500.
  EXPECT_FLOAT_EQ(dynamic_cast<const osg::Sphere*>(shape->getShape())->getRadius(), 700);
}

TEST_F(GroundTest, OutlandRefusesNonFiniteSizes) {
  // NaN makes every ordered comparison false, while infinity passes any finite lower limit, so the
  // two values try the size check from different sides.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Kvo1MakeClass m;
    setSize(m, 100, bad);
    bool done = true;
    // Only one capture of standard error may be open at a time, so it is ended in each pass even
    // though its text is dropped.
    testing::internal::CaptureStderr();
    osg::ref_ptr<osg::Node> out = m.KVOmakeGr003(&done);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(done);
    EXPECT_EQ(out->asGroup()->getNumChildren(), 0u);
  }
}

// Texture file, lighting and the night program of the ground by day and
// night, summer and winter.
TEST_F(GroundTest, GroundTextureLightingAndNightShaderFollowTheConditions) {
  objtest::writeImage("_kvo_texu/asphalt.jpg", 8, 8, 80, 80, 80);
  objtest::writeImage("_kvo_texu/asphalz.jpg", 8, 8, 200, 200, 200);
  struct Case {
    bool winter, night;
    const char* texture;
  };
  for (const Case& c : {Case{false, false, "asphalt.jpg"}, Case{false, true, "asphalt.jpg"},
                        Case{true, false, "asphalz.jpg"}}) {
    SCOPED_TRACE(testing::Message() << "winter " << c.winter << " night " << c.night);
    forgetCaches();  // a fresh winter answer
    kvotest::writeText("winter.out", c.winter ? "1\n" : "0\n");
    // Only the first of the four lines changes between the cases: 1 at night, 0 by day.
    kvotest::writeText("_conds.txt", c.night ? "1\n0\n0\n0\n" : "0\n0\n0\n0\n");
    Kvo1MakeClass m;
    setSize(m, 100, 50);
    m.sceneEnv().nightScene = c.night;  // as the road builder left it
    bool done = false;
    testing::internal::CaptureStdout();
    osg::ref_ptr<osg::Node> ground = m.KVOmakeGr001(&done);
    testing::internal::GetCapturedStdout();
    osg::StateSet* ss = findNamed(ground.get(), "geodeGr001")->getStateSet();
    ASSERT_TRUE(ss);
    auto* tex = dynamic_cast<osg::Texture2D*>(
        ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_TRUE(tex && tex->getImage());
    EXPECT_NE(tex->getImage()->getFileName().find(c.texture), std::string::npos)
        << tex->getImage()->getFileName();
    // On this 100 by 50 scene the texture coordinates reach 100 and 200, so the image tiles the
    // ground only with repeat wrapping.
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::REPEAT);
    EXPECT_EQ((ss->getMode(GL_LIGHTING) & osg::StateAttribute::ON) != 0, c.night);
    // The lookup gives null when the state set holds no program, which is what the day cases
    // expect.
    auto* prog = dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
    if (c.night) {
      ASSERT_TRUE(prog);
      EXPECT_EQ(prog->getName(), "groundShader");
      EXPECT_EQ(prog->getNumShaders(), 2u);
    } else {
      EXPECT_FALSE(prog);
    }
  }
}

TEST_F(GroundTest, MissingTexturesAreReportedAndTheBuildGoesOn) {
  Kvo1MakeClass m;
  setSize(m, 100, 50);
  bool done = false;
  // This test writes no image files. One capture spans both builds, as the text is searched for a
  // warning from each.
  testing::internal::CaptureStderr();
  osg::ref_ptr<osg::Node> ground = m.KVOmakeGr001(&done);
  osg::ref_ptr<osg::Node> outland = m.KVOmakeGr003(&done);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(done);
  EXPECT_NE(err.find("Warning! Program cannot find image file <_kvo_texu/asphalt.jpg>."),
            std::string::npos);
  EXPECT_NE(err.find("<_kvo_texu/outland1.bmp>"), std::string::npos);
}

TEST_F(GroundTest, PrepLandIsOneQuadOverTheSceneArea) {
  Kvo1MakeClass m;
  setSize(m, 20, 10, 1);
  // The colour comes through unchanged, alpha included, and opposite corners 0 and 2 pin the
  // rectangle to the half extents 20 and 10.
  osg::ref_ptr<osg::Geometry> g = m.KVOprepLand(osg::Vec4ub(1, 2, 3, 4));
  auto* v = dynamic_cast<osg::Vec3Array*>(g->getVertexArray());
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[0], osg::Vec3(-20, -10, 1));
  EXPECT_EQ((*v)[2], osg::Vec3(20, 10, 1));
  EXPECT_EQ((*dynamic_cast<osg::Vec4ubArray*>(g->getColorArray()))[0], osg::Vec4ub(1, 2, 3, 4));
}
