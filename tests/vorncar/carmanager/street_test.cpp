// The start positions moved to the kerb and the street under a car.
#include <roadnet/RoadElement.h>
#include <roadnet/VornStreetSegment.h>

#include <cmath>
#include <random>
#include <string>

#include "manager_fixture.h"

namespace {

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

// Turns the car's forward axis, +x, by the rotation and returns its direction in the ground plane
// in radians, 0 for east and positive towards north.
double headingAngle(const osg::Quat& q) {
  const osg::Vec3f h = q * osg::Vec3f(1, 0, 0);
  return std::atan2(h.y(), h.x());
}

// The expected deviation of a car's middle at the kerb, negative on the car's own half. The outer
// side stays 0.1 inside the edge of the lanes: with width 1.8, one lane of 3.5 and no demarcation
// it is 0.9 - 3.5 + 0.1 = -2.5, which puts the outer side at -3.4.
double kerbOffset(const VornStreetSegment* s, bool o, double width) {
  return width / 2 - (s->getTotalLanes(o) * s->getLaneWidth() + s->getDemarcationHalfWidth()) + 0.1;
}

using StreetTest = ManagerTest;

TEST_F(StreetTest, AdjustCarPositionPutsTheCarAtTheKerb) {
  const double width = 1.8;
  for (int lanes : {1, 2}) {
    scenegen::Network net = scenegen::linked({{0, 0, 100, 0, lanes}, {100, 0, 200, 0, lanes}});
    ASSERT_TRUE(loadStreets(net));
    // Either side of the first segment, and a place off every street.
    const osg::Quat turned(0.3, osg::Vec3d(0, 0, 1));
    manager_->setHomePositions({{osg::Vec3f(40, -2, 0), turned}, {osg::Vec3f(60, 2.5f, 0), turned},
                                {osg::Vec3f(-50, 0, 0), turned}});
    manager_->adjustCarPosition(width);
    const VornStreetSegment* s = seg(1);
    // The second position lies on the opposite side, where distances count from the far end: x =
    // 60 on a segment of 100 is 40 along.
    const struct {
      bool order;
      float along;
    } expected[] = {{true, 40}, {false, 140 - 100}};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("lanes " + std::to_string(lanes) + " position " + std::to_string(i));
      const osg::Vec3f p = manager_->getHomePositions()[i];
      const osg::Vec2f p2(p.x(), p.y());
      EXPECT_NEAR(s->getDistance(p2, expected[i].order), expected[i].along, 1e-3);
      EXPECT_NEAR(s->getDeviation(p2, expected[i].order), kerbOffset(s, expected[i].order, width), 1e-4);
      EXPECT_EQ(p.z(), 0.0f);
      // Along the kerb the heading stays as it was.
      EXPECT_EQ(manager_->getHomeRotations()[i], turned);
    }
    // A position that belongs to no street must come back unchanged, hence the exact comparison.
    EXPECT_EQ(manager_->getHomePositions()[2], osg::Vec3f(-50, 0, 0));
  }
}

