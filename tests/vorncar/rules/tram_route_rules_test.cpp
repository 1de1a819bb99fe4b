// Trams at a crossing and at their stop, and the set route, on scripted
// drives through a generated crossing.
#include <gtest/gtest.h>

#include <hud/VornHUD.h>

#include <string>
#include <vector>

#include <vorncar/TrafficManager.h>

#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetSegment.h>
#include "drive_paths.h"
#include "rules/TramRouteCheckers.h"
#include "rules_fixture.h"

namespace rulestest {
namespace tramrules {

using paths::kDt;
using paths::kExact;
using paths::only;

using zelvutils::LineRoadElement;
using zelvutils::RoadElement;
using zelvutils::RoadElementManager;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetSegment;


// A lane graph of the test's own, handed to the process's one.
class TramLaneGraph : public RoadElementManager {
 public:
  TramLaneGraph() = default;
};

// A tram track along arms 3 and 1 of a four-way crossing of two-lane
// streets, its lane graph the process's one, and a fresh traffic manager.
class TramRulesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    tm_ = new TrafficManager;
    TrafficManager::setInstanceForTest(tm_.get());
    install({1, 3});
  }
  // The tracks along the given arms.
  void install(const std::vector<int>& tramArms) {
    scenegen::Network net = scenegen::fourArms(2);
    for (int id : tramArms) net.code(id, 2001);
    buildCarStreets(net);
    m().initTramRoutes(&model_);
    osg::ref_ptr<TramLaneGraph> graph = new TramLaneGraph;
    graph->init();
    *RoadElementManager::instance() = *graph;
  }
  void TearDown() override {
    trams_.clear();
    TrafficManager::setInstanceForTest(nullptr);
    // The process's lane graph must not outlive the network it was built on.
    osg::ref_ptr<TramLaneGraph> empty = new TramLaneGraph;
    *RoadElementManager::instance() = *empty;
    RulesTest::TearDown();
  }

  bool in(int id) { return paths::towards(seg(id)); }
  LineRoadElement* track(int id, bool order) {
    RoadElement* e = RoadElementManager::instance()->findElement(seg(id), order, VornStreetSegment::centerLane, true);
    return e ? e->toLine() : nullptr;
  }
  // A tram of length 15 at t on the element, filed with the traffic
  // manager.
  RoadElementPosition* tram(RoadElement* e, double t, double speed = 0.0) {
    osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(static_cast<int>(trams_.size()) + 1, 15.0, 2.5);
    p->setRoadElement(e, t);
    p->progress(speed, 0.0);
    tm_->updatePosition(p.get());
    trams_.push_back(p);
    return p.get();
  }

  osg::ref_ptr<TrafficManager> tm_;
  std::vector<osg::ref_ptr<RoadElementPosition>> trams_;
};

class TramwayRulesTest : public TramRulesTest {
 protected:
  void SetUp() override {
    TramRulesTest::SetUp();
    checker_ = new TramwayChecker;
    own_ = track(3, in(3));
    oncoming_ = track(1, in(1));
    ASSERT_TRUE(own_ && oncoming_);
  }
  // The first frame of the turn on another street than 3, turned left by
  // more than 30 degrees.
  int firstTurned(const std::vector<Frame>& frames) {
    const double h0 = frames.front().heading;
    for (size_t i = 0; i < frames.size(); ++i) {
      put(frames[i].at, frames[i].heading, frames[i].speed);
      if (frames[i].heading - h0 > 30.0 && where().segment != seg(3)) return static_cast<int>(i);
    }
    return -1;
  }

  osg::ref_ptr<TramwayChecker> checker_;
  LineRoadElement* own_ = nullptr;
  LineRoadElement* oncoming_ = nullptr;
};

