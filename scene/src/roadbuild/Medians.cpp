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

#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "PlanePoint.h"
#include "Kvo2ParmClass.h"
#include "PartitionChains.h"
#include "RoadBuildState.h"
#include "SceneGrid.h"
#include "TukSysClass.h"
#include "kvo/paths.h"
#include "kvo/scenefiles.h"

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

osg::Node* Kvo1MakeClass::KVOdrawWCP() {
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> result = new osg::MatrixTransform;
  SceneGrid* grid = rb.sceneGrid;
  if (!grid) return result.release();
  if (!rb.ballo_wcp) TukSysClass::fatal(55, "KVOMAKE04 (KVOdrawWCP): !ballo_wcp");
  if (m_isla > 0 && !b_allo_isla) TukSysClass::fatal(55, "KVOMAKE04 (KVOdrawWCP): !b_allo_isla");

  Kvo2ParmClass& parm = moduleParm();
  const SceneEnv& env = *env_;
  const double wLine = env.w_line;
  const double D0 = tuning.zb_shift + tuning.w_zebra + 1.0, D1 = D0 + 2.0, D2 = D1 + 1.41;
  const double Dt = D0 + 0.3 * hdr_f5;
  const osg::Vec4ub side = rb.curbSideColour, top = rb.curbTopColour;
  // One marker model for every island of the build; a missing file leaves
  // the islands' transforms empty.
  osg::ref_ptr<osg::Node> marker;
  bool markerRead = false;
  // The curbs of partitions are full curbs whatever the last segment was.
  struct FlatOff {
    bool& flag;
    bool saved;
    ~FlatOff() { flag = saved; }
  } flatOff{tuning.ga_flat, tuning.ga_flat};
  tuning.ga_flat = false;

  auto pointM = [&](int k) { return Pt{rb.wcp_m_x[k], rb.wcp_m_y[k]}; };
  auto pointP = [&](int k) { return Pt{rb.wcp_p_x[k], rb.wcp_p_y[k]}; };
  auto curb = [&](Pt a, Pt b) {
    if (lengthOf(b - a) <= kSamePoint) return;
    KVOprepBordSides2(side, a.x, a.y, b.x, b.y);
    KVOprepBordTop2(top, a.x, a.y, b.x, b.y);
  };
  // A prolonged piece: h beyond both of its ends.
  auto prolong = [](Pt& a, Pt& b, double h) {
    const Pt u = unitTo(a, b);
    a = a - h * u;
    b = b + h * u;
  };

  for (int c = 0; c <= rb.l_r_wcp; ++c) {
    const int S = rb.wcp_r[c];
    const int E = c < rb.l_r_wcp ? rb.wcp_r[c + 1] - 1 : rb.l_f_wcp;
    if (S < 0 || E <= S) continue;  // a chain holds a base record at each end
    const int seg0 = rb.wcp_nst[rb.wcp_f[S]];
    const int kind = -t2st[seg0];
    if (kind < 0) TukSysClass::fatal(55, "kvomake04(KVOdrawWCP): n_cp < 0");
    if (kind > 8) continue;  // the reader refuses such kinds
    const char bord = parm.KVO2bordCP(kind);
    const int fill = parm.KVO2typeCP(kind);
    const double h = bord == 's' ? 0.29 * wLine : 0.22 * wLine;

    ChainEnd ends[2];
    for (int q = 0; q < 2; ++q) {
      ChainEnd& e = ends[q];
      e.record = rb.wcp_f[q == 0 ? S : E];
      const int nb = rb.wcp_f[q == 0 ? S + 1 : E - 1];
      e.M = pointM(e.record);
      e.P = pointP(e.record);
      e.mNext = pointM(nb);
      e.pNext = pointP(nb);
      e.usable = lengthOf(e.mNext - e.M) > kSamePoint && lengthOf(e.pNext - e.P) > kSamePoint &&
                 lengthOf(e.P - e.M) > kSamePoint;
      if (e.usable) {
        e.Ma = e.M + unitTo(e.M, e.mNext);
        e.Pa = e.P + unitTo(e.P, e.pNext);
        e.Mx = e.M + unitTo(e.M, e.P);
        e.Px = e.P + unitTo(e.P, e.M);
      } else {
        e.Ma = e.Mx = e.M;
        e.Pa = e.Px = e.P;
        char text[128];
        std::snprintf(text, sizeof text,
                      "KVOMAKE04 (KVOdrawWCP): partition end without length, segment %d",
                      rb.wcp_nst[e.record]);
        TukSysClass::tukBox(55, 0, 1, text);
      }
    }
    // The chain's points with the chamfer points at both ends.
    auto mAt = [&](int i) {
      return i == S ? ends[0].Ma : i == E ? ends[1].Ma : pointM(rb.wcp_f[i]);
    };
    auto pAt = [&](int i) {
      return i == S ? ends[0].Pa : i == E ? ends[1].Pa : pointP(rb.wcp_f[i]);
    };

    if (bord == 's' || bord == 'b') {
      auto piece = [&](Pt a, Pt b) {
        if (bord == 's') {
          if (lengthOf(b - a) > kSamePoint) KVOoneSolidLine(4, wLine, a.x, a.y, b.x, b.y);
        } else {
          curb(a, b);
        }
      };
      for (const ChainEnd& e : ends) piece(e.Mx, e.Px);
      for (const ChainEnd& e : ends) {
        if (!e.usable) continue;
        Pt a = e.Ma, b = e.Mx;
        prolong(a, b, h);
        piece(a, b);
        a = e.Pa, b = e.Px;
        prolong(a, b, h);
        piece(a, b);
      }
      for (int i = S; i < E; ++i) {
        piece(mAt(i), mAt(i + 1));
        piece(pAt(i), pAt(i + 1));
      }
    }

    if (fill >= 2 && fill <= 4) {
      const char* texture = fill == 2       ? "_kvo_texu/CP_hatch/hatch_test.png"
                            : fill == 4     ? "_kvo_texu/CP_hatch/tram_stown01.png"
                            : parm.isZima() ? "_kvo_texu/CP_hatch/grass_zima.jpg"
                                            : "_kvo_texu/CP_hatch/grass_test.jpg";
      const double z = fill == 3 ? env.z_gazon - 0.05 : env.z_line - 0.007;
      auto quad = [&](Pt a, Pt b, Pt c2, Pt d) {
        grid->kvoPrepareFlatRectTextured(texture, 5.0, 5.0, a.x, a.y, b.x, b.y, c2.x, c2.y, d.x,
                                         d.y, z);
      };
      for (const ChainEnd& e : ends) quad(e.Mx, e.Ma, e.Px, e.Pa);
      for (int i = S; i < E; ++i) quad(mAt(i), mAt(i + 1), pAt(i), pAt(i + 1));
    }

    if (bord == 'n') continue;
    for (const ChainEnd& e : ends) {
      const int code = rb.wcp_end[e.record];
      if ((code != 111 && code != 122) || !e.usable) continue;
      const bool aIsM = code == 111;
      const Pt A = aIsM ? e.M : e.P, B = aIsM ? e.P : e.M;
      const Pt uA = unitTo(A, aIsM ? e.mNext : e.pNext), uB = unitTo(B, aIsM ? e.pNext : e.mNext);
      const Pt Ax = aIsM ? e.Mx : e.Px, Bx = aIsM ? e.Px : e.Mx;
      const Pt A0 = A - D0 * uA, A1 = A - D1 * uA, At = A - Dt * uA;
      const Pt B0 = B - D0 * uB, B1 = B - D1 * uB, Bt = B - Dt * uB;
      const Pt Ax2 = Ax - D2 * uA, Bx2 = Bx - D2 * uB;
      curb(A0, A1);
      Pt a = A1, b = Ax2;
      prolong(a, b, 0.22 * wLine);
      curb(a, b);
      curb(Ax2, Bx2);
      a = Bx2, b = B1;
      prolong(a, b, 0.22 * wLine);
      curb(a, b);
      curb(B1, B0);
      Pt At2 = At, Bt2 = Bt;
      prolong(At2, Bt2, 0.27 * hdr_f5);
      curb(At2, Bt2);
      const double zIsland = env.z_gazon - 0.05;
      grid->kvoPrepareFlatRect(150, 98, 83, At2.x, At2.y, A1.x, A1.y, Bt2.x, Bt2.y, B1.x, B1.y,
                               zIsland);
      grid->kvoPrepareFlatRect(150, 98, 83, A1.x, A1.y, Ax2.x, Ax2.y, B1.x, B1.y, Bx2.x, Bx2.y,
                               zIsland);

      if (m_isla == 0) TukSysClass::fatal(55, " (kvomake04: m_isla==0)");
      if (l_isla + 1 >= m_isla) TukSysClass::fatal(55, " (kvomake04: l_isla>=m_isla)");
      const int k = ++l_isla;
      const int s = rb.wcp_nst[e.record];
      const Pt mid = middle(A0, B0);
      const double d1 = lengthOf(mid - Pt{x1st[s], y1st[s]});
      const double d2 = lengthOf(mid - Pt{x2st[s], y2st[s]});
      isla_n[k] = static_cast<std::int16_t>(d2 > d1 ? s : -s);
      const Pt pts[6] = {A0, A1, Ax2, Bx2, B1, B0};
      float* xs[6] = {isla1x, isla2x, isla3x, isla4x, isla5x, isla6x};
      float* ys[6] = {isla1y, isla2y, isla3y, isla4y, isla5y, isla6y};
      for (int q = 0; q < 6; ++q) {
        xs[q][k] = static_cast<float>(pts[q].x);
        ys[q][k] = static_cast<float>(pts[q].y);
      }
      // Compared as the float the table holds, so that a 2.1 m kind counts as wide.
      const bool narrow = parm.KVO2widthCP(-t2st[s]) < 2.1f;
      isla_b[k] = narrow ? 1 : 0;
      const Pt at = narrow ? middle(Ax2, Bx2) : Ax2;

      if (!markerRead) {
        markerRead = true;
        marker = kvo::readNodeFile(
            kvo::nativePath(env.nightScene ? "_kvo_data/dmr_night.ive" : "_kvo_data/dmr_day.ive"),
            osgDB::Registry::instance()->getOptions());
      }
      const double deg = getWCPangle(x1st[s], y1st[s], x2st[s], y2st[s], at.x, at.y, 1, 0);
      auto* t = new osg::MatrixTransform(
          osg::Matrix::rotate(deg * 3.1415927 / 180.0, osg::Vec3d(0, 0, 1)) *
          osg::Matrix::translate(at.x, at.y, 0.0));
      if (marker) t->addChild(marker.get());
      auto* lod = new osg::LOD;
      lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
      lod->addChild(t, 0.0f, parm.distSign1);
      result->addChild(lod);
    }
  }
  PrintIsla();
  return result.release();
}
