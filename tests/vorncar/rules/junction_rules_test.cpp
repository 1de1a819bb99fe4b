// The junction checkers on scripted drives through a generated crossing of
// four arms (1 east, 2 north, 3 west, 4 south): the car comes in on arm 1
// driving west and goes straight on, left onto arm 4 or right onto arm 2.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include "rules/JunctionCheckers.h"
#include "rules_fixture.h"

namespace rulestest {
namespace {

using zelvutils::TrafficLight;
using zelvutils::VornStreetSegment;

// What a checker pushed, with the frame of the script that pushed it.
struct Hit {
  int frame;
  int id;
  std::string text;
  bool operator==(const Hit& o) const { return frame == o.frame && id == o.id && text == o.text; }
};
std::ostream& operator<<(std::ostream& out, const Hit& h) {
  return out << "{frame " << h.frame << ", rule " << h.id << ", \"" << h.text << "\"}";
}

// A scripted drive: straight legs and circular turns, a frame every half
// unit of the way, and halts.
class Path {
 public:
  Path(osg::Vec2f start, double heading, double speed = 5.0) : at_(start), heading_(heading), speed_(speed) {
    add();
  }
  // Straight to a point; reversing (negative speed) keeps the heading.
  Path& to(osg::Vec2f end) {
    const osg::Vec2f d = end - at_;
    if (speed_ >= 0 && d.length() > 0) heading_ = osg::RadiansToDegrees(std::atan2(d.y(), d.x()));
    const int n = std::max(1, static_cast<int>(std::ceil(d.length() / kStep)));
    const osg::Vec2f from = at_;
    for (int i = 1; i <= n; ++i) {
      at_ = from + d * (static_cast<float>(i) / n);
      add();
    }
    return *this;
  }
  // Turns by the angle (left positive) on a circle of the radius.
  Path& turn(double degrees, double radius) {
    const double side = degrees > 0 ? 1.0 : -1.0;
    const double h0 = osg::DegreesToRadians(heading_);
    const osg::Vec2f center = at_ + osg::Vec2f(-std::sin(h0), std::cos(h0)) * static_cast<float>(side * radius);
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(osg::DegreesToRadians(degrees)) * radius / kStep)));
    const double start = heading_;
    for (int i = 1; i <= n; ++i) {
      heading_ = start + degrees * i / n;
      const double h = osg::DegreesToRadians(heading_);
      at_ = center - osg::Vec2f(-std::sin(h), std::cos(h)) * static_cast<float>(side * radius);
      add();
    }
    return *this;
  }
  Path& speed(double s) {
    speed_ = s;
    return *this;
  }
  // Stands still for n frames.
  Path& halt(int n) {
    const double s = speed_;
    speed_ = 0.0;
    for (int i = 0; i < n; ++i) add();
    speed_ = s;
    return *this;
  }
  const std::vector<Frame>& frames() const { return frames_; }
  // The first frame from `from` on whose position passes the test; -1
  // when none does.
  int first(const std::function<bool(osg::Vec2f)>& test, int from = 0) const {
    for (std::size_t i = from; i < frames_.size(); ++i)
      if (test(frames_[i].at)) return static_cast<int>(i);
    return -1;
  }

 private:
  static constexpr double kStep = 0.5;
  void add() { frames_.push_back(Frame{at_, heading_, speed_}); }

  osg::Vec2f at_;
  double heading_;
  double speed_;
  std::vector<Frame> frames_;
};

class JunctionRulesTest : public RulesTest {
 protected:
  void TearDown() override {
    if (light_) corner()->setTrafficLight(nullptr);
    RulesTest::TearDown();
  }

  // The crossing, its arms `lanes` lanes a side; `setup` changes the
  // network before it is read.
  void crossing(int lanes, const std::function<void(scenegen::Network&)>& setup = nullptr) {
    if (light_) corner()->setTrafficLight(nullptr);
    light_.reset();
    scenegen::Network net = scenegen::fourArms(lanes);
    if (setup) setup(net);
    buildCarStreets(net);
    m().initTrafficLights(&model_);  // the arrow sections of the lights
  }
  zelvutils::VornStreetCorner* corner() { return seg(1)->getEndCorner(false); }

