// Trees along buildings: three zones per building beside a street, trimmed
// at yard entrances and between neighbours, each written as a lawn record
// with its rows of trees.
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/PlanZones.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <osg/Geometry>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/AttachmentCodec.h>
#include <scene/Kvo1MakeClass.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {

using Zones = PlanTables::BuildingZones;

// The yard-entrance code of a segment's chain.
constexpr std::int16_t kYardEntrance = 896;
// Width factors of the side zones, and the distance kept between a wall and a zone: a building
// with sta_len 10 laid by its length gets side zones 0.8 * 10 = 8 wide.
constexpr double kSideFactorL = 0.8, kSideFactorW = 1.2, kGap = 1.5;

// Messages of one run, each shown once.
class RunMessages {
 public:
  // insert().second is true only for a text not yet in the set, so a fault shared by a hundred
  // buildings opens one box per run.
  void show(const std::string& text) {
    if (shown_.insert(text).second) TukSysClass::tukBox0(text.c_str());
  }

 private:
  std::set<std::string> shown_;
};

// Passing this test means bstn is neither 0 nor above l_st, which the loops below rely on before
// they index the segment tables with it.
bool live(const BuildingEntry& b, const PlanTables& t) {
  return b.bblk != kDeleted && b.bstn != 0 && b.bstn <= t.l_st;
}

double dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Sign of a point against the line through A and B: +1 on or left of it.
int sideOf(double ax, double ay, double bx, double by, double px, double py) {
  // Twice the signed area of the triangle A, B, P. With A (0,0) and B (10,0) the point (3,2) gives
  // 20 and so +1, (3,-2) gives -20 and so -1; a value of exactly 0 falls to -1.
  const double v = (ay - by) * px + (bx - ax) * py + (ax * by - bx * ay);
  return v > 0 ? 1 : -1;
}

// All eight coordinates have to be at or below kZoneAbsent. The negated comparison makes a NaN
// fail as well.
bool present(double a, double b, double c, double d, double e, double f, double g, double h) {
  for (double v : {a, b, c, d, e, f, g, h})
    if (!(v <= PlanTables::kZoneAbsent)) return false;
  return true;
}

// Corner order used for side zones throughout: 0 inner near, 1 outer near, 2 outer far, 3 inner
// far. Inner means beside the wall, near means towards the street.
TreeZone sideZone1(const Zones& z) {
  return {{z.ai_xn1, z.zo_xn1, z.zo_xf1, z.ai_xf1}, {z.ai_yn1, z.zo_yn1, z.zo_yf1, z.ai_yf1}};
}
TreeZone sideZone2(const Zones& z) {
  return {{z.ai_xn2, z.zo_xn2, z.zo_xf2, z.ai_xf2}, {z.ai_yn2, z.zo_yn2, z.zo_yf2, z.ai_yf2}};
}
// The front zone goes round the other way about: 0 and 1 are its street edge at ends 1 and 2, 2
// and 3 its edge towards the building at ends 2 and 1.
TreeZone frontZone(const Zones& z) {
  return {{z.z3_xn1, z.z3_xn2, z.z3_xf2, z.z3_xf1}, {z.z3_yn1, z.z3_yn2, z.z3_yf2, z.z3_yf1}};
}
bool present(const TreeZone& q) {
  return present(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3]);
}
// Corners a and b lie at least d apart in x or in y.
bool wide(const TreeZone& q, int a, int b, double d) {
  // The axes are tested apart, not the true distance: corners 3.4 apart in both x and y are about
  // 4.8 from each other, yet fail a d of 3.5.
  return !(std::fabs(q.x[a] - q.x[b]) < d && std::fabs(q.y[a] - q.y[b]) < d);
}

