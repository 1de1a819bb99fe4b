// Extra lanes, the 999 mark and the copy of a split segment's codes.
#include <manipulators/SignLanes.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <params/Kvo2ParmClass.h>
#include "planedit/CodeChain.h"

namespace signedit {

using planedit::kCodeEntries;
using planedit::znFindLastStreetCode;
using planedit::znFindStreetCode;

namespace {

using planedit::chain::validSeg;

// Shows the message and hands back false, so a check can report and refuse in one return
// statement.
bool box(int number, const char* text) {
  TukSysClass::tukBox(number, 0, 1, text);
  return false;
}

bool isLine940(int kind) { return kind >= kKindLine940First && kind <= kKindLine940Last; }
bool isExtraLane(int kind) { return kind >= kKindTransitionFirst && kind <= kKindPlainLane; }

// Lanes a side already takes for the check: 930..939 all count three.
int checkedLanes(int absLast, std::int16_t last940) {
  // The plain lane codes come first: a 940 line counts as one lane only when the side has no code
  // in 910..939. With no code at all absLast is abs(-1) = 1, which falls past the three ranges.
  if (absLast >= 910 && absLast <= 919) return 1;
  if (absLast >= 920 && absLast <= 929) return 2;
  if (absLast >= 930 && absLast <= 939) return 3;
  return last940 != -1 ? 1 : 0;
}

double medianWidth(int kind) {
  // Kinds beyond the parameter table have no known width: no room.
  return kind >= 1 && kind <= 8 ? Kvo2ParmClass().KVO2widthCP(kind) : 0.0;
}

// The line through O across the segment A-B: A and B on
// different sides means O lies along the segment.
bool alongSegment(double ax, double ay, double bx, double by, double ox, double oy) {
  // The two dot products tell whether O projects between the ends. With A (0,0), B (10,0) and O
  // (4,3) they are -40 and 60, so the answer is true; O (12,3) gives -120 and -20, so false. A
  // projection exactly on A counts as along, one exactly on B does not, so a point at a joint is
  // not claimed by both neighbours in a straight run.
  const double dx = bx - ax, dy = by - ay;
  const bool aSide = (ax - ox) * dx + (ay - oy) * dy > 0;
  const bool bSide = (bx - ox) * dx + (by - oy) * dy > 0;
  return aSide != bSide;
}

}  // namespace

bool ZNrepDopW4(PlanTables& t, int seg, std::int16_t oldCode, std::int16_t newCode) {
  return planedit::znReplaceStreetCode(t, seg, oldCode, newCode);
}

bool ZNchk999tip(const PlanTables& t, int seg) { return znFindStreetCode(t, seg, 999, -1) == 999; }

// A segment that already has 999 succeeds without a second entry, while a 997 refuses it. The room
// test stands before the add, so a full table is reported and not touched.
bool ZNput999tip(PlanTables& t, int seg) {
  if (!validSeg(t, seg)) return false;
  if (ZNchk999tip(t, seg)) return true;
  if (znFindStreetCode(t, seg, 997, -1) == 997) return box(215, "( Znman04 (ZNput999tip): [@83] )");
  if (t.l_stip + 2 >= kCodeEntries) return box(55, "znman04-ZNput999tip: l_qws>=LUZEL");
  return planedit::znAddStreetCode(t, seg, 999);
}

// Compares the sign of the line equation at the point with its sign at a test point 10 units to
// the right of the direction 1 to 2, y pointing up. Same sign gives -1, opposite gives 1. For
// (0,0)-(10,0) and the point (5,3) the values are -100 and 30, so the result is 1. Zero means no
// side could be told.
int znGetSTside(double x1, double y1, double x2, double y2, double px, double py) {
  const auto f = [&](double x, double y) { return (y1 - y2) * x + (x2 - x1) * y + (x1 * y2 - x2 * y1); };
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double tx = (x1 + x2) / 2 + 10.0 * std::sin(a), ty = (y1 + y2) / 2 - 10.0 * std::cos(a);
  const double ft = f(tx, ty);
  // The equation is zero everywhere when both ends coincide, so there is no side to compare with.
  if (ft == 0.0) {
    box(55, "ZNMAN04 (znGetSTside): otkl1==0.0");
    return 0;
  }
  const double fp = f(px, py);
  if (fp == 0.0) {
    box(55, "ZNMAN04 (znGetSTside): otkl2==0.0");
    return 0;
  }
  return (ft > 0) == (fp > 0) ? -1 : 1;
}

LaneLasts znLaneLasts(const PlanTables& t, int seg) {
  LaneLasts l;
  l.minusLast = znFindLastStreetCode(t, seg, -939, -910);
  l.plusLast = znFindLastStreetCode(t, seg, 910, 939);
  l.minus940Last = znFindLastStreetCode(t, seg, -949, -940);
  l.plus940Last = znFindLastStreetCode(t, seg, 940, 949);
  return l;
}

// The lasts must come from the same segment, since nothing here looks them up again. Any side
// other than 1 is treated as minus. An invalid segment is refused without a message, the other
// refusals show a box.
bool ZNchkDopPolosaCorrect(const PlanTables& t, int seg, int kind, int side, const LaneLasts& last,
                           double laneWidth) {
  if (!validSeg(t, seg)) return false;
  const bool plus = side == 1;
  const char* sideText =
      plus ? "(znman04: ZNchkDopPolosaCorrect for plus)" : "(znman04: ZNchkDopPolosaCorrect for minus)";
  const char* plain = "(znman04: ZNchkDopPolosaCorrect)";
  const int lanesLast = plus ? last.plusLast : last.minusLast;
  const int lines940Last = plus ? last.plus940Last : last.minus940Last;

  // A new extra lane can only follow none, one or two plain ones.
  if (isExtraLane(kind) && lanesLast != -1 && lanesLast != (plus ? 910 : -910) && lanesLast != (plus ? 920 : -920))
    return box(210, sideText);
  if (isLine940(kind) && lines940Last != -1) return box(210, sideText);

  const int lanes = t.t1st[seg];
  if (lanes == 4 && isExtraLane(kind)) return box(211, "(znman04: ZNchkDopPolosaCorrect for 4 lanes)");
  const int taken = checkedLanes(std::abs(lanesLast), lines940Last);
  // The 1 is the lane about to be added. Two lanes with a last code of 910 give 2 + 1 + 1 = 4 and
  // pass; with 920 they give 5 and are refused. When nothing is taken the sum is skipped, which is
  // why four lanes have their own test above.
  if (taken > 0 && lanes + taken + 1 > 4) return box(211, sideText);

  if (isLine940(kind)) {
    if (t.t2st[seg] >= 0) return box(213, plain);
    // This side has no 940 line by now, so a factor of 2 means the opposite side has one and the
    // median must hold both.
    const int wfac = last.minus940Last == -1 && last.plus940Last == -1 ? 1 : 2;
    // With a width of 2.0 and a lane of 3.5 the first line leaves 0.5 and passes, while a second
    // leaves -3.0 and is refused. A kind outside the width table counts as 0.0 and so is refused
    // too.
    if (2.0 * medianWidth(-t.t2st[seg]) - laneWidth * wfac < 0.2) return box(212, plain);
  }

  // Forms that run into an end need that end to continue straight on.
  static const int kNeedEnd1[] = {109, 110, 112, 114, 116, 117, 119, 121};
  // 109, 110, 116 and 117 stand in both lists, so they need a negative value at both ends.
  static const int kNeedEnd2[] = {109, 110, 111, 113, 116, 117, 118, 120};
  for (int k : kNeedEnd1)
    if (k == kind && t.c1st[seg] >= 0) return box(218, plain);
  for (int k : kNeedEnd2)
    if (k == kind && t.c2st[seg] >= 0) return box(218, plain);
  return true;
}

// Picks the signed code for a new lane from what the side already has; 0 means that no code fits.
std::int16_t znDopLaneTransition(int kind, int side, const LaneLasts& last) {
  const bool plus = side == 1;
  const int sign = plus ? 1 : -1;
  if (isLine940(kind)) {
    if ((plus ? last.plus940Last : last.minus940Last) != -1) return 0;
    // The first kind has a fixed code outside the formula; the others run downwards as the kind
    // goes up.
    const int code = kind == kKindLine940First ? 946 : 1055 - kind;
    return static_cast<std::int16_t>(sign * code);
  }
  if (isExtraLane(kind)) {
    const int sideLast = plus ? last.plusLast : last.minusLast;
    int base = 0;
    if (sideLast == -1)
      base = 910;
    else if (sideLast == sign * 910)
      base = 920;
    else if (sideLast == sign * 920)
      base = 930;
    else
      return 0;
    // The plain kind gives the base itself and each kind below it adds one: on an empty plus side
    // 910, then 911 for the next lower kind. A plain lane after -910 gives -920. Only a last code
    // of exactly 910 or 920 lets another lane follow.
    return static_cast<std::int16_t>(sign * (base + kKindPlainLane - kind));
  }
  return 0;
}

// For 1 the last code on the side decides the number of lanes; for 2 only the presence of a 940
// line matters, so the result is 0 or 1. Other values give 0.
int znDopLaneCount(const PlanTables& t, int what, int seg, int side) {
  const bool plus = side == 1;
  if (what == 1) {
    const int code = plus ? znFindLastStreetCode(t, seg, 910, 939) : znFindLastStreetCode(t, seg, -939, -910);
    return code == -1 ? 0 : planedit::extraLanes(std::abs(code));
  }
  if (what == 2) {
    const int code = plus ? znFindStreetCode(t, seg, 940, 949) : znFindStreetCode(t, seg, -949, -940);
    return code == -1 ? 0 : 1;
  }
  return 0;
}

// The coordinates of the new segment must be set before the call, because they decide which
// objects move to it. Objects that do not lie along it stay with the old one.
bool ZNw4ForDopST(PlanTables& t, int oldSeg, int newSeg) {
  if (!validSeg(t, oldSeg) || !validSeg(t, newSeg)) return false;
  // The codes first: a refusal must leave the objects where they are.
  constexpr int kMaxCopied = 50;
  std::vector<std::int16_t> codes;
  if (!planedit::znCollectStreetCodes(t, oldSeg, INT16_MIN, INT16_MAX, kMaxCopied, codes))
    return box(55, "znman04-ZNw4ForDopST: l_n1s>=50");
  const int count = static_cast<int>(codes.size());
  // A segment without codes skips the room test, so it can be split even when the table is full.
  if (count > 0 && t.l_stip + count + 1 >= kCodeEntries) return box(55, "znman04-ZNw4ForDopST: l_qws+l_n1s>=LUZEL");

  const double ax = t.x1st[newSeg], ay = t.y1st[newSeg], bx = t.x2st[newSeg], by = t.y2st[newSeg];
  const auto along = [&](double x, double y) { return alongSegment(ax, ay, bx, by, x, y); };
  // The l_ fields hold the last used index, not a count, hence the inclusive bound here and in the
  // loops below.
  for (int i = 0; i <= t.l_znak1; ++i) {
    planedit::SignEntry& e = t.znak1[i];
    if (e.s == oldSeg && along(e.x, e.y)) e.s = newSeg;
  }
  for (int i = 0; i <= t.l_rac; ++i) {
    planedit::ArrowEntry& e = t.rac[i];
    if (e.s != oldSeg || !along(e.x, e.y)) continue;
    e.s = static_cast<std::int16_t>(newSeg);
    const double da = (e.x - ax) * (e.x - ax) + (e.y - ay) * (e.y - ay);
    const double db = (e.x - bx) * (e.x - bx) + (e.y - by) * (e.y - by);
    // k names the nearer end, and the ends have changed with the segment, so it is worked out
    // anew. Squared distances are enough to compare; a tie gives 2.
    e.k = da < db ? 1 : 2;
  }
  for (int i = 0; i <= t.l_idn; ++i) {
    planedit::BumpEntry& e = t.idn[i];
    if (e.s == oldSeg && along(e.x, e.y)) e.s = static_cast<std::int16_t>(newSeg);
  }
  for (int i = 0; i <= t.l_cms; ++i) {
    planedit::CmsEntry& e = t.cms[i];
    // This entry has two points, so its midpoint decides and it moves whole.
    if (e.s == oldSeg && along((e.x1 + e.x2) / 2.0, (e.y1 + e.y2) / 2.0)) e.s = static_cast<std::int16_t>(newSeg);
  }

  planedit::znNewStreetChain(t, newSeg, codes);
  return true;
}

}  // namespace signedit
