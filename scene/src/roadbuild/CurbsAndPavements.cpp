// Curb surfaces, fillet arcs, the side points of a segment end and the
// pavement pieces: into the scene grid when it exists, else as geometry.
#include <osg/Geometry>

#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// Left unit normal of P1 -> P2.
void leftNormal(double x1, double y1, double x2, double y2, double& nx, double& ny) {
  // The y difference is reversed, so sin gives -dy/L and cos gives dx/L. From (0,0) to (0,10) the
  // angle is -90 degrees and the normal (-1,0). Two equal points give angle 0 and the normal
  // (0,1), with no division by a zero length.
  const double a = std::atan2(y1 - y2, x2 - x1);
  nx = std::sin(a);
  ny = std::cos(a);
}

osg::Geometry* flatGeometry(GLenum mode, osg::Vec3Array* v, const osg::Vec4ub& colour) {
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  auto* c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  return g;
}

const osg::Vec4ub kTrotColour(80, 80, 80, 255);
const osg::Vec4ub kFlatTopColour(250, 250, 250, 255);

osg::Vec3 at(double x, double y, double z) {
  return osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The curb top's half width and height; a flat top (lawn level) is wider
// and takes its own colour.
struct CurbTop {
  double w, z;
};
// The raised top uses the same 0.21 factor as the upper edge of the sides, so the two surfaces
// meet: for hdr_f5 = 0.2 both lie 0.042 from the line. The colour is changed only for a flat top.
CurbTop curbTop(Kvo1MakeClass& m, osg::Vec4ub& colour) {
  if (!m.tuning.ga_flat) return {0.21 * m.hdr_f5, m.hdr_f5};
  colour = kFlatTopColour;
  return {0.42 * m.hdr_f5, m.sceneEnv().z_gazon + 0.01};
}

// A curb line into the grid by `piece`: in two parts where a yard entry
// splits it, else whole.
void curbInParts(Kvo1MakeClass& m, osg::Geometry* (Kvo1MakeClass::*piece)(osg::Vec4ub, double, double, double, double),
                 osg::Vec4ub colour, double x1, double y1, double x2, double y2) {
  double line[4] = {x1, y1, x2, y2}, a[4], b[4];
  // a and b are used only when the split succeeds; if one of the tests fails, the whole line is
  // laid once.
  if (m.tuning.dvor_brd && m.KVOchkW4(m.tuning.iotr, 896, -1) != -1 && m.KVOdvorSplitBord(line, a, b)) {
    (m.*piece)(colour, a[0], a[1], a[2], a[3]);
    (m.*piece)(colour, b[0], b[1], b[2], b[3]);
  } else {
    (m.*piece)(colour, x1, y1, x2, y2);
  }
}

}  // namespace

// ---- curbs ----

osg::Geometry* Kvo1MakeClass::KVOprepBordSides(osg::Vec4ub colour, double x1, double y1, double x2,
                                               double y2) {
  RoadBuildState& rb = *build_;
  // Flat mode draws the top only. Null thus means either nothing to draw or already handed to the
  // grid, and callers must accept it.
  if (tuning.ga_flat) return nullptr;
  if (!rb.sceneGrid) return KVOprepBordSides1(colour, x1, y1, x2, y2);
  curbInParts(*this, &Kvo1MakeClass::KVOprepBordSides2, colour, x1, y1, x2, y2);
  return nullptr;
}

osg::Geometry* Kvo1MakeClass::KVOprepBordTop(osg::Vec4ub colour, double x1, double y1, double x2,
                                             double y2) {
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) return KVOprepBordTop1(colour, x1, y1, x2, y2);
  curbInParts(*this, &Kvo1MakeClass::KVOprepBordTop2, colour, x1, y1, x2, y2);
  return nullptr;
}

osg::Geometry* Kvo1MakeClass::KVOprepBordSides1(osg::Vec4ub colour, double x1, double y1,
                                                double x2, double y2) {
  double nx, ny;
  leftNormal(x1, y1, x2, y2, nx, ny);
  // Half widths at the foot and the top: for h = 0.2 they are 0.06 and 0.042, so each face leans
  // inwards as it rises.
  const double h = hdr_f5, f = 0.3 * h, t = 0.21 * h;
  auto* v = new osg::Vec3Array;
  // GL_QUADS takes the eight points four at a time: the first four are the left face from foot to
  // top, the last four the right face from top to foot.
  v->push_back(at(x1 + f * nx, y1 + f * ny, 0));
  v->push_back(at(x2 + f * nx, y2 + f * ny, 0));
  v->push_back(at(x2 + t * nx, y2 + t * ny, h));
  v->push_back(at(x1 + t * nx, y1 + t * ny, h));
  v->push_back(at(x1 - t * nx, y1 - t * ny, h));
  v->push_back(at(x2 - t * nx, y2 - t * ny, h));
  v->push_back(at(x2 - f * nx, y2 - f * ny, 0));
  v->push_back(at(x1 - f * nx, y1 - f * ny, 0));
  return flatGeometry(GL_QUADS, v, colour);
}

