// The wet windscreen as the trainee sees it: the demo town built by the
// start-up actions in a window, the cabin view of the user car, and the
// glasses switch that the rain would set turned on here by hand.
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

class GlassGL : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    simtest::WorkFolder::SetUp();
    ASSERT_TRUE(kvotest::copyDemoInstallation(root()));
    ::setenv("KVO_NO_AUDIO", "1", 1);
    Kvo2ParmClass().KVO2setSceneType(1);
  }
  void frames(CompositeClusterViewer& viewer, int n) {
    for (int i = 0; i < n; ++i) viewer.frame();
  }
  osg::ref_ptr<osg::Image> shot(const char* name) {
    std::lock_guard<std::mutex> lock(grab->mutex);
    osg::ref_ptr<osg::Image> copy = new osg::Image(*grab->image, osg::CopyOp::DEEP_COPY_ALL);
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) osgDB::writeImageFile(*copy, std::string(dir) + "/" + name + ".png");
    return copy;
  }

  osg::ref_ptr<LastFrame> grab = new LastFrame;
};

// Pixels of the upper two thirds (above the dashboard) whose colour moved
// by more than a faint noise, and how many of them moved towards the
// glass's blue-white.
struct Change {
  int changed = 0, towardsGlass = 0, total = 0;
};
Change compare(const osg::Image& dry, const osg::Image& wet) {
  Change c;
  for (int y = kHeight / 3; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* a = dry.data(x, y);
      const unsigned char* b = wet.data(x, y);
      ++c.total;
      const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
      if (d <= 6) continue;
      ++c.changed;
      // The water's colour is (197, 196, 255): blue rises or stays highest.
      if (b[2] >= a[2] || b[2] >= 200) ++c.towardsGlass;
    }
  return c;
}

TEST_F(GlassGL, TheCabinViewInRainShowsWetGlassThatTheWipersClear) {
  VornCluster cluster;
  World world(cluster);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  osg::ArgumentParser args(&argc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(args, &cluster);
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->setUpViewInWindow(0, 0, kWidth, kHeight, 0);
  view->getCamera()->setFinalDrawCallback(grab.get());
  view->setSceneData(world.sceneRoot.get());
  viewer->addClusterView(view.get());
  viewer->setClusterHandler(world.handler.get());
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer->realize();
  if (!viewer->isRealized()) KVO_NO_GL("no graphics context");
  world.w.is_master = true;
  world.sceneParm.KVOflagParm();
  world.parm.KVO2flagParm();
  world.model.lawnsOn = world.model.buildingGroupFlag = world.model.objectGroupFlag = true;
  setupMainViewManipulators(world.w, *view);

  sendStartupActions(world.w);
  for (int i = 0; i < 60 && world.backdropShown(); ++i) viewer->frame();
  ASSERT_FALSE(world.backdropShown());
  ASSERT_TRUE(world.w.userCar.valid());
  VornCarShell* shell = world.w.userCar->getShell();
  osg::Switch* glasses = shell->getGlasses();
  ASSERT_NE(nullptr, glasses);
  ASSERT_EQ(4u, glasses->getNumChildren());
  for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(glasses->getValue(i));

  auto* drive = dynamic_cast<KVO_dr_MAN*>(world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  drive->setViewMode(Cabin);
  frames(*viewer, 3);
  osg::ref_ptr<osg::Image> dry = shot("glass_dry");

  // Heavy rain, wipers off.
  glasses->setSingleChildOn(1);
  frames(*viewer, 3);
  osg::ref_ptr<osg::Image> wet = shot("glass_wet");
  const Change c = compare(*dry, *wet);
  EXPECT_GT(c.changed, c.total / 10) << c.changed << " of " << c.total;
  EXPECT_GT(c.towardsGlass, c.changed * 3 / 4) << c.towardsGlass << " of " << c.changed;

  // Heavy rain with the wipers on: the wiped fan is clear again.
  glasses->setSingleChildOn(3);
  frames(*viewer, 3);
  osg::ref_ptr<osg::Image> wiped = shot("glass_wiped");
  const Change w = compare(*dry, *wiped);
  EXPECT_LT(w.changed, c.changed * 9 / 10) << w.changed << " vs " << c.changed;
  EXPECT_GT(w.changed, c.total / 20);

  glasses->setAllChildrenOff();
  frames(*viewer, 3);
  EXPECT_LT(compare(*dry, *shot("glass_off")).changed, c.total / 50);
  cluster.endRun();
  cluster.close();
}

}  // namespace
