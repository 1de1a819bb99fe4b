#pragma once
// Bus and tram routes on the street network. A route has no table of its
// own: route n of a family is the attribute code base + n (base 1000 for
// buses, 2000 for trams, n 1..99) in the chain of every segment it uses.
// Clearing all its codes removes the route; cleared entries stay in the
// pool as 0 and are filled again before the pool grows.
//
// A street chain is the run of segments joined end to end through direct
// continuations (negative end references). A walk along a chain takes at
// most as many steps as the network has segments, so a chain of any length
// is walked whole and references that do not agree cannot loop: a walk
// stopped there shows message 142 with the segment it stopped on.
//
// The drawing functions put line geodes "0^".."9^" under modelsChild (null:
// nothing is drawn, the tables still change): 7 the chain being chosen, 8
// segments just added, 0 segments shared by two routes, 1..6 routes 1..6,
// 9 the higher routes.
#include <cstdint>
#include <string>
#include <vector>

#include <osg/Group>

#include <manipulators/PlanTables.h>

namespace signedit {

using planedit::PlanTables;

constexpr int kNewRouteMax = 95;  // new routes get numbers up to this
constexpr int kRouteMax = 99;

// What the route steps keep between calls. tram mirrors the editor's
// family flag (clear: bus routes 1001..1099, set: tram routes 2001..2099).
struct RouteState {
  bool tram = false;
  int current = 0;   // the route being made or edited
  int selected = 0;  // the segment the last route click found
  bool blocked = false;
  std::string message;  // the prompt's route text
};

inline int routeBase(bool tram) { return tram ? 2000 : 1000; }

// The segment 1..l_st nearest to (x, y) among those whose extent along
// their main axis holds the point; 0 when it lies farther than 300, -1
// when no segment qualifies.
int znFindNearestSegment(const PlanTables& t, double x, double y);

// One less than the smallest route number of the family no code uses; 0
// for an empty pool. With every number 1..99 in use the answer is 99, so
// a new route (answer + 1) is refused rather than joining route 1.
int znFirstFreeRouteNumber(const PlanTables& t, bool tram);

// Puts code on seg unless its chain holds it: into the chain's first 0
// entry, else appended to the pool. A chain whose last entry does not end
// on -seg, or a full pool, is refused with a message; false then, nothing
// changes.
bool v_fill_qw5s(PlanTables& t, int seg, std::int16_t code);

// The family's route on seg; 0 none; -1 with message 133 when it carries
// two different ones.
int znGetSegmentRoutes(const PlanTables& t, bool tram, int seg);
// Clears the first code of route n on seg; message 138 and false when absent.
bool znRemoveSegmentRoute(PlanTables& t, bool tram, int seg, int n);
bool znSegmentHasRoute(const PlanTables& t, bool tram, int seg, int n);
// Clears every code of route n in the pool.
void znClearRoute(PlanTables& t, bool tram, int n);
bool znSegmentHasTwoRoutes(const PlanTables& t, bool tram, int seg);
// Whether some segment of route n carries no second route of the family.
bool znCheckRouteSegments(const PlanTables& t, bool tram, int n);
// Trams only (buses: 0): 1 when at the node of either end of seg more than
// one segment already carries tram route n.
int znTramJunctionBusy(const PlanTables& t, bool tram, int n, int seg);

// The segments of r's chain other than r: first along its end-1 side, then
// along its end-2 side, each side at most as many segments as the network
// has (message 142 when a side is stopped there).
std::vector<int> znRouteChain(const PlanTables& t, int r);

// One line geode of kind, width 6, along seg under modelsChild.
void ZN_highlight_st(const PlanTables& t, osg::Group* modelsChild, int seg, int kind);

// Sets rs.blocked (a tram route would branch at a node of r's chain);
// otherwise draws the chain in kind 7.
void ZN_prep_route_segment(const PlanTables& t, RouteState& rs, osg::Group* modelsChild, int r);
// Puts the current route on r and its whole chain, drawn in kind 8. False
// when a code could not be put (its message was shown).
bool ZN_add_route_segment(PlanTables& t, const RouteState& rs, osg::Group* modelsChild, int r);
// Draws every segment of route n: in kind -c for a negative c, else n
// below 7, else 9.
void ZN_show_one_route(const PlanTables& t, bool tram, osg::Group* modelsChild, int n, int c);
// Removes the route lines and draws every route of the family; a segment
// of two routes in kind 0.
void ZN_show_all_routes(const PlanTables& t, bool tram, osg::Group* modelsChild);
// Removes the route lines "0^".."9^".
void znRemoveRouteLines(osg::Group* modelsChild);

// A new route: the first free number when it is up to 95 becomes current
// (message text 128 and the number); otherwise message 140 and false.
bool znStartNewRoute(const PlanTables& t, RouteState& rs);
// Ends making the current route: kept and drawn when some segment of it is
// its own; else message 141 and the route is cleared (false).
bool znFinishRoute(PlanTables& t, RouteState& rs, osg::Group* modelsChild);

// The route display file "routshow.txt" in the working folder, one line
// "%d\n", written whole; false (message 3) when it cannot be.
bool znWriteRouteShow(int route);
void znRemoveRouteShow();

}  // namespace signedit
