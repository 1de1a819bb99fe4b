// Fitting drawn pieces: snapping to crossings near ends, cutting crossed
// segments and the piece, the bytes a piece takes, the whole-or-nothing
// commit, and the cells against scans over every segment.
#include <manipulators/PlanDrawing.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <manipulators/PlanNetwork.h>
#include "planedit/Drawing.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// Draws pieces into small street networks and checks what the fitting makes of them: a piece may
// have its end snapped, join a segment at its start, or cut the segments it crosses and be cut
// itself. fitPiece runs the whole step on the tables and either commits or puts everything back,
// while checkSegmentEnd and pointOnSegment only answer questions. The later tests guard the cells,
// a lookup that narrows the search for nearby segments and must follow the tables even when these
// are written directly; Scan::Full gives the reference answer.
class PlanDrawing : public PlanTest {
 protected:
  PieceBytes bytes{2, 1, 4};

  // Fits one piece; answers its end as it stands after the fitting.
  std::pair<double, double> fit(double x1, double y1, double x2, double y2) {
    // fitPiece writes a snapped end back through x2 and y2, which are this helper's own copies, so
    // the returned pair shows the snap while the caller's values stay.
    EXPECT_TRUE(fitPiece(t, bytes, x1, y1, x2, y2, nullptr));
    return {x2, y2};
  }
  void expectSegment(int i, float x1, float y1, float x2, float y2) const {
    EXPECT_EQ(t.x1st[i], x1) << "segment " << i;
    EXPECT_EQ(t.y1st[i], y1) << "segment " << i;
    EXPECT_EQ(t.x2st[i], x2) << "segment " << i;
    EXPECT_EQ(t.y2st[i], y2) << "segment " << i;
  }
};

TEST_F(PlanDrawing, AnEndSnapsOnlyWhereThePieceCrossesTheSegmentsInterior) {
  // The slanted piece meets y = 0 at x = 90.625, about 9.4 from the segment's end and 5.2 from its
  // own, so its end moves to (100, 0) and no cut is made.
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double endX, endY;
  } cases[] = {
      // Crossing at (95, 0): near the segment's end and the piece's end.
      {"crossing near both ends", 95, -60, 95, 5, 100, 0},
      {"crossing near both ends, slanted", 40, -60, 94, 4, 100, 0},
      // The lines meet beyond the segment's end: no crossing.
      {"near the end only", 105, -60, 105, 5, 105, 5},
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    addSegment(0, 0, 100, 0);
    // The question has to come before the fitting, which adds the piece to the same tables. It
    // must answer true just where the expected end differs from the drawn one.
    EXPECT_EQ(checkSegmentEnd(t, c.x1, c.y1, c.x2, c.y2), c.endX != c.x2) << c.what;
    const auto end = fit(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(end, std::make_pair(c.endX, c.endY)) << c.what;
    ASSERT_EQ(t.l_st, 2) << c.what << ": nothing cut";
    expectSegment(1, 0, 0, 100, 0);
    expectSegment(2, static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.endX),
                  static_cast<float>(c.endY));
  }
}

TEST_F(PlanDrawing, ACrossingInTheMiddleMakesThreeNewSegments) {
  addSegment(0, 0, 200, 0, 3);
  t.t2st[1] = -1;
  t.t3st[1] = 7;
  t.t4st[1] = 5;
  // Both flags are raised first so that the checks at the end can see the fitting lower them: a
  // cut network needs its derived data computed again.
  t.networkReady = t.topologyComputed = true;
  fit(100, -100, 100, 100);
  ASSERT_EQ(t.l_st, 4);
  // The crossed segment keeps its slot and is shortened to the crossing. Its other half is
  // appended as 2 with the same three bytes but no codes, and the halves of the piece follow as 3
  // and 4.
  expectSegment(1, 0, 0, 100, 0);
  expectSegment(2, 100, 0, 200, 0);
  expectSegment(3, 100, -100, 100, 0);
  expectSegment(4, 100, 0, 100, 100);
  EXPECT_EQ(t.t4st[1], 5) << "the codes stay with the crossed segment";
  EXPECT_EQ(t.t4st[2], -1);
  EXPECT_EQ(t.t1st[2], 3);
  EXPECT_EQ(t.t2st[2], -1);
  EXPECT_EQ(t.t3st[2], 7);
  for (int i : {3, 4}) {
    EXPECT_EQ(t.t1st[i], bytes.t1);
    EXPECT_EQ(t.t2st[i], bytes.t2);
    EXPECT_EQ(t.t3st[i], bytes.t3);
  }
  EXPECT_FALSE(t.networkReady);
  EXPECT_FALSE(t.topologyComputed);
}

