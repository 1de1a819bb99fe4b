#pragma once
// The driving camera on a small generated car: a subclass that reaches the
// flags the keys set, a test that works in its own folder with a sound
// monitor file and fresh run state, and helpers to read a camera pose.
#include <osg/Matrixd>
#include <osg/Vec3d>
#include <osgViewer/View>

#include <string>
#include <vector>

#include <kvo/world.h>
#include <manipulators/KVO_dr_MAN.h>

#include "man_fixture.h"
#include "shell_fixture.h"

namespace drivecam {

class Drive : public KVO_dr_MAN {
 public:
  explicit Drive(bool roadGripKey = true, bool cullingOff = false) : KVO_dr_MAN(roadGripKey, cullingOff) {}

  void setPitch(double p) { pitch = p; }
  void setSpeedMode(int m) { speedMode = m; }
  void setFree(bool on) { freeFlag = on; }
  void setNavigatorControl(bool on) { navigatorControl = on; }
  void setPitchKeys(bool up, bool down) {
    pitchUpKey = up;
    pitchDownKey = down;
  }
  void setMove(int i, bool on) { move[i] = on; }
  // The held keys as words: "-x +x +y -y +z -z up down", those set only.
  std::string heldKeys() const;

 protected:
  ~Drive() override = default;
};

// The camera's place, look direction and screen-up in the world.
osg::Vec3d eyeOf(const osg::Matrixd& m);
osg::Vec3d lookOf(const osg::Matrixd& m);
osg::Vec3d upOf(const osg::Matrixd& m);

mantest::Event keyUp(int key, double t = 0.0);
mantest::Event event(osgGA::GUIEventAdapter::EventType type, double t = 0.0);

class DriveCamera : public mantest::ManTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The test car at p turned by q, with a driver's eye offset.
  void placeCar(const osg::Vec3f& p, const osg::Quat& q);
  // Every call on the culling object from now on, by name.
  void watchCulling();

  // The test's run state and car manager, made in its folder when first asked.
  kvo::World world_;
  shelltest::TestCar car_;
  osg::ref_ptr<Drive> drive_ = new Drive;
  osg::ref_ptr<osgViewer::View> view_ = new osgViewer::View;
  std::vector<std::string> cullingCalls_;
};

}  // namespace drivecam
