// The roadside objects' layout: buildings linked by their back corners to
// their neighbour on the same side of the street, to a building on the one
// segment their street continues into, or across a junction.
#include <manipulators/PlanRoadside.h>

#include <cmath>
#include <memory>
#include <vector>

#include <kvo/clock.h>
#include <kvo/rand15.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanZones.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit/RoadsideShared.h"

namespace planedit {

namespace {

constexpr double kBbiUnset = 99999999.9;
constexpr double kBbiSetLimit = 999999.9;
constexpr double kBbiMinGap = 4.0, kBbiMaxGap = 80.0;
constexpr double kBbiMinLeg = 15.0, kBbiMaxLeg = 88.0;

struct BbiPt {
  double x, y;
};

double bbiDist(BbiPt a, BbiPt b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool bbiMeet(BbiPt a, BbiPt b, BbiPt c, BbiPt d, BbiPt& out) {
  return Kvo1MakeClass::KVOperesLines(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, &out.x, &out.y);
}

// A second point of the line through p square to the line a-b: p plus the
// direction a->b turned a quarter.
BbiPt bbiSquareFrom(BbiPt p, BbiPt a, BbiPt b) { return {p.x + (b.y - a.y), p.y - (b.x - a.x)}; }

bool bbiNearlyParallel(BbiPt a, BbiPt b, BbiPt c, BbiPt d) {
  return znLinesNearlyParallel(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

BbiPt bbiSegStart(const PlanTables& t, int s) { return {t.x1st[s], t.y1st[s]}; }
BbiPt bbiSegEnd(const PlanTables& t, int s) { return {t.x2st[s], t.y2st[s]}; }

bool bbiCrosses(const PlanTables& t, BbiPt p, BbiPt q, int s) {
  double x, y;
  return plSegmentsCross(p.x, p.y, q.x, q.y, t.x1st[s], t.y1st[s], t.x2st[s], t.y2st[s], &x, &y);
}

struct BbiCorners {
  BbiPt n1, f1, n2, f2;
};

bool bbiCorners(PlanTables& t, const Kvo1ParmClass& parm, int i, BbiCorners& c) {
  return plNormBldCorns(t, parm, i, &c.n1.x, &c.n1.y, &c.f1.x, &c.f1.y, &c.n2.x, &c.n2.y, &c.f2.x, &c.f2.y);
}

bool bbiSegmentOk(const PlanTables& t, int s) { return s >= 1 && s <= t.l_st; }

// The end (1 start, 2 end) of segment a whose node list holds st; 0 none.
int bbiEndListing(const PlanTables& t, int a, int st) {
  const std::int16_t refs[2] = {t.c1st[a], t.c2st[a]};
  for (int e = 0; e < 2; ++e) {
    const int r = refs[e];
    if (r <= 0 || r > t.l_uref) continue;
    for (int k = t.ubeg[r]; k <= t.uend[r] && k <= t.l_uzel; ++k)
      if (k >= 1 && t.uzel[k] == st) return e + 1;
  }
  return 0;
}

void bbiMarkSide(PlanTables::BuildingZones& z, int kon) { (kon == 1 ? z.blk1 : z.blk2) = 1; }

// plFindSmegBld over the buildings of segment i_st, from the list when
// given (the same buildings in the same order as the scan of the table).
int findSmegBld(PlanTables& t, const Kvo1ParmClass& parm, const BldBySegment* bySegment, int i, int n_st, int i_st,
                int kon, int ndop, double px, double py) {
  const auto candidate = [&](int j) {
    const BuildingEntry& b = t.bld[j];
    if (j == i || b.bblk == kDeleted || b.bstn != i_st) return false;
    if (j >= static_cast<int>(t.arbld.size()) || (kon == 1 ? t.arbld[j].arbld1 : t.arbld[j].arbld2) != -1)
      return false;
    BbiCorners c{};
    if (!bbiCorners(t, parm, j, c)) return false;
    const BbiPt p{px, py}, k = kon == 1 ? c.f1 : c.f2;
    if (bbiCrosses(t, p, k, n_st) || bbiCrosses(t, p, k, i_st)) return false;
    return !(ndop > 0 && bbiSegmentOk(t, ndop) && bbiCrosses(t, p, k, ndop));
  };
  if (bySegment && bbiSegmentOk(t, i_st)) {
    for (const int* j = bySegment->begin(i_st); j != bySegment->end(i_st); ++j)
      if (candidate(*j)) return *j;
    return -1;
  }
  for (int j = 0; j <= t.l_bld; ++j)
    if (candidate(j)) return j;
  return -1;
}

// One layout run: the faults shown once, the stop on a full table.
struct BbiLayout {
  PlanTables& t;
  const Kvo1ParmClass& parm;
  std::vector<PlanTables::BuildingZones>& z;
  const BldBySegment* bySegment;  // null: the scans of the whole table
  bool full = false;

  void put(BbiPut r) {
    if (r == BbiPut::Full) full = true;
  }

  // The link of class cls to end kon of building j, which takes the
  // linking side `mine`.
  void link(std::uint8_t cls, int j, int kon, BbiPt f, std::uint8_t& mine) {
    t.abbid = cls;
    put(plPutDopBbi(t, parm, j, kon, f.x, f.y));
    mine = 1;
    bbiMarkSide(z[j], kon);
  }

  // The link of side `side` of building i (far corner f) across the end of
  // its segment st, when that end continues into one segment (class 1) or
  // meets a junction of two or three others (class 2).
  void sideLink(int i, int st, int side, BbiPt f) {
    std::uint8_t& mine = side == 1 ? z[i].blk1 : z[i].blk2;
    const int ref = side == 1 ? t.c1st[st] : t.c2st[st];
    if (ref < 0) {
      const int m = -ref;
      if (!bbiSegmentOk(t, m)) return;
      const int kon = t.c1st[m] == -st ? 1 : 2;
      const int j = findSmegBld(t, parm, bySegment, i, st, m, kon, 0, f.x, f.y);
      if (j < 0) return;
      link(1, j, kon, f, mine);
      return;
    }
    if (ref == 0 || ref > t.l_uref || t.uend[ref] - t.ubeg[ref] > 2) return;
    int a = 0, b = 0;
    if (!plFindUzelPair(t, side, st, &a, &b)) return;
    const int pair[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      const int s = pair[k], other = pair[1 - k];
      if (!bbiSegmentOk(t, s)) continue;
      const int kon = bbiEndListing(t, s, st);
      if (kon == 0) {
        bbiFault(t, -1, std::string("plman04(plFillBbi: kon_ist=0 for isec-") + char('0' + side) + (k ? 'b' : 'a'));
        return;
      }
      const int j = findSmegBld(t, parm, bySegment, i, st, s, kon, other, f.x, f.y);
      if (j < 0) continue;
      link(2, j, kon, f, mine);
      return;
    }
  }

  void fault(const char* what) { bbiFault(t, -1, std::string("plman04(plFillBbi: ERROR: ") + what); }

  // Building i and its neighbour k towards segment end 1: a straight piece
  // between their back corners, or two meeting square to the deeper one.
  void neighbourLink(int i, int k, int st, const BbiCorners& ci) {
    const PlanTables::BuildingZones &zi = z[i], &zk = z[k];
    if (zi.blk1) return;
    for (double v : {zk.zo_xn2, zk.zo_yn2, zk.zo_xf2, zk.zo_yf2, zi.zo_xn1, zi.zo_yn1, zi.zo_xf1, zi.zo_yf1})
      if (v > kBbiSetLimit) return;
    const BbiPt kn{zk.zo_xn2, zk.zo_yn2}, kf{zk.zo_xf2, zk.zo_yf2};
    BbiPt x{};
    if (!bbiMeet({zi.zo_xn1, zi.zo_yn1}, {zi.zo_xf1, zi.zo_yf1}, kn, bbiSquareFrom(kn, kn, kf), x))
      return fault("wrong PERES-1");
    const double gap = bbiDist(kn, x);
    if (gap < kBbiMinGap || gap > kBbiMaxGap) return;
    z[i].blk1 = 1;
    z[k].blk2 = 1;
    BbiCorners ck{};
    if (!bbiCorners(t, parm, k, ck)) return;
    const BbiPt s1 = bbiSegStart(t, st), s2 = bbiSegEnd(t, st);
    BbiPt r1{}, r2{};
    if (!bbiMeet(s1, s2, ci.n1, ci.f1, r1)) return fault("wrong PERES-2");
    if (!bbiMeet(s1, s2, ck.n2, ck.f2, r2)) return fault("wrong PERES-3");
    const double dA = bbiDist(ci.f1, r1), dB = bbiDist(ck.f2, r2);
    const bool iDeeper = dB < dA;
    BbiPt y{};
    if (iDeeper) {
      if (!bbiMeet(ci.f1, bbiSquareFrom(ci.f1, ci.n1, ci.f1), ck.n2, ck.f2, y)) return fault("wrong PERES-4");
    } else if (!bbiMeet(ck.f2, bbiSquareFrom(ck.f2, ck.n2, ck.f2), ci.n1, ci.f1, y)) {
      return fault("wrong PERES-5");
    }
    const BbiPt deep = iDeeper ? ci.f1 : ck.f2, shallow = iDeeper ? ck.f2 : ci.f1;
    const double dg = bbiDist(deep, y), dh = bbiDist(shallow, y), dlin = bbiDist(ci.f1, ck.f2);
    const bool corner = dh >= kBbiMinLeg;
    const bool fits = corner ? dg >= kBbiMinLeg && dg <= kBbiMaxLeg && dh <= kBbiMaxLeg
                             : dlin >= kBbiMinLeg && dlin <= kBbiMaxLeg;
    if (!fits) return;
    const char letter = bbiShortLetter(kvo::rand15() % 4 == 0 ? 't' : 'a', corner ? dg : dlin);
    t.abbid = 0;
    if (!corner) return put(plPutBbi(t, letter, false, ci.f1.x, ci.f1.y, ck.f2.x, ck.f2.y));
    put(plPutBbi(t, letter, false, deep.x, deep.y, y.x, y.y));
    if (!full) put(plPutBbi(t, 'g', false, shallow.x, shallow.y, y.x, y.y));
  }

  void run() {
    for (int i = 0; i <= t.l_bld && !full; ++i) {
      const BuildingEntry& b = t.bld[i];
      if (b.bblk == kDeleted || b.bstn < 1 || !bbiSegmentOk(t, b.bstn)) continue;
      const int st = b.bstn;
      BbiCorners c{};
      if (!bbiCorners(t, parm, i, c)) continue;
      const int k1 = z[i].arbld1, k2 = z[i].arbld2;
      if (k1 == -1 && !z[i].blk1) sideLink(i, st, 1, c.f1);
      if (!full && k2 == -1 && !z[i].blk2) sideLink(i, st, 2, c.f2);
      if (!full && k1 >= 0 && k1 <= t.l_bld) neighbourLink(i, k1, st, c);
    }
  }
};

}  // namespace

bool plFillBbi(PlanTables& t, const Kvo1ParmClass& parm, BldSearch search) {
  if (!t.arbldAllocated || t.l_bld < 0 || t.arbld.size() < static_cast<std::size_t>(t.l_bld) + 1) return true;
  t.bbiLayoutRun = true;
  t.bbiShown.clear();
  // Each letter's counts are kept once taken; a letter without models
  // places nothing this run (its message said why).
  for (int k = 0; k < 3; ++k) {
    int n[3];
    if (plCountBbiOrigs(t, "atg"[k], &n[0], &n[1], &n[2]))
      for (int g = 0; g < 3; ++g) t.bbiOrigs[k][g] = n[g];
  }
  // The objects differ from run to run; the tree rows reseed afterwards.
  kvo::srand15(static_cast<unsigned>(kvo::clockNow()));
  t.l_bbi = -1;
  std::unique_ptr<BldBySegment> bySegment;
  if (search == BldSearch::BySegment) bySegment = std::make_unique<BldBySegment>(t);
  BbiLayout layout{t, parm, t.arbld, bySegment.get()};
  layout.run();
  t.bbiLayoutRun = false;
  plPrintBbi(t, 1);
  return !layout.full;
}

BbiPut plPutDopBbi(PlanTables& t, const Kvo1ParmClass& parm, int jbld, int jkon, double x, double y) {
  if (t.abbid == 0) {
    bbiFault(t, 55, "plman04(plPutDopBbi): abbid==0");
    return BbiPut::Refused;
  }
  const bool lawn = t.abbid == 2;
  BbiCorners c{};
  if (!bbiCorners(t, parm, jbld, c)) return BbiPut::Refused;
  const BbiPt far = jkon == 2 ? c.f2 : c.f1;
  const double d = bbiDist({x, y}, far);
  if (lawn ? (d < 5.0 || d > 200.0) : (d < kBbiMinLeg || d > kBbiMaxLeg)) return BbiPut::Done;
  const char letter = lawn ? 'g' : bbiShortLetter(kvo::rand15() % 4 == 0 ? 't' : 'a', d);
  return plPutBbi(t, letter, false, x, y, far.x, far.y);
}

bool plNormBldCorns(PlanTables& t, const Kvo1ParmClass& parm, int i, double* xn1, double* yn1, double* xf1,
                    double* yf1, double* xn2, double* yn2, double* xf2, double* yf2) {
  double* out[8] = {xn1, yn1, xf1, yf1, xn2, yn2, xf2, yf2};
  for (double* o : out) *o = kBbiUnset;
  if (i < 0 || i > t.l_bld || !bbiSegmentOk(t, t.bld[i].bstn)) {
    bbiFault(t, 55, "plman04(plNormBldCorns): Wrong nbld");
    return false;
  }
  if (t.bld[i].bpov != 'l' && t.bld[i].bpov != 'w') {
    bbiFault(t, -1, "plman04(plNormBldCorns): ERROR: wrong bpov[]");
    return false;
  }
  double cc[8];
  if (!plGetBldCorns(t, parm, 'b', i, cc)) return false;
  const BbiPt c1{cc[0], cc[1]}, c2{cc[2], cc[3]}, c3{cc[4], cc[5]}, c4{cc[6], cc[7]};
  const BbiPt s1 = bbiSegStart(t, t.bld[i].bstn), s2 = bbiSegEnd(t, t.bld[i].bstn);
  auto fault = [&](const char* what) {
    bbiFault(t, -1, std::string("plman04(plNormBldCorns): ERROR: ") + what);
    return false;
  };
  // The two cross sides as (a, b) pairs, and which of them is side 1.
  BbiPt a1{}, b1{}, a2{}, b2{}, p{}, q{};
  bool firstIsSide1 = false;
  if (!bbiNearlyParallel(c1, c2, s1, s2)) {
    if (!bbiMeet(s1, s2, c1, c2, p)) return fault("wrong PERES-1");
    if (!bbiMeet(s1, s2, c3, c4, q)) return fault("wrong PERES-1w");
    a1 = c1, b1 = c2, a2 = c3, b2 = c4;
    firstIsSide1 = bbiDist(s1, c4) > bbiDist(s1, c1);
  } else if (!bbiNearlyParallel(c2, c3, s1, s2)) {
    if (!bbiMeet(s1, s2, c2, c3, p)) return fault("wrong PERES-2");
    if (!bbiMeet(s1, s2, c4, c1, q)) return fault("wrong PERES-2w");
    a1 = c2, b1 = c3, a2 = c1, b2 = c4;  // the near corner of C4C1 is tested at C1 first
    firstIsSide1 = bbiDist(s1, c1) > bbiDist(s1, c2);
  } else {
    return fault("some output coord not set");
  }
  // On each side the near corner is the one nearer to the street line's
  // meeting point.
  const bool aNear1 = bbiDist(p, b1) > bbiDist(p, a1), aNear2 = bbiDist(q, b2) > bbiDist(q, a2);
  BbiCorners c{};
  const BbiPt near1 = aNear1 ? a1 : b1, far1 = aNear1 ? b1 : a1, near2 = aNear2 ? a2 : b2, far2 = aNear2 ? b2 : a2;
  if (firstIsSide1)
    c = {near1, far1, near2, far2};
  else
    c = {near2, far2, near1, far1};
  *xn1 = c.n1.x, *yn1 = c.n1.y, *xf1 = c.f1.x, *yf1 = c.f1.y;
  *xn2 = c.n2.x, *yn2 = c.n2.y, *xf2 = c.f2.x, *yf2 = c.f2.y;
  for (double* o : out)
    if (!(*o <= kBbiSetLimit)) return fault("some output coord not set");
  return true;
}

bool plFindUzelPair(PlanTables& t, int kon, int n_st, int* a, int* b) {
  *a = *b = 0;
  const bool valid = (kon == 1 || kon == 2) && bbiSegmentOk(t, n_st);
  const int ref = !valid ? 0 : kon == 1 ? t.c1st[n_st] : t.c2st[n_st];
  if (ref <= 0 || ref > t.l_uref) {
    bbiFault(t, 9, "(plFindUzelPair)");
    return false;
  }
  const BbiPt j = kon == 1 ? bbiSegStart(t, n_st) : bbiSegEnd(t, n_st);
  const BbiPt o = kon == 1 ? bbiSegEnd(t, n_st) : bbiSegStart(t, n_st);
  const BbiPt s = bbiSegStart(t, n_st), e = bbiSegEnd(t, n_st);
  // Ends match within the editor's end tolerance: a network edited since
  // its ends were last made to coincide still finds its junctions.
  auto at = [&](BbiPt p) { return std::fabs(p.x - j.x) < kEndTolerance && std::fabs(p.y - j.y) < kEndTolerance; };
  int minR = 0, maxR = 0, minL = 0, maxL = 0, line = 0;
  double aMinR = 0, aMaxR = 0, aMinL = 0, aMaxL = 0;
  for (int k = t.ubeg[ref]; k <= t.uend[ref]; ++k) {
    const int m = k >= 1 && k <= t.l_uzel ? t.uzel[k] : 0;
    if (!bbiSegmentOk(t, m)) {
      bbiFault(t, 9, "(plFindUzelPair)");
      return false;
    }
    BbiPt f{};
    bool found = false;
    if (at(bbiSegStart(t, m))) f = bbiSegEnd(t, m), found = true;
    if (at(bbiSegEnd(t, m))) f = bbiSegStart(t, m), found = true;
    if (!found) {
      bbiFault(t, 9, "(plFindUzelPair)");
      return false;
    }
    const double ang = Kvo1MakeClass::KVOangle1(o.x, o.y, j.x, j.y, t.x1st[m], t.y1st[m], t.x2st[m], t.y2st[m]);
    const double side = (e.x - s.x) * (f.y - s.y) - (e.y - s.y) * (f.x - s.x);
    if (side == 0) {
      if (line) {
        bbiFault(t, -1, "plFindUzelPair error: more than one z_otk_j==0");
        return false;
      }
      line = m;
      continue;
    }
    int& mn = side > 0 ? minL : minR;
    int& mx = side > 0 ? maxL : maxR;
    double& amn = side > 0 ? aMinL : aMinR;
    double& amx = side > 0 ? aMaxL : aMaxR;
    if (!mn || ang < amn) mn = m, amn = ang;
    if (!mx || ang > amx) mx = m, amx = ang;
  }
  if (minR && minL) {
    *a = minR;
    *b = minL;
  } else if (minR) {
    *a = minR;
    *b = line ? line : maxR;
  } else {
    *a = minL;
    *b = line ? line : maxL;
  }
  return true;
}

int plFindSmegBld(PlanTables& t, const Kvo1ParmClass& parm, int i, int n_st, int i_st, int kon, int ndop, double px,
                  double py) {
  return findSmegBld(t, parm, nullptr, i, n_st, i_st, kon, ndop, px, py);
}

bool plSegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* px, double* py) {
  *px = *py = 0;
  double x, y;
  if (!Kvo1MakeClass::KVOperesLines(x1, y1, x2, y2, x3, y3, x4, y4, &x, &y)) return false;
  auto within = [&](double ax, double ay, double bx, double by) {
    const bool inX = x >= std::fmin(ax, bx) && x <= std::fmax(ax, bx);
    const bool inY = y >= std::fmin(ay, by) && y <= std::fmax(ay, by);
    if (std::fabs(ax - bx) < 0.001 && std::fabs(x - ax) < 0.001) return inY;
    if (std::fabs(ay - by) < 0.001 && std::fabs(y - ay) < 0.001) return inX;
    return inX && inY;
  };
  if (!within(x1, y1, x2, y2) || !within(x3, y3, x4, y4)) return false;
  *px = x;
  *py = y;
  return true;
}

}  // namespace planedit
