// Trees along buildings: the three zones of a building, their records and
// rows, neighbours that share the room between them, the dump, and the
// buildings and files the run leaves out.
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanTrees.h>

#include <cstdio>
#include <filesystem>

#include <osg/Geometry>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/AttachmentCodec.h>

#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;
using treetest::fileBytes;
using treetest::rowsOf;
using treetest::zonesOf;

class BuildingTrees : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    // Kind 1: 20 along, 10 deep; kind 2 has no size.
    parm.bldKind[1].bld_len = 20;
    parm.bldKind[1].bld_wid = 10;
    parm.bldKind[2].bld_len = 0;
    parm.bldKind[2].bld_wid = 0;
    t.sta_len = 5;
    t.sta_wid = 10;
    street = addSegment(0, 0, 200, 0);
  }
  // A building on the placement line from (x1, y) to (x2, y).
  int add(float x1, float x2, float y, char pov = 'l', std::uint16_t kind = 1, std::uint16_t seg = 1) {
    BuildingEntry& b = t.bld[++t.l_bld];
    b = BuildingEntry{kind, seg, pov, 1, x1, y, x2, y};
    return t.l_bld;
  }
  std::vector<treetest::Zone> lawns() const {
    const std::string b = fileBytes("Scene000.g01");
    EXPECT_GE(b.size(), 4u);
    EXPECT_EQ(kvo::ByteReader(b).i32At(0), kTreeFileTag);
    return zonesOf(b.substr(4));
  }
  std::vector<treetest::Row> rows() const {
    const std::string b = fileBytes("Scene000.t01");
    EXPECT_GE(b.size(), 4u);
    EXPECT_EQ(kvo::ByteReader(b).i32At(0), kTreeFileTag);
    return rowsOf(b.substr(4));
  }
  Kvo1ParmClass parm;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  int street = 0;
};

void expectCorners(const treetest::Zone& z, const std::vector<float>& xy, const char* what) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(z.x[k], xy[2 * k], 1e-4) << what << " corner " << k;
    EXPECT_NEAR(z.y[k], xy[2 * k + 1], 1e-4) << what << " corner " << k;
  }
}

TEST_F(BuildingTrees, ALoneBuildingGetsTwoSideZonesAndAFrontZone) {
  // Body 55..75 x 25..35 facing the street along y = 0.
  add(50, 80, 30);
  ASSERT_TRUE(PLbldTrees(t, parm, plan.get()));
  const auto z = lawns();
  ASSERT_EQ(z.size(), 3u);
  for (const auto& r : z) {
    EXPECT_EQ(r.glawn, 2);
    EXPECT_EQ(r.reserved, 0);
  }
  // Side zones 4.0 wide, 1.5 beside the body, from 1.5 before its front to
  // 80 % of its depth; the near edge is side 0.
  expectCorners(z[0], {53.5f, 23.5f, 49.5f, 23.5f, 49.5f, 33, 53.5f, 33}, "side zone 1");
  expectCorners(z[1], {76.5f, 23.5f, 80.5f, 23.5f, 80.5f, 33, 76.5f, 33}, "side zone 2");
  // The front zone spans both, 10 - 1.5 - 2.5 deep, written from its
  // building-side corner at the start.
  expectCorners(z[2], {49.5f, 23.5f, 49.5f, 17.5f, 80.5f, 17.5f, 80.5f, 23.5f}, "front zone");
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(z[k].flag[0], 0);
    EXPECT_EQ(z[k].flag[1], 1) << "the building has a front zone";
    EXPECT_EQ(z[k].flag[2], 0);
  }
  EXPECT_EQ(z[2].flag[0] + z[2].flag[1] + z[2].flag[2], 3);
  // Rows of the third kind, every tree inside one of the zones.
  const auto r = rows();
  ASSERT_GE(r.size(), 3u);
  for (const auto& row : r) {
    EXPECT_EQ(row.header.substr(4, 4), std::string("\0\0\1\0", 4));
    for (int i = 0; i < row.n; ++i) {
      const bool inSide = row.y[i] >= 23.5f - 1e-3f && row.y[i] <= 33 + 1e-3f &&
                          ((row.x[i] >= 49.5f && row.x[i] <= 53.5f) || (row.x[i] >= 76.5f && row.x[i] <= 80.5f));
      const bool inFront = row.y[i] >= 17.5f - 1e-3f && row.y[i] <= 23.5f + 1e-3f && row.x[i] >= 49.5f &&
                           row.x[i] <= 80.5f;
      EXPECT_TRUE(inSide || inFront) << row.x[i] << ", " << row.y[i];
    }
  }
  // Three quads on the plan: the side zones in their colours, the front.
  ASSERT_EQ(plan->getNumChildren(), 3u);
  const osg::Vec4 colours[3] = {osg::Vec4(1, 204 / 255.0f, 1, 1), osg::Vec4(191 / 255.0f, 1, 223 / 255.0f, 1),
                                osg::Vec4(242 / 255.0f, 241 / 255.0f, 200 / 255.0f, 1)};
  for (unsigned k = 0; k < 3; ++k) {
    const osg::Geometry* g = plan->getChild(k)->asGeode()->getDrawable(0)->asGeometry();
    EXPECT_EQ((*static_cast<const osg::Vec4Array*>(g->getColorArray()))[0], colours[k]) << k;
    const auto& v = *static_cast<const osg::Vec3Array*>(g->getVertexArray());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].z(), 0.5f);
  }
  EXPECT_EQ((*static_cast<const osg::Vec3Array*>(
                plan->getChild(0)->asGeode()->getDrawable(0)->asGeometry()->getVertexArray()))[2],
            osg::Vec3(49.5f, 33, 0.5f));
  EXPECT_FALSE(t.arbldAllocated);
}

