// The lane-graph builder on generated street networks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/LaneChains.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include "lanes_fixture.h"

using namespace zelvutils;
using namespace lanegraph;

namespace {

constexpr int S = TurnStraight, Lt = TurnLeft, R = TurnRight;

std::vector<RoadElement*> junctionChain(RoadElement* in, int turn) {
  std::vector<RoadElement*> chain;
  for (unsigned i = 0; i < in->nextSize(); ++i) {
    RoadElement* e = in->next(i);
    if (!e || !e->isIntersection() || e->intersectionTurnType() != turn) continue;
    while (e && e->isIntersection()) {
      chain.push_back(e);
      e = e->nextSize() == 1 ? e->next(0) : nullptr;
    }
    break;
  }
  return chain;
}

// The crossing with tram tracks on some arms: (arm, code) in the order set,
// code 2001 for route 0, 2002 for route 1.
scenegen::Network tramCrossing(std::initializer_list<std::pair<int, int>> armCodes) {
  scenegen::Network net = scenegen::crossing();
  for (const auto& a : armCodes) net.code(a.first, a.second);
  return net;
}

}  // namespace

TEST_F(LaneGraphTest, LanesOfASegmentAtTheirOffsets) {
  ASSERT_TRUE(load(scenegen::crossing(3)));
  osg::ref_ptr<Graph> g = build();
  const VornStreetSegment* s = seg(2);
  const double w = s->getLaneWidth(), h = s->getDemarcationHalfWidth();
  for (bool o : {false, true}) {
    for (int L = 0; L < 3; ++L) {
      const auto lane = laneElements(g->getElements(), s, o, L);
      ASSERT_EQ(lane.size(), 1u) << "order " << o << " lane " << L;
      RoadElement* e = lane[0];
      EXPECT_EQ(g->findElement(s, o, L, true), e);
      EXPECT_EQ(g->findElement(s, o, L, false), nullptr);
      EXPECT_DOUBLE_EQ(e->d(), -(L + 0.5) * w - h);
      // The centre line lies d to the left of the reference line.
      const osg::Vec2f p(e->startPoint().x(), e->startPoint().y());
      EXPECT_NEAR(s->getDeviation(p, o), e->d(), 1e-4);
      EXPECT_NEAR(e->getLength(), s->getStreetEnd(o) - s->getStreetBegin(o), 1e-3);
    }
    EXPECT_EQ(g->findElement(s, o, 3, true), nullptr);
  }
}

TEST_F(LaneGraphTest, StraightJointLinksLinesDirectly) {
  ASSERT_TRUE(load(scenegen::straightRoad(3)));
  osg::ref_ptr<Graph> g = build();
  for (const auto& e : g->getElements()) EXPECT_TRUE(e->toLine()) << "no arc on a straight road";
  EXPECT_EQ(g->getElements().size(), 6u);
  RoadElement* a = g->findElement(seg(1), true, 0, true);
  RoadElement* b = g->findElement(seg(2), true, 0, true);
  RoadElement* c = g->findElement(seg(3), true, 0, true);
  ASSERT_EQ(a->nextSize(), 1u);
  EXPECT_EQ(a->next(0), b);
  ASSERT_EQ(b->prevSize(), 1u);
  EXPECT_EQ(b->prev(0), a);
  EXPECT_EQ(b->next(0), c);
  EXPECT_TRUE(c->isDeadEnd());
  // The other way round.
  RoadElement* cb = g->findElement(seg(3), false, 0, true);
  ASSERT_EQ(cb->nextSize(), 1u);
  EXPECT_EQ(cb->next(0), g->findElement(seg(2), false, 0, true));
}

