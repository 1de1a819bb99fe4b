/*
 * Drives the user's car from a trainer cabin's controls, with one driver for a serial device and
 * one for a USB device. A helper program started through the shared link delivers fixed-size
 * records, and interpret repairs bad values, calibrates the controls, turns switch changes into
 * car actions and then advances the model. Switches are judged against the record kept from the
 * frame before, so that copy may be replaced only after the edges have been read. The USB driver
 * first sends a panel record and waits for the answer, while the serial driver takes what has
 * arrived.
 */
#include <roadnet/StateRecorder.h>
#include <osgDB/FileUtils>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <vorncar/CabinUserDrivers.h>
#include <vorncar/CarPhysicsProfile.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarState.h>

#include "cabin/CabinShared.h"

using namespace cabin;

namespace {

const Binding kCom = {"vuvezaVazezo.exe",
                      "trener.log",
                      "VuvezaVazezoPipe",
                      "DeviceIsAliveMutex",
                      "TrenerDriver: CreateMutex failed",
                      "TrenerDriver: CreateProcess failed",
                      "TrenerDriver: CreateFile failed with %d\n",
                      "TrenerDriver: hPipe == INVALID_HANDLE_VALUE\n",
                      "TrenerDriver: ReadFile failed (%d)\n"};
// The USB trainer keeps the pipe, mutex and messages of the serial one; it differs just in the
// program that is started.
Binding usbBinding() {
  Binding b = kCom;
  b.program = "vuvezaVazezo2.exe";
  return b;
}


// Control fields, the same in both records.
enum : std::size_t { kClutch = 0, kBrake = 4, kGas = 8, kGear = 12, kWheel = 16, kHandBrake = 20 };
// Switches of the serial record and of the USB record.
struct Switches {
  // Byte offsets into a record, filled by position in the two constants below, so reordering these
  // members would swap switches without a compile error.
  std::size_t ignition, starter, left, right, lightsOff, main;
};
// The six four-byte control fields take bytes 0 to 23, so the serial record's switches follow at
// 24.
constexpr Switches kComSwitches = {24, 25, 26, 27, 28, 29};
constexpr std::size_t kComBelt = 30;
constexpr Switches kUsbSwitches = {28, 29, 30, 31, 32, 33};
enum : std::size_t { kWiperSlow = 36, kWiperFast = 37, kUsbBelt = 38, kHorn = 39 };

std::shared_ptr<CabinShared> makeShared(const char* profile) {
  auto s = std::make_shared<CabinShared>();
  s->log.open();
  s->profile.reset(VornCarPhysicsOld4::readCarPhysicsProfile(profile));
  s->calibration = loadCalibration(kTrenerRules, kTrenerDefaults);
  return s;
}

// Non-finite controls and a gear outside its table keep the previous
// record's values. Selector: the automatic box's 0..8.
void sanitise(std::uint8_t* r, const std::uint8_t* previous, int gears, bool selector) {
  for (std::size_t at : {kClutch, kBrake, kGas, kWheel, kHandBrake}) keepFiniteF32(r, previous, at);
  const std::int32_t g = getI32(r, kGear);
  // With five gears, -1 to 5 and 8 pass, while a 7 gives way to the previous record's gear. With
  // the selector that same 7 is valid.
  const bool ok = selector ? (g >= 0 && g <= 8) : ((g >= -1 && g <= gears) || g == 8);
  if (!ok) std::memcpy(r + kGear, previous + kGear, 4);
}

// Reverse has two codes: 8 comes out as -1, just as -1 itself does. Other values pass unchanged,
// so the record must have been through sanitise first.
int gearOf(const std::uint8_t* r) {
  const std::int32_t g = getI32(r, kGear);
  return g == 8 ? -1 : g;
}

// Needs a sanitised record, otherwise a non-finite raw value would go into the calibration and on
// to the car.
void controls(const std::uint8_t* r, const Calibration& c, double& steering, double& gas, double& brake,
              double& clutch, double& handBrake) {
  steering = wheel(getF32(r, kWheel), c, false);
  gas = pedal(getF32(r, kGas), c, Gas);
  brake = pedal(getF32(r, kBrake), c, Brake);
  clutch = pedal(getF32(r, kClutch), c, Clutch);
  handBrake = pedal(getF32(r, kHandBrake), c, HandBrake);
}

// With asTheyStand the lights copy the switch levels, for a first record that has no meaningful
// predecessor. Otherwise just a change of the switch acts, so a light set elsewhere lasts until
// the switch next moves.
void indicators(VornCarState* s, const std::uint8_t* r, const std::uint8_t* p, const Switches& k, bool asTheyStand) {
  if (asTheyStand) {
    s->setLight(VornCarState::INDICATOR_0, r[k.left] != 0);
    s->setLight(VornCarState::INDICATOR_1, r[k.right] != 0);
    return;
  }
  if (rising(r, p, k.left)) s->setLight(VornCarState::INDICATOR_0, true);
  if (falling(r, p, k.left)) s->setLight(VornCarState::INDICATOR_0, false);
  if (rising(r, p, k.right)) s->setLight(VornCarState::INDICATOR_1, true);
  if (falling(r, p, k.right)) s->setLight(VornCarState::INDICATOR_1, false);
}

void headlights(const std::uint8_t* r, const std::uint8_t* p, const Switches& k, bool asTheyStand) {
  VornCarManager* m = VornCarManager::instance();
  if (asTheyStand) {
    // lightsOff is an inverted switch: 0 asks for dipped light. Main beam outranks it, so main 1
    // with lightsOff 1 gives full, while 0 and 0 gives dipped.
    m->setUserLight(r[k.main] ? VornCarState::HEADLIGHT_FULL
                              : (r[k.lightsOff] == 0 ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_OFF));
  } else if (rising(r, p, k.main)) {
    m->setUserLight(VornCarState::HEADLIGHT_FULL);
  } else if (r[k.lightsOff] == 0 && p[k.lightsOff] != 0) {
    m->setUserLight(VornCarState::HEADLIGHT_DIPPED);
  } else if (r[k.lightsOff] != 0 && r[k.main] == 0) {
    m->setUserLight(VornCarState::HEADLIGHT_OFF);
  }
}

// The absolute value makes reversing count as positive speed, both on the panel and in the 8 km/h
// test of the automatic box.
double kmh(const VornCarState* s) { return std::fabs(s->getSpeed()) * Units::_speedFactor * 3.6; }

}  // namespace

