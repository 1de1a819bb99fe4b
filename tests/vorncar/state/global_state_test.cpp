#include <VornHUD.h>
#include <gtest/gtest.h>
#include <vorncar/GlobalCarSimState.h>

namespace {

// Each test gets a process state of its own.
class GlobalStateTest : public ::testing::Test {
 protected:
  void TearDown() override { GlobalCarSimState::setInstanceForTest(nullptr); }
};

}  // namespace

TEST_F(GlobalStateTest, InitialValues) {
  osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState;
  EXPECT_EQ(nullptr, g->getHUD());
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
  StreetPosition& p = g->getUserCarStreetPosition();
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
  EXPECT_TRUE(g->getRouteMode());
  EXPECT_TRUE(g->isNavigatorEnabled());
  EXPECT_TRUE(g->isOutsideCityMode());
  EXPECT_EQ(osg::Vec3f(1, 2, 3), g->getCrashPos());
}

TEST_F(GlobalStateTest, InstanceIsMadeOnceAndCanBeReplaced) {
  GlobalCarSimState* a = GlobalCarSimState::instance();
  EXPECT_EQ(a, GlobalCarSimState::instance());
  EXPECT_EQ(-1, a->getPenalty());
  a->addPenalty(1);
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
  EXPECT_EQ(3, hud->referenceCount());
}
