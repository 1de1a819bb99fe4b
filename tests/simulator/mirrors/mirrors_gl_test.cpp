// The demo town's cabin view under a window: the interior mirror's camera
// draws the street behind the car into the mirror's texture, and the
// mirror in the cabin shows that picture.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <vorncar/VornCarManager.h>

#include <cluster/CompositeClusterViewer.h>
#include "demo_install.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kMirrorWidth = 400, kMirrorHeight = 300;

struct Rgb {
  int r, g, b;
};
int distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

Rgb pixel(const osg::Image& image, int x, int y) {
  const unsigned char* p = image.data(x, y);
  return {p[0], p[1], p[2]};
}

using MirrorsGL = DemoTownGL;

TEST_F(MirrorsGL, TheInteriorMirrorShowsTheStreetBehind) {
  MasterWindow town(kMirrorWidth, kMirrorHeight, grab.get());
  if (!town.window.viewer) KVO_NO_GL("no graphics context");
  // As the program's start-up leaves them; its parameters ask for mirrors.
  ASSERT_TRUE(town.world.parm.drvOpt1);
  town.wholeTown();
  town.start();
  ASSERT_FALSE(town.world.backdropShown());
  // No computer traffic: nothing passes behind between the mirror's picture
  // and the screen's.
  VornCarManager::instance()->setNumberOfCars(0);
  ASSERT_TRUE(town.world.w.userCar.valid());
  VornCarShell* shell = town.world.w.userCar->getShell();
  VornCarState* state = shell->getCarModel()->getCarState();
  // A single process in cluster mode 0: the car's three mirrors.
  ASSERT_EQ(3, state->getNumberOfCameras());
  osg::Camera* centre = state->getBackViewCamera(0);
  ASSERT_EQ(512, centre->getViewport()->width());

  // Read the interior mirror's picture back as it is drawn.
  osg::ref_ptr<osg::Image> picture = new osg::Image;
  picture->allocateImage(512, static_cast<int>(centre->getViewport()->height()), 1, GL_RGB, GL_UNSIGNED_BYTE);
  centre->attach(osg::Camera::COLOR_BUFFER, picture.get());
  centre->dirtyAttachmentMap();

  town.window.view->getEventQueue()->keyPress('2');
  town.window.view->getEventQueue()->keyRelease('2');
  for (int i = 0; i < 4; ++i) runFrame(*town.window.viewer);
  auto* drive = dynamic_cast<KVO_dr_MAN*>(town.world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  ASSERT_EQ(Cabin, drive->getViewMode());
  std::lock_guard<std::mutex> lock(grab->mutex);
  keepShot(*grab->image, "mirror-cabin");
  keepShot(*picture, "mirror-picture");

  // The picture is the scene, not the camera's clear colour: sky above
  // the street, lighter than the road below it.
  const Rgb cleared{25, 25, 76};
  int clearedPixels = 0, all = 0;
  for (int y = 0; y < picture->t(); y += 4)
    for (int x = 0; x < picture->s(); x += 4, ++all)
      if (distance(pixel(*picture, x, y), cleared) < 12) ++clearedPixels;
  EXPECT_LT(clearedPixels, all / 10);
  auto meanRow = [&](int y) {
    int sum = 0;
    for (int x = 0; x < picture->s(); ++x) {
      const Rgb c = pixel(*picture, x, y);
      sum += c.r + c.g + c.b;
    }
    return sum / picture->s();
  };
  const int top = meanRow(picture->t() - 2), bottom = meanRow(1);
  EXPECT_GT(top, bottom + 30) << "top " << top << " bottom " << bottom;

  // The mirror on the screen shows the picture. A single point, the
  // mirror's middle, often falls on the edge of the car parked behind, and
  // where that edge falls depends on the clock; so a grid of points over the
  // middle half of the mirror is compared, and three quarters must match.
  osg::MatrixTransform* mirror = dynamic_cast<osg::MatrixTransform*>(shell->getMirrorsSwitch()->getChild(0));
  ASSERT_NE(nullptr, mirror);
  ASSERT_TRUE(shell->getMirrorsSwitch()->getValue(0));
  // The glass: the textured quad in the mirror's own frame.
  osg::Geode* geode = mirror->getNumChildren() ? mirror->getChild(0)->asGeode() : nullptr;
  ASSERT_NE(nullptr, geode);
  osg::Drawable* glass = nullptr;
  for (unsigned i = 0; i < geode->getNumDrawables() && !glass; ++i) {
    const osg::StateSet* ss = geode->getDrawable(i)->getStateSet();
    if (ss && ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE)) glass = geode->getDrawable(i);
  }
  ASSERT_NE(nullptr, glass);
  osg::ComputeBoundsVisitor bounds;
  glass->accept(bounds);
  const osg::BoundingBox quad = bounds.getBoundingBox();
  ASSERT_TRUE(quad.valid());
  ASSERT_GT(quad.xMax() - quad.xMin(), 0);
  ASSERT_GT(quad.yMax() - quad.yMin(), 0);

  const osg::Matrixd toWorld = osg::computeLocalToWorld(mirror->getParentalNodePaths()[0]);
  const osg::Camera* cam = town.window.view->getCamera();
  const osg::Matrixd toScreen =
      toWorld * cam->getViewMatrix() * cam->getProjectionMatrix() * cam->getViewport()->computeWindowMatrix();
  const double z = quad.center().z();
  auto screenOf = [&](double x, double y) { return osg::Vec3d(x, y, z) * toScreen; };
  // Back from the window: where the ray through a window point meets the
  // quad's plane.
  const osg::Matrixd fromScreen = osg::Matrixd::inverse(toScreen);
  auto onGlass = [&](double wx, double wy) {
    const osg::Vec3d nearer = osg::Vec3d(wx, wy, 0) * fromScreen, farther = osg::Vec3d(wx, wy, 1) * fromScreen;
    return nearer + (farther - nearer) * ((z - nearer.z()) / (farther.z() - nearer.z()));
  };
  // The mirror shows the picture flipped left to right: the quad's texture
  // coordinates (createMirrorQuad) run s from 1 at its -x edge to 0 at its
  // +x edge, and t from 0 at its -y edge to 1 at its +y edge. Written out
  // here, not read from the quad, so that a mirror without the flip fails.
  auto texelOf = [&](double x, double y) {
    const double s = (quad.xMax() - x) / (quad.xMax() - quad.xMin());
    const double t = (y - quad.yMin()) / (quad.yMax() - quad.yMin());
    return osg::Vec2d(s * picture->s(), t * picture->t());
  };
  // The texels three screen pixels cover, across and up the mirror.
  const double cx = quad.center().x(), cy = quad.center().y();
  const double across = (screenOf(quad.xMax(), cy) - screenOf(quad.xMin(), cy)).length();
  const double up = (screenOf(cx, quad.yMax()) - screenOf(cx, quad.yMin())).length();
  ASSERT_GT(across, 3) << "the mirror is " << across << " pixels wide on the screen";
  ASSERT_GT(up, 3) << "the mirror is " << up << " pixels high on the screen";
  const int halfS = std::max(1, static_cast<int>(1.5 * picture->s() / across));
  const int halfT = std::max(1, static_cast<int>(1.5 * picture->t() / up));

  auto mean = [](const osg::Image& image, int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, image.s() - 1), x1 = std::clamp(x1, 0, image.s() - 1);
    y0 = std::clamp(y0, 0, image.t() - 1), y1 = std::clamp(y1, 0, image.t() - 1);
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x, ++n) {
        const Rgb c = pixel(image, x, y);
        r += c.r, g += c.g, b += c.b;
      }
    return Rgb{r / n, g / n, b / n};
  };

  auto text = [](const Rgb& c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); };

  constexpr int kColumns = 5, kRows = 3, kPoints = kColumns * kRows, kWanted = (3 * kPoints + 3) / 4;
  const double halfW = (quad.xMax() - quad.xMin()) / 2, halfH = (quad.yMax() - quad.yMin()) / 2;
  int matching = 0;
  std::string points;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      // The middle half of the mirror: from a quarter to three quarters.
      const double x = cx + halfW * (-0.5 + static_cast<double>(i) / (kColumns - 1));
      const double y = cy + halfH * (-0.5 + static_cast<double>(j) / (kRows - 1));
      const osg::Vec3d onScreen = screenOf(x, y);
      const int sx = static_cast<int>(onScreen.x()), sy = static_cast<int>(onScreen.y());
      ASSERT_TRUE(sx >= 0 && sx < kMirrorWidth && sy >= 0 && sy < kMirrorHeight) << onScreen.x() << " " << onScreen.y();
      // The texel under the middle of the screen's pixel there.
      const osg::Vec3d seen = onGlass(sx + 0.5, sy + 0.5);
      const osg::Vec2d texel = texelOf(seen.x(), seen.y());
      const int tx = static_cast<int>(texel.x()), ty = static_cast<int>(texel.y());
      // The picture's texels under three screen pixels, against the
      // screen's pixels round the point (the mirror shows the picture
      // scaled down).
      const Rgb inPicture = mean(*picture, tx - halfS, ty - halfT, tx + halfS, ty + halfT);
      const Rgb shown = mean(*grab->image, sx - 1, sy - 1, sx + 1, sy + 1);
      // A dark blue car parked behind can itself come near the clear
      // colour: then only the match with the picture says anything.
      const int apart = distance(inPicture, shown);
      const bool matches = apart < 80 && (distance(inPicture, cleared) <= 40 || distance(shown, cleared) > 20);
      if (matches) ++matching;
      points += "\n  (" + std::to_string(i) + "," + std::to_string(j) + ") screen " + std::to_string(sx) + " " +
                std::to_string(sy) + ": " + text(shown) + ", picture " + std::to_string(tx) + " " + std::to_string(ty) +
                ": " + text(inPicture) + " (" + std::to_string(apart) + ")" + (matches ? "" : "  differs");
    }
  EXPECT_GE(matching, kWanted) << matching << " of " << kPoints << " points match, " << kWanted
                               << " wanted; texels averaged +-" << halfS << " x +-" << halfT << points;
  town.cluster.endRun();
  town.cluster.close();
}

}  // namespace
