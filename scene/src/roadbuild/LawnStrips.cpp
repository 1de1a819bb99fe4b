// Phase 7 of the road builder: the lawn strips of a segment, between each
// side's curb line and its lawn line. At direct joints the lawn is carried
// round the corner like the pavement; at junction ends both strips are cut
// back by an angle-dependent length and clipped against each other; then
// one lawn strip per side is made (with its trees and fences).
#include <osg/MatrixTransform>

#include <algorithm>
#include <cmath>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

double length(const double L[4]) { return std::hypot(L[2] - L[0], L[3] - L[1]); }
bool empty(const double L[4]) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }

// Sign of Q's side of the directed line from the middle of A to the middle
// of B: -1, 0 or +1.
int sideSign(const double A[4], const double B[4], double qx, double qy) {
  const double v = sideValue((A[0] + A[2]) / 2, (A[1] + A[3]) / 2, (B[0] + B[2]) / 2,
                             (B[1] + B[3]) / 2, qx, qy);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Where C crosses the lines L and G, both points inside the x and y range
// of their line (ends included).
bool cuts(const double C[4], const double L[4], const double G[4], double pl[2], double pg[2]) {
  if (!Kvo1MakeClass::KVOperesLines(C[0], C[1], C[2], C[3], L[0], L[1], L[2], L[3], &pl[0],
                                    &pl[1]) ||
      !Kvo1MakeClass::KVOperesLines(C[0], C[1], C[2], C[3], G[0], G[1], G[2], G[3], &pg[0],
                                    &pg[1]))
    return false;
  return within(pl[0], L[0], L[2]) && within(pl[1], L[1], L[3]) && within(pg[0], G[0], G[2]) &&
         within(pg[1], G[1], G[3]);
}

// The strips' ends at one junction end (at = 0: first points, 2: second):
// when exactly one side's cross line cuts through the other side's strip,
// that strip ends on it.
void clipAtEnd(int at, double L1[4], double G1[4], double L2[4], double G2[4]) {
  const double C1[4] = {L1[at], L1[at + 1], G1[at], G1[at + 1]};
  const double C2[4] = {L2[at], L2[at + 1], G2[at], G2[at + 1]};
  double p2l[2], p2g[2], p1l[2], p1g[2];
  const bool cut2 = cuts(C1, L2, G2, p2l, p2g);
  const bool cut1 = cuts(C2, L1, G1, p1l, p1g);
  if (cut2 == cut1) return;
  double* L = cut2 ? L2 : L1;
  double* G = cut2 ? G2 : G1;
  const double* pl = cut2 ? p2l : p1l;
  const double* pg = cut2 ? p2g : p1g;
  L[at] = pl[0], L[at + 1] = pl[1];
  G[at] = pg[0], G[at + 1] = pg[1];
}

}  // namespace

void Kvo1MakeClass::KVOlawnStrips(int i) {
  RoadBuildState& rb = *build_;
  for (bool& f : rb.lawnCornerDone) f = false;
  if (tuning.ga_zab < 1) return;
  const Kvo2ParmClass& p = moduleParm();
  const bool lodRule = p.lodOn && p.lodRoad3 && lodScene && !rb.sceneGrid;
  // A lawn node goes under an LOD by the rule (also on a side without
  // curb), else directly, and then only beside a curb.
  auto place = [&](osg::Node* n, bool hasCurb, double range) {
    if (!n) return;
    osg::ref_ptr<osg::Node> keep = n;
    // What the grid took leaves an empty transform: nothing to hang up.
    const osg::Group* g = n->asGroup();
    if (rb.sceneGrid && g && g->getNumChildren() == 0) return;
    if (lodRule || hasCurb) addUnderLod(rb.lawnTransform, n, p.lodRoad3, range, lodScene, rb.sceneGrid);
  };

  // 1. Which side of the road the side-1 lawn lies on.
  const int lawnSide = sideSign(rb.br1i, rb.br2i, rb.ga1i[0], rb.ga1i[1]);
  if (lawnSide == 0) return;

  // 2. Corners at direct joints.
  cutStripCorners(*this, rb, i, tuning.r_cut2, rb.ga1i, rb.ga2i, rb.lawnCornerDone,
                  [&](const JointCorner& c, const StripCorner& s) {
                    osg::Node* piece = s.arcs ? (c.far ? kvoCreateGaPol3(s.curbArc, s.stripArc, 1)
                                                       : kvoCreateGaPol3(s.stripArc, s.curbArc, 0))
                                              : kvoCreateGaPol2(s.C, s.cross);
                    place(piece, s.hasCurb, p.distRoad3);
                  });

  // 3. Between two junctions (or free ends) a short strip makes no lawn.
  if (c1st[i] >= 0 && c2st[i] >= 0 && length(rb.ga1i) < tuning.min_ga_len) return;

  // 4. Working copies.
  double L1[4], G1[4], L2[4], G2[4];
  std::copy(rb.br1i, rb.br1i + 4, L1);
  std::copy(rb.ga1i, rb.ga1i + 4, G1);
  std::copy(rb.br2i, rb.br2i + 4, L2);
  std::copy(rb.ga2i, rb.ga2i + 4, G2);

  // 5. Cuts at junction ends.
  const int k1 = c1st[i] >= 1, k2 = c2st[i] >= 1;
  if (k1 || k2) {
    auto angle = [](double ax, double ay, double bx, double by, const double* u) {
      return empty(u) ? 0.0 : KVOangle1(ax, ay, bx, by, u[0], u[1], u[2], u[3]);
    };
    const double* b1 = rb.br1i;
    const double* b2 = rb.br2i;
    const double a1k1 = angle(b1[2], b1[3], b1[0], b1[1], rb.u1k1);
    const double a2k1 = angle(b2[2], b2[3], b2[0], b2[1], rb.u2k1);
    const double a1k2 = angle(b1[0], b1[1], b1[2], b1[3], rb.u1k2);
    const double a2k2 = angle(b2[0], b2[1], b2[2], b2[3], rb.u2k2);
    trimPairAtNodes(k1, k2, L1, G1, a1k1, a2k1, a1k2, a2k2);
    trimPairAtNodes(k1, k2, L2, G2, a1k1, a2k1, a1k2, a2k2);
    if (k1) clipAtEnd(0, L1, G1, L2, G2);
    if (k2) clipAtEnd(2, L1, G1, L2, G2);
  }

  // 6. Strips turned over by the cuts make no lawn.
  const int after = sideSign(L1, L2, G1[0], G1[1]);
  if (after == 0 || after != lawnSide) return;

  // 7. One strip per side.
  const int e1 = c1st[i] >= 0, e2 = c2st[i] >= 0;
  bool side1, side2;
  if (c1st[i] < 0 || c2st[i] < 0) {
    side1 = !rb.busPocket || rb.doplen_p < 0.1;
    side2 = !rb.busPocket || rb.doplen_m < 0.1;
  } else {
    side1 = length(L1) >= tuning.min_ga_len;
    side2 = length(L2) >= tuning.min_ga_len;
  }
  if (side1) place(KVOcreateGaRect(i, L1, G1, e1, e2), !rb.edge950side1, length(L1) / 2 + p.distRoad3);
  if (side2) place(KVOcreateGaRect(i, L2, G2, e1, e2), !rb.edge950side2, length(L2) / 2 + p.distRoad3);
}
