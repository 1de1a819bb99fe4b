// The street network built from generated layouts: corners, turn tables,
// arcs, located points, the grid's answers against the scan, and the
// guarded faults of the corner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <osg/Group>

#include <kvo/rand15.h>
#include <scene/Kvo1MakeClass.h>
#include "streets_fixture.h"

using namespace zelvutils;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Adds nothing to RoadnetTest. It gives these cases a suite name of their own, while build(),
// seg(), m() and model_ come from the base. A test that alters model_ after build() has to call
// m().init(&model_) again before it looks at the network.
class NetworkTest : public RoadnetTest {};

TEST_F(NetworkTest, EmptySceneHasNothing) {
  build(scenegen::fourArms());
  // The four-arm network is built first on purpose: reading an empty scene has to drop the
  // segments and corners already held, so segment 1, which existed a moment ago, must no longer be
  // found.
  Kvo1MakeClass empty;  // l_st -1: nothing read
  m().init(&empty);
  EXPECT_TRUE(m().isInit());
  EXPECT_TRUE(m().getSegments().empty());
  EXPECT_TRUE(m().getCorners().empty());
  EXPECT_EQ(m().getSegmentById(1), nullptr);
  bool dir = true;
  EXPECT_EQ(m().findNearestSegment(osg::Vec2f(1, 1), dir), nullptr);
  EXPECT_EQ(m().findSegment(nullptr, osg::Vec2f(1, 1), dir), nullptr);
}

TEST_F(NetworkTest, FourWayJunctionIsOneCornerListedFromTheLowestSegment) {
  build(scenegen::fourArms());
  ASSERT_EQ(m().getSegments().size(), 4u);
  ASSERT_EQ(m().getCorners().size(), 1u);
  VornStreetCorner* c = m().getCorners()[0];
  EXPECT_EQ(c->getId(), 0);
  ASSERT_EQ(c->getSegments().size(), 4u);
  // The four arms start at the origin and run outwards. Their begin corner is therefore the shared
  // one, their far end has no corner, which makes them dead ends, and their stored direction leads
  // out of the corner.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(c->getSegments()[i - 1], seg(i));
    EXPECT_EQ(seg(i)->getBeginCorner(true), c);
    EXPECT_EQ(seg(i)->getEndCorner(true), nullptr);
    EXPECT_TRUE(seg(i)->isDeadEnd());
    EXPECT_TRUE(c->getOutOrder(seg(i)));
  }
  EXPECT_TRUE(c->isCross());
}

TEST_F(NetworkTest, FourWayTurnTables) {
  build(scenegen::fourArms());
  const VornStreetCorner* c = m().getCorners()[0];
  // Arriving on an arm heading to the origin: right, straight, left.
  struct Case {
    int from, right, straight, left;
  } cases[] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
  // Arms 1 to 4 point east, north, west and south. A car arriving on arm 1 heads west, so north
  // (2) is on its right, west (3) is straight on and south (4) is on its left. The other rows are
  // the same picture rotated by a quarter turn.
  for (const Case& k : cases) {
    EXPECT_EQ(c->getSegment(seg(k.from), TurnRight), seg(k.right)) << k.from;
    EXPECT_EQ(c->getSegment(seg(k.from), TurnStraight), seg(k.straight)) << k.from;
    EXPECT_EQ(c->getSegment(seg(k.from), TurnLeft), seg(k.left)) << k.from;
  }
  // The accepted turns are -1, 0 and 1. Anything else is refused with a thrown std::string, not a
  // null segment, because null already means that there is no exit that way.
  EXPECT_THROW(c->getSegment(seg(1), 2), std::string);
  try {
    c->getSegment(seg(1), 5);
  } catch (const std::string& s) {
    EXPECT_EQ(s, "VornStreetCorner::getSegment: wrong turn");
  }
}

TEST_F(NetworkTest, TJunctionStemHasNoStraightExit) {
  build(scenegen::threeArms());
  const VornStreetCorner* c = m().getCorners()[0];
  // Segments 1 and 3 form the through road and 2 is the stem. Coming down the stem there is road
  // to the left and right but none ahead, while from segment 1 the road goes ahead and right but
  // not left. A missing exit is reported as null.
  EXPECT_EQ(c->getSegment(seg(2), TurnStraight), nullptr);
  EXPECT_EQ(c->getSegment(seg(2), TurnLeft), seg(1));
  EXPECT_EQ(c->getSegment(seg(2), TurnRight), seg(3));
  EXPECT_EQ(c->getSegment(seg(1), TurnStraight), seg(3));
  EXPECT_EQ(c->getSegment(seg(1), TurnRight), seg(2));
  EXPECT_EQ(c->getSegment(seg(1), TurnLeft), nullptr);
}

