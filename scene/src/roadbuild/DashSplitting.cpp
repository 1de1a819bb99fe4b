// A dashed half-line meeting a junction: a solid piece at the junction end,
// a gap and the dashed rest. The solid pieces are recorded for the road
// network, which forbids lane changes along them.
#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

bool Kvo1MakeClass::KVOsplitDash(int seg, int ikon, const double arrd[4], double dash[4],
                                 double solid[4]) {
  RoadBuildState& rb = *build_;
  const int cur = tuning.iotr;
  double g = 0.5;
  if (rb.curbLaneDivider && cur >= 1 && cur <= l_st && KVOchkW4(cur, 1101, -1) != -1) g = 0;
  double d = parm().KVO2distDashSolid();
  const double* J = ikon == 1 ? arrd : arrd + 2;
  const double* M = ikon == 1 ? arrd + 2 : arrd;
  const double vx = J[0] - M[0], vy = J[1] - M[1];
  const double e = std::hypot(vx, vy);
  // A half-line no longer than the two gaps has no room for a solid piece:
  // it stays dashed as it is, and nothing is recorded.
  if (!(e > 2 * g)) {
    for (int k = 0; k < 4; ++k) {
      dash[k] = arrd[k];
      solid[k] = 0;
    }
    rb.i_dash2 = 0;
    return false;
  }
  if (e < 2 * (d + g)) d = (e - 2 * g) / 2;
  const double ux = vx / e, uy = vy / e;
  const double sx = J[0] - d * ux, sy = J[1] - d * uy;
  const double rx = J[0] - (d + g) * ux, ry = J[1] - (d + g) * uy;
  if (ikon == 1) {
    solid[0] = J[0], solid[1] = J[1], solid[2] = sx, solid[3] = sy;
    dash[0] = rx, dash[1] = ry, dash[2] = M[0], dash[3] = M[1];
  } else {
    solid[0] = sx, solid[1] = sy, solid[2] = J[0], solid[3] = J[1];
    dash[0] = M[0], dash[1] = M[1], dash[2] = rx, dash[3] = ry;
  }

  if (modelState.xsolAllocated) {
    if (l_asol == -1 || asol[l_asol] != seg) {
      if (l_asol + 1 >= m_asol) TukSysClass::fatal(55, "kvomake04: l_asol>=m_asol");
      ++l_asol;
      asol[l_asol] = seg;
      fsol[l_asol] = l_xsol + 1;
    }
    if (l_xsol + 1 >= m_xsol) TukSysClass::fatal(55, "kvomake04: l_xsol>=m_xsol");
    ++l_xsol;
    lsol[l_asol] = l_xsol;
    ksol[l_xsol] = static_cast<std::int8_t>(ikon);
    x1sol[l_xsol] = static_cast<float>(solid[0]);
    y1sol[l_xsol] = static_cast<float>(solid[1]);
    x2sol[l_xsol] = static_cast<float>(solid[2]);
    y2sol[l_xsol] = static_cast<float>(solid[3]);
  }

  rb.i_dash2 = 0;
  rb.dashSplitDone = true;
  const int cls = seg >= 1 && seg <= l_st ? t3st[seg] : 0;
  // One-way roads and classes from 'x' up end their dashes plainly.
  if ((cls >= 'Z' && cls <= 'c') || cls >= 'x') return true;
  auto d2 = [](double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
  };
  const double a = d2(solid[0], solid[1], dash[0], dash[1]);
  const double b = d2(solid[2], solid[3], dash[0], dash[1]);
  const double c = d2(solid[0], solid[1], dash[2], dash[3]);
  const double f = d2(solid[2], solid[3], dash[2], dash[3]);
  rb.i_dash2 = ((c < a && c < b && c < f) || (a > f && f < b && f < c)) ? 2 : 1;
  return true;
}
