// The checkers of the car's own state: crash, kerb and obstacle, speed,
// belt, stall, overturning, needless stop, horn, reversing, pedestrians.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/Units.h>
#include "rules/VehicleCheckers.h"
#include "rules_fixture.h"

namespace rulestest {
namespace vehicle {

// Frames a quarter second apart keep the clock exact, so "more than n
// seconds" lands on a known frame.
constexpr double kDt = 0.25;

// Units per second for a real speed in km/h.
double unitsFor(double kmh) { return kmh / (Units::_speedFactor * 3.6); }

// Seconds after t0 at which the rule was pushed.
std::vector<double> timesOf(const std::vector<Pushed>& pushed, int id, double t0) {
  std::vector<double> out;
  for (const Pushed& p : pushed)
    if (p.incident.id == id) out.push_back(p.time - t0);
  return out;
}

// Two lanes each way on four arms of 100 around a crossing at the origin.
// The car mostly drives west on the east arm (segment 1), towards the
// crossing, in the lane next to the centre line (y = 2); the rightmost
// lane lies at y = 4..8, the stop line about 11.5 from the origin.
class VehicleRulesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    buildCarStreets(scenegen::fourArms(2));
  }
  void TearDown() override {
    if (lit_) lit_->setTrafficLight(nullptr);
    RulesTest::TearDown();
  }

  // A light at the crossing showing state to the east arm.
  void lightShows(int state) {
    light_.reset(new zelvutils::TrafficLight);
    light_->addSegmentToDir(0, seg(1), false);
    light_->init();
    std::int32_t s[zelvutils::TrafficLight::StateSize] = {state, 0, 0, 0, 0, 0};
    light_->setState(s);
    lit_ = seg(1)->getEndCorner(false);
    lit_->setTrafficLight(light_.get());
  }
  // Another car of the car manager at p.
  void otherCarAt(osg::Vec2f p) {
    osg::ref_ptr<TestCarModel> m = new TestCarModel(VornCarState::COMP_CAR);
    m->setPosition(osg::Vec3f(p.x(), p.y(), 0.f));
    osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
    e->setPhysics(m.get());
    e->setState(m->getCarState());
    VornCarManager::instance()->addCar(e.get());
  }
  // A fresh car manager that knows the user car only.
  void onlyUserCar() {
    VornCarManager::setInstanceForTest(new VornCarManager);
    VornCarManager::instance()->setUserCar(entity());
    VornCarManager::instance()->addCar(entity());
  }

  std::unique_ptr<zelvutils::TrafficLight> light_;
  zelvutils::VornStreetCorner* lit_ = nullptr;
};

TEST_F(VehicleRulesTest, OnlyTheFirstCrashIsReportedAndTheCrashIsClearedEveryFrame) {
  osg::ref_ptr<CrashRuleChecker> c = new CrashRuleChecker;
  put(osg::Vec2f(50, 2), 180, 5);
  EXPECT_TRUE(frame(*c).empty());

  global().setCrashIncident(1, osg::Vec3f(50, 2, 0));
  const std::vector<Incident> first = frame(*c);
  ASSERT_EQ(ids(first), std::vector<int>{2});
  EXPECT_TRUE(first[0].fatal);
  EXPECT_FALSE(first[0].urgent);
  EXPECT_EQ(first[0].text, "");
  EXPECT_EQ(c->getCrashType(), 1);
  EXPECT_EQ(c->getCrashPos(), osg::Vec3f(50, 2, 0));
  EXPECT_EQ(global().getCrashType(), 0);

  // A second crash of the same run: cleared, not reported.
  global().setCrashIncident(2, osg::Vec3f(60, 2, 0));
  EXPECT_TRUE(frame(*c).empty());
  EXPECT_EQ(global().getCrashType(), 0);
  EXPECT_EQ(c->getCrashType(), 1);

  c->reset();
  global().setCrashIncident(2, osg::Vec3f(60, 2, 0));
  EXPECT_EQ(ids(frame(*c)), std::vector<int>{2});
  EXPECT_EQ(c->getCrashType(), 2);
}

