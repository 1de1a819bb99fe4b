/*
 * Stores route numbers as codes in each street segment's code chain and draws the segments that
 * carry them as lines under a model group. A code is the base of the route's family plus its
 * number. A new route gets a free number, is previewed along the chain of joined segments, is
 * written into that chain, and on finishing is either kept or erased. RouteState carries the
 * number, the blocked flag and the message text between these steps. Segment numbers start at 1
 * and are limited by both the loaded count and the table size.
 */
#include <manipulators/SignRoutes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <osg/NodeVisitor>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/SignGeodes.h>
#include "planedit/CodeChain.h"

namespace signedit {

namespace {

constexpr const char* kRouteShowFile = "routshow.txt";
// A chain walk went round end references that do not agree; the text
// names the segment it stopped on.
constexpr int kRouteWalkStoppedMessage = 142;

bool routeSegValid(const PlanTables& t, int s) { return s >= 1 && s <= t.l_st && s <= planedit::kMaxSegments; }

// The route numbers of the family on seg, at most two different ones.
int routeNumbersOn(const PlanTables& t, bool tram, int seg, int* second) {
  // Numbers are taken relative to the family base, so codes of the other families on the segment
  // fall outside 1 to kRouteMax and are skipped.
  const int base = routeBase(tram);
  int first = 0;
  *second = 0;
  // Returning false ends the walk. Numbers 3, 3, 5, 7 give first 3 and second 5; the 7 is not
  // looked at.
  planedit::chain::walk(t, seg, [&](int k) {
    const int n = t.stip[k] - base;
    if (n < 1 || n > kRouteMax) return true;
    if (first == 0) {
      first = n;
    } else if (n != first) {
      *second = n;
      return false;
    }
    return true;
  });
  return first;
}

// One side of r's chain from the reference link at one of r's ends. A
// chain holds each segment once, so a walk longer than the network only
// goes round references that do not agree: it stops there, and the author
// is told at which segment, where the references want mending.
void routeWalkSide(const PlanTables& t, int r, int link, std::vector<int>& out) {
  // A negative link is a neighbouring segment with its sign changed, so -5 leads to segment 5.
  // Zero or a positive value ends this side.
  int prev = r;
  for (int steps = 0; link < 0; ++steps) {
    const int a = -link;
    // Coming back to r closes a ring, which ends the walk without a message.
    if (!routeSegValid(t, a) || a == r) return;
    if (steps == t.l_st) {
      TukSysClass::tukBox(kRouteWalkStoppedMessage, 0, 1, std::to_string(prev).c_str());
      return;
    }
    out.push_back(a);
    // The way on is the end that does not point back to prev. If neither end offers another
    // segment, the side is complete.
    if (t.c1st[a] < 0 && -t.c1st[a] != prev)
      link = t.c1st[a];
    else if (t.c2st[a] < 0 && -t.c2st[a] != prev)
      link = t.c2st[a];
    else
      return;
    prev = a;
  }
}

// Whether more than one segment of node k's list carries code.
bool routeNodeBusy(const PlanTables& t, int k, std::int16_t code) {
  // The node number is checked against both the used count and the array size before it indexes
  // the lists.
  if (k < 1 || k > t.l_uref || k >= static_cast<int>(t.ubeg.size())) return false;
  // Both ends of the range are inclusive, and the loop clamps them to uzel, so a bad range cannot
  // read outside it.
  const int from = t.ubeg[k], to = t.uend[k];
  int count = 0;
  for (int i = std::max(from, 0); i <= to && i < static_cast<int>(t.uzel.size()); ++i)
    if (planedit::znFindStreetCode(t, t.uzel[i], code, -1) != -1 && ++count > 1) return true;
  return false;
}

}  // namespace

// Returns the segment number, 0 if the nearest candidate is more than 300 away, or -1 if there is
// no candidate.
int znFindNearestSegment(const PlanTables& t, double x, double y) {
  int best = -1;
  double bestDist = 99999999.9;
  for (int s = 1; s <= t.l_st && s <= planedit::kMaxSegments; ++s) {
    const double x1 = t.x1st[s], y1 = t.y1st[s], x2 = t.x2st[s], y2 = t.y2st[s];
    const double dx = x1 - x2, dy = y1 - y2;
    // The point must lie within the segment's extent along its longer axis. For a segment from
    // (0,0) to (100,10) that means x from 0 to 100, whatever y is.
    const bool candidate = std::fabs(dy) > std::fabs(dx) ? y >= std::min(y1, y2) && y <= std::max(y1, y2)
                                                         : x >= std::min(x1, x2) && x <= std::max(x1, x2);
    if (!candidate) continue;
    const double len = std::hypot(dx, dy);
    // A segment without length has no line to measure from and would divide by zero below.
    if (len <= 0.0) continue;
    // Distance to the infinite line through both ends: for (0,0) to (10,0) and the point (4,3) it
    // is 30 / 10 = 3.
    const double d = std::fabs(y * (x2 - x1) + x * dy + (y2 * x1 - y1 * x2)) / len;
    // The strict comparison keeps the lower segment number on a tie.
    if (d < bestDist) {
      bestDist = d;
      best = s;
    }
  }
  if (best > 0 && bestDist > 300.0) return 0;
  return best;
}

// Returns one less than the first free number, and znStartNewRoute adds the one back. With 1, 2
// and 4 in use it returns 2, so the new route becomes 3. If all are taken it returns kRouteMax.
int znFirstFreeRouteNumber(const PlanTables& t, bool tram) {
  if (t.l_stip < 0) return 0;
  bool used[kRouteMax + 1] = {};
  const int base = routeBase(tram);
  // l_stip is the index of the last entry, not a count, so the loop includes it.
  for (int k = 0; k <= t.l_stip && k < planedit::kCodeEntries; ++k) {
    const int n = t.stip[k] - base;
    if (n >= 1 && n <= kRouteMax) used[n] = true;
  }
  for (int n = 1; n <= kRouteMax; ++n)
    if (!used[n]) return n - 1;
  return kRouteMax;
}

bool v_fill_qw5s(PlanTables& t, int seg, std::int16_t code) { return planedit::znFillStreetCode(t, seg, code); }

// Gives 0 for a segment without a route and -1, after message 133, for one with two different
// routes.
int znGetSegmentRoutes(const PlanTables& t, bool tram, int seg) {
  int second = 0;
  const int first = routeNumbersOn(t, tram, seg, &second);
  if (second != 0) {
    TukSysClass::tukBox(133, 0, 1, "");
    return -1;
  }
  return first;
}

bool znRemoveSegmentRoute(PlanTables& t, bool tram, int seg, int n) {
  if (planedit::znRemoveStreetCode(t, seg, static_cast<std::int16_t>(routeBase(tram) + n))) return true;
  TukSysClass::tukBox(138, 0, 1, "");
  return false;
}

bool znSegmentHasRoute(const PlanTables& t, bool tram, int seg, int n) {
  // Without the range check, n = 0 would search for the bare family base.
  return n >= 1 && n <= kRouteMax &&
         planedit::znFindStreetCode(t, seg, static_cast<std::int16_t>(routeBase(tram) + n), -1) != -1;
}

void znClearRoute(PlanTables& t, bool tram, int n) {
  // An out-of-range number would form a code outside the family, and the call below would strip
  // that code from the whole network.
  if (n < 1 || n > kRouteMax) return;
  planedit::znRemoveCodeEverywhere(t, static_cast<std::int16_t>(routeBase(tram) + n));
}

bool znSegmentHasTwoRoutes(const PlanTables& t, bool tram, int seg) {
  int second = 0;
  routeNumbersOn(t, tram, seg, &second);
  return second != 0;
}

// True as soon as one segment carries n and no other route of the family. A route that runs only
// along segments shared with others therefore fails the check.
bool znCheckRouteSegments(const PlanTables& t, bool tram, int n) {
  for (int s = 1; s <= t.l_st && s <= planedit::kMaxSegments; ++s)
    if (znSegmentHasRoute(t, tram, s, n) && !znSegmentHasTwoRoutes(t, tram, s)) return true;
  return false;
}

int znTramJunctionBusy(const PlanTables& t, bool tram, int n, int seg) {
  // Other families are not limited at junctions, so they report free.
  if (!tram || !routeSegValid(t, seg)) return 0;
  // The base is written out here and not taken from routeBase, so a change there does not reach
  // this line. Route 5 is searched as 2005.
  const auto code = static_cast<std::int16_t>(2000 + n);
  // Positive end references are node numbers. Two segments with the code already take the route
  // through the node, and another would make it branch.
  if (t.c1st[seg] > 0 && routeNodeBusy(t, t.c1st[seg], code)) return 1;
  if (t.c2st[seg] > 0 && routeNodeBusy(t, t.c2st[seg], code)) return 1;
  return 0;
}

// Lists the side from the first end, then the side from the second, each going outward from r. r
// itself is left out, so callers handle it separately.
std::vector<int> znRouteChain(const PlanTables& t, int r) {
  std::vector<int> out;
  if (!routeSegValid(t, r)) return out;
  routeWalkSide(t, r, t.c1st[r], out);
  routeWalkSide(t, r, t.c2st[r], out);
  return out;
}

void ZN_highlight_st(const PlanTables& t, osg::Group* modelsChild, int seg, int kind) {
  // Missing groups and bad numbers draw nothing, so callers need not check them first.
  if (!modelsChild || !routeSegValid(t, seg)) return;
  modelsChild->addChild(znMakeLineGeode(kind, 6.0, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]).get());
}

