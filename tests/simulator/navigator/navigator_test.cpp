// The navigator window without a graphics context: its place and size, the
// map's extent, the map jumps, the visibility rule, the input mode's keys
// and the two files that carry size and mode over to the next run.
#include <osgGA/GUIEventAdapter>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/GlobalCarSimState.h>

#include "hostile_files.h"
#include "nav_fixture.h"
#include "navigator/NavigatorEventCallback.h"

using GEA = osgGA::GUIEventAdapter;
using namespace navtest;

namespace {

// Counts the texture resizes at the end of a window resize.
class CountingNavigator : public Navigator {
 public:
  using Navigator::Navigator;
  void resizeFinished() override { ++finished; }
  int finished = 0;
};

class NavigatorWindow : public NavFixture {
 protected:
  // A 1000 x 400 street rectangle around the origin.
  void SetUp() override {
    NavFixture::SetUp();
    net.add(-500, -200, 500, -200);
    net.add(-500, 200, 500, 200);
  }
  osg::ref_ptr<CountingNavigator> make(int monY = 1024, bool truck = false) {
    return new CountingNavigator(700, 500, 1, 0, shell.get(), net.setup(folder(), 1280, monY, truck));
  }
  void cull(Navigator& nav) {
    osg::NodeVisitor nv;
    nav.cullUpdate(nv);
  }
  Network net;
};

TEST_F(NavigatorWindow, SizeAndPlaceOnTheScreen) {
  const struct {
    int monY;
    bool truck;
    double centreY;
  } cases[] = {{1024, false, 137}, {1024, true, 1024 - 137}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.truck);
    osg::ref_ptr<CountingNavigator> nav = make(c.monY, c.truck);
    EXPECT_DOUBLE_EQ(234, nav->innerHeight);
    EXPECT_NEAR(416, nav->innerWidth, 1e-9);
    EXPECT_DOUBLE_EQ(274, nav->outerHeight);
    EXPECT_NEAR(487.1, nav->outerWidth, 0.05);
    EXPECT_NEAR(1280 - nav->outerWidth / 2, nav->windowCentreX, 1e-9);  // touches the right edge
    EXPECT_DOUBLE_EQ(c.centreY, nav->windowCentreY);
    EXPECT_EQ(0u, nav->getWindowLayer()->getNodeMask());  // hidden until the first change
    EXPECT_TRUE(GlobalCarSimState::instance()->isNavigatorEnabled());
  }
}

TEST_F(NavigatorWindow, FrameHasBandsInnerRectangleAndRoundedCorners) {
  osg::ref_ptr<CountingNavigator> nav = make();
  auto* v = static_cast<const osg::Vec3Array*>(nav->frameGeometry->getVertexArray());
  ASSERT_EQ(5u * 6 + 4u * 6 * 3, v->size());
  osg::BoundingBox box;
  for (const osg::Vec3& p : *v) box.expandBy(p);
  EXPECT_NEAR(1280, box.xMax(), 1e-3);
  EXPECT_NEAR(1280 - 487.1, box.xMin(), 0.05);
  EXPECT_NEAR(0, box.yMin(), 1e-3);
  EXPECT_NEAR(274, box.yMax(), 1e-3);
  EXPECT_FLOAT_EQ(-0.1f, (*v)[24].z());  // the inner rectangle lies behind the map
}

TEST_F(NavigatorWindow, NavsizeValuesAreClampedAndNonNumbersGiveTheDefault) {
  const struct {
    const char* text;
    double height;
  } cases[] = {{"300", 300}, {"50", 100}, {"0", 100}, {"900", 500}, {"-7", 100},
               {"nan", 234}, {"inf", 234}, {"abc", 234}, {"", 234}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kvotest::writeText(dir / "navsize.txt", c.text);
    EXPECT_DOUBLE_EQ(c.height, Navigator::readWindowHeight(dir / "navsize.txt", 1024));
  }
  EXPECT_DOUBLE_EQ(234, Navigator::readWindowHeight(dir / "missing.txt", 1024));
}

