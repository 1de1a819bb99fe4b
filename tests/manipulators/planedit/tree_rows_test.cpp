// Rows of trees in a zone: trees along one row, the rows of each side and
// their room, the random row counts, the record of a row, and zones or
// spacings that can hold no row.
#include <manipulators/PlanTrees.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <kvo/bytes.h>
#include <kvo/rand15.h>
#include <scene/AttachmentCodec.h>

#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;
using treetest::Row;
using treetest::rowsOf;

using TreeRows = PlanTest;

TEST_F(TreeRows, TreesAlongARow) {
  const struct Case {
    double length, btmi, btma, dbeg;
    bool ok;
    std::vector<float> at;  // distances from the start; empty: none
  } cases[] = {
      {30, 3, 3, 1.5, true, {1.5f, 4.5f, 7.5f, 10.5f, 13.5f, 16.5f, 19.5f, 22.5f, 25.5f, 28.5f}},
      {3, 3, 3, 1.5, true, {1.5f}},   // exactly btmi: one tree, then the row ends
      {2.9, 3, 3, 1.5, true, {}},     // shorter than btmi
      {5, 1, 1, 6, true, {}},         // shorter than its first tree's place
      {0, 3, 3, 1.5, true, {}},       // no length
      {10, 2, 4, 1, true, {1, 4, 7}},  // spacing 3 with btmi 2: 7 + 3 + 1 > 10, 7 + 2 + 2 > 10
      {30, 0, 3, 1.5, true, {}},      // spacings that do not advance
      {30, 3, -1, 1.5, true, {}},
      {10, 3, 1, 1.5, true, {1.5f, 4.5f, 7.5f}},  // largest below smallest: the smallest
      {899, 3, 3, 1.5, true, {}},     // 299 trees (checked by count below)
      {1000, 3, 3, 1.5, false, {}},   // the 300th tree
  };
  for (const Case& c : cases) {
    float xt[kMaxTreesLane], yt[kMaxTreesLane];
    int n = -1;
    EXPECT_EQ(plTreeLane(10, 20, 10 + c.length, 20, false, false, c.dbeg, c.btmi, c.btma, xt, yt, n),
              c.ok)
        << c.length;
    if (c.length == 899) {
      EXPECT_EQ(n, 299);
      continue;
    }
    ASSERT_EQ(n, static_cast<int>(c.at.size())) << c.length << " " << c.btmi;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(xt[i], 10 + c.at[i]) << c.length << " tree " << i;
      EXPECT_EQ(yt[i], 20) << c.length << " tree " << i;
    }
  }
}

TEST_F(TreeRows, RandomSpacingStaysWithinItsBoundsAndRepeatsWithTheSeed) {
  float xa[kMaxTreesLane], ya[kMaxTreesLane], xb[kMaxTreesLane], yb[kMaxTreesLane];
  int na = 0, nb = 0;
  kvo::srand15(0);
  // Along a slanted row of length 200.
  ASSERT_TRUE(plTreeLane(0, 0, 120, 160, true, false, 1.5, 3.0, 4.5, xa, ya, na));
  kvo::srand15(0);
  ASSERT_TRUE(plTreeLane(0, 0, 120, 160, true, false, 1.5, 3.0, 4.5, xb, yb, nb));
  ASSERT_EQ(na, nb);
  ASSERT_GT(na, 40);
  const auto along = [&](int i) { return std::hypot(xa[i], ya[i]); };
  EXPECT_GE(along(0), 1.5 - 1e-4);
  EXPECT_LE(along(0), 1.5 + 1.5 + 1e-4);
  for (int i = 0; i < na; ++i) {
    EXPECT_EQ(xa[i], xb[i]);
    EXPECT_EQ(ya[i], yb[i]);
    EXPECT_NEAR(ya[i], xa[i] * 4 / 3, 1e-3) << i;
  }
  for (int i = 1; i < na; ++i) {
    EXPECT_GE(along(i) - along(i - 1), 3.0 - 1e-3) << i;
    EXPECT_LE(along(i) - along(i - 1), 4.5 + 1e-3) << i;
  }
  EXPECT_LE(along(na - 1), 200 - 1.5 + 1e-3);
}

