// Phase 9 of the road builder: the lane dividers of a segment. First where
// they lie (up to three per side, each with a corner line at a chamfered
// joint), then their drawing: dashed, ending in a solid piece before a
// junction, carried round chamfered corners by dashed fillets.
#include <osg/MatrixTransform>

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

bool dividerAbsent(const double L[4]) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }

void dividerClear(double L[4]) { L[0] = L[1] = L[2] = L[3] = 0; }

// The three lines of one divider: along the segment and its corner lines
// at end 1 and end 2.
struct DividerLines {
  double* line;
  double* corner[2];
};

DividerLines dividerOf(RoadBuildState& rb, int side, int rank) {
  if (side == 1) {
    switch (rank) {
      case 0: return {rb.mb2p, {rb.m2p1, rb.m2p2}};
      case 1: return {rb.mb3p, {rb.m3p1, rb.m3p2}};
      default: return {rb.mb4p, {rb.m4p1, rb.m4p2}};
    }
  }
  switch (rank) {
    case 0: return {rb.mb2m, {rb.m2m1, rb.m2m2}};
    case 1: return {rb.mb3m, {rb.m3m1, rb.m3m2}};
    default: return {rb.mb4m, {rb.m4m1, rb.m4m2}};
  }
}

// Where one divider of segment i lies: on side 1 or 2, rank 0 next to the
// curb lane, at fraction f from the base line to the curb, its corner
// lines at weight w from the curb chamfer to the partition-edge corner.
void placeDivider(Kvo1MakeClass& m, int i, int side, int rank, double f, double w) {
  RoadBuildState& rb = m.roadBuild();
  Tuning& t = m.tuning;
  const DividerLines d = dividerOf(rb, side, rank);
  const double sg = side == 1 ? 1.0 : -1.0;
  const double* base = side == 1 ? rb.base1 : rb.base2;
  const double* off = side == 1 ? rb.off1 : rb.off2;
  for (int end = 1; end <= 2; ++end) {
    const int p = end == 1 ? 0 : 2;
    double* at = d.line + p;
    auto plain = [&] {
      at[0] = base[p] + sg * f * off[0];
      at[1] = base[p + 1] + sg * f * off[1];
    };
    const int c = end == 1 ? m.c1st[i] : m.c2st[i];
    if (c >= 0) {
      plain();
      continue;
    }
    const bool straight = (end == 1 ? rb.jointAngle1 : rb.jointAngle2) >= t.ang_straight;
    if (straight) {
      rb.savedCb = t.c_b;
      t.c_b = 1;
    }
    // A corner style below 1 has no corner of its own: taken as 1.
    if (t.c_b <= 1) {
      const double px = end == 1 ? m.x1st[i] : m.x2st[i], py = end == 1 ? m.y1st[i] : m.y2st[i];
      const double qx = px + sg * rb.cpOffset[0], qy = py + sg * rb.cpOffset[1];
      // The first divider meets the curb as it is now, the others the curb
      // before the width transitions.
      const double* curb =
          rank == 0 ? (side == 1 ? rb.br1i : rb.br2i) : (side == 1 ? rb.br1iPre : rb.br2iPre);
      at[0] = qx + f * (curb[p] - qx);
      at[1] = qy + f * (curb[p + 1] - qy);
    } else if (end == 1 ? (t.cut_11a == 1 && t.cut_11b == 1 && t.cut_21a == 1 && t.cut_21b == 1)
                        : (t.cut_12a == 1 && t.cut_12b == 1 && t.cut_22a == 1 &&
                           t.cut_22b == 1)) {
      const double* chamfer = side == 1 ? (end == 1 ? rb.br1c : rb.br2c)
                                        : (end == 1 ? rb.br3c : rb.br4c);
      const double* edge = side == 1 ? (end == 1 ? rb.cp1k1 : rb.cp1k2)
                                     : (end == 1 ? rb.cp2k1 : rb.cp2k2);
      double* corner = d.corner[end - 1];
      for (int k = 0; k < 4; ++k) corner[k] = chamfer[k] + w * (edge[k] - chamfer[k]);
      at[0] = corner[0];
      at[1] = corner[1];
    } else {
      plain();
    }
    if (straight) t.c_b = rb.savedCb;
  }
}

