// The sky dome, its transform and one-pass group, the sun and the clock
// uniforms, without a graphics context.
#include <osg/Camera>
#include <osg/Depth>
#include <osg/FrameStamp>
#include <osg/Geometry>
#include <osg/Light>
#include <osg/LightSource>
#include <osg/Viewport>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <cmath>

#include <gtest/gtest.h>

#include <params/Kvo2ParmClass.h>
#include "loader_fixture.h"
#include "sim_test_util.h"
#include "world/SkyDome.h"
#include "world/Uniforms.h"

namespace {

// The dome is a grid of 51 rings by 361 columns, stored ring by ring from the top down, so vertex
// (ring, column) sits at index ring * 361 + column. The indices below all rest on that layout.
TEST(SkyDome, DomeOfRadius9000) {
  osg::Vec3f params, origin;
  osg::ref_ptr<osg::Geode> geode = makeSkyDomeGeode(9000, params, origin);
  EXPECT_EQ(geode->getName(), "Sky");
  // The extents are full widths, 2 * 9000 each way, and the height is a tenth of the radius. The
  // origin is the low corner of that box.
  EXPECT_EQ(params, osg::Vec3f(18000, 18000, 900));
  EXPECT_EQ(origin, osg::Vec3f(-9000, -9000, 0));
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of the zero needs a check of its own.
  EXPECT_TRUE(std::signbit(origin.z()));
  ASSERT_EQ(geode->getNumDrawables(), 1u);
  const osg::Geometry* g = geode->getDrawable(0)->asGeometry();
  const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray());
  // 51 rings * 361 columns = 18411.
  ASSERT_EQ(v->size(), 18411u);
  EXPECT_EQ((*v)[0], osg::Vec3f(0, 0, 900));              // top
  EXPECT_NEAR((*v)[50 * 361].x(), 9000, 1e-3);            // rim at height 0
  EXPECT_NEAR((*v)[50 * 361].z(), 0, 1e-3);
  // Ring 25 of 50 lies at half the radius, 9000 * 25 / 50 = 4500. The height there is 900 * (1 -
  // 0.5 * 0.5) = 675, so the dome is flat at the top and steeper towards the rim.
  EXPECT_NEAR((*v)[25 * 361 + 90].y(), 4500, 1e-2);       // half radius, 90 degrees
  EXPECT_NEAR((*v)[25 * 361 + 90].z(), 675, 1e-3);
  EXPECT_NEAR(((*v)[10 * 361 + 360] - (*v)[10 * 361]).length(), 0, 1e-2);  // the ring closes
  // Position is the one vertex attribute among these; normals, colours and texture coordinates are
  // left out, so a shader has to derive what it needs from the position and the uniforms.
  EXPECT_EQ(g->getNormalArray(), nullptr);
  EXPECT_EQ(g->getColorArray(), nullptr);
  EXPECT_EQ(g->getTexCoordArray(0), nullptr);

  ASSERT_EQ(g->getNumPrimitiveSets(), 50u);
  // The first and the last strip stand for the rest. The highest index, 50 * 361 + 360 = 18410,
  // still fits the unsigned short of the element type.
  for (unsigned k : {0u, 49u}) {
    const auto* strip = dynamic_cast<const osg::DrawElementsUShort*>(g->getPrimitiveSet(k));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getMode(), GLenum(GL_QUAD_STRIP));
    ASSERT_EQ(strip->size(), 722u);
    // A strip takes the lower ring's vertex before the upper one, column by column: strip 0 starts
    // 361, 0 and ends at 360. Swapping the two would turn the faces round.
    EXPECT_EQ((*strip)[0], (k + 1) * 361);
    EXPECT_EQ((*strip)[1], k * 361);
    EXPECT_EQ((*strip)[721], k * 361 + 360);
  }
}

// The world holds only a pointer to parm, which is a member here so that it lives as long as w.
// Tests change parm.night before they call createSkyDome, because the sky takes its starting
// values from it.
class SkyState : public simtest::WorkFolder {
 protected:
  Kvo2ParmClass parm;
  WorldState w;
  void SetUp() override {
    WorkFolder::SetUp();
    parm.night = false;
    w.parm = &parm;
  }
};

