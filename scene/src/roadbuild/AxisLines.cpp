// Phase 3 of the road builder: the lines along the axis of a segment. A
// segment without partition gets its centre line; a partition segment is
// traced twice, once along each partition edge, for the outline records.
// Joint pieces at both ends, junction ends with the plate record and the
// crossings, the body line with its dash splitting and the route band.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>
#include <cstring>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace kvo1make {

osg::Geode* makeTourLineGeode(SceneGrid* grid, double x1, double y1, double x2, double y2) {
  if (grid) {
    grid->kvoTourLine(x1, y1, x2, y2);
    return nullptr;
  }
  osg::Geode* geode = markGeode(markQuad(x1, y1, x2, y2, 6.0, 0.5), osg::Vec4ub(0, 255, 255, 255));
  osg::StateSet* ss = geode->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  return geode;
}

}  // namespace kvo1make

namespace {

bool lineEmpty(const double L[4]) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }

void copyLine(double to[4], const double from[4]) { std::memcpy(to, from, 4 * sizeof(double)); }

// Draws and attaches the pieces of one segment pass.
class AxisPainter : LinePainter {
 public:
  AxisPainter(Kvo1MakeClass& m, int i) : LinePainter(m, i) {}

  bool lod() const { return lod_; }

  // A piece drawn by the line mode of the segment.
  osg::Node* byMode(const double L[4]) {
    const int mod2 = m_.tuning.mod2;
    if (mod2 >= 1 && mod2 <= 1000) return m_.KVOdashLine(mod2, L[0], L[1], L[2], L[3]);
    if (mod2 == 1001) return m_.KVOoneSolidLine(1, m_.sceneEnv().w_line, L[0], L[1], L[2], L[3]);
    if (mod2 == 1002) return m_.KVOtwoSolidLine(L[0], L[1], L[2], L[3]);
    return nullptr;
  }

  void band(const double L[4]) {
    if (lod_ || !rb_.onShownRoute) return;
    if (osg::Geode* g = makeTourLineGeode(rb_.sceneGrid, L[0], L[1], L[2], L[3]))
      rb_.roadTransform->addChild(g);
  }

  // A joint piece: drawn by mode (under an LOD of the joint range when the
  // rule holds) with its route band.
  void piece(const double L[4]) {
    attach(byMode(L), dist_);
    band(L);
  }

  // A dashed line ending in a solid piece at end kon.
  void split(int kon, const double L[4]) {
    double dash[4], solid[4];
    m_.KVOsplitDash(i_, kon, L, dash, solid);
    if (!lineEmpty(dash)) attach(m_.KVOdashLine(m_.tuning.mod2, dash[0], dash[1], dash[2], dash[3]), 0);
    if (!lineEmpty(solid))
      attach(m_.KVOoneSolidLine(1, m_.sceneEnv().w_line, solid[0], solid[1], solid[2], solid[3]), 0);
  }

  void body(const double L[4]) {
    const int mod2 = m_.tuning.mod2;
    if (lod_) {
      const double dx = L[2] - L[0], dy = L[3] - L[1];
      m_.tuning.lod_line = true;
      osg::Node* n = byMode(L);
      m_.tuning.lod_line = false;
      attach(n, std::sqrt(dx * dx + dy * dy) / 2 + dist_);
      return;
    }
    if (mod2 >= 1 && mod2 <= 1000) {
      const bool applies = m_.t1st[i_] == 1 && m_.t2st[i_] == 3 && m_.t3st[i_] < 60;
      const bool j1 = m_.c1st[i_] >= 1, j2 = m_.c2st[i_] >= 1;
      if (applies && j1 && j2) {
        const double mx = (L[0] + L[2]) / 2, my = (L[1] + L[3]) / 2;
        const double h1[4] = {L[0], L[1], mx, my}, h2[4] = {mx, my, L[2], L[3]};
        split(1, h1);
        split(2, h2);
      } else if (applies && (j1 || j2)) {
        split(j1 ? 1 : 2, L);
      } else {
        int at = 0;
        if (m_.t3st[i_] >= 100 && m_.t3st[i_] <= 119) {
          if (j1 && m_.KVOoneWayST(i_, 1) == 2)
            at = 1;
          else if (j2 && m_.KVOoneWayST(i_, 2) == 2)
            at = 2;
        }
        if (at)
          split(at, L);
        else
          attach(m_.KVOdashLine(mod2, L[0], L[1], L[2], L[3]), 0);
      }
    } else if (mod2 == 1001 || mod2 == 1002) {
      m_.tuning.lod_line = true;
      osg::Node* n = byMode(L);
      m_.tuning.lod_line = false;
      attach(n, 0);
    }
    band(L);
  }
};

}  // namespace

