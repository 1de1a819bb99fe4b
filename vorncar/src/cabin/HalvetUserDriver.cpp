/*
 * Drives one cabin over a link to a helper program, with the packets scrambled in both directions.
 * At start it sends a zero packet, and the reply seeds the scrambler. From then on each frame
 * fills a packet from the model and the last input, scrambles and sends it, reads and unscrambles
 * the answer, and applies it to the model. Both directions share the scrambler's state: sending
 * sets the check byte and counter that the next read relies on, so the order must not change. Once
 * the link drops, the car can still advance, but no controls reach it.
 */
#include <roadnet/StateRecorder.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <vorncar/CabinUserDrivers.h>
#include <vorncar/CarPhysicsProfile.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarState.h>

#include "cabin/CabinShared.h"

using namespace cabin;

namespace halvet {

// The operations work modulo 256, so adding and subtracting undo each other even on overflow: 250
// + 10 gives 4, and 4 - 10 gives 250.
std::uint8_t opXor(std::uint8_t v, std::uint8_t key) { return static_cast<std::uint8_t>(v ^ key); }
// Only the low three bits of the key count. The outer & 7 turns the opposite shift into 0 when r
// is 0, which leaves v unchanged; 0x01 rotated by 1 gives 0x80.
std::uint8_t opRotateRight(std::uint8_t v, std::uint8_t key) {
  const int r = key & 7;
  return static_cast<std::uint8_t>((v >> r) | (v << ((8 - r) & 7)));
}
std::uint8_t opRotateLeft(std::uint8_t v, std::uint8_t key) {
  const int r = key & 7;
  return static_cast<std::uint8_t>((v << r) | (v >> ((8 - r) & 7)));
}
std::uint8_t opAdd(std::uint8_t v, std::uint8_t key) { return static_cast<std::uint8_t>(v + key); }
std::uint8_t opSubtract(std::uint8_t v, std::uint8_t key) { return static_cast<std::uint8_t>(v - key); }
std::uint8_t opFlipBit(std::uint8_t v, std::uint8_t key) { return static_cast<std::uint8_t>(v ^ (1u << (key & 7))); }

// Each row pairs an operation with its inverse. The order matters, as rows are picked by index.
Scrambler::Scrambler()
    : lastKey(0xA7),
      table{{opXor, opXor},
            {opAdd, opSubtract},
            {opRotateLeft, opRotateRight},
            {opFlipBit, opFlipBit},
            {opSubtract, opAdd},
            {opRotateRight, opRotateLeft}} {}

// Row i takes the old row (r + i) % 6, so r = 8 puts old row 2 first. The copy is needed because
// rows are overwritten while others are still to be read.
void rotateTransforms(Scrambler& s, std::uint8_t r) {
  Transform old[6];
  std::memcpy(old, s.table, sizeof old);
  for (int i = 0; i < 6; ++i) s.table[i] = old[(r + i) % 6];
}

// Takes the keys from the first reply. Bytes 0 and 1 give the rotation, modulo 256: 200 and 100
// give 44, which makes old row 1 the new row 5. That row then decodes bytes 3 to 9 with byte 2 as
// key, and the seed is read from the decoded bytes, so these steps can't be swapped. A second call
// sets mismatches past the limit of 2, which turns scrambling off for good, as nothing here lowers
// the count.
void initScrambler(Scrambler& s, std::uint8_t* p, std::size_t n) {
  s.firstLength = n;
  if (s.setUp) {
    s.mismatches = 100;
    return;
  }
  s.setUp = true;
  rotateTransforms(s, static_cast<std::uint8_t>(p[0] + p[1]));
  for (std::size_t i = 3; i < n && i <= 9; ++i) p[i] = s.table[5].undo(p[i], p[2]);
  s.seed = kvo::ByteReader(p, n).u16At(3);
}

void scrambleOutput(Scrambler& s, std::uint8_t* data, std::size_t n) {
  if (!s.setUp) s.mismatches = 100;
  if (!s.setUp || s.mismatches > 2) return;
  std::uint8_t k = static_cast<std::uint8_t>(kvo::rand15() % 256);
  if (s.counter == 0) {
    const std::uint8_t r = static_cast<std::uint8_t>(kvo::rand15() % 8);
    // With the counter at 0 the rotation travels in the key's low three bits: k = 0xB6 and r = 5
    // give 0xB5.
    k = static_cast<std::uint8_t>((k & ~7u) | r);
    rotateTransforms(s, r);
  }
  // t depends on the previous key, so lastKey may be replaced only after this.
  std::uint8_t t = s.table[0].scramble(s.lastKey, k);
  t = s.table[1].scramble(s.counter, t);
  s.lastKey = k;
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    data[i] = s.table[2].scramble(data[i], t);
    sum += s.table[4].scramble(s.table[3].scramble(data[i], k), s.counter);
  }
  // The byte the reply has to carry, modulo 256: seed 0x1234 and a sum of 500 give 52 + 18 + 500 =
  // 570, stored as 58.
  s.expected = static_cast<std::uint8_t>((s.seed & 0xFF) + (s.seed >> 8) + sum);
  ++s.counter;
}