TEST_F(SkyState, CameraHoldsTheEyeTransformAndTheDomeWithItsState) {
  ::testing::internal::CaptureStdout();
  osg::ref_ptr<osg::Node> sky = createSkyDome(w, 9000);
  // no shader files here: both are reported
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "shader _kvo_shad/skydome.vert not found\nshader _kvo_shad/skydome.frag not found\n");
  osg::Camera* camera = dynamic_cast<osg::Camera*>(sky.get());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->getRenderOrder(), osg::Camera::NESTED_RENDER);
  EXPECT_EQ(camera->getRenderOrderNum(), 0);
  EXPECT_EQ(camera->getComputeNearFarMode(), osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
  // With this bit cleared, a parent camera's near/far mode does not replace the sky's own during
  // cull. The dome then gets planes computed from its own bounds and not the main camera's.
  EXPECT_EQ(camera->getInheritanceMask() & osg::CullSettings::COMPUTE_NEAR_FAR_MODE, 0u);
  // Bins are drawn in rising order, so -2 puts the sky before the scene's default bin 0.
  EXPECT_EQ(camera->getStateSet()->getBinNumber(), -2);
  ASSERT_EQ(camera->getNumChildren(), 1u);
  auto* transform = dynamic_cast<MoveEarthySkyWithEyePointTransform*>(camera->getChild(0));
  ASSERT_NE(transform, nullptr);
  // Outside a cull traversal the transform is the identity, so its bound describes a dome round
  // the world's origin and not round the eye. Culling against that bound could drop the sky far
  // from the origin.
  EXPECT_FALSE(transform->getCullingActive());
  ASSERT_EQ(transform->getNumChildren(), 1u);
  const osg::StateSet* ss = transform->getChild(0)->getStateSet();
  ASSERT_NE(ss, nullptr);

  const auto* depth = dynamic_cast<const osg::Depth*>(ss->getAttribute(osg::StateAttribute::DEPTH));
  ASSERT_NE(depth, nullptr);
  // Together these four settings make the sky a backdrop: each fragment passes, lands at the far
  // depth 1.0, and leaves the depth buffer as it was, so whatever is drawn later covers it.
  EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
  EXPECT_EQ(depth->getZNear(), 1.0);
  EXPECT_EQ(depth->getZFar(), 1.0);
  EXPECT_FALSE(depth->getWriteMask());
  EXPECT_EQ(ss->getBinNumber(), -2);
  EXPECT_EQ(ss->getBinName(), "RenderBin");
  EXPECT_EQ(ss->getRenderBinMode(), osg::StateSet::USE_RENDERBIN_DETAILS);
  const auto* program =
      dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->getName(), "skydomeShader");
  EXPECT_NE(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);

  EXPECT_EQ(ss->getUniformList().size(), 7u);
  osg::Vec4f horizon, zenith;
  ss->getUniform("skyColorHorizont")->get(horizon);
  ss->getUniform("skyColorZenit")->get(zenith);
  EXPECT_EQ(horizon, osg::Vec4f(175 / 255.0f, 216 / 255.0f, 216 / 255.0f, 1));
  EXPECT_EQ(zenith, osg::Vec4f(0, 148 / 255.0f, 1, 1));
  // The pointers are compared, not the values: the state set must hold the very objects the world
  // keeps, or later changes made through the world, as in updateSunLight, would not reach the
  // shader.
  EXPECT_EQ(ss->getUniform("skyIntensity"), w.skyIntensityUniform.get());
  EXPECT_EQ(ss->getUniform("storm"), w.stormUniform.get());
}

