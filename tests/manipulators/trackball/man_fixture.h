#pragma once
// What the manipulator suites share: synthetic events in normalised window
// coordinates, an action adapter that records requests, the message boxes
// caught instead of shown, and a test working in its own folder.
#include <string>
#include <vector>

#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include "test_util.h"

namespace mantest {

using Event = osg::ref_ptr<osgGA::GUIEventAdapter>;

// A mouse event at normalised (x, y) (both -1..1, y up) at time t.
Event mouse(osgGA::GUIEventAdapter::EventType type, float x, float y, double t, unsigned buttons);
Event key(int key, double t = 0.0);
Event frame(double t);

class Actions : public osgGA::GUIActionAdapter {
 public:
  void requestRedraw() override { ++redraws; }
  void requestContinuousUpdate(bool on) override {
    continuous = on;
    ++continuousCalls;
  }
  void requestWarpPointer(float, float) override {}

  int redraws = 0;
  int continuousCalls = 0;
  bool continuous = false;
};

// Catches every message box; the folder is the working folder for the test.
class ManTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_ / name; }

  kvotest::WorkFolder dir_;
  std::vector<std::string> boxes_;
  Actions aa_;
};

}  // namespace mantest
