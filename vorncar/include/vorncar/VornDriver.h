#pragma once
// Who moves a car: the computer drivers and the user's cabin and wheel
// drivers derive from VornDriver.
#include <osg/FrameStamp>
#include <osg/Referenced>

#include <cstdint>

namespace zelvutils {
class VornStreetSegment;
}

class VornBaseCompDriver;
class VornTrafficBaseCompDriver;

class VornDriver : public osg::Referenced {
 public:
  VornDriver() = default;
  VornDriver(const VornDriver& other) : osg::Referenced() { (void)other; }

  virtual void update(const osg::FrameStamp* stamp) = 0;
  virtual const zelvutils::VornStreetSegment* getCurrentSegment() const = 0;
  virtual bool getCurrentOrder() const = 0;
  virtual int getCurrentLane() const = 0;
  // The driver as a computer driver, else null: the swarm asks this of
  // every car every frame, where a dynamic_cast would cost more than the
  // rest of its checks.
  virtual VornBaseCompDriver* asCompDriver() { return nullptr; }
  virtual const VornBaseCompDriver* asCompDriver() const { return nullptr; }

 protected:
  ~VornDriver() override = default;
};

// Base of the computer drivers of the traffic.
class VornBaseCompDriver : public VornDriver {
 public:
  VornBaseCompDriver() = default;
  VornBaseCompDriver(const VornBaseCompDriver& other) : VornDriver(other) {}

  virtual bool isInit() const = 0;
  virtual void setInit(bool init) = 0;
  virtual void setCrashed(bool crashed) = 0;
  virtual bool isDeadEnd() const = 0;
  virtual void setStartPosition(zelvutils::VornStreetSegment* segment, bool order, int lane, double offset) = 0;
  VornBaseCompDriver* asCompDriver() override { return this; }
  const VornBaseCompDriver* asCompDriver() const override { return this; }
  // As asCompDriver(): the driver as a traffic driver, else null, and
  // whether it is a tram's.
  virtual const VornTrafficBaseCompDriver* asTrafficDriver() const { return nullptr; }
  virtual bool isTramway() const { return false; }

 protected:
  ~VornBaseCompDriver() override = default;
};

// Base of the cabin and wheel drivers of the user car: the input state
// they fill from their devices every frame and pass to the car model.
class VornUserDriver : public VornDriver {
 public:
  VornUserDriver();
  VornUserDriver(const VornUserDriver& other) = default;
  VornUserDriver& operator=(const VornUserDriver& other) = default;

  bool isEnabled() const { return enabled; }
  void setEnabled(bool on) { enabled = on; }

  void update(const osg::FrameStamp* stamp) override {}
  const zelvutils::VornStreetSegment* getCurrentSegment() const override { return nullptr; }
  bool getCurrentOrder() const override { return true; }
  int getCurrentLane() const override { return 0; }
  virtual const zelvutils::VornStreetSegment* getNextSegment() const { return nullptr; }
  virtual bool isTurning() const { return true; }
  virtual void reInit() {}
  // A jolt of the device (the outside-city physics send one when the car
  // hits an obstacle: side 0 or 1, then 0 and 0.1); nothing here.
  virtual void bump(int side, double from, double to);

 protected:
  ~VornUserDriver() override = default;

  bool enabled = true;
  double lastFrameTime = 0.0;
  std::int32_t unused0 = 0;
  double gas = 0.0;
  double brake = 0.0;
  double steering = 0.0;
  double clutch = 0.0;
  double handBrake = -1.0;
  std::int32_t gearLever = -2;  // not yet read
  std::int32_t inputs[4] = {0, 0, 0, 0};
  std::int32_t moreInputs[2] = {0, 0};
  double lastValue = 0.0;
  bool bumpActive = false;      // a force-feedback jolt is running
  std::uint64_t bumpStart = 0;  // timer tick when it began
};
