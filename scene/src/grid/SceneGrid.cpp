/*
 * Splits the scene into a rectangular grid and gives each piece of geometry to one geode, chosen
 * by kind and position. The init calls make one geode per cell and kind, the relays turn a
 * coordinate into a cell number and forward their data, and the finish calls complete the geodes
 * and leave empty ones out of drawing. During culling, traverse walks the remaining lists and
 * skips geodes beyond the range of their kind. Buildings, lamps and afisha have their own init and
 * finish calls and accept data only between the two.
 */
#include <scene/SceneGrid.h>

#include <osg/Camera>
#include <osgUtil/CullVisitor>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <iostream>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include "grid/Building.h"
#include "grid/Gazon.h"
#include "grid/GridEnv.h"
#include "grid/RoadLine.h"
#include "grid/StreetLamp.h"
#include "grid/Trotuar.h"
#include "grid/VornTrees.h"

// The ranges sit in a slot of the current world, not in the grid, so grids of one world read and
// overwrite the same four values.
SceneGrid::Ranges& SceneGrid::ranges() { return kvo::World::current().slot<Ranges>(); }

namespace {

void say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

constexpr std::uint32_t kOutside = 0xFFFFFFFFu;

}  // namespace

// Reads up to four numbers in the order tree, lamp, afisha, building and writes them over the
// world's ranges one at a time. A short file is accepted: "500 200" changes tree and lamp and
// leaves the other two as they were.
SceneGrid::SceneGrid() {
  // Four ranges as a stream writes them; a longer file is refused unread,
  // and so is a FIFO or a device in its place.
  constexpr std::size_t kRangesLimit = 4 * 64;
  std::string text;
  if (!kvo::readFile(kvo::nativePath("Scene000.sgp"), text, kRangesLimit)) {
    std::cout << "Unable to load file Scene000.sgp" << std::endl;
    return;
  }
  std::istringstream in(text);
  Ranges& r = ranges();
  float* values[4] = {&r.tree, &r.lamp, &r.afisha, &r.building};
  for (float* v : values) {
    float x;
    if (!(in >> x)) break;
    // A range that is no number would hide every cell: it ends the list.
    if (!std::isfinite(x)) break;
    *v = x;
  }
  std::cout << "Scene grid params " << r.tree << " " << r.lamp << " " << r.afisha << " " << r.building
            << std::endl;
}

// Makes a shallow copy: the lists are new, but their entries point to the same geodes, and
// osg::Group by default shares the children as well. Data added to a cell through one grid
// therefore shows up in the other. The phases are copied by value, so each grid tracks its own
// from here on.
SceneGrid::SceneGrid(const SceneGrid& o)
    : osg::Group(o),
      treeCells(o.treeCells),
      treesDrawn(o.treesDrawn),
      simpleTreeCells(o.simpleTreeCells),
      simpleTreesDrawn(o.simpleTreesDrawn),
      trotuarCells(o.trotuarCells),
      trotuarDrawn(o.trotuarDrawn),
      gazonCells(o.gazonCells),
      gazonDrawn(o.gazonDrawn),
      zaborCells(o.zaborCells),
      zaborDrawn(o.zaborDrawn),
      roadLineCells(o.roadLineCells),
      roadLineDrawn(o.roadLineDrawn),
      dopObjectsCells(o.dopObjectsCells),
      dopObjectsDrawn(o.dopObjectsDrawn),
      buildingCells(o.buildingCells),
      streetLampCells(o.streetLampCells),
      afishaCells(o.afishaCells),
      originX(o.originX),
      originY(o.originY),
      cellSizeX(o.cellSizeX),
      cellSizeY(o.cellSizeY),
      cellsX(o.cellsX),
      cellsY(o.cellsY),
      treesOn(o.treesOn),
      rightVecUniform(o.rightVecUniform),
      sceneEnv(o.sceneEnv),
      buildingPhase(o.buildingPhase),
      lampPhase(o.lampPhase),
      afishaPhase(o.afishaPhase) {
  // The model arrays are shared too: a face added to model n through one grid also lengthens that
  // model in the other.
  for (int n = 0; n < MAX_GEODE_BLD; ++n) {
    modelSideVerts[n] = o.modelSideVerts[n];
    modelSideColors[n] = o.modelSideColors[n];
    modelWldVerts[n] = o.modelWldVerts[n];
    modelWldColors[n] = o.modelWldColors[n];
    modelRoofVerts[n] = o.modelRoofVerts[n];
    modelRoofColors[n] = o.modelRoofColors[n];
    modelTriVerts[n] = o.modelTriVerts[n];
    modelTriColors[n] = o.modelTriColors[n];
    modelRoofTexVerts[n] = o.modelRoofTexVerts[n];
    modelRoofTexColors[n] = o.modelRoofTexColors[n];
    modelTriTexVerts[n] = o.modelTriTexVerts[n];
    modelTriTexColors[n] = o.modelTriTexColors[n];
  }
}