// Where a building's zones go in the working set: the side zone whose outer
// near corner is nearer to segment end 1 becomes zone 1.
void store(Zones& z, double sx, double sy, const TreeZone& za1, const TreeZone& za2, const TreeZone& za3) {
  // On equal distances za2 becomes zone 1. The trimming between neighbours depends on this order,
  // as it sets zone 1 against the neighbour towards segment end 1.
  const double dA = dist(sx, sy, za1.x[1], za1.y[1]), dB = dist(sx, sy, za2.x[1], za2.y[1]);
  const TreeZone& one = dB <= dA ? za2 : za1;
  const TreeZone& two = dB <= dA ? za1 : za2;
  z.ai_xn1 = one.x[0], z.ai_yn1 = one.y[0], z.zo_xn1 = one.x[1], z.zo_yn1 = one.y[1];
  z.zo_xf1 = one.x[2], z.zo_yf1 = one.y[2], z.ai_xf1 = one.x[3], z.ai_yf1 = one.y[3];
  z.ai_xn2 = two.x[0], z.ai_yn2 = two.y[0], z.zo_xn2 = two.x[1], z.zo_yn2 = two.y[1];
  z.zo_xf2 = two.x[2], z.zo_yf2 = two.y[2], z.ai_xf2 = two.x[3], z.ai_yf2 = two.y[3];
  const double d0 = dist(sx, sy, za3.x[0], za3.y[0]), d1 = dist(sx, sy, za3.x[1], za3.y[1]);
  // Corners 1 and 2 form one end of the front zone, 0 and 3 the other. The end whose street corner
  // is nearer to segment end 1 is stored as end 1, so it matches side zone 1.
  const int n1 = d1 <= d0 ? 1 : 0, f1 = d1 <= d0 ? 2 : 3, n2 = d1 <= d0 ? 0 : 1, f2 = d1 <= d0 ? 3 : 2;
  z.z3_xn1 = za3.x[n1], z.z3_yn1 = za3.y[n1], z.z3_xf1 = za3.x[f1], z.z3_yf1 = za3.y[f1];
  z.z3_xn2 = za3.x[n2], z.z3_yn2 = za3.y[n2], z.z3_xf2 = za3.x[f2], z.z3_yf2 = za3.y[f2];
}

// The rows of every building zone: up to four rows a side, spacings drawn,
// only the third tree kind.
TreeRowParams buildingRows() {
  // No side is switched on here: the caller picks the sides for each zone on its own copy.
  TreeRowParams p;
  for (int s = 0; s < 4; ++s) {
    p.laneRnd[s] = p.stepRnd[s] = p.brat[s] = true;
    p.k1[s] = 1;
    p.k2[s] = 4;
    p.lmin[s] = 3.0, p.lmax[s] = 4.5;
    p.btmi[s] = 3.0, p.btma[s] = 4.5;
    p.drt[s] = 1.0;
    p.kindOn[2][s] = true;
    for (int k = 0; k < 4; ++k) p.kindSw2[k][s] = p.kindSw3[k][s] = true;
  }
  return p;
}

// Moves the zone end at (nx, ny)-(fx, fy) by d towards the other end.
void giveWay(double d, double& nx, double& ny, double& fx, double& fy, double tnx, double tny, double tfx,
             double tfy) {
  // The start point goes in by value, so the same variables can take the result. An end corner
  // that is d or less from its target stays where it is, so a narrow zone is not folded over.
  plStepToPoint(d, nx, ny, tnx, tny, nx, ny);
  plStepToPoint(d, fx, fy, tfx, tfy, fx, fy);
}

}  // namespace

// From (0,0) towards (10,0) with d 2 the result is (2,0); towards (1,0) it is the start point,
// because the step would reach or pass the target. Results are rounded to single precision on both
// paths.
void plStepToPoint(double d, double ax, double ay, double bx, double by, double& x, double& y) {
  const double l = dist(ax, ay, bx, by);
  if (l <= d || !(l > 0)) {
    x = static_cast<float>(ax);
    y = static_cast<float>(ay);
    return;
  }
  x = static_cast<float>(ax + d * (bx - ax) / l);
  y = static_cast<float>(ay + d * (by - ay) / l);
}

