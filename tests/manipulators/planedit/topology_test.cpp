// Cutting and joining segments: the junction shapes, the tolerance edge,
// refused steps that leave the network as it was, and the cell grids
// against scans over every segment.
#include <manipulators/PlanNetwork.h>

#include <random>

#include "planedit/Topology.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// An end's reference, c1st or c2st, reads by its sign in these tests: 0 is a free end, -n names
// the single neighbour n, and a positive value is the index of a list of two or more neighbours.
// Segments count from 1.
class PlanTopology : public PlanTest {
 protected:
  // Segments of end reference r.
  std::vector<int> refList(int r) const {
    // ubeg and uend are both inclusive, so a list holds uend - ubeg + 1 segments.
    std::vector<int> out;
    for (int k = t.ubeg[r]; k <= t.uend[r]; ++k) out.push_back(t.uzel[k]);
    return out;
  }
  // A free end and an end with a single neighbour both give an empty list here; tests of those
  // compare c itself.
  std::vector<int> refAt(std::int16_t c) const { return c > 0 ? refList(c) : std::vector<int>{}; }
  // Equal texts before and after a refused call show that it moved or cut nothing. The parameter
  // hides the fixture's t, so a second set of tables can be compared too.
  static std::string network(const PlanTables& t) { return makeStreetFile(t); }
};

// Segment 1 keeps 0 to 100 and its rest is appended as segment 3. Three ends then meet, each
// listing the two others: 3 references, 3 * 2 = 6 entries.
TEST_F(PlanTopology, ATJunctionCutsTheCrossingSegmentOnly) {
  addSegment(0, 0, 200, 0);
  addSegment(100, 0, 100, 100);
  ASSERT_TRUE(plSplitST(t));
  ASSERT_EQ(t.l_st, 3);
  EXPECT_EQ(t.x2st[1], 100.0f);
  EXPECT_EQ(t.x1st[3], 100.0f);
  EXPECT_EQ(t.x2st[3], 200.0f);
  EXPECT_EQ(t.y2st[2], 100.0f) << "the ending segment keeps its length";
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_EQ(refAt(t.c2st[1]), (std::vector<int>{2, 3}));
  EXPECT_EQ(refAt(t.c1st[2]), (std::vector<int>{1, 3}));
  EXPECT_EQ(refAt(t.c1st[3]), (std::vector<int>{1, 2}));
  EXPECT_EQ(t.c1st[1], 0);
  EXPECT_EQ(t.l_uref, 3);
  EXPECT_EQ(t.l_uzel, 6);
  EXPECT_TRUE(t.topologyComputed);
}

