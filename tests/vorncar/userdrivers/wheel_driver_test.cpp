// The wheel driver against SDL's virtual wheel and lever: the shifter at
// start, every button in both indicator modes, the pedals, the stall rule,
// the lever's ratchet, the gates of replay and block, the files it reads.
#include <cluster/VornCluster.h>
#include <devices/ClusterDevices.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "wheel_fixture.h"

namespace {

constexpr int kTop = 65535;  // a released pedal

// A raw pedal value pressed by the fraction f.
int pedal(double f) { return std::min(kTop, static_cast<int>(std::lround(65536 * (1.0 - f)))); }

// Adds a text form of the switches to the wheel fixture: snapshot() collects them and diff() names
// those that changed, so a whole button press fits into one string of a table.
class WheelDriverTest : public WheelTest {
 protected:
  // The driver's and the car's switches as "key=value" words, and the
  // model's last start or stop since the previous call.
  std::map<std::string, std::string> snapshot() {
    // Not a pure read: the call log is consumed up to its end, so a second snapshot without a
    // frame between them has empty "long" and "started" fields.
    std::map<std::string, std::string> s;
    VornCarState* cs = state();
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    s["gear"] = std::to_string(driver_->gearLever);
    s["carGear"] = std::to_string(cs->getGearNum());
    s["back"] = b(car_->isBackMove());
    // Two digits, INDICATOR_0 first: "01" means that INDICATOR_1 alone is lit.
    s["ind"] = b(cs->getLight(VornCarState::INDICATOR_0)) + b(cs->getLight(VornCarState::INDICATOR_1));
    s["auto"] = b(cs->isAutoGearBox());
    s["starter"] = b(cs->isStarterOn());
    s["power"] = b(cs->isPowerEnabled());
    // A stream prints a hand brake of 10 as "10", where std::to_string would give "10.000000".
    std::ostringstream hb;
    hb << driver_->handBrake;
    s["hb"] = hb.str();
    s["flags"] = std::to_string(driver_->headTurnFlags);
    s["recentre"] = b(driver_->headRecentring);
    s["stopped"] = b(exam()->examEngineStopped);
    s["restarts"] = std::to_string(exam()->restartCounter);
    s["long"] = "";
    s["started"] = "";
    // Later calls overwrite earlier ones, so the last of each kind since the previous snapshot
    // remains. For "long" one character after the blank is kept, for "started" the whole rest.
    for (size_t i = seen_; i < car_->calls.size(); ++i) {
      const std::string& c = car_->calls[i];
      if (c.rfind("long ", 0) == 0) s["long"] = c.substr(5, 1);
      if (c.rfind("started ", 0) == 0) s["started"] = c.substr(8);
    }
    seen_ = car_->calls.size();
    return s;
  }

  // Fields of after that differ from before, as "key=value" words in key order.
  static std::string diff(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after) {
    std::string out;
    // The map is sorted by key, which fixes the order of the words. The expected strings in the
    // tables depend on it.
    for (const auto& kv : after) {
      if (kv.first == "long" && kv.second == "0") continue;  // every frame
      auto it = before.find(kv.first);
      if (it != before.end() && it->second == kv.second) continue;
      // An empty value means that no such call was made since the last snapshot, which is no
      // change worth naming.
      if (kv.first == "started" && kv.second.empty()) continue;
      if (kv.first == "long" && kv.second.empty()) continue;
      out += (out.empty() ? "" : " ") + kv.first + "=" + kv.second;
    }
    return out;
  }