TEST_F(TramwayRulesTest, LeftTurnAcrossTheTracks) {
  const std::vector<Frame> left = paths::turnFrames(seg(3), seg(2), true, 3.0);
  const int turned = firstTurned(left);
  ASSERT_GT(turned, paths::kStraightFrames);
  struct Case {
    std::string name;
    double ownBeforeEnd, oncomingBeforeEnd;  // < 0: no tram
    int rule;                                // 0: none
  } cases[] = {
      {"oncoming tram 15 before the junction", -1, 15, 44},
      {"oncoming tram 25 before it", -1, 25, 0},
      {"tram in the own direction", 15, -1, 43},
      {"trams on both tracks", 15, 15, 43},
      {"no tram", -1, -1, 0},
  };
  for (const Case& c : cases) {
    checker_->reset();
    trams_.clear();
    tm_ = new TrafficManager;
    TrafficManager::setInstanceForTest(tm_.get());
    if (c.ownBeforeEnd >= 0) tram(own_, own_->getLength() - c.ownBeforeEnd);
    if (c.oncomingBeforeEnd >= 0) tram(oncoming_, oncoming_->getLength() - c.oncomingBeforeEnd);
    const double start = now();
    const std::vector<Pushed> pushed = run(*checker_, left);
    EXPECT_EQ(TramwayChecker::IDLE, checker_->getState()) << c.name;
    if (!c.rule) {
      EXPECT_TRUE(pushed.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(1u, pushed.size()) << c.name;
    EXPECT_EQ(c.rule, pushed[0].incident.id) << c.name;
    EXPECT_EQ(c.rule == 43 ? "Tramway in line" : "Tramway in counter line", pushed[0].incident.text) << c.name;
    EXPECT_NEAR(start + turned * kDt, pushed[0].time, 1e-6) << c.name;
  }
}

TEST_F(TramwayRulesTest, StraightOnOrRightWithTramsComing) {
  tram(own_, own_->getLength() - 5);
  tram(oncoming_, oncoming_->getLength() - 5);
  // Straight across, well into the street ahead.
  const bool f = in(3);
  std::vector<Frame> frames;
  for (double a = 60; a <= 100; a += 1.0)
    frames.push_back({paths::at(seg(3), f, a, paths::laneMiddle(seg(3), 0)), paths::headingOf(seg(3), f), 5.0});
  const bool g = !in(1);
  for (double a = 0; a <= 20; a += 1.0)
    frames.push_back({paths::at(seg(1), g, a, paths::laneMiddle(seg(1), 0)), paths::headingOf(seg(1), g), 5.0});
  EXPECT_TRUE(run(*checker_, frames).empty());
  EXPECT_EQ(TramwayChecker::IDLE, checker_->getState());
  checker_->reset();
  EXPECT_TRUE(run(*checker_, paths::turnFrames(seg(3), seg(4), false, 3.0)).empty());
  EXPECT_EQ(TramwayChecker::IDLE, checker_->getState());
}

TEST_F(TramwayRulesTest, ArmsPastTheMiddleBeforeACrossing) {
  const bool f = in(3);
  const double h = paths::headingOf(seg(3), f);
  put(paths::at(seg(3), f, 45, paths::laneMiddle(seg(3), 0)), h, 5.0);
  frame(*checker_);
  EXPECT_EQ(TramwayChecker::IDLE, checker_->getState());
  put(paths::at(seg(3), f, 55, paths::laneMiddle(seg(3), 0)), h, 5.0);
  frame(*checker_);
  EXPECT_EQ(TramwayChecker::ARMED, checker_->getState());
  checker_->reset();
  EXPECT_EQ(TramwayChecker::IDLE, checker_->getState());
  // Driving away from the crossing: its end corner is a free end.
  put(paths::at(seg(3), !f, 55, paths::laneMiddle(seg(3), 0)), paths::headingOf(seg(3), !f), 5.0);
  frame(*checker_);
  EXPECT_EQ(TramwayChecker::IDLE, checker_->getState());
}

TEST_F(TramwayRulesTest, TramsNearTheJunction) {
  // On the track only within 20 before its end; on its successors
  // anywhere, unless they turn left (tracks also turn into arm 2).
  install({1, 2, 3});
  own_ = track(3, in(3));
  ASSERT_TRUE(own_);
  const double length = own_->getLength();
  tram(own_, length - 25);
  EXPECT_EQ(0, checker_->countOnElement(own_));
  tram(own_, length - 19);
  EXPECT_EQ(1, checker_->countOnElement(own_));
  int straight = 0, leftTurns = 0;
  for (unsigned i = 0; i < own_->nextSize(); ++i) {
    RoadElement* next = own_->next(i);
    ASSERT_TRUE(next);
    tram(next, 0.5);
    if (next->intersectionTurnType() == zelvutils::TurnLeft)
      ++leftTurns;
    else
      ++straight;
  }
  ASSERT_GT(straight, 0);
  ASSERT_GT(leftTurns, 0);
  EXPECT_EQ(1 + straight, checker_->countOnElement(own_));
  EXPECT_EQ(0, checker_->countOnElement(nullptr));
}

// A tram stop 50 along segment 1 on the car's side.
class TramwayStopRulesTest : public TramRulesTest {
 protected:
  void SetUp() override {
    TramRulesTest::SetUp();
    side_ = !in(1);  // the side driven away from the crossing
    zelvutils::SegmentInfo& info = seg(1)->info();
    info.hasStopStation[side_ ? 0 : 1] = true;
    info.stopStationT[side_ ? 0 : 1] = 50;
    info.stopStationType = zelvutils::StopStationType(1);
    checker_ = new TramwayStopChecker;
  }
  // A tram standing (or moving) at the stop.
  void tramAtStop(double speed) {
    RoadElementPosition* p = tram(track(1, side_), 40, speed);
    tm_->addSegmentPosition(p);
  }
  // Frames along lane 0 of segment 1 from `from` to `to` at speed 3.
  std::vector<Frame> pass(double from, double to) {
    std::vector<Frame> frames;
    const VornStreetSegment* s = seg(1);
    for (double a = from; a <= to + 1e-9; a += 0.3)
      frames.push_back({paths::at(s, side_, a, paths::laneMiddle(s, 0)), paths::headingOf(s, side_), 3.0});
    return frames;
  }
  // Index of the first frame within 4 + half the car's length of the stop.
  static int firstNear(const std::vector<Frame>& frames, double from) {
    for (size_t i = 0; i < frames.size(); ++i)
      if (from + 0.3 * i > 50 - 6) return static_cast<int>(i);
    return -1;
  }

  bool side_ = true;
  osg::ref_ptr<TramwayStopChecker> checker_;
};

TEST_F(TramwayStopRulesTest, PassingATramStandingAtItsStop) {
  tramAtStop(0.0);
  const std::vector<Frame> frames = pass(38, 60);
  const double start = now();
  const std::vector<Pushed> pushed = run(*checker_, frames);
  // Once, on entering the stop's stretch, not again while passing it.
  ASSERT_EQ(1u, pushed.size());
  EXPECT_EQ(45, pushed[0].incident.id);
  EXPECT_EQ("Tramway stop", pushed[0].incident.text);
  EXPECT_NEAR(start + firstNear(frames, 38) * kDt, pushed[0].time, 1e-6);
  // Within 10 s of the report nothing is judged; after them it is.
  EXPECT_TRUE(run(*checker_, pass(40, 50)).empty());
  EXPECT_LT(now() - pushed[0].time, 10.0);
  run(*checker_, pass(20, 22));
  hold(*checker_, 2.0);
  EXPECT_EQ(1u, run(*checker_, pass(40, 50)).size());
  // Any speed above the tram's counts.
  checker_->reset();
  std::vector<Frame> creeping = pass(40, 50);
  for (Frame& f : creeping) f.speed = 0.05;
  EXPECT_EQ(1u, run(*checker_, creeping).size());
}

TEST_F(TramwayStopRulesTest, NearMisses) {
  struct Case {
    std::string name;
    double tramSpeed;  // < 0: no tram
    double carSpeed;
    int stopType;
  } cases[] = {
      {"no tram", -1, 3.0, 1},
      {"tram moving faster", 4.0, 3.0, 1},
      {"car standing", 0.0, 0.0, 1},
      {"bus stop", 0.0, 3.0, 0},
  };
  for (const Case& c : cases) {
    checker_->reset();
    trams_.clear();
    tm_ = new TrafficManager;
    TrafficManager::setInstanceForTest(tm_.get());
    if (c.tramSpeed >= 0) tramAtStop(c.tramSpeed);
    seg(1)->info().stopStationType = zelvutils::StopStationType(c.stopType);
    std::vector<Frame> frames = pass(30, 70);
    for (Frame& f : frames) f.speed = c.carSpeed;
    EXPECT_TRUE(run(*checker_, frames).empty()) << c.name;
  }
  // Outside the stretch of the stop: nothing.
  seg(1)->info().stopStationType = zelvutils::StopStationType(1);
  trams_.clear();
  tm_ = new TrafficManager;
  TrafficManager::setInstanceForTest(tm_.get());
  tramAtStop(0.0);
  EXPECT_TRUE(run(*checker_, pass(20, 43.9)).empty());
  EXPECT_TRUE(run(*checker_, pass(56.1, 80)).empty());
}

// Route 1 over segments 3 then 2 (left at the crossing); a display on the
// test's clock.
class RoutesRulesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    buildCarStreets(scenegen::fourArms(2));
    VornHUD::setClockForTest([this] { return now(); });
    hud_ = new VornHUD;
    global().setHUD(hud_.get());
    global().setRouteMode(true);
    global().setRouteNum(1);
    seg(3)->info().routes.push_back(1);
    seg(2)->info().routes.push_back(1);
    global().setRoute({seg(3), seg(2)}, {paths::towards(seg(3)), !paths::towards(seg(2))});
    checker_ = new RoutesChecker;
  }
  void TearDown() override {
    VornHUD::setClockForTest(nullptr);
    RulesTest::TearDown();
  }
  // Along segment id in lane 0, driving away from the crossing when out.
  Frame on(int id, bool out, double along, double speed = 5.0) {
    const bool f = out != paths::towards(seg(id));
    return {paths::at(seg(id), f, along, paths::laneMiddle(seg(id), 0)), paths::headingOf(seg(id), f), speed};
  }
  std::string shown() {
    hud_->expireTexts();
    osgText::Text* t = hud_->getText("rulesText");
    return t ? t->getText().createUTF8EncodedString() : std::string();
  }

  osg::ref_ptr<VornHUD> hud_;
  osg::ref_ptr<RoutesChecker> checker_;
};

