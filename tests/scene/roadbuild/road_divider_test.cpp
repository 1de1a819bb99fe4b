// Lane dividers: where they lie on 1 to 4 lanes a side, at straight and
// chamfered joints and in bus pockets, and how they are drawn: split before
// junctions as the one-way answer says, under LODs, round corners.
#include <cmath>

#include <params/Kvo2ParmClass.h>
#include "X05File.h"
#include "road_marking_fixture.h"

using namespace kvo1make;

namespace {

class Dividers : public MarkingTest {
 protected:
  // The 18 lines by name.
  const double* line(const std::string& n) const {
    const RoadBuildState& r = rb_;
    const struct {
      const char* name;
      const double* L;
    } all[] = {{"mb2p", r.mb2p}, {"mb3p", r.mb3p}, {"mb4p", r.mb4p}, {"mb2m", r.mb2m},
               {"mb3m", r.mb3m}, {"mb4m", r.mb4m}, {"m2p1", r.m2p1}, {"m3p1", r.m3p1},
               {"m4p1", r.m4p1}, {"m2m1", r.m2m1}, {"m3m1", r.m3m1}, {"m4m1", r.m4m1},
               {"m2p2", r.m2p2}, {"m3p2", r.m3p2}, {"m4p2", r.m4p2}, {"m2m2", r.m2m2},
               {"m3m2", r.m3m2}, {"m4m2", r.m4m2}};
    for (const auto& a : all)
      if (n == a.name) return a.L;
    ADD_FAILURE() << n;
    return r.mb2p;
  }
  static bool absent(const double* L) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }
  // Cross streets meeting at (x, 0) from south and north, and one more arm
  // beyond when a four-way junction is wanted.
  static void crossAt(scenegen::Network& net, float x, float beyond) {
    net.add(x, -60, x, 0, 1, 0);
    net.add(x, 0, x, 60, 1, 0);
    if (beyond != 0) net.add(beyond < 0 ? x + beyond : x, 0, beyond < 0 ? x : x + beyond, 0, 1, 0);
  }
  // A two-lane road from (0, 0) to (100, 0) between four-way junctions.
  static scenegen::Network betweenJunctions() {
    scenegen::Network net;
    net.add(0, 0, 100, 0, 2, 0);
    crossAt(net, 0, -60);
    crossAt(net, 100, 60);
    net.link();
    return net;
  }
};

const char* const kDividerNames[] = {"mb2p", "mb3p", "mb4p", "mb2m", "mb3m", "mb4m", "m2p1", "m3p1", "m4p1",
                            "m2m1", "m3m1", "m4m1", "m2p2", "m3p2", "m4p2", "m2m2", "m3m2", "m4m2"};

struct DivLanesCase {
  const char* name;
  int lanes;
  std::int16_t code;  // widening, 0 none
  // Expected lines at y from end 1 (x 0) to end 2 (x 100); all others absent.
  std::vector<std::pair<const char*, double>> lines;
};

class DividerLanes : public Dividers, public ::testing::WithParamInterface<DivLanesCase> {};

TEST_P(DividerLanes, FractionsOfTheWayToTheCurb) {
  const DivLanesCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, c.lanes, 0);
  if (c.code) net.code(1, c.code);
  net.link();
  start(net);
  upToDividers(1);
  model_.KVOlaneDividers(1);
  for (const char* n : kDividerNames) {
    double y = 0;
    bool want = false;
    for (const auto& l : c.lines)
      if (std::string(l.first) == n) want = true, y = l.second;
    if (want)
      EXPECT_TRUE(lineNear(line(n), 0, y, 100, y)) << n;
    else
      EXPECT_TRUE(absent(line(n))) << n;
  }
  // Free ends: every divider is dashed over its whole length.
  const std::vector<MarkPiece> p = pieces();
  ASSERT_EQ(p.size(), c.lines.size());
  for (const MarkPiece& m : p) {
    EXPECT_FALSE(m.solid);
    EXPECT_NEAR(m.length(), 100.0, 1e-3);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Lane width 4: a side's curb lies 4 m per lane (and widened lane) from
// the axis. 0.66 and 0.33 are taken as written.
INSTANTIATE_TEST_SUITE_P(
    Sides, DividerLanes,
    ::testing::Values(DivLanesCase{"l1_1", 1, 0, {}},
                      DivLanesCase{"l2_1", 1, 910, {{"mb2p", 4}}},
                      DivLanesCase{"l1_2", 1, -910, {{"mb2m", -4}}},
                      DivLanesCase{"l2_3", 2, -910, {{"mb2p", 4}, {"mb2m", -7.92}, {"mb3m", -3.96}}},
                      DivLanesCase{"l4_4", 4, 0,
                                {{"mb2p", 12}, {"mb3p", 8}, {"mb4p", 4},
                                 {"mb2m", -12}, {"mb3m", -8}, {"mb4m", -4}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Dividers, StraightPartitionContinuationMeetsTheCurbJoint) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 200, 0, 2, -1}});
  start(net, 3);
  upToDividers(1);
  model_.KVOlaneDividers(1);
  const double w = cpWidth(1);
  ASSERT_GT(w, 0.0);
  // Half way from the partition edge (w) to the curb (w + 8), also at the
  // joint, where the curbs of both segments meet at x = 100.
  EXPECT_TRUE(lineNear(rb_.mb2p, 0, w + 4, 100, w + 4));
  EXPECT_TRUE(lineNear(rb_.mb2m, 0, -w - 4, 100, -w - 4));
  EXPECT_TRUE(absent(rb_.m2p2));
  // The corner style was kept aside for the joint and is back.
  EXPECT_EQ(rb_.savedCb, 3);
  EXPECT_EQ(tu_.c_b, 3);
}