// Lanes 0 and 1 meet lanes 0, 1 and 2 at a bend: linked through arcs by
// number, whichever segment is built first.
TEST_F(LaneGraphTest, BendLinksLanesOfTheSameNumber) {
  for (bool firstNarrow : {true, false}) {
    SCOPED_TRACE(firstNarrow ? "narrow segment first" : "wide segment first");
    scenegen::Network net;
    if (firstNarrow) {
      net.add(0, 0, 100, 0, 2);
      net.add(100, 0, 100, 100, 3);
    } else {
      net.add(100, 0, 100, 100, 3);
      net.add(0, 0, 100, 0, 2);
    }
    net.link();
    ASSERT_TRUE(load(net));
    osg::ref_ptr<Graph> g = build();
    const VornStreetSegment* narrow = seg(firstNarrow ? 1 : 2);
    const VornStreetSegment* wide = seg(firstNarrow ? 2 : 1);
    // Narrow runs into the bend in direction true, wide out of it in true.
    for (int L = 0; L < 2; ++L) {
      RoadElement* in = g->findElement(narrow, true, L, true);
      RoadElement* arc = g->findElement(narrow, true, L, false);
      RoadElement* out = g->findElement(wide, true, L, true);
      ASSERT_TRUE(in && arc && out);
      ASSERT_TRUE(arc->toArc());
      EXPECT_FALSE(arc->isIntersection());
      ASSERT_EQ(in->nextSize(), 1u);
      EXPECT_EQ(in->next(0), arc);
      ASSERT_EQ(arc->nextSize(), 1u);
      EXPECT_EQ(arc->next(0), out);
      ASSERT_EQ(out->prevSize(), 1u);
      EXPECT_EQ(out->prev(0), arc);
      // The lines end and start exactly on the arc.
      EXPECT_EQ(in->endPoint(), arc->startPoint());
      EXPECT_EQ(out->startPoint(), arc->endPoint());
      // And back the other way.
      RoadElement* back = g->findElement(wide, false, L, true);
      RoadElement* backArc = g->findElement(wide, false, L, false);
      ASSERT_TRUE(back && backArc);
      EXPECT_EQ(back->next(0), backArc);
      EXPECT_EQ(backArc->next(0), g->findElement(narrow, false, L, true));
    }
    RoadElement* lane2 = g->findElement(wide, true, 2, true);
    ASSERT_TRUE(lane2);
    EXPECT_EQ(lane2->prevSize(), 0u);
    // Lane 2 running into the bend gets its arc but nothing after it.
    RoadElement* arc2 = g->findElement(wide, false, 2, false);
    ASSERT_TRUE(arc2);
    EXPECT_TRUE(arc2->isDeadEnd());
  }
}

TEST_F(LaneGraphTest, OneWaySegmentOnlyInItsDirection) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2}});
  ASSERT_TRUE(load(net));
  VornStreetSegment* s = seg(1);
  s->info().isOneWay = true;
  s->info().oneWayOrder = true;
  osg::ref_ptr<Graph> g = build();
  EXPECT_TRUE(laneElements(g->getElements(), s, false, 0).empty());
  for (int L = -2; L <= 1; ++L) EXPECT_TRUE(g->findElement(s, true, L, true)) << L;
  EXPECT_EQ(g->getElements().size(), 4u);
  // Lanes of the other half lie left of the reference line.
  EXPECT_GT(g->findElement(s, true, -2, true)->d(), 0.0);
}

TEST_F(LaneGraphTest, BadSegmentHasNoLanes) {
  ASSERT_TRUE(load(scenegen::straightRoad(2)));
  seg(1)->info().isBadSegment = true;
  osg::ref_ptr<Graph> g = build();
  EXPECT_EQ(g->findElement(seg(1), true, 0, true), nullptr);
  EXPECT_EQ(g->getElements().size(), 2u);
}

TEST_F(LaneGraphTest, ExtraAndLeftLaneIndents) {
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 2}});
  ASSERT_TRUE(load(net));
  VornStreetSegment* s = seg(1);
  SegmentInfo& i = s->info();
  i.extraLaneExit[0] = true;
  i.leftLane[0] = true;
  i.leftLaneEntry[0] = true;
  i.leftLaneExit[0] = true;
  osg::ref_ptr<Graph> g = build();
  const double full = s->getStreetEnd(true) - s->getStreetBegin(true);
  const double ramp = 3.0 * s->getLaneWidth() * 0.5;
  RoadElement* left = g->findElement(s, true, -1, true);
  ASSERT_TRUE(left);
  EXPECT_NEAR(left->getLength(), full - 2 * ramp, 1e-3);
  EXPECT_NEAR(s->getDistance(osg::Vec2f(left->startPoint().x(), left->startPoint().y()), true),
              s->getStreetBegin(true) + ramp, 1e-3);
  EXPECT_NEAR(g->findElement(s, true, 0, true)->getLength(), full, 1e-3);
  EXPECT_NEAR(g->findElement(s, true, 1, true)->getLength(), full - ramp, 1e-3);
  // The other direction has neither.
  EXPECT_EQ(g->findElement(s, false, -1, true), nullptr);
  EXPECT_NEAR(g->findElement(s, false, 1, true)->getLength(), full, 1e-3);
}

TEST_F(LaneGraphTest, InitBuildsOnce) {
  ASSERT_TRUE(load(scenegen::crossing()));
  osg::ref_ptr<Graph> g = new Graph;
  EXPECT_FALSE(g->isInitialized());
  g->init();
  EXPECT_TRUE(g->isInitialized());
  const std::size_t n = g->getElements().size();
  const int count = RoadElement::_count;
  g->init();
  EXPECT_EQ(g->getElements().size(), n);
  EXPECT_EQ(RoadElement::_count, count);
}

