// A sign post rendered: its plate found in the picture at its height.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include "offscreen.h"
#include "signs_fixture.h"
#include "test_util.h"

namespace {

constexpr int kSignW = 100, kSignH = 100;

// An unlit box of one colour as the model file name.
void colouredBox(const std::string& file, float sx, float sy, float sz, float cz, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  auto* d = new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, cz), sx, sy, sz));
  d->setColor(colour);
  g->addDrawable(d);
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  ASSERT_TRUE(osgDB::writeNodeFile(*g, file));
}

bool signRed(const osg::Vec4ub& c) { return c.r() > 150 && c.g() < 60 && c.b() < 60; }

}  // namespace

TEST_F(SignsTest, PlateSeenFromTheRoad) {
  writeSignModels();
  readNetwork();
  colouredBox(path("_kvo_data/zn_2_1.ive"), 0.8f, 0.05f, 0.8f, 0, osg::Vec4(0.9f, 0.1f, 0.1f, 1));
  colouredBox(path("_kvo_data/zn_stolb.ive"), 0.08f, 0.08f, 3.5f, 1.75f, osg::Vec4(0.5f, 0.5f, 0.5f, 1));
  scenegen::SignRecord s;
  s.x = 20;
  s.y = -6;
  s.g1 = 2;
  s.n1 = 1;
  scenegen::SignSet set;
  set.signs = {s};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  ASSERT_TRUE(done);

  kvotest::Offscreen* view = kvotest::Offscreen::get(kSignW, kSignH);
  if (!view) KVO_NO_GL("no graphics context");
  // 4 cm per pixel: x 18..22, z 0..4, looking along +y.
  view->camera()->setProjectionMatrixAsOrtho(-2, 2, -2, 2, 1, 100);
  view->camera()->setViewMatrixAsLookAt({20, -30, 2}, {20, 0, 2}, {0, 0, 1});
  osg::ref_ptr<osg::Image> img = view->render(root.get());
  ASSERT_TRUE(img);
  // The plate's centre stands at 2.7: pixel row (2.7 / 4) * 100.
  EXPECT_TRUE(signRed(kvotest::Offscreen::pixel(*img, 50, 67)));
  EXPECT_TRUE(signRed(kvotest::Offscreen::pixel(*img, 50 + 8, 67 + 8)));
  // Below the plate only the grey post, beside it nothing red.
  EXPECT_FALSE(signRed(kvotest::Offscreen::pixel(*img, 50, 40)));
  EXPECT_FALSE(signRed(kvotest::Offscreen::pixel(*img, 50 + 15, 67)));
}