TEST_F(PlanTopology, AFourWayJunctionGivesFourReferencesOfThree) {
  addSegment(0, 0, 200, 0);
  addSegment(100, -100, 100, 100);
  ASSERT_TRUE(plSplitST(t));
  ASSERT_EQ(t.l_st, 4);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_EQ(t.l_uref, 4);
  EXPECT_EQ(refAt(t.c2st[1]), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(refAt(t.c2st[2]), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(refAt(t.c1st[3]), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(refAt(t.c1st[4]), (std::vector<int>{1, 2, 3}));
}

TEST_F(PlanTopology, EndsJoinBelowTheToleranceOnly) {
  // The gap applies to x and y alike, so at 9.9 the ends are about 14.0 apart and still join: a
  // plain radius of 10 would fail this case.
  struct Case {
    double gap;
    bool joined;
  } cases[] = {{9.9, true}, {10.0, false}};
  for (const Case& c : cases) {
    t.clearNetwork();
    addSegment(0, 0, 100, 0);
    addSegment(100 + c.gap, c.gap, 100 + c.gap, 200);
    ASSERT_TRUE(plMakeUref(t));
    EXPECT_EQ(t.c2st[1], c.joined ? -2 : 0) << c.gap;
    EXPECT_EQ(t.c1st[2], c.joined ? -1 : 0) << c.gap;
    if (c.joined) {
      // Both ends on the lines' meeting point.
      EXPECT_FLOAT_EQ(t.x2st[1], static_cast<float>(100 + c.gap));
      EXPECT_FLOAT_EQ(t.y2st[1], 0.0f);
      EXPECT_FLOAT_EQ(t.x1st[2], t.x2st[1]);
      EXPECT_FLOAT_EQ(t.y1st[2], 0.0f);
    } else {
      EXPECT_EQ(t.x2st[1], 100.0f);
    }
  }
}

// Parallel lines have no meeting point, so the first segment's end stays at 100 and the
// neighbour's moves from 103 to it.
TEST_F(PlanTopology, CollinearEndsMoveTheNeighbourOntoTheFirstSegmentsEnd) {
  addSegment(0, 0, 100, 0);
  addSegment(103, 0, 200, 0);
  ASSERT_TRUE(plSplitST(t));
  EXPECT_EQ(t.l_st, 2);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_EQ(t.x2st[1], 100.0f);
  EXPECT_EQ(t.x1st[2], 100.0f);
  EXPECT_EQ(t.c2st[1], -2);
  EXPECT_EQ(t.c1st[2], -1);
}

TEST_F(PlanTopology, AnEndWhoseFirstNeighbourMissesIsWalkedASecondTime) {
  addSegment(0, 0, 100, 0);
  addSegment(103, 0, 200, 0);    // collinear: its line never meets the first
  addSegment(101, 4, 101, 100);  // meets it at (101, 0)
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_NEAR(t.x2st[1], 101.0f, 1e-4);
  EXPECT_NEAR(t.x1st[2], 101.0f, 1e-4) << "moved on the second walk";
  EXPECT_NEAR(t.y1st[3], 0.0f, 1e-4);
  EXPECT_EQ(refAt(t.c2st[1]), (std::vector<int>{2, 3}));
}

// The lines meet at (115, 0), equally far from (105, 5) and (125, -5). The second end moves
// although the first is the one near segment 1.
TEST_F(PlanTopology, OnATieTheNeighboursSecondEndMoves) {
  addSegment(0, 0, 100, 0);
  addSegment(105, 5, 125, -5);  // its line meets the first's at its middle
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_NEAR(t.x2st[1], 115.0f, 1e-4);
  EXPECT_EQ(t.x1st[2], 105.0f);
  EXPECT_NEAR(t.x2st[2], 115.0f, 1e-4);
  EXPECT_NEAR(t.y2st[2], 0.0f, 1e-4);
  EXPECT_EQ(t.c2st[1], -2);
}

TEST_F(PlanTopology, AnEmptyNetworkHasNothingToDo) {
  EXPECT_TRUE(plSplitST(t));
  EXPECT_TRUE(plMakeUref(t));
  EXPECT_EQ(t.l_uref, 0);
  EXPECT_EQ(t.l_uzel, 0);
}

TEST_F(PlanTopology, RefusedStepsLeaveTheNetworkAsItWas) {
  // A degenerate segment at a junction, after segments that were joined.
  addSegment(-100, 0, 0, 0);
  addSegment(0, 0, 0, 100);
  addSegment(0, 0, 200, 0);
  // Both ends lie within the tolerance of segment 3's end at (200, 0).
  addSegment(203, 1, 205, 2);
  const std::string before = network(t);
  EXPECT_FALSE(plMakeUref(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{2});
  EXPECT_EQ(network(t), before);
  EXPECT_FALSE(t.topologyComputed);

  // Eighteen segments at one end.
  t.clearNetwork();
  // Steps of 0.3 rad keep the far ends about 30 apart, so only the ends at the origin join.
  for (int k = 0; k < 19; ++k) addSegment(0, 0, 100 * std::cos(k * 0.3), 100 * std::sin(k * 0.3));
  const std::string star = network(t);
  EXPECT_FALSE(plMakeUref(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{8});
  EXPECT_NE(lastBoxText().find("l_buf1"), std::string::npos);
  EXPECT_EQ(network(t), star);
  // Dropping the last segment leaves each end at the origin 17 neighbours.
  t.l_st = 18;
  EXPECT_TRUE(plMakeUref(t)) << "seventeen are allowed";
  EXPECT_EQ(refList(1).size(), 17u);

  // A cut that the tables cannot hold: a T junction and small segments
  // far from it.
  t.clearNetwork();
  addSegment(0, 0, 200, 0);
  addSegment(100, 0, 100, 100);
  for (int k = 0; k < kMaxSegments - 3; ++k)
    addSegment(10000 + 40 * (k % 100), 40 * (k / 100), 10030 + 40 * (k % 100), 40 * (k / 100));
  const std::string full = network(t);
  EXPECT_EQ(t.l_st, kMaxSegments - 1);
  EXPECT_FALSE(plSplitST(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{29});
  EXPECT_EQ(network(t), full);
  // The cut adds one segment, which brings the count back to kMaxSegments - 1.
  t.l_st -= 1;  // room for the cut: 4997 + 3 = 5000
  EXPECT_TRUE(plSplitST(t));
  EXPECT_EQ(t.l_st, kMaxSegments - 1);
}

TEST_F(PlanTopology, CellGridsGiveTheTablesOfFullScans) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-600, 600), len(20, 250), dir(0, 6.2832f);
  for (int round = 0; round < 4; ++round) {
    t.clearNetwork();
    for (int k = 0; k < 250; ++k) {
      const float x = pos(rng), y = pos(rng), l = len(rng), a = dir(rng);
      // Axis-parallel streets meet in T and four-way junctions, the others
      // at any angle.
      const bool straight = k % 3 != 0;
      // Of the straight ones, odd k runs along x and even k along y. Starts are rounded to
      // multiples of 50, so 237 becomes 250 and many streets share lines or cross.
      const float ca = straight ? (k % 2 ? 1.0f : 0.0f) : std::cos(a);
      const float sa = straight ? (k % 2 ? 0.0f : 1.0f) : std::sin(a);
      addSegment(std::round(x / 50) * 50, std::round(y / 50) * 50, std::round(x / 50) * 50 + l * ca,
                 std::round(y / 50) * 50 + l * sa);
    }
    // Copied before either split, so both scans start from the same segments.
    PlanTables full = t;
    ASSERT_TRUE(splitSegments(t, Scan::Cells));
    ASSERT_TRUE(splitSegments(full, Scan::Full));
    ASSERT_EQ(network(t), network(full)) << round;
    EXPECT_GT(t.l_st, 250) << "segments were cut";
    // A random network may be refused, so the test asks only that both scans agree on the result
    // and on the network left behind.
    const bool cells = makeEndReferences(t, Scan::Cells);
    const bool scans = makeEndReferences(full, Scan::Full);
    EXPECT_EQ(cells, scans);
    EXPECT_EQ(network(t), network(full)) << round;
  }
}

}  // namespace
