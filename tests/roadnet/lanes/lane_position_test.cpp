// Positions on the lane graph: progress, forks, heading and lane changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "scene_network.h"
#include "test_util.h"

using namespace zelvutils;

namespace {

// Passes null as the first argument, so these tests need no street network. The tests keep the
// returned reference in a local for as long as a position walks on the element.
osg::ref_ptr<LineRoadElement> line(osg::Vec3f a, osg::Vec3f b) {
  return new LineRoadElement(nullptr, true, 0.0, 0, false, TurnStraight, a, b);
}

// Sets the connection on both elements. Calling it twice with the same a makes a fork.
void link(LineRoadElement* a, LineRoadElement* b) {
  a->addNextConnection(b);
  b->addPrevConnection(a);
}

}  // namespace

TEST(LanePosition, StartsEmpty) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(7, 4.5, 1.8);
  EXPECT_EQ(p->getID(), 7);
  EXPECT_DOUBLE_EQ(p->getLength(), 4.5);
  EXPECT_DOUBLE_EQ(p->getEffectiveLength(), 4.5);
  p->setEffectiveLength(6);
  EXPECT_DOUBLE_EQ(p->getEffectiveLength(), 6);
  EXPECT_EQ(p->getRoadElement(), nullptr);
  EXPECT_TRUE(p->needNextElement());
  EXPECT_FALSE(p->isLaneChanging());
  EXPECT_DOUBLE_EQ(p->getSegmentT(), 0.0);
  EXPECT_FALSE(p->progress(5, 1));
}

TEST(LanePosition, ProgressEntersTheNextElement) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(10, 0, 0));
  auto b = line(osg::Vec3f(10, 0, 0), osg::Vec3f(30, 0, 0));
  link(a.get(), b.get());
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  EXPECT_TRUE(p->setRoadElement(a.get(), 9));
  // b is the sole successor of a, so setRoadElement() picks it without a call to setNextElement().
  EXPECT_EQ(p->getNextElement(), b.get());
  EXPECT_FALSE(p->needNextElement());
  // Speed 5 for time 1 takes t from 9 to 14; a is 10 long, so 4 is left over on b. The result is
  // true because an element was entered.
  EXPECT_TRUE(p->progress(5, 1));
  EXPECT_EQ(p->getRoadElement(), b.get());
  EXPECT_EQ(p->getPrevElement(), a.get());
  EXPECT_DOUBLE_EQ(p->getT(), 4.0);
  EXPECT_DOUBLE_EQ(p->getSpeed(), 5.0);
  EXPECT_EQ(p->getPosition(0), osg::Vec3f(14, 0, 0));
  // Within one element: no element entered.
  EXPECT_FALSE(p->progress(2, 0.5));
  EXPECT_DOUBLE_EQ(p->getT(), 5.0);
  // Setting the same element again is no change.
  EXPECT_FALSE(p->setRoadElement(b.get(), 1));
  EXPECT_EQ(p->getPrevElement(), a.get());
}

TEST(LanePosition, ProgressCrossesSeveralElementsInOneStep) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(10, 0, 0));
  auto b = line(osg::Vec3f(10, 0, 0), osg::Vec3f(12, 0, 0));
  auto c = line(osg::Vec3f(12, 0, 0), osg::Vec3f(40, 0, 0));
  link(a.get(), b.get());
  link(b.get(), c.get());
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(a.get(), 5);
  // 5 + 10 gives 15, and taking off a's 10 and b's 2 leaves 3 on c. The previous element is then
  // a, where the step began, and not b, which was merely passed through.
  EXPECT_TRUE(p->progress(10, 1));
  EXPECT_EQ(p->getRoadElement(), c.get());
  EXPECT_EQ(p->getPrevElement(), a.get());
  EXPECT_DOUBLE_EQ(p->getT(), 3.0);
  EXPECT_EQ(p->getNextElement(), nullptr);
}