osg::Geometry* Kvo1MakeClass::KVOprepBordTop1(osg::Vec4ub colour, double x1, double y1, double x2,
                                              double y2) {
  double nx, ny;
  leftNormal(x1, y1, x2, y2, nx, ny);
  const auto [w, z] = curbTop(*this, colour);
  auto* v = new osg::Vec3Array;
  v->push_back(at(x1 + w * nx, y1 + w * ny, z));
  v->push_back(at(x2 + w * nx, y2 + w * ny, z));
  v->push_back(at(x2 - w * nx, y2 - w * ny, z));
  v->push_back(at(x1 - w * nx, y1 - w * ny, z));
  return flatGeometry(GL_QUADS, v, colour);
}

osg::Geometry* Kvo1MakeClass::KVOprepBordSides2(osg::Vec4ub colour, double x1, double y1,
                                                double x2, double y2) {
  RoadBuildState& rb = *build_;
  double nx, ny;
  leftNormal(x1, y1, x2, y2, nx, ny);
  const double h = hdr_f5, f = 0.3 * h, t = 0.21 * h;
  rb.sceneGrid->KVOprepBordSides(colour, x1 + f * nx, y1 + f * ny, x2 + f * nx, y2 + f * ny,
                                 x1 - f * nx, y1 - f * ny, x2 - f * nx, y2 - f * ny, x1 + t * nx,
                                 y1 + t * ny, x2 + t * nx, y2 + t * ny, x1 - t * nx, y1 - t * ny,
                                 x2 - t * nx, y2 - t * ny, 0.0, h);
  return nullptr;
}

osg::Geometry* Kvo1MakeClass::KVOprepBordTop2(osg::Vec4ub colour, double x1, double y1, double x2,
                                              double y2) {
  RoadBuildState& rb = *build_;
  double nx, ny;
  leftNormal(x1, y1, x2, y2, nx, ny);
  const auto [w, z] = curbTop(*this, colour);
  rb.sceneGrid->KVOprepBordTop(colour, x1 + w * nx, y1 + w * ny, x2 + w * nx, y2 + w * ny,
                               x1 - w * nx, y1 - w * ny, x2 - w * nx, y2 - w * ny, z);
  return nullptr;
}

// Fills r with six points, so it needs room for twelve doubles: right and left road edge at the
// chosen end, then the same pair moved outwards by r_cut1 and by r_cut2. A kon other than 1 means
// the second end.
void Kvo1MakeClass::KVOgetSTsides(int seg, short kon, double* r) {
  const double px = kon == 1 ? x1st[seg] : x2st[seg], py = kon == 1 ? y1st[seg] : y2st[seg];
  double nx, ny;
  // The normal is taken from the first end to the second whatever kon is, so right and left do not
  // swap. For a segment along +x ending at (100,0), with w = 4, no widening and r_cut1 = 1, the
  // edges are (100,-4) and (100,4) and the first moved pair (100,-5) and (100,5).
  leftNormal(x1st[seg], y1st[seg], x2st[seg], y2st[seg], nx, ny);
  const double w = KVOww(seg);
  const float laneW = roadParm().laneWidth();
  const double c2 = widenClass(KVOchkW4last(seg, -939, -910)) * laneW;
  const double c1 = widenClass(KVOchkW4last(seg, 910, 939)) * laneW;
  r[0] = px - (w + c2) * nx;
  r[1] = py - (w + c2) * ny;
  r[2] = px + (w + c1) * nx;
  r[3] = py + (w + c1) * ny;
  r[4] = r[0] - tuning.r_cut1 * nx;
  r[5] = r[1] - tuning.r_cut1 * ny;
  r[6] = r[2] + tuning.r_cut1 * nx;
  r[7] = r[3] + tuning.r_cut1 * ny;
  r[8] = r[0] - tuning.r_cut2 * nx;
  r[9] = r[1] - tuning.r_cut2 * ny;
  r[10] = r[2] + tuning.r_cut2 * nx;
  r[11] = r[3] + tuning.r_cut2 * ny;
}

// ---- fillets ----

