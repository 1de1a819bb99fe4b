/*
 * Drives the user's car from key events and frame events. A key press or release either changes
 * the car at once, such as its lights or gear, or only records which key is held; frame() then
 * turns the held keys into gas, brake, steering and clutch values at rates set by the time passed.
 * With keyboard control on, frame() hands those values to the physics model and advances it,
 * unless a replay or a global block holds the car. The '!' key passes control between the keyboard
 * and the user driver.
 */
#include <vorncar/CarKeyboardEventHandler.h>

#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <osg/Timer>

#include <algorithm>
#include <cmath>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>

using osgGA::GUIEventAdapter;

namespace {

bool isTruck() {
  Kvo2ParmClass parm;
  return parm.isVodez();
}

enum PedalKey { NO_PEDAL = 0, GAS_PEDAL = 1, BRAKE_PEDAL = 2 };
enum SteeringKey { NO_STEERING = 0, STEER_LEFT = 1, STEER_RIGHT = 2 };

// The frame the brake's step is given for: 50 frames a second.
constexpr double kBrakeFrame = 0.02;

// The held brake goes down by half its depth and half a unit per second
// in each frame of kBrakeFrame: b' = 1.5 b - 0.5 kBrakeFrame, that is
// b' - kBrakeFrame = 1.5 (b - kBrakeFrame). Compounded over the frame's
// own time the pedal reaches the same depth after the same time at any
// frame rate (a plain per-frame step would press it five times slower at
// 10 frames a second than at 50).
double deepenBrake(double brake, double dt) {
  // From 0 a step of 0.02 s gives 0.02 - 0.02 * 1.5 = -0.01, and one of 0.04 s gives 0.02 - 0.02 *
  // 2.25 = -0.025, the same as two short steps. A step of 0 leaves the pedal where it is. Nothing
  // is limited here: frame() stops the value at -1, which a pedal held from 0 reaches after about
  // 0.19 s.
  return kBrakeFrame + (brake - kBrakeFrame) * std::pow(1.5, dt / kBrakeFrame);
}

}  // namespace

CarKeyboardEventHandler::CarKeyboardEventHandler(int clusterNodeId, VornCarEntity* entity)
    : clusterNodeId(clusterNodeId),
      lastFrameTime(osg::Timer::instance()->time_s()),
      entity(entity),
      keyboardProfile(VornCarPhysicsOld4::readCarPhysicsProfile("profileKeyboard.txt")) {}

CarKeyboardEventHandler::~CarKeyboardEventHandler() = default;

// Switching on also puts the gearbox into automatic; switching off leaves the gearbox as it is.
void CarKeyboardEventHandler::setKeyboardEnabled(bool on) {
  keyboardEnabled = on;
  if (on && entity.valid() && entity->getState()) entity->getState()->setAutoGearBox(true);
}

// Key events return false, so osgGA does not take them as handled here; a frame event returns what
// frame() decides.
bool CarKeyboardEventHandler::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  switch (ea.getEventType()) {
    case GUIEventAdapter::KEYDOWN:
      keyDown(ea.getKey());
      return false;
    case GUIEventAdapter::KEYUP:
      keyUp(ea.getKey());
      return false;
    case GUIEventAdapter::FRAME:
      return frame(ea.getTime());
    default:
      return false;
  }
}

