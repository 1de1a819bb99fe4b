// Lawns and trees attached by the plan editor: the records of the ".g"
// files with their fence flags, the third set's skipped records, the tree
// blocks of the ".t" files with their kinds and random draws, and what an
// empty or cut-short file does.
#include <osg/MatrixTransform>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <kvo/bytes.h>
#include <kvo/rand15.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>
#include <scene/SceneGrid.h>
#include <scene/TaggedFile.h>
#include "grid/Gazon.h"
#include "grid/TreePlacement.h"
#include "grid/VornTrees.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace attachtest {

class Attach : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    load(scenegen::straightRoad(1));
    // The tree settings as a build reads them before its grid is made: the
    // grid's cells keep trees per kind only when some kind is on.
    defaultTrees();
    freshGrid();
  }
  static void defaultTrees() {
    bool none[4] = {};
    moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, none, none, none);
  }
  void freshGrid() {
    grid_ = newGrid();
    rb_.gridHolder = grid_;
    rb_.sceneGrid = grid_.get();
  }
  void TearDown() override {
    // The tree settings back to the defaults for whatever runs next.
    defaultTrees();
    RoadTest::TearDown();
  }
  static osg::ref_ptr<SceneGrid> newGrid() {
    osg::ref_ptr<SceneGrid> g = new SceneGrid;
    g->init(-1000, -1000, 1000, 1000, 2, 2);
    return g;
  }
  // Lawn quads in the grid, as their four corners.
  std::vector<std::vector<osg::Vec3>> lawns() const {
    std::vector<std::vector<osg::Vec3>> out;
    for (auto& c : grid_->gazonCells) {
      const osg::Vec3Array& v = *c->gazonGaRect.verts;
      for (std::size_t k = 0; k + 3 < v.size(); k += 4) out.push_back({v[k], v[k + 1], v[k + 2], v[k + 3]});
    }
    return out;
  }
  // Fence panels in the grid, as their ground points.
  std::vector<std::pair<osg::Vec2, osg::Vec2>> fences() const {
    std::vector<std::pair<osg::Vec2, osg::Vec2>> out;
    for (auto& c : grid_->zaborCells) {
      const osg::Vec3Array& v = *c->zaborZbRect.verts;
      for (std::size_t k = 0; k + 3 < v.size(); k += 4)
        out.push_back({osg::Vec2(v[k].x(), v[k].y()), osg::Vec2(v[k + 1].x(), v[k + 1].y())});
    }
    return out;
  }
  // Trees in grid g per kind 1..4 (index kind - 1).
  static std::vector<int> trees(const SceneGrid& g) {
    std::vector<int> n(4, 0);
    for (auto& c : g.treeCells) {
      auto* t = static_cast<VornTreesGroup*>(c.get());
      for (int k = 0; k < 4; ++k)
        for (auto& v : t->pairVerts[k]) n[k] += static_cast<int>(v->size() / 4);
    }
    return n;
  }
  osg::ref_ptr<SceneGrid> grid_;
};

LawnZone lawnAt(float x0, std::int32_t end, std::int32_t fences, std::int32_t start, std::int16_t lawn = 2) {
  LawnZone r;
  r.lawn = lawn;
  r.closeEnd = end;
  r.fences = fences;
  r.closeStart = start;
  // Corners 1..4: a 20 x 5 m lawn whose edge 1 (4 to 1) lies on y = 0.
  const float xs[4] = {x0 + 20, x0 + 20, x0, x0}, ys[4] = {0, 5, 5, 0};
  for (int k = 0; k < 4; ++k) r.x[k] = xs[k], r.y[k] = ys[k];
  return r;
}

std::string lawnFile(const std::vector<LawnZone>& zones, bool tagged = true) {
  return encodeLawnZones({zones}, tagged);
}
std::string treeFile(const std::vector<TreeRow>& rows, bool tagged = true) { return encodeTreeRows({rows}, tagged); }

TreeRow block(std::initializer_list<int> kinds, int points, float height = 0) {
  TreeRow b;
  for (int k : kinds) {
    b.kindOn[k - 1] = 1;
    b.kindSize1[k - 1] = height;
  }
  for (int i = 0; i < points; ++i) b.trees.push_back({10.0f + 3.0f * static_cast<float>(i), -20.0f});
  return b;
}

bool samePanel(const std::pair<osg::Vec2, osg::Vec2>& f, float ax, float ay, float bx, float by) {
  return (f.first - osg::Vec2(ax, ay)).length() < 1e-3f && (f.second - osg::Vec2(bx, by)).length() < 1e-3f;
}

