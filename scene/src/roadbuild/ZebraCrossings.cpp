// Pedestrian crossings at segment ends: the striped crossing, the stop line
// in front of it, and the crossing record that says which lights and signs
// belong to it.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PolygonOffset>

#include <cmath>

#include "CrossingRecords.h"
#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "PlanePoint.h"
#include "Kvo1ParmClass.h"
#include "Kvo2ParmClass.h"
#include "ParmLink.h"
#include "RoadBuildState.h"
#include "SceneGrid.h"
#include "SceneStateSets.h"
#include "TukSysClass.h"

using namespace kvo1make;

namespace {

// Unit vector from a to b; zero when they coincide.
Pt unitFrom(Pt a, Pt b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  return d > 0 ? Pt{(b.x - a.x) / d, (b.y - a.y) / d} : Pt{};
}

bool endCheckWithoutSignal(int m) { return m == 0 || m == 11 || m == 12 || m == 21 || m == 22; }

// Lanes per direction of a leg; 0 for no leg.
int lanesOf(const Kvo1MakeClass& m, int leg) {
  return leg >= 1 && leg <= m.l_st ? m.t1st[leg] : 0;
}

void setPolygonOffset(osg::Geode* g) {
  g->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(-0.5f, -0.5f));
}

// Restores the shared lane offsets however the crossing maker leaves.
class SavedOffsets {
 public:
  explicit SavedOffsets(RoadBuildState::LaneOffsets& o) : live_(o), saved_(o) {}
  ~SavedOffsets() { live_ = saved_; }
  SavedOffsets(const SavedOffsets&) = delete;
  SavedOffsets& operator=(const SavedOffsets&) = delete;

 private:
  RoadBuildState::LaneOffsets& live_;
  RoadBuildState::LaneOffsets saved_;
};

// Widening class of the last extra-lane code: 1, 2 or 3 lanes.
int extraLanes(int code) {
  const int c = code < 0 ? -code : code;
  if (c >= 910 && c <= 919) return 1;
  if (c >= 920 && c <= 929) return 2;
  if (c >= 930 && c <= 938) return 3;
  return 0;
}

// Unit left normal of seg (first end to second end); zero for a point.
Pt leftNormal(const Kvo1MakeClass& m, int seg) {
  const double dx = m.x2st[seg] - m.x1st[seg], dy = m.y2st[seg] - m.y1st[seg];
  const double d = std::hypot(dx, dy);
  return d > 0 ? Pt{-dy / d, dx / d} : Pt{};
}

}  // namespace

void Kvo1MakeClass::KVOcountDDXM(int seg, double* ox1, double* oy1, double* ox2,
                                 double* oy2) const {
  *ox1 = *oy1 = *ox2 = *oy2 = 0;
  if (seg < 1 || seg > l_st) return;
  const Pt n = leftNormal(*this, seg);
  const double w = roadParm().laneWidth();
  const double km = extraLanes(KVOchkW4last(seg, -939, -910));
  const double kp = extraLanes(KVOchkW4last(seg, 910, 939));
  *ox1 = km * w * n.x;
  *oy1 = km * w * n.y;
  *ox2 = kp * w * n.x;
  *oy2 = kp * w * n.y;
}

void Kvo1MakeClass::KVOcountDXCP(int seg, double* ox1, double* oy1, double* ox2,
                                 double* oy2) const {
  *ox1 = *oy1 = *ox2 = *oy2 = 0;
  if (seg < 1 || seg > l_st) return;
  const Pt n = leftNormal(*this, seg);
  const double w = roadParm().laneWidth();
  if (KVOchkW4(seg, -949, -940) != -1) {
    *ox1 = w * n.x;
    *oy1 = w * n.y;
  }
  if (KVOchkW4(seg, 940, 949) != -1) {
    *ox2 = -w * n.x;
    *oy2 = -w * n.y;
  }
}

osg::Geometry* Kvo1MakeClass::makeFlatQuadGeometry(unsigned char r, unsigned char g,
                                                   unsigned char b, double p1x, double p1y,
                                                   double p2x, double p2y, double p3x, double p3y,
                                                   double p4x, double p4y, double z) {
  auto at = [z](double x, double y) {
    return osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  };
  auto* v = new osg::Vec3Array;
  v->push_back(at(p1x, p1y));
  v->push_back(at(p2x, p2y));
  v->push_back(at(p4x, p4y));
  v->push_back(at(p3x, p3y));
  auto* c = new osg::Vec4ubArray;
  c->push_back(osg::Vec4ub(r, g, b, 255));
  auto* geom = new osg::Geometry;
  geom->setVertexArray(v);
  geom->setColorArray(c, osg::Array::BIND_OVERALL);
  geom->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  return geom;
}

