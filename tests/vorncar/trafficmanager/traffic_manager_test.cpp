// The traffic manager's registry and its car-ahead cases, on hand-made
// lane elements and on generated streets.
#include <gtest/gtest.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>

#include <cfloat>
#include <string>
#include <vector>

#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include "SceneGen.h"
#include "traffic_fixture.h"

using namespace traffic;
using zelvutils::LineRoadElement;
using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

namespace {

typedef std::vector<osg::ref_ptr<RoadElementPosition>> Positions;

Positions listed(const TrafficManager& m, RoadElement* e) {
  Positions out;
  m.getElementPositions(e, out);
  return out;
}

TEST_F(TrafficTest, CarThirtyAheadOnTheSameElement) {
  // A forks into B1 and B2; the only other car is 211 ahead on B2.
  auto a = line(0, 100), b1 = line(100, 300), b2 = line(100, 300);
  link(a.get(), b1.get());
  link(a.get(), b2.get());
  auto rear = place(*tm, 1, a.get(), 10, 4);
  auto front = place(*tm, 2, a.get(), 40, 3);
  auto far = place(*tm, 3, b2.get(), 151, 9);

  Answer r = ask(*tm, rear.get());
  EXPECT_EQ(r.id, 2);
  EXPECT_DOUBLE_EQ(r.distance, 30);
  EXPECT_DOUBLE_EQ(r.speed, 3);

  r = ask(*tm, front.get());
  EXPECT_EQ(r.id, -1);
  EXPECT_EQ(r.distance, static_cast<double>(FLT_MAX));
  EXPECT_EQ(r.speed, -1);  // untouched

  // 199 ahead it is found, along the second branch.
  far->setRoadElement(b2.get(), 139);
  tm->updatePosition(far.get());
  r = ask(*tm, front.get());
  EXPECT_EQ(r.id, 3);
  EXPECT_DOUBLE_EQ(r.distance, 199);
  EXPECT_DOUBLE_EQ(r.speed, 9);
}

TEST_F(TrafficTest, RangeSpansElements) {
  // A 100, B 50, C 200: from t 20 on A, C begins 130 ahead.
  auto a = line(0, 100), b = line(100, 150), c = line(150, 350);
  link(a.get(), b.get());
  link(b.get(), c.get());
  struct Case {
    double ahead;
    int id;
  };
  for (const Case& k : std::vector<Case>{{150, 7}, {199, 7}, {210, -1}}) {
    SCOPED_TRACE(k.ahead);
    osg::ref_ptr<TrafficManager> m = new TrafficManager;
    auto me = place(*m, 1, a.get(), 20);
    place(*m, 7, c.get(), k.ahead - 130, 2);
    const Answer r = ask(*m, me.get());
    EXPECT_EQ(r.id, k.id);
    if (k.id >= 0) {
      EXPECT_DOUBLE_EQ(r.distance, k.ahead);
    }
  }
}

TEST_F(TrafficTest, FilingKeepsTheOrderOfArrival) {
  auto a = line(0, 100), b = line(100, 200);
  link(a.get(), b.get());
  auto p1 = place(*tm, 1, a.get(), 50);
  auto p2 = place(*tm, 2, a.get(), 10);
  auto p3 = place(*tm, 3, a.get(), 30);
  EXPECT_EQ(listed(*tm, a.get()), (Positions{p1, p2, p3}));
  // Moving along the same element keeps the place in the list.
  p1->setRoadElement(a.get(), 60);
  tm->updatePosition(p1.get());
  EXPECT_EQ(listed(*tm, a.get()), (Positions{p1, p2, p3}));
  // Leaving and coming back puts it last.
  p1->setRoadElement(b.get(), 5);
  tm->updatePosition(p1.get());
  EXPECT_EQ(listed(*tm, a.get()), (Positions{p2, p3}));
  EXPECT_EQ(listed(*tm, b.get()), (Positions{p1}));
  p1->setRoadElement(a.get(), 70);
  tm->updatePosition(p1.get());
  EXPECT_EQ(listed(*tm, a.get()), (Positions{p2, p3, p1}));
  EXPECT_EQ(tm->getCarCountOnElement(a.get()), 3);
  EXPECT_EQ(tm->getCarCountOnElement(b.get()), 0);

  // Equal t: the first listed is the car ahead.
  auto twin = place(*tm, 4, a.get(), 30);
  EXPECT_EQ(ask(*tm, p2.get()).id, 3);

  tm->unregisterPosition(p3.get());
  EXPECT_EQ(listed(*tm, a.get()), (Positions{p2, p1, twin}));
  RoadElement *e = a.get(), *par = a.get();
  EXPECT_TRUE(tm->getFiledElements(p3.get(), e, par));
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(par, nullptr);
  EXPECT_EQ(ask(*tm, p2.get()).id, 4);
}

TEST_F(TrafficTest, UnregisteringAnUnknownPositionLeavesNullEntries) {
  auto a = line(0, 100);
  auto known = place(*tm, 1, a.get(), 10);
  osg::ref_ptr<RoadElementPosition> stranger = new RoadElementPosition(2, 4, 2);
  stranger->setRoadElement(a.get(), 50);
  RoadElement *e = nullptr, *par = nullptr;
  EXPECT_FALSE(tm->getFiledElements(stranger.get(), e, par));
  tm->unregisterPosition(stranger.get());
  EXPECT_TRUE(tm->getFiledElements(stranger.get(), e, par));
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(par, nullptr);
  EXPECT_EQ(listed(*tm, a.get()), (Positions{known}));
  EXPECT_EQ(tm->getCarCountOnElement(a.get()), 1);
  EXPECT_EQ(ask(*tm, known.get()).id, -1);
  tm->unregisterPosition(nullptr);
  tm->updatePosition(nullptr);
}

// An entry E splits into the turns J1 and J2 of a junction; J1 and a turn
// K from another approach F both lead into the exit lane N.
struct Junction {
  osg::ref_ptr<LineRoadElement> e = line(0, 100), j1 = line(100, 120, true), j2 = line(100, 125, true),
                                f = line(0, 100), k = line(100, 120, true), n = line(120, 300),
                                n2 = line(125, 300);
  Junction() {
    link(e.get(), j1.get());
    link(e.get(), j2.get());
    link(f.get(), k.get());
    link(j1.get(), n.get());
    link(k.get(), n.get());
    link(j2.get(), n2.get());
  }
};

TEST_F(TrafficTest, JunctionCases) {
  struct Car {
    int id;
    char on;  // 'e', '1' j1, '2' j2, 'k', 'n'
    double t;
  };
  struct Case {
    std::string name;
    double t;  // this car on J1
    std::vector<Car> others;
    int id;
    double distance;
  };
  const std::vector<Case> cases = {
      {"car ahead on the same turn", 5, {{2, '1', 12}}, 2, 7},
      {"sibling turn from the same entry", 5, {{2, '2', 8}}, 2, 3},
      {"sibling behind this car", 5, {{2, '2', 4}}, -1, 0},
      // K's car reaches N 10 units before this one: 15 - 5.
      {"merging car nearer the exit leads", 5, {{2, 'k', 15}}, 2, 10},
      {"merging car farther from the exit follows", 5, {{2, 'k', 2}}, -1, 0},
      {"nearer of merging and exit-lane car", 5, {{2, 'k', 15}, {3, 'n', 30}}, 2, 10},
      {"merging car behind, exit-lane car ahead", 5, {{2, 'k', 4}, {3, 'n', 3}}, 3, 18},
      // Of two merging cars the one just ahead in order of arrival.
      {"two merging cars", 5, {{2, 'k', 19}, {3, 'k', 14}}, 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Junction j;
    osg::ref_ptr<TrafficManager> m = new TrafficManager;
    auto me = place(*m, 1, j.j1.get(), c.t, 5);
    for (const Car& o : c.others) {
      RoadElement* on = o.on == 'e' ? j.e.get() : o.on == '1' ? j.j1.get() : o.on == '2' ? j.j2.get()
                                                                             : o.on == 'k' ? j.k.get() : j.n.get();
      place(*m, o.id, on, o.t, o.id);
    }
    const Answer r = ask(*m, me.get());
    EXPECT_EQ(r.id, c.id);
    if (c.id >= 0) {
      EXPECT_DOUBLE_EQ(r.distance, c.distance);
      EXPECT_DOUBLE_EQ(r.speed, c.id);
    }
  }
}

TEST_F(TrafficTest, StopSetsAnswerPerSegmentAndDirection) {
  scenegen::Network net = scenegen::linked({{0, 0, 300, 0, 2}});
  ASSERT_TRUE(load(net));
  auto g = buildShared();
  RoadElement* along = g->findElement(seg(1), true, 0, true);
  RoadElement* alongOther = g->findElement(seg(1), true, 1, true);
  RoadElement* against = g->findElement(seg(1), false, 0, true);
  ASSERT_TRUE(along && alongOther && against);

  auto bus = place(*tm, 1, along, 80, 0.5);
  double speed = -1;
  EXPECT_FALSE(tm->findCarOnElement(along, speed));
  tm->addSegmentPosition(bus.get());
  EXPECT_TRUE(tm->findCarOnElement(alongOther, speed));
  EXPECT_DOUBLE_EQ(speed, 0.5);
  speed = -1;
  EXPECT_FALSE(tm->findCarOnElement(against, speed));
  EXPECT_EQ(speed, -1);
  tm->removeSegmentPosition(bus.get());
  EXPECT_FALSE(tm->findCarOnElement(along, speed));
  tm->removeSegmentPosition(bus.get());
  EXPECT_FALSE(tm->findCarOnElement(nullptr, speed));
}

TEST_F(TrafficTest, LaneChangeCountsOnTheOldLaneUntilHalfALaneOver) {
  scenegen::Network net = scenegen::linked({{0, 0, 400, 0, 2}});
  ASSERT_TRUE(load(net));
  auto g = buildShared();
  RoadElement* lane0 = g->findElement(seg(1), true, 0, true);
  RoadElement* lane1 = g->findElement(seg(1), true, 1, true);
  ASSERT_TRUE(lane0 && lane1);

  struct Case {
    std::string name;
    double progress;  // along the change track
    bool firstHalf;
    bool counts;  // on the old lane: its rear less than half a lane over
  };
  // The track runs the car's length and 0.5 beside the old lane, then
  // turns over in `length` units: 44.5 in all.
  for (const Case& c : std::vector<Case>{{"first half", 15, true, true},
                                         {"second half, not yet half a lane over", 23, false, true},
                                         {"second half, three quarters over", 34.5, false, false}}) {
    SCOPED_TRACE(c.name);
    osg::ref_ptr<TrafficManager> m = new TrafficManager;
    auto behind0 = place(*m, 1, lane0, 20);
    auto behind1 = place(*m, 2, lane1, 20);
    osg::ref_ptr<RoadElementPosition> changer = new RoadElementPosition(3, 4, 2);
    changer->setRoadElement(lane0, 60);
    ASSERT_TRUE(changer->tryLaneChange(40, zelvutils::TurnRight));
    changer->progress(c.progress, 1);
    ASSERT_TRUE(changer->isLaneChanging());
    ASSERT_EQ(changer->isLessThanHalfTrack(), c.firstHalf);
    ASSERT_EQ(changer->getParallelElement(), lane1);
    m->updatePosition(changer.get());

    EXPECT_EQ(m->getCarCountOnElement(lane0), 2);
    EXPECT_EQ(m->getCarCountOnElement(lane1), 2);
    const Answer on0 = ask(*m, behind0.get());
    EXPECT_EQ(on0.id, c.counts ? 3 : -1);
    const Answer on1 = ask(*m, behind1.get());
    EXPECT_EQ(on1.id, 3);
    EXPECT_DOUBLE_EQ(on1.distance, changer->getT() - 20);
    ask(*m, changer.get());
    // While it counts there, the changer keeps behind the car ahead on the
    // old lane too.
    auto ahead0 = place(*m, 4, lane0, changer->getT() + 10);
    EXPECT_EQ(ask(*m, changer.get()).id, c.counts ? 4 : -1);
    m->unregisterPosition(ahead0.get());

    // Done changing: the parallel listing goes.
    changer->setRoadElement(lane1, changer->getT());
    m->updatePosition(changer.get());
    EXPECT_EQ(m->getCarCountOnElement(lane0), 1);
    EXPECT_EQ(m->getCarCountOnElement(lane1), 2);
    EXPECT_EQ(ask(*m, behind0.get()).id, -1);
    EXPECT_EQ(ask(*m, behind1.get()).id, 3);
  }
}

TEST_F(TrafficTest, LaneChangeIntoTheNextSegmentLooksAlongItsLane) {
  // One lane widening to two: the change starts where the new lane is only
  // on the next segment.
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 1}, {200, 0, 400, 0, 2}});
  ASSERT_TRUE(load(net));
  auto g = buildShared();
  RoadElement* narrow = g->findElement(seg(1), true, 0, true);
  RoadElement* wide0 = g->findElement(seg(2), true, 0, true);
  RoadElement* wide1 = g->findElement(seg(2), true, 1, true);
  ASSERT_TRUE(narrow && wide0 && wide1);

  osg::ref_ptr<TrafficManager> m = new TrafficManager;
  place(*m, 2, wide1, 30, 4);
  place(*m, 3, wide0, 50, 6);
  osg::ref_ptr<RoadElementPosition> changer = new RoadElementPosition(1, 4, 2);
  changer->setRoadElement(narrow, narrow->getLength() - 5);
  ASSERT_EQ(changer->getNextElement(), wide0);
  ASSERT_TRUE(changer->tryLaneChange(20, zelvutils::TurnRight));
  changer->progress(5, 1);
  ASSERT_TRUE(changer->isLaneChanging());
  ASSERT_TRUE(changer->isLessThanHalfTrack());
  ASSERT_EQ(changer->getParallelElement(), nullptr);
  ASSERT_EQ(changer->getNextParallelElement(), wide1);
  m->updatePosition(changer.get());
  // The car on the new lane, counted from the end of this element, is
  // nearer than the one straight ahead.
  const Answer r = ask(*m, changer.get());
  EXPECT_EQ(r.id, 2);
  EXPECT_NEAR(r.distance, 30 + (narrow->getLength() - changer->getT()), 1e-9);
  EXPECT_DOUBLE_EQ(r.speed, 4);
}

