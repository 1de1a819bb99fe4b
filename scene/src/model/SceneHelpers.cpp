// Angles, line crossings, junction neighbours, attribute codes and the sign
// tests at junction ends.
#include <cmath>
#include <cstdio>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/KvoGeometry.h>
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

double segmentAngleCos(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
  const double ax = x2 - x1, ay = y2 - y1, bx = x4 - x3, by = y4 - y3;
  const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  // A segment without length has no direction; it counts as parallel here, which KVOangle1 in turn
  // answers as 180.
  if (la == 0.0 || lb == 0.0) return 1.0;
  return (ax * bx + ay * by) / (la * lb);
}

double segmentAngleDeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
  double c = segmentAngleCos(x1, y1, x2, y2, x3, y3, x4, y4);
  // Rounding can carry the cosine of parallel segments just past 1 or -1, where acos has no
  // answer. A cosine that is no number passes both tests and is caught in KVOangle1.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  // The factor is rounded, so opposite directions give about 180.0007 rather than 180.
  return std::acos(c) * 57.296;
}

// Goes d from the first point towards the second: from (0,0) to (10,0), d = 4 gives (4,0). When
// the segment is no longer than d the answer is the first point, which for d of 0 or more also
// keeps a zero length out of the division.
void pointAlong(double d, double x1, double y1, double x2, double y2, float* x, float* y) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len <= d) {
    *x = static_cast<float>(x1);
    *y = static_cast<float>(y1);
    return;
  }
  *x = static_cast<float>(x1 + d * dx / len);
  *y = static_cast<float>(y1 + d * dy / len);
}

namespace {
double dist2(double ax, double ay, double bx, double by) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}
}  // namespace

// Both segments are taken as running towards the end (x2, y2), so 180 means straight on and a
// small angle means a sharp turn back. For (0,0)-(10,0) and (10,0)-(20,0) the second is swapped to
// run from (20,0) to (10,0), and the opposite directions give 180.
double Kvo1MakeClass::KVOangle1(double x1, double y1, double x2, double y2, double x3, double y3,
                                double x4, double y4) {
  // The second segment ends at its end nearer to the first one's end.
  if (!(dist2(x4, y4, x2, y2) < dist2(x3, y3, x2, y2))) {
    std::swap(x3, x4);
    std::swap(y3, y4);
  }
  const double a = segmentAngleDeg(x1, y1, x2, y2, x3, y3, x4, y4);
  // Coordinates that are no numbers (or overflow) give no angle: answered
  // as a straight continuation, the answer that makes no turn and no
  // crossing of them. Only a finite angle is cut to whole degrees.
  if (!std::isfinite(a)) return 180.0;
  // Anything below one degree, a segment without length included, becomes 180, so callers never
  // get an angle under 1.
  if (static_cast<int>(a) == 0) return 180.0;
  return a;
}

// Works on the endless lines through the points, so the crossing may lie outside both segments.
bool Kvo1MakeClass::KVOperesLines(double x1, double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double* px, double* py) {
  *px = 0;
  *py = 0;
  // Lines through points that are no numbers meet nowhere.
  for (double v : {x1, y1, x2, y2, x3, y3, x4, y4})
    if (!std::isfinite(v)) return false;
  // Squared distances: ends within 0.01 of each other count as shared and are the answer, without
  // the angle test below.
  if (dist2(x1, y1, x3, y3) < 0.0001 || dist2(x1, y1, x4, y4) < 0.0001) {
    *px = x1;
    *py = y1;
    return true;
  }
  if (dist2(x2, y2, x3, y3) < 0.0001 || dist2(x2, y2, x4, y4) < 0.0001) {
    *px = x2;
    *py = y2;
    return true;
  }
  // Zero for parallel lines. For (0,0)-(10,0) and (5,-5)-(5,5) it is 100, and px becomes 10 * 50 /
  // 100 = 5.
  const double d = (x4 - x3) * (y1 - y2) - (x2 - x1) * (y3 - y4);
  if (d == 0.0) return false;
  *px = ((x2 - x1) * (x3 * y4 - y3 * x4) - (x4 - x3) * (x1 * y2 - y1 * x2)) / d;
  *py = ((y1 - y2) * (x3 * y4 - y3 * x4) - (y3 - y4) * (x1 * y2 - y1 * x2)) / (-d);
  if (!std::isfinite(*px) || !std::isfinite(*py)) {
    *px = 0;
    *py = 0;
    return false;
  }
  const double a = KVOangle1(x1, y1, x2, y2, x3, y3, x4, y4);
  // Refuses lines within a degree of parallel; KVOangle1 has turned angles below 1 into 180, so
  // the upper limit catches those too. The point computed stays in px and py although the answer
  // is false.
  if (a < 1.0 || a > 179.0) return false;
  return true;
}

