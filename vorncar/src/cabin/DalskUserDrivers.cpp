/*
 * Connects two cabins, a car's and a truck's, to the car model through a helper program at the
 * other end of a link. Each frame the shared update builds a packet of wheel force, speed and
 * engine speed, exchanges it for a control record, lets the cabin's own interpret apply that
 * record, and reports whether the link still holds. The newest record is kept in current and the
 * one before it in previous, so switches can act on changes. A constructor has to fill shared
 * before it starts the program.
 */
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <osg/Timer>
#include <osgDB/FileUtils>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <vorncar/CabinUserDrivers.h>
#include <vorncar/CarPhysicsProfile.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarState.h>

#include "cabin/CabinShared.h"

using namespace cabin;

namespace {

Binding binding(const char* program) {
  return {program,
          "dalsk.log",
          "DalskDevicePipe",
          "DeviceIsAliveMutex",
          "DalskDriver: CreateMutex failed",
          "DalskDriver: CreateProcess failed",
          "DalskDriver: CreateFile failed with %d\n",
          "DalskDriver: hPipe == INVALID_HANDLE_VALUE\n",
          "DalskDriver: ReadFile failed (%d)\n"};
}

const double kDefaults[10] = {1024, 0, 1024, 0, 1024, 0, 1024, 0, 1024, 0};

// Fields both records share.
enum : std::size_t { kId = 0, kGas = 4, kWheel = 6, kBrake = 8, kClutch = 10, kHandBrake = 12 };
enum : std::size_t { kIgnition = 19, kStarter = 20, kHorn = 28, kBelt = 29, kWiper = 30 };
// The car's gear, the truck's lever and engine stop.
enum : std::size_t { kGear = 24, kLeverX = 24, kLeverY = 26, kEngineStop = 31 };
// Record offsets of the lamp switches. The cabins order them differently, main beam being byte 18
// for the car and byte 16 for the truck, so switches() must be given the layout that matches its
// record.
struct Lamps {
  std::size_t dipped, main, left, right;
};
constexpr Lamps kCarLamps = {15, 18, 16, 17};
constexpr Lamps kTruckLamps = {15, 16, 17, 18};

std::shared_ptr<CabinShared> makeShared(const CalibrationRules& rules) {
  auto s = std::make_shared<CabinShared>();
  s->log.open();
  s->profile.reset(VornCarPhysicsOld4::readCarPhysicsProfile("profileDalsk.txt"));
  s->calibration = loadCalibration(rules, kDefaults);
  const char* const names[] = {"Wheel ", "Gas ", "Brake ", "Clutch ", "Handbrake "};
  for (int k = 0; k < 5; ++k)
    s->log.console("%s%f %f\n", names[k], s->calibration.max[k], s->calibration.min[k]);
  return s;
}

bool start(CabinShared& s, const char* program) {
  if (!s.link.start(binding(program), {})) return false;
  if (s.link.readyByte() != 1) {
    s.log.say("Failed to init device\n");
    return false;
  }
  s.log.say("Device is ready to use\n");
  return true;
}

// Wheel force, strength and clutch flag (bytes 0 to 3 of both records).
void forceBytes(std::uint8_t* out, bool& pulse, int side, const CarPhysicsProfile* profile, const VornCarState* s) {
  std::int16_t force = 0;
  // A bump lasts one packet: the pulse set by bump() gives -100 for side 0 or 100 for side 1 and
  // is cleared at once. Two bumps between frames merge into one with the later side.
  if (pulse) force = side == 0 ? -100 : 100;
  pulse = false;
  std::uint8_t strength = static_cast<std::uint8_t>(static_cast<int>(profile->ActiveWheelForceCoef * 100));
  const GlobalCarSimState* g = GlobalCarSimState::instance();
  // A border collision at wheel 0 or 1 replaces both the pulse and the profile's strength, for as
  // long as the state reports it; other wheels change nothing.
  if (g->getBorderCollision() && (g->getBorderCollisionWheelNum() == 0 || g->getBorderCollisionWheelNum() == 1)) {
    force = g->getBorderCollisionWheelNum() == 0 ? -100 : 100;
    strength = 80;
  }
  putI16(out, 0, force);
  out[2] = strength;
  out[3] = s->getClutch() < 0.9 ? 1 : 0;
}

// One frame's exchange: write, then the control record into current. While
// the link is up a read waits its bounded time; once it is down no read
// waits.
void exchange(CabinShared& s, bool& link, const std::uint8_t* out, std::size_t outSize, std::uint8_t* current,
              std::size_t inSize) {
  int error = 0;
  // A failed send doesn't end the exchange: the read below still runs, without waiting, and can
  // pick up a record that has already arrived. The link stays down even then, because link is only
  // ever cleared here.
  if (!s.link.send(out, outSize, error)) {
    s.log.say("DalskDriver::sendDataToDevice: WriteFile to pipe failed. GLE=%d\n", error);
    link = false;
  }
  std::vector<std::uint8_t> in(inSize);
  const int got = s.link.answer(in.data(), inSize, link ? scaled(kReadWait) : 0, error);
  if (got > 0) {
    std::memcpy(current, in.data(), inSize);
    if (s.log.on()) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
      s.log.logOnly("DalskDriver: Success read size %d time %d,%d id %d\n", static_cast<int>(inSize),
                    static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000), getI32(current, kId));
    }
    return;
  }
  // A late answer keeps the stored record for this frame and comes with a
  // later one; only a device that stays silent loses the cabin.
  if (got == 0 && link && s.link.waiting() < scaled(kSilenceLimit)) return;
  if (got == 0 && link) error = ETIMEDOUT;
  s.log.say("TrenerDriver::readDataFromDevice: ReadFile from pipe failed. GLE=%d\n", error);
  link = false;
}