TEST_F(Dividers, ChamferedBendCarriesTheDividerRoundTheCorner) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, 0}, {100, 0, 100, 100, 2, 0}});
  start(net, 3);
  upToDividers(1);
  model_.KVOlaneDividers(1);
  ASSERT_TRUE(tu_.cut_12a && tu_.cut_12b && tu_.cut_22a && tu_.cut_22b);
  // Half way between the curb's corner line and the axis corner line.
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(rb_.m2p2[k], (rb_.br2c[k] + rb_.cp1k2[k]) / 2, 1e-9) << k;
    EXPECT_NEAR(rb_.m2m2[k], (rb_.br4c[k] + rb_.cp2k2[k]) / 2, 1e-9) << k;
  }
  EXPECT_FALSE(absent(rb_.m2p2));
  // The divider stops where its corner line starts; the free end has none.
  EXPECT_NEAR(rb_.mb2p[2], rb_.m2p2[0], 1e-9);
  EXPECT_NEAR(rb_.mb2p[3], rb_.m2p2[1], 1e-9);
  EXPECT_NEAR(rb_.mb2m[2], rb_.m2m2[0], 1e-9);
  EXPECT_LT(rb_.mb2p[2], 100.0);
  EXPECT_TRUE(absent(rb_.m2p1));
  EXPECT_TRUE(absent(rb_.m2m1));
  // Both dividers whole, each corner line a fillet of four dashed pieces.
  ASSERT_TRUE(rb_.arcMade);
  const std::vector<MarkPiece> p = pieces();
  ASSERT_EQ(p.size(), 2u + 2u * 4u);
  for (const MarkPiece& m : p) EXPECT_FALSE(m.solid);
  EXPECT_TRUE(rb_.curbLaneDivider);
}

// A corner style of 0 or 1 at a bent joint: the mitre point half way from
// the axis to the curb's joint point (a style below 1 is taken as 1).
TEST_F(Dividers, CornerStyleBelowTwoTakesTheMitrePoint) {
  for (int cb : {1, 0, -2}) {
    SCOPED_TRACE(cb);
    scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, 0}, {100, 0, 100, 100, 2, 0}});
    start(net, cb);
    upToDividers(1);
    model_.KVOlaneDividers(1);
    EXPECT_TRUE(lineNear(rb_.mb2p, 0, 4, 100 + (rb_.br1i[2] - 100) / 2, rb_.br1i[3] / 2));
    EXPECT_TRUE(lineNear(rb_.mb2m, 0, -4, 100 + (rb_.br2i[2] - 100) / 2, rb_.br2i[3] / 2));
    EXPECT_GT(std::hypot(rb_.mb2p[2], rb_.mb2p[3]), 90.0);
    EXPECT_TRUE(absent(rb_.m2p2));
    EXPECT_EQ(tu_.c_b, cb);
  }
}

TEST_F(Dividers, BusPocketDropsTheDividerOfItsWidenedSide) {
  scenegen::Network net;
  net.add(-100, 0, 0, 0, 2, 0);
  net.add(0, 0, 100, 0, 2, 0);
  net.add(100, 0, 200, 0, 2, 0);
  net.code(2, -915);
  net.link();
  start(net);
  upToDividers(2);
  ASSERT_TRUE(rb_.busPocket);
  model_.KVOlaneDividers(2);
  EXPECT_TRUE(absent(rb_.mb2m));
  EXPECT_FALSE(absent(rb_.mb2p));
  EXPECT_FALSE(absent(rb_.mb3m));
}

// ---- drawing ----

struct DivDrawCase {
  const char* name;
  int t3;
  bool x05;          // end checks file with the record below for segment 1
  int check1, check2;
  bool junction1, junction2;
  bool splitDone;    // the centre line was split already
  // Pieces in order: "D" dashed, "S1"/"S2" solid at end 1 / end 2.
  std::vector<std::string> want;
};

class DividerDrawing : public Dividers, public ::testing::WithParamInterface<DivDrawCase> {};

