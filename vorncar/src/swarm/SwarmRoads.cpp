// The swarm's road walks around the user car and its overlap test, which
// asks only the cars filed on the lane in question.
#include <vorncar/Swarm.h>

#include <algorithm>
#include <functional>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornDriver.h>
#include <vorncar/VornTrafficBaseCompDriver.h>

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

// ---- slots and walks --------------------------------------------------------

void Swarm::SlotList::clear() {
  slots.clear();
  walked.clear();
  // Raising the epoch makes the marks of earlier walks stale without touching them. When the
  // counter wraps to 0 the marks are wiped and counting restarts at 1, because 0 is what new marks
  // are filled with and it would read as walked.
  if (++epoch == 0) {
    std::fill(marks.begin(), marks.end(), 0u);
    epoch = 1;
  }
}

bool Swarm::SlotList::hasWalked(const VornStreetSegment* s) const { return hasWalked(s, s->getId()); }

bool Swarm::SlotList::markWalked(const VornStreetSegment* s) { return markWalked(s, s->getId()); }

bool Swarm::SlotList::hasWalked(const VornStreetSegment* s, int id) const {
  if (id < 0) return std::find(walked.begin(), walked.end(), s) != walked.end();
  return static_cast<std::size_t>(id) < marks.size() && marks[static_cast<std::size_t>(id)] == epoch;
}

// Returns true only on the first visit since clear, which keeps a segment from giving its slots
// twice. Negative ids cannot index the marks, so those segments are found by pointer in walked.
bool Swarm::SlotList::markWalked(const VornStreetSegment* s, int id) {
  if (hasWalked(s, id)) return false;
  if (id >= 0) {
    if (static_cast<std::size_t>(id) >= marks.size()) marks.resize(static_cast<std::size_t>(id) + 1, 0u);
    marks[static_cast<std::size_t>(id)] = epoch;
  }
  walked.push_back(s);
  return true;
}

// Slots are stored as runs, each with the running total at its end, and the binary search takes
// the first run whose end lies above k. With runs ending at 2 and 5, k = 1 is in the first and k =
// 2 in the second. k must be below total, or there is no run to read.
Swarm::Slot Swarm::Slots::operator[](std::size_t k) const {
  const auto run = std::upper_bound(runs.begin(), runs.end(), k, [](std::size_t at, const Run& r) { return at < r.end; });
  return Slot(run->order, run->segment);
}

void Swarm::Slots::clear() {
  runs.clear();
  total = 0;
}

// Counts of zero or less add nothing, so the run ends rise strictly, as the binary search needs. A
// call that repeats the last segment and order lengthens that run: 2 slots and then 1 more give
// one run ending at 3.
void Swarm::Slots::add(bool order, VornStreetSegment* s, int count) {
  if (count <= 0) return;
  total += static_cast<std::size_t>(count);
  if (!runs.empty() && runs.back().segment == s && runs.back().order == order)
    runs.back().end = total;
  else
    runs.push_back(Run{s, total, order});
}

