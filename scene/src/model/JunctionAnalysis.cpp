// How the legs of a three- or four-way junction lie around one segment end.
#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>

namespace {

// Starts the searches for a smallest angle, far above the 180 or so that KVOangle1 can answer. It
// stays in angPos or angNeg when no leg lies on that side.
constexpr double kNone = 999999.9;

// Junction lists are numbered from 1, so a reference of 0 or below holds nothing.
bool listHolds(const Kvo1MakeClass& m, int k, int seg) {
  if (k < 1 || k > m.l_uref) return false;
  for (int p = m.ubeg[k]; p <= m.uend[k]; ++p)
    if (m.uzel[p] == seg) return true;
  return false;
}

// The end (1 or 2) at which leg s meets the junction of segment i; 0 when
// neither end of s lists i.
int touchingEnd(const Kvo1MakeClass& m, int s, int i) {
  if (s < 1 || s > m.l_st) return 0;
  // An end without a junction list is ruled out at once and the other end is answered without a
  // look at its list. Only when both ends have lists are they searched, end 1 first.
  if (m.c1st[s] < 1) return 2;
  if (m.c2st[s] < 1) return 1;
  if (listHolds(m, m.c1st[s], i)) return 1;
  if (listHolds(m, m.c2st[s], i)) return 2;
  return 0;
}

// Signed angle from segment i (at its end e) to leg s touching at end se:
// legs to the left of travel into the junction are negative.
double signedAngle(const Kvo1MakeClass& m, int i, int e, int s, int se) {
  // (xj, yj) is the junction and (xs, ys) the far end of segment i, so the segment is always taken
  // as running into the junction, whichever end e is.
  const double xj = e == 1 ? m.x1st[i] : m.x2st[i], yj = e == 1 ? m.y1st[i] : m.y2st[i];
  const double xs = e == 1 ? m.x2st[i] : m.x1st[i], ys = e == 1 ? m.y2st[i] : m.y1st[i];
  const double a = Kvo1MakeClass::KVOangle1(xs, ys, xj, yj, m.x1st[s], m.y1st[s], m.x2st[s], m.y2st[s]);
  const double px = se == 1 ? m.x2st[s] : m.x1st[s], py = se == 1 ? m.y2st[s] : m.y1st[s];
  // The sign tells on which side of the line through segment i the far end of the leg lies. From
  // (0,0) into a junction at (10,0), a leg ending at (10,5) gives -10 * 5 = -50, so its 90 degrees
  // become -90. A leg exactly in line gives 0 and counts as positive.
  const double v = (xj * ys - yj * xs) + (xs - xj) * py + (yj - ys) * px;
  return v < 0 ? -a : a;
}

int refOf(const Kvo1MakeClass& m, int i, int e) { return e == 1 ? m.c1st[i] : m.c2st[i]; }

// The list length of a junction of three (1) or four (2) segments, else -1.
int span(const Kvo1MakeClass& m, int k) {
  if (k < 1 || k > m.l_uref) return -1;
  // A list names the other legs and not the segment itself, so a three-way junction has two
  // entries and a difference of 1.
  const int d = m.uend[k] - m.ubeg[k];
  return d == 1 || d == 2 ? d : -1;
}

}  // namespace

// Answers the angles in the order first, last, middle of the list, not in list order; ang3 stays 0
// at a three-way junction. All three stay 0 when the segment number is out of range or the end has
// no junction of three or four legs.
void Kvo1MakeClass::KVOgetUzelAngles(int i, int e, double* ang1, double* ang2, double* ang3) const {
  *ang1 = *ang2 = *ang3 = 0;
  if (i < 1 || i > l_st) return;
  const int k = refOf(*this, i, e == 1 ? 1 : 2);
  const int d = span(*this, k);
  if (d < 0) return;
  const int p = uzel[ubeg[k]], q = uzel[uend[k]];
  const int r = d == 2 ? uzel[ubeg[k] + 1] : 0;
  const int pe = touchingEnd(*this, p, i);
  if (!pe) TukSysClass::fatal0("kvomake03: internal error-01 in KVOgetUzelAngles");
  const int qe = touchingEnd(*this, q, i);
  if (!qe) TukSysClass::fatal0("kvomake03: internal error-02 in KVOgetUzelAngles");
  int re = 0;
  if (r) {
    re = touchingEnd(*this, r, i);
    if (!re) TukSysClass::fatal0("kvomake03: internal error-03 in KVOgetUzelAngles");
  }
  if (!p || !q) TukSysClass::fatal0("kvomake03: internal error-04 in KVOgetUzelAngles");
  const int ee = e == 1 ? 1 : 2;
  *ang1 = signedAngle(*this, i, ee, p, pe);
  *ang2 = signedAngle(*this, i, ee, q, qe);
  if (r) *ang3 = signedAngle(*this, i, ee, r, re);
}

