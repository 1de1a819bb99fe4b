#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>

#include <algorithm>
#include <cfloat>

#include <kvo/world.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include "trafficmanager/AheadIndex.h"
#include "trafficmanager/IntersectionControllers.h"

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {

osg::ref_ptr<TrafficManager>& managerSlot() {
  return kvo::World::current().slot<osg::ref_ptr<TrafficManager>>();
}

// How far ahead the drivers look, in units along the lanes.
const double kAheadRange = 200.0;

// A position changing lanes counts on its old element only in the first
// half of its track.
// A car changing lanes counts on the lane it leaves until its rear is half
// a lane over: the track runs beside that lane for its first half, and a
// car that halts while moving over still blocks the cars behind it there.
bool countsOnOwnElement(const RoadElementPosition* p) {
  if (!p->isLaneChanging() || p->isLessThanHalfTrack()) return true;
  const RoadElement* e = p->getRoadElement();
  if (!e || !e->segment()) return false;
  const osg::Vec3f rear = p->getPosition(0);
  const osg::Vec3f on = e->getXYPosition(e->getT(rear), 0);
  const osg::Vec2f off(rear.x() - on.x(), rear.y() - on.y());
  return off.length() < 0.5 * e->segment()->getLaneWidth();
}

// Without a segment there is no sign that could make the road a minor one.
bool isMainRoad(const RoadElement* e) { return !e->segment() || e->segment()->isMainSegment(e->order()); }

void removeFrom(TrafficManager::PositionList& list, RoadElementPosition* p) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == p) {
      list.erase(it);
      return;
    }
}

}  // namespace

TrafficManager* TrafficManager::instance() {
  // Asked for several times per car and frame: the slot is looked up once.
  osg::ref_ptr<TrafficManager>& slot = managerSlot();
  if (!slot.valid()) slot = new TrafficManager();
  return slot.get();
}

void TrafficManager::setInstanceForTest(TrafficManager* manager) { managerSlot() = manager; }

TrafficManager::TrafficManager() = default;

TrafficManager::~TrafficManager() = default;

void TrafficManager::createIntersectionControllers() {
  if (controllersCreated) return;
  for (VornStreetCorner* corner : zelvutils::VornStreetManager::instance()->getCorners()) {
    if (!corner || !corner->isCross()) continue;
    osg::ref_ptr<BaseIntersectionController> controller =
        controllerMaker ? controllerMaker(corner) : makeIntersectionController(corner);
    if (!controller.valid()) continue;
    setIntersectionController(corner, controller.get());
    controller->createChannels();
  }
  controllersCreated = true;
}

void TrafficManager::updateIntersections() {
  const StreetPosition& user = GlobalCarSimState::instance()->getUserCarStreetPosition();
  for (const osg::ref_ptr<BaseIntersectionController>& c : controllers)
    if (c.valid()) c->updateUserCarPosition(user);
}

BaseIntersectionController* TrafficManager::getIntersectionController(const VornStreetCorner* corner) const {
  auto it = controllerIndex.find(corner);
  return it == controllerIndex.end() ? nullptr : controllers[it->second].get();
}

void TrafficManager::setIntersectionController(VornStreetCorner* corner, BaseIntersectionController* controller) {
  auto it = controllerIndex.find(corner);
  if (it != controllerIndex.end()) {
    controllers[it->second] = controller;
    return;
  }
  controllerIndex[corner] = controllers.size();
  controllers.push_back(controller);
}

void TrafficManager::refile(RoadElementPosition* p, RoadElement* e, std::map<RoadElement*, PositionList>& lists,
                            std::map<RoadElementPosition*, RoadElement*>& filed) {
  auto known = filed.find(p);
  RoadElement* old = known == filed.end() ? nullptr : known->second;
  if (known == filed.end() || old != e) {
    if (old) {
      auto list = lists.find(old);
      if (list != lists.end()) {
        removeFrom(list->second, p);
        if (list->second.empty()) lists.erase(list);
      }
    }
    if (e) lists[e].push_back(p);
  }
  filed[p] = e;
}

