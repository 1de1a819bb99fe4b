// Straight and arc lane elements: geometry, swerving and links.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <roadnet/RoadElement.h>
#include <roadnet/VornStreetSegment.h>
#include "lanes_fixture.h"

using namespace zelvutils;
using lanegraph::LaneGraphTest;

namespace {

// A full turn in radians, for the expected sweep of an arc whose end angle has to be moved to the
// other side of its start.
constexpr double kTwoPi = 6.283185307179586;

// An arc taken straight from a connection record.
class TestArc : public ArcRoadElement {
 public:
  // No segment, no sideways offset and no junction, so the geometry under test comes from the
  // record alone.
  explicit TestArc(const SegmentConnectionArc& a)
      : ArcRoadElement(nullptr, true, 0.0, 0, false, TurnStraight, a) {}
};

// Makes a record whose end points agree with its angles. The centre is away from the origin, so
// code that forgot to add it would give wrong places. The length is left for the element to work
// out, and the angles are passed on as given, even when they do not suit the turning sense.
SegmentConnectionArc record(double a0, double a1, bool ccw, double r = 10.0) {
  SegmentConnectionArc a;
  a.center = osg::Vec2f(5, -3);
  a.radius = r;
  a.startAngle = a0;
  a.endAngle = a1;
  a.counterClockwise = ccw;
  a.startPoint = a.center + osg::Vec2f(std::cos(a0), std::sin(a0)) * r;
  a.endPoint = a.center + osg::Vec2f(std::cos(a1), std::sin(a1)) * r;
  return a;
}

// A line between two given points with no street behind it, in lane 0 and outside a junction.
osg::ref_ptr<LineRoadElement> line(osg::Vec3f a, osg::Vec3f b) {
  return new LineRoadElement(nullptr, true, 0.0, 0, false, TurnStraight, a, b);
}

}  // namespace

TEST(LaneElement, ArcAngleFollowsTurningSense) {
  osg::ref_ptr<TestArc> cw = new TestArc(record(1.0, 5.0, false, 2.0));
  // Going clockwise the angle must fall, so 5.0 becomes 5.0 - 6.283 = -1.283. The sweep from 1.0
  // is then 2.283 radians, and at radius 2 the length is about 4.566.
  EXPECT_DOUBLE_EQ(cw->getArc().endAngle, 5.0 - kTwoPi);
  EXPECT_NEAR(cw->getLength(), (kTwoPi - 4.0) * 2.0, 1e-12);
  EXPECT_NEAR(cw->getAngle(), kTwoPi - 4.0, 1e-12);

  osg::ref_ptr<TestArc> ccw = new TestArc(record(1.0, 5.0, true, 2.0));
  EXPECT_DOUBLE_EQ(ccw->getArc().endAngle, 5.0);
  // Counter-clockwise the angle already rises from 1.0 to 5.0, so the end stays as given and 4
  // radians at radius 2 make 8.
  EXPECT_DOUBLE_EQ(ccw->getLength(), 8.0);
  EXPECT_DOUBLE_EQ(ccw->getArc().length, 8.0);
  EXPECT_DOUBLE_EQ(ccw->getRadius(), 2.0);
  EXPECT_TRUE(ccw->isValidArc());
  EXPECT_EQ(ccw->toArc(), ccw.get());
  EXPECT_EQ(ccw->toLine(), nullptr);
}