osg::Geode* Kvo1MakeClass::makeFlatQuadGeode(unsigned char r, unsigned char g, unsigned char b,
                                             double p1x, double p1y, double p2x, double p2y,
                                             double p3x, double p3y, double p4x, double p4y,
                                             double z) const {
  auto* geode = new osg::Geode;
  geode->addDrawable(makeFlatQuadGeometry(r, g, b, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y, z));
  geode->setStateSet(env_->nightScene ? makeLitStateSet() : makeUnlitStateSet());
  return geode;
}

osg::Geode* Kvo1MakeClass::makeZebraStripes(double e1x, double e1y, double e2x, double e2y,
                                            double c1x, double c1y, double c2x, double c2y) {
  SceneGrid* grid = build_->sceneGrid;
  const Pt E1{e1x, e1y}, E2{e2x, e2y}, C1{c1x, c1y}, C2{c2x, c2y};
  const int count = static_cast<int>(std::hypot(e1x - e2x, e1y - e2y) / tuning.zb_step);
  const Pt v = (1.0 / (count + 1)) * (E1 - E2);
  if (grid) {
    const Pt mid = 0.25 * (E1 + E2 + C1 + C2);
    if (std::fabs(mid.x) < hdr_sx / 2 && std::fabs(mid.y) < hdr_sy / 2)
      grid->kvoPrepareFlatRect(200, 200, 0, e1x, e1y, e2x, e2y, c1x, c1y, c2x, c2y, 0.006);
  }
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("geodeZebra");
  for (int j = 0; j < count; j += 2) {
    const Pt a = E1 - (j + 1.0) * v, b = E1 - (j + 2.0) * v;
    const Pt c = C1 - (j + 1.0) * v, d = C1 - (j + 2.0) * v;
    if (grid)
      grid->kvoPrepareFlatRect(150, 150, 150, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y,
                               tuning.z_zebra);
    else
      geode->addDrawable(
          makeFlatQuadGeometry(150, 150, 150, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, tuning.z_zebra));
  }
  if (grid) return nullptr;
  geode->setStateSet(env_->nightScene ? makeLitStateSet() : makeUnlitStateSet());
  setPolygonOffset(geode.get());
  return geode.release();
}