SceneGrid::~SceneGrid() = default;

// Only replaces the pointer held here. newCell passes it on when a geode is made, so set the env
// before init, initBuildings, initStreetLamps and initAfsKio.
void SceneGrid::setSceneEnv(std::shared_ptr<const kvo1make::SceneEnv> env) {
  sceneEnv = std::move(env);
}

// Fills seven lists in cell order, so that a list index equals the number getCellNum returns. The
// geodes are not children of the group yet; finishInit attaches those that have something to draw.
// A second call would append another set behind the first, so call it once per grid.
void SceneGrid::init(float ox, float oy, float sx, float sy, unsigned nx, unsigned ny) {
  // Keeps OSG from culling the whole group by its bounding sphere, so that traverse is reached and
  // can decide geode by geode.
  setCullingActive(false);
  originX = ox;
  originY = oy;
  cellSizeX = sx;
  cellSizeY = sy;
  cellsX = nx;
  cellsY = ny;
  treesOn = true;
  const gridenv::TreeSettings& ts = gridenv::trees();
  // One enabled kind out of the four is enough to give all cells VornTreesGroup; VornTreesOneTree
  // is used when all four are off.
  const bool grouped = ts.kindOn[0] || ts.kindOn[1] || ts.kindOn[2] || ts.kindOn[3];
  const unsigned n = nx * ny;
  for (unsigned c = 0; c < n; ++c) {
    for (bool simple : {false, true}) {
      osg::ref_ptr<VornTrees> t;
      if (grouped)
        t = new VornTreesGroup;
      else
        t = new VornTreesOneTree;
      t->init(simple);
      (simple ? simpleTreeCells : treeCells).push_back(t);
    }
    trotuarCells.push_back(newCell<Trotuar>());
    gazonCells.push_back(newCell<Gazon>());
    zaborCells.push_back(newCell<Zabor>());
    roadLineCells.push_back(newCell<RoadLine>());
    dopObjectsCells.push_back(newCell<DopObjects>());
  }
  // Sits on the grid's own state set, so the geodes below inherit it. The x axis is just a start
  // value that traverse overwrites during culling.
  rightVecUniform = new osg::Uniform("rightVec", osg::Vec4(1.0f, 0.0f, 0.0f, 0.0f));
  getOrCreateStateSet()->addUniform(rightVecUniform.get(), osg::StateAttribute::ON);
}

// The env is set before init so that the geode's own init already finds it.
template <class G>
osg::ref_ptr<G> SceneGrid::newCell() {
  osg::ref_ptr<G> g = new G;
  g->env.set(sceneEnv);
  g->init();
  return g;
}

// Numbers cells row by row, x running fastest. With origin (0, 0), cells of 100 by 100 and cellsX
// = 4, the point (250, 130) gives fx = 2 and fy = 1, hence 2 + 4 * 1 = 6. A point on the border
// between two cells belongs to the higher one, and a point on the far edge of the grid is outside.
std::uint32_t SceneGrid::getCellNum(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return kOutside;
  const double fx = std::floor((x - originX) / cellSizeX);
  const double fy = std::floor((y - originY) / cellSizeY);
  // Compared as numbers: a far point never wraps back into the grid.
  if (!(fx >= 0.0 && fx < static_cast<double>(cellsX) && fy >= 0.0 &&
        fy < static_cast<double>(cellsY)))
    return kOutside;
  return static_cast<std::uint32_t>(fx) + cellsX * static_cast<std::uint32_t>(fy);
}

// Looks up the geode for a point, or prints the message and returns null, in which case the relay
// drops its data. The size test also catches a list that has not been filled yet. The list keeps
// ownership of the returned pointer.
template <class G>
G* SceneGrid::cellOf(std::vector<osg::ref_ptr<G>>& cells, double x, double y,
                     const char* message) {
  const std::uint32_t c = getCellNum(x, y);
  if (c == kOutside || c >= cells.size()) {
    say(message);
    return nullptr;
  }
  return cells[c].get();
}

