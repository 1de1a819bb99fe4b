// The controller of a crossing with a traffic light, on a four-way
// crossing of one lane per direction: 1 from the west, 2 from the east,
// 3 from the south, 4 from the north; 1 and 2 form the light's direction 0.
#include <gtest/gtest.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/NonRegulableIntersectionControllerNew.h>
#include <vorncar/RegulableIntersectionController.h>

#include <cmath>
#include <set>

#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include "junction_fixture.h"
#include "trafficmanager/IntersectionControllers.h"

using namespace junction;
using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::TrafficLight;

namespace {

class LightTest : public JunctionTest {
 protected:
  void SetUp() override {
    JunctionTest::SetUp();
    ASSERT_TRUE(install(scenegen::crossing(1)));
  }
  // The light of the plain table: direction 0 green from 0 to 15 s,
  // blinking to 18, yellow to 21, then direction 1.
  osg::ref_ptr<RegulableIntersectionController> lit(TrafficLight*& l) {
    l = &light({1, 2}, {3, 4});
    osg::ref_ptr<RegulableIntersectionController> c = new RegulableIntersectionController(corner());
    c->createChannels();
    c->setClock([this] { return now; });
    return c;
  }
  void at(TrafficLight* l, double t) {
    now = t;
    l->update(t);
  }
  double now = 0.0;
};

TEST_F(JunctionTest, EveryCrossingCornerGetsItsKindOfController) {
  struct Case {
    const char* name;
    scenegen::Network net;
    int crossings;
  };
  const std::vector<Case> cases = {{"four-way", scenegen::crossing(2), 1},
                                   {"T junction", scenegen::teeCrossing(1), 1},
                                   {"straight joints", scenegen::straightRoad(3), 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(load(k.net));
    buildShared();
    int made = 0;
    for (zelvutils::VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners()) {
      osg::ref_ptr<BaseIntersectionController> plain = makeIntersectionController(c);
      ASSERT_EQ(plain.valid(), c->isCross());
      if (!plain.valid()) continue;
      ++made;
      EXPECT_TRUE(dynamic_cast<NonRegulableIntersectionControllerNew*>(plain.get()));
      TrafficLight light;
      c->setTrafficLight(&light);
      osg::ref_ptr<BaseIntersectionController> regulated = makeIntersectionController(c);
      c->setTrafficLight(nullptr);
      EXPECT_TRUE(dynamic_cast<RegulableIntersectionController*>(regulated.get()));

      // One channel per approach lane and successor, keyed by its entry.
      plain->createChannels();
      std::set<RoadElement*> expected;
      for (zelvutils::VornStreetSegment* s : c->getSegments()) {
        const bool d = !c->getOutOrder(s);
        for (int lane = s->getLeftLaneNumber(d); lane <= s->getRightLaneNumber(d); ++lane) {
          RoadElement* line = zelvutils::RoadElementManager::instance()->findElement(s, d, lane, true);
          for (unsigned i = 0; line && i < line->nextSize(); ++i) expected.insert(line->next(i));
        }
      }
      std::set<RoadElement*> keys;
      for (const auto& e : plain->getChannels()) {
        keys.insert(e.first);
        EXPECT_EQ(e.second->getEnterElement(), e.first);
        EXPECT_TRUE(e.first->isIntersection());
      }
      EXPECT_EQ(keys, expected);
      EXPECT_GE(keys.size(), 2u * c->getSegments().size());
    }
    EXPECT_EQ(made, k.crossings);
  }
}

TEST_F(LightTest, RegistrationFailuresAreReportedAndChangeNothing) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  auto ok = car(1, 0, S, 5);
  RoadElement* e = entry(1, 0, S);

  osg::ref_ptr<RoadElementPosition> inside = new RoadElementPosition(50, kCarLength, 1.8);
  inside->setRoadElement(e, 0.0);
  // Leaving the crossing eastwards: a free end follows.
  osg::ref_ptr<RoadElementPosition> away = new RoadElementPosition(51, kCarLength, 1.8);
  away->setRoadElement(zelvutils::RoadElementManager::instance()->findElement(seg(2), !in(2), 0, true), 10.0);
  osg::ref_ptr<RegulableIntersectionController> bare = new RegulableIntersectionController(corner());

  struct Case {
    BaseIntersectionController* controller;
    RoadElementPosition* position;
    std::string message;
  };
  ASSERT_TRUE(c->registerPosition(ok.get()));
  const std::string id = std::to_string(ok->getRoadElement()->id());
  const std::vector<Case> cases = {
      {c.get(), inside.get(), "BaseIntersectionController::registerPosition: element->isIntersection()\n"},
      {c.get(), away.get(),
       "BaseIntersectionController::registerPosition: !nextElement || !nextElement->isIntersection()\n"},
      {c.get(), ok.get(), "BaseIntersectionController::registerPosition: position is already registered\n"},
      {bare.get(), ok.get(), "BaseIntersectionController::registerPosition: failed to find channel " + id + " 0\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(k.controller->registerPosition(k.position));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message);
  }
  EXPECT_EQ(c->getRegisteredElement(inside.get()), nullptr);
  EXPECT_EQ(c->getRegisteredElement(ok.get()), e);
  EXPECT_EQ(channel(*c, 1, 0, S)->getWaitingCount(), 1);
  EXPECT_EQ(c->getInfoMessage(away.get()), "No message");
  double d = 0, v = 0;
  EXPECT_FALSE(c->getObstacleParams(away.get(), d, v));

  // Unregistering a stranger does nothing; the registered car leaves.
  c->unregisterPosition(away.get());
  c->unregisterPosition(ok.get());
  EXPECT_EQ(c->getRegisteredElement(ok.get()), nullptr);
  EXPECT_EQ(channel(*c, 1, 0, S)->getWaitingCount(), 0);
}

TEST_F(LightTest, LightPhasesAtTheStopLine) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  // Direction 0 shows red and yellow just before its green comes back.
  double redYellow = -1;
  for (double t = 0; t < l->getCycle() && redYellow < 0; t += 0.25) {
    l->update(t);
    if (l->getState()[TrafficLight::Car0] == TrafficLight::RedYellow) redYellow = t;
  }
  ASSERT_GE(redYellow, 0);
  struct Case {
    const char* name;
    double time;
    int state;
    double gap;
    bool stop;
  };
  const std::vector<Case> cases = {
      {"yellow", 19.0, TrafficLight::Yellow, 3.0, true},
      {"red", 25.0, TrafficLight::Red, 2.0, true},
      {"red and yellow", redYellow, TrafficLight::RedYellow, 1.0, true},
      {"green, 3.9 s to yellow", 14.1, TrafficLight::Green, 3.0, true},
      {"green, 4 s to yellow", 14.0, TrafficLight::Green, 3.0, false},
      {"green blinking", 16.0, TrafficLight::GreenBlinking, 3.0, true},
      {"front 0.6 past the line at red", 25.0, TrafficLight::Red, -0.6, false},
      {"front 0.5 past the line at red", 25.0, TrafficLight::Red, -0.5, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    at(l, k.time);
    ASSERT_EQ(l->getTrafficState(seg(1)), k.state);
    auto p = car(1, 0, S, k.gap);
    ASSERT_TRUE(c->registerPosition(p.get()));
    const Answer a = ask(*c, p.get());
    EXPECT_EQ(a.stop, k.stop);
    EXPECT_NEAR(a.distance, k.gap, 1e-9);
    if (k.stop) {
      EXPECT_EQ(a.text, "Red");
      EXPECT_EQ(a.speed, 0.0);
    }
    // Past the line the car is inside the junction, whatever the light.
    EXPECT_EQ(channel(*c, 1, 0, S)->getCount(), k.gap < -0.5 ? 1 : 0);
    c->unregisterPosition(p.get());
    EXPECT_TRUE(c->isEmpty());
  }
}

// A new green waits while a car rolls through the junction. Once every car
// inside stands (a turner whose exit filled up) the index follows the light,
// and of the new group only the cars whose ways miss the standing car go.
TEST_F(LightTest, NewGreenWaitsForCarsInsideOnItsWay) {
  struct Case {
    const char* name;
    int turn;      // of the car left inside from the west
    double speed;  // its speed
  };
  const Case cases[] = {{"rolling straight", S, 5.0}, {"standing straight", S, 0.0}, {"standing left", L, 0.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrafficLight* l = nullptr;
    auto c = lit(l);
    at(l, 5.0);
    auto west = car(1, 0, k.turn, 2.0);
    ASSERT_TRUE(c->registerPosition(west.get()));
    setGap(west.get(), -1.0, k.speed);
    EXPECT_FALSE(ask(*c, west.get()).stop);
    EXPECT_FALSE(c->isEmpty());

    at(l, 25.0);  // direction 1 green
    const bool rolling = k.speed > 0;
    int held = 0, going = 0;
    for (int id : {3, 4})
      for (int turn : {L, S, R}) {
        SCOPED_TRACE(id * 10 + turn);
        auto p = car(id, 0, turn, 2.0);
        ASSERT_TRUE(c->registerPosition(p.get()));
        const BaseIntersectionChannel* own = channel(*c, id, 0, turn);
        const bool meets = std::isfinite(channel(*c, 1, 0, k.turn)->conflictWith(own));
        const Answer a = ask(*c, p.get());
        EXPECT_EQ(c->getCurrentTrafficIndex(), rolling ? 0 : 1);
        EXPECT_EQ(a.stop, rolling || meets);
        if (a.stop) { EXPECT_EQ(a.text, "Wait index"); }
        (a.stop ? held : going) += 1;
        c->unregisterPosition(p.get());
      }
    // Some of the new group's ways cross the one left inside, some miss it.
    if (!rolling) {
      EXPECT_GT(held, 0);
      EXPECT_GT(going, 0);
    }
    auto south = car(3, 0, S, 2.0);
    ASSERT_TRUE(c->registerPosition(south.get()));
    c->unregisterPosition(west.get());
    EXPECT_FALSE(ask(*c, south.get()).stop);
    EXPECT_EQ(c->getCurrentTrafficIndex(), 1);
  }
}

TEST_F(LightTest, LeftTurnerGivesWayToOncomingTraffic) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  EXPECT_EQ(asSet(channel(*c, 1, 0, L)->getCrossChannels()),
            (ChannelSet{channel(*c, 2, 0, S), channel(*c, 2, 0, R), channel(*c, 2, 0, L)}));
  for (int turn : {S, R}) EXPECT_TRUE(channel(*c, 1, 0, turn)->getCrossChannels().empty());

  at(l, 5.0);
  auto first = car(1, 0, L, 2.0), second = car(1, 0, L, 9.0);
  auto oncoming = car(2, 0, S, 20.0, 5.0);  // still rolling up to its line
  for (auto* p : {first.get(), second.get(), oncoming.get()}) ASSERT_TRUE(c->registerPosition(p));

  // Nobody of its own channel inside: the first one enters ...
  EXPECT_FALSE(ask(*c, first.get()).stop);
  setGap(first.get(), -0.6);
  EXPECT_FALSE(ask(*c, first.get()).stop);
  // ... and keeps to the far end of its entry element.
  Answer a = ask(*c, first.get());
  EXPECT_TRUE(a.stop);
  EXPECT_EQ(a.text, "Cross");
  EXPECT_NEAR(a.distance, entry(1, 0, L)->getLength() - 0.6, 1e-9);
  EXPECT_EQ(a.speed, 0.0);
  EXPECT_EQ(ask(*c, second.get()).text, "Many cars");

  // The oncoming car stops: the one held inside still blocks its channel
  // until it is asked again.
  setGap(oncoming.get(), 20.0, 0.0);
  EXPECT_EQ(ask(*c, second.get()).text, "Blocking");
  EXPECT_FALSE(ask(*c, first.get()).stop);
  EXPECT_EQ(static_cast<IntersectionChannel*>(channel(*c, 1, 0, L))->getBlockingPosition(), nullptr);
  EXPECT_FALSE(ask(*c, second.get()).stop);
}

// Opposite left turns pass close at the centre: inside the junction one
// waits at the far end of its entry element until the other is through.
// The one whose front is already past its entry element goes on; with both
// before it, the channel that comes first.
TEST_F(LightTest, OppositeLeftTurnsTakeTurns) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  EXPECT_EQ(asSet(channel(*c, 2, 0, L)->getCrossChannels()),
            (ChannelSet{channel(*c, 1, 0, S), channel(*c, 1, 0, R), channel(*c, 1, 0, L)}));
  const bool westFirst = channel(*c, 1, 0, L)->getNumber() < channel(*c, 2, 0, L)->getNumber();
  const int lo = westFirst ? 1 : 2, hi = westFirst ? 2 : 1;
  const double loThrough = -(entry(lo, 0, L)->getLength() + 0.5);
  const double hiThrough = -(entry(hi, 0, L)->getLength() + 0.5);
  struct Case {
    const char* name;
    double loGap, hiGap;  // fronts before the stop line, once inside
    bool loHeld, hiHeld;
  };
  const Case cases[] = {
      {"both just inside", -0.6, -0.6, false, true},
      {"second channel's car past its entry", -0.6, hiThrough, true, false},
      {"first channel's car past its entry", loThrough, -0.6, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    at(l, 5.0);
    auto a = car(lo, 0, L, 2.0), b = car(hi, 0, L, 2.0);
    for (auto* p : {a.get(), b.get()}) ASSERT_TRUE(c->registerPosition(p));
    // Past the line both start moving.
    for (auto* p : {a.get(), b.get()}) {
      setGap(p, -0.6);
      ask(*c, p);
    }
    setGap(a.get(), k.loGap);
    setGap(b.get(), k.hiGap);
    const Answer first = ask(*c, a.get()), second = ask(*c, b.get());
    EXPECT_EQ(first.stop, k.loHeld);
    EXPECT_EQ(second.stop, k.hiHeld);
    EXPECT_EQ((k.loHeld ? first : second).text, "Cross");
    // Once the one going is through, the other goes.
    c->unregisterPosition(k.loHeld ? b.get() : a.get());
    EXPECT_FALSE(ask(*c, k.loHeld ? a.get() : b.get()).stop);
    c->unregisterPosition(k.loHeld ? a.get() : b.get());
    EXPECT_TRUE(c->isEmpty());
  }
}

// Oncoming traffic does not enter while a left turn is under way across
// its path; a left turner still before its arc does not hold it.
TEST_F(LightTest, OncomingWaitsForALeftTurnUnderWay) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  for (int turn : {S, R}) {
    const auto& across = static_cast<IntersectionChannel*>(channel(*c, 2, 0, turn))->getTurningAcross();
    EXPECT_EQ(ChannelSet(across.begin(), across.end()), (ChannelSet{channel(*c, 1, 0, L)}));
  }
  EXPECT_TRUE(static_cast<IntersectionChannel*>(channel(*c, 2, 0, L))->getTurningAcross().empty());
  const double through = -(entry(1, 0, L)->getLength() + 0.5);
  struct Case {
    const char* name;
    double leftGap;  // the left turner's front before the stop line, once inside
    bool held;
  };
  const Case cases[] = {{"left turner held before its arc", -0.6, false}, {"left turner on its arc", through, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    at(l, 5.0);
    auto left = car(1, 0, L, 2.0);
    ASSERT_TRUE(c->registerPosition(left.get()));
    setGap(left.get(), -0.6);
    ask(*c, left.get());
    setGap(left.get(), k.leftGap);
    for (int turn : {S, R}) {
      auto oncoming = car(2, 0, turn, 3.0);
      ASSERT_TRUE(c->registerPosition(oncoming.get()));
      const Answer a = ask(*c, oncoming.get());
      EXPECT_EQ(a.stop, k.held);
      if (k.held) { EXPECT_EQ(a.text, "Cross"); }
      c->unregisterPosition(left.get());
      EXPECT_FALSE(ask(*c, oncoming.get()).stop);
      c->unregisterPosition(oncoming.get());
      ASSERT_TRUE(c->registerPosition(left.get()));
      setGap(left.get(), -0.6);
      ask(*c, left.get());
      setGap(left.get(), k.leftGap);
    }
    c->unregisterPosition(left.get());
    EXPECT_TRUE(c->isEmpty());
  }
}

// Inside the junction an oncoming car standing before its arc (queued
// behind a turning car) does not hold a left turner, and stays where it
// stands while the left turn passes in front of it.
TEST_F(LightTest, StandingOncomingCarAndLeftTurnDoNotWaitForEachOther) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  const double through = -(entry(1, 0, L)->getLength() + 0.5);
  struct Case {
    const char* name;
    double oncomingSpeed;
    double leftGap;  // the left turner's front before the stop line
    bool leftHeld, oncomingHeld;
  };
  const Case cases[] = {
      {"oncoming car rolling", 5.0, -0.6, true, false},
      {"oncoming car standing", 0.0, -0.6, false, false},
      {"oncoming car standing, left turn under way", 0.0, through, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    at(l, 5.0);
    auto left = car(1, 0, L, 2.0), oncoming = car(2, 0, S, 2.0);
    for (auto* p : {left.get(), oncoming.get()}) {
      ASSERT_TRUE(c->registerPosition(p));
      setGap(p, -0.6);
      ask(*c, p);
    }
    setGap(oncoming.get(), -0.6, k.oncomingSpeed);
    setGap(left.get(), k.leftGap);
    const Answer a = ask(*c, left.get());
    EXPECT_EQ(a.stop, k.leftHeld);
    const Answer b = ask(*c, oncoming.get());
    EXPECT_EQ(b.stop, k.oncomingHeld);
    if (k.oncomingHeld) {
      EXPECT_EQ(b.text, "Cross");
      EXPECT_EQ(b.distance, 0.0);
    }
    for (auto* p : {left.get(), oncoming.get()}) c->unregisterPosition(p);
  }
}

TEST_F(LightTest, ArrowSections) {
  seg(1)->info().leftGreenArrow[in(1) ? 0 : 1] = true;
  seg(3)->info().rightRedArrow[in(3) ? 0 : 1] = true;
  TrafficLight* l = nullptr;
  auto c = lit(l);
  // The right turner on its arrow gives way to the street on its left.
  EXPECT_EQ(asSet(channel(*c, 3, 0, R)->getCrossChannels()), (ChannelSet{channel(*c, 1, 0, S), channel(*c, 1, 0, R)}));

  auto leftTurner = car(1, 0, L, 2.0), rightTurner = car(3, 0, R, 2.0), crossing = car(1, 0, S, 6.0);
  for (auto* p : {leftTurner.get(), rightTurner.get()}) ASSERT_TRUE(c->registerPosition(p));
  auto show = [l](int car0, int car1, int arrow0, int arrow1) {
    const std::int32_t s[TrafficLight::StateSize] = {car0, car1, TrafficLight::BipedRed, TrafficLight::BipedRed,
                                                     arrow0, arrow1};
    l->setState(s);
  };
  struct Case {
    const char* name;
    int car0, car1, arrow0, arrow1;
    bool crossingWaits;
    std::string left, right;  // empty: may go
  };
  const std::vector<Case> cases = {
      {"green, arrows off", 0, 3, 0, 0, false, "No left arrow", "No right arrow"},
      {"left arrow", 0, 3, 1, 0, false, "", "No right arrow"},
      {"right arrow, street on the left empty", 0, 3, 0, 2, false, "No left arrow", ""},
      {"right arrow, a car waits on the left", 0, 3, 0, 2, true, "No left arrow", "Many cars (arrow)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    show(k.car0, k.car1, k.arrow0, k.arrow1);
    if (k.crossingWaits) { ASSERT_TRUE(c->registerPosition(crossing.get())); }
    const Answer a = ask(*c, leftTurner.get()), b = ask(*c, rightTurner.get());
    EXPECT_EQ(a.stop ? a.text : "", k.left);
    EXPECT_EQ(b.stop ? b.text : "", k.right);
    c->unregisterPosition(crossing.get());
  }
}

TEST_F(LightTest, UserCarMarksTheChannelsOfItsLane) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  const double end = seg(1)->getStreetEnd(in(1));
  ASSERT_GT(seg(1)->getLength(), 40.0);
  StreetPosition user;
  user.segment = seg(1);
  user.order = in(1);
  user.lane = 0;
  struct Case {
    const char* name;
    double distance;
    bool waiting, inside;
  };
  const std::vector<Case> cases = {{"19 before the street end", end - 19, true, false},
                                   {"20 before", end - 20, false, false},
                                   {"first half", 30, false, false},
                                   {"past the street end", end + 1, true, true},
                                   {"back before the end: still inside", end - 1, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    user.distance = k.distance;
    c->updateUserCarPosition(user);
    for (const auto& e : c->getChannels()) {
      const BaseIntersectionChannel* ch = e.second.get();
      const bool mine = e.first->segment() == seg(1) && e.first->lane() == 0;
      EXPECT_EQ(ch->isUserCarWaiting(), mine && k.waiting);
      EXPECT_EQ(ch->isUserCarApproaching(), mine && k.waiting);
      EXPECT_EQ(ch->isUserCarOnIntersection(), mine && k.inside);
      EXPECT_EQ(ch->getWaitingCount(), mine && k.waiting ? 1 : 0);
    }
    EXPECT_EQ(c->isEmpty(), !k.inside);
    EXPECT_EQ(c->isEmptyByScan(), !k.inside);
  }
  // Another street: every flag is cleared.
  user.segment = seg(3);
  user.order = in(3);
  user.distance = seg(3)->getStreetEnd(in(3)) - 5;
  c->updateUserCarPosition(user);
  EXPECT_EQ(channel(*c, 1, 0, S)->getWaitingCount(), 0);
  EXPECT_EQ(channel(*c, 3, 0, S)->getWaitingCount(), 1);
  user.segment = nullptr;
  c->updateUserCarPosition(user);
  for (const auto& e : c->getChannels()) EXPECT_EQ(e.second->getWaitingCount(), 0);
  EXPECT_TRUE(c->isEmpty());
}

}  // namespace

namespace {

// An oncoming right turner meets a left turn only where both join the
// street they turn into: standing on its short arc, queued behind its
// lane's cars, it does not hold the left turner; rolling, it does.
TEST_F(LightTest, StandingRightTurnerDoesNotHoldALeftTurn) {
  TrafficLight* l = nullptr;
  auto c = lit(l);
  const double overArc = -(entry(2, 0, R)->getLength() + 0.7);
  for (double speed : {0.0, 3.0}) {
    SCOPED_TRACE(speed);
    at(l, 5.0);
    auto left = car(1, 0, L, 2.0), right = car(2, 0, R, 2.0);
    for (auto* p : {left.get(), right.get()}) {
      ASSERT_TRUE(c->registerPosition(p));
      setGap(p, -0.6);
      ask(*c, p);
    }
    setGap(right.get(), overArc, speed);
    EXPECT_EQ(ask(*c, left.get()).stop, speed > 0.0);
    for (auto* p : {left.get(), right.get()}) c->unregisterPosition(p);
    EXPECT_TRUE(c->isEmpty());
  }
}

}  // namespace

namespace {

// The avenue's crossing under a light: two lanes each way either side of a
// lawn with the tram tracks (1 from the west, 2 from the east), one-lane
// streets across (3 from the south, 4 from the north). The avenue's left
// turns are one arc from the stop line on: the straight piece before it is
// a sliver, so a left turner is held on its arc, short of the track.
class AvenueTest : public JunctionTest {
 protected:
  void SetUp() override {
    JunctionTest::SetUp();
    scenegen::Network net;
    net.add(-300, 0, 0, 0, 2, -5);
    net.add(0, 0, 300, 0, 2, -5);
    net.add(0, -400, 0, 0, 1, 3);
    net.add(0, 0, 0, 400, 1, 3);
    net.code(1, 2001);
    net.code(2, 2001);
    net.link();
    ASSERT_TRUE(install(net));
    TrafficLight* l = &light({1, 2}, {3, 4});
    c = new RegulableIntersectionController(corner());
    c->createChannels();
    c->setClock([] { return 5.0; });
    l->update(5.0);
  }
  osg::ref_ptr<RegulableIntersectionController> c;
};

// A tram straight through from the east and a car turning left from the
// west: the turner is held on its arc short of the track while the tram
// rolls through or stands across its way, and a tram that has come over
// its line stops short of a turn under way.
TEST_F(AvenueTest, TramAndOppositeLeftTurnOnOneArcSeeEachOther) {
  const int lane = seg(1)->getLeftLaneNumber(in(1));
  BaseIntersectionChannel* left = channel(*c, 1, lane, L);
  BaseIntersectionChannel* tram = channel(*c, 2, 100, S);
  ASSERT_TRUE(left && tram);
  ASSERT_LT(entry(1, lane, L)->getLength(), 1.0);
  EXPECT_TRUE(asSet(left->getCrossChannels()).count(tram));
  const double leftHold = left->holdFor(tram), tramHold = tram->meetingHold(left);
  ASSERT_TRUE(std::isfinite(leftHold) && std::isfinite(tramHold));
  EXPECT_GT(leftHold, 5.0);
  EXPECT_LT(leftHold, left->conflictWith(tram));

  struct Case {
    const char* name;
    double leftGap, tramGap, tramSpeed;  // fronts before the stop line, once inside
    bool leftHeld, tramHeld;
    double leftDistance, tramDistance;  // when held
  };
  const Case cases[] = {
      {"tram rolling through", -0.6, -0.6, 8.0, true, false, leftHold - 0.6, 0.0},
      {"tram standing across the arc", -0.6, -(tram->conflictWith(left) + 6.0), 0.0, true, false, leftHold - 0.6,
       0.0},
      {"turn under way, tram over its line", -(leftHold + 1.0), -0.6, 8.0, false, true, 0.0, tramHold - 0.6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto car1 = car(1, lane, L, 2.0), tram1 = car(2, 100, S, 2.0);
    for (auto* p : {car1.get(), tram1.get()}) {
      ASSERT_TRUE(c->registerPosition(p));
      setGap(p, -0.6);
      ask(*c, p);
    }
    setGap(car1.get(), k.leftGap);
    setGap(tram1.get(), k.tramGap, k.tramSpeed);
    const Answer a = ask(*c, car1.get()), b = ask(*c, tram1.get());
    EXPECT_EQ(a.stop, k.leftHeld);
    EXPECT_EQ(b.stop, k.tramHeld);
    if (k.leftHeld) {
      EXPECT_EQ(a.text, "Cross");
      EXPECT_NEAR(a.distance, k.leftDistance, 1e-9);
    }
    if (k.tramHeld) {
      EXPECT_EQ(b.text, "Cross");
      EXPECT_NEAR(b.distance, k.tramDistance, 1e-9);
    }
    for (auto* p : {car1.get(), tram1.get()}) c->unregisterPosition(p);
    EXPECT_TRUE(c->isEmpty());
  }
}

}  // namespace
