/*
 * Finds the nearest position ahead of a point on the road graph, or the rearmost one in a stretch
 * behind, without walking the roads for each question. file keeps positions in ordered sets per
 * element. ahead looks on its own element, then asks resolve about the successors, which uses a
 * remembered frontier of the first occupied elements or falls back to direct. When a move changes
 * whether an element is occupied or has positions past its end, reshaped mends or drops the
 * frontiers affected. Even const queries write shared marks and scratch lists, so one index must
 * not be used from two threads at once.
 */
#include "trafficmanager/AheadIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// The drivers look this far ahead.
const double kReach = 200.0;
}  // namespace

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

// Ids below baseCount are the chain elements in the chains' own order; elements met later are
// numbered after them. nodes, cold and cares are indexed by that id and must grow together.
AheadIndex::AheadIndex(std::shared_ptr<const zelvutils::LaneChains> c) : chains(std::move(c)) {
  baseCount = chains ? chains->size() : 0;
  nodes.resize(baseCount);
  cold.resize(baseCount);
  cares.resize(baseCount);
  for (std::uint32_t i = 0; i < baseCount; ++i) {
    cold[i].road = chains->element(i);
    nodes[i].length = chains->length(i);
  }
}

// Marks made under an older number count as unset, so a search can start without clearing them.
// After a wrap they are wiped and numbering restarts at 1, leaving 0 to mean unmarked.
std::uint32_t AheadIndex::newSearch() const {
  if (++searches == 0) {
    for (Node& n : nodes) n.mark = 0;
    searches = 1;
  }
  return searches;
}

void AheadIndex::newEra() const {
  if (++era == 0) {
    for (Node& n : nodes) n.knownIn = 0;
    for (Care& c : cares) c.in = 0;
    era = 1;
  }
}

// Looks up elements outside the chains in a hash table with linear probing, whose size is a power
// of two so that mask can wrap the index. It grows before it is more than half full: with 1024
// places, the 513th element gives 2 * 513 = 1026 and doubles it. So there are empty places, marked
// by a null key, to end each search, and e must not be null.
std::uint32_t AheadIndex::foreignId(RoadElement* e, bool make) const {
  auto home = [](RoadElement* key, std::size_t mask) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
  };
  if (make && 2 * (nodes.size() - baseCount + 1) > ids.size()) {
    std::vector<std::pair<RoadElement*, std::uint32_t>> grown(std::max<std::size_t>(1024, 2 * ids.size()),
                                                              std::make_pair(nullptr, 0u));
    const std::size_t mask = grown.size() - 1;
    for (const auto& entry : ids)
      if (entry.first) {
        std::size_t i = home(entry.first, mask);
        while (grown[i].first) i = (i + 1) & mask;
        grown[i] = entry;
      }
    ids.swap(grown);
  }
  if (ids.empty()) return kNoEdge;
  const std::size_t mask = ids.size() - 1;
  std::size_t i = home(e, mask);
  while (ids[i].first) {
    if (ids[i].first == e) return ids[i].second;
    i = (i + 1) & mask;
  }
  if (!make) return kNoEdge;
  const std::uint32_t id = static_cast<std::uint32_t>(nodes.size());
  ids[i] = std::make_pair(e, id);
  nodes.emplace_back();
  cold.emplace_back();
  cares.emplace_back();
  cold.back().road = e;
  return id;
}

std::uint32_t AheadIndex::nodeId(RoadElement* e) const {
  if (chains) {
    const std::uint32_t i = chains->find(e);
    if (i != zelvutils::LaneChains::kNone) return i;
  }
  return foreignId(e, true);
}

std::uint32_t AheadIndex::findId(RoadElement* e) const {
  if (chains) {
    const std::uint32_t i = chains->find(e);
    if (i != zelvutils::LaneChains::kNone) return i;
  }
  return foreignId(e, false);
}

AheadIndex::Element& AheadIndex::slot(RoadElement* e) const {
  const std::uint32_t id = nodeId(e);
  if (Element* s = cold[id].element) return *s;
  elements.emplace_back();
  Element& s = elements.back();
  s.element = e;
  s.id = id;
  cold[id].element = &s;
  return s;
}