TEST_F(VehicleRulesTest, KerbAtMostEveryFiveSecondsWhileMoving) {
  osg::ref_ptr<BorderCollisionChecker> c = new BorderCollisionChecker;
  const double made = now();
  global().setBorderCollision(true);
  put(osg::Vec2f(50, 2), 180, 3);
  std::vector<Pushed> p = hold(*c, 16, kDt);
  EXPECT_EQ(timesOf(p, 18, made), (std::vector<double>{5.25, 10.5, 15.75}));
  for (const Pushed& i : p) {
    EXPECT_FALSE(i.incident.fatal);
    EXPECT_EQ(i.incident.text, "");
  }

  // The reset starts the five seconds again.
  advance(100);
  c->reset();
  const double reset = now();
  p = hold(*c, 6, kDt);
  EXPECT_EQ(timesOf(p, 18, reset), std::vector<double>{5.25});

  // Creeping at 0.1 or reversing along the kerb is not judged; nor moving
  // without touching it.
  for (double speed : {0.1, 0.05, -3.0}) {
    advance(10);
    put(osg::Vec2f(50, 2), 180, speed);
    EXPECT_TRUE(hold(*c, 2, kDt).empty()) << speed;
  }
  global().setBorderCollision(false);
  put(osg::Vec2f(50, 2), 180, 3);
  EXPECT_TRUE(hold(*c, 6, kDt).empty());
}

TEST_F(VehicleRulesTest, AnObstacleIsFatalEveryFrameUnlessTheKerbIsReported) {
  osg::ref_ptr<BorderCollisionChecker> c = new BorderCollisionChecker;
  put(osg::Vec2f(50, 2), 180, 3);
  global().setObstacleCollision(true);
  std::vector<Pushed> p = hold(*c, 0.75, kDt);
  ASSERT_EQ(ids(p), (std::vector<int>{2, 2, 2}));
  EXPECT_TRUE(p[0].incident.fatal);
  EXPECT_EQ(p[0].incident.text, "");

  // The frame that reports the kerb reports it alone.
  advance(10);
  global().setBorderCollision(true);
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{18});
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{2});
  global().setObstacleCollision(false);
  global().setBorderCollision(false);
  EXPECT_TRUE(frame(*c, kDt).empty());
}

TEST_F(VehicleRulesTest, SpeedOverTheLimitAtOnceThenEveryFifteenSeconds) {
  // No sign on the street: 60 km/h.
  osg::ref_ptr<SpeedExcessRuleChecker> c = new SpeedExcessRuleChecker;
  const double t0 = now();
  put(osg::Vec2f(50, 2), 180, unitsFor(66));
  std::vector<Pushed> p = hold(*c, 16, kDt);
  EXPECT_EQ(timesOf(p, 9, t0), (std::vector<double>{0.0, 15.25}));
  EXPECT_EQ(p[0].incident.text, "");
  EXPECT_FALSE(p[0].incident.fatal);

  // Down to 3 over and back: still the same excess.
  put(osg::Vec2f(50, 2), 180, unitsFor(63));
  EXPECT_TRUE(hold(*c, 1, kDt).empty());
  put(osg::Vec2f(50, 2), 180, unitsFor(66));
  EXPECT_TRUE(hold(*c, 1, kDt).empty());

  // Below the limit for a frame: the next excess is reported at once.
  put(osg::Vec2f(50, 2), 180, unitsFor(59));
  EXPECT_TRUE(frame(*c, kDt).empty());
  put(osg::Vec2f(50, 2), 180, unitsFor(66));
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{9});
}

TEST_F(VehicleRulesTest, SpeedNearMisses) {
  struct Case {
    const char* name;
    double kmh;
    bool checkSpeed;
  } cases[] = {
      {"up to 5 over", 64.9, true},
      {"check switched off", 100, false},
      {"reversing fast", -80, true},
  };
  for (const Case& k : cases) {
    global().getSettings().checkSpeed = k.checkSpeed;
    osg::ref_ptr<SpeedExcessRuleChecker> c = new SpeedExcessRuleChecker;
    put(osg::Vec2f(50, 2), 180, unitsFor(k.kmh));
    EXPECT_TRUE(hold(*c, 2, kDt).empty()) << k.name;
  }
}

TEST_F(VehicleRulesTest, SpeedLimitOfTheSignWhereTheCarIs) {
  // 40 km/h from a sign at x = 60 on the right of westward travel.
  setSigns({{1, 60, 7, 3, 6}});
  m().initSigns(&model_);
  osg::ref_ptr<SpeedExcessRuleChecker> c = new SpeedExcessRuleChecker;
  put(osg::Vec2f(80, 2), 180, unitsFor(50));
  EXPECT_TRUE(frame(*c, kDt).empty());
  put(osg::Vec2f(50, 2), 180, unitsFor(50));
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{9});
  // Eastward on the other side the sign does not hold.
  c->reset();
  put(osg::Vec2f(50, -2), 0, unitsFor(50));
  EXPECT_TRUE(frame(*c, kDt).empty());
}

