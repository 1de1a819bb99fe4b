#pragma once
// The switches and gauges of one car: kind and mode, lamps, gear, pedals,
// hand brake, engine and electrics, wipers, horn, seat belt, the mirrors'
// cameras and the car's sound. It travels to the slave screens through the
// cluster stream and into the recorder's frames.
#include <cluster/VornCluster.h>
#include <osg/Camera>
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <cstdint>
#include <functional>
#include <vector>

class DataConverter;
class VornCarSound;

class VornCarState : public osg::Referenced, public ISerializable {
 public:
  enum CarMode { USER_CAR = 0, COMP_CAR = 1 };
  enum CarType { CAR = 0, TRAM = 3, BUS = 4 };
  enum HeadlightMode { HEADLIGHT_OFF = 0, HEADLIGHT_DIPPED = 1, HEADLIGHT_FULL = 2 };
  enum Lights { INDICATOR_0 = 0, INDICATOR_1 = 1, BRAKE_LIGHT = 2, HAZARD = 3 };
  enum WiperState { WIPERS_OFF = 0, WIPERS_SLOW = 1, WIPERS_FAST = 2 };
  enum DisabledEngineReason {
    ENGINE_NOT_DISABLED = 0,
    ENGINE_SWITCHED_OFF = 1,
    ENGINE_STALLED = 2,
    ENGINE_STOPPED_BY_RULES = 3,
    ENGINE_STOPPED_BY_EXAM = 4
  };
  enum Gear1ModeType { GEAR_MODE_STALL = 0, GEAR_MODE_CREEP = 1 };

  static constexpr std::int32_t HandBrakeNumPoints = 12;
  // Seconds the brake light stays shown after it was last switched on.
  static constexpr double kBrakeLightWindow = 0.1;
  static constexpr double kBlinkPeriod = 0.3;
  static constexpr double kFlashPeriod = 0.2;

  // Seconds of the program's timer; the state's clock unless one is set.
  static double timerSeconds();

  VornCarState();
  VornCarState(const VornCarState& other);
  VornCarState& operator=(const VornCarState& other);

  // The source of the program time the brake-light window and the oil
  // lamp read (tests and scripted runs hand in their own clock; the car's
  // physics read the same one through now()).
  void setClock(std::function<double()> clock);
  double now() const;

  // ---- plain accessors ----
  CarMode getCarMode() const { return static_cast<CarMode>(carMode); }
  void setCarMode(CarMode mode) { carMode = mode; }
  CarType getCarType() const { return static_cast<CarType>(carType); }
  void setCarType(CarType type) { carType = type; }
  bool isLightsOn() const { return lightsOn; }
  bool isShowFlashingLight() const { return showFlashingLight; }
  void setShowFlashingLight(bool on) { showFlashingLight = on; }
  bool isFlashingLightOn() const { return flashingLightOn; }
  HeadlightMode getHeadlight() const { return static_cast<HeadlightMode>(headlight); }
  void setHeadlight(HeadlightMode mode);
  bool getSafetyBeltState() const { return safetyBelt; }
  void setSafetyBeltState(bool on) { safetyBelt = on; }
  bool isParkingLight() const { return parkingLight; }
  void setParkingLight(bool on);
  bool isAutoGearBox() const { return autoGearBox; }
  void setAutoGearBox(bool on) { autoGearBox = on; }
  int getGearNum() const { return gearNum; }
  void setGearNum(int gear) { gearNum = gear; }
  int getDeviceSetGearNum() const { return deviceSetGearNum; }
  void setDeviceSetGearNum(int gear) { deviceSetGearNum = gear; }
  bool isStarted() const { return started; }
  void setStarted(bool on) { started = on; }
  DisabledEngineReason getDisabledEngineReason() const {
    return static_cast<DisabledEngineReason>(disabledEngineReason);
  }
  void setDisabledEngineReason(DisabledEngineReason reason) { disabledEngineReason = reason; }
  double getThrottle() const { return throttle; }
  void setThrottle(double v) { throttle = v; }
  double getClutch() const { return clutch; }
  void setClutch(double v) { clutch = v; }
  double getBrake() const { return brake; }
  void setBrake(double v) { brake = v; }
  int getHandBrake() const { return handBrake; }
  void setHandBrake(int notch) { handBrake = notch; }
  double getRpm() const { return rpm; }
  void setRpm(double v) { rpm = v; }
  double getSpeed() const { return speed; }
  void setSpeed(double v) { speed = v; }
  WiperState getWiperState() const { return static_cast<WiperState>(wiperState); }
  void setWiperState(WiperState state);
  bool isPowerEnabled() const { return powerEnabled; }
  void setPowerEnabled(bool on);
  bool isStarterOn() const { return starterOn; }
  void setStarterOn(bool on) { starterOn = on; }
  bool isHornPressed() const { return hornPressed; }
  void setHornPressed(bool on) { hornPressed = on; }
  bool isMasloOn() const { return maslo; }
  void setMaslo(bool on);
  double getMasloTime() const { return masloTime; }
  bool getSwitchedOn() const { return switchedOn; }
  void setSwitchedOn(bool on) { switchedOn = on; }
  double getDistance2ToUserCar() const { return distance2ToUserCar; }
  void setDistance2ToUserCar(double d2) { distance2ToUserCar = d2; }

