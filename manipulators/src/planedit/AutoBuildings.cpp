// Automatic buildings along the street segments.
#include <manipulators/PlanAutoBuildings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AreaCodec.h>
#include <scene/Kvo1MakeClass.h>
#include "planedit/PlanIo.h"

namespace planedit {

// Named, not anonymous: the library compiles in batches of files.
namespace autobld {

constexpr int kKinds = 256;      // the building-kind table
constexpr int kMedianKinds = 8;  // the parameter object's median table holds kinds 0..8
constexpr int kAttempts = 5;     // shift attempts of a pass
// Bounds the search for a usable kind: each try ends a class's run (and
// draws a triple), so this passes every class many times over.
constexpr int kKindTries = 3 * (PlanTables::kMaxTriples + 1);

// A segment as the plots beside it see it.
struct Street {
  double x1, y1, x2, y2;
  float len;      // as the placement positions hold it
  double nx, ny;  // unit normal to the left of P1 -> P2
  double h;       // half-width of the carriageway
  double e1, e2;  // extra lanes' width on side 1 (-n) and side 2 (+n)
};

Street streetOf(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, int i) {
  Street s;
  s.x1 = t.x1st[i];
  s.y1 = t.y1st[i];
  s.x2 = t.x2st[i];
  s.y2 = t.y2st[i];
  s.len = static_cast<float>(std::hypot(s.x2 - s.x1, s.y2 - s.y1));
  const float a = static_cast<float>(std::atan2(s.y1 - s.y2, s.x2 - s.x1));
  s.nx = std::sin(a);
  s.ny = std::cos(a);
  const double lane = parm.laneWidth();
  s.h = t.t1st[i] * lane + parm.edgeWidth;
  // A median kind beyond the parameter object's table has no width to add.
  const int median = -t.t2st[i];
  if (median > 0 && median <= kMedianKinds) s.h += parm2.KVO2widthCP(median);
  s.e1 = znDopWidthMinus(t, i, lane);
  s.e2 = znDopWidthPlus(t, i, lane);
  return s;
}

bool inBox(double x, double y, double ax, double ay, double bx, double by, double margin) {
  return x >= std::min(ax, bx) - margin && x <= std::max(ax, bx) + margin && y >= std::min(ay, by) - margin &&
         y <= std::max(ay, by) + margin;
}

// Inside the bounding box of four corners, bounds included.
bool inCorners(double x, double y, const double c[8]) {
  const double xmin = std::min({c[0], c[2], c[4], c[6]}), xmax = std::max({c[0], c[2], c[4], c[6]});
  const double ymin = std::min({c[1], c[3], c[5], c[7]}), ymax = std::max({c[1], c[3], c[5], c[7]});
  return x >= xmin && x <= xmax && y >= ymin && y <= ymax;
}

// Where edge A-B of the candidate meets C-D, counted only within A-B's box
// (0.1 around) and C-D's box (tol around).
bool crossing(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double tol,
              double* px, double* py) {
  return Kvo1MakeClass::KVOperesLines(ax, ay, bx, by, cx, cy, dx, dy, px, py) && inBox(*px, *py, ax, ay, bx, by, 0.1) &&
         inBox(*px, *py, cx, cy, dx, dy, tol);
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Side of point p against the line a -> b.
double cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Plot and body corners of an entry that can stand in the plan. Entries
// the building file's reader refused (and reported) are skipped.
bool obstacleCorners(const PlanTables& t, const Kvo1ParmClass& parm, int k, double z[8], double b[8]) {
  const BuildingEntry& e = t.bld[k];
  if (e.bldt >= kKinds || (e.bpov != 'l' && e.bpov != 'w')) return false;
  if (!std::isfinite(e.xb) || !std::isfinite(e.yb) || !std::isfinite(e.xe) || !std::isfinite(e.ye)) return false;
  const Kvo1ParmClass::BuildingKind& kind = parm.bldKind[e.bldt];
  return plGetBldCorns('z', e.bpov, kind.bld_len, kind.bld_wid, t.sta_len, t.sta_wid, e.xb, e.yb, e.xe, e.ye, z) &&
         plGetBldCorns('b', e.bpov, kind.bld_len, kind.bld_wid, t.sta_len, t.sta_wid, e.xb, e.yb, e.xe, e.ye, b);
}

struct Box {
  double xmin, ymin, xmax, ymax;
  bool finite() const {
    return std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) && std::isfinite(ymax);
  }
};

// The box of n points (x, y pairs); not finite when any coordinate is not.
Box boxOf(const double* p, int n) {
  Box b{p[0], p[1], p[0], p[1]};
  bool finite = true;
  for (int k = 0; k < n; ++k) {
    const double x = p[2 * k], y = p[2 * k + 1];
    finite = finite && std::isfinite(x) && std::isfinite(y);
    b.xmin = std::min(b.xmin, x);
    b.xmax = std::max(b.xmax, x);
    b.ymin = std::min(b.ymin, y);
    b.ymax = std::max(b.ymax, y);
  }
  if (!finite) b.xmin = std::numeric_limits<double>::quiet_NaN();
  return b;
}

// How far beyond the boxes of two things the tests can still find them
// touching: the crossing tests allow 0.1 around a candidate's edge and up
// to 1.0 around a kerb or a body's edge.
constexpr double kReach = 1.5;

// Things filed by the cells of a uniform grid that their boxes (widened by
// kReach) cover. A query answers every thing whose widened box meets the
// widened query box, and maybe a few more, in ascending order: a test over
// them sees what a scan over all things would see that can matter, in the
// same order. Things with no finite box, or one too wide for the grid, are
// answered to every query; a query with no finite box gets every thing.
class Cells {
 public:
  void shape(double x0, double y0, double size, int nx, int ny) {
    x0_ = x0;
    y0_ = y0;
    size_ = size;
    nx_ = nx;
    ny_ = ny;
    cells_.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), {});
  }

