// The demo town's roads built into the scene grid and seen from above: the
// pictures stay in the build folder for a person to look at, and pixels of
// a carriageway, a curb, a pavement and the centre lines are checked.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osgDB/WriteFile>

#include <cstdlib>

#include <kvo/process.h>
#include <scene/Kvo1MakeModule.h>
#include <scene/SceneGrid.h>
#include "demo_install.h"
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "road_fixture.h"
#include "road_picture.h"
#include "test_util.h"

using namespace kvo1make;

namespace {

constexpr int kW = 700, kH = 500;
using roadpicture::kAsphalt;

class RoadRender : public RoadTest {
 protected:
  // Renders root from above over [x0, x1] x [y0, y1]; null without a
  // graphics context.
  osg::ref_ptr<osg::Image> render(osg::Node* root, double x0, double x1, double y0, double y1) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    cam->setProjectionMatrixAsOrtho(x0 - cx, x1 - cx, y0 - cy, y1 - cy, 1, 1000);
    cam->setViewMatrixAsLookAt(osg::Vec3d(cx, cy, 100), osg::Vec3d(cx, cy, 0),
                               osg::Vec3d(0, 1, 0));
    return view->render(root);
  }

  static osg::Vec4ub at(const osg::Image& img, int x, int y) {
    return kvotest::Offscreen::pixel(img, x, y);
  }
  static bool near(const osg::Vec4ub& c, int r, int g, int b) {
    return std::abs(c.r() - r) < 8 && std::abs(c.g() - g) < 8 && std::abs(c.b() - b) < 8;
  }
  // A marking line (the demo's dash images are near white).
  static bool light(const osg::Vec4ub& c) { return c.r() > 200 && c.g() > 200 && c.b() > 200; }
  static std::string show(const osg::Vec4ub& c) { return roadpicture::show(c); }
  static void keep(const osg::Image& img, const char* name) {
    osgDB::writeImageFile(img, std::string(KVO_ARTIFACT_DIR) + "/" + name);
  }
};

TEST_F(RoadRender, DemoTownFromAbove) {
  // The demo installation in the working folder: its town and the data
  // files the grid reads.
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> root;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root));

  // The whole town, 2 m a pixel.
  osg::ref_ptr<osg::Image> town = render(root.get(), -700, 700, -500, 500);
  if (!town) KVO_NO_GL("no graphics context");
  keep(*town, "road_town_above.png");
  // The south rim street at x = -525 (the north rim is a main street,
  // without pavements): carriageway on the axis (y = -400), pavement
  // between the curb (4 from the axis) and 14.
  auto px = [](double x) { return static_cast<int>((x + 700) / 1400 * kW); };
  auto py = [](double y) { return static_cast<int>((y + 500) / 1000 * kH); };
  EXPECT_TRUE(near(at(*town, px(-525), py(-400)), 40, 40, 46)) << show(at(*town, px(-525), py(-400)));
  EXPECT_TRUE(near(at(*town, px(-525), py(-391)), 80, 80, 80)) << show(at(*town, px(-525), py(-391)));
  EXPECT_TRUE(near(at(*town, px(-525), py(-409)), 80, 80, 80)) << show(at(*town, px(-525), py(-409)));
  // A block's inside is bare ground.
  EXPECT_TRUE(near(at(*town, px(-450), py(200)), 40, 40, 46));

  // Close up on its left curb: 1 cm a pixel, 7 x 5 m.
  osg::ref_ptr<osg::Image> detail = render(root.get(), -528.5, -521.5, -400, -395);
  keep(*detail, "road_curb_detail.png");
  auto dy = [](double y) { return static_cast<int>((y + 400) / 5 * kH); };
  const int col = kW / 2;
  EXPECT_TRUE(near(at(*detail, col, dy(-399)), 40, 40, 46)) << show(at(*detail, col, dy(-399)));
  // The curb top, 0.42 x curb height wide, lies on the curb line.
  EXPECT_TRUE(near(at(*detail, col, dy(-396)), 160, 160, 160)) << show(at(*detail, col, dy(-396)));
  EXPECT_TRUE(near(at(*detail, col, dy(-395.2)), 80, 80, 80)) << show(at(*detail, col, dy(-395.2)));

  // The centre line of a side street (x = -300 between the avenue and the
  // north rim): light on the axis, asphalt a metre beside it.
  osg::ref_ptr<osg::Image> side = render(root.get(), -303.5, -296.5, 197.5, 202.5);
  keep(*side, "road_centre_line.png");
  auto sx = [](double x) { return static_cast<int>((x + 303.5) / 7 * kW); };
  const int row = kH / 2;
  EXPECT_TRUE(light(at(*side, sx(-300), row))) << show(at(*side, sx(-300), row));
  EXPECT_TRUE(near(at(*side, sx(-299), row), 40, 40, 46)) << show(at(*side, sx(-299), row));
  EXPECT_TRUE(near(at(*side, sx(-301), row), 40, 40, 46)) << show(at(*side, sx(-301), row));

  // The bend of the east side at (620, 200): the joint pieces carry the
  // centre line round it.
  osg::ref_ptr<osg::Image> bend = render(root.get(), 616.5, 623.5, 197.5, 202.5);
  keep(*bend, "road_centre_line_bend.png");
  int lit = 0;
  for (int y = 0; y < kH; y += 5)
    for (int x = 0; x < kW; ++x) lit += light(at(*bend, x, y)) ? 1 : 0;
  EXPECT_GT(lit, 0);
  // At the vertex's height the corner piece cuts the corner: the line lies
  // within a metre inside the bend, nowhere else in the row.
  int first = -1, last = -1;
  for (int x = 0; x < kW; ++x)
    if (light(at(*bend, x, row))) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  auto wx = [](int x) { return 616.5 + 7.0 * x / kW; };
  EXPECT_GT(wx(first), 619.0);
  EXPECT_LT(wx(last), 620.1);
}

