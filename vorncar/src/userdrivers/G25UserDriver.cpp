/*
 * Drives a simulated car from a steering wheel with pedals and buttons, plus a separate hand-brake
 * lever, and plays forces back to both. Once a frame, update() turns device events into the stored
 * gas, brake, clutch, steering, gear and hand brake, passes them to the model and advances it,
 * then refreshes the forces and the cabin head. The event handlers mostly fill fields that
 * update() applies later, though buttons also act on the model at once. bump() is a separate entry
 * for jolts; it shares bumpActive and bumpStart with the wheel's per-frame force calculation,
 * which ends the jolt.
 */
#include <vorncar/G25UserDriver.h>

#include <devices/ClusterDevices.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <kvo01sys/TukSysClass.h>
#include <osg/Timer>
#include <osgDB/FileUtils>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>
#include <vorncar/VornCarShell.h>

#include "userdrivers/WheelForces.h"

using cluster::DeviceEvent;
using cluster::DeviceManager;

namespace {

constexpr const char* kProfileFile = "profileG25.txt";
constexpr int kWheel = 0;
constexpr int kLever = 1;

// Turns a raw axis that falls as the pedal goes down into a share of travel: 65536 gives 0, 32768
// gives 0.5 and 0 gives 1.
double fromTop(int raw) { return (65536 - raw) / 65536.0; }

}  // namespace

// Whether forces are delegated is settled here, once: a record list filled later does not change
// it.
G25UserDriver::G25UserDriver(VornCarModel* model, int nodeId)
    : nodeId(nodeId),
      delegatedForceFeedback(!DeviceManager::instance()->getRecordList().empty()),
      model(model),
      profile(VornCarPhysicsOld4::readCarPhysicsProfile(kProfileFile)) {
  // Without a profile file quadratic steering is switched on; with one, the loaded setting stands.
  if (!osgDB::fileExists(kProfileFile)) profile->QuadraticSteer = true;
  setProcessEnd(nullptr);
}

G25UserDriver::G25UserDriver(const G25UserDriver& other) = default;

G25UserDriver::~G25UserDriver() {
  for (cluster::DXEffect* e : {frictionEffect.get(), centringEffect.get(), bumpEffect.get(), leverEffect.get()})
    if (e) e->stop();
}

// An empty function restores std::exit. The constructor relies on this, so processEnd can be
// called from the start.
void G25UserDriver::setProcessEnd(std::function<void(int)> end) {
  if (end)
    processEnd = std::move(end);
  else
    processEnd = [](int code) { std::exit(code); };
}

// Reads the mode on first use and keeps it. The flag is set before the check, so an out-of-range
// file is reported once; if processEnd returns, -1 is handed back, and the indicator code treats
// it like any other non-zero mode.
int G25UserDriver::indicatorMode() {
  if (!g25ModeRead) {
    g25ModeRead = true;
    g25Mode = Kvo2ParmClass().KVO2G25();
    if (g25Mode == -1) {
      TukSysClass::tukBox(55, 0, 1, "\nG25UserDriver: the wheel mode file is out of range, KVO2G25()=-1");
      processEnd(2);
    }
  }
  return g25Mode;
}

