/*
 * Holds the lamps, wipers, gear and engine values of one car and keeps the alarm and wiper sounds
 * in step with its setters. Requests for the indicators and the brake light go through setLight,
 * which needs the power on except for HAZARD, while updateLight and updateFlashingLight turn frame
 * time into blink phases. record and replay pass the state through StateRecorder, write and read
 * through DataConverter. The values carry no names there, so both sides of a pair must keep the
 * same order and number types.
 */
#include <vorncar/VornCarState.h>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>
#include <osg/Timer>
#include <vorncar/VornCarSound.h>

#include <cmath>

namespace {

// Advances a blink phase by dt: "while acc > period: toggle, subtract".
// A non-finite or negative dt is no time passing; a dt of many periods (a
// stalled frame, a bad clock) first drops whole pairs of periods, which
// leaves the phase as it is, so no step can hang the frame.
void advanceBlink(double& acc, bool& phase, double dt, double period) {
  if (!std::isfinite(dt) || dt < 0.0) return;
  acc += dt;
  // Two finite values can still overflow in the sum, and an infinite one would never leave the
  // loop below.
  if (!std::isfinite(acc)) acc = 0.0;
  // With a period of 0.5, 40.3 becomes 0.3: the 80 toggles left out are an even number, so the
  // phase comes out the same.
  if (acc > 64.0 * period) acc = std::fmod(acc, 2.0 * period);
  while (acc > period) {
    phase = !phase;
    acc -= period;
  }
}

}  // namespace

double VornCarState::timerSeconds() { return osg::Timer::instance()->time_s(); }

VornCarState::VornCarState() {
  initStaticParams();
  init();
  powerEnabled = false;
  maslo = false;
  parkingLight = false;
  safetyBelt = false;
  starterOn = false;
}

VornCarState::VornCarState(const VornCarState&) = default;

VornCarState& VornCarState::operator=(const VornCarState&) = default;

VornCarState::~VornCarState() = default;

void VornCarState::setClock(std::function<double()> clock) { clock_ = std::move(clock); }

double VornCarState::now() const { return clock_ ? clock_() : timerSeconds(); }

// A lit headlight brings the parking light with it. Switching the headlight off leaves the parking
// light on.
void VornCarState::setHeadlight(HeadlightMode mode) {
  headlight = mode;
  if (mode != HEADLIGHT_OFF) parkingLight = true;
}

// A request to switch off has no effect while a headlight mode is set, which keeps the rule of
// setHeadlight.
void VornCarState::setParkingLight(bool on) { parkingLight = on || headlight != HEADLIGHT_OFF; }

void VornCarState::setSound(VornCarSound* s) { sound = s; }

void VornCarState::soundAlarm() {
  if (!sound.valid()) return;
  if (indicator0 || indicator1) {
    sound->playSoundState("alarm", true);
  } else {
    sound->stopSoundState("alarm");
  }
}

void VornCarState::setLight(Lights lamp, bool on) {
  if (!powerEnabled && lamp != HAZARD) return;
  switch (lamp) {
    case INDICATOR_0:
      // Both indicators on means hazard, and a request for one side ends it first. Without this,
      // switching INDICATOR_0 off during hazard would leave indicator1 blinking alone.
      if (indicator0 && indicator1) indicator0 = indicator1 = false;
      indicator0 = on;
      if (on) indicator1 = false;
      break;
    case INDICATOR_1:
      if (indicator0 && indicator1) indicator0 = indicator1 = false;
      indicator1 = on;
      if (on) indicator0 = false;
      break;
    case BRAKE_LIGHT:
      if (on) {
        // Each request for "on" restarts the window that getLight measures. A request for "off"
        // does not shorten it.
        brakeTime = now();
        brakeSet = true;
      }
      brakeLight = on;
      break;
    case HAZARD:
      indicator0 = indicator1 = on;
      break;
    default:
      return;
  }
  soundAlarm();
}

bool VornCarState::getLight(Lights lamp) const {
  switch (lamp) {
    case INDICATOR_0:
      return indicator0;
    case INDICATOR_1:
      return indicator1;
    case BRAKE_LIGHT:
      // The light shows for kBrakeLightWindow after the last braking, whatever brakeLight says.
      // brakeSet keeps a car that has not braked yet dark when the clock itself is still near 0,
      // the initial brakeTime.
      return brakeSet && now() - brakeTime <= kBrakeLightWindow;
    default:
      return false;
  }
}

void VornCarState::setPowerEnabled(bool on) {
  powerEnabled = on;
  maslo = on;
  if (!on) parkingLight = false;
  if (!sound.valid()) return;
  // Indicators that are already on when the power comes, as hazard can be, keep blinking and get
  // their sound. In the other cases both are cleared along with the alarm.
  if (on && (indicator0 || indicator1)) {
    sound->playSoundState("alarm", true);
  } else {
    indicator0 = indicator1 = false;
    sound->stopSoundState("alarm");
  }
}

void VornCarState::setWiperState(WiperState s) {
  wiperState = s;
  if (!sound.valid()) return;
  if (s == WIPERS_SLOW) {
    sound->playSoundState("wipersSlow", true);
    sound->stopSoundState("wipersFast");
  } else if (s == WIPERS_FAST) {
    sound->stopSoundState("wipersSlow");
    sound->playSoundState("wipersFast", true);
  } else {
    sound->stopSoundState("wipersSlow");
    sound->stopSoundState("wipersFast");
  }
}

