// Zone geometry shared with the sign editor: nearly parallel lines, and
// tree zones cut back from a yard entrance.
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanZones.h>

#include <cmath>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>

#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

using TreeZones = PlanTest;

TEST_F(TreeZones, LinesWithinTenDegreesOfEachOtherAreNearlyParallel) {
  const struct {
    double degrees;
    bool nearly;
  } cases[] = {{9, true}, {11, false}, {90, false}, {169, false}, {171, true}, {0, true}, {180, true}};
  for (const auto& c : cases) {
    const double a = c.degrees * M_PI / 180;
    EXPECT_EQ(znLinesNearlyParallel(-10, 0, 10, 0, 10 * std::cos(a), 10 * std::sin(a), -10 * std::cos(a),
                                    -10 * std::sin(a)),
              c.nearly)
        << c.degrees;
  }
  // Parallel lines apart never meet.
  EXPECT_TRUE(znLinesNearlyParallel(0, 0, 10, 0, 0, 5, 10, 5));
}

// The zones of the building with body (55..75) x (25..35) beside the street
// along y = 0, as laid for it.
struct Zones {
  TreeZone za1{{53.5, 49.5, 49.5, 53.5}, {23.5, 23.5, 33, 33}};
  TreeZone za2{{76.5, 80.5, 80.5, 76.5}, {23.5, 23.5, 33, 33}};
  TreeZone za3{{49.5, 80.5, 80.5, 49.5}, {17.5, 17.5, 23.5, 23.5}};
};
const double kBody[8] = {55, 25, 75, 25, 75, 35, 55, 35};

bool same(const TreeZone& a, const TreeZone& b) {
  for (int k = 0; k < 4; ++k)
    if (std::fabs(a.x[k] - b.x[k]) > 1e-9 || std::fabs(a.y[k] - b.y[k]) > 1e-9) return false;
  return true;
}

class YardEntrance : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    addSegment(0, 0, 200, 0);
    addSegment(0, 100, 200, 100);
  }
  void stop(std::int8_t tip, std::int16_t seg, float x1, float y1, std::uint8_t dbl = 0, float x2 = 0,
            float y2 = 0) {
    t.tas[++t.l_tas] = StopEntry{tip, dbl, seg, x1, y1, x2, y2};
  }
  // Buildings of kind 1, 20 along and 10 deep, on stop plots 5 x 10; the
  // first of them along segment 1 from 50 to 80.
  void firstBuilding(Kvo1ParmClass& parm) {
    parm.bldKind[1].bld_len = 20;
    parm.bldKind[1].bld_wid = 10;
    t.sta_len = 5;
    t.sta_wid = 10;
    t.bld[++t.l_bld] = BuildingEntry{1, 1, 'l', 1, 50, 30, 80, 30};
  }
};

TEST_F(YardEntrance, ThePassageIsCutOutOfTheSideZonesAndTheFrontIsRefitted) {
  // The entrance 51.5 along the street: a passage 50..53 across it
  // through side zone 1, whose outer edge moves onto the passage's far
  // line; the front zone then starts there.
  stop(20, 2, 51.5f, 105);  // another segment's entrance comes first
  stop(1, 1, 51.5f, 5);
  stop(20, 1, 70, 5);       // only the first entrance of the segment counts
  Zones z;
  znCutTreeZonaDvor(t, 1, 0, kBody, z.za1, z.za2, z.za3);
  EXPECT_TRUE(same(z.za1, TreeZone{{53.5, 53, 53, 53.5}, {23.5, 23.5, 33, 33}}));
  EXPECT_TRUE(same(z.za2, Zones().za2));
  EXPECT_TRUE(same(z.za3, TreeZone{{53, 80.5, 80.5, 53}, {17.5, 17.5, 23.5, 23.5}}));
  EXPECT_EQ(t.dvorOnBld, 0);
}