TEST_F(Attach, LawnFlagsGiveFencesOrABareLawn) {
  struct Case {
    std::int32_t end, fences, start;
    int panels;  // outer edge, start side, end side in that order
    bool outer, startSide, endSide;
  } cases[] = {
      {0, 0, 0, 0, false, false, false},  // a bare lawn
      {0, 1, 0, 1, true, false, false},   // along the outer edge only
      {0, 0, 1, 2, true, true, false},    // the outer edge and the start
      {1, 0, 0, 2, true, false, true},    // the outer edge and the end
      {1, 1, 1, 3, true, true, true},
      {2, 2, 2, 0, false, false, false},  // 2 counts as off
  };
  for (const Case& c : cases) {
    freshGrid();
    put("Scene000.g01", lawnFile({lawnAt(100, c.end, c.fences, c.start)}));
    tu_.ga_zab = 4;
    model_.KVOattachG00(1);
    EXPECT_EQ(tu_.ga_zab, 4);
    const auto l = lawns();
    ASSERT_EQ(l.size(), 1u);
    // Corner 4, 1, 2, 3.
    EXPECT_EQ(l[0][0].x(), 100);
    EXPECT_EQ(l[0][1].x(), 120);
    EXPECT_EQ(l[0][2].y(), 5);
    EXPECT_EQ(l[0][3].x(), 100);
    const auto f = fences();
    ASSERT_EQ(static_cast<int>(f.size()), c.panels) << c.end << c.fences << c.start;
    std::size_t k = 0;
    if (c.outer) { EXPECT_TRUE(samePanel(f[k++], 100, 5, 120, 5)); }
    if (c.startSide) { EXPECT_TRUE(samePanel(f[k++], 100, 0, 100, 5)); }
    if (c.endSide) { EXPECT_TRUE(samePanel(f[k++], 120, 0, 120, 5)); }
    // No trees from these files, whatever ga_zab was.
    EXPECT_EQ(trees(*grid_), std::vector<int>(4, 0));
  }
}

TEST_F(Attach, ThirdSetSkipsRecordsWithoutLawnAndHasNoTag) {
  const std::vector<LawnZone> recs = {lawnAt(0, 0, 0, 0, 0), lawnAt(100, 0, 0, 0, 2)};
  put("Scene000.g03", lawnFile(recs, false));
  model_.KVOattachG00(3);
  ASSERT_EQ(lawns().size(), 1u);
  EXPECT_EQ(lawns()[0][0].x(), 100);
  // The same record in the first set is laid.
  put("Scene000.g01", lawnFile(recs));
  model_.KVOattachG00(1);
  EXPECT_EQ(lawns().size(), 3u);
}

TEST_F(Attach, EmptyListsLayNothing) {
  // The editor's empty list: the tag alone.
  put("Scene000.g01", lawnFile({}));
  put("Scene000.t02", treeFile({}));
  model_.KVOattachG00(1);
  model_.KVOattachT00(2);
  EXPECT_TRUE(lawns().empty());
  EXPECT_EQ(env_.treeKind, 1);
  // Missing files change nothing.
  model_.KVOattachG00(3);
  model_.KVOattachT00(1);
  EXPECT_TRUE(lawns().empty());
  EXPECT_TRUE(boxes_.empty());
}

