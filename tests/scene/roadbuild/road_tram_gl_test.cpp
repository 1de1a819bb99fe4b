// A tram street built into the scene grid and seen from above at 1 cm a
// pixel: the rails show in their colour at their offsets, asphalt between
// them.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>

#include <cstdlib>

#include <scene/SceneGrid.h>
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "road_fixture.h"
#include "road_picture.h"
#include "test_util.h"

using namespace kvo1make;

namespace tramgltest {

constexpr int kW = 700, kH = 500;

class TramRender : public RoadTest {};

TEST_F(TramRender, RailsFromAbove) {
  scenegen::Network net = scenegen::straightRoad(1, 100);
  net.code(1, 2001);
  put("Scene000.kvo1", net.bytes());
  put("Scene000.cms", scenegen::cmsFile({}));
  put("Scene000.tas", scenegen::tasFile({}));
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, net), 0);
  osg::ref_ptr<osg::Group> root;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root));

  // 7 x 5 m around the track on the left of the axis (rails at 1 and 2 m).
  const double x0 = 48, y0 = -1;
  if (!kvotest::Offscreen::get(kW, kH)) KVO_NO_GL("no graphics context");
  osg::ref_ptr<osg::Image> img =
      roadpicture::fromAbove(root.get(), kW, kH, x0 + 3.5, y0 + 2.5, 3.5, 2.5, "road_tram_rails.png");
  ASSERT_TRUE(img.valid());
  auto at = [&](double x, double y) {
    return kvotest::Offscreen::pixel(*img, static_cast<int>((x - x0) / 7 * kW),
                                     static_cast<int>((y - y0) / 5 * kH));
  };
  auto near = [](const osg::Vec4ub& c, int r, int g, int b) {
    return std::abs(c.r() - r) < 10 && std::abs(c.g() - g) < 10 && std::abs(c.b() - b) < 10;
  };
  using roadpicture::show;
  // The outer halves of the two rails (the dashed tops lean inwards).
  for (double y : {2.035, 0.965}) {
    const osg::Vec4ub c = at(51.5, y);
    EXPECT_TRUE(near(c, 153, 145, 153)) << y << ": " << show(c);
  }
  // Asphalt beside, between and inside the rails.
  for (double y : {2.2, 1.25, 0.8, 0.3}) {
    const osg::Vec4ub c = at(51.5, y);
    EXPECT_TRUE(near(c, 40, 40, 46)) << y << ": " << show(c);
  }
}

}  // namespace tramgltest
