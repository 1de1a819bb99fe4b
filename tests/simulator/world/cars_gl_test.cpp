// The demo town with its cars as the driving camera shows it: the run
// built by the start-up actions in a window, then the cabin, chase and top
// views of the user car, and the help page on F1.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Image>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <cluster/CompositeClusterViewer.h>
#include "demo_install.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

struct Rgb {
  int r, g, b;
};

class CarsGL : public DemoTownGL {
 protected:
  Rgb at(int x, int y) {
    std::lock_guard<std::mutex> lock(grab->mutex);
    const unsigned char* p = grab->image->data(x, y);
    return {p[0], p[1], p[2]};
  }
};

// The demo's car 0 is white, as the set-up program's car list says.
bool isPaint(const Rgb& c) {
  return c.r > 170 && c.g > 170 && c.b > 160 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 30;
}

TEST_F(CarsGL, TheDrivingCameraShowsTheCarInTheTown) {
  MasterWindow town(kWidth, kHeight, grab.get());
  if (!town.window.viewer) KVO_NO_GL("no graphics context");
  // As the program's start-up leaves them: the whole town is built.
  town.wholeTown();
  // An edition's additional view, as its start-up leaves it.
  FollowView follow{new KVO_fl_MAN, new osg::Group};
  town.world.w.followViews.push_back(follow);
  town.start();
  ASSERT_FALSE(town.world.backdropShown());
  ASSERT_TRUE(town.world.w.userCar.valid());
  auto* drive = dynamic_cast<KVO_dr_MAN*>(town.world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  EXPECT_EQ(town.world.w.userCar->getShell(), drive->getCar());
  // The additional view follows the car and shows its body.
  EXPECT_NE(follow.manipulator->getInverseMatrix(), osg::Matrixd::identity());
  ASSERT_EQ(follow.root->getNumChildren(), 1u);
  EXPECT_EQ(follow.root->getChild(0), town.world.w.userCar->getShell()->getOutsideNodeClone());

  // The free view the run starts in shows the car beside the eye.
  frames(*town.window.viewer, 3);
  shot("start");

  town.window.view->getEventQueue()->keyPress('2');
  town.window.view->getEventQueue()->keyRelease('2');
  frames(*town.window.viewer, 3);
  ASSERT_EQ(Cabin, drive->getViewMode());
  shot("cabin");
  // The grey dashboard across the bottom with the steering wheel's dark
  // rim on it, the street and houses above them.
  const Rgb dash = at(kWidth / 2, 8), ahead = at(kWidth / 2, kHeight * 3 / 4);
  EXPECT_LT(std::abs(dash.r - dash.g) + std::abs(dash.g - dash.b), 20) << dash.r << " " << dash.g << " " << dash.b;
  EXPECT_LT(dash.r, 120);
  EXPECT_GT(dash.r, 40);
  bool rimSeen = false;
  for (int y = 0; y < kHeight / 3 && !rimSeen; y += 2) {
    const Rgb c = at(kWidth / 2, y);
    rimSeen = c.r + c.g + c.b < 60;
  }
  EXPECT_TRUE(rimSeen);
  EXPECT_GT(ahead.r + ahead.g + ahead.b, 150) << ahead.r << " " << ahead.g << " " << ahead.b;

  drive->setViewMode(Chase);
  frames(*town.window.viewer, 3);
  shot("chase");
  // The car's body below the middle of the picture.
  bool bodySeen = false;
  for (int y = 0; y < kHeight / 2 && !bodySeen; y += 4) bodySeen = isPaint(at(kWidth / 2, y));
  EXPECT_TRUE(bodySeen);

  drive->setViewMode(Top);
  frames(*town.window.viewer, 3);
  shot("top");
  const Rgb centre = at(kWidth / 2, kHeight / 2), aside = at(kWidth / 2 + kWidth / 4, kHeight / 2);
  EXPECT_TRUE(isPaint(centre)) << centre.r << " " << centre.g << " " << centre.b;
  EXPECT_FALSE(isPaint(aside)) << aside.r << " " << aside.g << " " << aside.b;

  town.window.view->getEventQueue()->keyPress(osgGA::GUIEventAdapter::KEY_F1);
  town.window.view->getEventQueue()->keyRelease(osgGA::GUIEventAdapter::KEY_F1);
  frames(*town.window.viewer, 3);
  shot("help");
  // The page's dark backdrop over the car where no help line runs: the
  // car's paint, bright before, shows through only faintly.
  const Rgb page = at(kWidth / 2, kHeight / 2);
  EXPECT_LT(page.r, 90) << page.r << " " << page.g << " " << page.b;
  EXPECT_LT(page.g, 90);
  EXPECT_LT(page.b, 90);
  EXPECT_LT(page.r + page.g + page.b, (centre.r + centre.g + centre.b) / 2);
  town.cluster.endRun();
  town.cluster.close();
}

}  // namespace
