#pragma once
// Keyboard driving of the user car: pedals, steering, clutch, gears, hand
// brake, ignition, lights, indicators and wipers. While keyboard driving is
// on it feeds the car model every frame and advances it; '!' switches
// between the keyboard and the entity's cabin driver.
#include <osg/ref_ptr>
#include <osgGA/GUIEventHandler>

#include <cstdint>
#include <memory>

#include <vorncar/CarPhysicsProfile.h>
#include <vorncar/VornCarEntity.h>

class CarKeyboardEventHandler : public osgGA::GUIEventHandler {
 public:
  // Reads the keyboard's control profile from "profileKeyboard.txt".
  CarKeyboardEventHandler(int clusterNodeId, VornCarEntity* entity);

  // On also switches the car's automatic gearbox on.
  void setKeyboardEnabled(bool on);
  bool isKeyboardEnabled() const { return keyboardEnabled; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // The pedal, steering and clutch positions fed to the model.
  double getGas() const { return gas; }
  double getBrake() const { return brake; }
  double getClutch() const { return clutch; }
  double getSteering() const { return steering; }
  double getHandBrake() const { return handBrake; }
  bool isNavigatorKeys() const { return navigatorKeys; }
  const CarPhysicsProfile& getProfile() const { return *keyboardProfile; }

 protected:
  ~CarKeyboardEventHandler() override;

 private:
  void keyDown(int key);
  void keyUp(int key);
  bool frame(double time);

  std::int32_t clusterNodeId;
  double lastFrameTime;
  std::int32_t steeringKey = 0;  // 1 left, 2 right
  std::int32_t pedalKey = 0;     // 1 gas, 2 brake
  std::int32_t clutchKey = 0;    // 1 pressing, -1 releasing
  double gas = 0.0;
  double brake = 0.0;  // negative while braking
  double clutch = 0.0;
  double steering = 0.0;
  double handBrake = 0.0;  // 0 or 8
  bool keyboardEnabled = false;
  bool starterHeld = false;
  bool hornHeld = false;
  osg::ref_ptr<VornCarEntity> entity;
  bool navigatorKeys = false;
  std::unique_ptr<CarPhysicsProfile> keyboardProfile;
};
