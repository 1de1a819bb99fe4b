/*
 * Supplies the camera tests with a test car, key and frame events, and readings of a camera
 * matrix. DriveCamera puts the shared DriveModule back to its start values before and after each
 * test, since that object outlives them. placeCar() poses the car first and then hands its shell
 * to the camera.
 */
#include "camera_fixture.h"

#include <cstdlib>
#include <fstream>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include <params/Kvo2ParmClass.h>
#include "drive/DriveModule.h"

namespace drivecam {

std::string Drive::heldKeys() const {
  // The order must match the indices of move[]; the signs do not alternate evenly, since 0 is -x
  // but 2 is +y.
  static const char* const names[6] = {"-x", "+x", "+y", "-y", "+z", "-z"};
  std::string s;
  auto add = [&s](const char* w) { s += s.empty() ? w : std::string(" ") + w; };
  for (int i = 0; i < 6; ++i)
    if (move[i]) add(names[i]);
  if (pitchUpKey) add("up");
  if (pitchDownKey) add("down");
  return s;
}

osg::Vec3d eyeOf(const osg::Matrixd& m) { return m.getTrans(); }
// transform3x3 leaves the translation out, so the camera's own -z axis comes back as a pure
// direction.
osg::Vec3d lookOf(const osg::Matrixd& m) { return osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), m); }
osg::Vec3d upOf(const osg::Matrixd& m) { return osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), m); }

mantest::Event keyUp(int key, double t) {
  mantest::Event e = mantest::key(key, t);
  e->setEventType(osgGA::GUIEventAdapter::KEYUP);
  return e;
}

mantest::Event event(osgGA::GUIEventAdapter::EventType type, double t) {
  mantest::Event e = mantest::frame(t);
  e->setEventType(type);
  return e;
}

namespace {

void resetModule() {
  kvo01man::DriveModule& m = kvo01man::DriveModule::instance();
  m.mainCulling = true;
  m.backCulling = true;
  m.cullingSetUp = false;
  m.cullingCalls = {};
  m.culling.FreeAmc1();
  m.culling.root = nullptr;
}

}  // namespace

void DriveCamera::SetUp() {
  ManTest::SetUp();
  ::setenv("KVO_NO_AUDIO", "1", 1);
  ::unsetenv("OSG_DRIVE_MANIPULATOR_HEIGHT");
  std::ofstream(path("__monitor.txt")) << "1\n0\n0\n";
  Kvo2ParmClass().KVO2setSceneType(1);
  resetModule();
  car_ = shelltest::makeTestCar();
}

void DriveCamera::TearDown() {
  // Also drops the cullingCalls function, which may capture this test object.
  resetModule();
  ManTest::TearDown();
}

void DriveCamera::placeCar(const osg::Vec3f& p, const osg::Quat& q) {
  car_.model->setPosition(p);
  car_.model->setRotation(q);
  drive_->setCar(car_.shell.get());
}

void DriveCamera::watchCulling() {
  kvo01man::DriveModule::instance().cullingCalls = [this](const std::string& call) {
    cullingCalls_.push_back(call);
  };
}

}  // namespace drivecam
