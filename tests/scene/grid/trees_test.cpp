// Tree geodes and tree placement: pairs, codes, the generator's order.
#include <gtest/gtest.h>

#include <osg/Billboard>
#include <osg/MatrixTransform>

#include <kvo/rand15.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "grid/TreePlacement.h"
#include "grid/VornTrees.h"
#include "grid_env.h"

using namespace kvo1make;

namespace {

// Tree settings with the given kinds and variation rows switched on.
void treeSettings(std::initializer_list<int> kinds, bool width, bool height, bool tint) {
  // Everything starts switched off. Kinds count from 1 and the arrays from 0, so kind 3 sets p[2].
  bool p[4] = {}, q[4] = {}, r[4] = {}, s[4] = {};
  for (int k : kinds) p[k - 1] = true;
  for (int k = 0; k < 4; ++k) {
    // The variation switches are set for all four kinds, also for those not listed in kinds.
    q[k] = width;
    r[k] = height;
    s[k] = tint;
  }
  // The settings land in the shared parameter object and stay there, so a test has to call this
  // before it builds or places trees.
  moduleParm().KVO2treeArr(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, p, q, r, s);
}

TEST(VornTreesGroup, PairsCodesAndTextures) {
  treeSettings({1, 2, 3, 4}, false, false, false);
  osg::ref_ptr<VornTreesGroup> t = new VornTreesGroup;
  t->init(false);
  // Each geometry holds a pair of tree codes: code / 2 picks the pair, so the 8 pairs of the first
  // kind cover the codes 0 to 15.
  EXPECT_EQ(t->pairGeometries[0].size(), 8u);
  EXPECT_EQ(t->pairGeometries[1].size(), 2u);
  EXPECT_EQ(t->pairGeometries[2].size(), 10u);
  EXPECT_EQ(t->pairGeometries[3].size(), 4u);
  // Codes 4 and 5 both go to pair 2 (4 / 2 and 5 / 2), which then holds 2 * 4 = 8 vertices. The
  // odd code is told apart by the sign of its second texture coordinate.
  t->addTree(0, 4, 2.0f, 6.0f, osg::Vec4ub(5, 6, 7, 255), osg::Vec3f(1, 2, 3));
  t->addTree(0, 5, 2.0f, 6.0f, osg::Vec4ub(5, 6, 7, 255), osg::Vec3f(1, 2, 3));
  t->addTree(1, 4, 2.0f, 6.0f, osg::Vec4ub(), osg::Vec3f());  // kind 2 has no pair 2
  // Kind index 7 is beyond the four kinds; such a call is ignored, like the one above.
  t->addTree(7, 0, 2.0f, 6.0f, osg::Vec4ub(), osg::Vec3f());
  const osg::Vec3Array& v = *t->pairVerts[0][2];
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], osg::Vec3(1, 2, 3));
  EXPECT_EQ(v[2], osg::Vec3(1, 2, 9));
  const osg::Vec2Array& tc = *t->pairTexCoords[0][2];
  // The corners are not spread in the vertices, which keep the tree's x and y. The first texture
  // coordinate carries the offset instead, half the width of 2 to either side: -1 and 1.
  EXPECT_EQ(tc[0], osg::Vec2(-1, 2));
  EXPECT_EQ(tc[2], osg::Vec2(1, 3));
  EXPECT_EQ(tc[4], osg::Vec2(-1, -2));
  EXPECT_EQ(tc[6], osg::Vec2(1, -1));
  // The normal array carries the foot of the tree, not a direction.
  EXPECT_EQ((*t->pairNormals[0][2])[3], osg::Vec3(1, 2, 3));
  const auto* tex = dynamic_cast<const osg::Texture2D*>(
      t->pairGeometries[0][2]->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_TRUE(tex);
  // Shared with the same pair of another geode.
  osg::ref_ptr<VornTreesGroup> other = new VornTreesGroup;
  other->init(true);
  EXPECT_EQ(tex, other->pairGeometries[0][2]->getStateSet()->getTextureAttribute(
                     0, osg::StateAttribute::TEXTURE));
  t->finishInit();
  // The second call must add nothing. One pair out of 8 + 2 + 10 + 4 = 24 has trees, so there is
  // one drawable, and the geode without trees gets none.
  t->finishInit();
  EXPECT_EQ(t->getNumDrawables(), 1u);
  other->finishInit();
  EXPECT_EQ(other->getNumDrawables(), 0u);
  EXPECT_EQ(t->getStateSet()->getBinNumber(), 9);
  const auto* prog = dynamic_cast<const osg::Program*>(
      t->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_TRUE(prog);
  EXPECT_EQ(prog->getName(), "treeShader");
  // By day both sets use one program.
  EXPECT_EQ(prog, other->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
}

// Plants a row of trees of every kind into a fresh grid after seeding.
std::vector<osg::ref_ptr<osg::Vec3Array>> plantRow(std::vector<osg::Vec4ub>* colours = nullptr) {
  // Restarts the generator before the grid is built, so that each call of plantRow sees the same
  // sequence of numbers.
  kvo::srand15(0);
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  SceneEnv env;
  // x runs from -900 to -900 + 9 * 199 = 891 and y from -30 to 30, so every tree lies inside the
  // grid. The kinds take turns, 50 trees each.
  for (int i = 0; i < 200; ++i) {
    env.treeKind = static_cast<short>(1 + i % 4);
    // Null is the expected result here: the tree went into a grid cell, so there is no node to
    // return.
    EXPECT_EQ(placeTree(env, grid.get(), -900 + 9.0 * i, 10.0 * (i % 7) - 30, 3, 8, 1, nullptr),
              nullptr);
  }
  std::vector<osg::ref_ptr<osg::Vec3Array>> out;
  for (auto& cell : grid->treeCells) {
    auto* g = static_cast<VornTreesGroup*>(cell.get());
    for (int k = 0; k < 4; ++k)
      for (size_t j = 0; j < g->pairVerts[k].size(); ++j) {
        // A copy, as the texture coordinates are appended to it and the cell's own array must stay
        // as it is.
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(*g->pairVerts[k][j]);
        const osg::Vec2Array& tc = *g->pairTexCoords[k][j];
        for (const osg::Vec2& t : tc) v->push_back(osg::Vec3(t, 0));
        out.push_back(v);
        if (colours)
          for (const osg::Vec4ub& c : *g->pairColors[k][j]) colours->push_back(c);
      }
  }
  for (auto& cell : grid->simpleTreeCells)
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(static_cast<VornTreesGroup*>(cell.get())->pairVerts[k].empty() ||
                  static_cast<VornTreesGroup*>(cell.get())->pairVerts[k][0]->empty());
  return out;
}

TEST(TreePlacement, TwoBuildsPlantTheSameTrees) {
  treeSettings({1, 2, 3, 4}, true, true, true);
  const auto first = plantRow();
  const auto second = plantRow();
  ASSERT_EQ(first.size(), second.size());
  size_t trees = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i]->size(), second[i]->size()) << i;
    for (size_t j = 0; j < first[i]->size(); ++j) EXPECT_EQ((*first[i])[j], (*second[i])[j]);
    // A tree leaves 4 vertices and 4 appended texture coordinates, so 8 entries count as one tree.
    trees += first[i]->size() / 8;
  }
  EXPECT_EQ(trees, 200u);
}

