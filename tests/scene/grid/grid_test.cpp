// The scene grid: cells, relays, finishing, culling, buildings.
#include <gtest/gtest.h>

#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>
#include <osgViewer/View>

#include <cmath>
#include <limits>
#include <set>

#include <kvo/world.h>
#include <scene/SceneGrid.h>
#include "grid/Building.h"
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/StreetLamp.h"
#include "grid/Trotuar.h"
#include "grid/VornTrees.h"
#include "grid_env.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A 2 x 2 grid of 1000 m cells with its origin at (-1000, -1000).
osg::ref_ptr<SceneGrid> makeGrid(unsigned nx = 2, unsigned ny = 2) {
  // Only init() has run here. Tests that place lamps, posters, kiosks or buildings must call the
  // matching init of that kind themselves.
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(-1000.0f, -1000.0f, 1000.0f, 1000.0f, nx, ny);
  return g;
}

// Each primitive set is one draw call, so this sums them over the attached drawables. Geometries
// that finishing left out are not counted.
size_t drawCalls(const osg::Geode& g) {
  size_t n = 0;
  for (unsigned i = 0; i < g.getNumDrawables(); ++i)
    if (const osg::Geometry* geom = g.getDrawable(i)->asGeometry()) n += geom->getNumPrimitiveSets();
  return n;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Cells are numbered along x first, then y: in this grid (0, -1000) is cell 1 and (-1000, 0) is
// cell 2. A cell owns its lower edges but not its upper ones, so 0 already belongs to the next
// cell and 1000 lies outside. No cell is reported as ~0u, also for NaN and infinity, which must be
// caught before any conversion to an integer.
TEST(SceneGridCells, CellNumbersAtBoundaries) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  struct Case {
    double x, y;
    std::uint32_t cell;
  } cases[] = {
      {-1000, -1000, 0},      {-0.001, -0.001, 0},  {0, -1000, 1},   {0, 0, 3},
      {-1000, 0, 2},          {999.999, 999.999, 3}, {1000, 0, ~0u}, {0, 1000, ~0u},
      {-1000.001, 0, ~0u},    {0, -1000.001, ~0u},  {nan, 0, ~0u},   {0, inf, ~0u},
      {-inf, -inf, ~0u},      {4294968296.0, 0, ~0u},  // would wrap to cell 1 as a 32-bit number
  };
  for (const Case& c : cases)
    EXPECT_EQ(g->getCellNum(c.x, c.y), c.cell) << c.x << " " << c.y;
}

// init() makes the geodes but attaches none; finishing does that for those that hold something.
// The lists of lamps, posters and buildings are not among these, since each is filled by its own
// init.
TEST(SceneGridCells, InitMakesOneGeodePerKindAndCellNoneAChild) {
  osg::ref_ptr<SceneGrid> g = makeGrid(3, 2);
  EXPECT_EQ(g->treeCells.size(), 6u);
  EXPECT_EQ(g->simpleTreeCells.size(), 6u);
  EXPECT_EQ(g->trotuarCells.size(), 6u);
  EXPECT_EQ(g->gazonCells.size(), 6u);
  EXPECT_EQ(g->zaborCells.size(), 6u);
  EXPECT_EQ(g->roadLineCells.size(), 6u);
  EXPECT_EQ(g->dopObjectsCells.size(), 6u);
  EXPECT_EQ(g->getNumChildren(), 0u);
  // With culling active the scene graph could drop the whole group by its bound before the grid
  // compares each cell with its range.
  EXPECT_FALSE(g->getCullingActive());
  ASSERT_TRUE(g->getRightVecUniform());
  // Until a view has been culled the vector points along +x. Its w is 0 because it is a direction,
  // not a point.
  osg::Vec4 v;
  g->getRightVecUniform()->get(v);
  EXPECT_EQ(v, osg::Vec4(1, 0, 0, 0));
  EXPECT_TRUE(g->getStateSet()->getUniform("rightVec"));
  // Trees are on by default (kind 3): the grouped geodes.
  EXPECT_TRUE(dynamic_cast<VornTreesGroup*>(g->treeCells[0].get()));
}

