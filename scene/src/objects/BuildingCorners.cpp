// The corners of a building from its placement line.
#include <cmath>
#include <cstdio>

#include <scene/BuildingCorners.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ParmLink.h"

// The line from P1 to P2 is the middle axis of a rectangle; corners 1 and 2 lie on one side of it,
// 3 and 4 on the other, in order around it. For cmod 'b' the margin shortens the axis at both
// ends; otherwise the axis stays whole and the margin widens the sides.
void kvo1make::buildingCorners(char cmod, char tpov, double length, double width, double marginLength,
                               double marginWidth, double x1, double y1, double x2, double y2, double* c1x,
                               double* c1y, double* c2x, double* c2y, double* c3x, double* c3y, double* c4x,
                               double* c4y) {
  const double L = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  // The y difference is reversed, so a is the negated heading and (nx, ny) is the unit normal. For
  // (0,0) to (10,0) the normal is (0,1); with h 2 and m 1 the corners are (1,-2), (9,-2), (9,2)
  // and (1,2).
  const double a = std::atan2(y1 - y2, x2 - x1);
  const double nx = std::sin(a), ny = std::cos(a);
  double h;
  if (tpov == 'l')
    h = cmod == 'b' ? width / 2 : width / 2 + marginWidth;
  else
    h = cmod == 'b' ? length / 2 : length / 2 + marginLength;
  double sx = x1, sy = y1, ex = x2, ey = y2;
  // A zero-length line has no direction: its body collapses onto P1.
  if (cmod == 'b') {
    if (L > 0) {
      const double m = tpov == 'l' ? marginLength : marginWidth;
      sx = x1 + m / L * (x2 - x1);
      sy = y1 + m / L * (y2 - y1);
      ex = x1 + (L - m) / L * (x2 - x1);
      ey = y1 + (L - m) / L * (y2 - y1);
    } else {
      ex = x1;
      ey = y1;
    }
  }
  const double dx = h * nx, dy = h * ny;
  *c1x = sx - dx;
  *c1y = sy - dy;
  *c2x = ex - dx;
  *c2y = ey - dy;
  *c3x = ex + dx;
  *c3y = ey + dy;
  *c4x = sx + dx;
  *c4y = sy + dy;
}

// On false the corner outputs are left unwritten, so a caller must test the result before using
// them.
bool Kvo1MakeClass::plGetBldCorns(char cmod, char tpov, std::uint16_t btip, double x1, double y1,
                                  double x2, double y2, double* c1x, double* c1y, double* c2x,
                                  double* c2y, double* c3x, double* c3y, double* c4x,
                                  double* c4y) const {
  if (cmod != 'z' && cmod != 'b') {
    TukSysClass::tukBox0("Parameter <cmod> in plGetBldCorns() is wrong...");
    return false;
  }
  if (tpov != 'l' && tpov != 'w') {
    TukSysClass::tukBox0("Parameter <tpov> in plGetBldCorns() is wrong...");
    return false;
  }
  // btip indexes the kind table below, so it is checked before the lookup.
  if (btip >= 256) {
    char text[80];
    std::snprintf(text, sizeof text, "Parameter <btip> %d in plGetBldCorns() is wrong...", btip);
    TukSysClass::tukBox0(text);
    return false;
  }
  const Kvo1ParmClass& p = kvo1make::roadParm();
  kvo1make::buildingCorners(cmod, tpov, p.bldKind[btip].bld_len, p.bldKind[btip].bld_wid, p.sta_len, p.sta_wid,
                            x1, y1, x2, y2, c1x, c1y, c2x, c2y, c3x, c3y, c4x, c4y);
  return true;
}