TEST(TreePlacement, TintsPerKind) {
  const osg::Vec4ub tint2(150, 150, 150, 255), tint3(120, 120, 120, 255);
  treeSettings({3}, false, false, true);
  std::vector<osg::Vec4ub> colours;
  kvo::srand15(0);
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  SceneEnv env;
  env.treeKind = 3;
  for (int i = 0; i < 100; ++i) placeTree(env, grid.get(), 10, 10, 3, 8, 1, nullptr);
  // (10, 10) lies in column 1 and row 1 of the 2 x 2 cells, which is index 3.
  auto* g = static_cast<VornTreesGroup*>(grid->treeCells[3].get());
  size_t n = 0;
  for (auto& c : g->pairColors[2])
    for (const osg::Vec4ub& col : *c) {
      EXPECT_TRUE(col == tint2 || col == tint3);
      ++n;
    }
  // 100 trees with 4 colours each. The count also keeps the loop from passing on empty arrays.
  EXPECT_EQ(n, 400u);
}

TEST(TreePlacement, KindTwoSizesAndVariationBounds) {
  treeSettings({2}, true, true, false);
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  SceneEnv env;
  env.treeKind = 2;
  kvo::srand15(0);
  for (int i = 0; i < 200; ++i) placeTree(env, grid.get(), 10, 10, 3, 8, 1, nullptr);
  auto* g = static_cast<VornTreesGroup*>(grid->treeCells[3].get());
  const Kvo2ParmClass& p = moduleParm();
  for (size_t j = 0; j < g->pairVerts[1].size(); ++j) {
    const osg::Vec2Array& tc = *g->pairTexCoords[1][j];
    const osg::Vec3Array& v = *g->pairVerts[1][j];
    for (size_t i = 0; i < tc.size(); i += 4) {
      // The second corner sits at plus half the width, hence the doubling; the height is the rise
      // from the first vertex to the third.
      const float width = tc[i + 1].x() * 2;
      const float height = v[i + 2].z() - v[i].z();
      // Pair j mixes the codes 2 * j and 2 * j + 1, and the loop does not tell them apart, so the
      // upper bound uses the larger entry and the lower bound the smaller.
      const float base = 2 * std::max(p.treeH2[2 * j], p.treeH2[2 * j + 1]);
      EXPECT_LE(width, base * 1.2f + 1e-4f);
      // Width may vary by a fifth either way: an entry of 3 in both places allows 2 * 3 * 0.8 =
      // 4.8 up to 2 * 3 * 1.2 = 7.2. The 1e-4 is slack for float rounding.
      EXPECT_GE(width, 2 * std::min(p.treeH2[2 * j], p.treeH2[2 * j + 1]) * 0.8f - 1e-4f);
      // This kind stands at twice the height passed in, 2 * 8 = 16, and variation only adds to it,
      // up to 16 * 1.1 = 17.6.
      EXPECT_GE(height, 16.0f - 1e-4f);
      EXPECT_LE(height, 16.0f * 1.1f + 1e-4f);
    }
  }
}

TEST(TreePlacement, WithoutAGridABillboardNode) {
  treeSettings({1}, false, false, false);
  SceneEnv env;
  env.treeKind = 1;
  // With no grid to take the tree, the caller gets a node of its own: a transform with a billboard
  // as its child.
  osg::ref_ptr<osg::Node> n = placeTree(env, nullptr, 5, 6, 3, 8, 1, nullptr);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->getName(), "geodeGr06t");
  auto* t = dynamic_cast<osg::MatrixTransform*>(n.get());
  ASSERT_TRUE(t);
  auto* b = dynamic_cast<osg::Billboard*>(t->getChild(0));
  ASSERT_TRUE(b);
  ASSERT_EQ(b->getNumDrawables(), 1u);
  // The place is stored as the billboard's position for its drawable, not read from the transform.
  EXPECT_EQ(b->getPosition(0), osg::Vec3(5, 6, 0));
  ASSERT_TRUE(b->getStateSet());
  EXPECT_EQ(loadTreeTexture(1, 3), loadTreeTexture(1, 3));
  // Kinds end at 4, so kind 5 yields null instead of a texture.
  EXPECT_EQ(loadTreeTexture(5, 0), nullptr);
}

}  // namespace
