// Central partitions drawn from their chains: the outline as painted lines
// or curbs, the fill, and the islands at junction ends with their records
// and direction-marker models.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cmath>
#include <cstdio>
#include <string>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "roadbuild/PartitionChains.h"
#include "roadbuild/PlanePoint.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// Below this two points are one: no direction can be taken between them.
constexpr double kSamePoint = 1e-6;

Pt unitTo(Pt from, Pt to) {
  const Pt d = to - from;
  const double l = lengthOf(d);
  return l > kSamePoint ? (1.0 / l) * d : Pt{};
}

// The cap and chamfer points of one chain end (R the end record, N its
// neighbour in the chain); usable is false where R's points coincide with
// N's or with each other, and the end keeps its bare points.
struct ChainEnd {
  int record = -1;
  Pt M, P, Ma, Pa, Mx, Px;
  Pt mNext, pNext;  // the neighbour's points
  bool usable = false;
};

}  // namespace

namespace kvo1make {

float getWCPangle(double x1, double y1, double x2, double y2, double px, double py, int mode,
                  int flag) {
  const double pi = 3.141592653;
  const double base = std::atan2(x1 - x2, y2 - y1) * 180.0 / pi;
  const double len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (!(len > 0)) return static_cast<float>(base);
  const double r = ((x1 * y2 - x2 * y1) + (y1 - y2) * px + (x2 - x1) * py) / len;
  const double a = std::atan2(y1 - y2, x2 - x1);
  const double nx = std::sin(a), ny = std::cos(a);
  const double ax = x1 + r * nx, ay = y1 + r * ny, bx = x2 + r * nx, by = y2 + r * ny;
  const bool firstNearer = (px - ax) * (px - ax) + (py - ay) * (py - ay) <=
                           (px - bx) * (px - bx) + (py - by) * (py - by);
  const double w = px - (firstNearer ? ax : bx), v = py - (firstNearer ? ay : by);
  bool flip = false;
  if (mode == 1 && flag == 0)
    flip = (x1 < x2 && w < 0) || (y2 > y1 && v < 0) || (x1 > x2 && w > 0) || (y2 < y1 && v > 0);
  else if (mode == 0 && flag == 1)
    flip = (x1 < x2 && w > 0) || (y2 > y1 && v > 0) || (x1 > x2 && w < 0) || (y2 < y1 && v < 0);
  double result = base + (flip ? 180.0 : 0.0);
  if (result > 360.0) result -= 360.0;
  return static_cast<float>(result);
}

}  // namespace kvo1make

namespace {

// One partition chain: its first and last records in the chain list, its
// kind's border and fill, and its two ends.
struct Chain {
  int S = 0, E = 0;
  char bord = 'n';
  int fill = 0;
  double h = 0;  // how far outline pieces are prolonged
  ChainEnd ends[2];
};

// A prolonged piece: h beyond both of its ends.
void prolong(Pt& a, Pt& b, double h) {
  const Pt u = unitTo(a, b);
  a = a - h * u;
  b = b + h * u;
}

// Draws the partition chains of one build into the scene grid; the island
// markers go under result.
class MedianDrawer {
 public:
  MedianDrawer(Kvo1MakeClass& m, RoadBuildState& rb, osg::MatrixTransform& result)
      : m_(m), rb_(rb), env_(m.sceneEnv()), parm_(moduleParm()), grid_(*rb.sceneGrid),
        result_(result), wLine_(env_.w_line) {
    D0_ = m.tuning.zb_shift + m.tuning.w_zebra + 1.0;
    D1_ = D0_ + 2.0;
    D2_ = D1_ + 1.41;
    Dt_ = D0_ + 0.3 * m.hdr_f5;
  }

  void drawChain(int c);

