// The lane and line checkers on scripted drives along one straight street
// of 200 with two lanes a side: the centre line, the counter lane, one-way
// streets, the bus lane's line, full-length solid lines, the solid pieces
// before stop lines, driving astride a lane line and the bus lane.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include <roadnet/VornStreetSegment.h>
#include "rules/LaneCheckers.h"
#include "rules_fixture.h"

namespace rulestest {
namespace {

constexpr double kWidth = 1.8;  // the fixture's car

class LaneRulesTest : public RulesTest {
 protected:
  // One street from (0, 0) to (200, 0): t2 its centre line (1 single
  // solid, 2 double solid, -k central partition of kind k), cls its class
  // (100: one way), codes its attribute codes. A bus lane needs the bus-lane
  // file, as in the running simulator.
  void street(int t2, std::initializer_list<std::int16_t> codes = {}, int cls = 0) {
    scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 2, t2, cls}});
    for (std::int16_t c : codes) net.code(1, c);
    buildCarStreets(net);
    RoadnetTest::put("Scene000.ld2", "");
    m().initBusLanes(&model_);
    s_ = seg(1);
  }
  // The point d along the street for flag, deviation e to the left of flag.
  osg::Vec2f at(bool flag, double d, double e) const {
    return s_->convertFromStreetCoord(osg::Vec2f(static_cast<float>(d), static_cast<float>(e)), flag);
  }
  double heading(bool flag) const {
    const osg::Vec2f dir = s_->getDir(flag);
    return osg::RadiansToDegrees(std::atan2(dir.y(), dir.x()));
  }
  // One frame with the car at (d, e) for flag, heading along flag.
  std::vector<Incident> step(RuleChecker& c, bool flag, double d, double e, double speed = 5.0, double dt = 0.1) {
    put(at(flag, d, e), heading(flag), speed);
    return frame(c, dt);
  }
  // Frames at the given deviations, d fixed; answers the index of every
  // frame that pushed, with its ids.
  std::vector<std::pair<int, int>> sweep(RuleChecker& c, bool flag, double d, std::initializer_list<double> devs) {
    std::vector<std::pair<int, int>> out;
    int k = 0;
    for (double e : devs) {
      for (const Incident& i : step(c, flag, d, e)) out.push_back({k, i.id});
      ++k;
    }
    return out;
  }
  // One frame sliding sideways to the left at (d, e) for true: the
  // velocity points along the left axis while the car faces along true.
  std::vector<Incident> skid(RuleChecker& c, double d, double e, double lateral, double dt = 0.1) {
    put(at(true, d, e), heading(true) + 90.0, lateral);
    car().setRotation(osg::Quat(osg::DegreesToRadians(heading(true)), osg::Vec3d(0, 0, 1)));
    return frame(c, dt);
  }
  // Holds the car at (d, e) for seconds, a frame every 0.25 s (exact in
  // binary, so timer limits fall on known frames); answers the push times
  // from the first frame.
  std::vector<double> holdAt(RuleChecker& c, bool flag, double d, double e, double speed, double seconds,
                             std::vector<Incident>* all = nullptr) {
    put(at(flag, d, e), heading(flag), speed);
    const double t0 = now();
    std::vector<double> times;
    for (const Pushed& p : hold(c, seconds, 0.25)) {
      times.push_back(p.time - t0);
      if (all) all->push_back(p.incident);
    }
    return times;
  }

  const zelvutils::VornStreetSegment* s_ = nullptr;
};

using Pushes = std::vector<std::pair<int, int>>;

// ---- CounterLaneRuleChecker ----------------------------------------------