// Steps shared by both cabins after the gear is known: switches, horn,
// wipers, headlights, belt and brake light.
void switches(VornCarModel* model, const std::uint8_t* r, const std::uint8_t* p, const Lamps& k, bool reinit,
              int gear, double brake) {
  VornCarState* s = model->getCarState();
  ignitionAndStarter(model, rising(r, p, kIgnition), falling(r, p, kIgnition), rising(r, p, kStarter),
                     falling(r, p, kStarter), gear);
  // On a reinit pass the indicators and headlights take the switch positions as they are, since a
  // switch that was already on may show no change. interpret() clears the flag afterwards. Later
  // passes leave an indicator set elsewhere alone until its switch moves.
  if (reinit) {
    if (r[kIgnition]) s->setPowerEnabled(true);
    s->setLight(VornCarState::INDICATOR_0, r[k.left] != 0);
    s->setLight(VornCarState::INDICATOR_1, r[k.right] != 0);
  } else {
    if (rising(r, p, k.left)) s->setLight(VornCarState::INDICATOR_0, true);
    if (falling(r, p, k.left)) s->setLight(VornCarState::INDICATOR_0, false);
    if (rising(r, p, k.right)) s->setLight(VornCarState::INDICATOR_1, true);
    if (falling(r, p, k.right)) s->setLight(VornCarState::INDICATOR_1, false);
  }
  horn(model, r[kHorn] != 0);
  if (r[kWiper] != p[kWiper] && r[kWiper] <= 2) s->setWiperState(static_cast<VornCarState::WiperState>(r[kWiper]));
  VornCarManager* m = VornCarManager::instance();
  if (reinit) {
    m->setUserLight(r[k.main] ? VornCarState::HEADLIGHT_FULL
                              : (r[k.dipped] ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_OFF));
  } else if (rising(r, p, k.main)) {
    m->setUserLight(VornCarState::HEADLIGHT_FULL);
  } else if (rising(r, p, k.dipped)) {
    m->setUserLight(VornCarState::HEADLIGHT_DIPPED);
  } else if (!r[k.dipped] && !r[k.main] && (p[k.dipped] || p[k.main])) {
    // Sent once, on the frame where the last lit switch of the two goes off.
    m->setUserLight(VornCarState::HEADLIGHT_OFF);
  }
  s->setSafetyBeltState(r[kBelt] != 0);
  s->setLight(VornCarState::BRAKE_LIGHT, brake > 0.1);
}

void controls(const std::uint8_t* r, const Calibration& c, bool mirrored, double& steering, double& gas,
              double& brake, double& clutch, double& handBrake) {
  steering = wheel(getI16(r, kWheel), c, mirrored);
  gas = pedal(getI16(r, kGas), c, Gas);
  brake = pedal(getI16(r, kBrake), c, Brake);
  clutch = pedal(getI16(r, kClutch), c, Clutch);
  handBrake = pedal(getI16(r, kHandBrake), c, HandBrake);
}

