// The cluster viewer with a window: the frame's actions run before the
// view's handlers, a side screen is turned by its angle after the
// manipulator, the event collector passes every event on, and a slave
// shows the master's view turned by its angle whatever its own
// manipulator does.
#include <osgGA/TrackballManipulator>
#include <osgViewer/View>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cluster/CompositeClusterViewer.h>
#include "cluster_pair.h"
#include "cluster_viewer.h"
#include "test_util.h"
#include "x_window.h"

namespace {

struct Order : public osg::Referenced {
  std::vector<std::string> lines;
};

class OrderHandler : public ClusterActionHandler {
 public:
  explicit OrderHandler(Order* o) : o_(o) {}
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
  osg::ref_ptr<CompositeClusterViewer> viewer = kvotest::makeClusterViewer(&c);
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  osg::ref_ptr<Order> order = new Order;
  viewer->setClusterHandler(new OrderHandler(order.get()));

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

// A viewer of the cluster c with one small window whose camera a
// trackball at eye moves.
struct Screen {
  osg::ref_ptr<CompositeClusterViewer> viewer;
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<osgGA::TrackballManipulator> manip;
};

Screen screen(VornCluster& c, int x, const osg::Vec3d& eye) {
  Screen s;
  s.viewer = kvotest::makeClusterViewer(&c);
  s.viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  s.view = new osgViewer::View;
  s.view->setUpViewInWindow(x, 0, 64, 48);
  s.view->setSceneData(new osg::Group);
  s.manip = new osgGA::TrackballManipulator;
  s.manip->setHomePosition(eye, osg::Vec3d(), osg::Vec3d(0, 0, 1));
  s.view->setCameraManipulator(s.manip.get());
  s.viewer->addClusterView(s.view.get());
  return s;
}

TEST(ClusterViewerGl, ASlaveShowsTheMastersViewTurnedByItsAngleOverItsOwnManipulator) {
  VornCluster master, slave;
  ASSERT_TRUE(kvotest::pairOnLoopback(master, slave, vorn::Role::Slave, {1, 0, -45}));
  slave.screenAngle = -45;

  Screen m = screen(master, 0, osg::Vec3d(0, -10, 0));
  Screen sl = screen(slave, 70, osg::Vec3d(30, 5, 8));
  m.viewer->realize();
  sl.viewer->realize();
  if (!m.viewer->isRealized() || !sl.viewer->isRealized()) KVO_NO_GL("no display");

  const osg::Matrixd turn = osg::Matrixd::rotate(osg::DegreesToRadians(-45.0), 0, 1, 0);
  for (int frame = 0; frame < 6; ++frame) {
    // The master's camera moves every frame; the slave's own trackball
    // stays where it is.
    m.manip->setTransformation(osg::Vec3d(frame, -10, 1), osg::Vec3d(frame, 0, 1), osg::Vec3d(0, 0, 1));
    m.viewer->frame();
    sl.viewer->frame();
    ASSERT_FALSE(sl.viewer->done()) << slave.lastReport();
    const osg::Matrixd expected = m.view->getCamera()->getViewMatrix() * turn;
    const osg::Matrixd got = sl.view->getCamera()->getViewMatrix();
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(got.ptr()[i], expected.ptr()[i], 1e-9) << "frame " << frame << " " << i;
  }
  master.endRun();
  slave.close();
  master.close();
}

// Counts the frames whose stream a receiver read; the master writes its
// frame count.
struct Counter : ISerializable {
  void write(DataConverter* c) override { c->write4(++written); }
  void read(DataConverter* c) override {
    std::int32_t v = 0;
    if (c->read4(v)) last = v;
    ++reads;
  }
  std::int32_t written = 0, last = 0;
  int reads = 0;
};

TEST(ClusterViewerGl, ASlaveBehindItsMasterReadsEveryFrameAndDrawsTheNewest) {
  VornCluster master, slave;
  ASSERT_TRUE(kvotest::pairOnLoopback(master, slave, vorn::Role::Slave, {1}));
  slave.screenAngle = 30;
  Counter mc, sc;
  master.addActiveObject(&mc);
  slave.addActiveObject(&sc);

  Screen m = screen(master, 0, osg::Vec3d(0, -10, 0));
  Screen sl = screen(slave, 70, osg::Vec3d(30, 5, 8));
  m.viewer->realize();
  sl.viewer->realize();
  if (!m.viewer->isRealized() || !sl.viewer->isRealized()) KVO_NO_GL("no display");
  m.viewer->frame();
  sl.viewer->frame();
  ASSERT_EQ(sc.reads, 1) << slave.lastReport();
  // Five frames while the slave draws none, a few times over: each time
  // the slave reads all five, in order, draws what has arrived in as few
  // frames as it can, and ends on the master's newest view. One drawing
  // that takes more than one frame shows it does not draw them one by one
  // (the frames travel in microseconds; a round where each came only
  // after the last drawing may happen, not every time).
  const osg::Matrixd turn = osg::Matrixd::rotate(osg::DegreesToRadians(30.0), 0, 1, 0);
  int most = 0;
  for (int round = 0; round < 5 && most < 2; ++round) {
    for (int frame = 1; frame <= 5; ++frame) {
      m.manip->setTransformation(osg::Vec3d(frame, -10 + round, 1), osg::Vec3d(frame, 0, 1), osg::Vec3d(0, 0, 1));
      m.viewer->frame();
    }
    const int target = mc.written;
    while (sc.reads < target) {
      const int before = sc.reads;
      sl.viewer->frame();
      ASSERT_FALSE(sl.viewer->done()) << slave.lastReport();
      most = std::max(most, sc.reads - before);
    }
    EXPECT_EQ(sc.last, target);
    EXPECT_EQ(slave.frameNumber(), master.frameNumber());
    const osg::Matrixd expected = m.view->getCamera()->getViewMatrix() * turn;
    const osg::Matrixd got = sl.view->getCamera()->getViewMatrix();
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(got.ptr()[i], expected.ptr()[i], 1e-9) << i;
  }
  EXPECT_GE(most, 2) << "the slave drew every frame it was behind by";
  master.endRun();
  slave.close();
  master.close();
}

// The processors of the calling thread.
cpu_set_t ownSet() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return set;
}

// A process started on some processors (taskset, several cluster
// processes on one computer) keeps them once its viewer's threading is set
// up and its window drawn; the library's default would widen them to all.
TEST(ClusterViewerGl, TheFrameLoopKeepsTheProcessorsTheProcessWasGiven) {
  if (sysconf(_SC_NPROCESSORS_CONF) < 2) GTEST_SKIP() << "one processor: nothing to widen to";
  const cpu_set_t before = ownSet();
  int first = -1;
  for (int i = 0; i < CPU_SETSIZE && first < 0; ++i)
    if (CPU_ISSET(i, &before)) first = i;
  ASSERT_GE(first, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  struct Restore {
    cpu_set_t set;
    ~Restore() { sched_setaffinity(0, sizeof set, &set); }
  } restore{before};

  VornCluster c;
  Screen s = screen(c, 0, osg::Vec3d(0, -10, 0));
  s.viewer->setUpThreading();
  const cpu_set_t setUp = ownSet();
  EXPECT_TRUE(CPU_EQUAL(&one, &setUp)) << "after setting up the threading";
  s.viewer->realize();
  if (!s.viewer->isRealized()) KVO_NO_GL("no display");
  s.viewer->frame();
  const cpu_set_t after = ownSet();
  EXPECT_TRUE(CPU_EQUAL(&one, &after)) << "processors allowed: " << CPU_COUNT(&after);
  s.viewer->setDone(true);
}

// Records the keys of the releases a view is given.
class Releases : public osgGA::GUIEventHandler {
 public:
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) override {
    if (ea.getEventType() == osgGA::GUIEventAdapter::KEYUP) keys.push_back(ea.getKey());
    return false;
  }
  using osgGA::GUIEventHandler::handle;
  std::vector<int> keys;
};

TEST(ClusterViewerGl, AShiftedKeyLetGoAfterShiftIsReleasedAsPressed) {
  // xdotool lets Shift go before the letter, as a hand rolling off the
  // keys does: the window system then reports the letter's release
  // unshifted.
  KVO_NEEDS_WINDOW_DRIVE(false);
  kvotest::PrivateDisplay display;
  if (!display.start("320x240")) KVO_NO_GL("no X server of the test's own");
  VornCluster c;
  Screen s = screen(c, 0, osg::Vec3d(0, -10, 0));
  osg::ref_ptr<Releases> releases = new Releases;
  s.view->addEventHandler(releases.get());
  s.viewer->realize();
  if (!s.viewer->isRealized()) KVO_NO_GL("no display");
  osgViewer::ViewerBase::Windows windows;
  s.viewer->getWindows(windows);
  ASSERT_EQ(windows.size(), 1u);
  windows[0]->setWindowName("kvo keys");
  const auto frames = [&](double seconds) {
    s.viewer->frame();
    kvotest::sleepFor(seconds / 5);
  };
  kvotest::XWindow w;
  ASSERT_TRUE(w.find("kvo keys", {}, frames));
  const auto released = [&](int key) {
    return std::find(releases->keys.begin(), releases->keys.end(), key) != releases->keys.end();
  };
  const auto framesUntilReleased = [&](int key) {
    return kvotest::waitUntil([&] {
      frames(0.1);
      return released(key);
    });
  };
  // The viewer drops a window's keys that come with its taking the focus:
  // a Shift alone goes first, again until one arrives.
  ASSERT_TRUE(kvotest::waitUntil([&] {
    w.key("Shift_L");
    for (int i = 0; i < 5; ++i) frames(0.1);
    return released(osgGA::GUIEventAdapter::KEY_Shift_L);
  }));
  releases->keys.clear();
  w.key("Z");
  w.key("greater");
  w.key("z");
  ASSERT_TRUE(framesUntilReleased('z'));
  // The shift keys' own releases aside, in order.
  std::vector<int> letters;
  for (int k : releases->keys)
    if (k < 0x100) letters.push_back(k);
  EXPECT_EQ(letters, (std::vector<int>{'Z', '>', 'z'}));
  s.viewer->setDone(true);
}

}  // namespace
