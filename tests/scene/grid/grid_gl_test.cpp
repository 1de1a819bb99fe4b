// The grid rendered: a generated three-cell grid seen from above and from
// street level; cells within their kind's range are drawn, the others not.
#include <gtest/gtest.h>

#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <cstdlib>

#include <kvo/world.h>
#include <scene/SceneGrid.h>
#include "grid_env.h"
#include "offscreen.h"
#include "test_util.h"

namespace {

const osg::Vec4ub kRoof(200, 0, 0, 255);
const osg::Vec4ub kWall(0, 200, 0, 255);

// A box of w x d x h with its lower-left corner at (x, y): walls counter-
// clockwise seen from above (facing outwards), a flat roof.
void box(SceneGrid& g, int n, double w, double d, double h) {
  g.createBldSide(n, 0, 0, 0, w, 0, 0, h, kWall);
  g.createBldSide(n, 0, w, 0, w, d, 0, h, kWall);
  g.createBldSide(n, 0, w, d, 0, d, 0, h, kWall);
  g.createBldSide(n, 0, 0, d, 0, 0, 0, h, kWall);
  g.createBldRoof(n, h, 0, 0, w, 0, w, d, 0, d, kRoof);
}

// Cells along x, 1000 m each. Per cell a pavement square at (cx - 30, 500),
// a lawn square at (cx + 30, 500), a building with model i at a per-cell y.
osg::ref_ptr<SceneGrid> makeScene() {
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(0, 0, 1000, 1000, 3, 1);
  g->initBuildings();
  box(*g, 0, 100, 100, 200);
  const double buildingY[3] = {600, 700, 450};
  for (int i = 0; i < 3; ++i) {
    const double cx = 500 + 1000 * i;
    g->kvoPrepareTrotRect(cx - 50, 480, cx - 10, 480, cx - 10, 520, cx - 50, 520);
    const double a[4] = {cx + 10, 480, cx + 50, 480}, b[4] = {cx + 10, 520, cx + 50, 520};
    g->kvoCreateGaRect(a, b);
    g->createBld(0, osg::Matrixd::translate(cx, buildingY[i], 0));
  }
  // A tree card 10 m wide, 12 m tall, 50 m ahead of the street-level eye.
  g->addTree(2, 0, 10, 12, osg::Vec4ub(220, 220, 220, 255), osg::Vec3f(950, 645, 0), false);
  g->finishInitBuildings();
  g->finishInit();
  return g;
}

class GridRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // Our shaders and the lawn layers.
    const std::string src = std::string(KVO_SOURCE_DATA_DIR) + "/_kvo_shad";
    kvo::makeDirs("_kvo_shad/day");
    for (const char* f : {"day/gazon.vert", "day/gazon.frag", "day/tree_billboard.vert",
                          "day/tree.frag"})
      ASSERT_TRUE(kvo::copyFile(src + "/" + f, std::string("_kvo_shad/") + f)) << f;
    // The pair image of variants 0 (left half) and 1: a tree's picture is
    // clear around its crown; here the outer quarter of variant 0's half.
    kvo::makeDirs("_kvo_tree/G03");
    gridtest::writeSolidImage("_kvo_tree/G03/-tree000.tga", 32, 64, 200, 40, 200);
    {
      osg::ref_ptr<osg::Image> pair = osgDB::readRefImageFile("_kvo_tree/G03/-tree000.tga");
      ASSERT_TRUE(pair.valid());
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 4; ++x) pair->data(x, y)[3] = 0;
      ASSERT_TRUE(osgDB::writeImageFile(*pair, "_kvo_tree/G03/-tree000.tga"));
    }
    for (int i = 1; i <= 4; ++i)
      gridtest::writeSolidImage("_kvo_texu/gazon/plitka" + std::to_string(i) + ".jpg", 128, 128, 100,
                           100, 100);
  }

  static constexpr int kW = 300, kH = 150;

  // Renders root with the camera at eye looking at centre; answers the image
  // or null when no graphics context can be made here.
  osg::ref_ptr<osg::Image> render(osg::Node* root, const osg::Vec3d& eye, const osg::Vec3d& centre,
                                  const osg::Vec3d& up, bool ortho) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    if (ortho)
      cam->setProjectionMatrixAsOrtho(-1500, 1500, -750, 750, 1, 1000);
    else
      cam->setProjectionMatrixAsPerspective(30.0, double(kW) / kH, 1.0, 5000.0);
    cam->setViewMatrixAsLookAt(eye, centre, up);
    return view->render(root);
  }

  static osg::Vec4ub at(const osg::Image& img, int x, int y) {
    return kvotest::Offscreen::pixel(img, x, y);
  }
  static bool background(const osg::Vec4ub& c) { return c.r() < 30 && c.g() < 30 && c.b() > 220; }
  static bool grey(const osg::Vec4ub& c) {
    return std::abs(c.r() - 80) < 8 && std::abs(c.g() - 80) < 8 && std::abs(c.b() - 80) < 8;
  }
  static bool lawn(const osg::Vec4ub& c) { return c.g() > c.r() + 40 && c.g() > c.b() + 40; }
  static bool tree(const osg::Vec4ub& c) { return c.r() > 120 && c.b() > 120 && c.g() < 80; }
  static bool red(const osg::Vec4ub& c) { return c.r() > 150 && c.g() < 40 && c.b() < 40; }
  static bool wall(const osg::Vec4ub& c) { return c.g() > 150 && c.r() < 40 && c.b() < 40; }
};

