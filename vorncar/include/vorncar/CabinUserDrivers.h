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
  // One record out, one in; a failure is logged and drops the link, and
  // the record read is then all zeros.
  void exchange(const std::uint8_t out[kOutSize], std::uint8_t in[kInSize]);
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
template <std::size_t OutSize, std::size_t InSize>
class DalskCabinDriver : public VornUserDriver {
 public:
  static constexpr std::size_t kOutSize = OutSize;
  static constexpr std::size_t kInSize = InSize;
  void update(const osg::FrameStamp* stamp) override;
  void reInit() override { reinit = true; }
  // A jolt of the wheel on side 0 or 1 when force feedback is on.
  void bump(int side, double from, double to) override;
  virtual void buildOutput(std::uint8_t out[kOutSize]) = 0;
  virtual void interpret(const std::uint8_t* record, double time) = 0;
  bool linkUp() const { return link; }

 protected:
  DalskCabinDriver(VornCarModel* m, osgViewer::ViewerBase* v) : model(m), viewer(v) {}
  ~DalskCabinDriver() override;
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

class DalskUserDriver : public DalskCabinDriver<12, 32> {
 public:
  DalskUserDriver(VornCarModel* model, osgViewer::ViewerBase* viewer);
  void buildOutput(std::uint8_t out[kOutSize]) override;
  void interpret(const std::uint8_t* record, double time) override;

 protected:
  ~DalskUserDriver() override = default;
  void startSimulator();
};

class DalskVodezUserDriver : public DalskCabinDriver<16, 36> {
 public:
  DalskVodezUserDriver(VornCarModel* model, osgViewer::ViewerBase* viewer);
  void buildOutput(std::uint8_t out[kOutSize]) override;
  void interpret(const std::uint8_t* record, double time) override;
  // The gear of a lever position against the gate's thresholds.
  static int leverGear(int x, int y, int xMin, int yMin, int xMax, int yMax);

 protected:
  ~DalskVodezUserDriver() override = default;
  void startSimulator();

  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // The truck edition: switching the ignition off restarts the exercise.
  bool truckEdition = false;
};

// The Halvet cabin's link scrambler and packets. Once the device has sent
// its identity, the panel data go out scrambled and the control data come
// in scrambled, as long as the device's check byte shows that it follows.
namespace halvet {

// The six byte operations; each takes a key byte.
std::uint8_t opXor(std::uint8_t v, std::uint8_t key);
std::uint8_t opRotateRight(std::uint8_t v, std::uint8_t key);
std::uint8_t opRotateLeft(std::uint8_t v, std::uint8_t key);
std::uint8_t opAdd(std::uint8_t v, std::uint8_t key);
std::uint8_t opSubtract(std::uint8_t v, std::uint8_t key);
std::uint8_t opFlipBit(std::uint8_t v, std::uint8_t key);

using ByteOp = std::uint8_t (*)(std::uint8_t, std::uint8_t);
struct Transform {
  ByteOp scramble;
  ByteOp undo;
};

// The device program holds the same initial table and key byte.
struct Scrambler {
  Scrambler();
  std::uint8_t lastKey;
  std::uint8_t counter = 0;
  std::uint16_t seed = 0;
  std::uint8_t expected = 0;
  bool setUp = false;
  int mismatches = 0;
  std::size_t firstLength = 0;  // its last byte is every packet's check byte
  Transform table[6];
};

void rotateTransforms(Scrambler& s, std::uint8_t r);
// Takes the device's first packet (identity unscrambled in place).
void initScrambler(Scrambler& s, std::uint8_t* packet, std::size_t n);
// Scrambles n panel bytes in place with a key drawn from the project's
// generator.
void scrambleOutput(Scrambler& s, std::uint8_t* data, std::size_t n);
// Undoes the scrambling of the first n bytes when the check byte matches;
// after three mismatches packets pass as they came.
void unscrambleInput(Scrambler& s, std::uint8_t* packet, std::size_t n);

struct Panel {
  int tacho = 0, speed = 0, fuel = 0, temp = 0;
  bool rightL = false, leftL = false, minfuel = false, farL = false, handbrake = false, emergency = false,
       panel = false, lamps = false;
};
struct Input {
  int gas = 0, wheel = 0, brake = 0, clunch = 0;
  bool gabL = false, nearL = false, rightL = false, leftL = false, farLout = false, ignition = false,
       starter = false, emergency = false;
  int gear = 0;
  bool sound = false, belt = false;
  int wiper = 0;
  int handbrake = 0;
  bool farLin = false, siren = false, flasher = false;
};

// log may be null; its lines go to the log file only.
void buildOutputPacket(Scrambler& s, const Panel& p, std::uint8_t* out, std::size_t n, cabin::Log* log);
void parseInputPacket(Scrambler& s, Input& in, std::uint8_t* packet, std::size_t n, cabin::Log* log);

}  // namespace halvet

// The Halvet cabin: each frame the 14-byte panel packet goes out and the
// 10-byte control packet must already be waiting.
class HalvetUserDriver : public VornUserDriver {
 public:
  static constexpr std::size_t kOutSize = 14;
  static constexpr std::size_t kInSize = 10;
  explicit HalvetUserDriver(VornCarModel* model);
  void update(const osg::FrameStamp* stamp) override;
  void reInit() override { reinit = true; }
  // The panel of this frame, from the car and the previous input.
  halvet::Panel panel() const;
  // Takes parsed input (the steps after the read) and feeds the car.
  void interpret(const halvet::Input& input, double time);
  bool linkUp() const { return link; }

 protected:
  ~HalvetUserDriver() override;
  void startSimulator();
  void stopSimulator();
  void sendDataToDevice();
  // A whole packet within wait seconds (0: it must be waiting already).
  bool readInput(double wait = 0);
  void onFirstReply();

  VornCarModel* model;
  bool reinit = true;
  bool link = false;
  std::shared_ptr<CabinShared> shared;
  halvet::Scrambler scrambler;
  std::uint8_t input[kInSize] = {};
  std::uint8_t output[kOutSize] = {};
  halvet::Input previous{};
};