// Sides other than 0 and 1 are refused, so bump() stores only sides that forceBytes() can turn
// into a direction.
bool bumpAccepted(int side) {
  return GlobalCarSimState::instance()->getSettings().forceFeedback && (side == 0 || side == 1);
}

}  // namespace

// --- what both cabins share ---

template <std::size_t OutSize, std::size_t InSize>
DalskCabinDriver<OutSize, InSize>::~DalskCabinDriver() {
  stopSimulator();
}

template <std::size_t OutSize, std::size_t InSize>
void DalskCabinDriver<OutSize, InSize>::stopSimulator() {
  shared->log.say("Stop connection with dalsk device\n");
  shared->link.stop();
  // Closed last, since the link is built on this log and may still write to it while stopping.
  shared->log.close();
}

template <std::size_t OutSize, std::size_t InSize>
void DalskCabinDriver<OutSize, InSize>::bump(int side, double, double) {
  if (!bumpAccepted(side)) return;
  pulse = true;
  pulseSide = side;
}

// Runs one frame. interpret() is called even when no new record came: it then gets the stored one
// again, finds no switch changes and can still advance the car. Without a stamp the last frame
// time is reused, so the time step is 0.
template <std::size_t OutSize, std::size_t InSize>
void DalskCabinDriver<OutSize, InSize>::update(const osg::FrameStamp* stamp) {
  std::uint8_t out[kOutSize];
  buildOutput(out);
  exchange(*shared, link, out, kOutSize, current, kInSize);
  interpret(current, stamp ? stamp->getReferenceTime() : lastFrameTime);
  shared->lost.watch(!link, shared->log.last());
}

// The member templates are defined in this file, so each pair of sizes used elsewhere needs its
// instantiation here.
template class DalskCabinDriver<DalskUserDriver::kOutSize, DalskUserDriver::kInSize>;
template class DalskCabinDriver<DalskVodezUserDriver::kOutSize, DalskVodezUserDriver::kInSize>;

// --- car cabin ---

DalskUserDriver::DalskUserDriver(VornCarModel* m, osgViewer::ViewerBase* v) : DalskCabinDriver(m, v) {
  shared = makeShared(kDalskRules);
  startSimulator();
}

void DalskUserDriver::startSimulator() { link = start(*shared, "dalskDevice.exe"); }

void DalskUserDriver::buildOutput(std::uint8_t out[kOutSize]) {
  const VornCarState* s = model->getCarState();
  std::memset(out, 0, kOutSize);
  forceBytes(out, pulse, pulseSide, shared->profile.get(), s);
  putF32(out, 4, static_cast<float>(s->getSpeed()));
  putF32(out, 8, static_cast<float>(s->getRpm()));
}

void DalskUserDriver::interpret(const std::uint8_t* record, double time) {
  std::uint8_t r[kInSize];
  std::memcpy(r, record, kInSize);
  const std::int32_t g = getI32(r, kGear);
  // A gear outside -1 to the model's top gear is replaced by the previous one: with five gears, 7
  // after 3 stays 3. The patched record goes back into current, so a frame without an answer sees
  // the same gear.
  if (g < -1 || g > model->getNumOfGears()) std::memcpy(r + kGear, previous + kGear, 4);
  std::memcpy(current, r, kInSize);
  controls(r, shared->calibration, osgDB::fileExists("aw.txt"), steering, gas, brake, clutch, handBrake);
  gearLever = getI32(r, kGear);
  switches(model, r, previous, kCarLamps, reinit, gearLever, brake);
  std::memcpy(previous, r, kInSize);
  reinit = false;
  const double dt = time - lastFrameTime;
  // Moved on before the early return, so time spent disabled or in a replay never reaches
  // advance() as one long step.
  lastFrameTime = time;
  if (!isEnabled() || StateRecorder::instance()->isReplaying()) return;
  feed(model, shared->profile.get(), gearLever, r[kStarter] != 0, gas, brake, clutch, handBrake, steering);
  advance(model, dt);
}

// --- truck cabin ---

