#include "trafficmanager/AheadIndex.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

AheadIndex::Element& AheadIndex::slot(RoadElement* e) const { return elements[e]; }

const AheadIndex::Entry* AheadIndex::firstAfter(const std::set<Entry>& set, double t) {
  auto it = set.upper_bound(Entry{t, INT_MAX, std::numeric_limits<std::uint64_t>::max(), nullptr});
  return it == set.end() ? nullptr : &*it;
}

void AheadIndex::forget(Element& start) const {
  std::vector<Element*> stack{&start};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    e->known = false;
    // Whoever used this answer re-registers when it asks again.
    stack.insert(stack.end(), e->dependents.begin(), e->dependents.end());
    e->dependents.clear();
  }
}

void AheadIndex::insert(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  s.ahead.insert(entry);
  if (entry.t > e->getLength()) ++s.beyondEnd;
  forget(s);
}

void AheadIndex::erase(RoadElement* e, const Entry& entry) {
  Element& s = slot(e);
  if (s.ahead.erase(entry) && entry.t > e->getLength()) --s.beyondEnd;
  forget(s);
}

void AheadIndex::file(RoadElementPosition* p, RoadElement* element, double t, bool counts, bool appendedMain,
                      RoadElement* parallel, bool appendedParallel) {
  Record& r = records[p];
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
    Hit next = fromStart(x->next(i), range - rest, 0, taint);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

AheadIndex::Hit AheadIndex::fromStart(RoadElement* s, double range, int depth, int& taint) const {
  Hit hit;
  if (range < 0 || !s) return hit;
  Element& e = slot(s);
  // Back on an element this search is still inside: the way round again
  // can only find what the first pass finds nearer.
  if (e.onStack) {
    taint = std::min(taint, e.depth);
    return hit;
  }
  if (e.known && range <= e.budget) return e.answer.position && e.answer.gap < range ? e.answer : hit;

  int own = e.beyondEnd > 0 ? kOneRangeOnly : kClean;
  const Entry* first = firstAfter(e.ahead, 0.0);
  if (first && first->t < 0.0 + range) {
    hit.position = first->position;
    hit.gap = first->t - 0.0;
  } else {
    const double rest = s->getLength() - 0.0;
    e.onStack = true;
    e.depth = depth;
    for (unsigned i = 0; i < s->nextSize(); ++i) {
      RoadElement* n = s->next(i);
      if (!n || range - rest < 0) continue;
      Hit next = fromStart(n, range - rest, depth + 1, own);
      Element& after = slot(n);
      if (std::find(after.dependents.begin(), after.dependents.end(), &e) == after.dependents.end())
        after.dependents.push_back(&e);
      if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
    }
    e.onStack = false;
    if (hit.position) hit.gap = rest + hit.gap;
  }
  // Remembered only when it holds for every smaller range and for any way
  // in: no cut above this element and no position past an element's end.
  if (own >= depth) {
    e.known = true;
    e.budget = range;
    e.answer = hit;
  } else {
    e.known = false;
  }
  taint = std::min(taint, own);
  return hit;
}

AheadIndex::Hit AheadIndex::back(RoadElement* x, double d) const {
  std::vector<RoadElement*> seen;
  Hit result;
  // Walks first predecessors through the junction; each element once.
  struct Step {
    RoadElement* x;
    double d;
  };
  std::vector<Step> chain;
  for (RoadElement* e = x; e; ) {
    if (std::find(seen.begin(), seen.end(), e) != seen.end()) break;
    seen.push_back(e);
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