TEST_F(BuildingTrees, ZonesAndRowsByTheZonesSize) {
  const struct Case {
    const char* what;
    float len, wid, staLen, staWid;
    int lawns;
    bool rows;
  } cases[] = {
      // Side zones 0.08 wide are left out; the front zone 3.36 along the
      // street keeps its lawn but gets no rows.
      {"narrow kind", 0.2f, 10, 0.1f, 10, 1, false},
      // A margin of 4.0 beside the street: the front zone 0.1 deep still
      // counts by its width.
      {"shallow front", 20, 10, 5, 4, 3, true},
      {"kind without length", 0, 10, 5, 10, 0, false},
      {"kind without depth", 20, 0, 5, 10, 0, false},
  };
  for (const Case& c : cases) {
    t.l_bld = -1;
    parm.bldKind[1].bld_len = c.len;
    parm.bldKind[1].bld_wid = c.wid;
    t.sta_len = c.staLen;
    t.sta_wid = c.staWid;
    add(50, 50 + c.len + 2 * c.staLen, 30);
    ASSERT_TRUE(PLbldTrees(t, parm, nullptr)) << c.what;
    EXPECT_EQ(static_cast<int>(lawns().size()), c.lawns) << c.what;
    EXPECT_EQ(!rows().empty(), c.rows) << c.what;
    if (c.lawns == 3) {
      const auto z = lawns();
      EXPECT_NEAR(z[2].y[0] - z[2].y[1], 0.1, 1e-5) << c.what;
    }
  }
}

TEST_F(BuildingTrees, NeighboursShareTheRoomBetweenTheirZones) {
  const struct Case {
    const char* what;
    float x1, x2, y;
    char pov;
    float aOuter, bOuter;  // outer x of A's zone 2 and of B's zone 1 after the run
  } cases[] = {
      // Both 4.0 wide, 7.0 apart at their inner edges: each gives 1.0.
      {"equal widths", 80, 110, 30, 'l', 79.5f, 80.5f},
      // B's zone is 12.0 wide: it alone gives the 3.0.
      {"the wider gives way", 82, 112, 35, 'w', 80.5f, 81.5f},
      // Far apart: nothing moves.
      {"room enough", 100, 130, 30, 'l', 80.5f, 79.5f + 20},
  };
  for (const Case& c : cases) {
    t.l_bld = -1;
    add(50, 80, 30);
    add(c.x1, c.x2, c.y, c.pov);
    // A building across the street and one of another segment are no
    // neighbours.
    add(c.x1, c.x2, -30);
    add(c.x1, c.x2, 30, 'l', 1, 0);
    PlanTables::BuildingZones a, b;
    ASSERT_TRUE(PLbldTrees(t, parm, nullptr, [&](PlanTables& tables) {
      a = tables.arbld[0];
      b = tables.arbld[1];
    })) << c.what;
    EXPECT_NEAR(a.zo_xn2, c.aOuter, 1e-4) << c.what;
    EXPECT_NEAR(a.zo_xf2, c.aOuter, 1e-4) << c.what;
    EXPECT_NEAR(b.zo_xn1, c.bOuter, 1e-4) << c.what;
    EXPECT_NEAR(b.zo_xf1, c.bOuter, 1e-4) << c.what;
    // The front zones' facing ends move alike.
    EXPECT_NEAR(a.z3_xn2, c.aOuter, 1e-4) << c.what;
    EXPECT_NEAR(a.z3_xf2, c.aOuter, 1e-4) << c.what;
    EXPECT_NEAR(b.z3_xn1, c.bOuter, 1e-4) << c.what;
    EXPECT_NEAR(b.z3_xf1, c.bOuter, 1e-4) << c.what;
    // Side zones left narrower than 3.5 write no lawn: 3.0 each when both
    // gave way.
    EXPECT_EQ(lawns().size(), c.pov == 'l' && c.x1 == 80 ? 7u : 9u) << c.what;
  }
}

