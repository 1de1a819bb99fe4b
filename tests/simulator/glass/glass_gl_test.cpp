// The wet windscreen as the trainee sees it: the demo town built by the
// start-up actions in a window, the cabin view of the user car, and the
// glasses switch that the rain would set turned on here by hand.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Image>
#include <osg/Program>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <cluster/CompositeClusterViewer.h>
#include <manipulators/KVO_dr_MAN.h>
#include "demo_install.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

using GlassGL = DemoTownGL;

// Pixels of a region whose colour moved by more than a faint noise.
struct Region {
  int x0, y0, x1, y1;  // window pixels, y up
};
// The sky and the house fronts above the horizon, where no traffic runs.
constexpr Region kHigh{0, kHeight * 2 / 3, kWidth, kHeight};
// The road ahead just above the dashboard, right of the parked cars and
// left of the right wiper's reach: inside the wipers' fan.
constexpr Region kRoad{kWidth * 3 / 10, kHeight * 7 / 20, kWidth * 11 / 20, kHeight * 5 / 12};

struct Change {
  int changed = 0, total = 0;
};
Change compare(const osg::Image& dry, const osg::Image& wet, const Region& r) {
  Change c;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned char* a = dry.data(x, y);
      const unsigned char* b = wet.data(x, y);
      ++c.total;
      c.changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12;
    }
  return c;
}

TEST_F(GlassGL, TheCabinViewInRainShowsWetGlassThatTheWipersClear) {
  MasterWindow town(kWidth, kHeight, grab.get());
  if (!town.window.viewer) KVO_NO_GL("no graphics context");
  // No mirrors: the traffic behind would change their pictures between shots.
  town.world.parm.drvOpt1 = false;
  town.wholeTown();
  town.start();
  ASSERT_FALSE(town.world.backdropShown());
  ASSERT_TRUE(town.world.w.userCar.valid());
  VornCarShell* shell = town.world.w.userCar->getShell();
  osg::Switch* glasses = shell->getGlasses();
  ASSERT_NE(nullptr, glasses);
  ASSERT_EQ(4u, glasses->getNumChildren());
  for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(glasses->getValue(i));
  // The installation carries the glass's shaders.
  osg::Group* glass = glasses->getChild(0)->asGroup();
  ASSERT_TRUE(glass && glass->getNumChildren() == 1);
  auto* program = dynamic_cast<osg::Program*>(
      glass->getChild(0)->getOrCreateStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_NE(nullptr, program);
  EXPECT_EQ(2u, program->getNumShaders());

  auto* drive = dynamic_cast<KVO_dr_MAN*>(town.world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  town.window.view->getEventQueue()->keyPress('2');
  town.window.view->getEventQueue()->keyRelease('2');
  frames(*town.window.viewer, 3);
  ASSERT_EQ(Cabin, drive->getViewMode());
  osg::ref_ptr<osg::Image> dry = shot("glass_dry");

  // Heavy rain, wipers off: drops all over the glass.
  glasses->setSingleChildOn(1);
  frames(*town.window.viewer, 3);
  osg::ref_ptr<osg::Image> wet = shot("glass_wet");
  const Change high = compare(*dry, *wet, kHigh), road = compare(*dry, *wet, kRoad);
  std::printf("wet: high %d of %d, road %d of %d\n", high.changed, high.total, road.changed, road.total);
  EXPECT_GT(high.changed, high.total / 20);
  EXPECT_GT(road.changed, road.total / 10);

  // Heavy rain with the wipers on: the wiped fan is clear again, the top
  // of the glass is not.
  glasses->setSingleChildOn(3);
  frames(*town.window.viewer, 3);
  osg::ref_ptr<osg::Image> wiped = shot("glass_wiped");
  const Change wipedHigh = compare(*dry, *wiped, kHigh), wipedRoad = compare(*dry, *wiped, kRoad);
  std::printf("wiped: high %d, road %d\n", wipedHigh.changed, wipedRoad.changed);
  EXPECT_GT(wipedHigh.changed, high.total / 20);
  EXPECT_LT(wipedRoad.changed, road.changed / 3);

  // All off: dry again, but for what moved in the scene meanwhile (clouds,
  // traffic), a small part of what the wet glass changed.
  glasses->setAllChildrenOff();
  frames(*town.window.viewer, 3);
  EXPECT_LT(compare(*dry, *shot("glass_off"), kHigh).changed, high.changed / 8);
  town.cluster.endRun();
  town.cluster.close();
}

}  // namespace
