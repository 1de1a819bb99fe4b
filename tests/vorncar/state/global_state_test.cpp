/*
 * Checks the run state of the car simulation: its starting values, penalties, blocks, reset,
 * copying, the settings read from files, and the exam timer and route texts it puts on the
 * display. The tests drive a GlobalCarSimState through its setters and read results back from its
 * getters, from the display items found by name, or from the street manager's traffic light
 * settings. Timer tests replace the clock with a local variable, and route tests build a small
 * junction by hand, so expected texts follow from fixed numbers. Settings files have to be written
 * before the state reads them.
 */
#include <roadnet/TrafficLight.h>
#include <hud/VornHUD.h>
#include <kvo/world.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorncar/GlobalCarSimState.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Each test gets a World and so a run state of its own, in a working
// folder of its own with the monitor file the pedestrian settings check.
class GlobalStateTest : public ::testing::Test {
 protected:
  // The folder is entered first, so the monitor file lands in it. If entering fails, ASSERT_TRUE
  // leaves SetUp before anything is written elsewhere.
  void SetUp() override {
    ASSERT_TRUE(dir_.enter());
    kvotest::writeText("__monitor.txt", "1\n0\n0\n");
  }
  void TearDown() override { dir_.leave(); }

  // Both members exist before SetUp runs, so the world is made before the folder is entered. It is
  // destroyed after TearDown has left the folder.
  kvotest::WorkFolder dir_;
  kvo::World world_;
};

// The shown text of a display item, "" when there is none.
std::string shown(const VornHUD* hud, const std::string& name) {
  // A missing item and an item with an empty text both give "", so callers that care about the
  // difference have to ask hasText or getText.
  const osgText::Text* t = hud->getText(name);
  return t ? t->getText().createUTF8EncodedString() : std::string();
}

// Writes the record as 20 raw bytes in the machine's own byte order, with the level as the fourth
// integer. The length is passed explicitly because the record contains zero bytes, which would end
// a plain C string early.
void writeKwb09(int pedestrianLevel) {
  const std::int32_t record[5] = {0, 3, 3, pedestrianLevel, 31248};
  kvotest::writeText("kwb09.out", std::string(reinterpret_cast<const char*>(record), sizeof record));
}

}  // namespace