void computeDividers(Kvo1MakeClass& m, int i) {
  RoadBuildState& rb = m.roadBuild();
  if ((rb.lanes1ge2 && !rb.lanes1ge3) || (rb.lanes2ge2 && !rb.lanes2ge3)) {
    placeDivider(m, i, 1, 0, 0.5, 0.5);
    placeDivider(m, i, 2, 0, 0.5, 0.5);
    if (!rb.lanes2ge2)
      for (double* L : {rb.mb2m, rb.m2m1, rb.m2m2}) dividerClear(L);
    if (!rb.lanes1ge2)
      for (double* L : {rb.mb2p, rb.m2p1, rb.m2p2}) dividerClear(L);
  }
  if ((rb.lanes1ge3 && !rb.lanes1is4) || (rb.lanes2ge3 && !rb.lanes2is4)) {
    for (int side = 1; side <= 2; ++side) {
      if (!(side == 1 ? rb.lanes1ge3 : rb.lanes2ge3)) continue;
      placeDivider(m, i, side, 0, 0.66, 0.33);
      placeDivider(m, i, side, 1, 0.33, 0.66);
    }
  }
  if (rb.lanes1is4 || rb.lanes2is4) {
    for (int side = 1; side <= 2; ++side) {
      if (!(side == 1 ? rb.lanes1is4 : rb.lanes2is4)) continue;
      placeDivider(m, i, side, 0, 0.75, 0.25);
      placeDivider(m, i, side, 1, 0.5, 0.5);
      placeDivider(m, i, side, 2, 0.25, 0.75);
    }
  }
  if (rb.busPocket) {
    if (rb.doplen_m > 0.1) dividerClear(rb.mb2m);
    if (rb.doplen_p > 0.1) dividerClear(rb.mb2p);
  }
}

class DividerPainter : LinePainter {
 public:
  DividerPainter(Kvo1MakeClass& m, int i) : LinePainter(m, i) {}

  void run() {
    struct Entry {
      double* line;
      int kind;  // 1, 2: divider of that side; 0: corner line
      int end;   // corner lines: the end they belong to
      double* partner;
    };
    RoadBuildState& r = rb_;
    const Entry order[18] = {
        {r.mb2p, 1, 0, r.mb2m}, {r.mb2m, 2, 0, r.mb2p}, {r.m2p1, 0, 1, nullptr},
        {r.m2p2, 0, 2, nullptr}, {r.m2m1, 0, 1, nullptr}, {r.m2m2, 0, 2, nullptr},
        {r.mb3p, 1, 0, r.mb3m}, {r.mb3m, 2, 0, r.mb3p}, {r.m3p1, 0, 1, nullptr},
        {r.m3p2, 0, 2, nullptr}, {r.m3m1, 0, 1, nullptr}, {r.m3m2, 0, 2, nullptr},
        {r.mb4p, 1, 0, r.mb4m}, {r.mb4m, 2, 0, r.mb4p}, {r.m4p1, 0, 1, nullptr},
        {r.m4p2, 0, 2, nullptr}, {r.m4m1, 0, 1, nullptr}, {r.m4m2, 0, 2, nullptr}};
    for (int k = 0; k < 18; ++k) {
      const Entry& e = order[k];
      if (dividerAbsent(e.line)) continue;
      rb_.curbLaneDivider = k < 6;
      if (e.kind == 0)
        corner(e.line, e.end);
      else
        divider(e.line, e.kind, e.partner);
    }
  }

 private:
  osg::Node* dash(const double L[4]) {
    return m_.KVOdashLine(m_.tuning.mod_dash, L[0], L[1], L[2], L[3]);
  }

  void add(osg::Node* n) {
    if (n) rb_.markingTransform->addChild(n);
  }

  void split(int end, const double L[4]) {
    double d[4], s[4];
    const bool ok = m_.KVOsplitDash(i_, end, L, d, s);
    add(dash(d));
    if (ok) add(m_.KVOoneSolidLine(1, m_.sceneEnv().w_line, s[0], s[1], s[2], s[3]));
  }

  // A divider of side 1 splits at end 1, one of side 2 at end 2.
  void divider(const double L[4], int side, const double* partner) {
    if (lod_) {
      attach(dash(L), std::hypot(L[2] - L[0], L[3] - L[1]) / 2 + dist_);
      return;
    }
    const int own = side, other = 3 - side;
    auto junction = [&](int end) { return (end == 1 ? m_.c1st[i_] : m_.c2st[i_]) > 0; };
    if (junction(own)) {
      const int r = m_.KVOoneWayST(i_, own);
      if (r == 1) {
        if (!junction(other)) add(dash(L));
        return;
      }
      split(own, L);
      if (r == 2 && !dividerAbsent(partner)) split(own, partner);
      return;
    }
    if (junction(other) && rb_.dashSplitDone && m_.t3st[i_] >= 60) return;
    add(dash(L));
  }

  void corner(const double C[4], int end) {
    if (m_.tuning.c_b == 3) {
      const double fx = end == 1 ? m_.x2st[i_] : m_.x1st[i_];
      const double fy = end == 1 ? m_.y2st[i_] : m_.y1st[i_];
      double arc[20][2];
      rb_.arcMade = m_.kvoArc01(2, end, fx, fy, C, arc);
      if (rb_.arcMade) {
        for (int k = 0; k < m_.tuning.nalc; ++k) {
          const double piece[4] = {arc[k][0], arc[k][1], arc[k + 1][0], arc[k + 1][1]};
          attach(dash(piece), dist_);
        }
        return;
      }
    }
    attach(dash(C), dist_);
  }
};

}  // namespace

void kvo1make::drawLaneDividers(Kvo1MakeClass& m, int i) { DividerPainter(m, i).run(); }

void Kvo1MakeClass::KVOlaneDividers(int i) {
  computeDividers(*this, i);
  drawLaneDividers(*this, i);
}