  // A light at the crossing: arms 1 and 3 direction 0, arms 2 and 4
  // direction 1; the arm-1 approach shows `car` with the arrow section.
  void light(int car, int arrow = TrafficLight::ArrowOff) {
    if (!light_) {
      light_.reset(new TrafficLight);
      for (int id : {1, 3}) light_->addSegmentToDir(0, seg(id), !corner()->getOutOrder(seg(id)));
      for (int id : {2, 4}) light_->addSegmentToDir(1, seg(id), !corner()->getOutOrder(seg(id)));
      light_->init();
      corner()->setTrafficLight(light_.get());
    }
    const std::int32_t s[TrafficLight::StateSize] = {car, TrafficLight::Red, TrafficLight::BipedRed,
                                                     TrafficLight::BipedRed, arrow, TrafficLight::ArrowOff};
    light_->setState(s);
  }

  void signs(const std::vector<SignEntry>& s) {
    setSigns(s);
    m().initSigns(&model_);
  }
  void arrows(const std::vector<ArrowEntry>& a) {
    setArrows(a);
    m().initSigns(&model_);
  }

  std::vector<Hit> script(RuleChecker& checker, const Path& path) {
    std::vector<Hit> out;
    const std::vector<Frame>& frames = path.frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      put(frames[i].at, frames[i].heading, frames[i].speed);
      for (const Incident& inc : frame(checker)) out.push_back({static_cast<int>(i), inc.id, inc.text});
    }
    return out;
  }

  // Where the westbound approach on arm 1 crosses its stop line at y.
  double stopLineX(float y) { return 50.0 - seg(1)->getDistanceToStopline(false, osg::Vec2f(50, y)); }
  // How far past that stop line a point is.
  double past(osg::Vec2f p) { return -seg(1)->getDistanceToStopline(false, p); }
  // Between both stop lines of the segment.
  bool onStreet(int id, osg::Vec2f p) {
    return seg(id)->getDistanceToStopline(true, p) >= 0 && seg(id)->getDistanceToStopline(false, p) >= 0;
  }

  std::unique_ptr<TrafficLight> light_;
};

// ---- red light ---------------------------------------------------------------

TEST_F(JunctionRulesTest, RedLightIsJudgedTwoToTenPastTheStopLine) {
  crossing(1);
  const Path through = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(-40, 2));
  const int judged = through.first([&](osg::Vec2f p) { return past(p) > 2; });
  struct Case {
    int car, arrow;
    bool pushed;
  } cases[] = {
      {TrafficLight::Red, TrafficLight::ArrowOff, true},       {TrafficLight::RedYellow, TrafficLight::ArrowOff, true},
      {TrafficLight::Red, TrafficLight::ArrowLeft, false},     {TrafficLight::Red, TrafficLight::ArrowRight, false},
      {TrafficLight::Green, TrafficLight::ArrowOff, false},    {TrafficLight::Yellow, TrafficLight::ArrowOff, false},
      {TrafficLight::GreenBlinking, TrafficLight::ArrowOff, false},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<RedLightRuleChecker> checker = new RedLightRuleChecker;
    light(c.car, c.arrow);
    const std::vector<Hit> expected = c.pushed ? std::vector<Hit>{{judged, 17, ""}} : std::vector<Hit>{};
    EXPECT_EQ(expected, script(*checker, through)) << "light " << c.car << " arrow " << c.arrow;
  }
}

TEST_F(JunctionRulesTest, RedLightOncePerPassage) {
  crossing(1);
  light(TrafficLight::Red);
  const double stop = stopLineX(2);
  osg::ref_ptr<RedLightRuleChecker> checker = new RedLightRuleChecker;
  // Stops 1 past the stop line and waits there: not judged.
  Path path = Path(osg::Vec2f(40, 2), 180).to(osg::Vec2f(stop - 1, 2)).halt(30);
  EXPECT_TRUE(script(*checker, path).empty());
  // Rolls on to 3 past it and stands: judged once.
  path = Path(osg::Vec2f(stop - 1, 2), 180, 1.0).to(osg::Vec2f(stop - 3, 2)).halt(30);
  EXPECT_EQ((std::vector<Hit>{{path.first([&](osg::Vec2f p) { return past(p) > 2; }), 17, ""}}),
            script(*checker, path));
  // Backs up before the stop line and crosses again: judged again.
  path = Path(osg::Vec2f(stop - 3, 2), 180, -1.0).to(osg::Vec2f(stop + 2, 2));
  const int forward = static_cast<int>(path.frames().size());
  path.speed(2.0).to(osg::Vec2f(stop - 8, 2));
  EXPECT_EQ((std::vector<Hit>{{path.first([&](osg::Vec2f p) { return past(p) > 2; }, forward), 17, ""}}),
            script(*checker, path));
}

