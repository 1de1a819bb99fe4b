// The trees along buildings and the roadside objects laid at their zones
// find a segment's buildings through the list by segment and leave the
// very files, tables and messages the scans of the whole table leave:
// lattices and random towns, cut and joined, with buildings on both sides
// of their streets, duplicates and entries no scan can use.
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTrees.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <osg/Group>

#include <kvo/clock.h>
#include <kvo/rand15.h>
#include <kvo1parm/Kvo1ParmClass.h>

#include "planedit/Topology.h"
#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;
using treetest::fileBytes;

// What a run left.
struct TreesOutcome {
  bool trees = false, laid = false;
  std::string bbi, lawns, rows;
  std::vector<int> zones;  // per building: arbld1, arbld2, blk1, blk2 after the layout
  std::vector<int> boxes;
  std::vector<std::string> texts;
  unsigned drawn = 0;
};

class BuildingTreesIndex : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    for (const char* letter : {"a", "t", "g"})
      for (const char* group : {"20", "30", "40"})
        for (const char* model : {"001.ive", "002.ive"})
          ASSERT_TRUE(folder.write(std::string("_kvo_data/bbi/d/") + letter + "/" + group + "/" + model, "m"));
    // Kinds 1..3 of varied sizes; 4 without a size.
    const float sizes[3][2] = {{12, 8}, {16, 10}, {9, 6}};
    for (int k = 0; k < 3; ++k) {
      parm.bldKind[k + 1].bld_len = sizes[k][0];
      parm.bldKind[k + 1].bld_wid = sizes[k][1];
    }
    // The roadside objects seed from the clock: both runs draw alike.
    kvo::setClockForTest(std::time_t{1700000000});
  }
  void TearDown() override {
    kvo::setClockForTest(std::nullopt);
    PlanTest::TearDown();
  }

  static double draw(double lo, double hi) { return lo + (hi - lo) * kvo::rand15() / kvo::RAND15_MAX; }

  // m streets each way, spacing apart, each one segment from edge to edge.
  void lattice(int m, double spacing) {
    const double far = spacing * (m - 1);
    for (int k = 0; k < m; ++k) {
      addSegment(0, spacing * k, far, spacing * k);
      addSegment(spacing * k, 0, spacing * k, far);
    }
  }

  // m streets each way about 60 apart, at drawn places and slightly drawn
  // angles, many of them ending between two crossing streets: no two
  // crossings or ends come within the end tolerance.
  void randomStreets(unsigned seed, int m) {
    kvo::srand15(seed);
    const double spacing = 60;
    const auto between = [&](int k) { return (k - 0.5) * spacing + draw(-4, 4); };
    for (int k = 0; k < 2 * m; ++k) {
      const double at = (k / 2) * spacing + draw(-4, 4), slope = draw(-0.01, 0.01);
      const double from = between(kvo::rand15() % 3), to = between(m - kvo::rand15() % 3);
      if (k % 2)
        addSegment(from, at + from * slope, to, at + to * slope);
      else
        addSegment(at + from * slope, from, at + to * slope, to);
    }
  }

  // A closed ring of n segments around (cx, cy), clear of the streets
  // within: each corner continues into one segment.
  void ring(double cx, double cy, double r, int n) {
    for (int k = 0; k < n; ++k) {
      const double a = 6.283185307179586 * k / n, b = 6.283185307179586 * (k + 1) / n;
      addSegment(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b));
    }
  }

  // Cut where they cross, ends joined, as the editor has them before F8.
  void join() {
    ASSERT_TRUE(splitSegments(t, Scan::Full));
    ASSERT_TRUE(makeEndReferences(t, Scan::Full));
    t.networkReady = true;
  }

  void entry(std::uint16_t kind, std::uint16_t seg, char pov, std::uint8_t blk, double xb, double yb, double xe,
             double ye) {
    BuildingEntry& b = t.bld[++t.l_bld];
    b = BuildingEntry{kind, seg, pov, blk};
    b.xb = static_cast<float>(xb);
    b.yb = static_cast<float>(yb);
    b.xe = static_cast<float>(xe);
    b.ye = static_cast<float>(ye);
  }

  // Buildings on both sides of every segment, their placement lines along
  // it at a drawn offset, in drawn order so that neighbours are not
  // neighbours in the table; some deleted, some 'w'.
  void buildings(unsigned seed, int perSide) {
    kvo::srand15(seed);
    const int segments = t.l_st;
    for (int s = 1; s <= segments; ++s) {
      const double dx = t.x2st[s] - t.x1st[s], dy = t.y2st[s] - t.y1st[s], len = std::hypot(dx, dy);
      if (len < 20) continue;
      const double ux = dx / len, uy = dy / len;
      for (int side : {1, -1})
        for (int k = 0; k < perSide; ++k) {
          const double at = draw(2, len - 14), off = side * draw(5, 8), along = draw(9, 13);
          const double x = t.x1st[s] + ux * at - uy * off, y = t.y1st[s] + uy * at + ux * off;
          // Half the lines run against the segment, so bodies lie on both
          // sides of them.
          const double sx = side > 0 ? x : x + ux * along, sy = side > 0 ? y : y + uy * along;
          const double ex = side > 0 ? x + ux * along : x, ey = side > 0 ? y + uy * along : y;
          entry(static_cast<std::uint16_t>(1 + kvo::rand15() % 3), static_cast<std::uint16_t>(s),
                kvo::rand15() % 4 ? 'l' : 'w', kvo::rand15() % 7 ? 1 : kDeleted, sx, sy, ex, ey);
        }
    }
  }

  // Copies of entries (equally near to all others: the first in the table
  // must win), and entries the scans skip or refuse.
  void oddEntries() {
    for (int k = 0; k < 6 && k <= t.l_bld; ++k) {
      const BuildingEntry b = t.bld[k * 3];
      t.bld[++t.l_bld] = b;
    }
    entry(1, 0, 'l', 1, 10, 10, 20, 10);                                       // beside no segment
    entry(1, static_cast<std::uint16_t>(t.l_st + 5), 'l', 1, 10, 10, 20, 10);  // beyond the segments
    entry(4, 1, 'l', 1, 10, 10, 20, 10);                                       // a kind of no size
    entry(1, 2, 'x', 1, 10, 10, 20, 10);                                       // no orientation
  }

  TreesOutcome run(const PlanTables& town, BldSearch search) {
    t = town;
    boxTexts.clear();
    TreesOutcome out;
    osg::ref_ptr<osg::Group> plan = new osg::Group;
    out.trees = PLbldTrees(
        t, parm, plan.get(),
        [&](PlanTables& z) {
          out.laid = plFillBbi(z, parm, search);
          for (int i = 0; i <= z.l_bld; ++i)
            out.zones.insert(out.zones.end(), {z.arbld[i].arbld1, z.arbld[i].arbld2, z.arbld[i].blk1, z.arbld[i].blk2});
        },
        search);
    out.bbi = makeBbiFile(t);
    out.lawns = fileBytes("Scene000.g01");
    out.rows = fileBytes("Scene000.t01");
    out.boxes = takeBoxes();
    out.texts = boxTexts;
    out.drawn = plan->getNumChildren();
    return out;
  }

  Kvo1ParmClass parm;
};