TEST_F(RoutesRulesTest, RouteStartOnceWithThreeSecondsOfText) {
  // Standing and creeping: nothing.
  EXPECT_TRUE(run(*checker_, {on(3, false, 20, 0.0), on(3, false, 20, 1.0)}).empty());
  const double start = now();
  std::vector<Pushed> pushed = run(*checker_, {on(3, false, 20, 1.5), on(3, false, 21, 5.0)});
  ASSERT_EQ(1u, pushed.size());
  EXPECT_EQ(38, pushed[0].incident.id);
  EXPECT_EQ("Route start", pushed[0].incident.text);
  EXPECT_TRUE(pushed[0].incident.urgent);
  EXPECT_FALSE(pushed[0].incident.fatal);
  EXPECT_DOUBLE_EQ(start, pushed[0].time);
  EXPECT_EQ("Начало маршрута", shown());
  osgText::Text* t = hud_->getText("rulesText");
  ASSERT_TRUE(t);
  EXPECT_EQ(osgText::TextBase::CENTER_CENTER, t->getAlignment());
  EXPECT_EQ(osg::Vec4(1, 0, 0, 1), t->getColor());
  EXPECT_FLOAT_EQ(24.f, t->getCharacterHeight());
  EXPECT_EQ(osgText::Text::NONE, t->getBackdropType());
  EXPECT_EQ(osg::Vec3(512, 400, 0), t->getPosition());
  advance(2.7);
  EXPECT_EQ("Начало маршрута", shown());
  advance(0.2);
  EXPECT_EQ("", shown());
  // Not again, not even after a stop.
  EXPECT_TRUE(run(*checker_, {on(3, false, 22, 0.0), on(3, false, 23, 5.0)}).empty());
}