TEST(LaneElement, ArcOffsetAndParameterInvertPosition) {
  for (bool ccw : {false, true}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    // The angles are swapped for the clockwise arc so that both cases sweep the same 1.2 radians,
    // a length of 12, instead of one taking the long way round.
    osg::ref_ptr<TestArc> a = new TestArc(ccw ? record(0.2, 1.4, true) : record(1.4, 0.2, false));
    const double L = a->getLength();
    for (double t : {0.0, L * 0.25, L * 0.5, L}) {
      // The offset is positive to the left of travel. On the counter-clockwise arc that is towards
      // the centre, at radius 9.3; on the clockwise one it is away from it, at 10.7. getD must
      // give 0.7 for both.
      const osg::Vec3f p = a->getXYPosition(t, 0.7);
      EXPECT_NEAR(a->getD(p), 0.7, 1e-5);
      EXPECT_NEAR(a->getT(a->getXYPosition(t, 0)), t, 1e-4);
      EXPECT_FLOAT_EQ(p.z(), 0.0f);
      // The normal is a unit vector to the left of the direction of travel.
      const osg::Vec3f d = a->getDir(t), n = a->getNorm(t);
      EXPECT_NEAR(n.length(), 1.0, 1e-6);
      // For two flat unit vectors the z of the cross product is 1 only when the second is a
      // quarter turn to the left of the first.
      EXPECT_NEAR((d ^ n).z(), 1.0, 1e-6);
    }
    // Travel follows the direction.
    const osg::Vec3f step = a->getXYPosition(0.01, 0) - a->getXYPosition(0, 0);
    EXPECT_GT(step * a->getDir(0), 0.0);
    EXPECT_NEAR((a->getXYPosition(0, 0) - a->startPoint()).length(), 0.0, 1e-4);
    EXPECT_NEAR((a->getXYPosition(L, 0) - a->endPoint()).length(), 0.0, 1e-4);
  }
}

TEST(LaneElement, LineGeometry) {
  osg::ref_ptr<LineRoadElement> l = line(osg::Vec3f(1, 2, 0), osg::Vec3f(1, 12, 0));
  EXPECT_DOUBLE_EQ(l->getLength(), 10.0);
  EXPECT_EQ(l->getDir(3), osg::Vec3f(0, 1, 0));
  EXPECT_EQ(l->getNorm(3), osg::Vec3f(-1, 0, 0));
  // The line runs along +y, so left of travel is -x: 4 along and 0.5 to the left of (1, 2) is
  // (0.5, 6). getT and getD then take that point apart again.
  EXPECT_EQ(l->getXYPosition(4, 0.5), osg::Vec3f(0.5, 6, 0));
  EXPECT_DOUBLE_EQ(l->getT(osg::Vec3f(0.5, 6, 0)), 4.0);
  EXPECT_DOUBLE_EQ(l->getD(osg::Vec3f(0.5, 6, 0)), 0.5);
  EXPECT_EQ(l->toLine(), l.get());
  EXPECT_EQ(l->toArc(), nullptr);
  EXPECT_FALSE(l->hasIndent());
  EXPECT_FALSE(l->hasObstacles());
}

TEST(LaneElement, IdsCountUpAndCopiesKeepThem) {
  osg::ref_ptr<LineRoadElement> a = line(osg::Vec3f(), osg::Vec3f(1, 0, 0));
  osg::ref_ptr<LineRoadElement> b = line(osg::Vec3f(), osg::Vec3f(1, 0, 0));
  // Ids are compared with each other and not with fixed numbers, because the counter is static and
  // goes on from elements made by earlier tests.
  EXPECT_EQ(b->id(), a->id() + 1);
  EXPECT_EQ(RoadElement::_count, b->id() + 1);
  a->addNextConnection(b.get());
  osg::ref_ptr<LineRoadElement> c = new LineRoadElement(*a);
  EXPECT_EQ(c->id(), a->id());
  ASSERT_EQ(c->nextSize(), 1u);
  EXPECT_EQ(c->next(0), b.get());
  // The counter has not moved since b was made: a copy takes over the id of its original, so an id
  // alone does not tell the two apart.
  EXPECT_EQ(RoadElement::_count, b->id() + 1);
}

