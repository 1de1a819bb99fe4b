// The demo town's avenue seen from above: a lane divider shows as a light
// line along its middle, and the solid piece it ends in before a junction
// as a grey one. The pictures stay in the build folder.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>

#include <cmath>
#include <cstdlib>

#include <kvo/process.h>
#include <scene/SceneGrid.h>
#include "demo_install.h"
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "road_fixture.h"
#include "road_picture.h"
#include "test_util.h"

namespace {

constexpr int kLineW = 400, kLineH = 400;

class LaneLinesRender : public RoadTest {
 protected:
  // 4 m high around (x, y); null without a graphics context.
  osg::ref_ptr<osg::Image> around(osg::Node* root, double x, double y, const char* name) {
    return roadpicture::fromAbove(root, kLineW, kLineH, x, y, 2, 2, name);
  }
  // The pixel dy metres north of the picture's centre (the picture spans
  // 4 m from bottom to top whatever its size).
  static osg::Vec4ub north(const osg::Image& img, double dy) {
    return kvotest::Offscreen::pixel(img, img.s() / 2,
                                     img.t() / 2 + static_cast<int>(dy * img.t() / 4));
  }
  static bool grey(const osg::Vec4ub& c, int v) {
    return std::abs(c.r() - v) < 8 && std::abs(c.g() - v) < 8 && std::abs(c.b() - v) < 8;
  }
  static bool asphalt(const osg::Vec4ub& c) { return roadpicture::isAsphalt(c); }
  static std::string show(const osg::Vec4ub& c) { return roadpicture::show(c); }
};

TEST_F(LaneLinesRender, AvenueDividerAndItsSolidPiece) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> root;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root));

  // The side-1 divider of the avenue segment east of the junction at
  // (-300, 0) ends there in a solid piece recorded for the road network.
  int seg = 0;
  for (int i = 1; i <= m.l_st; ++i)
    if (m.x1st[i] == -300 && m.y1st[i] == 0 && m.x2st[i] == 0 && m.y2st[i] == 0) seg = i;
  ASSERT_GT(seg, 0);
  int piece = -1;
  for (int g = 0; g <= m.l_asol; ++g)
    if (m.asol[g] == seg)
      for (int k = m.fsol[g]; k <= m.lsol[g]; ++k)
        if (m.ksol[k] == 1 && m.y1sol[k] > 0) piece = k;
  ASSERT_GE(piece, 0);
  const double y = m.y1sol[piece];
  EXPECT_NEAR(m.y2sol[piece], y, 1e-3);
  EXPECT_NEAR(std::fabs(m.x2sol[piece] - m.x1sol[piece]), 15.0, 1e-3);

  const double sx = (m.x1sol[piece] + m.x2sol[piece]) / 2;
  osg::ref_ptr<osg::Image> solid = around(root.get(), sx, y, "road_divider_solid.png");
  if (!solid) KVO_NO_GL("no graphics context");
  EXPECT_TRUE(grey(north(*solid, 0), 150)) << show(north(*solid, 0));
  EXPECT_TRUE(asphalt(north(*solid, 1))) << show(north(*solid, 1));
  EXPECT_TRUE(asphalt(north(*solid, -1))) << show(north(*solid, -1));

  // Half way along the segment the same divider is dashed (the demo's dash
  // images are near white).
  osg::ref_ptr<osg::Image> dashed = around(root.get(), -150, y, "road_divider_dashed.png");
  const osg::Vec4ub c = north(*dashed, 0);
  EXPECT_TRUE(c.r() > 200 && c.g() > 200 && c.b() > 200) << show(c);
  EXPECT_TRUE(asphalt(north(*dashed, 1))) << show(north(*dashed, 1));
  EXPECT_TRUE(asphalt(north(*dashed, -1))) << show(north(*dashed, -1));
}

}  // namespace
