// Keyboard driving: pedals, steering, gears, switches and the take-over
// from the cabin driver, fed by synthetic key and frame events.
#include <gtest/gtest.h>
#include <kvo/files.h>
#include <osg/Timer>

#include <vorncar/CarKeyboardEventHandler.h>

#include "input_fixture.h"

using osgGA::GUIEventAdapter;

namespace {

// Feeds one keyboard handler from a clock the test controls. Pedals, clutch and wheel move only in
// step(), by the time it adds, while gears and switches change at the key event itself.
class KeyboardTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Written before the handler is made, so that its profile holds the 3 and the 0.2 checked in
    // the gas test.
    ASSERT_TRUE(kvo::writeFileAtomic(path("profileKeyboard.txt"), "SteerLuft\n3\nGasLuft\n0.2\n"));
    keys_ = new CarKeyboardEventHandler(0, entity_.get());
    keys_->setKeyboardEnabled(true);
    state()->setPowerEnabled(true);
    // Start the handler's frame clock at a known time.
    frame(*keys_, t_);
    // The frame above may already have driven the model, so its traces, the distance and the
    // position are set back and the tests count from nothing.
    car_->forces.clear();
    car_->updates.clear();
    car_->steers.clear();
    global()->setSumDistance(0.0);
    car_->setPosition(osg::Vec3f());
  }
  // One frame dt seconds after the last.
  bool step(double dt) {
    t_ += dt;
    return frame(*keys_, t_);
  }

  osg::ref_ptr<CarKeyboardEventHandler> keys_;
  // Adding halves and quarters of a second to 1024 is exact in a double; steps such as 0.02 leave
  // a small rounding error, hence the tolerances.
  double t_ = 1024.0;
};

// Each 0.02 s deepens the brake by half as much again as the one before: 0.01, then 0.015, giving
// -0.01 and -0.025. The light is still off at the first value and on at the second.
TEST_F(KeyboardTest, BrakeDeepensFasterAndLightsOnlyBelowOnePercent) {
  EXPECT_FALSE(press(*keys_, GUIEventAdapter::KEY_Down));
  step(0.02);
  EXPECT_NEAR(keys_->getBrake(), -0.01, 1e-9);
  EXPECT_NEAR(car_->forces.back().brake, -0.01, 1e-9);
  EXPECT_FALSE(state()->getLight(VornCarState::BRAKE_LIGHT));
  step(0.02);
  EXPECT_NEAR(keys_->getBrake(), -0.025, 1e-9);
  EXPECT_TRUE(state()->getLight(VornCarState::BRAKE_LIGHT));
  // The growth would pass -1 in the tenth step, so the many steps after it show that the pedal
  // stops there.
  for (int i = 0; i < 100; ++i) step(0.02);
  EXPECT_DOUBLE_EQ(keys_->getBrake(), -1.0);

  EXPECT_FALSE(release(*keys_, GUIEventAdapter::KEY_Down));
  // Let go, the brake is back at zero in one frame, with no ramp.
  step(0.02);
  EXPECT_EQ(keys_->getBrake(), 0.0);
}

TEST_F(KeyboardTest, GasRisesAtHalfPerSecondAndTheCarAdvances) {
  press(*keys_, GUIEventAdapter::KEY_KP_Up);
  EXPECT_FALSE(step(0.5));
  // 0.5 s at half a unit a second is 0.25.
  EXPECT_DOUBLE_EQ(keys_->getGas(), 0.25);
  const RecordingCar::Force f = car_->forces.back();
  EXPECT_EQ(f.gas, 0.25);
  EXPECT_EQ(f.brake, 0.0);
  EXPECT_EQ(f.handBrake, 0.0);
  ASSERT_EQ(car_->updates.size(), 1u);
  EXPECT_DOUBLE_EQ(car_->updates[0], 0.5);
  // 1 m moved counts 1.25 m.
  EXPECT_NEAR(global()->getSumDistance(), 1.25, 1e-6);
  EXPECT_TRUE(state()->getSafetyBeltState());
  // The addresses are compared: the model points at the handler's own profile, not at a copy, so
  // the handler must live as long as the model uses it.
  ASSERT_EQ(car_->getProfile(), &keys_->getProfile());
  EXPECT_EQ(car_->getProfile()->SteerLuft, 3.0);
  EXPECT_NEAR(car_->getProfile()->GasLuft, 0.2, 1e-6);
}

