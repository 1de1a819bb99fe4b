#pragma once
// The consumer force-feedback wheel with pedals, H-shifter, buttons and hat,
// and an optional hand-brake lever: each frame it turns the devices' events
// into the car model's inputs, drives the force feedback and moves the head
// of the cabin view.
#include <osg/ref_ptr>

#include <vorncar/VornDriver.h>

class VornCarModel;
class CarPhysicsProfile;

class G25UserDriver : public VornUserDriver {
 public:
  // nodeId: the cluster node whose devices (wheel 0, lever 1) are read.
  G25UserDriver(VornCarModel* model, int nodeId);

  void update(const osg::FrameStamp* stamp) override;
  void bump(int side, double from, double to) override;

 protected:
  ~G25UserDriver() override;

  int nodeId;
  VornCarModel* model;
};