// Previews the chain in kind 7. Both junction checks come before any drawing, so a blocked route
// leaves no lines behind.
void ZN_prep_route_segment(const PlanTables& t, RouteState& rs, osg::Group* modelsChild, int r) {
  rs.blocked = znTramJunctionBusy(t, rs.tram, rs.current, r) != 0;
  if (rs.blocked) return;
  const std::vector<int> chain = znRouteChain(t, r);
  const int last = chain.empty() ? r : chain.back();
  rs.blocked = znTramJunctionBusy(t, rs.tram, rs.current, last) != 0;
  if (rs.blocked) return;
  ZN_highlight_st(t, modelsChild, r, 7);
  for (int s : chain) ZN_highlight_st(t, modelsChild, s, 7);
}

bool ZN_add_route_segment(PlanTables& t, const RouteState& rs, osg::Group* modelsChild, int r) {
  if (!routeSegValid(t, r) || rs.current < 1 || rs.current > kRouteMax) return false;
  const auto code = static_cast<std::int16_t>(routeBase(rs.tram) + rs.current);
  bool all = v_fill_qw5s(t, r, code);
  ZN_highlight_st(t, modelsChild, r, 8);
  for (int s : znRouteChain(t, r)) {
    // The fill stands before the && so that it still runs after an earlier failure; the other way
    // round, one failure would skip the rest of the chain.
    all = v_fill_qw5s(t, s, code) && all;
    ZN_highlight_st(t, modelsChild, s, 8);
  }
  return all;
}