  // Ids are added in ascending order.
  void add(int id, const Box& b) {
    all_.push_back(id);
    if (seen_.size() <= static_cast<std::size_t>(id)) seen_.resize(static_cast<std::size_t>(id) + 1, 0);
    if (!b.finite()) {
      everywhere_.push_back(id);
      return;
    }
    const int c0 = col(b.xmin - kReach), c1 = col(b.xmax + kReach);
    const int r0 = row(b.ymin - kReach), r1 = row(b.ymax + kReach);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kWideCells) {
      everywhere_.push_back(id);
      return;
    }
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) cells_[static_cast<std::size_t>(r) * nx_ + c].push_back(id);
  }

  const std::vector<int>& near(const Box& q) {
    if (!q.finite()) return all_;
    out_.clear();
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    const auto take = [&](int id) {
      if (seen_[id] == stamp_) return;
      seen_[id] = stamp_;
      out_.push_back(id);
    };
    for (int id : everywhere_) take(id);
    const int c0 = col(q.xmin - kReach), c1 = col(q.xmax + kReach);
    const int r0 = row(q.ymin - kReach), r1 = row(q.ymax + kReach);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (int id : cells_[static_cast<std::size_t>(r) * nx_ + c]) take(id);
    std::sort(out_.begin(), out_.end());
    return out_;
  }

 private:
  // Beyond this many cells a thing is answered to every query.
  static constexpr int kWideCells = 64;

  // Cells clamped to the grid: the edge cells reach out to infinity, so
  // that the cells of a coordinate never decrease with it.
  static int clampCell(double v, int n) {
    if (!(v >= 0)) return 0;
    return v >= n - 1 ? n - 1 : static_cast<int>(v);
  }
  int col(double x) const { return clampCell(std::floor((x - x0_) / size_), nx_); }
  int row(double y) const { return clampCell(std::floor((y - y0_) / size_), ny_); }

  double x0_ = 0, y0_ = 0, size_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<std::vector<int>> cells_ = std::vector<std::vector<int>>(1);
  std::vector<int> everywhere_, all_, out_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