// ---- junction turns -----------------------------------------------------------

TEST_F(LaneGraphTest, FourWayWithoutArrowsOrSigns) {
  ASSERT_TRUE(load(scenegen::crossing()));
  osg::ref_ptr<Graph> g = build();
  // Arm 1 runs into the junction in direction true: straight 2, left 4, right 3.
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 0), (std::set<Turn>{{S, 2, 0}, {Lt, 4, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 1), (std::set<Turn>{{S, 2, 1}, {R, 3, 1}}));
  // Arm 4 runs in against its direction: straight 3, left 2, right 1.
  EXPECT_EQ(turnsFrom(*g, seg(4), false, 0), (std::set<Turn>{{S, 3, 0}, {Lt, 2, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(4), false, 1), (std::set<Turn>{{S, 3, 1}, {R, 1, 1}}));
  // Leaving lanes have no turns.
  EXPECT_TRUE(turnsFrom(*g, seg(1), false, 0).empty());
}

TEST_F(LaneGraphTest, TJunctionWithoutArrowsOrSigns) {
  ASSERT_TRUE(load(scenegen::teeCrossing()));
  osg::ref_ptr<Graph> g = build();
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 0), (std::set<Turn>{{S, 2, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 1), (std::set<Turn>{{S, 2, 1}, {R, 3, 1}}));
  EXPECT_EQ(turnsFrom(*g, seg(2), false, 0), (std::set<Turn>{{S, 1, 0}, {Lt, 3, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(2), false, 1), (std::set<Turn>{{S, 1, 1}}));
  EXPECT_EQ(turnsFrom(*g, seg(3), true, 0), (std::set<Turn>{{Lt, 1, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(3), true, 1), (std::set<Turn>{{R, 2, 1}}));
}

// Lane arrows, suspended lane signs (group 20) and roadside direction signs
// (group 4) of each kind, on arm 1 of a four-way junction with two lanes.
namespace {
enum class Mark { Arrow, Suspended, Roadside };
struct TurnCase {
  Mark mark;
  int kind;
  int lane;  // lane of the arrow or suspended sign
  bool tJunction;
  std::set<int> lane0, lane1;  // turns left open on each lane
};

const TurnCase kTurnCases[] = {
    // Arrows decide alone for their lane; the other lane keeps the rules.
    {Mark::Arrow, 1, 0, false, {S}, {S, R}},
    {Mark::Arrow, 2, 0, false, {R}, {S, R}},
    {Mark::Arrow, 3, 1, false, {S, Lt}, {Lt}},
    {Mark::Arrow, 4, 0, false, {S, R}, {S, R}},
    {Mark::Arrow, 5, 1, false, {S, Lt}, {S, Lt}},
    {Mark::Arrow, 6, 0, false, {S, Lt, R}, {S, R}},
    {Mark::Arrow, 3, 1, true, {S}, {}},  // no left leg: nothing to turn into
    // Suspended signs over one lane act like arrows.
    {Mark::Suspended, 1, 0, false, {S}, {S, R}},
    {Mark::Suspended, 2, 1, false, {S, Lt}, {R}},
    {Mark::Suspended, 3, 1, false, {S, Lt}, {Lt}},
    {Mark::Suspended, 4, 0, false, {S, R}, {S, R}},
    {Mark::Suspended, 5, 1, false, {S, Lt}, {S, Lt}},
    // Roadside signs act on every lane, with the outer-lane rule.
    {Mark::Roadside, 1, 0, false, {S}, {S}},
    {Mark::Roadside, 2, 0, false, {}, {R}},
    {Mark::Roadside, 3, 0, false, {Lt}, {}},
    {Mark::Roadside, 4, 0, false, {S}, {S, R}},
    {Mark::Roadside, 5, 0, false, {S, Lt}, {S}},
    {Mark::Roadside, 6, 0, false, {Lt}, {R}},
    {Mark::Roadside, 6, 0, true, {}, {R}},
    {Mark::Roadside, 1, 0, true, {S}, {S}},
};

std::set<int> kinds(const std::set<Turn>& turns) {
  std::set<int> out;
  for (const Turn& t : turns) out.insert(t.turn);
  return out;
}
}  // namespace

TEST_F(LaneGraphTest, TurnsUnderArrowAndSignKinds) {
  std::vector<VornStreetArrow> arrows(1);
  for (const TurnCase& c : kTurnCases) {
    SCOPED_TRACE(testing::Message() << "mark " << int(c.mark) << " kind " << c.kind << " lane " << c.lane
                                    << (c.tJunction ? " T" : " four-way"));
    ASSERT_TRUE(load(c.tJunction ? scenegen::teeCrossing() : scenegen::crossing()));
    VornStreetSegment* s = seg(1);
    SegmentInfo& info = s->info();
    std::unique_ptr<VornStreetSign> sign;
    switch (c.mark) {
      case Mark::Arrow:
        arrows[0].x = -20;
        arrows[0].y = c.lane == 0 ? -2 : -6;
        arrows[0].segment = s;
        arrows[0].lane = c.lane;
        arrows[0].type = static_cast<char>(c.kind);
        info.arrows[0].push_back(&arrows[0]);
        info.hasArrows = true;
        break;
      case Mark::Suspended:
        sign.reset(new VornStreetSign(s, -20, -4, 20, char(c.kind), 0, 0, 0, 0, true, false, c.lane));
        info.signs.push_back(sign.get());
        info.hasSuspendedSigns = true;
        break;
      case Mark::Roadside:
        sign.reset(new VornStreetSign(s, -20, -10, 4, char(c.kind), 0, 0, 0, 0, true, false,
                                      VornStreetSign::nolane));
        info.signs.push_back(sign.get());
        break;
    }
    osg::ref_ptr<Graph> g = build();
    EXPECT_EQ(kinds(turnsFrom(*g, s, true, 0)), c.lane0);
    EXPECT_EQ(kinds(turnsFrom(*g, s, true, 1)), c.lane1);
    // Marks of arm 1 say nothing about the arm opposite.
    EXPECT_EQ(kinds(turnsFrom(*g, seg(2), false, 0)), (std::set<int>{S, Lt}));
  }
}

TEST_F(LaneGraphTest, TurnTargetLanes) {
  ASSERT_TRUE(load(scenegen::crossing()));
  // Arrows open every turn from both lanes.
  std::vector<VornStreetArrow> arrows(2);
  SegmentInfo& info = seg(1)->info();
  for (int L = 0; L < 2; ++L) {
    arrows[L].lane = L;
    arrows[L].type = 6;  // forbids nothing as a lane arrow
    arrows[L].segment = seg(1);
    info.arrows[0].push_back(&arrows[L]);
  }
  info.hasArrows = true;
  // The right leg has three lanes, the straight leg one.
  seg(3)->info().lanes = 3;
  seg(2)->info().lanes = 1;
  osg::ref_ptr<Graph> g = build();
  // Straight: the same lane or the nearest one; left: the leftmost lane;
  // right: the same place counted from the right edge.
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 0), (std::set<Turn>{{S, 2, 0}, {Lt, 4, 0}, {R, 3, 1}}));
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 1), (std::set<Turn>{{S, 2, 0}, {Lt, 4, 0}, {R, 3, 2}}));
}

TEST_F(LaneGraphTest, RoundaboutLeftTurnLaneByLane) {
  ASSERT_TRUE(load(scenegen::crossing()));
  seg(1)->info().isCircus = true;
  seg(4)->info().isCircus = true;
  seg(2)->info().isCircus = true;
  // A roadside sign that forbids the left turn.
  VornStreetSign sign(seg(1), -20, -10, 4, 1, 0, 0, 0, 0, true, false, VornStreetSign::nolane);
  seg(1)->info().signs.push_back(&sign);
  osg::ref_ptr<Graph> g = build();
  // Left into the roundabout lane by lane, whatever the sign says.
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 0), (std::set<Turn>{{S, 2, 0}, {Lt, 4, 0}}));
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 1), (std::set<Turn>{{S, 2, 1}, {Lt, 4, 1}}));
  // A right turn into a roundabout segment from any lane (arm 3 into 2).
  EXPECT_EQ(kinds(turnsFrom(*g, seg(3), true, 0)), (std::set<int>{S, Lt, R}));
  EXPECT_EQ(turnsFrom(*g, seg(3), true, 0).count(Turn{R, 2, 0}), 1u);
}

