// Zone geometry shared with the sign editor: nearly parallel lines and the
// cut of a building's tree zones at the yard entrance of its street.
#include <manipulators/PlanZones.h>

#include <cmath>
#include <cstdio>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

namespace planedit {

namespace {

struct P2 {
  double x = 0, y = 0;
};
P2 mid(P2 a, P2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
P2 corner(const TreeZone& z, int k) { return {z.x[k], z.y[k]}; }
void setCorner(TreeZone& z, int k, P2 p) { z.x[k] = p.x, z.y[k] = p.y; }

struct Line {
  P2 a, b;
};
// +1 when p lies on the line or left of it, -1 right of it.
int sideOf(const Line& l, P2 p) {
  const double v = (l.a.y - l.b.y) * p.x + (l.b.x - l.a.x) * p.y + (l.a.x * l.b.y - l.b.x * l.a.y);
  return v >= 0 ? 1 : -1;
}
bool meet(const Line& l, const Line& m, P2& p) {
  return Kvo1MakeClass::KVOperesLines(l.a.x, l.a.y, l.b.x, l.b.y, m.a.x, m.a.y, m.b.x, m.b.y, &p.x, &p.y);
}
bool nearlyParallel(const Line& l, const Line& m) {
  return znLinesNearlyParallel(l.a.x, l.a.y, l.b.x, l.b.y, m.a.x, m.a.y, m.b.x, m.b.y);
}

// The points of the building on either side of a passage line: the
// midpoints of its edges that run along the line (or across it, when they
// do not).
void buildingPoints(const P2 b[4], const Line& l, P2& one, P2& two) {
  one = nearlyParallel({b[0], b[1]}, l) ? mid(b[0], b[1]) : mid(b[0], b[3]);
  two = nearlyParallel({b[2], b[3]}, l) ? mid(b[2], b[3]) : mid(b[1], b[2]);
}

// Cuts one side zone by the passage line l: its end beside the passage
// moves onto l. Answers the number of cuts made.
int cutSideZone(TreeZone& z, bool near12, const Line& l, int reference, P2 one, P2 two) {
  P2 p, p2;
  if (!meet(l, {corner(z, 0), corner(z, 1)}, p) || !meet(l, {corner(z, 2), corner(z, 3)}, p2)) return 0;
  const auto cut = [&] {
    setCorner(z, near12 ? 0 : 1, p);
    setCorner(z, near12 ? 3 : 2, p2);
  };
  int cuts = 0;
  if (sideOf(l, one) != reference) cut(), ++cuts;
  if (sideOf(l, two) != reference) cut(), ++cuts;
  if (sideOf(l, mid(corner(z, 1), corner(z, 2))) != reference) cut(), ++cuts;
  return cuts;
}

}  // namespace

bool znLinesNearlyParallel(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  double mx, my;
  if (!Kvo1MakeClass::KVOperesLines(x1, y1, x2, y2, x3, y3, x4, y4, &mx, &my)) return true;
  const double a = Kvo1MakeClass::KVOangle1(x1, y1, mx, my, mx, my, x3, y3);
  return a <= 10 || a >= 170;
}

void znCutTreeZonaDvor(PlanTables& t, int nst, int iBld, const double c[8], TreeZone& za1, TreeZone& za2,
                       TreeZone& za3) {
  if (nst < 1 || nst > t.l_st) return;
  const StopEntry* stop = nullptr;
  for (int k = 0; k <= t.l_tas && !stop; ++k)
    if (t.tas[k].nst == nst && t.tas[k].tip != kDeleted) stop = &t.tas[k];
  if (!stop) return;
  if (std::fabs(za3.x[0] - za3.x[1]) < 1 && std::fabs(za3.y[0] - za3.y[1]) < 1) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "znman04(znCutTreeZonaDvor): Cannot cut tree zonas for i_bld=%d because no front rect", iBld);
    TukSysClass::tukBox0(text);
    return;
  }
  // The entrance on the building's side of the street.
  const Line street{{t.x1st[nst], t.y1st[nst]}, {t.x2st[nst], t.y2st[nst]}};
  const int front = sideOf(street, mid(corner(za3, 0), corner(za3, 1)));
  P2 entry{stop->x1, stop->y1};
  if (sideOf(street, entry) != front && stop->dbl == 1) {
    entry = {stop->x2, stop->y2};
    if (sideOf(street, entry) != front) return;
  }
  // The passage: two lines across the street, h either side of the entry.
  const double dx = street.b.x - street.a.x, dy = street.b.y - street.a.y;
  const P2 q1{entry.x + dy, entry.y - dx}, q2{entry.x - dy, entry.y + dx};
  const double theta = std::atan2(q1.y - q2.y, q2.x - q1.x);
  Kvo2ParmClass parm;
  const double h = parm.GetHalfWidthDvor() - 1;
  const double ox = h * std::sin(theta), oy = h * std::cos(theta);
  const Line lines[2] = {{{q1.x - ox, q1.y - oy}, {q2.x - ox, q2.y - oy}},
                         {{q1.x + ox, q1.y + oy}, {q2.x + ox, q2.y + oy}}};
  const P2 b[4] = {{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}};
  P2 one[2], two[2];
  for (int k = 0; k < 2; ++k) {
    buildingPoints(b, lines[k], one[k], two[k]);
    if (sideOf(lines[k], one[k]) != sideOf(lines[k], two[k])) {
      ++t.dvorOnBld;
      return;
    }
  }
  const P2 centre{(b[0].x + b[1].x + b[2].x + b[3].x) / 4, (b[0].y + b[1].y + b[2].y + b[3].y) / 4};
  const auto near12 = [&](const TreeZone& z) {
    return dist(centre, mid(corner(z, 1), corner(z, 2))) < dist(centre, mid(corner(z, 0), corner(z, 3)));
  };
  const bool near1of[2] = {near12(za1), near12(za2)};
  int cuts = 0;
  TreeZone* sides[2] = {&za1, &za2};
  for (int s = 0; s < 2; ++s) {
    TreeZone& z = *sides[s];
    const bool n12 = near1of[s];
    // Line 1 keeps the zone on the side of its end away from the passage;
    // line 2 on the side of its corners 0 and 3.
    const int r1 = sideOf(lines[0], n12 ? mid(corner(z, 1), corner(z, 2)) : mid(corner(z, 0), corner(z, 3)));
    cuts += cutSideZone(z, n12, lines[0], r1, one[0], two[0]);
    const int r2 = sideOf(lines[1], mid(corner(z, 0), corner(z, 3)));
    cuts += cutSideZone(z, n12, lines[1], r2, one[1], two[1]);
  }
  if (cuts == 0) return;
  // The front zone fitted between the side zones' edges.
  const TreeZone old = za3;
  const P2 m = mid(corner(old, 0), corner(old, 3));
  const bool near1 = dist(m, mid(corner(za2, 0), corner(za2, 1))) > dist(m, mid(corner(za1, 0), corner(za1, 1)));
  const auto edge = [&](const TreeZone& z, bool n12) {
    return n12 ? Line{corner(z, 0), corner(z, 3)} : Line{corner(z, 1), corner(z, 2)};
  };
  const Line streetSide{corner(old, 0), corner(old, 1)}, buildingSide{corner(old, 3), corner(old, 2)};
  const auto fit = [&](const Line& e, int onStreet, int onBuilding) {
    P2 p;
    if (meet(streetSide, e, p)) setCorner(za3, onStreet, p);
    if (meet(buildingSide, e, p)) setCorner(za3, onBuilding, p);
  };
  fit(edge(za1, near1of[0]), near1 ? 0 : 1, near1 ? 3 : 2);
  fit(edge(za2, near1of[1]), near1 ? 1 : 0, near1 ? 2 : 3);
}

}  // namespace planedit
