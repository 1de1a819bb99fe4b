// Tram rails and overhead contact wires of the tram segments (codes
// 2000..2100), their continuations into the neighbouring tram segments and
// the route check. The lines go to the scene grid through the line makers;
// only the span wires over arcs come back as nodes.
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/KvoGeometry.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace tramrails {

constexpr std::int16_t kTramLo = 2000, kTramHi = 2100;
constexpr std::int16_t kMaxTramCodes = 101;

// Whether seg is in the junction list of node reference ref.
bool inJunctionList(const Kvo1MakeClass& m, int ref, int seg) {
  if (ref < 1 || ref > m.l_uref) return false;
  for (int k = m.ubeg[ref]; k <= m.uend[ref]; ++k)
    if (k >= 1 && k <= m.l_uzel && m.uzel[k] == seg) return true;
  return false;
}

// The point d from end (ex, ey) towards (ox, oy); the end itself when the
// segment is not longer.
void cutEnd(double d, double ex, double ey, double ox, double oy, double& x, double& y) {
  float fx, fy;
  pointAlong(d, ex, ey, ox, oy, &fx, &fy);
  x = fx;
  y = fy;
}

// Sign of a component as the rail offset wants it: zero counts as positive.
float railSign(double v) { return v < 0 ? -1.0f : 1.0f; }

}  // namespace tramrails

using namespace tramrails;

void Kvo1MakeClass::kvoGetTMVcoord(int n_next, double* x1, double* y1, double* x2, double* y2) {
  RoadBuildState& rb = *build_;
  RoadBuildState::TramIndex& ix = rb.tramIndex;
  // One record per tram segment: the index is valid while the list it was
  // built on is, and a hit is checked against the list itself.
  auto hit = [&]() -> int {
    if (n_next < 0 || n_next >= static_cast<int>(ix.record.size())) return -1;
    const int k = ix.record[n_next];
    return k >= 0 && k <= rb.l_stcut && rb.stcut_s && rb.stcut_s[k] == n_next ? k : -1;
  };
  int k = ix.key == rb.stcut_s && ix.last == rb.l_stcut ? hit() : -1;
  if (k < 0 && rb.stcut_s) {
    ix.key = rb.stcut_s;
    ix.last = rb.l_stcut;
    ix.record.assign(static_cast<std::size_t>(l_st < 0 ? 0 : l_st) + 1, -1);
    for (int r = 0; r <= rb.l_stcut; ++r) {
      const int s = rb.stcut_s[r];
      if (s >= 0 && s <= l_st && ix.record[s] < 0) ix.record[s] = r;
    }
    k = hit();
  }
  if (k < 0) TukSysClass::fatal(55, "kvomake05(kvoGetTMVcoord): n_stcut < 0");
  *x1 = rb.tmv_x1cut[k];
  *y1 = rb.tmv_y1cut[k];
  *x2 = rb.tmv_x2cut[k];
  *y2 = rb.tmv_y2cut[k];
}

void Kvo1MakeClass::KVOtmvAddOneSTways(int nst, osg::MatrixTransform* transform) {
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid || nst < 1 || nst > l_st) return;
  KVOchkTMVroute(nst);
  env_->tmv_rail = '1';
  // The rails are lines of this segment: the line makers ask which segment
  // is being made.
  const int madeBefore = tuning.iotr;
  tuning.iotr = nst;

  double x1 = x1st[nst], y1 = y1st[nst], x2 = x2st[nst], y2 = y2st[nst];
  if (c1st[nst] < 0 || c2st[nst] < 0) {
    double cx1, cy1, cx2, cy2;
    kvoGetTMVcoord(nst, &cx1, &cy1, &cx2, &cy2);
    if (c1st[nst] < 0) x1 = cx1, y1 = cy1;
    if (c2st[nst] < 0) x2 = cx2, y2 = cy2;
  }
  Kvo2ParmClass& p = moduleParm();
  const double cut = p.TMVuzelCutLength();
  if (c1st[nst] > 0) cutEnd(cut, x1st[nst], y1st[nst], x2st[nst], y2st[nst], x1, y1);
  if (c2st[nst] > 0) cutEnd(cut, x2st[nst], y2st[nst], x1st[nst], y1st[nst], x2, y2);

  const double a = std::atan2(y1 - y2, x2 - x1), nx = std::sin(a), ny = std::cos(a);
  const double T = p.tmvK2, G = p.tmvK1;
  auto shifted = [&](double d, double L[4]) {
    L[0] = x1 + d * nx;
    L[1] = y1 + d * ny;
    L[2] = x2 + d * nx;
    L[3] = y2 + d * ny;
  };
  auto wire = [this](const double L[4]) {
    osg::ref_ptr<osg::Node> n = KVOoneSolidLine(5, tuning.dz_tmv2, L[0], L[1], L[2], L[3]);
  };
  double L[4];
  shifted(T, L);
  wire(L);
  KVOputTMVends(1, nst, T, 1, L[0], L[1], L[2], L[3], transform);
  shifted(-T, L);
  wire(L);
  KVOputTMVends(2, nst, T, -1, L[0], L[1], L[2], L[3], transform);

  const struct {
    double offset;
    int side;
  } rails[4] = {{T + G, 1}, {T - G, 1}, {T + G, -1}, {T - G, -1}};
  for (const auto& r : rails) {
    // From the rail towards its own track centre (at side x T).
    const double towards = r.side * (T - r.offset);
    env_->tmv_sx = railSign(towards * nx);
    env_->tmv_sy = railSign(towards * ny);
    shifted(r.side * r.offset, L);
    KVOtmvOneRail(L[0], L[1], L[2], L[3]);
    KVOputTMVends(0, nst, r.offset, r.side, L[0], L[1], L[2], L[3], transform);
  }
  env_->tmv_sx = env_->tmv_sy = 0;
  env_->tmv_rail = '0';
  tuning.iotr = madeBefore;
}

