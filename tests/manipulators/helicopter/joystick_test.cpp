// The helicopter's devices: logged past the threshold, never steering; the
// lever indicator belongs to the keyboard lever only.
#include <devices/ClusterDevices.h>
#include <params/Kvo2ParmClass.h>

#include "heli_fixture.h"

namespace {

using Events = std::vector<osg::ref_ptr<cluster::DeviceEvent>>;

osg::ref_ptr<cluster::DeviceEvent> axes(int x, int y, int z, int u) {
  osg::ref_ptr<cluster::DeviceEvent> e = new cluster::DeviceEvent;
  e->type = cluster::DeviceEvent::Axes;
  e->axes[0] = x;
  e->axes[1] = y;
  e->axes[2] = z;
  e->axes[3] = u;
  return e;
}

}  // namespace

TEST_F(HeliTest, StickLogsMovesPastTheThreshold) {
  osg::ref_ptr<cluster::DeviceEvent> button = new cluster::DeviceEvent;
  button->type = cluster::DeviceEvent::Pressed;
  button->button = 2;
  osg::ref_ptr<cluster::DeviceEvent> hat = new cluster::DeviceEvent;
  hat->type = cluster::DeviceEvent::Hat;
  hat->hat = 9000;
  const Events events = {axes(30000, 30000, 0, 0), axes(31000, 29000, 0, 0), axes(31001, 27500, 0, 0), button, hat};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  heli->logEvents(1, events);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The first values are only remembered; a move of exactly 1000 is not logged.
  EXPECT_EQ("X    31001 prev=   30000 (side naklon)\nY    27500 prev=   30000 (main naklon)\nPOV 9000\n", out);
  EXPECT_NE(std::string::npos, err.find("02 Button G25 pressed..."));
  EXPECT_EQ(hat.get(), heli->lastDeviceEvent());
  EXPECT_EQ(0.f, helicopterState().rollRate);
}

TEST_F(HeliTest, LeverAndPedalsLogTheirAxes) {
  ::testing::internal::CaptureStdout();
  heli->logEvents(2, {axes(0, 0, 0, 100), axes(0, 0, 0, 5000)});
  // The pedals' first reading counts as released, whatever it shows.
  heli->logEvents(3, {axes(0, 100, 100, 0), axes(0, 64600, 60000, 0)});
  EXPECT_EQ("---2---> U 5000 (gaz)\n###> Z 60000 (left  pedal)\n", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, helicopterState().collectiveSteps);
}

TEST_F(HeliTest, WithALeverDeviceTheIndicatorIsNotNeeded) {
  Kvo2ParmClass parm;
  parm.setJoy2ok(true);
  scene = HeliScene("ind2s");
  start();  // no exit
  EXPECT_TRUE(helicopterState().joystick2);
  // Frames find no device on this computer and go on.
  press('a', 40);
  frames(3);
  EXPECT_EQ(osg::Matrixd(), scene.indicator->getMatrix());
  parm.setJoy2ok(false);
}