// Corners are numbered 1 to 4 and index 0 stays unused, to match plDepthCorner. The distances to
// the two segment ends are left squared, which is enough for comparing them. On false the four
// arrays are not filled.
bool plDstBld(const PlanTables& t, const Kvo1ParmClass& parm, int i, int n, double X[5], double Y[5], double d1[5],
              double d2[5]) {
  double c[8];
  if (!plGetBldCorns(t, parm, 'b', i, c)) return false;
  for (int k = 1; k <= 4; ++k) {
    X[k] = c[2 * (k - 1)];
    Y[k] = c[2 * (k - 1) + 1];
    d1[k] = (X[k] - t.x1st[n]) * (X[k] - t.x1st[n]) + (Y[k] - t.y1st[n]) * (Y[k] - t.y1st[n]);
    d2[k] = (X[k] - t.x2st[n]) * (X[k] - t.x2st[n]) + (Y[k] - t.y2st[n]) * (Y[k] - t.y2st[n]);
  }
  return true;
}

// Gives the corner next to n1 that is not n2, so the edge from n1 to it runs along the building's
// depth: a front of 1 and 2 gives 4, a front of 2 and 1 gives 3. Equal or diagonal corners form no
// front and give 0.
int plDepthCorner(int n1, int n2) {
  static const int pairs[8][3] = {{1, 2, 4}, {2, 3, 1}, {3, 4, 2}, {4, 1, 3},
                                  {2, 1, 3}, {3, 2, 4}, {4, 3, 1}, {1, 4, 2}};
  for (const auto& p : pairs)
    if (p[0] == n1 && p[1] == n2) return p[2];
  return 0;
}

// Lays the zones from two directions: u runs along the front and out past n1, v runs from the
// depth corner g towards the street. Every refusal comes before the first write to za1, za2 and
// za3.
bool plBldTreeZones(const PlanTables& t, const Kvo1ParmClass& parm, const double X[5], const double Y[5], int n1,
                    int n2, int g, std::uint16_t bldt, char bpov, TreeZone& za1, TreeZone& za2, TreeZone& za3) {
  if (bldt >= 256 || n1 < 1 || n1 > 4 || n2 < 1 || n2 > 4 || g < 1 || g > 4) return false;
  const Kvo1ParmClass::BuildingKind& kind = parm.bldKind[bldt];
  const bool l = bpov == 'l';
  // With 'l' the front is the building's length and the depth its width; otherwise the two swap.
  // Dividing by them turns the corner differences into u and v.
  const double lf = l ? kind.bld_len : kind.bld_wid, ld = l ? kind.bld_wid : kind.bld_len;
  // A kind without sizes gives no direction to lay zones in.
  if (!(std::fabs(lf) > 0) || !(std::fabs(ld) > 0)) return false;
  const double w = l ? kSideFactorL * t.sta_len : kSideFactorW * t.sta_wid;
  // Depth of the front zone, what is left of the strip after the gap and 2.5 more: 7 gives 7 - 1.5
  // - 2.5 = 3. A strip of 4 or less would give nothing or a reversed zone, so 0.1 is used.
  double f = (l ? t.sta_wid : t.sta_len) - kGap - 2.5;
  if (f <= 0) f = 0.1;
  const double ux = (X[n1] - X[n2]) / lf, uy = (Y[n1] - Y[n2]) / lf;
  const double vx = (X[n1] - X[g]) / ld, vy = (Y[n1] - Y[g]) / ld;
  const double gx = kGap * ux, gy = kGap * uy, wx = w * ux, wy = w * uy, hx = kGap * vx, hy = kGap * vy;
  // Far ends of the side zones, 80 percent of the way back along the walls. The depth vector from
  // n1 to g serves at n2 too, since the corner opposite g is not passed in.
  const double b1x = X[n1] - 0.8 * (X[n1] - X[g]), b1y = Y[n1] - 0.8 * (Y[n1] - Y[g]);
  const double b2x = X[n2] - 0.8 * (X[n1] - X[g]), b2y = Y[n2] - 0.8 * (Y[n1] - Y[g]);
  za1 = {{X[n1] + gx + hx, X[n1] + gx + wx + hx, b1x + gx + wx, b1x + gx},
         {Y[n1] + gy + hy, Y[n1] + gy + wy + hy, b1y + gy + wy, b1y + gy}};
  za2 = {{X[n2] - gx + hx, X[n2] - gx - wx + hx, b2x - gx - wx, b2x - gx},
         {Y[n2] - gy + hy, Y[n2] - gy - wy + hy, b2y - gy - wy, b2y - gy}};
  // The front zone takes its back edge from the outer near corners of the side zones, so it spans
  // both of them: a front of 20 with side zones 8 wide gives 20 + 2 * (1.5 + 8) = 39.
  za3.x[3] = za1.x[1], za3.y[3] = za1.y[1];
  za3.x[2] = za2.x[1], za3.y[2] = za2.y[1];
  za3.x[0] = za3.x[3] + f * vx, za3.y[0] = za3.y[3] + f * vy;
  za3.x[1] = za3.x[2] + f * vx, za3.y[1] = za3.y[2] + f * vy;
  return true;
}