AheadIndex::Element* AheadIndex::existing(RoadElement* e) const {
  const std::uint32_t id = findId(e);
  return id == kNoEdge ? nullptr : cold[id].element;
}

// Chain elements have their links in chains and need only the flag. For others the successors are
// copied as one run in nextIds, and each gets a back edge, chained through prevHead, for reshaped
// to follow. nodeId numbers a successor without linking it, so the run stays unbroken; it can also
// grow nodes and cold, so both are indexed afresh after the loop.
void AheadIndex::linkFirst(std::uint32_t id) const {
  if (id < baseCount) {
    nodes[id].linked = true;
    return;
  }
  RoadElement* e = cold[id].road;
  const std::uint32_t begin = static_cast<std::uint32_t>(nextIds.size());
  for (unsigned i = 0; i < e->nextSize(); ++i)
    if (RoadElement* next = e->next(i)) {
      const std::uint32_t n = nodeId(next);
      nextIds.push_back(n);
      prevEdges.push_back(PrevEdge{id, cold[n].prevHead});
      cold[n].prevHead = static_cast<std::uint32_t>(prevEdges.size() - 1);
    }
  nodes[id].linked = true;
  nodes[id].length = e->getLength();
  cold[id].nextBegin = begin;
  cold[id].nextCount = static_cast<std::uint32_t>(nextIds.size()) - begin;
}

const AheadIndex::Entry* AheadIndex::firstAfter(const std::set<Entry>& set, double t) {
  // Looks strictly beyond t: the probe has the largest kind and sequence, so entries at t itself
  // are passed over.
  auto it = set.upper_bound(Entry{t, INT_MAX, std::numeric_limits<std::uint64_t>::max(), nullptr});
  return it == set.end() ? nullptr : &*it;
}

bool AheadIndex::occupied(const Element& e) { return !e.ahead.empty() && e.ahead.rbegin()->t > 0.0; }

// The 1 stands for an occupied element and the 2 for one with a position past its end, so 3 means
// both. reshaped tells its cases apart by these values.
int AheadIndex::shape(const Element& e) { return (occupied(e) ? 1 : 0) | (e.beyondEnd > 0 ? 2 : 0); }

// Notes that x's frontier holds at, with x's gen so that the note dies once x is computed again. A
// sweep waits until the list reaches twice what the last one kept plus 8, for example 28 notes
// after 10 were kept, which spreads its cost over the notes added.
void AheadIndex::hold(std::uint32_t at, std::uint32_t x) const {
  Cold& c = cold[at];
  // Dead notes are swept out as they pile up.
  if (c.holders.size() >= 2 * static_cast<std::size_t>(c.holdersKept) + 8) {
    const auto dead = [this](const Holder& h) { return !known(nodes[h.owner]) || cold[h.owner].gen != h.gen; };
    c.holders.erase(std::remove_if(c.holders.begin(), c.holders.end(), dead), c.holders.end());
    c.holdersKept = static_cast<std::uint32_t>(c.holders.size());
  }
  c.holders.push_back(Holder{x, cold[x].gen});
}

