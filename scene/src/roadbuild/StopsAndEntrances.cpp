// Courtyard entrances and stops along a segment: gaps in its curbs,
// pavements, markings and lawns, curb returns into an entrance, and the
// stop models. The record of a segment is its first one in the stop file.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cmath>
#include <string>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

double dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// The point at distance w from (cx, cy) towards (tx, ty); the centre
// itself when the target is nearer than w.
void towards(double cx, double cy, double tx, double ty, double w, double& x, double& y) {
  const double d = dist(cx, cy, tx, ty);
  if (d < w) {
    x = cx, y = cy;
    return;
  }
  x = cx + (tx - cx) * w / d;
  y = cy + (ty - cy) * w / d;
}

// Zero counts as positive, so a point exactly on the segment's axis belongs to the positive side
// in the side tests below.
int sign(double v) { return v < 0 ? -1 : 1; }

double halfWidthDvor() { return moduleParm().GetHalfWidthDvor(); }

}  // namespace

// Cuts a gap around the foot of the perpendicular from (px, py), measured square to the segment's
// axis, not to the line itself. On success out1 runs from the line's start to the gap and out2
// from the gap to the line's end, both in the line's own direction. On false neither output is
// written, so the caller must keep the uncut line.
bool Kvo1MakeClass::KVOsplitLine(int noTest, int seg, double w, double px, double py,
                                 const double line[4], double out1[4], double out2[4]) {
  const double x1 = x1st[seg], y1 = y1st[seg], x2 = x2st[seg], y2 = y2st[seg];
  // The line's midpoint stands for the whole line: an entrance on one side of the road must not
  // open the curb on the other. A nonzero noTest skips this for lines that have no side of their
  // own.
  if (noTest == 0) {
    const double mx = (line[0] + line[2]) / 2, my = (line[1] + line[3]) / 2;
    if (sign(sideValue(x1, y1, x2, y2, px, py)) != sign(sideValue(x1, y1, x2, y2, mx, my)))
      return false;
  }
  double cx, cy;
  // The second line passes through (px, py) along the segment's direction turned by 90 degrees,
  // reaching one segment length to each side.
  if (!KVOperesLines(line[0], line[1], line[2], line[3], px + (y2 - y1), py + (x1 - x2),
                     px - (y2 - y1), py - (x1 - x2), &cx, &cy))
    TukSysClass::fatal(55, "kvomake05(KVOsplitLine): BAD peres(1)");
  double q1x, q1y, q2x, q2y;
  // For a line from (0,0) to (20,0) with the foot at x = 8 and w = 3, out1 ends at x = 5 and out2
  // starts at x = 11. With the foot at x = 2 the start is nearer than w, so out1 ends at the foot
  // itself and the gap is only 2 to 5.
  towards(cx, cy, line[0], line[1], w, q1x, q1y);
  towards(cx, cy, line[2], line[3], w, q2x, q2y);
  out1[0] = line[0], out1[1] = line[1], out1[2] = q1x, out1[3] = q1y;
  out2[0] = q2x, out2[1] = q2y, out2[2] = line[2], out2[3] = line[3];
  return true;
}