TEST_F(KeyboardTest, HandBrakeOnMakesThePedalKeysStallTheEngine) {
  press(*keys_, GUIEventAdapter::KEY_F6);
  for (int key : {int(GUIEventAdapter::KEY_Up), int(GUIEventAdapter::KEY_Down)}) {
    // Emptied for each key, so the single entry expected below is the stall of this key; a press
    // and a frame together stall only once.
    car_->calls.clear();
    press(*keys_, key);
    step(0.1);
    EXPECT_EQ(keys_->getGas(), 0.0);
    EXPECT_EQ(keys_->getBrake(), 0.0);
    ASSERT_EQ(car_->calls.size(), 1u);
    // Reads as not started, not quiet, gear 0, reason 2.
    EXPECT_EQ(car_->calls[0], "setStarted 00 0 2");
  }
  // F6 toggles: the first press puts the hand brake on with a force of 8, the next takes it off.
  EXPECT_EQ(car_->forces.back().handBrake, 8.0);
  press(*keys_, GUIEventAdapter::KEY_F6);
  step(0.1);
  EXPECT_EQ(car_->forces.back().handBrake, 0.0);
}

TEST_F(KeyboardTest, SteeringFollowsTheKeyAndReturnsAtOnePerSecond) {
  press(*keys_, GUIEventAdapter::KEY_Left);
  step(1.0);
  EXPECT_DOUBLE_EQ(keys_->getSteering(), 0.3);
  EXPECT_DOUBLE_EQ(car_->steers.back(), 0.3);
  release(*keys_, GUIEventAdapter::KEY_Left);
  step(0.1);
  EXPECT_NEAR(keys_->getSteering(), 0.2, 1e-9);
  step(0.15);
  EXPECT_NEAR(keys_->getSteering(), 0.05, 1e-9);
  // Only 0.05 is left while 0.1 s would take back 0.1; the wheel stops at zero and does not swing
  // to the other side.
  step(0.1);
  EXPECT_EQ(keys_->getSteering(), 0.0);

  // Right from a left turn starts from straight ahead.
  press(*keys_, GUIEventAdapter::KEY_Left);
  step(1.0);
  press(*keys_, GUIEventAdapter::KEY_Right);
  step(0.5);
  // 0.5 s at 0.3 a second to the right of zero is -0.15. Counted from the 0.3 of the left turn it
  // would have been +0.15. The left key is still down, so the key pressed last decides.
  EXPECT_DOUBLE_EQ(keys_->getSteering(), -0.15);
  // Releasing the other key keeps the held one.
  release(*keys_, GUIEventAdapter::KEY_Left);
  step(0.5);
  EXPECT_DOUBLE_EQ(keys_->getSteering(), -0.3);
}

TEST_F(KeyboardTest, ClutchKeysPressAndReleaseAtTwoPerSecond) {
  press(*keys_, 'Q');
  step(0.25);
  EXPECT_DOUBLE_EQ(keys_->getClutch(), 0.5);
  // Two units a second for another second would give 2.5; the pedal stops at 1.
  step(1.0);
  EXPECT_DOUBLE_EQ(keys_->getClutch(), 1.0);
  // Letting go of 'Q' leaves the clutch where it is. Only 'Z' lets it up, at the same rate, down
  // to zero.
  release(*keys_, 'Q');
  step(1.0);
  EXPECT_DOUBLE_EQ(keys_->getClutch(), 1.0);
  press(*keys_, 'Z');
  step(0.25);
  EXPECT_DOUBLE_EQ(keys_->getClutch(), 0.5);
  step(1.0);
  EXPECT_DOUBLE_EQ(keys_->getClutch(), 0.0);
}