TEST_F(BuildingTreesIndex, TheListBySegmentLaysWhatTheScansLay) {
  struct Case {
    const char* what;
    std::function<void()> build;
    int links[3];    // at least this many roadside pieces of each class, so that the case says something
    int neighbours;  // and this many buildings with a neighbour
  } cases[] = {
      {"lattice",
       [&] {
         lattice(6, 60);
         join();
         buildings(11, 2);
       },
       {20, 1, 50}, 100},
      {"lattice with copies and odd entries",
       [&] {
         lattice(5, 70);
         join();
         buildings(12, 3);
         oddEntries();
       },
       {20, 1, 40}, 100},
      {"random town 1",
       [&] {
         randomStreets(1, 7);
         ring(180, 180, 400, 12);
         join();
         buildings(21, 2);
       },
       {20, 5, 50}, 150},
      {"random town 2 with copies and odd entries",
       [&] {
         randomStreets(2, 8);
         ring(200, 200, 450, 9);
         join();
         buildings(22, 3);
         oddEntries();
       },
       {40, 5, 60}, 300},
  };
  for (const Case& c : cases) {
    t = PlanTables();
    t.sta_len = 2;
    t.sta_wid = 3;
    c.build();
    if (HasFatalFailure()) return;
    const PlanTables town = t;
    const TreesOutcome full = run(town, BldSearch::Full);
    const TreesOutcome listed = run(town, BldSearch::BySegment);
    int withNeighbour = 0;
    for (std::size_t k = 0; k < full.zones.size(); k += 4)
      withNeighbour += full.zones[k] >= 0 || full.zones[k + 1] >= 0;
    int byClass[3] = {};  // the records' class byte
    for (std::size_t k = 8; k + 24 <= full.bbi.size(); k += 24) ++byClass[full.bbi[k + 1] % 3];
    EXPECT_TRUE(full.trees) << c.what;
    for (int d = 0; d < 3; ++d) EXPECT_GE(byClass[d], c.links[d]) << c.what << " class " << d;
    EXPECT_GE(withNeighbour, c.neighbours) << c.what;
    EXPECT_EQ(listed.trees, full.trees) << c.what;
    EXPECT_EQ(listed.laid, full.laid) << c.what;
    EXPECT_EQ(listed.zones, full.zones) << c.what;
    EXPECT_TRUE(listed.bbi == full.bbi) << c.what;
    EXPECT_TRUE(listed.lawns == full.lawns) << c.what;
    EXPECT_TRUE(listed.rows == full.rows) << c.what;
    EXPECT_EQ(listed.boxes, full.boxes) << c.what;
    EXPECT_EQ(listed.texts, full.texts) << c.what;
    EXPECT_EQ(listed.drawn, full.drawn) << c.what;
  }
}

}  // namespace
