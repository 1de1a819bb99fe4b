/*
 * Checks the traffic light's phase table on its own, without streets or heads. Settings and arrow
 * flags go in, the light builds a table of timed rows from them, and update() picks the row for a
 * given time, wrapped to the cycle. The tests compare the six states of that row, then the waiting
 * times worked out from the same table. The last two send the states through the cluster stream
 * and the recorder, where the receiving light needs no table.
 */
#include <roadnet/TrafficLight.h>

#include <cluster/DataConverter.h>

#include <array>

#include "recorder_fixture.h"

using zelvutils::TrafficLight;
using zelvutils::TrafficLightSettings;
// Slots 0 and 1 are the traffic states of directions 0 and 1, slots 2 and 3 their pedestrians, 4
// and 5 their arrows. Traffic: 0 green, 1 blinking green, 2 yellow, 3 red, 4 the step from red to
// green. Pedestrians: 0 walk, 1 blinking, 2 wait. Arrows: 0 none, 1 left, 2 right.
typedef std::array<int, 6> State;

namespace {

State stateOf(const TrafficLight& l) {
  const std::int32_t* s = l.getState();
  return {s[0], s[1], s[2], s[3], s[4], s[5]};
}

// Leaves the light at time t, so later queries on the same light answer for that moment.
State at(TrafficLight& l, double t) {
  l.update(t);
  return stateOf(l);
}

TrafficLight makeLight(const TrafficLight::ArrowFlags& f = TrafficLight::ArrowFlags(),
                       const TrafficLightSettings& s = TrafficLightSettings()) {
  TrafficLight l;
  l.setTrafficLightSettings(s);
  l.initWithFlags(f);
  return l;
}

}  // namespace

TEST(TrafficLightSettings, DefaultsAndCopy) {
  TrafficLightSettings s;
  EXPECT_EQ(15.0, s.getGreenDuration());
  EXPECT_EQ(3.0, s.getGreenBlinkingDuration());
  EXPECT_EQ(3.0, s.getYellowDuration());
  EXPECT_EQ(13.0, s.getBipedDuration());
  EXPECT_EQ(2.0, s.getBipedBlinkingDuration());
  EXPECT_TRUE(s.hasStepForBipeds());
  s.setYellowDuration(4);
  s.setStepForBipeds(false);
  TrafficLightSettings c;
  c = s;
  EXPECT_EQ(4.0, c.getYellowDuration());
  EXPECT_FALSE(c.hasStepForBipeds());
}

// Before init there is no table and the cycle is 0, but the states already match the first row of
// the default table.
TEST(TrafficLight, NewLightIsRedForDirectionOne) {
  TrafficLight l;
  EXPECT_FALSE(l.isInitialized());
  EXPECT_EQ((State{0, 3, 2, 2, 0, 0}), stateOf(l));
  EXPECT_EQ(0.0, l.getCycle());
}