TEST_F(NetworkTest, EighteenDegreeRule) {
  // A three-way corner whose third arm leaves 17 or 19 degrees off straight.
  for (double deg : {17.0, 19.0}) {
    scenegen::Network net;
    // Segment 1 runs into the origin heading east and the other two start there, so the corner is
    // found through segment 1's end. Segment 3 leaves due south and stays the right turn in both
    // rounds.
    net.add(-100, 0, 0, 0);
    const double a = deg * M_PI / 180;
    net.add(0, 0, static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a)));
    net.add(0, 0, 0, -100);
    net.link();
    build(net);
    const VornStreetCorner* c = seg(1)->getEndCorner(true);
    ASSERT_NE(c, nullptr);
    // The limit between straight and turning lies between the two angles tried. At 17 degrees
    // segment 2 takes the straight place and the left one stays empty; at 19 degrees it moves to
    // the left place and nothing is straight ahead.
    if (deg < 18) {
      EXPECT_EQ(c->getSegment(seg(1), TurnStraight), seg(2));
      EXPECT_EQ(c->getSegment(seg(1), TurnLeft), nullptr);
    } else {
      EXPECT_EQ(c->getSegment(seg(1), TurnStraight), nullptr);
      EXPECT_EQ(c->getSegment(seg(1), TurnLeft), seg(2));
    }
    EXPECT_EQ(c->getSegment(seg(1), TurnRight), seg(3));
  }
}

TEST_F(NetworkTest, BendIsATwoSegmentCorner) {
  build(scenegen::bend(30));
  ASSERT_EQ(m().getCorners().size(), 1u);
  VornStreetCorner* c = m().getCorners()[0];
  EXPECT_FALSE(c->isCross());
  EXPECT_EQ(c->getSegments()[0], seg(1));
  EXPECT_EQ(c->getSegments()[1], seg(2));
  EXPECT_EQ(c->getAnotherSegment(seg(1)), seg(2));
  EXPECT_EQ(c->getAnotherSegment(seg(2)), seg(1));
  // A corner of two segments has no turn table, so the three valid turns give null without
  // throwing. The way on is asked through getAnotherSegment() instead.
  for (int t : {-1, 0, 1}) EXPECT_EQ(c->getSegment(seg(1), t), nullptr);
  // Segment 1 ends at the bend and segment 2 begins there, so only the second leads out of the
  // corner in its stored direction.
  EXPECT_FALSE(c->getOutOrder(seg(1)));
  EXPECT_TRUE(c->getOutOrder(seg(2)));
}

TEST_F(NetworkTest, ForeignSegmentIsRefusedWithTheCornersString) {
  build(scenegen::bend(30));
  // This corner was given no segments, so asking for the direction of segment 1 at it has no
  // answer and must throw.
  VornStreetCorner other(9, osg::Vec2f(0, 0));
  try {
    other.getOutOrder(seg(1));
    FAIL();
  } catch (const std::string& s) {
    EXPECT_EQ(s, "This corner hasn't this segment");
  }
}

TEST_F(NetworkTest, ArcValidityAtSmallAngles) {
  build(scenegen::bend(0.5));
  const VornStreetCorner* c = m().getCorners()[0];
  // A nearly straight joint has no usable arc: half a degree is refused, one degree is accepted.
  // The radius and tangent length are also checked to be finite, since a turn this slight is where
  // a division by a tiny angle would blow them up.
  EXPECT_FALSE(c->getArc(seg(1), 2, seg(2), 2).valid);
  build(scenegen::bend(1.0));
  // The second build makes its own network, so the corner has to be fetched again before it is
  // used.
  c = m().getCorners()[0];
  const SegmentConnectionArc a = c->getArc(seg(1), 2, seg(2), 2);
  EXPECT_TRUE(a.valid);
  EXPECT_TRUE(std::isfinite(a.radius));
  EXPECT_TRUE(std::isfinite(a.tangentLength));
}

TEST_F(NetworkTest, HairpinArcIsInvalidNotNaN) {
  // The second segment runs straight back along the first.
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.add(100, 0, 0, 0.0f);
  net.at(2).y2 = 0;  // exactly opposite
  net.segs[1].x2 = 0;
  net.link();
  build(net);
  ASSERT_FALSE(m().getCorners().empty());
  // Both segments join the same two points, so the corner is asked for by the end of segment 1, at
  // (100, 0), and not by its place in the list.
  const VornStreetCorner* c = seg(1)->getEndCorner(true);
  ASSERT_NE(c, nullptr);
  const SegmentConnectionArc a = c->getArc(seg(1), 2, seg(2), 2);
  // In a turn of 180 degrees the arriving and leaving lines are parallel and have no single
  // crossing to build an arc from. The result must say so through valid and still hold a radius
  // that is a number.
  EXPECT_FALSE(a.valid);
  EXPECT_FALSE(std::isnan(a.radius));
  EXPECT_FALSE(c->getArcTram(seg(1), 0, seg(2), 0).valid);
}

