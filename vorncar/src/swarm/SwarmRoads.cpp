// The swarm's road walks around the user car and its overlap test, which
// asks only the cars filed on the lane in question.
#include <vorncar/Swarm.h>

#include <algorithm>
#include <functional>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornDriver.h>
#include <vorncar/VornTrafficBaseCompDriver.h>

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

// ---- slots and walks --------------------------------------------------------

void Swarm::SlotList::clear() {
  slots.clear();
  walked.clear();
  if (++epoch == 0) {
    std::fill(marks.begin(), marks.end(), 0u);
    epoch = 1;
  }
}

bool Swarm::SlotList::hasWalked(const VornStreetSegment* s) const {
  const int id = s->getId();
  if (id < 0) return std::find(walked.begin(), walked.end(), s) != walked.end();
  return static_cast<std::size_t>(id) < marks.size() && marks[static_cast<std::size_t>(id)] == epoch;
}

bool Swarm::SlotList::markWalked(const VornStreetSegment* s) {
  if (hasWalked(s)) return false;
  const int id = s->getId();
  if (id >= 0) {
    if (static_cast<std::size_t>(id) >= marks.size()) marks.resize(static_cast<std::size_t>(id) + 1, 0u);
    marks[static_cast<std::size_t>(id)] = epoch;
  }
  walked.push_back(s);
  return true;
}

Swarm::Slot Swarm::Slots::operator[](std::size_t k) const {
  const auto run = std::upper_bound(runs.begin(), runs.end(), k, [](std::size_t at, const Run& r) { return at < r.end; });
  return Slot(run->order, run->segment);
}

void Swarm::Slots::clear() {
  runs.clear();
  total = 0;
}

void Swarm::Slots::add(bool order, VornStreetSegment* s, int count) {
  if (count <= 0) return;
  total += static_cast<std::size_t>(count);
  if (!runs.empty() && runs.back().segment == s && runs.back().order == order)
    runs.back().end = total;
  else
    runs.push_back(Run{s, total, order});
}

void Swarm::addSlots(VornStreetSegment* s, SlotList& list) {
  for (bool o : {true, false}) list.slots.add(s->isOneWay() ? s->getOneWayOrder() : o, s, s->getTotalLanes(o));
}

void Swarm::getPossibleAndStartSegments(VornStreetSegment* s, bool o, const Radii& radii) {
  // The network does not change during a run: the slots change only with
  // the user's segment and direction.
  if (slotsValid && s == slotsSegment && o == slotsOrder) return;
  possible.clear();
  start.clear();
  getAllStreetSegments(s, !o, possible, radii.behind);
  getAllStreetSegments(s, o, possible, radii.ahead);
  getEndingStreetSegments(s, o, start, radii.start);
  slotsSegment = s;
  slotsOrder = o;
  slotsValid = true;
}

double Swarm::getAllStreetSegments(VornStreetSegment* s, bool o, SlotList& list, double radius) {
  return walk(s, o, list, radius, false);
}

double Swarm::getEndingStreetSegments(VornStreetSegment* s, bool o, SlotList& list, double radius) {
  return walk(s, o, list, radius, true);
}

double Swarm::walk(VornStreetSegment* s, bool o, SlotList& list, double radius, bool ending) {
  const auto visit = [&list, ending](VornStreetSegment* x, bool first) {
    if (!list.markWalked(x)) return;
    if (ending && (x->doNotSpawnCompCarsHere() || (first && x->isDeadEnd()))) return;
    addSlots(x, list);
  };
  visit(s, true);
  double covered = s->getLength();
  const VornStreetCorner* corner = s->getEndCorner(o);
  while (corner && !corner->isCross() && radius > covered) {
    const std::vector<VornStreetSegment*>& at = corner->getSegments();
    if (at.size() < 2) break;
    VornStreetSegment* next = at[0] == s ? at[1] : at[0];
    // Back on a walked segment: a ring, or pieces of no length that would
    // never use up the radius.
    if (list.hasWalked(next)) break;
    o = corner->getOutOrder(next);
    corner = next->getEndCorner(o);
    visit(next, false);
    covered += next->getLength();
    s = next;
  }
  if (corner && corner->isCross() && radius > covered) {
    for (VornStreetSegment* x : corner->getSegments()) {
      if (x == s || list.hasWalked(x)) continue;
      walk(x, corner->getOutOrder(x), list, radius - covered, ending);
    }
  }
  return covered;
}