TEST(LanePosition, StopsAtAForkUntilTheNextElementIsChosen) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(10, 0, 0));
  auto left = line(osg::Vec3f(10, 0, 0), osg::Vec3f(10, 20, 0));
  auto right = line(osg::Vec3f(10, 0, 0), osg::Vec3f(10, -20, 0));
  auto stray = line(osg::Vec3f(50, 0, 0), osg::Vec3f(60, 0, 0));
  link(a.get(), left.get());
  link(a.get(), right.get());
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(a.get(), 8);
  EXPECT_TRUE(p->needNextElement());
  // Runs on past the end of the element...
  EXPECT_FALSE(p->progress(5, 1));
  // 8 + 5 gives 13, which is 3 past a's end. With two successors and none chosen, t keeps the
  // excess.
  EXPECT_DOUBLE_EQ(p->getT(), 13.0);
  EXPECT_EQ(p->getRoadElement(), a.get());
  // ...and then stands.
  EXPECT_FALSE(p->progress(5, 1));
  EXPECT_DOUBLE_EQ(p->getT(), 13.0);

  testing::internal::CaptureStderr();
  p->setNextElement(stray.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "RoadElementPosition::setNextElement: wrong nextElement\n");
  EXPECT_TRUE(p->needNextElement());

  p->setNextElement(right.get());
  EXPECT_EQ(p->getNextElement(), right.get());
  testing::internal::CaptureStderr();
  p->setNextElement(stray.get());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(p->getNextElement(), right.get());  // the old choice stays

  // The 3 units run past the end are not lost: 13 + 1 gives 14, and less a's 10 that is 4 on
  // right, which runs towards minus y.
  EXPECT_TRUE(p->progress(1, 1));
  EXPECT_EQ(p->getRoadElement(), right.get());
  EXPECT_DOUBLE_EQ(p->getT(), 4.0);
  EXPECT_NEAR((p->getPosition(0) - osg::Vec3f(10, -4, 0)).length(), 0.0, 1e-5);
}

TEST(LanePosition, LookAheadFollowsTheGraphAndRunsPastItsEnd) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(10, 0, 0));
  auto b = line(osg::Vec3f(10, 0, 0), osg::Vec3f(10, 10, 0));
  link(a.get(), b.get());
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(a.get(), 6);
  EXPECT_EQ(p->getPosition(0), osg::Vec3f(6, 0, 0));
  // t is 6, so looking 7 ahead gives 13, that is 3 into b. Looking 20 ahead gives 26, or 16 into
  // b, although b is 10 long.
  EXPECT_EQ(p->getPosition(7), osg::Vec3f(10, 3, 0));
  // Beyond the last element its own line is extended.
  EXPECT_EQ(p->getPosition(20), osg::Vec3f(10, 16, 0));
}

TEST(LanePosition, HeadingAlongPlusYIsAQuarterTurn) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(0, 50, 0));
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(a.get(), 10);
  const osg::Quat q = p->getRotation();
  double angle;
  osg::Vec3d axis;
  q.getRotate(angle, axis);
  EXPECT_NEAR(angle, M_PI / 2, 1e-6);
  // The axis is checked as well, because the same angle about minus z would face the opposite way.
  EXPECT_NEAR((axis - osg::Vec3d(0, 0, 1)).length(), 0.0, 1e-6);
}

TEST(LanePosition, CopySharesTheElements) {
  auto a = line(osg::Vec3f(0, 0, 0), osg::Vec3f(10, 0, 0));
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(3, 4, 2);
  p->setRoadElement(a.get(), 2);
  osg::ref_ptr<RoadElementPosition> q = new RoadElementPosition(*p);
  EXPECT_EQ(q->getRoadElement(), a.get());
  EXPECT_EQ(q->getID(), 3);
  EXPECT_DOUBLE_EQ(q->getT(), 2.0);
}

// ---- lane changes on the process's lane graph ----------------------------------

// One straight street with two lanes per direction, 3.5 wide, and a short
// street with two lanes per direction joined straight to it.
//
// The process's lane graph is built once (a second init does nothing), so
// this network is read once per program and its segments are kept here:
// suites that load other networks into the street network later leave these
// segments, and the graph built over them, as they are.
class LaneChange : public ::testing::Test {
 protected:
  // The street manager is given the address of model, so the model sits in a heap object that
  // stays put when its unique_ptr is moved into network_.
  struct Network {
    kvotest::WorkFolder dir;
    Kvo1MakeClass model;
    std::vector<VornStreetSegment*> segments;
  };

  // The check matters when the suite runs again in one process: build() refuses to run once the
  // lane graph is initialised.
  static void SetUpTestSuite() {
    if (!network_) build();
  }
  // A failed ASSERT in build() merely returns from build() and leaves network_ null. This stops
  // the test before seg() would dereference it.
  void SetUp() override { ASSERT_TRUE(network_) << "the lane-change network was not built"; }

