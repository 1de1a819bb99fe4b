// Border lines fitted at segment ends: hand-computed joints and junctions
// for each corner style, and the plane-geometry pieces they use.
#include <cmath>

#include <scene/Kvo1MakeModule.h>
#include "road_fixture.h"

using namespace kvo1make;

namespace {

const double kS45 = std::sqrt(0.5);  // sin 45 = cos 45

// Lane width 4, one lane each way: curbs 4 m off the axis, pavement edges
// 14 m, lawn lines 8 m. Class 4 = lawn mode 4, so lawn lines are fitted.
constexpr int kLawn = 4;

scenegen::Network straightJoint() {
  return scenegen::linked({{0, 0, 100, 0, 1, 0, kLawn}, {100, 0, 200, 0, 1, 0, kLawn}});
}

// Segment 1 runs east into (100, 0), segment 2 turns north there.
scenegen::Network bentJoint() {
  return scenegen::linked({{0, 0, 100, 0, 1, 0, kLawn}, {100, 0, 100, 100, 1, 0, kLawn}});
}

// A T: segment 1 east into (100, 0), 2 on east, 3 north.
scenegen::Network tJunction() {
  return scenegen::linked({{0, 0, 100, 0, 1, 0, kLawn}, {100, 0, 200, 0, 1, 0, kLawn},
                           {100, 0, 100, 100, 1, 0, kLawn}});
}

scenegen::Network fourWay() {
  scenegen::Network net = tJunction();
  net.add(100, 0, 100, -100, 1, 0, kLawn);
  net.link();
  return net;
}

}  // namespace

class BorderLines : public RoadTest, public ::testing::WithParamInterface<int> {
 protected:
  // Segment 1's pavement (y = +-14) and lawn (y = +-8) edges, from x = 0 to
  // the ends given for sides 1 and 2.
  void expectEdges(double pavement1, double pavement2, double lawn1, double lawn2) {
    EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, pavement1, 14));
    EXPECT_TRUE(lineNear(rb_.tr2i, 0, -14, pavement2, -14));
    EXPECT_TRUE(lineNear(rb_.ga1i, 0, 8, lawn1, 8));
    EXPECT_TRUE(lineNear(rb_.ga2i, 0, -8, lawn2, -8));
  }
};

TEST_P(BorderLines, StraightJointKeepsTheLinesAndCornerStyle) {
  const int cb = GetParam();
  load(straightJoint(), cb);
  ASSERT_TRUE(fit(1));
  // 180 degrees counts as one straight road: joined with style 1 whatever
  // the scene uses, and the scene's style is back afterwards.
  EXPECT_EQ(tu_.c_b, cb);
  EXPECT_NEAR(rb_.jointAngle2, 180.0, 0.01);
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 100, -4));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 100, 14));
  EXPECT_TRUE(lineNear(rb_.ga2i, 0, -8, 100, -8));
  EXPECT_TRUE(lineNear(rb_.br2c, 0, 0, 0, 0));
  EXPECT_EQ(rb_.kfar2, 0);
  // Segment 2 seen from its end 1.
  ASSERT_TRUE(fit(2));
  EXPECT_TRUE(lineNear(rb_.br1i, 100, 4, 200, 4));
  EXPECT_TRUE(boxes_.empty());
}

TEST_P(BorderLines, BentJoint) {
  const int cb = GetParam();
  load(bentJoint(), cb);
  ASSERT_TRUE(fit(1));
  EXPECT_NEAR(rb_.jointAngle2, 90.0, 0.01);
  // Pavement and lawn lines end where they cross those of segment 2
  // (x = 86 / 114 and 92 / 108).
  expectEdges(86, 114, 92, 108);
  if (cb == 1) {
    EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96, 4));
    EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 104, -4));
    EXPECT_TRUE(lineNear(rb_.br2c, 0, 0, 0, 0));
    EXPECT_EQ(rb_.kfar2, 0);
    return;
  }
  // Inner corner (side 1) at P = (96, 4): cut length 1 x 4 / sin 45.
  const double k = 4.0 / kS45;
  EXPECT_TRUE(lineNear(rb_.br2c, 96 - k, 4, (96 - k + 96) / 2, (4 + 4 + k) / 2));
  // The bend turns to side 1: the outer corner is side 2 at end 2.
  EXPECT_EQ(rb_.kfar2, 4);
  // Outer corner at P = (104, -4), re-cut with (|R - P| - 8) / cos 45,
  // R the chord middle of the inner corner.
  const double rx = (96 - k + 96) / 2, ry = (8 + k) / 2;
  const double ko = (std::hypot(rx - 104, ry + 4) - 8.0) / kS45;
  EXPECT_TRUE(lineNear(rb_.br4c, 104 - ko, -4, (104 - ko + 104) / 2, (-4 + -4 + ko) / 2));
  // The curb lines end at the corner cut points.
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96 - k, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 104 - ko, -4));
  // Axis corner line: the middle of the two corner lines.
  EXPECT_TRUE(lineNear(rb_.br2a, (rb_.br2c[0] + rb_.br4c[0]) / 2, (rb_.br2c[1] + rb_.br4c[1]) / 2,
                       (rb_.br2c[2] + rb_.br4c[2]) / 2, (rb_.br2c[3] + rb_.br4c[3]) / 2));
  EXPECT_TRUE(lineNear(rb_.ax_k2, rb_.br2a[0], rb_.br2a[1], rb_.br2a[2], rb_.br2a[3]));
}