// The kerb lines of a segment, as the obstacle test draws them.
void kerbLines(const Street& s, double k[8]) {
  const double offs[2] = {-(s.e1 + s.h), s.e2 + s.h};
  for (int n = 0; n < 2; ++n) {
    k[4 * n] = s.x1 + offs[n] * s.nx;
    k[4 * n + 1] = s.y1 + offs[n] * s.ny;
    k[4 * n + 2] = s.x2 + offs[n] * s.nx;
    k[4 * n + 3] = s.y2 + offs[n] * s.ny;
  }
}

// The carriageway's corners, as the centre test draws them.
void carriageway(const Street& s, double a[8]) {
  const double hx = s.h * s.nx, hy = s.h * s.ny;
  const double p[8] = {s.x1 - hx, s.y1 - hy, s.x2 - hx, s.y2 - hy, s.x1 + hx, s.y1 + hy, s.x2 + hx, s.y2 + hy};
  std::copy(p, p + 8, a);
}

// The segments and buildings of a run by where they stand. Built when the
// run starts and told of every building it adds; the segments do not
// change during a run, so their figures are kept too.
class Near {
 public:
  Near(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2) : t_(t), parm_(parm) {
    streets_.resize(static_cast<std::size_t>(t.l_st) + 1);
    std::vector<Box> boxes(streets_.size());
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int finite = 0;
    for (int j = 1; j <= t.l_st; ++j) {
      const Street s = streetOf(t, parm, parm2, j);
      streets_[j] = s;
      double p[16];
      kerbLines(s, p);
      carriageway(s, p + 8);
      const Box b = boxOf(p, 8);
      boxes[j] = b;
      if (!b.finite()) continue;
      if (finite++ == 0) {
        xmin = b.xmin;
        ymin = b.ymin;
        xmax = b.xmax;
        ymax = b.ymax;
      }
      xmin = std::min(xmin, b.xmin);
      ymin = std::min(ymin, b.ymin);
      xmax = std::max(xmax, b.xmax);
      ymax = std::max(ymax, b.ymax);
    }
    // About one segment a cell, the cells square, a bounded number of them.
    const double w = xmax - xmin + 2 * kReach, h = ymax - ymin + 2 * kReach;
    double size = std::sqrt(w * h / std::max(finite, 1));
    size = std::max({size, std::max(w, h) / kMaxCellsAcross, 1.0});
    const auto across = [&](double extent) {
      return static_cast<int>(std::min<double>(kMaxCellsAcross, std::ceil(extent / size) + 1));
    };
    for (Cells* c : {&streetCells_, &buildingCells_})
      c->shape(xmin - kReach, ymin - kReach, size, across(w), across(h));
    for (int j = 1; j <= t.l_st; ++j) streetCells_.add(j, boxes[j]);
    for (int k = 0; k <= t.l_bld; ++k) added(k);
  }

  const Street& street(int j) const { return streets_[j]; }

  // Entry k entered the table. Entries that can never stand in the way
  // are left out.
  void added(int k) {
    double p[16];
    if (!obstacleCorners(t_, parm_, k, p, p + 8)) return;
    buildingCells_.add(k, boxOf(p, 8));
  }

  // Segments and entries that may touch the box, ascending.
  const std::vector<int>& streets(const Box& b) { return streetCells_.near(b); }
  const std::vector<int>& buildings(const Box& b) { return buildingCells_.near(b); }

 private:
  static constexpr double kMaxCellsAcross = 1024;

  const PlanTables& t_;
  const Kvo1ParmClass& parm_;
  std::vector<Street> streets_;
  Cells streetCells_, buildingCells_;
};