TEST_F(NavigatorWindow, ExtentIsWidenedAndFittedToTheMapAspect) {
  const double a = 16.0 / 9.0;
  struct Case {
    const char* what;
    std::vector<std::array<float, 4>> segments;
    double width, height, cx, cy;
  };
  const Case cases[] = {
      {"wide", {{0, 0, 1000, 0}, {0, 100, 1000, 100}}, 1040, 1040 / a, 500, 50},
      {"tall", {{0, 0, 0, 1000}, {100, 0, 100, 1000}}, 1040 * a, 1040, 50, 500},
      // No segments: the scene's size, never the largest float.
      {"empty", {}, 440 * a, 440, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network n;
    for (const auto& s : c.segments) n.add(s[0], s[1], s[2], s[3]);
    osg::ref_ptr<Navigator> nav = new Navigator(300, 200, 1, 0, shell.get(), n.setup(folder()));
    EXPECT_NEAR(c.width, nav->mapMaxX - nav->mapMinX, 1e-6);
    EXPECT_NEAR(c.height, nav->mapMaxY - nav->mapMinY, 1e-6);
    EXPECT_NEAR(c.cx, nav->getMapCentre().x(), 1e-3);
    EXPECT_NEAR(c.cy, nav->getMapCentre().y(), 1e-3);
    EXPECT_NEAR(c.height, nav->fullHeight, 1e-6);
    EXPECT_NEAR(c.height, nav->routeViewHeight, 1e-6);
  }
}

TEST_F(NavigatorWindow, ModeFileChoosesTrackingOrRouteMode) {
  const struct {
    const char* text;
    int mode;
  } cases[] = {{"w\n", 0}, {"w", 0}, {"f\n", 1}, {"x\n", 1}, {"", 1}, {nullptr, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    std::remove((dir / "mode_nav.out").c_str());
    if (c.text) kvotest::writeText(dir / "mode_nav.out", c.text);
    osg::ref_ptr<CountingNavigator> nav = make();
    EXPECT_EQ(c.mode, nav->mapMode);
    EXPECT_DOUBLE_EQ(300, nav->trackingViewHeight);
  }
}

// What a hostile user leaves in the two files' place: one that is no regular
// file (or a size file larger than its one number) is said with message 5
// and read as missing; the mode file is read only as far as its first
// character.
TEST_F(NavigatorWindow, HostileFilesAreSaidAndReadAsMissing) {
  const std::string size = dir / "navsize.txt", mode = dir / "mode_nav.out";
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(size, k));
    ASSERT_TRUE(kvotest::plant(mode, k));
    testing::internal::CaptureStderr();
    EXPECT_DOUBLE_EQ(234, Navigator::readWindowHeight(size, 1024));
    osg::ref_ptr<CountingNavigator> nav = make();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, 5, "navsize.txt")) << err;
    EXPECT_TRUE(kvotest::saysMessage(err, 5, "mode_nav.out")) << err;
    EXPECT_EQ(1, nav->mapMode);
  }
  kvotest::removeAny(size);
  kvotest::removeAny(mode);
  ASSERT_TRUE(kvotest::plantSized(size, 2 * Navigator::kSizeFileBytes, ' '));
  testing::internal::CaptureStderr();
  EXPECT_DOUBLE_EQ(234, Navigator::readWindowHeight(size, 1024));
  EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "navsize.txt"));
  for (const auto& c : {std::pair<const char*, double>{"1e308", 500}, {"-1e308", 100}, {"299.5\n", 299.5}}) {
    kvotest::writeText(size, c.first);
    EXPECT_DOUBLE_EQ(c.second, Navigator::readWindowHeight(size, 1024)) << c.first;
  }
  kvotest::writeText(mode, "w" + std::string(2 * Navigator::kModeFileBytes, 'x'));
  EXPECT_EQ(0, make()->mapMode);
}

TEST_F(NavigatorWindow, RouteModeJumpsToTheCarOutsideTheMargins) {
  // Whole map 1040 x 585 (height): zoomed to 200, the map area shows
  // 355.6 x 200 units; a 20 % margin leaves 0.3 of each on either side.
  const struct {
    const char* what;
    double viewHeight;
    bool inputMode;
    osg::Vec3f car;
    bool jumps;
  } cases[] = {
      {"zoomed, inside the middle", 200, false, {100, 50, 0}, false},
      {"zoomed, in the right margin", 200, false, {120, 0, 0}, true},
      {"zoomed, in the top margin", 200, false, {0, 70, 0}, true},
      {"zoomed, input mode on", 200, true, {120, 0, 0}, false},
      {"whole map, near the edge", 0, false, {500, 280, 0}, false},
      {"whole map, outside", 0, false, {600, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    osg::ref_ptr<CountingNavigator> nav = make();
    if (c.viewHeight > 0) nav->setRouteViewHeight(c.viewHeight);
    nav->inputModeActive = c.inputMode;
    model->setPosition(c.car);
    const osg::Vec3f before = nav->getFreeCentre();
    cull(*nav);
    EXPECT_EQ(c.jumps ? c.car : before, nav->getFreeCentre());
  }
}

TEST_F(NavigatorWindow, ShownOnlyWithTheInsideBodyAndTheDriverAtHomeAndNoHelpPage) {
  osg::ref_ptr<CountingNavigator> nav = make();
  osg::Camera* layer = nav->getWindowLayer();
  // The driving camera's help page hides the route text while it is open;
  // the window, drawn over the page, gives way to it too.
  const struct {
    bool outside, home, help;
    unsigned mask;
  } steps[] = {{true, true, false, 0u},  {false, true, false, ~0u}, {false, false, false, 0u},
               {false, true, false, ~0u}, {false, true, true, 0u},   {false, true, false, ~0u}};
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.outside << s.home << s.help);
    if (s.outside)
      shell->showOutsideBody();
    else
      shell->showInsideBody();
    shell->setDriverInHomePosition(s.home);
    GlobalCarSimState::instance()->setShowRouteTextNow(!s.help);
    cull(*nav);
    EXPECT_EQ(s.mask, layer->getNodeMask());
  }
}

