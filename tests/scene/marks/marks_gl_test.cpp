// A straight arrow seen from above: its grey pieces show on the dark
// background where the arrow lies, pointing along its heading.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Group>
#include <osg/Image>

#include "marks_fixture.h"
#include "offscreen.h"
#include "test_util.h"

namespace {

constexpr int kMarkW = 200, kMarkH = 200;

bool grey(const osg::Vec4ub& c) { return c.r() > 100 && c.g() > 100 && c.b() > 100; }

}  // namespace

TEST_F(MarksTest, ArrowShowsInPixels) {
  kvotest::Offscreen* view = kvotest::Offscreen::get(kMarkW, kMarkH);
  if (!view) KVO_NO_GL("no graphics context");
  // An arrow pointing along +y at the origin, seen from 10 m above: the
  // view spans 8 m, 25 pixels to the metre.
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(model.KVOcreateRAC(1, 0, 0, 1.5707963f));
  osg::Camera* cam = view->camera();
  cam->setClearColor(osg::Vec4(0, 0, 0, 1));
  cam->setProjectionMatrixAsOrtho(-4, 4, -4, 4, 1, 100);
  cam->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 10), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
  osg::ref_ptr<osg::Image> img = view->render(root.get());
  ASSERT_TRUE(img.valid());
  auto at = [&](double x, double y) {
    return kvotest::Offscreen::pixel(*img, static_cast<int>(kMarkW / 2 + x * 25),
                                     static_cast<int>(kMarkH / 2 + y * 25));
  };
  // The head's base is 0.52 wide, the shaft 0.12; beside them is road.
  EXPECT_TRUE(grey(at(0, 1.0))) << "head";
  EXPECT_TRUE(grey(at(0, -1.0))) << "shaft";
  EXPECT_TRUE(grey(at(0.2, 0.35))) << "head's base";
  EXPECT_FALSE(grey(at(0.2, -1.0))) << "beside the shaft";
  EXPECT_FALSE(grey(at(0, 2.0))) << "beyond the tip";
  EXPECT_FALSE(grey(at(1.0, 0))) << "to the side";
}
