#pragma once
// A free view in a fresh working folder and a World of its own (the
// library's shared state as at load), and synthetic events.
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include <string>

#include <gtest/gtest.h>

#include <kvo/world.h>
#include <manipulators/KVO_vm_MAN.h>
#include <test_util.h>

class QuietActions : public osgGA::GUIActionAdapter {
 public:
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  void requestWarpPointer(float x, float y) override {
    warped = true;
    warpX = x;
    warpY = y;
  }
  bool warped = false;
  float warpX = 0.f, warpY = 0.f;
};

class FreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string file(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& text) const;

  // A frame at time t with the mouse at normalised x (-1 left edge, +1
  // right edge) and these buttons held.
  static osg::ref_ptr<osgGA::GUIEventAdapter> frameEvent(double t, double xn = 0.0, unsigned buttons = 0);
  static osg::ref_ptr<osgGA::GUIEventAdapter> keyEvent(int key, bool down = true);
  bool frame(KVO_vm_MAN& view, double t, double xn = 0.0, unsigned buttons = 0);
  bool press(KVO_vm_MAN& view, int key);
  bool release(KVO_vm_MAN& view, int key);

  QuietActions actions_;

 private:
  kvo::World world_;
  kvotest::WorkFolder dir_;
};
