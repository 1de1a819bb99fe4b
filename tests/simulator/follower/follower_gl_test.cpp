// The follower window on the screens of the test display.
#include <osg/Group>
#include <osgViewer/GraphicsWindow>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "follower/CarFollowerView.h"
#include "test_util.h"

namespace {

// Yields zero without a windowing system or a DISPLAY variable, so both tests here skip on one
// value.
unsigned screensOfDisplay() {
  osg::GraphicsContext::WindowingSystemInterface* wsi =
      osg::GraphicsContext::getWindowingSystemInterface();
  // The null check has to come before getNumScreens, which is called through this pointer.
  if (!wsi || !std::getenv("DISPLAY")) return 0;
  osg::GraphicsContext::ScreenIdentifier si;
  si.readDISPLAY();
  if (si.displayNum < 0) si.displayNum = 0;
  return wsi->getNumScreens(si);
}

TEST(CarFollowerWindow, OpensBorderlessAtTheScreensSize) {
  if (screensOfDisplay() == 0) KVO_NO_GL("no display");
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<osgViewer::View> view = createCarFollowerView(0, scene.get(), nullptr, nullptr);
  ASSERT_TRUE(view.valid());
  osg::Camera* camera = view->getCamera();
  osg::GraphicsContext* gc = camera->getGraphicsContext();
  ASSERT_NE(gc, nullptr);
  EXPECT_NE(dynamic_cast<osgViewer::GraphicsWindow*>(gc), nullptr);
  const osg::GraphicsContext::Traits* traits = gc->getTraits();
  EXPECT_FALSE(traits->windowDecoration);
  EXPECT_TRUE(traits->doubleBuffer);
  EXPECT_EQ(traits->x, 0);
  EXPECT_EQ(traits->y, 0);
  unsigned w = 0, h = 0;
  osg::GraphicsContext::ScreenIdentifier si;
  si.readDISPLAY();
  if (si.displayNum < 0) si.displayNum = 0;
  // Screen 0 is the number given to createCarFollowerView above, so the resolution read here is
  // the one its window should fill.
  si.screenNum = 0;
  osg::GraphicsContext::getWindowingSystemInterface()->getScreenResolution(si, w, h);
  EXPECT_EQ(traits->width, static_cast<int>(w));
  EXPECT_EQ(traits->height, static_cast<int>(h));
  EXPECT_EQ(camera->getViewport()->width(), w);
  EXPECT_NE(dynamic_cast<CarFollowerManipulator*>(view->getCameraManipulator()), nullptr);
  EXPECT_EQ(view->getEventHandlers().size(), 2u);
  ASSERT_NE(view->getSceneData(), nullptr);
  // The scene is expected as the first child of the view's scene data, not as the scene data
  // itself.
  EXPECT_EQ(view->getSceneData()->asGroup()->getChild(0), scene.get());
  gc->close();
}

TEST(CarFollowerWindow, MissingScreenGivesNoViewAndAMessage) {
  const unsigned screens = screensOfDisplay();
  if (screens == 0) KVO_NO_GL("no display");
  // Screens count from 0, so these are the nearest numbers outside both ends: with two screens, -1
  // and 2.
  for (int screen : {-1, static_cast<int>(screens)}) {
    SCOPED_TRACE(screen);
    ::testing::internal::CaptureStdout();
    // The call stands between the start and the end of the capture, so the comparison below covers
    // the whole output and an extra line would fail it too.
    EXPECT_FALSE(createCarFollowerView(screen, nullptr, nullptr, nullptr).valid());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Follower view on screen " + std::to_string(screen) + ": no such screen; no view.\n");
  }
}

}  // namespace