// Variant of cellOf for buildings, lamps and afisha, whose lists match the cell numbers only while
// they are being filled. A cell number used on a finished list could hit the geode of another
// cell.
template <class G>
G* SceneGrid::lateCellOf(std::vector<osg::ref_ptr<G>>& cells, Phase phase, double x, double y,
                         const char* message, const char* kind) {
  if (phase != Phase::Filling) {
    // Before the kind's init there are no geodes; after its finishing the
    // list holds only the non-empty geodes and is no longer per cell.
    std::printf("%s %s: dropped\n", kind,
                phase == Phase::None ? "geodes not made yet" : "geodes already finished");
    std::fflush(stdout);
    return nullptr;
  }
  return cellOf(cells, x, y, message);
}

// ---- relays -------------------------------------------------------------

void SceneGrid::kvoPrepareTrotRect(double x1, double y1, double x2, double y2, double x3,
                                   double y3, double x4, double y4) {
  // The mean of the four corners picks the cell: (0, 0), (10, 0), (10, 4), (0, 4) give (5, 2). A
  // rectangle that crosses a border is not split but goes whole to that one cell.
  if (Trotuar* g = cellOf(trotuarCells, (x1 + x2 + x3 + x4) / 4.0, (y1 + y2 + y3 + y4) / 4.0,
                          "trotuar matches no cell"))
    g->kvoPrepareTrotRect(x1, y1, x2, y2, x3, y3, x4, y4);
}

void SceneGrid::kvoPrepTrotSec2(double xc, double yc, double x1, double y1, double x2,
                                double y2) {
  if (Trotuar* g = cellOf(trotuarCells, xc, yc, "trotuar matches no cell"))
    g->kvoPrepTrotSec2(xc, yc, x1, y1, x2, y2);
}

void SceneGrid::kvoPrepTrotSec3(double xc, double yc, const double* p) {
  if (Trotuar* g = cellOf(trotuarCells, xc, yc, "trotuar matches no cell"))
    g->kvoPrepTrotSec3(xc, yc, p);
}

// The first point of a picks the cell here, while kvoPrepTrotPol3 goes by the first point of b.
// The gazon pair kvoCreateGaPol2 and kvoCreateGaPol3 differs in the same way.
void SceneGrid::kvoPrepTrotPol2(const double* a, const double* b) {
  if (Trotuar* g = cellOf(trotuarCells, a[0], a[1], "trotuar matches no cell"))
    g->kvoPrepTrotPol2(a, b);
}

void SceneGrid::kvoPrepTrotPol3(const double* a, const double* b) {
  if (Trotuar* g = cellOf(trotuarCells, b[0], b[1], "trotuar matches no cell"))
    g->kvoPrepTrotPol3(a, b);
}

void SceneGrid::KVOprepBordSides(osg::Vec4ub colour, double p0x, double p0y, double p1x,
                                 double p1y, double p2x, double p2y, double p3x, double p3y,
                                 double q0x, double q0y, double q1x, double q1y, double q2x,
                                 double q2y, double q3x, double q3y, double zp, double zq) {
  if (Trotuar* g = cellOf(trotuarCells, p0x, p0y, "trotuar matches no cell"))
    g->KVOprepBordSides(colour, p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y, q0x, q0y, q1x, q1y, q2x,
                        q2y, q3x, q3y, zp, zq);
}

void SceneGrid::KVOprepBordTop(osg::Vec4ub colour, double p0x, double p0y, double p1x,
                               double p1y, double p2x, double p2y, double p3x, double p3y,
                               double z) {
  if (Trotuar* g = cellOf(trotuarCells, p0x, p0y, "trotuar matches no cell"))
    g->KVOprepBordTop(colour, p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y, z);
}

void SceneGrid::kvoCreateGaRect(const double* a, const double* b) {
  if (Gazon* g = cellOf(gazonCells, a[0], a[1], "gazon matches no cell")) g->kvoCreateGaRect(a, b);
}

void SceneGrid::kvoCreateGaSec2(double xc, double yc, double x1, double y1, double x2,
                                double y2) {
  if (Gazon* g = cellOf(gazonCells, xc, yc, "gazon matches no cell"))
    g->kvoCreateGaSec2(xc, yc, x1, y1, x2, y2);
}