void AheadIndex::reshaped(Element& changed, int before, int after) const {
  nodes[changed.id].knownIn = 0;
  if (before == 1 && after == 0) {
    // Freed: the frontiers holding it are dropped, whichever way they
    // reach it; none holds it any more.
    Cold& c = cold[changed.id];
    for (const Holder& h : c.holders) {
      Node& n = nodes[h.owner];
      if (!known(n) || cold[h.owner].gen != h.gen) continue;
      const Frontier& front = cold[h.owner].element->front;
      if (std::any_of(front.begin(), front.end(), [&changed](const Front& x) { return x.element == &changed; }))
        n.knownIn = 0;
    }
    c.holders.clear();
    c.holdersKept = 0;
    return;
  }
  if (!nodes[changed.id].linked) return;  // no search has reached it
  // Once walking back costs too much against the searching done, all frontiers are dropped
  // instead. With 10000 steps searched the limit is 50960, which is passed at 5097 steps walked.
  if (10 * walkedInEra > searchedInEra + 40960) {
    newEra();
    walkedInEra = searchedInEra = 0;
    return;
  }
  // A newly occupied element joins the frontiers that reach it nearer than
  // their bound; a position past the end drops every frontier within
  // reach.
  enum { kJoin, kDrop } mode = kDrop;
  if (before == 0 && after == 1) mode = kJoin;
  const double length = nodes[changed.id].length;
  // Shortest ways back, through free elements only: a way through an
  // occupied element ends beyond that element's bound.
  const std::uint32_t search = newSearch();
  open.clear();
  nodes[changed.id].mark = search;
  nodes[changed.id].markDistance = 0.0;
  open.push_back(Open{0.0, changed.id});
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end());
    const Open o = open.back();
    open.pop_back();
    Node& u = nodes[o.id];
    if (o.distance > u.markDistance) continue;
    // reach is the largest budget a frontier was computed for, so no frontier farther back can be
    // affected.
    if (o.distance > reach) break;
    if (o.id != changed.id) {
      if (known(u)) {
        Element& f = *cold[o.id].element;
        switch (mode) {
          case kJoin:
            if (o.distance < f.budget && o.distance < f.bound) {
              f.front.push_back(Front{&changed, o.distance});
              hold(changed.id, o.id);
              // With budget 200 and no bound yet, a changed element of length 30 at distance 50
              // sets the bound to 80, and entries at 80 or more go. A bound within the budget
              // makes the frontier good for every range, hence the infinite budget.
              f.bound = std::min(f.bound, o.distance + length);
              const double bound = f.bound;
              f.front.erase(std::remove_if(f.front.begin(), f.front.end(),
                                           [bound](const Front& x) { return x.distance >= bound; }),
                            f.front.end());
              if (f.bound <= f.budget) f.budget = std::numeric_limits<double>::infinity();
            }
            break;
          case kDrop:
            if (o.distance <= f.budget && o.distance <= f.bound) u.knownIn = 0;
            break;
        }
      }
      if (u.occupied) continue;
    }
    ++walkedInEra;
    // No search of this era that passed this element looked further beyond it than its care, so
    // elements behind it cannot be affected by way of it.
    if (o.distance > careOf(o.id)) continue;
    // Only elements some search has passed can lead a frontier here.
    auto walk = [&](std::uint32_t pid) {
      Node& p = nodes[pid];
      if (!p.linked) return;
      const double d = o.distance + p.length;
      if (p.mark == search && p.markDistance <= d) return;
      p.mark = search;
      p.markDistance = d;
      open.push_back(Open{d, pid});
      std::push_heap(open.begin(), open.end());
    };
    if (o.id < baseCount)
      for (const std::uint32_t* k = chains->prevBegin(o.id), *end = chains->prevEnd(o.id); k != end; ++k) walk(*k);
    if (!prevEdges.empty())
      for (std::uint32_t k = cold[o.id].prevHead; k != kNoEdge; k = prevEdges[k].next) walk(prevEdges[k].from);
  }
}

void AheadIndex::insert(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  s.ahead.insert(entry);
  if (entry.t > e->getLength()) ++s.beyondEnd;
  nodes[s.id].occupied = occupied(s);
}

void AheadIndex::erase(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  if (s.ahead.erase(entry) && entry.t > e->getLength()) --s.beyondEnd;
  nodes[s.id].occupied = occupied(s);
}

// Changes t in place when the entry still fits strictly between its neighbours, which leaves the
// set's order intact. Otherwise the node is taken out and put back under the new key; hint stays
// valid because it points at another entry.
void AheadIndex::retime(std::set<Entry>& set, const Entry& old, double t) {
  auto it = set.find(old);
  if (it == set.end()) return;
  auto hint = std::next(it);
  const Entry now{t, old.kind, old.seq, old.position};
  if ((it == set.begin() || *std::prev(it) < now) && (hint == set.end() || now < *hint)) {
    it->t = t;
    return;
  }
  auto node = set.extract(it);
  node.value().t = t;
  set.insert(hint, std::move(node));
}