TEST_F(LaneGraphTest, OneWayTargetAgainstItsDirectionGetsNoTurn) {
  ASSERT_TRUE(load(scenegen::crossing()));
  // Arm 4 may only be driven towards the junction (direction false).
  seg(4)->info().isOneWay = true;
  seg(4)->info().oneWayOrder = false;
  osg::ref_ptr<Graph> g = build();
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 0), (std::set<Turn>{{S, 2, 0}}));
  // From the one-way arm every lane of its half turns by the usual rules.
  EXPECT_EQ(kinds(turnsFrom(*g, seg(4), false, -2)), (std::set<int>{S, Lt}));
  EXPECT_EQ(kinds(turnsFrom(*g, seg(4), false, 1)), (std::set<int>{S, R}));
}

TEST_F(LaneGraphTest, AlignedTurnIsTwoStraightHalves) {
  ASSERT_TRUE(load(scenegen::crossing()));
  osg::ref_ptr<Graph> g = build();
  RoadElement* in = g->findElement(seg(1), true, 0, true);
  RoadElement* out = g->findElement(seg(2), true, 0, true);
  const auto chain = junctionChain(in, S);
  ASSERT_EQ(chain.size(), 2u);
  const osg::Vec3f m = (in->endPoint() + out->startPoint()) * 0.5f;
  EXPECT_TRUE(chain[0]->toLine() && chain[1]->toLine());
  EXPECT_EQ(chain[0]->startPoint(), in->endPoint());
  EXPECT_EQ(chain[0]->endPoint(), m);
  EXPECT_EQ(chain[1]->startPoint(), m);
  EXPECT_EQ(chain[1]->endPoint(), out->startPoint());
  EXPECT_EQ(chain[1]->next(0), out);
  EXPECT_EQ(chain[0]->prev(0), in);
  for (RoadElement* e : chain) {
    EXPECT_EQ(e->segment(), seg(1));
    EXPECT_EQ(e->lane(), 0);
    EXPECT_TRUE(e->isIntersection());
  }
  // Out lists the straight halves among its previous elements.
  bool found = false;
  for (unsigned i = 0; i < out->prevSize(); ++i) found = found || out->prev(i) == chain[1];
  EXPECT_TRUE(found);
}

