/*
 * Sorts a town's static roadside geometry into a flat grid of cells, so that far cells can be
 * skipped kind by kind. init fixes the origin, the cell size and the counts; the relays then take
 * world coordinates and hand a primitive to the geode of its cell. Buildings go in two steps:
 * their shapes are gathered per building kind in the model arrays, and createBld places an
 * instance of a kind with a matrix. Buildings, street lamps and the Afisha geodes also carry a
 * phase, because their lists are indexed by cell only until they are finished. The view ranges are
 * shared by all grids; cells, models and phases belong to one grid.
 */
#pragma once
// The scene grid: static roadside geometry batched per square cell, one
// geode of each kind per cell, culled per kind by view range.
#include <osg/Array>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/StateSet>
#include <osg/Uniform>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The cell geodes are the library's own.
class Afisha;
class Building;
class DopObjects;
class Gazon;
class RoadLine;
class StreetLamp;
class Trotuar;
class VornTrees;
class Zabor;
namespace kvo1make {
struct SceneEnv;
}

// One building slot per building kind 1..256 (slot = kind - 1).
constexpr int MAX_GEODE_BLD = 256;

// The model arrays lie inside the object: twelve tables of 256 ref_ptrs, 3072 pointers or 24 KB at
// 8 bytes each. Reference counting owns the grid, so it is made with new and held in a ref_ptr.
class SceneGrid : public osg::Group {
 public:
  SceneGrid();
  SceneGrid(const SceneGrid& other);

  // Comes before the relays: until the counts are given, cellsX and cellsY are 0 and the grid has
  // no cell to hand a primitive to.
  void init(float originX, float originY, float cellSizeX, float cellSizeY, unsigned cellsX,
            unsigned cellsY);
  // What the cells made from now on read of the scene model building into
  // the grid (its drawing settings and build conditions); without it they
  // read the defaults.
  void setSceneEnv(std::shared_ptr<const kvo1make::SceneEnv> env);

  // View ranges shared by every grid of the world (Scene000.sgp): each
  // grid made reads the file into them.
  struct Ranges {
    // In the units of the coordinates. These values stand until a grid reads the file.
    float tree = 300.0f, lamp = 300.0f, afisha = 300.0f, building = 700.0f;
  };
  // Returns the shared object itself, so a change made through it reaches every grid, and making
  // another grid can overwrite it from the file.
  static Ranges& ranges();
  // The range for the kinds that have no field in Ranges; being a constant, it does not follow the
  // file.
  static constexpr float kOtherRange = 100.0f;

  // ---- relays: the primitive goes to the geode of its cell ----
  void kvoPrepareTrotRect(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4);
  void kvoPrepTrotSec2(double xc, double yc, double x1, double y1, double x2, double y2);
  // As in the other relays that take const double*, the pointer carries no length: the caller must
  // supply as many coordinates as the shape needs.
  void kvoPrepTrotSec3(double xc, double yc, const double* p);
  void kvoPrepTrotPol2(const double* a, const double* b);
  void kvoPrepTrotPol3(const double* a, const double* b);
  void KVOprepBordSides(osg::Vec4ub colour, double p0x, double p0y, double p1x, double p1y,
                        double p2x, double p2y, double p3x, double p3y, double q0x, double q0y,
                        double q1x, double q1y, double q2x, double q2y, double q3x, double q3y,
                        double zp, double zq);
  void KVOprepBordTop(osg::Vec4ub colour, double p0x, double p0y, double p1x, double p1y,
                      double p2x, double p2y, double p3x, double p3y, double z);
  void kvoCreateGaRect(const double* a, const double* b);
  void kvoCreateGaSec2(double xc, double yc, double x1, double y1, double x2, double y2);
  void kvoCreateGaSec3(double xc, double yc, const double* p);
  void kvoCreateGaPol2(const double* a, const double* b);
  void kvoCreateGaPol3(const double* a, const double* b);
  void kvoCreateZbRect(double x1, double y1, double x2, double y2, int type);
  void KVOoneSolidLine(int type, double width, double x1, double y1, double x2, double y2);
  void KVOdashLine(int mode, double x1, double y1, double x2, double y2);
  void kvoTourLine(double x1, double y1, double x2, double y2);
  void kvoPrepareFlatRect(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                          double x2, double y2, double x3, double y3, double x4, double y4,
                          double z);
  void kvoPrepareFlatRectTextured(const std::string& texture, double d1, double d2, double x1,
                                  double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double z);
  void prepRACtriangle(const osg::Vec3Array* list, osg::Vec4ub colour);
  void prepRACrect(const osg::Vec3Array* list, osg::Vec4ub colour);
  void kvoCreateRect(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                     double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                     double x4, double y4, double z4);
  void createKioSide(int kind, int side, double x1, double y1, double x2, double y2, double zLow,
                     double zHigh, osg::Vec4ub colour);
  void createKioRoof(double z, double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4, osg::Vec4ub colour);
  void createAfsAll(const osg::Vec3Array* list, osg::Vec4ub colour);
  void createAfsImg(int n, const osg::Vec3Array* quad, osg::Vec4ub colour);
  void prepGeoFonar(int light, const osg::Vec3Array* list, osg::Vec4ub colour);
  void prepGeoFonarPoly(int light, const osg::Vec3Array* polygon, osg::Vec4ub colour);