TEST_P(DividerDrawing, SplitsFollowTheOneWayAnswer) {
  const DivDrawCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, 0, c.t3);
  if (c.junction1) crossAt(net, 0, -60);
  if (c.junction2) crossAt(net, 100, 60);
  net.link();
  if (c.x05) put("Scene000.x05", scenegen::x05File({{1, c.check1, c.check2}}));
  start(net);
  model_.readX05();
  upToDividers(1);
  rb_.dashSplitDone = c.splitDone;
  model_.KVOlaneDividers(1);
  std::vector<std::string> got;
  for (const MarkPiece& p : pieces()) {
    if (!p.solid) {
      got.push_back("D");
      continue;
    }
    EXPECT_NEAR(p.length(), 15.0, 1e-3);
    got.push_back(std::min(p.x1, p.x2) < 50 ? "S1" : "S2");
  }
  EXPECT_EQ(got, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DividerDrawing,
    ::testing::Values(
        DivDrawCase{"ordinary", 0, false, 0, 0, true, true, false, {"D", "S1", "D", "S2"}},
        DivDrawCase{"oneWayBetweenJunctions", 90, false, 0, 0, true, true, false, {}},
        DivDrawCase{"oneWayEnd2Free", 90, false, 0, 0, true, false, false, {"D", "D"}},
        DivDrawCase{"twoWayNoFile", 100, false, 0, 0, true, true, false, {}},
        DivDrawCase{"partnerAtEnd1", 100, true, 2, 1, true, true, false, {"D", "S1", "D", "S1"}},
        DivDrawCase{"partnersAtBothEnds", 100, true, 22, 2, true, true, false,
                 {"D", "S1", "D", "S1", "D", "S2", "D", "S2"}},
        DivDrawCase{"ordinaryCheck0", 100, true, 0, 0, true, true, false, {"D", "S1", "D", "S2"}},
        DivDrawCase{"mainStreetAfterCentreSplit", 64, false, 0, 0, false, true, true, {"D", "S2"}},
        DivDrawCase{"sideStreetAfterCentreSplit", 4, false, 0, 0, false, true, true,
                 {"D", "D", "S2"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Dividers, LevelsOfDetailDrawDividersWithoutSplits) {
  const scenegen::Network net = betweenJunctions();
  {
    RoadLodOn lod;
    start(net);
    model_.lodScene = true;
    upToDividers(1);
    model_.KVOlaneDividers(1);
  }
  const std::vector<MarkPiece> got = pieces();
  ASSERT_EQ(got.size(), 2u);
  for (const MarkPiece& m : got) {
    EXPECT_FALSE(m.solid);
    EXPECT_NEAR(m.range, m.length() / 2 + 300, 1e-3);
  }
  EXPECT_LT(got[0].length(), 100.0);  // shortened at the junctions
  EXPECT_EQ(model_.l_xsol, -1);
}

struct DivCornerCase {
  int cb;
  bool is999;
  double length;
  unsigned pieces;
};

class DividerCorner : public Dividers, public ::testing::WithParamInterface<DivCornerCase> {};

TEST_P(DividerCorner, FilletPiecesByStyleAndLength) {
  const DivCornerCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, 0);
  if (c.is999) net.code(1, 999);
  net.link();
  start(net, c.cb);
  upToDividers(1);
  // One corner line at end 2, turning 45 degrees off the divider.
  const double s = c.length / std::sqrt(2.0);
  const double C[4] = {100, 4, 100 + s, 4 + s};
  std::copy(C, C + 4, rb_.m2p2);
  drawLaneDividers(model_, 1);
  const std::vector<MarkPiece> got = pieces();
  ASSERT_EQ(got.size(), c.pieces);
  // The last piece ends on the divider.
  const MarkPiece& last = got.back();
  EXPECT_LT(std::min(std::hypot(last.x1 - 100, last.y1 - 4), std::hypot(last.x2 - 100, last.y2 - 4)),
            1e-3);
  EXPECT_TRUE(rb_.curbLaneDivider);
}

INSTANTIATE_TEST_SUITE_P(Styles, DividerCorner,
                         ::testing::Values(DivCornerCase{3, true, 12, 19}, DivCornerCase{3, true, 7, 9},
                                           DivCornerCase{3, true, 4, 4}, DivCornerCase{3, false, 12, 4},
                                           DivCornerCase{2, true, 12, 1}));

TEST_F(Dividers, WithTheGridNothingReachesTheMarkingTransform) {
  const scenegen::Network net = betweenJunctions();
  start(net);
  useGrid();
  upToDividers(1);
  model_.KVOlaneDividers(1);
  EXPECT_EQ(marking_->getNumChildren(), 0u);
  // Each divider: its dashed rest (warning dashes beside the solid piece,
  // its own dashes beyond), and the solid piece.
  EXPECT_EQ(gridQuads(-1), 2);
  EXPECT_EQ(gridQuads(2), 2);
  EXPECT_EQ(gridQuads(1), 2);
  EXPECT_EQ(model_.l_asol, 0);
  EXPECT_EQ(model_.l_xsol, 1);
  EXPECT_EQ(rb_.i_dash2, 0);
}

}  // namespace
