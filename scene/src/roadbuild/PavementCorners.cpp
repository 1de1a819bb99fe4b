// Phase 6 of the road builder: the pavements of a segment. At a direct
// joint with shaped corners each side's pavement is carried round the
// corner (its outer edge brought to the corner, a curved or straight
// corner piece added), then the straight strip of each side follows.
#include <osg/Geode>
#include <osg/Geometry>

#include <scene/Kvo1MakeClass.h>
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace kvo1make {

// Fits the outer edges of the pavement strips to the corners at direct joints and builds the
// pavement geometry of a segment. Each joint end yields two corners, the far one first, or none if
// its kfar value does not belong to that end. cutStripCorners moves the matching end of the edge
// line to each corner's crossing point and hands the corner to a callback, which adds the corner
// piece. The straight strips are built last because they use the edges moved this way.
int jointCorners(const Kvo1MakeClass& m, int i, int kfar1, int kfar2, JointCorner out[4]) {
  int n = 0;
  if (m.c1st[i] < 0) {
    if (kfar1 == 1) out[n++] = {1, 1, 1}, out[n++] = {2, 1, 0};
    if (kfar1 == 3) out[n++] = {2, 1, 1}, out[n++] = {1, 1, 0};
  }
  if (m.c2st[i] < 0) {
    if (kfar2 == 2) out[n++] = {1, 2, 1}, out[n++] = {2, 2, 0};
    if (kfar2 == 4) out[n++] = {2, 2, 1}, out[n++] = {1, 2, 0};
  }
  return n;
}

// C is the corner's own line, G runs from C's second point to the second point of the axis line,
// and F is the opposite end of the curb. br1a and br2a are filled in KVOsegmentGeode, so that
// phase must come first.
void jointCornerLines(const RoadBuildState& rb, const JointCorner& c, double C[4], double G[4],
                      double F[2]) {
  const double* src = c.side == 1 ? (c.end == 1 ? rb.br1c : rb.br2c)
                                   : (c.end == 1 ? rb.br3c : rb.br4c);
  for (int q = 0; q < 4; ++q) C[q] = src[q];
  const double* A = c.end == 1 ? rb.br1a : rb.br2a;
  G[0] = C[2], G[1] = C[3], G[2] = A[2], G[3] = A[3];
  const double* curb = c.side == 1 ? rb.br1i : rb.br2i;
  F[0] = c.end == 1 ? curb[2] : curb[0];
  F[1] = c.end == 1 ? curb[3] : curb[1];
}

namespace {
bool cutStripCorner(Kvo1MakeClass& m, RoadBuildState& rb, const JointCorner& c, double r, double* edge1,
                    double* edge2, bool withArcs, bool done[4], StripCorner& out) {
  double G[4];
  jointCornerLines(rb, c, out.C, G, out.F);
  double* E = c.side == 1 ? edge1 : edge2;
  out.hasCurb = c.side == 1 ? !rb.edge950side1 : !rb.edge950side2;
  out.arcs = false;
  done[c.index()] = offsetLineCross(static_cast<char>(c.far), out.F[0], out.F[1], r, out.C, G, E, out.cross);
  // Without a crossing the edge keeps its place and no piece is made.
  if (!done[c.index()]) return false;
  const int at = c.end == 1 ? 0 : 2;
  E[at] = out.cross[0];
  E[at + 1] = out.cross[1];
  if (withArcs) {
    // The strip arc's reference is the other end of its outer edge.
    const double rx = c.end == 1 ? E[2] : E[0], ry = c.end == 1 ? E[3] : E[1];
    // Both arcs are needed; if either fails, the caller falls back to the straight piece.
    out.arcs = m.kvoArc01(0, c.end, out.F[0], out.F[1], out.C, out.curbArc) &&
               m.kvoArc01(0, c.end, rx, ry, out.cross, out.stripArc);
  }
  return true;
}
}  // namespace

// Below c_b 2 nothing is touched, done included, so the caller must clear it beforehand. With 2
// the corners are straight, with 3 arcs are tried.
void cutStripCorners(Kvo1MakeClass& m, RoadBuildState& rb, int i, double r, double* edge1, double* edge2,
                     bool done[4], const std::function<void(const JointCorner&, const StripCorner&)>& piece) {
  if (m.tuning.c_b < 2) return;
  JointCorner corners[4];
  const int n = jointCorners(m, i, rb.kfar1, rb.kfar2, corners);
  for (int k = 0; k < n; ++k) {
    StripCorner s;
    if (cutStripCorner(m, rb, corners[k], r, edge1, edge2, m.tuning.c_b == 3, done, s)) piece(corners[k], s);
  }
}

}  // namespace kvo1make

void Kvo1MakeClass::KVOpavementPieces(int i) {
  RoadBuildState& rb = *build_;
  for (bool& f : rb.trotCornerDone) f = false;
  auto add = [&rb](osg::Geometry* g) {
    if (g) rb.segmentGeode->addDrawable(g);
  };
  cutStripCorners(*this, rb, i, tuning.r_cut1, rb.tr1i, rb.tr2i, rb.trotCornerDone,
                  [&](const JointCorner& c, const StripCorner& s) {
                    // A side with a 950 code gets no piece, though its edge has already been moved
                    // and its flag set.
                    if (!s.hasCurb) return;
                    if (s.arcs)
                      add(c.far ? kvoPrepareTrotPol3(s.curbArc, s.stripArc)
                                : kvoPrepareTrotPol3(s.stripArc, s.curbArc));
                    else
                      add(kvoPrepareTrotPol2(s.C, s.cross));
                  });
  // The corners go round the strip: along the curb, then back along the outer edge. A curb
  // (0,0)-(10,0) with edge (0,2)-(10,2) gives (0,0), (10,0), (10,2), (0,2); swapping the last two
  // would fold the shape over itself.
  if (!rb.edge950side1)
    add(kvoPrepareTrotRect(rb.br1i[0], rb.br1i[1], rb.br1i[2], rb.br1i[3], rb.tr1i[2], rb.tr1i[3],
                           rb.tr1i[0], rb.tr1i[1]));
  if (!rb.edge950side2)
    add(kvoPrepareTrotRect(rb.br2i[0], rb.br2i[1], rb.br2i[2], rb.br2i[3], rb.tr2i[2], rb.tr2i[3],
                           rb.tr2i[0], rb.tr2i[1]));
}