TEST_F(NavigatorWindow, OverviewRectangleMarksTheRouteView) {
  osg::ref_ptr<CountingNavigator> nav = make();
  nav->setRouteViewHeight(nav->fullHeight / 2);
  nav->inputModeActive = true;
  nav->overview = true;
  cull(*nav);
  EXPECT_EQ(1u, nav->viewRectGeode->getNodeMask());
  const osg::Vec3Array& v = *nav->viewRectVertices;
  // Half the map's height and width, about the window's centre.
  EXPECT_NEAR(nav->innerHeight / 2, v[1].y() - v[0].y(), 1e-3);
  EXPECT_NEAR(nav->innerWidth / 2, v[2].x() - v[1].x(), 1e-3);
  nav->overview = false;
  cull(*nav);
  EXPECT_EQ(0u, nav->viewRectGeode->getNodeMask());
}

class InputMode : public NavigatorWindow {
 protected:
  void SetUp() override {
    NavigatorWindow::SetUp();
    nav = make();
    keys = new NavigatorEventCallback;
  }
  void press(int key) { keys->keyDown(*nav, key); }
  void release(int key) { keys->keyUp(*nav, key); }
  osg::ref_ptr<CountingNavigator> nav;
  osg::ref_ptr<NavigatorEventCallback> keys;
};

TEST_F(InputMode, TabSwitchesTheModeLineAndTheHelpFlag) {
  press(GEA::KEY_Tab);
  EXPECT_TRUE(nav->inputModeActive);
  EXPECT_TRUE(Kvo2ParmClass().KVO2getNavMode());
  EXPECT_TRUE(nav->hud->hasText("navMode"));
  press(GEA::KEY_F1);  // hides the line
  EXPECT_FALSE(nav->hud->hasText("navMode"));
  press(GEA::KEY_Tab);
  EXPECT_FALSE(nav->inputModeActive);
  EXPECT_FALSE(Kvo2ParmClass().KVO2getNavMode());
  press(GEA::KEY_Tab);  // the line stays hidden for the next time
  EXPECT_FALSE(nav->hud->hasText("navMode"));
  press(GEA::KEY_F1);
  EXPECT_TRUE(nav->hud->hasText("navMode"));
  press(GEA::KEY_Tab);
}

TEST_F(InputMode, TabDoesNothingWithoutAnEnabledNavigator) {
  GlobalCarSimState::instance()->setNavigatorEnabled(false);
  press(GEA::KEY_Tab);
  EXPECT_FALSE(nav->inputModeActive);
}

TEST_F(InputMode, ZoomStepsBetweenTheFloorAndTheWholeMap) {
  press(GEA::KEY_Tab);
  nav->setRouteViewHeight(1000);
  model->setPosition(nav->getFreeCentre());  // the car in the middle: the centre stays
  const double expected[] = {800, 640, 512};
  for (double h : expected) {
    press('+');
    EXPECT_NEAR(h, nav->routeViewHeight, 1e-9);
  }
  for (int i = 0; i < 20; ++i) press(GEA::KEY_KP_Add);
  EXPECT_DOUBLE_EQ(100, nav->routeViewHeight);
  press('-');
  EXPECT_NEAR(125, nav->routeViewHeight, 1e-9);
  for (int i = 0; i < 40; ++i) press(GEA::KEY_KP_Subtract);
  EXPECT_DOUBLE_EQ(nav->fullHeight, nav->routeViewHeight);

  // The free centre moves a fifth of the way to a car inside the map area.
  nav->setRouteViewHeight(400);
  const osg::Vec3f c = nav->getFreeCentre();
  model->setPosition(c + osg::Vec3f(100, 50, 0));
  press('+');
  EXPECT_NEAR(c.x() + 20, nav->getFreeCentre().x(), 1e-3);
  EXPECT_NEAR(c.y() + 10, nav->getFreeCentre().y(), 1e-3);

  // Tracking mode zooms its own view height.
  press(GEA::KEY_End);
  press('+');
  EXPECT_NEAR(240, nav->trackingViewHeight, 1e-9);
  press('-');
  press('-');
  EXPECT_NEAR(375, nav->trackingViewHeight, 1e-9);
}

