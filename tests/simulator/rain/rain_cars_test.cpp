// The cars' action on a copy of the demo installation: the user car's back
// light by day, and its rain handler on the main view and in the stream.
#include <gtest/gtest.h>

#include <osg/Light>
#include <osg/LightSource>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <cstdlib>

#include <manipulators/KVO_dr_MAN.h>
#include <manipulators/KVO_vm_MAN.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include "demo_install.h"
#include "world/CarCreation.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// Rebuilds the world for each weather and time of day, then looks at what creating the cars left
// in the scene.
class RainCars : public DemoTownCars {
 protected:
  // Night and rain are set before the cars are created, because the back light and the rain state
  // are decided there. Pointers taken from an earlier world should not be used after this call.
  void create(bool night, int rainValue) {
    freshWorld();
    world->w.parm->night = night;
    world->w.parm->rain = rainValue;
    CarHardware hardware = CarHardware::here();
    // No devices and keyboard only, so that a controller attached to the test machine cannot
    // change the result.
    hardware.deviceCount = [] { return std::size_t{0}; };
    hardware.keyboardOnly = [] { return true; };
    createCars(world->w, viewer.get(), 0, hardware);
    ASSERT_TRUE(world->w.userCar.valid());
  }
  // Looks only at the direct children of the user car's transform. The scene keeps ownership; null
  // means no light.
  osg::LightSource* backLight() const {
    osg::PositionAttitudeTransform* pat = world->w.userCar->getShell()->getPAT();
    for (unsigned i = 0; i < pat->getNumChildren(); ++i)
      if (auto* s = dynamic_cast<osg::LightSource*>(pat->getChild(i))) return s;
    return nullptr;
  }
};

TEST_F(RainCars, ABackLightByDayNoneAtNight) {
  create(false, 0);
  osg::LightSource* source = backLight();
  ASSERT_NE(nullptr, source);
  const osg::Light* light = source->getLight();
  EXPECT_EQ(7, light->getLightNum());
  EXPECT_EQ(osg::Vec4(0, 0, 0, 1), light->getAmbient());
  EXPECT_EQ(osg::Vec4(1, 1, 1, 1), light->getDiffuse());
  // The last component 1 makes it a light at a place, one unit up the car's z axis, not a
  // directional one.
  EXPECT_EQ(osg::Vec4(0, 0, 1, 1), light->getPosition());
  EXPECT_EQ(osg::Vec3(-1, 0, 0), light->getDirection());
  EXPECT_EQ(0.f, light->getSpotExponent());
  EXPECT_EQ(40.f, light->getSpotCutoff());
  // The light source alone does not light the model: its number, 7, must also be switched on in
  // the model's state.
  EXPECT_EQ(osg::StateAttribute::ON, world->modelNode->getStateSet()->getMode(GL_LIGHT0 + 7));

  create(true, 0);
  EXPECT_EQ(nullptr, backLight());
}

TEST_F(RainCars, TheRainHandlerJoinsTheMainViewAndTheStream) {
  for (int rainValue : {0, 1}) {
    SCOPED_TRACE(rainValue);
    // Taken anew in each pass, so the second is not measured against the first.
    const std::size_t objectsBefore = cluster.activeObjectCount();
    create(false, rainValue);
    // The handler exists with rain off too; only its state differs.
    RainHandler* handler = world->w.rainHandler.get();
    ASSERT_NE(nullptr, handler);
    bool onView = false;
    for (const auto& h : view->getEventHandlers()) onView = onView || h.get() == handler;
    EXPECT_TRUE(onView);
    // registered after the car manager's object
    EXPECT_GT(cluster.activeObjectCount(), objectsBefore);
    EXPECT_EQ(rainValue == 1, handler->isRainOn());
    EXPECT_EQ(rainValue == 1, world->w.userCar->getShell()->getMarker() != nullptr);
    // Without rain the splashes may be null, which makes the right side false as expected.
    EXPECT_EQ(rainValue == 1, world->modelNode->containsNode(handler->getSplashes()) && handler->getSplashes());
  }
}

}  // namespace