void Kvo1MakeClass::KVOaxisLines(int i) {
  RoadBuildState& rb = *build_;
  AxisPainter paint(*this, i);
  const double P[2][2] = {{x1st[i], y1st[i]}, {x2st[i], y2st[i]}};
  const double* cp = rb.cpOffset;
  rb.mid940m = RoadBuildState::Mid940();
  rb.mid940p = RoadBuildState::Mid940();
  rb.crossingMade1 = rb.crossingMade2 = false;
  rb.wcpFirst = rb.wcpLast1 = rb.wcpFilled = rb.l_wcp;
  rb.wcpMismatch = false;

  for (int stepc = 1; stepc <= 2; ++stepc) {
    const double s = stepc == 1 ? -1.0 : 1.0;
    // 1. The line of this edge.
    double L[4] = {P[0][0] + s * cp[0], P[0][1] + s * cp[1], P[1][0] + s * cp[0],
                   P[1][1] + s * cp[1]};
    if (stepc == 2) rb.wcpFilled = rb.wcpFirst;
    const double* off = stepc == 1 ? rb.offset940m : rb.offset940p;
    RoadBuildState::Mid940& line940 = stepc == 1 ? rb.mid940m : rb.mid940p;
    const bool edge940 = (stepc == 1 ? rb.is940m : rb.is940p) != -1;

    // 2.-3. Joint pieces at end 1 and end 2.
    for (int end = 1; end <= 2; ++end) {
      double* ba = end == 1 ? rb.br1a : rb.br2a;
      if (tuning.c_b < 2 || lineEmpty(ba)) continue;
      const double* ref = P[end == 1 ? 1 : 0];
      const double* cq = stepc == 1 ? (end == 1 ? rb.cq2k1 : rb.cq2k2)
                                    : (end == 1 ? rb.cq1k1 : rb.cq1k2);
      double pts[20][2];
      if (rb.partitionSeg) {
        if (edge940 && !(end == 1 ? line940.started : line940.ended)) {
          copyLine(ba, stepc == 1 ? (end == 1 ? rb.cp2k1 : rb.cp2k2)
                                  : (end == 1 ? rb.cp1k1 : rb.cp1k2));
          if (kvoArc01(1, end, ref[0] + s * cp[0], ref[1] + s * cp[1], ba, pts)) {
            const double* last = pts[tuning.nalc];
            if (end == 1) {
              line940.start[0] = last[0], line940.start[1] = last[1], line940.started = true;
            } else {
              line940.end[0] = last[0], line940.end[1] = last[1], line940.ended = true;
            }
            KVOdraw940midARC(i, static_cast<short>(end), pts, rb.markingTransform);
          }
        }
        copyLine(ba, cq);
      }
      bool made = false;
      if (tuning.c_b == 3 && kvoArc01(1, end, ref[0] + s * (cp[0] + off[0]),
                                      ref[1] + s * (cp[1] + off[1]), ba, pts)) {
        made = true;
        (end == 1 ? tuning.arc_nb1 : tuning.arc_nb2) = 1;
        (end == 1 ? tuning.arc_nb3 : tuning.arc_nb4) = 1;
        wcpArcPoints(*this, i, stepc, end, pts, tuning.nalc);
        for (int k = 0; k < tuning.nalc; ++k) {
          const double pc[4] = {pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1]};
          paint.piece(pc);
        }
      }
      if (!made) {
        (end == 1 ? tuning.arc_nb1 : tuning.arc_nb2) = 0;
        (end == 1 ? tuning.arc_nb3 : tuning.arc_nb4) = 0;
        paint.piece(ba);
      }
      double* to = end == 1 ? L : L + 2;
      to[0] = cq[0];
      to[1] = cq[1];
    }

    // 4. Partition ends at direct joints.
    wcpJointRecords(*this, i, stepc, L);
    // 5. Junction ends, the plate record and the crossings.
    junctionEnds(*this, i, stepc, L);
    // 6. The body line.
    paint.body(L);
    // 7. Partition base records.
    wcpBaseRecords(*this, i, stepc, L);
    // 8. Middle lines of type-940 elements, once each.
    for (RoadBuildState::Mid940* m940 : {&rb.mid940m, &rb.mid940p}) {
      const bool set = (m940 == &rb.mid940m ? rb.is940m : rb.is940p) != -1;
      if (!set || !m940->started || !m940->ended || m940->drawn) continue;
      KVOdraw940midOTR(i, m940->start[0], m940->start[1], m940->end[0], m940->end[1],
                       rb.markingTransform);
      m940->drawn = true;
    }
    // 9. The base lines of the dividers.
    if (stepc == 1) {
      copyLine(rb.base2, L);
      copyLine(rb.base1, L);
    } else {
      copyLine(rb.base1, L);
    }
    if (!rb.partitionSeg) break;
  }
  wcpCloseSegment(*this);
  copyLine(rb.br1a, rb.ax_k1);
  copyLine(rb.br2a, rb.ax_k2);
}
