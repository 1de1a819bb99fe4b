#pragma once
// The steps of the generated landscape: the fractal height field flattened
// along the roads and around the buildings, its quadtree of level-of-detail
// tiles, the road-and-building map texture and the billboard trees. All
// draws come from the project's 15-bit generator; the caller seeds it.
#include <osg/Group>
#include <osg/Image>
#include <osg/Vec3f>

#include <vector>

namespace terrain {

// a to the power b, b >= 0.
int ipow(int a, int b);

// Samples of a square grid, h(column, row).
struct HeightField {
  int n = 0;
  std::vector<float> h;
  explicit HeightField(int samples = 0) : n(samples), h(static_cast<std::size_t>(samples) * samples, 0.0f) {}
  float& at(int c, int r) { return h[static_cast<std::size_t>(r) * n + c]; }
  float at(int c, int r) const { return h[static_cast<std::size_t>(r) * n + c]; }
};

// The terrain square: x from xmin to xmax, y from ymin to ymax.
struct Square {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double width() const { return xmax - xmin; }
  double height() const { return ymax - ymin; }
};

// Sets (does not add) a smooth cap of the given height and radius (samples).
void raiseHill(HeightField& f, int row0, int col0, double height, int radius);
// Midpoint displacement of levels - 3 rounds on a wrapping grid.
void displace(HeightField& f, int levels);
// Flattens the field along every street segment and around every building.
void flattenRoads(HeightField& f, const Square& sq);
void flattenBuildings(HeightField& f, const Square& sq);
// Four smoothing sweeps, scale by 80, floor of 0.1 (column 0 kept).
void smoothAndScale(HeightField& f);
// All of the above in order: 2^levels + 1 samples per side.
HeightField generateHeightField(int levels, const Square& sq, bool hill);

// Where trees stand beside the main streets, clear of roads and buildings.
std::vector<osg::Vec3f> treePositions(const HeightField& f, const Square& sq);

osg::Node* buildTerrainLod(int levels, int base, int depth, int tx, int ty, const HeightField& f,
                           const Square& sq, bool night);
osg::Geode* buildTerrainTile(int levels, int base, int depth, int tx, int ty, const HeightField& f,
                             const Square& sq, bool night);
// 1024 x 1024: red 255 on roads and buildings, fading to 0 around them.
osg::Image* buildMapTexture(const Square& sq);
osg::Group* buildTreeBillboards(const std::vector<osg::Vec3f>& positions);

}  // namespace terrain