TEST_F(RoutesRulesTest, RouteFinishedNearTheEndOfItsLastSegment) {
  const VornStreetSegment* last = seg(2);
  const bool f = !paths::towards(last);
  const double end = last->getStreetEnd(f);
  run(*checker_, {on(2, true, 20)});  // the start message
  // 31 before the end: nothing; 29 before it: the end.
  EXPECT_TRUE(run(*checker_, {on(2, true, end - 31)}).empty());
  const std::vector<Pushed> pushed = run(*checker_, {on(2, true, end - 29)});
  ASSERT_EQ(1u, pushed.size());
  EXPECT_EQ(39, pushed[0].incident.id);
  EXPECT_EQ("Route finished", pushed[0].incident.text);
  EXPECT_TRUE(pushed[0].incident.fatal);
  EXPECT_TRUE(pushed[0].incident.urgent);
  EXPECT_TRUE(global().getRouteFinished());
  EXPECT_EQ("Конец маршрута", shown());
  // The route checker is silent from then on.
  EXPECT_TRUE(run(*checker_, {on(1, true, 50), on(1, true, 50)}).empty());
  EXPECT_TRUE(hold(*checker_, 10).empty());
}

TEST_F(RoutesRulesTest, NoFinishOnAnotherRouteSegmentOrWithoutSegments) {
  run(*checker_, {on(3, false, 20)});
  // Near the end of the first route segment (towards the crossing).
  const bool f = paths::towards(seg(3));
  const double end = seg(3)->getStreetEnd(f);
  EXPECT_TRUE(run(*checker_, {on(3, false, end - 29), on(3, false, end - 1)}).empty());
  // A route without segments has no last segment.
  global().setRoute({}, {});
  EXPECT_TRUE(run(*checker_, {on(2, true, seg(2)->getStreetEnd(!paths::towards(seg(2))) - 10)}).empty());
  EXPECT_FALSE(global().getRouteFinished());
}