// l_bld is the last index in use, so an empty table (-1) still gets two entries. Freeing first
// gives every run new entries, which the neighbour search needs.
void plAllocArbld(PlanTables& t) {
  plFreeArbld(t);
  t.arbld.assign(static_cast<std::size_t>(t.l_bld + 3 > 0 ? t.l_bld + 3 : 0), Zones{});
  t.arbldAllocated = true;
}

void plFreeArbld(PlanTables& t) {
  if (!t.arbldAllocated) return;
  t.arbld.clear();
  t.arbld.shrink_to_fit();
  t.arbldAllocated = false;
}

// Finds for each building the nearest one on the same segment and the same side of it, once
// towards segment end 1 (arbld1) and once the other way (arbld2). Run it on newly allocated
// entries: an index left from before would stay, as no distance is below the starting best of 0.
void plFindBldNeighbours(PlanTables& t, BldSearch search) {
  const auto mid = [&](int k, double& x, double& y) {
    x = (t.bld[k].xb + t.bld[k].xe) / 2.0;
    y = (t.bld[k].yb + t.bld[k].ye) / 2.0;
  };
  // The full scan's candidates are those the list holds, in the same order.
  std::vector<int> all;
  std::unique_ptr<BldBySegment> bySegment;
  if (search == BldSearch::Full) {
    all.resize(static_cast<std::size_t>(t.l_bld + 1));
    for (int j = 0; j <= t.l_bld; ++j) all[j] = j;
  } else {
    bySegment = std::make_unique<BldBySegment>(t);
  }
  for (int i = 0; i <= t.l_bld; ++i) {
    const BuildingEntry& b = t.bld[i];
    if (!live(b, t)) continue;
    const int n = b.bstn;
    const double x1 = t.x1st[n], y1 = t.y1st[n], x2 = t.x2st[n], y2 = t.y2st[n];
    double mx, my;
    mid(i, mx, my);
    const int side = sideOf(x1, y1, x2, y2, mx, my);
    // The perpendicular to the segment through the midpoint.
    const double px = mx + (y2 - y1), py = my + (x1 - x2);
    // Tells which side of the perpendicular holds segment end 1; neighbours on that side compete
    // for arbld1, the others for arbld2.
    const int endSide = sideOf(mx, my, px, py, x1, y1);
    double best1 = 0, best2 = 0;
    const int* first = bySegment ? bySegment->begin(n) : all.data();
    const int* last = bySegment ? bySegment->end(n) : all.data() + all.size();
    for (const int* at = first; at != last; ++at) {
      const int j = *at;
      const BuildingEntry& o = t.bld[j];
      if (j == i || o.bblk == kDeleted || o.bstn != b.bstn) continue;
      double jx, jy;
      mid(j, jx, jy);
      // Buildings across the street are no neighbours, however near.
      if (sideOf(x1, y1, x2, y2, jx, jy) != side) continue;
      const double d = dist(mx, my, jx, jy);
      if (sideOf(mx, my, px, py, jx, jy) == endSide) {
        // A negative index means none found yet, so the first candidate is taken whatever best1
        // holds. The strict comparison keeps the earlier candidate on equal distances, so the
        // order of candidates matters.
        if (t.arbld[i].arbld1 < 0 || d < best1) t.arbld[i].arbld1 = j, best1 = d;
      } else if (t.arbld[i].arbld2 < 0 || d < best2) {
        t.arbld[i].arbld2 = j, best2 = d;
      }
    }
  }
}

