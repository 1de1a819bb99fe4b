// The background and a street lamp rendered by day: the asphalt under the
// eye, the outland beyond the scene area, the sky above the horizon and a
// lamp's mast in front of the camera.
#include <gtest/gtest.h>

#include <osg/Group>
#include <osg/Image>

#include <cstdlib>

#include "ground_fixture.h"
#include "offscreen.h"
#include "test_util.h"

namespace {

constexpr int kW = 300, kH = 150;

class ObjectsRender : public GroundTest {
 protected:
  osg::ref_ptr<osg::Image> render(osg::Node* root, const osg::Vec3d& eye, const osg::Vec3d& centre,
                                  const osg::Vec3d& up) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    cam->setProjectionMatrixAsPerspective(30.0, double(kW) / kH, 1.0, 5000.0);
    cam->setViewMatrixAsLookAt(eye, centre, up);
    return view->render(root);
  }
  static bool near(const osg::Vec4ub& c, int r, int g, int b, int tol = 12) {
    return std::abs(c.r() - r) < tol && std::abs(c.g() - g) < tol && std::abs(c.b() - b) < tol;
  }
};

std::string show(const osg::Vec4ub& c) {
  return std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b());
}

}  // namespace

TEST_F(ObjectsRender, GroundOutlandAndSkyByDay) {
  objtest::writeImage("_kvo_texu/asphalt.jpg", 16, 16, 100, 100, 110);
  objtest::writeImage("_kvo_texu/outland1.bmp", 16, 16, 40, 160, 40);
  Kvo1MakeClass m;
  m.hdr_sx = 200;
  m.hdr_sy = 100;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  bool done = false;
  root->addChild(m.KVOmakeGr001(&done));
  ASSERT_TRUE(done);
  root->addChild(m.KVOmakeGr003(&done));
  ASSERT_TRUE(done);
  root->addChild(m.KVOmakeGr004(&done));

  // From 600 m above the centre: 161 m of y and 322 m of x to each side.
  osg::ref_ptr<osg::Image> top =
      render(root.get(), osg::Vec3d(0, 0, 600), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
  if (!top) KVO_NO_GL("no graphics context");
  const osg::Vec4ub centre = kvotest::Offscreen::pixel(*top, kW / 2, kH / 2);
  EXPECT_TRUE(near(centre, 100, 100, 110)) << show(centre);
  const osg::Vec4ub east = kvotest::Offscreen::pixel(*top, kW / 2 + 130, kH / 2);  // x ~ 280
  EXPECT_TRUE(near(east, 40, 160, 40)) << show(east);
  const osg::Vec4ub north = kvotest::Offscreen::pixel(*top, kW / 2, kH / 2 + 70);  // y ~ 150
  EXPECT_TRUE(near(north, 40, 160, 40)) << show(north);

  // From street level looking north: asphalt below, sky above.
  osg::ref_ptr<osg::Image> street =
      render(root.get(), osg::Vec3d(0, -90, 2), osg::Vec3d(0, 0, 2), osg::Vec3d(0, 0, 1));
  const osg::Vec4ub below = kvotest::Offscreen::pixel(*street, kW / 2, 5);
  EXPECT_TRUE(near(below, 100, 100, 110)) << show(below);
  const osg::Vec4ub above = kvotest::Offscreen::pixel(*street, kW / 2, kH - 5);
  EXPECT_TRUE(near(above, 185, 210, 249)) << show(above);
}

TEST_F(ObjectsRender, LampStandByDay) {
  Kvo1MakeClass m;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(m.KVOgeoFonarStand(0, 0, 0));
  root->addChild(m.KVOgeoFonarLight(0, 0, 0));
  // 10 m in front of a point 1 m right of the mast at 6 m height: the mast
  // a few pixels wide left of the middle, the glass to the right, above.
  const double dist = 10, scale = kH / 2 / (dist * std::tan(15 * M_PI / 180));  // px per m
  osg::ref_ptr<osg::Image> img =
      render(root.get(), osg::Vec3d(1, -dist, 6), osg::Vec3d(1, 0, 6), osg::Vec3d(0, 0, 1));
  if (!img) KVO_NO_GL("no graphics context");
  auto px = [&](double x) { return kW / 2 + static_cast<int>(std::lround((x - 1) * scale)); };
  auto py = [&](double z) { return kH / 2 + static_cast<int>(std::lround((z - 6) * scale)); };
  const osg::Vec4ub mast = kvotest::Offscreen::pixel(*img, px(0), py(5));
  EXPECT_TRUE(mast.r() >= 40 && mast.r() <= 95 && mast.r() == mast.g() && mast.g() == mast.b())
      << show(mast);
  const osg::Vec4ub beside = kvotest::Offscreen::pixel(*img, px(-1), py(5));
  EXPECT_TRUE(near(beside, 0, 0, 255)) << show(beside);  // the clear colour
  // The glass under the head, about 1.95 m out and 7.65 m up.
  const int gx = px(1.95), gy = py(7.65);
  bool glass = false;
  for (int dy = -4; dy <= 4 && !glass; ++dy)
    for (int dx = -8; dx <= 8 && !glass; ++dx)
      glass = near(kvotest::Offscreen::pixel(*img, gx + dx, gy + dy), 242, 198, 104, 6);
  EXPECT_TRUE(glass) << gx << "," << gy;
}