void ZN_show_one_route(const PlanTables& t, bool tram, osg::Group* modelsChild, int n, int c) {
  // A negative c forces a kind, so -7 gives 7. Otherwise the number decides: route 3 gives 3,
  // route 12 gives 9.
  const int kind = c < 0 ? -c : n < 7 ? n : 9;
  for (int s = 1; s <= t.l_st && s <= planedit::kMaxSegments; ++s)
    if (znSegmentHasRoute(t, tram, s, n)) ZN_highlight_st(t, modelsChild, s, kind);
}

void znRemoveRouteLines(osg::Group* modelsChild) {
  if (!modelsChild) return;
  // One traversal, and each parent's children rebuilt once: a large scene
  // draws a line per segment, and removing them one by one from a group
  // costs a search of its children each.
  struct Collect : osg::NodeVisitor {
    // Visiting all children also reaches nodes that are currently switched off.
    Collect() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    std::vector<osg::Node*> found;
    void apply(osg::Node& n) override {
      const std::string& name = n.getName();
      // Line nodes are recognised by name alone, a digit and a caret such as "8^". Another node
      // named that way would be removed too.
      if (name.size() == 2 && name[1] == '^' && name[0] >= '0' && name[0] <= '9') {
        found.push_back(&n);
        return;
      }
      traverse(n);
    }
  } collect;
  for (unsigned i = 0; i < modelsChild->getNumChildren(); ++i) modelsChild->getChild(i)->accept(collect);
  // A node with several parents is met more than once; the sets absorb the repeats.
  std::unordered_map<osg::Group*, std::unordered_set<osg::Node*>> byParent;
  for (osg::Node* n : collect.found)
    for (osg::Group* parent : n->getParents()) byParent[parent].insert(n);
  for (auto& [parent, gone] : byParent) {
    // The references keep the remaining children alive while the parent is emptied; their order is
    // preserved.
    std::vector<osg::ref_ptr<osg::Node>> kept;
    kept.reserve(parent->getNumChildren());
    for (unsigned i = 0; i < parent->getNumChildren(); ++i)
      if (!gone.count(parent->getChild(i))) kept.emplace_back(parent->getChild(i));
    parent->removeChildren(0, parent->getNumChildren());
    for (const auto& n : kept) parent->addChild(n.get());
  }
}