namespace {

// Sets each building's zone 1 against zone 2 of its arbld1 neighbour and shortens them where they
// come too close. Only arbld1 is followed, so two buildings that are each other's neighbours are
// handled once. All zones must have been stored before.
void chkCutTreeZona(PlanTables& t, RunMessages& messages) {
  for (int i = 0; i <= t.l_bld; ++i) {
    if (!live(t.bld[i], t) || t.arbld[i].arbld1 < 0) continue;
    Zones& a = t.arbld[i];
    Zones& b = t.arbld[a.arbld1];
    if (!present(sideZone1(a)) || !present(sideZone2(b))) continue;
    const double wi = dist(a.ai_xn1, a.ai_yn1, a.zo_xn1, a.zo_yn1);
    const double wj = dist(b.ai_xn2, b.ai_yn2, b.zo_xn2, b.zo_yn2);
    // The line through j's inner near corner across j's inner edge.
    const double ex = b.ai_xf2 - b.ai_xn2, ey = b.ai_yf2 - b.ai_yn2;
    double cx, cy;
    // Crosses building i's inner edge with the perpendicular to j's inner edge; the distance from
    // the crossing to j's corner is the space between the two walls' zones. Without a crossing
    // there is nothing to measure and the pair stays uncut.
    if (!Kvo1MakeClass::KVOperesLines(a.ai_xn1, a.ai_yn1, a.ai_xf1, a.ai_yf1, b.ai_xn2, b.ai_yn2, b.ai_xn2 - ey,
                                      b.ai_yn2 + ex, &cx, &cy)) {
      messages.show("plman04(plChkCutTreeZona): ERROR: wrong PERES-1");
      continue;
    }
    const double gap = dist(cx, cy, b.ai_xn2, b.ai_yn2);
    if (!(gap < wi + wj + 1.0)) continue;
    const double o = wi + wj + 1.0 - gap;
    // The clearly wider zone gives up the whole overlap, and widths within 1 of each other share
    // it. With wi 4, wj 6 and gap 9 the overlap is 4 + 6 + 1 - 9 = 2, all taken from j; with 5 and
    // 5 each side loses 1.
    const double oj = wi < wj - 1 ? o : wj < wi - 1 ? 0 : o / 2;
    const double oi = o - oj;
    if (oj > 0) giveWay(oj, b.zo_xn2, b.zo_yn2, b.zo_xf2, b.zo_yf2, b.ai_xn2, b.ai_yn2, b.ai_xf2, b.ai_yf2);
    if (oi > 0) giveWay(oi, a.zo_xn1, a.zo_yn1, a.zo_xf1, a.zo_yf1, a.ai_xn1, a.ai_yn1, a.ai_xf1, a.ai_yf1);
    // The front zones end in line with the side zones' outer edges, so they are shortened by the
    // same amounts at the facing ends. If either is absent, only the side zones are cut.
    if (!present(frontZone(a)) || !present(frontZone(b))) continue;
    if (oj > 0) giveWay(oj, b.z3_xn2, b.z3_yn2, b.z3_xf2, b.z3_yf2, b.z3_xn1, b.z3_yn1, b.z3_xf1, b.z3_yf1);
    if (oi > 0) giveWay(oi, a.z3_xn1, a.z3_yn1, a.z3_xf1, a.z3_yf1, a.z3_xn2, a.z3_yn2, a.z3_xf2, a.z3_yf2);
  }
}

}  // namespace

void plChkCutTreeZona(PlanTables& t) {
  RunMessages messages;
  chkCutTreeZona(t, messages);
}

// The corners must come in order round the quad. Colour parts run from 0 to 255 and are scaled to
// 0 to 1; one colour covers the whole quad.
osg::ref_ptr<osg::Geode> plMakeZoneQuad(int r, int g, int b, const double x[4], const double y[4], double h) {
  osg::ref_ptr<osg::Geometry> geom = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (int k = 0; k < 4; ++k) v->push_back(osg::Vec3(x[k], y[k], h));
  geom->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
  geom->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  geom->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geom.get());
  return geode;
}

