// Buildings in the grid: model slots, placement and atlas coordinates.
#include <gtest/gtest.h>

#include <scene/SceneGrid.h>
#include "grid/Building.h"
#include "grid_env.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const osg::Vec4ub kWall(200, 100, 50, 255);

// A 20 x 10 x 15 box of four walls (right-hand outward), model n.
void boxModel(SceneGrid& g, int n) {
  // Each call gives a wall's start and end on the ground, then its foot and top heights. The four
  // walls run round the box, each starting where the last ended, and add four vertices each, 16 in
  // all. Walls 0 and 2 are the 10 long ends, walls 1 and 3 the 20 long sides.
  g.createBldSide(n, 0, 0, 0, 0, 10, 0, 15, kWall);
  g.createBldSide(n, 0, 0, 10, 20, 10, 0, 15, kWall);
  g.createBldSide(n, 0, 20, 10, 20, 0, 0, 15, kWall);
  g.createBldSide(n, 0, 20, 0, 0, 0, 0, 15, kWall);
}

// The tests rely on where this grid puts things: a building whose first corner has positive x and
// y lands in cell 3, one with both negative in cell 0.
osg::ref_ptr<SceneGrid> makeGrid() {
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(-1000, -1000, 1000, 1000, 2, 2);
  g->initBuildings();
  return g;
}

TEST(SceneGridBuildings, AtlasCoordinatesOfTheWallsAndRoofs) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  boxModel(*g, 53);  // kind 54: facades (3692, 372, row 3) and (0, 372, row 4)
  // Two slopes meet at the ridge (y 5, height 17), and two triangles close the ends at x 0 and x
  // 20. Both slopes and both triangles are needed, as a model with only one of either is refused.
  g->createBldRectTex(53, 0, 0, 15, 20, 0, 15, 20, 5, 17, 0, 5, 17, osg::Vec4ub(1, 1, 1, 255));
  g->createBldRectTex(53, 0, 5, 17, 20, 5, 17, 20, 10, 15, 0, 10, 15, osg::Vec4ub(1, 1, 1, 255));
  g->createBldTriangleTex(53, 0, 0, 15, 0, 10, 15, 0, 5, 17, osg::Vec4ub(2, 2, 2, 255));
  g->createBldTriangleTex(53, 20, 0, 15, 20, 10, 15, 20, 5, 17, osg::Vec4ub(2, 2, 2, 255));
  // Placing comes last because it copies what the model slot holds at that moment into the cell.
  g->createBld(53, osg::Matrixd::translate(100, 200, 0));
  Building& b = *g->buildingCells[3];
  const float W = gridtest::kAtlasW, H = gridtest::kAtlasH;
  ASSERT_EQ(b.sideTexCoords[0]->size(), 16u);
  // Pixels in the atlas: left edge and width, top edge and height. Rows are 372 high, so row 3
  // starts at 1116 and row 4 at 1488.
  struct Rect {
    float x, w, y, h;
  } v1{3692, 372, 3 * 372, 372}, v2{0, 372, 4 * 372, 372};
  for (int wall = 0; wall < 4; ++wall) {
    const Rect& r = wall % 2 == 0 ? v1 : v2;
    // One pixel is trimmed from each edge. The first facade spans 3693 to 4063 across and 1117 to
    // 1487 down, each divided by the atlas size.
    const float s0 = (r.x + 1) / W, ds = (r.w - 2) / W, t0 = (r.y + 1) / H, dt = (r.h - 2) / H;
    const osg::Vec2Array& tc = *b.sideTexCoords[0];
    // The wall's foot takes the larger t, so the order within each four is foot start, foot end,
    // then back along the smaller t.
    EXPECT_FLOAT_EQ(tc[4 * wall + 0].x(), s0);
    EXPECT_FLOAT_EQ(tc[4 * wall + 0].y(), t0 + dt);
    EXPECT_FLOAT_EQ(tc[4 * wall + 1].x(), s0 + ds);
    EXPECT_FLOAT_EQ(tc[4 * wall + 1].y(), t0 + dt);
    EXPECT_FLOAT_EQ(tc[4 * wall + 2].x(), s0 + ds);
    EXPECT_FLOAT_EQ(tc[4 * wall + 2].y(), t0);
    EXPECT_FLOAT_EQ(tc[4 * wall + 3].x(), s0);
    EXPECT_FLOAT_EQ(tc[4 * wall + 3].y(), t0);
  }
  // Roof rectangle of kind 54 view 2: (747, 372, 4 * 372), two pixels trimmed.
  {
    // With two pixels off each edge the roof picture spans 749 to 1117 across and 1490 to 1858
    // down.
    const float s0 = (747 + 2) / W, ds = (372 - 4) / W, t0 = (4 * 372 + 2) / H, dt = (372 - 4) / H;
    const osg::Vec2Array& tc = *b.roofTexCoords[0];
    ASSERT_EQ(tc.size(), 8u);
    // Entries 4 to 7 belong to the second slope; two opposite corners are enough to fix its
    // rectangle.
    EXPECT_FLOAT_EQ(tc[4].x(), s0);
    EXPECT_FLOAT_EQ(tc[4].y(), t0 + dt);
    EXPECT_FLOAT_EQ(tc[6].x(), s0 + ds);
    EXPECT_FLOAT_EQ(tc[6].y(), t0);
  }
  // Gables of kind 54 view 1: (374, 372, 4 * 372); apex in the middle.
  {
    const float s0 = (374 + 2) / W, ds = (372 - 4) / W, t0 = (4 * 372 + 2) / H;
    const osg::Vec2Array& tc = *b.triTexCoords[0];
    ASSERT_EQ(tc.size(), 6u);
    // Entry 5 is the third corner of the second gable, its apex. It sits halfway across the
    // trimmed picture, at pixel 376 + 184 = 560.
    EXPECT_FLOAT_EQ(tc[5].x(), s0 + ds / 2);
    EXPECT_FLOAT_EQ(tc[5].y(), t0);
  }
  // Vertices transformed, colours from the first colour of each list.
  EXPECT_EQ((*b.sideVerts[0])[0], osg::Vec3(100, 200, 0));
  EXPECT_EQ((*b.sideColors[0])[15], kWall);
  EXPECT_EQ((*b.triTexColors[0])[5], osg::Vec4ub(2, 2, 2, 255));
  EXPECT_EQ(b.sideNormals[0], nullptr);  // by day
  EXPECT_EQ(b.wldGeometry, nullptr);
}