  static void build() {
    ASSERT_FALSE(RoadElementManager::instance()->isInitialized())
        << "the process's lane graph was built before this suite";
    auto n = std::make_unique<Network>();
    scenegen::Network net = scenegen::linked({{0, 0, 300, 0, 2}, {300, 0, 330, 0, 2}});
    ASSERT_TRUE(n->dir.enter());
    const int read = kvotest::writeAndReadNetwork(n->model, net.bytes());
    // The folder is left before the result is checked, because a failing ASSERT returns at once
    // and would skip this call.
    n->dir.leave();
    ASSERT_EQ(read, 0);
    VornStreetManager* m = VornStreetManager::instance();
    m->init(&n->model);
    ASSERT_EQ(m->getSegments().size(), 2u);
    for (VornStreetSegment* s : m->getSegments()) {
      // Width and street ends are set before the graph is built over the segments; the tests below
      // count on lanes 3.5 apart.
      s->info().laneWidth = 3.5;
      s->computeStreetEnd(true);
      s->computeStreetEnd(false);
    }
    RoadElementManager::instance()->init();
    n->segments = m->getSegments();
    network_ = std::move(n);
  }

  // Searches the kept segments and not the street manager, which may hold another network by now.
  // An unknown id gives null.
  static VornStreetSegment* seg(int id) {
    for (VornStreetSegment* s : network_->segments)
      if (s->getId() == id) return s;
    return nullptr;
  }
  static RoadElement* lane(int id, bool order, int lane) {
    return RoadElementManager::instance()->findElement(seg(id), order, lane, true);
  }

  static std::unique_ptr<Network> network_;
};

std::unique_ptr<LaneChange::Network> LaneChange::network_;

TEST_F(LaneChange, TrackRunsStraightThenEasesIntoTheLane) {
  RoadElement* from = lane(1, true, 0);
  RoadElement* to = lane(1, true, 1);
  ASSERT_TRUE(from && to);
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(from, 20);
  // Asks for a shift of 3.5 over 40 units. The track has the starting point, one point after the
  // straight run and 40 / 2 = 20 more, 22 in all. Each of those 20 takes off 3.5 / 20 = 0.175.
  ASSERT_TRUE(p->tryLaneChange(40, TurnRight));
  EXPECT_TRUE(p->isLaneChanging());
  EXPECT_EQ(p->getChangeTurnType(), TurnRight);
  EXPECT_EQ(p->getParallelElement(), to);
  EXPECT_EQ(p->getNextParallelElement(), lane(2, true, 1));
  const std::vector<osg::Vec3f>& track = p->getTrack();
  ASSERT_EQ(track.size(), 22u);
  // The first point is where the car stands, counted in the target lane.
  EXPECT_NEAR((track[0] - from->getXYPosition(20, 0)).length(), 0.0, 1e-4);
  EXPECT_NEAR(to->getD(track[0]), 3.5, 1e-4);
  // A straight run of the car's length plus 0.5.
  EXPECT_NEAR(to->getT(track[1]) - to->getT(track[0]), 4.5, 1e-4);
  EXPECT_NEAR(to->getD(track[1]), 3.5, 1e-4);
  // Then a point every 2 units, 0.175 nearer the target lane's centre each.
  for (std::size_t k = 2; k < track.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(to->getT(track[k]) - to->getT(track[k - 1]), 2.0, 1e-4);
    EXPECT_NEAR(to->getD(track[k]), 3.5 - 0.175 * (k - 1), 1e-4);
  }
  EXPECT_EQ(to->getD(track.back()), 0.0f);
  // The position keeps its old lane while on the track.
  EXPECT_EQ(p->getRoadElement(), from);
  EXPECT_NEAR((p->getPosition(0) - track[0]).length(), 0.0, 1e-5);
}