// A file cut short lays its whole records before the cut and says so; the
// build goes on.
TEST_F(Attach, CutFilesLayTheirWholeRecordsAndSaySo) {
  const std::string twoLawns = lawnFile({lawnAt(0, 0, 0, 0), lawnAt(50, 0, 0, 0)});
  TreeRow withTrees = block({1}, 3), cutRow = block({2}, 2);
  const std::string twoRows = treeFile({withTrees, cutRow});
  struct Case {
    const char* file;
    std::string bytes;
    int mod;
    std::size_t lawns;
    std::vector<int> trees;
    const char* message;
  };
  const Case cases[] = {
      {"Scene000.g02", twoLawns.substr(0, twoLawns.size() - 10), 2, 1, {}, "KVOattachG00): file read error"},
      {"Scene000.g01", twoLawns.substr(0, 4 + 20), 1, 0, {}, "KVOattachG00): file read error"},
      {"Scene000.g02", "\x01\x02", 2, 0, {}, "KVOattachG00): error read pref"},
      {"Scene000.g03", "", 3, 0, {}, "KVOattachG00): file read error"},
      {"Scene000.t01", twoRows.substr(0, twoRows.size() - 4), 1, 0, {3, 0, 0, 0}, "KVOattachT00): file read error"},
      {"Scene000.t03", std::string(60, '\0'), 3, 0, {0, 0, 0, 0}, "KVOattachT00): file read error"},
      {"Scene000.t02", "", 2, 0, {0, 0, 0, 0}, "KVOattachT00): error read pref"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    freshGrid();
    boxes_.clear();
    put(c.file, c.bytes);
    if (c.trees.empty())
      model_.KVOattachG00(c.mod);
    else
      model_.KVOattachT00(c.mod);
    EXPECT_EQ(lawns().size(), c.lawns);
    if (!c.trees.empty()) {
      EXPECT_EQ(trees(*grid_), c.trees);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(c.message), std::string::npos) << boxes_[0];
    std::remove(path(c.file).c_str());
  }
}

TEST_F(Attach, ForeignTagsAndUnknownSetsEndTheProcess) {
  struct Case {
    const char* file;
    std::string bytes;
    bool trees;
    int mod;
    const char* message;
  };
  std::string otherKind = lawnFile({lawnAt(0, 0, 0, 0)});
  kvo::ByteWriter(&otherKind[0], 4).i32(kSignFileTag);
  const Case cases[] = {
      {"Scene000.g01", std::string("\x01\x02\x03\x04", 4), false, 1, "KVOattachG00\\): wrong pref value"},
      {"Scene000.g02", otherKind, false, 2, "KVOattachG00\\): wrong pref value"},
      {"Scene000.g01", "", false, 4, "KVOattachG00\\): mod value not supported"},
      {"Scene000.t02", std::string("\x01\x02\x03\x04", 4), true, 2, "KVOattachT00\\): wrong pref value"},
      {"Scene000.t01", "", true, 0, "KVOattachT00\\): mod value not supported"},
  };
  for (const Case& c : cases) {
    put(c.file, c.bytes);
    if (c.trees)
      EXPECT_EXIT(model_.KVOattachT00(c.mod), ::testing::ExitedWithCode(2), c.message) << c.file;
    else
      EXPECT_EXIT(model_.KVOattachG00(c.mod), ::testing::ExitedWithCode(2), c.message) << c.file;
    std::remove(path(c.file).c_str());
  }
}

TEST_F(Attach, WithoutTheGridNothingIsRead) {
  rb_.sceneGrid = nullptr;
  put("Scene000.g01", "broken");
  put("Scene000.t01", "broken");
  env_.treeKind = 3;
  model_.KVOattachG00(1);
  model_.KVOattachT00(1);
  EXPECT_EQ(env_.treeKind, 3);
  EXPECT_TRUE(lawns().empty());
}

// The generator after the trees of b planted by hand as the reader should:
// one draw for the kind per point when two or more kinds are on, then the
// tree placer's own.
int drawsByHand(Kvo1MakeClass& model, const TreeRow& b) {
  std::vector<std::int16_t> list;
  for (int k = 0; k < 4; ++k)
    if (b.kindOn[k]) list.push_back(static_cast<std::int16_t>(k + 1));
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(-1000, -1000, 1000, 1000, 2, 2);
  SceneEnv env;
  env.treeKind = list.back();
  const RoadBuildState& rb = model.roadBuild();
  kvo::srand15(0);
  for (const TreePoint& p : b.trees) {
    if (list.size() >= 2) env.treeKind = list[kvo::rand15() % list.size()];
    placeTree(env, g.get(), p.x, p.y, rb.treeWidth, rb.treeHeight, 1, nullptr);
  }
  return kvo::rand15();
}

TEST_F(Attach, TreeKindsAreDrawnInTheFixedOrder) {
  struct Case {
    std::initializer_list<int> kinds;
    std::vector<int> want;  // kinds that must have trees
  } cases[] = {{{2, 4}, {2, 4}}, {{3}, {3}}};
  for (const Case& c : cases) {
    freshGrid();
    const TreeRow b = block(c.kinds, 40, 9.0f);
    put("Scene000.t01", treeFile({b}));
    kvo::srand15(0);
    model_.KVOattachT00(1);
    const int next = kvo::rand15();
    const std::vector<int> n = trees(*grid_);
    int total = 0;
    for (int k = 1; k <= 4; ++k) {
      const bool on = std::find(c.want.begin(), c.want.end(), k) != c.want.end();
      if (on)
        EXPECT_GT(n[k - 1], 0) << k;
      else
        EXPECT_EQ(n[k - 1], 0) << k;
      total += n[k - 1];
    }
    EXPECT_EQ(total, 40);
    if (c.want.size() == 1) { EXPECT_EQ(env_.treeKind, c.want[0]); }
    EXPECT_FLOAT_EQ(moduleParm().treeBaseHeight, 9.0f);
    EXPECT_DOUBLE_EQ(rb_.treeHeight, 9.0);
    EXPECT_DOUBLE_EQ(rb_.treeWidth, 9.0 * moduleParm().treeK);
    EXPECT_EQ(next, drawsByHand(model_, b));
  }
}

TEST_F(Attach, BlockOfNoTreesSetsTheSettingsAndTheNextFollows) {
  const float defaultHeight = moduleParm().treeBaseHeight;
  // A first block of no points and no height, then one of three points.
  put("Scene000.t01", treeFile({block({1}, 0, 0.0f), block({2}, 3, 0.0f)}));
  model_.KVOattachT00(1);
  EXPECT_EQ(trees(*grid_), (std::vector<int>{0, 3, 0, 0}));
  EXPECT_EQ(env_.treeKind, 2);
  // A height of 0 keeps the default.
  EXPECT_FLOAT_EQ(moduleParm().treeBaseHeight, defaultHeight);
  EXPECT_TRUE(moduleParm().treeKindOn[1]);
  EXPECT_FALSE(moduleParm().treeKindOn[0]);
}

}  // namespace attachtest