 private:
  Pt pointM(int k) const { return Pt{rb_.wcp_m_x[k], rb_.wcp_m_y[k]}; }
  Pt pointP(int k) const { return Pt{rb_.wcp_p_x[k], rb_.wcp_p_y[k]}; }
  // The chain's points with the chamfer points at both ends.
  Pt mAt(const Chain& ch, int i) const {
    return i == ch.S ? ch.ends[0].Ma : i == ch.E ? ch.ends[1].Ma : pointM(rb_.wcp_f[i]);
  }
  Pt pAt(const Chain& ch, int i) const {
    return i == ch.S ? ch.ends[0].Pa : i == ch.E ? ch.ends[1].Pa : pointP(rb_.wcp_f[i]);
  }
  void curb(Pt a, Pt b);
  void takeEnd(ChainEnd& e, int record, int neighbour);
  void drawOutline(const Chain& ch);
  void fillChain(const Chain& ch);
  void drawIsland(const ChainEnd& e);
  void recordIsland(int s, const Pt (&pts)[6], bool narrow);
  void placeMarker(int s, Pt at);

  Kvo1MakeClass& m_;
  RoadBuildState& rb_;
  const SceneEnv& env_;
  Kvo2ParmClass& parm_;
  SceneGrid& grid_;
  osg::MatrixTransform& result_;
  const double wLine_;
  double D0_, D1_, D2_, Dt_;  // island distances from the chain's end
  // One marker model for every island of the build; a missing file leaves
  // the islands' transforms empty.
  osg::ref_ptr<osg::Node> marker_;
  bool markerRead_ = false;
};

void MedianDrawer::curb(Pt a, Pt b) {
  if (lengthOf(b - a) <= kSamePoint) return;
  m_.KVOprepBordSides2(rb_.curbSideColour, a.x, a.y, b.x, b.y);
  m_.KVOprepBordTop2(rb_.curbTopColour, a.x, a.y, b.x, b.y);
}

void MedianDrawer::drawChain(int c) {
  Chain ch;
  ch.S = rb_.wcp_r[c];
  ch.E = c < rb_.l_r_wcp ? rb_.wcp_r[c + 1] - 1 : rb_.l_f_wcp;
  if (ch.S < 0 || ch.E <= ch.S) return;  // a chain holds a base record at each end
  const int seg0 = rb_.wcp_nst[rb_.wcp_f[ch.S]];
  const int kind = -m_.t2st[seg0];
  if (kind < 0) TukSysClass::fatal(55, "kvomake04(KVOdrawWCP): n_cp < 0");
  if (kind > 8) return;  // the reader refuses such kinds
  ch.bord = parm_.KVO2bordCP(kind);
  ch.fill = parm_.KVO2typeCP(kind);
  ch.h = ch.bord == 's' ? 0.29 * wLine_ : 0.22 * wLine_;
  takeEnd(ch.ends[0], rb_.wcp_f[ch.S], rb_.wcp_f[ch.S + 1]);
  takeEnd(ch.ends[1], rb_.wcp_f[ch.E], rb_.wcp_f[ch.E - 1]);
  if (ch.bord == 's' || ch.bord == 'b') drawOutline(ch);
  if (ch.fill >= 2 && ch.fill <= 4) fillChain(ch);
  if (ch.bord == 'n') return;
  for (const ChainEnd& e : ch.ends) drawIsland(e);
}

// The cap and chamfer points of one chain end.
void MedianDrawer::takeEnd(ChainEnd& e, int record, int neighbour) {
  e.record = record;
  e.M = pointM(record);
  e.P = pointP(record);
  e.mNext = pointM(neighbour);
  e.pNext = pointP(neighbour);
  e.usable = lengthOf(e.mNext - e.M) > kSamePoint && lengthOf(e.pNext - e.P) > kSamePoint &&
             lengthOf(e.P - e.M) > kSamePoint;
  if (e.usable) {
    e.Ma = e.M + unitTo(e.M, e.mNext);
    e.Pa = e.P + unitTo(e.P, e.pNext);
    e.Mx = e.M + unitTo(e.M, e.P);
    e.Px = e.P + unitTo(e.P, e.M);
    return;
  }
  e.Ma = e.Mx = e.M;
  e.Pa = e.Px = e.P;
  char text[128];
  std::snprintf(text, sizeof text,
                "KVOMAKE04 (KVOdrawWCP): partition end without length, segment %d",
                rb_.wcp_nst[e.record]);
  TukSysClass::tukBox(55, 0, 1, text);
}

// The outline as painted solid lines ('s') or curbs ('b'): caps, chamfers,
// then both sides.
void MedianDrawer::drawOutline(const Chain& ch) {
  auto piece = [&](Pt a, Pt b) {
    if (ch.bord == 's') {
      if (lengthOf(b - a) > kSamePoint) m_.KVOoneSolidLine(4, wLine_, a.x, a.y, b.x, b.y);
    } else {
      curb(a, b);
    }
  };
  for (const ChainEnd& e : ch.ends) piece(e.Mx, e.Px);
  for (const ChainEnd& e : ch.ends) {
    if (!e.usable) continue;
    Pt a = e.Ma, b = e.Mx;
    prolong(a, b, ch.h);
    piece(a, b);
    a = e.Pa, b = e.Px;
    prolong(a, b, ch.h);
    piece(a, b);
  }
  for (int i = ch.S; i < ch.E; ++i) {
    piece(mAt(ch, i), mAt(ch, i + 1));
    piece(pAt(ch, i), pAt(ch, i + 1));
  }
}

// The fill: hatching, grass or tram stones.
void MedianDrawer::fillChain(const Chain& ch) {
  const int fill = ch.fill;
  const char* texture = fill == 2        ? "_kvo_texu/CP_hatch/hatch_test.png"
                        : fill == 4      ? "_kvo_texu/CP_hatch/tram_stown01.png"
                        : parm_.isZima() ? "_kvo_texu/CP_hatch/grass_zima.jpg"
                                         : "_kvo_texu/CP_hatch/grass_test.jpg";
  const double z = fill == 3 ? env_.z_gazon - 0.05 : env_.z_line - 0.007;
  auto quad = [&](Pt a, Pt b, Pt c2, Pt d) {
    grid_.kvoPrepareFlatRectTextured(texture, 5.0, 5.0, a.x, a.y, b.x, b.y, c2.x, c2.y, d.x, d.y,
                                     z);
  };
  for (const ChainEnd& e : ch.ends) quad(e.Mx, e.Ma, e.Px, e.Pa);
  for (int i = ch.S; i < ch.E; ++i) quad(mAt(ch, i), mAt(ch, i + 1), pAt(ch, i), pAt(ch, i + 1));
}

// The island beyond a junction end (records 111 and 122): its curbs, its
// brick fill, its record and its direction marker.
void MedianDrawer::drawIsland(const ChainEnd& e) {
  const int code = rb_.wcp_end[e.record];
  if ((code != 111 && code != 122) || !e.usable) return;
  const bool aIsM = code == 111;
  const Pt A = aIsM ? e.M : e.P, B = aIsM ? e.P : e.M;
  const Pt uA = unitTo(A, aIsM ? e.mNext : e.pNext), uB = unitTo(B, aIsM ? e.pNext : e.mNext);
  const Pt Ax = aIsM ? e.Mx : e.Px, Bx = aIsM ? e.Px : e.Mx;
  const Pt A0 = A - D0_ * uA, A1 = A - D1_ * uA, At = A - Dt_ * uA;
  const Pt B0 = B - D0_ * uB, B1 = B - D1_ * uB, Bt = B - Dt_ * uB;
  const Pt Ax2 = Ax - D2_ * uA, Bx2 = Bx - D2_ * uB;
  curb(A0, A1);
  Pt a = A1, b = Ax2;
  prolong(a, b, 0.22 * wLine_);
  curb(a, b);
  curb(Ax2, Bx2);
  a = Bx2, b = B1;
  prolong(a, b, 0.22 * wLine_);
  curb(a, b);
  curb(B1, B0);
  Pt At2 = At, Bt2 = Bt;
  prolong(At2, Bt2, 0.27 * m_.hdr_f5);
  curb(At2, Bt2);
  const double zIsland = env_.z_gazon - 0.05;
  grid_.kvoPrepareFlatRect(150, 98, 83, At2.x, At2.y, A1.x, A1.y, Bt2.x, Bt2.y, B1.x, B1.y,
                           zIsland);
  grid_.kvoPrepareFlatRect(150, 98, 83, A1.x, A1.y, Ax2.x, Ax2.y, B1.x, B1.y, Bx2.x, Bx2.y,
                           zIsland);

  const int s = rb_.wcp_nst[e.record];
  // Compared as the float the table holds, so that a 2.1 m kind counts as wide.
  const bool narrow = parm_.KVO2widthCP(-m_.t2st[s]) < 2.1f;
  const Pt pts[6] = {A0, A1, Ax2, Bx2, B1, B0};
  recordIsland(s, pts, narrow);
  placeMarker(s, narrow ? middle(Ax2, Bx2) : Ax2);
}

// The island's entry in the island arrays.
void MedianDrawer::recordIsland(int s, const Pt (&pts)[6], bool narrow) {
  Kvo1MakeClass& m = m_;
  if (m.m_isla == 0) TukSysClass::fatal(55, " (kvomake04: m_isla==0)");
  if (m.l_isla + 1 >= m.m_isla) TukSysClass::fatal(55, " (kvomake04: l_isla>=m_isla)");
  const int k = ++m.l_isla;
  const Pt mid = middle(pts[0], pts[5]);
  const double d1 = lengthOf(mid - Pt{m.x1st[s], m.y1st[s]});
  const double d2 = lengthOf(mid - Pt{m.x2st[s], m.y2st[s]});
  m.isla_n[k] = static_cast<std::int16_t>(d2 > d1 ? s : -s);
  float* xs[6] = {m.isla1x, m.isla2x, m.isla3x, m.isla4x, m.isla5x, m.isla6x};
  float* ys[6] = {m.isla1y, m.isla2y, m.isla3y, m.isla4y, m.isla5y, m.isla6y};
  for (int q = 0; q < 6; ++q) {
    xs[q][k] = static_cast<float>(pts[q].x);
    ys[q][k] = static_cast<float>(pts[q].y);
  }
  m.isla_b[k] = narrow ? 1 : 0;
}

// The direction marker at, turned along segment s, under its own level of
// detail.
void MedianDrawer::placeMarker(int s, Pt at) {
  if (!markerRead_) {
    markerRead_ = true;
    marker_ = kvo::readNodeFile(
        kvo::nativePath(env_.nightScene ? "_kvo_data/dmr_night.ive" : "_kvo_data/dmr_day.ive"),
        osgDB::Registry::instance()->getOptions());
  }
  const double deg =
      getWCPangle(m_.x1st[s], m_.y1st[s], m_.x2st[s], m_.y2st[s], at.x, at.y, 1, 0);
  auto* t = new osg::MatrixTransform(
      osg::Matrix::rotate(deg * 3.1415927 / 180.0, osg::Vec3d(0, 0, 1)) *
      osg::Matrix::translate(at.x, at.y, 0.0));
  if (marker_) t->addChild(marker_.get());
  auto* lod = new osg::LOD;
  lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
  lod->addChild(t, 0.0f, parm_.distSign1);
  result_.addChild(lod);
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOdrawWCP() {
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> result = new osg::MatrixTransform;
  if (!rb.sceneGrid) return result.release();
  if (!rb.ballo_wcp) TukSysClass::fatal(55, "KVOMAKE04 (KVOdrawWCP): !ballo_wcp");
  if (m_isla > 0 && !b_allo_isla) TukSysClass::fatal(55, "KVOMAKE04 (KVOdrawWCP): !b_allo_isla");
  MedianDrawer drawer(*this, rb, *result);
  // The curbs of partitions are full curbs whatever the last segment was.
  struct FlatOff {
    bool& flag;
    bool saved;
    ~FlatOff() { flag = saved; }
  } flatOff{tuning.ga_flat, tuning.ga_flat};
  tuning.ga_flat = false;
  for (int c = 0; c <= rb.l_r_wcp; ++c) drawer.drawChain(c);
  PrintIsla();
  return result.release();
}