DalskVodezUserDriver::DalskVodezUserDriver(VornCarModel* m, osgViewer::ViewerBase* v) : DalskCabinDriver(m, v) {
  Kvo2ParmClass parm;
  truckEdition = parm.isVodez();
  parm.check_calib5us_file();
  parm.getKMZgearData(&xMin, &yMin, &xMax, &yMax);
  shared = makeShared(kDalskVodezRules);
  startSimulator();
}

void DalskVodezUserDriver::startSimulator() { link = start(*shared, "dalskDeviceVodez.exe"); }

// Maps the lever position to a gear. Any y from yMin to yMax is neutral, whatever x is; outside
// that, x picks the column and y the end. With x limits 300 and 700 and y limits 400 and 600,
// (200, 650) gives 4, (500, 650) gives 2 and (800, 350) gives reverse, -1. An x exactly on a limit
// belongs to the middle column.
int DalskVodezUserDriver::leverGear(int x, int y, int xMin, int yMin, int xMax, int yMax) {
  if (y >= yMin && y <= yMax) return 0;
  const bool low = y < yMin;
  if (x < xMin) return low ? 5 : 4;
  if (x > xMax) return low ? -1 : 1;
  return low ? 3 : 2;
}

void DalskVodezUserDriver::buildOutput(std::uint8_t out[kOutSize]) {
  const VornCarState* s = model->getCarState();
  std::memset(out, 0, kOutSize);
  forceBytes(out, pulse, pulseSide, shared->profile.get(), s);
  const double t = osg::Timer::instance()->time_s();
  double wave = std::sin(2 * osg::PI * t);
  if (std::fabs(s->getSpeed()) < 1) wave = 0;
  int motion1 = 0;
  // The two halves of the wave go to different bytes: 0.5 gives motion2 = 25, -0.5 gives motion3 =
  // 25.
  int motion2 = wave > 0 ? static_cast<int>(50 * wave) : 0;
  int motion3 = wave < 0 ? static_cast<int>(-50 * wave) : 0;
  // Vertical part of the model's x axis after rotation, from -1 to 1. Above 0 it raises motion2
  // and motion3 together, otherwise it drives motion1: 0.5 adds 75 to both, -0.5 sets motion1 to
  // 50. With the wave's 50 the largest sum is 150, which still fits a byte.
  const double z = (model->getRotation() * osg::Vec3d(1, 0, 0)).z();
  if (z > 0) {
    const int tilt = static_cast<int>(std::min(150 * z, 100.0));
    motion2 += tilt;
    motion3 += tilt;
  } else {
    motion1 = static_cast<int>(std::min(-100 * z, 100.0));
  }
  out[12] = static_cast<std::uint8_t>(motion1);
  out[13] = static_cast<std::uint8_t>(motion2);
  out[14] = static_cast<std::uint8_t>(motion3);
  putF32(out, 4, static_cast<float>(s->getSpeed() * Units::_speedFactor * 3.6));
  putF32(out, 8, static_cast<float>(s->getRpm()));
}

void DalskVodezUserDriver::interpret(const std::uint8_t* record, double time) {
  const std::uint8_t* r = record;
  std::memcpy(current, r, kInSize);
  controls(r, shared->calibration, true, steering, gas, brake, clutch, handBrake);
  gearLever = leverGear(getI16(r, kLeverX), getI16(r, kLeverY), xMin, yMin, xMax, yMax);
  switches(model, r, previous, kTruckLamps, reinit, gearLever, brake);
  if (truckEdition && falling(r, previous, kIgnition)) VornCarManager::instance()->setReplaceRequested(true);
  // Acts on the level, not on a change, so it repeats while the byte is set. Coming after
  // switches(), it has the last word over a starter press in the same frame.
  if (r[kEngineStop]) model->setStarted(false, true, gearLever, VornCarState::ENGINE_SWITCHED_OFF);
  std::memcpy(previous, r, kInSize);
  reinit = false;
  const double dt = time - lastFrameTime;
  lastFrameTime = time;
  if (!isEnabled() || StateRecorder::instance()->isReplaying()) return;
  model->getCarState()->setAutoGearBox(false);
  feed(model, shared->profile.get(), gearLever, r[kStarter] != 0, gas, brake, clutch, handBrake, steering);
  advance(model, dt);
}
