// A pedestrian's sprite drawn offscreen: the kind's quad and texture array
// with the layer chosen by "imageIndex", seen from several sides.
#include <gtest/gtest.h>

#include <osg/Group>
#include <osg/Program>
#include <osg/Uniform>

#include <roadnet/Biped.h>
#include "bipeds_fixture.h"
#include "offscreen.h"

namespace {

using namespace zelvutils;

// Places one walking pedestrian, then for four eye positions updates it, draws it offscreen and
// compares the middle pixel with the generated frame of the expected side. This ties the
// orientation chosen on the CPU to the layer the shader samples.
const char* kVert = R"(#version 130
out vec2 uv;
void main() {
  uv = gl_MultiTexCoord0.xy;
  gl_Position = ftransform();
})";

// The layer the pedestrian shows, as the simulator's biped shaders pick it.
const char* kFrag = R"(#version 130
uniform sampler2DArray frames;
uniform int imageIndex;
in vec2 uv;
void main() { gl_FragColor = texture(frames, vec3(uv, float(imageIndex))); })";

class BipedSpriteTest : public bipedtest::BipedDataTest {};

TEST_F(BipedSpriteTest, ShowsTheFrameOfTheSideFacingTheEye) {
  makeKind(1, bipedtest::KindShape{15, 1});
  BipedScan s;
  ASSERT_TRUE(scan(s));
  osg::ref_ptr<BipedDescription> d = new BipedDescription(1, s, settings());
  ASSERT_TRUE(d->usable());
  osg::ref_ptr<BipedAnimationsFactory> f = new BipedAnimationsFactory(d.get());

  osg::ref_ptr<Biped> b = new Biped(1);
  for (int v = 0; v < 4; ++v) b->setAnimations(static_cast<OrientationType>(v), f->animations(static_cast<OrientationType>(v)));
  b->setH0(d->h0());
  b->reset();  // the walk loop
  // Must agree with the frame number 3 passed to frameImage below.
  b->setCurrentFrame(3);
  b->setPosition({0, 0, 0}, {1, 0, 0});  // facing +x
  b->pat()->addChild(f->node());

  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(b->pat());
  osg::StateSet* ss = root->getOrCreateStateSet();
  osg::Program* p = new osg::Program;
  p->addShader(new osg::Shader(osg::Shader::VERTEX, kVert));
  p->addShader(new osg::Shader(osg::Shader::FRAGMENT, kFrag));
  ss->setAttributeAndModes(p);
  ss->addUniform(new osg::Uniform("frames", 0));

  kvotest::Offscreen* view = kvotest::Offscreen::get(160, 120);
  if (!view) KVO_NO_GL("no graphics context");
  view->camera()->setProjectionMatrixAsPerspective(30, 160.0 / 120.0, 0.5, 50);
  // The sprite is raised by h0, so an eye and target at this height look level at it and pixel
  // (80, 60) of 160 x 120 falls on it.
  const float c = static_cast<float>(d->h0());
  // Facing +x puts the right side at -y. From (0.5, -6) the sight line is about (-0.08, 1), nearly
  // square to the heading, hence a side view.
  struct Case {
    const char* side;
    osg::Vec3f eye;
    OrientationType want;
  } cases[] = {
      {"in front", {6, 0, c}, OrientFront},
      {"behind", {-6, 0, c}, OrientBack},
      {"at its right", {0.5f, -6, c}, OrientRight},
      {"at its left", {0.5f, 6, c}, OrientLeft},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.side);
    // Has to precede the render and use the camera's own eye, since it picks the view for that
    // point.
    b->update(k.eye);
    EXPECT_EQ(b->orientation(), k.want);
    view->camera()->setViewMatrixAsLookAt(k.eye, {0, 0, c}, {0, 0, 1});
    osg::ref_ptr<osg::Image> img = view->render(root.get());
    ASSERT_TRUE(img);
    const osg::Vec4ub px = kvotest::Offscreen::pixel(*img, 80, 60);
    osg::ref_ptr<osg::Image> want = bipedtest::frameImage({k.want, 1, 3});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], want->data()[i], 2) << "channel " << i;
    // Beside the narrow quad the background shows.
    const osg::Vec4ub out = kvotest::Offscreen::pixel(*img, 5, 60);
    // Column 5 is 75 pixels off centre, about 2 units at distance 6; red or blue must differ by
    // more than 2.
    EXPECT_FALSE(std::abs(out[0] - want->data()[0]) <= 2 && std::abs(out[2] - want->data()[2]) <= 2);
  }
}

}  // namespace