// ---- the lane index ---------------------------------------------------------

namespace swarm_roads_detail {
// A car this near a joint may reach over it with its body (the longest
// bodies and the margins included).
constexpr double kNearJoint = 40.0;
constexpr int kHops = 3;

// The first element along the links that is on another segment.
const zelvutils::RoadElement* across(const zelvutils::RoadElement* e, bool forward) {
  const zelvutils::RoadElement* x = e;
  for (int hop = 0; x && hop < kHops; ++hop) {
    if (forward ? x->nextSize() == 0 : x->prevSize() == 0) return nullptr;
    x = forward ? x->next(0) : x->prev(0);
    if (x && x->segment() != e->segment()) return x;
  }
  return nullptr;
}
}  // namespace swarm_roads_detail

int Swarm::lanesOf(const VornCarEntity* car, LaneKey keys[kMaxLanesPerCar]) {
  const VornDriver* any = car ? car->getDriver() : nullptr;
  const VornBaseCompDriver* driver = any ? any->asCompDriver() : nullptr;
  if (!driver || !driver->isInit() || !car->getPhysics() || !driver->getCurrentSegment()) return 0;
  int count = 0;
  keys[count++] = LaneKey{driver->getCurrentSegment(), driver->getCurrentOrder(), driver->getCurrentLane()};
  const VornTrafficBaseCompDriver* traffic = driver->asTrafficDriver();
  const zelvutils::RoadElementPosition* position = traffic ? traffic->getRoadPosition() : nullptr;
  const zelvutils::RoadElement* e = position ? position->getRoadElement() : nullptr;
  if (!e) return count;
  const auto add = [&](const zelvutils::RoadElement* x) {
    if (!x || x->isIntersection() || !x->segment() || count == kMaxLanesPerCar) return;
    const LaneKey key{x->segment(), x->order(), x->lane()};
    for (int k = 0; k < count; ++k)
      if (keys[k] == key) return;
    keys[count++] = key;
  };
  if (position->isLaneChanging()) {
    add(position->getParallelElement());
    add(position->getNextParallelElement());
  }
  if (e->isIntersection()) {
    const zelvutils::RoadElement* x = e;
    while (x && x->isIntersection()) x = x->nextSize() > 0 ? x->next(0) : nullptr;
    add(x);
    return count;
  }
  const double t = position->getT();
  if (e->getLength() - t < swarm_roads_detail::kNearJoint) add(swarm_roads_detail::across(e, true));
  if (t < swarm_roads_detail::kNearJoint) add(swarm_roads_detail::across(e, false));
  return count;
}

namespace swarm_roads_detail {
// The segment an initialised car stands on, as its lanes start from.
const VornStreetSegment* standing(const VornCarEntity* car) {
  const VornDriver* any = car ? car->getDriver() : nullptr;
  const VornBaseCompDriver* driver = any ? any->asCompDriver() : nullptr;
  if (!driver || !driver->isInit() || !car->getPhysics()) return nullptr;
  return driver->getCurrentSegment();
}
}  // namespace swarm_roads_detail

std::vector<std::size_t>& Swarm::bucketOf(const VornStreetSegment* s) {
  const int id = s->getId();
  if (id < 0) return unnumbered;
  if (static_cast<std::size_t>(id) >= bySegment.size()) bySegment.resize(static_cast<std::size_t>(id) + 1);
  return bySegment[static_cast<std::size_t>(id)];
}

const std::vector<std::size_t>* Swarm::filedOn(const VornStreetSegment* s) const {
  const int id = s->getId();
  if (id < 0) return &unnumbered;
  return static_cast<std::size_t>(id) < bySegment.size() ? &bySegment[static_cast<std::size_t>(id)] : nullptr;
}

