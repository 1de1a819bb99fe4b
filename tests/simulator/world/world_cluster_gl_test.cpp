// A master and a slave on loopback build the same world through the
// master's actions, and both show it once the backdrop is gone.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Image>
#include <osg/NodeVisitor>
#include <osgViewer/View>

#include <map>
#include <mutex>

#include <cluster/CompositeClusterViewer.h>
#include "cluster_viewer.h"
#include "views/RoleViews.h"
#include "world/PendingParts.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// Two clusters in one process stand for two programs, each with its own world, viewer and image
// grab. Only the master's world is handed the start-up actions; the slave gets them through the
// cluster while the two viewers take turns drawing frames. The model trees are then compared by
// their node name counts, and a grabbed picture of each is searched for a lit pixel.
class WorldClusterGL : public WorldFolder {};

// Counts of node names below a node.
struct NameCounter : osg::NodeVisitor {
  NameCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  // Without the traverse call the visit would end at the first node. Nodes that share a name, or
  // have none, add up under one key.
  void apply(osg::Node& node) override {
    ++names[node.getName()];
    traverse(node);
  }
  std::map<std::string, int> names;
};

std::map<std::string, int> namesBelow(osg::Node* node) {
  NameCounter c;
  node->accept(c);
  return c.names;
}

// Samples each seventh pixel both ways; 8, 8, 8 still passes for black, 9, 0, 0 does not.
bool showsSomethingButBlack(const osg::Image& img) {
  for (int y = 0; y < img.t(); y += 7)
    for (int x = 0; x < img.s(); x += 7) {
      const unsigned char* p = img.data(x, y);
      if (p[0] > 8 || p[1] > 8 || p[2] > 8) return true;
    }
  return false;
}

// The callers' x of 0 and 330 leaves a gap of 10 between windows 320 wide.
osg::ref_ptr<CompositeClusterViewer> makeViewer(VornCluster* c, World& world, LastFrame* grab, int x) {
  osg::ref_ptr<CompositeClusterViewer> viewer = kvotest::makeClusterViewer(c);
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->setUpViewInWindow(x, 0, 320, 240, 0);
  view->getCamera()->setClearColor(osg::Vec4(96.0f / 255, 91.0f / 255, 62.0f / 255, 1));
  view->getCamera()->setFinalDrawCallback(grab);
  view->setSceneData(world.sceneRoot.get());
  viewer->addClusterView(view.get());
  viewer->setClusterHandler(world.handler.get());
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  return viewer;
}

}  // namespace

TEST_F(WorldClusterGL, MasterAndSlaveBuildTheSameWorld) {
  putScene();
  putCars();
  VornCluster master, slave;
  ASSERT_TRUE(pairOnLoopback(master, slave, vorn::Role::Slave, {1}));

  World mw(master), sw(slave);
  osg::ref_ptr<LastFrame> mgrab = new LastFrame, sgrab = new LastFrame;
  auto mv = makeViewer(&master, mw, mgrab.get(), 0);
  auto sv = makeViewer(&slave, sw, sgrab.get(), 330);
  mv->realize();
  sv->realize();
  if (!mv->isRealized() || !sv->isRealized()) KVO_NO_GL("no graphics context");
  setupMainViewManipulators(mw.w, *mv->getView(0));

  sendStartupActions(mw.w);
  for (int frame = 0; frame < 30; ++frame) {
    mv->frame();
    sv->frame();
    ASSERT_FALSE(sv->done()) << slave.lastReport();
  }
  EXPECT_FALSE(mw.backdropShown());
  EXPECT_FALSE(sw.backdropShown());
  const auto names = namesBelow(mw.modelNode.get());
  const auto slaveNames = namesBelow(sw.modelNode.get());
  // A name the slave lacks counts as 0 here, so 3 against 2 and 3 against none both fail. Names
  // that only the slave has need the second loop.
  for (const auto& [name, n] : names) {
    const auto it = slaveNames.find(name);
    EXPECT_EQ(n, it == slaveNames.end() ? 0 : it->second) << "\"" << name << "\"";
  }
  for (const auto& [name, n] : slaveNames)
    EXPECT_TRUE(names.count(name)) << "only the slave has \"" << name << "\"";
  // A map holds a name once at most, so this proves that the group is there, not that it is there
  // only once.
  for (const char* n : {"StaticGroup", "DynamicGroup", "BuildingsGroup", "_NOB_Group"})
    EXPECT_EQ(names.count(n), 1u) << n;
  {
    std::lock_guard<std::mutex> lock(mgrab->mutex);
    ASSERT_TRUE(mgrab->image->data());
    EXPECT_TRUE(showsSomethingButBlack(*mgrab->image));
  }
  {
    std::lock_guard<std::mutex> lock(sgrab->mutex);
    ASSERT_TRUE(sgrab->image->data());
    EXPECT_TRUE(showsSomethingButBlack(*sgrab->image));
  }
  master.endRun();
  slave.close();
  master.close();
}