void G25UserDriver::update(const osg::FrameStamp* stamp) {
  DeviceManager* devices = DeviceManager::instance();
  cluster::Device* wheel = devices->getDeviceById(nodeId, kWheel);
  VornCarState* state = model ? model->getCarState() : nullptr;

  // Effects are made on the first frame the wheel can play them.
  if (wheel && wheel->supportsForceFeedback() && !delegatedForceFeedback) {
    // Creation is tried again each frame until it yields a valid effect. Friction and centring
    // start at zero strength and keep running, so wheelForceFeedback() merely changes their
    // values, while the jolt is prepared here and started by bump().
    if (!springEffect.valid() && (springEffect = wheel->createConditionalEffect(0)).valid()) {
      springEffect->strength = 7000;
      springEffect->parameter2 = 10;
      springEffect->apply();
    }
    if (!frictionEffect.valid() && (frictionEffect = wheel->createConditionalEffect(3)).valid()) {
      frictionEffect->strength = 0;
      frictionEffect->apply();
      frictionEffect->start();
    }
    if (!centringEffect.valid() && (centringEffect = wheel->createConstantEffect()).valid()) {
      centringEffect->magnitude = 0;
      centringEffect->apply();
      centringEffect->start();
    }
    if (!bumpEffect.valid() && (bumpEffect = wheel->createConstantEffect()).valid()) {
      bumpEffect->magnitude = 1000;
      bumpEffect->duration = wheelforces::kBumpSeconds;
      bumpEffect->apply();
    }
  }

  if (wheel) {
    std::vector<osg::ref_ptr<DeviceEvent>> events = wheel->takeEvents();

    // The shifter's position once the wheel has been read.
    if (gearLever == -2 && wheel->getAccumulatedState()) {
      const DeviceEvent* s = wheel->getAccumulatedState();
      gearLever = 0;
      const int buttons[] = {9, 10, 11, 12, 13, 15};
      const int gears[] = {1, 2, 3, 4, 5, -1};
      for (int i = 0; i < 6; ++i)
        if (s->isButtonPressed(buttons[i])) {
          gearLever = gears[i];
          break;
        }
    }

    if (wheel->isPolled()) {
      wheel->initAccumulatedState();
      if (const DeviceEvent* s = wheel->getAccumulatedState()) {
        // The polled state also serves as the last event, because the button 4 test below reads
        // it. The stall check is off on this path.
        lastWheelEvent = new DeviceEvent(*s, DeviceEvent::State);
        handleAxes(*lastWheelEvent, false);
        steering = 0.0;
      }
    } else {
      for (const osg::ref_ptr<DeviceEvent>& e : events) {
        lastWheelEvent = e;
        switch (e->type) {
          case DeviceEvent::Pressed:
          case DeviceEvent::Released:
            handleButton(*e);
            break;
          case DeviceEvent::Axes:
            handleAxes(*e, true);
            break;
          case DeviceEvent::Hat:
            // The direction is kept between events, so a held hat goes on moving the head in
            // moveHead() until a new hat event arrives.
            hatDirection = e->hat;
            break;
          default:
            break;
        }
      }
    }
  }

  // The brake is stored as zero or negative, hence fabs. The lamp lights past a tenth of the
  // travel, at raw values of 58982 and below.
  if (state) state->setLight(VornCarState::BRAKE_LIGHT, std::fabs(brake) > 0.1);

  // Runs before applyForce() so that a pull on the lever counts in the same frame.
  updateLever();

  // Without a stamp dt is 0, so the model is not advanced and the head stays still.
  const double t = stamp ? stamp->getReferenceTime() : lastFrameTime;
  const double dt = t - lastFrameTime;
  lastFrameTime = t;

  if (enabled && model) {
    model->setProfile(profile.get());
    // A replay gets the profile but no driver input, and leaves the wheel, lever and head
    // untouched for the frame.
    if (StateRecorder::instance()->isReplaying()) return;
    if (gearLever != -2) model->setGearNum(gearLever);
    if (lastWheelEvent.valid()) model->setStartedLong(lastWheelEvent->isButtonPressed(4), gearLever);
    model->applyForce(gas, brake, clutch, handBrake);
    if (VornCarPhysicsOld5* city = dynamic_cast<VornCarPhysicsOld5*>(model)) city->setG25Mode(true);
    model->turnWheels(steering);
    // Under a global block the controls still reach the model, but its time does not advance and
    // the force and head steps are skipped.
    if (GlobalCarSimState::instance()->isGlobalBlock()) return;
    if (dt > 0) model->update(dt);
  }

  wheelForceFeedback(wheel && wheel->supportsForceFeedback());
  leverForceFeedback();
  moveHead(dt);
}

// Stores pedals and steering from one event. The clutch is set first because the stall test needs
// the new value: raw 65500 gives about 0.0005, below 0.001, so first gear with the hand brake on
// stalls. That exit leaves gas, brake and steering as they were.
void G25UserDriver::handleAxes(const DeviceEvent& e, bool stallCheck) {
  clutch = fromTop(e.clutch);
  VornCarState* state = model ? model->getCarState() : nullptr;
  // Letting the clutch up in gear against the hand brake stalls the engine.
  if (stallCheck && handBrake > 0.001 && state && !state->isAutoGearBox() && gearLever >= 1 && clutch < 0.001) {
    model->setStarted(false, false, 1, VornCarState::ENGINE_STALLED);
    return;
  }
  gas = std::max(fromTop(e.throttle), 0.0);
  brake = -fromTop(e.brake);
  // Small readings near rest count as no braking, and braking beyond 0.01 cuts the gas, so both
  // pedals together mean brake.
  if (brake > -0.001) brake = 0.0;
  if (brake < -0.01) gas = 0.0;
  // Raw 0 gives 1, the middle 32768 gives 0 and 65536 gives -1.
  steering = (32768 - e.wheel) / 32768.0;
}

