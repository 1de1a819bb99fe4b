// Pedestrian crossings at segment ends: the striped crossing, the stop line
// in front of it, and the crossing record that says which lights and signs
// belong to it.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PolygonOffset>

#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"
#include "roadbuild/CrossingRecords.h"
#include "roadbuild/PlanePoint.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// Unit vector from a to b; zero when they coincide.
Pt unitFrom(Pt a, Pt b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  return d > 0 ? Pt{(b.x - a.x) / d, (b.y - a.y) / d} : Pt{};
}

// chooseSignals and recheckEnd both test this list: the first gives such an end signs instead of a
// light, the second clears the light and the plain-end mark.
bool endCheckWithoutSignal(int m) { return m == 0 || m == 11 || m == 12 || m == 21 || m == 22; }

// Lanes per direction of a leg; 0 for no leg.
int lanesOf(const Kvo1MakeClass& m, int leg) {
  // The range test comes before the index, so the zero-filled slots of Junction::legs count as 0
  // lanes and pass the "few lanes" tests.
  return leg >= 1 && leg <= m.l_st ? m.t1st[leg] : 0;
}

void setPolygonOffset(osg::Geode* g) {
  // The negative offset pulls the paint towards the viewer in the depth test, so it does not
  // flicker against a road surface at nearly the same height.
  g->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(-0.5f, -0.5f));
}

// Restores the shared lane offsets however the crossing maker leaves.
class SavedOffsets {
 public:
  // Copies the offsets at construction, so it has to exist before takeLaneOffsets overwrites them.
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
  // The sign is dropped, so -925 and 925 both give 2. A code outside the three ranges gives 0 and
  // therefore no offset.
  const int c = code < 0 ? -code : code;
  if (c >= 910 && c <= 919) return 1;
  if (c >= 920 && c <= 929) return 2;
  if (c >= 930 && c <= 938) return 3;
  return 0;
}

// Unit left normal of seg (first end to second end); zero for a point.
Pt leftNormal(const Kvo1MakeClass& m, int seg) {
  // A segment from (0,0) to (10,0) gives (0,1).
  const double dx = m.x2st[seg] - m.x1st[seg], dy = m.y2st[seg] - m.y1st[seg];
  const double d = std::hypot(dx, dy);
  return d > 0 ? Pt{-dy / d, dx / d} : Pt{};
}

}  // namespace

void Kvo1MakeClass::KVOcountDDXM(int seg, double* ox1, double* oy1, double* ox2,
                                 double* oy2) const {
  *ox1 = *oy1 = *ox2 = *oy2 = 0;
  // The outputs are already zero here, so a segment out of range reads as one without widening.
  if (seg < 1 || seg > l_st) return;
  const Pt n = leftNormal(*this, seg);
  const double w = roadParm().laneWidth();
  // Negative codes fill the first offset and positive codes the second, both along the left
  // normal. Two extra lanes on the negative side give ox1, oy1 a length of two lane widths;
  // drawCrossing subtracts the first offset and adds the second.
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
  // Unlike the widenings, a code here counts only as present or absent: -1 means none, and
  // anything else shifts by one lane width. The second offset already carries its minus sign, so
  // drawStopLine adds either one.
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
  // The corners arrive as two edges running the same way, p1-p2 and p3-p4, while GL_QUADS wants
  // them in a ring. Corners (0,0), (1,0), (0,1), (1,1) go in as (0,0), (1,0), (1,1), (0,1); in the
  // given order the quad would cross itself.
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
  // The geode is returned without an owner, so the caller has to hold it in a ref_ptr or attach it
  // to a parent.
  auto* geode = new osg::Geode;
  geode->addDrawable(makeFlatQuadGeometry(r, g, b, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y, z));
  geode->setStateSet(env_->nightScene ? makeLitStateSet() : makeUnlitStateSet());
  return geode;
}

