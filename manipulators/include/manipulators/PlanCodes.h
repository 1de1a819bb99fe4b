#pragma once
// Attribute codes of the street segments: one chain per segment in the
// order the codes were given; a removed code leaves 0 in its entry.
#include <cstdint>
#include <vector>

#include <manipulators/PlanTables.h>

namespace planedit {

// The first code of segment seg's chain within [lo, hi]; with hi == -1 the
// code lo itself when the chain holds it. -1 when none.
std::int16_t znFindStreetCode(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi);
// The same, the last one in the chain.
std::int16_t znFindLastStreetCode(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi);
// Every code within [lo, hi] in chain order; false (out as far as it got)
// when there are more than maxCount.
bool znCollectStreetCodes(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi, int maxCount,
                          std::vector<std::int16_t>& out);
// Appends code unless the chain holds it. A full pool refuses it with
// message 55 and answers false; the tables stay as they were.
bool znAddStreetCode(PlanTables& t, int seg, std::int16_t code);
// Writes 0 into the first entry holding exactly code; false when none.
bool znRemoveStreetCode(PlanTables& t, int seg, std::int16_t code);

// Extra width beside segment seg: laneWidth times the lanes the last code
// of 910..939 (plus side) or -939..-910 (minus side) gives.
double znDopWidthPlus(const PlanTables& t, int seg, double laneWidth);
double znDopWidthMinus(const PlanTables& t, int seg, double laneWidth);
// The lanes an extra-lane code gives: 1 for x1x, 2 for x2x, 3 for 930..938,
// 0 otherwise (939 included).
int extraLanes(int absCode);

}  // namespace planedit