TEST_F(LaneChange, ProgressAlongTheTrackEndsOnTheNewLane) {
  RoadElement* from = lane(1, true, 1);
  RoadElement* to = lane(1, true, 0);
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(from, 30);
  ASSERT_TRUE(p->tryLaneChange(20, TurnLeft));
  EXPECT_EQ(p->getParallelElement(), to);
  const std::vector<osg::Vec3f> track = p->getTrack();
  double trackLength = 0;
  // Adds up the straight pieces between the points: 4.5 for the first, then ten pieces 2 forward
  // and 0.35 sideways, about 24.8 in all.
  for (std::size_t k = 1; k < track.size(); ++k) trackLength += (track[k] - track[k - 1]).length();

  EXPECT_TRUE(p->isLessThanHalfTrack());
  // Half the length as speed, for time 1, lands on the middle of the track in one step. The result
  // is false because no new element is entered while the change goes on.
  EXPECT_FALSE(p->progress(trackLength * 0.5, 1.0));
  EXPECT_FALSE(p->isLessThanHalfTrack());  // exactly half is not less
  EXPECT_TRUE(p->isLaneChanging());
  // t follows the track projected on the old lane.
  EXPECT_NEAR(p->getT(), from->getT(p->getPosition(0)), 1e-4);

  osg::Vec3f last = p->getPosition(0);
  // About 12.4 units remain, so five steps of 3 finish the change. The limit of 20 keeps a change
  // that fails to end from looping forever.
  for (int i = 0; i < 20 && p->isLaneChanging(); ++i) {
    p->progress(3.0, 1.0);
    // A step may not carry the car farther than speed times time, not even the one that passes
    // from the track to the new lane. The 1e-3 allows for rounding.
    EXPECT_LE((p->getPosition(0) - last).length(), 3.0 + 1e-3);
    last = p->getPosition(0);
  }
  EXPECT_FALSE(p->isLaneChanging());
  EXPECT_EQ(p->getRoadElement(), to);
  EXPECT_NEAR(to->getD(p->getPosition(0)), 0.0, 1e-4);
  EXPECT_EQ(p->getParallelElement(), nullptr);
}

TEST_F(LaneChange, SettingTheElementCancelsTheChange) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  p->setRoadElement(lane(1, true, 0), 20);
  ASSERT_TRUE(p->tryLaneChange(10, TurnRight));
  // The element is the one already set, yet the call still drops the running change, since the
  // track started from the old t.
  p->setRoadElement(lane(1, true, 0), 25);
  EXPECT_FALSE(p->isLaneChanging());
  EXPECT_EQ(p->getParallelElement(), nullptr);
}

TEST_F(LaneChange, TrackContinuesIntoTheNextElement) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  RoadElement* from = lane(1, true, 0);
  // With 20 units left on this lane and 4.5 + 20 needed, the track ends 4.5 into the second
  // street. Its 12 points are the start, the end of the straight run and 20 / 2 = 10 more.
  p->setRoadElement(from, from->getLength() - 20);
  ASSERT_TRUE(p->tryLaneChange(20, TurnRight));
  EXPECT_EQ(p->getTrack().size(), 12u);
  // The track's end lies on lane 1 of the second street.
  RoadElement* end = lane(2, true, 1);
  EXPECT_NEAR(end->getD(p->getTrack().back()), 0.0, 1e-4);
  for (int i = 0; i < 20 && p->isLaneChanging(); ++i) p->progress(5.0, 1.0);
  EXPECT_EQ(p->getRoadElement(), end);
}

TEST_F(LaneChange, Failures) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  // No lane left of lane 0.
  p->setRoadElement(lane(1, true, 0), 20);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p->tryLaneChange(40, TurnLeft));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RoadElementPosition::tryLaneChange: failed to find parallel element\n");
  EXPECT_FALSE(p->isLaneChanging());
  // The track would run off the end of the graph.
  RoadElement* last = lane(2, true, 0);
  // Leaves 5 units of lane where the track needs 4.5 + 40, and this lane has no successor to
  // continue on.
  p->setRoadElement(last, last->getLength() - 5);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p->tryLaneChange(40, TurnRight));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "RoadElement has no next elements\n");
  EXPECT_FALSE(p->isLaneChanging());
}

TEST_F(LaneChange, SegmentDistance) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 4, 2);
  RoadElement* e = lane(1, false, 1);
  p->setRoadElement(e, 12);
  // getSegmentT() adds the place where the street begins to the element's t. The lane runs in
  // direction false, so the begin of that direction has to be used.
  EXPECT_NEAR(p->getSegmentT(), seg(1)->getStreetBegin(false) + 12, 1e-4);
}