void AheadIndex::retimeCounting(Element& e, const Entry& old, double t) {
  const double length = e.element->getLength();
  retime(e.ahead, old, t);
  // On an element of length 50, a move from 48 to 51 adds 1 - 0 and one from 51 to 52 adds 1 - 1.
  e.beyondEnd += (t > length ? 1 : 0) - (old.t > length ? 1 : 0);
  nodes[e.id].occupied = occupied(e);
}

// Puts p in filed on its main element, in ahead there too if counts is set, and in ahead on
// parallel if one is given, all at the same t. Null for both elements takes p out. An appended
// flag gives the entry a new, higher seq.
void AheadIndex::file(RoadElementPosition* p, RoadElement* element, double t, bool counts, bool appendedMain,
                      RoadElement* parallel, bool appendedParallel) {
  Record& r = records[p];
  // The common move: along the same element, with the same lane change.
  if (element && r.element == element && r.counts == counts && !appendedMain && r.parallel == parallel &&
      !appendedParallel && r.elementSlot && (!parallel || r.parallelSlot)) {
    Element& e = *r.elementSlot;
    const int before = shape(e);
    const int parallelBefore = parallel ? shape(*r.parallelSlot) : 0;
    if (r.t != t) {
      const Entry old{r.t, 0, r.seq, p};
      retime(e.filed, old, t);
      if (counts) retimeCounting(e, old, t);
      r.t = t;
    }
    if (parallel && r.parallelT != t) {
      retimeCounting(*r.parallelSlot, Entry{r.parallelT, 1, r.parallelSeq, p}, t);
      r.parallelT = t;
    }
    const int after = shape(e);
    if (after != before) reshaped(e, before, after);
    if (parallel && parallel != element) {
      const int parallelAfter = shape(*r.parallelSlot);
      if (parallelAfter != parallelBefore) reshaped(*r.parallelSlot, parallelBefore, parallelAfter);
    }
    return;
  }
  // The frontiers through an element change only when it becomes occupied
  // or free, or gains or loses a position past its end, by the whole move.
  RoadElement* touched[4] = {r.element, element, r.parallel, parallel};
  int before[4];
  for (int i = 0; i < 4; ++i) before[i] = touched[i] ? shape(slot(touched[i])) : 0;

  if (r.element != element || r.t != t || r.counts != counts || appendedMain) {
    if (r.element) {
      const Entry old{r.t, 0, r.seq, p};
      slot(r.element).filed.erase(old);
      if (r.counts) erase(r.element, old);
    }
    if (appendedMain) r.seq = nextSeq++;
    r.element = element;
    r.t = t;
    r.counts = counts;
    if (element) {
      const Entry now{t, 0, r.seq, p};
      slot(element).filed.insert(now);
      if (counts) insert(element, now);
    }
  }
  if (r.parallel != parallel || r.parallelT != t || appendedParallel) {
    if (r.parallel) erase(r.parallel, Entry{r.parallelT, 1, r.parallelSeq, p});
    if (appendedParallel) r.parallelSeq = nextSeq++;
    r.parallel = parallel;
    r.parallelT = t;
    if (parallel) insert(parallel, Entry{t, 1, r.parallelSeq, p});
  }
  r.elementSlot = r.element ? &slot(r.element) : nullptr;
  r.parallelSlot = r.parallel ? &slot(r.parallel) : nullptr;
  // r is gone after this erase, so the steps below work from touched alone.
  if (!r.element && !r.parallel) records.erase(p);

  for (int i = 0; i < 4; ++i) {
    if (!touched[i]) continue;
    bool seen = false;
    // One element can be in touched several times; it is reported once, and only after the whole
    // move, so leaving and entering the same element does not look like being freed.
    for (int j = 0; j < i; ++j) seen = seen || touched[j] == touched[i];
    if (seen) continue;
    Element& e = slot(touched[i]);
    const int after = shape(e);
    if (after != before[i]) reshaped(e, before[i], after);
  }
}