// A 30 x 2w rectangle around y = 0 in the corner order of a free line:
// side 0 along y = w from x = 0 to 30, side 2 back along y = -w.
struct Zone {
  double x[4], y[4];
};
Zone strip(double w) { return {{0, 30, 30, 0}, {w, w, -w, -w}}; }

TreeRowParams oneSide(int s, int k2) {
  TreeRowParams p;
  p.sideOn[s] = true;
  p.k1[s] = p.k2[s] = static_cast<std::int16_t>(k2);
  p.lmin[s] = p.lmax[s] = 4.0;
  p.btmi[s] = p.btma[s] = 3.0;
  return p;
}

std::vector<double> rowYs(const std::vector<Row>& rows) {
  std::vector<double> ys;
  for (const Row& r : rows) ys.push_back(r.y.front());
  return ys;
}

TEST_F(TreeRows, RowsOfASideStopAtTheFarEdge) {
  const struct Case {
    double w, indent;
    int k2;
    std::vector<double> ys;  // rows' y, in the order laid
  } cases[] = {
      {3, 1, 1, {2}},             // one row 1.0 inside the edge
      {6, 1, 4, {5, 1, -3}},      // the fourth row (12.0 in) is beyond the far edge (11.0)
      {6, 1, 3, {5, 1, -3}},
      {6, 0, 2, {6, 2}},
      {20, 0, 4, {20, 16, 12, 8}},  // all requested rows fit
  };
  for (const Case& c : cases) {
    const Zone z = strip(c.w);
    TreeRowParams p = oneSide(0, c.k2);
    p.drt[0] = c.indent;
    TreeFile f;
    const int n = PLrectTrees(z.x, z.y, p, f);
    const std::vector<Row> rows = rowsOf(f.bytes);
    EXPECT_EQ(n, static_cast<int>(rows.size()));
    EXPECT_EQ(rowYs(rows), c.ys) << c.w << " " << c.k2;
    for (const Row& r : rows) {
      ASSERT_EQ(r.n, 10);
      EXPECT_FLOAT_EQ(r.x.front(), 1.5f);
      EXPECT_FLOAT_EQ(r.x.back(), 28.5f);
    }
  }
}

TEST_F(TreeRows, LaterSidesGetOnlyTheRoomEarlierOnesLeft) {
  // A 30 x 9 zone; side 0 indented by 1.0. Each row as (y, x of its first
  // tree): side 0 runs from x = 0, side 2 back from x = 30.
  using Rows = std::vector<std::pair<double, double>>;
  const struct Case {
    int k0, k2;  // row numbers of sides 0 and 2 (0: side off)
    Rows rows;
  } cases[] = {
      {1, 1, {{3.5, 1.5}, {-4.5, 28.5}}},               // one row each, side 2 along the far edge
      {1, 2, {{3.5, 1.5}, {-4.5, 28.5}, {-0.5, 28.5}}},  // side 2's second row: 4 + 2 <= 8
      {1, 3, {{3.5, 1.5}, {-4.5, 28.5}, {-0.5, 28.5}}},  // its third would come within 2.0 of side 0's
      {2, 3, {{3.5, 1.5}, {-0.5, 1.5}, {-4.5, 28.5}}},   // side 0 took 4 more: side 2 keeps its first
      {4, 1, {{3.5, 1.5}, {-0.5, 1.5}, {-4.5, 1.5}}},    // side 0 ran out of room: side 2 gets nothing
      {0, 3, {{-4.5, 28.5}, {-0.5, 28.5}}},             // side 0 off: the room but half a step
  };
  for (const Case& c : cases) {
    const Zone z = strip(4.5);
    TreeRowParams p;
    if (c.k0 > 0) p = oneSide(0, c.k0);
    p.sideOn[2] = true;
    p.k1[2] = p.k2[2] = static_cast<std::int16_t>(c.k2);
    p.lmin[2] = p.lmax[2] = 4.0;
    p.btmi[2] = p.btma[2] = 3.0;
    p.drt[0] = 1.0;
    TreeFile f;
    PLrectTrees(z.x, z.y, p, f);
    Rows got;
    for (const Row& r : rowsOf(f.bytes)) got.push_back({r.y.front(), r.x.front()});
    EXPECT_EQ(got, c.rows) << c.k0 << " " << c.k2;
  }
}

