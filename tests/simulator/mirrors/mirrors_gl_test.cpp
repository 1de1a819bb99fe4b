// The demo town's cabin view under a window: the interior mirror's camera
// draws the street behind the car into the mirror's texture, and the
// mirror in the cabin shows that picture.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/ComputeBoundsVisitor>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <vorncar/VornCarManager.h>

#include "CompositeClusterViewer.h"
#include "RoleViews.h"
#include "StartupActions.h"
#include "demo_install.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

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
  MasterWindow town(kWidth, kHeight, grab.get());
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

  // The mirror's middle on the screen shows the picture's middle.
  osg::MatrixTransform* mirror = dynamic_cast<osg::MatrixTransform*>(shell->getMirrorsSwitch()->getChild(0));
  ASSERT_NE(nullptr, mirror);
  ASSERT_TRUE(shell->getMirrorsSwitch()->getValue(0));
  const osg::Matrixd toWorld = osg::computeLocalToWorld(mirror->getParentalNodePaths()[0]);
  const osg::Camera* cam = town.window.view->getCamera();
  const osg::Vec3d onScreen = osg::Vec3d(0, 0, 0) * toWorld * cam->getViewMatrix() * cam->getProjectionMatrix() *
                              cam->getViewport()->computeWindowMatrix();
  const int sx = static_cast<int>(onScreen.x()), sy = static_cast<int>(onScreen.y());
  ASSERT_TRUE(sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) << onScreen.x() << " " << onScreen.y();
  int r = 0, g = 0, b = 0, n = 0;
  for (int y = picture->t() / 2 - 2; y <= picture->t() / 2 + 2; ++y)
    for (int x = picture->s() / 2 - 8; x <= picture->s() / 2 + 8; ++x, ++n) {
      const Rgb c = pixel(*picture, x, y);
      r += c.r, g += c.g, b += c.b;
    }
  // The screen's pixels round the mirror's middle, against the picture's
  // texels there (the mirror shows the picture scaled down).
  int sr = 0, sg = 0, sb = 0, sn = 0;
  for (int y = sy - 1; y <= sy + 1; ++y)
    for (int x = sx - 1; x <= sx + 1; ++x, ++sn) {
      const Rgb c = pixel(*grab->image, std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
      sr += c.r, sg += c.g, sb += c.b;
    }
  const Rgb middle{r / n, g / n, b / n}, shown{sr / sn, sg / sn, sb / sn};
  EXPECT_LT(distance(middle, shown), 80) << "picture " << middle.r << " " << middle.g << " " << middle.b
                                         << ", screen " << shown.r << " " << shown.g << " " << shown.b;
  // A dark blue car parked behind can itself come near the clear colour:
  // then only the match with the picture says anything.
  if (distance(middle, cleared) > 40) {
    EXPECT_GT(distance(shown, cleared), 20) << "screen " << shown.r << " " << shown.g << " " << shown.b;
  }
  town.cluster.endRun();
  town.cluster.close();
}

}  // namespace