int enabledClasses(const PlanTables& t) {
  return static_cast<int>(t.bldClassOn[0]) + static_cast<int>(t.bldClassOn[1]) + static_cast<int>(t.bldClassOn[2]);
}

int lastTriple(const PlanTables& t) { return std::min<int>(t.l_pbld, PlanTables::kMaxTriples - 1); }

struct Zone {
  bool on = false;
  kvo1make::AreaRecord area;
  bool holds(double x, double y) const { return area.holds(x, y); }
};

// The first rectangle of the zone file (AreaCodec.h), the only one read;
// the file is consumed. A file that holds none is said too: the editor
// records the zone it asks for.
Zone readZone(const std::string& path) {
  Zone z;
  std::string bytes;
  if (readWhole(path, bytes, kvo1make::AreaRecord::kSize) != FileRead::Read) return z;
  const kvo1make::Parsed<kvo1make::AreaFile> p = kvo1make::parseAreaFile(bytes);
  if (!p.ok()) {
    const char* what = p.cut() ? " (no whole zone" : " (damaged zone";
    refuseFile(p.refusal.box, path + what + "; buildings along every segment)");
  } else if (p.file.records.empty()) {
    refuseFile(7, path + " (no zone; buildings along every segment)");
  } else {
    z.on = true;
    z.area = p.file.records.front();
  }
  std::remove(kvo::nativePath(path).c_str());
  return z;
}

bool centreFree(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, Near* near, double xb,
                double yb, double xe, double ye);
double findPeres(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, Near* near, int i,
                 const double c[8], PeresPass& pass, double* xp, double* yp);

// One run: the tables, the current kind's sizes and what it reported.
class Run {
 public:
  Run(PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, osg::Group* planGroup, AutoBldSearch search)
      : t_(t), parm_(parm), parm2_(parm2), planGroup_(planGroup) {
    if (search == AutoBldSearch::Cells) near_ = std::make_unique<Near>(t, parm, parm2);
  }

  // False when the run ends (a full table, or no kind left to place).
  bool segment(int i);

 private:
  enum class SideEnd { Done, RunEnds };
  SideEnd side(int i, const Street& s, int sideNo);
  bool usableKind();
  bool fullTable() const { return t_.l_bld >= kBuildingEntries - 1; }
  // The point at position p along the placement line of a side.
  void placementPoint(const Street& s, int sideNo, char o, double p, double* x, double* y) const;

  PlanTables& t_;
  const Kvo1ParmClass& parm_;
  Kvo2ParmClass& parm2_;
  osg::Group* planGroup_;
  std::unique_ptr<Near> near_;  // none: every test scans the whole tables
  double bldLen_ = 0, bldWid_ = 0;
  std::set<int> reported_;
};

bool Run::usableKind() {
  for (int tries = 0; tries < kKindTries; ++tries) {
    const int k = t_.btip;
    if (k < 0 || k >= kKinds) {
      if (reported_.insert(k).second)
        TukSysClass::tukBox(
            7, 0, 1,
            ("__-_abld.txt: building kind " + std::to_string(k) + " is beyond the kind table; skipped").c_str());
    } else {
      const Kvo1ParmClass::BuildingKind& kind = parm_.bldKind[k];
      if (std::isfinite(kind.bld_len) && std::isfinite(kind.bld_wid) && kind.bld_len > 0 && kind.bld_wid > 0) {
        bldLen_ = kind.bld_len;
        bldWid_ = kind.bld_wid;
        return true;
      }
      if (reported_.insert(k).second)
        TukSysClass::tukBox(55, 0, 1,
                            ("PLautoMakeBld: building kind " + std::to_string(k) + " has no size; skipped").c_str());
    }
    // The kind's run ends at once and the next class takes over.
    if (enabledClasses(t_) < 2) return false;
    t_.bldRun = t_.bldRunLimit;
    plNextBuildingKind(t_, parm2_);
  }
  return false;
}