TEST_F(LaneGraphTest, TurnIsLineArcLine) {
  ASSERT_TRUE(load(scenegen::crossing()));
  osg::ref_ptr<Graph> g = build();
  for (auto [lane, turn, outSeg] : {std::tuple{0, Lt, 4}, std::tuple{1, R, 3}}) {
    RoadElement* in = g->findElement(seg(1), true, lane, true);
    const bool outOrder = outSeg == 4;
    RoadElement* out = g->findElement(seg(outSeg), outOrder, lane, true);
    const auto chain = junctionChain(in, turn);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_TRUE(chain[0]->toLine());
    ASSERT_TRUE(chain[1]->toArc());
    EXPECT_TRUE(chain[2]->toLine());
    EXPECT_EQ(chain[0]->startPoint(), in->endPoint());
    EXPECT_EQ(chain[0]->endPoint(), chain[1]->startPoint());
    EXPECT_EQ(chain[2]->startPoint(), chain[1]->endPoint());
    EXPECT_EQ(chain[2]->endPoint(), out->startPoint());
    EXPECT_EQ(chain[2]->next(0), out);
    EXPECT_EQ(chain[1]->toArc()->getArc().counterClockwise, turn == Lt);
    // The arc leaves heading as the incoming lane and arrives as the outgoing.
    EXPECT_GT(chain[1]->getDir(0) * in->getDir(0), 0.95);
    EXPECT_GT(chain[1]->getDir(chain[1]->getLength()) * out->getDir(0), 0.95);
    // Junction arcs are not found as lane arcs.
    EXPECT_EQ(g->findElement(seg(1), true, lane, false), nullptr);
  }
}

// ---- trams ------------------------------------------------------------------------

TEST_F(LaneGraphTest, TramTracksAlongTheirRoutes) {
  // Route 0 on arms 1 and 2, route 1 on arm 4 only.
  ASSERT_TRUE(load(tramCrossing({{1, 2001}, {2, 2001}, {4, 2002}})));
  osg::ref_ptr<Graph> g = build();
  std::map<int, int> perSegment;
  for (const auto& e : g->getTramElements()) {
    EXPECT_EQ(e->lane(), 100);
    // Each direction on its own track, right of the reference line.
    EXPECT_DOUBLE_EQ(e->d(), -1.5);
    if (!e->isIntersection()) ++perSegment[e->segment()->getId()];
  }
  EXPECT_EQ(perSegment, (std::map<int, int>{{1, 2}, {2, 2}, {4, 2}}));
  // Trams are not cars.
  for (const auto& e : g->getElements()) EXPECT_NE(e->lane(), 100);
  RoadElement* t1 = g->findElement(seg(1), true, 100, true);
  ASSERT_TRUE(t1);
  // Right of the reference line, as the car lanes of its direction are;
  // the opposite track as far on the other side.
  RoadElement* car = g->findElement(seg(1), true, 0, true);
  ASSERT_TRUE(car);
  EXPECT_NEAR(t1->startPoint().y(), 1.5 * (car->startPoint().y() > 0 ? 1 : -1), 1e-5);
  RoadElement* back = g->findElement(seg(1), false, 100, true);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->startPoint().y(), -t1->startPoint().y(), 1e-5);
  // Straight through on route 0, in both directions; no turn into route 1.
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 100), (std::set<Turn>{{S, 2, 100}}));
  EXPECT_EQ(turnsFrom(*g, seg(2), false, 100), (std::set<Turn>{{S, 1, 100}}));
  EXPECT_TRUE(turnsFrom(*g, seg(4), false, 100).empty());
  EXPECT_EQ(g->getTramElements().size(), 6u + 4u);
}