TEST_F(SkyState, NightStartsDarkAndEachSkyReplacesTheWorldsUniforms) {
  // The returned node is dropped at once. The uniforms survive because the world holds references
  // to them.
  createSkyDome(w, 2000);
  // This reference keeps the first uniform alive across the second createSkyDome. Without it the
  // new uniform could get the same address and the pointer comparison below would mean nothing.
  osg::ref_ptr<osg::Uniform> dayIntensity = w.skyIntensityUniform;
  float v = -1;
  dayIntensity->get(v);
  EXPECT_EQ(v, 1.0f);
  w.stormUniform->get(v);
  EXPECT_EQ(v, 1.0f);

  parm.night = true;
  createSkyDome(w, 2000);
  EXPECT_NE(w.skyIntensityUniform.get(), dayIntensity.get());
  w.skyIntensityUniform->get(v);
  EXPECT_EQ(v, 0.0f);
  w.stormUniform->get(v);
  EXPECT_EQ(v, 0.0f);
}

// A cull visitor with the eye at eye and the frame's reference time.
osg::ref_ptr<osgUtil::CullVisitor> cullAt(const osg::Vec3d& eye, unsigned frame, double time) {
  osg::ref_ptr<osgUtil::CullVisitor> cv = new osgUtil::CullVisitor;
  osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
  fs->setFrameNumber(frame);
  fs->setReferenceTime(time);
  cv->setFrameStamp(fs.get());
  // A state graph and a render stage have to be in place before traversal, since the cull visitor
  // sorts what it finds into them.
  cv->setStateGraph(new osgUtil::StateGraph);
  cv->setRenderStage(new osgUtil::RenderStage);
  // The order matters: pushing the model view matrix builds a culling set from the viewport and
  // the projection already on their stacks.
  cv->pushViewport(new osg::Viewport(0, 0, 100, 100));
  cv->pushProjectionMatrix(new osg::RefMatrix(osg::Matrix::perspective(60, 1, 1, 1000)));
  // The view matrix is the sole carrier of the eye position; the visitor works the eye point back
  // out of it.
  cv->pushModelViewMatrix(
      new osg::RefMatrix(osg::Matrix::lookAt(eye, eye + osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1))),
      osg::Transform::RELATIVE_RF);
  return cv;
}