// Cuts a strip given by its two long sides A and B, which must run in the same direction. first
// and last are the parts of A and B before the gap, first2 and last2 the parts after it. On false,
// when the point lies across the road from the strip's centre, no output is written.
bool Kvo1MakeClass::KVOsplitRect(int seg, double w, double px, double py, const double A[4],
                                 const double B[4], double first[4], double last[4],
                                 double first2[4], double last2[4]) {
  const double x1 = x1st[seg], y1 = y1st[seg], x2 = x2st[seg], y2 = y2st[seg];
  const double mx = (A[0] + A[2] + B[0] + B[2]) / 4, my = (A[1] + A[3] + B[1] + B[3]) / 4;
  if (sign(sideValue(x1, y1, x2, y2, px, py)) != sign(sideValue(x1, y1, x2, y2, mx, my)))
    return false;
  const double p1x = px + (y2 - y1), p1y = py + (x1 - x2), p2x = px - (y2 - y1),
               p2y = py - (x1 - x2);
  double c1x, c1y, c2x, c2y;
  if (!KVOperesLines(A[0], A[1], A[2], A[3], p1x, p1y, p2x, p2y, &c1x, &c1y))
    TukSysClass::fatal(55, "kvomake05(KVOsplitRect): BAD peres(1)");
  if (!KVOperesLines(B[0], B[1], B[2], B[3], p1x, p1y, p2x, p2y, &c2x, &c2y))
    TukSysClass::fatal(55, "kvomake05(KVOsplitRect): BAD peres(2)");
  // (dx, dy) is the vector from c1 to c2 turned by 90 degrees and scaled to w, so it points along
  // the strip. Its sense depends on which side B lies, which is why the sign s is settled by
  // distance afterwards. With c1 = (10,0), c2 = (10,2) and w = 4 it is (-4, 0); for a strip
  // starting at x = 0, s becomes 1, the near edge is x = 6 and the far edge x = 14.
  const double t = std::atan2(c1y - c2y, c2x - c1x), dx = w * std::sin(t), dy = w * std::cos(t);
  const double sx = (A[0] + B[0]) / 2, sy = (A[1] + B[1]) / 2;
  const double cmx = (c1x + c2x) / 2, cmy = (c1y + c2y) / 2;
  // s: the offset of the near gap edge.
  const double s = dist(sx, sy, cmx - dx, cmy - dy) <= dist(sx, sy, cmx + dx, cmy + dy) ? -1 : 1;
  // The same offset is applied to both sides, so the gap edges stay parallel to the line c1-c2.
  // Unlike in KVOsplitLine, w is not shortened near a strip's end.
  first[0] = A[0], first[1] = A[1], first[2] = c1x + s * dx, first[3] = c1y + s * dy;
  last[0] = B[0], last[1] = B[1], last[2] = c2x + s * dx, last[3] = c2y + s * dy;
  first2[0] = c1x - s * dx, first2[1] = c1y - s * dy, first2[2] = A[2], first2[3] = A[3];
  last2[0] = c2x - s * dx, last2[1] = c2y - s * dy, last2[2] = B[2], last2[3] = B[3];
  return true;
}

namespace {

// The record of the segment being built; fatal when the segment's code
// promised one and there is none.
int recordOrDie(Kvo1MakeClass& m, const char* who) {
  // The segment comes from tuning.iotr, so that must be set to the segment being built before any
  // of the KVOdvorSplit methods is called.
  const int k = m.stopRecordOf(m.tuning.iotr);
  if (k < 0) TukSysClass::fatal(55, (std::string(who) + ": n_tas==-1").c_str());
  return k;
}

}  // namespace

// Opens a curb line at a courtyard entrance, which is a record of kind 20. False means the curb
// stays whole.
bool Kvo1MakeClass::KVOdvorSplitBord(const double line[4], double out1[4], double out2[4]) {
  if (l_tas < 0) return false;
  const int k = recordOrDie(*this, "KVOMAKE05 (KVOdvorSplitBord)");
  if (tas_tip[k] != 20) return false;
  const int seg = tuning.iotr;
  const double w = halfWidthDvor();
  // The second point is tried only when the first lies on the other side of the road, so one call
  // opens at most one gap.
  if (KVOsplitLine(0, seg, w, tas_x1[k], tas_y1[k], line, out1, out2)) return true;
  return tas_dbl[k] && KVOsplitLine(0, seg, w, tas_x2[k], tas_y2[k], line, out1, out2);
}

bool Kvo1MakeClass::KVOdvorSplitTrot(double w, const double A[4], const double B[4],
                                     double first[4], double last[4], double first2[4],
                                     double last2[4]) {
  if (l_tas < 0) return false;
  const int k = recordOrDie(*this, "KVOMAKE05 (KVOdvorSplitTrot)");
  if (tas_tip[k] != 20) return false;
  const int seg = tuning.iotr;
  if (KVOsplitRect(seg, w, tas_x1[k], tas_y1[k], A, B, first, last, first2, last2)) return true;
  return tas_dbl[k] &&
         KVOsplitRect(seg, w, tas_x2[k], tas_y2[k], A, B, first, last, first2, last2);
}