TEST_F(VehicleRulesTest, UnbeltedRuleTwentyFourThenFatalRuleTwentyNineAfterThirtySeconds) {
  osg::ref_ptr<SafetyBeltChecker> c = new SafetyBeltChecker;
  state().setSafetyBeltState(false);
  const double t0 = now();
  put(osg::Vec2f(50, 2), 180, 2);
  std::vector<Pushed> p = hold(*c, 30.5, kDt);
  ASSERT_EQ(ids(p), (std::vector<int>{24, 29}));
  EXPECT_EQ(p[0].time - t0, 0.0);
  EXPECT_EQ(p[1].time - t0, 30.25);
  EXPECT_EQ(p[0].incident.text, "Safety belt");
  EXPECT_FALSE(p[0].incident.fatal);
  EXPECT_EQ(p[1].incident.text, "Safety belt");
  EXPECT_TRUE(p[1].incident.fatal);
}

TEST_F(VehicleRulesTest, StandingStillReArmsTheBeltButSlowingDoesNot) {
  osg::ref_ptr<SafetyBeltChecker> c = new SafetyBeltChecker;
  state().setSafetyBeltState(false);
  put(osg::Vec2f(50, 2), 180, 2);
  EXPECT_EQ(ids(hold(*c, 10, kDt)), std::vector<int>{24});
  // Between 0.01 and 1 nothing changes.
  put(osg::Vec2f(50, 2), 180, 0.5);
  EXPECT_TRUE(frame(*c, kDt).empty());
  put(osg::Vec2f(50, 2), 180, 2);
  EXPECT_TRUE(frame(*c, kDt).empty());
  // Standing: reported again, and the thirty seconds count from then.
  put(osg::Vec2f(50, 2), 180, 0);
  EXPECT_TRUE(frame(*c, kDt).empty());
  const double again = now();
  put(osg::Vec2f(50, 2), 180, 2);
  std::vector<Pushed> p = hold(*c, 30.5, kDt);
  EXPECT_EQ(timesOf(p, 24, again), std::vector<double>{0.0});
  EXPECT_EQ(timesOf(p, 29, again), std::vector<double>{30.25});
  // Fastening the belt while driving re-arms too.
  c->reset();
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{24});
  state().setSafetyBeltState(true);
  EXPECT_TRUE(frame(*c, kDt).empty());
  state().setSafetyBeltState(false);
  EXPECT_EQ(ids(frame(*c, kDt)), std::vector<int>{24});
}

TEST_F(VehicleRulesTest, BeltNearMisses) {
  struct Case {
    const char* name;
    bool belted;
    double speed;
    bool check;
  } cases[] = {
      {"belted", true, 5, true},
      {"crawling", false, 0.9, true},
      {"reversing", false, -5, true},
      {"check switched off", false, 5, false},
  };
  for (const Case& k : cases) {
    global().getSettings().safetyBelt = k.check;
    state().setSafetyBeltState(k.belted);
    osg::ref_ptr<SafetyBeltChecker> c = new SafetyBeltChecker;
    put(osg::Vec2f(50, 2), 180, k.speed);
    EXPECT_TRUE(hold(*c, 31, kDt).empty()) << k.name;
  }
}

TEST_F(VehicleRulesTest, StalledOnceUntilTheEngineRunsAgain) {
  osg::ref_ptr<CarStalledChecker> c = new CarStalledChecker;
  put(osg::Vec2f(50, 2), 180, 0);
  struct Step {
    bool started;
    VornCarState::DisabledEngineReason reason;
    std::vector<int> pushed;
  } steps[] = {
      {true, VornCarState::ENGINE_NOT_DISABLED, {}},
      {false, VornCarState::ENGINE_STALLED, {30}},
      {false, VornCarState::ENGINE_STALLED, {}},
      {true, VornCarState::ENGINE_NOT_DISABLED, {}},
      {false, VornCarState::ENGINE_STALLED, {30}},
      {true, VornCarState::ENGINE_NOT_DISABLED, {}},
      // Switched off by the key or stopped by the judge: no stall.
      {false, VornCarState::ENGINE_SWITCHED_OFF, {}},
      {false, VornCarState::ENGINE_STOPPED_BY_RULES, {}},
  };
  int n = 0;
  for (const Step& s : steps) {
    state().setStarted(s.started);
    state().setDisabledEngineReason(s.reason);
    const std::vector<Incident> p = frame(*c);
    EXPECT_EQ(ids(p), s.pushed) << "step " << n;
    for (const Incident& i : p) EXPECT_EQ(i.text, "") << n;
    ++n;
  }
}

