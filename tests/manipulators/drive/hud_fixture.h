#pragma once
// A driving camera in a fresh working folder with the library's and the
// run's shared state back at load, a car on demand, and its displays read
// back by item name.
#include <osg/Vec4f>
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>

#include <string>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <kvo/world.h>
#include <manipulators/KVO_dr_MAN.h>
#include <no_actions.h>
#include <test_util.h>

#include "model_fixture.h"

namespace drivetest {
inline const osg::Vec4f kYellow(1, 1, 0, 1), kGreen(0, 1, 0, 1), kRed(1, 0, 0, 1), kWhite(1, 1, 1, 1),
    kBlack(0, 0, 0, 1), kBlue(0, 0, 1, 1), kCyan(0, 1, 1, 1);
}  // namespace drivetest

// The camera with its per-frame and F1 steps callable one by one.
class DriveProbe : public KVO_dr_MAN {
 public:
  DriveProbe() : KVO_dr_MAN(true, true) {}
  using KVO_dr_MAN::takeModelName;
  using KVO_dr_MAN::toggleHelp;
  using KVO_dr_MAN::updateHud;
  using KVO_dr_MAN::writeInfoPanel;

 protected:
  ~DriveProbe() override = default;
};

class DriveHudTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void write(const std::string& name, const std::string& text) const;
  // A car of that model name, length 4 and width 1.8, power on, at the
  // probe's side in the cabin view.
  void addCar(const std::string& modelName = "v2107blu");
  // Runs the camera as a slave of a cluster (true) or as the only process.
  static void beSlave(bool slave);
  // A frame event and a key press through the camera's event handler.
  bool frame();
  bool press(int key);

  // The item's text, or "<none>" when the display has no such item.
  static std::string textOf(VornHUD* hud, const std::string& name);
  static osg::Vec4f colourOf(VornHUD* hud, const std::string& name);
  static osg::Vec3f placeOf(VornHUD* hud, const std::string& name);

  // The test's drive module, cluster, simulation state and recorder: fresh
  // for each test and gone with it, after the camera and display.
  kvo::World world_;
  osg::ref_ptr<DriveProbe> drive = new DriveProbe;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<TestCarModel> model;
  VornCarState* state = nullptr;

 private:
  kvotest::NoActions actions_;
  kvotest::WorkFolder dir_;
};