TEST_F(KeyboardTest, GearKeys) {
  struct Case {
    int from;
    int key;
    int to;
  };
  // '<' shifts down and stops at -1, '>' shifts up and stops at 5, and 'B' goes to -1 from any
  // forward gear such as 3.
  const Case cases[] = {{0, '<', -1}, {-1, '<', -1}, {3, '<', 2}, {4, '>', 5}, {5, '>', 5}, {-1, '>', 0},
                        {3, 'B', -1}};
  for (const Case& c : cases) {
    state()->setGearNum(c.from);
    press(*keys_, c.key);
    EXPECT_EQ(state()->getGearNum(), c.to) << c.from << " " << char(c.key);
  }
  // Relies on the last case having pressed 'B': its back move is still on here, and 'F' ends it.
  EXPECT_TRUE(car_->isBackMove());
  press(*keys_, 'F');
  EXPECT_FALSE(car_->isBackMove());

  // Outside the drive mode the gear keys do nothing.
  global()->setDriveModeEnabled(false);
  state()->setGearNum(2);
  press(*keys_, '<');
  EXPECT_EQ(state()->getGearNum(), 2);
}

TEST_F(KeyboardTest, SwitchesToggleAndCycle) {
  press(*keys_, ',');
  EXPECT_TRUE(state()->getLight(VornCarState::INDICATOR_0));
  press(*keys_, ',');
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_0));
  press(*keys_, '.');
  EXPECT_TRUE(state()->getLight(VornCarState::INDICATOR_1));
  // Hazard lights: on unless both indicators already are.
  press(*keys_, GUIEventAdapter::KEY_F12);
  // Only INDICATOR_1 was on before the key. Flipping each light would have left one on; instead
  // both come on, and the next press puts both out.
  EXPECT_TRUE(state()->getLight(VornCarState::INDICATOR_0) && state()->getLight(VornCarState::INDICATOR_1));
  press(*keys_, GUIEventAdapter::KEY_F12);
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_0) || state()->getLight(VornCarState::INDICATOR_1));

  // The starting value is read rather than assumed, so the test holds for either default.
  const bool parking = state()->isParkingLight();
  press(*keys_, GUIEventAdapter::KEY_F11);
  EXPECT_NE(state()->isParkingLight(), parking);

  const bool automatic = state()->isAutoGearBox();
  press(*keys_, 'T');
  EXPECT_NE(state()->isAutoGearBox(), automatic);

  const VornCarState::WiperState wipers[] = {VornCarState::WIPERS_SLOW, VornCarState::WIPERS_FAST,
                                             VornCarState::WIPERS_OFF};
  for (VornCarState::WiperState w : wipers) {
    press(*keys_, GUIEventAdapter::KEY_F10);
    EXPECT_EQ(state()->getWiperState(), w);
  }
  // This key acts when it is released, unlike the switches above.
  release(*keys_, 'S');
  ASSERT_FALSE(car_->calls.empty());
  EXPECT_EQ(car_->calls.back(), "reSetup");
}

TEST_F(KeyboardTest, EnterSoundsTheHornWhileItIsHeld) {
  // The handler answers false for both the press and the release, although it acts on them.
  EXPECT_FALSE(press(*keys_, GUIEventAdapter::KEY_Return));
  EXPECT_TRUE(state()->isHornPressed());
  EXPECT_FALSE(release(*keys_, GUIEventAdapter::KEY_Return));
  EXPECT_FALSE(state()->isHornPressed());
  // Outside the drive mode it is no horn.
  global()->setDriveModeEnabled(false);
  press(*keys_, GUIEventAdapter::KEY_Return);
  EXPECT_FALSE(state()->isHornPressed());
}