TEST(TrafficLight, DefaultTableStatesOverTheCycle) {
  TrafficLight l = makeLight();
  // Two directions of 15 + 3 + 3 s make 42, and the pedestrian step adds 13 + 2. The rows end at
  // 15, 18, 21, 36, 39, 42, 55 and 57.
  EXPECT_EQ(57.0, l.getCycle());
  EXPECT_EQ(8u, l.getPhases().size());
  const struct {
    double t;
    State s;
    // The current direction turns to 1 at 21 s and stays 1 through the pedestrian rows, until the
    // cycle wraps.
    int dir;
  } cases[] = {
      {0.0, {0, 3, 2, 2, 0, 0}, 0},   {15.0, {0, 3, 2, 2, 0, 0}, 0},  // a boundary belongs to the earlier row
      {15.5, {1, 3, 2, 2, 0, 0}, 0},  {20.5, {2, 4, 2, 2, 0, 0}, 0},  {21.5, {3, 0, 2, 2, 0, 0}, 1},
      {37.0, {3, 1, 2, 2, 0, 0}, 1},  {40.0, {3, 2, 2, 2, 0, 0}, 1},  {45.0, {3, 3, 0, 0, 0, 0}, 1},
      {55.5, {4, 3, 1, 1, 0, 0}, 1},  {57.0, {0, 3, 2, 2, 0, 0}, 0},  {57.0 * 3 + 16, {1, 3, 2, 2, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.s, at(l, c.t)) << c.t;
    EXPECT_EQ(c.dir, l.getCurrentDir()) << c.t;
    EXPECT_EQ(c.s[2], l.getBipedState(0)) << c.t;
    EXPECT_EQ(c.s[3], l.getBipedState(1)) << c.t;
  }
}

TEST(TrafficLight, CycleLengthsOfTheTables) {
  TrafficLight::ArrowFlags none, lg0, lr1, rr0, rr1, both;
  lg0.leftGreen[0] = true;
  lr1.leftRed[1] = true;
  rr0.rightRed[0] = true;
  rr1.rightRed[1] = true;
  both.rightRed[0] = both.rightRed[1] = true;
  TrafficLightSettings noStep;
  noStep.setStepForBipeds(false);
  // Dropping the pedestrian step takes 15 s and two rows away, and a left arrow adds one row of 15
  // s. A red right arrow leaves one direction's 21 s plus the pedestrians' 15, which makes 36.
  const struct {
    const char* name;
    TrafficLight::ArrowFlags f;
    TrafficLightSettings s;
    double cycle;
    size_t rows;
  } cases[] = {
      {"default", none, TrafficLightSettings(), 57, 8},
      {"no pedestrian step", none, noStep, 42, 6},
      {"left green 0", lg0, TrafficLightSettings(), 72, 9},
      {"left red 1", lr1, TrafficLightSettings(), 72, 9},
      {"right red 0", rr0, TrafficLightSettings(), 36, 5},
      {"right red 0, no step", rr0, noStep, 36, 5},  // the pedestrian rows stay
      {"right red 1", rr1, TrafficLightSettings(), 36, 5},
      {"right red both", both, TrafficLightSettings(), 36, 5},
  };
  for (const auto& c : cases) {
    TrafficLight l = makeLight(c.f, c.s);
    EXPECT_EQ(c.cycle, l.getCycle()) << c.name;
    EXPECT_EQ(c.rows, l.getPhases().size()) << c.name;
  }
}

TEST(TrafficLight, ArrowTables) {
  TrafficLight::ArrowFlags rr0, rr1, both;
  rr0.rightRed[0] = true;
  rr1.rightRed[1] = true;
  both.rightRed[0] = both.rightRed[1] = true;
  TrafficLight a = makeLight(rr0);
  // Only direction 1 gets a green here. Direction 0 stays red with its right arrow for the first
  // 21 s, and the arrow goes out when the pedestrians start.
  EXPECT_EQ((State{3, 0, 2, 2, 2, 0}), at(a, 1));
  EXPECT_EQ((State{3, 1, 2, 2, 2, 0}), at(a, 16));
  EXPECT_EQ((State{3, 2, 2, 2, 2, 0}), at(a, 19));
  EXPECT_EQ((State{3, 3, 0, 0, 0, 0}), at(a, 22));
  EXPECT_EQ((State{4, 3, 1, 1, 0, 0}), at(a, 35));
  TrafficLight b = makeLight(rr1);
  EXPECT_EQ((State{0, 3, 2, 2, 0, 2}), at(b, 1));
  EXPECT_EQ((State{1, 3, 2, 2, 0, 2}), at(b, 16));
  EXPECT_EQ((State{2, 3, 2, 2, 0, 2}), at(b, 19));
  TrafficLight c = makeLight(both);  // direction 0's table wins
  EXPECT_EQ((State{3, 0, 2, 2, 2, 0}), at(c, 1));
}

TEST(TrafficLight, WithoutThePedestrianStepTheOtherDirectionsPedestriansWalk) {
  TrafficLightSettings s;
  s.setStepForBipeds(false);
  TrafficLight l = makeLight(TrafficLight::ArrowFlags(), s);
  // Direction 1's pedestrians walk while direction 0 drives, and blink along with its blinking
  // green, so the pedestrian durations add nothing to the 42 s.
  EXPECT_EQ((State{0, 3, 2, 0, 0, 0}), at(l, 1));
  EXPECT_EQ((State{1, 3, 2, 1, 0, 0}), at(l, 16));
  EXPECT_EQ((State{3, 0, 0, 2, 0, 0}), at(l, 22));
  EXPECT_EQ((State{3, 1, 1, 2, 0, 0}), at(l, 37));
  EXPECT_EQ((State{3, 2, 2, 2, 0, 0}), at(l, 40));
  EXPECT_EQ((State{0, 3, 2, 0, 0, 0}), at(l, 42.5));  // red straight to green
}

// Rows end at 15, 30, 33 and 36 for direction 0. The arrow is on from 15 to 33, through the second
// green row and the blinking one.
TEST(TrafficLight, LeftGreenArrowRowsAndTheArrowRule) {
  TrafficLight::ArrowFlags f;
  f.leftGreen[0] = true;
  TrafficLight l = makeLight(f);
  EXPECT_EQ((State{0, 3, 2, 2, 0, 0}), at(l, 1));
  EXPECT_EQ((State{0, 3, 2, 2, 1, 0}), at(l, 16));
  EXPECT_EQ((State{1, 3, 2, 2, 1, 0}), at(l, 31));
  // An approach of direction 0 without the arrow is held during rows 2 and 3.
  l.update(16);
  // The second argument says whether the approach has the left arrow; without it the answer is red
  // although the direction's own state is green.
  EXPECT_EQ(3, l.trafficStateFor(0, false));
  EXPECT_EQ(0, l.trafficStateFor(0, true));
  l.update(31);
  EXPECT_EQ(3, l.trafficStateFor(0, false));
  EXPECT_EQ(1, l.trafficStateFor(0, true));
  l.update(1);
  EXPECT_EQ(0, l.trafficStateFor(0, false));
  EXPECT_EQ(3, l.trafficStateFor(1, false));
  EXPECT_EQ(3, l.trafficStateFor(-1, false));  // a segment of no direction
}

TEST(TrafficLight, LeftRedArrowAddsAnAllRedRow) {
  TrafficLight::ArrowFlags f;
  f.leftRed[1] = true;
  TrafficLight l = makeLight(f);
  // rows: G 0-15, GB 15-18, Y 18-21, G1 21-36, GB1 36-39, red+arrow 39-54, Y 54-57
  EXPECT_EQ((State{3, 3, 2, 2, 0, 1}), at(l, 40));
  EXPECT_EQ((State{3, 2, 2, 2, 0, 0}), at(l, 55));
}

// The wait runs to the start of the first row with that state, in this cycle or the next, and is 0
// exactly on that start. At 30 s direction 0 is already red; its red began at 21, so the answer is
// 57 + 21 - 30 = 48.
TEST(TrafficLight, TimeToAState) {
  TrafficLight l = makeLight();
  const struct {
    double t;
    int state;
    int dir;
    bool biped;
    double expected;
  } cases[] = {
      {5, 0, 0, false, 52},   {0, 0, 0, false, 0},    {57, 0, 0, false, 0},   {5, 3, 0, false, 16},
      {30, 3, 0, false, 48},  // inside the first red row: its next start
      {5, 0, 1, false, 16},   {5, 4, 1, false, 13},   {5, 4, 0, false, 50},   {5, 0, 0, true, 37},
      {44, 0, 1, true, 55},   {50, 0, 0, true, 49},   {5, 1, 1, true, 50},
  };
  for (const auto& c : cases) {
    const double got = c.biped ? l.getTimeToBipedState(c.t, c.state, c.dir)
                               : l.getTimeToTrafficState(c.t, c.state, c.dir);
    EXPECT_DOUBLE_EQ(c.expected, got) << c.t << " " << c.state << " " << c.dir << " " << c.biped;
  }
  // A state no row has: the time to the start of the next cycle.
  TrafficLightSettings s;
  s.setStepForBipeds(false);
  TrafficLight n = makeLight(TrafficLight::ArrowFlags(), s);
  EXPECT_DOUBLE_EQ(42 - 10, n.getTimeToTrafficState(10, 4, 0));
}

TEST(TrafficLight, NewSettingsTakeEffectAtOnce) {
  TrafficLight l = makeLight();
  TrafficLightSettings s;
  s.setGreenDuration(20);
  l.setTrafficLightSettings(s);
  // Both greens grow by 5 s, so 57 becomes 67 without another init. At 19.5 the old table would
  // already be past its blinking row.
  EXPECT_EQ(67.0, l.getCycle());
  EXPECT_EQ((State{0, 3, 2, 2, 0, 0}), at(l, 19.5));
  EXPECT_EQ((State{1, 3, 2, 2, 0, 0}), at(l, 20.5));
}

TEST(TrafficLight, ClusterStreamIsTheSixStates) {
  TrafficLight l = makeLight();
  l.update(21.5);
  DataConverter out;
  l.write(&out);
  // Six states of four bytes each.
  ASSERT_EQ(24u, out.size());
  DataConverter in;
  in.load(out.bytes());
  for (int v : {3, 0, 2, 2, 0, 0}) EXPECT_EQ(v, in.read4());
  TrafficLight copy;
  // Loading the bytes again starts the reading over, since the loop above has used them up.
  in.load(out.bytes());
  copy.read(&in);
  EXPECT_EQ((State{3, 0, 2, 2, 0, 0}), stateOf(copy));
}

// The states must be recorded between startFrame(0) and startFrame(1) to land in the first manual
// frame, whose position of 24 is again six times four bytes. The replayed light was never
// initialised: it takes the states as stored, here direction 1's blinking green at 37 s.
TEST_F(RecorderTest, LightStateIsRecordedAndReplayed) {
  TrafficLight l = makeLight();
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0);
  r->startManualRecord();
  l.update(37.0);
  l.record();
  r->startFrame(1);
  r->stopManualRecord();
  ASSERT_EQ(24, r->getManualFrames().front()->position);
  TrafficLight replayed;
  r->startManualReplay();
  replayed.replay();
  EXPECT_EQ((State{3, 1, 2, 2, 0, 0}), stateOf(replayed));
}
