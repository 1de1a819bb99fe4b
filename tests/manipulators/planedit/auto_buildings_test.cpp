// Automatic buildings: sides filled pass by pass, shifts past crossing
// streets, the kinds' runs, the zone file and the full table.
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanCodes.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <kvo/bytes.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::zoneFile;
using plantest::PlanTest;

struct Placed {
  std::uint16_t kind;
  std::uint16_t seg;
  char pov;
  float xb, yb, xe, ye;
};

// Kinds 1..7 of 6 x 4 with margins 2 and 1 and two lanes of 4 each way:
// a lengthwise plot is 10 along the street, a crosswise one 6; their
// placement lines lie 11 ('l') and 13 ('w') beside the axis.
class AutoBuildings : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    parm.w_lane = 4;
    parm.edgeWidth = 0;
    for (int k = 1; k <= 7; ++k) {
      parm.bldKind[k].bld_len = 6;
      parm.bldKind[k].bld_wid = 4;
    }
    fresh();
  }
  // Empty tables with the margins and one class of kind 1.
  void fresh() {
    t = PlanTables();
    t.sta_len = 2;
    t.sta_wid = 1;
    classes({true, false, false}, 1);
    plan = new osg::Group;
  }
  void classes(std::array<bool, 3> on, std::int16_t kind, int runLimit = 1) {
    int n = 0;
    for (int c = 0; c < 3; ++c) n += (t.bldClassOn[c] = on[c]);
    t.bldClassCount = n;
    t.btip = kind;
    t.bldRun = 1;
    t.bldRunLimit = runLimit;
  }
  bool run() { return PLautoMakeBld(t, parm, parm2, plan.get()); }
  std::vector<Placed> placed(int from = 0) const {
    std::vector<Placed> out;
    for (int k = from; k <= t.l_bld; ++k) {
      const BuildingEntry& b = t.bld[k];
      out.push_back({b.bldt, b.bstn, b.bpov, b.xb, b.yb, b.xe, b.ye});
    }
    return out;
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (int k = 0; k <= t.l_bld; ++k) out.push_back(t.bld[k].bldt);
    return out;
  }
  int named(const std::string& prefix) const {
    int n = 0;
    for (unsigned i = 0; i < plan->getNumChildren(); ++i)
      n += plan->getChild(i)->getName().compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  static void expectPlaced(const std::vector<Placed>& got, const std::vector<Placed>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
      const Placed &g = got[k], &w = want[k];
      EXPECT_EQ(g.kind, w.kind) << what << " #" << k;
      EXPECT_EQ(g.seg, w.seg) << what << " #" << k;
      EXPECT_EQ(g.pov, w.pov) << what << " #" << k;
      EXPECT_NEAR(g.xb, w.xb, 1e-3) << what << " #" << k;
      EXPECT_NEAR(g.yb, w.yb, 1e-3) << what << " #" << k;
      EXPECT_NEAR(g.xe, w.xe, 1e-3) << what << " #" << k;
      EXPECT_NEAR(g.ye, w.ye, 1e-3) << what << " #" << k;
    }
  }

  Kvo1ParmClass parm;
  Kvo2ParmClass parm2;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
};