  // ---- lamps ----
  bool getLight(Lights lamp) const;
  void setLight(Lights lamp, bool on);
  void updateLight(double dt);
  void updateFlashingLight(double dt);
  // No effect on the state.
  void update(double dt) {}

  // ---- mirrors ----
  void addBackViewCamera(osg::Camera* camera) { backViewCameras.push_back(camera); }
  int getNumberOfCameras() const { return static_cast<int>(backViewCameras.size()); }
  // Null for an index beyond the cameras.
  osg::Camera* getBackViewCamera(int i) const {
    return i >= 0 && i < getNumberOfCameras() ? backViewCameras[static_cast<size_t>(i)] : nullptr;
  }

  // ---- sound ----
  bool hasSound() const { return sound.valid(); }
  VornCarSound* getSound() const { return sound.get(); }
  void setSound(VornCarSound* s);

  // Resets the run state (lamps, pedals, gauges, gear); keeps the car's
  // kind, gear box, engine, electrics, belt, cameras and sound.
  void init();
  // Car mode 1, car type 0, automatic gear box, engine off, no reason.
  void initStaticParams();

  // ---- per-frame record stream (nine values) ----
  void record();
  void replay();

  // ---- cluster stream (fifteen values) ----
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

 protected:
  ~VornCarState() override;

 private:
  void soundAlarm();

  std::int32_t carMode = COMP_CAR;
  std::int32_t carType = CAR;
  bool indicator0 = false;
  bool indicator1 = false;
  bool brakeLight = false;
  bool lightsOn = false;
  double blinkTime = 0.0;
  // Clock seconds of the last switching on of the brake light; none yet
  // while brakeSet is false.
  double brakeTime = 0.0;
  bool brakeSet = false;
  bool showFlashingLight = false;
  bool flashingLightOn = false;
  double flashTime = 0.0;
  std::int32_t headlight = HEADLIGHT_OFF;
  bool safetyBelt = false;
  std::vector<osg::Camera*> backViewCameras;
  osg::ref_ptr<VornCarSound> sound;
  bool autoGearBox = true;
  std::int32_t gearNum = 0;
  std::int32_t deviceSetGearNum = 0;
  bool started = false;
  std::int32_t disabledEngineReason = ENGINE_NOT_DISABLED;
  double throttle = 0.0;
  double clutch = 0.0;
  double brake = 0.0;
  std::int32_t handBrake = 0;
  double rpm = 0.0;
  double speed = 0.0;
  std::int32_t wiperState = WIPERS_OFF;
  bool powerEnabled = false;
  bool starterOn = false;
  bool hornPressed = false;
  bool parkingLight = false;
  bool maslo = false;
  double masloTime = 0.0;
  bool switchedOn = true;
  double distance2ToUserCar = 0.0;
  std::function<double()> clock_;
};