// Left turn on green where the light has a left-turn section: judged once the
// car is 30 beyond the junction on the street it took.
TEST_F(JunctionRulesTest, LeftTurnAgainstTheArrowSection) {
  const Path left = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(4, 2)).turn(90, 6).to(osg::Vec2f(-2, -60));
  const Path straight = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(-60, 2));
  const int judged = left.first([](osg::Vec2f p) { return std::fabs(p.x()) + std::fabs(p.y()) > 30 && p.y() < 0; });
  struct Case {
    const char* name;
    int code;  // of the approach: 903 left red arrow, 909 left green arrow
    int arrow;
    const Path* path;
    bool pushed;
  } cases[] = {
      {"left, red arrow section dark", 903, TrafficLight::ArrowOff, &left, true},
      {"left, green arrow section dark", 909, TrafficLight::ArrowOff, &left, true},
      {"left, arrow lit", 909, TrafficLight::ArrowLeft, &left, false},
      {"straight on", 903, TrafficLight::ArrowOff, &straight, false},
      {"left, no arrow section", 0, TrafficLight::ArrowOff, &left, false},
  };
  for (const Case& c : cases) {
    crossing(1, [&](scenegen::Network& net) {
      if (c.code) net.code(1, static_cast<std::int16_t>(c.code));
    });
    light(TrafficLight::Green, c.arrow);
    ASSERT_EQ(TrafficLight::Green, light_->getTrafficState(seg(1))) << c.name;
    osg::ref_ptr<RedLightRuleChecker> checker = new RedLightRuleChecker;
    const std::vector<Hit> expected = c.pushed ? std::vector<Hit>{{judged, 3, ""}} : std::vector<Hit>{};
    EXPECT_EQ(expected, script(*checker, *c.path)) << c.name;
    EXPECT_FALSE(checker->leftTurnWatch().pending) << c.name;
  }
}

// A restart clears the left-turn watch: a watch begun before it must not
// judge the street the car starts on afterwards.
TEST_F(JunctionRulesTest, ResetClearsTheLeftTurnWatch) {
  crossing(1, [](scenegen::Network& net) { net.code(1, 903); });
  light(TrafficLight::Green);
  const Path approach = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(4, 2));
  // Elsewhere after the restart: standing on arm 4, facing north.
  const Path restart = Path(osg::Vec2f(2, -60), 90, 0.0).halt(3);
  for (bool reset : {false, true}) {
    osg::ref_ptr<RedLightRuleChecker> checker = new RedLightRuleChecker;
    EXPECT_TRUE(script(*checker, approach).empty());
    ASSERT_TRUE(checker->leftTurnWatch().pending);
    if (reset) checker->reset();
    EXPECT_EQ(reset, !checker->leftTurnWatch().pending);
    const std::vector<Hit> expected = reset ? std::vector<Hit>{} : std::vector<Hit>{{0, 3, ""}};
    EXPECT_EQ(expected, script(*checker, restart)) << (reset ? "after reset" : "without reset");
  }
}

// ---- stop sign ---------------------------------------------------------------

TEST_F(JunctionRulesTest, StopWithinHalfACarPlusTwoOfTheSign) {
  crossing(1);
  signs({{1, 20, 6, 2, 7}});  // stop sign at x 20 for westbound traffic
  // The car is 4 long: a stop counts from x 24 (2 + 2 before the sign) on.
  struct Case {
    const char* name;
    double stopAt;  // x of the halt; 0: none
    double speed;   // while halted
    bool pushed;
  } cases[] = {
      {"stops close to the sign", 22.5, 0.0, false},
      {"stops just inside the reach", 23.8, 0.0, false},
      {"stops too far back", 25.0, 0.0, true},
      {"creeps instead of stopping", 22.5, 0.02, true},
      {"does not stop", 0, 0.0, true},
  };
  for (const Case& c : cases) {
    Path path(osg::Vec2f(60, 2), 180);
    if (c.stopAt > 0) {
      path.to(osg::Vec2f(static_cast<float>(c.stopAt), 2));
      if (c.speed > 0)
        path.speed(c.speed).to(osg::Vec2f(static_cast<float>(c.stopAt - 0.2), 2)).speed(5.0);
      else
        path.halt(5);
    }
    path.to(osg::Vec2f(-40, 2));
    const int passed = path.first([](osg::Vec2f p) { return p.x() < 20; });
    osg::ref_ptr<StopSignsRuleChecker> checker = new StopSignsRuleChecker;
    const std::vector<Hit> expected = c.pushed ? std::vector<Hit>{{passed, 19, ""}} : std::vector<Hit>{};
    EXPECT_EQ(expected, script(*checker, path)) << c.name;
  }
}