// Cuts a marking line at the entrances and returns the number of points put in out: 0 for no cut,
// 4 for two pieces, 6 for three. Each consecutive pair of points is one piece to draw, and out
// needs room for six points.
int Kvo1MakeClass::KVOdvorSplitCent(const double line[4], double out[][2]) {
  if (l_tas < 0) return 0;
  const int k = recordOrDie(*this, "KVOMAKE05 (KVOdvorSplitCent)");
  if (tas_tip[k] != 20) return 0;
  const int seg = tuning.iotr;
  const double w = halfWidthDvor();
  double a1[4], a2[4];
  // The side test is off here: an entrance on either side of the road interrupts this line.
  if (!KVOsplitLine(1, seg, w, tas_x1[k], tas_y1[k], line, a1, a2)) return 0;
  auto put = [out](int n, double x, double y) {
    out[n][0] = x;
    out[n][1] = y;
  };
  if (!tas_dbl[k]) {
    put(0, line[0], line[1]);
    put(1, a1[2], a1[3]);
    put(2, a2[0], a2[1]);
    put(3, line[2], line[3]);
    return 4;
  }
  double b1[4], b2[4];
  if (!KVOsplitLine(1, seg, w, tas_x2[k], tas_y2[k], line, b1, b2)) return 0;
  // Gap g: start (g[0], g[1]), end (g[2], g[3]); the first starts nearer p1.
  double g1[4] = {a1[2], a1[3], a2[0], a2[1]}, g2[4] = {b1[2], b1[3], b2[0], b2[1]};
  // The two points may be stored in either order along the road; the pieces below need the gaps
  // sorted from the line's start.
  if (dist(line[0], line[1], g2[0], g2[1]) < dist(line[0], line[1], g1[0], g1[1]))
    for (int q = 0; q < 4; ++q) std::swap(g1[q], g2[q]);
  put(0, line[0], line[1]);
  put(1, g1[0], g1[1]);
  // With w = 3 and feet at 10 m and 18 m the gaps are 7 to 13 and 15 to 21. As 15 < 13 + 3, they
  // merge into a single gap from 7 to 21.
  if (dist(line[0], line[1], g2[0], g2[1]) < dist(line[0], line[1], g1[2], g1[3]) + 3.0) {
    // The piece between the gaps would be shorter than 3 m: one gap.
    put(2, g2[2], g2[3]);
    put(3, line[2], line[3]);
    return 4;
  }
  put(2, g1[2], g1[3]);
  put(3, g2[0], g2[1]);
  put(4, g2[2], g2[3]);
  put(5, line[2], line[3]);
  return 6;
}