// --- serial-port trainer ---

TrenerUserDriver::TrenerUserDriver(VornCarModel* m) : model(m), shared(makeShared("profileTrenerCOM.txt")) {
  startSimulator();
}

TrenerUserDriver::~TrenerUserDriver() { stopSimulator(); }

// ready is set only once the program has started and answered with byte 1. On a failure update
// reports the last log line as the reason, so the failure text has to be the last thing logged.
void TrenerUserDriver::startSimulator() {
  Link& l = shared->link;
  if (!l.start(kCom, {})) return;
  if (l.readyByte() != 1) {
    shared->log.say("Failed to init device\n");
    return;
  }
  shared->log.say("Device is ready to use\n");
  shared->log.console("Finish initialize\n");
  ready = true;
}

void TrenerUserDriver::stopSimulator() {
  shared->log.say("Stop connection with trener device\n");
  shared->link.stop();
  shared->log.close();
}

void TrenerUserDriver::update(const osg::FrameStamp* stamp) {
  std::uint8_t r[kInSize];
  // Starting from the last record means that a frame in which nothing arrives repeats it: the
  // pedals hold their values and no switch edge appears.
  std::memcpy(r, last, kInSize);
  int error = 0;
  shared->link.receiveNewest(r, kInSize, error);
  interpret(r, stamp ? stamp->getReferenceTime() : lastFrameTime);
  // Reads stay silent; a cabin that never came up or whose program has
  // gone is told once.
  shared->lost.watch(!ready || error == EPIPE,
                     ready ? "TrenerDriver: the device program has closed its link" : shared->log.last());
}