namespace {
// The position goes to the end of e's list: it is new there.
bool appendedTo(const std::map<RoadElementPosition*, RoadElement*>& filed, RoadElementPosition* p, RoadElement* e) {
  if (!e) return false;
  auto it = filed.find(p);
  return it == filed.end() || it->second != e;
}
}  // namespace

void TrafficManager::updatePosition(RoadElementPosition* position) {
  if (!position) return;
  // Keeps the position alive while it is taken out and put back.
  osg::ref_ptr<RoadElementPosition> hold = position;
  RoadElement* e = position->getRoadElement();
  RoadElement* parallel = position->getParallelElement();
  // Numbered as the process's lane graph, which the cars move on.
  if (!aheadIndex) aheadIndex.reset(new AheadIndex(zelvutils::RoadElementManager::instance()->getChains()));
  const bool newMain = appendedTo(positionElements, position, e);
  const bool newParallel = appendedTo(positionParallels, position, parallel);
  aheadIndex->file(position, e, position->getT(), countsOnOwnElement(position), newMain, parallel, newParallel);
  // A car that stays filed where it was (most moves) leaves the lists as
  // they are.
  if (newMain || !e) refile(position, e, elementPositions, positionElements);
  if (newParallel || !parallel) refile(position, parallel, parallelPositions, positionParallels);
}

void TrafficManager::unregisterPosition(RoadElementPosition* position) {
  if (!position) return;
  osg::ref_ptr<RoadElementPosition> hold = position;
  if (aheadIndex) aheadIndex->file(position, nullptr, 0.0, false, false, nullptr, false);
  refile(position, nullptr, elementPositions, positionElements);
  refile(position, nullptr, parallelPositions, positionParallels);
}

bool TrafficManager::getFiledElements(RoadElementPosition* position, RoadElement*& element,
                                      RoadElement*& parallel) const {
  auto e = positionElements.find(position);
  auto p = positionParallels.find(position);
  element = e == positionElements.end() ? nullptr : e->second;
  parallel = p == positionParallels.end() ? nullptr : p->second;
  return e != positionElements.end() || p != positionParallels.end();
}

int TrafficManager::getCarCountOnElement(RoadElement* element) const {
  int n = 0;
  auto a = elementPositions.find(element);
  if (a != elementPositions.end()) n += static_cast<int>(a->second.size());
  auto b = parallelPositions.find(element);
  if (b != parallelPositions.end()) n += static_cast<int>(b->second.size());
  return n;
}

const TrafficManager::PositionList* TrafficManager::positionsOn(RoadElement* element) const {
  auto it = elementPositions.find(element);
  return it == elementPositions.end() || it->second.empty() ? nullptr : &it->second;
}

void TrafficManager::getElementPositions(RoadElement* element,
                                         std::vector<osg::ref_ptr<RoadElementPosition>>& out) const {
  auto it = elementPositions.find(element);
  if (it == elementPositions.end()) return;
  out.insert(out.end(), it->second.begin(), it->second.end());
}

// ---- The car ahead, searched element by element -------------------------

