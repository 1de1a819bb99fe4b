// The instrument panel as its camera shows it, with the demo's panel model:
// the dials lie under the needles' pivots, and each needle turns on the
// screen as a gauge's does, clockwise with the speed and the engine speed,
// from the start of its scale to its end.
#include <gtest/gtest.h>

#include <osg/Matrixd>
#include <osgDB/WriteFile>

#include <cmath>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include "demo_install.h"
#include "offscreen.h"
#include "sim_test_util.h"
#include "views/RoleViews.h"

namespace {

constexpr int kW = 800, kH = 600;

class PanelGL : public simtest::WorkFolder {};

struct Needle {
  osg::Vec2d pivot;  // on the screen, pixels
  double angle = 0;  // clockwise from up, radians
  int pixels = 0;
};

// Where a point of the panel lands on the picture.
osg::Vec2d onScreen(osg::Camera& camera, const osg::Vec3d& p) {
  const osg::Matrixd vpw = camera.getViewMatrix() * camera.getProjectionMatrix() *
                           osg::Matrixd::translate(1, 1, 1) * osg::Matrixd::scale(kW / 2.0, kH / 2.0, 0.5);
  const osg::Vec3d s = p * vpw;
  return osg::Vec2d(s.x(), s.y());
}

// The needle is what differs from the picture without it: its pixels'
// mean direction from the pivot.
Needle seen(const osg::Image& with, const osg::Image& without, const osg::Vec2d& pivot) {
  Needle n;
  n.pivot = pivot;
  osg::Vec2d sum;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const osg::Vec4ub a = kvotest::Offscreen::pixel(with, x, y), b = kvotest::Offscreen::pixel(without, x, y);
      const int d = std::abs(a.r() - b.r()) + std::abs(a.g() - b.g()) + std::abs(a.b() - b.b());
      if (d < 60) continue;
      const osg::Vec2d r = osg::Vec2d(x + 0.5, y + 0.5) - pivot;
      if (r.length() < 4) continue;  // under the cap
      sum += r / r.length();
      ++n.pixels;
    }
  n.angle = std::atan2(sum.x(), sum.y());
  return n;
}

TEST_F(PanelGL, TheDialsLieUnderThePivotsAndTheNeedlesTurnOverThem) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  const std::string model = "vornData/vornCarData/panel_01.ive";
  ASSERT_TRUE(kvo::makeDirs(root() + "/vornData/vornCarData"));
  ASSERT_TRUE(kvo::copyFile(demo + "/" + model, root() + "/" + model));

  kvotest::Offscreen* off = kvotest::Offscreen::get(kW, kH);
  if (!off) KVO_NO_GL("no graphics context");
  PanelView p = createPanelView(StartState());
  ASSERT_TRUE(p.view->getSceneData());
  osg::Camera& camera = *off->camera();
  // As the panel's trackball stands at home.
  camera.setViewMatrixAsLookAt(osg::Vec3d(-0.5, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
  camera.setProjectionMatrixAsPerspective(30, double(kW) / kH, 0.01, 10);
  osg::Node* scene = p.view->getSceneData();

  const osg::Vec2d speedPivot = onScreen(camera, osg::Vec3d(0, 0, -0.032));
  const osg::Vec2d rpmPivot = onScreen(camera, osg::Vec3d(0.007, 0.069, -0.029));
  // The tachometer stands left of the speedometer, as the needles do.
  EXPECT_LT(rpmPivot.x(), speedPivot.x() - 50);

  p.speedNeedle->setNodeMask(0);
  p.rpmNeedle->setNodeMask(0);
  osg::ref_ptr<osg::Image> bare = off->render(scene);
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) osgDB::writeImageFile(*bare, std::string(dir) + "/panel-bare.png");
  // A dial face round each pivot, not the clear colour.
  for (const osg::Vec2d& c : {speedPivot, rpmPivot})
    for (const osg::Vec2d& d : {osg::Vec2d(0, -25), osg::Vec2d(20, 0), osg::Vec2d(-20, 0)}) {
      const osg::Vec4ub px = kvotest::Offscreen::pixel(*bare, int(c.x() + d.x()), int(c.y() + d.y()));
      EXPECT_LT(px.b(), 120) << "no dial at " << c.x() + d.x() << ", " << c.y() + d.y();
    }

  struct Case {
    double speed, rpm, speedAngle, rpmAngle;  // angles: clockwise from up, degrees
  };
  const Case cases[] = {{0, 0, -74.6, -61.9}, {110, 5000, 0, 0}, {220, 3000, 74.6, -24.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " km/h, " + std::to_string(c.rpm) + " rpm");
    ControlPanelHandler::setNeedles(*p.speedNeedle, *p.rpmNeedle, c.speed, c.rpm);
    p.speedNeedle->setNodeMask(~0u);
    osg::ref_ptr<osg::Image> speed = off->render(scene);
    p.speedNeedle->setNodeMask(0);
    p.rpmNeedle->setNodeMask(~0u);
    osg::ref_ptr<osg::Image> rpm = off->render(scene);
    p.rpmNeedle->setNodeMask(0);
    if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
      osgDB::writeImageFile(*speed, std::string(dir) + "/panel-" + std::to_string(int(c.speed)) + ".png");
    const Needle s = seen(*speed, *bare, speedPivot), r = seen(*rpm, *bare, rpmPivot);
    EXPECT_GT(s.pixels, 40);
    EXPECT_GT(r.pixels, 20);
    EXPECT_NEAR(osg::RadiansToDegrees(s.angle), c.speedAngle, 4.0);
    EXPECT_NEAR(osg::RadiansToDegrees(r.angle), c.rpmAngle, 4.0);
  }
}

}  // namespace