void Kvo1MakeClass::KVOtmvOneRail(double x1, double y1, double x2, double y2) {
  if (!build_->sceneGrid) return;
  if (env_->tmv_rail != '0' && env_->tmv_rail != '1')
    TukSysClass::fatal(55, "kvomake01(KVOtmvOneRail): wrong tmv_rail value");
  osg::ref_ptr<osg::Node> solid = KVOoneSolidLine(2, 0.1, x1, y1, x2, y2);
  osg::ref_ptr<osg::Node> dashed = KVOdashLine(0, x1, y1, x2, y2);
}

void Kvo1MakeClass::KVOputTMVends(int kind, int nst, double offset, double side, double x1,
                                  double y1, double x2, double y2,
                                  osg::MatrixTransform* transform) {
  std::int16_t codes[kMaxTramCodes];
  std::int16_t last = -1;
  if (!KVOchkW4all(nst, kTramLo, kTramHi, kMaxTramCodes, &last, codes))
    TukSysClass::fatal(55, "kvomake05(KVOputTMVends): bad KVOchkW4all().");

  auto draw = [&](double ax, double ay, double bx, double by) {
    if (kind == 0) {
      KVOtmvOneRail(ax, ay, bx, by);
    } else {
      osg::ref_ptr<osg::Node> n = KVOoneSolidLine(5, tuning.dz_tmv2, ax, ay, bx, by);
    }
  };
  auto arc = [&](int type, double fx, double fy, const double piece[4]) {
    double pts[20][2];
    if (!kvoArc01(1, type, fx, fy, piece, pts)) return;
    for (int i = 0; i < tuning.nalc; ++i) draw(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
  };

  double piece[4];
  for (int kon = 1; kon <= 2; ++kon) {
    const int link = kon == 1 ? c1st[nst] : c2st[nst];
    // The arc bends away from the line's other end.
    const double fx = kon == 1 ? x2 : x1, fy = kon == 1 ? y2 : y1;
    if (link < 0) {
      const int r = KVOgetTMVxord(kind, nst, kon, -link, offset, side, x1, y1, x2, y2, piece,
                                  transform);
      if (r == 2) {
        if (kon == 1) tuning.arc_nb1 = tuning.arc_nb2 = tuning.arc_nb3 = tuning.arc_nb4 = -1;
        arc(kon, fx, fy, piece);
      }
    } else if (link > 0 && link <= l_uref) {
      for (int c = 0; c <= last; ++c)
        for (int k = ubeg[link]; k <= uend[link]; ++k) {
          if (k < 1 || k > l_uzel) continue;
          const int s = uzel[k];
          if (s == nst || KVOchkW4(s, codes[c], -1) == -1) continue;
          const int r = KVOgetTMVxord(kind, nst, kon, s, offset, side, x1, y1, x2, y2, piece,
                                      transform);
          if (r == 2)
            arc(kon, fx, fy, piece);
          else if (r == 1)
            draw(piece[0], piece[1], piece[2], piece[3]);
        }
    }
  }
}

std::int16_t Kvo1MakeClass::KVOgetTMVxord(int kind, int nst, int kon, int n_next, double w_w,
                                          double f_z, double x1, double y1, double x2, double y2,
                                          double* piece, osg::MatrixTransform* transform) {
  for (int k = 0; k < 4; ++k) piece[k] = 0;
  const double s = w_w * f_z;
  const double px = kon == 1 ? x1 : x2, py = kon == 1 ? y1 : y2;
  const int link = kon == 1 ? c1st[nst] : c2st[nst];
  if (link == 0) return 0;
  if (n_next == -1 || n_next < 1 || n_next > l_st)
    TukSysClass::fatal(55, "kvomake05(KVOgetTMVxord): Error-00");
  const int n = n_next;

  const double ang =
      kon == 1 ? KVOangle1(x2st[nst], y2st[nst], x1st[nst], y1st[nst], x1st[n], y1st[n], x2st[n],
                           y2st[n])
               : KVOangle1(x1st[nst], y1st[nst], x2st[nst], y2st[nst], x1st[n], y1st[n], x2st[n],
                           y2st[n]);
  // The unit normal of n's cut centre line.
  auto normalOfNext = [&](double& sx, double& sy) {
    double p, q, p2, q2;
    kvoGetTMVcoord(n, &p, &q, &p2, &q2);
    const double a = std::atan2(q - q2, p2 - p);
    sx = std::sin(a);
    sy = std::cos(a);
  };
  double qx = 0, qy = 0;
  int result;
  if (link < 0) {
    if (KVOchkW4(n, kTramLo, kTramHi) == -1)
      TukSysClass::fatal(55, kon == 1 ? "kvomake05(KVOgetTMVxord): Error-01"
                                      : "kvomake05(KVOgetTMVxord): Error-03");
    double p, q, p2, q2;
    kvoGetTMVcoord(n, &p, &q, &p2, &q2);
    const double a = std::atan2(q - q2, p2 - p), sx = std::sin(a), sy = std::cos(a);
    if (ang >= tuning.ang_straight) return 0;
    // Ends of the same number face each other: the sides swap.
    if (c1st[n] == -nst) {
      const double f = kon == 1 ? -s : s;
      qx = p + f * sx;
      qy = q + f * sy;
    } else if (c2st[n] == -nst) {
      const double f = kon == 2 ? -s : s;
      qx = p2 + f * sx;
      qy = q2 + f * sy;
    } else {
      TukSysClass::fatal(55, kon == 1 ? "kvomake05(KVOgetTMVxord): Error-02"
                                      : "kvomake05(KVOgetTMVxord): Error-04");
    }
    result = 2;
  } else {
    const double cut = moduleParm().TMVuzelCutLength();
    const bool atEnd1 = inJunctionList(*this, c1st[n], nst);
    const bool atEnd2 = inJunctionList(*this, c2st[n], nst);
    if (!atEnd1 && !atEnd2)
      TukSysClass::fatal(55, "kvomake05(KVOgetTMVxord): Undefined return value.");
    double sx, sy;
    normalOfNext(sx, sy);
    if (atEnd1) {
      cutEnd(cut, x1st[n], y1st[n], x2st[n], y2st[n], qx, qy);
      const double f = kon == 1 ? -s : s;
      qx += f * sx;
      qy += f * sy;
    }
    if (atEnd2) {
      cutEnd(cut, x2st[n], y2st[n], x1st[n], y1st[n], qx, qy);
      const double f = kon == 2 ? -s : s;
      qx += f * sx;
      qy += f * sy;
    }
    result = ang >= tuning.ang_straight ? 1 : 2;
  }
  const double mx = (px + qx) / 2, my = (py + qy) / 2;
  piece[0] = px;
  piece[1] = py;
  piece[2] = mx;
  piece[3] = my;

  const Kvo2ParmClass& p = moduleParm();
  if (kind == 1 && result == 2 && p.lodOn && p.lodTramLamp && lodScene) {
    // Across the arc's chord through its middle, 50 m to each side; a chord
    // of no length has no direction and gets none.
    const double dx = px - mx, dy = my - py, len = std::hypot(dx, dy);
    if (len > 0) {
      const double cx = (px + mx) / 2, cy = (py + my) / 2;
      const double ux = 50 * dy / len, uy = 50 * dx / len;
      addSpanWire(*this, transform, cx - ux, cy - uy, cx + ux, cy + uy);
    }
  }
  return static_cast<std::int16_t>(result);
}

void Kvo1MakeClass::KVOchkTMVroute(int nst) {
  const std::int16_t route = KVOchkW4(nst, kTramLo, kTramHi);
  if (route == -1) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "\nkvomake05(KVOchkTMVroute): TMV route number not found for nst=%d", nst);
    TukSysClass::fatal(55, text);
  }
  for (int kon = 1; kon <= 2; ++kon) {
    const int link = kon == 1 ? c1st[nst] : c2st[nst];
    if (link < 1 || link > l_uref) continue;
    // A route that goes on into more than one segment at the junction.
    int count = 0;
    for (int k = ubeg[link]; k <= uend[link]; ++k)
      if (k >= 1 && k <= l_uzel && KVOchkW4(uzel[k], route, -1) != -1) ++count;
    if (count <= 1) continue;
    char text[64];
    std::snprintf(text, sizeof text, "\n(%d/%d/%d)", nst, kon, route);
    if (TukSysClass::tukBox(227, 1, 3, text) == 1) return;
    // Declined: the scene's tram routes are not what the user wants built.
    std::fflush(nullptr);
    std::exit(2);
  }
}