// Decodes the packet in place if the byte at the first reply's last position matches the expected
// one. A mismatch leaves the packet as it came. A good packet doesn't reset the count, so after
// three mismatches in all, neither direction is scrambled here any more.
void unscrambleInput(Scrambler& s, std::uint8_t* p, std::size_t n) {
  if (!s.setUp) {
    s.mismatches = 100;
    return;
  }
  if (s.mismatches > 2) return;
  if (s.firstLength == 0 || p[s.firstLength - 1] != s.expected) {
    ++s.mismatches;
    return;
  }
  // scrambleOutput() has already moved the counter on, so this steps back to the value used for
  // the packet it sent.
  const std::uint8_t key = static_cast<std::uint8_t>(s.counter - 1);
  for (std::size_t i = 0; i < n; ++i) p[i] = s.table[5].undo(p[i], key);
}

// Byte 0 stays outside the scrambled range of bytes 1 to 12, so n must be at least 13. Tacho and
// speed go high byte first: a tacho of 3000 becomes 11 and 184.
void buildOutputPacket(Scrambler& s, const Panel& v, std::uint8_t* out, std::size_t n, Log* log) {
  std::memset(out, 0, n);
  out[0] = 255;
  out[1] = static_cast<std::uint8_t>(v.tacho >> 8);
  out[2] = static_cast<std::uint8_t>(v.tacho);
  out[3] = static_cast<std::uint8_t>(v.speed >> 8);
  out[4] = static_cast<std::uint8_t>(v.speed);
  out[5] = static_cast<std::uint8_t>(v.fuel);
  out[6] = static_cast<std::uint8_t>(v.temp);
  out[7] = static_cast<std::uint8_t>(v.rightL | v.leftL << 1 | v.minfuel << 2 | v.farL << 3 | v.handbrake << 4 |
                                     v.emergency << 5 | v.panel << 6 | v.lamps << 7);
  if (log)
    log->logOnly("Output data: tacho %d speed %d fuel %d temp %d rightL %d leftL %d minfuel %d farL %d handbrake %d "
                 "emergency %d panel %d lamps %d\n",
                 v.tacho, v.speed, v.fuel, v.temp, v.rightL, v.leftL, v.minfuel, v.farL, v.handbrake, v.emergency,
                 v.panel, v.lamps);
  scrambleOutput(s, out + 1, 12);
}

void parseInputPacket(Scrambler& s, Input& in, std::uint8_t* p, std::size_t n, Log* log) {
  unscrambleInput(s, p, 9);
  in.gas = p[0];
  in.wheel = kvo::ByteReader(p, n).u16At(1);
  in.brake = p[3];
  in.clunch = p[4];
  const std::uint8_t a = p[5], b = p[6], c = p[8];
  in.gabL = a & 1;
  in.nearL = a >> 1 & 1;
  in.rightL = a >> 2 & 1;
  in.leftL = a >> 3 & 1;
  in.farLout = a >> 4 & 1;
  in.ignition = a >> 5 & 1;
  in.starter = a >> 6 & 1;
  in.emergency = a >> 7 & 1;
  // Code 0 is neutral, 1 is reverse and 2 to 7 are gears 1 to 6, so code 4 gives gear 3.
  const int code = b & 7;
  in.gear = code == 0 ? 0 : (code == 1 ? -1 : code - 1);
  in.sound = b >> 3 & 1;
  in.belt = b >> 4 & 1;
  in.wiper = (b >> 6 & 1) + 2 * (b >> 7 & 1);
  in.handbrake = p[7];
  in.farLin = c >> 2 & 1;
  in.siren = c >> 3 & 1;
  in.flasher = c >> 4 & 1;
  if (log)
    log->logOnly("Input data: gas %d wheel %d brake %d clunch %d gabL %d nearL %d rightL %d leftL %d farLout %d "
                 "ignition %d starter %d emergency %d gear %d sound %d belt %d wiper %d handbrake %d farLin %d "
                 "siren %d flasher %d\n",
                 in.gas, in.wheel, in.brake, in.clunch, in.gabL, in.nearL, in.rightL, in.leftL, in.farLout,
                 in.ignition, in.starter, in.emergency, in.gear, in.sound, in.belt, in.wiper, in.handbrake, in.farLin,
                 in.siren, in.flasher);
  (void)n;
}

}  // namespace halvet