TrafficManager::Hit TrafficManager::aheadLinear(RoadElement* x, double t, double range, bool fromStart,
                                                std::vector<RoadElement*>& path) const {
  Hit hit;
  if (range < 0 || !x) return hit;
  // No element is entered at its beginning twice on one way, so rings and
  // zero-length elements end; the way round again could only find what the
  // first pass found nearer. The start element, entered at t, may be
  // entered once more at its beginning.
  if (fromStart && std::find(path.begin(), path.end(), x) != path.end()) return hit;
  double limit = t + range;
  auto own = elementPositions.find(x);
  if (own != elementPositions.end())
    for (const auto& p : own->second) {
      const double pt = p->getT();
      if (pt > t && pt < limit && countsOnOwnElement(p.get()) && (!hit.position || pt < hit.gap)) {
        hit.position = p.get();
        hit.gap = pt;
      }
    }
  if (hit.position) limit = hit.gap;
  auto par = parallelPositions.find(x);
  if (par != parallelPositions.end()) {
    RoadElementPosition* best = nullptr;
    double bestT = 0;
    for (const auto& p : par->second) {
      const double pt = p->getT();
      if (pt > t && pt < limit && (!best || pt < bestT)) {
        best = p.get();
        bestT = pt;
      }
    }
    if (best) {
      hit.position = best;
      hit.gap = bestT;
    }
  }
  if (hit.position) {
    hit.gap -= t;
    return hit;
  }
  const double rest = x->getLength() - t;
  if (fromStart) path.push_back(x);
  for (unsigned i = 0; i < x->nextSize(); ++i) {
    Hit next = aheadLinear(x->next(i), 0.0, range - rest, true, path);
    if (next.position && (!hit.position || next.gap < hit.gap)) hit = next;
  }
  if (fromStart) path.pop_back();
  if (hit.position) hit.gap = rest + hit.gap;
  return hit;
}

TrafficManager::Hit TrafficManager::backLinear(RoadElement* x, double d, std::vector<RoadElement*>& path) const {
  Hit hit;
  if (!x || std::find(path.begin(), path.end(), x) != path.end()) return hit;
  const double length = x->getLength();
  const double from = length - d;
  auto own = elementPositions.find(x);
  double bestT = 0;
  if (own != elementPositions.end())
    for (const auto& p : own->second) {
      const double pt = p->getT();
      if (pt > from && (!hit.position || pt < bestT)) {
        hit.position = p.get();
        bestT = pt;
      }
    }
  if (hit.position) hit.gap = length - bestT;
  RoadElement* before = x->prevSize() > 0 ? x->prev(0) : nullptr;
  if (from < 0 && before && before->isIntersection()) {
    path.push_back(x);
    Hit earlier = backLinear(before, d - length, path);
    path.pop_back();
    if (earlier.position && (!hit.position || earlier.gap + length > hit.gap)) {
      hit.position = earlier.position;
      hit.gap = earlier.gap + length;
    }
  }
  return hit;
}

// The two ways of searching, as findCarAheadWith asks them.
struct TrafficManager::Linear {
  const TrafficManager& m;
  Hit ahead(RoadElement* x, double t, double range) const {
    std::vector<RoadElement*> path;
    return m.aheadLinear(x, t, range, false, path);
  }
  Hit back(RoadElement* x, double d) const {
    std::vector<RoadElement*> path;
    return m.backLinear(x, d, path);
  }
};

struct TrafficManager::Indexed {
  const AheadIndex& index;
  Hit ahead(RoadElement* x, double t, double range) const {
    const AheadIndex::Hit h = index.ahead(x, t, range);
    return Hit{h.position, h.gap};
  }
  Hit back(RoadElement* x, double d) const {
    const AheadIndex::Hit h = index.back(x, d);
    return Hit{h.position, h.gap};
  }
};

int TrafficManager::findCarAheadLinear(RoadElementPosition* position, double& distance, double& speed) const {
  return findCarAheadWith(Linear{*this}, position, distance, speed);
}

int TrafficManager::findCarAhead(RoadElementPosition* position, double& distance, double& speed) const {
  if (!aheadIndex) {
    // Nothing was ever filed.
    distance = FLT_MAX;
    return -1;
  }
  return findCarAheadWith(Indexed{*aheadIndex}, position, distance, speed);
}

