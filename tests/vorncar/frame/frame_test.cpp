// One frame of the car world: which steps run, in which modes, and what
// the frame records and replays.
#include <gtest/gtest.h>

#include <osg/FrameStamp>
#include <osg/Group>
#include <osg/NodeVisitor>

#include <string>
#include <vector>

#include <cluster/ClusterSettings.h>
#include <cluster/VornCluster.h>
#include <vorncar/CheckBordersCallback.h>
#include <vorncar/CheckCollisionCallback.h>
#include <vorncar/RulesManager.h>
#include <vorncar/Swarm.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManagerUpdate.h>

#include <memory>

#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "input_fixture.h"
#include "lanes_fixture.h"

namespace {

// Counts the updates the frame passes to a car's driver. It reports no current segment, so nothing
// that asks it for one is given a street to work with.
class CountingDriver : public VornDriver {
 public:
  void update(const osg::FrameStamp*) override { ++updates; }
  const zelvutils::VornStreetSegment* getCurrentSegment() const override { return nullptr; }
  bool getCurrentOrder() const override { return true; }
  int getCurrentLane() const override { return 0; }
  int updates = 0;
};

// A rule checker that counts its resets.
class ResetCountingChecker : public RuleChecker {
 public:
  // Left empty so that the only thing this checker notes is a reset.
  void checkRule(RulesContext*, const VornCarEntity*, const zelvutils::VornStreetSegment*, bool, bool,
                 std::int32_t) override {}
  void reset() override { ++resets; }
  int resets = 0;

 protected:
  // Instances are reference counted, so they live in an osg::ref_ptr; with a protected destructor,
  // one on the stack or a plain delete elsewhere would not compile.
  ~ResetCountingChecker() override = default;
};

// A car whose record and replay leave a trace.
class TracingCar : public RecordingCar {
 public:
  // Neither override calls the base class, so this car adds nothing of its own to a recording;
  // only the two counters tell that the frame reached it.
  void record() override { ++records; }
  void replay(double) override { ++replays; }
  int records = 0;
  int replays = 0;
};

// Adds a second, traced car with a counting driver beside the user car of InputTest, and runs
// whole frames over both. A test has to pass a new number to run() for each frame it wants carried
// out, since a number already handled is skipped.
class FrameTest : public InputTest {
 protected:
  void SetUp() override {
    // Has to come first: it makes manager_, entity_ and car_, which the lines below use.
    InputTest::SetUp();
    update_ = new VornCarManagerUpdate;
    node_ = new osg::Group;
    other_ = new TracingCar;
    otherEntity_ = new VornCarEntity;
    otherEntity_->setPhysics(other_.get());
    otherEntity_->setState(other_->getCarState());
    otherEntity_->setShell(new VornCarShell(other_.get()));
    driver_ = new CountingDriver;
    otherEntity_->setDriver(driver_.get());
    manager_->addCar(otherEntity_.get());
    manager_->addCar(entity_.get());
    // With the electrics off a frame puts the headlights out, so the tests start from a powered
    // car.
    state()->setPowerEnabled(true);
  }