TEST_F(BuildingTrees, NeighboursAreTheNearestOnTheSameSideOfTheSameSegment) {
  add(50, 80, 30);    // 0
  add(100, 130, 30);  // 1
  add(150, 180, 30);  // 2
  add(100, 130, -30); // 3: across the street
  add(20, 40, 30);    // 4
  t.bld[4].bblk = kDeleted;
  plAllocArbld(t);
  plFindBldNeighbours(t);
  const int want[4][2] = {{-1, 1}, {0, 2}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.arbld[i].arbld1, want[i][0]) << i;
    EXPECT_EQ(t.arbld[i].arbld2, want[i][1]) << i;
  }
  plFreeArbld(t);
  EXPECT_FALSE(t.arbldAllocated);
  EXPECT_TRUE(t.arbld.empty());
}

TEST_F(BuildingTrees, TheDepthCornerIsTheNeighbourOfTheFirstNearestCorner) {
  const int cases[][3] = {{1, 2, 4}, {2, 3, 1}, {3, 4, 2}, {4, 1, 3}, {2, 1, 3}, {3, 2, 4}, {4, 3, 1},
                          {1, 4, 2}, {1, 1, 0}, {1, 3, 0}, {2, 4, 0}, {0, 1, 0}, {5, 4, 0}};
  for (const auto& c : cases) EXPECT_EQ(plDepthCorner(c[0], c[1]), c[2]) << c[0] << "," << c[1];
  // A kind without a size has no zones.
  const double X[5] = {0, 55, 75, 75, 55}, Y[5] = {0, 25, 25, 35, 35};
  TreeZone a, b, f;
  EXPECT_TRUE(plBldTreeZones(t, parm, X, Y, 1, 2, 4, 1, 'l', a, b, f));
  EXPECT_FALSE(plBldTreeZones(t, parm, X, Y, 1, 2, 4, 2, 'l', a, b, f));
  EXPECT_FALSE(plBldTreeZones(t, parm, X, Y, 1, 2, 4, 256, 'l', a, b, f));
}

TEST_F(BuildingTrees, NeighboursWhoseEdgesDoNotCrossAreLeftAsTheyAre) {
  add(0, 10, 30);
  add(20, 30, 30);
  add(40, 50, 30);
  plAllocArbld(t);
  // Buildings 1 and 2 face building 0, whose inner edge runs across theirs.
  PlanTables::BuildingZones& j = t.arbld[0];
  j.ai_xn2 = -10, j.ai_yn2 = 0, j.ai_xf2 = -20, j.ai_yf2 = 0;
  j.zo_xn2 = -10, j.zo_yn2 = 4, j.zo_xf2 = -20, j.zo_yf2 = 4;
  for (int i : {1, 2}) {
    PlanTables::BuildingZones& z = t.arbld[i];
    z.arbld1 = 0;
    z.ai_xn1 = 0, z.ai_yn1 = 0, z.ai_xf1 = 0, z.ai_yf1 = 10;
    z.zo_xn1 = -4, z.zo_yn1 = 0, z.zo_xf1 = -4, z.zo_yf1 = 10;
  }
  plChkCutTreeZona(t);
  EXPECT_EQ(boxTexts, std::vector<std::string>{"plman04(plChkCutTreeZona): ERROR: wrong PERES-1"});
  EXPECT_EQ(t.arbld[1].zo_xn1, -4);
  EXPECT_EQ(t.arbld[0].zo_yn2, 4);
  plFreeArbld(t);
}