// Builds a pavement strip with an entrance through it: the two remaining rectangles, then a
// rounded curb return on each side of the gap. False before anything is drawn tells the caller
// that the strip has not been built here.
bool Kvo1MakeClass::KVOprepareTrotRectDvor(double x0, double y0, double x1, double y1, double x2,
                                           double y2, double x3, double y3) {
  RoadBuildState& rb = *build_;
  // The corners come in order around the rectangle, so the second side is reversed to make A and B
  // run the same way, as KVOsplitRect requires. A is the side along the road curb.
  const double A[4] = {x0, y0, x1, y1}, B[4] = {x3, y3, x2, y2};
  const double w = halfWidthDvor();
  double A1[4], B1[4], A2[4], B2[4], A3[4], B3[4], A4[4], B4[4];
  if (!KVOdvorSplitTrot(w, A, B, A1, B1, A2, B2)) return false;
  // The second split uses a gap 1 m narrower on each side. The side test does not depend on w, so
  // both splits cut around the same entrance point. With a half width of 4 and the centre at 10,
  // the strip ends at 6 and 14 and the inner edges lie at 7 and 13.
  if (!KVOdvorSplitTrot(w - 1, A, B, A3, B3, A4, B4)) {
    TukSysClass::tukBox0(
        "kvomake05(kvoPrepareTrotRectDvor): BAD KVOdvorSplitTrot() for inter part");
    return false;
  }
  kvoPrepareTrotRect2(A1[0], A1[1], A1[2], A1[3], B1[2], B1[3], B1[0], B1[1]);
  kvoPrepareTrotRect2(A2[0], A2[1], A2[2], A2[3], B2[2], B2[3], B2[0], B2[1]);
  auto curb = [&](double ax, double ay, double bx, double by) {
    KVOprepBordSides2(rb.curbSideColour, ax, ay, bx, by);
    KVOprepBordTop2(rb.curbTopColour, ax, ay, bx, by);
  };
  // One return: the gap edge at corner point E of the curb-side line, the
  // edge K one metre into the gap, the outer points O (of the pavement) and
  // Oi (of the inner split), and the reference R of the curb side.
  auto ret = [&](const double E[2], const double R[2], const double Ki[2], const double O[2],
                 const double Oi[2], bool nearEdge) {
    double hx, hy, kx, ky;
    // Both points lie 1 m back from the curb line, leaving a corner of 1 m by 1 m to be rounded.
    // On a strip narrower than 1 m they fall back onto the curb line.
    towards(E[0], E[1], O[0], O[1], 1.0, hx, hy);
    towards(Ki[0], Ki[1], Oi[0], Oi[1], 1.0, kx, ky);
    // The far return is a mirror image, so its corners are listed from the other end to keep the
    // same winding as the near one.
    if (nearEdge)
      kvoPrepareTrotRect2(hx, hy, kx, ky, Oi[0], Oi[1], O[0], O[1]);
    else
      kvoPrepareTrotRect2(kx, ky, hx, hy, O[0], O[1], Oi[0], Oi[1]);
    curb(Oi[0], Oi[1], kx, ky);
    // The corner from E to K is rounded by two arcs that meet at the middle of its chord, one
    // referred to the road curb and the other to the entrance edge.
    const double mx = (E[0] + kx) / 2, my = (E[1] + ky) / 2;
    const double c1[4] = {E[0], E[1], mx, my}, c2[4] = {kx, ky, mx, my};
    tuning.arc_nb1 = tuning.arc_nb2 = tuning.arc_nb3 = tuning.arc_nb4 = -1;
    double p1[20][2], p2[20][2];
    const bool ok1 = kvoArc01(0, 1, R[0], R[1], c1, p1);
    const bool ok2 = ok1 && kvoArc01(0, 1, Oi[0], Oi[1], c2, p2);
    // Pavement and curbs are added only when both arcs exist; otherwise the whole corner gets a
    // straight edge, so a half-rounded one cannot occur. Each arc is used as five points, four
    // curb pieces.
    if (ok1 && ok2) {
      kvoPrepareTrotSec3(hx, hy, p1);
      kvoPrepareTrotSec3(hx, hy, p2);
      for (int q = 0; q < 4; ++q) curb(p1[q][0], p1[q][1], p1[q + 1][0], p1[q + 1][1]);
      for (int q = 0; q < 4; ++q) curb(p2[q][0], p2[q][1], p2[q + 1][0], p2[q + 1][1]);
    } else {
      kvoPrepareTrotSec2(E[0], E[1], hx, hy, kx, ky);
      curb(E[0], E[1], kx, ky);
    }
  };
  {  // near return: the gap edge nearer the strip's start
    const double E[2] = {A1[2], A1[3]}, R[2] = {A1[0], A1[1]}, Ki[2] = {A3[2], A3[3]},
                 O[2] = {B1[2], B1[3]}, Oi[2] = {B3[2], B3[3]};
    ret(E, R, Ki, O, Oi, true);
  }
  {  // far return, mirrored
    // The pieces after the gap begin at its far edge, so here E is a start point and R an end
    // point.
    const double E[2] = {A2[0], A2[1]}, R[2] = {A2[2], A2[3]}, Ki[2] = {A4[0], A4[1]},
                 O[2] = {B2[0], B2[1]}, Oi[2] = {B4[0], B4[1]};
    ret(E, R, Ki, O, Oi, false);
  }
  return true;
}