void VornCarState::setMaslo(bool on) {
  maslo = on;
  if (on) masloTime = now();
}

void VornCarState::updateLight(double dt) { advanceBlink(blinkTime, lightsOn, dt, kBlinkPeriod); }

void VornCarState::updateFlashingLight(double dt) {
  if (!showFlashingLight) return;
  advanceBlink(flashTime, flashingLightOn, dt, kFlashPeriod);
}

// Leaves powerEnabled, safetyBelt and starterOn alone, which is why the constructor sets them
// itself. carMode, carType and autoGearBox also survive a later call, as they belong to
// initStaticParams.
void VornCarState::init() {
  blinkTime = flashTime = 0.0;
  speed = rpm = clutch = throttle = brake = distance2ToUserCar = 0.0;
  headlight = HEADLIGHT_OFF;
  wiperState = WIPERS_OFF;
  gearNum = deviceSetGearNum = handBrake = 0;
  disabledEngineReason = ENGINE_NOT_DISABLED;
  brakeTime = 0.0;
  brakeSet = false;
  indicator0 = indicator1 = brakeLight = lightsOn = false;
  showFlashingLight = flashingLightOn = hornPressed = parkingLight = maslo = false;
  switchedOn = true;
}

void VornCarState::initStaticParams() {
  carMode = COMP_CAR;
  carType = CAR;
  autoGearBox = true;
  started = false;
  disabledEngineReason = ENGINE_NOT_DISABLED;
}

void VornCarState::record() {
  StateRecorder* r = StateRecorder::instance();
  r->putInt(powerEnabled ? 1 : 0);
  r->putDouble(rpm);
  r->putDouble(speed);
  r->putInt(lightsOn ? 1 : 0);
  r->putInt(indicator0 ? 1 : 0);
  r->putInt(indicator1 ? 1 : 0);
  r->putInt(getLight(BRAKE_LIGHT) ? 1 : 0);
  r->putInt(parkingLight ? 1 : 0);
  // The user car puts 0 in place of its headlight mode, so the number of values stays the same,
  // and replay reads that value without applying it.
  r->putInt(carMode != USER_CAR ? headlight : 0);
}

void VornCarState::replay() {
  StateRecorder* r = StateRecorder::instance();
  const bool power = r->getInt() > 0;
  const double rpmValue = r->getInterpolatedDouble();
  const double speedValue = r->getInterpolatedDouble();
  const bool blink = r->getInt() > 0;
  const bool ind0 = r->getInt() > 0;
  const bool ind1 = r->getInt() > 0;
  const bool brakeShown = r->getInt() > 0;
  const bool parking = r->getInt() > 0;
  const std::int32_t head = r->getInt();

  // The power comes before the lamps, because setLight drops single indicators while it is off.
  powerEnabled = power;
  rpm = rpmValue;
  speed = speedValue;
  lightsOn = blink;
  // Applied only on a change, so that an unchanged indicator does not ask for the alarm sound
  // again at each replayed step.
  if (ind0 != indicator0 || ind1 != indicator1) {
    if (ind0 && ind1) {
      setLight(HAZARD, true);
    } else {
      // Both calls are needed: from hazard to INDICATOR_0 alone, the first clears both sides and
      // lights one, and the second leaves that one lit.
      setLight(INDICATOR_0, ind0);
      setLight(INDICATOR_1, ind1);
    }
  }
  if (powerEnabled) setLight(BRAKE_LIGHT, brakeShown);
  parkingLight = parking;
  if (carMode != USER_CAR) headlight = head;
}

void VornCarState::write(DataConverter* c) {
  c->write4(static_cast<std::int32_t>(powerEnabled ? 1 : 0));
  c->write4(static_cast<std::int32_t>(lightsOn ? 1 : 0));
  c->write4(static_cast<std::int32_t>(indicator0 ? 1 : 0));
  c->write4(static_cast<std::int32_t>(indicator1 ? 1 : 0));
  c->write4(static_cast<std::int32_t>(getLight(BRAKE_LIGHT) ? 1 : 0));
  c->write8(distance2ToUserCar);
  c->write2(static_cast<std::int16_t>(switchedOn ? 1 : 0));
  c->write4(static_cast<std::int32_t>(wiperState));
  c->write8(speed);
  c->write8(rpm);
  c->write4(static_cast<std::int32_t>(gearNum));
  c->write4(static_cast<std::int32_t>(parkingLight ? 1 : 0));
  c->write8(throttle);
  c->write8(clutch);
  c->write8(brake);
}

void VornCarState::read(DataConverter* c) {
  powerEnabled = c->read4() > 0;
  lightsOn = c->read4() > 0;
  const bool ind0 = c->read4() > 0;
  const bool ind1 = c->read4() > 0;
  if (ind0 && ind1) {
    setLight(HAZARD, true);
  } else {
    setLight(INDICATOR_0, ind0);
    setLight(INDICATOR_1, ind1);
  }
  // Read even when the power is off, since skipping it would shift the values that follow.
  const bool brakeShown = c->read4() > 0;
  if (powerEnabled) setLight(BRAKE_LIGHT, brakeShown);
  distance2ToUserCar = c->read8();
  switchedOn = c->read2() > 0;
  wiperState = c->read4();
  speed = c->read8();
  rpm = c->read8();
  gearNum = c->read4();
  parkingLight = c->read4() > 0;
  throttle = c->read8();
  clutch = c->read8();
  brake = c->read8();
}