void SceneGrid::kvoCreateGaSec3(double xc, double yc, const double* p) {
  if (Gazon* g = cellOf(gazonCells, xc, yc, "gazon matches no cell")) g->kvoCreateGaSec3(xc, yc, p);
}

void SceneGrid::kvoCreateGaPol2(const double* a, const double* b) {
  if (Gazon* g = cellOf(gazonCells, a[0], a[1], "gazon matches no cell")) g->kvoCreateGaPol2(a, b);
}

void SceneGrid::kvoCreateGaPol3(const double* a, const double* b) {
  if (Gazon* g = cellOf(gazonCells, b[0], b[1], "gazon matches no cell")) g->kvoCreateGaPol3(a, b);
}

void SceneGrid::kvoCreateZbRect(double x1, double y1, double x2, double y2, int type) {
  if (Zabor* g = cellOf(zaborCells, x1, y1, "zabor matches no cell"))
    g->kvoCreateZbRect(x1, y1, x2, y2, type);
}

// The start point alone picks the cell, so a line that runs on into neighbouring cells is still
// handed whole to the first one.
void SceneGrid::KVOoneSolidLine(int type, double width, double x1, double y1, double x2,
                                double y2) {
  if (RoadLine* g = cellOf(roadLineCells, x1, y1, "road line matches no cell"))
    g->KVOoneSolidLine(type, width, x1, y1, x2, y2);
}

void SceneGrid::KVOdashLine(int mode, double x1, double y1, double x2, double y2) {
  if (RoadLine* g = cellOf(roadLineCells, x1, y1, "road line matches no cell"))
    g->KVOdashLine(mode, x1, y1, x2, y2);
}

void SceneGrid::kvoTourLine(double x1, double y1, double x2, double y2) {
  if (RoadLine* g = cellOf(roadLineCells, x1, y1, "road line matches no cell"))
    g->kvoTourLine(x1, y1, x2, y2);
}

void SceneGrid::kvoPrepareFlatRect(unsigned char r, unsigned char gr, unsigned char b, double x1,
                                   double y1, double x2, double y2, double x3, double y3,
                                   double x4, double y4, double z) {
  if (RoadLine* g = cellOf(roadLineCells, x1, y1, "road line matches no cell"))
    g->kvoPrepareFlatRect(r, gr, b, x1, y1, x2, y2, x3, y3, x4, y4, z);
}

void SceneGrid::kvoPrepareFlatRectTextured(const std::string& texture, double d1, double d2,
                                           double x1, double y1, double x2, double y2, double x3,
                                           double y3, double x4, double y4, double z) {
  if (RoadLine* g = cellOf(roadLineCells, x1, y1, "road line matches no cell"))
    g->kvoPrepareFlatRectTextured(texture, d1, d2, x1, y1, x2, y2, x3, y3, x4, y4, z);
}

namespace {
// Takes the first vertex as the position of the whole list. On a null or empty list it returns
// false and leaves x and y unset, so callers must return before using them.
bool firstVertex(const osg::Vec3Array* list, double& x, double& y) {
  if (!list || list->empty()) return false;
  x = (*list)[0].x();
  y = (*list)[0].y();
  return true;
}
}  // namespace

void SceneGrid::prepRACtriangle(const osg::Vec3Array* list, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(list, x, y)) return;
  if (RoadLine* g = cellOf(roadLineCells, x, y, "road line matches no cell"))
    g->prepRACtriangle(list, colour);
}

void SceneGrid::prepRACrect(const osg::Vec3Array* list, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(list, x, y)) return;
  if (RoadLine* g = cellOf(roadLineCells, x, y, "road line matches no cell"))
    g->prepRACrect(list, colour);
}