TEST_F(LaneGraphTest, TramTurnUsesTheTramArc) {
  ASSERT_TRUE(load(tramCrossing({{1, 2001}, {4, 2001}})));
  osg::ref_ptr<Graph> g = build();
  RoadElement* in = g->findElement(seg(1), true, 100, true);
  ASSERT_TRUE(in);
  const auto chain = junctionChain(in, Lt);
  ASSERT_EQ(chain.size(), 3u);
  ArcRoadElement* arc = chain[1]->toArc();
  ASSERT_TRUE(arc);
  const SegmentConnectionArc expected = seg(1)->getEndCorner(true)->getArcTram(seg(1), 1.5, seg(4), 1.5);
  EXPECT_NEAR(arc->getRadius(), expected.radius, 1e-6);
  EXPECT_EQ(chain[2]->next(0), g->findElement(seg(4), true, 100, true));
}

TEST_F(LaneGraphTest, TramRouteAroundABend) {
  const scenegen::Network net = scenegen::tramBend();
  ASSERT_TRUE(load(net));
  osg::ref_ptr<Graph> g = build();
  RoadElement* a = g->findElement(seg(1), true, 100, true);
  RoadElement* arc = g->findElement(seg(1), true, 100, false);
  ASSERT_TRUE(a && arc);
  EXPECT_EQ(a->next(0), arc);
  EXPECT_EQ(arc->next(0), g->findElement(seg(2), true, 100, true));
  EXPECT_EQ(g->findElement(seg(2), false, 100, false)->next(0), g->findElement(seg(1), false, 100, true));
}

// ---- lookups ------------------------------------------------------------------------

// The index answers as the scan in creation order does.
TEST_F(LaneGraphTest, FindElementMatchesTheLinearScan) {
  scenegen::Network net = scenegen::gridNetwork(300, 40, 2);
  ASSERT_TRUE(load(net));
  VornStreetSegment* s = seg(5);
  s->info().isOneWay = true;
  s->info().oneWayOrder = false;
  osg::ref_ptr<Graph> g = build();
  auto scan = [&](const VornStreetSegment* sg, bool o, int lane, bool line) -> RoadElement* {
    const auto& list = lane == 100 ? g->getTramElements() : g->getElements();
    for (const auto& e : list)
      if (e->segment() == sg && e->order() == o && e->lane() == lane && !e->isIntersection() &&
          (line ? e->toLine() != nullptr : e->toArc() != nullptr))
        return e.get();
    return nullptr;
  };
  int found = 0;
  for (int id = 1; id <= net.count(); ++id)
    for (bool o : {false, true})
      for (int lane : {-2, -1, 0, 1, 2, 100})
        for (bool line : {false, true}) {
          RoadElement* want = scan(seg(id), o, lane, line);
          ASSERT_EQ(g->findElement(seg(id), o, lane, line), want) << id << " " << o << " " << lane;
          found += want != nullptr;
        }
  EXPECT_GT(found, 2 * net.count());
  EXPECT_EQ(g->findElement(nullptr, true, 0, true), nullptr);
}

TEST_F(LaneGraphTest, CopySharesTheElements) {
  ASSERT_TRUE(load(scenegen::crossing()));
  osg::ref_ptr<Graph> g = build();
  osg::ref_ptr<Graph> copy = new Graph(*g);
  EXPECT_TRUE(copy->isInitialized());
  ASSERT_EQ(copy->getElements().size(), g->getElements().size());
  EXPECT_EQ(copy->getElements()[3], g->getElements()[3]);
  EXPECT_EQ(copy->findElement(seg(2), false, 1, true), g->findElement(seg(2), false, 1, true));
}

TEST_F(LaneGraphTest, TramTurnWithoutArcIsReportedAndLeftOut) {
  // Arms no longer than the tram's cut length at the junction: no tram arc.
  scenegen::Network net = scenegen::linked({{-10, 0, 0, 0, 1}, {0, 0, 10, 0, 1}, {0, -10, 0, 0, 1},
                                            {0, 0, 0, 10, 1}});
  net.code(1, 2001);
  net.code(2, 2001);
  net.code(4, 2001);
  ASSERT_TRUE(load(net));
  testing::internal::CaptureStderr();
  osg::ref_ptr<Graph> g = build();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to construct intersection element\n"), std::string::npos);
  // The straight track needs no arc and is there; the left turn is not.
  EXPECT_EQ(turnsFrom(*g, seg(1), true, 100), (std::set<Turn>{{S, 2, 100}}));
  EXPECT_TRUE(g->isInitialized());
}