void G25UserDriver::handleButton(const DeviceEvent& e) {
  const bool down = e.type == DeviceEvent::Pressed;
  VornCarState* state = model ? model->getCarState() : nullptr;
  if (!model || !state) return;
  // Stores the gear as well as setting it, since update() hands gearLever to the model again each
  // frame.
  auto shift = [&](int gear) {
    model->setGearNum(gear);
    gearLever = gear;
  };
  auto bothIndicatorsOff = [&] {
    state->setLight(VornCarState::INDICATOR_0, false);
    state->setLight(VornCarState::INDICATOR_1, false);
  };
  // Indicator mode 0: held while pressed; others: each press toggles.
  auto indicator = [&](VornCarState::Lights lamp) {
    // Releasing either button clears both lamps, and a press clears the opposite one first. In the
    // toggling modes the lamps are independent, so both can be lit.
    if (indicatorMode() == 0) {
      if (!down) {
        bothIndicatorsOff();
      } else {
        const VornCarState::Lights other =
            lamp == VornCarState::INDICATOR_0 ? VornCarState::INDICATOR_1 : VornCarState::INDICATOR_0;
        state->setLight(other, false);
        state->setLight(lamp, true);
      }
    } else if (down) {
      state->setLight(lamp, !state->getLight(lamp));
    }
  };

  switch (e.button) {
    case 1:
      if (down) {
        model->setStarted(true, true, gearLever, VornCarState::ENGINE_SWITCHED_OFF);
        state->setPowerEnabled(true);
      }
      state->setStarterOn(down);
      break;
    case 2:
      if (down) state->setAutoGearBox(!state->isAutoGearBox());
      break;
    case 4:
      if (down) {
        VornCarManager* manager = VornCarManager::instance();
        manager->reInit(manager->getPositionNum());
      }
      break;
    case 5:
      indicator(VornCarState::INDICATOR_1);
      break;
    case 6:
      indicator(VornCarState::INDICATOR_0);
      break;
    case 8:
      handBrake = down ? 10.0 : 0.0;
      break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      // Buttons 9 to 13 give gears 1 to 5; releasing one returns to neutral.
      shift(down ? e.button - 8 : 0);
      break;
    case 14:
      shift(down ? 5 : 0);
      break;
    case 15:
      model->setBackMove(down);
      shift(down ? -1 : 0);
      break;
    case 16:
      if (down) {
        vorn::ExamGroundState::instance()->examEngineStopped = true;
        model->setStarted(false, true, gearLever, VornCarState::ENGINE_SWITCHED_OFF);
      }
      break;
    case 17:
      if (down)
        headTurnFlags |= wheelforces::kTurnLeftFlag;
      else
        headTurnFlags ^= wheelforces::kTurnLeftFlag;
      break;
    case 18:
      // Stays set across frames until the hat or a turn button moves the head.
      if (down) headRecentring = true;
      break;
    case 19:
      if (down)
        headTurnFlags |= wheelforces::kTurnRightFlag;
      else
        headTurnFlags ^= wheelforces::kTurnRightFlag;
      break;
    default:
      break;
  }
}

// Feeds the hand brake through a ratchet. From 0.2, a raw value of 37768 gives (37768 - 5000) /
// 65536 = 0.5; easing back to 21384 keeps 0.5, unless button 1 is held, which lowers it to 0.25.
// Events are taken before the mode test, so they do not pile up in other modes.
void G25UserDriver::updateLever() {
  cluster::Device* lever = DeviceManager::instance()->getDeviceById(nodeId, kLever);
  if (!lever) return;
  if (lever->supportsForceFeedback() && !leverEffect.valid() &&
      (leverEffect = lever->createConstantEffect()).valid()) {
    leverEffect->magnitude = 0;
    leverEffect->direction[0] = 0;
    leverEffect->direction[1] = 0;
    leverEffect->axisCount = 2;
    leverEffect->apply();
    leverEffect->start();
  }
  std::vector<osg::ref_ptr<DeviceEvent>> events = lever->takeEvents();
  if (lever->getMode() != 1) return;
  for (const osg::ref_ptr<DeviceEvent>& e : events) {
    lastLeverEvent = e;
    if (e->type == DeviceEvent::Axes)
      handBrake = wheelforces::leverHandBrake(handBrake, e->throttle, e->isButtonPressed(1));
  }
}