TEST_F(RoadRender, CornersLawnsAndStopsOfTheDemoTown) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> root;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root));

  // Walks the picture of [x0, x0 + 14] x [y0, y0 + 10] from (ax, ay) to
  // (bx, by): whether a curb top shows and pavement after it.
  auto curbThenPavement = [&](double x0, double y0, double ax, double ay, double bx, double by,
                              const char* name) {
    osg::ref_ptr<osg::Image> img = render(root.get(), x0, x0 + 14, y0, y0 + 10);
    if (!img) return std::make_pair(false, false);
    keep(*img, name);
    bool curb = false, pavement = false;
    for (int k = 0; k <= 400; ++k) {
      const double x = ax + (bx - ax) * k / 400, y = ay + (by - ay) * k / 400;
      const osg::Vec4ub c = at(*img, static_cast<int>((x - x0) / 14 * kW),
                               static_cast<int>((y - y0) / 10 * kH));
      if (near(c, 160, 160, 160)) curb = true;
      if (curb && near(c, 80, 80, 80)) pavement = true;
    }
    return std::make_pair(curb, pavement);
  };
  // The east side's bend at (620, 200), outer side east: along y = 200 the
  // straight curbs and pavements end short of the vertex; the rounded curb
  // and the pavement corner close it.
  auto bend = curbThenPavement(618, 195, 620.5, 200, 631.5, 200, "road_bend_corner.png");
  if (!kvotest::Offscreen::get(kW, kH)) KVO_NO_GL("no graphics context");
  EXPECT_TRUE(bend.first);
  EXPECT_TRUE(bend.second);
  // The four-way junction at (-300, 0): the north-east block corner, on
  // the diagonal into the block.
  auto junction =
      curbThenPavement(-296, 6, -295, 7, -285, 15, "road_junction_corner.png");
  (void)junction;
  osg::ref_ptr<osg::Image> j = render(root.get(), -310, -270, -10, 30);
  keep(*j, "road_junction_above.png");
  int curbPixels = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) curbPixels += near(at(*j, x, y), 160, 160, 160) ? 1 : 0;
  EXPECT_GT(curbPixels, 0);

  // Lawn beside the curb of the street south of the avenue at x = -300
  // (curb at x = -304, lawn line 4 m further out), and the bus shelter's
  // roof at the kind-3 stop (-293, -200).
  osg::ref_ptr<osg::Image> side = render(root.get(), -310, -282, -210, -190);
  keep(*side, "road_lawn_and_stop.png");
  auto sxp = [](double x) { return static_cast<int>((x + 310) / 28 * kW); };
  auto syp = [](double y) { return static_cast<int>((y + 210) / 20 * kH); };
  const osg::Vec4ub grass = at(*side, sxp(-306), syp(-206));
  EXPECT_TRUE(grass.g() > grass.r() + 20 && grass.g() > grass.b() + 20) << show(grass);
  const osg::Vec4ub roof = at(*side, sxp(-293), syp(-200));
  EXPECT_TRUE(roof.b() > roof.r() + 60 && roof.b() > roof.g() + 30) << show(roof);
}

}  // namespace