TEST_F(LaneRulesTest, CentreLineCrossingByLineKind) {
  struct Case {
    int t2;
    int id;  // -1: nothing pushed
    const char* text;
  } cases[] = {
      {1, 13, "Cross single solid line"},
      {2, 15, "Cross double solid line"},
      {-3, 13, "Cross demarcation line"},  // partition with solid borders
      {-5, -1, ""},                        // partition with kerbs
      {0, -1, ""},                         // broken line
  };
  for (const Case& c : cases) {
    street(c.t2);
    const double h = s_->getDemarcationHalfWidth();
    // The car's left side 0.4 over the line's own-side edge.
    const double t = 0.4 - (h + kWidth / 2);
    osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
    std::vector<Incident> got;
    const double devs[] = {t - 1.5, t - 0.05, t + 0.05, t + 0.5,  // crosses once
                           -h - 0.7,                            // half back: not re-armed
                           t + 0.05,
                           -h - kWidth / 2 - 0.1,  // wholly on the own half
                           t + 0.05};              // crosses again
    Pushes pushes;
    for (int i = 0; i < 8; ++i)
      for (const Incident& inc : step(*k, true, 100, devs[i])) {
        pushes.push_back({i, inc.id});
        got.push_back(inc);
      }
    if (c.id < 0) {
      EXPECT_TRUE(pushes.empty()) << c.t2;
      continue;
    }
    EXPECT_EQ(pushes, (Pushes{{2, c.id}, {7, c.id}})) << c.t2;
    EXPECT_EQ(got[0].text, c.text);
    EXPECT_FALSE(got[0].fatal);
    EXPECT_FALSE(got[0].urgent);
  }
}

TEST_F(LaneRulesTest, SkidAcrossTheCentreLineIsNotJudged) {
  street(1);
  for (double lateral : {12.0, 10.5, 9.5}) {
    osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
    step(*k, true, 100, -2.0);
    EXPECT_EQ(ids(skid(*k, 100, 0.0, lateral)), lateral < 10 ? std::vector<int>{13} : std::vector<int>{})
        << lateral;
  }
}

TEST_F(LaneRulesTest, CodeMovesTheLineForCarsFromTheEnd) {
  const double w = 4.0;
  // From the begin (driving along true) the line stays; from the end
  // (driving along false) it lies one lane further into their left.
  street(1, {942});
  ASSERT_DOUBLE_EQ(w, s_->getLaneWidth());
  {
    osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
    EXPECT_EQ(sweep(*k, true, 10, {-2.0, 0.0}), (Pushes{{1, 13}}));
  }
  {
    osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
    const double t = 0.4 - (-w + kWidth / 2);
    EXPECT_EQ(sweep(*k, false, 10, {-2.0, 0.0, t - 0.05, t + 0.05}), (Pushes{{3, 13}}));
  }
  // Without the code the same drive from the end crosses at the centre.
  street(1);
  osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
  EXPECT_EQ(sweep(*k, false, 10, {-2.0, 0.0}), (Pushes{{1, 13}}));
}

TEST_F(LaneRulesTest, ResetForgetsReportsAndTheSegmentEntered) {
  street(1, {942});
  osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
  EXPECT_EQ(sweep(*k, true, 50, {-2.0, 0.0}), (Pushes{{1, 13}}));
  // A copy carries the state: it has reported too.
  osg::ref_ptr<CounterLaneRuleChecker> copy = new CounterLaneRuleChecker(*k);
  EXPECT_TRUE(step(*copy, true, 50, 0.0).empty());
  k->reset();
  // Reported before the reset; without it this frame would be silent.
  EXPECT_EQ(ids(step(*k, true, 50, 0.0)), std::vector<int>{13});

  // The car came onto the street at one end, then the run restarts with it
  // at the other: the entry is measured afresh, so the line lies where it
  // does for the new entry (at the centre from the begin, a lane further
  // from the end).
  for (bool fromBegin : {true, false}) {
    k = new CounterLaneRuleChecker;
    step(*k, !fromBegin, 10, -2.0);
    k->reset();
    EXPECT_EQ(sweep(*k, fromBegin, 10, {-2.0, 0.0}), fromBegin ? (Pushes{{1, 13}}) : Pushes{}) << fromBegin;
  }
}

TEST_F(LaneRulesTest, CounterLaneIsFatalAfterFiveSeconds) {
  street(0);
  osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
  std::vector<Incident> got;
  EXPECT_EQ(holdAt(*k, true, 100, 2.0, 5.0, 8.0, &got), std::vector<double>{5.25});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 37);
  EXPECT_EQ(got[0].text, "Counter lane movement");
  EXPECT_TRUE(got[0].fatal);
  EXPECT_FALSE(got[0].urgent);

  // Near miss: 5 s over there, then wholly back; the next visit is timed
  // afresh.
  k = new CounterLaneRuleChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, 2.0, 5.0, 5.0).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -2.0, 5.0, 0.25).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, 2.0, 5.0, 5.0).empty());
  // Sliding sideways over there is not timed.
  k = new CounterLaneRuleChecker;
  std::vector<int> skidding;
  for (int i = 0; i < 32; ++i)
    for (int id : ids(skid(*k, 100, 2.0, 12.0, 0.25))) skidding.push_back(id);
  EXPECT_TRUE(skidding.empty());
}