template <class Searches>
int TrafficManager::findCarAheadWith(const Searches& s, RoadElementPosition* position, double& distance,
                                     double& speed) const {
  distance = FLT_MAX;
  if (!position) return -1;
  RoadElement* e = position->getRoadElement();
  if (!e) return -1;
  const double t = position->getT();
  RoadElementPosition* found = nullptr;
  auto take = [&](const Hit& h, double gap) {
    found = h.position;
    distance = gap;
    speed = h.position->getSpeed();
  };

  if (e->isIntersection()) {
    Hit h = s.ahead(e, t, kAheadRange);
    if (h.position) take(h, h.gap);
    // On the first element of the crossing the sibling turns share the
    // entry: a car on one of them is as good as ahead.
    RoadElement* entry = e->prevSize() > 0 ? e->prev(0) : nullptr;
    if (entry && !entry->isIntersection())
      for (unsigned i = 0; i < entry->nextSize(); ++i) {
        RoadElement* sibling = entry->next(i);
        if (!sibling || sibling == e) continue;
        Hit g = s.ahead(sibling, t, sibling->getLength() - t);
        if (g.position && g.gap < distance) take(g, g.gap);
      }
    // Merging traffic: the car of another approach nearer to the common exit
    // lane leads, unless this car is on the main road and that one is not.
    double c = e->getLength() - t;
    RoadElement* last = e;
    std::vector<RoadElement*> walked{e};
    RoadElement* exit = nullptr;
    for (;;) {
      RoadElement* n = last->nextSize() > 0 ? last->next(0) : nullptr;
      if (!n || std::find(walked.begin(), walked.end(), n) != walked.end()) break;
      if (!n->isIntersection()) {
        exit = n;
        break;
      }
      c += n->getLength();
      walked.push_back(n);
      last = n;
    }
    if (exit) {
      const bool ownMain = isMainRoad(last);
      Hit best;
      best.gap = FLT_MIN;
      for (unsigned i = 0; i < exit->prevSize(); ++i) {
        RoadElement* p = exit->prev(i);
        if (!p || p == last) continue;
        if (ownMain && !isMainRoad(p)) continue;
        Hit b = s.back(p, c);
        if (b.position && b.gap > best.gap) best = b;
      }
      if (best.position && c - best.gap < distance) take(best, c - best.gap);
    }
  } else if (position->isLaneChanging()) {
    // While it still stands in the old lane, so does the car ahead there.
    const bool firstHalf = countsOnOwnElement(position);
    if (firstHalf) {
      Hit h = s.ahead(e, t, kAheadRange);
      if (h.position) take(h, h.gap);
    }
    Hit g;
    double gap = 0;
    if (RoadElement* parallel = position->getParallelElement()) {
      g = s.ahead(parallel, t, kAheadRange);
      gap = g.gap;
    } else {
      g = s.ahead(position->getNextParallelElement(), 0.0, kAheadRange);
      gap = g.gap + (e->getLength() - t);
    }
    if (g.position && (!found || gap < distance)) take(g, gap);
  } else {
    Hit h = s.ahead(e, t, kAheadRange);
    if (h.position) take(h, h.gap);
  }
  return found ? found->getID() : -1;
}

// ---- Stops ---------------------------------------------------------------

void TrafficManager::addSegmentPosition(RoadElementPosition* position) {
  if (!position || !position->getRoadElement()) return;
  segmentStopPositions[position->getRoadElement()->segment()].insert(position);
}

void TrafficManager::removeSegmentPosition(RoadElementPosition* position) {
  if (!position || !position->getRoadElement()) return;
  auto it = segmentStopPositions.find(position->getRoadElement()->segment());
  if (it == segmentStopPositions.end()) return;
  it->second.erase(osg::ref_ptr<RoadElementPosition>(position));
}

bool TrafficManager::findCarOnElement(RoadElement* element, double& speed) const {
  if (!element) return false;
  auto it = segmentStopPositions.find(element->segment());
  if (it == segmentStopPositions.end()) return false;
  for (const auto& p : it->second) {
    const RoadElement* e = p->getRoadElement();
    if (e && e->segment() == element->segment() && e->order() == element->order()) {
      speed = p->getSpeed();
      return true;
    }
  }
  return false;
}