TEST_F(AutoBuildings, LoneSegmentIsFilledPassByPass) {
  struct Case {
    const char* what;
    float len;
    std::int16_t code;      // 0 none
    bool deletedAtStart;    // a deleted entry on side 1's first plot
    std::vector<Placed> want;
  } cases[] = {
      {"one plot", 10, 0, false, {{1, 1, 'l', 0, -11, 10, -11}, {1, 1, 'l', 0, 11, 10, 11}}},
      // First plot, then the far one flush with the end, then the gap.
      {"two and a gap",
       30,
       0,
       false,
       {{1, 1, 'l', 0, -11, 10, -11},
        {1, 1, 'l', 20, -11, 30, -11},
        {1, 1, 'l', 10, -11, 20, -11},
        {1, 1, 'l', 0, 11, 10, 11},
        {1, 1, 'l', 20, 11, 30, 11},
        {1, 1, 'l', 10, 11, 20, 11}}},
      // A gap too short lengthwise takes a crosswise plot.
      {"two and a short gap",
       25,
       0,
       false,
       {{1, 1, 'l', 0, -11, 10, -11},
        {1, 1, 'l', 15, -11, 25, -11},
        {1, 1, 'w', 10, -13, 16, -13},
        {1, 1, 'l', 0, 11, 10, 11},
        {1, 1, 'l', 15, 11, 25, 11},
        {1, 1, 'w', 10, 13, 16, 13}}},
      // Neither the lengthwise nor the crosswise plot fits lengthwise: only crosswise.
      {"crosswise only", 8, 0, false, {{1, 1, 'w', 0, -13, 6, -13}, {1, 1, 'w', 0, 13, 6, 13}}},
      {"too short", 5, 0, false, {}},
      {"square on side 1", 10, -950, false, {{1, 1, 'l', 0, 11, 10, 11}}},
      {"square on side 2", 10, 950, false, {{1, 1, 'l', 0, -11, 10, -11}}},
      {"deleted entry blocks", 10, 0, true, {{1, 1, 'l', 0, 11, 10, 11}}},
  };
  for (const Case& c : cases) {
    fresh();
    addSegment(0, 0, c.len, 0);
    if (c.code != 0) {
      ASSERT_TRUE(znAddStreetCode(t, 1, c.code));
    }
    int first = 0;
    if (c.deletedAtStart) {
      t.bld[0] = BuildingEntry{1, 0, 'l', kDeleted, 0, -11, 10, -11};
      t.l_bld = 0;
      first = 1;
    }
    ASSERT_TRUE(run()) << c.what;
    expectPlaced(placed(first), c.want, c.what);
    EXPECT_EQ(named("<>"), static_cast<int>(c.want.size())) << c.what;
    EXPECT_EQ(named("^t"), c.len < 6 ? 0 : 2) << c.what;
    EXPECT_EQ(takeBoxes(), std::vector<int>{}) << c.what;
  }
}

TEST_F(AutoBuildings, CrossingStreetShiftsThePlotPastIt) {
  struct Case {
    const char* what;
    float sideStreet;  // its kerbs 8 either side
    std::vector<float> side1;
  } cases[] = {
      // The plot at 40 is cut at 42 and 58: the next attempt stands 18 + 1 on.
      {"onwards past it", 50, {0, 180, 20, 59, 79, 99, 119, 139, 159}},
      // The far plot is cut at 182 and 198: it moves back by 18 + 1, and
      // the filling stops short of it.
      {"far plot moved back", 190, {0, 161, 20, 40, 60, 80, 100, 120, 140}},
  };
  for (const Case& c : cases) {
    fresh();
    parm.bldKind[1].bld_len = 16;  // plots of 20 along the street
    addSegment(0, 0, 200, 0);
    addSegment(c.sideStreet, -100, c.sideStreet, 0);
    t.networkReady = true;
    // The zone keeps the run to the main street.
    ASSERT_TRUE(folder.write("Scene000.x04", zoneFile(-1, -1, 201, 1)));
    ASSERT_TRUE(run());
    std::vector<Placed> want;
    for (float s : c.side1) want.push_back({1, 1, 'l', s, -11, s + 20, -11});
    for (float s : {0, 180, 20, 40, 60, 80, 100, 120, 140, 160}) want.push_back({1, 1, 'l', s, 11, s + 20, 11});
    expectPlaced(placed(), want, c.what);
    EXPECT_FALSE(folder.has("Scene000.x04"));
  }
}

TEST_F(AutoBuildings, BuildingsInTheWayShiftOrBlock) {
  // A lengthwise candidate 0..10 beside segment 1, side 1; a building
  // standing across the street's side reaches into it at x 7.
  addSegment(0, 0, 100, 0);
  t.bld[0] = BuildingEntry{1, 0, 'l', 1, 9, -10, 9, -40};
  t.l_bld = 0;
  const double c[8] = {0, -14, 10, -14, 10, -8, 0, -8};
  double xp = 0, yp = 0;
  PeresPass first{1, 0};
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, first, &xp, &yp), 8);
  EXPECT_DOUBLE_EQ(xp, 7);
  EXPECT_DOUBLE_EQ(yp, -14);
  PeresPass far{2, 0};
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, far, &xp, &yp), 4);
  // Deleted, it still stands in the way; with its centre or plot on the
  // candidate, the candidate is given up.
  t.bld[0].bblk = kDeleted;
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, first, &xp, &yp), 8 + 7);
  t.bld[0] = BuildingEntry{1, 0, 'l', 1, 4, -11, 14, -11};
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, first, &xp, &yp), -1);
  // An entry the building file's reader refused is no obstacle.
  t.bld[0].bpov = 'x';
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, first, &xp, &yp), 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{});
}

