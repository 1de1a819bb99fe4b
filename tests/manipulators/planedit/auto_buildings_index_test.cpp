// Automatic buildings found through the cells of the segments' and
// buildings' boxes place the very table the scans over every segment and
// entry place: lattices and random towns with buildings already there.
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanCodes.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/rand15.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::zoneFile;
using plantest::PlanTest;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// What a run left.
struct Outcome {
  std::unique_ptr<PlanTables> t;
  std::vector<int> boxes;
  unsigned markers = 0;
};

class AutoBuildingsIndex : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    parm.w_lane = 3.5f;
    parm.edgeWidth = 0.5;
    // Kinds 1..6 of varied sizes; 9 with no finite size and 10 longer than
    // a town, both only for entries already there.
    const float sizes[][2] = {{6, 4}, {10, 7}, {14, 9}, {8, 8}, {20, 10}, {5, 3}};
    for (int k = 0; k < 6; ++k) {
      parm.bldKind[k + 1].bld_len = sizes[k][0];
      parm.bldKind[k + 1].bld_wid = sizes[k][1];
    }
    parm.bldKind[9].bld_len = static_cast<float>(kNan);
    parm.bldKind[10].bld_len = 2000;
    parm.bldKind[10].bld_wid = 0.5f;
    parm2.KVO2tukRand(0, 1);  // seeded, so that each run draws from the seed set below
  }

  // Every class on with short runs, kinds from two preferred triples.
  void classes() {
    t.sta_len = 1.5;
    t.sta_wid = 1;
    for (int c = 0; c < 3; ++c) {
      t.bldClassOn[c] = true;
      t.bldClassLo[c] = 1;
      t.bldClassHi[c] = 2 + c;
    }
    t.bldClassCount = 3;
    const std::uint16_t triples[2][3] = {{1, 2, 3}, {6, 4, 5}};
    for (int r = 0; r < 2; ++r) {
      t.pbld1[r] = triples[r][0];
      t.pbld2[r] = triples[r][1];
      t.pbld3[r] = triples[r][2];
    }
    t.l_pbld = 1;
    t.bldTriple = 0;
    t.btip = 1;
    t.bldRun = 1;
    t.bldRunLimit = 2;
    t.networkReady = true;
  }

  void entry(std::uint16_t kind, char pov, std::uint8_t blk, double xb, double yb, double xe, double ye) {
    BuildingEntry& b = t.bld[++t.l_bld];
    b = BuildingEntry{kind, 0, pov, blk};
    b.xb = static_cast<float>(xb);
    b.yb = static_cast<float>(yb);
    b.xe = static_cast<float>(xe);
    b.ye = static_cast<float>(ye);
  }

  // m streets each way, 30 apart, cut where they cross; a few with extra
  // lanes, a median or a square beside them.
  void lattice(int m) {
    for (int k = 0; k < m; ++k)
      for (int n = 0; n + 1 < m; ++n) {
        const double a = 30.0 * k, b = 30.0 * n;
        addSegment(b, a, b + 30, a, 1 + (k + n) % 3);
        addSegment(a, b, a, b + 30, 2);
      }
    for (int i = 3; i <= t.l_st; i += 7) ASSERT_TRUE(znAddStreetCode(t, i, i % 2 ? 921 : -912));
    for (int i = 5; i <= t.l_st; i += 11) ASSERT_TRUE(znAddStreetCode(t, i, i % 2 ? 950 : -950));
    for (int i = 2; i <= t.l_st; i += 13) t.t2st[i] = -1;
  }

  // Segments and entries drawn from the project's generator.
  void randomTown(unsigned seed, int segments, int entries) {
    kvo::srand15(seed);
    const auto draw = [](double lo, double hi) { return lo + (hi - lo) * kvo::rand15() / kvo::RAND15_MAX; };
    for (int s = 0; s < segments; ++s) {
      const double x = draw(0, 400), y = draw(0, 400), len = draw(15, 120), a = draw(0, 6.3);
      const int i = addSegment(x, y, x + len * std::cos(a), y + len * std::sin(a), 1 + kvo::rand15() % 3);
      const int lanes = 915 + kvo::rand15() % 20;  // extra lanes on either side
      if (kvo::rand15() % 6 == 0) {
        ASSERT_TRUE(znAddStreetCode(t, i, static_cast<std::int16_t>(s % 2 ? lanes : -lanes)));
      }
      if (kvo::rand15() % 9 == 0) {
        ASSERT_TRUE(znAddStreetCode(t, i, kvo::rand15() % 2 ? 950 : -950));
      }
    }
    for (int k = 0; k < entries; ++k) {
      const double x = draw(0, 400), y = draw(0, 400), a = draw(0, 6.3), len = draw(4, 25);
      entry(static_cast<std::uint16_t>(1 + kvo::rand15() % 6), kvo::rand15() % 3 ? 'l' : 'w',
            kvo::rand15() % 4 ? 1 : kDeleted, x, y, x + len * std::cos(a), y + len * std::sin(a));
    }
  }

  // The entries no scan can use, and some that reach everywhere.
  void oddEntries() {
    entry(1, 'l', 1, kNan, 10, 20, 10);
    entry(1, 'x', 1, 100, 100, 110, 100);
    entry(9, 'l', 1, 150, 150, 160, 150);
    entry(10, 'l', 1, -900, -20, 1100, -20);  // along the whole town
    entry(300, 'l', 1, 50, 50, 60, 50);
  }

  Outcome run(const PlanTables& town, AutoBldSearch search, const std::string& zone) {
    Outcome out;
    out.t = std::make_unique<PlanTables>(town);
    if (!zone.empty()) {
      EXPECT_TRUE(folder.write("Scene000.x04", zone));
    }
    osg::ref_ptr<osg::Group> plan = new osg::Group;
    kvo::srand15(77);
    EXPECT_TRUE(PLautoMakeBld(*out.t, parm, parm2, plan.get(), "Scene000.x04", search));
    out.boxes = takeBoxes();
    out.markers = plan->getNumChildren();
    return out;
  }

  Kvo1ParmClass parm;
  Kvo2ParmClass parm2;
};

