// A lamp's pool of light on the ground at night: a ground that samples the
// lamps' light texture through their uniforms, seen from above.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Program>

#include <osg/Texture2D>

#include <utility>
#include <vector>

#include <kvo/files.h>
#include <roadnet/StreetLamps.h>
#include "offscreen.h"
#include "test_util.h"

namespace {

const char* kLampVert = R"(#version 120
varying vec2 scenePos;
void main() {
  scenePos = gl_Vertex.xy;
  gl_Position = ftransform();
})";

// A dark night ground, lit where the light texture says so.
const char* kLampFrag = R"(#version 120
uniform sampler2D lampsTex;
uniform float sceneWidth;
uniform float sceneHeight;
uniform bool isStreetLampsOn;
varying vec2 scenePos;
void main() {
  vec3 c = vec3(0.08);
  if (isStreetLampsOn) c += texture2D(lampsTex, scenePos / vec2(sceneWidth, sceneHeight) + 0.5).rgb;
  gl_FragColor = vec4(min(c, vec3(1.0)), 1.0);
})";

constexpr int kW = 300, kH = 150;

osg::ref_ptr<osg::Group> lampGround(float w, float h) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::Vec3Array* v = new osg::Vec3Array;
  v->push_back({-w / 2, -h / 2, 0});
  v->push_back({w / 2, -h / 2, 0});
  v->push_back({w / 2, h / 2, 0});
  v->push_back({-w / 2, h / 2, 0});
  g->setVertexArray(v);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g);
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(geode);
  osg::Program* p = new osg::Program;
  p->addShader(new osg::Shader(osg::Shader::VERTEX, kLampVert));
  p->addShader(new osg::Shader(osg::Shader::FRAGMENT, kLampFrag));
  root->getOrCreateStateSet()->setAttributeAndModes(p);
  return root;
}

// The offscreen view looking straight down on the 200 x 100 ground, 1.5
// pixels a unit; null without a graphics context.
kvotest::Offscreen* viewFromAbove() {
  kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
  if (!view) return nullptr;
  view->camera()->setProjectionMatrixAsOrtho(-100, 100, -50, 50, 1, 100);
  view->camera()->setViewMatrixAsLookAt({0, 0, 50}, {0, 0, 0}, {0, 1, 0});
  return view;
}

// The colour of a ground point in an image of viewFromAbove().
osg::Vec4ub ground(const osg::Image& img, double x, double y) {
  return kvotest::Offscreen::pixel(img, int(150 + x * 1.5), int(75 + y * 1.5));
}

// Root seen from above with the lamps' uniforms applied to it, the lamps
// on and then off; none without a graphics context.
std::vector<std::pair<bool, osg::ref_ptr<osg::Image>>> onAndOff(zelvutils::StreetLamps& lamps,
                                                                osg::Group* root) {
  lamps.applyStateSetParams(root);
  lamps.applyStreetLampsOnUniformToStateSet(root->getOrCreateStateSet());
  kvotest::Offscreen* view = viewFromAbove();
  if (!view) return {};
  std::vector<std::pair<bool, osg::ref_ptr<osg::Image>>> images;
  for (bool on : {true, false}) {
    lamps.setState(on);
    images.emplace_back(on, view->render(root));
  }
  return images;
}

// A lamp at (-40, 0) facing +x, read from its file.
osg::ref_ptr<zelvutils::StreetLamps> oneLamp(const kvotest::WorkFolder& dir) {
  kvotest::writeText(dir / "g_fonari.txt", "-40 0 0 0 0\n");
  osg::ref_ptr<zelvutils::StreetLamps> lamps = new zelvutils::StreetLamps;
  lamps->addLampsPositionsFromFile(dir / "g_fonari.txt");
  lamps->getLampsNode();
  return lamps;
}

TEST(LampsRender, PoolOfLightInFrontOfTheLampOnlyWhenTheLampsAreOn) {
  kvotest::WorkFolder dir;
  osg::ref_ptr<zelvutils::StreetLamps> lamps = oneLamp(dir);
  // 200 x 100 units over 300 x 150 pixels: 1.5 pixels per unit.
  lamps->initStateSetParams(200, 100);
  osg::ref_ptr<osg::Group> root = lampGround(200, 100);
  const auto images = onAndOff(*lamps, root.get());
  if (images.empty()) KVO_NO_GL("no graphics context");

  for (const auto& [on, img] : images) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(img);
    const osg::Vec4ub a = ground(*img, -38, 0), b = ground(*img, -43, 0), f = ground(*img, 30, 20);
    EXPECT_LT(f.r(), 40);
    if (on) {
      // Warm light: more red than blue, brightest just ahead of the lamp.
      EXPECT_GT(a.r(), 150);
      EXPECT_GT(a.r(), a.b() + 30);
      EXPECT_GT(a.r(), b.r() + 30);
    } else {
      EXPECT_LT(a.r(), 40);
    }
  }
}

// The town's own night ground shader shows the same pool on the asphalt.
TEST(LampsRender, NightGroundShaderShowsThePool) {
  std::string vert, frag;
  ASSERT_TRUE(kvo::readFile(KVO_SOURCE_DATA_DIR "/_kvo_shad/night/ground.vert", vert));
  ASSERT_TRUE(kvo::readFile(KVO_SOURCE_DATA_DIR "/_kvo_shad/night/ground.frag", frag));
  kvotest::WorkFolder dir;
  osg::ref_ptr<zelvutils::StreetLamps> lamps = oneLamp(dir);
  lamps->initStateSetParams(200, 100);

  osg::ref_ptr<osg::Group> root = lampGround(200, 100);
  osg::Geometry* g = root->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
  osg::Vec4Array* grey = new osg::Vec4Array;
  grey->push_back({0.6f, 0.6f, 0.6f, 1});
  g->setColorArray(grey, osg::Array::BIND_OVERALL);
  osg::Vec2Array* uv = new osg::Vec2Array(4);
  g->setTexCoordArray(0, uv);
  osg::ref_ptr<osg::Image> white = new osg::Image;
  white->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  std::fill(white->data(), white->data() + 4, 255);
  osg::StateSet* ss = root->getOrCreateStateSet();
  ss->setTextureAttributeAndModes(0, new osg::Texture2D(white.get()));
  ss->addUniform(new osg::Uniform("groundImage", 0));
  osg::Program* p = new osg::Program;
  p->addShader(new osg::Shader(osg::Shader::VERTEX, vert));
  p->addShader(new osg::Shader(osg::Shader::FRAGMENT, frag));
  ss->setAttributeAndModes(p);
  const auto images = onAndOff(*lamps, root.get());
  if (images.empty()) KVO_NO_GL("no graphics context");
  for (const auto& [on, img] : images) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(img);
    const int a = ground(*img, -38, 0).r(), f = ground(*img, 30, 20).r();
    // Dark asphalt: the pool at least doubles it.
    if (on)
      EXPECT_GT(a, 2 * f + 5) << a << " " << f;
    else
      EXPECT_NEAR(a, f, 3);
  }
}

}  // namespace