  // Index of the first entry in car_->calls that snapshot() has not looked at. It must go back to
  // 0 when the car is replaced, or the first calls of the new car would be skipped.
  size_t seen_ = 0;
};

// At start no press event tells the gear, so the driver has to take it from the buttons already
// held down.
TEST_F(WheelDriverTest, TheShifterPositionIsTheGearAtStart) {
  cluster::Device* wheel = cluster::DeviceManager::instance()->getDeviceById(VornCluster::instance()->getId(), 0);
  ASSERT_NE(wheel, nullptr);
  // Buttons 9 to 13 stand for gears 1 to 5 and 15 for reverse. With two held the lower number
  // wins: 11 and 9 give gear 1, 15 and 13 give gear 5. Button 14 counts as neutral here, although
  // pressing it later selects gear 5.
  struct Case {
    std::vector<int> held;
    int gear;
  } cases[] = {{{}, 0},   {{9}, 1},  {{10}, 2}, {{11}, 3},     {{12}, 4},
               {{13}, 5}, {{15}, -1}, {{14}, 0}, {{11, 9}, 1}, {{15, 13}, 5}};
  for (const Case& c : cases) {
    std::string name;
    for (int b : c.held) name += std::to_string(b) + " ";
    SCOPED_TRACE("held " + name);
    makeDriver();
    // -2 means that no gear has been read yet, which keeps it apart from reverse (-1) and neutral
    // (0).
    EXPECT_EQ(driver_->gearLever, -2);
    for (int b : c.held) press(b);
    wheel->takeEvents();  // only the held state is left to read
    car_->calls.clear();
    frame();
    EXPECT_EQ(driver_->gearLever, c.gear);
    EXPECT_EQ(state()->getGearNum(), c.gear) << "handed to the car";
    EXPECT_FALSE(car_->isBackMove()) << "the start gear is no button press";
    // The device outlives the driver, so the buttons are released and the events thrown away
    // before the next row.
    for (int b : c.held) release(b);
    wheel->takeEvents();
  }
}

TEST_F(WheelDriverTest, WithoutItsDevicesTheDriverFeedsTheLastValues) {
  // No device is registered under this shifted cluster id, so the driver finds neither wheel nor
  // lever.
  osg::ref_ptr<WheelDriver> d = new WheelDriver(car_.get(), VornCluster::instance()->getId() + 7);
  // Sets the start of the first time step, so that the update below receives exactly the 0.1
  // seconds of the frame.
  d->lastFrameTime = time_;
  driver_ = d;
  frame(0.1);
  EXPECT_EQ(d->gearLever, -2);
  EXPECT_TRUE(car_->calls.empty()) << "no gear and no start without a wheel event";
  ASSERT_EQ(car_->forces.size(), 1u);
  // -1 is the hand brake's starting value, passed on as long as no button or lever has set it.
  EXPECT_EQ(car_->forces[0].handBrake, -1.0);
  ASSERT_EQ(car_->updates.size(), 1u);
  EXPECT_NEAR(car_->updates[0], 0.1, 1e-9);
}

// Each row gives the expected difference after a press, a release and a second press. All three
// are measured against the state before the first press, not against the previous step, so
// "power=1" after the release means that the power stayed on.
TEST_F(WheelDriverTest, EveryButtonInBothIndicatorModes) {
  struct Case {
    int button;
    int mode;  // -1 both modes
    const char* press;
    const char* release;
    const char* again;  // a second press
  } cases[] = {
      {1, -1, "power=1 started=11 0 1 starter=1", "power=1", "power=1 started=11 0 1 starter=1"},
      {2, -1, "auto=0", "auto=0", ""},
      {3, -1, "", "", ""},
      {4, -1, "long=1 restarts=1", "restarts=1", "long=1 restarts=2"},
      {5, 0, "ind=01", "", "ind=01"},
      {6, 0, "ind=10", "", "ind=10"},
      {5, 2, "ind=01", "ind=01", ""},
      {6, 2, "ind=10", "ind=10", ""},
      {7, -1, "", "", ""},
      {8, -1, "hb=10", "hb=0", "hb=10"},
      {9, -1, "carGear=1 gear=1", "", "carGear=1 gear=1"},
      {10, -1, "carGear=2 gear=2", "", "carGear=2 gear=2"},
      {11, -1, "carGear=3 gear=3", "", "carGear=3 gear=3"},
      {12, -1, "carGear=4 gear=4", "", "carGear=4 gear=4"},
      {13, -1, "carGear=5 gear=5", "", "carGear=5 gear=5"},
      {14, -1, "carGear=5 gear=5", "", "carGear=5 gear=5"},
      {15, -1, "back=1 carGear=-1 gear=-1", "", "back=1 carGear=-1 gear=-1"},
      {16, -1, "started=01 0 1 stopped=1", "stopped=1", "started=01 0 1 stopped=1"},
      {17, -1, "flags=16", "", "flags=16"},
      {18, -1, "recentre=1", "recentre=1", "recentre=1"},
      {19, -1, "flags=1", "", "flags=1"},
  };
  for (int mode : {0, 2}) {
    // Mode 0 is tested without a file, because a file saying 0 counts as out of range. It has to
    // come first, since the file written for mode 2 stays.
    if (mode != 0) kvo::writeFileAtomic("_____g25.txt", std::to_string(mode) + "\n");
    for (const Case& c : cases) {
      if (c.mode != -1 && c.mode != mode) continue;
      SCOPED_TRACE("mode " + std::to_string(mode) + " button " + std::to_string(c.button));
      // A fresh car: power off for button 1, on otherwise.
      car_ = new WheelCar(clock_);
      // Shell, entity and state all refer to the car, so they are wired up again for the new one.
      // The driver is made last because it takes the car in its constructor.
      shell_ = new VornCarShell(car_.get());
      car_->setCarNode(shell_.get());
      entity_->setPhysics(car_.get());
      entity_->setState(car_->getCarState());
      if (c.button == 1) state()->setPowerEnabled(false);
      // A new exam state brings the restart counter back to 0, which the rows for button 4 count
      // from.
      exam_ = new vorn::ExamGroundState();
      vorn::ExamGroundState::setInstanceForTest(exam_.get());
      makeDriver();
      // The first frame takes the gear from the shifter and makes the start calls. Running it
      // before the base snapshot keeps them out of the differences.
      frame();
      seen_ = 0;
      const auto base = snapshot();
      press(c.button);
      frame();
      EXPECT_EQ(diff(base, snapshot()), c.press) << "press";
      release(c.button);
      frame();
      EXPECT_EQ(diff(base, snapshot()), c.release) << "release";
      press(c.button);
      frame();
      EXPECT_EQ(diff(base, snapshot()), c.again) << "second press";
      // Leaves the button up on the shared device, so it is not still held when the next row
      // starts.
      release(c.button);
      frame();
    }
  }
}

TEST_F(WheelDriverTest, IndicatorsFollowTheirButtonsWhileHeldInModeZero) {
  frame();
  // Both presses arrive in the same frame and are handled in order: 5 lights INDICATOR_1, then 6
  // lights INDICATOR_0 and puts the other one out.
  press(5);
  press(6);
  frame();
  EXPECT_TRUE(state()->getLight(VornCarState::INDICATOR_0)) << "the later press wins";
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_1));
  release(5);
  frame();
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_0)) << "either release switches both off";
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_1));
  // The mode is read once: a mode file written now changes nothing.
  kvo::writeFileAtomic("_____g25.txt", "2\n");
  release(6);
  tap(5);
  frame();
  // In mode 2 a tap would leave the indicator lit. It is dark, so the release still acts as in
  // mode 0 and the new file was not looked at.
  EXPECT_FALSE(state()->getLight(VornCarState::INDICATOR_1));
  EXPECT_EQ(driver_->indicatorMode(), 0);
}