void plPrintArbld(const PlanTables& t) {
  const std::string path = kvo::nativePath("_-_arbld.txt");
  // The print is switched on by the file itself: it is rewritten when already there and never
  // created.
  if (!kvo::isRegularFile(path)) return;
  std::string text;
  char line[512];
  std::snprintf(line, sizeof line, "PRINT arbld1[], arbld2[] (l_bld=%d)\n\n", t.l_bld);
  text += line;
  for (int i = 0; i <= t.l_bld && i < static_cast<int>(t.arbld.size()); ++i) {
    const Zones& z = t.arbld[i];
    std::snprintf(line, sizeof line,
                  "%3d) b1=%3d b2=%3d xn1=%8.1f yn1=%8.1f xf1=%8.1f yf1=%8.1f xn2=%8.1f yn2=%8.1f xf2=%8.1f "
                  "yf2=%8.1f\n",
                  i, z.arbld1, z.arbld2, z.zo_xn1, z.zo_yn1, z.zo_xf1, z.zo_yf1, z.zo_xn2, z.zo_yn2, z.zo_xf2,
                  z.zo_yf2);
    text += line;
  }
  if (!kvo::writeFileAtomic(path, text))
    TukSysClass::tukBox(55, 0, 1, "plman04(plPrintArbld): cannot open <_-_arbld.txt> for write");
}