TEST_F(GlobalStateTest, InitialValues) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  EXPECT_EQ(nullptr, g->getHUD());
  // -1 means no penalty has been given yet, which is distinct from a penalty of 0.
  EXPECT_EQ(-1, g->getPenalty());
  EXPECT_EQ(0, g->getCrashType());
  EXPECT_EQ(osg::Vec3f(), g->getCrashPos());
  EXPECT_FALSE(g->isOutsideCityMode());
  EXPECT_EQ(0, g->getKnockedBipeds());
  EXPECT_FALSE(g->getBorderCollision());
  EXPECT_EQ(0, g->getBorderCollisionWheelNum());
  EXPECT_TRUE(g->getCheckMaxPenalty());  // the exam mode setting
  EXPECT_FALSE(g->getObstacleCollision());
  EXPECT_EQ(0.0, g->getSumDistance());
  EXPECT_FALSE(g->getShowPerakTimer());
  EXPECT_FALSE(g->isPerakTimerRunning());
  EXPECT_EQ(0.0, g->getPerakTimerStart());
  EXPECT_EQ(0.0, g->getPerakTimerStop());
  EXPECT_FALSE(g->getMotionStarted());
  EXPECT_FALSE(g->getRouteMode());
  EXPECT_EQ(-1, g->getRouteNum());
  EXPECT_FALSE(g->getShowRouteText());
  EXPECT_FALSE(g->getHighlightRouteText());
  EXPECT_EQ(-1, g->getHighlightedRouteLine());
  EXPECT_TRUE(g->getShowRouteTextNow());
  EXPECT_TRUE(g->getRouteSegments().empty());
  EXPECT_TRUE(g->getRouteSegmentSet().empty());
  EXPECT_FALSE(g->getRouteFinished());
  EXPECT_TRUE(g->isCameraOutside());
  EXPECT_FALSE(g->isNavigatorEnabled());
  EXPECT_FALSE(g->isDriveModeEnabled());
  EXPECT_FALSE(g->isGlobalBlock());
  EXPECT_FALSE(g->isControlDebugMode());
  EXPECT_FALSE(g->isPauseTraffic());

  const CarSettings& c = g->getSettings();
  // The flags are joined into one expectation, so a failure tells that one of them is off but not
  // which.
  EXPECT_TRUE(c.safetyBelt && c.checkSpeed && c.checkLights && c.showAutoTransmissionIndicator &&
              c.hasBipedTrafficLightStep && c.examMode);
  EXPECT_FALSE(c.checkNotNeededStop || c.trenerPhysics || c.showGearNumIndicator || c.forceFeedback || c.pffSound);
  EXPECT_EQ(3.0, c.yellowLightDuration);
  EXPECT_EQ(1.0, c.bipedOnRoadProbability);
  EXPECT_EQ(5, c.numOfGears);

  const StreetPosition& p = g->getUserCarStreetPosition();
  EXPECT_EQ(nullptr, p.segment);
  EXPECT_FALSE(p.order || p.headingAlong);
  EXPECT_EQ(0.0, p.distance + p.deviation + p.heading);
  EXPECT_EQ(0, p.lane);
  EXPECT_EQ(0, p.cleared);
  EXPECT_EQ(osg::Vec3f(), p.position);
  EXPECT_EQ(osg::Vec2f(), p.planePosition);
  EXPECT_EQ(osg::Quat(0, 0, 0, 1), p.rotation);
}

// The first addition replaces the -1 marker instead of adding to it: 2 gives 2, not 1, and 3 more
// gives 5. From a penalty set to 0 the sum is ordinary, so 4 gives 4.
TEST_F(GlobalStateTest, AddPenaltyStartsFromNoneYet) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  g->addPenalty(2);
  EXPECT_EQ(2, g->getPenalty());
  g->addPenalty(3);
  EXPECT_EQ(5, g->getPenalty());
  g->setPenalty(0);
  g->addPenalty(4);
  EXPECT_EQ(4, g->getPenalty());
}

TEST_F(GlobalStateTest, EitherBlockIsAGlobalBlock) {
  // Each row holds the incident block, the replay block and the expected global block, covering
  // the four combinations.
  const bool rows[4][3] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  for (const auto& r : rows) {
    g->setIncidentGlobalBlock(r[0]);
    g->setReplayGlobalBlock(r[1]);
    EXPECT_EQ(r[2], g->isGlobalBlock()) << r[0] << r[1];
  }
}