bool Kvo1MakeClass::kvoArc01(int kind, int type, double px, double py, const double line[4],
                             double out[][2]) {
  RoadBuildState& rb = *build_;
  const double dx = line[2] - line[0], dy = line[3] - line[1];
  const double L = std::sqrt(dx * dx + dy * dy);
  // The step count follows the chord length: a chord of 7 gives 9 steps. kvoArc00 reads the count
  // from tuning.nalc and fills nalc + 1 points, so 19 steps need room for 20. A kind other than 0,
  // 1 or 2 keeps the count already in tuning.nalc.
  const int byLength = L < 5 ? 4 : (L < 10 ? 9 : 19);
  if (kind == 0)
    tuning.nalc = 4;
  else if (kind == 1)
    tuning.nalc = rb.partitionSeg ? 14 : byLength;
  else if (kind == 2)
    tuning.nalc = tuning.is999 ? byLength : 4;
  return kvoArc00(type, px, py, line, out);
}

bool Kvo1MakeClass::kvoArc00(int type, double px, double py, const double line[4],
                             double out[][2]) {
  RoadBuildState& rb = *build_;
  const double qx = line[0], qy = line[1], mx = line[2], my = line[3];
  double ang;
  // With -1 in arc_nb1 or arc_nb2 the angle is worked out and stored for that type; otherwise the
  // stored one is used again, so it must have been set by then.
  const bool computeAng =
      (type == 1 && tuning.arc_nb1 == -1) || (type == 2 && tuning.arc_nb2 == -1);
  if (computeAng) {
    ang = Kvo1MakeClass::KVOangle1(px, py, qx, qy, qx, qy, mx, my);
    (type == 1 ? rb.arc_ang1 : rb.arc_ang2) = ang;
  } else {
    ang = type == 1 ? rb.arc_ang1 : rb.arc_ang2;
  }
  // A refusal here leaves out untouched, while one further down, where no side can be told, leaves
  // its first four points zero.
  if (ang == 0 || ang >= tuning.ang_arcmax) return false;

  const int n = tuning.nalc;
  double k[20] = {};
  // Offset beside (mx,my) as a share of the chord length; it falls to 0 as the angle nears 180.
  // With ang = 90 and arc_k = 0.1 it is 0.2, or 2 units on a chord of 10.
  const double d0 = (180.0 - ang) / 45.0 * tuning.arc_k;
  if (n == 4) {
    const double p[4] = {1, 0.93, 0.75, 0.46};
    for (int m = 0; m < 4; ++m) k[m] = d0 * p[m];
  } else if (n == 9 || n == 14 || n == 19) {
    const double D0 = n == 9 ? 0.02 : n == 14 ? 0.0105 : 0.005;
    const double s = n == 9 ? 0.025 : n == 14 ? 0.01 : 0.0056;
    const double f = n == 14 ? 0.85 : 0.9;
    k[0] = d0;
    // D grows by a larger amount at each step, so the offset shrinks slowly at first and fast
    // towards the end. For n = 9 the factors run 0.98, 0.955, 0.905 and so on to 0.28, which the
    // line after the loop cuts to 0.252.
    double D = D0;
    for (int m = 0; m <= n - 2; ++m) {
      D += m * s;
      k[m + 1] = (1 - D) * d0;
    }
    k[n - 1] *= f;
  }
  for (int m = 0; m < 4; ++m) out[m][0] = out[m][1] = 0;

  double H;
  const bool computeSgn =
      (type == 1 && tuning.arc_nb3 == -1) || (type == 2 && tuning.arc_nb4 == -1);
  const double vx = my - qy, vy = qx - mx;
  if (computeSgn) {
    const int sp = sideOf(qx, qy, mx, my, px, py);
    const int sPlus = sideOf(qx, qy, mx, my, mx + vx, my + vy);
    const int sMinus = sideOf(qx, qy, mx, my, mx - vx, my - vy);
    if (sp == 0 || sPlus == 0 || sMinus == 0) return false;
    // Points are moved against H * v, so this choice puts the curve on the side of the chord away
    // from (px,py). With the chord from (0,0) to (10,0) and (px,py) = (-5,5), v is (0,-10), H is
    // -1 and an offset of 0.2 puts the first point at (10,-2).
    H = sp == sMinus ? -1.0 : 1.0;
    (type == 1 ? rb.arc_sgn1 : rb.arc_sgn2) = H;
  } else {
    H = type == 1 ? rb.arc_sgn1 : rb.arc_sgn2;
  }
  // The curve runs backwards along line: it starts beside its second point and ends exactly on its
  // first.
  out[0][0] = mx - H * k[0] * vx;
  out[0][1] = my - H * k[0] * vy;
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    out[i][0] = mx + (qx - mx) * t - H * k[i] * vx;
    out[i][1] = my + (qy - my) * t - H * k[i] * vy;
  }
  out[n][0] = qx;
  out[n][1] = qy;
  return true;
}