TEST_F(NetworkTest, RightTurnArcGeometry) {
  build(scenegen::fourArms());
  const VornStreetCorner* c = m().getCorners()[0];
  // East arm arriving (heading west), turning right into the north arm.
  const SegmentConnectionArc a = c->getArc(seg(1), 2, seg(2), 2);
  ASSERT_TRUE(a.valid);
  EXPECT_FALSE(a.counterClockwise);
  EXPECT_EQ(a.from, seg(1));
  EXPECT_EQ(a.to, seg(2));
  // Offset lines: y = 2 on the east arm (right of westward travel), x = 2
  // on the north arm (right of northward travel); they cross at (2, 2).
  EXPECT_NEAR(a.startPoint.y(), 2, 1e-4);
  EXPECT_NEAR(a.endPoint.x(), 2, 1e-4);
  // The arc touches both offset lines at the same distance from their crossing at (2, 2), and that
  // distance is the tangent length.
  EXPECT_NEAR(a.startPoint.x() - 2, a.tangentLength, 1e-3);
  EXPECT_NEAR(a.endPoint.y() - 2, a.tangentLength, 1e-3);
  // The arriving arm is 100 long and is travelled from x = 100 towards 0, so the crossing at x = 2
  // is reached after 98.
  EXPECT_NEAR(a.crossT, 98, 1e-3);
  // The circle runs through the three points.
  for (osg::Vec2f p : {a.startPoint, a.midPoint, a.endPoint})
    EXPECT_NEAR((p - a.center).length(), a.radius, 1e-2 * a.radius);
  // A turn of less than 180 degrees has to be shorter than a half circle, radius times pi. Taking
  // the long way round the circle would fail here.
  EXPECT_GT(a.length, 0);
  EXPECT_LT(a.length, a.radius * M_PI);
  // A left turn runs the other way round.
  const SegmentConnectionArc l = c->getArc(seg(1), 2, seg(4), 2);
  ASSERT_TRUE(l.valid);
  EXPECT_TRUE(l.counterClockwise);
  EXPECT_GT(l.radius, a.radius);
}

TEST_F(NetworkTest, TramArcAtARightAngle) {
  build(scenegen::fourArms());
  const VornStreetCorner* c = m().getCorners()[0];
  const SegmentConnectionArc a = c->getArcTram(seg(1), 0, seg(2), 0);
  ASSERT_TRUE(a.valid);
  // S 10 before the corner on the arriving axis, E 10 after it.
  EXPECT_NEAR(a.startPoint.x(), 10, 1e-4);
  EXPECT_NEAR(a.startPoint.y(), 0, 1e-4);
  EXPECT_NEAR(a.endPoint.x(), 0, 1e-4);
  EXPECT_NEAR(a.endPoint.y(), 10, 1e-4);
  // M is the middle of the chord, (5, 5), and h is half its length, about 7.07. The arc's middle
  // lies 0.33 * 7.07, about 2.33, from M on the side of the corner, near (3.35, 3.35). Its
  // coordinates add up to about 6.7, against 10 for M.
  const osg::Vec2f M = (a.startPoint + a.endPoint) / 2;
  const double h = (a.startPoint - a.endPoint).length() / 2;
  EXPECT_NEAR((a.midPoint - M).length(), 0.33 * h, 1e-3);  // theta 135
  EXPECT_LT(a.midPoint.x() + a.midPoint.y(), M.x() + M.y());  // towards the corner
  EXPECT_EQ(a.fromOffset, 0);
  EXPECT_EQ(a.tangentLength, 0);
}

TEST_F(NetworkTest, TramArcOfAGentleTurnIsInvalid) {
  build(scenegen::bend(30));
  // A bend of 30 degrees gets no tram arc, although getArc() already accepts a bend of one degree.
  // The two kinds of arc have separate limits.
  EXPECT_FALSE(m().getCorners()[0]->getArcTram(seg(1), 0, seg(2), 0).valid);
}

