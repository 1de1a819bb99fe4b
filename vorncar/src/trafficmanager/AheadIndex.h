#pragma once
// The traffic manager's index for the car-ahead searches: per lane element
// the filed positions ordered by t, and per element the remembered
// frontier of the search from its beginning: the first occupied elements
// ahead within the drivers' look-ahead, each at its shortest distance,
// less those certainly farther than another. Cars moving within their
// elements leave the frontiers standing. When an element becomes occupied
// it joins the frontiers that reach it, found by walking back from it as
// far as some frontier may care; when it becomes free the frontiers it was
// on, which it keeps a note of, are dropped and searched anew when next
// asked for. A query then costs a lookup on its own element and a short
// frontier per successor, however many cars are filed and however the
// lanes branch or ring ahead.
//
// The positions are taken as last filed: the drivers file after every
// move, before anyone asks.
//
// The search records of the lane graph's elements are made with the index,
// numbered as the graph's LaneChains, whose successor lists the searches
// walk. Elements outside that graph (made by hand) get records when first
// met, numbered after the graph's.
#include <vorncar/TrafficManager.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <roadnet/LaneChains.h>

class AheadIndex {
 public:
  // chains: the lane graph's links (may be null: every element is then
  // met as one outside it).
  explicit AheadIndex(std::shared_ptr<const zelvutils::LaneChains> chains);

  struct Hit {
    zelvutils::RoadElementPosition* position = nullptr;
    double gap = 0.0;
  };

  // Files the position on its element (counts: it is not in the second
  // half of a lane change) and on its parallel element; null elements
  // take it off. `appendedMain`/`appendedParallel`: the position was put at
  // the end of that element's list (its place among equal t values).
  void file(zelvutils::RoadElementPosition* p, zelvutils::RoadElement* element, double t, bool counts,
            bool appendedMain, zelvutils::RoadElement* parallel, bool appendedParallel);

  // The first car on x with t in (t0, t0 + range), else the nearest one
  // downstream within range.
  Hit ahead(zelvutils::RoadElement* x, double t0, double range) const;
  // Among the positions on x less than d before its end, the one farthest
  // from it, continuing backwards through junction elements.
  Hit back(zelvutils::RoadElement* x, double d) const;

 private:
  struct Entry {
    // Changed in place when the entry keeps its place among its neighbours.
    mutable double t;
    int kind;  // 0 on the element, 1 changing lanes into it
    std::uint64_t seq;
    zelvutils::RoadElementPosition* position;
    bool operator<(const Entry& o) const {
      if (t != o.t) return t < o.t;
      if (kind != o.kind) return kind < o.kind;
      return seq < o.seq;
    }
  };
  struct Element;
  // An occupied element first on some way from an element's start, and
  // the shortest distance to it.
  struct Front {
    Element* element;
    double distance;
  };
  typedef std::vector<Front> Frontier;
  struct Element {
    zelvutils::RoadElement* element = nullptr;
    std::uint32_t id = 0;  // its search record in `nodes`
    // The remembered frontier from t = 0 for every range up to `budget`
    // (while its record says known).
    double budget = 0.0;
    double bound = 0.0;  // no car beyond this distance can beat the frontier
    Frontier front;
    bool onStack = false;  // on the way of the element-by-element search
    std::set<Entry> ahead;  // counting positions on it and those changing into it
    std::set<Entry> filed;  // every position on it (kind 0)
    int beyondEnd = 0;      // entries of `ahead` with t past the element's end
  };
  static const std::uint32_t kNoEdge = 0xffffffffu;
  // An element a search passed to reach another, listed per element.
  struct PrevEdge {
    std::uint32_t from;
    std::uint32_t next;
  };
  // What every step of a search touches of an element, in 32 bytes: its
  // length, the marks of the last search that reached it and its state.
  struct Node {
    double length = 0.0;
    double markDistance = 0.0;
    std::uint32_t mark = 0;
    std::uint32_t knownIn = 0;  // the era in which its frontier was found; 0 when void
    bool linked = false;        // some search has passed it
    bool occupied = false;      // a counting position with t > 0
  };
  struct Holder {
    std::uint32_t owner;
    std::uint32_t gen;
  };
  // The rest of it, touched less often.
  struct Cold {
    std::uint32_t prevHead = kNoEdge;  // the first of its links from outside the graph in `prevEdges`
    std::uint32_t nextBegin = 0;       // outside the graph: its successors in `nextIds`
    std::uint32_t nextCount = 0;
    zelvutils::RoadElement* road = nullptr;
    Element* element = nullptr;  // null while no position or frontier needs one
    std::uint32_t gen = 0;       // raised whenever its frontier is searched
    // The frontiers that took it in (while known in the generation noted).
    std::vector<Holder> holders;
    std::uint32_t holdersKept = 0;  // how many were left after the last sweep of dead ones
  };
  struct Record {
    zelvutils::RoadElement* element = nullptr;
    double t = 0.0;
    bool counts = false;
    std::uint64_t seq = 0;
    zelvutils::RoadElement* parallel = nullptr;
    double parallelT = 0.0;
    std::uint64_t parallelSeq = 0;
    Element* elementSlot = nullptr;  // the index's records of the two elements
    Element* parallelSlot = nullptr;
  };
  // Moves a filed entry to a new t in place: a car mostly keeps its place
  // among those on its element.
  static void retime(std::set<Entry>& set, const Entry& old, double t);
  // The entry moved to t within its element's counting list.
  void retimeCounting(Element& e, const Entry& old, double t);