// The first indicator button makes the driver read the mode. A value of 1 is refused with a box
// and an exit, and later presses must not repeat either.
TEST_F(WheelDriverTest, AnOutOfRangeModeFileShowsBox55AndEndsTheRun) {
  kvo::writeFileAtomic("_____g25.txt", "1\n");
  std::vector<TukSysClass::Box> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return 0;
  });
  std::vector<int> ends;
  // Replaces the real end of the process, so the test can go on and collect the exit codes.
  driver_->setProcessEnd([&](int code) { ends.push_back(code); });
  frame();
  tap(6);
  frame();
  tap(5);
  frame();
  // The presenter refers to a local vector, so it is removed before the first ASSERT that could
  // leave the test early.
  TukSysClass::setPresenter({});
  ASSERT_EQ(shown.size(), 1u) << "read once";
  EXPECT_EQ(shown[0].number, 55);
  const std::string tail = "KVO2G25()=-1";
  ASSERT_GE(shown[0].text.size(), tail.size());
  EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
  EXPECT_EQ(ends, std::vector<int>{2});
}

TEST_F(WheelDriverTest, AnOutOfRangeModeFileEndsTheProcess) {
  // This style runs the test again in a fresh process instead of continuing in a forked copy,
  // which matters when threads may already be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A 0 in the file is refused as well; mode 0 applies only when there is no file.
  kvo::writeFileAtomic("_____g25.txt", "0\n");
  EXPECT_EXIT(driver_->indicatorMode(), testing::ExitedWithCode(2), "KVO2G25\\(\\)=-1");
}

