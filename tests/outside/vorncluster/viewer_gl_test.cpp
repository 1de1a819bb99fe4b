// The cluster viewer with a window: the frame's actions run before the
// view's handlers, a side screen is turned by its angle after the
// manipulator, and the event collector passes every event on.
#include <osgGA/TrackballManipulator>
#include <osgViewer/View>

#include <gtest/gtest.h>

#include "test_util.h"
#include "CompositeClusterViewer.h"

namespace {

struct Order : public osg::Referenced {
  std::vector<std::string> lines;
};

class Handler : public ClusterActionHandler {
 public:
  explicit Handler(Order* o) : o_(o) {}
  void handleAction(osgViewer::CompositeViewer*, ClusterAction* a) override {
    o_->lines.push_back("action " + std::to_string(a->id));
  }
  osg::ref_ptr<Order> o_;
};

class FrameWatcher : public osgGA::GUIEventHandler {
 public:
  explicit FrameWatcher(Order* o) : o_(o) {}
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) override {
    if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME) o_->lines.push_back("frame event");
    return false;
  }
  using osgGA::GUIEventHandler::handle;
  osg::ref_ptr<Order> o_;
};

TEST(ClusterViewerGl, ActionsBeforeEventsAndTheScreenAngleAfterTheManipulator) {
  VornCluster c;
  vorn::ClusterSettings s;
  s.screenAngle = 30;
  ASSERT_TRUE(c.configure(s));
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  osg::ArgumentParser args(&argc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(args, &c);
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  osg::ref_ptr<Order> order = new Order;
  viewer->setClusterHandler(new Handler(order.get()));

  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->setUpViewInWindow(0, 0, 64, 48);
  view->setSceneData(new osg::Group);
  osg::ref_ptr<osgGA::TrackballManipulator> manip = new osgGA::TrackballManipulator;
  manip->setHomePosition(osg::Vec3d(0, -10, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1));
  view->setCameraManipulator(manip.get());
  view->addEventHandler(new FrameWatcher(order.get()));
  osg::ref_ptr<ClusterEventCollector> collector = new ClusterEventCollector;
  view->addEventHandler(collector.get());
  viewer->addClusterView(view.get());
  viewer->setupCameraProjection(view->getCamera(), "/nonexistent/_camconfig.txt");
  viewer->realize();
  if (!viewer->isRealized()) KVO_NO_GL("no display");

  c.addAction(new ClusterAction(2));
  viewer->frame();
  viewer->frame();
  ASSERT_GE(order->lines.size(), 3u);
  EXPECT_EQ(order->lines[0], "action 2");
  EXPECT_EQ(order->lines[1], "frame event");
  EXPECT_GT(collector->eventsSeen(), 0u);

  const osg::Matrixd expected =
      manip->getInverseMatrix() * osg::Matrixd::rotate(osg::DegreesToRadians(30.0), 0, 1, 0);
  const osg::Matrixd got = view->getCamera()->getViewMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.ptr()[i], expected.ptr()[i], 1e-9) << i;
  // Turned to the right: the view direction (eye -z) now points right of
  // where the manipulator looks (+y here), that is towards +x.
  const osg::Matrixd world = osg::Matrixd::inverse(got);
  const osg::Vec3d look = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), world);
  EXPECT_GT(look.x(), 0.4);
  viewer->setDone(true);
}

}  // namespace