// Every relay, at a point of cell 3 and outside: the geode it reaches and
// the message it gives.
TEST(SceneGridRelays, EachRelayLandsInItsCellOrReportsItsMessage) {
  // One row of the table: the message expected for a point outside the grid, the call with the
  // point under test, and the number of vertices that a given cell holds for that kind.
  struct Relay {
    const char* message;
    std::function<void(SceneGrid&, double, double)> call;
    std::function<size_t(SceneGrid&, unsigned)> count;
  };
  const osg::Vec4ub c(1, 2, 3, 255);
  // The first corner is the point under test and the others follow at 1 m steps along x. At x =
  // -1000.5 the other three lie inside the grid, yet the piece must be refused, so the first
  // corner alone decides the cell.
  auto quad = [](double x, double y) {
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (int i = 0; i < 4; ++i) v->push_back(osg::Vec3(x + i, y, 0));
    return v;
  };
  // Each counter adds up all the arrays of its geode, so a piece is found whichever of them it was
  // appended to.
  auto tro = [](SceneGrid& g, unsigned cell) { return g.trotuarCells[cell]->trotuar.verts->size() + g.trotuarCells[cell]->trotuarSec2.verts->size() + g.trotuarCells[cell]->trotuarSec3.verts->size() + g.trotuarCells[cell]->trotuarPol2.verts->size() + g.trotuarCells[cell]->trotuarPol3.verts->size() + g.trotuarCells[cell]->trotuarBordSides.verts->size() + g.trotuarCells[cell]->trotuarBordTop.verts->size(); };
  auto gaz = [](SceneGrid& g, unsigned cell) { auto& z = *g.gazonCells[cell]; return z.gazonGaRect.verts->size() + z.gazonGaSec2.verts->size() + z.gazonGaSec3.verts->size() + z.gazonGaPol2.verts->size() + z.gazonGaPol3.verts->size(); };
  auto rl = [](SceneGrid& g, unsigned cell) {
    auto& r = *g.roadLineCells[cell];
    size_t n = r.geomOneSolid.verts->size() + r.geomTour.verts->size() + r.geomZebra.verts->size() +
               r.geomRAC3.verts->size() + r.geomRAC4.verts->size();
    for (auto& d : r.geomDash) n += d.verts->size();
    for (auto& t : r.texturedVerts) n += t.second->size();
    return n;
  };
  auto afs = [](SceneGrid& g, unsigned cell) { auto& a = *g.afishaCells[cell]; return a.plainQuads.verts->size() + a.posterQuads.verts->size() + a.kioskQuads.verts->size(); };
  auto lamp = [](SceneGrid& g, unsigned cell) { auto& l = *g.streetLampCells[cell]; return l.standQuads.verts->size() + l.lightQuads.verts->size() + l.standPolys.verts->size() + l.lightPolys.verts->size(); };
  // The remaining points of a piece are set to values that would pick another result if they were
  // used. The Sec2 pavement has its other corners at 1e6, far outside, and must still land in cell
  // 3. In the Pol2 rows the deciding point is the first of a, in the Pol3 rows the first of b,
  // while a stays at the origin.
  const std::vector<Relay> relays = {
      {"trotuar matches no cell", [](SceneGrid& g, double x, double y) { g.kvoPrepTrotSec2(x, y, 1e6, 1e6, 1e6, 1e6); }, tro},
      {"trotuar matches no cell", [](SceneGrid& g, double x, double y) { double p[10] = {}; g.kvoPrepTrotSec3(x, y, p); }, tro},
      {"trotuar matches no cell", [](SceneGrid& g, double x, double y) { double a[4] = {x, y, 0, 0}, b[4] = {}; g.kvoPrepTrotPol2(a, b); }, tro},
      {"trotuar matches no cell", [](SceneGrid& g, double x, double y) { double a[10] = {}, b[10] = {x, y}; g.kvoPrepTrotPol3(a, b); }, tro},
      {"trotuar matches no cell", [c](SceneGrid& g, double x, double y) { g.KVOprepBordSides(c, x, y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1); }, tro},
      {"trotuar matches no cell", [c](SceneGrid& g, double x, double y) { g.KVOprepBordTop(c, x, y, 0, 0, 0, 0, 0, 0, 1); }, tro},
      {"gazon matches no cell", [](SceneGrid& g, double x, double y) { double a[4] = {x, y, 0, 0}, b[4] = {}; g.kvoCreateGaRect(a, b); }, gaz},
      {"gazon matches no cell", [](SceneGrid& g, double x, double y) { g.kvoCreateGaSec2(x, y, 0, 0, 0, 0); }, gaz},
      {"gazon matches no cell", [](SceneGrid& g, double x, double y) { double p[10] = {}; g.kvoCreateGaSec3(x, y, p); }, gaz},
      {"gazon matches no cell", [](SceneGrid& g, double x, double y) { double a[4] = {x, y, 0, 0}, b[4] = {}; g.kvoCreateGaPol2(a, b); }, gaz},
      {"gazon matches no cell", [](SceneGrid& g, double x, double y) { double a[10] = {}, b[10] = {x, y}; g.kvoCreateGaPol3(a, b); }, gaz},
      {"zabor matches no cell", [](SceneGrid& g, double x, double y) { g.kvoCreateZbRect(x, y, x + 1, y, 2); }, [](SceneGrid& g, unsigned cell) { return g.zaborCells[cell]->zaborZbRect.verts->size(); }},
      {"road line matches no cell", [](SceneGrid& g, double x, double y) { g.KVOoneSolidLine(1, 0.15, x, y, x + 1, y); }, rl},
      {"road line matches no cell", [](SceneGrid& g, double x, double y) { g.KVOdashLine(1, x, y, x + 1, y); }, rl},
      {"road line matches no cell", [](SceneGrid& g, double x, double y) { g.kvoTourLine(x, y, x + 1, y); }, rl},
      {"road line matches no cell", [](SceneGrid& g, double x, double y) { g.kvoPrepareFlatRect(1, 2, 3, x, y, 0, 0, 0, 0, 0, 0, 0.1); }, rl},
      {"road line matches no cell", [](SceneGrid& g, double x, double y) { g.kvoPrepareFlatRectTextured("_kvo_texu/dash01.tga", 1, 2, x, y, x + 1, y, x, y + 1, x + 1, y + 1, 0.1); }, rl},
      {"road line matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.prepRACtriangle(quad(x, y).get(), c); }, rl},
      {"road line matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.prepRACrect(quad(x, y).get(), c); }, rl},
      {"kio matches no cell", [](SceneGrid& g, double x, double y) { g.kvoCreateRect(1, 2, 3, x, y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, [](SceneGrid& g, unsigned cell) { return g.dopObjectsCells[cell]->vertexArrays[0]->size(); }},
      {"kio matches no cell", [c](SceneGrid& g, double x, double y) { g.createKioSide(1, 2, x, y, x + 1, y, 0, 3, c); }, afs},
      {"kio matches no cell", [c](SceneGrid& g, double x, double y) { g.createKioRoof(3, x, y, 0, 0, 0, 0, 0, 0, c); }, afs},
      {"afisha matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.createAfsAll(quad(x, y).get(), c); }, afs},
      {"afisha matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.createAfsImg(5, quad(x, y).get(), c); }, afs},
      {"lamp matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.prepGeoFonar(1, quad(x, y).get(), c); }, lamp},
      {"lamp matches no cell", [c, quad](SceneGrid& g, double x, double y) { g.prepGeoFonarPoly(0, quad(x, y).get(), c); }, lamp},
  };
  for (size_t i = 0; i < relays.size(); ++i) {
    const Relay& r = relays[i];
    osg::ref_ptr<SceneGrid> g = makeGrid();
    // Lamps, posters and kiosks need their geodes before a relay can reach them. Without these two
    // calls their rows would report that the geodes are not made yet.
    g->initAfsKio();
    g->initStreetLamps();
    // Only one capture of stdout can be open at a time, so each one is read back before the next
    // begins.
    CaptureStdout();
    r.call(*g, 0.0, 0.0);  // on the corner of cells 0..3: cell 3
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "") << i;
    EXPECT_GT(r.count(*g, 3), 0u) << i;
    // A wrong cell number would show up here as vertices in cells 0 to 2, even if cell 3 had
    // received some too.
    for (unsigned cell = 0; cell < 3; ++cell) EXPECT_EQ(r.count(*g, cell), 0u) << i << " " << cell;
    const size_t before = r.count(*g, 3);
    // y stays valid, so x alone causes the refusal: the excluded upper edge, a point just below
    // the origin, and NaN. Each call must print its message exactly once.
    for (double x : {1000.0, -1000.5, nan}) {
      CaptureStdout();
      r.call(*g, x, 0.0);
      out = GetCapturedStdout();
      EXPECT_EQ(out, std::string(r.message) + "\n") << i << " at " << x;
    }
    EXPECT_EQ(r.count(*g, 3), before) << i;
  }
}

// Unlike the relays that go by the first point, this one uses the middle of the rectangle: corners
// from -10 to 30 give (10, 10), which is in cell 3.
TEST(SceneGridRelays, PavementRectangleGoesToTheCellOfItsCentre) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  // First corner in cell 0, centre in cell 3.
  g->kvoPrepareTrotRect(-10, -10, 30, -10, 30, 30, -10, 30);
  EXPECT_EQ(g->trotuarCells[3]->trotuar.verts->size(), 4u);
  EXPECT_EQ(g->trotuarCells[0]->trotuar.verts->size(), 0u);
}

TEST(SceneGridRelays, EmptyGridReportsEveryPiece) {
  // With no cells every point is outside, even the origin, and the relays must report it without
  // indexing the empty lists.
  osg::ref_ptr<SceneGrid> g = makeGrid(0, 0);
  CaptureStdout();
  g->kvoPrepTrotSec2(0, 0, 0, 0, 0, 0);
  g->KVOdashLine(1, 0, 0, 1, 1);
  g->addTree(2, 0, 1, 1, osg::Vec4ub(), osg::Vec3f(0, 0, 0), false);
  EXPECT_EQ(GetCapturedStdout(),
            "trotuar matches no cell\nroad line matches no cell\n"
            "tree 2 0 with pos 0.000000 0.000000 matches no cell\n");
}

TEST(SceneGridRelays, TreesGoToTheirSetAndCell) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  // The last argument picks the set of geodes: false the normal one, true the simple one. The
  // point (10, -10) lies in cell 1 for both.
  g->addTree(2, 5, 2, 6, osg::Vec4ub(9, 9, 9, 255), osg::Vec3f(10, -10, 0), false);
  g->addTree(2, 5, 2, 6, osg::Vec4ub(9, 9, 9, 255), osg::Vec3f(10, -10, 0), true);
  auto* normal = static_cast<VornTreesGroup*>(g->treeCells[1].get());
  auto* simple = static_cast<VornTreesGroup*>(g->simpleTreeCells[1].get());
  // Two neighbouring variants share an image, so variant 5 is stored under pair 5 / 2 = 2 of kind
  // 2. One tree takes four vertices.
  EXPECT_EQ(normal->pairVerts[2][2]->size(), 4u);
  EXPECT_EQ(simple->pairVerts[2][2]->size(), 4u);
  CaptureStdout();
  g->addTree(3, 1, 1, 1, osg::Vec4ub(), osg::Vec3f(NAN, 0, 0), false);
  EXPECT_NE(GetCapturedStdout().find("matches no cell"), std::string::npos);
}

TEST(SceneGridFinish, OneDrawCallPerNonEmptyKindAndCellRepeatable) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  g->kvoPrepareTrotRect(10, 10, 20, 10, 20, 20, 10, 20);     // cell 3
  g->kvoPrepTrotSec2(10, 10, 20, 10, 20, 20);                // cell 3
  g->kvoPrepareTrotRect(110, 10, 120, 10, 120, 20, 110, 20);  // cell 3, same kind
  g->KVOdashLine(1, -500, -500, -490, -500);                  // cell 0
  g->KVOdashLine(2, -500, -500, -490, -500);                  // cell 0
  g->KVOoneSolidLine(2, 0.15, -500, -500, -490, -500);        // cell 0
  g->kvoCreateZbRect(-500, 500, -490, 500, 3);                // cell 2
  g->addTree(2, 0, 1, 5, osg::Vec4ub(), osg::Vec3f(500, -500, 0), false);  // cell 1
  // Finishing rebuilds the drawn lists and the child list from nothing, so further rounds must
  // give the same numbers. Four children remain: pavement, road lines, fence and trees, one cell
  // of each.
  for (int round = 0; round < 3; ++round) {
    g->finishInit();
    ASSERT_EQ(g->trotuarDrawn.size(), 1u);
    EXPECT_EQ(g->trotuarDrawn[0].get(), g->trotuarCells[3].get());
    // Three pavement pieces need only two draw calls, because the two rectangles share one array
    // and the Sec2 piece has its own.
    EXPECT_EQ(drawCalls(*g->trotuarCells[3]), 2u);
    ASSERT_EQ(g->roadLineDrawn.size(), 1u);
    // Two dash modes and the solid lines are kept in separate geometries, hence three calls.
    EXPECT_EQ(drawCalls(*g->roadLineCells[0]), 3u);
    EXPECT_EQ(g->zaborDrawn.size(), 1u);
    EXPECT_EQ(g->treesDrawn.size(), 1u);
    EXPECT_EQ(drawCalls(*g->treeCells[1]), 1u);
    EXPECT_TRUE(g->gazonDrawn.empty());
    EXPECT_TRUE(g->simpleTreesDrawn.empty());
    EXPECT_TRUE(g->dopObjectsDrawn.empty());
    EXPECT_EQ(g->getNumChildren(), 4u);
    // Being added again on each round would give the geode several parents and draw it more than
    // once.
    EXPECT_EQ(g->trotuarCells[3]->getNumParents(), 1u);
  }
  // Pieces added after finishing count at the next finishing.
  g->kvoPrepareTrotRect(-510, -510, -500, -510, -500, -500, -510, -500);  // cell 0
  // Cell 0 had no pavement so far. It now joins the drawn list, and the child count goes from four
  // to five.
  g->finishInit();
  EXPECT_EQ(g->trotuarDrawn.size(), 2u);
  EXPECT_EQ(g->getNumChildren(), 5u);
  const auto* da = dynamic_cast<const osg::DrawArrays*>(
      g->trotuarCells[3]->trotuar.geom->getPrimitiveSet(0));
  ASSERT_TRUE(da);
  // Both rectangles of cell 3 are covered by one range of 2 * 4 = 8 vertices.
  EXPECT_EQ(da->getCount(), 8);
  EXPECT_EQ(da->getMode(), static_cast<GLenum>(GL_QUADS));
}

TEST(SceneGridFinish, LampsBillboardsBuildingsAfterFinishingAreDroppedWithAMessage) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  const osg::Vec4ub c(1, 2, 3, 255);
  osg::ref_ptr<osg::Vec3Array> q = new osg::Vec3Array;
  for (int i = 0; i < 4; ++i) q->push_back(osg::Vec3(500 + i, 500, 0));  // cell 3
  // Before the kind's init: no geodes to index.
  CaptureStdout();
  // The lists are still empty, so a relay has to notice this before it uses the cell number as an
  // index. Each kind reports it in its own words.
  g->prepGeoFonar(0, q.get(), c);
  g->createAfsAll(q.get(), c);
  g->createBld(0, osg::Matrixd());
  EXPECT_EQ(GetCapturedStdout(),
            "lamp geodes not made yet: dropped\nafisha geodes not made yet: dropped\n"
            "building model 0 refused: initBuildings has not run\n");
  g->initStreetLamps();
  g->initAfsKio();
  g->initBuildings();
  g->prepGeoFonar(0, q.get(), c);
  g->createAfsAll(q.get(), c);
  // The four walls form a closed box of 10 x 10 in cell 3. The model holds these coordinates
  // itself, so the identity matrix leaves the building there.
  g->createBldSide(0, 0, 500, 500, 510, 500, 0, 10, c);
  g->createBldSide(0, 0, 510, 500, 510, 510, 0, 10, c);
  g->createBldSide(0, 0, 510, 510, 500, 510, 0, 10, c);
  g->createBldSide(0, 0, 500, 510, 500, 500, 0, 10, c);
  g->createBld(0, osg::Matrixd());
  g->finishInitStreetLamps();
  g->finishInitAfsKio();
  g->finishInitBuildings();
  // These three kinds shrink their lists to the cells that hold something, here from four to one.
  // The remaining geode moves to index 0, so a cell number no longer fits the list. That is why
  // these kinds take no pieces after finishing, while pavements and road lines still do.
  ASSERT_EQ(g->streetLampCells.size(), 1u);
  ASSERT_EQ(g->afishaCells.size(), 1u);
  ASSERT_EQ(g->buildingCells.size(), 1u);
  EXPECT_EQ(g->getNumChildren(), 3u);
  // Cell 3 is index 3 of no list now: the relays must not reach past them.
  CaptureStdout();
  g->prepGeoFonar(0, q.get(), c);
  g->prepGeoFonarPoly(1, q.get(), c);
  g->createAfsAll(q.get(), c);
  g->createKioSide(0, 0, 500, 500, 501, 500, 0, 1, c);
  g->createBld(0, osg::Matrixd());
  EXPECT_EQ(GetCapturedStdout(),
            "lamp geodes already finished: dropped\nlamp geodes already finished: dropped\n"
            "afisha geodes already finished: dropped\nkio geodes already finished: dropped\n"
            "building geodes already finished: dropped\n");
  // The counts are those from before finishing: one lamp quad, and four walls of four vertices
  // each.
  EXPECT_EQ(g->streetLampCells[0]->standQuads.verts->size(), 4u);
  EXPECT_EQ(g->buildingCells[0]->sideVerts[0]->size(), 16u);
  // Finishing again changes nothing.
  g->finishInitStreetLamps();
  EXPECT_EQ(drawCalls(*g->streetLampCells[0]), 1u);
}

TEST(SceneGridSwitches, LampLightsMergeAndAngles) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  g->initStreetLamps();
  // Before finishing, all four geometries are attached even though they are empty. Switching off
  // takes out the light ones, and switching on twice must bring the count back to four, not above
  // it.
  g->setFonarLight(false);
  EXPECT_FALSE(g->streetLampCells[0]->containsDrawable(g->streetLampCells[0]->lightQuads.geom.get()));
  g->setFonarLight(true);
  g->setFonarLight(true);
  EXPECT_EQ(g->streetLampCells[0]->getNumDrawables(), 4u);
  // The grid passes the angle and the lawn type on to the cells; different cells are looked at so
  // that setting only the first would be noticed.
  g->setCurrentAngle(0.5);
  g->setGazonType(3);
  EXPECT_DOUBLE_EQ(g->gazonCells[2]->currentAngle, 0.5);
  EXPECT_DOUBLE_EQ(g->zaborCells[1]->currentAngle, 0.5);
  EXPECT_EQ(g->gazonCells[3]->gazonType, 3);
  // The lamp state goes to lawns, trees and road lines but not to pavements. INHERIT is what
  // getMode() answers for a mode that was never set, so it shows that the pavement's state set was
  // left alone.
  osg::ref_ptr<osg::StateSet> lamps = new osg::StateSet;
  lamps->setMode(GL_LIGHT3, osg::StateAttribute::ON);
  g->mergeStreetLampsStateSet(lamps.get());
  EXPECT_EQ(g->gazonCells[0]->getStateSet()->getMode(GL_LIGHT3), osg::StateAttribute::ON);
  EXPECT_EQ(g->treeCells[0]->getStateSet()->getMode(GL_LIGHT3), osg::StateAttribute::ON);
  EXPECT_EQ(g->roadLineCells[0]->getStateSet()->getMode(GL_LIGHT3), osg::StateAttribute::ON);
  EXPECT_EQ(g->trotuarCells[0]->getStateSet()->getMode(GL_LIGHT3), osg::StateAttribute::INHERIT);
}

TEST(SceneGridRanges, ReadFromTheSceneFileKeepingWhatItLacks) {
  // The ranges belong to the current world. This one is local, so the values read here are gone
  // when the test ends and cannot change the culling tests.
  kvo::World world;
  // Reading stops at the x, which is not a number. The first two ranges become 50 and 60, and the
  // last two keep their defaults of 300 and 700.
  kvotest::writeText("Scene000.sgp", "50\n 60 x\n");
  CaptureStdout();
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  EXPECT_EQ(GetCapturedStdout(), "Scene grid params 50 60 300 700\n");
  std::remove("Scene000.sgp");
  CaptureStdout();
  // A missing file does not reset anything: the second grid of the same world still finds the 50
  // that the first one read.
  g = new SceneGrid;
  EXPECT_EQ(GetCapturedStdout(), "Unable to load file Scene000.sgp\n");
  EXPECT_EQ(SceneGrid::ranges().tree, 50.0f);
  {
    // A world of its own starts from the defaults.
    kvo::World inner;
    EXPECT_EQ(SceneGrid::ranges().tree, 300.0f);
    EXPECT_EQ(SceneGrid::ranges().building, 700.0f);
  }
  // When the inner world ends, the outer one is current again with its own values.
  EXPECT_EQ(SceneGrid::ranges().tree, 50.0f);
}

// ---- culling with a hand-made cull visitor -----------------------------

class RecordingCull : public osgUtil::CullVisitor {
 public:
  using osgUtil::CullVisitor::apply;
  // Only the visit is noted. The base method is not called, so the geode's own culling against the
  // view is skipped and nothing goes into the render graph. What is seen is exactly what the grid
  // passed on.
  void apply(osg::Geode& g) override { seen.insert(&g); }
  std::set<const osg::Node*> seen;
};

// Sets up by hand what a viewer normally prepares for a cull visitor, visits the grid once, and
// takes the matrices and the viewport off again in reverse order.
void cullFrom(SceneGrid& g, RecordingCull& cv, osg::Camera* camera, const osg::Vec3d& eye,
              const osg::Vec3d& centre) {
  osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage;
  // The visitor finds its current camera through the render stage. The right vector test depends
  // on this, because the grid treats cameras differently.
  stage->setCamera(camera);
  cv.setRenderStage(stage.get());
  osg::ref_ptr<osgUtil::StateGraph> states = new osgUtil::StateGraph;
  cv.setStateGraph(states.get());
  camera->setViewMatrixAsLookAt(eye, centre, osg::Vec3d(0, 0, 1));
  osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 800, 600);
  cv.pushViewport(viewport.get());
  // The far plane at 10000 m lies well behind all the cells, so distance alone is what can leave
  // one out here.
  cv.pushProjectionMatrix(new osg::RefMatrix(osg::Matrixd::perspective(60, 4.0 / 3, 1, 10000)));
  // The matrix is the complete view matrix, not a step relative to a parent, hence the absolute
  // frame. The visitor derives the eye position from it.
  cv.pushModelViewMatrix(new osg::RefMatrix(camera->getViewMatrix()), osg::Transform::ABSOLUTE_RF);
  g.accept(cv);
  cv.popModelViewMatrix();
  cv.popProjectionMatrix();
  cv.popViewport();
}

