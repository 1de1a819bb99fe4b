#pragma once
// Extra lanes and the other codes the sign editor puts on street segments,
// on top of the attribute chains of PlanCodes.h (append, lookups, removal
// and the extra widths live there).
//
// Extra-lane codes: 910..919 one extra lane on the plus side, 920..929 two,
// 930..938 three (x0 plain, x1..x6 transition forms); the negated codes
// are the minus side. 940..949 are the lines beside the median.
//
// An operation that cannot be done shows its numbered message and answers
// false (or 0); the tables stay as they were.
#include <cstdint>

#include <manipulators/PlanTables.h>

namespace signedit {

using planedit::PlanTables;

// Element kinds of the extra-lane dialog that this file interprets.
constexpr int kKindLine940First = 109;  // 109..115: lines 946, 945..940
constexpr int kKindLine940Last = 115;
constexpr int kKindTransitionFirst = 116;  // 116..121: transition forms x6..x1
constexpr int kKindPlainLane = 122;        // plain extra lane x0

// Writes newCode into the first entry of seg's chain holding exactly
// oldCode; false when there is none.
bool ZNrepDopW4(PlanTables& t, int seg, std::int16_t oldCode, std::int16_t newCode);

// Puts 999 on seg. Refused with a message when the chain holds 997
// (box 215) or the pool is full (box 55).
bool ZNput999tip(PlanTables& t, int seg);
bool ZNchk999tip(const PlanTables& t, int seg);

// The side of the line (x1, y1)-(x2, y2) on which (px, py) lies: -1 right
// of the direction from end 1 to end 2 (seen from above, y up), +1 left.
// 0 with box 55 when the line has no direction or the point lies on it.
int znGetSTside(double x1, double y1, double x2, double y2, double px, double py);

// The last codes of seg's sides the two calls below take, -1 where none:
// extra lanes in -939..-910 and 910..939, lines in -949..-940 and 940..949.
struct LaneLasts {
  std::int16_t minusLast = -1, plusLast = -1, minus940Last = -1, plus940Last = -1;
};
LaneLasts znLaneLasts(const PlanTables& t, int seg);

// Whether element kind may go on side (+1 plus, else minus) of seg, with
// the lane width of the scene; a refusal shows its box (210..218).
bool ZNchkDopPolosaCorrect(const PlanTables& t, int seg, int kind, int side, const LaneLasts& last,
                           double laneWidth);

// The code element kind becomes on side (+1 plus, else minus); 0 when the
// side cannot take it.
std::int16_t znDopLaneTransition(int kind, int side, const LaneLasts& last);

// what 1: the extra lanes on side (1 plus, else minus) of seg; what 2: 1
// when that side has a 940 line; anything else 0.
int znDopLaneCount(const PlanTables& t, int what, int seg, int side);

// After newSeg was split off oldSeg: the signs, road arrows, speed bumps
// and crossing lines of oldSeg that lie along newSeg move to it, and
// oldSeg's chain is copied onto newSeg. More than 50 codes or a full pool
// refuse it (box 55) before anything moves.
bool ZNw4ForDopST(PlanTables& t, int oldSeg, int newSeg);

}  // namespace signedit