TEST_F(StreetTest, AdjustCarPositionFollowsTheBendPastTheStreetEnds) {
  // A left bend of one-lane segments: 1 runs east to the corner, 2 north.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1}, {100, 0, 100, 100, 1}});
  ASSERT_TRUE(loadStreets(net));
  VornStreetSegment* a = seg(1);
  VornStreetSegment* b = seg(2);
  const double width = 1.8;
  // The straight parts stop short of the corner at (100, 0), and the bend fills the space between
  // them. The asserts after this make sure that there is such a space to test.
  const double end = a->getStreetEnd(true), begin = b->getStreetBegin(true);
  ASSERT_LT(end, a->getLength());
  ASSERT_GT(begin, 0.0);
  // The outer kerb's arc, for its length only.
  osg::ref_ptr<zelvutils::ArcRoadElement> arc =
      new zelvutils::ArcRoadElement(a, true, kerbOffset(a, true, width), 0, b, true, kerbOffset(b, true, width), 0,
                                    false, zelvutils::TurnStraight, false);
  ASSERT_TRUE(arc->isValidArc());
  const double len = arc->getLength();
  // Where the arc leaves 1 and joins 2.
  const double a0 = a->getDistance(osg::Vec2f(arc->startPoint().x(), arc->startPoint().y()), true);
  const double b0 = b->getDistance(osg::Vec2f(arc->endPoint().x(), arc->endPoint().y()), true);
  // The arc may start later than the straight ends and finish before the next one begins. The
  // third position below uses the stretch between the street's end and the arc's start.
  ASSERT_GE(a0, end - 1e-3);
  ASSERT_LE(b0, begin + 1e-3);
  // Keeps the second position, 3.0 before the arc's end, on segment 2 and not behind its
  // beginning.
  ASSERT_GT(b0, 3.0);

  // Into the arc from the end of 1, and back into it from the begin of 2:
  // both stand on the outer kerb's arc, facing along it. Past the street's
  // end but short of the arc the kerb of the straight holds.
  const osg::Quat turned(0.2, osg::Vec3d(0, 0, 1));
  const double in = 3.0;
  manager_->setHomePositions({{osg::Vec3f(static_cast<float>(a0 + in), -1, 0), osg::Quat()},
                              {osg::Vec3f(101, static_cast<float>(b0 - in), 0), osg::Quat()},
                              {osg::Vec3f(static_cast<float>((end + a0) / 2), -1, 0), turned}});
  manager_->adjustCarPosition(width);
  const auto& p = manager_->getHomePositions();
  const auto& r = manager_->getHomeRotations();
  // The distance past the straight is carried over as length on the arc. A car 3.0 beyond the
  // arc's start belongs at 3.0, and one 3.0 before its end at the arc's length minus 3.0.
  const struct {
    double t;
  } onArc[] = {{in}, {len - in}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const osg::Vec3f want = arc->getXYPosition(onArc[k].t, 0);
    EXPECT_LT((osg::Vec2f(p[k].x(), p[k].y()) - osg::Vec2f(want.x(), want.y())).length(), 0.01f);
    const osg::Vec3f dir = arc->getDir(onArc[k].t);
    EXPECT_NEAR(headingAngle(r[k]), std::atan2(dir.y(), dir.x()), 1e-3);
  }
  EXPECT_NEAR(a->getDeviation(osg::Vec2f(p[2].x(), p[2].y()), true), kerbOffset(a, true, width), 1e-4);
  EXPECT_EQ(r[2], turned);
  for (const osg::Vec3f& q : p) EXPECT_EQ(q.z(), 0.0f);
}

// The search as written: every segment in list order.
VornStreetSegment* literalCarStreet(const osg::Vec3f& pos, const osg::Quat& rot, bool& order, int& lane,
                                    bool& same) {
  // The first segment in list order that accepts the point wins. Where rectangles overlap, this
  // order decides the answer, and a faster search has to reproduce it.
  VornStreetSegment* found = nullptr;
  for (VornStreetSegment* s : VornStreetManager::instance()->getSegments()) {
    // Reset for each segment, so that a value left by a segment that did not match cannot reach
    // the next call.
    lane = -100;
    if (s->computeLaneAndOrder(osg::Vec2f(pos.x(), pos.y()), order, lane)) {
      found = s;
      break;
    }
  }
  if (!found) return nullptr;
  // A one-way street has a single direction, so a point seen from the wrong side is renumbered
  // from the right one: lane 0 becomes -1 and lane -2 becomes 1.
  if (found->isOneWay() && found->getOneWayOrder() != order) {
    order = found->getOneWayOrder();
    lane = -lane - 1;
  }
  osg::Vec3f h = rot * osg::Vec3f(1, 0, 0);
  osg::Vec2f heading(h.x(), h.y());
  // A car pointing straight up or down has no direction on the ground, and a zero vector cannot be
  // normalized.
  if (heading.length() > 0) heading.normalize();
  const double c = heading * found->getDir(order);
  // Rounding can push the product of two unit vectors slightly beyond 1, where acos gives NaN.
  // Values close to the ends are therefore set to 0 or pi directly.
  const double angle = c > 0.99 ? 0 : c < -0.99 ? osg::PI : std::acos(c);
  same = angle < osg::PI_2;
  // For lane 100 the side follows the car's heading: the order is flipped and the car then counts
  // as driving with the street. Other lanes keep their side and report the wrong direction.
  if (lane == 100 && !same) {
    order = !order;
    same = true;
  }
  return found;
}