TEST(SceneGridCull, CellsAreVisitedOnlyWithinTheirKindsRange) {
  // Three cells in a row along x; a small pavement piece and a building in
  // the middle of each.
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(0, 0, 1000, 1000, 3, 1);
  g->initBuildings();
  const osg::Vec4ub c(200, 10, 10, 255);
  // The model is a 20 m box around its own origin. Each placement below moves it to the middle of
  // a cell.
  g->createBldSide(0, 0, -10, -10, 10, -10, 0, 20, c);
  g->createBldSide(0, 0, 10, -10, 10, 10, 0, 20, c);
  g->createBldSide(0, 0, 10, 10, -10, 10, 0, 20, c);
  g->createBldSide(0, 0, -10, 10, -10, -10, 0, 20, c);
  for (int i = 0; i < 3; ++i) {
    const double x = 500 + 1000 * i;
    g->kvoPrepareTrotRect(x - 5, 495, x + 5, 495, x + 5, 505, x - 5, 505);
    g->addTree(2, 0, 2, 6, osg::Vec4ub(), osg::Vec3f(x, 520, 0), false);
    g->addTree(2, 0, 2, 6, osg::Vec4ub(), osg::Vec3f(x, 520, 0), true);
    g->createBld(0, osg::Matrixd::translate(x, 500, 0));
  }
  g->finishInitBuildings();
  g->finishInit();
  ASSERT_EQ(g->trotuarDrawn.size(), 3u);
  ASSERT_EQ(g->buildingCells.size(), 3u);

  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  {
    // 50 m from the first piece: pavements within 100 m plus the bound.
    RecordingCull cv;
    // The second cell's pieces are about 1050 m away, past each of these ranges, while those of
    // the first are about 50 m away.
    cullFrom(*g, cv, camera.get(), osg::Vec3d(450, 500, 10), osg::Vec3d(1500, 500, 0));
    EXPECT_TRUE(cv.seen.count(g->trotuarDrawn[0].get()));
    EXPECT_FALSE(cv.seen.count(g->trotuarDrawn[1].get()));
    EXPECT_TRUE(cv.seen.count(g->buildingCells[0].get()));
    EXPECT_FALSE(cv.seen.count(g->buildingCells[1].get()));  // 1050 m > 700 m + bound
    EXPECT_TRUE(cv.seen.count(g->treesDrawn[0].get()));
    EXPECT_TRUE(cv.seen.count(g->simpleTreesDrawn[0].get()));
    EXPECT_FALSE(cv.seen.count(g->treesDrawn[1].get()));
  }
  {
    // Between the first two cells: both buildings in range, no pavement.
    RecordingCull cv;
    // The eye looks along +x, so the first building is 500 m behind it and is still visited: the
    // grid goes by distance, not by direction. The third is 1500 m away, beyond 700 m, and both
    // nearest pavements are 500 m away, beyond 100 m.
    cullFrom(*g, cv, camera.get(), osg::Vec3d(1000, 500, 10), osg::Vec3d(1500, 500, 0));
    EXPECT_TRUE(cv.seen.count(g->buildingCells[0].get()));
    EXPECT_TRUE(cv.seen.count(g->buildingCells[1].get()));
    EXPECT_FALSE(cv.seen.count(g->buildingCells[2].get()));
    EXPECT_FALSE(cv.seen.count(g->trotuarDrawn[0].get()));
    EXPECT_FALSE(cv.seen.count(g->trotuarDrawn[1].get()));
  }
  {
    // Trees switched off: only the simple set is drawn.
    g->setTreesSwitch(false);
    RecordingCull cv;
    cullFrom(*g, cv, camera.get(), osg::Vec3d(450, 500, 10), osg::Vec3d(1500, 500, 0));
    // The eye is where both sets were visited before, so the distance cannot be the reason that
    // the normal trees are missing now.
    EXPECT_FALSE(cv.seen.count(g->treesDrawn[0].get()));
    EXPECT_TRUE(cv.seen.count(g->simpleTreesDrawn[0].get()));
    g->setTreesSwitch(true);
  }
}

