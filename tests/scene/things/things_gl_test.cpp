// A kiosk and a poster stand rendered from the street: the kiosk's front
// and side textures and the poster's picture face outwards and show.
#include <gtest/gtest.h>

#include <osg/Image>

#include <string>

#include "offscreen.h"
#include "test_util.h"
#include "things_fixture.h"

namespace {

constexpr int kW = 200, kH = 100;

std::string show(const osg::Vec4ub& c) {
  return std::to_string(c.r()) + " " + std::to_string(c.g()) + " " + std::to_string(c.b());
}
bool near(const osg::Vec4ub& c, int r, int g, int b) {
  return std::abs(c.r() - r) < 40 && std::abs(c.g() - g) < 40 && std::abs(c.b() - b) < 40;
}

}  // namespace

TEST_F(ThingsTest, KioskWallsAndPosterPictureFaceTheStreet) {
  // A 10 x 6 x 10 box: the kiosk at x = -20 along x, the stand at x = 20.
  writeModel(nobFolder(1) + "00001.ive", "kiosk");
  writeModel(nobFolder(2) + "00001.ive", "stand");
  const std::string kiosks = "drive_d/dat_qvkvo/kvo_dat06/", posters = "drive_d/dat_qvkvo/kvo_dat07/";
  writeImage(kiosks + "6f000001.dnz", 8, 8, 220, 20, 20);
  writeImage(kiosks + "6s000001.dnz", 8, 8, 20, 20, 220);
  writeImage(kiosks + "6b000001.dnz", 8, 8, 20, 220, 20);
  writeImage(posters + "70000001.dnz", 8, 8, 230, 210, 20);
  scenegen::SceneObject kiosk, stand;
  kiosk.folder = 1;
  kiosk.model = 1;
  kiosk.x = -20;
  stand.folder = 2;
  stand.model = 1;
  stand.x = 20;
  bool done = false;
  osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({kiosk, stand}), &done);
  ASSERT_TRUE(done);

  kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
  if (!view) KVO_NO_GL("no graphics context");
  // Ten pixels per metre over -10..10 by 0..10 around each, from -y.
  auto look = [&](double x, double fromY) {
    view->camera()->setProjectionMatrixAsOrtho(-10, 10, -5, 5, 1, 1000);
    view->camera()->setViewMatrixAsLookAt({x, fromY, 5}, {x, 0, 5}, {0, 0, 1});
    return view->render(root.get());
  };
  osg::ref_ptr<osg::Image> front = look(-20, -100);
  ASSERT_TRUE(front);
  EXPECT_TRUE(near(kvotest::Offscreen::pixel(*front, 100, 50), 220, 20, 20))
      << show(kvotest::Offscreen::pixel(*front, 100, 50));
  osg::ref_ptr<osg::Image> back = look(-20, 100);
  EXPECT_TRUE(near(kvotest::Offscreen::pixel(*back, 100, 50), 20, 220, 20))
      << show(kvotest::Offscreen::pixel(*back, 100, 50));
  // The picture: 2 m wide from 0.6 to 2.35 m high; the plinth below it.
  osg::ref_ptr<osg::Image> poster = look(20, -100);
  EXPECT_TRUE(near(kvotest::Offscreen::pixel(*poster, 100, 15), 230, 210, 20))
      << show(kvotest::Offscreen::pixel(*poster, 100, 15));
  osg::ref_ptr<osg::Image> other = look(20, 100);
  EXPECT_TRUE(near(kvotest::Offscreen::pixel(*other, 100, 15), 230, 210, 20))
      << show(kvotest::Offscreen::pixel(*other, 100, 15));
}