// With 9 degrees of free play, play is 0.02: steering 0.01 gives centring -1250 and resistance
// 4000, while 0.02 gives the full -10000 and 100. frameForce() takes bumpActive by reference and
// clears it once the jolt is over 0.3 s old. Effects are updated only when a value changes.
void G25UserDriver::wheelForceFeedback(bool hasWheel) {
  if (!hasWheel || !model) return;
  const double play = wheelforces::freePlay(Kvo2ParmClass().KVO2swLuft());
  osg::Timer* timer = osg::Timer::instance();
  const wheelforces::WheelForce f = wheelforces::frameForce(steering, play, model->getSkidVelocity(), bumpActive,
                                                            timer->delta_s(bumpStart, timer->tick()));
  if (delegatedForceFeedback) return;
  if (centringEffect.valid() && centringEffect->magnitude != f.centring) {
    centringEffect->magnitude = f.centring;
    centringEffect->update();
  }
  if (frictionEffect.valid() && frictionEffect->strength != f.resistance) {
    frictionEffect->strength = f.resistance;
    frictionEffect->update();
  }
}

// The sign of the force travels in direction[1], its size in magnitude. The notch comes from the
// car state, not from the handBrake field. As direction[1] starts at 0 and the force is never 0,
// the first call that gets this far sends it.
void G25UserDriver::leverForceFeedback() {
  cluster::Device* lever = DeviceManager::instance()->getDeviceById(nodeId, kLever);
  if (!lever || !lever->supportsForceFeedback() || !leverEffect.valid() || !model || !model->getCarState()) return;
  const bool held = lastLeverEvent.valid() && lastLeverEvent->isButtonPressed(1);
  const int force =
      wheelforces::leverForce(model->getCarState()->getHandBrake(), VornCarState::HandBrakeNumPoints, held);
  if (force == leverEffect->direction[1]) return;
  leverEffect->magnitude = std::abs(force);
  leverEffect->direction[0] = 0;
  leverEffect->direction[1] = force;
  leverEffect->update();
}

// The shell holds the head's pose, so it is read, moved one step and written back. The re-centring
// flag is copied back too, because hat or turn input cancels it.
void G25UserDriver::moveHead(double dt) {
  VornCarShell* shell = model ? dynamic_cast<VornCarShell*>(model->getCarNode()) : nullptr;
  if (!shell) return;
  wheelforces::Head h;
  h.position = shell->getInsideCarPosition();
  h.turn = shell->getInsideCarZRotationAngle();
  h.tilt = shell->getInsideCarYRotationAngle();
  h.recentring = headRecentring;
  wheelforces::moveHead(h, hatDirection, headTurnFlags, dt);
  shell->setInsideCarPosition(h.position);
  shell->setInsideCarZRotationAngle(h.turn);
  shell->setInsideCarYRotationAngle(h.tilt);
  headRecentring = h.recentring;
}

// Asks for a jolt; changes of 0.05 or less are ignored. When delegated, it just marks the first
// record, with the side swapped.
void G25UserDriver::bump(int side, double from, double to) {
  if (!wheelforces::bumpWanted(GlobalCarSimState::instance()->getSettings().forceFeedback, side, from, to)) return;
  if (delegatedForceFeedback) {
    std::vector<osg::ref_ptr<cluster::ForceFeedbackRecord>>& records = DeviceManager::instance()->getRecordList();
    if (records.empty()) return;
    records.front()->side = wheelforces::delegatedSide(side);
    records.front()->pending = true;
    return;
  }
  // The effect is tested first because startBump() sets bumpActive, which would loosen the wheel
  // for 0.3 s with no jolt to feel.
  if (!bumpEffect.valid() || !wheelforces::startBump(bumpActive)) return;
  bumpStart = osg::Timer::instance()->tick();
  bumpEffect->magnitude = wheelforces::bumpMagnitude(side);
  bumpEffect->update();
  bumpEffect->start();
}
