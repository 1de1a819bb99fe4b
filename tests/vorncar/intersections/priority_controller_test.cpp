// The controller of a crossing without a light, on a four-way crossing of
// one lane per direction: 1 from the west, 2 from the east, 3 from the
// south, 4 from the north. Seen from 1, 3 comes from the right.
#include <gtest/gtest.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/NonRegulableIntersectionControllerNew.h>

#include <algorithm>
#include <set>

#include <kvo/rand15.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include "junction_fixture.h"
#include "trafficmanager/IntersectionControllers.h"

using namespace junction;
using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

namespace {

class PriorityTest : public JunctionTest {
 protected:
  // Installs the crossing: trams along 1-2 when asked, give-way signs
  // before the listed approaches.
  osg::ref_ptr<NonRegulableIntersectionControllerNew> make(const std::vector<int>& minor, bool trams = false) {
    scenegen::Network net = scenegen::crossing(1);
    if (trams) {
      net.code(1, 2001);
      net.code(2, 2001);
    }
    EXPECT_TRUE(install(net));
    for (int id : minor) giveWay(id);
    osg::ref_ptr<NonRegulableIntersectionControllerNew> c = new NonRegulableIntersectionControllerNew(corner());
    c->createChannels();
    return c;
  }
  const BaseIntersectionChannel* ch(const BaseIntersectionController& c, int id, int turn, int lane = 0) {
    return channel(c, id, lane, turn);
  }
  ChannelSet blocking(const BaseIntersectionController& c, int id, int turn, int lane = 0) {
    return asSet(channel(c, id, lane, turn)->getCrossChannels());
  }
  ChannelSet nonBlocking(const BaseIntersectionController& c, int id, int turn, int lane = 0) {
    return asSet(static_cast<NonRegulableIntersectionChannel*>(channel(c, id, lane, turn))->getNonBlockingCrossChannels());
  }
  // One standing car on each approach, lane 0, turning turn at gap from
  // its line, registered with c.
  void carPerApproach(NonRegulableIntersectionControllerNew& c, int turn, double gap,
                      std::vector<osg::ref_ptr<RoadElementPosition>>& cars) {
    for (int id : {1, 2, 3, 4}) cars.push_back(car(id, 0, turn, gap));
    for (auto& p : cars) ASSERT_TRUE(c.registerPosition(p.get()));
  }
  // The breaker's two answers agree; the one from the totals.
  static std::vector<BaseIntersectionChannel*> candidates(const NonRegulableIntersectionControllerNew& c) {
    EXPECT_EQ(c.deadlockCandidates(), c.deadlockCandidatesByScan());
    EXPECT_EQ(c.isEmpty(), c.isEmptyByScan());
    return c.deadlockCandidates();
  }
};

TEST_F(PriorityTest, CrossTablesOfEqualRoads) {
  auto c = make({});
  ASSERT_TRUE(corner()->hasEquivalentSegments());
  // Straight on: cars from the right always, others only inside.
  EXPECT_EQ(blocking(*c, 1, S), (ChannelSet{ch(*c, 3, L), ch(*c, 3, S)}));
  EXPECT_EQ(nonBlocking(*c, 1, S), (ChannelSet{ch(*c, 3, R), ch(*c, 2, L), ch(*c, 4, S), ch(*c, 4, L)}));
  // Turning left also yields to oncoming straight traffic.
  EXPECT_EQ(blocking(*c, 1, L), (ChannelSet{ch(*c, 3, L), ch(*c, 3, S), ch(*c, 2, S)}));
  EXPECT_EQ(nonBlocking(*c, 1, L),
            (ChannelSet{ch(*c, 3, R), ch(*c, 2, R), ch(*c, 2, L), ch(*c, 4, S), ch(*c, 4, L)}));
  // Turning right: the left street's straight traffic, and oncoming left
  // turners as the exit has a single lane.
  EXPECT_TRUE(blocking(*c, 1, R).empty());
  EXPECT_EQ(nonBlocking(*c, 1, R), (ChannelSet{ch(*c, 4, S), ch(*c, 2, L)}));
}

TEST_F(PriorityTest, CrossTablesOfMainAndSideRoads) {
  auto c = make({3, 4});
  ASSERT_FALSE(corner()->hasEquivalentSegments());
  // The main road's car waits only for side cars already inside.
  EXPECT_TRUE(blocking(*c, 1, S).empty());
  EXPECT_EQ(nonBlocking(*c, 1, S),
            (ChannelSet{ch(*c, 3, L), ch(*c, 3, S), ch(*c, 3, R), ch(*c, 2, L), ch(*c, 4, S), ch(*c, 4, L)}));
  // The side road's car yields to everything of the main road.
  const ChannelSet main = {ch(*c, 1, L), ch(*c, 1, S), ch(*c, 1, R), ch(*c, 2, L), ch(*c, 2, S), ch(*c, 2, R)};
  EXPECT_EQ(blocking(*c, 3, S), main);
  EXPECT_EQ(nonBlocking(*c, 3, S), (ChannelSet{ch(*c, 4, L)}));
}

TEST_F(PriorityTest, WhoWaitsForWhom) {
  struct Case {
    const char* name;
    std::vector<int> minor;
    int waitId, waitTurn;     // the car that must wait ...
    int otherId, otherTurn;   // ... for this one, waiting before its line
    std::string text;
  };
  const std::vector<Case> cases = {
      {"priority to the right", {}, 1, S, 3, S, "BL 0 1"},
      {"oncoming straight before a left turner", {}, 1, L, 2, S, "BL 0 1"},
      {"side road before main road", {3, 4}, 3, S, 1, S, "BL 0 1"},
      {"side road turning right before main road", {3, 4}, 3, R, 2, S, "BL 0 1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = make(k.minor);
    // The other car still rolls up to its line: where roads are equal,
    // cars standing at every waiting approach would call the breaker.
    auto waiting = car(k.waitId, 0, k.waitTurn, 2.0), other = car(k.otherId, 0, k.otherTurn, 3.0, 2.0);
    ASSERT_TRUE(c->registerPosition(waiting.get()));
    ASSERT_TRUE(c->registerPosition(other.get()));
    const Answer a = ask(*c, waiting.get());
    EXPECT_TRUE(a.stop);
    EXPECT_EQ(a.text, k.text);
    EXPECT_NEAR(a.distance, 2.0, 1e-9);
    EXPECT_EQ(a.speed, 0.0);
    // The other one goes, and once inside still holds the first.
    EXPECT_FALSE(ask(*c, other.get()).stop);
    setGap(other.get(), -0.6, 2.0);
    EXPECT_FALSE(ask(*c, other.get()).stop);
    EXPECT_EQ(ask(*c, waiting.get()).text, "BL 1 0");
    c->unregisterPosition(other.get());
    EXPECT_FALSE(ask(*c, waiting.get()).stop);
    c->unregisterPosition(waiting.get());
    EXPECT_TRUE(c->isEmpty());
  }
}

TEST_F(PriorityTest, MainRoadYieldsOnlyToSideCarsInside) {
  auto c = make({3, 4});
  auto main = car(1, 0, S, 2.0), side = car(3, 0, S, 2.0);
  ASSERT_TRUE(c->registerPosition(side.get()));
  ASSERT_TRUE(c->registerPosition(main.get()));
  EXPECT_FALSE(ask(*c, main.get()).stop);
  c->unregisterPosition(main.get());
  // The side car enters an empty junction; a main-road car arriving now
  // waits while it is inside.
  EXPECT_FALSE(ask(*c, side.get()).stop);
  setGap(side.get(), -0.6);
  EXPECT_FALSE(ask(*c, side.get()).stop);
  auto late = car(1, 0, S, 4.0);
  ASSERT_TRUE(c->registerPosition(late.get()));
  EXPECT_EQ(ask(*c, late.get()).text, "NB 1");
  c->unregisterPosition(side.get());
  EXPECT_FALSE(ask(*c, late.get()).stop);
}

TEST_F(PriorityTest, TramsGoFirst) {
  auto c = make({}, true);
  ASSERT_TRUE(channel(*c, 1, 100, S));
  ASSERT_TRUE(channel(*c, 2, 100, S));
  EXPECT_TRUE(channel(*c, 1, 100, S)->isTramwayChannel());
  for (int from : {1, 2}) {
    SCOPED_TRACE(from);
    // A car already under way across the track, which set off before the
    // tram came near, holds the tram before its line; a tram whose front
    // is over its line goes on, as it would stand across the car's way.
    auto inside = car(4, 0, S, 2.0);
    ASSERT_TRUE(c->registerPosition(inside.get()));
    setGap(inside.get(), -0.6);
    EXPECT_FALSE(ask(*c, inside.get()).stop);
    EXPECT_EQ(channel(*c, 4, 0, S)->getCount(), 1);
    auto tram = car(from, 100, S, 3.0, 2.0), crossing = car(3, 0, S, 2.0);
    ASSERT_TRUE(c->registerPosition(tram.get()));
    const Answer held = ask(*c, tram.get());
    EXPECT_TRUE(held.stop);
    EXPECT_EQ(held.text, "Cross");
    setGap(tram.get(), -0.2, 2.0);
    EXPECT_FALSE(ask(*c, tram.get()).stop);
    setGap(tram.get(), 3.0, 2.0);
    // A car gives way to a tram waiting on either side.
    c->unregisterPosition(inside.get());
    ASSERT_TRUE(c->registerPosition(crossing.get()));
    EXPECT_EQ(ask(*c, crossing.get()).text, "BL 0 1");
    c->unregisterPosition(tram.get());
    EXPECT_FALSE(ask(*c, crossing.get()).stop);
    c->unregisterPosition(crossing.get());
  }
}

// A left turn crosses the tram track beside it and the one across the
// junction: the turner gives way to a tram on either, and a tram does not
// enter while a turner is inside.
TEST_F(PriorityTest, TramAndLeftTurnAcrossItsTrack) {
  auto c = make({}, true);
  for (int from : {1, 2}) {
    SCOPED_TRACE(from);
    EXPECT_TRUE(blocking(*c, 1, L).count(ch(*c, from, S, 100)));
    auto left = car(1, 0, L, 2.0);
    ASSERT_TRUE(c->registerPosition(left.get()));
    setGap(left.get(), -0.6);
    EXPECT_FALSE(ask(*c, left.get()).stop);
    ASSERT_EQ(channel(*c, 1, 0, L)->getCount(), 1);
    auto tram = car(from, 100, S, 3.0, 2.0);
    ASSERT_TRUE(c->registerPosition(tram.get()));
    const Answer held = ask(*c, tram.get());
    EXPECT_TRUE(held.stop);
    EXPECT_EQ(held.text, "Cross");
    c->unregisterPosition(left.get());
    EXPECT_FALSE(ask(*c, tram.get()).stop);
    auto next = car(1, 0, L, 2.0);
    ASSERT_TRUE(c->registerPosition(next.get()));
    EXPECT_EQ(ask(*c, next.get()).text, "BL 0 1");
    for (auto* p : {tram.get(), next.get()}) c->unregisterPosition(p);
    EXPECT_TRUE(c->isEmpty());
  }
}

TEST_F(PriorityTest, BreakerLetsOneRandomApproachGo) {
  auto c = make({});
  std::vector<osg::ref_ptr<RoadElementPosition>> cars;
  for (int id : {1, 2, 3, 4}) cars.push_back(car(id, 0, S, 1.0 + id));
  cars.push_back(car(3, 0, S, 12.0));  // queued behind the one from the south
  for (auto& p : cars) ASSERT_TRUE(c->registerPosition(p.get()));
  ASSERT_EQ(candidates(*c).size(), 4u);

  // One of them still rolls up to its line: nothing is done yet.
  setGap(cars[0].get(), 2.0, 3.0);
  EXPECT_TRUE(candidates(*c).empty());
  testing::internal::CaptureStdout();
  EXPECT_EQ(ask(*c, cars[1].get()).text, "BL 0 1");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  setGap(cars[0].get(), 2.0, 0.0);

  kvo::srand15(7);
  const int draw = kvo::rand15() % 4;
  kvo::srand15(7);
  testing::internal::CaptureStdout();
  ask(*c, cars[1].get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ALL BLOCKED " + std::to_string(c->getChannels().size()) + "\n");
  EXPECT_EQ(c->getChannels().size(), 12u);

  // The drawn channel, in key order, lets its car nearest to the line go.
  std::vector<const NonRegulableIntersectionChannel*> allowing;
  for (const auto& e : c->getChannels()) {
    auto* n = static_cast<const NonRegulableIntersectionChannel*>(e.second.get());
    if (n->isAllowOneCar()) allowing.push_back(n);
  }
  ASSERT_EQ(allowing.size(), 1u);
  std::vector<const BaseIntersectionChannel*> waiting;
  for (const auto& e : c->getChannels())
    if (e.second->getWaitingCount()) waiting.push_back(e.second.get());
  EXPECT_EQ(allowing[0], waiting[static_cast<size_t>(draw)]);
  EXPECT_TRUE(candidates(*c).empty());

  RoadElementPosition* nearest = *std::min_element(
      allowing[0]->getWaitingPositions().begin(), allowing[0]->getWaitingPositions().end(),
      [&](RoadElementPosition* a, RoadElementPosition* b) {
        return allowing[0]->getDistanceToStopLine(a) < allowing[0]->getDistanceToStopLine(b);
      });
  EXPECT_FALSE(ask(*c, nearest).stop);
  EXPECT_EQ(allowing[0]->getAllowedPosition(), nearest);
  for (auto& p : cars)
    if (p.get() != nearest) { EXPECT_TRUE(ask(*c, p.get()).stop); }
  setGap(nearest, -0.6);
  EXPECT_FALSE(ask(*c, nearest).stop);
  EXPECT_FALSE(allowing[0]->isAllowOneCar());
  EXPECT_EQ(allowing[0]->getAllowedPosition(), nullptr);
  EXPECT_EQ(allowing[0]->getCount(), 1);
  EXPECT_TRUE(candidates(*c).empty());
}

TEST_F(PriorityTest, NoBreakerWhereMainRoadsMeetSideRoads) {
  auto c = make({3, 4});
  std::vector<osg::ref_ptr<RoadElementPosition>> cars;
  ASSERT_NO_FATAL_FAILURE(carPerApproach(*c, L, 2.0, cars));
  testing::internal::CaptureStdout();
  for (auto& p : cars) ask(*c, p.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(candidates(*c).empty());
}

// Three main roads and one side road: the main roads give way among
// themselves as equal roads do, so cars on them can wait for one another
// in a ring. Every way of turning for one standing car on each main road:
// where every one of them is held, the breaker lets one go; where one is
// free, it does nothing.
TEST_F(PriorityTest, BreakerFreesMainRoadsThatWaitInARing) {
  int rings = 0;
  for (int t1 : {L, S, R})
    for (int t2 : {L, S, R})
      for (int t3 : {L, S, R}) {
        SCOPED_TRACE(testing::Message() << "turns " << t1 << " " << t2 << " " << t3);
        auto c = make({4});
        ASSERT_FALSE(corner()->hasEquivalentSegments());
        std::vector<osg::ref_ptr<RoadElementPosition>> cars = {car(1, 0, t1, 2.0), car(2, 0, t2, 2.0),
                                                               car(3, 0, t3, 2.0)};
        for (auto& p : cars) ASSERT_TRUE(c->registerPosition(p.get()));
        // What each car is told while the breaker is kept out of it.
        int held = 0;
        for (auto& p : cars) {
          double gap = 0, speed = 0;
          held += c->getChannel(c->getRegisteredElement(p.get()))->getObstacleParams(p.get(), gap, speed) ? 1 : 0;
        }
        const std::vector<BaseIntersectionChannel*> drawn = candidates(*c);
        if (held < 3) {
          EXPECT_TRUE(drawn.empty());
          continue;
        }
        ++rings;
        EXPECT_EQ(drawn.size(), 3u);
        testing::internal::CaptureStdout();
        int going = 0;
        for (auto& p : cars) going += ask(*c, p.get()).stop ? 0 : 1;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ALL BLOCKED " + std::to_string(c->getChannels().size()) + "\n");
        EXPECT_EQ(going, 1);
      }
  EXPECT_GT(rings, 0);
}

// The breaker's car breaks a ring of standing cars; it still waits while a
// car on a crossing way is too near its line to stop, and goes once that
// car stands.
TEST_F(PriorityTest, AllowedCarWaitsForACrossingCarThatCannotStop) {
  auto c = make({});
  std::vector<osg::ref_ptr<RoadElementPosition>> cars;
  ASSERT_NO_FATAL_FAILURE(carPerApproach(*c, S, 2.0, cars));
  kvo::srand15(3);
  testing::internal::CaptureStdout();
  for (auto& p : cars) ask(*c, p.get());
  testing::internal::GetCapturedStdout();
  RoadElementPosition* allowed = nullptr;
  const BaseIntersectionChannel* allowing = nullptr;
  for (const auto& e : c->getChannels()) {
    auto* n = static_cast<const NonRegulableIntersectionChannel*>(e.second.get());
    if (n->isAllowOneCar()) {
      allowed = n->getAllowedPosition();
      allowing = n;
    }
  }
  ASSERT_TRUE(allowed);
  RoadElementPosition* crossing = nullptr;
  for (const BaseIntersectionChannel* x : allowing->getCrossChannels())
    for (RoadElementPosition* p : x->getWaitingPositions()) crossing = p;
  ASSERT_TRUE(crossing);

  setGap(crossing, 1.0, 8.0);
  const Answer held = ask(*c, allowed);
  EXPECT_TRUE(held.stop);
  EXPECT_EQ(held.text, "BL 0 1");
  setGap(crossing, 1.0, 0.0);
  EXPECT_FALSE(ask(*c, allowed).stop);
  EXPECT_EQ(static_cast<const NonRegulableIntersectionChannel*>(allowing)->getAllowedPosition(), allowed);
}

TEST_F(PriorityTest, RemovingTheAllowedCarClearsTheAllowance) {
  auto c = make({});
  std::vector<osg::ref_ptr<RoadElementPosition>> cars;
  ASSERT_NO_FATAL_FAILURE(carPerApproach(*c, S, 2.0, cars));
  kvo::srand15(3);
  testing::internal::CaptureStdout();
  ask(*c, cars[0].get());
  testing::internal::GetCapturedStdout();
  for (auto& p : cars) ask(*c, p.get());
  for (auto& p : cars) {
    auto* n = static_cast<NonRegulableIntersectionChannel*>(c->getChannel(c->getRegisteredElement(p.get())));
    if (!n->isAllowOneCar()) continue;
    EXPECT_EQ(n->getAllowedPosition(), p.get());
    c->unregisterPosition(p.get());
    EXPECT_FALSE(n->isAllowOneCar());
    EXPECT_EQ(n->getAllowedPosition(), nullptr);
    // The other three are still stuck: the breaker may act again.
    EXPECT_EQ(candidates(*c).size(), 3u);
    return;
  }
  ADD_FAILURE() << "no channel was allowed";
}

// Random traffic over the crossings of a lattice: the answers from the
// running totals match a visit of every channel after every step.
TEST_F(JunctionTest, TotalsAnswerAsAVisitOfEveryChannel) {
  ASSERT_TRUE(loadGraph(scenegen::gridNetwork(60, 50)));
  std::vector<osg::ref_ptr<NonRegulableIntersectionControllerNew>> controllers;
  for (zelvutils::VornStreetCorner* k : zelvutils::VornStreetManager::instance()->getCorners()) {
    osg::ref_ptr<BaseIntersectionController> m = makeIntersectionController(k);
    if (!m.valid()) continue;
    m->createChannels();
    controllers.push_back(static_cast<NonRegulableIntersectionControllerNew*>(m.get()));
  }
  ASSERT_GE(controllers.size(), 4u);

  struct Car {
    osg::ref_ptr<RoadElementPosition> p;
    NonRegulableIntersectionControllerNew* c = nullptr;
  };
  std::vector<Car> cars;
  kvo::srand15(2024);
  auto pick = [](int n) { return kvo::rand15() % n; };
  int breaks = 0, inside = 0, marked = 0;
  for (int step = 0; step < 3000; ++step) {
    NonRegulableIntersectionControllerNew* c = controllers[static_cast<size_t>(pick(static_cast<int>(controllers.size())))].get();
    const int op = pick(10);
    if (op < 3) {
      // A new car on a random channel of the crossing.
      auto it = c->getChannels().begin();
      std::advance(it, pick(static_cast<int>(c->getChannels().size())));
      RoadElement* e = it->first;
      osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1000 + step, kCarLength, 1.8);
      p->setRoadElement(e->prev(0), 0.0);
      p->setNextElement(e);
      setGap(p.get(), pick(20) - 2.0, pick(3) == 0 ? 2.0 : 0.0);
      if (c->registerPosition(p.get())) cars.push_back(Car{p, c});
    } else if (op < 7 && !cars.empty()) {
      Car& k = cars[static_cast<size_t>(pick(static_cast<int>(cars.size())))];
      if (pick(2)) setGap(k.p.get(), pick(20) - 2.0, pick(3) == 0 ? 2.0 : 0.0);
      testing::internal::CaptureStdout();
      double d = 0, v = 0;
      k.c->getObstacleParams(k.p.get(), d, v);
      breaks += testing::internal::GetCapturedStdout().empty() ? 0 : 1;
      c = k.c;
    } else if (op < 9 && !cars.empty()) {
      const size_t i = static_cast<size_t>(pick(static_cast<int>(cars.size())));
      cars[i].c->unregisterPosition(cars[i].p.get());
      c = cars[i].c;
      cars.erase(cars.begin() + static_cast<long>(i));
    } else {
      // The user car somewhere near the crossing.
      const auto& segs = c->getCorner()->getSegments();
      StreetPosition user;
      user.segment = segs[static_cast<size_t>(pick(static_cast<int>(segs.size())))];
      user.order = pick(2) == 1;
      user.lane = 0;
      user.distance = pick(60);
      for (auto& other : controllers) other->updateUserCarPosition(user);
      // Only the channels of the user's lane at the nearer corner, and
      // only within 20 of the street end, see the car waiting.
      const zelvutils::VornStreetSegment* s = user.segment;
      const zelvutils::VornStreetCorner* nearer =
          s->getLength() / 2 > user.distance ? s->getBeginCorner(user.order) : s->getEndCorner(user.order);
      for (auto& other : controllers)
        for (const auto& e : other->getChannels()) {
          const bool mine = nearer == other->getCorner() && e.first->segment() == s && e.first->order() == user.order &&
                            e.first->lane() == user.lane && s->getStreetEnd(user.order) - user.distance < 20;
          ASSERT_EQ(e.second->isUserCarWaiting(), mine);
          marked += mine ? 1 : 0;
          ASSERT_EQ(e.second->isUserCarApproaching(), mine);
          if (!mine) { ASSERT_FALSE(e.second->isUserCarOnIntersection()); }
        }
    }
    for (auto& other : {c}) {
      EXPECT_EQ(other->isEmpty(), other->isEmptyByScan());
      EXPECT_EQ(other->deadlockCandidates(), other->deadlockCandidatesByScan());
      inside += other->isEmpty() ? 0 : 1;
    }
  }
  for (auto& other : controllers) {
    EXPECT_EQ(other->isEmpty(), other->isEmptyByScan());
    EXPECT_EQ(other->deadlockCandidates(), other->deadlockCandidatesByScan());
  }
  // The walk reached the interesting states.
  EXPECT_GT(breaks, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GT(marked, 0);
}

}  // namespace

namespace {

// A side-road car standing first at its line gets its turn after the
// patience, even while main-road cars keep arriving: those that can still
// stop give way to it, one too close to stop goes first.
TEST_F(PriorityTest, SideCarInsistsAfterLongWait) {
  auto c = make({3, 4});
  double now = 0.0;
  c->setClock([&now] { return now; });
  auto side = car(3, 0, S, 0.2);
  ASSERT_TRUE(c->registerPosition(side.get()));
  // A stream on the main road: always one car approaching.
  auto main = car(1, 0, S, 20.0, 10.0);
  ASSERT_TRUE(c->registerPosition(main.get()));
  EXPECT_EQ(ask(*c, side.get()).text, "BL 0 1");
  now = 39.0;
  EXPECT_EQ(ask(*c, side.get()).text, "BL 0 1");
  EXPECT_FALSE(ask(*c, main.get()).stop);
  now = 41.0;
  EXPECT_FALSE(ask(*c, side.get()).stop);
  EXPECT_TRUE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());

  struct Case {
    const char* name;
    double gap, speed;  // the main-road car's
    bool mainGives;
  };
  const Case cases[] = {
      {"far enough to stop", 20.0, 10.0, true},
      {"standing at its line", 0.2, 0.0, true},
      {"too close to stop", 2.0, 10.0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    setGap(main.get(), k.gap, k.speed);
    const Answer m = ask(*c, main.get());
    EXPECT_EQ(m.stop, k.mainGives);
    if (k.mainGives) { EXPECT_EQ(m.text, "GIVE"); }
    EXPECT_EQ(ask(*c, side.get()).stop, !k.mainGives);
  }
  // Inside, the side car's claim ends; the main road has its way again.
  setGap(main.get(), 20.0, 10.0);
  setGap(side.get(), -0.6);
  EXPECT_FALSE(ask(*c, side.get()).stop);
  EXPECT_FALSE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());
  EXPECT_EQ(ask(*c, main.get()).text, "NB 1");
  c->unregisterPosition(side.get());
  EXPECT_FALSE(ask(*c, main.get()).stop);
  c->unregisterPosition(main.get());
}

// A side car that has waited long enough to insist on its turn still
// gives way to a tram on the main road: trams go first, and the tram asks
// nobody to give way to it.
TEST_F(PriorityTest, AnInsistingCarStillGivesWayToATram) {
  auto c = make({3, 4}, true);
  double now = 0.0;
  c->setClock([&now] { return now; });
  auto side = car(3, 0, S, 0.2), main = car(1, 0, S, 20.0, 10.0);
  for (auto* p : {side.get(), main.get()}) ASSERT_TRUE(c->registerPosition(p));
  ask(*c, side.get());
  now = 41.0;
  EXPECT_FALSE(ask(*c, side.get()).stop);
  ASSERT_TRUE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());
  EXPECT_EQ(ask(*c, main.get()).text, "GIVE");
  // A tram far enough to stop comes along either track.
  for (int from : {1, 2}) {
    SCOPED_TRACE(from);
    auto tram = car(from, 100, S, 30.0, 8.0);
    ASSERT_TRUE(c->registerPosition(tram.get()));
    EXPECT_FALSE(ask(*c, tram.get()).stop);
    EXPECT_TRUE(ask(*c, side.get()).stop);
    c->unregisterPosition(tram.get());
    EXPECT_FALSE(ask(*c, side.get()).stop);
  }
  for (auto* p : {side.get(), main.get()}) c->unregisterPosition(p);
}

// Two cars standing at the line of one channel (side by side, the
// second registered from the next lane) do not take the claim from each
// other: the first one's wait counts on.
TEST_F(PriorityTest, SecondCarAtTheLineDoesNotRestartTheWait) {
  auto c = make({3, 4});
  double now = 0.0;
  c->setClock([&now] { return now; });
  auto first = car(3, 0, S, 0.2), second = car(3, 0, S, 0.3), main = car(1, 0, S, 20.0, 10.0);
  for (auto* p : {first.get(), second.get(), main.get()}) ASSERT_TRUE(c->registerPosition(p));
  for (now = 0.0; now < 41.0; now += 0.5) {
    ask(*c, first.get());
    ask(*c, second.get());
  }
  EXPECT_TRUE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());
  EXPECT_EQ(ask(*c, main.get()).text, "GIVE");
  for (auto* p : {first.get(), second.get(), main.get()}) c->unregisterPosition(p);
}

// A car waiting for room beyond the junction makes no claim meanwhile;
// once it can go, its wait still counts.
TEST_F(PriorityTest, HeldCarMakesNoClaim) {
  auto c = make({3, 4});
  double now = 0.0;
  c->setClock([&now] { return now; });
  auto side = car(3, 0, S, 0.2), main = car(1, 0, S, 20.0, 10.0);
  for (auto* p : {side.get(), main.get()}) ASSERT_TRUE(c->registerPosition(p));
  ask(*c, side.get());
  now = 41.0;
  ask(*c, side.get());
  c->holdBack(side.get());
  EXPECT_FALSE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());
  EXPECT_FALSE(ask(*c, main.get()).stop);
  now = 42.0;
  ask(*c, side.get());
  EXPECT_TRUE(static_cast<NonRegulableIntersectionChannel*>(channel(*c, 3, 0, S))->isInsisting());
  EXPECT_EQ(ask(*c, main.get()).text, "GIVE");
  for (auto* p : {side.get(), main.get()}) c->unregisterPosition(p);
}

}  // namespace
