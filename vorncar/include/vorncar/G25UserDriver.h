#pragma once
// The consumer force-feedback wheel with pedals, H-shifter, buttons and hat,
// and an optional hand-brake lever: each frame it turns the devices' events
// into the car model's inputs, drives the force feedback and moves the head
// of the cabin view.
#include <osg/ref_ptr>

#include <functional>
#include <memory>

#include <vorncar/VornDriver.h>

class VornCarModel;
class CarPhysicsProfile;
namespace cluster {
class DXEffect;
class DeviceEvent;
}  // namespace cluster

class G25UserDriver : public VornUserDriver {
 public:
  // nodeId: the cluster node whose devices (wheel 0, lever 1) are read.
  G25UserDriver(VornCarModel* model, int nodeId);
  // Shares the effects, events, model and profile.
  G25UserDriver(const G25UserDriver& other);

  void update(const osg::FrameStamp* stamp) override;
  void bump(int side, double from, double to) override;

  // What ends the process after message box 55 of an out-of-range wheel
  // mode (exit code 0); tests put a function of their own that returns.
  // Null puts back the process's end.
  void setProcessEnd(std::function<void(int)> end);

 protected:
  ~G25UserDriver() override;

  void handleButton(const cluster::DeviceEvent& e);
  void handleAxes(const cluster::DeviceEvent& e, bool stallCheck);
  void updateLever();
  void wheelForceFeedback(bool hasWheel);
  void leverForceFeedback();
  void moveHead(double dt);
  // The indicator mode, read on first use; an out-of-range mode file ends
  // the process.
  int indicatorMode();

  int nodeId;
  int hatDirection = -1;
  bool headRecentring = false;
  int headTurnFlags = 0;
  osg::ref_ptr<cluster::DXEffect> springEffect;    // condition type 0
  osg::ref_ptr<cluster::DXEffect> frictionEffect;  // condition type 3: the resistance
  osg::ref_ptr<cluster::DXEffect> centringEffect;  // constant: the self-centring force
  osg::ref_ptr<cluster::DXEffect> bumpEffect;
  osg::ref_ptr<cluster::DXEffect> leverEffect;
  osg::ref_ptr<cluster::DeviceEvent> lastWheelEvent;
  osg::ref_ptr<cluster::DeviceEvent> lastLeverEvent;
  bool delegatedForceFeedback = false;
  VornCarModel* model;
  std::shared_ptr<CarPhysicsProfile> profile;

  int g25Mode = 0;
  bool g25ModeRead = false;
  std::function<void(int)> processEnd;
};