  // Runs the callback as the update traversal does for frame n.
  void run(unsigned n) {
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(n);
    // Frames lie 0.02 s apart: run(1) is at 0.02 s and run(2) at 0.04 s.
    stamp->setReferenceTime(0.02 * n);
    osg::NodeVisitor nv(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    nv.setFrameStamp(stamp.get());
    (*update_)(node_.get(), &nv);
  }

  osg::ref_ptr<VornCarManagerUpdate> update_;
  osg::ref_ptr<osg::Group> node_;
  osg::ref_ptr<TracingCar> other_;
  osg::ref_ptr<VornCarEntity> otherEntity_;
  osg::ref_ptr<CountingDriver> driver_;
};

// The second run(1) carries a number already handled, so the driver stays at one update; run(2)
// brings it to two. The swarm is initialised in the first frame and not again in the next.
TEST_F(FrameTest, AFrameNumberRunsOnceHoweverOftenTheGroupIsTraversed) {
  run(1);
  run(1);
  EXPECT_EQ(1, driver_->updates);
  run(2);
  EXPECT_EQ(2, driver_->updates);
  EXPECT_TRUE(update_->isInitialized());
  ASSERT_NE(nullptr, update_->getSwarm());
  EXPECT_EQ(1, update_->getSwarm()->getInitializeCount());
}

TEST_F(FrameTest, RulesAndSwarmRunInTheCityOnly) {
  struct Case {
    bool outside;
    int checks;
    int swarmUpdates;
  };
  for (const Case& c : {Case{false, 2, 2}, Case{true, 0, 0}}) {
    SCOPED_TRACE(c.outside ? "outside the city" : "city");
    // The last frame number is kept in the callback. A new one lets frames 1 and 2 run again for
    // the second case, with counts that start at zero.
    update_ = new VornCarManagerUpdate;
    global()->setOutsideCityMode(c.outside);
    run(1);
    run(2);
    // Two frames in the city count as 2 checks although the manager holds two cars: the count goes
    // by frame, not by car.
    EXPECT_EQ(c.checks, update_->getRulesManager()->getCheckCount());
    ASSERT_NE(nullptr, update_->getSwarm());  // made in every mode
    EXPECT_EQ(c.swarmUpdates, update_->getSwarm()->getUpdateCount());
  }
}

TEST_F(FrameTest, CollisionChecksGoToCollisionActiveCarsAndOutsideTheCityToTheUserCarOnly) {
  struct Case {
    bool outside;
    bool userCollision, userGround, otherCollision, otherGround;
  };
  for (const Case& c : {Case{false, true, true, true, true}, Case{true, true, false, false, false}}) {
    SCOPED_TRACE(c.outside ? "outside the city" : "city");
    // The cars outlive the cases. A callback left over from the city case would make the other car
    // look served outside the city too.
    car_->setCheckCollisionCallback(nullptr);
    car_->setCheckGroundCallback(nullptr);
    other_->setCheckCollisionCallback(nullptr);
    other_->setCheckGroundCallback(nullptr);
    // Both cars ask for collision checks, so the difference between the cases comes from the mode
    // alone.
    car_->setCollisionActive(true);
    other_->setCollisionActive(true);
    update_ = new VornCarManagerUpdate;
    global()->setOutsideCityMode(c.outside);
    run(1);
    EXPECT_EQ(c.userCollision, dynamic_cast<CheckCollisionCallback*>(car_->getCheckCollisionCallback()) != nullptr);
    // Outside the city the user car keeps its collision check but gets no ground callback.
    EXPECT_EQ(c.userGround, dynamic_cast<CheckBordersCallback*>(car_->getCheckGroundCallback()) != nullptr);
    EXPECT_EQ(c.otherCollision, other_->getCheckCollisionCallback() != nullptr);
    EXPECT_EQ(c.otherGround, other_->getCheckGroundCallback() != nullptr);
  }
}

// Both limits are strict: a speed of exactly 1.0 does not start the motion and 1.001 does; a
// throttle of 0.1 leaves the block on and 0.11 lifts it.
TEST_F(FrameTest, MotionStartsAboveOneUnitPerSecondAndTheReplayBlockLiftsAboveATenthOfThrottle) {
  state()->setSpeed(1.0);
  run(1);
  EXPECT_FALSE(global()->getMotionStarted());
  state()->setSpeed(1.001);
  run(2);
  EXPECT_TRUE(global()->getMotionStarted());

  global()->setReplayGlobalBlock(true);
  state()->setThrottle(0.1);
  run(3);
  EXPECT_TRUE(global()->isReplayGlobalBlock());
  state()->setThrottle(0.11);
  run(4);
  EXPECT_FALSE(global()->isReplayGlobalBlock());
}

TEST_F(FrameTest, HeadlightsGoOutInTheFrameTheElectricsAreOff) {
  state()->setHeadlight(VornCarState::HEADLIGHT_FULL);
  run(1);
  EXPECT_EQ(VornCarState::HEADLIGHT_FULL, state()->getHeadlight());
  state()->setPowerEnabled(false);
  run(2);
  EXPECT_EQ(VornCarState::HEADLIGHT_OFF, state()->getHeadlight());
}

TEST_F(FrameTest, TheUserCarsDistanceAddsUpAndEveryCarKnowsItsDistanceToTheUserCar) {
  other_->setPosition(osg::Vec3f(3, 4, 0));
  run(1);  // RecordingCar moves only when its model steps: nothing yet
  // The value is the square of the distance: 3 * 3 + 4 * 4 = 25, with the user car at the origin.
  EXPECT_DOUBLE_EQ(25.0, other_->getCarState()->getDistance2ToUserCar());
  car_->setPosition(osg::Vec3f(0, 0, 0));
  run(2);
  // The user car was set to the place where it already stood, so there is no way to add.
  EXPECT_DOUBLE_EQ(0.0, global()->getSumDistance());
}

TEST_F(FrameTest, CarsAreRecordedBetweenMarkersAndAMismatchedFrameReplaysNoCar) {
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  // Frame numbers go on rising through recording and both replays; a repeated one would be skipped
  // and leave no trace.
  run(1);
  r->startFrame(0.5);
  run(2);
  r->startFrame(1.0);
  r->stopManualRecord();
  EXPECT_EQ(2, other_->records);

  // Replayed with the same cars: every car reads its state back.
  r->startFrame(0.0);
  r->startManualReplay();
  r->startFrame(0.25);
  // A wrong number of cars is reported on stderr, so empty output means that the recording and the
  // manager agree.
  testing::internal::CaptureStderr();
  run(3);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, other_->replays);
  r->stopManualReplay();