TEST(SceneGridCull, RightVectorFollowsViewCamerasOnly) {
  osg::ref_ptr<SceneGrid> g = makeGrid();
  g->finishInit();
  // The camera of a viewer's view knows the view it belongs to, while a camera made on its own has
  // none.
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  {
    RecordingCull cv;
    // Looking along +y: the right axis is +x... then turned to look along +x.
    cullFrom(*g, cv, view->getCamera(), osg::Vec3d(0, 0, 2), osg::Vec3d(10, 0, 2));
    osg::Vec4 v;
    g->getRightVecUniform()->get(v);
    // Looking along +x with z up, the right-hand side is (1,0,0) x (0,0,1) = (0,-1,0). This
    // differs from the initial +x, so the uniform must really have been updated.
    EXPECT_NEAR(v.x(), 0.0f, 1e-5);
    EXPECT_NEAR(v.y(), -1.0f, 1e-5);
    EXPECT_NEAR(v.z(), 0.0f, 1e-5);
    EXPECT_EQ(v.w(), 0.0f);
  }
  {
    // A camera inside the scene graph (a mirror) leaves the vector alone.
    osg::ref_ptr<osg::Camera> mirror = new osg::Camera;
    RecordingCull cv;
    // This camera looks along +y, and its right-hand side would be +x. Had the vector followed it,
    // y would now be 0 instead of the -1 left by the view's camera.
    cullFrom(*g, cv, mirror.get(), osg::Vec3d(0, 0, 2), osg::Vec3d(0, 10, 2));
    osg::Vec4 v;
    g->getRightVecUniform()->get(v);
    EXPECT_NEAR(v.y(), -1.0f, 1e-5);
  }
}

}  // namespace
