// The navigator drawn over the demo town by day and by night: the map
// camera renders the street map into its texture, the window shows it
// with the route and the car's arrow.
#include <gtest/gtest.h>

#include <osgDB/WriteFile>

#include <cstdlib>
#include <functional>
#include <string>

#include <vorncar/GlobalCarSimState.h>

#include "nav_fixture.h"
#include "navigator/SchemeNavigator.h"
#include "offscreen.h"

using namespace navtest;

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Colours {
  const char* scheme;
  bool night;
  osg::Vec3 background, road, route, arrow;
};

osg::Vec3 rgb(int r, int g, int b) { return osg::Vec3(r, g, b); }

class NavigatorGL : public NavFixture {};

TEST_F(NavigatorGL, MapShowsBackgroundRoadsRouteAndArrow) {
  kvotest::Offscreen* screen = kvotest::Offscreen::get(kWidth, kHeight);
  if (!screen) KVO_NO_GL("no graphics context");
  Network town;
  buildDemoTown(town);
  // The demo's start: eastbound on the avenue west of the middle crossing.
  model->setPosition(osg::Vec3f(-150, -5, 0));
  kvotest::writeText(dir / "navsize.txt", "300");
  GlobalCarSimState::instance()->setRouteNum(1);

  const Colours schemes[] = {
      {"day", false, rgb(250, 235, 195), rgb(245, 192, 92), rgb(0, 255, 255), rgb(0, 0, 255)},
      {"night", true, rgb(0, 0, 0), rgb(12, 109, 255), rgb(255, 0, 0), rgb(0, 255, 0)},
  };
  for (const Colours& c : schemes) {
    SCOPED_TRACE(c.scheme);
    osg::ref_ptr<SchemeNavigator> nav =
        new SchemeNavigator(700, 500, 1, 0, c.night, shell.get(), nullptr, town.setup(folder(), kWidth, kHeight));
    nav->updateVisibility();
    // The offscreen picture is read before post-render stages draw: the
    // window layer draws inside the main camera's stage instead.
    nav->getWindowLayer()->setRenderOrder(osg::Camera::NESTED_RENDER);
    // Zoomed on the car: 200 units high, 1.5 pixels a unit.
    nav->setFreeCentre(-150, -5, 0);
    nav->setRouteViewHeight(200);
    nav->inputModeActive = true;  // no jump: the centre stays where it was put
    osg::ref_ptr<osg::Image> img = screen->render(nav.get());
    if (const char* shots = std::getenv("KVO_TEST_SHOTS"))
      osgDB::writeImageFile(*img, std::string(shots) + "/navigator-" + c.scheme + ".png");

    // Scene point to window pixel.
    const double scale = nav->innerHeight / nav->routeViewHeight;
    auto toPixel = [&](double x, double y) {
      return osg::Vec2i(int(std::lround(nav->windowCentreX + (x + 150) * scale)),
                        int(std::lround(nav->windowCentreY + (y + 5) * scale)));
    };
    // Whether a pixel within r of the scene point has the colour.
    auto near = [&](double x, double y, const osg::Vec3& want, int r) {
      const osg::Vec2i p = toPixel(x, y);
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          const osg::Vec4ub got = kvotest::Offscreen::pixel(*img, p.x() + dx, p.y() + dy);
          if (std::abs(got.r() - want.x()) <= 12 && std::abs(got.g() - want.y()) <= 12 &&
              std::abs(got.b() - want.z()) <= 12)
            return true;
        }
      return false;
    };
    EXPECT_TRUE(near(-220, 60, c.background, 0)) << "background inside a block";
    EXPECT_TRUE(near(-300, 60, c.road, 1)) << "the cross street north of the avenue";
    EXPECT_TRUE(near(-250, 0, c.route, 2)) << "the route along the avenue";
    EXPECT_FALSE(near(-300, 60, c.route, 3)) << "no route on the cross street";
    EXPECT_TRUE(near(-160, -5, c.arrow, 1)) << "the car's arrow";
    // The frame around the map area.
    const osg::Vec4ub frame = kvotest::Offscreen::pixel(*img, kWidth - 5, int(nav->windowCentreY));
    EXPECT_NEAR(25, frame.r(), 3);
    EXPECT_NEAR(25, frame.g(), 3);
  }
}

}  // namespace