// Works in passes, since trimming needs the zones of both neighbours: find neighbours, lay and
// store all zones, trim them, then write the records and rows.
bool PLbldTrees(PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup,
                const std::function<void(PlanTables&)>& atZones, BldSearch search) {
  // Starts the random sequence from a fixed seed, so a run does not depend on what was drawn
  // before it; finish sets it back for whatever comes next.
  kvo::srand15(0);
  RunMessages messages;
  // Both files of set 1 begin with the tag alone.
  TreeFile trees{"Scene000.t01", kvo1make::encodeTreeRows({}, true), false};
  std::string lawns = kvo1make::encodeLawnZones({}, true);
  // Both exits pass through here, so a plan without buildings still replaces the files with ones
  // holding the tag alone. If the lawn file cannot be written, the tree file is not tried.
  const auto finish = [&](bool result) {
    kvo::srand15(0);
    if (!writeWhole("Scene000.g01", lawns) || !writeWhole(trees.name, trees.bytes)) result = false;
    if (t.dvorOnBld > 0) {
      char text[160];
      std::snprintf(text, sizeof text, "WARNING!\n\nFound %d dvor on bld! Turn on bprt, bprt9 in plman01 for print",
                    t.dvorOnBld);
      TukSysClass::tukBox0(text);
    }
    return result;
  };
  if (t.l_bld < 0) return finish(false);

  plAllocArbld(t);
  plFindBldNeighbours(t, search);
  for (int i = 0; i <= t.l_bld; ++i) {
    const BuildingEntry& b = t.bld[i];
    if (!live(b, t)) continue;
    if (b.bpov != 'l' && b.bpov != 'w') {
      messages.show("PLMAN01(plDstBld): ERROR: wrong bpov[]");
      continue;
    }
    // bldt indexes the kind table, which plBldTreeZones also limits to 256 entries.
    if (b.bldt >= 256) {
      messages.show("Parameter <btip> in plGetBldCorns() is wrong...");
      continue;
    }
    double X[5], Y[5], d1[5], d2[5];
    if (!plDstBld(t, parm, i, b.bstn, X, Y, d1, d2)) continue;
    // The corners nearest to the segment's ends; a tie leaves the building
    // without a front.
    int n1 = 0, n2 = 0;
    bool tie1 = false, tie2 = false;
    for (int k = 1; k <= 4; ++k) {
      // A strictly nearer corner clears an earlier tie: distances 9, 4, 4, 1 give corner 4 without
      // a tie, while 9, 4, 4, 25 leave corner 2 tied.
      if (n1 == 0 || d1[k] < d1[n1]) n1 = k, tie1 = false;
      else if (d1[k] == d1[n1]) tie1 = true;
      if (n2 == 0 || d2[k] < d2[n2]) n2 = k, tie2 = false;
      else if (d2[k] == d2[n2]) tie2 = true;
    }
    if (tie1) {
      messages.show("PLMAN01(bldtree): ERROR n_1=0");
      continue;
    }
    if (tie2) {
      messages.show("PLMAN01(bldtree): ERROR n_2=0");
      continue;
    }
    const int g = plDepthCorner(n1, n2);
    TreeZone za1, za2, za3;
    // g is 0 when one corner is nearest to both segment ends, or when the two nearest are
    // diagonal; such a building is passed over without a message.
    if (g == 0 || !plBldTreeZones(t, parm, X, Y, n1, n2, g, b.bldt, b.bpov, za1, za2, za3)) continue;
    // The yard cut works on the local zones before they are stored, so the trimming between
    // neighbours measures the widths that remain.
    if (znFindStreetCode(t, b.bstn, kYardEntrance, -1) != -1) {
      double c[8];
      if (plGetBldCorns(t, parm, 'b', i, c)) znCutTreeZonaDvor(t, b.bstn, i, c, za1, za2, za3);
    }
    store(t.arbld[i], t.x1st[b.bstn], t.y1st[b.bstn], za1, za2, za3);
  }
  chkCutTreeZona(t, messages);

  const TreeRowParams rows = buildingRows();
  for (int i = 0; i <= t.l_bld; ++i) {
    if (!live(t.bld[i], t)) continue;
    const Zones& z = t.arbld[i];
    const TreeZone side[2] = {sideZone1(z), sideZone2(z)};
    const TreeZone front = frontZone(z);
    const bool has[2] = {present(side[0]), present(side[1])}, hasFront = present(front);
    if (planGroup) {
      static const int colours[2][3] = {{255, 204, 255}, {191, 255, 223}};
      // Drawing asks more than writing does: the zone's diagonal must span 3.5 in x and in y, so a
      // long thin zone along an axis can be in the files and not in the picture.
      for (int s = 0; s < 2; ++s)
        if (has[s] && std::fabs(side[s].x[0] - side[s].x[2]) >= 3.5 &&
            std::fabs(side[s].y[0] - side[s].y[2]) >= 3.5)
          planGroup->addChild(plMakeZoneQuad(colours[s][0], colours[s][1], colours[s][2], side[s].x, side[s].y, 0.5));
      if (hasFront) {
        const bool big = std::fabs(front.x[0] - front.x[2]) >= 3.5 && std::fabs(front.y[0] - front.y[2]) >= 3.5;
        planGroup->addChild(big ? plMakeZoneQuad(242, 241, 200, front.x, front.y, 0.5)
                                : plMakeZoneQuad(0, 255, 255, front.x, front.y, 0.5));
      }
    }
    for (int s = 0; s < 2; ++s) {
      if (!has[s] || !wide(side[s], 0, 1, 3.5)) continue;
      appendZoneRecord(lawns, 2, 0, hasFront ? 1 : 0, 0, side[s].x, side[s].y);
      TreeRowParams p = rows;
      // With a front zone present, side 0 of the side zone gets no rows and its drt is 0. The copy
      // keeps these changes from reaching the next zone.
      p.sideOn[0] = !hasFront;
      p.sideOn[1] = true;
      if (hasFront) p.drt[0] = 0;
      PLrectTrees(side[s].x, side[s].y, p, trees);
    }
    // Two thresholds: a street edge spanning 1.0 gets a lawn record, and from 3.5 it gets trees as
    // well, so an edge of 2 along x is lawn only.
    if (hasFront && wide(front, 0, 1, 1.0)) {
      // The lawn record starts one corner earlier, at corner 3, while the tree rows below take the
      // corners unshifted.
      const double rx[4] = {front.x[3], front.x[0], front.x[1], front.x[2]};
      const double ry[4] = {front.y[3], front.y[0], front.y[1], front.y[2]};
      appendZoneRecord(lawns, 2, 1, 1, 1, rx, ry);
      if (wide(front, 0, 1, 3.5)) {
        TreeRowParams p = rows;
        p.sideOn[0] = p.sideOn[1] = p.sideOn[3] = true;
        if (has[0] || has[1]) p.drt[2] = 0;
        PLrectTrees(front.x, front.y, p, trees);
      }
    }
  }
  // The print and the callback both read the zones, so they have to come before the entries are
  // freed.
  plPrintArbld(t);
  if (atZones) atZones(t);
  plFreeArbld(t);
  return finish(true);
}

}  // namespace planedit
