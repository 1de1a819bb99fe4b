// What stands beside a street the editor lines with houses (F10) and
// trees (F8), with its own margins and the road's cross-section: the
// carriageway to the kerb, the pavement beyond it, the houses behind the
// pavement and the trees between the kerb and the houses, none of them on
// the carriageway or at its kerb. One scene unit is 4/3 m: the pavement of
// 10 units is 13.3 m wide, the first trees stand 3.5 units (4.7 m) from the
// kerb.
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanTrees.h>

#include <algorithm>
#include <cmath>

#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>

#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// A street along y = 0, one lane each way, 200 long: room on each side for
// a lengthwise house at each end and a crosswise one between them.
class StreetSide : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    parm.KVOflagParm();
    t.sta_len = parm.sta_len;
    t.sta_wid = parm.sta_wid;
    t.bldClassOn[0] = true;
    t.bldClassCount = 1;
    t.btip = 1;
    t.bldRun = t.bldRunLimit = 1;
    addSegment(0, 0, 200, 0, 1);
    kerb = 1 * parm.laneWidth() + parm.edgeWidth;
  }
  // The least and the greatest distance of four corners from the axis.
  static std::pair<double, double> across(const double c[8]) {
    double lo = 1e9, hi = 0;
    for (int k = 0; k < 4; ++k) {
      lo = std::min(lo, std::fabs(c[2 * k + 1]));
      hi = std::max(hi, std::fabs(c[2 * k + 1]));
    }
    return {lo, hi};
  }

  Kvo1ParmClass parm;
  Kvo2ParmClass parm2;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  double kerb = 0;  // the carriageway's half width, axis to kerb
};

TEST_F(StreetSide, HousesStandBehindThePavementAndTreesBetweenKerbAndHouses) {
  // The editor's own margins leave a house's front exactly where the
  // road's pavement ends.
  ASSERT_EQ(t.sta_wid, parm.r_cut1);
  ASSERT_GE(t.sta_len, parm.r_cut1);
  ASSERT_TRUE(PLautoMakeBld(t, parm, parm2, plan.get()));
  ASSERT_EQ(t.l_bld, 5) << "three houses each side";
  int crosswise = 0;
  for (int i = 0; i <= t.l_bld; ++i) {
    const BuildingEntry& b = t.bld[i];
    double body[8];
    ASSERT_TRUE(plGetBldCorns(t, parm, 'b', i, body));
    const auto [front, back] = across(body);
    const double depth = b.bpov == 'l' ? parm.bldKind[b.bldt].bld_wid : parm.bldKind[b.bldt].bld_len;
    // 'l' stands its width margin behind the kerb, 'w' its length margin.
    const double setBack = b.bpov == 'l' ? t.sta_wid : t.sta_len;
    EXPECT_NEAR(front, kerb + setBack, 1e-4) << "house " << i << " " << b.bpov;
    EXPECT_NEAR(back - front, depth, 1e-4) << "house " << i;
    EXPECT_GE(front, kerb + parm.r_cut1 - 1e-4) << "house " << i << " stands on the pavement";
    crosswise += b.bpov == 'w';
  }
  EXPECT_EQ(crosswise, 2);

  ASSERT_TRUE(PLbldTrees(t, parm, plan.get()));
  // Lawns from 2.5 beyond the kerb; the trees 1.0 further in.
  const auto zones = treetest::zonesOf(treetest::fileBytes("Scene000.g01").substr(4));
  ASSERT_GE(zones.size(), 6u);
  double nearestLawn = 1e9;
  for (const auto& z : zones)
    for (int k = 0; k < 4; ++k) nearestLawn = std::min(nearestLawn, std::fabs(static_cast<double>(z.y[k])));
  EXPECT_NEAR(nearestLawn, kerb + 2.5, 1e-3);
  const auto rows = treetest::rowsOf(treetest::fileBytes("Scene000.t01").substr(4));
  ASSERT_FALSE(rows.empty());
  double nearestTree = 1e9;
  int trees = 0;
  for (const auto& r : rows)
    for (int k = 0; k < r.n; ++k) {
      const double y = std::fabs(static_cast<double>(r.y[k]));
      nearestTree = std::min(nearestTree, y);
      ++trees;
      // In front of a house or beside it, never behind the houses' fronts
      // by more than their depth.
      EXPECT_LE(y, kerb + t.sta_len + parm.bldKind[1].bld_len) << r.x[k] << ", " << r.y[k];
    }
  EXPECT_GT(trees, 20);
  EXPECT_NEAR(nearestTree, kerb + 3.5, 1e-3);
}

}  // namespace