TEST_F(JunctionRulesTest, StopSignNotJudgedUnderALight) {
  crossing(1);
  signs({{1, 20, 6, 2, 7}});
  light(TrafficLight::Green);
  osg::ref_ptr<StopSignsRuleChecker> checker = new StopSignsRuleChecker;
  EXPECT_TRUE(script(*checker, Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(-40, 2))).empty());
}

// ---- direction signs and lane arrows ----------------------------------------

TEST_F(JunctionRulesTest, DirectionSignsDecideTheTurn) {
  const Path left = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(4, 2)).turn(90, 6).to(osg::Vec2f(-2, -40));
  const Path straight = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(-40, 2));
  const Path right = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(8, 2)).turn(-90, 6).to(osg::Vec2f(2, 40));
  SignEntry straightOnly{1, 30, 6, 4, 1};
  SignEntry leftOnly{1, 30, 6, 4, 3};
  SignEntry leftOrRight{1, 30, 6, 4, 6};
  SignEntry tempStraightOnly{1, 40, 6, 4, 1, 0, 0, 0, 0, -1};
  struct Case {
    const char* name;
    std::vector<SignEntry> signs;
    const Path* path;
    int target;  // arm the car leaves by
    int rule;    // 0: none
    std::string text;
  } cases[] = {
      {"left against straight only", {straightOnly}, &left, 4, 21, "Direction sign"},
      {"straight on as signed", {straightOnly}, &straight, 3, 0, ""},
      {"left as signed", {leftOnly}, &left, 4, 0, ""},
      {"right against left only", {leftOnly}, &right, 2, 21, "Direction sign"},
      {"right, left or right", {leftOrRight}, &right, 2, 0, ""},
      {"straight, left or right", {leftOrRight}, &straight, 3, 21, "Direction sign"},
      {"the temporary sign forbids", {leftOnly, tempStraightOnly}, &left, 4, 22, ""},
      {"the temporary sign allows", {leftOnly, tempStraightOnly}, &straight, 3, 0, ""},
  };
  crossing(1);
  for (const Case& c : cases) {
    signs(c.signs);
    osg::ref_ptr<DirectionSignsRuleChecker> checker = new DirectionSignsRuleChecker;
    const int judged = c.path->first([&](osg::Vec2f p) { return onStreet(c.target, p) && !onStreet(1, p); });
    const std::vector<Hit> expected = c.rule ? std::vector<Hit>{{judged, c.rule, c.text}} : std::vector<Hit>{};
    EXPECT_EQ(expected, script(*checker, *c.path)) << c.name;
  }
}

TEST_F(JunctionRulesTest, DirectionSignTooCloseIsNotWatched) {
  crossing(1);
  signs({{1, 30, 6, 4, 1}});
  osg::ref_ptr<DirectionSignsRuleChecker> checker = new DirectionSignsRuleChecker;
  // Starts 4 before the sign: within the 5 it needs.
  EXPECT_TRUE(script(*checker, Path(osg::Vec2f(34, 2), 180).to(osg::Vec2f(4, 2)).turn(90, 6).to(osg::Vec2f(-2, -40)))
                  .empty());
}