TEST_F(PlanDrawing, APieceStartingOnASegmentJoinsItAndTriesNoFurther) {
  addSegment(0, 0, 200, 0);
  addSegment(50, 50, 150, 50);  // crossed by the piece, but after the junction
  // The start lies 5 beside segment 1, so it is moved onto (100, 0) and segment 1 is cut there.
  // Segment 2 stays whole although the piece passes it at (100, 50).
  fit(100, 5, 100, 100);
  ASSERT_EQ(t.l_st, 4);
  expectSegment(1, 0, 0, 100, 0);
  expectSegment(2, 50, 50, 150, 50);
  expectSegment(3, 100, 0, 200, 0);
  expectSegment(4, 100, 0, 100, 100);
  EXPECT_TRUE(pointOnSegment(t, 100, 5));
  EXPECT_FALSE(pointOnSegment(t, 210, 0));
}

TEST_F(PlanDrawing, ANearlyParallelPieceNeitherSnapsNorCuts) {
  const double slope = std::tan(0.9 * M_PI / 180);
  // At 0.9 degrees the third piece rises from -3 to about 0.77 and does cross the segment, near x
  // = 141; the small angle alone keeps it from cutting.
  const double pieces[][4] = {{20, 5, 180, 5 + 160 * slope}, {20, 5, 180, 5}, {-50, -3, 190, -3 + 240 * slope}};
  for (const auto& p : pieces) {
    t.clearNetwork();
    addSegment(0, 0, 200, 0);
    EXPECT_FALSE(checkSegmentEnd(t, p[0], p[1], p[2], p[3]));
    EXPECT_EQ(fit(p[0], p[1], p[2], p[3]), std::make_pair(p[2], p[3]));
    EXPECT_EQ(t.l_st, 2);
    expectSegment(1, 0, 0, 200, 0);
  }
}

TEST_F(PlanDrawing, TheLogShowsEveryCallOfAPieceCrossingTwoSegments) {
  addSegment(100, -100, 100, 100);
  addSegment(200, -100, 200, 100);
  std::FILE* log = std::fopen("mousecoords.txt", "w");
  ASSERT_NE(log, nullptr);
  double x2 = 300, y2 = 20;
  ASSERT_TRUE(fitPiece(t, bytes, 0, 20, x2, y2, log));
  // The log has to be closed before it is read back, or buffered lines could be missing from the
  // file.
  std::fclose(log);
  EXPECT_EQ(folder.read("mousecoords.txt"),
            "new segment -1 -1  x1 = 0.000000  y1 = 20.000000  x2 = 300.000000  y2 = 20.000000\n"
            "new segment 2 2  x1 = 0.000000  y1 = 20.000000  x2 = 100.000000  y2 = 20.000000\n"
            "new segment 2 2  x1 = 100.000000  y1 = 20.000000  x2 = 300.000000  y2 = 20.000000\n"
            "new segment 3 2  x1 = 100.000000  y1 = 20.000000  x2 = 200.000000  y2 = 20.000000\n"
            "new segment 3 2  x1 = 200.000000  y1 = 20.000000  x2 = 300.000000  y2 = 20.000000\n");
  ASSERT_EQ(t.l_st, 7);
  // Each part is finished before the next is tried: the piece is cut at x = 100, its left part
  // stored as 4, and only then is the right part cut at x = 200. That is why the rest of segment 2
  // lands in slot 5, between the parts of the piece.
  expectSegment(1, 100, -100, 100, 20);
  expectSegment(2, 200, -100, 200, 20);
  expectSegment(3, 100, 20, 100, 100);
  expectSegment(4, 0, 20, 100, 20);
  expectSegment(5, 200, 20, 200, 100);
  expectSegment(6, 100, 20, 200, 20);
  expectSegment(7, 200, 20, 300, 20);
}

