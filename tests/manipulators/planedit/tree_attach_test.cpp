// The tree files the plan editor writes, read back by the scene model's
// readers into its grid: every lawn record a lawn with the same corners,
// every tree point a tree of the row's kind.
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>

#include <cstdlib>
#include <string>

#include <kvo/rand15.h>
#include <kvo/world.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>

#include "grid/Gazon.h"
#include "grid/GridEnv.h"
#include "grid/VornTrees.h"
#include "planedit_fixture.h"
#include "roadbuild/RoadBuildState.h"
#include "tree_records.h"

namespace treeattach {

using namespace planedit;
using namespace kvo1make;

class TreeFilesRead : public plantest::PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    model_.setTuningDefaults();
    setTrees();
    grid_ = new SceneGrid;
    grid_->init(-1000, -1000, 1000, 1000, 2, 2);
    rb_.gridHolder = grid_;
    rb_.sceneGrid = grid_.get();
  }
  void TearDown() override {
    setTrees();
    PlanTest::TearDown();
  }
  static void setTrees() {
    bool none[4] = {};
    moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, none, none, none);
  }
  // The grid's lawns, each as its four corners (x, y) in the record's order.
  std::vector<std::vector<float>> lawns() const {
    std::vector<std::vector<float>> out;
    for (auto& c : grid_->gazonCells) {
      const osg::Vec3Array& v = *c->gazonGaRect.verts;
      // The reader lays corner 4 first, then 1, 2, 3.
      for (std::size_t k = 0; k + 3 < v.size(); k += 4)
        out.push_back({v[k + 1].x(), v[k + 1].y(), v[k + 2].x(), v[k + 2].y(), v[k + 3].x(), v[k + 3].y(),
                       v[k].x(), v[k].y()});
    }
    return out;
  }
  std::vector<int> trees() const {
    std::vector<int> n(4, 0);
    for (auto& c : grid_->treeCells) {
      auto* t = static_cast<VornTreesGroup*>(c.get());
      for (int k = 0; k < 4; ++k)
        for (auto& v : t->pairVerts[k]) n[k] += static_cast<int>(v->size() / 4);
    }
    return n;
  }
  static std::vector<std::vector<float>> written(const std::string& bytes, bool skipNoLawn) {
    std::vector<std::vector<float>> out;
    for (const auto& z : treetest::zonesOf(bytes))
      if (!skipNoLawn || z.glawn != 0)
        out.push_back({z.x[0], z.y[0], z.x[1], z.y[1], z.x[2], z.y[2], z.x[3], z.y[3]});
    return out;
  }
  static int points(const std::string& bytes) {
    int n = 0;
    for (const auto& r : treetest::rowsOf(bytes)) n += r.n;
    return n;
  }
  static void sortCorners(std::vector<std::vector<float>>& v) { std::sort(v.begin(), v.end()); }
  // Attaches the lawn and tree files of number k ("Scene000.g0k",
  // "Scene000.t0k", records after a head of `head` bytes): the grid's lawns
  // are the file's (those that lay a lawn when skipNoLawn), `count` of
  // them, in any order; n the tree points the file holds, more than 20.
  void attachAsWritten(int k, std::size_t head, bool skipNoLawn, std::size_t count, int& n) {
    model_.KVOattachG00(k);
    model_.KVOattachT00(k);
    const std::string number = "0" + std::to_string(k);
    auto want = written(treetest::fileBytes(("Scene000.g" + number).c_str()).substr(head), skipNoLawn);
    auto got = lawns();
    ASSERT_EQ(want.size(), count);
    sortCorners(want);
    sortCorners(got);
    EXPECT_EQ(got, want);
    n = points(treetest::fileBytes(("Scene000.t" + number).c_str()).substr(head));
    ASSERT_GT(n, 20);
  }

  Kvo1MakeClass model_;
  RoadBuildState& rb_ = model_.roadBuild();
  osg::ref_ptr<SceneGrid> grid_;
};

TEST_F(TreeFilesRead, TreesAlongBuildings) {
  Kvo1ParmClass parm;
  parm.bldKind[1].bld_len = 20;
  parm.bldKind[1].bld_wid = 10;
  t.sta_len = 5;
  t.sta_wid = 10;
  t.l_st = 1;
  t.x1st[1] = 0, t.y1st[1] = 0, t.x2st[1] = 200, t.y2st[1] = 0;
  t.bld[++t.l_bld] = BuildingEntry{1, 1, 'l', 1, 50, 30, 80, 30};
  t.bld[++t.l_bld] = BuildingEntry{1, 1, 'w', 1, 100, -35, 130, -35};
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr));
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(attachAsWritten(1, 4, false, 6, n));
  EXPECT_EQ(trees(), (std::vector<int>{0, 0, n, 0}));
}

TEST_F(TreeFilesRead, FreeTreeLines) {
  PlanTables::FreeTreeLine line;
  std::int16_t* r = line.r;
  r[0] = 1, r[1] = 1, r[2] = 3, r[6] = 1, r[7] = 3, r[8] = 4, r[12] = 1, r[16] = 1, r[17] = r[18] = 3;
  line.x1 = 10, line.y1 = 10, line.x2 = 70, line.y2 = 50;
  t.ftTable[++t.l_ft] = line;
  line.r[0] = 0;  // no lawn: its trees alone
  line.y1 = line.y2 = -60;
  t.ftTable[++t.l_ft] = line;
  ASSERT_TRUE(PLwriteFT(t));
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(attachAsWritten(3, 0, true, 1, n));
  EXPECT_EQ(trees(), (std::vector<int>{0, n, 0, 0}));
}

// Lines that give no tree (no length, no spacing): the scene builder lays
// their lawns and plants nothing, and takes the save without a fault.
TEST_F(TreeFilesRead, FreeTreeLinesWithoutTrees) {
  PlanTables::FreeTreeLine line;
  std::int16_t* r = line.r;
  r[0] = 1, r[2] = 1, r[6] = 1, r[7] = r[8] = 3;
  line.x1 = line.x2 = 10, line.y1 = line.y2 = 10;
  t.ftTable[++t.l_ft] = line;
  line.x2 = 70;
  line.r[7] = line.r[8] = 0;
  t.ftTable[++t.l_ft] = line;
  ASSERT_TRUE(PLwriteFT(t));
  // A file the reader refuses would end the process.
  ASSERT_EXIT(
      {
        model_.KVOattachT00(3);
        model_.KVOattachG00(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  model_.KVOattachT00(3);
  model_.KVOattachG00(3);
  EXPECT_EQ(lawns().size(), 2u);
  EXPECT_EQ(trees(), (std::vector<int>{0, 0, 0, 0}));
}

// The strips of the roadside objects' junction links: a lawn and a tree
// row per link.
TEST_F(TreeFilesRead, RoadsideStrips) {
  t.l_bbi = -1;
  t.abbi[++t.l_bbi] = PlanTables::BbiEntry{'g', 2, 20, 1, 0, 0, 30, 40};
  t.abbi[++t.l_bbi] = PlanTables::BbiEntry{'g', 2, 20, 1, 100, 0, 100, -50};
  ASSERT_TRUE(PLwriteBBI(t));
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(attachAsWritten(2, 4, false, 2, n));
  const std::vector<int> planted = trees();
  EXPECT_EQ(planted[0] + planted[1] + planted[2] + planted[3], n);
}

}  // namespace treeattach