TEST_F(NetworkTest, LocatedPointsOnTheFourWay) {
  build(scenegen::fourArms());
  struct Case {
    float x, y;
    int seg;
    bool dir;
  } cases[] = {
      {60, -2, 1, true},   // east arm, far half, right of eastward travel
      {60, 2, 1, false},   // the other side
      {25, -2, 1, true},   // near half: through the opposite direction's test
      {-2, 70, 2, false},  // north arm, left of northward travel
      {2, 70, 2, true},
  };
  for (const Case& k : cases) {
    // The flag starts as the opposite of the expected answer, so the check passes only if the
    // search really writes it.
    bool dir = !k.dir;
    EXPECT_EQ(m().findSegment(nullptr, osg::Vec2f(k.x, k.y), dir), seg(k.seg)) << k.x << "," << k.y;
    EXPECT_EQ(dir, k.dir) << k.x << "," << k.y;
    bool d2 = !k.dir;
    EXPECT_EQ(m().findNearestSegment(osg::Vec2f(k.x, k.y), d2), seg(k.seg));
    EXPECT_EQ(d2, k.dir);
  }
  bool dir = true;
  // This point is 50 from the east arm and 60 from the north one, far outside both carriageways.
  EXPECT_EQ(m().findSegment(nullptr, osg::Vec2f(60, 50), dir), nullptr);
  // Exactly at a begin point or at the length: not that segment.
  dir = false;
  EXPECT_EQ(m().findNearestSegment(osg::Vec2f(100, 0), dir), nullptr);
  // When no segment is found the caller's direction flag keeps its value.
  EXPECT_FALSE(dir);
}

TEST_F(NetworkTest, FindSegmentTriesTheHintAndItsContinuation) {
  scenegen::Network net = scenegen::straightRoad(3, 50);
  build(net);
  bool dir = false;
  EXPECT_EQ(m().findSegment(seg(1), osg::Vec2f(40, -2), dir), seg(1));
  EXPECT_TRUE(dir);
  EXPECT_EQ(m().findSegment(seg(1), osg::Vec2f(90, -2), dir), seg(2));
  // With segments of 50, x = 140 lies on the third one, which does not touch the hint. A wrong
  // hint must not hide the right answer. The point is at y = 2, on the other side of the axis, so
  // the direction turns false.
  EXPECT_EQ(m().findSegment(seg(1), osg::Vec2f(140, 2), dir), seg(3));
  EXPECT_FALSE(dir);
}

TEST_F(NetworkTest, GridAnswersEqualTheScan) {
  scenegen::Network net = scenegen::gridNetwork(300, 40, 2);
  for (int i = 1; i <= net.count(); i += 5) net.code(i, -921);
  for (int i = 3; i <= net.count(); i += 7) net.code(i, 936);
  net.add(500, 500, 560, 530);  // a bent tail off the lattice
  net.add(560, 530, 600, 620);
  net.link();
  build(net);
  m().initExtraLanes(&model_);
  // A fixed seed makes the points the same in each run, so a failure can be repeated. The points
  // cover -450 to 650 on both axes, which takes in the bent tail up to (600, 620).
  kvo::srand15(7);
  int found = 0;
  for (int k = 0; k < 6000; ++k) {
    const osg::Vec2f p(-450 + 1100.0f * kvo::rand15() / 32767, -450 + 1100.0f * kvo::rand15() / 32767);
    bool d1 = false, d2 = false;
    VornStreetSegment* a = m().findSegment(nullptr, p, d1);
    ASSERT_EQ(a, m().findSegmentLinear(nullptr, p, d2)) << p.x() << "," << p.y();
    // The directions are compared only on a hit, because on a miss the flags hold nothing that was
    // answered.
    if (a) {
      ASSERT_EQ(d1, d2);
      ++found;
    }
    VornStreetSegment* b = m().findNearestSegment(p, d1);
    ASSERT_EQ(b, m().findNearestSegmentLinear(p, d2)) << p.x() << "," << p.y();
    if (b) {
      ASSERT_EQ(d1, d2);
    }
  }
  // Two searches that find nothing also agree. This bound makes sure that enough points really hit
  // a segment.
  EXPECT_GT(found, 300);
}