// Rings and zero-length elements: the searches end, with the Part's
// answers where it has any.
TEST_F(TrafficTest, SearchesEndOnRingsAndZeroLengthElements) {
  // Start S, then a ring R0 -> R1 -> R2 -> R0 of zero length that leaves
  // through X.
  {
    auto s = line(0, 50), r0 = line(50, 50), r1 = line(50, 50), r2 = line(50, 50), x = line(50, 150);
    link(s.get(), r0.get());
    link(r0.get(), r1.get());
    link(r1.get(), r2.get());
    link(r2.get(), r0.get());
    link(r2.get(), x.get());
    auto me = place(*tm, 1, s.get(), 10);
    EXPECT_EQ(ask(*tm, me.get()).id, -1);
    place(*tm, 2, x.get(), 40, 3);
    const Answer r = ask(*tm, me.get());
    EXPECT_EQ(r.id, 2);
    EXPECT_DOUBLE_EQ(r.distance, 80);
  }
  // A ring of three 50-unit elements: a lone car sees itself round it,
  // another car on the ring is seen first.
  {
    osg::ref_ptr<TrafficManager> m = new TrafficManager;
    auto a = line(0, 50), b = line(50, 100), c = line(100, 150);
    link(a.get(), b.get());
    link(b.get(), c.get());
    link(c.get(), a.get());
    auto me = place(*m, 1, a.get(), 20, 2);
    Answer r = ask(*m, me.get());
    EXPECT_EQ(r.id, 1);
    EXPECT_DOUBLE_EQ(r.distance, 150);
    place(*m, 2, a.get(), 5, 1);
    r = ask(*m, me.get());
    EXPECT_EQ(r.id, 2);
    EXPECT_DOUBLE_EQ(r.distance, 135);
  }
  // Junction elements of zero length in a ring: the walk to the exit lane
  // and the backwards search through the junction both end.
  {
    osg::ref_ptr<TrafficManager> m = new TrafficManager;
    auto j0 = line(0, 0, true), j1 = line(0, 0, true);
    link(j0.get(), j1.get());
    link(j1.get(), j0.get());
    auto me = place(*m, 1, j0.get(), 0);
    EXPECT_EQ(ask(*m, me.get()).id, -1);

    auto p = line(0, 0, true), q = line(0, 0, true), k = line(0, 10, true), n = line(10, 60), e = line(-50, 0);
    link(p.get(), q.get());
    link(q.get(), p.get());
    link(p.get(), n.get());
    link(e.get(), k.get());
    link(k.get(), n.get());
    auto onK = place(*m, 2, k.get(), 2);
    auto onN = place(*m, 3, n.get(), 30);
    const Answer r = ask(*m, onK.get());
    EXPECT_EQ(r.id, 3);
    EXPECT_DOUBLE_EQ(r.distance, 38);
  }
}