TEST_F(KeyboardTest, IgnitionKeyPowersThenStartsAndYSwitchesOff) {
  // SetUp switched the electrics on; they must be off for the first press to have something to do.
  state()->setPowerEnabled(false);
  press(*keys_, '`');
  EXPECT_TRUE(state()->isPowerEnabled());
  EXPECT_TRUE(car_->calls.empty());
  // With the power on, the second press runs the starter and asks for a quiet start in gear 0.
  // Releasing the key stops the starter only.
  press(*keys_, '`');
  EXPECT_TRUE(state()->isStarterOn());
  EXPECT_EQ(car_->calls.back(), "setStarted 11 0 1");
  release(*keys_, '`');
  EXPECT_FALSE(state()->isStarterOn());
  press(*keys_, 'Y');
  // The first flag is now 0: the engine is switched off, quietly, before the power is found off.
  EXPECT_EQ(car_->calls.back(), "setStarted 01 0 1");
  EXPECT_FALSE(state()->isPowerEnabled());
}

TEST_F(KeyboardTest, ExclamationTakesTheCarFromTheCabinDriverAndGivesItBack) {
  osg::ref_ptr<UserDriverProbe> driver = new UserDriverProbe;
  entity_->setDriver(driver.get());
  keys_->setKeyboardEnabled(false);
  // Set to manual so that the change to the automatic gear box at the take-over can be seen.
  state()->setAutoGearBox(false);

  press(*keys_, '!');
  EXPECT_TRUE(keys_->isKeyboardEnabled());
  EXPECT_FALSE(driver->isEnabled());
  EXPECT_TRUE(state()->isAutoGearBox());
  press(*keys_, '!');
  EXPECT_FALSE(keys_->isKeyboardEnabled());
  EXPECT_TRUE(driver->isEnabled());

  // Keyboard off: the pedals still follow the keys, the car gets nothing.
  // '!' restarted the frame clock from the timer.
  press(*keys_, GUIEventAdapter::KEY_Up);
  car_->forces.clear();
  // The next step must count from the same timer. 0.2 s gives a gas of 0.1; the tolerance of 0.01
  // leaves 0.02 s for the real time that passed since the key.
  t_ = osg::Timer::instance()->time_s();
  step(0.2);
  EXPECT_NEAR(keys_->getGas(), 0.1, 0.01);
  EXPECT_TRUE(car_->forces.empty());
  EXPECT_FALSE(StateRecorder::instance()->getKeyboardEnabled());

  entity_->setDriver(nullptr);
  // With no cabin driver to hand over to, the key still switches the keyboard on.
  press(*keys_, '!');
  EXPECT_TRUE(keys_->isKeyboardEnabled());
}

TEST_F(KeyboardTest, ABlockedRunSetsThePedalsButDoesNotAdvanceTheCar) {
  press(*keys_, GUIEventAdapter::KEY_Up);
  for (int block = 0; block < 2; ++block) {
    // One block at a time: the incident block in the first round, the replay block in the second,
    // so each is shown to be enough.
    global()->setIncidentGlobalBlock(block == 0);
    global()->setReplayGlobalBlock(block == 1);
    car_->forces.clear();
    // A blocked frame returns true, where a free one returns false. The model still gets its
    // forces once, but no update, so the distance stays at zero.
    EXPECT_TRUE(step(0.2));
    EXPECT_EQ(car_->forces.size(), 1u);
    EXPECT_TRUE(car_->updates.empty());
    EXPECT_EQ(global()->getSumDistance(), 0.0);
  }
}

TEST_F(KeyboardTest, TabGivesTheArrowsToTheNavigator) {
  // While the navigator is off, Tab changes nothing. Once it is on, the up arrow goes to the
  // navigator and gives no gas.
  press(*keys_, GUIEventAdapter::KEY_Tab);
  EXPECT_FALSE(keys_->isNavigatorKeys());
  global()->setNavigatorEnabled(true);
  press(*keys_, GUIEventAdapter::KEY_Tab);
  EXPECT_TRUE(keys_->isNavigatorKeys());
  press(*keys_, GUIEventAdapter::KEY_Up);
  step(0.2);
  EXPECT_EQ(keys_->getGas(), 0.0);
}

}  // namespace