// Builds the lawn strip of a segment that has a stop record, leaving a gap at the stop or
// entrance. The result is a transform even when it holds nothing, and it is released to the
// caller. endA and endB are passed on for the strip's own ends, while ends made by a cut get 1.
osg::Node* Kvo1MakeClass::KVOcreateGaRectTAS(int seg, const double A0[4], const double B0[4],
                                             int endA, int endB) {
  osg::ref_ptr<osg::MatrixTransform> g = new osg::MatrixTransform;
  auto add = [&g](osg::Node* n) {
    if (n) g->addChild(n);
  };
  if (l_tas < 0) return g.release();
  const int k = stopRecordOf(seg);
  if (k < 0) TukSysClass::fatal(55, "KVOMAKE05 (KVOcreateGaRectTAS): n_tas==-1");
  const int kind = tas_tip[k];
  double A[4], B[4];
  for (int q = 0; q < 4; ++q) A[q] = A0[q], B[q] = B0[q];
  if (kind != 20 && KVOchkW4(seg, 952, 959) != -1) {
    add(KVOcreateGaRect1(A, B, endA, endB));
    return g.release();
  }
  // This must be settled before the check below: 915 and 916 lie inside 910 to 949, so a stop of
  // kind 3 or 4 on such a segment would otherwise end the process.
  const bool keepWhole = (kind == 3 || kind == 4) &&
                         (KVOchkW4(seg, 915, 916) != -1 || KVOchkW4(seg, -916, -915) != -1);
  if (!keepWhole) {
    if (KVOchkW4(seg, 910, 949) != -1 || KVOchkW4(seg, -949, -910) != -1)
      TukSysClass::fatal(55, "KVOMAKE05 (KVOcreateGaRectTAS): TAS cannot be used with dop.polosa");
    // For a stop the gap is 4 m to each side of its point, 8 m in all.
    const double x = kind == 20 ? halfWidthDvor() : 4.0;
    double f[4], l[4], f2[4], l2[4];
    if (KVOsplitRect(seg, x, tas_x1[k], tas_y1[k], A, B, f, l, f2, l2)) {
      add(KVOcreateGaRect1(f, l, endA, 1));
      // The part before the gap is already added; A and B now hold the rest, which the final call
      // adds. If no point cuts the strip, that same call adds it whole.
      for (int q = 0; q < 4; ++q) A[q] = f2[q], B[q] = l2[q];
      endA = 1;
    } else if (tas_dbl[k] && KVOsplitRect(seg, x, tas_x2[k], tas_y2[k], A, B, f, l, f2, l2)) {
      add(KVOcreateGaRect1(f, l, endA, 1));
      add(KVOcreateGaRect1(f2, l2, 1, endB));
      return g.release();
    }
  }
  add(KVOcreateGaRect1(A, B, endA, endB));
  return g.release();
}

// Places the stop models of a segment, one for each point of its record. Returns null when there
// are no records or the record is a courtyard entrance, so the caller must check before adding the
// result.
osg::Node* Kvo1MakeClass::KVOputTASobjects(int seg) {
  RoadBuildState& rb = *build_;
  if (l_tas < 0) return nullptr;
  const int k = stopRecordOf(seg);
  if (k < 0) TukSysClass::fatal(55, "KVOMAKE05 (KVOputTASobjects): n_tas==-1");
  const int kind = tas_tip[k];
  if (kind == 20) return nullptr;
  static const char* const kModels[4] = {"_kvo_data/taswob_t.ive", "_kvo_data/tasbud_t.ive",
                                         "_kvo_data/taswob_a.ive", "_kvo_data/tasbud_a.ive"};
  // Every stop of a kind shares the model read at its first stop of the build.
  osg::ref_ptr<osg::Node>& model = rb.stopModels[kind];
  if (!model) {
    if (kind >= 1 && kind <= 4) {
      model = kvo::readNodeFile(kvo::nativePath(kModels[kind - 1]),
                                     osgDB::Registry::instance()->getOptions());
      if (!model) TukSysClass::fatal(55, "KVOMAKE05 (KVOputTASobjects): tnode not found");
    } else {
      // Other kinds get an empty node, which is cached too, so the placing below needs no null
      // case.
      model = new osg::Node;
    }
  }
  // Both models take the heading of the segment from end 1 to end 2, whichever side of the road
  // they stand on.
  const float h = std::atan2(y2st[seg] - y1st[seg], x2st[seg] - x1st[seg]);
  const Kvo2ParmClass& p = moduleParm();
  const bool stopSwitch = (kind == 2 || kind == 4) ? p.lodStop1 : p.lodStop2;
  const bool lod = p.lodOn && lodScene && stopSwitch;
  auto place = [&](float x, float y) {
    // OSG applies the left matrix first: the model turns about its own origin and is then moved to
    // the stop. The reverse order would swing it around the scene origin.
    auto* t = new osg::MatrixTransform(osg::Matrix::rotate(h, osg::Vec3(0, 0, 1)) *
                                       osg::Matrix::translate(x, y, 0));
    if (lod) {
      auto* l = new osg::LOD;
      l->addChild(model.get(), 0.0f, p.distStop);
      t->addChild(l);
    } else {
      // The same model node hangs under several parents, so a change made to it would show at
      // every stop of that kind.
      t->addChild(model.get());
    }
    return t;
  };
  auto* result = new osg::MatrixTransform;
  result->addChild(place(tas_x1[k], tas_y1[k]));
  if (tas_dbl[k]) result->addChild(place(tas_x2[k], tas_y2[k]));
  return result;
}
