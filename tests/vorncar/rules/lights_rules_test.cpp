// Indicators and headlights on scripted drives through a generated crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <roadnet/VornStreetSegment.h>
#include "drive_paths.h"
#include "rules/LightsRuleChecker.h"
#include "rules_fixture.h"

namespace rulestest {
namespace lightsrules {

using paths::kDt;
using paths::kExact;
using paths::only;

using zelvutils::VornStreetSegment;

// kNone is no lamp number; lamp() tests for it before the cast to VornCarState::Lights, so a case
// without a lamp can share the table column with the others.
constexpr int kLeft = VornCarState::INDICATOR_0, kRight = VornCarState::INDICATOR_1, kNone = -1;

// Speed in units per second for a real speed in km/h.
double unitsFor(double kmh) { return kmh / (0.8 * 3.6); }

// Puts the car on a generated four-armed crossing with power on and dipped headlights, so that a
// test starts with lamps that give the headlight rules nothing to report. Tests script frames or
// hold the car still in one state, then filter the pushes by incident id with only().
class LightsRulesTest : public RulesTest {
 protected:
  // The base SetUp has to come first, since the streets, the car state and the settings used here
  // belong to it. The checker is new for each test; loops over cases call reset() on it instead.
  void SetUp() override {
    RulesTest::SetUp();
    buildCarStreets(scenegen::fourArms(2));
    state().setPowerEnabled(true);
    state().setHeadlight(VornCarState::HEADLIGHT_DIPPED);
    checker_ = new LightsRuleChecker;
  }

  // Tests on street 1 drive with !in(1), the opposite flag to the one paths::towards answers.
  // Deviations and headings must be taken with that same flag, or the car would sit on the other
  // half.
  bool in(int id) { return paths::towards(seg(id)); }
  // Both indicators off again after a case.
  void indicatorsOff() {
    // lamp() changes the shared car state, which outlives a run, and resetting the checker does
    // not go through here. A lamp left lit would carry over into the next case and could hide or
    // cause a push.
    state().setLight(VornCarState::INDICATOR_0, false);
    state().setLight(VornCarState::INDICATOR_1, false);
  }
  osg::Vec2f at(int id, bool flag, double along, double across) { return paths::at(seg(id), flag, along, across); }
  double headingOf(int id, bool flag) { return paths::headingOf(seg(id), flag); }
  // The answer is a signed deviation for at(): lanes of the car's own half are negative, and lane
  // 1 lies further right than lane 0.
  double laneMiddle(int id, int k) { return paths::laneMiddle(seg(id), k); }
  std::vector<Frame> turn(int from, int to, bool left) { return paths::turnFrames(seg(from), seg(to), left, 3.0); }
  // Builds a callback for a frame's before step. Both arguments are captured by value, so the
  // callback may outlive the case that made it; with kNone it is still callable and does nothing.
  static std::function<void(VornCarState&)> lamp(int which, bool on) {
    return [which, on](VornCarState& s) {
      if (which != kNone) s.setLight(static_cast<VornCarState::Lights>(which), on);
    };
  }