TEST_F(GlobalStateTest, ResetClearsTheRunAndKeepsTheSwitches) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  // The exam mode is switched off before the reset because getCheckMaxPenalty starts as true. It
  // can only come out false below if reset takes it from the current setting and leaves that
  // setting alone.
  g->getSettings().examMode = false;
  g->addPenalty(7);
  g->setCrashIncident(3, osg::Vec3f(1, 2, 3));
  g->addKnockedBiped();
  g->setBorderCollision(true);
  g->setBorderCollisionWheelNum(2);
  g->setObstacleCollision(true);
  g->setSumDistance(55.0);
  g->setShowPerakTimer(true);
  g->setMotionStarted(true);
  g->setRouteNum(4);
  g->setRouteMode(true);
  g->setIncidentGlobalBlock(true);
  g->setReplayGlobalBlock(true);
  g->setControlDebugMode(true);
  g->setPauseTraffic(true);
  g->setNavigatorEnabled(true);
  g->setOutsideCityMode(true);
  // A reference into the state, so the checks after reset see what reset did to the position
  // without fetching it again.
  StreetPosition& p = g->getUserCarStreetPosition();
  // Just a pointer that is not null: no segment exists at this address, and the test only compares
  // the member with null after the reset.
  p.segment = reinterpret_cast<const zelvutils::VornStreetSegment*>(&p);
  p.cleared = 9;
  p.lane = 2;

  g->reset();
  EXPECT_EQ(-1, g->getPenalty());
  EXPECT_EQ(0, g->getCrashType());
  EXPECT_EQ(0, g->getKnockedBipeds());
  EXPECT_FALSE(g->getBorderCollision());
  EXPECT_EQ(0, g->getBorderCollisionWheelNum());
  EXPECT_FALSE(g->getObstacleCollision());
  EXPECT_FALSE(g->getCheckMaxPenalty());  // follows the exam mode setting
  EXPECT_EQ(0.0, g->getSumDistance());
  EXPECT_FALSE(g->getShowPerakTimer());
  EXPECT_FALSE(g->getMotionStarted());
  EXPECT_EQ(-1, g->getRouteNum());
  EXPECT_FALSE(g->getRouteFinished());
  EXPECT_TRUE(g->getShowRouteTextNow());
  EXPECT_FALSE(g->isGlobalBlock());
  EXPECT_FALSE(g->isControlDebugMode());
  EXPECT_FALSE(g->isPauseTraffic());
  EXPECT_EQ(nullptr, p.segment);
  EXPECT_EQ(0, p.cleared);
  // Not part of the run's reset.
  EXPECT_EQ(2, p.lane);
  // Route mode survives although the route number goes back to -1, so the two can disagree after a
  // reset.
  EXPECT_TRUE(g->getRouteMode());
  EXPECT_TRUE(g->isNavigatorEnabled());
  EXPECT_TRUE(g->isOutsideCityMode());
  // The crash type is cleared but the position is kept, so a position other than zero does not by
  // itself mean there was a crash.
  EXPECT_EQ(osg::Vec3f(1, 2, 3), g->getCrashPos());
}

TEST_F(GlobalStateTest, InstanceIsMadeOnceAndCanBeReplaced) {
  GlobalCarSimState* a = GlobalCarSimState::instance();
  EXPECT_EQ(a, GlobalCarSimState::instance());
  EXPECT_EQ(-1, a->getPenalty());
  a->addPenalty(1);
  // Setting null makes the next instance() call build a new state. The penalty of 1 added above is
  // gone, and -1 shows the state is fresh.
  GlobalCarSimState::setInstanceForTest(nullptr);
  EXPECT_EQ(-1, GlobalCarSimState::instance()->getPenalty());
  osg::ref_ptr<GlobalCarSimState> mine = new GlobalCarSimState;
  GlobalCarSimState::setInstanceForTest(mine.get());
  EXPECT_EQ(mine.get(), GlobalCarSimState::instance());
}

TEST_F(GlobalStateTest, CopyTakesEveryMemberAndSharesTheDisplay) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  g->setHUD(hud.get());
  g->addPenalty(3);
  g->getSettings().numOfGears = 4;
  g->getUserCarStreetPosition().lane = 1;
  g->setPauseTraffic(true);
  osg::ref_ptr<GlobalCarSimState> copy = new GlobalCarSimState(*g);
  EXPECT_EQ(hud.get(), copy->getHUD());
  EXPECT_EQ(3, copy->getPenalty());
  EXPECT_EQ(4, copy->getSettings().numOfGears);
  EXPECT_EQ(1, copy->getUserCarStreetPosition().lane);
  EXPECT_TRUE(copy->isPauseTraffic());
  // The three references are the local pointer, the original state and the copy. A copied display
  // would leave the count at 2.
  EXPECT_EQ(3, hud->referenceCount());
}