bool Kvo1MakeClass::KVOaddZebra(int make, std::FILE* file, osg::MatrixTransform* transform,
                                int end, int seg, int keepEditFlags, double x1, double y1,
                                double x2, double y2, double hx, double hy, double cx, double cy,
                                double* px, double* py) {
  using namespace zebout;
  RoadBuildState& rb = *build_;
  const Tuning& t = tuning;

  // 1. Short segments get no crossing; a line of no length has no
  // direction to put one on.
  if (seg < 1 || seg > l_st) return false;
  if (std::hypot(x2st[seg] - x1st[seg], y2st[seg] - y1st[seg]) < 50.0) return false;
  const Pt B = end == 1 ? Pt{x1, y1} : Pt{x2, y2};
  const Pt other = end == 1 ? Pt{x2, y2} : Pt{x1, y1};
  const Pt D = B - other;
  const double L = std::hypot(D.x, D.y);
  if (!(L > 0) || !std::isfinite(L)) return false;
  const Pt u = (1.0 / L) * D;  // out of the segment

  // 2.
  SavedOffsets restore(rb.laneOffsets);
  RoadBuildState::LaneOffsets& off = rb.laneOffsets;
  KVOcountDDXM(seg, &off.ddxm1[0], &off.ddxm1[1], &off.ddxm2[0], &off.ddxm2[1]);
  KVOcountDXCP(seg, &off.dxcp1[0], &off.dxcp1[1], &off.dxcp2[0], &off.dxcp2[1]);
  const Pt ddxm1{off.ddxm1[0], off.ddxm1[1]}, ddxm2{off.ddxm2[0], off.ddxm2[1]};
  const Pt dxcp1{off.dxcp1[0], off.dxcp1[1]}, dxcp2{off.dxcp2[0], off.dxcp2[1]};
  const int m = make ? KVOchk90otr(seg, end) : -1;

  // 3. The ten edit flags stay zero either way: with keepEditFlags the
  // readers take them from the sign editor's own file.
  (void)keepEditFlags;
  ZeboutRecord rec(seg, end);

  // 4.
  const double heading = std::atan2(D.x, -D.y) * 180.0 / 3.141592653 + 180.0;
  rec.f32(kHeading, heading);
  rec.f32(kSignalHeading, heading);
  Pt E1 = B + Pt{hx, hy}, E2 = B - Pt{hx, hy};

  // 5. The crossing.
  const bool drawn = L >= t.zb_shift + t.w_zebra + 1;
  Pt I, C1, C2;
  const SceneGrid* grid = rb.sceneGrid;
  const Kvo2ParmClass& p = moduleParm();
  if (!drawn) {
    rec.u8(kDrawn, 0);
  } else {
    I = B - (t.zb_shift + t.w_zebra) * u;
    if (!make) {
      *px = I.x;
      *py = I.y;
      return true;
    }
    C1 = E1 - t.w_zebra * u;
    C2 = E2 - t.w_zebra * u;
    if (end == 1) {
      E1 = E1 + ddxm2;
      C1 = C1 + ddxm2;
    } else {
      E2 = E2 - ddxm1;
      C2 = C2 - ddxm1;
    }
    rec.xy(kCorners, E1.x, E1.y);
    rec.xy(kCorners + 8, E2.x, E2.y);
    rec.xy(kCorners + 16, C1.x, C1.y);
    rec.xy(kCorners + 24, C2.x, C2.y);
    osg::ref_ptr<osg::Geode> stripes =
        makeZebraStripes(E1.x, E1.y, E2.x, E2.y, C1.x, C1.y, C2.x, C2.y);
    if (stripes && transform)
      addUnderLod(transform, stripes.get(), p.lodZebra1, p.distZebra1, rb.lodSceneAtBuild, grid);
  }

  // 6. The stop line, from the road edge on the approaching traffic's side
  // to the centre (across the whole road at end check 2).
  const Pt into = B - u;
  auto side = [&](Pt q) { return sideValue(B.x, B.y, into.x, into.y, q.x, q.y); };
  const double dK = drawn ? t.w_zebra + t.zb_gap1 : 0.0;
  const double dA = drawn ? t.w_zebra + t.zb_gap1 + t.zb_gap2 : t.zb_gap2;
  const Pt X0 = end == 1 ? B + Pt{cx, cy} + dxcp2 : B - Pt{cx, cy} + dxcp1;
  Pt K = X0 - dK * u, A = X0 - dA * u;
  rec.xy(kStopCentre, (K.x + A.x) / 2, (K.y + A.y) / 2);
  const bool e1Left = side(E1) > 0;
  const bool fromE2 = side(E2) > 0 || !e1Left;
  const Pt Q = fromE2 ? E2 - dK * u - ddxm1 : E1 - dK * u + ddxm2;
  const Pt S = fromE2 ? E2 - dA * u - ddxm1 : E1 - dA * u + ddxm2;
  if (m == 2) {
    K = 2.0 * K - Q;
    A = 2.0 * A - S;
  }
  rec.xy(kStopEdge, (Q.x + S.x) / 2, (Q.y + S.y) / 2);
  if (!(m == 1 || m == 11 || m == 12 || m == 21 || m == 22)) {
    if (SceneGrid* g = rb.sceneGrid) {
      g->kvoPrepareFlatRect(150, 150, 150, Q.x, Q.y, K.x, K.y, S.x, S.y, A.x, A.y, t.z_zbflat);
    } else {
      osg::ref_ptr<osg::Geode> line =
          makeFlatQuadGeode(150, 150, 150, Q.x, Q.y, K.x, K.y, S.x, S.y, A.x, A.y, t.z_zbflat);
      line->setName("geodeStopLine");
      setPolygonOffset(line.get());
      if (transform)
        addUnderLod(transform, line.get(), p.lodZebra2, p.distZebra2, rb.lodSceneAtBuild, nullptr);
    }
  }

  // 7. Junction analysis. A four-way junction is sharp when this leg or
  // its left-hand neighbour meets its opposite leg at a sharp angle.
  int legs[4] = {}, legEnds[4] = {};
  int legNeg = 0, legPos = 0, legOpp = 0, endOpp = 0, sideSign = 0;
  double angMin = 0, angMax = 0, angNeg = 0, angPos = 0, angOpp = 0;
  auto analyse = [&](int s, int e) {
    return KVOanalizWholeUzel(s, e, legs, legEnds, &legNeg, &legPos, &legOpp, &endOpp, &sideSign,
                              &angMin, &angMax, &angNeg, &angPos, &angOpp);
  };
  bool sharp = false;
  if (analyse(seg, end) == 4) {
    if (angOpp < t.zb_ang1) sharp = true;
    for (int j = 0; j < 4; ++j)
      if (legs[j] == legNeg) {
        const int s = legs[j], e = legEnds[j];
        analyse(s, e);
        if (angOpp < t.zb_ang1) sharp = true;
      }
  }
  const int n = analyse(seg, end);
  rec.i32(kLegCount, n);
  bool keepLegs = true;

  // 8. Signal and sign choice.
  int light = 0, mainSec = 0, arrowSec = 0, sideSig = 0, mast = 0, signs = 0, priority = 0;
  double sideHeading = 0;
  const int lanes0 = lanesOf(*this, legs[0]), lanes1 = lanesOf(*this, legs[1]),
            lanes2 = lanesOf(*this, legs[2]), lanes3 = lanesOf(*this, legs[3]);
  auto turnSignal = [&] {
    if (angOpp < 175 && sideSign == -1) rec.f32(kSignalHeading, heading + 180 - angOpp);
  };
  if (endCheckWithoutSignal(m)) {
    signs = 1;
  } else if (n > 4 || (n == 4 && angMax < t.zb_ang2) || (n == 3 && angMax < t.zb_ang3)) {
    light = 2;
    signs = 1;
  } else if (n == 4) {
    if (sharp) {
      signs = 1;
      priority = angOpp < t.zb_ang1 ? 6 : 7;
    } else {
      light = 1;
      mainSec = arrowSec = 1;
      turnSignal();
    }
  } else if (n == 3) {
    const bool straightNeg = angNeg >= t.zb_ang3, straightPos = angPos >= t.zb_ang3;
    const bool giveWay = angMin < t.zb_ang4 && (lanes0 <= 1 || lanes1 <= 1 || lanes2 <= 1) &&
                         (!straightPos || lanesOf(*this, legNeg) <= 1) &&
                         (!straightNeg || lanesOf(*this, legPos) <= 1) &&
                         (straightNeg || straightPos || lanesOf(*this, seg) <= 1);
    if (giveWay) {
      signs = 1;
      if (!straightNeg && !straightPos) {
        priority = 6;
        keepLegs = false;
      }
      if (straightNeg) priority = 4;
      if (straightPos) priority = 5;
    } else {
      light = 1;
      if (!straightNeg && !straightPos) {
        keepLegs = false;
        mainSec = 1;
        priority = 3;
        if (angMin < t.zb_ang4 || lanes0 > 2 || lanes1 > 2 || lanes2 > 2) mast = 2;
      }
      if (straightNeg) {
        mainSec = arrowSec = 1;
        priority = 1;
        mast = 0;
      }
      if (straightPos) {
        mainSec = arrowSec = 1;
        priority = 2;
        if (lanes0 < 3 && lanes1 < 3 && lanes2 < 3 && angMin >= t.zb_ang4) {
          sideSig = 1;
          sideHeading = heading - 90 - (angNeg > 90 ? angNeg - 90 : 0);
        }
        if (angMin < t.zb_ang4) sideSig = mast = 0;
      }
      if (straightNeg || straightPos) turnSignal();
    }
  }

  // 9. Positions.
  const Pt outward = unitFrom(K, Q);
  Pt post = Q + t.zb_d1 * outward;
  const Pt sidePost = e1Left ? E1 + t.zb_d2 * unitFrom(E2, E1) : E2 + t.zb_d2 * unitFrom(E1, E2);
  int pair = 0, second = 0;
  double secondHeading = 0;
  if (drawn) {
    const auto inWindow = [&](double a) { return a >= t.zb_ang6 && a <= t.zb_ang5; };
    if (light == 1) {
      if (n == 3)
        pair = lanes0 > 2 || lanes1 > 2 || lanes2 > 2 || !inWindow(angNeg);
      else if (n == 4)
        pair = !(lanes0 <= 2 && lanes1 <= 2 && lanes2 <= 2 && lanes3 <= 2 && inWindow(angNeg));
      const bool narrow = lanes0 < 3 && lanes1 < 3 && lanes2 < 3 && (n != 4 || lanes3 < 3);
      if (narrow && inWindow(angPos)) {
        second = 1;
        secondHeading = heading - 180 - (angPos < 90 ? 90 - angPos : 0);
      }
    }
    const Pt to1 = unitFrom(E2, E1), to2 = unitFrom(E1, E2);
    const Pt sign1 = e1Left ? C1 + t.zb_d3 * to1 : C2 + t.zb_d3 * to2;
    const Pt sign2 = e1Left ? E2 + t.zb_d3 * to2 : E1 + t.zb_d3 * to1;
    rec.xy(kSign1, sign1.x, sign1.y);
    rec.xy(kSign2, sign2.x, sign2.y);
    rec.xy(kPairPos, sign2.x, sign2.y);
    const Pt prio = Q - t.zb_d4 * u + t.zb_d5 * outward;
    rec.xy(kPriorityPos, prio.x, prio.y);
    if (light == 1) post = sign1;
  }
  rec.xy(kPost, post.x, post.y);
  rec.xy(kSidePost, sidePost.x, sidePost.y);

  // 10.-11.
  for (std::size_t at : {kPostHeading, kSidePostHeading, kSign1Heading, kSign2Heading,
                         kPriorityHeading})
    rec.f32(at, heading);
  rec.f32(kPairHeadingA, heading + 90);
  rec.f32(kPairHeadingB, heading - 90);
  rec.i32(kLegOpp, keepLegs ? legOpp : 0);
  rec.i32(kEndOpp, keepLegs ? endOpp : 0);

  // 12. The end check once more.
  bool plainEnd = true;
  if (endCheckWithoutSignal(m)) {
    light = 0;
    plainEnd = false;
  } else if (m == 1) {
    mainSec = 0;
    arrowSec = 1;
    const int k = end == 1 ? c1st[seg] : c2st[seg];
    if (k >= 1 && k <= l_uref && uend[k] - ubeg[k] == 1) {
      const int s1 = uzel[ubeg[k]], s2 = uzel[uend[k]];
      auto nearRight = [&](int s) {
        const double a = KVOangle1(x1st[seg], y1st[seg], x2st[seg], y2st[seg], x1st[s], y1st[s],
                                   x2st[s], y2st[s]);
        return std::fabs(a - 90) <= 30;
      };
      if (nearRight(s1) && nearRight(s2)) {
        second = 0;
        pair = 1;
        arrowSec = 0;
      }
    }
    mast = 0;
    plainEnd = false;
  } else if (m == 2) {
    arrowSec = 0;
  }

  // 13. A placed light without any head is none; the mark of a junction
  // of another shape (2) stays for the readers.
  if (light == 1 && !mainSec && !arrowSec && !second && !pair) light = 0;
  if (sideSig) sideSig = KVOchk90tsvet(seg, end) ? 1 : 0;
  if (light != 1) mainSec = arrowSec = sideSig = mast = pair = second = 0;

  rec.u8(kLight, static_cast<std::uint8_t>(light));
  rec.u8(kMainSection, static_cast<std::uint8_t>(mainSec));
  rec.u8(kArrowSection, static_cast<std::uint8_t>(arrowSec));
  rec.u8(kSideSignal, static_cast<std::uint8_t>(sideSig));
  rec.f32(kSideHeading, sideHeading);
  rec.u8(kMast, static_cast<std::uint8_t>(mast));
  rec.u8(kPair, static_cast<std::uint8_t>(pair));
  rec.u8(kSecond, static_cast<std::uint8_t>(second));
  rec.f32(kSecondHeading, secondHeading);
  rec.u8(kSigns, static_cast<std::uint8_t>(signs));
  rec.u8(kPriority, static_cast<std::uint8_t>(priority));
  rec.u8(kPlainEnd, plainEnd ? 1 : 0);

  // 14.
  if (!rec.write(file)) {
    if (file) std::fclose(file);
    if (file == rb.aux_x02) rb.aux_x02 = nullptr;
    TukSysClass::fatal(4, "aux_file.x02 (kvomake02: write)");
  }

  // 15.
  *px = drawn ? I.x : 0;
  *py = drawn ? I.y : 0;
  return drawn;
}