TEST_F(YardEntrance, EntrancesThatLeaveTheZonesAsTheyAre) {
  const struct Case {
    const char* what;
    StopEntry entry;
    bool narrowFront;
    int dvor;
    const char* message;
  } cases[] = {
      {"no entrance on the segment", {20, 0, 2, 51.5f, 5, 0, 0}, false, 0, nullptr},
      {"a deleted entrance", {13, 0, 1, 51.5f, 5, 0, 0}, false, 0, nullptr},
      {"a pair wholly across the street", {20, 1, 1, 51.5f, -5, 51.5f, -8}, false, 0, nullptr},
      {"far from the zones", {20, 0, 1, 150, 5, 0, 0}, false, 0, nullptr},
      {"into the building", {20, 0, 1, 65, 5, 0, 0}, false, 1, nullptr},
      {"no front", {20, 0, 1, 51.5f, 5, 0, 0}, true, 0,
       "znman04(znCutTreeZonaDvor): Cannot cut tree zonas for i_bld=7 because no front rect"},
  };
  for (const Case& c : cases) {
    t.l_tas = -1;
    t.dvorOnBld = 0;
    boxTexts.clear();
    t.tas[++t.l_tas] = c.entry;
    Zones z;
    if (c.narrowFront) z.za3.x[1] = 50.2;
    const Zones before = z;
    znCutTreeZonaDvor(t, 1, 7, kBody, z.za1, z.za2, z.za3);
    EXPECT_TRUE(same(z.za1, before.za1) && same(z.za2, before.za2) && same(z.za3, before.za3)) << c.what;
    EXPECT_EQ(t.dvorOnBld, c.dvor) << c.what;
    EXPECT_EQ(boxTexts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.what;
  }
  // The second marker of a pair on the building's side is the entrance.
  t.tas[0] = StopEntry{20, 1, 1, 51.5f, -5, 51.5f, 5};
  Zones z;
  znCutTreeZonaDvor(t, 1, 0, kBody, z.za1, z.za2, z.za3);
  EXPECT_FALSE(same(z.za1, Zones().za1));
}

TEST_F(YardEntrance, TreesAlongBuildingsKeepThePassageClear) {
  Kvo1ParmClass parm;
  firstBuilding(parm);
  t.bld[++t.l_bld] = BuildingEntry{1, 1, 'l', 1, 130, 30, 160, 30};
  stop(20, 1, 51.5f, 5);
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  std::string before;
  ASSERT_TRUE(kvo::readFile("Scene000.g01", before));
  EXPECT_EQ(treetest::zonesOf(before.substr(4)).size(), 6u) << "without the yard code the stop is not looked at";
  ASSERT_TRUE(znAddStreetCode(t, 1, 896));
  // A second entrance of the segment, which would run into the second
  // building, is not looked at: the first one counts.
  stop(20, 1, 145, 5);
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.g01", bytes));
  const auto z = treetest::zonesOf(bytes.substr(4));
  // The first building's side zone 1 is 0.5 wide now and writes no lawn.
  ASSERT_EQ(z.size(), 5u);
  EXPECT_FLOAT_EQ(z[1].x[1], 53) << "the front zone starts beyond the passage";
  EXPECT_EQ(t.dvorOnBld, 0);
}

TEST_F(YardEntrance, AnEntranceIntoABuildingIsReportedAfterTheRun) {
  Kvo1ParmClass parm;
  firstBuilding(parm);
  stop(20, 1, 65, 5);
  ASSERT_TRUE(znAddStreetCode(t, 1, 896));
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  EXPECT_EQ(t.dvorOnBld, 1);
  EXPECT_EQ(lastBoxText(), "WARNING!\n\nFound 1 dvor on bld! Turn on bprt, bprt9 in plman01 for print");
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.g01", bytes));
  EXPECT_EQ(treetest::zonesOf(bytes.substr(4)).size(), 3u) << "its zones stay whole";
}

}  // namespace
