#pragma once
// An action adapter that asks for nothing: for handing events to a handler
// or manipulator outside a viewer.
#include <osgGA/GUIActionAdapter>

namespace kvotest {

struct NoActions : osgGA::GUIActionAdapter {
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  void requestWarpPointer(float, float) override {}
};

}  // namespace kvotest
