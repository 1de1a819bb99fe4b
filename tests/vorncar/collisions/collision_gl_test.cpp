// The demo town: the user car, driven by synthetic keys, runs into a parked
// car; the crash is reported and sounded.
#include <gtest/gtest.h>

#include <osgViewer/View>

#include <cstdlib>
#include <limits>
#include <string>

#include "CompositeClusterViewer.h"
#include "RoleViews.h"
#include "StartupActions.h"
#include "demo_install.h"
#include "world_fixture.h"
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

using namespace worldtest;

namespace {

class CollisionGL : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    simtest::WorkFolder::SetUp();
    ASSERT_TRUE(kvotest::copyDemoInstallation(root()));
    ::setenv("KVO_NO_AUDIO", "1", 1);
    Kvo2ParmClass().KVO2setSceneType(1);
  }
  void key(osgViewer::View& view, int k, bool down) {
    if (down) {
      view.getEventQueue()->keyPress(k);
    } else {
      view.getEventQueue()->keyRelease(k);
    }
  }
};

TEST_F(CollisionGL, TheUserCarDrivenIntoAParkedCarCrashes) {
  VornCluster cluster;
  World world(cluster);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  osg::ArgumentParser args(&argc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(args, &cluster);
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->setUpViewInWindow(0, 0, 320, 240, 0);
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
  VornCarModel* car = world.w.userCar->getPhysics();
  ASSERT_NE(nullptr, car);
  ASSERT_TRUE(car->isCollisionActive());

  // The parked car nearest the start; the user car is put 3 lengths behind
  // it, heading the same way.
  VornCarManager* manager = VornCarManager::instance();
  const std::vector<StaticCarDescription>& parked = manager->getStaticCarDescriptions();
  ASSERT_FALSE(parked.empty());
  const StaticCarDescription* target = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const StaticCarDescription& d : parked) {
    const float d2 = (d.position - car->getPosition()).length2();
    if (d2 < best) {
      best = d2;
      target = &d;
    }
  }
  const osg::Vec3f ahead = target->rotation * osg::Vec3f(1, 0, 0);
  const float back = static_cast<float>(target->length / 2 + car->getLength() / 2 + 3.0);
  const osg::Vec3f start = target->position - ahead * back;
  car->setNewPositionAndInit(start, target->rotation);
  GlobalCarSimState* global = GlobalCarSimState::instance();
  global->setCrashIncident(0, osg::Vec3f());

  // The driving view, the engine started, then the gas held.
  key(*view, '2', true);
  key(*view, '2', false);
  for (int i = 0; i < 3; ++i) viewer->frame();
  key(*view, '`', true);
  viewer->frame();
  key(*view, '`', false);
  key(*view, '`', true);
  for (int i = 0; i < 30; ++i) viewer->frame();
  key(*view, '`', false);
  key(*view, osgGA::GUIEventAdapter::KEY_Up, true);
  for (int i = 0; i < 600 && global->getCrashType() == 0; ++i) viewer->frame();
  key(*view, osgGA::GUIEventAdapter::KEY_Up, false);

  // The keys drove it there: a head-on contact with the parked car's rear.
  EXPECT_EQ(2, global->getCrashType()) << "car at " << car->getPosition().x() << " " << car->getPosition().y();
  EXPECT_GT((car->getPosition() - start).length(), 2.0f);
  EXPECT_TRUE(car->isBlocked());
  EXPECT_EQ(VornCarState::ENGINE_STOPPED_BY_EXAM, car->getCarState()->getDisabledEngineReason());
  // The contact lies on the parked car.
  EXPECT_LT((global->getCrashPos() - target->position).length(), target->length / 2 + 0.5);
  bool sounded = false;
  if (VornCarSound* sound = car->getCarState()->getSound()) {
    for (const std::string& r : sound->getRequests()) sounded = sounded || r.rfind("crash ", 0) == 0;
  }
  EXPECT_TRUE(sounded);
  cluster.endRun();
  cluster.close();
}

}  // namespace