TEST_F(RoutesRulesTest, LeavingTheRouteForMoreThanFiveSeconds) {
  run(*checker_, {on(3, false, 20)});
  put(on(1, true, 50).at, on(1, true, 50).heading, 5.0);
  const double start = now();
  std::vector<Pushed> pushed = hold(*checker_, 6, kExact);
  ASSERT_EQ(1u, pushed.size());
  EXPECT_EQ(23, pushed[0].incident.id);
  EXPECT_EQ("", pushed[0].incident.text);
  EXPECT_FALSE(pushed[0].incident.fatal);
  // The timer starts with the first frame off the route.
  EXPECT_DOUBLE_EQ(start + 5 + kExact, pushed[0].time);
  EXPECT_TRUE(global().getRouteFinished());
  EXPECT_TRUE(hold(*checker_, 10).empty());
}

TEST_F(RoutesRulesTest, ExcursionsAreTimedAfresh) {
  run(*checker_, {on(3, false, 20)});
  struct Leg {
    int id;
    double seconds;
  } legs[] = {{1, 4.0}, {3, 1.0}, {1, 4.0}, {3, 0.25}, {4, 4.5}};
  for (const Leg& l : legs) {
    const Frame f = on(l.id, true, 50);
    put(f.at, f.heading, f.speed);
    EXPECT_TRUE(hold(*checker_, l.seconds, kExact).empty()) << l.id;
  }
  EXPECT_FALSE(global().getRouteFinished());
  // Off the street proper (inside the crossing) the timer does not start.
  put(osg::Vec2f(1, -2), 0.0, 5.0);
  ASSERT_TRUE(where().segment);
  EXPECT_TRUE(hold(*checker_, 8, kExact).empty());
}

TEST_F(RoutesRulesTest, SilentOutsideRouteMode) {
  struct Case {
    std::string name;
    bool mode;
    int route;
  } cases[] = {{"no route mode", false, 1}, {"no route", true, -1}};
  for (const Case& c : cases) {
    checker_->reset();
    global().setRouteMode(c.mode);
    global().setRouteNum(c.route);
    EXPECT_TRUE(run(*checker_, {on(3, false, 20)}).empty()) << c.name;
    put(on(1, true, 50).at, on(1, true, 50).heading, 5.0);
    EXPECT_TRUE(hold(*checker_, 6).empty()) << c.name;
  }
}

}  // namespace tramrules
}  // namespace rulestest