TEST_F(InputMode, PansAreKeptInsideTheMap) {
  press(GEA::KEY_Tab);
  nav->setRouteViewHeight(nav->fullHeight / 2);
  const osg::Vec3f m = nav->getMapCentre();
  const double halfSpanX = (nav->fullHeight - nav->routeViewHeight) * nav->mapAspect / 2;
  const double halfSpanY = (nav->fullHeight - nav->routeViewHeight) / 2;
  press(GEA::KEY_Right);
  EXPECT_NEAR(m.x() + 50, nav->getFreeCentre().x(), 1e-3);
  for (int i = 0; i < 40; ++i) press(GEA::KEY_Right);
  EXPECT_NEAR(m.x() + halfSpanX, nav->getFreeCentre().x(), 1e-3);
  for (int i = 0; i < 40; ++i) press(GEA::KEY_Left);
  EXPECT_NEAR(m.x() - halfSpanX, nav->getFreeCentre().x(), 1e-3);
  for (int i = 0; i < 40; ++i) press(GEA::KEY_Up);
  EXPECT_NEAR(m.y() + halfSpanY, nav->getFreeCentre().y(), 1e-3);
  for (int i = 0; i < 40; ++i) press(GEA::KEY_Down);
  EXPECT_NEAR(m.y() - halfSpanY, nav->getFreeCentre().y(), 1e-3);
}

TEST_F(InputMode, KeysOutsideTheModeChangeNothingButTheSizeFile) {
  const osg::Vec3f c = nav->getFreeCentre();
  for (int key : {int(GEA::KEY_Home), int(GEA::KEY_End), int('+'), int('-'), int(' '), int(GEA::KEY_Left),
                  int(GEA::KEY_Up), int(GEA::KEY_Return)})
    press(key);
  EXPECT_EQ(1, nav->mapMode);
  EXPECT_FALSE(nav->overview);
  EXPECT_EQ(c, nav->getFreeCentre());
  EXPECT_DOUBLE_EQ(nav->fullHeight, nav->routeViewHeight);
  EXPECT_FALSE(kvo::fileExists(dir / "mode_nav.out"));
  release(GEA::KEY_Page_Up);
  EXPECT_EQ("234", kvotest::readText(dir / "navsize.txt"));
}

TEST_F(InputMode, PageUpHeldTwoSecondsGrowsTheWindowAndResizesTheTextureOnce) {
  press(GEA::KEY_Tab);
  press(GEA::KEY_Page_Up);
  for (int i = 0; i < 20; ++i) keys->frame(*nav, 0.1);
  EXPECT_NEAR(334, nav->innerHeight, 1e-6);
  EXPECT_NEAR(334 * 16.0 / 9.0, nav->innerWidth, 1e-6);
  EXPECT_DOUBLE_EQ(374, nav->outerHeight);
  EXPECT_EQ(0, nav->finished);
  release(GEA::KEY_Page_Up);
  keys->frame(*nav, 0.1);
  keys->frame(*nav, 0.1);
  EXPECT_EQ(1, nav->finished);
  EXPECT_EQ("334", kvotest::readText(dir / "navsize.txt"));
  // Read back by the next run's window.
  EXPECT_NEAR(334, make()->innerHeight, 1e-9);

  // Shrinking stops a fraction of a step below the floor.
  press(GEA::KEY_Page_Down);
  for (int i = 0; i < 200; ++i) keys->frame(*nav, 0.1);
  EXPECT_GT(nav->innerHeight, 95);
  EXPECT_LE(nav->innerHeight, 100);
  release(GEA::KEY_Page_Down);
}

TEST_F(InputMode, HomeAndEndSwitchTheMapModeAndWriteTheModeFile) {
  press(GEA::KEY_Tab);
  press(GEA::KEY_End);
  EXPECT_EQ(0, nav->mapMode);
  EXPECT_EQ("w\n", kvotest::readText(dir / "mode_nav.out"));
  EXPECT_EQ(0, make()->mapMode);  // read back by the next run

  model->setPosition(osg::Vec3f(5000, 0, 0));  // outside the map area
  press(GEA::KEY_Home);
  EXPECT_EQ(1, nav->mapMode);
  EXPECT_EQ("f\n", kvotest::readText(dir / "mode_nav.out"));
  EXPECT_EQ(osg::Vec3f(5000, 0, 0), nav->getFreeCentre());
  EXPECT_EQ(1, make()->mapMode);

  // Enter puts the car in the middle; Space shows the whole map.
  model->setPosition(osg::Vec3f(10, 20, 0));
  press(GEA::KEY_Return);
  EXPECT_EQ(osg::Vec3f(10, 20, 0), nav->getFreeCentre());
  press(' ');
  EXPECT_TRUE(nav->overview);
  press(GEA::KEY_Tab);  // leaving the mode clears the overview
  EXPECT_FALSE(nav->overview);
}

}  // namespace