  // ---- building models and instances ----
  void createBldSide(int n, int unused, double x1, double y1, double x2, double y2, double z1,
                     double z2, osg::Vec4ub colour);
  void createWldSide(int n, int unused, double x1, double y1, double x2, double y2, double z1,
                     double z2, osg::Vec4ub colour);
  void createBldRoof(int n, double z, double x1, double y1, double x2, double y2, double x3,
                     double y3, double x4, double y4, osg::Vec4ub colour);
  void createBldRect(int n, double x1, double y1, double z1, double x2, double y2, double z2,
                     double x3, double y3, double z3, double x4, double y4, double z4,
                     osg::Vec4ub colour);
  void createBldTriangle(int n, double x1, double y1, double z1, double x2, double y2, double z2,
                         double x3, double y3, double z3, osg::Vec4ub colour);
  void createBldRectTex(int n, double x1, double y1, double z1, double x2, double y2, double z2,
                        double x3, double y3, double z3, double x4, double y4, double z4,
                        osg::Vec4ub colour);
  void createBldTriangleTex(int n, double x1, double y1, double z1, double x2, double y2,
                            double z2, double x3, double y3, double z3, osg::Vec4ub colour);
  // OSG multiplies a vertex from the left (v * M), so a product scale * rotate * translate applies
  // in that order. Turning it round would swing the building about the origin of the town.
  void createBld(int n, const osg::Matrixd& placement);