osg::Geode* Kvo1MakeClass::makeZebraStripes(double e1x, double e1y, double e2x, double e2y,
                                            double c1x, double c1y, double c2x, double c2y) {
  SceneGrid* grid = build_->sceneGrid;
  const Pt E1{e1x, e1y}, E2{e2x, e2y}, C1{c1x, c1y}, C2{c2x, c2y};
  // The width is cut into count + 1 equal parts and every second part is painted, beginning with
  // the second from E1. A width of 10 with a zb_step of 1.5 gives count 6 and seven parts, of
  // which 2, 4 and 6 are striped. A width below zb_step gives no stripes.
  const int count = static_cast<int>(std::hypot(e1x - e2x, e1y - e2y) / tuning.zb_step);
  const Pt v = (1.0 / (count + 1)) * (E1 - E2);
  if (grid) {
    const Pt mid = 0.25 * (E1 + E2 + C1 + C2);
    // The midpoint test governs just the rectangle under the stripes; the stripes themselves go to
    // the grid wherever the crossing lies.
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
  // The grid has taken the stripes, so there is no node to hand back, and the ref_ptr frees the
  // empty geode. Callers have to expect null.
  if (grid) return nullptr;
  geode->setStateSet(env_->nightScene ? makeLitStateSet() : makeUnlitStateSet());
  setPolygonOffset(geode.get());
  // release gives up the reference without deleting the geode, so the caller must take ownership
  // at once.
  return geode.release();
}

namespace {

// The inputs of one crossing as KVOaddZebra takes them.
struct ZebraCall {
  int make;
  std::FILE* file;
  osg::MatrixTransform* transform;
  int end, seg;
  // (x1, y1) and (x2, y2) are the segment's ends. (hx, hy) reaches from the end point to corner
  // E1, and its negative to E2. (cx, cy) leads to the centre side of the stop line, added at end 1
  // and subtracted at end 2.
  double x1, y1, x2, y2, hx, hy, cx, cy;
};

// What the junction analysis answers about the segment's end.
struct Junction {
  int legs[4] = {}, legEnds[4] = {};
  int legNeg = 0, legPos = 0, legOpp = 0, endOpp = 0, sideSign = 0;
  double angMin = 0, angMax = 0, angNeg = 0, angPos = 0, angOpp = 0;
  int n = 0;          // legs at the junction
  bool sharp = false;  // a four-way junction with a sharp angle
};

// The signals and signs chosen for the crossing.
struct SignalChoice {
  // light is 0 for none, 1 for a placed light and 2 for the mark of a junction of another shape;
  // writeSignals lets the heads stand only with 1.
  int light = 0, mainSec = 0, arrowSec = 0, sideSig = 0, mast = 0, signs = 0, priority = 0;
  // Set in placePosts, since they depend on the crossing being drawn, and then open to change in
  // recheckEnd.
  int pair = 0, second = 0;
  double sideHeading = 0, secondHeading = 0;
  bool keepLegs = true, plainEnd = true;
};

// One crossing at one segment end, in the order its record is filled: the
// direction, the striped crossing, the stop line, the junction, the
// signals and signs, their positions, and the record written.
class ZebraCrossing {
 public:
  ZebraCrossing(Kvo1MakeClass& model, RoadBuildState& rb, const ZebraCall& call)
      : m_(model), rb_(rb), t_(model.tuning), c_(call), rec_(call.seg, call.end) {}

  // Has to succeed before the other steps: it sets B_, D_, L_ and u_, on which the later geometry
  // rests.
  bool findDirection();
  void takeLaneOffsets();
  void startRecord();
  // False when there is no crossing to make: *px, *py then hold its inner point.
  bool drawCrossing(double* px, double* py);
  void drawStopLine();
  void analyseJunction();
  void chooseSignals();
  void placePosts();
  void writeHeadingsAndLegs();
  void recheckEnd();
  void writeSignals();
  void writeRecord();
  bool answer(double* px, double* py) const;

 private:
  void chooseAtFourWay();
  void chooseAtThreeWay();
  void signalTurn();
  bool nearRightAngle(int s) const;

  Kvo1MakeClass& m_;
  RoadBuildState& rb_;
  const Tuning& t_;
  const ZebraCall c_;
  ZeboutRecord rec_;
  Junction j_;
  SignalChoice s_;

  // u_ points out of the segment, so subtracting a multiple of it moves back along the road.
  Pt B_, D_, u_;  // the end, the segment's direction out of it, its unit
  double L_ = 0;
  Pt ddxm1_, ddxm2_, dxcp1_, dxcp2_;
  int endCheck_ = -1;
  double heading_ = 0;
  // E1_ and E2_ lie at the segment's end, C1_ and C2_ one crossing width further in.
  Pt E1_, E2_, C1_, C2_, I_;  // crossing corners and inner point
  bool drawn_ = false;
  // K_ and A_ are on the centre side, Q_ and S_ on the road edge; K_ and Q_ share one distance
  // from the end, A_ and S_ the other.
  Pt K_, A_, Q_, S_;  // stop-line corners
  bool e1Left_ = false;
  int lanes_[4] = {};
};

// 1. Short segments get no crossing; a line of no length has no
// direction to put one on.
bool ZebraCrossing::findDirection() {
  const int seg = c_.seg;
  if (seg < 1 || seg > m_.l_st) return false;
  // This length comes from the model's tables, while the direction below comes from the
  // coordinates passed in, so the second length needs its own check.
  if (std::hypot(m_.x2st[seg] - m_.x1st[seg], m_.y2st[seg] - m_.y1st[seg]) < 50.0) return false;
  B_ = c_.end == 1 ? Pt{c_.x1, c_.y1} : Pt{c_.x2, c_.y2};
  const Pt other = c_.end == 1 ? Pt{c_.x2, c_.y2} : Pt{c_.x1, c_.y1};
  D_ = B_ - other;
  L_ = std::hypot(D_.x, D_.y);
  // Written as a negation so that a NaN length is refused too; isfinite then catches infinity.
  // Either would spoil u_ and all points built from it.
  if (!(L_ > 0) || !std::isfinite(L_)) return false;
  u_ = (1.0 / L_) * D_;  // out of the segment
  return true;
}

// 2. The shared lane offsets of widenings and partitions at this segment.
void ZebraCrossing::takeLaneOffsets() {
  // The results pass through the shared offsets, which is why KVOaddZebra sets up SavedOffsets
  // before this call. The members below keep copies for the later steps.
  RoadBuildState::LaneOffsets& off = rb_.laneOffsets;
  m_.KVOcountDDXM(c_.seg, &off.ddxm1[0], &off.ddxm1[1], &off.ddxm2[0], &off.ddxm2[1]);
  m_.KVOcountDXCP(c_.seg, &off.dxcp1[0], &off.dxcp1[1], &off.dxcp2[0], &off.dxcp2[1]);
  ddxm1_ = {off.ddxm1[0], off.ddxm1[1]};
  ddxm2_ = {off.ddxm2[0], off.ddxm2[1]};
  dxcp1_ = {off.dxcp1[0], off.dxcp1[1]};
  dxcp2_ = {off.dxcp2[0], off.dxcp2[1]};
  // Without make the end check is not asked for, and -1 matches none of the codes tested later.
  endCheck_ = c_.make ? m_.KVOchk90otr(c_.seg, c_.end) : -1;
}

// 3.-4. The ten edit flags stay zero either way: with keepEditFlags the
// readers take them from the sign editor's own file.
void ZebraCrossing::startRecord() {
  using namespace zebout;
  // A segment leaving along +x gets 270, along -y 180 and along -x 90.
  heading_ = std::atan2(D_.x, -D_.y) * 180.0 / 3.141592653 + 180.0;
  rec_.f32(kHeading, heading_);
  // A starting value: signalTurn overwrites it where the road bends at the junction.
  rec_.f32(kSignalHeading, heading_);
  E1_ = B_ + Pt{c_.hx, c_.hy};
  E2_ = B_ - Pt{c_.hx, c_.hy};
}

// 5. The crossing.
bool ZebraCrossing::drawCrossing(double* px, double* py) {
  using namespace zebout;
  // The crossing, its shift and one more unit have to fit into the segment. If they do not, true
  // is still returned, because the stop line, the junction and the signals are worked out without
  // a crossing.
  drawn_ = L_ >= t_.zb_shift + t_.w_zebra + 1;
  if (!drawn_) {
    rec_.u8(kDrawn, 0);
    return true;
  }
  // With a zb_shift of 2 and a w_zebra of 4 the inner point lies 6 back from the end, while C1_
  // and C2_ lie 4 back.
  I_ = B_ - (t_.zb_shift + t_.w_zebra) * u_;
  // A call without make wants just the inner point, so it ends before any node or record is made.
  if (!c_.make) {
    *px = I_.x;
    *py = I_.y;
    return false;
  }
  C1_ = E1_ - t_.w_zebra * u_;
  C2_ = E2_ - t_.w_zebra * u_;
  // The widened side depends on the end. The E and C corners move by the same offset, so the
  // crossing keeps its width along the road.
  if (c_.end == 1) {
    E1_ = E1_ + ddxm2_;
    C1_ = C1_ + ddxm2_;
  } else {
    E2_ = E2_ - ddxm1_;
    C2_ = C2_ - ddxm1_;
  }
  rec_.xy(kCorners, E1_.x, E1_.y);
  rec_.xy(kCorners + 8, E2_.x, E2_.y);
  rec_.xy(kCorners + 16, C1_.x, C1_.y);
  rec_.xy(kCorners + 24, C2_.x, C2_.y);
  // Null when the scene grid took the stripes. Without a transform the ref_ptr frees the geode.
  osg::ref_ptr<osg::Geode> stripes =
      m_.makeZebraStripes(E1_.x, E1_.y, E2_.x, E2_.y, C1_.x, C1_.y, C2_.x, C2_.y);
  const Kvo2ParmClass& p = moduleParm();
  if (stripes && c_.transform)
    addUnderLod(c_.transform, stripes.get(), p.lodZebra1, p.distZebra1, rb_.lodSceneAtBuild,
                rb_.sceneGrid);
  return true;
}

// 6. The stop line, from the road edge on the approaching traffic's side
// to the centre (across the whole road at end check 2).
void ZebraCrossing::drawStopLine() {
  using namespace zebout;
  // A second point on the segment's axis, so that sideValue can tell by its sign on which side of
  // the axis a corner lies.
  const Pt into = B_ - u_;
  auto side = [&](Pt q) { return sideValue(B_.x, B_.y, into.x, into.y, q.x, q.y); };
  // With a w_zebra of 4, a zb_gap1 of 1 and a zb_gap2 of 0.5 the line runs from 5 to 5.5 back from
  // the end; without a crossing it moves up to 0 to 0.5.
  const double dK = drawn_ ? t_.w_zebra + t_.zb_gap1 : 0.0;
  const double dA = drawn_ ? t_.w_zebra + t_.zb_gap1 + t_.zb_gap2 : t_.zb_gap2;
  const Pt X0 = c_.end == 1 ? B_ + Pt{c_.cx, c_.cy} + dxcp2_ : B_ - Pt{c_.cx, c_.cy} + dxcp1_;
  K_ = X0 - dK * u_;
  A_ = X0 - dA * u_;
  // Taken before the mirroring below, so the recorded centre stays that of the half-road line at
  // end check 2 as well.
  rec_.xy(kStopCentre, (K_.x + A_.x) / 2, (K_.y + A_.y) / 2);
  e1Left_ = side(E1_) > 0;
  // E1 supplies the edge only if it has a positive side value and E2 has not; in the remaining
  // cases, a zero value included, it is E2.
  const bool fromE2 = side(E2_) > 0 || !e1Left_;
  Q_ = fromE2 ? E2_ - dK * u_ - ddxm1_ : E1_ - dK * u_ + ddxm2_;
  S_ = fromE2 ? E2_ - dA * u_ - ddxm1_ : E1_ - dA * u_ + ddxm2_;
  const int m = endCheck_;
  if (m == 2) {
    // Mirrors the edge point through the centre: with Q_ at 0 and K_ at 3.5 the new K_ is at 7.
    // The direction from K_ to Q_ is unchanged, which placePosts relies on.
    K_ = 2.0 * K_ - Q_;
    A_ = 2.0 * A_ - S_;
  }
  rec_.xy(kStopEdge, (Q_.x + S_.x) / 2, (Q_.y + S_.y) / 2);
  // Both stop positions are already recorded and the corners set, so these codes skip nothing but
  // the paint. Code 0 still gets its line.
  if (m == 1 || m == 11 || m == 12 || m == 21 || m == 22) return;
  if (SceneGrid* g = rb_.sceneGrid) {
    g->kvoPrepareFlatRect(150, 150, 150, Q_.x, Q_.y, K_.x, K_.y, S_.x, S_.y, A_.x, A_.y,
                          t_.z_zbflat);
    return;
  }
  osg::ref_ptr<osg::Geode> line = m_.makeFlatQuadGeode(150, 150, 150, Q_.x, Q_.y, K_.x, K_.y,
                                                       S_.x, S_.y, A_.x, A_.y, t_.z_zbflat);
  line->setName("geodeStopLine");
  setPolygonOffset(line.get());
  const Kvo2ParmClass& p = moduleParm();
  if (c_.transform)
    addUnderLod(c_.transform, line.get(), p.lodZebra2, p.distZebra2, rb_.lodSceneAtBuild, nullptr);
}

// 7. Junction analysis. A four-way junction is sharp when this leg or
// its left-hand neighbour meets its opposite leg at a sharp angle.
void ZebraCrossing::analyseJunction() {
  Junction& j = j_;
  // Each call writes into the same j_ fields, so they describe the leg analysed last. sharp is not
  // among them and survives.
  auto analyse = [&](int s, int e) {
    return m_.KVOanalizWholeUzel(s, e, j.legs, j.legEnds, &j.legNeg, &j.legPos, &j.legOpp,
                                 &j.endOpp, &j.sideSign, &j.angMin, &j.angMax, &j.angNeg,
                                 &j.angPos, &j.angOpp);
  };
  if (analyse(c_.seg, c_.end) == 4) {
    if (j.angOpp < t_.zb_ang1) j.sharp = true;
    for (int k = 0; k < 4; ++k)
      if (j.legs[k] == j.legNeg) {
        const int s = j.legs[k], e = j.legEnds[k];
        analyse(s, e);
        if (j.angOpp < t_.zb_ang1) j.sharp = true;
      }
  }
  // Run again for this leg, since the loop above may have left the neighbour's angles and legs in
  // j_, and the steps that follow read them as this leg's.
  j.n = analyse(c_.seg, c_.end);
  rec_.i32(zebout::kLegCount, j.n);
  for (int k = 0; k < 4; ++k) lanes_[k] = lanesOf(m_, j.legs[k]);
}

void ZebraCrossing::signalTurn() {
  // Turns the signal by what the opposite leg lacks to a straight line: an angOpp of 160 adds 20
  // degrees. From 175 on the road counts as straight.
  if (j_.angOpp < 175 && j_.sideSign == -1)
    rec_.f32(zebout::kSignalHeading, heading_ + 180 - j_.angOpp);
}

// 8. Signal and sign choice.
void ZebraCrossing::chooseSignals() {
  const Junction& j = j_;
  // The end check goes before the junction's shape. A junction of fewer than three legs takes no
  // branch and keeps neither light nor signs.
  if (endCheckWithoutSignal(endCheck_)) {
    s_.signs = 1;
  } else if (j.n > 4 || (j.n == 4 && j.angMax < t_.zb_ang2) ||
             (j.n == 3 && j.angMax < t_.zb_ang3)) {
    s_.light = 2;
    s_.signs = 1;
  } else if (j.n == 4) {
    chooseAtFourWay();
  } else if (j.n == 3) {
    chooseAtThreeWay();
  }
}

void ZebraCrossing::chooseAtFourWay() {
  if (j_.sharp) {
    s_.signs = 1;
    // 6 when this leg's own opposite angle is the sharp one, 7 when sharp was set by the left-hand
    // neighbour alone.
    s_.priority = j_.angOpp < t_.zb_ang1 ? 6 : 7;
  } else {
    s_.light = 1;
    s_.mainSec = s_.arrowSec = 1;
    signalTurn();
  }
}

void ZebraCrossing::chooseAtThreeWay() {
  const Junction& j = j_;
  const int* l = lanes_;
  const bool straightNeg = j.angNeg >= t_.zb_ang3, straightPos = j.angPos >= t_.zb_ang3;
  // Signs replace a light when the smallest angle is sharp, some leg has at most one lane, and the
  // leg off the straight road has at most one too. With straightPos that leg is legNeg, with
  // straightNeg legPos, and with neither it is this segment. A two-lane legNeg beside a straight
  // legPos therefore leads to a light.
  const bool giveWay = j.angMin < t_.zb_ang4 && (l[0] <= 1 || l[1] <= 1 || l[2] <= 1) &&
                       (!straightPos || lanesOf(m_, j.legNeg) <= 1) &&
                       (!straightNeg || lanesOf(m_, j.legPos) <= 1) &&
                       (straightNeg || straightPos || lanesOf(m_, c_.seg) <= 1);
  SignalChoice& s = s_;
  if (giveWay) {
    s.signs = 1;
    if (!straightNeg && !straightPos) {
      s.priority = 6;
      s.keepLegs = false;
    }
    if (straightNeg) s.priority = 4;
    // Comes after the straightNeg test, so 5 wins if both angles pass.
    if (straightPos) s.priority = 5;
    return;
  }
  // Priorities 1, 2 and 3 are the lit counterparts of 4, 5 and 6 above: straightNeg, straightPos
  // and neither.
  s.light = 1;
  if (!straightNeg && !straightPos) {
    s.keepLegs = false;
    s.mainSec = 1;
    s.priority = 3;
    if (j.angMin < t_.zb_ang4 || l[0] > 2 || l[1] > 2 || l[2] > 2) s.mast = 2;
  }
  if (straightNeg) {
    s.mainSec = s.arrowSec = 1;
    s.priority = 1;
    s.mast = 0;
  }
  if (straightPos) {
    s.mainSec = s.arrowSec = 1;
    s.priority = 2;
    if (l[0] < 3 && l[1] < 3 && l[2] < 3 && j.angMin >= t_.zb_ang4) {
      s.sideSig = 1;
      // With a heading of 270 an angNeg of 110 gives 270 - 90 - 20 = 160; up to 90 degrees the
      // angle adds nothing and the result is 180. writeSignals may still withdraw this signal.
      s.sideHeading = heading_ - 90 - (j.angNeg > 90 ? j.angNeg - 90 : 0);
    }
    if (j.angMin < t_.zb_ang4) s.sideSig = s.mast = 0;
  }
  if (straightNeg || straightPos) signalTurn();
}

// 9. Positions.
void ZebraCrossing::placePosts() {
  using namespace zebout;
  const Junction& j = j_;
  const int* l = lanes_;
  const Pt outward = unitFrom(K_, Q_);
  // The post stands beyond the stop line's edge unless a drawn crossing has a placed light, which
  // moves it to the first sign's place below.
  Pt post = Q_ + t_.zb_d1 * outward;
  const Pt sidePost =
      e1Left_ ? E1_ + t_.zb_d2 * unitFrom(E2_, E1_) : E2_ + t_.zb_d2 * unitFrom(E1_, E2_);
  if (drawn_) {
    const auto inWindow = [&](double a) { return a >= t_.zb_ang6 && a <= t_.zb_ang5; };
    if (s_.light == 1) {
      // The pair is wanted when a leg has more than two lanes or angNeg falls outside the window,
      // whose limits count as inside.
      if (j.n == 3)
        s_.pair = l[0] > 2 || l[1] > 2 || l[2] > 2 || !inWindow(j.angNeg);
      else if (j.n == 4)
        s_.pair = !(l[0] <= 2 && l[1] <= 2 && l[2] <= 2 && l[3] <= 2 && inWindow(j.angNeg));
      const bool narrow = l[0] < 3 && l[1] < 3 && l[2] < 3 && (j.n != 4 || l[3] < 3);
      if (narrow && inWindow(j.angPos)) {
        s_.second = 1;
        // A heading of 270 and an angPos of 70 give 270 - 180 - 20 = 70; from 90 degrees up it is
        // plainly 90.
        s_.secondHeading = heading_ - 180 - (j.angPos < 90 ? 90 - j.angPos : 0);
      }
    }
    const Pt to1 = unitFrom(E2_, E1_), to2 = unitFrom(E1_, E2_);
    // The first sign stands beside the inner corner on the stop line's usual side, the second
    // beside the outer corner across the road, both zb_d3 outside the crossing.
    const Pt sign1 = e1Left_ ? C1_ + t_.zb_d3 * to1 : C2_ + t_.zb_d3 * to2;
    const Pt sign2 = e1Left_ ? E2_ + t_.zb_d3 * to2 : E1_ + t_.zb_d3 * to1;
    rec_.xy(kSign1, sign1.x, sign1.y);
    rec_.xy(kSign2, sign2.x, sign2.y);
    rec_.xy(kPairPos, sign2.x, sign2.y);
    const Pt prio = Q_ - t_.zb_d4 * u_ + t_.zb_d5 * outward;
    rec_.xy(kPriorityPos, prio.x, prio.y);
    if (s_.light == 1) post = sign1;
  }
  rec_.xy(kPost, post.x, post.y);
  rec_.xy(kSidePost, sidePost.x, sidePost.y);
}

// 10.-11.
void ZebraCrossing::writeHeadingsAndLegs() {
  using namespace zebout;
  for (std::size_t at : {kPostHeading, kSidePostHeading, kSign1Heading, kSign2Heading,
                         kPriorityHeading})
    rec_.f32(at, heading_);
  // Not wrapped to a full turn: a heading of 300 is written as 390 here.
  rec_.f32(kPairHeadingA, heading_ + 90);
  rec_.f32(kPairHeadingB, heading_ - 90);
  // Zero stands for no opposite leg, as chooseAtThreeWay asks when neither neighbour runs straight
  // on.
  rec_.i32(kLegOpp, s_.keepLegs ? j_.legOpp : 0);
  rec_.i32(kEndOpp, s_.keepLegs ? j_.endOpp : 0);
}

bool ZebraCrossing::nearRightAngle(int s) const {
  const int seg = c_.seg;
  const double a = Kvo1MakeClass::KVOangle1(m_.x1st[seg], m_.y1st[seg], m_.x2st[seg],
                                            m_.y2st[seg], m_.x1st[s], m_.y1st[s], m_.x2st[s],
                                            m_.y2st[s]);
  // Accepts 60 to 120 degrees, limits included.
  return std::fabs(a - 90) <= 30;
}

// 12. The end check once more.
void ZebraCrossing::recheckEnd() {
  // Follows placePosts because it overrides pair and second, and precedes writeSignals, which
  // reads the outcome.
  const int m = endCheck_;
  SignalChoice& s = s_;
  if (endCheckWithoutSignal(m)) {
    s.light = 0;
    s.plainEnd = false;
  } else if (m == 1) {
    s.mainSec = 0;
    s.arrowSec = 1;
    const int k = c_.end == 1 ? m_.c1st[c_.seg] : m_.c2st[c_.seg];
    // A positive link is a junction number, and the range test guards the tables. A difference of
    // 1 means exactly two entries: with ubeg 5 and uend 6 they are uzel[5] and uzel[6]. If both
    // lie near a right angle to this segment, the pair replaces the arrow section.
    if (k >= 1 && k <= m_.l_uref && m_.uend[k] - m_.ubeg[k] == 1) {
      const int s1 = m_.uzel[m_.ubeg[k]], s2 = m_.uzel[m_.uend[k]];
      if (nearRightAngle(s1) && nearRightAngle(s2)) {
        s.second = 0;
        s.pair = 1;
        s.arrowSec = 0;
      }
    }
    s.mast = 0;
    s.plainEnd = false;
  } else if (m == 2) {
    s.arrowSec = 0;
  }
}

// 13. A placed light without any head is none; the mark of a junction
// of another shape (2) stays for the readers.
void ZebraCrossing::writeSignals() {
  using namespace zebout;
  SignalChoice& s = s_;
  // A side signal or a mast alone does not keep the light. This comes before the clearing below,
  // so that a dropped light loses those two as well.
  if (s.light == 1 && !s.mainSec && !s.arrowSec && !s.second && !s.pair) s.light = 0;
  if (s.sideSig) s.sideSig = m_.KVOchk90tsvet(c_.seg, c_.end) ? 1 : 0;
  if (s.light != 1) s.mainSec = s.arrowSec = s.sideSig = s.mast = s.pair = s.second = 0;
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  rec_.u8(kLight, byte(s.light));
  rec_.u8(kMainSection, byte(s.mainSec));
  rec_.u8(kArrowSection, byte(s.arrowSec));
  rec_.u8(kSideSignal, byte(s.sideSig));
  rec_.f32(kSideHeading, s.sideHeading);
  rec_.u8(kMast, byte(s.mast));
  rec_.u8(kPair, byte(s.pair));
  rec_.u8(kSecond, byte(s.second));
  rec_.f32(kSecondHeading, s.secondHeading);
  rec_.u8(kSigns, byte(s.signs));
  rec_.u8(kPriority, byte(s.priority));
  rec_.u8(kPlainEnd, s.plainEnd ? 1 : 0);
}

// 14.
void ZebraCrossing::writeRecord() {
  if (rec_.write(c_.file)) return;
  // The build's own crossing file is closed here; one the caller passed
  // stays the caller's to close.
  if (c_.file && c_.file == rb_.aux_x02) {
    std::fclose(c_.file);
    // Cleared so that nothing can write to or close the file again through the shared state.
    rb_.aux_x02 = nullptr;
  }
  rb_.workFileFault(m_.refuseBuildOnWorkFileFault, 4, "aux_file.x02 (kvomake02: write)");
}

// 15.
bool ZebraCrossing::answer(double* px, double* py) const {
  *px = drawn_ ? I_.x : 0;
  *py = drawn_ ? I_.y : 0;
  // False with a zero point tells the caller that the segment was too short for the crossing, even
  // though its record was made.
  return drawn_;
}

}  // namespace

bool Kvo1MakeClass::KVOaddZebra(int make, std::FILE* file, osg::MatrixTransform* transform,
                                int end, int seg, int keepEditFlags, double x1, double y1,
                                double x2, double y2, double hx, double hy, double cx, double cy,
                                double* px, double* py) {
  // With keepEditFlags the readers take the edit flags from the sign
  // editor's own file: the record leaves them zero either way.
  (void)keepEditFlags;
  ZebraCrossing z(*this, *build_,
                  ZebraCall{make, file, transform, end, seg, x1, y1, x2, y2, hx, hy, cx, cy});
  // *px and *py are left untouched on this path.
  if (!z.findDirection()) return false;
  // Placed before takeLaneOffsets so that it saves the caller's values; its destructor puts them
  // back on both returns below.
  SavedOffsets restore(build_->laneOffsets);
  z.takeLaneOffsets();
  z.startRecord();
  if (!z.drawCrossing(px, py)) return true;
  z.drawStopLine();
  z.analyseJunction();
  z.chooseSignals();
  z.placePosts();
  z.writeHeadingsAndLegs();
  z.recheckEnd();
  z.writeSignals();
  z.writeRecord();
  return z.answer(px, py);
}