TEST_F(AutoBuildingsIndex, CellsPlaceWhatTheFullScansPlace) {
  struct Case {
    const char* what;
    std::function<void()> build;
    std::string zone;
    int atLeast;  // new entries, so that the case says something
  } cases[] = {
      {"lattice", [&] { lattice(7); }, "", 40},
      {"lattice with entries already there",
       [&] {
         lattice(7);
         for (int k = 0; k < 12; ++k) {
           const double x = 8 + (30 * k) % 180;
           entry(2, k % 2 ? 'l' : 'w', k % 3 ? 1 : kDeleted, x, 12, x + 12, 12);
         }
         oddEntries();
       },
       "", 40},
      {"lattice within a zone", [&] { lattice(7); }, zoneFile(25, 25, 125, 125), 5},
      {"random town 1", [&] { randomTown(1, 60, 0); }, "", 180},
      {"random town 2", [&] { randomTown(2, 80, 60); }, "", 130},
      {"random town 3 with odd entries",
       [&] {
         randomTown(3, 70, 40);
         oddEntries();
       },
       "", 150},
      // One segment far off makes the cells coarse.
      {"random town 4 with a far segment",
       [&] {
         randomTown(4, 50, 20);
         addSegment(3e6, 3e6, 3e6 + 80, 3e6, 2);
         addSegment(60, 60, 60, 60, 2);  // of no length
       },
       "", 150},
      // A street over every cell, which each query must answer.
      {"lattice with a street across it",
       [&] {
         lattice(7);
         addSegment(-20, -10, 200, 190, 1);
       },
       "", 40},
  };
  for (const Case& c : cases) {
    t = PlanTables();
    classes();
    c.build();
    const PlanTables town = t;
    const Outcome full = run(town, AutoBldSearch::Full, c.zone);
    const Outcome cells = run(town, AutoBldSearch::Cells, c.zone);
    const PlanTables &a = *full.t, &b = *cells.t;
    EXPECT_GE(a.l_bld - town.l_bld, c.atLeast) << c.what;
    ASSERT_EQ(b.l_bld, a.l_bld) << c.what;
    for (int k = 0; k <= a.l_bld; ++k) {
      const BuildingEntry &x = a.bld[k], &y = b.bld[k];
      const bool same = x.bldt == y.bldt && x.bstn == y.bstn && x.bpov == y.bpov && x.bblk == y.bblk &&
                        sameFloat(x.xb, y.xb) && sameFloat(x.yb, y.yb) && sameFloat(x.xe, y.xe) &&
                        sameFloat(x.ye, y.ye);
      EXPECT_TRUE(same) << c.what << " #" << k << ": " << x.bldt << " " << x.bstn << " " << x.bpov << " (" << x.xb
                        << "," << x.yb << ")-(" << x.xe << "," << x.ye << ") against " << y.bldt << " " << y.bstn
                        << " " << y.bpov << " (" << y.xb << "," << y.yb << ")-(" << y.xe << "," << y.ye << ")";
    }
    EXPECT_EQ(b.btip, a.btip) << c.what;
    EXPECT_EQ(b.bldRun, a.bldRun) << c.what;
    EXPECT_EQ(b.bldRunLimit, a.bldRunLimit) << c.what;
    EXPECT_EQ(b.bldTriple, a.bldTriple) << c.what;
    EXPECT_EQ(cells.boxes, full.boxes) << c.what;
    EXPECT_EQ(cells.markers, full.markers) << c.what;
  }
}

}  // namespace