// Gathers the legs, has KVOgetUzelAngles measure the junction from each of them, then picks the
// nearest leg on either side and the opposite one. It returns the number of legs, or 0 without a
// junction. For a count other than three or four only that number is answered: the other results
// stay 0, and legs and legEnds are not written.
int Kvo1MakeClass::KVOanalizWholeUzel(int i, int e, int legs[4], int legEnds[4], int* legNeg,
                                      int* legPos, int* legOpp, int* endOpp, int* sideSign,
                                      double* angMin, double* angMax, double* angNeg,
                                      double* angPos, double* angOpp) const {
  *legNeg = *legPos = *legOpp = *sideSign = 0;
  // Callers write the opposite end into their records: never leave it unset.
  *endOpp = 0;
  *angMin = *angMax = *angNeg = *angPos = *angOpp = 0;
  if (i < 1 || i > l_st) return 0;
  const int k = refOf(*this, i, e);
  if (k < 1 || k > l_uref) return 0;
  // The list leaves out segment i: two entries give 1 + 2 = 3 legs.
  const int n = uend[k] - ubeg[k] + 2;
  const int d = span(*this, k);
  if (d < 0) return n;
  const bool four = d == 2;

  legs[0] = i;
  legEnds[0] = e;
  // First, last, middle: the same order as in KVOgetUzelAngles, so that a[0][j] belongs to legs[j
  // + 1].
  legs[1] = uzel[ubeg[k]];
  legEnds[1] = touchingEnd(*this, legs[1], i);
  if (!legEnds[1]) TukSysClass::fatal0("kvomake03: internal error-01 in KVOgetUzelAngles");
  legs[2] = uzel[uend[k]];
  legEnds[2] = touchingEnd(*this, legs[2], i);
  if (!legEnds[2]) TukSysClass::fatal0("kvomake03: internal error-02 in KVOgetUzelAngles");
  legs[3] = 0;
  legEnds[3] = 0;
  if (four) {
    legs[3] = uzel[ubeg[k] + 1];
    legEnds[3] = touchingEnd(*this, legs[3], i);
    if (!legEnds[3]) TukSysClass::fatal0("kvomake03: internal error-03 in KVOgetUzelAngles");
  }
  if (!legs[1] || !legEnds[1] || !legs[2] || !legEnds[2])
    TukSysClass::fatal0("kvomake03: internal error-04 in KVOanalizWholeUzel");

  const int nLegs = four ? 4 : 3;
  double a[4][3] = {};
  for (int j = 0; j < nLegs; ++j) KVOgetUzelAngles(legs[j], legEnds[j], &a[j][0], &a[j][1], &a[j][2]);

  // Legs 1, 2 (and 3) seen from this segment: a[0][0], a[0][1], a[0][2].
  const int nOwn = four ? 3 : 2;
  *legPos = 0;
  *angPos = kNone;
  *legNeg = 0;
  *angNeg = kNone;
  // Keeps the smallest angle on each side. KVOangle1 never answers less than 1, so every leg falls
  // on one side or the other.
  for (int j = 0; j < nOwn; ++j) {
    const double v = a[0][j];
    const int leg = legs[j + 1];
    if (v > 0 && v < *angPos) {
      *angPos = v;
      *legPos = leg;
    }
    if (v < 0 && -v < *angNeg) {
      *angNeg = -v;
      *legNeg = leg;
    }
  }

  *angMin = kNone;
  *angMax = 0;
  // Only the filled part of the table counts; at a three-way junction the third column is 0 and
  // would pull angMin down to 0.
  const int rows = four ? 4 : 3, cols = four ? 3 : 2;
  for (int j = 0; j < rows; ++j)
    for (int c = 0; c < cols; ++c) {
      const double v = std::fabs(a[j][c]);
      if (v < *angMin) *angMin = v;
      if (v > *angMax) *angMax = v;
    }

  if (four) {
    // The opposite leg is the first listed one that is not nearest on either side. With all three
    // legs on one side two of them qualify, and the list order decides.
    for (int p = ubeg[k]; p <= uend[k]; ++p)
      if (uzel[p] != *legNeg && uzel[p] != *legPos) {
        *legOpp = uzel[p];
        break;
      }
    if (!*legOpp) TukSysClass::fatal0("kvomake03: internal error-05 in KVOanalizWholeUzel");
    for (int j = 0; j < 4; ++j)
      if (legs[j] == *legOpp) {
        *endOpp = legEnds[j];
        break;
      }
    if (!*endOpp) TukSysClass::fatal0("kvomake03: internal error-06 in KVOanalizWholeUzel");
  } else {
    // With both legs on one side the opposite leg is the one that is not nearest; otherwise it is
    // the one with the larger angle, being closer to straight on. Legs at -90 and +170 make the
    // second one opposite; equal angles choose the negative side.
    if (*legNeg == 0)
      *legOpp = legs[1] == *legPos ? legs[2] : legs[1];
    else if (*legPos == 0)
      *legOpp = legs[1] == *legNeg ? legs[2] : legs[1];
    else
      *legOpp = *angNeg < *angPos ? *legPos : *legNeg;
    if (legs[1] == *legOpp)
      *endOpp = legEnds[1];
    else if (legs[2] == *legOpp)
      *endOpp = legEnds[2];
    else
      TukSysClass::fatal0("kvomake03: internal error-07 in KVOanalizWholeUzel");
  }

  const int o = *legOpp, oe = *endOpp;
  const double xj = e == 1 ? x1st[i] : x2st[i], yj = e == 1 ? y1st[i] : y2st[i];
  const double xs = e == 1 ? x2st[i] : x1st[i], ys = e == 1 ? y2st[i] : y1st[i];
  *angOpp = KVOangle1(xs, ys, xj, yj, x1st[o], y1st[o], x2st[o], y2st[o]);
  const double px = oe == 1 ? x2st[o] : x1st[o], py = oe == 1 ? y2st[o] : y1st[o];
  // The same side test as in signedAngle, but here size and sign are answered apart; a leg exactly
  // in line gets sideSign 1.
  const double v = (xj * ys - yj * xs) + (xs - xj) * py + (yj - ys) * px;
  *sideSign = v < 0 ? -1 : 1;
  if (!*legOpp || !*endOpp) TukSysClass::fatal0("kvomake03: internal error-08 in KVOanalizWholeUzel");
  return n;
}