TEST_F(VehicleRulesTest, OverturningIsFatalWhenTheCarComesToRest) {
  osg::ref_ptr<CarFlippingChecker> c = new CarFlippingChecker;
  put(osg::Vec2f(50, 2), 180, 3);
  EXPECT_TRUE(frame(*c).empty());
  car().setFlipping(true);
  EXPECT_TRUE(hold(*c, 1).empty());
  car().setFlipping(false);
  const std::vector<Incident> p = frame(*c);
  ASSERT_EQ(ids(p), std::vector<int>{31});
  EXPECT_EQ(p[0].text, "Flipping");
  EXPECT_TRUE(p[0].fatal);
  EXPECT_TRUE(hold(*c, 1).empty());
  // A reset forgets a flip under way.
  car().setFlipping(true);
  frame(*c);
  c->reset();
  car().setFlipping(false);
  EXPECT_TRUE(frame(*c).empty());
}

TEST_F(VehicleRulesTest, EveryPressOfTheHorn) {
  osg::ref_ptr<NotNeededHornChecker> c = new NotNeededHornChecker;
  put(osg::Vec2f(50, 2), 180, 3);
  const bool presses[] = {false, true, true, true, false, true, false, false};
  std::vector<int> got;
  for (bool down : presses) {
    state().setHornPressed(down);
    for (const Incident& i : frame(*c)) {
      got.push_back(i.id);
      EXPECT_EQ(i.text, "Horn");
      EXPECT_FALSE(i.fatal);
    }
  }
  EXPECT_EQ(got, (std::vector<int>{32, 32}));
}

TEST_F(VehicleRulesTest, ReversingOutsideTheRightmostLaneOncePerManoeuvre) {
  struct Case {
    const char* name;
    float y;
    double speed;
    bool backMove;
    std::vector<int> pushed;
  } cases[] = {
      {"next to the centre line", 2, -2, true, {36}},
      {"left of the centre line", -2, -2, true, {36}},
      {"rightmost lane", 6, -2, true, {}},
      {"no back-move flag", 2, -2, false, {}},
      {"barely moving", 2, -0.05, true, {}},
      {"forwards", 2, 2, true, {}},
  };
  for (const Case& k : cases) {
    osg::ref_ptr<BackMoveChecker> c = new BackMoveChecker;
    car().setBackMove(k.backMove);
    put(osg::Vec2f(50, k.y), 180, k.speed);
    const std::vector<Pushed> p = hold(*c, 2);
    EXPECT_EQ(ids(p), k.pushed) << k.name;
    for (const Pushed& i : p) EXPECT_EQ(i.incident.text, "Back move in wrong lane") << k.name;
  }

  // A new manoeuvre after the car stopped is judged again; a pause at
  // -0.05 is not a stop.
  osg::ref_ptr<BackMoveChecker> c = new BackMoveChecker;
  car().setBackMove(true);
  const std::vector<Frame> script = {
      {{50, 2}, 180, -2},   {{49, 2}, 180, -2}, {{49, 2}, 180, -0.05}, {{48, 2}, 180, -2},
      {{48, 2}, 180, 0.0},  {{47, 2}, 180, -2}, {{46, 2}, 180, -2},
  };
  EXPECT_EQ(ids(run(*c, script)), (std::vector<int>{36, 36}));
}

TEST_F(VehicleRulesTest, APedestrianHitIsFatalAndTheCountCleared) {
  osg::ref_ptr<BipedsChecker> c = new BipedsChecker;
  put(osg::Vec2f(50, 2), 180, 3);
  EXPECT_TRUE(frame(*c).empty());
  global().addKnockedBiped();
  global().addKnockedBiped();
  const std::vector<Incident> p = frame(*c);
  ASSERT_EQ(ids(p), std::vector<int>{4});
  EXPECT_EQ(p[0].text, "Bipeds");
  EXPECT_TRUE(p[0].fatal);
  EXPECT_EQ(global().getKnockedBipeds(), 0);
  EXPECT_TRUE(frame(*c).empty());
}