TEST_F(AutoBuildings, StreetCutsShiftOrGiveUpTheCandidate) {
  // A lengthwise candidate 0..10 beside segment 1, side 1.
  const double c[8] = {0, -14, 10, -14, 10, -8, 0, -8};
  addSegment(0, 0, 100, 0);
  addSegment(5, -50, 5, 50, 1);  // kerbs at x 9 and 1 cut both long sides
  PeresPass pass{1, 0};
  double xp = 0, yp = 0;
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, pass, &xp, &yp), 10);
  EXPECT_DOUBLE_EQ(xp, 9);
  EXPECT_DOUBLE_EQ(yp, -14);
  // The shifts of a pass add up.
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, pass, &xp, &yp), 19);
  // From the far end the cuts count from the end corners.
  PeresPass far{2, 0};
  EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, c, far, &xp, &yp), 10);
  EXPECT_DOUBLE_EQ(xp, 1);

  // A kerb across the end side alone: given up, but not from the far end.
  t.x1st[2] = 5;
  t.y1st[2] = -30;
  t.x2st[2] = 50;
  t.y2st[2] = -30;  // kerbs at y -34 and -26 from x 5 on
  const double d[8] = {0, -28, 10, -28, 10, -22, 0, -22};
  for (int iord : {1, 2, 3}) {
    PeresPass p{iord, 0};
    EXPECT_DOUBLE_EQ(PLfindPeres(t, parm, parm2, 1, d, p, &xp, &yp), iord == 2 ? 0 : -1) << iord;
  }
}

TEST_F(AutoBuildings, InsideDepthAndCentreOnStreet) {
  const double c[8] = {0, 0, 10, 0, 10, 6, 0, 6};  // start side x = 0, end side x = 10
  struct Depth {
    double ax, ay, bx, by;
    int iord;
    double depth, xp, yp;
  } depths[] = {
      {3, 2, 20, 2, 1, 3, 3, 2},   // A inside
      {3, 2, 20, 2, 2, 7, 3, 2},   // from the end side
      {-3, 2, 20, 2, 1, 0, 20, 2}, // neither inside: B
      {3, 2, 5, 2, 1, 5, 5, 2},    // the deeper one
      {5, 1, 5, 4, 1, 5, 5, 4},    // a tie gives B
  };
  for (const Depth& d : depths) {
    double xp = 0, yp = 0;
    EXPECT_DOUBLE_EQ(plPeresInsideDist(d.ax, d.ay, d.bx, d.by, c, d.iord, &xp, &yp), d.depth) << d.ax << "," << d.bx;
    EXPECT_DOUBLE_EQ(xp, d.xp);
    EXPECT_DOUBLE_EQ(yp, d.yp);
  }

  addSegment(0, 0, 100, 0);    // half-width 8
  addSegment(200, 0, 200, 100);
  ASSERT_TRUE(znAddStreetCode(t, 1, 921));  // extra lanes do not count
  struct Centre {
    double x, y;
    bool free;
  } centres[] = {{50, 0, false}, {50, 7.9, false}, {50, -8.5, true}, {50, 9, true},
                 {150, 0, true}, {205, 50, false}, {210, 50, true}};
  for (const Centre& c : centres)
    EXPECT_EQ(plChkBldCenter(t, parm, parm2, c.x - 1, c.y, c.x + 1, c.y), c.free) << c.x << "," << c.y;
}

TEST_F(AutoBuildings, RefusedRunsChangeNothing) {
  struct Case {
    const char* what;
    int segments;
    bool on;
    bool ready;
    int box;  // 0: the run goes on
  } cases[] = {
      {"no class", 1, false, true, 59},
      {"no segment", 0, true, true, 73},
      {"network not prepared", 2, true, false, 60},
      {"one segment needs no preparing", 1, true, false, 0},
  };
  for (const Case& c : cases) {
    fresh();
    classes({c.on, false, false}, 1);
    for (int s = 0; s < c.segments; ++s) addSegment(0, 100.0 * s, 10, 100.0 * s);
    t.networkReady = c.ready;
    ASSERT_TRUE(folder.write("Scene000.x04", zoneFile(-5, -5, 15, 5)));
    EXPECT_EQ(run(), c.box == 0) << c.what;
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << c.what;
    EXPECT_EQ(t.l_bld, c.box ? -1 : 1) << c.what;
    EXPECT_EQ(folder.has("Scene000.x04"), c.box != 0) << c.what;
  }
}