// Finds the two neighbours that lie next to the segment at one end, one on each side where
// possible. An end without a junction list answers true with both 0; a bad argument or an odd
// joint shows a message and answers false with both 0.
bool Kvo1MakeClass::KVOfindUzelPair(int end, int seg, int* m1, int* m2) {
  *m1 = 0;
  *m2 = 0;
  if ((end != 1 && end != 2) || seg < 1 || seg > l_st) {
    TukSysClass::tukBox(9, 0, 1, "(KVOgetSuzelPair)");
    return false;
  }
  const double x1 = x1st[seg], y1 = y1st[seg], x2 = x2st[seg], y2 = y2st[seg];
  const double ex = end == 1 ? x1 : x2, ey = end == 1 ? y1 : y2;
  const double fx = end == 1 ? x2 : x1, fy = end == 1 ? y2 : y1;
  const int k = end == 1 ? c1st[seg] : c2st[seg];
  int K = 0, L = 0, M = 0, N = 0, J = 0;
  double kA = 0, lA = 0, mA = 0, nA = 0;
  if (k >= 1 && k <= l_uref) {
    for (int p = ubeg[k]; p <= uend[k]; ++p) {
      const int s = uzel[p];
      double qx, qy;
      bool found = false;
      // Compares exactly, so legs of a junction must store the very same coordinates for the
      // joint; a small difference ends in the message below.
      if (x1st[s] == ex && y1st[s] == ey) {
        qx = x2st[s];
        qy = y2st[s];
        found = true;
      }
      if (x2st[s] == ex && y2st[s] == ey) {
        qx = x1st[s];
        qy = y1st[s];
        found = true;
      }
      if (!found) {
        TukSysClass::tukBox(9, 0, 1, "(KVOgetSuzelPair)");
        return false;
      }
      const double a = KVOangle1(fx, fy, ex, ey, x1st[s], y1st[s], x2st[s], y2st[s]);
      // The side is judged along the direction from end 1 to end 2, also when end is 1, so m1 and
      // m2 do not change sides with the end asked for.
      const double v = (x2 - x1) * qy + (y1 - y2) * qx + (x1 * y2 - x2 * y1);
      if (v > 0) {
        // K and L keep the smallest and largest angle on the positive side, M and N those on the
        // negative side, and J the single leg allowed exactly in line.
        if (K == 0 || a < kA) K = s, kA = a;
        if (L == 0 || a > lA) L = s, lA = a;
      } else if (v < 0) {
        if (M == 0 || a < mA) M = s, mA = a;
        if (N == 0 || a > nA) N = s, nA = a;
      } else {
        if (J != 0) {
          TukSysClass::tukBox0("KVOgetSuzelPair error: more than one z_otk_j==0");
          return false;
        }
        J = s;
      }
    }
  }
  // With legs on one side only, the second answer is the leg in line, or else the widest one on
  // the same side: legs at 60 and 120 give m1 the first and m2 the second. A lone leg at the side
  // is answered twice, and a lone leg in line only as m2.
  if (M && K) {
    *m1 = M;
    *m2 = K;
  } else if (M) {
    *m1 = M;
    *m2 = J ? J : N;
  } else {
    *m1 = K;
    *m2 = J ? J : L;
  }
  return true;
}

namespace {
// Walks a segment's code list; visit(code) answers true to stop.
template <class Visit>
void walkCodes(const Kvo1MakeClass& m, int seg, Visit visit) {
  if (seg < 1 || seg > m.l_st || m.l_stip < 0 || !m.t4st) return;
  // t4st holds the index of the segment's first code in stip and wtip links each code to the next.
  // A negative start means no codes.
  int k = m.t4st[seg];
  if (k < 0) return;
  // The reader refuses cyclic lists; the bound keeps any walk finite.
  for (int steps = 0; k >= 0 && k <= m.l_stip && steps <= m.l_stip; ++steps) {
    if (visit(m.stip[k])) return;
    k = m.wtip[k];
    // Index 0 can start a list but never follow another entry, so 0 ends the walk as a negative
    // link does.
    if (k <= 0) return;
  }
}
}  // namespace

// Answers the first code within lo..hi in list order, or -1 when there is none. With hi at -1 only
// the exact code lo is looked for.
std::int16_t Kvo1MakeClass::KVOchkW4(int seg, std::int16_t lo, std::int16_t hi) const {
  std::int16_t found = -1;
  walkCodes(*this, seg, [&](std::int16_t c) {
    if (hi == -1 ? c == lo : (c >= lo && c <= hi)) {
      found = hi == -1 ? lo : c;
      return true;
    }
    return false;
  });
  return found;
}