void SceneGrid::kvoCreateRect(unsigned char r, unsigned char gr, unsigned char b, double x1,
                              double y1, double z1, double x2, double y2, double z2, double x3,
                              double y3, double z3, double x4, double y4, double z4) {
  if (DopObjects* g = cellOf(dopObjectsCells, x1, y1, "kio matches no cell"))
    g->kvoCreateRect(r, gr, b, x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}

void SceneGrid::createKioSide(int kind, int side, double x1, double y1, double x2, double y2,
                              double zLow, double zHigh, osg::Vec4ub colour) {
  if (Afisha* g = lateCellOf(afishaCells, afishaPhase, x1, y1, "kio matches no cell", "kio"))
    g->createKioSide(kind, side, x1, y1, x2, y2, zLow, zHigh, colour);
}

void SceneGrid::createKioRoof(double z, double x1, double y1, double x2, double y2, double x3,
                              double y3, double x4, double y4, osg::Vec4ub colour) {
  if (Afisha* g = lateCellOf(afishaCells, afishaPhase, x1, y1, "kio matches no cell", "kio"))
    g->createKioRoof(z, x1, y1, x2, y2, x3, y3, x4, y4, colour);
}

void SceneGrid::createAfsAll(const osg::Vec3Array* list, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(list, x, y)) return;
  if (Afisha* g = lateCellOf(afishaCells, afishaPhase, x, y, "afisha matches no cell", "afisha"))
    g->createAfsAll(list, colour);
}

// A null or empty quad is reported here, whereas createAfsAll drops it silently.
void SceneGrid::createAfsImg(int n, const osg::Vec3Array* quad, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(quad, x, y)) return say("Afisha::createAfsImg: fewer than 4 vertices");
  if (Afisha* g = lateCellOf(afishaCells, afishaPhase, x, y, "afisha matches no cell", "afisha"))
    g->createAfsImg(n, quad, colour);
}

void SceneGrid::prepGeoFonar(int light, const osg::Vec3Array* list, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(list, x, y)) return;
  if (StreetLamp* g = lateCellOf(streetLampCells, lampPhase, x, y, "lamp matches no cell", "lamp"))
    g->prepGeoFonar(light, list, colour);
}

void SceneGrid::prepGeoFonarPoly(int light, const osg::Vec3Array* polygon, osg::Vec4ub colour) {
  double x, y;
  if (!firstVertex(polygon, x, y)) return;
  if (StreetLamp* g = lateCellOf(streetLampCells, lampPhase, x, y, "lamp matches no cell", "lamp"))
    g->prepGeoFonarPoly(light, polygon, colour);
}

// ---- building models ------------------------------------------------------

bool SceneGrid::modelSlot(int n) {
  if (n >= MAX_GEODE_BLD) {
    say("Too large bldnum. Increase param MAX_GEODE_BLD in grid");
    return false;
  }
  if (n < 0) {
    std::printf("building model %d refused: negative model index\n", n);
    std::fflush(stdout);
    return false;
  }
  // Testing one array is enough, since initBuildings makes all twelve arrays of a model in the
  // same loop pass. The range tests above must come first, because n is used as an index here.
  if (!modelSideVerts[n]) {
    std::printf("building model %d refused: initBuildings has not run\n", n);
    std::fflush(stdout);
    return false;
  }
  return true;
}

namespace {
// Appends one face of a building model: its corners, then its colour.
void addFace(osg::Vec3Array* v, osg::Vec4ubArray* colours, std::initializer_list<osg::Vec3d> corners,
             osg::Vec4ub colour) {
  // There is one colour per face, not per vertex, so a list must hold faces of a single size to
  // stay in step with its colours: three walls are 12 vertices and 3 colours, and vertex 9 belongs
  // to colour 9 / 4 = 2.
  for (const osg::Vec3d& c : corners)
    v->push_back(osg::Vec3(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z())));
  colours->push_back(colour);
}
}  // namespace

// The corners run round the wall: both ends at z1, then back at z2. The second argument is
// ignored.
void SceneGrid::createBldSide(int n, int, double x1, double y1, double x2, double y2, double z1,
                              double z2, osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelSideVerts[n].get(), modelSideColors[n].get(), {{x1, y1, z1}, {x2, y2, z1}, {x2, y2, z2}, {x1, y1, z2}},
          colour);
}

void SceneGrid::createWldSide(int n, int, double x1, double y1, double x2, double y2, double z1,
                              double z2, osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelWldVerts[n].get(), modelWldColors[n].get(), {{x1, y1, z1}, {x2, y2, z1}, {x2, y2, z2}, {x1, y1, z2}},
          colour);
}

// Uses one z for all four corners and so lands in the same lists as createBldRect.
void SceneGrid::createBldRoof(int n, double z, double x1, double y1, double x2, double y2,
                              double x3, double y3, double x4, double y4, osg::Vec4ub colour) {
  createBldRect(n, x1, y1, z, x2, y2, z, x3, y3, z, x4, y4, z, colour);
}