// ---- positions moving over the graph ----------------------------------------------

TEST_F(LaneGraphTest, TramRunsAlongItsRouteThroughTheJunction) {
  ASSERT_TRUE(load(tramCrossing({{1, 2001}, {2, 2001}})));
  osg::ref_ptr<Graph> g = build();
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(1, 10, 2.5);
  p->setRoadElement(g->findElement(seg(1), true, 100, true), 0);
  osg::Vec3f last = p->getPosition(0);
  int entered = 0;
  for (int i = 0; i < 100 && p->getRoadElement()->segment() != seg(2); ++i) {
    entered += p->progress(10, 0.5);
    const osg::Vec3f now = p->getPosition(0);
    EXPECT_NEAR((now - last).length(), 5.0, 1e-3);
    EXPECT_NEAR(now.y(), last.y(), 1e-4);  // the track keeps to its line
    last = now;
  }
  EXPECT_EQ(p->getRoadElement(), g->findElement(seg(2), true, 100, true));
  EXPECT_EQ(entered, 3);  // two junction halves, then the next street
}

// Cars wander over a lattice, choosing at forks with the process's
// generator: they move steadily, with no jump, until a free end.
TEST_F(LaneGraphTest, PositionsProgressOverALattice) {
  ASSERT_TRUE(load(scenegen::gridNetwork(200, 60, 2)));
  osg::ref_ptr<Graph> g = build();
  kvo::srand15(11);
  int forks = 0, junctions = 0;
  for (int car = 0; car < 4; ++car) {
    osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(car, 4, 2);
    p->setRoadElement(g->findElement(seg(1 + 37 * car), car % 2 == 0, 0, true), 0);
    osg::Vec3f last = p->getPosition(0);
    for (int step = 0; step < 400; ++step) {
      if (p->needNextElement()) {
        RoadElement* e = p->getRoadElement();
        if (e->isDeadEnd()) break;
        ++forks;
        p->setNextElement(e->next(static_cast<unsigned>(kvo::rand15()) % e->nextSize()));
      }
      p->progress(8, 0.25);
      junctions += p->getRoadElement()->isIntersection();
      const osg::Vec3f now = p->getPosition(0);
      ASSERT_LE((now - last).length(), 2.0 + 1e-3) << "car " << car << " step " << step;
      ASSERT_GT((now - last).length(), 0.5) << "car " << car << " step " << step;
      last = now;
    }
  }
  EXPECT_GT(forks, 10);
  EXPECT_GT(junctions, 10);
}

TEST_F(LaneGraphTest, ParkedCarsPassTouchesOnlyStreetLines) {
  ASSERT_TRUE(load(scenegen::crossing(1)));
  // Cars parked along arm 1 towards the junction.
  SegmentInfo& i = seg(1)->info();
  i.rightObstacles = true;
  i.rightObstaclesBegin = 30;
  i.rightObstaclesEnd = 50;
  osg::ref_ptr<Graph> g = build();
  LineRoadElement* l = g->findElement(seg(1), true, 0, true)->toLine();
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->hasIndent());
  EXPECT_FALSE(l->hasObstacles());
  EXPECT_TRUE(l->hasConnection());
  for (const auto& e : g->getElements()) {
    LineRoadElement* line = e->toLine();
    if (!line || line == l) continue;
    EXPECT_FALSE(line->hasIndent()) << e->id();
  }
  EXPECT_FALSE(g->findElement(seg(1), false, 0, true)->toLine()->hasIndent());
}

// ---- links as indices -------------------------------------------------------------