TEST_F(LaneRulesTest, AgainstAOneWayStreetEveryFiveAndAHalfSeconds) {
  street(0, {}, 100);
  const bool way = s_->getOneWayOrder();
  osg::ref_ptr<CounterLaneRuleChecker> k = new CounterLaneRuleChecker;
  std::vector<Incident> got;
  // Against it: at 5.75 s (first frame past 5.5), then timed afresh from
  // the next frame.
  EXPECT_EQ(holdAt(*k, !way, 100, -2.0, 5.0, 12.0, &got), (std::vector<double>{5.75, 11.75}));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].id, 21);
  EXPECT_EQ(got[0].text, "Counter lane (one way)");
  EXPECT_FALSE(got[0].fatal);
  // Along it: nothing.
  k = new CounterLaneRuleChecker;
  EXPECT_TRUE(holdAt(*k, way, 100, -2.0, 5.0, 12.0).empty());
}

// ---- SolidLineBeforeStopLineChecker --------------------------------------

TEST_F(LaneRulesTest, BusLaneLineOnlyBetweenTheJunctionWindows) {
  street(0, {1101});
  ASSERT_TRUE(s_->hasBusLane());
  // Free ends: the window runs from 20 after the begin to 30 before the end.
  struct Case {
    double d;
    bool judged;
  } cases[] = {{100, true}, {19, false}, {21, true}, {169, true}, {171, false}};
  for (const Case& c : cases) {
    osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
    // Into the bus lane over its line at -4, and back out.
    const Pushes pushes = sweep(*k, true, c.d, {-2.0, -3.9, -4.05, -6.0, -4.1, -3.0});
    EXPECT_EQ(pushes, c.judged ? (Pushes{{2, 13}, {5, 13}}) : Pushes{}) << c.d;
  }
  osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
  step(*k, true, 100, -2.0);
  const std::vector<Incident> got = step(*k, true, 100, -5.0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "Bus solid line");
}

TEST_F(LaneRulesTest, FullLengthSolidLines) {
  street(0, {999});
  ASSERT_TRUE(s_->hasFullLengthSolidLines());
  // Lane 0 spans -4 .. 0; inside it with 0.4 of slack means -3.5 .. -0.5,
  // astride its right line down to -4.9.
  osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
  EXPECT_EQ(sweep(*k, true, 100,
                  {-2.0, -3.4,         // near miss: still inside
                   -3.6, -4.0,         // astride: once
                   -5.0,               // over: tracking stops
                   -6.0, -4.3,         // tracked afresh in lane 1, astride its left line
                   -2.0, -2.0, -3.6}),  // out of it, lane 0 again, astride
            (Pushes{{2, 13}, {6, 13}, {9, 13}}));
  // Over the centre a two-way street's tracking stops; nothing is pushed.
  k = new SolidLineBeforeStopLineChecker;
  EXPECT_EQ(sweep(*k, true, 100, {-2.0, 0.5, 1.0, -2.0}), Pushes{});
}

TEST_F(LaneRulesTest, SolidPiecesBeforeTheStopLine) {
  street(0);
  // A piece between the two lanes of direction true from 150 to 190, one
  // between those of direction false from 10 to 50 (both in the segment's
  // own coordinates).
  setSolids({{1, 150, -4, 190, -4}, {1, 10, 4, 50, 4}});
  m().initSolidLines(&model_);
  ASSERT_EQ(s_->getLineStartInStreetCoord().size(), 2u);
  struct Case {
    bool flag;
    double d;  // car centre; the front is 2 further
    bool judged;
  } cases[] = {{true, 149, true}, {true, 147, false}, {true, 187, true}, {true, 189, false},
               {false, 170, true}, {false, 147, false}, {false, 100, false},
               {false, 30, false}};  // the other side's piece
  for (const Case& c : cases) {
    osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
    const Pushes pushes = sweep(*k, c.flag, c.d, {-2.0, -3.9, -4.1, -6.0});
    EXPECT_EQ(pushes, c.judged ? (Pushes{{2, 13}}) : Pushes{}) << c.flag << " " << c.d;
  }
  osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
  step(*k, true, 160, -2.0);
  const std::vector<Incident> got = step(*k, true, 160, -5.0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "Near stop line");
}