// Scattered segments of every direction and length, some repeated as they
// are or reversed (equal distances: the earlier segment must win), dense
// and sparse, with points inside, on the axes and far outside the grid.
TEST_F(NetworkTest, NearestAnswersEqualTheScanOnScatteredLayouts) {
  struct Layout {
    int segments;
    float extent, longest;
  } layouts[] = {{40, 60, 30}, {400, 800, 60}, {300, 3000, 900}, {900, 500, 12}};
  kvo::srand15(11);
  auto unit = [] { return kvo::rand15() / 32767.0f; };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.segments);
    scenegen::Network net;
    net.sx = net.sy = 2 * (l.extent + l.longest);
    while (net.count() < l.segments) {
      const int pick = kvo::rand15() % 10;
      if (pick == 0 && net.count() > 0) {  // the same axis again, either way
        // The record is copied because add() extends the same list it was read from.
        const scenegen::Segment s = net.at(1 + kvo::rand15() % net.count());
        if (kvo::rand15() % 2)
          net.add(s.x1, s.y1, s.x2, s.y2, s.lanes);
        else
          net.add(s.x2, s.y2, s.x1, s.y1, s.lanes);
        continue;
      }
      // Multiplying two random numbers favours short segments. With a longest of 30 the lengths
      // run from 0.5 to 30.5.
      const float x = l.extent * unit(), y = l.extent * unit();
      const float a = 6.2832f * unit(), len = 0.5f + l.longest * unit() * unit();
      // Some along the axes, where distances repeat exactly.
      const float dx = pick < 3 ? len : len * std::cos(a), dy = pick < 3 ? 0 : len * std::sin(a);
      net.add(x, y, x + dx, y + dy, 1 + kvo::rand15() % 3);
    }
    net.link();
    build(net);
    // The points below pick segments by an index up to l.segments, so the network must have kept
    // them all before the list is read.
    ASSERT_EQ(static_cast<int>(m().getSegments().size()), l.segments);
    int found = 0;
    for (int k = 0; k < 3000; ++k) {
      osg::Vec2f p;
      if (k % 3 == 0) {  // on or beside an axis
        // The point is placed at 0, 1/4, 1/2, 3/4 or the whole of the segment and moved sideways
        // by -3 to 3 whole units. This hits ends, axes and equal distances exactly, which random
        // coordinates would hardly do.
        const VornStreetSegment* s = m().getSegments()[kvo::rand15() % l.segments];
        const float t = (kvo::rand15() % 5) / 4.0f, off = static_cast<float>(kvo::rand15() % 7) - 3;
        p = s->getBeginPoint(true) * (1 - t) + s->getEndPoint(true) * t + s->getNorm(true) * off;
      } else {
        // One third of the points stay within the layout's square and one third spread over three
        // times its side around the same centre. For an extent of 60 the wide range is -60 to 120.
        const float span = k % 3 == 1 ? l.extent : 3 * l.extent;
        p.set(span * (unit() - 0.5f) + l.extent / 2, span * (unit() - 0.5f) + l.extent / 2);
      }
      bool d1 = false, d2 = false;
      const VornStreetSegment* a = m().findNearestSegment(p, d1);
      ASSERT_EQ(a, m().findNearestSegmentLinear(p, d2)) << p.x() << "," << p.y();
      if (a) {
        ASSERT_EQ(d1, d2) << p.x() << "," << p.y();
        ++found;
      }
    }
    EXPECT_GT(found, 1000);
  }
}

// Junctions of two to six arms at uneven angles, of varied widths and
// centre lines, some with islands: the segment search through the grid's
// copies of the corners' arcs answers as the scan over the segments.
TEST_F(NetworkTest, FindAnswersEqualTheScanAtJunctionsOfEveryAngle) {
  kvo::srand15(23);
  auto unit = [] { return kvo::rand15() / 32767.0f; };
  constexpr int kSide = 9;
  constexpr float kStep = 60;
  scenegen::Network net;
  net.sx = net.sy = kSide * kStep;
  std::vector<osg::Vec2f> node;
  for (int k = 0; k < kSide * kSide; ++k)
    node.emplace_back((k % kSide) * kStep + 36 * (unit() - 0.5f), (k / kSide) * kStep + 36 * (unit() - 0.5f));
  // Right, up and diagonal links are made from each node, so an inner node can have three going
  // out and three coming in. Each node is moved by up to 18 on both axes, which makes the angles
  // uneven.
  const int arms[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < kSide * kSide; ++k)
    for (const auto& d : arms) {
      const int x = k % kSide + d[0], y = k / kSide + d[1];
      // Links that would leave the lattice are dropped, and about a quarter of the rest at random,
      // to vary the number of arms at a junction.
      if (x >= kSide || y >= kSide || kvo::rand15() % 4 == 0) continue;
      const osg::Vec2f a = node[k], b = node[y * kSide + x];
      net.add(a.x(), a.y(), b.x(), b.y(), 1 + kvo::rand15() % 3, kvo::rand15() % 4);
    }
  net.link();
  build(net);
  for (VornStreetSegment* s : m().getSegments())
    if (kvo::rand15() % 5 == 0) s->info().island[kvo::rand15() % 2] = true;
  // The island flags were set after the network was built, so it has to be told before the
  // searches are compared.
  m().geometryChanged();
  int found = 0;
  for (int k = 0; k < 8000; ++k) {
    // Half about the junctions, half anywhere.
    const osg::Vec2f p = k % 2 ? node[kvo::rand15() % node.size()] + osg::Vec2f(unit() - 0.5f, unit() - 0.5f) * 40
                               : osg::Vec2f(-60 + (kSide + 1) * kStep * unit(), -60 + (kSide + 1) * kStep * unit());
    bool d1 = false, d2 = false;
    const VornStreetSegment* a = m().findSegment(nullptr, p, d1);
    ASSERT_EQ(a, m().findSegmentLinear(nullptr, p, d2)) << p.x() << "," << p.y();
    if (a) {
      ASSERT_EQ(d1, d2) << p.x() << "," << p.y();
      ++found;
    }
  }
  EXPECT_GT(found, 2000);
}

