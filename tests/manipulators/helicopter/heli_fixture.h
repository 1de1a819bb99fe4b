#pragma once
// A helicopter scene built in the test with the scene's part names, a
// helicopter manipulator flying it in a fresh working folder (with a rocket
// model), the module's state back at load, and synthetic events.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Switch>
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include <string>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <manipulators/VertMan.h>
#include <no_actions.h>
#include <test_util.h>

// The manipulator with its frame step callable alone.
class HeliProbe : public VertMan {
 public:
  using VertMan::calcMovement;
  using VertMan::logEvents;
  const cluster::DeviceEvent* lastDeviceEvent() const { return _lastDeviceEvent.get(); }

 protected:
  ~HeliProbe() override = default;
};

// The helicopter: body "hcop" at the origin with a cabin box round it,
// both rotors, the nine switches, the lever indicator and the horizon ball,
// each with a small box to give it a size.
struct HeliScene {
  osg::ref_ptr<osg::Group> root;
  osg::PositionAttitudeTransform* body = nullptr;
  osg::MatrixTransform* mainRotor = nullptr;
  osg::MatrixTransform* tailRotor = nullptr;
  osg::MatrixTransform* indicator = nullptr;
  osg::MatrixTransform* globe = nullptr;
  osg::Switch* sw[10] = {};  // [1..9]

  // Without the node of that name (it keeps its children under another name).
  explicit HeliScene(const std::string& without = "");
  bool on(int i) const { return sw[i]->getValue(0); }
  // A box of the size at the centre (an obstacle for the rockets).
  void addBox(const osg::Vec3f& centre, float size);
};

class HeliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // setNode and init on the scene; the display is the test's.
  void start();
  // A frame at t seconds (the frame time step is 0.02 s by default).
  bool frame(double t);
  bool frames(int n);
  bool press(int key, int times = 1);
  bool release(int key);
  // Lifts the helicopter off: 31 presses and one frame.
  void takeOff();

  static std::string textOf(VornHUD* hud, const std::string& name);

  HeliScene scene;
  osg::ref_ptr<HeliProbe> heli = new HeliProbe;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  double time_ = 0.0;
  kvotest::WorkFolder dir_;

 private:
  kvotest::NoActions actions_;
};

// The module back at load (the library's help backdrop stays).
void resetHelicopterModule();
