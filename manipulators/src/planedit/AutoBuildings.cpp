// Automatic buildings along the street segments.
#include <manipulators/PlanAutoBuildings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <kvo/bytes.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "planedit/PlanIo.h"

namespace planedit {

// Named, not anonymous: the library compiles in batches of files.
namespace autobld {

constexpr int kKinds = 256;      // the building-kind table
constexpr int kMedianKinds = 8;  // the parameter object's median table holds kinds 0..8
constexpr int kAttempts = 5;     // shift attempts of a pass
constexpr std::size_t kZoneBytes = 32;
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

int enabledClasses(const PlanTables& t) {
  return static_cast<int>(t.bldClassOn[0]) + static_cast<int>(t.bldClassOn[1]) + static_cast<int>(t.bldClassOn[2]);
}

int lastTriple(const PlanTables& t) { return std::min<int>(t.l_pbld, PlanTables::kMaxTriples - 1); }

struct Zone {
  bool on = false;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool holds(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

// The first rectangle of the zone file; the file is consumed.
Zone readZone(const std::string& path) {
  Zone z;
  std::string bytes;
  if (readWhole(path, bytes, kZoneBytes) != FileRead::Read) return z;
  if (bytes.size() < kZoneBytes) {
    refuseFile(7, path + " (no whole zone; buildings along every segment)");
  } else {
    kvo::ByteReader in(bytes);
    z.xmin = in.f64();
    z.ymin = in.f64();
    z.xmax = in.f64();
    z.ymax = in.f64();
    const bool finite =
        std::isfinite(z.xmin) && std::isfinite(z.ymin) && std::isfinite(z.xmax) && std::isfinite(z.ymax);
    // The editor writes its corners sorted; anything else is damage.
    if (!finite || z.xmin > z.xmax || z.ymin > z.ymax)
      refuseFile(7, path + " (damaged zone; buildings along every segment)");
    else
      z.on = true;
  }
  std::remove(kvo::nativePath(path).c_str());
  return z;
}

// One run: the tables, the current kind's sizes and what it reported.
class Run {
 public:
  Run(PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, osg::Group* planGroup)
      : t_(t), parm_(parm), parm2_(parm2), planGroup_(planGroup) {}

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
  const Street s = streetOf(t_, parm_, parm2_, i);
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
        const double r = PLfindPeres(t_, parm_, parm2_, i, c, pass, &px, &py);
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
        if (!plChkBldCenter(t_, parm_, parm2_, xb, yb, xe, ye)) break;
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

}  // namespace autobld

bool plChkBldCenter(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, double xb, double yb,
                    double xe, double ye) {
  const double cx = (xb + xe) / 2, cy = (yb + ye) / 2;
  for (int k = 1; k <= t.l_st; ++k) {
    const autobld::Street s = autobld::streetOf(t, parm, parm2, k);
    const double hx = s.h * s.nx, hy = s.h * s.ny;
    const double ax1 = s.x1 - hx, ay1 = s.y1 - hy, ax2 = s.x2 - hx, ay2 = s.y2 - hy;
    const double bx1 = s.x1 + hx, by1 = s.y1 + hy, bx2 = s.x2 + hx, by2 = s.y2 + hy;
    if (cx < std::min({ax1, ax2, bx1, bx2}) || cx > std::max({ax1, ax2, bx1, bx2}) ||
        cy < std::min({ay1, ay2, by1, by2}) || cy > std::max({ay1, ay2, by1, by2}))
      continue;
    const int right = autobld::cross(ax1, ay1, ax2, ay2, cx, cy) > 0 ? 1 : -1;
    const int left = autobld::cross(bx1, by1, bx2, by2, cx, cy) > 0 ? 1 : -1;
    if (right != left) return false;
  }
  return true;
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

  for (int j = 1; j <= t.l_st; ++j) {
    if (j == i) continue;
    const autobld::Street s = autobld::streetOf(t, parm, parm2, j);
    for (const double off : {-(s.e1 + s.h), s.e2 + s.h}) {
      const double kx1 = s.x1 + off * s.nx, ky1 = s.y1 + off * s.ny;
      const double kx2 = s.x2 + off * s.nx, ky2 = s.y2 + off * s.ny;
      for (int e = 0; e < 4; ++e) {
        double x, y;
        if (!autobld::crossing(edge(e, 0), edgeY(e, 0), edge(e, 1), edgeY(e, 1), kx1, ky1, kx2, ky2, e == 0 ? 0.1 : 1.0,
                               &x, &y))
          continue;
        if (e == 0) consider(std::hypot(x - from1[0], y - from1[1]), x, y);
        if (e == 1) endCut = true;
        if (e == 2) consider(std::hypot(x - from3[0], y - from3[1]), x, y);
        if (e == 3) startCut = true;
      }
      if (blocked()) return -1;
    }
  }

  startCut = endCut = false;
  const double cx = (c[0] + c[2] + c[4] + c[6]) / 4, cy = (c[1] + c[3] + c[5] + c[7]) / 4;
  for (int k = 0; k <= t.l_bld; ++k) {
    double z[8], b[8];
    if (!autobld::obstacleCorners(t, parm, k, z, b)) continue;
    if (autobld::inCorners(cx, cy, z)) return -1;
    if (autobld::inCorners((z[0] + z[2] + z[4] + z[6]) / 4, (z[1] + z[3] + z[5] + z[7]) / 4, c)) return -1;
    int corners = 0;
    for (int n = 0; n < 4; ++n) corners += autobld::inCorners(b[2 * n], b[2 * n + 1], c);
    if (corners >= 2) return -1;
    for (int e = 0; e < 4; ++e) {
      const double ax = edge(e, 0), ay = edgeY(e, 0), bx = edge(e, 1), by = edgeY(e, 1);
      for (int f = 0; f < 4; ++f) {
        const int g = (f + 1) % 4;
        const double kx1 = b[2 * f], ky1 = b[2 * f + 1], kx2 = b[2 * g], ky2 = b[2 * g + 1];
        double x, y;
        // Lines too near parallel end the tries of this edge.
        if (!Kvo1MakeClass::KVOperesLines(ax, ay, bx, by, kx1, ky1, kx2, ky2, &x, &y)) break;
        if (!autobld::inBox(x, y, ax, ay, bx, by, 0.1) || !autobld::inBox(x, y, kx1, ky1, kx2, ky2, 0.1)) continue;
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
    if (blocked()) return -1;
  }

  if (dismax <= 1) return 0;
  *xp = mx;
  *yp = my;
  pass.distot += dismax;
  return pass.distot + 1;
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
                   const std::string& zonePath) {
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
  autobld::Run run(t, parm, parm2, planGroup);
  for (int i = 1; i <= t.l_st; ++i) {
    if (zone.on && !(zone.holds(t.x1st[i], t.y1st[i]) && zone.holds(t.x2st[i], t.y2st[i]))) continue;
    if (!run.segment(i)) break;
  }
  return true;
}

}  // namespace planedit
