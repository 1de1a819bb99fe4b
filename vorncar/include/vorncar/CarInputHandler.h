#pragma once
// Set-up and tuning keys of the user car: the driver's eye and head in the
// cabin, looking aside and back, headlights, traffic pause, the exam-ground
// timer, re-placing the car at its home positions, and saving the eye point
// into the car folder's "override.txt".
#include <osgGA/GUIEventHandler>

#include <cstdint>

class CarInputHandler : public osgGA::GUIEventHandler {
 public:
  CarInputHandler();

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // Moves and turns the eye by the held keys over dt seconds, then keeps it
  // inside the cabin.
  void calculateParams(double dt);
  // Writes the eye point (driver position plus eye offset) as the car's
  // driver position; false, with a message, when it cannot be written.
  bool saveParams();

 protected:
  ~CarInputHandler() override = default;

 private:
  bool keyDown(const osgGA::GUIEventAdapter& ea);
  bool keyUp(int key);
  void replaceAtHome(unsigned index);

  std::int32_t heightKey = 0;
  std::int32_t sidewaysKey = 0;
  std::int32_t headTurnKey = 0;
  std::int32_t depthKey = 0;
  double lastFrameTime = 0.0;
  bool navigatorKeys = false;
};
