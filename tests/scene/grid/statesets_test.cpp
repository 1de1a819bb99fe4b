// State sets of the builders and the shared cache of loaded files.
#include <gtest/gtest.h>

#include <osg/TexGen>

#include <kvo01sys/TukSysClass.h>
#include <scene/SceneGrid.h>
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/SceneStateSets.h"
#include "grid_env.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Checks the state set makers one by one, then the cache of loaded images and shaders behind them.
// Missing files are part of the contract: an image is reported through the message box presenter,
// a shader source on stdout, and the caller still gets a usable object. The cache is shared by the
// whole process, so tests that depend on what has been read clear it first. Sharing is proved by
// comparing texture pointers and read counters.
TEST(StateSets, PlainAndTexturedWithAWarningForAMissingImage) {
  EXPECT_EQ(osg::ref_ptr<osg::StateSet>(makeUnlitStateSet())->getMode(GL_LIGHTING),
            osg::StateAttribute::OFF);
  EXPECT_EQ(osg::ref_ptr<osg::StateSet>(makeLitStateSet())->getMode(GL_LIGHTING),
            osg::StateAttribute::ON);
  std::vector<std::string> boxes;
  // The presenter receives the box in place of the user, and its return value stands for the
  // answer. It holds a reference to the local vector, so it must be removed before the test ends.
  TukSysClass::setPresenter([&boxes](const TukSysClass::Box& b) {
    boxes.push_back(b.text);
    return 0;
  });
  osg::ref_ptr<osg::StateSet> ss = makeLitTextureStateSet("_kvo_texu/missing.bmp");
  TukSysClass::setPresenter(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Warning! Program cannot find image file <_kvo_texu/missing.bmp>.");
  const auto* tex = dynamic_cast<const osg::Texture2D*>(
      ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  // The texture is attached even without an image, with its wrap modes set.
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->getImage(), nullptr);
  EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_R), osg::Texture::REPEAT);
  EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::ON);
}

TEST(StateSets, ShaderSourcesFoundOrReported) {
  // Empties the cache so that the source is looked up afresh, after the file below has been
  // written.
  scenecache::clear();
  kvo::makeDirs("_kvo_shad/day");
  kvotest::writeText("_kvo_shad/day/x.vert", "void main() {}\n");
  osg::ref_ptr<osg::Shader> s = new osg::Shader(osg::Shader::VERTEX);
  loadShaderSource(s.get(), "_kvo_shad/day/x.vert");
  EXPECT_EQ(s->getShaderSource(), "void main() {}\n");
  osg::ref_ptr<osg::Shader> missing = new osg::Shader(osg::Shader::VERTEX);
  CaptureStdout();
  loadShaderSource(missing.get(), "_kvo_shad/day/none.vert");
  EXPECT_EQ(GetCapturedStdout(), "shader _kvo_shad/day/none.vert not found\n");
  // A failed load leaves the shader's source empty.
  EXPECT_EQ(missing->getShaderSource(), "");
}

TEST(StateSets, LawnStateSetRunsAlongTheSegment) {
  const kvo1make::SceneEnv day;
  osg::ref_ptr<osg::StateSet> ss = makeGazonStateSet(day, 0.0f, false, "_kvo_texu/gazon/gazon.jpg");
  const auto* gen = dynamic_cast<const osg::TexGen*>(
      ss->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  ASSERT_TRUE(gen);
  // S runs across the segment and T along it, one repeat every 5 units. For heading 0 the point
  // (10, 1) gets S = 1 / 5 + 0.7 = 0.9 and T = 10 / 5 = 2.
  EXPECT_EQ(gen->getPlane(osg::TexGen::S), osg::Plane(0, 1 / 5.0, 0, 0.7));
  EXPECT_EQ(gen->getPlane(osg::TexGen::T), osg::Plane(1 / 5.0, 0, 0, 0));
  EXPECT_EQ(ss->getAttribute(osg::StateAttribute::PROGRAM), nullptr);  // by day
  // With the flag true the passed name "x" is not the one used; the texture turns out to be
  // gazmag01.bmp.
  osg::ref_ptr<osg::StateSet> up = makeGazonStateSet(day, static_cast<float>(osg::PI_2), true, "x");
  gen = dynamic_cast<const osg::TexGen*>(up->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  EXPECT_NEAR(gen->getPlane(osg::TexGen::S)[0], -0.2, 1e-6);
  EXPECT_NEAR(gen->getPlane(osg::TexGen::T)[1], 0.2, 1e-6);
  const auto* tex = dynamic_cast<const osg::Texture2D*>(
      up->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_TRUE(tex);
  // Pointer equality, not equal content: asking the cache again with the same name and wraps must
  // give the very same object.
  EXPECT_EQ(tex, scenecache::texture2D("_kvo_texu/gazmag01.bmp", osg::Texture::REPEAT,
                                       osg::Texture::REPEAT));
}

// Same picture, a fraction of the load work: every cell of every grid
// shares what was read for the first one.
TEST(SceneCache, LoadWorkDoesNotGrowWithCells) {
  scenecache::clear();
  osg::ref_ptr<SceneGrid> one = new SceneGrid;
  one->init(0, 0, 1000, 1000, 1, 1);
  const scenecache::Stats afterOne = scenecache::stats();
  // Without this check the comparison of counters below would also pass if nothing had been read
  // at all.
  EXPECT_GT(afterOne.imageReads, 0);
  osg::ref_ptr<SceneGrid> many = new SceneGrid;
  // 8 x 8 gives 64 cells, so the indices 0 and 63 used below are the first and the last.
  many->init(0, 0, 1000, 1000, 8, 8);
  const scenecache::Stats afterMany = scenecache::stats();
  EXPECT_EQ(afterMany.imageReads, afterOne.imageReads);
  EXPECT_EQ(afterMany.shaderReads, afterOne.shaderReads);
  // The same texture objects in every cell.
  EXPECT_EQ(many->gazonCells[0]->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE),
            many->gazonCells[63]->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  // Compares across grids as well: a cell of the second grid against one of the first.
  EXPECT_EQ(
      many->roadLineCells[5]->geomDash[1].geom->getStateSet()->getTextureAttribute(
          0, osg::StateAttribute::TEXTURE),
      one->roadLineCells[0]->geomDash[1].geom->getStateSet()->getTextureAttribute(
          0, osg::StateAttribute::TEXTURE));
  // Each geode keeps its own state set (the lamp light merges into it).
  EXPECT_NE(many->gazonCells[0]->getStateSet(), many->gazonCells[1]->getStateSet());
}

}  // namespace
