#include "trafficmanager/AheadIndex.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

namespace {
// The drivers look this far ahead.
const double kReach = 200.0;
}  // namespace

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

AheadIndex::Element& AheadIndex::slot(RoadElement* e) const {
  Element& s = elements[e];
  s.element = e;
  return s;
}

const AheadIndex::Entry* AheadIndex::firstAfter(const std::set<Entry>& set, double t) {
  auto it = set.upper_bound(Entry{t, INT_MAX, std::numeric_limits<std::uint64_t>::max(), nullptr});
  return it == set.end() ? nullptr : &*it;
}

namespace {
template <class T>
void addOnce(std::vector<T*>& list, T* e) {
  if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
}
}  // namespace

void AheadIndex::use(Element& used, Element& user) {
  if (used.known && !used.onStack) {
    addOnce(used.dependents, &user);
    used.fragile.erase(std::remove(used.fragile.begin(), used.fragile.end(), &user), used.fragile.end());
  } else {
    addOnce(used.fragile, &user);
  }
}

int AheadIndex::shape(const Element& e) { return (firstAfter(e.ahead, 0.0) ? 1 : 0) | (e.beyondEnd > 0 ? 2 : 0); }

void AheadIndex::forget(Element& start) const {
  start.known = false;
  const std::uint64_t walk = ++walks;
  struct Step {
    Element* e;
    double distance;  // from e's start to the changed element's start
  };
  std::vector<Step> stack;
  auto users = [&stack](const std::vector<Element*>& list, double distance) {
    for (Element* d : list) stack.push_back(Step{d, distance + d->element->getLength()});
  };
  users(start.dependents, 0.0);
  users(start.fragile, 0.0);
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    Element* e = step.e;
    if (e->walk == walk && e->walkDistance <= step.distance) continue;
    e->walk = walk;
    e->walkDistance = step.distance;
    // A remembered frontier that the change cannot reach stands, and so do
    // those behind it that see the change only through it.
    users(e->fragile, step.distance);
    if (e->known) {
      if (step.distance > e->budget || step.distance > e->bound) continue;
      e->known = false;
    }
    users(e->dependents, step.distance);
  }
}

void AheadIndex::insert(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  s.ahead.insert(entry);
  if (entry.t > e->getLength()) ++s.beyondEnd;
}

void AheadIndex::erase(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  if (s.ahead.erase(entry) && entry.t > e->getLength()) --s.beyondEnd;
}

void AheadIndex::file(RoadElementPosition* p, RoadElement* element, double t, bool counts, bool appendedMain,
                      RoadElement* parallel, bool appendedParallel) {
  Record& r = records[p];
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
  if (!r.element && !r.parallel) records.erase(p);

  for (int i = 0; i < 4; ++i) {
    if (!touched[i]) continue;
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || touched[j] == touched[i];
    if (seen) continue;
    Element& e = slot(touched[i]);
    if (shape(e) != before[i]) forget(e);
  }
}