TEST_F(NetworkTest, LinesCross) {
  build(scenegen::fourArms());
  double t1 = -7, t2 = -7;
  // These directions differ by 0.0005 and count as parallel. The call then returns false and
  // leaves the caller's values alone, which is why they start at -7.
  EXPECT_FALSE(m().getLinesCross(osg::Vec2f(0, 0), osg::Vec2f(0, 1), osg::Vec2f(1, 0), osg::Vec2f(1, 0.0005f), t1, t2));
  EXPECT_EQ(t1, -7);
  // The arguments are two points, then two directions. From (0, 0) five steps of (1, 0) reach (5,
  // 0), and from (5, -3) three steps of (0, 1) reach the same point.
  ASSERT_TRUE(m().getLinesCross(osg::Vec2f(0, 0), osg::Vec2f(5, -3), osg::Vec2f(1, 0), osg::Vec2f(0, 1), t1, t2));
  EXPECT_DOUBLE_EQ(t1, 5);
  EXPECT_DOUBLE_EQ(t2, 3);
}

TEST_F(NetworkTest, RandomSegmentNeverLoopsOnAListOfOneSegment) {
  build(scenegen::bend(30));
  VornStreetCorner lonely(5, osg::Vec2f(0, 0));
  // The list has two entries but both are the segment being left. Drawing again until another one
  // comes up would not end, so the answer has to be null.
  lonely.setSegments({seg(1), seg(1)});
  EXPECT_EQ(lonely.getRandomSegment(seg(1)), nullptr);
  const VornStreetCorner* c = m().getCorners()[0];
  kvo::srand15(3);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(c->getRandomSegment(seg(1)), seg(2));
}

TEST_F(NetworkTest, CornerIdsRestartOnEveryInit) {
  build(scenegen::bend(30));
  build(scenegen::fourArms());
  // The first build already used id 0. A counter that ran on would number this corner 1.
  EXPECT_EQ(m().getCorners()[0]->getId(), 0);
}

TEST_F(NetworkTest, FreshRecordsStartNeutral) {
  SegmentInfo info(1, 1, 0, 0, 0, 0, 0, 10, 0, 4, false, false, false, false, false);
  EXPECT_FALSE(info.oneWayOrder);
  EXPECT_EQ(static_cast<int>(info.stopStationType), -1);
  EXPECT_DOUBLE_EQ(info.endStopline, 10);
  BuildingRect r;
  EXPECT_EQ(r.radius, 0.0);
  VornStreetSegment s(info);
  // On a segment not yet joined to a corner the begin stands at its length, 10, and the end at 0.
  // The begin lies behind the end, so the range between them is empty.
  EXPECT_EQ(s.getStreetBegin(true), 10);
  EXPECT_EQ(s.getStreetEnd(true), 0);
}

TEST_F(NetworkTest, SegmentPointTests) {
  build(scenegen::fourArms(2));
  const VornStreetSegment* s = seg(1);
  // This test includes both ends of the axis, unlike findNearestSegment(), which refuses the point
  // at the full length.
  EXPECT_TRUE(s->checkPointSimple(osg::Vec2f(0, 0)));
  EXPECT_TRUE(s->checkPointSimple(osg::Vec2f(100, 0)));
  EXPECT_FALSE(s->checkPointSimple(osg::Vec2f(-0.001f, 0)));
  bool order = true;
  int lane = 7;
  // Lanes are 4 wide and counted from the axis outwards: an offset of 2 is lane 0, 6 is lane 1,
  // and 9 is past the edge at 8. The sign of the offset decides the order, with the right-hand
  // side giving true.
  ASSERT_TRUE(s->computeLaneAndOrder(osg::Vec2f(50, -2), order, lane));
  EXPECT_TRUE(order);
  EXPECT_EQ(lane, 0);
  ASSERT_TRUE(s->computeLaneAndOrder(osg::Vec2f(50, -6), order, lane));
  EXPECT_EQ(lane, 1);
  ASSERT_TRUE(s->computeLaneAndOrder(osg::Vec2f(50, 6), order, lane));
  EXPECT_FALSE(order);
  EXPECT_EQ(lane, 1);
  EXPECT_FALSE(s->computeLaneAndOrder(osg::Vec2f(50, 9), order, lane));
}