TEST_F(GlobalStateTest, SettingsFromTheFiles) {
  // One row of input files and the check on the state read from them. The check is a function
  // because some rows look at the state and others at the street manager's traffic light settings.
  struct Case {
    const char* name;
    const char* carsettings;  // null: no file
    const char* korobka;
    int pedestrianLevel;  // 0: no kwb09.out
    std::function<void(const GlobalCarSimState&)> check;
  };
  // The gear rows show the count held between 4 and 5: 7 becomes 5 and 3 becomes 4. A number in
  // the gearbox file wins over the settings file and is limited the same way, so " 9 1" gives 5
  // even with NumOfGears at 4. A gearbox file without a number leaves the 4 in place.
  const Case cases[] = {
      {"no files keep the defaults", nullptr, nullptr, 3,
       [](const GlobalCarSimState& g) {
         EXPECT_TRUE(g.getSettings().safetyBelt);
         EXPECT_EQ(5, g.getSettings().numOfGears);
         EXPECT_TRUE(g.getCheckMaxPenalty());
       }},
      {"0 and -1 are off", "SafetyBelt\n0\nCheckSpeed\n-1\nCheckNotNeededStop\n1\nPffSound\n2\n", nullptr, 3,
       [](const GlobalCarSimState& g) {
         EXPECT_FALSE(g.getSettings().safetyBelt);
         EXPECT_FALSE(g.getSettings().checkSpeed);
         EXPECT_TRUE(g.getSettings().checkNotNeededStop);
         EXPECT_TRUE(g.getSettings().pffSound);
         EXPECT_TRUE(g.getSettings().checkLights);
       }},
      {"the first key of the order decides", "# CheckSpeed, SafetyBelt\n0\n", nullptr, 3,
       [](const GlobalCarSimState& g) {
         // The line names both keys with CheckSpeed first, yet the 0 goes to SafetyBelt alone. The
         // order of the reader's keys decides, not their order in the text, and one line sets a
         // single key.
         EXPECT_FALSE(g.getSettings().safetyBelt);
         EXPECT_TRUE(g.getSettings().checkSpeed);
       }},
      {"decimal values", "YellowLightDuration\n4.5\nBipedOnRoadProbability\n0.25\n", nullptr, 3,
       [](const GlobalCarSimState& g) {
         EXPECT_EQ(4.5, g.getSettings().yellowLightDuration);
         EXPECT_EQ(0.25, g.getSettings().bipedOnRoadProbability);
         // Reading the settings also passes the yellow duration on to the street manager, so both
         // places have to show 4.5.
         EXPECT_EQ(4.5, zelvutils::VornStreetManager::instance()->getTrafficLightSettings().getYellowDuration());
       }},
      {"7 gears give 5", "NumOfGears\n7\n", nullptr, 3,
       [](const GlobalCarSimState& g) { EXPECT_EQ(5, g.getSettings().numOfGears); }},
      {"3 gears give 4", "NumOfGears\n3\n", nullptr, 3,
       [](const GlobalCarSimState& g) { EXPECT_EQ(4, g.getSettings().numOfGears); }},
      {"the gearbox file overrides", "NumOfGears\n5\n", "4\n", 3,
       [](const GlobalCarSimState& g) { EXPECT_EQ(4, g.getSettings().numOfGears); }},
      {"the gearbox file is limited", "NumOfGears\n4\n", " 9 1\n", 3,
       [](const GlobalCarSimState& g) { EXPECT_EQ(5, g.getSettings().numOfGears); }},
      {"a gearbox file without a number", "NumOfGears\n4\n", "x\n", 3,
       [](const GlobalCarSimState& g) { EXPECT_EQ(4, g.getSettings().numOfGears); }},
      {"exam mode off", "ExamMode\n0\n", nullptr, 3,
       [](const GlobalCarSimState& g) { EXPECT_FALSE(g.getCheckMaxPenalty()); }},
      {"pedestrians on: the lights step for them", "HasBipedTrafficLightStep\n1\n", nullptr, 3,
       [](const GlobalCarSimState&) {
         // The step needs both the key and a suitable pedestrian level. With the key at 1 in both
         // rows, level 3 gives the step and level 1 takes it away.
         EXPECT_TRUE(zelvutils::VornStreetManager::instance()->getTrafficLightSettings().hasStepForBipeds());
       }},
      {"pedestrians off: no step", "HasBipedTrafficLightStep\n1\n", nullptr, 1,
       [](const GlobalCarSimState&) {
         EXPECT_FALSE(zelvutils::VornStreetManager::instance()->getTrafficLightSettings().hasStepForBipeds());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by the previous row would otherwise be read by this one. The results are ignored
    // because a file may well not exist.
    std::remove("carsettings.txt");
    std::remove("__korobka.txt");
    std::remove("kwb09.out");
    if (c.carsettings) kvotest::writeText("carsettings.txt", c.carsettings);
    if (c.korobka) kvotest::writeText("__korobka.txt", c.korobka);
    if (c.pedestrianLevel) writeKwb09(c.pedestrianLevel);
    osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
    g->readSettings();
    c.check(*g);
  }
  // The state instance() makes reads them when it is made.
  kvotest::writeText("carsettings.txt", "CheckLights\n0\n");
  // The old instance has to be dropped after the file is written, since instance() reads the
  // settings only when it builds a new state.
  GlobalCarSimState::setInstanceForTest(nullptr);
  EXPECT_FALSE(GlobalCarSimState::instance()->getSettings().checkLights);
}

TEST_F(GlobalStateTest, ExamTimerText) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  g->setHUD(hud.get());
  double t = 100.0;
  // The clock captures t by reference, so assigning to t moves the time the state sees, without
  // any waiting.
  g->setClock([&t] { return t; });
  g->setShowPerakTimer(true);
  g->startPerakTimer();
  struct Step {
    double at;
    const char* text;
  };
  // "0" is never shown: the text keeps what it had.
  const Step steps[] = {{100.3, ""}, {101.2, "1"}, {101.4, "1"}, {102.6, "3"}};
  // The timer starts at 100.0 and the text is the elapsed time rounded to whole seconds. 100.3
  // gives 0 and leaves the text empty, 101.2 and 101.4 give 1, and 102.6 gives 2.6, shown as 3.
  for (const Step& s : steps) {
    t = s.at;
    g->updatePerakTimer();
    EXPECT_EQ(s.text, shown(hud.get(), "perakTimer")) << s.at;
  }
  const osgText::Text* text = hud->getText("perakTimer");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(osg::Vec3(950, 100, 0), text->getPosition());
  EXPECT_EQ(osg::Vec4(0, 1, 1, 1), text->getColor());
  EXPECT_EQ(32.f, text->getCharacterHeight());
  t = 103.0;
  // Stopping at 103.0 fixes the time at 3 s. At 107.9 only 4.9 s have passed since then and "3"
  // still stands; at 108.0 the full 5 s are over and the text goes.
  g->stopPerakTimer();
  t = 107.9;  // the final time stays 5 s
  g->updatePerakTimer();
  EXPECT_EQ("3", shown(hud.get(), "perakTimer"));
  t = 108.0;
  g->updatePerakTimer();
  EXPECT_EQ("", shown(hud.get(), "perakTimer"));
  // A restart counts from the present time, 108.0, so 110.0 shows 2 and nothing of the first run
  // is added.
  g->startPerakTimer();
  t = 110.0;
  g->updatePerakTimer();
  EXPECT_EQ("2", shown(hud.get(), "perakTimer"));
  g->setShowPerakTimer(false);
  g->updatePerakTimer();
  EXPECT_EQ("", shown(hud.get(), "perakTimer"));
}

namespace {

// A junction at the origin with arms to the west (Alpha, arriving), north
// (Beta), east (Charlie) and south (Delta), and a street Gamma elsewhere.
struct NamedJunction {
  // Only alpha ends at the corner; the other three arms begin there. alpha2 touches alpha's far
  // end by its coordinates but has no corner object, and gamma has none either. The corner
  // pointers and the segment list are filled in before initTurns is called.
  NamedJunction() : corner(0, osg::Vec2f(0, 0)) {
    alpha = segment(1, "Alpha", -100, 0, 0, 0);
    beta = segment(2, "Beta", 0, 0, 0, 100);
    charlie = segment(3, "Charlie", 0, 0, 100, 0);
    delta = segment(4, "Delta", 0, 0, 0, -100);
    gamma = segment(5, "Gamma", 500, 500, 600, 500);
    alpha2 = segment(6, "Alpha", -200, 0, -100, 0);
    alpha->info().endCorner = &corner;
    for (zelvutils::VornStreetSegment* s : {beta, charlie, delta}) s->info().beginCorner = &corner;
    corner.setSegments({alpha, beta, charlie, delta});
    corner.initTurns();
  }
  // The vector owns the segments through unique pointers, so the raw pointers returned stay valid
  // when it grows. The name goes into the info before the segment is built from it.
  zelvutils::VornStreetSegment* segment(int id, const char* name, float x1, float y1, float x2, float y2) {
    zelvutils::SegmentInfo info(id, 2, 0, 0.0, 0, x1, y1, x2, y2, 3.5, false, false, false, false, false);
    info.name = name;
    all.emplace_back(new zelvutils::VornStreetSegment(info));
    return all.back().get();
  }
  zelvutils::VornStreetCorner corner;
  std::vector<std::unique_ptr<zelvutils::VornStreetSegment>> all;
  zelvutils::VornStreetSegment *alpha, *beta, *charlie, *delta, *gamma, *alpha2;
};

// A state with the conditions for route text met: a display, a route number, the text switched on
// and the camera inside the car. Tests then change one of these to see the text vanish.
struct RouteView {
  RouteView() : g(new GlobalCarSimState), hud(new VornHUD) {
    g->setHUD(hud.get());
    g->setRouteNum(2);
    g->setShowRouteText(true);
    g->setCameraOutside(false);
  }
  // The second argument needs one flag for each segment; here they are all true.
  void route(const GlobalCarSimState::RouteSegments& segs) {
    g->setRoute(segs, std::vector<bool>(segs.size(), true));
  }
  // Collects the texts of routeText0 to routeText9 in order and skips empty or missing ones, so an
  // index in the result is not necessarily the item's number.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int k = 0; k < 10; ++k)
      if (!shown(hud.get(), "routeText" + std::to_string(k)).empty())
        out.push_back(shown(hud.get(), "routeText" + std::to_string(k)));
    return out;
  }
  // The item has to exist, as its pointer is used without a test.
  osg::Vec4 colour(int k) const { return hud->getText("routeText" + std::to_string(k))->getColor(); }
  osg::ref_ptr<GlobalCarSimState> g;
  osg::ref_ptr<VornHUD> hud;
};

const osg::Vec4 kRoute(1.f, 0.5176471f, 0.28235295f, 1.f);
const osg::Vec4 kHighlight(1.f, 0.f, 1.f, 1.f);

}  // namespace