TEST_F(LaneRulesTest, SolidPieceOnlyFromTheRightOfTheCentre) {
  // A piece along the middle of a central strip before the stop line: a
  // car that leaves the own half over it is judged, one that comes back over
  // it from the left is not.
  street(-3);
  setSolids({{1, 150, 0, 190, 0}});
  m().initSolidLines(&model_);
  osg::ref_ptr<SolidLineBeforeStopLineChecker> k = new SolidLineBeforeStopLineChecker;
  EXPECT_EQ(sweep(*k, true, 160, {-1.0, 1.0}), (Pushes{{1, 13}}));
  k = new SolidLineBeforeStopLineChecker;
  EXPECT_EQ(sweep(*k, true, 160, {1.0, -1.0}), Pushes{});
}

// ---- BetweenLinesMovementChecker -----------------------------------------

TEST_F(LaneRulesTest, AstrideALaneLineForEightSeconds) {
  street(0);
  // Astride the line between lanes 0 and 1 at walking pace: at 8.25 s, then
  // again 8.25 s after.
  osg::ref_ptr<BetweenLinesMovementChecker> k = new BetweenLinesMovementChecker;
  std::vector<Incident> got;
  EXPECT_EQ(holdAt(*k, true, 100, -4.2, 1.0, 17.0, &got), (std::vector<double>{8.25, 16.5}));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].id, 41);
  EXPECT_EQ(got[0].text, "Between lines");

  // Near misses: standing still astride, and 7.5 s astride broken by a
  // moment well inside the lane.
  k = new BetweenLinesMovementChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, -4.2, 0.0, 10.0).empty());
  k = new BetweenLinesMovementChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, -4.2, 1.0, 7.5).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -6.0, 1.0, 0.25).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -4.2, 1.0, 7.5).empty());
  // A pause astride does not restart the time: 5 s moving, 2 s standing,
  // then the first frame moving past 8 s reports.
  k = new BetweenLinesMovementChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, -4.2, 1.0, 5.0).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -4.2, 0.0, 2.0).empty());
  EXPECT_EQ(holdAt(*k, true, 100, -4.2, 1.0, 2.0), std::vector<double>{1.25});
}

// ---- BusLaneChecker ------------------------------------------------------

TEST_F(LaneRulesTest, BusLaneEveryFiveSecondsInsideTheWindow) {
  street(0, {1101});
  osg::ref_ptr<BusLaneChecker> k = new BusLaneChecker;
  std::vector<Incident> got;
  EXPECT_EQ(holdAt(*k, true, 100, -6.0, 5.0, 11.0, &got), (std::vector<double>{5.25, 10.75}));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].id, 42);
  EXPECT_EQ(got[0].text, "Bus lane");
  // Near misses: the other lane, the windows at either end, a moment out
  // of the lane.
  struct Case {
    double d, e;
  } misses[] = {{100, -2.0}, {19, -6.0}, {171, -6.0}};
  for (const Case& c : misses) {
    k = new BusLaneChecker;
    EXPECT_TRUE(holdAt(*k, true, c.d, c.e, 5.0, 11.0).empty()) << c.d << " " << c.e;
  }
  k = new BusLaneChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, -6.0, 5.0, 4.0).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -2.0, 5.0, 0.25).empty());
  EXPECT_TRUE(holdAt(*k, true, 100, -6.0, 5.0, 4.0).empty());
  // Without a bus lane the same drive is nothing.
  street(0);
  k = new BusLaneChecker;
  EXPECT_TRUE(holdAt(*k, true, 100, -6.0, 5.0, 11.0).empty());
}

}  // namespace
}  // namespace rulestest
