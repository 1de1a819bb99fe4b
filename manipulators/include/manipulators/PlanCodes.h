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
// Writes newCode into the first entry holding exactly oldCode; false when
// none.
bool znReplaceStreetCode(PlanTables& t, int seg, std::int16_t oldCode, std::int16_t newCode);
// Puts code into seg's chain unless the chain holds it: into its first
// removed (0) entry, else appended. A chain that does not end on its own
// terminator, or a pool without room, refuses it with its message and
// answers false.
bool znFillStreetCode(PlanTables& t, int seg, std::int16_t code);
// Writes 0 into every entry of the pool holding code, whichever chain.
void znRemoveCodeEverywhere(PlanTables& t, std::int16_t code);
// Gives seg a new chain of codes in order, taken from the pool's end; none
// leaves its chain as it was. The caller has made sure the pool has room.
void znNewStreetChain(PlanTables& t, int seg, const std::vector<std::int16_t>& codes);
// Seg has no codes from here on (its old entries stay in the pool, out of
// every chain).
void znDropStreetCodes(PlanTables& t, int seg);

// Extra width beside segment seg: laneWidth times the lanes the last code
// of 910..939 (plus side) or -939..-910 (minus side) gives.
double znDopWidthPlus(const PlanTables& t, int seg, double laneWidth);
double znDopWidthMinus(const PlanTables& t, int seg, double laneWidth);
// The lanes an extra-lane code gives: 1 for x1x, 2 for x2x, 3 for 930..938,
// 0 otherwise (939 included).
int extraLanes(int absCode);

}  // namespace planedit