void SceneGrid::createBldRect(int n, double x1, double y1, double z1, double x2, double y2,
                              double z2, double x3, double y3, double z3, double x4, double y4,
                              double z4, osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelRoofVerts[n].get(), modelRoofColors[n].get(), {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}},
          colour);
}

void SceneGrid::createBldTriangle(int n, double x1, double y1, double z1, double x2, double y2,
                                  double z2, double x3, double y3, double z3, osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelTriVerts[n].get(), modelTriColors[n].get(), {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}}, colour);
}

void SceneGrid::createBldRectTex(int n, double x1, double y1, double z1, double x2, double y2,
                                 double z2, double x3, double y3, double z3, double x4,
                                 double y4, double z4, osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelRoofTexVerts[n].get(), modelRoofTexColors[n].get(),
          {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}}, colour);
}

void SceneGrid::createBldTriangleTex(int n, double x1, double y1, double z1, double x2,
                                     double y2, double z2, double x3, double y3, double z3,
                                     osg::Vec4ub colour) {
  if (!modelSlot(n)) return;
  addFace(modelTriTexVerts[n].get(), modelTriTexColors[n].get(), {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}}, colour);
}

// Places model n in the scene, with M taking model coordinates to scene coordinates. The model's
// arrays are not cleared here, so the same n can be placed again with another matrix.
void SceneGrid::createBld(int n, const osg::Matrixd& M) {
  if (!modelSlot(n)) return;
  // The first wall corner decides the cell below, so a model without sides cannot be placed.
  if (modelSideVerts[n]->empty()) {
    std::printf("building %d refused: fewer than four walls\n", n);
    std::fflush(stdout);
    return;
  }
  // OSG treats points as row vectors, so this applies M to the corner. With a corner at (0, 0, 0)
  // and M a translation by (250, 130, 0), the cell lookup uses (250, 130).
  const osg::Vec3d p = osg::Vec3d((*modelSideVerts[n])[0]) * M;
  Building* g = lateCellOf(buildingCells, buildingPhase, p.x(), p.y(), "building matches no cell",
                           "building");
  if (!g) return;
  g->createBld(n, M, modelSideVerts[n].get(), modelSideColors[n].get(), modelRoofVerts[n].get(),
               modelRoofColors[n].get(), modelTriVerts[n].get(), modelTriColors[n].get(),
               modelRoofTexVerts[n].get(), modelRoofTexColors[n].get(), modelTriTexVerts[n].get(),
               modelTriTexColors[n].get(), modelWldVerts[n].get(), modelWldColors[n].get());
}

// ---- trees and switches -----------------------------------------------------

void SceneGrid::addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
                        osg::Vec3f position, bool simple) {
  std::uint32_t c = kOutside;
  if (std::isfinite(position.x()) && std::isfinite(position.y())) {
    // The quotient is rounded to float before floor, unlike in getCellNum, so a tree very close to
    // a border may fall on the other side: 1.99999999 becomes 2.0 and selects column 2 instead of
    // 1.
    const float fx = std::floor(static_cast<float>((position.x() - originX) / cellSizeX));
    const float fy = std::floor(static_cast<float>((position.y() - originY) / cellSizeY));
    if (fx >= 0.0f && fx < static_cast<float>(cellsX) && fy >= 0.0f &&
        fy < static_cast<float>(cellsY))
      c = static_cast<std::uint32_t>(fx) + cellsX * static_cast<std::uint32_t>(fy);
  }
  std::vector<osg::ref_ptr<VornTrees>>& cells = simple ? simpleTreeCells : treeCells;
  if (c == kOutside || c >= cells.size()) {
    std::printf("tree %d %d with pos %f %f matches no cell\n", kind, variant, position.x(),
                position.y());
    std::fflush(stdout);
    return;
  }
  cells[c]->addTree(kind, variant, width, height, colour, position);
}

// Works on the per-cell lists, so it reaches the gazon and zabor geodes whether or not finishInit
// has attached them.
void SceneGrid::setCurrentAngle(double angle) {
  for (auto& g : gazonCells) g->setCurrentAngle(angle);
  for (auto& g : zaborCells) g->setCurrentAngle(angle);
}

void SceneGrid::setGazonType(int type) {
  for (auto& g : gazonCells) g->setGazonType(type);
}