void CarKeyboardEventHandler::keyDown(int key) {
  GlobalCarSimState* global = GlobalCarSimState::instance();
  const bool drive = global->isDriveModeEnabled();
  VornCarModel* model = entity.valid() ? entity->getPhysics() : nullptr;
  VornCarState* state = entity.valid() ? entity->getState() : nullptr;

  if (key == '!') {
    lastFrameTime = osg::Timer::instance()->time_s();
    // The driver's own enabled flag decides which side takes over, not keyboardEnabled, so the two
    // end up opposite even if both were on before. Without a VornUserDriver there is nobody to
    // hand over to, and the key can only switch the keyboard on.
    VornUserDriver* driver = entity.valid() ? dynamic_cast<VornUserDriver*>(entity->getDriver()) : nullptr;
    if (!driver) {
      setKeyboardEnabled(true);
    } else if (driver->isEnabled()) {
      setKeyboardEnabled(true);
      driver->setEnabled(false);
    } else {
      keyboardEnabled = false;
      driver->setEnabled(true);
    }
    return;
  }
  if (key == GUIEventAdapter::KEY_Tab) {
    if (global->isNavigatorEnabled()) navigatorKeys = !navigatorKeys;
    return;
  }

  // The pedal and steering keys work outside the drive mode too.
  if (!navigatorKeys) {
    switch (key) {
      case GUIEventAdapter::KEY_Up:
      case GUIEventAdapter::KEY_KP_Up:
      case GUIEventAdapter::KEY_Down:
      case GUIEventAdapter::KEY_KP_Down: {
        const bool up = key == GUIEventAdapter::KEY_Up || key == GUIEventAdapter::KEY_KP_Up;
        // With the hand brake on, neither arrow changes pedalKey.
        if (handBrake <= 0.001)
          pedalKey = up ? GAS_PEDAL : BRAKE_PEDAL;
        else if (model)
          // Driving off against the hand brake stalls the engine.
          model->setStarted(false, false, 0, VornCarState::ENGINE_STALLED);
        return;
      }
      case GUIEventAdapter::KEY_Left:
      case GUIEventAdapter::KEY_KP_Left:
        steeringKey = STEER_LEFT;
        return;
      case GUIEventAdapter::KEY_Right:
      case GUIEventAdapter::KEY_KP_Right:
        steeringKey = STEER_RIGHT;
        return;
      default:
        break;
    }
  }

  // The cases below use model and state without testing them, so this check must stay ahead of
  // them.
  if (!drive || !model || !state) return;
  switch (key) {
    case ',':
      state->setLight(VornCarState::INDICATOR_0, !state->getLight(VornCarState::INDICATOR_0));
      break;
    case '.':
      state->setLight(VornCarState::INDICATOR_1, !state->getLight(VornCarState::INDICATOR_1));
      break;
    case GUIEventAdapter::KEY_F11:
      state->setParkingLight(!state->isParkingLight());
      break;
    case 'B':
      model->setBackMove(true);
      model->setGearNum(-1);
      break;
    case 'F':
      model->setBackMove(false);
      break;
    case GUIEventAdapter::KEY_F6:
      handBrake = std::fabs(handBrake) < 0.001 ? 8.0 : 0.0;
      break;
    case 'T':
      if (!isTruck()) state->setAutoGearBox(!state->isAutoGearBox());
      break;
    case GUIEventAdapter::KEY_F12:
      // F12 asks for the hazard lights to go off only when both indicators are lit; with just one
      // lit it asks for them on.
      state->setLight(VornCarState::HAZARD, !(state->getLight(VornCarState::INDICATOR_0) &&
                                              state->getLight(VornCarState::INDICATOR_1)));
      break;
    case '`':
      // A press without power only brings the power on; the next one works the starter.
      // starterHeld then stays set until keyUp() and reaches the model through setStartedLong() in
      // frame().
      if (!state->isPowerEnabled()) {
        state->setPowerEnabled(true);
      } else {
        model->setStarted(true, true, 0, VornCarState::ENGINE_SWITCHED_OFF);
        state->setStarterOn(true);
        starterHeld = true;
      }
      break;
    case 'Y':
      model->setStarted(false, true, 0, VornCarState::ENGINE_SWITCHED_OFF);
      state->setPowerEnabled(false);
      if (isTruck()) VornCarManager::instance()->setReplaceRequested(true);
      break;
    case '<':
      // The limits here and at '>' let the keys step between -1 and 5: gear 0 can still go down to
      // -1, and gear 4 up to 5. Unlike 'B', this key leaves the back move flag alone.
      if (state->getGearNum() >= 0) model->setGearNum(state->getGearNum() - 1);
      break;
    case '>':
      if (state->getGearNum() <= 4) model->setGearNum(state->getGearNum() + 1);
      break;
    case 'Q':
      clutchKey = 1;
      break;
    case 'Z':
      clutchKey = -1;
      break;
    case GUIEventAdapter::KEY_Return:
      // Its release ends the horn: Enter is the horn key, held as long as
      // it sounds.
      hornHeld = true;
      state->setHornPressed(true);
      break;
    case GUIEventAdapter::KEY_F10: {
      const int w = state->getWiperState();
      state->setWiperState(w == 0 ? VornCarState::WIPERS_SLOW
                                  : w == 1 ? VornCarState::WIPERS_FAST : VornCarState::WIPERS_OFF);
      break;
    }
    default:
      break;
  }
}

void CarKeyboardEventHandler::keyUp(int key) {
  // Releases always let go, so a pedal cannot stick when the navigator
  // takes the arrows while it is held.
  switch (key) {
    case GUIEventAdapter::KEY_Up:
    case GUIEventAdapter::KEY_KP_Up:
      // Only the key that set the pedal clears it: with Up held and Down pressed after it, letting
      // go of Up leaves BRAKE_PEDAL in force.
      if (pedalKey == GAS_PEDAL) pedalKey = NO_PEDAL;
      return;
    case GUIEventAdapter::KEY_Down:
    case GUIEventAdapter::KEY_KP_Down:
      if (pedalKey == BRAKE_PEDAL) pedalKey = NO_PEDAL;
      return;
    case GUIEventAdapter::KEY_Left:
    case GUIEventAdapter::KEY_KP_Left:
      if (steeringKey == STEER_LEFT) steeringKey = NO_STEERING;
      return;
    case GUIEventAdapter::KEY_Right:
    case GUIEventAdapter::KEY_KP_Right:
      if (steeringKey == STEER_RIGHT) steeringKey = NO_STEERING;
      return;
    default:
      break;
  }

  if (!GlobalCarSimState::instance()->isDriveModeEnabled()) return;
  VornCarModel* model = entity.valid() ? entity->getPhysics() : nullptr;
  VornCarState* state = entity.valid() ? entity->getState() : nullptr;
  switch (key) {
    case 'Q':
      if (clutchKey == 1) clutchKey = 0;
      break;
    case 'Z':
      if (clutchKey == -1) clutchKey = 0;
      break;
    case '`':
      if (state && state->isStarterOn()) {
        starterHeld = false;
        state->setStarterOn(false);
      }
      break;
    // This key acts on its release alone; keyDown() has no case for it.
    case 'S':
      if (model) {
        model->reSetup();
        model->setBlocked(false);
      }
      break;
    case GUIEventAdapter::KEY_Return:
      hornHeld = false;
      if (state) state->setHornPressed(false);
      break;
    default:
      break;
  }
}