void Run::placementPoint(const Street& s, int sideNo, char o, double p, double* x, double* y) const {
  const double l = t_.sta_wid + bldWid_ / 2, w = t_.sta_len + bldLen_ / 2;
  const double d = s.h + (o == 'l' ? l : w);
  const double off = sideNo == 1 ? -(s.e1 + d) : s.e2 + d;
  const double bx1 = s.x1 + off * s.nx, by1 = s.y1 + off * s.ny;
  const double bx2 = s.x2 + off * s.nx, by2 = s.y2 + off * s.ny;
  const double f = p / s.len;
  *x = bx1 + f * (bx2 - bx1);
  *y = by1 + f * (by2 - by1);
}

bool Run::segment(int i) {
  if (fullTable()) {
    TukSysClass::tukBox(28, 0, 1, "");
    return false;
  }
  if (!usableKind()) return false;
  const Street s = near_ ? near_->street(i) : streetOf(t_, parm_, parm2_, i);
  if (s.len < 2 * t_.sta_wid + bldWid_) return true;
  const double r = s.e1 + s.h, l = s.e2 + s.h;
  PLaddTrotuarLine(planGroup_, s.x1 - r * s.nx, s.y1 - r * s.ny, s.x2 - r * s.nx, s.y2 - r * s.ny, 0.2, 0.2, 0.2);
  PLaddTrotuarLine(planGroup_, s.x1 + l * s.nx, s.y1 + l * s.ny, s.x2 + l * s.nx, s.y2 + l * s.ny, 0.2, 0.2, 0.2);
  // A square beside the street keeps its side free.
  if (znFindStreetCode(t_, i, -950, -1) == -1 && side(i, s, 1) == SideEnd::RunEnds) return false;
  if (znFindStreetCode(t_, i, 950, -1) == -1 && side(i, s, 2) == SideEnd::RunEnds) return false;
  return true;
}

Run::SideEnd Run::side(int i, const Street& s, int sideNo) {
  const double len = s.len;
  int kolLen = 0, kolWid = 0;
  double fill = 0, farEnd = len;
  int iord = 1;
  double lastFill = -1;
  for (;;) {
    double v = 0;
    if (iord == 2) {
      v = len - (2 * t_.sta_len + bldLen_);
    } else if (iord >= 3) {
      if (fill > farEnd || fill <= 0) return SideEnd::Done;
      // Plots of a size lost in the position's rounding would never move on.
      if (fill <= lastFill) return SideEnd::Done;
      lastFill = fill;
      v = fill;
    }
    PeresPass pass{iord, 0};
    double x = 0, e = 0;
    bool passEnded = false;
    for (int nshift = 1; nshift <= kAttempts && !passEnded; ++nshift) {
      char o = 'l';
      double st = iord == 2 ? v - x : v + x;
      if (iord == 2) farEnd = st;
      e = st + bldLen_ + 2 * t_.sta_len;
      bool crosswise = e > len;
      if (crosswise) x = 0;
      for (;;) {
        if (crosswise) {
          o = 'w';
          st = v;
          if (iord == 2) farEnd = v;
          e = v + bldWid_ + 2 * t_.sta_wid;
          if (e > len) {
            x = 0;
            break;
          }
        }
        if (iord != 2) fill = e;
        double xb, yb, xe, ye, c[8];
        placementPoint(s, sideNo, o, st, &xb, &yb);
        placementPoint(s, sideNo, o, e, &xe, &ye);
        plGetBldCorns('z', o, bldLen_, bldWid_, t_.sta_len, t_.sta_wid, xb, yb, xe, ye, c);
        double px, py;
        const double r = findPeres(t_, parm_, parm2_, near_.get(), i, c, pass, &px, &py);
        if (r < 0) {
          if (o == 'l' && iord != 2) {
            x = 0;
            crosswise = true;
            continue;
          }
          passEnded = true;
          break;
        }
        if (r > 0) {
          x = r;
          break;
        }
        x = 0;
        if (!centreFree(t_, parm_, parm2_, near_.get(), xb, yb, xe, ye)) break;
        (o == 'l' ? kolLen : kolWid) += 1;
        if (fullTable()) {
          TukSysClass::tukBox(28, 0, 1, "");
          return SideEnd::RunEnds;
        }
        const int k = ++t_.l_bld;
        BuildingEntry& b = t_.bld[k];
        b = BuildingEntry{static_cast<std::uint16_t>(t_.btip), static_cast<std::uint16_t>(i), o, 1};
        b.xb = static_cast<float>(xb);
        b.yb = static_cast<float>(yb);
        b.xe = static_cast<float>(xe);
        b.ye = static_cast<float>(ye);
        if (near_) near_->added(k);
        PLaddOneBldHud(t_, parm_, planGroup_, k);
        plNextBuildingKind(t_, parm2_);
        if (!usableKind()) return SideEnd::RunEnds;
        passEnded = true;
        break;
      }
    }
    if (!passEnded) return SideEnd::Done;
    // A lone lengthwise first plot with room after it: the far end next.
    if (iord == 1 && kolLen == 1 && kolWid == 0 && len - e > 2 * t_.sta_len + bldLen_)
      iord = 2;
    else
      iord = 3;
  }
}

