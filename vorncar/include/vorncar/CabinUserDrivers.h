#pragma once
// The driving-school cabins: each driver starts its cabin's device program,
// trades one record with it per frame and feeds the user car from the
// cabin's pedals, wheel, gears and switches.
#include <cstdint>
#include <memory>

#include <vorncar/VornDriver.h>

class VornCarModel;
class CarPhysicsProfile;
namespace cabin {
class Log;
class Link;
struct Calibration;
}  // namespace cabin

// What a cabin driver shares with its copies: the log, the link and the
// profile.
struct CabinShared;

// The serial-port trainer: reads the cabin's 32-byte record, never waits.
class TrenerUserDriver : public VornUserDriver {
 public:
  static constexpr std::size_t kInSize = 32;
  explicit TrenerUserDriver(VornCarModel* model);
  void update(const osg::FrameStamp* stamp) override;
  // Interprets the stored record and feeds the car (the frame step after
  // the read); fuzz and tests call it directly.
  void interpret(const std::uint8_t* record, double time);

 protected:
  ~TrenerUserDriver() override;
  void startSimulator();
  void stopSimulator();

  VornCarModel* model;
  std::shared_ptr<CabinShared> shared;
  bool ready = false;
  bool firstHeadlight = false;
  std::uint8_t last[kInSize] = {};
};

// The USB trainer: sends the 16-byte panel record, waits for the 40-byte
// control record; automatic gearbox, horn and wipers.
class TrenerUserDriver2 : public VornUserDriver {
 public:
  static constexpr std::size_t kOutSize = 16;
  static constexpr std::size_t kInSize = 40;
  explicit TrenerUserDriver2(VornCarModel* model);
  void update(const osg::FrameStamp* stamp) override;
  void reInit() override { reinit = true; }
  // The panel record of this frame.
  void buildPanel(std::uint8_t out[kOutSize]) const;
  // Interprets a control record (steps after the read) and feeds the car.
  void interpret(const std::uint8_t* record, double time);
  bool linkUp() const { return link; }

 protected:
  ~TrenerUserDriver2() override;
  void startSimulator();
  void stopSimulator();

  bool link = false;
  VornCarModel* model;
  bool reinit = true;
  bool autoBox = false;
  std::shared_ptr<CabinShared> shared;
  std::uint8_t previous[kInSize] = {};
};

namespace osgViewer {
class ViewerBase;
}

// The car and truck cabins of the other maker: each frame the wheel force,
// speed and engine speed (the truck also its cabin's motion) go out, then
// the driver waits for the control record.
class DalskUserDriver : public VornUserDriver {
 public:
  static constexpr std::size_t kOutSize = 12;
  static constexpr std::size_t kInSize = 32;
  DalskUserDriver(VornCarModel* model, osgViewer::ViewerBase* viewer);
  void update(const osg::FrameStamp* stamp) override;
  void reInit() override { reinit = true; }
  // A jolt of the wheel on side 0 or 1 when force feedback is on.
  void bump(int side, double from, double to) override;
  void buildOutput(std::uint8_t out[kOutSize]);
  void interpret(const std::uint8_t* record, double time);
  bool linkUp() const { return link; }

 protected:
  ~DalskUserDriver() override;
  void startSimulator();
  void stopSimulator();

  bool link = false;
  VornCarModel* model;
  osgViewer::ViewerBase* viewer;
  bool reinit = true;
  bool pulse = false;
  int pulseSide = 0;
  std::shared_ptr<CabinShared> shared;
  std::uint8_t current[kInSize] = {};
  std::uint8_t previous[kInSize] = {};
};

class DalskVodezUserDriver : public VornUserDriver {
 public:
  static constexpr std::size_t kOutSize = 16;
  static constexpr std::size_t kInSize = 36;
  DalskVodezUserDriver(VornCarModel* model, osgViewer::ViewerBase* viewer);
  void update(const osg::FrameStamp* stamp) override;
  void reInit() override { reinit = true; }
  void bump(int side, double from, double to) override;
  void buildOutput(std::uint8_t out[kOutSize]);
  void interpret(const std::uint8_t* record, double time);
  bool linkUp() const { return link; }
  // The gear of a lever position against the gate's thresholds.
  static int leverGear(int x, int y, int xMin, int yMin, int xMax, int yMax);

 protected:
  ~DalskVodezUserDriver() override;
  void startSimulator();
  void stopSimulator();

  bool link = false;
  VornCarModel* model;
  osgViewer::ViewerBase* viewer;
  bool reinit = true;
  bool pulse = false;
  int pulseSide = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::shared_ptr<CabinShared> shared;
  std::uint8_t current[kInSize] = {};
  std::uint8_t previous[kInSize] = {};
};