bool CarKeyboardEventHandler::frame(double time) {
  const double dt = time - lastFrameTime;
  lastFrameTime = time;
  // A clock that steps back ('!' restarts it from the timer) moves no
  // control.
  const double step = std::max(0.0, dt);

  // Each branch zeroes the other pedal, so gas and brake are never pressed together, and letting
  // go drops both at once. Gas climbs from 0 to 1 in 2 s, while brake runs the other way, from 0
  // down to -1.
  switch (pedalKey) {
    case GAS_PEDAL:
      gas = std::min(1.0, gas + 0.5 * step);
      brake = 0.0;
      break;
    case BRAKE_PEDAL:
      gas = 0.0;
      brake = std::max(-1.0, deepenBrake(brake, step));
      break;
    default:
      gas = 0.0;
      brake = 0.0;
      break;
  }

  // Left is positive, right negative. Steering against the current lock starts again from the
  // centre, then grows by 0.3 a second, so full lock takes about 3.3 s.
  switch (steeringKey) {
    case STEER_LEFT:
      if (steering < 0.0) steering = 0.0;
      steering = std::min(1.0, steering + 0.3 * step);
      break;
    case STEER_RIGHT:
      if (steering > 0.0) steering = 0.0;
      steering = std::max(-1.0, steering - 0.3 * step);
      break;
    default:
      // The released wheel returns at 1 a second. A rest smaller than the step is set to 0, or the
      // wheel would swing past the centre and back: 0.01 less a step of 0.02 would give -0.01.
      if (std::fabs(steering) < step)
        steering = 0.0;
      else
        steering -= steering > 0.0 ? step : -step;
      break;
  }

  // The clutch takes half a second for its whole way from 0 to 1 and, unlike the pedals, stays
  // where it is when its key is let go.
  if (clutchKey == 1)
    clutch = std::min(1.0, clutch + 2.0 * step);
  else if (clutchKey == -1)
    clutch = std::max(0.0, clutch - 2.0 * step);

  VornCarModel* model = entity.valid() ? entity->getPhysics() : nullptr;
  VornCarState* state = entity.valid() ? entity->getState() : nullptr;
  VornCarSound* sound = state ? state->getSound() : nullptr;
  if (sound) {
    // The sound is started or stopped only when it differs from the key, so a held horn is not
    // started again in each frame. This stands ahead of the keyboardEnabled check and so works
    // with keyboard control off too.
    const bool playing = sound->isSoundStatePlaying("horn_state");
    if (hornHeld && !playing)
      sound->playSoundState("horn_state", true);
    else if (!hornHeld && playing)
      sound->stopSoundState("horn_state");
  }

  StateRecorder* recorder = StateRecorder::instance();
  recorder->setKeyboardEnabled(keyboardEnabled);
  if (!keyboardEnabled || !model || !state) return false;

  model->setProfile(keyboardProfile.get());
  state->setLight(VornCarState::BRAKE_LIGHT, brake < -0.01);
  state->setSafetyBeltState(true);
  model->setStartedLong(starterHeld, 0);
  model->applyForce(gas, brake, clutch, handBrake);
  if (VornCarPhysicsOld5* old5 = dynamic_cast<VornCarPhysicsOld5*>(model)) old5->setG25Mode(false);
  model->turnWheels(steering);

  GlobalCarSimState* global = GlobalCarSimState::instance();
  // The controls above have been passed on by now; only the model's update and the distance count
  // are left out.
  if (recorder->isReplaying() || global->isIncidentGlobalBlock() || global->isReplayGlobalBlock()) return true;

  const osg::Vec3f before = model->getPosition();
  // The distance driven is the straight line between the positions before and after the update,
  // times 1.25: a move of 2 units adds 2.5. Without an update it adds 0.
  if (dt > 0.0) model->update(dt);
  global->setSumDistance(global->getSumDistance() + (model->getPosition() - before).length() * 1.25);
  return false;
}
