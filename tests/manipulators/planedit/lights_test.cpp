// Lights at the junctions of a prepared network: one per junction end, at
// the corner with the next street counter-clockwise, beside the road when
// there is none, and never when the scene has lights already.
#include <manipulators/PlanLights.h>

#include <cmath>

#include <manipulators/PlanNetwork.h>
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

constexpr double kLane = 3.5;

class PlanLights : public PlanTest {
 protected:
  // A crossing at (100, 0) of a street from the west with two lanes and a
  // slanted one with three, prepared.
  void crossing() {
    addSegment(0, 0, 200, 0, 2);
    addSegment(60, -100, 140, 100, 3);
    ASSERT_TRUE(plSplitST(t));
    ASSERT_TRUE(plMakeUref(t));
    ASSERT_EQ(t.l_st, 4);
  }
  // Segment 2 meets the end of segment 1 at (100, 0) through an end
  // reference of its own; segment 2 itself gets no light.
  void joined(double x2, double y2) {
    addSegment(0, 0, 100, 0, 2);
    addSegment(100, 0, x2, y2, 3);
    t.l_uref = 1;
    t.l_uzel = 1;
    t.ubeg[1] = t.uend[1] = 1;
    t.uzel[1] = 2;
    t.c2st[1] = 1;
  }
  const LightEntry* lightOf(int s) const {
    for (int k = 0; k <= t.l_svt; ++k)
      if (t.svt[k].s == s) return &t.svt[k];
    return nullptr;
  }
};

TEST_F(PlanLights, AFourWayCrossingGetsOneLightPerEndAtTheCorners) {
  crossing();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(plCreateLights(t, kLane));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "svetofors created 3\n");
  ASSERT_EQ(t.l_svt, 3);
  for (int s = 1; s <= 4; ++s) {
    const LightEntry* l = lightOf(s);
    ASSERT_NE(l, nullptr) << s;
    EXPECT_EQ(l->z, 2.0f);
    EXPECT_EQ(l->a, 0.0f);
    EXPECT_EQ(l->l, 0.0f);
    EXPECT_EQ(l->b + l->d + l->c + l->r, 0);
    EXPECT_LT(std::hypot(l->x - 100, l->y), 30) << "near the junction: " << s;
  }
  // The street from the west leaves westward; counter-clockwise from it
  // the slanted street's southern part leaves towards (60, -100).
  const double pi = std::acos(-1.0);
  const double ex = -1, ey = 0;
  const double ol = std::hypot(40.0, 100.0), ox = -40 / ol, oy = -100 / ol;
  const double wS = 2 * kLane, wM = 3 * kLane, w = wM;
  const double alpha = (std::atan2(-100.0, -40.0) + 2 * pi - pi) / 2;
  const double cx = 100 + (ex * wM + ox * wS) / std::sin(2 * alpha), cy = (ey * wM + oy * wS) / std::sin(2 * alpha);
  const double bl = std::hypot(ex + ox, ey + oy), bx = (ex + ox) / bl, by = (ey + oy) / bl;
  const double along = (alpha / (pi / 4) * w * 0.5) / std::tan(alpha);
  const LightEntry* west = lightOf(1);
  EXPECT_NEAR(west->x, cx + along * bx, 1e-3);
  EXPECT_NEAR(west->y, cy + along * by, 1e-3);
  EXPECT_LT(west->x, 100);
  EXPECT_LT(west->y, 0) << "right of the traffic coming from the west";
}

TEST_F(PlanLights, ASceneWithLightsGetsNoMore) {
  crossing();
  t.l_svt = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(plCreateLights(t, kLane));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "svetofors created 0\n");
  EXPECT_EQ(t.l_svt, 0);
}

TEST_F(PlanLights, AStraightContinuationStandsBesideTheRoad) {
  addSegment(0, 0, 100, 0, 2);
  addSegment(100, 0, 200, 0, 2);
  t.l_uref = t.l_uzel = 2;
  t.ubeg[1] = t.uend[1] = 1;
  t.uzel[1] = 2;
  t.ubeg[2] = t.uend[2] = 2;
  t.uzel[2] = 1;
  t.c2st[1] = 1;
  t.c1st[2] = 2;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(plCreateLights(t, kLane));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(t.l_svt, 1);
  EXPECT_EQ(t.svt[0].x, 100.0f);
  EXPECT_EQ(t.svt[0].y, -7.0f);
  EXPECT_EQ(t.svt[1].x, 100.0f);
  EXPECT_EQ(t.svt[1].y, 7.0f);
}

TEST_F(PlanLights, ANeighbourAlongTheSameDirectionStandsBesideTheRoad) {
  const double oneDegree = std::acos(-1.0) / 180;
  struct Case {
    double x2, y2;
    bool beside;
  } cases[] = {
      {0, 0, true},                                                 // on top of segment 1
      {0, -1e-4, true},                                             // a hair apart
      {0, -100 * std::tan(0.6 * oneDegree), true},                  // within a degree
      {0, -100 * std::tan(2 * oneDegree), false},                   // a corner, far out
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    t.clearLights();
    joined(c.x2, c.y2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(plCreateLights(t, kLane));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(t.l_svt, 0);
    const LightEntry& l = t.svt[0];
    EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y)) << c.y2;
    EXPECT_EQ(l.x == 100.0f && l.y == -7.0f, c.beside) << c.y2 << ": " << l.x << " " << l.y;
  }
}

TEST_F(PlanLights, AFullTableTakesNoLight) {
  addSegment(0, 0, 100, 0);
  for (int last : {9998, 9999}) {
    t.l_svt = last;
    const bool placed = plPlaceLight(t, kLane, 0, 1, 100, 0, 3.14159f, 1, 0);
    EXPECT_EQ(placed, last == 9998);
    EXPECT_EQ(t.l_svt, placed ? last + 1 : last);
    EXPECT_EQ(takeBoxes(), placed ? std::vector<int>{} : std::vector<int>{113});
  }
}

}  // namespace
