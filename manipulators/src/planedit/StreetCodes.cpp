// The attribute chains. A walk is bounded by the pool's size, so a chain
// that a damaged file left cyclic still ends.
#include <manipulators/PlanCodes.h>

#include <cstdlib>

#include <kvo01sys/TukSysClass.h>
#include "planedit/CodeChain.h"

namespace planedit {

namespace {

using planedit::chain::validSeg;
using planedit::chain::walk;

// Keeps the codes of each segment as a linked chain in one shared pool: t4st holds the first
// entry, stip the code, wtip the next entry, and minus the segment number ends the chain. Searches
// and edits of a single code on one segment go through walk, whose callback returns true to go on
// and false to stop. Removing a code writes 0 over it and leaves the links whole, and
// znFillStreetCode can take such an entry again. New entries go after l_stip, the last used index.
bool within(std::int16_t code, std::int16_t lo, std::int16_t hi) {
  // An upper bound of -1 asks for exactly lo, so (915, -1) matches 915 alone, while (910, 919)
  // matches the whole range.
  return hi == -1 ? code == lo : code >= lo && code <= hi;
}

// A new pool entry holding code, linked after last (or as the head of an
// empty chain) and ending the chain on minus the segment.
void appendCode(PlanTables& t, int seg, int last, std::int16_t code) {
  // With l_stip 10, segment 7 and last 4, entry 11 gets the code and link -7, and entry 4 then
  // links to 11.
  const int n = ++t.l_stip;
  t.stip[n] = code;
  t.wtip[n] = static_cast<std::int16_t>(-seg);
  if (last < 0)
    t.t4st[seg] = static_cast<std::int16_t>(n);
  else
    t.wtip[last] = static_cast<std::int16_t>(n);
}

}  // namespace

std::int16_t znFindStreetCode(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi) {
  std::int16_t found = -1;
  walk(t, seg, [&](int k) {
    if (!within(t.stip[k], lo, hi)) return true;
    found = t.stip[k];
    return false;
  });
  return found;
}

std::int16_t znFindLastStreetCode(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi) {
  std::int16_t found = -1;
  walk(t, seg, [&](int k) {
    if (within(t.stip[k], lo, hi)) found = t.stip[k];
    return true;
  });
  return found;
}

bool znCollectStreetCodes(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi, int maxCount,
                          std::vector<std::int16_t>& out) {
  out.clear();
  bool fits = true;
  walk(t, seg, [&](int k) {
    if (!within(t.stip[k], lo, hi)) return true;
    // Tested before storing, so exactly maxCount matches still fit; one more returns false with
    // the first maxCount left in out.
    if (static_cast<int>(out.size()) >= maxCount) {
      fits = false;
      return false;
    }
    out.push_back(t.stip[k]);
    return true;
  });
  return fits;
}

bool znAddStreetCode(PlanTables& t, int seg, std::int16_t code) {
  if (!validSeg(t, seg)) return false;
  int last = -1;
  bool held = false;
  walk(t, seg, [&](int k) {
    last = k;
    if (t.stip[k] == code) held = true;
    // Going on until the code is found leaves last on the final entry, which appendCode needs to
    // link from.
    return !held;
  });
  if (held) return true;
  // The same limit as in znFillStreetCode: with 100 entries, an append is still made at l_stip 97
  // and refused at 98.
  if (t.l_stip + 2 >= kCodeEntries) {
    TukSysClass::tukBox(55, 0, 1, "znman04-ZNputDopW4: l_qws>=LUZEL");
    return false;
  }
  appendCode(t, seg, last, code);
  return true;
}

bool znRemoveStreetCode(PlanTables& t, int seg, std::int16_t code) {
  bool removed = false;
  walk(t, seg, [&](int k) {
    if (t.stip[k] != code) return true;
    // Unlinking would mean mending the previous link; only the first match is cleared.
    t.stip[k] = 0;
    removed = true;
    return false;
  });
  return removed;
}

bool znReplaceStreetCode(PlanTables& t, int seg, std::int16_t oldCode, std::int16_t newCode) {
  bool done = false;
  walk(t, seg, [&](int k) {
    if (t.stip[k] != oldCode) return true;
    t.stip[k] = newCode;
    done = true;
    return false;
  });
  return done;
}

bool znFillStreetCode(PlanTables& t, int seg, std::int16_t code) {
  if (!validSeg(t, seg)) return false;
  bool done = false;
  int last = -1;
  // Whichever comes first ends the walk: the code itself, or a 0 entry that takes it without using
  // up pool space.
  walk(t, seg, [&](int k) {
    last = k;
    if (t.stip[k] == code) {
      done = true;
    } else if (t.stip[k] == 0) {
      t.stip[k] = code;
      done = true;
    }
    return !done;
  });
  if (done) return true;
  // A chain must end on its terminator (minus the segment) within the pool.
  const bool proper = last < 0 ? t.t4st[seg] < 0 : t.wtip[last] == -seg;
  // Linking after an entry that doesn't end the chain would overwrite a link still in use.
  if (!proper) {
    TukSysClass::tukBox0("znman01 (v_fill_qw5s) ERROR: Array qw5[] last index is not -nom");
    return false;
  }
  if (t.l_stip + 3 > kCodeEntries) {
    TukSysClass::tukBox0("znman01 (v_fill_qw5s) ERROR: l_qws exceeds LUZEL");
    return false;
  }
  appendCode(t, seg, last, code);
  return true;
}

void znRemoveCodeEverywhere(PlanTables& t, std::int16_t code) {
  for (int k = 0; k <= t.l_stip && k < kCodeEntries; ++k)
    if (t.stip[k] == code) t.stip[k] = 0;
}

void znNewStreetChain(PlanTables& t, int seg, const std::vector<std::int16_t>& codes) {
  const int count = static_cast<int>(codes.size());
  if (count == 0) return;
  const int first = t.l_stip + 1;
  // With l_stip 10, segment 5 and three codes, entries 11 to 13 get the links 12, 13 and -5.
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    t.stip[n] = codes[i];
    t.wtip[n] = static_cast<std::int16_t>(i + 1 < count ? n + 1 : -seg);
  }
  t.t4st[seg] = static_cast<std::int16_t>(first);
  t.l_stip += count;
}

// A negative head reads as an empty chain; the old entries stay in the pool and l_stip doesn't
// shrink.
void znDropStreetCodes(PlanTables& t, int seg) { t.t4st[seg] = -1; }

int extraLanes(int absCode) {
  if (absCode >= 910 && absCode <= 919) return 1;
  if (absCode >= 920 && absCode <= 929) return 2;
  if (absCode >= 930 && absCode <= 938) return 3;
  return 0;
}

double znDopWidthPlus(const PlanTables& t, int seg, double laneWidth) {
  // The last match decides: codes 912 and then 921 at a lane width of 3.5 give 2 lanes, 7.0.
  const int code = znFindLastStreetCode(t, seg, 910, 939);
  return code < 0 ? 0.0 : laneWidth * extraLanes(code);
}

double znDopWidthMinus(const PlanTables& t, int seg, double laneWidth) {
  const int code = znFindLastStreetCode(t, seg, -939, -910);
  // Tests for -1 itself, as the codes sought here are negative too and a sign test would reject
  // them all.
  return code == -1 ? 0.0 : laneWidth * extraLanes(std::abs(code));
}

}  // namespace planedit