TEST_F(TreeRows, SidesOneAndThreeRunAcrossBetweenTheRowsOfTheOthers) {
  // A 12 x 30 zone: sides 1 and 3 run across it (x = 30 and x = 0).
  const double x[4] = {0, 30, 30, 0}, y[4] = {6, 6, -6, -6};
  TreeRowParams p;
  for (int s = 0; s < 4; ++s) {
    p.sideOn[s] = true;
    p.k1[s] = p.k2[s] = 1;
    p.btmi[s] = p.btma[s] = 3.0;
    p.lmin[s] = p.lmax[s] = 4.0;
  }
  p.k2[1] = 2;
  TreeFile f;
  ASSERT_EQ(PLrectTrees(x, y, p, f), 5);
  const std::vector<Row> rows = rowsOf(f.bytes);
  // Side 0, then side 1 at x = 30 and 4 further in, side 2 from its end,
  // side 3 up from (0, -6).
  EXPECT_FLOAT_EQ(rows[0].y.front(), 6);
  EXPECT_FLOAT_EQ(rows[1].x.front(), 30);
  EXPECT_FLOAT_EQ(rows[1].y.front(), 4.5f);
  EXPECT_FLOAT_EQ(rows[2].x.front(), 26);
  EXPECT_FLOAT_EQ(rows[3].y.front(), -6);
  EXPECT_FLOAT_EQ(rows[3].x.front(), 26 - 1.5f) << "side 2 starts at side 1's innermost row";
  EXPECT_FLOAT_EQ(rows[4].x.front(), 0);
  EXPECT_FLOAT_EQ(rows[4].y.front(), -4.5f);
}

TEST_F(TreeRows, TheNumberOfFurtherRowsIsDrawnBetweenK1AndK2) {
  // Only the row-count draw is random here; r mod 6 = 0, 1, 2 give one to
  // three further rows, 3, 4 and 5 all give four.
  std::set<int> seen;
  for (unsigned seed = 0; seed < 200 && seen.size() < 6; ++seed) {
    kvo::srand15(seed);
    const int r = kvo::rand15() % 6;
    seen.insert(r);
    const Zone z = strip(30);
    TreeRowParams p = oneSide(0, 4);
    p.laneRnd[0] = true;
    p.k1[0] = 1;
    TreeFile f;
    kvo::srand15(seed);
    EXPECT_EQ(PLrectTrees(z.x, z.y, p, f), 1 + std::min(r, 3) + 1) << "r mod 6 = " << r;
  }
  EXPECT_EQ(seen.size(), 6u);
  // k2 below k1: the first row alone.
  const Zone z = strip(30);
  TreeRowParams p = oneSide(0, 1);
  p.laneRnd[0] = true;
  p.k1[0] = 3;
  TreeFile f;
  EXPECT_EQ(PLrectTrees(z.x, z.y, p, f), 1);
}