// The right count goes to t1 and the left to t2, unless specCP replaces t2; 0, 2 and 3 do not. Of
// the road kinds one alone shifts the bottom value: with all set 4 becomes 114, without the second
// 104, without the first two 94, with the last only 64.
TEST_F(PlanDrawing, BytesOfANewPiece) {
  struct Case {
    int left, right, bottom;
    std::int16_t specCP;
    RoadKinds kinds;
    int t1, t2, t3;
  } cases[] = {
      {2, 3, 4, 2, {}, 3, 2, 4},
      {2, 3, 4, 0, {}, 3, 2, 4},
      {2, 3, 4, 3, {}, 3, 2, 4},
      {2, 3, 4, 5, {}, 3, 5, 4},
      {2, 3, 4, -3, {}, 3, -3, 4},
      {2, 3, 4, 0x0105, {}, 3, 5, 4},  // the low byte
      {1, 1, 4, 2, {true, true, true, true}, 1, 1, 114},
      {1, 1, 4, 2, {true, false, true, true}, 1, 1, 104},
      {1, 1, 4, 2, {false, false, true, true}, 1, 1, 94},
      {1, 1, 4, 2, {false, false, false, true}, 1, 1, 64},
  };
  for (const Case& c : cases) {
    const PieceBytes b = pieceBytes(c.left, c.right, c.bottom, c.specCP, c.kinds);
    EXPECT_EQ(b.t1, c.t1) << c.specCP;
    EXPECT_EQ(b.t2, c.t2) << c.specCP;
    EXPECT_EQ(b.t3, c.t3) << c.specCP;
  }
}

// The network family of the tables, every slot.
bool sameNetwork(const PlanTables& a, const PlanTables& b) {
  // Whole arrays are compared, slots beyond l_st included, so an undo that merely lowered the
  // count would be noticed.
  return a.l_st == b.l_st && a.x1st == b.x1st && a.y1st == b.y1st && a.x2st == b.x2st && a.y2st == b.y2st &&
         a.t1st == b.t1st && a.t2st == b.t2st && a.t3st == b.t3st && a.c1st == b.c1st && a.c2st == b.c2st &&
         a.t4st == b.t4st && a.networkReady == b.networkReady && a.topologyComputed == b.topologyComputed;
}

TEST_F(PlanDrawing, APieceTheTablesCannotHoldIsRefusedWhole) {
  // The piece cuts segment 1 and is cut itself: three segments.
  struct Case {
    int count;
    bool fits;
  } cases[] = {{4995, true}, {4996, false}};
  for (const Case& c : cases) {
    t.clearNetwork();
    addSegment(0, 0, 200, 0);
    // The filler segments stand in rows of 50 from (3000, 3000) on, far from the piece, so it
    // still crosses segment 1 alone and needs exactly three slots: 4995 grows to 4998, while 4996
    // would need 4999.
    for (int k = 0; t.l_st < c.count; ++k) {
      const double x = 3000 + 40 * (k % 50), y = 3000 + 40 * (k / 50);
      addSegment(x, y, x + 20, y);
    }
    t.networkReady = t.topologyComputed = true;
    const PlanTables before = t;
    double x2 = 100, y2 = 100;
    EXPECT_EQ(fitPiece(t, bytes, 100, -100, x2, y2, nullptr), c.fits) << c.count;
    if (c.fits) {
      EXPECT_EQ(t.l_st, c.count + 3);
      EXPECT_TRUE(takeBoxes().empty());
      continue;
    }
    EXPECT_EQ(takeBoxes(), std::vector<int>{29});
    EXPECT_TRUE(sameNetwork(t, before));
    EXPECT_EQ(std::make_pair(x2, y2), std::make_pair(100.0, 100.0));
    // The fitting itself keeps what it appended before.
    EXPECT_FALSE(constructNewSegment(t, bytes, 100, -100, x2, y2, -1, -1, nullptr));
    EXPECT_EQ(t.l_st, c.count + 2);
    // and the cells follow the tables put back.
    t = before;
    // In the restored tables segment 1 runs through to x = 200 again, so the piece crosses its
    // interior at (100, 0), 5 before its own end.
    EXPECT_TRUE(checkSegmentEnd(t, 100, -100, 100, 5));
  }
}