namespace {

const Binding kHalvet = {"Simulator.exe",
                         "halvet.log",
                         "SimulatorPipe",
                         "SimulatorIsAliveMutex",
                         "Simulator: CreateMutex failed",
                         "Simulator: CreateProcess failed",
                         "Simulator(): CreateFile failed with %d\n",
                         "Simulator: hPipe == INVALID_HANDLE_VALUE\n",
                         "Simulator(): ReadFile failed (%d)\n"};

const CalibrationRules kHalvetRules = {{false, false, false, false, false, false, false, false, false, false},
                                       {1023, 1023, 255, 255, 255, 255, 255, 255, 255, 255}};
const double kHalvetDefaults[10] = {1023, 0, 255, 0, 255, 0, 255, 0, 255, 0};

// The port name: the first line, without its line end, as one argument.
bool readPort(std::string& port) {
  // A 100-byte line buffer takes at most 99 bytes of the first line.
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead("halvet_conf.txt", text, 99, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "halvet_conf.txt");
    return false;
  }
  kvo::LineReader lines(text);
  std::string buf;
  // A file with no line gives an empty port name, and the function still returns true.
  if (!lines.next(100, buf)) buf.clear();
  port = kvo::stripLineEnd(buf);
  return true;
}

}  // namespace

HalvetUserDriver::HalvetUserDriver(VornCarModel* m) : model(m) {
  shared = std::make_shared<CabinShared>();
  shared->log.open();
  shared->profile.reset(VornCarPhysicsOld4::readCarPhysicsProfile("profileTrenerHalvet.txt"));
  shared->calibration = loadCalibration(kHalvetRules, kHalvetDefaults);
  startSimulator();
}

HalvetUserDriver::~HalvetUserDriver() { stopSimulator(); }

void HalvetUserDriver::startSimulator() {
  Log& log = shared->log;
  log.console("Start connection with Halvet device\n");
  std::string port;
  if (!readPort(port)) {
    log.say("Failed open file halvet_conf.txt\n");
    return;
  }
  Link& l = shared->link;
  if (!l.start(kHalvet, {port, std::to_string(kOutSize), std::to_string(kInSize), "0"})) return;
  if (l.readyByte() != 1) {
    log.say("Failed to open COM-port %s\n", port.c_str());
    return;
  }
  log.console("COM-port \"%s\" is opened and ready to use\n", port.c_str());
  log.logOnly("COM-port %s is opened and ready to use\n", port.c_str());
  link = true;
  // The first packet stays unscrambled: passing it through scrambleOutput() before initScrambler()
  // has run would switch scrambling off for good.
  std::memset(output, 0, kOutSize);
  sendDataToDevice();
  // The identity follows the ready byte at once; on a local socket it may
  // still be on its way, so only this read waits (boundedly).
  readInput(scaled(kReadWait));
  onFirstReply();
}

void HalvetUserDriver::stopSimulator() {
  shared->log.say("Stop connection with Halvet device\n");
  shared->link.stop();
  shared->log.close();
}

void HalvetUserDriver::sendDataToDevice() {
  int error = 0;
  if (!shared->link.send(output, kOutSize, error)) {
    shared->log.say("Simulator::sendDataToDevice: WriteFile to pipe failed. GLE=%d\n", error);
    link = false;
  }
}

bool HalvetUserDriver::readInput(double wait) {
  if (!link) return false;
  // A packet that is not whole never reaches the input buffer.
  std::uint8_t buf[kInSize + 1];
  int error = 0;
  // The buffer has one spare byte, so an overlong packet shows up as more than kInSize instead of
  // looking whole. A short packet, an empty read and an error drop the link as well.
  const long n = shared->link.receiveRaw(buf, sizeof buf, wait, error);
  if (n == static_cast<long>(kInSize)) {
    std::memcpy(input, buf, kInSize);
    return true;
  }
  if (n < 0 || n > static_cast<long>(kInSize))
    shared->log.say("Simulator: ReadFile failed (%d)\n", n < 0 ? error : EMSGSIZE);
  else if (n > 0)
    shared->log.say("Simulator: ReadFile returned %lu bytes\n", static_cast<unsigned long>(n));
  link = false;
  return false;
}

void HalvetUserDriver::onFirstReply() {
  if (!link) return;
  halvet::initScrambler(scrambler, input, kInSize);
  shared->log.say("DeviceId %d ProtocolVer %d boardVer %d\n", scrambler.seed, input[5], input[6]);
}