TEST(SceneGridBuildings, TwoPlacementsTwoCopiesModelUnchanged) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  boxModel(*g, 0);
  g->createBld(0, osg::Matrixd::translate(10, 10, 0));
  // OSG applies the left matrix first, so the box is turned about its own origin and then moved.
  // (0, 10, 0) turns to (-10, 0, 0) and ends at (40, 50, 0).
  g->createBld(0, osg::Matrixd::rotate(osg::PI_2, 0, 0, 1) * osg::Matrixd::translate(50, 50, 0));
  EXPECT_EQ(g->buildingCells[3]->sideVerts[0]->size(), 32u);
  EXPECT_EQ(g->modelSideVerts[0]->size(), 16u);
  EXPECT_EQ((*g->modelSideVerts[0])[1], osg::Vec3(0, 10, 0));
  // Entry 17 is vertex 1 of the second copy, after the 16 vertices of the first.
  const osg::Vec3 p = (*g->buildingCells[3]->sideVerts[0])[17];  // (0, 10, 0) turned, moved
  EXPECT_NEAR(p.x(), 40, 1e-4);
  EXPECT_NEAR(p.y(), 50, 1e-4);
  // The first wall corner picks the cell, the rest may lie elsewhere.
  g->createBld(0, osg::Matrixd::translate(-5, -5, 0));
  // The box reaches from (-5, -5) to (15, 5), across the cell borders, yet all 16 vertices go to
  // the cell of its first corner.
  EXPECT_EQ(g->buildingCells[0]->sideVerts[0]->size(), 16u);
}