TEST_F(NetworkTest, MedianLanesAndCentreStrip) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -6);  // median kind 6
  net.link();
  build(net);
  const VornStreetSegment* s = seg(1);
  const double h = s->getDemarcationHalfWidth();
  ASSERT_GT(h, 0);
  // Two lanes of 4 make 8, and they start at the edge of the median and not at the axis, so its
  // half width is added.
  EXPECT_DOUBLE_EQ(s->segHalfWidth(true), 8 + h);
  bool order = true;
  int lane = 0;
  ASSERT_TRUE(s->computeLaneAndOrder(osg::Vec2f(50, 0), order, lane));
  // A point within the median belongs to neither direction's lanes. It gets the special centre
  // lane, and the order is set to false although it came in as true.
  EXPECT_FALSE(order);
  EXPECT_EQ(lane, VornStreetSegment::centerLane);
}

TEST_F(NetworkTest, AttributeCodeLookups) {
  scenegen::Network net = scenegen::fourArms();
  net.code(1, 902);
  net.code(1, 925);
  net.code(1, 912);
  net.code(2, 909);
  build(net);
  // With -1 as the last argument the lookup wants that exact code; otherwise the two numbers bound
  // a range. A missing code and a segment number outside the network, such as 0 or 99, both give
  // -1.
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 902, -1), 902);
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 903, -1), -1);
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 910, 939), 925);  // first in chain order
  EXPECT_EQ(VornStreetManager::TUKchkW4(3, 900, 999), -1);
  EXPECT_EQ(VornStreetManager::TUKchkW4(0, 902, -1), -1);
  EXPECT_EQ(VornStreetManager::TUKchkW4(99, 902, -1), -1);
  EXPECT_TRUE(VornStreetManager::TUKhasArrowLeftRed(1, 0));
  EXPECT_FALSE(VornStreetManager::TUKhasArrowLeftRed(1, 1));
  EXPECT_TRUE(VornStreetManager::TUKhasArrowLeftGreen(2, 1));
}

TEST_F(NetworkTest, ChainWalksStopAtEndsAndLoops) {
  scenegen::Network net = scenegen::fourArms();
  net.code(1, 950);
  net.code(1, 951);
  build(net);
  // A chain that links back to its own start, then one that ends with 0.
  const std::int16_t first = model_.t4st[1];
  const std::int16_t second = model_.wtip[first];
  ASSERT_GT(second, 0);
  model_.wtip[second] = first;
  m().init(&model_);
  // Code 999 is not in the chain, so this lookup has to walk the whole loop and still come to an
  // end. Code 951 must be found despite the loop.
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 999, -1), -1);
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 951, -1), 951);
  model_.wtip[second] = 0;
  m().init(&model_);
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 951, -1), 951);
  // This call follows the chains in model_ itself, so it needs its own check against damaged
  // links.
  m().initTramRoutes(&model_);  // walks the scene's own chains
  EXPECT_EQ(m().getMaxTramRoutes(), 0u);
  model_.wtip[second] = 30000;  // past the table
  m().init(&model_);
  EXPECT_EQ(VornStreetManager::TUKchkW4(1, 999, -1), -1);
  m().initTramRoutes(&model_);
}

TEST_F(NetworkTest, SegmentNumbersOutsideTheNetworkAreSkipped) {
  build(scenegen::fourArms());
  setIslands({{-77, 0, {0}}, {0, 0, {0}}});
  setSolids({{99, 0, 0, 1, 1}});
  // Capturing starts after the build, so the text holds just what this reading of the altered
  // scene prints.
  CaptureStdout();
  m().init(&model_);
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("island 0 names segment -77"), std::string::npos) << out;
  EXPECT_NE(out.find("island 1 names segment 0"), std::string::npos) << out;
  EXPECT_NE(out.find("initSolidLines: entry 0 names segment 99"), std::string::npos) << out;
  EXPECT_EQ(m().getSegments().size(), 4u);
}