TEST_F(AutoBuildings, ZoneFileIsReadOnceAndDeleted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string whole = zoneFile(-5, -5, 15, 5);
  struct Case {
    const char* what;
    std::string bytes;
    int placedOn1, placedOn2;
    std::vector<int> boxes;
  } cases[] = {
      {"zone around segment 1", whole, 2, 0, {}},
      {"a second record is not read", whole + zoneFile(-5, 95, 15, 105), 2, 0, {}},
      {"zone around nothing", zoneFile(1000, 1000, 1000, 1000), 0, 0, {}},
      {"empty", "", 2, 2, {7}},
      {"cut short", whole.substr(0, 31), 2, 2, {5}},
      {"a cut second record is not read", whole + whole.substr(0, 8), 2, 0, {}},
      {"not a number", zoneFile(nan, -5, 15, 5), 2, 2, {7}},
      {"infinite", zoneFile(-5, -5, std::numeric_limits<double>::infinity(), 5), 2, 2, {7}},
      {"reversed", zoneFile(15, -5, -5, 5), 2, 2, {7}},
      {"all bits set", std::string(32, '\xff'), 2, 2, {7}},
  };
  for (const Case& c : cases) {
    fresh();
    addSegment(0, 0, 10, 0);
    addSegment(0, 100, 10, 100);
    t.networkReady = true;
    ASSERT_TRUE(folder.write("Scene000.x04", c.bytes));
    EXPECT_TRUE(run()) << c.what;
    int on[3] = {};
    for (const Placed& p : placed()) ++on[p.seg];
    EXPECT_EQ(on[1], c.placedOn1) << c.what;
    EXPECT_EQ(on[2], c.placedOn2) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    EXPECT_FALSE(folder.has("Scene000.x04")) << c.what;
  }

  // Without a file every segment; a folder in its place is refused and kept.
  for (bool dir : {false, true}) {
    fresh();
    addSegment(0, 0, 10, 0);
    if (dir) {
      ASSERT_TRUE(folder.write("Scene000.x04/x", "x"));
    }
    EXPECT_TRUE(run());
    EXPECT_EQ(t.l_bld, 1);
    EXPECT_EQ(takeBoxes(), dir ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_EQ(folder.has("Scene000.x04"), dir);
  }
}

TEST_F(AutoBuildings, DamagedZoneBytesNeverStopTheRun) {
  // Each byte of a zone record in turn set to every bit pattern of a few.
  const std::string whole = zoneFile(-5, -5, 15, 5);
  for (std::size_t at = 0; at < whole.size(); ++at)
    for (unsigned char v : {0x00, 0x7f, 0x80, 0xf0, 0xff}) {
      std::string bytes = whole;
      bytes[at] = static_cast<char>(v);
      fresh();
      addSegment(0, 0, 10, 0);
      addSegment(0, 100, 10, 100);
      t.networkReady = true;
      ASSERT_TRUE(folder.write("Scene000.x04", bytes));
      ASSERT_TRUE(run()) << at << " " << int(v);
      const std::vector<int> shown = takeBoxes();
      // Either a zone (holding nothing, segment 1 or both) or a refusal
      // with every segment built.
      if (shown.empty())
        EXPECT_TRUE(t.l_bld == -1 || t.l_bld == 1 || t.l_bld == 3) << at << " " << int(v);
      else
        EXPECT_TRUE(shown == std::vector<int>{7} && t.l_bld == 3) << at << " " << int(v);
      EXPECT_FALSE(folder.has("Scene000.x04"));
    }
}

TEST_F(AutoBuildings, FullTableStopsTheRun) {
  struct Case {
    int lastBefore;
    int placed;  // new entries
    int kerbs;
  } cases[] = {{4998, 1, 2}, {4999, 0, 0}};
  for (const Case& c : cases) {
    fresh();
    for (int k = 0; k <= c.lastBefore; ++k) t.bld[k] = BuildingEntry{1, 0, 'l', 1, 1e5f, 1e5f, 1e5f + 10, 1e5f};
    t.l_bld = c.lastBefore;
    addSegment(0, 0, 10, 0);
    addSegment(0, 100, 10, 100);
    t.networkReady = true;
    EXPECT_TRUE(run()) << c.lastBefore;
    EXPECT_EQ(t.l_bld, c.lastBefore + c.placed);
    EXPECT_EQ(t.l_bld, 4999);
    EXPECT_EQ(takeBoxes(), std::vector<int>{28}) << c.lastBefore;
    EXPECT_EQ(named("^t"), c.kerbs) << c.lastBefore;
    EXPECT_EQ(named("<>"), c.placed) << c.lastBefore;
  }
}

TEST_F(AutoBuildings, KindsFollowTheClassesRuns) {
  // A street of eleven plots a side: 22 buildings in table order.
  struct Case {
    const char* what;
    std::array<bool, 3> on;
    int lo[3], hi[3];
    std::int16_t first;
    int firstLimit;
    std::vector<int> want;
  } cases[] = {
      {"classes 1 and 3", {true, false, true}, {3, 0, 2}, {3, 0, 2}, 1, 3,
       {1, 1, 1, 3, 3, 1, 1, 1, 3, 3, 1, 1, 1, 3, 3, 1, 1, 1, 3, 3, 1, 1}},
      {"three classes", {true, true, true}, {1, 2, 1}, {1, 2, 1}, 1, 1,
       {1, 2, 2, 3, 1, 2, 2, 3, 1, 2, 2, 3, 1, 2, 2, 3, 1, 2, 2, 3, 1, 2}},
      {"classes 2 and 3", {false, true, true}, {0, 1, 1}, {0, 1, 1}, 2, 1,
       {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
      {"one class keeps its kind", {false, true, false}, {0, 1, 0}, {0, 1, 0}, 2, 1, std::vector<int>(22, 2)},
  };
  for (const Case& c : cases) {
    fresh();
    for (int k = 0; k < 3; ++k) {
      t.bldClassLo[k] = c.lo[k];
      t.bldClassHi[k] = c.hi[k];
    }
    classes(c.on, c.first, c.firstLimit);
    addSegment(0, 0, 110, 0);
    ASSERT_TRUE(run()) << c.what;
    EXPECT_EQ(kinds(), c.want) << c.what;
  }

  // Drawn run lengths stay within the class's range.
  fresh();
  t.bldClassLo[0] = 3;
  t.bldClassHi[0] = 6;
  t.bldClassLo[2] = 2;
  t.bldClassHi[2] = 5;
  classes({true, false, true}, 1, 3);
  addSegment(0, 0, 1010, 0);
  ASSERT_TRUE(run());
  const std::vector<int> k = kinds();
  ASSERT_EQ(k.size(), 202u);
  std::vector<std::pair<int, int>> runs;  // kind, length
  for (int v : k) {
    if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
    ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs.front(), std::make_pair(1, 3));
  for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
    const int lo = runs[r].first == 1 ? 3 : 2, hi = runs[r].first == 1 ? 6 : 5;
    EXPECT_TRUE(runs[r].first == 1 || runs[r].first == 3);
    EXPECT_GE(runs[r].second, lo) << r;
    EXPECT_LE(runs[r].second, hi) << r;
  }
}

TEST_F(AutoBuildings, PreferredTriplesGiveTheKinds) {
  struct Case {
    const char* what;
    std::uint16_t a, b, c;
    float kind6Len;
    std::vector<int> want;
    std::vector<int> boxes;
  } cases[] = {
      {"a kind per class", 5, 6, 7, 6, {5, 6, 7, 5, 6, 7}, {}},
      // Equal entries: the kind maps back to the lower class each time.
      {"equal entries", 5, 5, 7, 6, {5, 5, 5, 5, 5, 5}, {}},
      {"beyond the kind table", 5, 300, 7, 6, {5, 7, 5, 7, 5, 7}, {7}},
      {"a kind of no size", 5, 6, 7, 0, {5, 7, 5, 7, 5, 7}, {55}},
  };
  for (const Case& c : cases) {
    fresh();
    parm.bldKind[6].bld_len = c.kind6Len;
    for (int k = 0; k < 3; ++k) t.bldClassLo[k] = t.bldClassHi[k] = 1;
    classes({true, true, true}, 5);
    t.pbld1[0] = c.a;
    t.pbld2[0] = c.b;
    t.pbld3[0] = c.c;
    t.l_pbld = 0;
    t.bldTriple = 0;
    addSegment(0, 0, 30, 0);  // three plots a side
    ASSERT_TRUE(run()) << c.what;
    EXPECT_EQ(kinds(), c.want) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
  }

  // A single class whose kind has no size: nothing is placed, said once.
  fresh();
  parm.bldKind[6].bld_wid = 0;
  classes({true, false, false}, 6);
  addSegment(0, 0, 30, 0);
  addSegment(0, 100, 30, 100);
  t.networkReady = true;
  EXPECT_TRUE(run());
  EXPECT_EQ(t.l_bld, -1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

}  // namespace
