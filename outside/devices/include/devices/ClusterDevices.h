#pragma once
// Steering wheels, pedals, hand-brake levers and their force feedback,
// read through SDL2's joystick and haptic interfaces.
//
// The manager finds the devices itself on first use: the first controller
// with two or more axes is the wheel (index 0), a controller whose name
// holds "brake" is the hand-brake lever (index 1). Device files can name
// another controller and change its axes. Without any device the list is
// empty and every call still answers.
//
// Device file ("_devconfig.txt", "_devconfig_handbreak.txt"), one setting
// a line, '#' starts a comment:
//   index 0|1              0 the wheel, 1 the hand-brake lever (default 0)
//   name <text>            a controller whose name holds <text>, any case
//   axis <member> <n>      member wheel|throttle|brake|clutch, n axis number
//                          (-1: none); the lever's value is its throttle
//   invert <member>        the raw value counts from the other end
//   mode <n>               the device's mode value (default 1)
//   delegate 1             bumps go to the record list (an outside force-
//                          feedback service) instead of the wheel's effects
#include <osg/Referenced>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>
#include <vector>

struct _SDL_Joystick;
struct _SDL_Haptic;

namespace cluster {

// Raw axes run 0..65536; a centred wheel is 32768, a released pedal 65536.
class DeviceEvent : public osg::Referenced {
 public:
  enum Type { State = 0, Released = 1, Pressed = 2, Axes = 3, Hat = 4 };
  static constexpr int kMaxAxes = 8;

  DeviceEvent() = default;
  // A copy of other with another type.
  DeviceEvent(const DeviceEvent& other, int type);

  // Button held (1-based, as the device reports it) when this event was made.
  bool isButtonPressed(int button) const;

  int type = State;
  int button = 0;  // the button of a press or release, 1-based
  int wheel = 32768;
  int throttle = 65536;
  int brake = 65536;
  int clutch = 65536;
  int axes[kMaxAxes] = {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768};
  int hat = -1;  // hundredths of a degree: 0 up, 9000 right; -1 centred
  std::uint64_t buttons = 0;  // bit n-1 set while button n is held
};

// A force-feedback effect. Values in the range of the Parts: strengths and
// magnitudes -10000..10000, dead band 0..10000, durations in seconds.
class DXEffect : public osg::Referenced {
 public:
  enum Kind { Condition, Constant };

  Kind kind() const { return kind_; }
  int conditionType() const { return type_; }  // 0 spring 1 damper 2 inertia 3 friction

  int strength = 0;     // condition: coefficient
  int parameter2 = 0;   // condition: dead band
  int magnitude = 0;    // constant force
  double duration = 0;  // 0: until stopped
  int direction[2] = {0, 0};
  int axisCount = 1;

  // Hands the parameters to the device the first time.
  bool apply();
  // Hands changed parameters to the device.
  bool update();
  bool start();
  bool stop();
  bool isStarted() const { return started_; }
  int updates() const { return updates_; }

 private:
  friend class Device;
  DXEffect(_SDL_Haptic* haptic, Kind kind, int type);
  ~DXEffect() override;
  bool upload();

  _SDL_Haptic* haptic_;
  Kind kind_;
  int type_;
  int id_ = -1;
  bool started_ = false;
  int updates_ = 0;
};

class Device : public osg::Referenced {
 public:
  int getNodeId() const { return nodeId_; }
  int getIndex() const { return index_; }
  const std::string& getName() const { return name_; }
  bool supportsForceFeedback() const;
  // Polled devices keep only an accumulated state; ours give events.
  bool isPolled() const { return false; }
  int getMode() const { return mode_; }

  // Events since the last call, in the order they happened.
  std::vector<osg::ref_ptr<DeviceEvent>> takeEvents();
  // The current state; null until the device has been read once.
  DeviceEvent* getAccumulatedState();
  // Reads the device now into the accumulated state.
  void initAccumulatedState();

  // Null when the device has no force feedback.
  DXEffect* createConditionalEffect(int type);
  DXEffect* createConstantEffect();

  // --- for the manager and tests ---
  enum Member { Wheel, Throttle, Brake, Clutch, MemberCount };
  struct Config {
    int index = 0;
    std::string name;
    int axis[MemberCount] = {0, 1, 2, 3};
    bool invert[MemberCount] = {false, false, false, false};
    int mode = 1;
    bool delegate = false;
  };
  const Config& config() const { return config_; }
  int joystickId() const { return instanceId_; }

 private:
  friend class DeviceManager;
  Device(int nodeId, _SDL_Joystick* joystick, _SDL_Haptic* haptic, const Config& config);
  ~Device() override;
  void close();
  void fill(DeviceEvent& e) const;
  void onAxes();
  void onButton(int button, bool down);
  void onHat(int value);

  int nodeId_;
  int index_;
  std::string name_;
  _SDL_Joystick* joystick_;
  _SDL_Haptic* haptic_;
  int instanceId_;
  Config config_;
  int mode_;
  bool fromFile_ = false;
  std::vector<osg::ref_ptr<DeviceEvent>> pending_;
  osg::ref_ptr<DeviceEvent> state_;
  std::vector<osg::ref_ptr<DXEffect>> effects_;
};

// A bump handed to an outside force-feedback service.
struct ForceFeedbackRecord : public osg::Referenced {
  int side = 0;
  bool pending = false;
  osg::observer_ptr<Device> device;
  osg::ref_ptr<DXEffect> effect;  // made on the first bump
};

class DeviceManager {
 public:
  static DeviceManager* instance();

  // Reads a device file and binds the device it names to the node; null
  // when the file is missing or malformed (reported) or no such device is
  // attached.
  Device* createDeviceFromFile(void* window, int clusterId, const char* file);
  std::vector<osg::ref_ptr<Device>>& getDeviceList();
  std::vector<osg::ref_ptr<ForceFeedbackRecord>>& getRecordList();
  Device* getDeviceById(int nodeId, int index);
  // Closes every device; the next use finds them again.
  void release();

  // Reads the controllers (every Device::takeEvents does it).
  void update();
  // Finds the controllers attached now (first use does it).
  void discover();
  // A device file ("_devconfig.txt"): a few settings with room for
  // comments; a larger file is refused unread.
  static constexpr std::size_t kConfigLimit = std::size_t{64} << 10;
  static bool parseConfig(const std::string& text, Device::Config& out, int& line, std::string& why);

 private:
  DeviceManager() = default;
  bool init();
  Device* open(int joystickIndex, const Device::Config& config, int nodeId);
  Device* findByInstance(int instanceId);

  bool initialised_ = false;
  bool discovered_ = false;
  bool haptic_ = false;
  std::vector<osg::ref_ptr<Device>> devices_;
  std::vector<osg::ref_ptr<ForceFeedbackRecord>> records_;
};

}  // namespace cluster