TEST_F(PlanDrawing, SegmentsChangedBehindTheCellsAreFound) {
  addSegment(0, 0, 200, 0);
  // Fitting a piece far away first gives the cells a chance to be built from the old positions,
  // which the direct writes below then make stale.
  fit(0, 500, 200, 500);
  ASSERT_FALSE(pointOnSegment(t, 1000, 1000));
  // Moved by a direct write, by a new count, and by the topology steps.
  t.x1st[1] = 900;
  t.y1st[1] = 1000;
  t.x2st[1] = 1100;
  t.y2st[1] = 1000;
  EXPECT_TRUE(pointOnSegment(t, 1000, 1000));
  EXPECT_TRUE(checkSegmentEnd(t, 1000, 900, 1000, 1005));
  addSegment(-1000, -1000, -800, -1000);
  EXPECT_TRUE(pointOnSegment(t, -900, -1000));
  addSegment(1000, 800, 1000, 1200);
  // The new upright segment crosses the moved one at (1000, 1000), so the split turns four
  // segments into six. The two points asked for afterwards lie on halves beyond that crossing.
  ASSERT_TRUE(plSplitST(t));
  ASSERT_EQ(t.l_st, 6);
  EXPECT_TRUE(pointOnSegment(t, 1000, 1150));
  EXPECT_TRUE(pointOnSegment(t, 1080, 1000));
}

// Random networks, with segments the cells keep aside (nearly upright,
// short, far away, and in the last round of length 0, which holds every
// point) and segments moved behind the fitting's back, fitted with the
// cells and with scans over every segment.
TEST_F(PlanDrawing, TheCellsGiveTheAnswersOfAFullScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 1000), len(30, 300), ang(-M_PI, M_PI), unit(0, 1), off(-15, 15);
  for (int round = 0; round < 4; ++round) {
    // The values are drawn once and written to both tables, since the comparison means something
    // only while the two networks are identical.
    const auto randomSegment = [&](PlanTables& a, PlanTables& b, int i) {
      double x1 = pos(rng), y1 = pos(rng);
      const double l = len(rng), f = ang(rng), kind = unit(rng);
      double x2 = x1 + l * std::cos(f), y2 = y1 + l * std::sin(f);
      if (kind < 0.1) x2 = x1;
      else if (kind < 0.2) y2 = y1;
      else if (kind < 0.25) x2 = x1 + 1e-4;
      else if (kind < 0.27) x2 = x1 + 0.5, y2 = y1;
      else if (kind < 0.28) x2 = 3e5, y2 = -2e5;
      else if (kind < 0.29 && round == 3) x2 = x1, y2 = y1;
      for (PlanTables* p : {&a, &b}) {
        p->x1st[i] = static_cast<float>(x1);
        p->y1st[i] = static_cast<float>(y1);
        p->x2st[i] = static_cast<float>(x2);
        p->y2st[i] = static_cast<float>(y2);
      }
    };
    PlanTables full;
    t.clearNetwork();
    t.l_st = full.l_st = 150;
    for (int i = 1; i <= t.l_st; ++i) randomSegment(t, full, i);
    for (int piece = 0; piece < 150; ++piece) {
      // Yields 1 to l_st - 1, as unit stays below 1; slot 0 holds no segment and must not be
      // picked.
      const auto any = [&] { return 1 + static_cast<int>(unit(rng) * (t.l_st - 1)); };
      if (unit(rng) < 0.2) randomSegment(t, full, any());
      const double x1 = pos(rng), y1 = pos(rng), l = len(rng) / 2, f = ang(rng);
      double x2 = x1 + l * std::cos(f), y2 = y1 + l * std::sin(f);
      if (piece % 10 == 0) x2 = x1;
      if (piece % 10 == 1) x2 = x1 + 1e-3;
      const int s = any();
      const double px = t.x1st[s] + off(rng), py = t.y1st[s] + off(rng);
      ASSERT_EQ(pointOnSegment(t, px, py), pointOnSegment(full, px, py, Scan::Full));
      ASSERT_EQ(checkSegmentEnd(t, x1, y1, x2, y2), checkSegmentEnd(full, x1, y1, x2, y2, Scan::Full));
      // Each fitting may move its end, so the full scan gets its own copy of the end as drawn.
      double fx = x2, fy = y2;
      // A piece that would leave a segment too short to save is refused by
      // both alike.
      const bool fitted = fitPiece(t, bytes, x1, y1, x2, y2, nullptr);
      ASSERT_EQ(fitPiece(full, bytes, x1, y1, fx, fy, nullptr, Scan::Full), fitted) << round << " " << piece;
      ASSERT_EQ(std::make_pair(x2, y2), std::make_pair(fx, fy)) << round << " " << piece;
      // Comparing the saved form after every piece, refused ones included, stops the test at the
      // first difference, before it can spread into later pieces.
      ASSERT_TRUE(makeStreetFile(t) == makeStreetFile(full)) << round << " " << piece;
    }
  }
}

}  // namespace