// The centre test over the segments near offers, or over all of them.
bool centreFree(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, Near* near, double xb,
                double yb, double xe, double ye) {
  const double cx = (xb + xe) / 2, cy = (yb + ye) / 2;
  const auto test = [&](const Street& s) {
    double a[8];
    carriageway(s, a);
    const double ax1 = a[0], ay1 = a[1], ax2 = a[2], ay2 = a[3], bx1 = a[4], by1 = a[5], bx2 = a[6], by2 = a[7];
    if (cx < std::min({ax1, ax2, bx1, bx2}) || cx > std::max({ax1, ax2, bx1, bx2}) ||
        cy < std::min({ay1, ay2, by1, by2}) || cy > std::max({ay1, ay2, by1, by2}))
      return true;
    const int right = cross(ax1, ay1, ax2, ay2, cx, cy) > 0 ? 1 : -1;
    const int left = cross(bx1, by1, bx2, by2, cx, cy) > 0 ? 1 : -1;
    return right == left;
  };
  if (!near) {
    for (int k = 1; k <= t.l_st; ++k)
      if (!test(streetOf(t, parm, parm2, k))) return false;
    return true;
  }
  for (int k : near->streets(Box{cx, cy, cx, cy}))
    if (!test(near->street(k))) return false;
  return true;
}