void SceneGrid::setFonarLight(bool on) {
  for (auto& g : streetLampCells) g->setFonarLight(on);
}

// Merges ss into the geodes' own state sets, creating one where there is none. Trotuar,
// dopObjects, buildings, lamps and afisha are left out. Modes are copied, so a mode set on ss
// later does not reach the geodes.
void SceneGrid::mergeStreetLampsStateSet(osg::StateSet* ss) {
  if (!ss) return;
  auto merge = [ss](osg::Geode* g) { g->getOrCreateStateSet()->merge(*ss); };
  for (auto& g : treeCells) merge(g.get());
  for (auto& g : simpleTreeCells) merge(g.get());
  for (auto& g : gazonCells) merge(g.get());
  for (auto& g : zaborCells) merge(g.get());
  for (auto& g : roadLineCells) merge(g.get());
}

// ---- life cycle ------------------------------------------------------------

void SceneGrid::initBuildings() {
  // Needs the grid size from init. Unlike the geodes made there, buildings become children at
  // once; finishInitBuildings later takes the empty ones out again.
  for (unsigned c = 0; c < numCells(); ++c) {
    osg::ref_ptr<Building> b = newCell<Building>();
    addChild(b.get());
    buildingCells.push_back(b);
  }
  for (int n = 0; n < MAX_GEODE_BLD; ++n) {
    modelSideVerts[n] = new osg::Vec3Array;
    modelSideColors[n] = new osg::Vec4ubArray;
    modelWldVerts[n] = new osg::Vec3Array;
    modelWldColors[n] = new osg::Vec4ubArray;
    modelRoofVerts[n] = new osg::Vec3Array;
    modelRoofColors[n] = new osg::Vec4ubArray;
    modelTriVerts[n] = new osg::Vec3Array;
    modelTriColors[n] = new osg::Vec4ubArray;
    modelRoofTexVerts[n] = new osg::Vec3Array;
    modelRoofTexColors[n] = new osg::Vec4ubArray;
    modelTriTexVerts[n] = new osg::Vec3Array;
    modelTriTexColors[n] = new osg::Vec4ubArray;
  }
  // Set last, once the list has its geode for each cell; from now on lateCellOf lets data in.
  buildingPhase = Phase::Filling;
}

void SceneGrid::initStreetLamps() {
  for (unsigned c = 0; c < numCells(); ++c) {
    osg::ref_ptr<StreetLamp> g = newCell<StreetLamp>();
    addChild(g.get());
    streetLampCells.push_back(g);
  }
  lampPhase = Phase::Filling;
}

void SceneGrid::initAfsKio() {
  for (unsigned c = 0; c < numCells(); ++c) {
    osg::ref_ptr<Afisha> g = newCell<Afisha>();
    addChild(g.get());
    afishaCells.push_back(g);
  }
  afishaPhase = Phase::Filling;
}

// Finishes the geodes, then keeps those with drawables. With four cells of which 1 and 3 were
// filled, the list shrinks to two entries at positions 0 and 1, so a position no longer tells the
// cell.
template <class G>
void SceneGrid::finishKind(std::vector<osg::ref_ptr<G>>& cells) {
  std::vector<osg::ref_ptr<G>> kept;
  for (auto& g : cells) {
    g->finishInit();
    if (g->getNumDrawables() > 0)
      kept.push_back(g);
    else
      removeChild(g.get());
  }
  cells.swap(kept);
}

// Acts only in the Filling phase: called before initBuildings or a second time it does nothing.
// The phase changes afterwards, so that createBld refuses further placements.
void SceneGrid::finishInitBuildings() {
  if (buildingPhase != Phase::Filling) return;
  finishKind(buildingCells);
  buildingPhase = Phase::Finished;
}

void SceneGrid::finishInitStreetLamps() {
  if (lampPhase != Phase::Filling) return;
  finishKind(streetLampCells);
  lampPhase = Phase::Finished;
}

void SceneGrid::finishInitAfsKio() {
  if (afishaPhase != Phase::Filling) return;
  finishKind(afishaCells);
  afishaPhase = Phase::Finished;
}

