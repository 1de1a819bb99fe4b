// The street measurements every checker shares.
#include <gtest/gtest.h>

#include <cmath>

#include <roadnet/VornStreetCorner.h>
#include "rules/RuleMeasure.h"
#include "rules_fixture.h"

namespace rulestest {
namespace {

using rules::Turn;

// Each test builds its own street network through the shared fixture. Only the last one places the
// car; the others hand streets and bare points to the measuring functions.
class MeasureTest : public RulesTest {};

TEST_F(MeasureTest, LanesFromDeviation) {
  buildCarStreets(scenegen::fourArms(2));
  const zelvutils::VornStreetSegment* s = seg(1);
  const double w = s->getLaneWidth(), h = s->getDemarcationHalfWidth();
  // Deviations to the right are negative. Lanes count outwards from 0 on that side, and -1 is the
  // first lane on the left. With h = 0.25 and w = 3.5, -3.65 is still lane 0 and -3.85 is already
  // lane 1.
  struct Case {
    double deviation;
    int lane;
  } cases[] = {
      {-(h + 0.1), 0},  {-(h + w - 0.1), 0}, {-(h + w + 0.1), 1}, {-(h + 2 * w - 0.1), 1},
      {h + 0.1, -1},    {h + w + 0.1, -2},   {-h - 2 * w - 0.1, 2},
  };
  for (const Case& c : cases) {
    const int k = rules::laneOfDeviation(s, c.deviation);
    EXPECT_EQ(c.lane, k) << c.deviation;
    // The lane found holds the deviation between its edges.
    EXPECT_LT(c.deviation, rules::laneLeftEdge(s, k)) << c.deviation;
    EXPECT_GT(c.deviation, rules::laneRightEdge(s, k)) << c.deviation;
  }
}

TEST_F(MeasureTest, TurnsAgainstTheLastStreet) {
  buildCarStreets(scenegen::fourArms());
  const zelvutils::VornStreetSegment* s = seg(1);
  const osg::Vec2f dir = s->getDir(true);
  // The street's direction turned a quarter counter-clockwise, so that positive angles below swing
  // the heading to the left.
  const osg::Vec2f left(-dir.y(), dir.x());
  // The cases sit one degree either side of 30 and 150, where the answer changes. 180 gives None:
  // heading straight back along the street is no turn.
  struct Case {
    double degrees;  // heading turned from the street's direction, left positive
    Turn turn;
  } cases[] = {{0, Turn::None},    {29, Turn::None},   {31, Turn::Left},  {90, Turn::Left}, {149, Turn::Left},
               {151, Turn::None},  {-31, Turn::Right}, {-90, Turn::Right}, {180, Turn::None}};
  for (const Case& c : cases) {
    const double a = osg::DegreesToRadians(c.degrees);
    const osg::Vec2f heading = dir * static_cast<float>(std::cos(a)) + left * static_cast<float>(std::sin(a));
    EXPECT_EQ(c.turn, rules::detectTurn(s, true, heading)) << c.degrees;
  }
  // Without a remembered street the watch answers None even for a heading square to segment 1;
  // remember supplies the street and direction to compare with, and clear drops them again.
  rules::TurnWatch watch;
  EXPECT_EQ(Turn::None, watch.detect(left));
  watch.remember(s, true);
  EXPECT_EQ(Turn::Left, watch.detect(left));
  watch.clear();
  EXPECT_EQ(Turn::None, watch.detect(left));
}

TEST_F(MeasureTest, DeviationOnTheStreetAndAroundABend) {
  buildCarStreets(scenegen::bend(90));
  const zelvutils::VornStreetSegment* first = seg(1);
  bool flag = true;
  // The direction in which segment 1 runs towards the bend at (100, 0).
  if (first->getDir(true).x() < 0) flag = false;
  double e = 0;
  // The flag makes the direction of travel east here, so y = -2 lies on the right and measures -2.
  ASSERT_TRUE(rules::streetDeviation(first, flag, osg::Vec2f(50, -2), e));
  EXPECT_NEAR(-2.0, e, 1e-3);
  EXPECT_TRUE(rules::onStreetProper(first, flag, osg::Vec2f(50, -2)));

  // Inside the bend's junction area the arc gives the deviation: a point on
  // the arc's own line has none, points left and right of it have the sign
  // of their side.
  const double end = first->getStreetEnd(flag);
  // One unit past the street's end, with no sideways offset, lands in the junction area; the arc
  // checks below depend on that.
  const osg::Vec2f inside = first->convertFromStreetCoord(osg::Vec2f(static_cast<float>(end + 1.0), 0.f), flag);
  ASSERT_FALSE(rules::onStreetProper(first, flag, inside));
  const zelvutils::VornStreetCorner* corner = rules::junctionCorner(first, flag, end + 1.0);
  ASSERT_EQ(first->getEndCorner(flag), corner);
  const zelvutils::SegmentConnectionArc arc = corner->getArc(first, 0.0, corner->getAnotherSegment(first), 0.0);
  ASSERT_TRUE(arc.valid);
  // Only the direction of midPoint is used. Scaling it by the radius puts onArc on the arc's
  // circle, and one unit nearer to or farther from the centre must then read 1 or -1.
  const osg::Vec2f mid = arc.midPoint - arc.center;
  const osg::Vec2f unit = mid / mid.length();
  const osg::Vec2f onArc = arc.center + unit * static_cast<float>(arc.radius);
  ASSERT_TRUE(rules::streetDeviation(first, flag, onArc, e));
  EXPECT_NEAR(0.0, e, 1e-3);
  // The bend turns left: the centre lies on the left.
  ASSERT_TRUE(rules::streetDeviation(first, flag, onArc - unit, e));
  EXPECT_NEAR(1.0, e, 1e-3);
  ASSERT_TRUE(rules::streetDeviation(first, flag, onArc + unit, e));
  EXPECT_NEAR(-1.0, e, 1e-3);
}

TEST_F(MeasureTest, NoDeviationInsideACrossing) {
  buildCarStreets(scenegen::fourArms());
  const zelvutils::VornStreetSegment* s = seg(1);
  // Segment 1 leaves the crossing at the origin eastwards.
  const bool towards = s->getDir(true).x() < 0;
  double e = 0;
  // So close to the crossing's middle the call must fail, and e is not looked at; 50 units out on
  // the same segment it succeeds.
  EXPECT_FALSE(rules::streetDeviation(s, towards, osg::Vec2f(1, -2), e));
  EXPECT_TRUE(rules::streetDeviation(s, towards, osg::Vec2f(50, -2), e));
}

TEST_F(MeasureTest, CarViewAndTimers) {
  buildCarStreets(scenegen::fourArms());
  // Heading 90 points the car along +y, which puts its left at -x. Speed 5 must read as 5 * 0.8 *
  // 3.6 = 14.4 km/h.
  put(osg::Vec2f(10, -2), 90.0, 5.0);
  const rules::CarView v = rules::viewCar(entity());
  EXPECT_NEAR(0.0, v.heading.x(), 1e-6);
  EXPECT_NEAR(1.0, v.heading.y(), 1e-6);
  EXPECT_NEAR(-1.0, v.left.x(), 1e-6);
  EXPECT_NEAR(5.0 * 0.8 * 3.6, v.kmh, 1e-6);
  EXPECT_DOUBLE_EQ(4.0, v.length);
  EXPECT_DOUBLE_EQ(1.8, v.width);

  rules::CheckerTimer timer;
  EXPECT_FALSE(timer.running());
  timer.start();
  // The timer follows the fixture's clock, so moving it from 1000 to 1002.5 is enough and no real
  // time has to pass.
  advance(2.5);
  EXPECT_TRUE(timer.running());
  EXPECT_DOUBLE_EQ(2.5, timer.elapsed());
  timer.stop();
  EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace rulestest
