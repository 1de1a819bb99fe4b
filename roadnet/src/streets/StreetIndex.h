#pragma once
// Uniform grids over the street network that answer the manager's two
// point searches exactly as the scan over every segment in list order does.
//
// Line grid: each segment is listed in the cells its axis crosses; the
// nearest-segment search visits rings of cells around the point until no
// unseen segment can be nearer than the best one found. Each cell entry
// carries a copy of its segment's axis, so the search reads the cells'
// entries end to end instead of reaching into scattered segment objects.
//
// Zone grid: each segment is listed in every cell where its point test
// (checkPointEverywhere with side -1, either direction) may hold: its
// carriageway rectangle and, per end corner, side and next segment, the
// part of the turn wedge (start line, bisector) that the bounding turn arc
// leaves open (inside its circle, or outside its sweep). A point outside the
// grid is tested against the segments whose zones reach beyond it; segments
// whose figures are not finite are tested for every point.
#include <osg/Vec2d>
#include <osg/Vec2f>

#include <array>
#include <cstdint>
#include <vector>

namespace zelvutils {

class VornStreetSegment;

class StreetIndex {
 public:
  explicit StreetIndex(const std::vector<VornStreetSegment*>& segments);

  VornStreetSegment* nearest(osg::Vec2f p, bool& dir) const;
  bool covers(osg::Vec2f p) const;
  VornStreetSegment* locate(osg::Vec2f p, bool& dir) const;

  // For tests and the benchmark.
  int columns() const { return nx_; }
  int rows() const { return ny_; }
  std::size_t zoneEntries() const { return zoneItems_.size(); }

 private:
  using Poly = std::vector<osg::Vec2d>;

  using Cells = std::vector<std::vector<std::int32_t>>;
  // A segment's axis as the nearest-segment search measures it: start,
  // direction, normal, and the least float not below its length (a float
  // is below that bound exactly when it is below the length).
  struct Line {
    float bx, by, dx, dy, nx, ny, len;
    std::int32_t seg;
  };
  Line lineOf(int seg) const;

  // The point test of the segment search (checkPointEverywhere, side -1)
  // from copies: the segment's axis and, per end corner and next segment
  // (a turn), the fixed arcs of the corner test and what the cross
  // distance needs of the arc at offset -l. The same float and double
  // operations as the segment's own test, on the same values. A segment's
  // copies are small and fetched ahead of its test, and a cell's first
  // entries are kept with its start: on scenes beyond the caches a query
  // waits for about one memory fetch.
  struct alignas(64) Zone {
    float bx, by, ex, ey, dx, dy, nx, ny;  // begin, end, direction, normal (direction true)
    double len, hw[2];
    std::uint32_t first;    // its turns: end true's, then end false's
    std::uint8_t turns[2];  // per end: how many, and bit 7 when the end has a corner
    std::uint16_t valid;    // bit k: turn first + k has its arcs
  };
  // Per turn and side (-1, +1): a1's start point and the left normal of
  // its start line, a1's mid point and the left normal of the bisector;
  // read first, as they reject most points.
  struct alignas(64) Planes {
    float side[2][8];
  };
  struct Turn {
    double Y, sinHalf, cosHalf, rad;  // the arc at offset -l
    // The three arcs of the corner test: side -1 uses 0 and 1, side +1
    // uses 1 and 2. Their centres and angles (floats in the arcs).
    float arc[3][4];
    double radius[3];
    std::uint8_t ccw;  // bit 0: the arc at offset -l; bit 1 + k: arc k
    double tangentLength(double S, double a, double b) const;
  };
  void copyZone(int i);
  void prefetch(int i) const;
  bool onCorner(const Zone& z, osg::Vec2f p, bool o, int side) const;
  // Lists seg in every cell the polygon may touch; answers whether the
  // polygon reaches beyond the grid.
  bool addPolygon(Poly poly, int seg, Cells& cells) const;
  void addZones(int i, Cells& cells);
  int cellX(double x) const;
  int cellY(double y) const;

  const std::vector<VornStreetSegment*>& segs_;
  double ox_ = 0, oy_ = 0, cell_ = 1;
  int nx_ = 0, ny_ = 0;
  double eps_ = 0.01;
  std::vector<std::uint32_t> lineStart_, zoneStart_;
  std::vector<Line> lines_;
  std::vector<std::int32_t> zoneItems_;
  static constexpr int kHead = 4;
  std::vector<std::array<std::int32_t, kHead>> zoneHead_;  // a cell's first entries
  std::vector<Zone> zoneOf_;  // per segment
  std::vector<std::uint8_t> object_;   // per segment: test the segment object
  std::vector<Planes> planes_;  // per turn
  std::vector<Turn> turns_;
  std::vector<std::uint32_t> turnAt_;  // segment i's turns: turnAt_[i] to turnAt_[i + 1]
  std::vector<std::int32_t> always_;  // checked on every search, in list order
  std::vector<std::int32_t> beyond_;  // zones reaching past the grid, in list order
};

}  // namespace zelvutils