void ZN_show_all_routes(const PlanTables& t, bool tram, osg::Group* modelsChild) {
  znRemoveRouteLines(modelsChild);
  if (!modelsChild) return;
  const int base = routeBase(tram);
  // Segment by segment rather than entry by entry: each chain is walked
  // once instead of once per route entry to find its owner.
  for (int s = 1; s <= t.l_st && s <= planedit::kMaxSegments; ++s) {
    // Segments with a negative t4st are left out of the display.
    if (t.t4st[s] < 0) continue;
    int second = 0;
    if (routeNumbersOn(t, tram, s, &second) == 0) continue;
    planedit::chain::walk(t, s, [&](int k) {
      const int n = t.stip[k] - base;
      // Kind 0 marks a segment shared by different routes.
      if (n >= 1 && n <= kRouteMax) ZN_highlight_st(t, modelsChild, s, second != 0 ? 0 : n < 7 ? n : 9);
      return true;
    });
  }
}

bool znStartNewRoute(const PlanTables& t, RouteState& rs) {
  const int n = znFirstFreeRouteNumber(t, rs.tram) + 1;
  // When no number is left, rs keeps its earlier number and message.
  if (n > kNewRouteMax) {
    TukSysClass::tukBox(140, 0, 2, "");
    return false;
  }
  rs.current = n;
  // The text is kept because znFinishRoute shows it again with a closing bracket added.
  rs.message = std::string(TukSysClass::prompt(128)) + std::to_string(n);
  return true;
}

// Keeps the route only if it has a segment of its own; otherwise its code is removed everywhere.
// The "8^" nodes go in both cases, and a kept route is redrawn in the kind its number gives.
bool znFinishRoute(PlanTables& t, RouteState& rs, osg::Group* modelsChild) {
  const bool own = znCheckRouteSegments(t, rs.tram, rs.current);
  if (!own) TukSysClass::tukBox(141, 0, 1, (rs.message + ")").c_str());
  if (modelsChild) ZNdelAllNodesByName(modelsChild, "8^");
  if (own)
    ZN_show_one_route(t, rs.tram, modelsChild, rs.current, rs.current);
  else
    znClearRoute(t, rs.tram, rs.current);
  return own;
}

bool znWriteRouteShow(int route) {
  char line[24];
  std::snprintf(line, sizeof line, "%d\n", route);
  if (kvo::writeFileAtomic(kvo::nativePath(kRouteShowFile), line)) return true;
  TukSysClass::tukBox(3, 0, 1, kRouteShowFile);
  return false;
}

// The result is ignored, so a file that is already gone is no error.
void znRemoveRouteShow() { std::remove(kvo::nativePath(kRouteShowFile).c_str()); }

}  // namespace signedit