TEST_F(BuildingTrees, StepToPoint) {
  const struct {
    double d, ax, ay, bx, by, x, y;
  } cases[] = {
      {1, 0, 0, 3, 4, 0.6, 0.8}, {5, 0, 0, 3, 4, 0, 0}, {6, 1, 1, 3, 4, 1, 1}, {0.1, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    double x = -1, y = -1;
    plStepToPoint(c.d, c.ax, c.ay, c.bx, c.by, x, y);
    EXPECT_EQ(x, static_cast<float>(c.x));
    EXPECT_EQ(y, static_cast<float>(c.y));
  }
}

TEST_F(BuildingTrees, RunningTwiceWritesTheSameFiles) {
  add(50, 80, 30);
  add(80, 110, 30);
  add(60, 90, -30, 'w');
  ASSERT_TRUE(PLbldTrees(t, parm, plan.get()));
  const std::string g = fileBytes("Scene000.g01"), tr = fileBytes("Scene000.t01");
  EXPECT_GT(tr.size(), 4u + kvo1make::TreeRow::kHeadSize);
  ASSERT_TRUE(PLbldTrees(t, parm, plan.get()));
  EXPECT_EQ(fileBytes("Scene000.g01"), g);
  EXPECT_EQ(fileBytes("Scene000.t01"), tr);
}

TEST_F(BuildingTrees, AnEmptyTableWritesTheTagsAlone) {
  ASSERT_FALSE(PLbldTrees(t, parm, plan.get()));
  EXPECT_EQ(fileBytes("Scene000.g01").size(), 4u);
  EXPECT_EQ(fileBytes("Scene000.t01").size(), 4u);
  EXPECT_EQ(plan->getNumChildren(), 0u);
}

TEST_F(BuildingTrees, BuildingsWithoutZonesAreLeftOutWithOneMessagePerFault) {
  // Segment 2 starts straight below the middle of a body: no single corner
  // is nearest to it. Segment 3 is so short that one corner is nearest to
  // both its ends.
  const int even = addSegment(265, 0, 400, 0);
  const int shortSeg = addSegment(0, 0, 1, 0);
  add(50, 80, 30);                          // the one building with zones
  add(250, 280, 30, 'l', 1, even);
  add(250, 280, 60, 'l', 1, even);
  add(100, 130, 30, 'l', 1, shortSeg);
  add(100, 130, 30, 'x');
  add(150, 180, 30, 'x');
  add(100, 130, 30, 'l', 1, 9);             // no such segment
  add(100, 130, 30, 'l', 300);              // no such kind
  t.bld[add(150, 180, 30)].bblk = kDeleted;
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  EXPECT_EQ(lawns().size(), 3u);
  EXPECT_EQ(boxTexts, (std::vector<std::string>{"PLMAN01(bldtree): ERROR n_1=0", "PLMAN01(plDstBld): ERROR: wrong bpov[]",
                                                "Parameter <btip> in plGetBldCorns() is wrong..."}));
}

TEST_F(BuildingTrees, AFileThatCannotBeWrittenEndsTheRunWithItsMessage) {
  add(50, 80, 30);
  std::filesystem::create_directory("Scene000.t01");
  EXPECT_FALSE(PLbldTrees(t, parm, nullptr));
  EXPECT_EQ(takeBoxes(), std::vector<int>{4});
  EXPECT_NE(lastBoxText().find("Scene000.t01"), std::string::npos);
  EXPECT_FALSE(t.arbldAllocated);
}

TEST_F(BuildingTrees, TheDumpIsWrittenOnlyWhenItsFileExists) {
  add(50, 80, 30);
  add(80, 110, 30);
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  EXPECT_FALSE(kvo::fileExists("_-_arbld.txt"));
  ASSERT_TRUE(kvo::writeFileAtomic("_-_arbld.txt", ""));
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  const std::string dump = fileBytes("_-_arbld.txt");
  EXPECT_EQ(dump.substr(0, 38), "PRINT arbld1[], arbld2[] (l_bld=1)\n\n  ");
  EXPECT_NE(dump.find("  0) b1= -1 b2=  1 xn1=    49.5 yn1=    23.5 xf1=    49.5 yf1=    33.0 xn2=    79.5"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  1) b1=  0 b2= -1"), std::string::npos) << dump;
}

TEST_F(BuildingTrees, TheZonesAreThereForTheRoadsideObjectsWhileTheRunLasts) {
  add(50, 80, 30);
  bool seen = false;
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr, [&](PlanTables& tables) {
    seen = true;
    ASSERT_TRUE(tables.arbldAllocated);
    EXPECT_NEAR(tables.arbld[0].zo_xn1, 49.5, 1e-9);
    EXPECT_NEAR(tables.arbld[0].z3_yn2, 17.5, 1e-9);
  }));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(t.arbldAllocated);
}

}  // namespace