TEST_P(BorderLines, TJunction) {
  const int cb = GetParam();
  load(tJunction(), cb);
  ASSERT_TRUE(fit(1));
  // Side 1 faces the north arm and follows it round; side 2 runs straight
  // on into segment 2.
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 86, 14));
  EXPECT_TRUE(lineNear(rb_.ga1i, 0, 8, 92, 8));
  EXPECT_TRUE(lineNear(rb_.tr2i, 0, -14, 100, -14));
  EXPECT_TRUE(lineNear(rb_.ga2i, 0, -8, 100, -8));
  // Ordinary corner lines of a junction end are cleared.
  EXPECT_TRUE(lineNear(rb_.br2c, 0, 0, 0, 0));
  EXPECT_TRUE(lineNear(rb_.br4c, 0, 0, 0, 0));
  if (cb == 1) {
    EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96, 4));
    EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 100, -4));
    EXPECT_TRUE(lineNear(rb_.u1k2, 0, 0, 0, 0));
    return;
  }
  // Junction pairs cut with factor 0.5: 0.5 x 4 / sin 45 at the bend,
  // 2 x 0.5 x 4 straight on.
  const double k = 2.0 / kS45;
  EXPECT_TRUE(lineNear(rb_.u1k2, 96 - k, 4, (96 - k + 96) / 2, (8 + k) / 2));
  EXPECT_TRUE(lineNear(rb_.u2k2, 96, -4, 100, -4));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96 - k, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 96, -4));
}

TEST_P(BorderLines, FourWayJunction) {
  const int cb = GetParam();
  load(fourWay(), cb);
  ASSERT_TRUE(fit(1));
  expectEdges(86, 86, 92, 92);
  if (cb == 1) {
    EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96, 4));
    EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 96, -4));
    return;
  }
  const double k = 2.0 / kS45;
  EXPECT_TRUE(lineNear(rb_.u1k2, 96 - k, 4, (96 - k + 96) / 2, (8 + k) / 2));
  EXPECT_TRUE(lineNear(rb_.u2k2, 96 - k, -4, (96 - k + 96) / 2, -(8 + k) / 2));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96 - k, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 96 - k, -4));
}

INSTANTIATE_TEST_SUITE_P(CurbKinds, BorderLines, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "cb" + std::to_string(p.param);
                         });

TEST_F(RoadTest, StraightJointWithCornersCutsTwiceTheWidth) {
  // With the straight threshold above 180 a straight joint gets chamfers:
  // each corner is cut 2 x k x wcut = 8 m back.
  load(straightJoint(), 3);
  model_.KVOsegmentSetup(1);
  tu_.ang_straight = 181;
  ASSERT_TRUE(model_.KVOsegmentEnds(1));
  EXPECT_TRUE(lineNear(rb_.br2c, 92, 4, 100, 4, 0.01));
  EXPECT_TRUE(lineNear(rb_.br4c, 92, -4, 100, -4, 0.01));
  EXPECT_TRUE(lineNear(rb_.br2a, 92, 0, 100, 0, 0.01));
  EXPECT_EQ(rb_.kfar2, 0);  // the far point lies on the axis
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RoadTest, JointBetweenDifferentLaneCountsIsLeftAlone) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, kLawn}, {100, 0, 100, 100, 2, 0, kLawn}});
  load(net, 3);
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 100, 14));
  EXPECT_TRUE(lineNear(rb_.br2c, 0, 0, 0, 0));
}

TEST_F(RoadTest, WideningOfTheNeighbourCountsAboveOneMetre) {
  // Segment 2 is one lane (4 m) wider on its side 2: its right curb runs
  // 8 m off its axis, and side 2 of segment 1 ends there.
  scenegen::Network net = bentJoint();
  net.code(2, -915);
  net.link();
  load(net, 1);
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 108, -4));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 96, 4));
}

TEST_F(RoadTest, LawnLinesKeepTheirEndsWithoutLawns) {
  scenegen::Network net = bentJoint();
  net.at(1).t3 = 0;  // lawn mode 0
  load(net, 1);
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(rb_.ga1i, 0, 8, 100, 8));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 86, 14));
}