TEST_F(VehicleRulesTest, NeedlessStopAfterThreeSecondsUnlessExcused) {
  struct Case {
    const char* name;
    osg::Vec2f at;
    double heading;
    std::function<void()> setUp;
    bool reported;
  } cases[] = {
      {"middle of the empty street", {50, 2}, 180, [] {}, true},
      {"hazard lights", {50, 2}, 180, [this] { state().setLight(VornCarState::HAZARD, true); }, false},
      {"at the right edge", {50, 7}, 180, [] {}, false},
      {"red light near the stop line", {25, 2}, 180, [this] { lightShows(zelvutils::TrafficLight::Red); }, false},
      {"red and yellow near the stop line", {25, 2}, 180,
       [this] { lightShows(zelvutils::TrafficLight::RedYellow); }, false},
      {"green light near the stop line", {25, 2}, 180, [this] { lightShows(zelvutils::TrafficLight::Green); }, true},
      {"yellow light near the stop line", {25, 2}, 180, [this] { lightShows(zelvutils::TrafficLight::Yellow); },
       true},
      {"red light far from the stop line", {40, 2}, 180, [this] { lightShows(zelvutils::TrafficLight::Red); },
       true},
      {"inside a crossing without a light", {8, 2}, 180, [] {}, false},
      {"leaving a crossing without a light", {8, -2}, 0, [] {}, false},
      {"before a crossing without a light", {20, 2}, 180, [] {}, true},
      {"car 15 ahead", {50, 2}, 180, [this] { otherCarAt({35, 2}); }, false},
      {"car 25 ahead", {50, 2}, 180, [this] { otherCarAt({25, 2}); }, true},
      {"car 15 away, 18 degrees off the heading", {50, 2}, 180, [this] { otherCarAt({36, 6.5f}); }, true},
      {"car behind", {50, 2}, 180, [this] { otherCarAt({60, 2}); }, true},
      {"check switched off", {50, 2}, 180, [this] { global().getSettings().checkNotNeededStop = false; }, false},
  };
  for (const Case& k : cases) {
    onlyUserCar();
    global().getSettings().checkNotNeededStop = true;
    state().setLight(VornCarState::HAZARD, false);
    if (lit_) lit_->setTrafficLight(nullptr);
    k.setUp();
    osg::ref_ptr<NotNeededStopChecker> c = new NotNeededStopChecker;
    // Drive up, then stand.
    const osg::Vec2f back = k.at - osg::Vec2f(std::cos(osg::DegreesToRadians(k.heading)),
                                              std::sin(osg::DegreesToRadians(k.heading))) * 2.f;
    put(back, k.heading, 5);
    EXPECT_TRUE(frame(*c, kDt).empty()) << k.name;
    put(k.at, k.heading, 0);
    const double stood = now();
    const std::vector<Pushed> p = hold(*c, 6, kDt);
    if (k.reported) {
      EXPECT_EQ(timesOf(p, 34, stood), std::vector<double>{3.25}) << k.name;
      EXPECT_EQ(p.size(), 1u) << k.name;
      if (!p.empty()) { EXPECT_EQ(p[0].incident.text, "Stop without alarm"); }
    } else {
      EXPECT_TRUE(p.empty()) << k.name;
    }
  }
}

TEST_F(VehicleRulesTest, NeedlessStopNeedsDrivingOffBeforeTheNextReport) {
  global().getSettings().checkNotNeededStop = true;
  osg::ref_ptr<NotNeededStopChecker> c = new NotNeededStopChecker;
  // Standing from the start is not judged.
  put(osg::Vec2f(50, 2), 180, 0);
  EXPECT_TRUE(hold(*c, 5, kDt).empty());
  const std::vector<Frame> driveOff = {{{51, 2}, 180, 5}};
  run(*c, driveOff, kDt);
  put(osg::Vec2f(50, 2), 180, 0);
  EXPECT_EQ(ids(hold(*c, 10, kDt)), std::vector<int>{34});
  // Rolling at 0.5 does not arm it again; driving faster than 1 does.
  put(osg::Vec2f(49, 2), 180, 0.5);
  EXPECT_TRUE(frame(*c, kDt).empty());
  put(osg::Vec2f(48, 2), 180, 0);
  EXPECT_TRUE(hold(*c, 5, kDt).empty());
  put(osg::Vec2f(47, 2), 180, 2);
  EXPECT_TRUE(frame(*c, kDt).empty());
  put(osg::Vec2f(46, 2), 180, 0);
  EXPECT_EQ(ids(hold(*c, 5, kDt)), std::vector<int>{34});
  // A reset disarms it.
  run(*c, driveOff, kDt);
  c->reset();
  put(osg::Vec2f(50, 2), 180, 0);
  EXPECT_TRUE(hold(*c, 5, kDt).empty());
}

}  // namespace vehicle
}  // namespace rulestest
