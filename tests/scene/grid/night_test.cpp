// Night variants of the geodes' state and the lawn state set of a segment.
#include <gtest/gtest.h>

#include <osg/TexGen>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/Building.h"
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/SceneStateSets.h"
#include "grid/Trotuar.h"
#include "grid/VornTrees.h"
#include "grid_env.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// Builds pavement, road lines, trees, buildings and lawn as a night scene and checks the programs,
// lighting modes, normals and bins they end up with. The fixture switches night on in two places,
// the shared parameter object and its own environment, before a test builds anything. Its helpers
// hand that environment to a geode or grid first and initialise it afterwards. programOf gives
// null both for a null state set and for one without a program, so a single assertion covers both
// cases.
const osg::Program* programOf(const osg::StateSet* ss) {
  return ss ? dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM))
            : nullptr;
}

// The parameter object's night and a night build's conditions.
class Night : public ::testing::Test {
 protected:
  void SetUp() override {
    moduleParm().night = true;
    env_->nightScene = true;
  }
  // The parameter object outlives the test, so the flag has to go back or later day tests would
  // build at night. env_ needs no reset, as gtest makes a new fixture for each test.
  void TearDown() override { moduleParm().night = false; }

  template <class G>
  osg::ref_ptr<G> made() {
    osg::ref_ptr<G> g = new G;
    // The environment goes in before init, so that init already runs with the night flag set.
    g->env.set(env_);
    g->init();
    return g;
  }
  osg::ref_ptr<SceneGrid> grid() {
    osg::ref_ptr<SceneGrid> g = new SceneGrid;
    g->setSceneEnv(env_);
    g->init(-1000, -1000, 1000, 1000, 2, 2);
    g->initBuildings();
    return g;
  }

  std::shared_ptr<SceneEnv> env_ = std::make_shared<SceneEnv>();
};

TEST_F(Night, PavementLinesAndTreesTakeTheirNightPrograms) {
  osg::ref_ptr<Trotuar> t = made<Trotuar>();
  ASSERT_TRUE(programOf(t->getStateSet()));
  EXPECT_EQ(programOf(t->getStateSet())->getName(), "trotShader");
  // INHERIT is what getMode returns for a mode the state set does not hold, so the pavement leaves
  // lighting to its parents.
  EXPECT_EQ(t->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::INHERIT);
  EXPECT_TRUE(t->getStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET));

  osg::ref_ptr<RoadLine> r = made<RoadLine>();
  EXPECT_EQ(programOf(r->lineStateSet.get())->getName(), "trotShader");
  EXPECT_EQ(programOf(r->geomDash[2].geom->getStateSet())->getName(), "gazonShader");
  EXPECT_EQ(r->geomDash[2].geom->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::ON);

  osg::ref_ptr<VornTreesGroup> normal = new VornTreesGroup, simple = new VornTreesGroup;
  normal->init(false);
  simple->init(true);
  const osg::Program* pn = programOf(normal->getStateSet());
  const osg::Program* ps = programOf(simple->getStateSet());
  ASSERT_TRUE(pn && ps);
  EXPECT_NE(pn, ps);
  EXPECT_EQ(pn->getName(), "treeShader");
  // The same vertex shader, another fragment shader.
  EXPECT_EQ(pn->getShader(0)->getShaderSource(), ps->getShader(0)->getShaderSource());
}

TEST_F(Night, BuildingsGetWallNormalsAndWindowWalls) {
  osg::ref_ptr<SceneGrid> g = grid();
  const osg::Vec4ub c(10, 20, 30, 255), w(250, 240, 100, 255);
  // The fifth point repeats the first, so wall i runs from pts[i] to pts[i + 1] without wrapping
  // the index.
  const double pts[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    g->createBldSide(0, 0, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 0, 9, c);
    g->createWldSide(0, 0, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 1, 8, w);
  }
  g->createBld(0, osg::Matrixd::translate(100, 100, 0));
  // With cells 1000 wide starting at -1000, the point (100, 100) falls in column 1 and row 1,
  // which is index 1 * 2 + 1 = 3.
  Building& b = *g->buildingCells[3];
  ASSERT_TRUE(b.sideNormals[0]);
  // Four walls of four vertices each; wall i starts at index 4 * i.
  ASSERT_EQ(b.sideNormals[0]->size(), 16u);
  // First wall runs +x: its normal points to the right of it, -y.
  EXPECT_EQ((*b.sideNormals[0])[0], osg::Vec3(0, -1, 0));
  // The second wall runs +y from (10, 0) to (10, 10), so its right-hand side is +x.
  EXPECT_EQ((*b.sideNormals[0])[4], osg::Vec3(1, 0, 0));
  ASSERT_TRUE(b.wldVerts);
  EXPECT_EQ(b.wldVerts->size(), 16u);
  EXPECT_EQ((*b.wldColors)[0], w);
  // Lower bins are drawn first, so the window walls come before the sides in bin 6.
  EXPECT_EQ(b.wldGeometry->getStateSet()->getBinNumber(), 5);
  EXPECT_EQ(b.sideGeometry[0]->getStateSet()->getBinNumber(), 6);
  // A night model without window walls is refused.
  osg::ref_ptr<SceneGrid> h = grid();
  for (int i = 0; i < 4; ++i)
    h->createBldSide(0, 0, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 0, 9, c);
  testing::internal::CaptureStdout();
  h->createBld(0, osg::Matrixd::translate(100, 100, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "building 0 refused: fewer than four window walls\n");
}

TEST_F(Night, LawnStateSetOfASegmentCarriesTheNightProgram) {
  Kvo1MakeClass model;
  model.sceneEnv().nightScene = true;
  // Index 0 is a filler, as segments count from 1. Segment 1 runs from (0, 0) to (10, 0), heading
  // 0; segment 2 from (5, 5) to (5, 25), heading pi/2.
  float x1[3] = {0, 0, 5}, y1[3] = {0, 0, 5}, x2[3] = {0, 10, 5}, y2[3] = {0, 0, 25};
  model.x1st = x1;
  model.y1st = y1;
  model.x2st = x2;
  model.y2st = y2;
  model.roadBuild().gazTexName = "_kvo_texu/gazon/gazon.jpg";
  osg::ref_ptr<osg::StateSet> along = model.initGazonCreation(1);
  osg::ref_ptr<osg::StateSet> up = model.initGazonCreation(2);
  // The arrays were declared after the model and end before it, so it must not keep pointers to
  // them.
  model.x1st = model.y1st = model.x2st = model.y2st = nullptr;
  const auto* gen = dynamic_cast<const osg::TexGen*>(
      along->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  ASSERT_TRUE(gen);
  EXPECT_EQ(gen->getPlane(osg::TexGen::T), osg::Plane(0.2, 0, 0, 0));
  gen = dynamic_cast<const osg::TexGen*>(up->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  // Turned by pi/2, S falls with x: at x = 5 it is -0.2 * 5 + 0.7 = -0.3. The tolerance absorbs
  // the rounding of the angle.
  EXPECT_NEAR(gen->getPlane(osg::TexGen::S)[0], -0.2, 1e-6);
  EXPECT_NEAR(gen->getPlane(osg::TexGen::S)[3], 0.7, 1e-6);
  ASSERT_TRUE(programOf(along.get()));
  EXPECT_EQ(programOf(along.get())->getName(), "gazonShader");
  EXPECT_EQ(along->getMode(GL_LIGHTING), osg::StateAttribute::ON);
}

}  // namespace