namespace swarm_roads_detail {
// The walk below reads the network through one of two views: the segment
// and corner objects, or the swarm's flat table of them.
struct ObjectRoads {
  typedef VornStreetSegment* Seg;
  typedef const VornStreetCorner* Corner;
  static bool exists(Corner c) { return c != nullptr; }
  static double length(Seg s) { return s->getLength(); }
  static Corner endCorner(Seg s, bool o) { return s->getEndCorner(o); }
  static std::size_t count(Corner c) { return c->getSegments().size(); }
  static Seg at(Corner c, std::size_t i) { return c->getSegments()[i]; }
  static bool outOrder(Corner c, std::size_t i) { return c->getOutOrder(c->getSegments()[i]); }
  static bool closed(Seg s) { return s->doNotSpawnCompCarsHere(); }
  static bool deadEnd(Seg s) { return s->isDeadEnd(); }
  static bool hasWalked(const Swarm::SlotList& list, Seg s) { return list.hasWalked(s); }
  static bool markWalked(Swarm::SlotList& list, Seg s) { return list.markWalked(s); }
  static void addSlots(Swarm::SlotList& list, Seg s) {
    for (bool o : {true, false}) list.slots.add(s->isOneWay() ? s->getOneWayOrder() : o, s, s->getTotalLanes(o));
  }
};

template <class Table>
struct TableRoads {
  typedef std::uint32_t Seg;
  typedef std::uint32_t Corner;
  const Table& t;
  bool exists(Corner c) const { return c != Table::kNone; }
  double length(Seg s) const { return t.segs[s].length; }
  Corner endCorner(Seg s, bool o) const { return t.segs[s].endCorner[o ? 0 : 1]; }
  std::size_t count(Corner c) const { return t.cornerBegin[c + 1] - t.cornerBegin[c]; }
  Seg at(Corner c, std::size_t i) const { return t.ends[t.cornerBegin[c] + i].segment; }
  bool outOrder(Corner c, std::size_t i) const { return t.ends[t.cornerBegin[c] + i].outOrder; }
  bool closed(Seg s) const { return t.segs[s].closed; }
  bool deadEnd(Seg s) const { return t.segs[s].deadEnd; }
  bool hasWalked(const Swarm::SlotList& list, Seg s) const { return list.hasWalked(t.segs[s].segment, t.segs[s].id); }
  bool markWalked(Swarm::SlotList& list, Seg s) const { return list.markWalked(t.segs[s].segment, t.segs[s].id); }
  void addSlots(Swarm::SlotList& list, Seg s) const {
    const auto& x = t.segs[s];
    for (int k = 0; k < 2; ++k) list.slots.add(x.slotOrder[k], x.segment, x.slots[k]);
  }
};

// Follows the road from s in order o until radius is used up. Corners with two segments are passed
// in the loop; at three or more the walk calls itself for each other unwalked segment with the
// radius left. The whole length of s counts from the start: with radius 300 and segments of 100,
// 150 and 200, the third is still taken because 250 is below 300, and then the walk stops. The
// result leaves out the branches.
template <class Roads>
double walk(const Roads& r, typename Roads::Seg s, bool o, Swarm::SlotList& list, double radius, bool ending) {
  // A segment is marked even when ending leaves out its slots, so it still stops rings. first is
  // true for the segment each call begins with, so the dead-end test covers s and the first
  // segment after a junction, not those reached through two-segment corners.
  const auto visit = [&](typename Roads::Seg x, bool first) {
    if (!r.markWalked(list, x)) return;
    if (ending && (r.closed(x) || (first && r.deadEnd(x)))) return;
    r.addSlots(list, x);
  };
  visit(s, true);
  double covered = r.length(s);
  typename Roads::Corner corner = r.endCorner(s, o);
  while (r.exists(corner) && r.count(corner) < 3 && radius > covered) {
    if (r.count(corner) < 2) break;
    // Takes the segment that is not the current one. If both places hold s, next is s itself and
    // the walked test ends the loop.
    const std::size_t k = r.at(corner, 0) == s ? 1 : 0;
    const typename Roads::Seg next = r.at(corner, k);
    // Back on a walked segment: a ring, or pieces of no length that would
    // never use up the radius.
    if (r.hasWalked(list, next)) break;
    o = r.outOrder(corner, k);
    corner = r.endCorner(next, o);
    visit(next, false);
    covered += r.length(next);
    s = next;
  }
  if (r.exists(corner) && r.count(corner) >= 3 && radius > covered) {
    for (std::size_t i = 0, n = r.count(corner); i < n; ++i) {
      const typename Roads::Seg x = r.at(corner, i);
      if (x == s || r.hasWalked(list, x)) continue;
      walk(r, x, r.outOrder(corner, i), list, radius - covered, ending);
    }
  }
  return covered;
}
}  // namespace swarm_roads_detail

