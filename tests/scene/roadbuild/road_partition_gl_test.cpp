// The demo avenue's central partition seen from above: grass between its
// curbs, and the curbed island at a junction end. The pictures stay in the
// build folder for a person to look at.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>

#include <cstdlib>

#include <kvo/process.h>
#include <scene/SceneGrid.h>
#include "demo_install.h"
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "road_fixture.h"
#include "road_picture.h"
#include "test_util.h"

using namespace kvo1make;

namespace {

constexpr int kPicture = 600;  // pixels a side

class PartitionRender : public RoadTest {
 protected:
  // The demo town built into the grid, on a dark ground.
  void SetUp() override {
    RoadTest::SetUp();
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(model_, path("Scene000.kvo1")));
    ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(model_, root_));
  }
  // The square of side metres around (cx, cy) from above; null without a
  // graphics context. The picture is kept under name.
  osg::ref_ptr<osg::Image> render(double cx, double cy, double side, const char* name) {
    osg::ref_ptr<osg::Image> img =
        roadpicture::fromAbove(root_.get(), kPicture, kPicture, cx, cy, side / 2, side / 2, name);
    cx_ = cx, cy_ = cy, side_ = side;
    return img;
  }
  // The pixel of the last picture at scene point (x, y).
  osg::Vec4ub at(const osg::Image& img, double x, double y) const {
    return kvotest::Offscreen::pixel(img,
                                     static_cast<int>((x - cx_ + side_ / 2) / side_ * kPicture),
                                     static_cast<int>((y - cy_ + side_ / 2) / side_ * kPicture));
  }
  static bool near(const osg::Vec4ub& c, int r, int g, int b) {
    return std::abs(c.r() - r) < 8 && std::abs(c.g() - g) < 8 && std::abs(c.b() - b) < 8;
  }
  static bool green(const osg::Vec4ub& c) { return c.g() > c.r() + 20 && c.g() > c.b() + 20; }
  static std::string show(const osg::Vec4ub& c) { return roadpicture::show(c); }
  // Whether a curb top shows on the line from (ax, ay) to (bx, by).
  bool curbOn(const osg::Image& img, double ax, double ay, double bx, double by) const {
    for (int k = 0; k <= 400; ++k)
      if (near(at(img, ax + (bx - ax) * k / 400, ay + (by - ay) * k / 400), 160, 160, 160))
        return true;
    return false;
  }
  osg::ref_ptr<osg::Group> root_;
  double cx_ = 0, cy_ = 0, side_ = 1;
};

TEST_F(PartitionRender, AvenueMedianIsGrassBetweenCurbs) {
  // Mid-way along the avenue's first segment, 20 m square.
  osg::ref_ptr<osg::Image> img = render(-450, 0, 20, "partition_median.png");
  if (!img) KVO_NO_GL("no graphics context");
  // Off the axis, where the tram line may run.
  EXPECT_TRUE(green(at(*img, -450, 3.5))) << show(at(*img, -450, 3.5));
  EXPECT_TRUE(green(at(*img, -452, -3.5))) << show(at(*img, -452, -3.5));
  // Its curbs on both sides, carriageway beyond them.
  EXPECT_TRUE(curbOn(*img, -450, 2.5, -450, 9));
  EXPECT_TRUE(curbOn(*img, -450, -2.5, -450, -9));
  EXPECT_FALSE(green(at(*img, -450, 9))) << show(at(*img, -450, 9));
}

TEST_F(PartitionRender, IslandAtTheJunctionEndHasItsCurbAndFill) {
  // The island of the first avenue segment's end 2, before the junction
  // at x = -300.
  ASSERT_GE(model_.l_isla, 1);
  int k = 0;
  while (k <= model_.l_isla && model_.isla_n[k] != -1) ++k;
  ASSERT_LE(k, model_.l_isla);
  const double a0x = model_.isla1x[k], a1x = model_.isla2x[k], b0y = model_.isla6y[k];
  osg::ref_ptr<osg::Image> img = render(a1x, 0, 12, "partition_island.png");
  if (!img) KVO_NO_GL("no graphics context");
  // The curb across the island's inner end (just beyond A0 from the
  // partition), then its brick-red fill towards A1.
  EXPECT_TRUE(curbOn(*img, a0x - 0.5, 2.5, a0x + 0.5, 2.5));
  const osg::Vec4ub fill = at(*img, a0x + 0.4 * (a1x - a0x), b0y / 2);
  EXPECT_TRUE(near(fill, 150, 98, 83)) << show(fill);
}

}  // namespace