// The index lists every car and tram element once, with the successors of
// its links in their order and as predecessors every element linking to it;
// an element of another graph or made by hand is none of its own.
TEST_F(LaneGraphTest, ChainsHoldTheLinksOfEveryElement) {
  scenegen::Network net = scenegen::gridNetwork(12, 40);
  net.code(1, 2001);
  net.code(2, 2001);
  ASSERT_TRUE(load(net));
  osg::ref_ptr<Graph> g = build();
  ASSERT_TRUE(g->getChains());
  const LaneChains& chains = *g->getChains();
  std::vector<RoadElement*> all;
  for (const auto& e : g->getElements()) all.push_back(e.get());
  for (const auto& e : g->getTramElements()) all.push_back(e.get());
  ASSERT_GT(g->getTramElements().size(), 0u);
  ASSERT_EQ(chains.size(), all.size());
  std::multiset<std::pair<std::uint32_t, std::uint32_t>> links, reversed;
  for (RoadElement* e : all) {
    const std::uint32_t i = chains.find(e);
    ASSERT_NE(i, LaneChains::kNone);
    EXPECT_EQ(chains.element(i), e);
    EXPECT_DOUBLE_EQ(chains.length(i), e->getLength());
    std::vector<std::uint32_t> next;
    for (unsigned k = 0; k < e->nextSize(); ++k) next.push_back(chains.find(e->next(k)));
    EXPECT_EQ(std::vector<std::uint32_t>(chains.nextBegin(i), chains.nextEnd(i)), next);
    for (std::uint32_t j : next) links.insert({i, j});
    for (const std::uint32_t* p = chains.prevBegin(i); p != chains.prevEnd(i); ++p) reversed.insert({*p, i});
  }
  EXPECT_EQ(reversed, links);

  osg::ref_ptr<Graph> other = build();
  EXPECT_EQ(chains.find(other->getElements().front().get()), LaneChains::kNone);
  osg::ref_ptr<LineRoadElement> loose =
      new LineRoadElement(nullptr, true, 0.0, 0, false, TurnStraight, osg::Vec3f(0, 0, 0), osg::Vec3f(5, 0, 0));
  EXPECT_EQ(chains.find(loose.get()), LaneChains::kNone);
  // A graph copied keeps the same index.
  osg::ref_ptr<Graph> copy = new Graph;
  *copy = *g;
  EXPECT_EQ(copy->getChains().get(), &chains);
}

// ---- the whole graph ----------------------------------------------------------------

namespace {

// FNV-1a over the graph as its consumers see it: every element in list
// order with its kind, serial (counted from the first), place, lane, turn,
// length and end points (to a thousandth) and its successors and
// predecessors in link order, by their place in the lists.
struct GraphSum {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(double v) { add(static_cast<std::int64_t>(std::llround(v * 1000.0))); }
};

std::uint64_t graphSum(const Graph& g) {
  std::vector<RoadElement*> all;
  for (const auto& e : g.getElements()) all.push_back(e.get());
  for (const auto& e : g.getTramElements()) all.push_back(e.get());
  std::map<const RoadElement*, std::int64_t> place;
  for (std::size_t i = 0; i < all.size(); ++i) place[all[i]] = static_cast<std::int64_t>(i);
  auto at = [&](const RoadElement* e) -> std::int64_t {
    const auto it = place.find(e);
    return it == place.end() ? -1 : it->second;
  };
  GraphSum s;
  s.add(static_cast<std::int64_t>(g.getElements().size()));
  s.add(static_cast<std::int64_t>(g.getTramElements().size()));
  const int first = all.empty() ? 0 : all.front()->id();
  for (RoadElement* e : all) {
    s.add(static_cast<std::int64_t>(e->toLine() ? 1 : e->toArc() ? 2 : 0));
    s.add(static_cast<std::int64_t>(e->id() - first));
    s.add(static_cast<std::int64_t>(e->segment() ? e->segment()->getId() : -1));
    s.add(static_cast<std::int64_t>(e->order()));
    s.add(static_cast<std::int64_t>(e->lane()));
    s.add(e->d());
    s.add(static_cast<std::int64_t>(e->isIntersection()));
    s.add(static_cast<std::int64_t>(e->intersectionTurnType()));
    s.add(e->getLength());
    for (const osg::Vec3f& p : {e->startPoint(), e->endPoint()}) {
      s.add(static_cast<double>(p.x()));
      s.add(static_cast<double>(p.y()));
    }
    s.add(static_cast<std::int64_t>(e->nextSize()));
    for (unsigned k = 0; k < e->nextSize(); ++k) s.add(at(e->next(k)));
    s.add(static_cast<std::int64_t>(e->prevSize()));
    for (unsigned k = 0; k < e->prevSize(); ++k) s.add(at(e->prev(k)));
  }
  return s.h;
}

}  // namespace

// The graph built on the benchmark's lattice (tram routes on every seventh
// street) and on the demo town stays the same, element for element and link
// for link, as the build is made faster.
TEST_F(LaneGraphTest, GraphUnchangedOnLatticeAndTown) {
  struct Case {
    const char* name;
    scenegen::Network net;
    std::size_t cars, trams;
    std::uint64_t sum;
  };
  scenegen::Network lattice = scenegen::gridNetwork(1000, 60, 3);
  for (int i = 2; i <= lattice.count(); i += 7) lattice.code(i, 2001);
  Case cases[] = {{"lattice", lattice, 6628, 286, 2586402304403828012ull},
                   {"town", scenegen::town(), 326, 20, 388625621120711355ull}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvo::World world;
    ASSERT_TRUE(load(c.net));
    osg::ref_ptr<Graph> g = build();
    EXPECT_EQ(g->getElements().size(), c.cars);
    EXPECT_EQ(g->getTramElements().size(), c.trams);
    EXPECT_EQ(graphSum(*g), c.sum);
  }
}