TEST_F(WheelDriverTest, PedalsAndWheelWithThrottleCutAndBrakeLight) {
  struct Case {
    int wheel;
    double throttle, brake, clutch;  // pressed fractions
    double steering, gas, brakeOut, clutchOut;
    bool light;
  } cases[] = {
      {32768, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, false},
      {0, 0.5, 0, 1, 1.0, 0.5, 0.0, 1.0, false},
      {65535, 1, 0, 0.25, -65535.0 / 32768 + 1, 1.0, 0.0, 0.25, false},
      {32768, 0.6, 0.0005, 0, 0.0, 0.6, 0.0, 0.0, false},    // below the dead zone
      {32768, 0.6, 0.005, 0, 0.0, 0.6, -0.005, 0.0, false},  // braking, throttle kept
      {32768, 0.6, 0.02, 0, 0.0, 0.0, -0.02, 0.0, false},    // the brake cuts the throttle
      {32768, 0, 0.099, 0, 0.0, 0.0, -0.099, 0.0, false},    // the light needs more than 0.1
      {32768, 0, 0.3, 0, 0.0, 0.0, -0.3, 0.0, true},
      {32768, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, false},
  };
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wheel) + " " + std::to_string(c.throttle) + " " + std::to_string(c.brake));
    // Raw pedal values fall as the pedal goes down: half pressed is 65536 * 0.5 = 32768, and
    // released would be 65536, which is cut to 65535.
    axes(c.wheel, pedal(c.throttle), pedal(c.brake), pedal(c.clutch));
    frame(0.2);  // longer than the brake light's afterglow
    // Two raw steps cover the rounding in pedal() and the step lost where a released pedal is cut
    // to 65535.
    const double tol = 2.0 / 65536;
    EXPECT_NEAR(driver_->steering, c.steering, tol);
    EXPECT_NEAR(driver_->gas, c.gas, tol);
    EXPECT_NEAR(driver_->brake, c.brakeOut, tol);
    EXPECT_NEAR(driver_->clutch, c.clutchOut, tol);
    ASSERT_FALSE(car_->forces.empty());
    EXPECT_NEAR(car_->forces.back().gas, c.gas, tol);
    EXPECT_NEAR(car_->forces.back().brake, c.brakeOut, tol);
    EXPECT_NEAR(car_->steers.back(), c.steering, tol);
    EXPECT_EQ(state()->getLight(VornCarState::BRAKE_LIGHT), c.light);
  }
}

// The first row meets all four conditions and stalls; each other row drops just one of them, so
// each condition is shown to be necessary.
TEST_F(WheelDriverTest, ReleasingTheClutchInGearAgainstTheHandBrakeStalls) {
  struct Case {
    const char* what;
    bool handBrake, manual, inGear, clutchUp;
    bool stalls;
  } cases[] = {{"all", true, true, true, true, true},
               {"hand brake off", false, true, true, true, false},
               {"automatic", true, false, true, true, false},
               {"neutral", true, true, false, true, false},
               {"clutch still down a little", true, true, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeDriver();
    state()->setAutoGearBox(!c.manual);
    frame();
    if (c.handBrake) press(8);
    if (c.inGear) press(9);
    // The clutch is pressed fully for one frame first, because the stall depends on its release in
    // the next one.
    axes(32768, kTop, kTop, pedal(1.0));
    frame();
    // Forgets the start calls made so far, so the search below finds only what the clutch release
    // caused.
    car_->calls.clear();
    // Wheel, throttle and clutch change together. 0.01 leaves the clutch pressed by a hundredth,
    // at raw 64881, which is enough to prevent the stall.
    axes(20000, pedal(0.4), kTop, c.clutchUp ? kTop : pedal(0.01));
    frame();
    const bool stalled = std::find(car_->calls.begin(), car_->calls.end(), "started 00 1 2") != car_->calls.end();
    EXPECT_EQ(stalled, c.stalls);
    // A stall ignores the other axes of its event.
    EXPECT_NEAR(driver_->gas, c.stalls ? 0.0 : 0.4, 1e-4);
    EXPECT_NEAR(driver_->steering, c.stalls ? 0.0 : (32768 - 20000) / 32768.0, 1e-9);
    // Buttons and axes belong to the device and outlast the driver made for each row, so they are
    // put back by hand.
    if (c.handBrake) release(8);
    if (c.inGear) release(9);
    axes(32768, kTop, kTop, kTop);
    frame();
  }
}

TEST_F(WheelDriverTest, TheLeverRatchetsTheHandBrake) {
  struct Step {
    int v;
    bool held;
    // The steps build on each other. 40000 gives (40000 - 5000) / 65536, about 0.53, and moving to
    // 20000 without the button keeps it. With the button held, 15000 lowers it to about 0.15,
    // 50000 does not raise it again, and 1000 lies below the offset and ends at 0.
    double handBrake;
  } steps[] = {{30000, false, -1.0},         {64000, false, 0.0},
               {40000, false, 35000 / 65536.0}, {20000, false, 35000 / 65536.0},
               {15000, true, 10000 / 65536.0},  {50000, true, 10000 / 65536.0},
               {1000, true, 0.0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.v) + (s.held ? " held" : ""));
    leverButton(s.held);
    lever(s.v);
    frame();
    EXPECT_NEAR(driver_->handBrake, s.handBrake, 1e-9);
    EXPECT_NEAR(car_->forces.back().handBrake, s.handBrake, 1e-9) << "handed to the car";
    ASSERT_TRUE(driver_->lastLeverEvent.valid());
  }
}