std::int16_t Kvo1MakeClass::KVOchkW4last(int seg, std::int16_t lo, std::int16_t hi) const {
  if (hi == -1) return KVOchkW4(seg, lo, hi);
  std::int16_t found = -1;
  walkCodes(*this, seg, [&](std::int16_t c) {
    if (c >= lo && c <= hi) found = c;
    // Never stops the walk, so a later match replaces an earlier one.
    return false;
  });
  return found;
}

// count receives the index of the last code found, not their number: two matches give 1, none
// gives -1. The answer is false only when the segment has no code list, so true may come with -1.
bool Kvo1MakeClass::KVOchkW4all(int seg, std::int16_t lo, std::int16_t hi, std::int16_t capacity,
                                std::int16_t* count, std::int16_t* found) const {
  if (hi == -1) TukSysClass::fatal(55, "kvomake05(KVOchkW4all): ERROR: v_2==-1");
  *count = -1;
  if (seg < 1 || seg > l_st || l_stip < 0 || !t4st || t4st[seg] < 0) return false;
  int n = -1;
  walkCodes(*this, seg, [&](std::int16_t c) {
    if (c >= lo && c <= hi) {
      // n + 1 is the slot about to be filled; with a capacity of 2 the third match ends the
      // process instead of writing past the array.
      if (n + 1 >= capacity) TukSysClass::fatal(55, "kvomake05(KVOchkW4all): ERROR: n_found>=m_found");
      found[++n] = c;
    }
    return false;
  });
  *count = static_cast<std::int16_t>(n);
  return true;
}

// Codes 951 to 989 select pictures 01 to 39, so 953 gives gazon03.png; without such a code picture
// 01 stays. The name goes into the build state, which copies of the model share.
void Kvo1MakeClass::KVOsetGazType(int seg) {
  build_->gazTexName = "_kvo_texu/gazon01.png";
  const int c = KVOchkW4(seg, 951, 989);
  if (c >= 951 && c <= 989) {
    char name[64];
    std::snprintf(name, sizeof name, "_kvo_texu/gazon%02d.png", c - 950);
    build_->gazTexName = name;
  }
}

namespace {

struct End {
  double x, y;
};
End endPoint(const Kvo1MakeClass& m, int s, int e) {
  return e == 1 ? End{m.x1st[s], m.y1st[s]} : End{m.x2st[s], m.y2st[s]};
}

// A sign of segment s showing group/number in any slot and standing nearer
// to end e of s than to its other end.
bool signNearEnd(const Kvo1MakeClass& m, int s, int e, int group, int number) {
  if (!m.zbeg || !m.zend || !m.zref || !m.z1_x || m.l_z1arr < 0) return false;
  const End near = endPoint(m, s, e), far = endPoint(m, s, 3 - e);
  for (int r = m.zbeg[s]; r <= m.zend[s]; ++r) {
    if (r < 0 || r > m.l_zref) continue;
    const int z = m.zref[r];
    if (z > m.l_z1arr) continue;
    const bool shows = (m.z1g1[z] == group && m.z1n1[z] == number) ||
                       (m.z1g2[z] == group && m.z1n2[z] == number) ||
                       (m.z1g3[z] == group && m.z1n3[z] == number);
    if (!shows) continue;
    // Strictly nearer: a sign halfway between the ends belongs to neither of them.
    if (dist2(m.z1_x[z], m.z1_y[z], near.x, near.y) < dist2(m.z1_x[z], m.z1_y[z], far.x, far.y))
      return true;
  }
  return false;
}

int refAt(const Kvo1MakeClass& m, int s, int e) { return e == 1 ? m.c1st[s] : m.c2st[s]; }

bool listHolds(const Kvo1MakeClass& m, int k, int seg) {
  if (k < 1 || k > m.l_uref) return false;
  for (int p = m.ubeg[k]; p <= m.uend[k]; ++p)
    if (m.uzel[p] == seg) return true;
  return false;
}

}  // namespace