TEST_F(StreetTest, CalcCarStreetAnswersAsTheListWalk) {
  scenegen::Network oneWay;
  oneWay.addOneWayPair(0, 0, 200, 0, 12, 2);
  oneWay.add(200, 0, 200, 150, 2);
  oneWay.link();
  const struct {
    const char* name;
    scenegen::Network net;
  } layouts[] = {{"lattice", scenegen::gridNetwork(150, 40, 2)}, {"town", scenegen::town()}, {"one-way", oneWay}};
  // A fixed seed repeats the same points on every run, so a failure can be reproduced.
  std::mt19937 rng(20261214);
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(loadStreets(layout.net));
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const VornStreetSegment* s : VornStreetManager::instance()->getSegments())
      for (bool o : {true, false}) {
        x0 = std::min(x0, s->getBeginPoint(o).x());
        y0 = std::min(y0, s->getBeginPoint(o).y());
        x1 = std::max(x1, s->getBeginPoint(o).x());
        y1 = std::max(y1, s->getBeginPoint(o).y());
      }
    // The margin of 20 around the network adds points without a street, where both searches have
    // to return null. The angles span slightly more than a full turn.
    std::uniform_real_distribution<float> ux(x0 - 20, x1 + 20), uy(y0 - 20, y1 + 20), ua(-3.2f, 3.2f);
    osg::ref_ptr<VornCarEntity> car = makeCar(false);
    int onStreet = 0;
    for (int k = 0; k < 4000; ++k) {
      osg::Vec3f pos(ux(rng), uy(rng), 0);
      // Some points on segment ends and centre lines, where rectangles meet.
      if (k % 4 == 0) {
        const auto& segs = VornStreetManager::instance()->getSegments();
        const VornStreetSegment* s = segs[static_cast<size_t>(rng() % segs.size())];
        // Each fourth point is put on a segment's end: multiples of 8 take its beginning, the
        // others its far end.
        const osg::Vec2f q = s->convertFromStreetCoord(osg::Vec2f(k % 8 == 0 ? 0.0f : static_cast<float>(s->getLength()), 0), true);
        pos.set(q.x(), q.y(), 0);
      }
      const osg::Quat rot(ua(rng), osg::Vec3d(0, 0, 1));
      car->getPhysics()->setPosition(pos);
      car->getPhysics()->setRotation(rot);
      // Each search gets its own set of outputs, so one cannot pass by finding the other's results
      // already filled in.
      bool o1 = true, o2 = true, same1 = false, same2 = false;
      int l1 = 0, l2 = 0;
      VornStreetSegment* want = literalCarStreet(pos, rot, o1, l1, same1);
      VornStreetSegment* got = manager_->calcCarStreet(car.get(), o2, l2, same2);
      ASSERT_EQ(got, want) << pos.x() << " " << pos.y();
      // Without a street only the null result counts; the order, lane and direction are not
      // compared.
      if (!want) continue;
      ++onStreet;
      EXPECT_EQ(o2, o1);
      EXPECT_EQ(l2, l1);
      EXPECT_EQ(same2, same1);
    }
    // Guards against a test that agrees merely because nearly all of the 4000 points missed the
    // streets.
    EXPECT_GT(onStreet, 500);
  }
}

}  // namespace