TEST(SceneGridBuildings, WallsOnlyKeepsOnlyTheWallGeometry) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  boxModel(*g, 0);
  g->createBld(0, osg::Matrixd::translate(10, 10, 0));
  g->finishInitBuildings();
  // Finishing drops the cells without buildings, so the one cell left now has index 0, though a
  // building at (10, 10) was put in cell 3. Indices taken before this call no longer hold.
  ASSERT_EQ(g->buildingCells.size(), 1u);
  Building& b = *g->buildingCells[0];
  ASSERT_EQ(b.getNumDrawables(), 1u);
  EXPECT_EQ(b.getDrawable(0), b.sideGeometry[0].get());
  EXPECT_EQ(b.sideGeometry[0]->getNumPrimitiveSets(), 1u);
}

// All cases share one grid, so each uses a model slot of its own; otherwise the walls of one case
// would count towards the next.
TEST(SceneGridBuildings, BadModelsAreRefusedWithAMessage) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  struct Case {
    int n;
    std::function<void(SceneGrid&)> model;
    const char* message;
  } cases[] = {
      {256, [](SceneGrid& s) { boxModel(s, 256); },
       "Too large bldnum. Increase param MAX_GEODE_BLD in grid\n"},
      {-1, [](SceneGrid& s) { boxModel(s, -1); },
       "building model -1 refused: negative model index\n"},
      {1, [](SceneGrid& s) { s.createBldSide(1, 0, 0, 0, 1, 0, 0, 1, kWall); },
       "building 1 refused: fewer than four walls\n"},
      {2, [](SceneGrid& s) {
         // The four walls are complete here, so the single roof rectangle is the only reason left
         // for the refusal.
         boxModel(s, 2);
         s.createBldRectTex(2, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, kWall);
       },
       "building 2 refused: textured roof incomplete\n"},
      {3, [](SceneGrid& s) {
         boxModel(s, 3);
         s.createBldTriangleTex(3, 0, 0, 1, 1, 0, 1, 1, 1, 1, kWall);
       },
       "building 3 refused: textured gables incomplete\n"},
      {5, [](SceneGrid& s) {}, "building 5 refused: fewer than four walls\n"},
  };
  for (const Case& c : cases) {
    // This first capture swallows what building the model prints, so that the second holds only
    // the output of the placement.
    CaptureStdout();
    c.model(*g);
    GetCapturedStdout();
    CaptureStdout();
    g->createBld(c.n, osg::Matrixd::translate(10, 10, 0));
    const std::string out = GetCapturedStdout();
    // The model operations of an index out of range already complain once
    // per call; placing it complains again.
    EXPECT_NE(out.find(c.message), std::string::npos) << c.n << ": " << out;
  }
  // No refused placement may leave vertices behind in any cell.
  for (const auto& b : g->buildingCells) EXPECT_TRUE(b->sideVerts[0]->empty());
  // Model 99 is the last slot.
  CaptureStdout();
  boxModel(*g, 99);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(g->modelSideVerts[99]->size(), 16u);
}

// The atlas list and the folder are shared by all tests in the process, so both are changed here
// and put back at the end. The checks are EXPECT, not ASSERT, so a failed one still reaches the
// lines that restore them.
TEST(SceneGridBuildings, NoAtlasImageRefusesThePlacement) {
  auto& atlases = Building::buildingTextures();
  // The copied list holds its own references, which keep the textures alive while the shared list
  // is empty.
  std::vector<osg::ref_ptr<osg::Texture2D>> saved = atlases;
  atlases.clear();
  const std::string folder = gridenv::buildingFolder();
  gridenv::buildingFolder() = "nowhere\\";
  CaptureStdout();
  osg::ref_ptr<SceneGrid> g = makeGrid();  // neither the atlas nor outland1.bmp exists
  boxModel(*g, 0);
  g->createBld(0, osg::Matrixd::translate(10, 10, 0));
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("nowhere\\1\\_1btm00.dnz\n"), std::string::npos) << out;
  EXPECT_NE(out.find("building 0 refused: no atlas image\n"), std::string::npos) << out;
  EXPECT_TRUE(g->buildingCells[3]->sideVerts[0]->empty());
  atlases = saved;
  gridenv::buildingFolder() = folder;
}

}  // namespace