AheadIndex::Hit AheadIndex::ahead(RoadElement* x, double t0, double range) const {
  Hit hit;
  if (range < 0 || !x) return hit;
  auto own = elements.find(x);
  if (own != elements.end()) {
    const Entry* first = firstAfter(own->second.ahead, t0);
    if (first && first->t < t0 + range) {
      hit.position = first->position;
      hit.gap = first->t - t0;
      return hit;
    }
  }
  const double rest = x->getLength() - t0;
  for (unsigned i = 0; i < x->nextSize(); ++i) {
    int taint = kClean;
    Hit next = resolve(x->next(i), range - rest, 0, taint);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

AheadIndex::Hit AheadIndex::nearest(const Frontier& f, double range) {
  Hit hit;
  for (const Front& front : f) {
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

AheadIndex::Hit AheadIndex::resolve(RoadElement* s, double range, int depth, int& taint) const {
  if (range < 0 || !s) return Hit();
  if (const Frontier* f = frontier(s, range, depth, taint)) return nearest(*f, range);
  return direct(s, range, depth, taint);
}

const AheadIndex::Frontier* AheadIndex::frontier(RoadElement* s, double range, int depth, int& taint) const {
  static const Frontier kNone;
  if (range < 0 || !s) return &kNone;
  Element& e = slot(s);
  // Back on an element this search is still inside: the way round again
  // can only find what the first pass finds nearer.
  if (e.onStack) {
    taint = std::min(taint, e.depth);
    return &kNone;
  }
  if (e.known && range <= e.budget) return &e.front;
  // A position past the end stops the search there only while it is in
  // range: no frontier stands for every range.
  if (e.beyondEnd > 0) {
    taint = kOneRangeOnly;
    return nullptr;
  }
  // Asked for by a car: computed for the drivers' whole look-ahead at
  // least, so that the same frontier serves as the car moves on.
  if (depth == 0) range = std::max(range, kReach);
  // Those that used the frontier this one replaces keep hearing of every
  // change beyond it.
  for (Element* d : e.dependents) addOnce(e.fragile, d);
  e.dependents.clear();
  Frontier found;
  double budget = range;
  double bound = std::numeric_limits<double>::infinity();
  int own = kClean;
  if (firstAfter(e.ahead, 0.0)) {
    found.push_back(Front{&e, 0.0});
    budget = std::numeric_limits<double>::infinity();
    bound = s->getLength();
  } else {
    const double rest = s->getLength();
    if (range - rest >= 0) {
      e.onStack = true;
      e.depth = depth;
      for (unsigned i = 0; i < s->nextSize(); ++i) {
        RoadElement* n = s->next(i);
        if (!n) continue;
        const Frontier* f = frontier(n, range - rest, depth + 1, own);
        if (!f) {
          e.onStack = false;
          taint = kOneRangeOnly;
          return nullptr;
        }
        for (const Front& x : *f)
          if (x.distance + rest < range) found.push_back(Front{x.element, x.distance + rest});
        use(slot(n), e);
      }
      e.onStack = false;
      // A car on a frontier element lies at most its length beyond the
      // element's start; elements starting beyond that bound cannot win.
      for (const Front& x : found) bound = std::min(bound, x.distance + x.element->element->getLength());
      found.erase(std::remove_if(found.begin(), found.end(), [bound](const Front& x) { return x.distance >= bound; }),
                  found.end());
    }
  }
  e.front.swap(found);
  e.bound = bound;
  // Remembered only when no cut above this element shaped it.
  e.known = own >= depth;
  e.budget = budget;
  taint = std::min(taint, own);
  return &e.front;
}

AheadIndex::Hit AheadIndex::direct(RoadElement* s, double range, int depth, int& taint) const {
  Hit hit;
  if (range < 0 || !s) return hit;
  Element& e = slot(s);
  if (e.onStack) {
    taint = std::min(taint, e.depth);
    return hit;
  }
  const Entry* first = firstAfter(e.ahead, 0.0);
  if (first && first->t < 0.0 + range) {
    hit.position = first->position;
    hit.gap = first->t - 0.0;
    return hit;
  }
  const double rest = s->getLength() - 0.0;
  e.onStack = true;
  e.depth = depth;
  for (unsigned i = 0; i < s->nextSize(); ++i) {
    Hit next = resolve(s->next(i), range - rest, depth + 1, taint);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  e.onStack = false;
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

AheadIndex::Hit AheadIndex::back(RoadElement* x, double d) const {
  Hit result;
  // Walks first predecessors through the junction; each element once.
  struct Step {
    RoadElement* x;
    double d;
  };
  std::vector<Step> chain;
  for (RoadElement* e = x; e;) {
    if (std::any_of(chain.begin(), chain.end(), [e](const Step& s) { return s.x == e; })) break;
    chain.push_back(Step{e, d});
    const double from = e->getLength() - d;
    RoadElement* before = e->prevSize() > 0 ? e->prev(0) : nullptr;
    if (!(from < 0 && before && before->isIntersection())) break;
    d -= e->getLength();
    e = before;
  }
  // Resolved from the farthest element back to x, as the nested search.
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    const double length = step->x->getLength();
    Hit here;
    auto own = elements.find(step->x);
    if (own != elements.end()) {
      const Entry* first = firstAfter(own->second.filed, length - step->d);
      if (first) {
        here.position = first->position;
        here.gap = length - first->t;
      }
    }
    if (step != chain.rbegin() && result.position && (!here.position || result.gap + length > here.gap)) {
      here.position = result.position;
      here.gap = result.gap + length;
    }
    result = here;
  }
  return result;
}