TEST(LaneElement, DefaultElementHasNoPlace) {
  // Fills in the virtual functions with empty results, so that what is checked below comes from
  // the base class's default state.
  struct Bare : RoadElement {
    double getLength() const override { return 0; }
    osg::Vec3f getDir(double) const override { return {}; }
    osg::Vec3f getNorm(double) const override { return {}; }
    osg::Vec3f getXYPosition(double, double) const override { return {}; }
    double getT(const osg::Vec3f&) const override { return 0; }
    double getD(const osg::Vec3f&) const override { return 0; }
    void addNextConnection(ArcRoadElement*) override {}
    void addNextConnection(LineRoadElement*) override {}
    void addPrevConnection(ArcRoadElement*) override {}
    void addPrevConnection(LineRoadElement*) override {}
  };
  osg::ref_ptr<Bare> e = new Bare;
  EXPECT_EQ(e->segment(), nullptr);
  EXPECT_TRUE(e->order());
  EXPECT_EQ(e->lane(), 0);
  EXPECT_FALSE(e->isIntersection());
  EXPECT_EQ(e->intersectionTurnType(), TurnStraight);
  EXPECT_TRUE(e->isDeadEnd());
  EXPECT_FALSE(e->hasConnection());
}

TEST(LaneElement, LineTakesArcEndsWhenLinked) {
  osg::ref_ptr<TestArc> arc = new TestArc(record(0.2, 1.4, true));
  osg::ref_ptr<LineRoadElement> before = line(osg::Vec3f(-20, -20, 0), osg::Vec3f(0, 0, 0));
  osg::ref_ptr<LineRoadElement> after = line(osg::Vec3f(0, 0, 0), osg::Vec3f(30, 30, 0));
  // Linking to an arc moves the line's end from (0, 0) to the arc's start, near (14.80, -1.01).
  // Length, direction and normal are checked afterwards because they have to be worked out again
  // from the new end.
  before->addNextConnection(arc.get());
  EXPECT_EQ(before->endPoint(), arc->startPoint());
  EXPECT_NEAR(before->getLength(), (arc->startPoint() - before->startPoint()).length(), 1e-5);
  osg::Vec3f dir = arc->startPoint() - before->startPoint();
  dir.normalize();
  EXPECT_NEAR((before->getDir(0) - dir).length(), 0.0, 1e-6);
  EXPECT_NEAR((before->getNorm(0) - osg::Vec3f(-dir.y(), dir.x(), 0)).length(), 0.0, 1e-6);

  // The mirror case: a line that follows an arc has its start moved to the arc's end.
  after->addPrevConnection(arc.get());
  EXPECT_EQ(after->startPoint(), arc->endPoint());
  ASSERT_EQ(before->nextSize(), 1u);
  EXPECT_EQ(before->next(0), arc.get());
  ASSERT_EQ(after->prevSize(), 1u);

  // Arcs take lines only; arc-to-arc links are ignored.
  osg::ref_ptr<TestArc> other = new TestArc(record(0.2, 1.4, true));
  arc->addNextConnection(other.get());
  arc->addPrevConnection(other.get());
  // Still zero although two lines already link to this arc, which shows that a link is stored on
  // one side only. Whoever joins two elements has to add both directions.
  EXPECT_EQ(arc->nextSize(), 0u);
  EXPECT_EQ(arc->prevSize(), 0u);
  arc->addNextConnection(after.get());
  arc->addPrevConnection(before.get());
  EXPECT_EQ(arc->nextSize(), 1u);
  EXPECT_EQ(arc->prevSize(), 1u);

  // A line linked to a line keeps its geometry.
  osg::ref_ptr<LineRoadElement> far = line(osg::Vec3f(100, 0, 0), osg::Vec3f(200, 0, 0));
  // The far line starts elsewhere on purpose, so an end point that had been moved to meet it would
  // be noticed.
  const osg::Vec3f end = after->endPoint();
  after->addNextConnection(far.get());
  EXPECT_EQ(after->endPoint(), end);
}