// Lamps that echo the cabin's switches use the previous frame's input, since this frame's hasn't
// been read yet.
halvet::Panel HalvetUserDriver::panel() const {
  const VornCarState* s = model->getCarState();
  halvet::Panel p;
  p.tacho = static_cast<int>(s->getRpm());
  p.speed = static_cast<int>(std::fabs(s->getSpeed()) * Units::_speedFactor * 3.6);
  p.fuel = 255;
  p.leftL = s->getLight(VornCarState::INDICATOR_0) && s->isLightsOn();
  p.rightL = s->getLight(VornCarState::INDICATOR_1) && s->isLightsOn();
  p.farL = previous.farLout;
  // The first ten raw steps above the calibrated minimum are ignored: with a minimum of 20 the
  // lamp lights from 31.
  p.handbrake = previous.handbrake > shared->calibration.min[HandBrake] + 10;
  p.panel = previous.ignition;
  p.lamps = previous.ignition && !s->isStarted();
  return p;
}

void HalvetUserDriver::update(const osg::FrameStamp* stamp) {
  const double time = stamp ? stamp->getReferenceTime() : lastFrameTime;
  if (link) {
    halvet::buildOutputPacket(scrambler, panel(), output, kOutSize, shared->log.on() ? &shared->log : nullptr);
    sendDataToDevice();
    halvet::Input in = previous;
    // A failed read keeps the last whole packet's values.
    if (readInput())
      halvet::parseInputPacket(scrambler, in, input, kInSize, shared->log.on() ? &shared->log : nullptr);
    interpret(in, time);
  } else {
    const double dt = time - lastFrameTime;
    lastFrameTime = time;
    if (isEnabled() && !StateRecorder::instance()->isReplaying()) {
      model->setProfile(shared->profile.get());
      advance(model, dt);
    }
  }
  // This cabin's answer must be waiting when it is read: a late one drops
  // the link, and the run is told.
  shared->lost.watch(!link, shared->log.last());
}

void HalvetUserDriver::interpret(const halvet::Input& parsed, double time) {
  halvet::Input in = parsed;
  const halvet::Input& p = previous;
  // A gear beyond the car's keeps the previous one.
  if (in.gear < -1 || in.gear > model->getNumOfGears()) in.gear = p.gear;
  const Calibration& c = shared->calibration;
  steering = wheel(in.wheel, c, false);
  gas = pedal(in.gas, c, Gas);
  brake = pedal(in.brake, c, Brake);
  clutch = pedal(in.clunch, c, Clutch);
  handBrake = pedal(in.handbrake, c, HandBrake);
  gearLever = in.gear;
  ignitionAndStarter(model, in.ignition && !p.ignition, !in.ignition && p.ignition, in.starter && !p.starter,
                     !in.starter && p.starter, gearLever);
  VornCarState* s = model->getCarState();
  if (reinit) {
    s->setLight(VornCarState::INDICATOR_0, in.leftL);
    s->setLight(VornCarState::INDICATOR_1, in.rightL);
  } else {
    if (in.leftL != p.leftL) s->setLight(VornCarState::INDICATOR_0, in.leftL);
    if (in.rightL != p.rightL) s->setLight(VornCarState::INDICATOR_1, in.rightL);
  }
  horn(model, in.sound);
  // Bit 7 of the packet byte alone gives 2, and together with bit 6 it gives 3; bit 6 alone counts
  // as off.
  s->setWiperState(in.wiper == 2   ? VornCarState::WIPERS_SLOW
                   : in.wiper == 3 ? VornCarState::WIPERS_FAST
                                   : VornCarState::WIPERS_OFF);
  VornCarManager* m = VornCarManager::instance();
  if (reinit) {
    m->setUserLight(in.farLout ? VornCarState::HEADLIGHT_FULL
                               : (in.nearL ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_OFF));
  } else if (in.farLout && !p.farLout) {
    m->setUserLight(VornCarState::HEADLIGHT_FULL);
  } else if (in.nearL && !p.nearL) {
    m->setUserLight(VornCarState::HEADLIGHT_DIPPED);
  } else if (!in.nearL && !in.farLout) {
    // Repeated on each frame with both switches off, so headlights turned on elsewhere don't stay
    // on.
    m->setUserLight(VornCarState::HEADLIGHT_OFF);
  }
  s->setSafetyBeltState(in.belt);
  s->setLight(VornCarState::BRAKE_LIGHT, brake > 0.1);
  // p refers to previous, so this has to follow the last comparison with it.
  previous = in;
  reinit = false;

  const double dt = time - lastFrameTime;
  lastFrameTime = time;
  if (!isEnabled() || StateRecorder::instance()->isReplaying()) return;
  model->setProfile(shared->profile.get());
  // The link may have dropped during this frame's send or read; the car then advances without
  // fresh controls.
  if (link) {
    if (gearLever != -2) {
      model->setGearNum(gearLever);
      model->setBackMove(gearLever == -1);
    }
    model->setStartedLong(in.starter, gearLever);
    model->applyForce(gas, brake, clutch, handBrake);
    model->turnWheels(steering);
  }
  advance(model, dt);
}