// Each row closes one gate and lists what still happens in the frame. Replay stops it after the
// profile is set, the two blocks after the pedals and steering are handed over. A disabled driver
// does none of this but still moves the head.
TEST_F(WheelDriverTest, ReplayAndBlocksStopTheFrameInTheirOrder) {
  struct Case {
    const char* what;
    bool replay, incident, replayBlock, disabled;
    bool profileSet, input, update, head;
  } cases[] = {
      {"driving", false, false, false, false, true, true, true, true},
      {"replaying", true, false, false, false, true, false, false, false},
      {"incident block", false, true, false, false, true, true, false, false},
      {"replay block", false, false, true, false, true, true, false, false},
      {"disabled", false, false, false, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    global_->setIncidentGlobalBlock(c.incident);
    global_->setReplayGlobalBlock(c.replayBlock);
    if (c.replay) {
      StateRecorder* r = rec();
      replayEmptyRecording(r);
      ASSERT_TRUE(r->isReplaying());
    }
    // Clears what the set-up left behind, so the counts below belong to the single frame under
    // test.
    car_->setProfile(nullptr);
    car_->forces.clear();
    car_->steers.clear();
    car_->updates.clear();
    car_->calls.clear();
    shell_->setInsideCarPosition(osg::Vec3f());
    makeDriver();
    driver_->setEnabled(!c.disabled);
    hat(SDL_HAT_UP);
    frame(0.5);
    EXPECT_EQ(car_->getProfile() == driver_->profile.get(), c.profileSet);
    EXPECT_EQ(car_->forces.size(), c.input ? 1u : 0u);
    EXPECT_EQ(car_->steers.size(), c.input ? 1u : 0u);
    EXPECT_EQ(!car_->calls.empty(), c.input) << "gear and start";
    EXPECT_EQ(car_->updates.size(), c.update ? 1u : 0u);
    // The head moves at 0.1 per second, so half a second with the hat up gives 0.05.
    EXPECT_NEAR(shell_->getInsideCarPosition().x(), c.head ? 0.05 : 0.0, 1e-6);
    hat(SDL_HAT_CENTERED);
    frame();
  }
}

TEST_F(WheelDriverTest, HeadButtonsAndHatMoveTheCabinView) {
  frame();
  press(17);
  frame(0.5);
  // Turning runs at 0.2 per second: 0.5 seconds give 0.1, and the same time with button 19 takes
  // it back to 0.
  EXPECT_NEAR(shell_->getInsideCarZRotationAngle(), 0.1, 1e-9);
  release(17);
  press(19);
  frame(0.5);
  EXPECT_NEAR(shell_->getInsideCarZRotationAngle(), 0.0, 1e-9);
  release(19);
  hat(SDL_HAT_RIGHT);
  frame(0.5);
  EXPECT_NEAR(shell_->getInsideCarYRotationAngle(), -0.1, 1e-9);
  EXPECT_EQ(driver_->hatDirection, 9000);
  hat(SDL_HAT_CENTERED);
  tap(18);
  frame(0.1);
  // One tap is enough, as recentring goes on after the release. It runs at 0.4 per second, so 0.1
  // seconds bring -0.1 to -0.06. The next whole second could cover 0.4 but stops at 0 instead of
  // overshooting.
  EXPECT_NEAR(shell_->getInsideCarYRotationAngle(), -0.06, 1e-9);
  frame(1.0);
  EXPECT_NEAR(shell_->getInsideCarYRotationAngle(), 0.0, 1e-9);
}

TEST_F(WheelDriverTest, TheEngineStopButtonMarksTheExamUntilARestart) {
  frame();
  tap(16);
  frame();
  EXPECT_TRUE(exam()->examEngineStopped);
  // Starting again at the same position counts as a restart and clears the mark.
  manager_->reInit(manager_->getPositionNum());
  EXPECT_FALSE(exam()->examEngineStopped);
}

TEST_F(WheelDriverTest, TheProfileFileAndTheQuadraticSteeringDefault) {
  EXPECT_TRUE(driver_->profile->QuadraticSteer) << "no profile file";
  kvo::writeFileAtomic("profileG25.txt", "QuadraticSteer\n0\nGasLuft\n0.2\n");
  // The profile file is read when a driver is made, so one written later needs a new driver.
  makeDriver();
  EXPECT_FALSE(driver_->profile->QuadraticSteer);
  EXPECT_FLOAT_EQ(static_cast<float>(driver_->profile->GasLuft), 0.2f);
  frame();
  EXPECT_EQ(car_->getProfile(), driver_->profile.get());
  osg::ref_ptr<WheelDriver> copy = new WheelDriver(*driver_);
  EXPECT_EQ(copy->profile, driver_->profile) << "copies share the profile";
}

TEST_F(WheelDriverTest, BumpsGoToTheRecordListWhenDelegated) {
  EXPECT_FALSE(driver_->delegatedForceFeedback);
  kvo::writeFileAtomic("_devconfig.txt", "name racing\ndelegate 1\n");
  cluster::DeviceManager* m = cluster::DeviceManager::instance();
  ASSERT_NE(m->createDeviceFromFile(nullptr, VornCluster::instance()->getId(), "_devconfig.txt"), nullptr);
  // The driver looks for the delegating device when it is made, so it has to be created after that
  // device.
  makeDriver();
  EXPECT_TRUE(driver_->delegatedForceFeedback);
  auto& records = m->getRecordList();
  ASSERT_EQ(records.size(), 1u);
  struct Case {
    bool on;
    int side;
    double to;
    bool pending;
    int recordSide;
  } cases[] = {{false, 0, 0.1, false, 0}, {true, 0, 0.1, true, 1}, {true, 1, 0.1, true, 0},
               {true, 1, 0.01, false, 0}, {true, 3, 0.1, false, 0}};
  for (const Case& c : cases) {
    // The record is shared by all rows and is not cleared by a bump that is ignored.
    records[0]->pending = false;
    records[0]->side = 0;
    global_->getSettings().forceFeedback = c.on;
    driver_->bump(c.side, 0.0, c.to);
    EXPECT_EQ(records[0]->pending, c.pending) << c.on << " side " << c.side;
    EXPECT_EQ(records[0]->side, c.recordSide) << c.on << " side " << c.side;
    EXPECT_FALSE(driver_->bumpActive) << "no bump of its own";
  }
}

// The city physics take button 8's hand brake of 10 as the full lever.
TEST_F(WheelDriverTest, ButtonEightPullsTheHandBrakeToTheLastNotch) {
  // Uses a real physics model instead of the recording car, because the point is how the model
  // turns the driver's value into notches.
  kvotest::UserCar city = kvotest::makeUserCar(new VornCarPhysicsOld5, true);
  osg::ref_ptr<WheelDriver> d = new WheelDriver(city.model.get(), VornCluster::instance()->getId());
  d->lastFrameTime = time_;
  driver_ = d;
  global_->setIncidentGlobalBlock(true);  // pedals only: no physics step
  frame();
  press(8);
  frame();
  EXPECT_EQ(city.state->getHandBrake(), VornCarState::HandBrakeNumPoints);
  release(8);
  frame();
  EXPECT_EQ(city.state->getHandBrake(), 0);
}

}  // namespace