// ---- pavement pieces ----

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotRect1(double x1, double y1, double x2, double y2,
                                                  double x3, double y3, double x4, double y4) {
  RoadBuildState& rb = *build_;
  if (rb.sceneGrid) TukSysClass::fatal(55, "kvomake01(kvoPrepareTrotRect1): sceneGrid is ON");
  const double z = env_->z_trot;
  auto* v = new osg::Vec3Array;
  v->push_back(at(x1, y1, z));
  v->push_back(at(x2, y2, z));
  v->push_back(at(x3, y3, z));
  v->push_back(at(x4, y4, z));
  return flatGeometry(GL_QUADS, v, kTrotColour);
}

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotRect2(double x1, double y1, double x2, double y2,
                                                  double x3, double y3, double x4, double y4) {
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) TukSysClass::fatal(55, "kvomake01(kvoPrepareTrotRect2): !sceneGrid");
  rb.sceneGrid->kvoPrepareTrotRect(x1, y1, x2, y2, x3, y3, x4, y4);
  return nullptr;
}

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotSec2(double cx, double cy, double x1, double y1,
                                                 double x2, double y2) {
  RoadBuildState& rb = *build_;
  if (tuning.ga_flat) return nullptr;
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoPrepTrotSec2(cx, cy, x1, y1, x2, y2);
    return nullptr;
  }
  const double z = env_->z_trot;
  auto* v = new osg::Vec3Array;
  v->push_back(at(x1, y1, z));
  v->push_back(at(x2, y2, z));
  v->push_back(at(cx, cy, z));
  return flatGeometry(GL_TRIANGLES, v, kTrotColour);
}

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotSec3(double cx, double cy, const double a[5][2]) {
  RoadBuildState& rb = *build_;
  if (tuning.ga_flat) return nullptr;
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoPrepTrotSec3(cx, cy, &a[0][0]);
    return nullptr;
  }
  const double z = env_->z_trot;
  auto* v = new osg::Vec3Array;
  v->push_back(at(cx, cy, z));
  for (int i = 0; i < 5; ++i) v->push_back(at(a[i][0], a[i][1], z));
  return flatGeometry(GL_POLYGON, v, kTrotColour);
}

// L and M must run the same way: the outline goes from the start of L to M, along M and back to L,
// and would cross itself otherwise.
osg::Geometry* Kvo1MakeClass::kvoPrepareTrotPol2(const double L[4], const double M[4]) {
  RoadBuildState& rb = *build_;
  if (tuning.ga_flat) return nullptr;
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoPrepTrotPol2(L, M);
    return nullptr;
  }
  const double z = env_->z_trot;
  auto* v = new osg::Vec3Array;
  v->push_back(at(L[0], L[1], z));
  v->push_back(at(M[0], M[1], z));
  v->push_back(at(M[2], M[3], z));
  v->push_back(at(L[2], L[3], z));
  return flatGeometry(GL_POLYGON, v, kTrotColour);
}

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotPol3(const double A[5][2], const double B[5][2]) {
  RoadBuildState& rb = *build_;
  if (tuning.ga_flat) return nullptr;
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoPrepTrotPol3(&A[0][0], &B[0][0]);
    return nullptr;
  }
  const double z = env_->z_trot;
  auto* v = new osg::Vec3Array;
  for (int i = 0; i < 5; ++i) v->push_back(at(B[i][0], B[i][1], z));
  // A is walked backwards to close the ring of ten points, so both arcs must be given in the same
  // direction.
  for (int i = 4; i >= 0; --i) v->push_back(at(A[i][0], A[i][1], z));
  return flatGeometry(GL_POLYGON, v, kTrotColour);
}

osg::Geometry* Kvo1MakeClass::kvoPrepareTrotRect(double x1, double y1, double x2, double y2,
                                                 double x3, double y3, double x4, double y4) {
  RoadBuildState& rb = *build_;
  if (tuning.ga_flat) return nullptr;
  if (!rb.sceneGrid) return kvoPrepareTrotRect1(x1, y1, x2, y2, x3, y3, x4, y4);
  // The yard variant is tried first; when it returns true the rectangle counts as dealt with, and
  // the plain piece below is not laid as well.
  if (KVOchkW4(tuning.iotr, 896, -1) != -1 &&
      KVOprepareTrotRectDvor(x1, y1, x2, y2, x3, y3, x4, y4))
    return nullptr;
  return kvoPrepareTrotRect2(x1, y1, x2, y2, x3, y3, x4, y4);
}