TEST_F(JunctionRulesTest, LaneArrowsAndLaneSigns) {
  // Two lanes a side: lane 0 at y 2, lane 1 at y 6 westbound.
  const Path leftFrom0 = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(4, 2)).turn(90, 6).to(osg::Vec2f(-2, -40));
  const Path leftFrom1 = Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(2, 6)).turn(90, 4).to(osg::Vec2f(-2, -40));
  const Path straightFrom0 = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(-40, 2));
  // Changes from lane 1 to lane 0 before the junction, then turns left.
  const Path changeThenLeft = Path(osg::Vec2f(60, 6), 180)
                                  .to(osg::Vec2f(50, 6))
                                  .to(osg::Vec2f(40, 2))
                                  .to(osg::Vec2f(4, 2))
                                  .turn(90, 6)
                                  .to(osg::Vec2f(-2, -40));
  // Lane 0 may turn left, lane 1 only go straight on (arrows, then the same
  // with suspended lane signs).
  const std::vector<ArrowEntry> laneArrows = {{1, 1, 40, 2, 3, 2}, {1, 1, 40, 6, 1, 1}};
  const std::vector<SignEntry> laneSigns = {{1, 30, 2, 20, 3, 0, 0, 0, 0, 2}, {1, 30, 6, 20, 1, 0, 0, 0, 0, 1}};
  struct Case {
    const char* name;
    bool useArrows;
    const Path* path;
    int target;
    int rule;
    std::string trace;
  } cases[] = {
      {"arrow: left from the left lane", true, &leftFrom0, 4, 0, "Right arrow\n"},
      {"arrow: left from the straight lane", true, &leftFrom1, 4, 21, "Wrong arrow\n"},
      {"arrow: straight from the left lane", true, &straightFrom0, 3, 21, "Wrong arrow\n"},
      {"arrow: lane change restarts the watch", true, &changeThenLeft, 4, 0, "Right arrow\n"},
      {"sign: left from the left lane", false, &leftFrom0, 4, 0, "Correct sign\n"},
      {"sign: left from the straight lane", false, &leftFrom1, 4, 21, "Wrong sign direction\n"},
      {"sign: lane change restarts the watch", false, &changeThenLeft, 4, 0, "Correct sign\n"},
  };
  crossing(2);
  for (const Case& c : cases) {
    setArrows(c.useArrows ? laneArrows : std::vector<ArrowEntry>{});
    setSigns(c.useArrows ? std::vector<SignEntry>{} : laneSigns);
    m().initSigns(&model_);
    osg::ref_ptr<DirectionSignsRuleChecker> checker = new DirectionSignsRuleChecker;
    const int judged = c.path->first([&](osg::Vec2f p) { return onStreet(c.target, p) && !onStreet(1, p); });
    const std::vector<Hit> expected =
        c.rule ? std::vector<Hit>{{judged, c.rule, "Direction sign"}} : std::vector<Hit>{};
    testing::internal::CaptureStdout();
    const std::vector<Hit> hits = script(*checker, *c.path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(expected, hits) << c.name;
    EXPECT_NE(out.find(c.trace), std::string::npos) << c.name << ": " << out;
  }
}

// ---- turn from the wrong lane -------------------------------------------------

TEST_F(JunctionRulesTest, TurnsFromTheWrongLane) {
  // Two lanes a side, no arrows nor lane signs: left from lane 0, right
  // from lane 1 only; a right turn into a roundabout from either.
  const Path leftFrom0 = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(4, 2)).turn(90, 6).to(osg::Vec2f(-2, -40));
  const Path leftFrom1 = Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(8, 6)).turn(90, 10).to(osg::Vec2f(-2, -40));
  const Path rightFrom1 = Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(12, 6)).turn(-90, 6).to(osg::Vec2f(6, 40));
  const Path rightFrom0 = Path(osg::Vec2f(60, 2), 180).to(osg::Vec2f(8, 2)).turn(-90, 6).to(osg::Vec2f(2, 40));
  const Path straightFrom1 = Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(-40, 6));
  struct Case {
    const char* name;
    const Path* path;
    int roundabout;  // the arm that is a roundabout piece; 0 none
    bool pushed;
  } cases[] = {
      {"left from the leftmost lane", &leftFrom0, 0, false},
      {"left from lane 1", &leftFrom1, 0, true},
      {"right from the rightmost lane", &rightFrom1, 0, false},
      {"right from lane 0", &rightFrom0, 0, true},
      {"straight on from lane 1", &straightFrom1, 0, false},
      {"right from lane 0 into a roundabout", &rightFrom0, 2, false},
      {"left from lane 1 along a roundabout", &leftFrom1, 1, false},
  };
  for (const Case& c : cases) {
    crossing(2, [&](scenegen::Network& net) {
      if (c.roundabout) net.at(c.roundabout).t3 = 90;
    });
    ASSERT_TRUE(!c.roundabout || seg(c.roundabout)->isCircus());
    // Turning: past the stop line, heading more than 30 degrees off west.
    int judged = -1;
    for (std::size_t i = 0; i < c.path->frames().size() && judged < 0; ++i) {
      const Frame& f = c.path->frames()[i];
      if (past(f.at) > 0 && std::cos(osg::DegreesToRadians(f.heading - 180)) < std::cos(osg::DegreesToRadians(30.0)))
        judged = static_cast<int>(i);
    }
    osg::ref_ptr<WrongLineTurnChecker> checker = new WrongLineTurnChecker;
    const std::vector<Hit> expected = c.pushed ? std::vector<Hit>{{judged, 16, ""}} : std::vector<Hit>{};
    EXPECT_EQ(expected, script(*checker, *c.path)) << c.name;
  }
}

