// The demo town in rain as the driver sees it: drops on the windscreen in
// the cabin view, gone when the rain stops.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Image>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <cstdlib>
#include <mutex>
#include <string>

#include "CompositeClusterViewer.h"
#include "RoleViews.h"
#include "StartupActions.h"
#include "demo_install.h"
#include "world_fixture.h"
#include <kvo01man/KVO_dr_MAN.h>

using namespace worldtest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

class RainGL : public DemoTownGL {
 protected:
  osg::ref_ptr<osg::Image> frames(CompositeClusterViewer& viewer, int n, const char* name) {
    DemoTownGL::frames(viewer, n);
    return shot(name);
  }
};

// Pixels of the sky (the top of the picture, where no traffic moves) that
// are light and bluish where the other picture is darker: drops.
int dropPixels(const osg::Image& wet, const osg::Image& dry) {
  int n = 0;
  for (int y = kHeight * 3 / 5; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* a = wet.data(x, y);
      const unsigned char* b = dry.data(x, y);
      const int lighter = (a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2]);
      if (lighter > 60 && a[2] >= a[0] && a[2] > 150) ++n;
    }
  return n;
}

TEST_F(RainGL, TheCabinViewInRainShowsDrops) {
  VornCluster cluster;
  World world(cluster);
  WorldWindow window(world, kWidth, kHeight, grab.get());
  if (!window.viewer) KVO_NO_GL("no graphics context");
  osg::ref_ptr<CompositeClusterViewer> viewer = window.viewer;
  osg::ref_ptr<osgViewer::View> view = window.view;
  world.w.is_master = true;
  world.sceneParm.KVOflagParm();
  world.parm.KVO2flagParm();
  // No mirrors: the traffic behind would move in the top of the picture.
  world.parm.drvOpt1 = false;
  world.parm.rain = 1;  // what the instructor's rain file gives
  setupMainViewManipulators(world.w, *view);

  sendStartupActions(world.w);
  for (int i = 0; i < 60 && world.backdropShown(); ++i) runFrame(*viewer);
  ASSERT_FALSE(world.backdropShown());
  ASSERT_TRUE(world.w.rainHandler.valid());
  RainHandler* rain = world.w.rainHandler.get();
  EXPECT_TRUE(rain->isRainOn());

  view->getEventQueue()->keyPress('2');
  view->getEventQueue()->keyRelease('2');
  osg::ref_ptr<osg::Image> wet = frames(*viewer, 3, "rain-cabin");
  auto* drive = dynamic_cast<KVO_dr_MAN*>(world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  ASSERT_EQ(Cabin, drive->getViewMode());

  rain->detachRainFromCar();
  osg::ref_ptr<osg::Image> dry = frames(*viewer, 3, "dry-cabin");
  const int drops = dropPixels(*wet, *dry);
  EXPECT_GT(drops, 300) << "drop pixels";
  // and little of the kind the other way round: only the clouds, which
  // drift between the two shots (further on a slow machine)
  EXPECT_LT(dropPixels(*dry, *wet), drops / 4);
  cluster.endRun();
  cluster.close();
}

}  // namespace
