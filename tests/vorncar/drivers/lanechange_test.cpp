// The city driver's lane changes: the walks ahead on the lane graph, the
// choice of the target lane by traffic density, and the triggers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>

#include "city_fixture.h"

using drivertest::CityTest;
using drivertest::ClockedDriver;
using drivertest::kCarLength;

namespace {

scenegen::Network straightLanes(float length, int lanes) {
  return scenegen::linked({{0, 0, length, 0, lanes}});
}

constexpr int kNone = -100;  // no change

}  // namespace

class LaneChangeTest : public CityTest {
 protected:
  // Parked positions that count as cars on the element.
  void fill(zelvutils::RoadElement* e, int n, double t = 250.0) {
    for (int i = 0; i < n; ++i) {
      osg::ref_ptr<zelvutils::RoadElementPosition> p = new zelvutils::RoadElementPosition(1000 + next_++, 4.0, 1.8);
      p->setRoadElement(e, t + 6.0 * i);
      TrafficManager::instance()->updatePosition(p.get());
      parked_.push_back(p);
    }
  }
  std::vector<osg::ref_ptr<zelvutils::RoadElementPosition>> parked_;
  int next_ = 0;
};

// The walks along first successors find a dead end or a junction within
// the reach, and end on rings and on pieces of no length.
TEST_F(LaneChangeTest, WalksAhead) {
  struct Case {
    const char* name;
    scenegen::Network net;
    double k, r;
    bool deadEnd, junction;
  };
  const Case cases[] = {
      {"dead end beyond the reach", straightLanes(200, 1), 10.0, 100.0, false, false},
      {"dead end within the reach", straightLanes(200, 1), 10.0, 250.0, true, false},
      {"junction within the reach", scenegen::crossing(1), 10.0, 150.0, false, true},
      {"junction and the far end within the reach", scenegen::crossing(1), 10.0, 2000.0, true, true},
      {"junction beyond the reach", scenegen::crossing(1), 1.0, 5.0, false, false},
      {"ring", scenegen::ringRoad(8, 100), 0.0, 1e5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(install(c.net));
    const zelvutils::RoadElement* start = element(seg(1), true, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(deadEndWithin(start, c.k, c.r), c.deadEnd);
    EXPECT_EQ(intersectionWithin(start, c.k, c.r), c.junction);
  }

  // A lane leading into a circle of pieces of no length.
  using zelvutils::LineRoadElement;
  const osg::Vec3f a(0, 0, 0), b(10, 0, 0);
  osg::ref_ptr<LineRoadElement> lead = new LineRoadElement(nullptr, true, 0, 0, false, zelvutils::TurnStraight, a, b);
  osg::ref_ptr<LineRoadElement> x = new LineRoadElement(nullptr, true, 0, 0, false, zelvutils::TurnStraight, b, b);
  osg::ref_ptr<LineRoadElement> y = new LineRoadElement(nullptr, true, 0, 0, false, zelvutils::TurnStraight, b, b);
  lead->addNextConnection(x.get());
  x->addNextConnection(y.get());
  y->addNextConnection(x.get());
  EXPECT_FALSE(deadEndWithin(lead.get(), 0.0, 50.0));
  EXPECT_FALSE(intersectionWithin(lead.get(), 0.0, 50.0));
  EXPECT_FALSE(deadEndWithin(x.get(), 0.0, 50.0));
  // Broken links back to the piece itself.
  x->addNextConnection(x.get());
  EXPECT_FALSE(deadEndWithin(x.get(), 0.0, 1e9));
}

// The target lane: forced changes (obstacle zone, bus lane, bus stop, dead
// end) first; otherwise a neighbour is taken when it carries fewer than 0.6
// of the cars of the car's own element; equal neighbours, or a car alone,
// never change; a lane that ends within the change plus 20.5 units beyond
// the car is never taken.
TEST_F(LaneChangeTest, ChoosesTheTarget) {
  enum Reason { None = 0, Obstacle = 1, DeadEnd = 2, BusStop = 4, BusLane = 8 };
  struct Case {
    const char* name;
    int reasons;
    int lanes;
    int lane;
    double t;
    int here, left, right;  // cars on the element of each lane (here: with the car)
    int target;
  };
  const Case cases[] = {
      {"fewer on the left", None, 3, 1, 50, 5, 2, 4, 0},
      {"fewer on the right", None, 3, 1, 50, 6, 4, 1, 2},
      {"equal neighbours", None, 3, 1, 50, 5, 2, 2, kNone},
      {"three of five is not fewer enough", None, 3, 1, 50, 5, 3, 4, kNone},
      {"leftmost, one neighbour", None, 3, 0, 50, 5, 0, 2, 1},
      {"leftmost, neighbour too full", None, 3, 0, 50, 5, 0, 3, kNone},
      {"rightmost, one neighbour", None, 3, 2, 50, 5, 2, 0, 1},
      {"alone", None, 3, 0, 50, 1, 0, 0, kNone},
      {"neighbour ends too soon", None, 2, 0, 170, 5, 0, 0, kNone},
      {"obstacle zone, alone", Obstacle, 2, 1, 50, 1, 0, 0, 0},
      {"obstacle zone, leftmost lane", Obstacle, 2, 0, 50, 1, 0, 0, kNone},
      {"leaving the bus lane", BusLane, 2, 1, 50, 1, 5, 0, 0},
      {"bus towards its stop", BusStop, 3, 0, 50, 1, 0, 5, 1},
      {"bus in the rightmost lane", BusStop, 3, 2, 50, 1, 0, 0, kNone},
      {"dead end, one way out", DeadEnd, 2, 0, 50, 1, 0, 0, 1},
      {"dead end, two ways out", DeadEnd, 3, 1, 50, 1, 0, 0, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(install(straightLanes(200, c.lanes)));
    TrafficManager::setInstanceForTest(nullptr);
    parked_.clear();
    osg::ref_ptr<ClockedDriver> d = city(1);
    placeAt(d.get(), 1, true, c.lane, c.t);
    ASSERT_TRUE(d->isInit());
    fill(element(seg(1), true, c.lane), c.here - 1, 120.0);
    if (c.lane > 0) fill(element(seg(1), true, c.lane - 1), c.left, 120.0);
    if (c.lane + 1 < c.lanes) fill(element(seg(1), true, c.lane + 1), c.right, 120.0);
    int lane = c.lane;
    double length = 20.0;
    const bool change = d->computeLaneToChange(lane, length, false, c.reasons & Obstacle, c.reasons & DeadEnd,
                                               c.reasons & BusStop, c.reasons & BusLane);
    EXPECT_EQ(change ? lane : kNone, c.target);
    EXPECT_DOUBLE_EQ(length, 20.0);
  }
}

// A crowded lane empties into its neighbour, but not across full-length
// solid lines; the density is checked every 5 s, not in every frame.
TEST_F(LaneChangeTest, DensityCheckEveryFiveSeconds) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid lines" : "dashed lines");
    ASSERT_TRUE(installWith(straightLanes(1000, 2), [this, solid] {
      seg(1)->info().hasFullLengthSolidLines = solid;
    }));
    TrafficManager::setInstanceForTest(nullptr);
    parked_.clear();
    clock_ = 0.0;
    osg::ref_ptr<ClockedDriver> d = city(1);
    placeAt(d.get(), 1, true, 0, 10);
    fill(element(seg(1), true, 0), 4, 700.0);
    std::set<double> evaluations;
    bool changed = false;
    double changedAt = 0.0;
    for (int i = 0; i < 120; ++i) {
      frame({d.get()}, 0.1);
      if (d->getLaneChangeReferenceTime() > 0.0) evaluations.insert(d->getLaneChangeReferenceTime());
      if (!changed && d->getRoadPosition()->isLaneChanging()) {
        changed = true;
        changedAt = clock_;
        EXPECT_EQ(d->getRoadPosition()->getChangeTurnType(), zelvutils::TurnRight);
        EXPECT_NEAR(d->getLaneChangeSpeed(), 60.0 / 3.6 / Units::_scaleFactor, 1e-9);
      }
    }
    EXPECT_EQ(changed, !solid);
    if (solid) {
      EXPECT_TRUE(evaluations.empty());
    } else {
      EXPECT_GT(changedAt, 5.0);
      EXPECT_LT(changedAt, 5.25);
    }
  }

  // Alone on a lane: an evaluation at 5 s and at 10 s, and nothing between.
  ASSERT_TRUE(install(straightLanes(1000, 2)));
  clock_ = 0.0;
  TrafficManager::setInstanceForTest(nullptr);
  osg::ref_ptr<ClockedDriver> d = city(1);
  placeAt(d.get(), 1, true, 0, 10);
  std::vector<double> evaluations;
  for (int i = 0; i < 120; ++i) {
    frame({d.get()}, 0.1);
    const double at = d->getLaneChangeReferenceTime();
    if (at > 0.0 && (evaluations.empty() || evaluations.back() != at)) evaluations.push_back(at);
  }
  ASSERT_EQ(evaluations.size(), 2u) << ::testing::PrintToString(evaluations);
  EXPECT_GT(evaluations[0], 5.0 - 1e-6);
  EXPECT_LT(evaluations[0], 5.2);
  EXPECT_GT(evaluations[1] - evaluations[0], 5.0 - 1e-6);
  EXPECT_LT(evaluations[1] - evaluations[0], 5.2);
  EXPECT_FALSE(d->getRoadPosition()->isLaneChanging());
}

// A car in a bus lane leaves it at the next evaluation, not before; a bus
// stays in it.
TEST_F(LaneChangeTest, LeavesTheBusLaneWhenDue) {
  ASSERT_TRUE(installWith(straightLanes(1000, 2), [this] { seg(1)->info().hasBusLane = true; }));
  for (VornCarState::CarType type : {VornCarState::CAR, VornCarState::BUS}) {
    SCOPED_TRACE(type == VornCarState::BUS ? "bus" : "car");
    TrafficManager::setInstanceForTest(nullptr);
    clock_ = 0.0;
    osg::ref_ptr<ClockedDriver> d = city(1, type, type == VornCarState::BUS ? 12.0 : kCarLength);
    const int right = seg(1)->getRightLaneNumber(true);
    placeAt(d.get(), 1, true, right, 10);
    run({d.get()}, 4.9, 0.1);
    EXPECT_FALSE(d->getRoadPosition()->isLaneChanging());
    run({d.get()}, 0.3, 0.1);
    EXPECT_EQ(d->getRoadPosition()->isLaneChanging(), type == VornCarState::CAR);
    if (d->getRoadPosition()->isLaneChanging()) {
      EXPECT_EQ(d->getRoadPosition()->getChangeTurnType(), zelvutils::TurnLeft);
    }
  }
}

// A bus heading for its stop moves right one lane at a time until it is
// in the rightmost lane, and then serves the stop.
TEST_F(LaneChangeTest, BusMovesRightToItsStop) {
  ASSERT_TRUE(installWith(straightLanes(800, 3), [this] { addStop(1, 600.0, 0); }));
  osg::ref_ptr<ClockedDriver> bus = city(1, VornCarState::BUS, 12.0);
  placeAt(bus.get(), 1, true, 0, 10);
  std::vector<int> lanes{bus->getCurrentLane()};
  for (int i = 0; i < 900 && !bus->isBusTramStop(); ++i) {
    frame({bus.get()}, 0.1);
    if (bus->getCurrentLane() != lanes.back()) lanes.push_back(bus->getCurrentLane());
  }
  EXPECT_EQ(lanes, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(bus->isBusTramStop());
}

// A change never cuts into a car on the new lane: none beside the car, and
// none behind it close enough to reach it within a second. A car halted
// while it moves over stays in the way of the cars behind it on the lane
// it leaves until its rear is half a lane over.
TEST_F(LaneChangeTest, KeepsClearOfCarsOnBothLanes) {
  struct Case {
    const char* name;
    double at;     // rear of the car on the new lane, from the changer's rear
    double speed;  // its speed, units/s
    bool change;
  };
  const Case cases[] = {
      {"free", 0.0, -1.0, true},
      {"beside", -1.0, 0.0, false},
      {"its front just past the rear", -kCarLength - 0.2, 0.0, false},
      {"standing behind", -kCarLength - 1.0, 0.0, true},
      {"fast behind", -kCarLength - 6.0, 10.0, false},
      {"just ahead of the front", kCarLength + 1.0, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(install(straightLanes(200, 2)));
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<ClockedDriver> d = city(1);
    placeAt(d.get(), 1, true, 0, 50);
    ASSERT_TRUE(d->isInit());
    osg::ref_ptr<zelvutils::RoadElementPosition> other;
    if (c.speed >= 0.0) {
      other = new zelvutils::RoadElementPosition(99, kCarLength, 1.8);
      other->setRoadElement(element(seg(1), true, 1), d->getRoadPosition()->getT() + c.at);
      other->progress(c.speed, 0.0);
      TrafficManager::instance()->updatePosition(other.get());
    }
    int lane = 0;
    double length = 20.0;
    // Forced: the lane ends ahead and the right-hand lane is the way out.
    EXPECT_EQ(d->computeLaneToChange(lane, length, false, false, true, false, false), c.change);
  }

  ASSERT_TRUE(install(straightLanes(400, 2)));
  TrafficManager::setInstanceForTest(nullptr);
  TrafficManager* traffic = TrafficManager::instance();
  osg::ref_ptr<zelvutils::RoadElementPosition> changer = new zelvutils::RoadElementPosition(1, kCarLength, 1.8);
  osg::ref_ptr<zelvutils::RoadElementPosition> behind = new zelvutils::RoadElementPosition(2, kCarLength, 1.8);
  changer->setRoadElement(element(seg(1), true, 0), 100.0);
  behind->setRoadElement(element(seg(1), true, 0), 80.0);
  ASSERT_TRUE(changer->tryLaneChange(20.0, zelvutils::TurnRight));
  // The track runs 4.5 units beside the old lane (the car's length and
  // 0.5), then 20 across it: the changer counts there until its rear is
  // half a lane over.
  for (const auto& step : {std::make_pair(5.0, true), std::make_pair(8.0, true), std::make_pair(7.0, false)}) {
    changer->progress(step.first, 1.0);
    traffic->updatePosition(changer.get());
    traffic->updatePosition(behind.get());
    double distance = 0.0, speed = 0.0;
    EXPECT_EQ(traffic->findCarAhead(behind.get(), distance, speed), step.second ? 1 : -1) << "at " << step.first;
    EXPECT_EQ(traffic->findCarAheadLinear(behind.get(), distance, speed), step.second ? 1 : -1);
  }
}