TEST(SkyTransform, FollowsTheEyeAndFeedsItsUniformsAtCull) {
  osg::ref_ptr<osg::Uniform> params = new osg::Uniform("params", osg::Vec4f());
  osg::ref_ptr<osg::Uniform> offset = new osg::Uniform("offset", osg::Vec3f());
  osg::ref_ptr<osg::Uniform> eye = new osg::Uniform("eye", osg::Vec3f());
  osg::ref_ptr<MoveEarthySkyWithEyePointTransform> t = new MoveEarthySkyWithEyePointTransform(
      params.get(), offset.get(), eye.get(), osg::Vec3f(18000, 18000, 900),
      osg::Vec3f(-9000, -9000, -0.0f), 0.001f);

  // A plain visitor has no eye point, so the transform must leave the matrix as the identity.
  osg::NodeVisitor other;
  osg::Matrix m;
  EXPECT_TRUE(t->computeLocalToWorldMatrix(m, &other));
  EXPECT_TRUE(m.isIdentity());

  osg::ref_ptr<osgUtil::CullVisitor> cv = cullAt(osg::Vec3d(100, 200, 30), 3, 5.0);
  EXPECT_TRUE(t->computeLocalToWorldMatrix(m, cv.get()));
  const osg::Vec3d e = m.getTrans();
  EXPECT_NEAR(e.x(), 100, 1e-3);
  EXPECT_NEAR(e.y(), 200, 1e-3);
  EXPECT_NEAR(e.z(), 30, 1e-3);
  osg::Vec4f p;
  params->get(p);
  EXPECT_EQ(osg::Vec3f(p.x(), p.y(), p.z()), osg::Vec3f(18000, 18000, 900));
  // The fourth component is the frame's reference time times the last constructor argument: 5.0 *
  // 0.001 = 0.005.
  EXPECT_FLOAT_EQ(p.w(), 0.005f);
  osg::Vec3f o, ey;
  offset->get(o);
  eye->get(ey);
  // The offset is the dome's origin minus the eye: -9000 - 100, -9000 - 200 and 0 - 30. The eye
  // uniform below carries the negated eye position.
  EXPECT_NEAR((o - osg::Vec3f(-9100, -9200, -30)).length(), 0, 1e-2);
  EXPECT_NEAR((ey - osg::Vec3f(-100, -200, -30)).length(), 0, 1e-3);

  osg::Matrix inv;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(t->computeWorldToLocalMatrix(inv, cv.get()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "computing transform\n");
  // The inverse moves by the opposite of the eye, so the two translations cancel.
  EXPECT_NEAR((inv.getTrans() + e).length(), 0, 1e-3);
}

// Counts the cull traversals that reach it.
struct CullCount : public osg::NodeCallback {
  int count = 0;
  // Since the callback does not traverse further, the count is the number of times the group let a
  // cull pass reach its child.
  void operator()(osg::Node*, osg::NodeVisitor*) override { ++count; }
};

TEST(OnePassRenderGroup, LetsOneCullThroughPerFrameSkippingFrameZero) {
  osg::ref_ptr<OnePassRenderGroup> group = new OnePassRenderGroup;
  osg::ref_ptr<osg::Group> child = new osg::Group;
  osg::ref_ptr<CullCount> counter = new CullCount;
  child->setCullCallback(counter.get());
  // The groups are empty and have no valid bound, so the frustum test is switched off to keep it
  // from deciding whether the callback runs.
  child->setCullingActive(false);
  group->addChild(child.get());
  group->setCullingActive(false);

  struct Step {
    unsigned frame;
    int culls;
    int reached;
  };
  int total = 0;
  // The expected running total is 0, 1, 2, 2: frame 0 is refused, the second cull of frame 1 is
  // refused, frame 2 passes once, and the repeat of frame 2 is refused although it is a separate
  // step.
  for (const Step& s : {Step{0, 1, 0}, Step{1, 2, 1}, Step{2, 1, 1}, Step{2, 1, 0}}) {
    for (int i = 0; i < s.culls; ++i) {
      // Each cull uses a new visitor, so the frame number is what the passes of one frame have in
      // common.
      osg::ref_ptr<osgUtil::CullVisitor> cv = cullAt(osg::Vec3d(0, 0, 0), s.frame, 0);
      group->accept(*cv);
    }
    total += s.reached;
    EXPECT_EQ(counter->count, total) << "frame " << s.frame;
  }
}

TEST(SunLight, AngleSetsLightAndSkyUniforms) {
  const double deg = osg::PI / 180;
  struct Case {
    double angle, used, ambient, diffuse, sky;
  };
  // The darkened share at 85 degrees, about 0.722. It gives ambient 0.35, diffuse 0.056 and sky
  // 0.278. A share of 0 in the same formulas gives the 30 degree row, a share of 1 the rows past
  // sunset.
  const double s85 = 13.0 / 18.0;
  for (const Case& c : {Case{85 * deg, 85 * deg, 1 - 0.9 * s85, 0.2 - 0.2 * s85, 1 - s85},
                        Case{95 * deg, 95 * deg, 0.1, 0.0, 0.0},
                        Case{200 * deg, -160 * deg, 0.1, 0.0, 0.0},
                        Case{30 * deg, 30 * deg, 1.0, 0.2, 1.0}}) {
    SCOPED_TRACE(c.angle / deg);
    WorldState w;
    w.sunLightSource = new osg::LightSource;
    w.sunLightSource->setLight(new osg::Light(0));
    w.skyIntensityUniform = new osg::Uniform("skyIntensity", 1.0f);
    w.stormUniform = new osg::Uniform("storm", 1.0f);
    w.sunAngle = c.angle;
    // The angle is both input and output: 200 degrees comes back as 200 - 360 = -160, and the
    // light is set from the wrapped value.
    updateSunLight(w);
    EXPECT_NEAR(w.sunAngle, c.used, 1e-12);
    const osg::Light* light = w.sunLightSource->getLight();
    const osg::Vec4 pos = light->getPosition();
    EXPECT_NEAR(pos.x(), 0, 1e-6);
    EXPECT_NEAR(pos.y(), std::sin(c.used), 1e-6);
    EXPECT_NEAR(pos.z(), -std::cos(c.used), 1e-6);
    // A w of 0 makes the light directional, so the other three components are a direction and not
    // a place. At 30 degrees it is (0, 0.5, -0.866).
    EXPECT_EQ(pos.w(), 0);
    EXPECT_NEAR(light->getAmbient().r(), c.ambient, 1e-6);
    EXPECT_NEAR(light->getAmbient().b(), c.ambient, 1e-6);
    EXPECT_EQ(light->getAmbient().a(), 1);
    EXPECT_NEAR(light->getDiffuse().g(), c.diffuse, 1e-6);
    float sky = -1, storm = -1;
    w.skyIntensityUniform->get(sky);
    w.stormUniform->get(storm);
    EXPECT_NEAR(sky, c.sky, 1e-6);
    EXPECT_NEAR(storm, c.sky, 1e-6);
  }
  // 85 degrees, in the figures of the evening sky
  WorldState w;
  // Light source and uniforms are null in this world, so the call must wrap the angle without
  // touching them.
  w.sunAngle = 200 * deg;
  updateSunLight(w);  // no sun: only the wrap
  EXPECT_NEAR(w.sunAngle, -160 * deg, 1e-12);
}

TEST(ClockUniforms, FloatUniformRunsFromStartToEndAndStays) {
  const double perTick = osg::Timer::instance()->getSecondsPerTick();
  osg::Timer_t now = 1000000;
  osg::ref_ptr<osg::Uniform> u = new osg::Uniform("blend", 0.0f);
  // The clock is passed in and captures now by reference, so the test moves time by assigning to
  // it and needs no waiting.
  u->setUpdateCallback(new FloatUniformCallback(0.4f, 1.0f, 10.0f, [&] { return now; }));
  struct Step {
    double seconds;
    float value;
  };
  // The value runs linearly, 0.4 + 0.6 * seconds / 10, which is 0.7 after 5 seconds. Past 10
  // seconds it holds the end value and does not run on.
  for (const Step& s : {Step{0, 0.4f}, Step{5, 0.7f}, Step{10, 1.0f}, Step{30, 1.0f}}) {
    now = 1000000 + static_cast<osg::Timer_t>(s.seconds / perTick);
    (*u->getUpdateCallback())(u.get(), nullptr);
    float v = -1;
    u->get(v);
    EXPECT_NEAR(v, s.value, 1e-5) << s.seconds << " s";
  }
}

TEST(ClockUniforms, TimeUniformCarriesTheFramesReferenceTime) {
  osg::ref_ptr<osg::Uniform> u = new osg::Uniform("time", 0.0f);
  u->setUpdateCallback(new TimeUniformUpdateCallback);
  osg::NodeVisitor nv;
  osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
  // 12.25 has an exact binary form, so the narrowing to float loses nothing and the result can be
  // compared for equality.
  fs->setReferenceTime(12.25);
  nv.setFrameStamp(fs.get());
  (*u->getUpdateCallback())(u.get(), &nv);
  float v = -1;
  u->get(v);
  EXPECT_EQ(v, 12.25f);
}

class ShaderFiles : public simtest::WorkFolder {};

TEST_F(ShaderFiles, FoundFileFillsTheShaderAMissingOneIsReported) {
  put("_kvo_shad/x.vert", "void main() {}\n");
  osg::ref_ptr<osg::Shader> found = new osg::Shader(osg::Shader::VERTEX);
  loadShaderFile(found.get(), "_kvo_shad/x.vert");
  EXPECT_EQ(found->getShaderSource(), "void main() {}\n");

  osg::ref_ptr<osg::Shader> missing = new osg::Shader(osg::Shader::VERTEX);
  ::testing::internal::CaptureStdout();
  loadShaderFile(missing.get(), "_kvo_shad/X.vert");  // the search is case-sensitive
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shader _kvo_shad/X.vert not found\n");
  // A missing file is not fatal: the shader object stays usable but has no source.
  EXPECT_TRUE(missing->getShaderSource().empty());
}

}  // namespace