TEST_F(GlobalStateTest, RouteLinesAndTurnMarks) {
  NamedJunction j;
  struct Case {
    const char* name;
    GlobalCarSimState::RouteSegments route;
    std::vector<std::string> lines;
  };
  // A line appears where the street name changes. Going from alpha2 to alpha keeps the name and
  // gives none; alpha runs east, so beta to the north is a left turn and delta to the south a
  // right one. A mark also needs a corner shared by the two segments: beta and gamma have none, so
  // their line is plain.
  const Case cases[] = {
      {"left turn", {j.alpha2, j.alpha, j.beta, j.gamma}, {"Alpha - Beta (<-)", "Beta - Gamma"}},
      {"right turn", {j.alpha, j.delta}, {"Alpha - Delta (->)"}},
      {"straight on", {j.alpha, j.charlie}, {"Alpha - Charlie"}},
      {"one street name", {j.alpha2, j.alpha}, {}},
      {"a corner that does not join the two", {j.alpha2, j.beta}, {"Alpha - Beta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteView v;
    v.route(c.route);
    EXPECT_EQ(c.lines, v.lines());
    // Without lines there is no routeText0, and the checks below would use a null pointer.
    if (c.lines.empty()) continue;
    EXPECT_GT(v.g->getRouteTextWidth(), 20);
    EXPECT_FALSE(v.hud->hasText("RouteTextTemp"));
    const osgText::Text* first = v.hud->getText("routeText0");
    // The left edge is 1024 minus the text width, which lines the block up with the right edge at
    // 1024.
    EXPECT_EQ(osg::Vec3(1024.f - v.g->getRouteTextWidth(), 750.f, 0.f), first->getPosition());
    EXPECT_EQ(kRoute, first->getColor());
    EXPECT_EQ(16.f, first->getCharacterHeight());
  }
  RouteView v;
  v.route({j.alpha2, j.alpha, j.beta, j.gamma});
  // Lines go downwards in steps of 20, so the second one is at 750 - 20 = 730.
  EXPECT_EQ(730.f, v.hud->getText("routeText1")->getPosition().y());
  // Nothing is drawn from outside the car, without a route or once the
  // route is finished.
  RouteView outside;
  outside.g->setCameraOutside(true);
  outside.route({j.alpha, j.beta});
  EXPECT_TRUE(outside.lines().empty());
  RouteView none;
  // With the route number at -1 the state ends up with no segments after initRoute, although two
  // were handed to it.
  none.g->setRouteNum(-1);
  none.route({j.alpha, j.beta});
  none.g->initRoute();
  EXPECT_TRUE(none.g->getRouteSegments().empty());
}

TEST_F(GlobalStateTest, RouteHighlightFollowsTheCar) {
  NamedJunction j;
  RouteView v;
  v.route({j.alpha2, j.alpha, j.beta, j.gamma});
  // A reference, so assigning the segment below moves the car within the state itself.
  StreetPosition& pos = v.g->getUserCarStreetPosition();
  pos.segment = j.alpha;
  v.g->updateRouteText();
  EXPECT_EQ(kRoute, v.colour(0));  // highlighting is off
  v.g->setHighlightRouteText(true);
  v.g->updateRouteText();
  EXPECT_EQ(kHighlight, v.colour(0));
  EXPECT_EQ(kRoute, v.colour(1));
  pos.segment = j.beta;
  v.g->updateRouteText();
  EXPECT_EQ(kRoute, v.colour(0));
  EXPECT_EQ(kHighlight, v.colour(1));
  EXPECT_EQ(1, v.g->getHighlightedRouteLine());
}

TEST_F(GlobalStateTest, RouteTextHidesAndComesBack) {
  NamedJunction j;
  RouteView v;
  v.route({j.alpha2, j.alpha, j.beta, j.gamma});
  // The route number item is added by hand, to show that hiding the route text removes it along
  // with the lines.
  v.hud->addText("routeNum", 10, 10, "2", kRoute, 16);
  v.g->setShowRouteTextNow(false);
  EXPECT_TRUE(v.lines().empty());
  EXPECT_FALSE(v.hud->hasText("routeNum"));
  v.g->setShowRouteTextNow(true);
  EXPECT_EQ(2u, v.lines().size());
  // Finishing the route clears the lines at once, before any call to updateRouteText.
  v.g->setRouteFinished(true);
  EXPECT_TRUE(v.lines().empty());
  v.g->updateRouteText();  // a finished route stays hidden
  EXPECT_TRUE(v.lines().empty());
  // A route of one segment has no lines to clear.
  RouteView one;
  one.route({j.alpha});
  one.hud->addText("routeText0", 0, 0, "other", kRoute, 16);
  one.g->hideRouteText();
  // The foreign item survives under a route line's name, so hiding goes by the number of lines the
  // route has and not by which items exist.
  EXPECT_EQ("other", shown(one.hud.get(), "routeText0"));
}
