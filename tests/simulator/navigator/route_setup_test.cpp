// The navigator and the route at car creation: what "routevar.txt" and
// "usenav.txt" ask for on the driving process of a city run.
#include <gtest/gtest.h>

#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <cstdlib>
#include <filesystem>

#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include "demo_install.h"
#include "hostile_files.h"
#include "navigator/SchemeNavigator.h"
#include "world/CarCreation.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

class RouteSetup : public DemoTownFolder {
 protected:
  void TearDown() override {
    world.reset();
    process.reset();
    simtest::WorkFolder::TearDown();
  }
  void create(bool fixedScene = false) {
    world.reset();
    startProcess(process);
    world = std::make_unique<World>(cluster);
    CarHardware hardware = CarHardware::here();
    hardware.deviceCount = [] { return std::size_t{0}; };
    hardware.keyboardOnly = [] { return false; };
    world->w.sceneSize[0] = 700;
    world->w.sceneSize[1] = 500;
    world->w.fixed_scene = fixedScene;
    createCars(world->w, nullptr, 0, hardware);
  }
  SchemeNavigator* navigator() const {
    SchemeNavigator* found = nullptr;
    for (unsigned i = 0; i < world->sceneRoot->getNumChildren(); ++i)
      if (auto* n = dynamic_cast<SchemeNavigator*>(world->sceneRoot->getChild(i))) found = n;
    return found;
  }

  std::optional<kvo::World> process;
  VornCluster cluster;
  std::unique_ptr<World> world;
};

TEST_F(RouteSetup, RoutevarChoosesNavigatorRouteTextAndHighlight) {
  const struct {
    const char* routevar;  // nullptr: no file
    bool usenav;
    bool navigator, routeDrawing;
    int reserved;
    bool routeMode, text, highlight;
  } cases[] = {
      {"1 1", false, true, true, 0, true, true, true},
      {"2 0", false, true, false, 0, true, true, false},
      {"3 1", false, false, false, 0, true, true, true},
      {"4 0", false, true, true, 0, true, false, false},
      {"5 1", false, true, false, 0, true, false, true},
      {"7 0", false, false, false, 0, true, false, false},
      {"x", false, false, false, 0, true, false, false},
      {nullptr, true, true, false, 1, false, false, false},
      {nullptr, false, false, false, 0, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routevar ? c.routevar : c.usenav ? "usenav" : "none");
    std::filesystem::remove(root() + "/routevar.txt");
    std::filesystem::remove(root() + "/usenav.txt");
    if (c.routevar) put("routevar.txt", c.routevar);
    if (c.usenav) put("usenav.txt", "");
    create();
    GlobalCarSimState* state = GlobalCarSimState::instance();
    SchemeNavigator* nav = navigator();
    ASSERT_EQ(c.navigator, nav != nullptr);
    if (nav) {
      EXPECT_EQ(c.routeDrawing, nav->routeDrawing);
      EXPECT_EQ(c.reserved, nav->reservedFlag);
      EXPECT_EQ(world->w.parm->night != 0, nav->isNight());
      EXPECT_TRUE(state->isNavigatorEnabled());
    }
    EXPECT_EQ(c.routeMode, state->getRouteMode());
    EXPECT_EQ(c.text, state->getShowRouteText());
    EXPECT_EQ(c.highlight, state->getHighlightRouteText());
  }
}

// "routevar.txt" that is no regular file is said (message 5) and read as
// missing; a longer one is read as far as its two numbers go; numbers no
// int holds are no route kind.
TEST_F(RouteSetup, HostileRouteFilesAreSaidOrReadAsTheirFormatSays) {
  const std::string path = root() + "/routevar.txt";
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(path, k));
    testing::internal::CaptureStderr();
    create();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, 5, "routevar.txt")) << err;
    EXPECT_FALSE(GlobalCarSimState::instance()->getRouteMode());
    EXPECT_EQ(nullptr, navigator());
  }
  const struct {
    const char* what;
    std::string text;
    bool navigator, highlight;
  } cases[] = {
      {"twice the limit", "1 1" + std::string(200, ' '), true, true},
      {"negative", "-1 -1", false, false},
      // A first number no int holds ends the reading, as "%d" does.
      {"huge", "99999999999 1", false, false},
      {"not a number", "nan 1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvotest::removeAny(path);
    put("routevar.txt", c.text);
    create();
    EXPECT_TRUE(GlobalCarSimState::instance()->getRouteMode());
    EXPECT_EQ(c.navigator, navigator() != nullptr);
    EXPECT_EQ(c.highlight, GlobalCarSimState::instance()->getHighlightRouteText());
  }
}

// The start positions in the place of "Scene000.kvo0" a link to a device,
// a FIFO or a folder: the run ends with message 1 naming the file, at once.
TEST_F(RouteSetup, AStartFileThatIsNoFileEndsTheRunWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(root() + "/Scene000.kvo0", k));
    // There, but refused: said as refused, not as missing.
    EXPECT_EXIT(create(), testing::ExitedWithCode(2), "message 5: .*Scene000.kvo0 \\(is no regular file\\)");
  }
}

TEST_F(RouteSetup, NoNavigatorInAFixedScene) {
  put("routevar.txt", "1 1");
  create(true);
  EXPECT_EQ(nullptr, navigator());
  EXPECT_FALSE(GlobalCarSimState::instance()->getRouteMode());
  EXPECT_FALSE(GlobalCarSimState::instance()->isNavigatorEnabled());
}

}  // namespace