  // Replayed with one car more: reported, and no car takes another's state.
  osg::ref_ptr<TracingCar> third = new TracingCar;
  osg::ref_ptr<VornCarEntity> thirdEntity = new VornCarEntity;
  thirdEntity->setPhysics(third.get());
  thirdEntity->setShell(new VornCarShell(third.get()));
  // The manager now holds three cars while the recording was made with two.
  manager_->addCar(thirdEntity.get());
  r->startFrame(0.0);
  r->startManualReplay();
  r->startFrame(0.25);
  testing::internal::CaptureStderr();
  run(4);
  EXPECT_EQ("ERROR: Wrong cars size\n", testing::internal::GetCapturedStderr());
  // Still the 1 from the first replay: on a mismatch even a car that was recorded is left alone.
  EXPECT_EQ(1, other_->replays);
  EXPECT_EQ(0, third->replays);
}

TEST_F(FrameTest, ThePanelGetsTheShownSpeedAndTheEngineSpeedWhileTheEngineRuns) {
  VornCluster* cluster = VornCluster::instance();
  run(1);
  EXPECT_EQ(0u, cluster->dataConverter.size());  // no panel, nothing written
  vorn::ClusterSettings s;
  s.panels = 1;
  ASSERT_TRUE(cluster->configure(s));
  state()->setSpeed(10.0);
  state()->setRpm(2500);
  struct Case {
    bool started;
    double rpm;
  };
  unsigned frame = 2;
  // The state keeps 2500 in both cases; with the engine stopped the panel is sent 0 instead.
  for (const Case& c : {Case{true, 2500.0}, Case{false, 0.0}}) {
    state()->setStarted(c.started);
    // Emptied before each frame, so the bytes read below come from that frame alone.
    cluster->dataConverter.reset();
    run(frame++);
    DataConverter in;
    in.load(cluster->dataConverter.bytes());
    // Speed is written first and engine speed second, so they must be read in that order. 10 m/s
    // is 36 km/h, which is then multiplied by the display factor.
    EXPECT_DOUBLE_EQ(10.0 * 3.6 * Units::_speedFactor, in.read8());
    EXPECT_DOUBLE_EQ(c.rpm, in.read8());
    EXPECT_EQ(0u, in.remaining());
  }
  // The cluster comes from instance() and not from the fixture, so the panel would otherwise stay
  // configured for the tests that follow.
  cluster->configure(vorn::ClusterSettings());
}

TEST_F(FrameTest, TheUserCarsStreetPositionIsWrittenOnTheNetworkAndKeptOffIt) {
  // Two straight segments of 50 along x, one lane each way.
  std::unique_ptr<Kvo1MakeClass> model;
  ASSERT_TRUE(lanegraph::loadStreets(scenegen::straightRoad(2), dir_.path(), model));
  const zelvutils::VornStreetSegment* second = zelvutils::VornStreetManager::instance()->getSegmentById(2);
  ASSERT_NE(nullptr, second);

  // RecordingCar heads along +x; this point lies on the right-hand lane.
  const osg::Vec2f along = second->getBeginPoint(true) + second->getDir(true) * 10.0f;
  // The normal points to the left of the direction, so half a lane width against it is the middle
  // of the right-hand lane. That is why the deviation below is negative.
  const osg::Vec2f right = along - second->getNorm(true) * static_cast<float>(second->getLaneWidth() * 0.5);
  car_->setPosition(osg::Vec3f(right.x(), right.y(), 0));
  run(1);
  const StreetPosition& p = global()->getUserCarStreetPosition();
  ASSERT_EQ(second, p.segment);
  // Distance counts from the start of the segment the car is on: 10 here, not 60 from the start of
  // the first one.
  EXPECT_NEAR(10.0, p.distance, 1e-3);
  EXPECT_NEAR(-second->getLaneWidth() * 0.5, p.deviation, 1e-3);
  EXPECT_TRUE(p.headingAlong);
  EXPECT_TRUE(p.order);
  EXPECT_NEAR(1.0, p.heading, 1e-6);
  EXPECT_EQ(right, p.planePosition);

  car_->setPosition(osg::Vec3f(right.x(), right.y() + 500, 0));
  run(2);
  EXPECT_EQ(second, global()->getUserCarStreetPosition().segment);  // kept off the network
  EXPECT_NEAR(10.0, global()->getUserCarStreetPosition().distance, 1e-3);
}

TEST_F(FrameTest, ReInitReseedsTheSwarmAndClearsTheRules) {
  osg::ref_ptr<ResetCountingChecker> checker = new ResetCountingChecker;
  // The rules manager exists before the first frame, so checkers can be added at once. The single
  // reset expected below also shows that the first frame resets no rules.
  update_->getRulesManager()->addChecker(checker.get());
  run(1);
  update_->reInit();
  EXPECT_EQ(2, update_->getSwarm()->getInitializeCount());
  EXPECT_EQ(1, checker->resets);
}

}  // namespace