void Swarm::rebuildIndex() {
  // Cars move between frames: each is filed again, and only a car that
  // changed segments touches a bucket.
  if (standsOn.size() != cars.size()) {
    for (std::vector<std::size_t>& bucket : bySegment) bucket.clear();
    unnumbered.clear();
    standsOn.assign(cars.size(), nullptr);
    carLanes.assign(cars.size(), Lanes());
  }
  // Every car's lanes may have changed since the last filing.
  heldOn = nullptr;
  if (++filings == 0) {
    for (Lanes& l : carLanes) l.filing = 0;
    filings = 1;
  }
  for (std::size_t i = 0; i < cars.size(); ++i) refile(i);
}

void Swarm::refile(std::size_t index) {
  if (index >= standsOn.size()) return;
  carLanes[index].filing = 0;
  heldOn = nullptr;
  const VornStreetSegment* now = swarm_roads_detail::standing(cars[index].get());
  const VornStreetSegment*& was = standsOn[index];
  if (now == was) return;
  if (was) {
    std::vector<std::size_t>& bucket = bucketOf(was);
    bucket.erase(std::find(bucket.begin(), bucket.end(), index));
  }
  if (now) bucketOf(now).push_back(index);
  was = now;
}

namespace swarm_roads_detail {
bool overlaps(const VornCarEntity* car, const VornStreetSegment* s, bool o, double distance, double length,
              double margin) {
  const VornCarModel* model = car->getPhysics();
  const osg::Vec3f p = model->getPosition();
  const double d = s->getDistance(osg::Vec2f(p.x(), p.y()), o);
  const double reach = model->getLength() / 2 + length / 2 + margin;
  return d - reach < distance && distance < d + reach;
}
}  // namespace swarm_roads_detail

bool Swarm::checkCarIntersection(const VornStreetSegment* s, bool o, int lane, double distance, double length,
                                 double margin) const {
  if (heldOn != s) {
    // The cars on s and on every segment at its two corners, each bucket
    // once.
    asked.clear();
    const auto ask = [this](const VornStreetSegment* x) {
      const std::vector<std::size_t>* bucket = filedOn(x);
      if (bucket && !bucket->empty() && std::find(asked.begin(), asked.end(), bucket) == asked.end())
        asked.push_back(bucket);
    };
    ask(s);
    for (const VornStreetCorner* corner : {s->getBeginCorner(true), s->getEndCorner(true)})
      if (corner)
        for (const VornStreetSegment* x : corner->getSegments()) ask(x);
    held.clear();
    for (const std::vector<std::size_t>* bucket : asked)
      for (std::size_t i : *bucket) {
        const Lanes& lanes = lanesFor(i);
        for (int k = 0; k < lanes.count; ++k)
          if (lanes.keys[k].segment == s) held.emplace_back(lanes.keys[k], i);
      }
    heldOn = s;
  }
  const LaneKey wanted{s, o, lane};
  for (const auto& h : held)
    if (h.first == wanted && swarm_roads_detail::overlaps(cars[h.second].get(), s, o, distance, length, margin))
      return false;
  return true;
}

const Swarm::Lanes& Swarm::lanesFor(std::size_t index) const {
  Lanes& lanes = carLanes[index];
  if (lanes.filing != filings) {
    lanes.count = lanesOf(cars[index].get(), lanes.keys);
    lanes.filing = filings;
  }
  return lanes;
}

bool Swarm::checkCarIntersectionScan(const VornStreetSegment* s, bool o, int lane, double distance, double length,
                                     double margin) const {
  const LaneKey wanted{s, o, lane};
  for (const osg::ref_ptr<VornCarEntity>& car : cars) {
    LaneKey keys[kMaxLanesPerCar];
    const int count = lanesOf(car.get(), keys);
    for (int k = 0; k < count; ++k)
      if (keys[k] == wanted && swarm_roads_detail::overlaps(car.get(), s, o, distance, length, margin)) return false;
  }
  return true;
}