TEST(LaneElement, LinkToDestroyedElementReadsNull) {
  osg::ref_ptr<LineRoadElement> a = line(osg::Vec3f(), osg::Vec3f(10, 0, 0));
  {
    osg::ref_ptr<LineRoadElement> b = line(osg::Vec3f(10, 0, 0), osg::Vec3f(20, 0, 0));
    a->addNextConnection(b.get());
    a->addPrevConnection(b.get());
    EXPECT_EQ(a->next(0), b.get());
  }
  // The slot stays when its element dies, so the positions of other links do not shift. Callers
  // have to expect null from next() and prev(), and isDeadEnd goes on reporting false because it
  // does not look at whether the link still leads anywhere.
  EXPECT_EQ(a->nextSize(), 1u);
  EXPECT_EQ(a->next(0), nullptr);
  EXPECT_EQ(a->prev(0), nullptr);
  EXPECT_FALSE(a->isDeadEnd());
}

// Links beyond those kept in the element, several links to one element, a
// link to itself, copies and elements going in any order: every link reads
// its element while it lives and null after, and nothing is left pointing
// at an element or a link that is gone (run under valgrind to see that).
TEST(LaneElement, ManyLinksFollowTheirElementsThroughCopiesAndDeaths) {
  osg::ref_ptr<LineRoadElement> hub = line(osg::Vec3f(), osg::Vec3f(10, 0, 0));
  std::vector<osg::ref_ptr<LineRoadElement>> others;
  for (int i = 0; i < 7; ++i) others.push_back(line(osg::Vec3f(10, 0, 0), osg::Vec3f(20, float(i), 0)));
  // Links 0..6 to the others, then a second link to others[1] and one to
  // the hub itself; the others link back.
  for (auto& o : others) {
    hub->addNextConnection(o.get());
    o->addPrevConnection(hub.get());
  }
  hub->addNextConnection(others[1].get());
  hub->addNextConnection(hub.get());
  hub->addPrevConnection(others[6].get());
  // Seven links, then the repeated one and the link to itself: duplicates are kept as separate
  // slots, in the order in which they were added.
  ASSERT_EQ(hub->nextSize(), 9u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(hub->next(i), others[i].get()) << i;
  EXPECT_EQ(hub->next(7), others[1].get());
  EXPECT_EQ(hub->next(8), hub.get());

  osg::ref_ptr<LineRoadElement> copy = new LineRoadElement(*hub);
  ASSERT_EQ(copy->nextSize(), 9u);
  EXPECT_EQ(copy->next(8), hub.get());  // the copy links to what the original links to
  ASSERT_EQ(copy->prevSize(), 1u);

  // The vector held the last reference to each of these, so they are destroyed here. others[1] was
  // linked from slots 1 and 7, others[6] from next slot 6 and from the previous list.
  others[1] = nullptr;
  others[6] = nullptr;
  // The copy must see the deaths too, so copying has to make links that follow their elements on
  // their own, not just duplicate pointers.
  for (const LineRoadElement* e : {hub.get(), copy.get()}) {
    EXPECT_EQ(e->next(1), nullptr);
    EXPECT_EQ(e->next(7), nullptr);
    EXPECT_EQ(e->next(6), nullptr);
    EXPECT_EQ(e->next(2), others[2].get());
    EXPECT_EQ(e->prev(0), nullptr);
  }

  // An assigned element drops its old links and takes the new ones.
  osg::ref_ptr<LineRoadElement> assigned = line(osg::Vec3f(), osg::Vec3f(1, 0, 0));
  // Gives the element a next link to lose: others[3] has none, so nextSize must fall to zero after
  // the assignment.
  assigned->addNextConnection(others[0].get());
  *assigned = *others[3];
  ASSERT_EQ(assigned->prevSize(), 1u);
  EXPECT_EQ(assigned->prev(0), hub.get());
  EXPECT_EQ(assigned->nextSize(), 0u);

  // Destroys an element that linked to itself and was linked from its copy, from the others and
  // from the assigned element. Each of those links must turn null while the copy's own links stay
  // usable.
  hub = nullptr;
  EXPECT_EQ(copy->next(8), nullptr);
  EXPECT_EQ(copy->next(0), others[0].get());
  EXPECT_EQ(others[0]->prev(0), nullptr);
  EXPECT_EQ(assigned->prev(0), nullptr);
  copy = nullptr;
  others.clear();
  EXPECT_EQ(assigned->prev(0), nullptr);
}

// ---- elements on a street segment -------------------------------------------

TEST_F(LaneGraphTest, LineRunsAlongTheLaneBetweenStreetEnds) {
  ASSERT_TRUE(load(scenegen::crossing()));
  const VornStreetSegment* s = seg(1);
  for (bool o : {false, true}) {
    // The last two numbers shorten the line by 2 at its start and 3 at its end, which is the 5
    // taken off the length below. They differ so that mixing up the ends would show in both
    // directions.
    osg::ref_ptr<LineRoadElement> l = new LineRoadElement(s, o, -5.0, 1, false, TurnStraight, 2.0, 3.0);
    const osg::Vec2f b = s->getBeginPoint(o), d = s->getDir(o), n = s->getNorm(o);
    const osg::Vec2f start = b + d * float(s->getStreetBegin(o) + 2.0) + n * -5.0f;
    const osg::Vec2f end = b + d * float(s->getStreetEnd(o) - 3.0) + n * -5.0f;
    EXPECT_NEAR((l->startPoint() - osg::Vec3f(start, 0)).length(), 0.0, 1e-4);
    EXPECT_NEAR((l->endPoint() - osg::Vec3f(end, 0)).length(), 0.0, 1e-4);
    EXPECT_NEAR(l->getLength(), s->getStreetEnd(o) - s->getStreetBegin(o) - 5.0, 1e-4);
    EXPECT_EQ(l->segment(), s);
    EXPECT_EQ(l->order(), o);
    EXPECT_DOUBLE_EQ(l->d(), -5.0);
    EXPECT_EQ(l->lane(), 1);
    // Segment 1's end (direction true) is the junction.
    EXPECT_EQ(l->hasConnection(), o);
  }
}

TEST_F(LaneGraphTest, JunctionArcFromTheCorner) {
  ASSERT_TRUE(load(scenegen::crossing()));
  // Left from segment 1 (heading +x) into segment 4 (heading +y).
  const VornStreetSegment* in = seg(1);
  const VornStreetSegment* out = seg(4);
  const double w = in->getLaneWidth();
  // The arguments give the segment, direction, offset and lane on the way in, then the same for
  // the way out. The offset of -0.5 w puts each end in the middle of the lane just right of the
  // reference line.
  osg::ref_ptr<ArcRoadElement> a =
      new ArcRoadElement(in, true, -0.5 * w, 0, out, true, -0.5 * w, 0, true, TurnLeft, false);
  ASSERT_TRUE(a->isValidArc());
  EXPECT_TRUE(a->getArc().counterClockwise);
  EXPECT_GT(a->getArc().endAngle, a->getArc().startAngle);
  // The corner fits a circle through its three points: close to, not
  // exactly, a quarter turn.
  EXPECT_GT(a->getAngle(), 1.0);
  EXPECT_LT(a->getAngle(), M_PI);
  EXPECT_GT(a->getDir(0) * osg::Vec3f(1, 0, 0), 0.95);
  EXPECT_GT(a->getDir(a->getLength()) * osg::Vec3f(0, 1, 0), 0.95);
  EXPECT_NEAR((a->getXYPosition(0, 0) - a->startPoint()).length(), 0.0, 1e-3);
  EXPECT_NEAR((a->getXYPosition(a->getLength(), 0) - a->endPoint()).length(), 0.0, 1e-3);
  // The lane centre is half a lane right of the reference line on both sides.
  EXPECT_NEAR(a->startPoint().y(), -0.5 * w, 1e-4);
  EXPECT_NEAR(a->endPoint().x(), 0.5 * w, 1e-4);
  EXPECT_EQ(a->intersectionTurnType(), TurnLeft);
  EXPECT_TRUE(a->isIntersection());

  // Straight on there is no arc.
  osg::ref_ptr<ArcRoadElement> straight =
      new ArcRoadElement(in, true, -0.5 * w, 0, seg(2), true, -0.5 * w, 0, true, TurnStraight, false);
  // The element is still constructed when no circle fits, so isValidArc has to be asked before its
  // geometry is used.
  EXPECT_FALSE(straight->isValidArc());
}

// Parked cars on the rightmost lane: a swerve when it is the only lane.
TEST_F(LaneGraphTest, SwerveAroundParkedCarsOnASingleLane) {
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 1}});
  ASSERT_TRUE(load(net));
  VornStreetSegment* s = seg(1);
  s->info().laneWidth = 3.5;
  s->info().rightObstacles = true;
  // Obstacle places are measured along the segment. The line below starts at x = 10, so on its own
  // scale the cars stand from 40 to 60.
  s->info().rightObstaclesBegin = 50;
  s->info().rightObstaclesEnd = 70;
  osg::ref_ptr<LineRoadElement> l = new LineRoadElement(s, true, -1.75, 0, false, TurnStraight,
                                                        osg::Vec3f(10, -1.75, 0), osg::Vec3f(150, -1.75, 0));
  l->initStaticCarsIndent();
  ASSERT_TRUE(l->hasIndent());
  EXPECT_FALSE(l->hasObstacles());
  // The shift grows evenly over the 8 units before the cars, holds at 0.35 beside them and fades
  // over the 8 units after. At t = 34, two units into the rise, it is 0.35 * 2 / 8 = 0.0875.
  const struct {
    double t, shift;
  } cases[] = {{0, 0},     {32, 0},     {34, 0.0875}, {36, 0.175}, {40, 0.35}, {41, 0.35}, {50, 0.35},
               {60, 0.35}, {64, 0.175}, {68, 0},      {80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // The swerve is to the left of travel (+y here).
    EXPECT_NEAR(l->getXYPosition(c.t, 0).y() + 1.75, c.shift, 1e-5);
    // Position along the street is not changed by the swerve; the shift is purely sideways.
    EXPECT_NEAR(l->getXYPosition(c.t, 0).x(), 10 + c.t, 1e-4);
  }
  // The other direction is untouched.
  osg::ref_ptr<LineRoadElement> back = new LineRoadElement(s, false, -1.75, 0, false, TurnStraight, 0, 0);
  back->initStaticCarsIndent();
  EXPECT_FALSE(back->hasIndent());
}