void TrenerUserDriver::interpret(const std::uint8_t* record, double time) {
  std::uint8_t r[kInSize];
  std::memcpy(r, record, kInSize);
  sanitise(r, last, model->getNumOfGears(), false);
  controls(r, shared->calibration, steering, gas, brake, clutch, handBrake);
  // Must come before the ignition call, which takes the lever position as an argument.
  gearLever = gearOf(r);
  const Switches& k = kComSwitches;
  ignitionAndStarter(model, rising(r, last, k.ignition), falling(r, last, k.ignition), rising(r, last, k.starter),
                     falling(r, last, k.starter), gearLever);
  VornCarState* s = model->getCarState();
  indicators(s, r, last, k, false);
  headlights(r, last, k, !firstHeadlight);
  firstHeadlight = true;
  s->setSafetyBeltState(r[kComBelt] != 0);
  s->setLight(VornCarState::BRAKE_LIGHT, brake > 0.1);
  // Record and time are stored before the early return, so they keep up while the driver is
  // disabled or a replay runs. Enabling it again then brings neither stale switch edges nor one
  // huge time step.
  std::memcpy(last, r, kInSize);
  const double dt = time - lastFrameTime;
  lastFrameTime = time;
  if (!isEnabled() || StateRecorder::instance()->isReplaying()) return;
  feed(model, shared->profile.get(), gearLever, r[k.starter] != 0, gas, brake, clutch, handBrake, steering);
  advance(model, dt);
}

// --- USB trainer ---

TrenerUserDriver2::TrenerUserDriver2(VornCarModel* m) : model(m) {
  // The mere presence of this file selects the automatic box, which changes how interpret reads
  // the gear field of each record.
  autoBox = osgDB::fileExists("trnAutoTr");
  shared = makeShared("profileTrenerUSB.txt");
  startSimulator();
}

// While the link is up, a last all-zero panel record clears the speed, rev and lamp fields before
// the program is stopped. The answer is read but not used.
TrenerUserDriver2::~TrenerUserDriver2() {
  if (!link) return;
  const std::uint8_t out[kOutSize] = {};
  std::uint8_t in[kInSize];
  exchange(out, in);
  stopSimulator();
}

void TrenerUserDriver2::startSimulator() {
  Link& l = shared->link;
  if (!l.start(usbBinding(), {})) return;
  if (l.readyByte() != 1) {
    shared->log.say("Failed to init device\n");
    return;
  }
  shared->log.say("Device is ready to use\n");
  link = true;
}

void TrenerUserDriver2::stopSimulator() {
  shared->log.say("Stop connection with trener device\n");
  shared->link.stop();
  shared->log.close();
}

// The lamps are built from the record of the frame before, because the panel is sent before the
// new record is read. Speed, revs, indicators and engine state come from the car itself.
void TrenerUserDriver2::buildPanel(std::uint8_t out[kOutSize]) const {
  const VornCarState* s = model->getCarState();
  const Switches& k = kUsbSwitches;
  std::memset(out, 0, kOutSize);
  putF32(out, 0, static_cast<float>(kmh(s)));
  putF32(out, 4, static_cast<float>(s->getRpm()));
  out[8] = s->getLight(VornCarState::INDICATOR_0) && s->isLightsOn();
  out[9] = s->getLight(VornCarState::INDICATOR_1) && s->isLightsOn();
  out[10] = previous[k.lightsOff] == 0 && previous[k.main] == 0;
  out[11] = previous[k.main] != 0;
  out[12] = previous[k.ignition] != 0;
  // Compares the raw hand brake value, not the calibrated one that controls() produces.
  out[13] = getF32(previous, kHandBrake) > 100;
  // Both lamps light while the ignition is on and the engine is not running, and go out once it
  // has started.
  out[14] = out[15] = previous[k.ignition] != 0 && !s->isStarted();
}

void TrenerUserDriver2::update(const osg::FrameStamp* stamp) {
  const double time = stamp ? stamp->getReferenceTime() : lastFrameTime;
  if (link) {
    std::uint8_t out[kOutSize];
    buildPanel(out);
    std::uint8_t in[kInSize];
    exchange(out, in);
    interpret(in, time);
  } else {
    // Without a link the car still gets its profile and moves on in time, but no controls are fed
    // to it.
    const double dt = time - lastFrameTime;
    lastFrameTime = time;
    if (isEnabled()) {
      model->setProfile(shared->profile.get());
      advance(model, dt);
    }
  }
  shared->lost.watch(!link, shared->log.last());
}