// Classifies end e of segment s by its signs and t3st. Classes below 90 give 0 or -1, classes 90
// to 99 give 11, 12 or -1, and classes 100 to 119 give 1 or 2, raised by 20 to 21 or 22 when sign
// 4/10 stands near the end. 13 means undecided, also for bad arguments or a network without signs.
int Kvo1MakeClass::KVOchk90otr(int s, int e) const {
  if (l_z1arr == -1) return 13;
  if (s < 1 || s > l_st || (e != 1 && e != 2)) return 13;
  const bool flag = signNearEnd(*this, s, e, 4, 10);
  const int cls = t3st[s];
  if (cls < 90) return flag ? 0 : -1;
  if (cls <= 99) {
    const int k = refAt(*this, s, e);
    if (k < 1 || k > l_uref || uend[k] - ubeg[k] < 1) return -1;
    // The first listed leg serves as the reference line, so the order of the list affects the
    // answer.
    const int t = uzel[ubeg[k]];
    const End p = endPoint(*this, s, e), other = endPoint(*this, s, 3 - e);
    const End a = endPoint(*this, t, 1), b = endPoint(*this, t, 2);
    const bool aNear = dist2(a.x, a.y, p.x, p.y) <= dist2(b.x, b.y, p.x, p.y);
    const End nearT = aNear ? a : b, farT = aNear ? b : a;
    // The side of this segment's other end, seen along leg t away from the junction. With t from
    // (0,0) to (10,0), another end at (0,5) gives -50 and so 12; one at (0,-5), or exactly in
    // line, gives 11.
    const double v = (farT.y - nearT.y) * other.x + (nearT.x - farT.x) * other.y +
                     (farT.x * nearT.y - nearT.x * farT.y);
    return v < 0 ? 12 : 11;
  }
  if (cls >= 120) return 13;
  if (refAt(*this, s, e) >= 0 && signNearEnd(*this, s, e, 3, 1)) return flag ? 22 : 2;
  // Follow the road from the other end through continuation joints. The
  // joints may close a ring: a segment met twice ends the walk undecided.
  std::vector<bool> seen(static_cast<std::size_t>(l_st) + 1, false);
  int cur = s, ce = 3 - e;
  seen[cur] = true;
  while (refAt(*this, cur, ce) < 0) {
    // A negative reference names the segment that continues the road: -7 leads on to segment 7.
    const int next = -refAt(*this, cur, ce);
    if (next < 1 || next > l_st || seen[next]) return 13;
    int enter;
    if (c1st[next] == -cur) {
      enter = 1;
    } else if (c2st[next] == -cur) {
      enter = 2;
    } else {
      // Neither end of the next segment refers back, so the end nearer to the joint is taken as
      // the entrance.
      const End p = endPoint(*this, cur, ce), a = endPoint(*this, next, 1),
                b = endPoint(*this, next, 2);
      enter = dist2(a.x, a.y, p.x, p.y) <= dist2(b.x, b.y, p.x, p.y) ? 1 : 2;
    }
    cur = next;
    // Ends are numbered 1 and 2, so 3 minus one is the other; the walk leaves where it did not
    // enter.
    ce = 3 - enter;
    seen[cur] = true;
  }
  if (signNearEnd(*this, cur, ce, 3, 1)) return flag ? 21 : 1;
  return 13;
}

// Answers false only at a three-way junction where one leg runs roughly in line with segment i and
// the other leg is classed 1, 11 or 21 by KVOchk90otr. The segment number is not checked, so i
// must lie within 1..l_st.
bool Kvo1MakeClass::KVOchk90tsvet(int i, int e) const {
  const int k = refAt(*this, i, e);
  if (k < 1 || k > l_uref || uend[k] - ubeg[k] != 1) return true;
  const int p = uzel[ubeg[k]], q = uzel[uend[k]];
  // Finds the end at which leg s meets segment i; a leg whose lists do not name i in return ends
  // the process.
  auto endListing = [&](int s, const char* e1Text, const char* e2Text) {
    if (c1st[s] > 0 && listHolds(*this, c1st[s], i)) return 1;
    if (c2st[s] > 0 && listHolds(*this, c2st[s], i)) return 2;
    TukSysClass::fatal(55, e == 1 ? e1Text : e2Text);
  };
  const int pe = endListing(p, "kvomake05: @196-1", "kvomake05: @196-3");
  const int qe = endListing(q, "kvomake05: @196-2", "kvomake05: @196-4");
  const int vp = KVOchk90otr(p, pe), vq = KVOchk90otr(q, qe);
  // Segment i is taken from end 2 to end 1 whichever e is. Reversing a direction turns an angle a
  // into 180 - a, and nearLine accepts both, such as 20 and 160.
  const double ap = KVOangle1(x2st[i], y2st[i], x1st[i], y1st[i], x1st[p], y1st[p], x2st[p], y2st[p]);
  const double aq = KVOangle1(x2st[i], y2st[i], x1st[i], y1st[i], x1st[q], y1st[q], x2st[q], y2st[q]);
  auto nearLine = [](double a) { return a <= 30.0 || a >= 150.0; };
  auto firstClass = [](int v) { return v == 1 || v == 11 || v == 21; };
  if (nearLine(ap) && firstClass(vq)) return false;
  if (nearLine(aq) && firstClass(vp)) return false;
  return true;
}