TEST_F(RoadTest, ZeroWidthNeighbourFailsTheSideTest) {
  load(bentJoint(), 3);
  model_.t1st[2] = 0;  // the reader refuses this; the fit must still cope
  model_.KVOsegmentSetup(1);
  int nfar = -1;
  EXPECT_FALSE(model_.KVOcountBrdSmeg(1, 2, 1, 2, &nfar));
  EXPECT_EQ(nfar, 0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("KVOcountBrdSmeg error: otk_j_1 is 0.0"), std::string::npos);
}

TEST_F(RoadTest, CutOneBrdRightAngleAndStraight) {
  load(bentJoint(), 3);
  // Inner corner of a right angle: k x wcut / sin 45.
  ASSERT_TRUE(model_.KVOcutOneBrd(0, 0, 1, 1, 4, 0, 0, 50, 0, 0, 0, 0, 0, 0, 50));
  const double k = 4.0 / kS45;
  EXPECT_TRUE(lineNear(rb_.br1c, k, 0, k / 2, k / 2));
  EXPECT_EQ(tu_.cut_11a, 1);
  EXPECT_EQ(tu_.cut_11b, 1);
  // Outer corner: wcut / cos 45.
  ASSERT_TRUE(model_.KVOcutOneBrd(1, 1, 2, 2, 3, 0, 0, 50, 0, 0, 0, 0, 0, 0, 50));
  EXPECT_TRUE(lineNear(rb_.br4c, 3 / kS45, 0, 1.5 / kS45, 1.5 / kS45));
  // Straight: 2 x cut_k2 x wcut.
  ASSERT_TRUE(model_.KVOcutOneBrd(1, 0, 1, 2, 4, 0, 0, -50, 0, 0, 0, 0, 0, 50, 0));
  EXPECT_TRUE(lineNear(rb_.br2c, -4, 0, 0, 0, 0.01));
}

TEST_F(RoadTest, OffsetLineCross) {
  const double L0[4] = {0, 0, 0, 10};    // the y axis
  const double L1[4] = {-5, 1, 5, 1};    // y = 1
  const double L2[4] = {-5, -5, 5, 5};   // y = x
  double out[4];
  // Moved 2 towards (3, 5): x = 2, crossings (2, 2) and (2, 1).
  ASSERT_TRUE(offsetLineCross(0, 3, 5, 2, L0, L1, L2, out));
  EXPECT_TRUE(lineNear(out, 2, 2, 2, 1));
  // Away from it: x = -2.
  ASSERT_TRUE(offsetLineCross(1, 3, 5, 2, L0, L1, L2, out));
  EXPECT_TRUE(lineNear(out, -2, -2, -2, 1));
  // Towards (3, 0): the crossing with L2 lies across L1 from the point.
  EXPECT_FALSE(offsetLineCross(0, 3, 0, 2, L0, L1, L2, out));
  // r = 0 and an all-zero line: false with out all zero.
  const double Z[4] = {0, 0, 0, 0};
  EXPECT_FALSE(offsetLineCross(0, 3, 0, 0, L0, L1, L2, out));
  EXPECT_TRUE(lineNear(out, 0, 0, 0, 0));
  EXPECT_FALSE(offsetLineCross(0, 3, 0, 2, L0, Z, L2, out));
  EXPECT_TRUE(lineNear(out, 0, 0, 0, 0));
  // A point on L0.
  EXPECT_FALSE(offsetLineCross(0, 0, 5, 2, L0, L1, L2, out));
}

TEST_F(RoadTest, TrimPairAtNodes) {
  load(bentJoint(), 3);
  // A along x from 0 to 100, B parallel 4 m above.
  double A[4] = {0, 0, 100, 0}, B[4] = {0, 4, 100, 4};
  // Right angle at the start: 5 x 1 x 4 x 135 / 90 = 30 m. Angles outside
  // (0, 180) at the end: cut_min = 5 m.
  ASSERT_TRUE(model_.trimPairAtNodes(1, 1, A, B, 90, 0, 180, 200));
  EXPECT_TRUE(lineNear(A, 30, 0, 95, 0));
  EXPECT_TRUE(lineNear(B, 30, 4, 95, 4));
  // A failure at the end undoes the start: B crossing nothing.
  double A2[4] = {0, 0, 100, 0}, B2[4] = {0, 0, 0, 0};
  EXPECT_FALSE(model_.trimPairAtNodes(1, 0, A2, B2, 90, 0, 0, 0));
  EXPECT_TRUE(lineNear(A2, 0, 0, 100, 0));
}

TEST_F(RoadTest, GetSTsidesCountsEveryWidening) {
  scenegen::Network net = bentJoint();
  net.code(1, 915);  // side 1 one lane wider
  net.link();
  load(net, 3);
  double r[12];
  model_.KVOgetSTsides(1, 2, r);
  const double want[12] = {100, -4, 100, 8, 100, -14, 100, 18, 100, -8, 100, 12};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(r[k], want[k], 1e-6) << k;
  model_.KVOgetSTsides(1, 1, r);
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[3], 8, 1e-6);
}