void TrenerUserDriver2::exchange(const std::uint8_t out[kOutSize], std::uint8_t in[kInSize]) {
  int error = 0;
  if (!shared->link.send(out, kOutSize, error)) {
    shared->log.say("TrenerDriver::sendDataToDevice: WriteFile to pipe failed. GLE=%d\n", error);
    link = false;
  }
  const int got = shared->link.answer(in, kInSize, scaled(kReadWait), error);
  if (got > 0) return;
  // A late answer holds the frame no longer than the read's bound: the
  // frame takes the last record again and the answer comes with a later
  // one. Only a device that stays silent loses the cabin.
  if (got == 0 && shared->link.waiting() < scaled(kSilenceLimit)) {
    std::memcpy(in, previous, kInSize);
    return;
  }
  // A result of 0 brings no error of its own, so the timeout code is filled in for the log line.
  if (got == 0) error = ETIMEDOUT;
  shared->log.say("TrenerDriver::readDataFromDevice: ReadFile from pipe failed. GLE=%d\n", error);
  link = false;
  // When update interprets these zeros, ignition, starter and indicator switches that were held
  // show falling edges and so are released.
  std::memset(in, 0, kInSize);
}

void TrenerUserDriver2::interpret(const std::uint8_t* record, double time) {
  std::uint8_t r[kInSize];
  std::memcpy(r, record, kInSize);
  sanitise(r, previous, model->getNumOfGears(), autoBox);
  controls(r, shared->calibration, steering, gas, brake, clutch, handBrake);
  VornCarState* s = model->getCarState();
  const std::int32_t selector = getI32(r, kGear);
  if (autoBox) {
    if (!s->isAutoGearBox()) s->setAutoGearBox(true);
    // The lever is held at 0 with the automatic box; the selector acts through the reverse and
    // neutral calls further down instead.
    gearLever = 0;
  } else {
    gearLever = gearOf(r);
  }
  const Switches& k = kUsbSwitches;
  const std::uint8_t* p = previous;
  ignitionAndStarter(model, rising(r, p, k.ignition), falling(r, p, k.ignition), rising(r, p, k.starter),
                     falling(r, p, k.starter), gearLever);
  indicators(s, r, p, k, reinit);
  horn(model, r[kHorn] != 0);
  // Slow wins when both wiper switches are set.
  s->setWiperState(r[kWiperSlow]   ? VornCarState::WIPERS_SLOW
                   : r[kWiperFast] ? VornCarState::WIPERS_FAST
                                   : VornCarState::WIPERS_OFF);
  headlights(r, p, k, reinit);
  s->setSafetyBeltState(r[kUsbBelt] != 0);
  s->setLight(VornCarState::BRAKE_LIGHT, brake > 0.1);
  if (autoBox) {
    model->setBackMove(selector == 8);
    model->setNeutralGear(selector != 8 && selector == 0);
  }
  // Has to follow the last use of p, which points at this same buffer; copying earlier would make
  // each switch look unchanged.
  std::memcpy(previous, r, kInSize);
  reinit = false;

  const double dt = time - lastFrameTime;
  lastFrameTime = time;
  if (!isEnabled()) return;
  model->setProfile(shared->profile.get());
  // If exchange has dropped the link in this very frame, gear, pedals and steering are held back,
  // yet the model is still advanced below.
  if (link) {
    if (!autoBox && gearLever != -2) {
      model->setGearNum(gearLever);
      model->setBackMove(gearLever == -1);
    }
    model->setStartedLong(r[k.starter] != 0, gearLever);
    if (autoBox) {
      // Selector 5 holds the car with full brake, whatever the pedal says.
      if (selector == 5) brake = 1.0;
      clutch = 0.0;
      // Lets the car creep in selector 1: at 5 km/h a gas value of 0.05 is raised to 0.2, while
      // from 8 km/h on the pedal value stands.
      if (selector == 1 && gas < 0.2 && kmh(s) < 8) gas = 0.2;
    }
    model->applyForce(gas, brake, clutch, handBrake);
    model->turnWheels(steering);
  }
  advance(model, dt);
}