// A controller that counts what it is asked.
class CountingController : public BaseIntersectionController {
 public:
  explicit CountingController(zelvutils::VornStreetCorner* c) : BaseIntersectionController(c) {}
  void createChannels() override { ++channels; }
  bool registerPosition(RoadElementPosition*) override { return false; }
  void unregisterPosition(RoadElementPosition*) override {}
  bool getObstacleParams(RoadElementPosition*, double&, double&) override { return false; }
  std::string getInfoMessage(RoadElementPosition*) override { return std::string(); }
  void updateUserCarPosition(const StreetPosition& p) override {
    ++updates;
    last = &p;
  }
  int channels = 0;
  int updates = 0;
  const StreetPosition* last = nullptr;
};

TEST_F(TrafficTest, ControllersAreMadeOnceForCrossingCorners) {
  // A run state of its own: one made by instance() would read its settings.
  osg::ref_ptr<GlobalCarSimState> state = new GlobalCarSimState;
  GlobalCarSimState::setInstanceForTest(state.get());
  ASSERT_TRUE(load(scenegen::crossing()));
  const auto& corners = zelvutils::VornStreetManager::instance()->getCorners();
  int crossings = 0;
  for (auto* c : corners) crossings += c->isCross() ? 1 : 0;
  ASSERT_GE(crossings, 1);

  // The library's maker files one controller per crossing corner only.
  tm->createIntersectionControllers();
  EXPECT_TRUE(tm->areControllersCreated());
  for (auto* c : corners) EXPECT_EQ(tm->getIntersectionController(c) != nullptr, c->isCross());

  osg::ref_ptr<TrafficManager> m = new TrafficManager;
  std::vector<osg::ref_ptr<CountingController>> made;
  m->setControllerMakerForTest([&made](zelvutils::VornStreetCorner* c) -> BaseIntersectionController* {
    made.push_back(new CountingController(c));
    return made.back().get();
  });
  m->createIntersectionControllers();
  m->createIntersectionControllers();
  ASSERT_EQ(static_cast<int>(made.size()), crossings);
  for (auto& c : made) {
    EXPECT_EQ(c->channels, 1);
    EXPECT_EQ(m->getIntersectionController(c->getCorner()), c.get());
    EXPECT_TRUE(c->getCorner()->isCross());
  }
  m->updateIntersections();
  for (auto& c : made) {
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(c->last, &state->getUserCarStreetPosition());
  }
  // Filing by hand replaces the corner's controller.
  osg::ref_ptr<CountingController> other = new CountingController(made[0]->getCorner());
  m->setIntersectionController(made[0]->getCorner(), other.get());
  EXPECT_EQ(m->getIntersectionController(made[0]->getCorner()), other.get());
}

TEST_F(TrafficTest, InstanceIsOneManagerUntilReplaced) {
  EXPECT_EQ(TrafficManager::instance(), tm.get());
  TrafficManager::setInstanceForTest(nullptr);
  TrafficManager* fresh = TrafficManager::instance();
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(TrafficManager::instance(), fresh);
  EXPECT_FALSE(fresh->areControllersCreated());
}

}  // namespace