// ---- lane after a right turn ----------------------------------------------------

TEST_F(JunctionRulesTest, RightLaneAfterARightTurn) {
  // Three lanes a side: westbound lanes at y 2, 6, 10; northbound on arm 2
  // at x 2, 6, 10.
  crossing(3);
  const Path fromRightmostInto1 =
      Path(osg::Vec2f(60, 10), 180).to(osg::Vec2f(10, 10)).turn(-90, 4).to(osg::Vec2f(6, 40));
  const Path fromRightmostInto2 =
      Path(osg::Vec2f(60, 10), 180).to(osg::Vec2f(14, 10)).turn(-90, 4).to(osg::Vec2f(10, 40));
  const Path fromMiddleInto1 = Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(10, 6)).turn(-90, 4).to(osg::Vec2f(6, 40));
  const double streetBegin = seg(2)->getStreetBegin(true);
  // Lane 1 may also turn right by its arrow; lane 2 then only straight on.
  const std::vector<ArrowEntry> rightFromMiddle = {{1, 1, 40, 6, 4, 2}, {1, 1, 40, 10, 1, 1}};
  struct Case {
    const char* name;
    const Path* path;
    bool arrows;
    std::vector<int> rightLane;  // rules pushed by the right-lane checker
    std::vector<int> wrongLane;  // by the wrong-lane checker
  } cases[] = {
      {"rightmost into lane 1", &fromRightmostInto1, false, {40}, {}},
      {"rightmost into the rightmost", &fromRightmostInto2, false, {}, {}},
      {"middle lane into lane 1", &fromMiddleInto1, false, {}, {16}},
      {"middle lane with a right arrow into lane 1", &fromMiddleInto1, true, {}, {}},
  };
  for (const Case& c : cases) {
    arrows(c.arrows ? rightFromMiddle : std::vector<ArrowEntry>{});
    osg::ref_ptr<TurnRightLineChecker> rightLane = new TurnRightLineChecker;
    const std::vector<Hit> hits = script(*rightLane, *c.path);
    std::vector<int> ids;
    for (const Hit& h : hits) ids.push_back(h.id);
    EXPECT_EQ(c.rightLane, ids) << c.name;
    if (!hits.empty()) {
      // On entering the new street proper.
      EXPECT_EQ(c.path->first([&](osg::Vec2f p) { return p.y() >= streetBegin; }), hits[0].frame) << c.name;
      EXPECT_EQ("Not right lane", hits[0].text);
    }
    osg::ref_ptr<WrongLineTurnChecker> wrongLane = new WrongLineTurnChecker;
    ids.clear();
    for (const Hit& h : script(*wrongLane, *c.path)) ids.push_back(h.id);
    EXPECT_EQ(c.wrongLane, ids) << c.name;
  }
}

TEST_F(JunctionRulesTest, ResetForgetsTheRememberedStreet) {
  crossing(2);
  osg::ref_ptr<WrongLineTurnChecker> checker = new WrongLineTurnChecker;
  // Remembers lane 1 of arm 1, then restarts already inside the junction
  // turning left: nothing to judge against.
  script(*checker, Path(osg::Vec2f(60, 6), 180).to(osg::Vec2f(20, 6)));
  checker->reset();
  EXPECT_TRUE(script(*checker, Path(osg::Vec2f(2, 2), 225).to(osg::Vec2f(-2, -2))).empty());
}

}  // namespace
}  // namespace rulestest