TEST_F(GridRender, FromAboveOnlyTheCellUnderTheEyeShowsItsPavementAndLawn) {
  osg::ref_ptr<SceneGrid> g = makeScene();
  for (int cell = 0; cell < 3; ++cell) {
    const double cx = 500 + 1000 * cell;
    // Orthographic, 10 m per pixel, 3000 x 1500 m; the eye 80 m above the
    // cell's pavement.
    osg::ref_ptr<osg::Image> moved =
        render(g.get(), osg::Vec3d(cx, 500, 80), osg::Vec3d(cx, 500, 0), osg::Vec3d(0, 1, 0), true);
    if (!moved) KVO_NO_GL("no graphics context");
    for (int other = 0; other < 3; ++other) {
      // Pixel of the pavement and the lawn of cell `other` in the moved view.
      const int px = 150 + static_cast<int>((1000 * other - 1000 * cell) / 10.0);
      if (px - 3 < 0 || px + 3 >= kW) continue;
      const osg::Vec4ub pave = at(*moved, px - 3, kH / 2), grass = at(*moved, px + 3, kH / 2);
      if (other == cell) {
        EXPECT_TRUE(grey(pave)) << "cell " << cell;
        EXPECT_TRUE(lawn(grass)) << "cell " << cell << " " << int(grass.r()) << " "
                                 << int(grass.g()) << " " << int(grass.b());
      } else {
        EXPECT_TRUE(background(pave)) << "cell " << other << " seen from " << cell;
        EXPECT_TRUE(background(grass)) << "cell " << other << " seen from " << cell;
      }
    }
  }
}

TEST_F(GridRender, FromStreetLevelFarBuildingsAreCulledByRange) {
  osg::ref_ptr<SceneGrid> g = makeScene();
  // From (900, 625, 2) along +x: the building of cell 1 (x 1500..1600,
  // y 700..800) 600 m ahead on the left, the one of cell 2 (x 2500..2600,
  // y 450..550) 1600 m ahead on the right, beyond 700 m plus its bound.
  const osg::Vec3d eye(900, 625, 2), centre(2000, 625, 2), up(0, 0, 1);
  osg::ref_ptr<osg::Image> img = render(g.get(), eye, centre, up, false);
  if (!img) KVO_NO_GL("no graphics context");
  auto column = [](double y, double dist) {  // screen x of a point left (+y) of the axis
    const double half = std::tan(osg::DegreesToRadians(15.0)) * kW / kH;
    return static_cast<int>(kW / 2 - (y - 625) / dist / half * (kW / 2));
  };
  const int row = kH / 2 + 3;  // just above the horizon
  const int near1 = column(750, 600), far2 = column(500, 1600);
  EXPECT_TRUE(wall(at(*img, near1, row))) << near1;
  EXPECT_TRUE(background(at(*img, far2, row))) << far2;
  // The tree card, widened by the shader along the camera's right vector.
  const int treeColumn = column(645, 50);
  const osg::Vec4ub t = at(*img, treeColumn, row);
  EXPECT_TRUE(tree(t)) << treeColumn << ": " << int(t.r()) << " " << int(t.g()) << " " << int(t.b());
  EXPECT_FALSE(tree(at(*img, column(636, 50), row)));  // beyond its half width
  // Where its picture is clear the card shows what stands behind it (the
  // sky here): its outer quarter on the left, the image's left edge.
  const osg::Vec4ub clear = at(*img, column(649, 50), row);
  EXPECT_TRUE(background(clear)) << int(clear.r()) << " " << int(clear.g()) << " " << int(clear.b());
  EXPECT_TRUE(tree(at(*img, column(646.5, 50), row)));

  // The same view with a longer building range shows the far building.
  osg::ref_ptr<osg::Image> far;
  {
    kvo::World world;
    SceneGrid::ranges().building = 5000;
    far = render(g.get(), eye, centre, up, false);
  }
  EXPECT_TRUE(wall(at(*far, far2, row))) << far2;
  EXPECT_TRUE(wall(at(*far, near1, row))) << near1;
}

}  // namespace