// Entries on x win over those on the successors. Otherwise the range left goes to each successor:
// at t0 = 80 on a length of 100 with range 200, 180 is left, and a gap of 30 found there is
// returned as 20 + 30 = 50.
AheadIndex::Hit AheadIndex::ahead(RoadElement* x, double t0, double range) const {
  Hit hit;
  if (range < 0 || !x) return hit;
  if (const Element* own = existing(x)) {
    const Entry* first = firstAfter(own->ahead, t0);
    if (first && first->t < t0 + range) {
      hit.position = first->position;
      hit.gap = first->t - t0;
      return hit;
    }
  }
  const double rest = x->getLength() - t0;
  for (unsigned i = 0; i < x->nextSize(); ++i) {
    Hit next = resolve(x->next(i), range - rest);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

AheadIndex::Hit AheadIndex::nearest(const Frontier& f, double range) {
  Hit hit;
  for (const Front& front : f) {
    // The frontier stores elements and not positions, so the first entry is read now; that is why
    // moves within an element need not touch the frontier.
    const Entry* first = firstAfter(front.element->ahead, 0.0);
    if (!first) continue;
    const double gap = front.distance + first->t;
    if (gap < range && (!hit.position || gap < hit.gap)) {
      hit.position = first->position;
      hit.gap = gap;
    }
  }
  return hit;
}

AheadIndex::Hit AheadIndex::resolve(RoadElement* s, double range) const {
  if (range < 0 || !s) return Hit();
  if (const Frontier* f = frontier(s, range)) return nearest(*f, range);
  return direct(s, range);
}

// Remembers the occupied elements first met on the ways from s, with the distances to their
// starts, and reuses them while range is within the budget. Null tells resolve to search directly.
// The returned list is good only until the next change or recomputation.
const AheadIndex::Frontier* AheadIndex::frontier(RoadElement* s, double range) const {
  static const Frontier kNone;
  if (range < 0 || !s) return &kNone;
  Element& e = slot(s);
  if (known(nodes[e.id]) && range <= e.budget) return &e.front;
  // Computed for the drivers' whole look-ahead at least, so that the same
  // frontier serves as the car moves on.
  const double budget = std::max(range, kReach);
  // The early return below must not leave the old frontier in use.
  nodes[e.id].knownIn = 0;
  // Shortest ways from s's start, nearest first, ending at occupied
  // elements and at elements with a remembered frontier; a ring back
  // onto the way is never shorter, so it cannot change the answer.
  const std::uint32_t search = newSearch();
  found.clear();
  open.clear();
  popped.clear();
  double bound = std::numeric_limits<double>::infinity();
  nodes[e.id].mark = search;
  nodes[e.id].markDistance = 0.0;
  open.push_back(Open{0.0, e.id});
  auto add = [this](Element* x, double distance) {
    for (Front& f : found)
      if (f.element == x) {
        f.distance = std::min(f.distance, distance);
        return;
      }
    found.push_back(Front{x, distance});
  };
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end());
    const Open o = open.back();
    open.pop_back();
    if (o.distance > nodes[o.id].markDistance) continue;
    // A car on a frontier element lies at most its length beyond the
    // element's start; elements starting beyond that bound cannot win.
    if (o.distance >= budget || o.distance >= bound) break;
    popped.push_back(o);
    // A remembered frontier stands in for the ways beyond this element if its budget covers what
    // is left: with budget 200 at distance 60 it must cover 140.
    if (o.id != e.id && known(nodes[o.id]) && budget - o.distance <= cold[o.id].element->budget) {
      for (const Front& f : cold[o.id].element->front) {
        const double d = o.distance + f.distance;
        if (d >= budget) continue;
        add(f.element, d);
        bound = std::min(bound, d + nodes[f.element->id].length);
      }
      continue;
    }
    link(o.id);
    const Node& n = nodes[o.id];
    if (n.occupied) {
      // A position past the end stops the search there only while it is
      // in range: no frontier stands for every range.
      Element* here = cold[o.id].element;
      // An occupied element has an entry beyond 0, so firstAfter does not give null here.
      if (firstAfter(here->ahead, 0.0)->t > n.length) return nullptr;
      add(here, o.distance);
      bound = std::min(bound, o.distance + n.length);
      continue;
    }
    const double d = o.distance + n.length;
    for (const std::uint32_t *k = nextBegin(o.id), *end = nextEnd(o.id); k != end; ++k) {
      const std::uint32_t mid = *k;
      Node& m = nodes[mid];
      if (m.mark == search && m.markDistance <= d) continue;
      m.mark = search;
      m.markDistance = d;
      open.push_back(Open{d, mid});
      std::push_heap(open.begin(), open.end());
    }
  }
  found.erase(std::remove_if(found.begin(), found.end(), [bound](const Front& x) { return x.distance >= bound; }),
              found.end());
  e.front.swap(found);
  e.bound = bound;
  const double limit = std::min(budget, bound);
  for (const Open& o : popped) {
    Care& n = cares[o.id];
    const double care = limit - o.distance;
    // Rounding up keeps the care from falling below its true value, which would make reshaped pass
    // over frontiers that matter. With limit 200, an element at 60 gets 140.
    float up = static_cast<float>(care);
    if (up < care) up = std::nextafter(up, std::numeric_limits<float>::infinity());
    n.care = n.in == era ? std::max(n.care, up) : up;
    n.in = era;
  }
  searchedInEra += popped.size();
  // Nothing beyond the bound matters, whatever the range.
  e.budget = bound <= budget ? std::numeric_limits<double>::infinity() : budget;
  reach = std::max(reach, budget);
  nodes[e.id].knownIn = era;
  // The gen is raised before hold, so that the new notes carry it and those for the old frontier
  // count as dead.
  ++cold[e.id].gen;
  for (const Front& f : e.front) hold(f.element->id, e.id);
  return &e.front;
}

