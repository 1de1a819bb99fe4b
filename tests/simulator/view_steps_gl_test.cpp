// The viewer steps of the program on the test's display.
#include <gtest/gtest.h>

#include <osg/Geode>

#include <kvo/display.h>

#include <simulator/Edition.h>
#include "edition/AdditionalViews.h"
#include "sim_test_util.h"
#include "startup/SimGlobals.h"
#include "startup/StartSteps.h"
#include "startup/ViewSteps.h"

namespace {

class ViewSteps : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    s.is_master = true;
    s.info_screen = -1;
    argv_[0] = name_;
  }
  void TearDown() override {
    kvo1Parm.runMode = 0;
    WorkFolder::TearDown();
  }
  void build(SceneState& scene) { buildViewer(scene, s, 1, argv_); }
  // The exam ground edition's viewer laid out for the run and view modes,
  // its main view finished.
  void mainViewOfEdition(SceneState& scene, int runMode, int viewMode) {
    kvo1Parm.runMode = runMode;
    s.view_mode = viewMode;
    s.edition = &examGroundEdition();
    build(scene);
    ASSERT_TRUE(layoutByRunMode(scene, s));
    finishMainView(scene, s);
  }
  static const osg::GraphicsContext::Traits* traitsOf(osgViewer::View& view) {
    const osg::GraphicsContext* gc = view.getCamera()->getGraphicsContext();
    return gc ? gc->getTraits() : nullptr;
  }
  StartState s;

 private:
  char name_[10] = "_kvo01con";
  char* argv_[2] = {nullptr, nullptr};
};

// A run mode that makes no layout still gets a window of the monitor's
// size, and the backdrop covers it.
TEST_F(ViewSteps, RunModeWithoutLayout) {
  kvo1Parm.runMode = 2;
  s.view_mode = 0;
  SceneState scene;
  build(scene);
  ASSERT_TRUE(layoutByRunMode(scene, s));
  const osg::GraphicsContext::Traits* traits = traitsOf(*scene.mainView);
  ASSERT_NE(traits, nullptr);
  const int width = kvo2Parm.KVO2monX(), height = kvo2Parm.KVO2monY();
  EXPECT_EQ(traits->x, 0);
  EXPECT_EQ(traits->y, 0);
  EXPECT_EQ(traits->width, width);
  EXPECT_EQ(traits->height, height);

  finishMainView(scene, s);
  const auto* quad = dynamic_cast<osg::Geode*>(scene.hudBackdrop.get());
  ASSERT_NE(quad, nullptr);
  const osg::BoundingBox box = quad->getBoundingBox();
  EXPECT_FLOAT_EQ(box.xMax() - box.xMin(), static_cast<float>(width));
  EXPECT_FLOAT_EQ(box.yMax() - box.yMin(), static_cast<float>(height + 200));

  openWindows(scene, s);
  osgViewer::ViewerBase::Windows windows;
  scene.viewer->getWindows(windows, true);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows.front()->getWindowName(), "_kvo01con");
  EXPECT_EQ(TukSysClass::mainWindow(), kvo::nativeWindowHandle(windows.front()));
  EXPECT_NE(TukSysClass::mainWindow(), nullptr);
  scene.release();
  EXPECT_EQ(TukSysClass::mainWindow(), nullptr);
}

// A negative screen number in the drive's single-screen layout is reported
// and screen 0 is used.
TEST_F(ViewSteps, NegativeScreenNumber) {
  kvo1Parm.runMode = 1;
  s.view_mode = 2;
  s.iscreen_num = -2;
  SceneState scene;
  build(scene);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(layoutByRunMode(scene, s));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ERROR!!!!! iscreen_num is wrong -2"),
            std::string::npos);
  const osg::GraphicsContext::Traits* traits = traitsOf(*scene.mainView);
  ASSERT_NE(traits, nullptr);
  EXPECT_EQ(traits->screenNum, 0);
}

// Each edition's window carries its own program's name.
TEST_F(ViewSteps, WindowsCarryTheEditionsName) {
  SceneState scene;
  ASSERT_NO_FATAL_FAILURE(mainViewOfEdition(scene, 2, 0));
  openWindows(scene, s);
  osgViewer::ViewerBase::Windows windows;
  scene.viewer->getWindows(windows, true);
  ASSERT_FALSE(windows.empty());
  for (osgViewer::GraphicsWindow* window : windows) EXPECT_EQ(window->getWindowName(), "perak_1");
  scene.release();
}

// An edition's additional views: one per line of "s_config.txt", each on
// its screen with its own follow camera and display over the world.
TEST_F(ViewSteps, AdditionalViewsOfAnEdition) {
  put("s_config.txt", "0 0\n0 1\n");
  SceneState scene;
  ASSERT_NO_FATAL_FAILURE(mainViewOfEdition(scene, 1, 1));
  WorldState w;
  readAddConfig(*scene.viewer, s, scene.modelNode.get(), w);
  ASSERT_EQ(scene.viewer->getNumViews(), 3u);
  ASSERT_EQ(w.followViews.size(), 2u);
  const KVO_fl_MAN::ViewType types[] = {KVO_fl_MAN::BEHIND, KVO_fl_MAN::ABOVE};
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    osgViewer::View* view = scene.viewer->getView(i + 1);
    EXPECT_EQ(view->getCameraManipulator(), w.followViews[i].manipulator.get());
    EXPECT_EQ(w.followViews[i].manipulator->getViewType(), types[i]);
    EXPECT_EQ(view->getSceneData(), w.followViews[i].root.get());
    ASSERT_EQ(w.followViews[i].root->getNumChildren(), 2u);
    EXPECT_EQ(w.followViews[i].root->getChild(0), scene.modelNode.get());
    EXPECT_NE(dynamic_cast<VornHUD*>(w.followViews[i].root->getChild(1)), nullptr);
    const osg::GraphicsContext::Traits* traits = traitsOf(*view);
    ASSERT_NE(traits, nullptr);
    EXPECT_EQ(traits->screenNum, 0);
  }
  // Without the file, none.
  WorldState none;
  std::remove("s_config.txt");
  readAddConfig(*scene.viewer, s, scene.modelNode.get(), none);
  EXPECT_TRUE(none.followViews.empty());
  EXPECT_EQ(scene.viewer->getNumViews(), 3u);
  scene.release();
}

}  // namespace