// Copies what the walks ask of segments and corners into flat arrays. usable stays false until the
// end, so an early return leaves a table that tableNumber refuses, while source and sourceSize are
// already set and keep it from being rebuilt at every question.
void Swarm::RoadTable::build(const std::vector<VornStreetSegment*>& segments) {
  segs.clear();
  cornerBegin.assign(1, 0);
  ends.clear();
  number.clear();
  source = segments.data();
  sourceSize = segments.size();
  usable = false;
  for (VornStreetSegment* s : segments)
    if (s && number.emplace(s, static_cast<std::uint32_t>(segs.size())).second) {
      Seg x{};
      x.segment = s;
      x.length = s->getLength();
      x.id = s->getId();
      for (int k = 0; k < 2; ++k) {
        const bool o = k == 0;
        x.slots[k] = s->getTotalLanes(o);
        x.slotOrder[k] = s->isOneWay() ? s->getOneWayOrder() : o;
      }
      x.closed = s->doNotSpawnCompCarsHere();
      x.deadEnd = s->isDeadEnd();
      segs.push_back(x);
    }
  std::unordered_map<const VornStreetCorner*, std::uint32_t> corners;
  for (Seg& x : segs)
    for (int k = 0; k < 2; ++k) {
      const VornStreetCorner* c = x.segment->getEndCorner(k == 0);
      if (!c) {
        x.endCorner[k] = kNone;
        continue;
      }
      // The next corner number is the count of corners finished so far. A new corner's ends are
      // filled in before another is numbered, so they lie together between its own cornerBegin
      // entry and the next.
      const auto made = corners.emplace(c, static_cast<std::uint32_t>(cornerBegin.size() - 1));
      x.endCorner[k] = made.first->second;
      if (!made.second) continue;
      for (const VornStreetSegment* at : c->getSegments()) {
        const auto found = number.find(at);
        // A corner leading off the table, or one that does not know its
        // segment: the walks read the objects, as they would.
        if (found == number.end()) return;
        bool out = true;
        try {
          out = c->getOutOrder(at);
        } catch (...) {
          return;
        }
        ends.push_back(End{found->second, out});
      }
      cornerBegin.push_back(static_cast<std::uint32_t>(ends.size()));
    }
  usable = true;
}

// Gives kNone when the table is unusable or does not hold s, which sends the caller to the object
// walk. The address and size of the manager's list stand for its contents: the table is built
// again only when one of them differs.
std::uint32_t Swarm::tableNumber(const VornStreetSegment* s) {
  const std::vector<VornStreetSegment*>& segments = VornStreetManager::instance()->getSegments();
  if (roads.source != segments.data() || roads.sourceSize != segments.size()) roads.build(segments);
  if (!roads.usable) return RoadTable::kNone;
  const auto found = roads.number.find(s);
  return found == roads.number.end() ? RoadTable::kNone : found->second;
}

void Swarm::getPossibleAndStartSegments(VornStreetSegment* s, bool o, const Radii& radii) {
  // The network does not change during a run: the slots change only with
  // the user's segment and direction.
  if (slotsValid && s == slotsSegment && o == slotsOrder && radii.behind == slotsRadii.behind &&
      radii.ahead == slotsRadii.ahead && radii.start == slotsRadii.start)
    return;
  possible.clear();
  start.clear();
  const std::uint32_t n = tableNumber(s);
  if (n != RoadTable::kNone) {
    const swarm_roads_detail::TableRoads<RoadTable> table{roads};
    // Both walks share possible and its marks, so s gives its slots once though each walk starts
    // on it, and the walk ahead stops at segments the walk behind has reached. start has marks of
    // its own and can take the same segments again.
    swarm_roads_detail::walk(table, n, !o, possible, radii.behind, false);
    swarm_roads_detail::walk(table, n, o, possible, radii.ahead, false);
    swarm_roads_detail::walk(table, n, o, start, radii.start, true);
  } else {
    getAllStreetSegments(s, !o, possible, radii.behind);
    getAllStreetSegments(s, o, possible, radii.ahead);
    getEndingStreetSegments(s, o, start, radii.start);
  }
  slotsSegment = s;
  slotsOrder = o;
  slotsRadii = radii;
  slotsValid = true;
}

double Swarm::getAllStreetSegments(VornStreetSegment* s, bool o, SlotList& list, double radius) {
  return swarm_roads_detail::walk(swarm_roads_detail::ObjectRoads(), s, o, list, radius, false);
}