  // ---- trees and switches ----
  void addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
               osg::Vec3f position, bool simple);
  void setCurrentAngle(double angle);
  void setGazonType(int type);
  void setFonarLight(bool on);
  void mergeStreetLampsStateSet(osg::StateSet* stateSet);
  void setTreesSwitch(bool on) { treesOn = on; }
  bool getTreesSwitch() const { return treesOn; }
  // Borrowed: the grid's ref_ptr owns the uniform, and a caller that may outlive the grid must
  // take its own reference.
  osg::Uniform* getRightVecUniform() { return rightVecUniform.get(); }

  // ---- life cycle ----
  void initBuildings();
  void initStreetLamps();
  void initAfsKio();
  void finishInitBuildings();
  void finishInitStreetLamps();
  void finishInitAfsKio();
  void finishInit();

  // OSG calls this for every visitor that passes through the group, update and intersection
  // visitors as well as cull, so work meant for one pass has to look at the visitor's type.
  void traverse(osg::NodeVisitor& nv) override;

  // Cell number of a point, or UINT32_MAX outside the grid (non-finite
  // points included).
  std::uint32_t getCellNum(double x, double y) const;
  // The product is taken in unsigned int and wraps: 65536 by 65536 cells would give 0. The counts
  // must keep it below UINT32_MAX, which getCellNum reserves for points outside.
  unsigned numCells() const { return cellsX * cellsY; }

  // Simple trees use the same geode type as the others but have lists of their own.
  std::vector<osg::ref_ptr<VornTrees>> treeCells, treesDrawn, simpleTreeCells, simpleTreesDrawn;
  std::vector<osg::ref_ptr<Trotuar>> trotuarCells, trotuarDrawn;
  std::vector<osg::ref_ptr<Gazon>> gazonCells, gazonDrawn;
  std::vector<osg::ref_ptr<Zabor>> zaborCells, zaborDrawn;
  std::vector<osg::ref_ptr<RoadLine>> roadLineCells, roadLineDrawn;
  std::vector<osg::ref_ptr<DopObjects>> dopObjectsCells, dopObjectsDrawn;
  // This list and the two after it have no drawn list beside them. Once their kind is finished, a
  // number from getCellNum is no longer an index into them.
  std::vector<osg::ref_ptr<Building>> buildingCells;
  std::vector<osg::ref_ptr<StreetLamp>> streetLampCells;
  std::vector<osg::ref_ptr<Afisha>> afishaCells;
  float originX = 0, originY = 0, cellSizeX = 0, cellSizeY = 0;
  unsigned cellsX = 0, cellsY = 0;
  bool treesOn = true;
  osg::ref_ptr<osg::Uniform> rightVecUniform;
  // Shared and read-only: the grid keeps the environment alive but cannot change it. Null means
  // that new cells read the defaults.
  std::shared_ptr<const kvo1make::SceneEnv> sceneEnv;

  // In all twelve tables the index is the building kind less one: kind 1 is at 0, kind 256 at 255.
  // Vertices are stored as float although the create methods take doubles; near 100000
  // neighbouring floats lie 1/128 apart, so shapes are best given near their own origin and moved
  // by the placement.
  osg::ref_ptr<osg::Vec3Array> modelSideVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelSideColors[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec3Array> modelWldVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelWldColors[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec3Array> modelRoofVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelRoofColors[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec3Array> modelTriVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelTriColors[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec3Array> modelRoofTexVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelRoofTexColors[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec3Array> modelTriTexVerts[MAX_GEODE_BLD];
  osg::ref_ptr<osg::Vec4ubArray> modelTriTexColors[MAX_GEODE_BLD];

 protected:
  // Protected, so that only reference counting can delete a grid. It is defined out of line
  // because releasing the cell lists needs the full geode types, which are only declared here.
  ~SceneGrid() override;

 private:
  // Kinds whose lists stop being per cell once finished.
  enum class Phase { None, Filling, Finished };
  // One phase a kind, so that one kind can be finished while another is still being filled.
  Phase buildingPhase = Phase::None, lampPhase = Phase::None, afishaPhase = Phase::None;

  // The pointer returned is borrowed from the list, whose ref_ptr owns the geode.
  template <class G>
  G* cellOf(std::vector<osg::ref_ptr<G>>& cells, double x, double y, const char* message);
  // For the kinds with a phase: the caller passes that kind's phase along with its list, and the
  // two must belong together, since a cell number means nothing in a finished list.
  template <class G>
  G* lateCellOf(std::vector<osg::ref_ptr<G>>& cells, Phase phase, double x, double y,
                const char* message, const char* kind);
  // Guards the model tables, which are plain arrays without a bounds check: kind 0 would index -1,
  // and kind 257 would index 256, one past the end.
  bool modelSlot(int n);
  // A new cell geode of kind G reading the grid's scene environment.
  template <class G>
  osg::ref_ptr<G> newCell();
  // Works on the list in place; cell numbers and borrowed geode pointers taken before it should
  // not be used after.
  template <class G>
  void finishKind(std::vector<osg::ref_ptr<G>>& cells);
};