// Finishes the kinds made by init and collects those with drawables in the drawn lists. The
// per-cell lists stay complete, so cellOf still finds the right geode afterwards. They are indexed
// by cell number without a check, so init must have run.
void SceneGrid::finishInit() {
  treesDrawn.clear();
  simpleTreesDrawn.clear();
  trotuarDrawn.clear();
  gazonDrawn.clear();
  zaborDrawn.clear();
  roadLineDrawn.clear();
  dopObjectsDrawn.clear();
  auto finish = [this](osg::Geode* g, auto& drawn, auto* typed) {
    typed->finishInit();
    // Taking the geode out first keeps a repeated run from attaching it twice, since addChild does
    // not look for duplicates. For a geode that is not a child yet, removeChild changes nothing.
    removeChild(g);
    if (g->getNumDrawables() > 0) {
      drawn.push_back(typed);
      addChild(g);
    }
  };
  for (unsigned c = 0; c < numCells(); ++c) {
    finish(treeCells[c].get(), treesDrawn, treeCells[c].get());
    finish(simpleTreeCells[c].get(), simpleTreesDrawn, simpleTreeCells[c].get());
    finish(trotuarCells[c].get(), trotuarDrawn, trotuarCells[c].get());
    finish(gazonCells[c].get(), gazonDrawn, gazonCells[c].get());
    finish(zaborCells[c].get(), zaborDrawn, zaborCells[c].get());
    finish(roadLineCells[c].get(), roadLineDrawn, roadLineCells[c].get());
    finish(dopObjectsCells[c].get(), dopObjectsDrawn, dopObjectsCells[c].get());
  }
}

// ---- culling ---------------------------------------------------------------

namespace {

// Lets the visitor into geode i if the near side of its bounding sphere is closer than range. With
// radius 50 and range 300, a distance of 340 passes and 350 does not. The distance includes the
// LOD scale, so at a scale of 2 a geode 180 away counts as 360 and is skipped. Positions past the
// end of a list are ignored.
template <class G>
void cullIn(osgUtil::CullVisitor& cv, const std::vector<osg::ref_ptr<G>>& list, size_t i,
            float range) {
  if (i >= list.size()) return;
  G* g = list[i].get();
  const osg::BoundingSphere& b = g->getBound();
  const float d = cv.getDistanceToViewPoint(b.center(), true);
  if (b.radius() + range > d) g->accept(cv);
}

}  // namespace

// Replaces the child traversal for culling: just the listed geodes are considered, so a child
// added to the group in some other way is not drawn. Other visitors take the usual path through
// osg::Group.
void SceneGrid::traverse(osg::NodeVisitor& nv) {
  osgUtil::CullVisitor* cv = nv.asCullVisitor();
  if (!cv) {
    osg::Group::traverse(nv);
    return;
  }
  // Only cameras of a view move the trees' right vector; cameras inside
  // the scene graph (mirrors, render to texture) leave it alone.
  osg::Camera* camera = cv->getCurrentCamera();
  if (camera && camera->getView() && rightVecUniform) {
    // Subtracting the transformed origin removes the translation and leaves the camera's x axis in
    // world space. An unrotated camera at (10, 20, 5) gives (11, 20, 5) - (10, 20, 5) = (1, 0, 0).
    const osg::Matrixd inv = camera->getInverseViewMatrix();
    const osg::Vec3d r = osg::Vec3d(1, 0, 0) * inv - osg::Vec3d(0, 0, 0) * inv;
    rightVecUniform->set(osg::Vec4(static_cast<float>(r.x()), static_cast<float>(r.y()),
                                   static_cast<float>(r.z()), 0.0f));
  }
  const Ranges range = ranges();
  // Here i is a position in the lists, not a cell number, because the drawn and finished lists
  // have been thinned out. Shorter lists simply run out early.
  for (size_t i = 0; i < numCells(); ++i) {
    // The switch hides treesDrawn alone; the simple trees stay visible when it is off.
    if (treesOn) cullIn(*cv, treesDrawn, i, range.tree);
    cullIn(*cv, simpleTreesDrawn, i, range.tree);
    cullIn(*cv, trotuarDrawn, i, kOtherRange);
    cullIn(*cv, gazonDrawn, i, kOtherRange);
    cullIn(*cv, zaborDrawn, i, kOtherRange);
    cullIn(*cv, roadLineDrawn, i, kOtherRange);
    cullIn(*cv, buildingCells, i, range.building);
    cullIn(*cv, streetLampCells, i, range.lamp);
    cullIn(*cv, afishaCells, i, range.afisha);
    cullIn(*cv, dopObjectsDrawn, i, kOtherRange);
  }
}