  osg::ref_ptr<LightsRuleChecker> checker_;
};

// Incident 5 is judged at the frame where the car starts to move, from whether the left indicator
// was used while standing. The speeds 6 and 4 km/h lie on either side of the limit.
TEST_F(LightsRulesTest, MovingOffWithoutTheLeftIndicator) {
  const bool f = !in(1);
  const osg::Vec2f p = at(1, f, 40, laneMiddle(1, 0));
  struct Case {
    std::string name;
    int lampFirst;  // switched on and off again while standing
    bool engine;
    double kmh;
    bool pushed;
    bool again;  // stops and moves off faster later in the run
  } cases[] = {
      {"6 km/h", kNone, true, 6, true, true},
      {"4 km/h", kNone, true, 4, false, false},
      {"engine off", kNone, false, 6, false, false},
      {"left indicator first", kLeft, true, 6, false, true},
      {"right indicator first", kRight, true, 6, true, true},
  };
  for (const Case& c : cases) {
    checker_->reset();
    // The engine is set straight on the state rather than by a frame, so it holds from the first
    // standing frame on.
    state().setStarted(c.engine);
    std::vector<Frame> frames;
    frames.push_back({p, headingOf(1, f), 0.0, lamp(c.lampFirst, true)});
    frames.push_back({p, headingOf(1, f), 0.0, lamp(c.lampFirst, false)});
    for (int i = 0; i < 10; ++i) frames.push_back({p, headingOf(1, f), 0.0});
    // Two lamp frames and ten plain ones stand before the move, indices 0 to 11, so the moving
    // frame has index 12 and its time is 12 steps after now().
    const double start = now() + 12 * kDt;
    frames.push_back({p, headingOf(1, f), unitsFor(c.kmh)});
    // Once decided, moving off again later in the run changes nothing.
    if (c.again) {
      for (int i = 0; i < 10; ++i) frames.push_back({p, headingOf(1, f), 0.0});
      // 20 km/h is well above the limit, so this second start would be reported if the checker
      // judged moving off again. For the left indicator case it shows that the earlier signal
      // settles the matter for the run.
      for (int i = 0; i < 10; ++i) frames.push_back({p, headingOf(1, f), unitsFor(20)});
    }
    const std::vector<Pushed> pushed = only(run(*checker_, frames), 5);
    if (!c.pushed) {
      EXPECT_TRUE(pushed.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(1u, pushed.size()) << c.name;
    EXPECT_NEAR(start, pushed[0].time, 1e-6) << c.name;
    EXPECT_TRUE(pushed[0].incident.urgent) << c.name;
    EXPECT_FALSE(pushed[0].incident.fatal) << c.name;
    EXPECT_EQ("", pushed[0].incident.text) << c.name;
  }
}

// Incident 6 is expected at the frame where the body has wholly left the old lane, not where the
// centre passes the line. The test works out that frame from the same geometry as it drives.
TEST_F(LightsRulesTest, LaneChangeWithoutIndicating) {
  const bool f = !in(1);
  const double from = laneMiddle(1, 0), to = laneMiddle(1, 1);
  const VornStreetSegment* s = seg(1);
  // Out of its lane once the whole body (1.8 wide) is past the line
  // between lanes 0 and 1.
  const double line = -(s->getDemarcationHalfWidth() + s->getLaneWidth());
  struct Case {
    std::string name;
    double fromDev, toDev;
    int lampOn;  // on during the change
    bool pushed;
  } cases[] = {
      {"to the right", from, to, kNone, true},
      {"to the right indicating", from, to, kRight, false},
      {"to the right with the left indicator", from, to, kLeft, true},
      {"to the left", to, from, kNone, true},
      {"to the left indicating", to, from, kLeft, false},
      {"drifting inside the lane", from, from - 0.8, kNone, false},
      // Into and out of the counter lane is not a lane change.
      {"into the counter lane", from, -from, kNone, false},
      {"back from the counter lane", -from, from, kNone, false},
  };
  for (const Case& c : cases) {
    checker_->reset();
    std::vector<Frame> frames;
    int expected = -1;
    for (int i = 0; i < 40; ++i) {
      // The car holds its deviation up to frame 5, slides evenly over 20 frames and stays put from
      // frame 25. At frame 15, for example, k is 0.5 and the car is halfway.
      const double k = std::min(1.0, std::max(0.0, (i - 5) / 20.0));
      const double e = c.fromDev + (c.toDev - c.fromDev) * k;
      // 0.9 is half the body width, so the near side has cleared the line once the centre is that
      // far beyond it. The side to test depends on the direction of the slide.
      const bool out = c.toDev < c.fromDev ? e < line - 0.9 : e > line + 0.9;
      // Keeps the first such frame. The value has no meaning in cases that expect no push: the
      // drift never sets it, and the drive into the counter lane sets it at frame 0.
      if (expected < 0 && out) expected = i;
      frames.push_back({at(1, f, 20 + 0.5 * i, e), headingOf(1, f), 5.0, lamp(c.lampOn, true)});
    }
    const double start = now();
    const std::vector<Pushed> pushed = only(run(*checker_, frames), 6);
    indicatorsOff();
    if (!c.pushed) {
      EXPECT_TRUE(pushed.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(1u, pushed.size()) << c.name;
    EXPECT_NEAR(start + expected * kDt, pushed[0].time, 1e-6) << c.name;
    EXPECT_FALSE(pushed[0].incident.urgent) << c.name;
  }
}

// The waits of 6.8 s and 8 s bracket the limit. The car stands throughout them, so the one lane
// change falls on the last frame and the wait is the time since the lamp went out.
TEST_F(LightsRulesTest, IndicatorCountsSevenSecondsAfterSwitchingOff) {
  const bool f = !in(1);
  struct Case {
    double offBefore;
    bool pushed;
  } cases[] = {{5.0, false}, {6.8, false}, {8.0, true}};
  for (const Case& c : cases) {
    checker_->reset();
    std::vector<Frame> frames;
    const osg::Vec2f p = at(1, f, 30, laneMiddle(1, 0));
    for (int i = 0; i < 10; ++i) frames.push_back({p, headingOf(1, f), 0.0, lamp(kRight, true)});
    // Off c.offBefore seconds before the frame that jumps a lane over.
    const int wait = static_cast<int>(std::lround(c.offBefore / kDt));
    for (int i = 0; i < wait; ++i) frames.push_back({p, headingOf(1, f), 0.0, lamp(kRight, false)});
    // This frame also moves off from standing, which is a matter for incident 5; the filter for 6
    // keeps that out of the count.
    frames.push_back({at(1, f, 31, laneMiddle(1, 1)), headingOf(1, f), 5.0});
    EXPECT_EQ(c.pushed ? 1u : 0u, only(run(*checker_, frames), 6).size()) << c.offBefore;
  }
}

TEST_F(LightsRulesTest, NoLaneChangeAcrossFullLengthSolidLines) {
  const bool f = !in(1);
  // Set directly on the built street, which takes the place of an attribute code. The jump below
  // is the one that is reported on an ordinary street when no indicator was used.
  seg(1)->info().hasFullLengthSolidLines = true;
  const std::vector<Frame> frames = {{at(1, f, 30, laneMiddle(1, 0)), headingOf(1, f), 5.0},
                                     {at(1, f, 31, laneMiddle(1, 1)), headingOf(1, f), 5.0}};
  EXPECT_TRUE(only(run(*checker_, frames), 6).empty());
}

TEST_F(LightsRulesTest, TurnAtTheCrossingWithoutIndicating) {
  struct Case {
    std::string name;
    int from, to;
    bool left;
    int lampOn;
    bool pushed;
  } cases[] = {
      {"left", 3, 2, true, kNone, true},        {"left indicating", 3, 2, true, kLeft, false},
      {"left, right lamp", 3, 2, true, kRight, true}, {"right", 4, 1, false, kNone, true},
      {"right indicating", 4, 1, false, kRight, false},
  };
  for (const Case& c : cases) {
    checker_->reset();
    std::vector<Frame> frames = turn(c.from, c.to, c.left);
    // Replaces the callback on the whole path, so the lamp is lit from the first straight frame,
    // well before the turn.
    for (Frame& fr : frames) fr.before = lamp(c.lampOn, true);
    const double start = now();
    const std::vector<Pushed> all = run(*checker_, frames);
    const std::vector<Pushed> pushed = only(all, 7);
    indicatorsOff();
    if (!c.pushed) {
      EXPECT_TRUE(pushed.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(1u, pushed.size()) << c.name;
    // The first frame turned by more than 30 degrees: the eighth arc
    // frame, 32 degrees.
    EXPECT_NEAR(start + (paths::kStraightFrames + 7) * kDt, pushed[0].time, 1e-6) << c.name;
  }
}

TEST_F(LightsRulesTest, LeftFromARoundaboutIsNoTurn) {
  // The mark goes on the street being left. The same unsignalled turn from 3 to 2 is reported in
  // the test above, so the silence comes from this flag.
  seg(3)->info().isCircus = true;
  EXPECT_TRUE(only(run(*checker_, turn(3, 2, true)), 7).empty());
  // A right turn off it still counts.
  checker_->reset();
  EXPECT_EQ(1u, only(run(*checker_, turn(3, 4, false)), 7).size());
}

TEST_F(LightsRulesTest, RightTurnIntoAStreetWithABusLane) {
  // Code 1101 on the street turned into: not reported.
  scenegen::Network net = scenegen::fourArms(2);
  net.code(1, 1101);
  buildCarStreets(net);
  EXPECT_TRUE(only(run(*checker_, turn(4, 1, false)), 7).empty());
  // The same turn without the code is.
  buildCarStreets(scenegen::fourArms(2));
  // The checker has already driven this turn on the earlier streets; the reset keeps that drive
  // from influencing the second one.
  checker_->reset();
  EXPECT_EQ(1u, only(run(*checker_, turn(4, 1, false)), 7).size());
}

// Incident 8 needs a lit lamp, enough speed and more than 30 s. The 29 s case ends before the
// limit, and at speed 0.5 even 65 s gives nothing.
TEST_F(LightsRulesTest, IndicatorLeftOnWhileDriving) {
  const bool f = !in(1);
  struct Case {
    double speed, seconds;
    int pushes;
  } cases[] = {{5.0, 65, 2}, {5.0, 29, 0}, {0.5, 65, 0}};
  for (const Case& c : cases) {
    checker_->reset();
    put(at(1, f, 40, laneMiddle(1, 0)), headingOf(1, f), c.speed);
    state().setLight(VornCarState::INDICATOR_0, true);
    const double start = now();
    const std::vector<Pushed> pushed = only(hold(*checker_, c.seconds, kExact), 8);
    state().setLight(VornCarState::INDICATOR_0, false);
    ASSERT_EQ(static_cast<size_t>(c.pushes), pushed.size()) << c.speed << " " << c.seconds;
    // Past 30 s, then 30 s after that again.
    for (int i = 0; i < c.pushes; ++i) EXPECT_DOUBLE_EQ(start + (i + 1) * (30 + kExact), pushed[i].time);
  }
}

TEST_F(LightsRulesTest, DippedHeadlightsInTheCity) {
  const bool f = !in(1);
  const osg::Vec2f p = at(1, f, 40, laneMiddle(1, 0));
  state().setHeadlight(VornCarState::HEADLIGHT_OFF);
  put(p, headingOf(1, f), 5.0);
  double start = now();
  std::vector<Pushed> pushed = only(hold(*checker_, 7, kExact), 33);
  ASSERT_EQ(1u, pushed.size());
  // The limit is passed, not just reached: the frame at 6 s is silent and the following one
  // reports. The 7 s hold leaves room for it.
  EXPECT_DOUBLE_EQ(start + 6 + kExact, pushed[0].time);
  EXPECT_EQ("Near light in city", pushed[0].incident.text);
  // Once only while it goes on.
  EXPECT_TRUE(only(hold(*checker_, 10), 33).empty());
  // A stop re-arms it.
  put(p, headingOf(1, f), 0.0);
  EXPECT_TRUE(only(hold(*checker_, 0.1), 33).empty());
  put(p, headingOf(1, f), 5.0);
  // Taken again after the stop, so the check below proves that the 6 s are counted from the new
  // start and not from the first drive.
  start = now();
  pushed = only(hold(*checker_, 7, kExact), 33);
  ASSERT_EQ(1u, pushed.size());
  EXPECT_DOUBLE_EQ(start + 6 + kExact, pushed[0].time);

  // Near misses: dipped or main beam, slow, a main road.
  struct Case {
    std::string name;
    VornCarState::HeadlightMode mode;
    double speed;
    bool mainRoad;
  } misses[] = {{"dipped", VornCarState::HEADLIGHT_DIPPED, 5.0, false},
                {"slow", VornCarState::HEADLIGHT_OFF, 0.9, false},
                {"main road", VornCarState::HEADLIGHT_OFF, 5.0, true}};
  for (const Case& c : misses) {
    checker_->reset();
    state().setHeadlight(c.mode);
    // Assigned in each case, false included, because the flag stays on the street and resetting
    // the checker does not clear it.
    seg(1)->info().isMagistralStreet = c.mainRoad;
    put(p, headingOf(1, f), c.speed);
    EXPECT_TRUE(only(hold(*checker_, 10), 33).empty()) << c.name;
  }
}

TEST_F(LightsRulesTest, MainBeamInTheCity) {
  const bool f = !in(1);
  const osg::Vec2f p = at(1, f, 40, laneMiddle(1, 0));
  const double h = headingOf(1, f);
  auto beam = [](VornCarState::HeadlightMode m) { return [m](VornCarState& s) { s.setHeadlight(m); }; };
  // Ignores the car state it is handed and changes the street instead, which lets a frame switch
  // between city and main road in the middle of a run.
  auto mainRoad = [this](bool on) { return [this, on](VornCarState&) { seg(1)->info().isMagistralStreet = on; }; };
  const std::vector<Frame> frames = {
      {p, h, 0.0, beam(VornCarState::HEADLIGHT_DIPPED)},
      {p, h, 0.0, beam(VornCarState::HEADLIGHT_FULL)},  // 1: at once, standing
      {p, h, 5.0},
      {p, h, 5.0, beam(VornCarState::HEADLIGHT_DIPPED)},  // re-armed
      {p, h, 5.0, beam(VornCarState::HEADLIGHT_FULL)},    // 4
      {p, h, 5.0, mainRoad(true)},                        // outside the city: re-armed
      {p, h, 5.0},
      {p, h, 5.0, mainRoad(false)},  // 7
      {p, h, 5.0},
  };
  const double start = now();
  const std::vector<Pushed> pushed = only(run(*checker_, frames), 35);
  ASSERT_EQ(3u, pushed.size());
  // Frame indices of the expected pushes, matching the numbers in the script above. The local name
  // hides the fixture's at() from here on, so positions must be worked out earlier.
  const int at[] = {1, 4, 7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(start + at[i] * kDt, pushed[i].time, 1e-6);
    EXPECT_EQ("Far light in city", pushed[i].incident.text);
  }
}

// The pushes are not filtered by id here, so any incident from this checker fails the test. The
// drive has an unsignalled left turn under main beam, and the 40 s hold then outlasts the 30 s
// indicator limit with the right lamp lit.
TEST_F(LightsRulesTest, SilentWithoutCheckLights) {
  global().getSettings().checkLights = false;
  const bool f = !in(1);
  state().setHeadlight(VornCarState::HEADLIGHT_FULL);
  std::vector<Frame> frames = turn(3, 2, true);
  frames.push_back({at(1, f, 30, laneMiddle(1, 0)), headingOf(1, f), 5.0, lamp(kRight, true)});
  EXPECT_TRUE(run(*checker_, frames).empty());
  EXPECT_TRUE(hold(*checker_, 40).empty());
}

}  // namespace lightsrules
}  // namespace rulestest