double Swarm::getEndingStreetSegments(VornStreetSegment* s, bool o, SlotList& list, double radius) {
  return swarm_roads_detail::walk(swarm_roads_detail::ObjectRoads(), s, o, list, radius, true);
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

// Writes the distinct lanes a car may touch into keys and returns how many, 0 for a car that is
// not ready. The first is where its driver says it stands; lane changes and nearby joints can add
// more, up to kMaxLanesPerCar.
int Swarm::lanesOf(const VornCarEntity* car, LaneKey keys[kMaxLanesPerCar]) {
  const VornBaseCompDriver* driver = compDriverOf(car);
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
    // Inside a junction the car also counts on the lane it is heading for: first links are
    // followed to the first element outside the junction, or to nothing if the road ends.
    const zelvutils::RoadElement* x = e;
    while (x && x->isIntersection()) x = x->nextSize() > 0 ? x->next(0) : nullptr;
    add(x);
    return count;
  }
  const double t = position->getT();
  // On an element of 100, t = 70 leaves 30 to the end, so only the lane ahead is tried. On one of
  // 60, t = 30 is within 40 of both ends and both are tried.
  if (e->getLength() - t < swarm_roads_detail::kNearJoint) add(swarm_roads_detail::across(e, true));
  if (t < swarm_roads_detail::kNearJoint) add(swarm_roads_detail::across(e, false));
  return count;
}

// Growing the list can move the buckets, so a reference from one call must not be used after the
// next.
std::vector<std::size_t>& Swarm::bucketOf(const VornStreetSegment* s) {
  const int id = s->getId();
  if (id < 0) return unnumbered;
  if (static_cast<std::size_t>(id) >= bySegment.size()) bySegment.resize(static_cast<std::size_t>(id) + 1);
  return bySegment[static_cast<std::size_t>(id)];
}

// Null means the list has no bucket for so high an id. Segments with negative ids share one
// bucket, so a car found there need not stand on s.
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
  }
  for (std::size_t i = 0; i < cars.size(); ++i) refile(i);
}

void Swarm::refile(std::size_t index) {
  if (index >= standsOn.size()) return;
  // A car's lanes can change while it stays on its segment, for instance by a lane change, so the
  // kept lanes are dropped before the early return below.
  heldOn = nullptr;
  // The segment an initialised car stands on, as its lanes start from.
  const VornBaseCompDriver* driver = compDriverOf(cars[index].get());
  const VornStreetSegment* now =
      driver && driver->isInit() && cars[index]->getPhysics() ? driver->getCurrentSegment() : nullptr;
  // Records which bucket the car is in, and must be changed together with the buckets: the erase
  // below counts on finding the car there.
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
// Compares two stretches along s by their centres. A car of length 4, an asked length of 6 and a
// margin of 5 give a reach of 2 + 3 + 5 = 10, so a car at 50 blocks distances between 40 and 60,
// but not 40 or 60 themselves.
bool overlaps(const VornCarEntity* car, const VornStreetSegment* s, bool o, double distance, double length,
              double margin) {
  const VornCarModel* model = car->getPhysics();
  const osg::Vec3f p = model->getPosition();
  const double d = s->getDistance(osg::Vec2f(p.x(), p.y()), o);
  const double reach = model->getLength() / 2 + length / 2 + margin;
  return d - reach < distance && distance < d + reach;
}
}  // namespace swarm_roads_detail

// Returns true when the stretch is free. Cars with a lane on s are gathered once into held, so
// further questions about the same segment, in either order and any lane, cost only the overlap
// tests until refile drops the list. Positions are still read afresh at each call.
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
        LaneKey keys[kMaxLanesPerCar];
        const int count = lanesOf(cars[i].get(), keys);
        for (int k = 0; k < count; ++k)
          if (keys[k].segment == s) held.emplace_back(keys[k], i);
      }
    heldOn = s;
  }
  const LaneKey wanted{s, o, lane};
  for (const auto& h : held)
    if (h.first == wanted && swarm_roads_detail::overlaps(cars[h.second].get(), s, o, distance, length, margin))
      return false;
  return true;
}

// Puts the same question to each car in turn without the buckets or held, so its answer does not
// depend on the index being up to date.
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