TEST_F(NetworkTest, LinksAndKindsOutsideTheTablesAreSkipped) {
  build(scenegen::fourArms());
  model_.c2st[1] = -99;
  model_.uzel[1] = 500;
  model_.t2st[3] = -20;
  CaptureStdout();
  m().init(&model_);  // segment 2 then makes a second corner at the origin
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("segment 1 joins segment 99, which does not exist"), std::string::npos) << out;
  EXPECT_NE(out.find("lists segment 500, which does not exist"), std::string::npos) << out;
  EXPECT_NE(out.find("segment 3 has median kind 20 outside the table"), std::string::npos) << out;
  // A median kind that was skipped leaves the segment without a median, so its half width is 0.
  EXPECT_EQ(seg(3)->getDemarcationHalfWidth(), 0);
  EXPECT_NE(out.find("segment 1 already ends at corner 0; left out of corner 1"), std::string::npos) << out;
  EXPECT_EQ(seg(1)->getEndCorner(true), nullptr);
  ASSERT_EQ(m().getCorners().size(), 2u);
  // The overwritten entry left one of the four arms out of the first corner. Segment 2 then starts
  // a second corner, but segment 1 already has its corner and is not taken into another.
  EXPECT_EQ(m().getCorners()[0]->getSegments().size(), 3u);
  // getOutOrder() throws for a segment that does not belong to the corner. Calling it for each
  // listed segment proves that corners and segments still agree about who is joined to whom.
  for (const VornStreetCorner* c : m().getCorners())
    for (const VornStreetSegment* s : c->getSegments()) EXPECT_NO_THROW(c->getOutOrder(s));
}

TEST_F(NetworkTest, IslandsAndTheirSigns) {
  build(scenegen::fourArms());
  // Outlines run clockwise.
  IslandEntry is{-1, 1, {60, -1, 60, -0.5f, 70, -0.5f, 80, -0.5f, 80, -1, 70, -1}};
  // A negative number stores the island under order true and a positive one under false. The
  // second field decides the sign's place: with 1 it stands midway between points 3 and 4, here
  // (70, -0.5) and (80, -0.5), and with 0 on point 3 itself, (0.5, 70).
  setIslands({is, {2, 0, {0, 60, 0, 70, 0.5f, 70, 1, 65, 1, 62, 0.5f, 60}}});
  m().init(&model_);
  EXPECT_TRUE(seg(1)->hasIsland(true));
  EXPECT_FALSE(seg(1)->hasIsland(false));
  ASSERT_EQ(seg(1)->getIslandCoords(true).size(), 6u);
  EXPECT_EQ(seg(1)->getIslandSignCoords(true), osg::Vec2f(75, -0.5f));  // midpoint of 3 and 4
  EXPECT_TRUE(seg(2)->hasIsland(false));
  EXPECT_EQ(seg(2)->getIslandSignCoords(false), osg::Vec2f(0.5f, 70));
  osg::Vec2f n;
  EXPECT_GT(seg(1)->checkIsland(osg::Vec2f(70, -0.75f), n), 0);
  // The lower edge of the outline is at y = -1, and a point exactly on it does not count as
  // inside.
  EXPECT_EQ(seg(1)->checkIsland(osg::Vec2f(70, -1), n), -1.0);  // on the edge
}

TEST_F(NetworkTest, BusRouteWalk) {
  scenegen::Network net = scenegen::straightRoad(4, 50);
  // Code 1007 marks route 7. The fourth segment goes without it, so the walk must stop after the
  // third although the road continues, and a walk started on the fourth finds nothing.
  for (int i = 1; i <= 3; ++i) net.code(i, 1007);
  build(net);
  m().initStreetNames(&model_);
  std::vector<const VornStreetSegment*> segs;
  std::vector<bool> dirs;
  m().getAllRouteSegments(seg(1), true, 7, segs, dirs);
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[2], seg(3));
  EXPECT_TRUE(dirs[1]);
  segs.clear();
  dirs.clear();
  m().getAllRouteSegments(seg(4), true, 7, segs, dirs);
  EXPECT_TRUE(segs.empty());
}

TEST_F(NetworkTest, CircularBusRouteStopsBeforeRepeating) {
  scenegen::Network net = scenegen::roundabout(false);
  for (int i = 1; i <= 4; ++i) net.code(i, 1003);
  build(net);
  m().initStreetNames(&model_);
  std::vector<const VornStreetSegment*> segs;
  std::vector<bool> dirs;
  m().getAllRouteSegments(seg(1), true, 3, segs, dirs);
  // The four segments of the ring all carry route 3, so there is no uncoded segment to end the
  // walk. It has to stop on coming back to its start.
  EXPECT_EQ(segs.size(), 4u);
}

TEST_F(NetworkTest, DebugNodeDrawsEverySegment) {
  build(scenegen::fourArms());
  osg::ref_ptr<osg::Node> node = m().makeDebugNode();
  ASSERT_TRUE(node.valid());
  // g is a plain pointer into the node, which stays alive because the ref_ptr above holds it until
  // the test ends.
  osg::Group* g = node->asGroup();
  ASSERT_NE(g, nullptr);
  ASSERT_GE(g->getNumChildren(), 1u);
}

}  // namespace