// The obstacle test over the segments and entries near offers, or over
// all of them.
double findPeres(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, Near* near, int i,
                 const double c[8], PeresPass& pass, double* xp, double* yp) {
  const bool farPass = pass.iord == 2;
  double dismax = 0, mx = 0, my = 0;
  const auto consider = [&](double d, double x, double y) {
    if (d > dismax) {
      dismax = d;
      mx = x;
      my = y;
    }
  };
  // Distances along the long sides count from the side the pass comes from.
  const double* from1 = farPass ? &c[2] : &c[0];
  const double* from3 = farPass ? &c[4] : &c[6];
  const auto edge = [&](int e, int n) { return c[2 * ((e + n) % 4)]; };
  const auto edgeY = [&](int e, int n) { return c[2 * ((e + n) % 4) + 1]; };
  bool startCut = false, endCut = false;
  const auto blocked = [&] { return farPass ? startCut : endCut; };

  const Box box = boxOf(c, 4);
  // True when the candidate cannot stand beside segment j.
  const auto streetBlocks = [&](const Street& s) {
    double k[8];
    kerbLines(s, k);
    for (int n = 0; n < 2; ++n) {
      const double kx1 = k[4 * n], ky1 = k[4 * n + 1], kx2 = k[4 * n + 2], ky2 = k[4 * n + 3];
      for (int e = 0; e < 4; ++e) {
        double x, y;
        if (!crossing(edge(e, 0), edgeY(e, 0), edge(e, 1), edgeY(e, 1), kx1, ky1, kx2, ky2, e == 0 ? 0.1 : 1.0, &x,
                      &y))
          continue;
        if (e == 0) consider(std::hypot(x - from1[0], y - from1[1]), x, y);
        if (e == 1) endCut = true;
        if (e == 2) consider(std::hypot(x - from3[0], y - from3[1]), x, y);
        if (e == 3) startCut = true;
      }
      if (blocked()) return true;
    }
    return false;
  };
  if (near) {
    for (int j : near->streets(box))
      if (j != i && streetBlocks(near->street(j))) return -1;
  } else {
    for (int j = 1; j <= t.l_st; ++j)
      if (j != i && streetBlocks(streetOf(t, parm, parm2, j))) return -1;
  }

  startCut = endCut = false;
  const double cx = (c[0] + c[2] + c[4] + c[6]) / 4, cy = (c[1] + c[3] + c[5] + c[7]) / 4;
  // True when the candidate cannot stand beside entry k.
  const auto buildingBlocks = [&](int k) {
    double z[8], b[8];
    if (!obstacleCorners(t, parm, k, z, b)) return false;
    if (inCorners(cx, cy, z)) return true;
    if (inCorners((z[0] + z[2] + z[4] + z[6]) / 4, (z[1] + z[3] + z[5] + z[7]) / 4, c)) return true;
    int corners = 0;
    for (int n = 0; n < 4; ++n) corners += inCorners(b[2 * n], b[2 * n + 1], c);
    if (corners >= 2) return true;
    for (int e = 0; e < 4; ++e) {
      const double ax = edge(e, 0), ay = edgeY(e, 0), bx = edge(e, 1), by = edgeY(e, 1);
      for (int f = 0; f < 4; ++f) {
        const int g = (f + 1) % 4;
        const double kx1 = b[2 * f], ky1 = b[2 * f + 1], kx2 = b[2 * g], ky2 = b[2 * g + 1];
        double x, y;
        // Lines too near parallel end the tries of this edge.
        if (!Kvo1MakeClass::KVOperesLines(ax, ay, bx, by, kx1, ky1, kx2, ky2, &x, &y)) break;
        if (!inBox(x, y, ax, ay, bx, by, 0.1) || !inBox(x, y, kx1, ky1, kx2, ky2, 0.1)) continue;
        if (e == 0) consider(std::hypot(x - from1[0], y - from1[1]), x, y);
        if (e == 2) consider(std::hypot(x - from3[0], y - from3[1]), x, y);
        if (e == 1 || e == 3) {
          (e == 1 ? endCut : startCut) = true;
          double ix, iy;
          const double d = plPeresInsideDist(kx1, ky1, kx2, ky2, c, pass.iord, &ix, &iy);
          consider(d, ix, iy);
        }
      }
    }
    return blocked();
  };
  if (near) {
    for (int k : near->buildings(box))
      if (buildingBlocks(k)) return -1;
  } else {
    for (int k = 0; k <= t.l_bld; ++k)
      if (buildingBlocks(k)) return -1;
  }

  if (dismax <= 1) return 0;
  *xp = mx;
  *yp = my;
  pass.distot += dismax;
  return pass.distot + 1;
}

}  // namespace autobld

bool plChkBldCenter(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, double xb, double yb,
                    double xe, double ye) {
  return autobld::centreFree(t, parm, parm2, nullptr, xb, yb, xe, ye);
}