TEST_F(TreeRows, ARowsRecordCarriesItsSidesKindSettings) {
  const Zone z = strip(3);
  TreeRowParams p = oneSide(0, 1);
  p.kindOn[2][0] = true;
  p.kindSw1[1][0] = true;
  p.kindSw2[2][0] = p.kindSw3[3][0] = true;
  p.kindSize1[2][0] = 7.5f;
  p.kindSize2[0][0] = 1.25f;
  p.kindPct1[1][0] = 11, p.kindPct2[2][0] = 12, p.kindPct3[3][0] = 13;
  p.kindPct4[2][0] = 80, p.kindPct5[2][0] = 120, p.kindPct6[0][0] = 5;
  // Values of another side stay out of side 0's record.
  p.kindOn[1][2] = true;
  p.kindSize1[2][2] = 99;
  TreeFile f;
  ASSERT_EQ(PLrectTrees(z.x, z.y, p, f), 1);
  ASSERT_EQ(f.bytes.size(), kvo1make::TreeRow::kHeadSize + 10 * kvo1make::TreeRow::kPointSize);
  kvo::ByteReader r(f.bytes);
  EXPECT_EQ(r.i32At(0), 10);
  const int on[4] = {0, 0, 1, 0}, sw1[4] = {0, 1, 0, 0}, sw2[4] = {0, 0, 1, 0}, sw3[4] = {0, 0, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.u8At(4 + k), on[k]) << k;
    EXPECT_EQ(r.u8At(8 + k), sw1[k]) << k;
    EXPECT_EQ(r.u8At(12 + k), sw2[k]) << k;
    EXPECT_EQ(r.u8At(16 + k), sw3[k]) << k;
  }
  EXPECT_EQ(r.f32At(20 + 8), 7.5f);
  EXPECT_EQ(r.f32At(36), 1.25f);
  EXPECT_EQ(r.i16At(52 + 2), 11);
  EXPECT_EQ(r.i16At(60 + 4), 12);
  EXPECT_EQ(r.i16At(68 + 6), 13);
  EXPECT_EQ(r.i16At(76 + 4), 80);
  EXPECT_EQ(r.i16At(84 + 4), 120);
  EXPECT_EQ(r.i16At(92), 5);
  EXPECT_EQ(r.f32At(100), 1.5f);
  EXPECT_EQ(r.f32At(104), 3.0f);
}

TEST_F(TreeRows, ZonesAndSidesThatHoldNoRow) {
  const Zone z = strip(3);
  const double nan = std::nan("");
  const struct Case {
    const char* what;
    Zone zone;
    TreeRowParams p;
  } cases[] = {
      {"no side on", z, TreeRowParams{}},
      {"side 0 of length 0", {{0, 0, 30, 0}, {3, 3, -3, -3}}, oneSide(0, 1)},
      {"side 1 of length 0", {{0, 30, 30, 0}, {0, 0, 0, 0}}, oneSide(0, 1)},
      {"a corner no number", {{0, 30, nan, 0}, {3, 3, -3, -3}}, oneSide(0, 1)},
      {"tree spacing 0", z, [] { TreeRowParams p = oneSide(0, 3); p.btmi[0] = 0; return p; }()},
      {"largest spacing below 0", z, [] { TreeRowParams p = oneSide(0, 3); p.btma[0] = -2; return p; }()},
  };
  for (const Case& c : cases) {
    TreeFile f;
    EXPECT_EQ(PLrectTrees(c.zone.x, c.zone.y, c.p, f), 0) << c.what;
    EXPECT_TRUE(f.bytes.empty()) << c.what;
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(TreeRows, ARowOfThreeHundredTreesIsLeftOutWithOneMessagePerRun) {
  // Rows 1000 long at spacing 3: each would hold 333 trees. The shorter
  // side rows (12 long) still get theirs.
  const double x[4] = {0, 1000, 1000, 0}, y[4] = {6, 6, -6, -6};
  TreeRowParams p;
  for (int s = 0; s < 4; ++s) {
    p.sideOn[s] = true;
    p.k1[s] = p.k2[s] = 2;
    p.btmi[s] = p.btma[s] = 3.0;
    p.lmin[s] = p.lmax[s] = 4.0;
  }
  TreeFile f;
  EXPECT_EQ(PLrectTrees(x, y, p, f), 4);
  EXPECT_EQ(PLrectTrees(x, y, p, f), 4);
  for (const Row& r : rowsOf(f.bytes)) EXPECT_LT(r.n, 10);
  EXPECT_EQ(boxTexts, std::vector<std::string>{"PLMAN01(plTreeLane): ERROR: ltar>=MAX_TREES_LANE"});
}

}  // namespace