TEST_F(LaneGraphTest, ParkedCarsBlockTheRightLaneWhenThereIsAnother) {
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 2}});
  ASSERT_TRUE(load(net));
  VornStreetSegment* s = seg(1);
  s->info().rightObstacles = true;
  s->info().rightObstaclesBegin = 50;
  s->info().rightObstaclesEnd = 70;
  // Lane 1 is the rightmost of two, so cars can go round by the other lane: the element reports a
  // blocked stretch and keeps its straight path.
  osg::ref_ptr<LineRoadElement> right = new LineRoadElement(s, true, -6, 1, false, TurnStraight,
                                                            osg::Vec3f(10, -6, 0), osg::Vec3f(150, -6, 0));
  right->initStaticCarsIndent();
  EXPECT_FALSE(right->hasIndent());
  ASSERT_TRUE(right->hasObstacles());
  // 50 and 70 along the segment less the 10 at which this line starts.
  EXPECT_DOUBLE_EQ(right->startObstacles(), 40.0);
  EXPECT_DOUBLE_EQ(right->endObstacles(), 60.0);
  EXPECT_NEAR(right->getXYPosition(50, 0).y(), -6.0, 1e-6);

  // Lane 0 has lane 1 between it and the parked cars, so it gets neither a swerve nor a blocked
  // stretch.
  osg::ref_ptr<LineRoadElement> inner = new LineRoadElement(s, true, -2, 0, false, TurnStraight,
                                                            osg::Vec3f(10, -2, 0), osg::Vec3f(150, -2, 0));
  inner->initStaticCarsIndent();
  EXPECT_FALSE(inner->hasObstacles());
  EXPECT_FALSE(inner->hasIndent());
}