double plPeresInsideDist(double ax, double ay, double bx, double by, const double c[8], int iord, double* xp,
                         double* yp) {
  const double mx = (c[0] + c[2] + c[4] + c[6]) / 4, my = (c[1] + c[3] + c[5] + c[7]) / 4;
  const auto inside = [&](double x, double y) {
    for (int e = 0; e < 4; ++e) {
      const int f = (e + 1) % 4;
      const double* p = &c[2 * e];
      const double* q = &c[2 * f];
      if (autobld::sign(autobld::cross(p[0], p[1], q[0], q[1], x, y)) !=
          autobld::sign(autobld::cross(p[0], p[1], q[0], q[1], mx, my)))
        return false;
    }
    return true;
  };
  // The start side runs c4 -> c1, the end side c2 -> c3.
  const double* p = iord == 2 ? &c[2] : &c[6];
  const double* q = iord == 2 ? &c[4] : &c[0];
  const double sideLen = std::hypot(q[0] - p[0], q[1] - p[1]);
  const auto depth = [&](double x, double y) {
    if (!inside(x, y) || sideLen == 0) return 0.0;
    return std::fabs(autobld::cross(p[0], p[1], q[0], q[1], x, y)) / sideLen;
  };
  const double da = depth(ax, ay), db = depth(bx, by);
  if (da > db) {
    *xp = ax;
    *yp = ay;
    return da;
  }
  *xp = bx;
  *yp = by;
  return db;
}

double PLfindPeres(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, int i, const double c[8],
                   PeresPass& pass, double* xp, double* yp) {
  return autobld::findPeres(t, parm, parm2, nullptr, i, c, pass, xp, yp);
}

void plNextBuildingKind(PlanTables& t, Kvo2ParmClass& parm2) {
  const int on = autobld::enabledClasses(t);
  if (on < 2) return;
  if (t.bldRun < t.bldRunLimit) {
    ++t.bldRun;
    return;
  }
  const bool list = t.l_pbld >= 0;
  const int last = autobld::lastTriple(t);
  int cls = 0;
  if (list) {
    const int r = std::clamp(t.bldTriple, 0, last);
    if (t.btip == t.pbld1[r])
      cls = 1;
    else if (t.btip == t.pbld2[r])
      cls = 2;
    else if (t.btip == t.pbld3[r])
      cls = 3;
  } else if (t.btip >= 1 && t.btip <= 3) {
    cls = t.btip;
  }
  if (on == 3) {
    cls = cls % 3 + 1;
  } else {
    const int a = t.bldClassOn[0] ? 1 : 2;
    const int b = t.bldClassOn[2] ? 3 : 2;
    cls = cls == a ? b : a;
  }
  t.bldRun = 1;
  t.bldRunLimit = parm2.KVO2tukRand(t.bldClassLo[cls - 1], t.bldClassHi[cls - 1]);
  if (!list) {
    t.btip = static_cast<std::int16_t>(cls);
    return;
  }
  const int r = std::clamp(parm2.KVO2tukRand(0, last), 0, last);
  t.bldTriple = r;
  const std::uint16_t kind = cls == 1 ? t.pbld1[r] : (cls == 2 ? t.pbld2[r] : t.pbld3[r]);
  t.btip = static_cast<std::int16_t>(kind);
}

bool PLautoMakeBld(PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, osg::Group* planGroup,
                   const std::string& zonePath, AutoBldSearch search) {
  if (autobld::enabledClasses(t) == 0) {
    TukSysClass::tukBox(59, 0, 1, "");
    return false;
  }
  if (t.l_st < 1) {
    TukSysClass::tukBox(73, 0, 1, "");
    return false;
  }
  if (t.l_st >= 2 && !t.networkReady) {
    TukSysClass::tukBox(60, 0, 1, "");
    return false;
  }
  const autobld::Zone zone = autobld::readZone(zonePath);
  autobld::Run run(t, parm, parm2, planGroup, search);
  for (int i = 1; i <= t.l_st; ++i) {
    if (zone.on && !(zone.holds(t.x1st[i], t.y1st[i]) && zone.holds(t.x2st[i], t.y2st[i]))) continue;
    if (!run.segment(i)) break;
  }
  return true;
}

}  // namespace planedit