  Element& slot(zelvutils::RoadElement* e) const;
  // The element's positions, or null when none was ever filed or searched.
  Element* existing(zelvutils::RoadElement* e) const;
  // The element's search record (one outside the graph's made when first
  // asked for).
  std::uint32_t nodeId(zelvutils::RoadElement* e) const;
  // The same, without making one: kNoEdge when there is none.
  std::uint32_t findId(zelvutils::RoadElement* e) const;
  std::uint32_t foreignId(zelvutils::RoadElement* e, bool make) const;
  // Marks the record passed by a search; one outside the graph takes its
  // length and successors then.
  void link(std::uint32_t id) const {
    if (!nodes[id].linked) linkFirst(id);
  }
  void linkFirst(std::uint32_t id) const;
  const std::uint32_t* nextBegin(std::uint32_t id) const {
    return id < baseCount ? chains->nextBegin(id) : nextIds.data() + cold[id].nextBegin;
  }
  const std::uint32_t* nextEnd(std::uint32_t id) const {
    return id < baseCount ? chains->nextEnd(id) : nextIds.data() + cold[id].nextBegin + cold[id].nextCount;
  }
  void insert(zelvutils::RoadElement* e, const Entry& entry);
  void erase(zelvutils::RoadElement* e, const Entry& entry);
  // Whether the frontiers through e would change: occupied from its start,
  // or holding a position past its end.
  static int shape(const Element& e);
  static bool occupied(const Element& e);
  // Brings the frontiers that reach e up to its new shape: walks back from
  // e to every element within the longest look-ahead.
  void reshaped(Element& e, int before, int after) const;
  // The search from s's start: through the remembered frontier where there
  // is one, else element by element.
  Hit resolve(zelvutils::RoadElement* s, double range) const;
  // Null when no frontier can stand for the search (a position past an
  // element's end decides by range).
  const Frontier* frontier(zelvutils::RoadElement* s, double range) const;
  Hit direct(zelvutils::RoadElement* s, double range) const;
  static Hit nearest(const Frontier& f, double range);
  static const Entry* firstAfter(const std::set<Entry>& set, double t);

  std::shared_ptr<const zelvutils::LaneChains> chains;
  std::uint32_t baseCount = 0;  // records of the graph's elements, first in `nodes`
  // The elements' positions and frontiers, made when first needed; their
  // records point at them.
  mutable std::deque<Element> elements;
  mutable std::vector<Node> nodes;
  mutable std::vector<Cold> cold;  // by the same number
  // How far beyond an element's start some remembered frontier that passed
  // it may still care about a change (rounded up): the walk back from a
  // change goes no farther than that. Only ever raised within an era. By
  // the same number, apart from the rest for the walk's sake.
  struct Care {
    float care = -1.f;
    std::uint32_t in = 0;
  };
  mutable std::vector<Care> cares;
  // Of the elements outside the graph: their successors, and the links
  // from them into any element.
  mutable std::vector<std::uint32_t> nextIds;
  mutable std::vector<PrevEdge> prevEdges;
  // Element outside the graph -> record, open addressing.
  mutable std::vector<std::pair<zelvutils::RoadElement*, std::uint32_t>> ids;
  std::unordered_map<zelvutils::RoadElementPosition*, Record> records;
  std::uint64_t nextSeq = 1;
  mutable std::uint32_t searches = 0;
  // The next search's mark (every mark cleared when the count runs over).
  std::uint32_t newSearch() const;
  mutable double reach = 0.0;  // the largest budget of any frontier
  // The care of an element outlives the frontiers that raised it, so the
  // walks back grow: a car put down where many searches once passed walks
  // back through all of them. Once the walks have cost a tenth of the
  // searches, a new era voids every frontier and care together; the
  // frontiers asked for again cost less than the stale walks.
  mutable std::uint32_t era = 1;
  void newEra() const;
  mutable std::uint64_t walkedInEra = 0;
  mutable std::uint64_t searchedInEra = 0;
  bool known(const Node& n) const { return n.knownIn == era; }
  // Notes that x's frontier holds element `at`.
  void hold(std::uint32_t at, std::uint32_t x) const;
  double careOf(std::uint32_t id) const { return cares[id].in == era ? cares[id].care : -1.0; }
  // Scratch of the frontier search, kept to spare allocations.
  struct Open {
    double distance;
    std::uint32_t id;
    bool operator<(const Open& o) const { return distance > o.distance; }
  };
  mutable std::vector<Open> open;
  mutable Frontier found;
  mutable std::vector<Open> popped;
  // Scratch of back().
  struct Step {
    zelvutils::RoadElement* x;
    double d;
  };
  mutable std::vector<Step> chain;
};