AheadIndex::Hit AheadIndex::direct(RoadElement* s, double range) const {
  Hit hit;
  if (range < 0 || !s) return hit;
  Element& e = slot(s);
  // Back on an element this search is still inside: the way round again
  // can only find what the first pass finds nearer.
  if (e.onStack) return hit;
  const Entry* first = firstAfter(e.ahead, 0.0);
  if (first && first->t < 0.0 + range) {
    hit.position = first->position;
    hit.gap = first->t - 0.0;
    return hit;
  }
  const double rest = s->getLength() - 0.0;
  // Set while the successors are searched, so a ring that leads back to s finds nothing and the
  // recursion ends.
  e.onStack = true;
  for (unsigned i = 0; i < s->nextSize(); ++i) {
    Hit next = resolve(s->next(i), range - rest);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  e.onStack = false;
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

// Finds the rearmost position in the last d before x's end, with the gap measured back from that
// end. It reads filed, so positions left out of ahead are found as well. With x 30 long, d = 50
// and a junction element of 25 before it, 20 is left for the junction, where entries after 5
// qualify; one at 10 is 15 from its end and gives 45.
AheadIndex::Hit AheadIndex::back(RoadElement* x, double d) const {
  Hit result;
  // Walks first predecessors through the junction; each element once.
  chain.clear();
  for (RoadElement* e = x; e;) {
    if (std::any_of(chain.begin(), chain.end(), [e](const Step& s) { return s.x == e; })) break;
    chain.push_back(Step{e, d});
    const double from = e->getLength() - d;
    RoadElement* before = e->prevSize() > 0 ? e->prev(0) : nullptr;
    // Goes back only while d passes the element's start and the element before is an intersection,
    // so the road leading into the junction is not searched.
    if (!(from < 0 && before && before->isIntersection())) break;
    d -= e->getLength();
    e = before;
  }
  // Resolved from the farthest element back to x, as the nested search.
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    const double length = step->x->getLength();
    Hit here;
    if (const Element* own = existing(step->x)) {
      const Entry* first = firstAfter(own->filed, length - step->d);
      if (first) {
        here.position = first->position;
        here.gap = length - first->t;
      }
    }
    // The larger gap wins, as that position is farther back.
    if (step != chain.rbegin() && result.position && (!here.position || result.gap + length > here.gap)) {
      here.position = result.position;
      here.gap = result.gap + length;
    }
    result = here;
  }
  return result;
}
