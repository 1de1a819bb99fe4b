/*
 * Builds the graph of lane pieces that vehicles follow: straight elements along the street
 * segments, arcs where two segments meet at a bend, and short chains of pieces for the permitted
 * turns at crossings. The car pass runs first and notes where trams go, and the tram pass then
 * lays its own elements over those places. Both passes register their lanes in one index, which
 * the linking steps use to find neighbours, so the straight lanes must be in place before the
 * turns that join them. The chains are derived from the finished lists on request.
 */
#include <roadnet/RoadElementManager.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <unordered_map>

#include <kvo/world.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

namespace {
constexpr int kTramLane = 100;  // VornStreetSegment::centerLane
// Each direction's tram track lies this far right of the street's centre
// line, on the rails the road builder lays there: trams meeting on the
// central strip pass each other.
constexpr double kTramTrackOffset = -1.5;
constexpr char kSuspendedGroup = 20;
constexpr char kRoadsideGroup = 4;

// Segments compare by address, so two segment objects with the same number stay distinct. The line
// flag keeps a straight lane apart from an arc registered under the same segment, lane and
// direction.
struct Key {
  const VornStreetSegment* segment;
  int lane;
  bool order;
  bool line;
  bool operator==(const Key& o) const {
    return segment == o.segment && lane == o.lane && order == o.order && line == o.line;
  }
};

struct KeyHash {
  // Covers the same four fields as operator==. The two flags fill bits 1 and 0, so the four
  // combinations for one segment and lane get different hashes.
  std::size_t operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.segment);
    h ^= std::hash<int>()(k.lane) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ (static_cast<std::size_t>(k.order) << 1 | static_cast<std::size_t>(k.line));
  }
};

// The arrow and sign kinds that close each turn (the kind numbers are the
// same for lane arrows, suspended lane signs and roadside direction signs).
bool kindForbids(int kind, TurnType turn, bool roadside) {
  // Kind 2, for example, closes straight on and left, which leaves only the right turn. Kind 6
  // closes straight on, and only when it stands at the roadside.
  switch (turn) {
    case TurnStraight:
      return kind == 2 || kind == 3 || (roadside && kind == 6);
    case TurnLeft:
      return kind == 1 || kind == 2 || kind == 4;
    case TurnRight:
      return kind == 1 || kind == 3 || kind == 5;
  }
  return false;
}

const int kAllKinds[] = {1, 2, 3, 4, 5, 6};
}  // namespace

// Elements by segment: a slot per segment number heading the chain of that
// segment's few lane entries in one flat list, so the index grows by
// appending and a look-up touches one short chain. A segment whose number
// is taken by another segment object (or out of range) goes to a hash map
// instead.
class RoadElementManager::Index {
 public:
  // The slot's segment pointer is checked as well as its number, so a segment whose number belongs
  // to another object falls through to the map. Once the slot does belong to k.segment, add() has
  // put its entries in this chain, and a miss here is final. A null segment gets id -1 and goes
  // straight to the map.
  RoadElement* find(const Key& k) const {
    const int id = k.segment ? k.segment->getId() : -1;
    if (id >= 0 && id < static_cast<int>(slots_.size()) && slots_[id].segment == k.segment) {
      for (std::int32_t i = slots_[id].first; i >= 0; i = entries_[i].next) {
        const Entry& e = entries_[i];
        if (e.lane == k.lane && e.order == k.order && e.line == k.line) return e.element;
      }
      return nullptr;
    }
    if (overflow_.empty()) return nullptr;
    const auto it = overflow_.find(k);
    return it == overflow_.end() ? nullptr : it->second;
  }
  void add(RoadElement* e) {
    // Junction pieces stay out: buildTurn makes them with the incoming lane's segment, direction
    // and lane number, so they would compete with that lane for its key. They are reached through
    // connections instead.
    if (e->isIntersection()) return;
    const Key k{e->segment(), e->lane(), e->order(), e->toLine() != nullptr};
    if (find(k)) return;  // the first one built answers
    const int id = k.segment ? k.segment->getId() : -1;
    if (id >= 0 && id < kMaxSlots) {
      // The slot reference below must be taken after this, because resizing can move the slots.
      if (id >= static_cast<int>(slots_.size())) slots_.resize(id + 1);
      Slot& slot = slots_[id];
      // The first segment to use a number keeps the slot; a later one with the same number goes to
      // the map.
      if (!slot.segment) slot.segment = k.segment;
      if (slot.segment == k.segment) {
        // Keys within a chain are distinct, so its order does not matter.
        entries_.push_back(Entry{k.lane, k.order, k.line, slot.first, e});
        // New entries go to the head of the chain. The first gets next -1 and index 0; if the
        // second follows directly, it gets next 0 and the slot then points to index 1.
        slot.first = static_cast<std::int32_t>(entries_.size() - 1);
        return;
      }
    }
    overflow_.emplace(k, e);
  }
  void reserve(std::size_t segments) { slots_.reserve(segments); }

 private:
  // Limits the table to 1,048,576 slots, so a stray huge segment number costs one map entry
  // instead of an enormous resize.
  static constexpr int kMaxSlots = 1 << 20;
  struct Entry {
    int lane;
    bool order;
    bool line;
    std::int32_t next;  // the chain's next entry, or -1
    // Not owned: the manager's element lists hold the references that keep it alive.
    RoadElement* element;
  };
  struct Slot {
    // Null until a segment claims the slot.
    const VornStreetSegment* segment = nullptr;
    std::int32_t first = -1;
  };
  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::unordered_map<Key, RoadElement*, KeyHash> overflow_;
};

// The segments with tram routes and the junctions they reach, noted by the
// car pass as it touches each segment and corner, so the tram pass goes
// over those alone instead of over the whole network again.
struct RoadElementManager::TramPlaces {
  std::vector<VornStreetSegment*> segments;
  // Crossings only; tram tracks through bends are linked from the segments themselves.
  std::vector<VornStreetCorner*> corners;
};

// The manager is kept per world, so the result depends on which world is current at the call. Its
// elements are not built here but by init().
RoadElementManager* RoadElementManager::instance() {
  using Slot = osg::ref_ptr<RoadElementManager>;
  return kvo::World::current().slot<Slot>([] { return Slot(new RoadElementManager); }).get();
}

// The index must exist from the start, since adding and finding elements use it without a null
// check.
RoadElementManager::RoadElementManager() : index_(std::make_shared<Index>()) {}
RoadElementManager::~RoadElementManager() = default;

// The copy shares the element objects but clones the index, so elements added to one manager do
// not show up in the other's look-ups. The cloned pointers stay valid because the copied lists
// hold the same elements. The reference count starts afresh with the default osg::Referenced base.
RoadElementManager::RoadElementManager(const RoadElementManager& other)
    : osg::Referenced(),
      initialized(other.initialized),
      elements(other.elements),
      tramElements(other.tramElements),
      index_(std::make_shared<Index>(*other.index_)),
      chains_(other.chains_) {}

RoadElementManager& RoadElementManager::operator=(const RoadElementManager& other) {
  if (this != &other) {
    initialized = other.initialized;
    elements = other.elements;
    tramElements = other.tramElements;
    // Replaced together with the lists, since the old index points to elements that the
    // assignments above may have released.
    index_ = std::make_shared<Index>(*other.index_);
    chains_ = other.chains_;
  }
  return *this;
}

// Repeated calls do nothing. The car pass has to come first because it fills trams, which the tram
// pass only reads.
void RoadElementManager::init() {
  if (initialized) return;
  TramPlaces trams;
  initElements(trams);
  initTramElements(trams);
  initialized = true;
}

// Built from both lists on the first request after init() and then kept. Before init() a fresh
// manager returns an empty pointer and caches nothing, so a later call can still build the chains.
const std::shared_ptr<const LaneChains>& RoadElementManager::getChains() const {
  if (!chains_ && initialized) {
    std::vector<RoadElement*> all;
    all.reserve(elements.size() + tramElements.size());
    for (const auto& e : elements) all.push_back(e.get());
    for (const auto& e : tramElements) all.push_back(e.get());
    chains_ = std::make_shared<const LaneChains>(all);
  }
  return chains_;
}

// With line true this finds the straight lane, with false an arc. The result is borrowed, and null
// when no such lane was built.
RoadElement* RoadElementManager::findElement(const VornStreetSegment* segment, bool order, int lane,
                                             bool line) const {
  return index_->find(Key{segment, lane, order, line});
}

// Gives the lane's middle as a signed distance from the centre line, negative to the right. With
// lanes 3 wide and a demarcation half width of 0.1, lane 0 lies at -1.6, lane 1 at -4.6 and lane
// -1, across the centre line, at 1.4.
double RoadElementManager::laneOffset(const VornStreetSegment* s, int lane) {
  return -(lane + 0.5) * s->getLaneWidth() - s->getDemarcationHalfWidth();
}

// Car lanes never carry the tram lane number, so one index serves both
// lists: lane 100 finds tram elements only.
void RoadElementManager::addElement(RoadElement* e) {
  elements.emplace_back(e);
  index_->add(e);
}

void RoadElementManager::addTramElement(RoadElement* e) {
  tramElements.emplace_back(e);
  index_->add(e);
}

// ---- car lanes and bends ---------------------------------------------------

void RoadElementManager::initElements(TramPlaces& trams) {
  // All segments get their lanes before any crossing is handled, because buildTurn looks up both
  // lanes and adds nothing if either is absent.
  VornStreetManager* net = VornStreetManager::instance();
  Kvo2ParmClass parm;
  const double r = parm.GetTrapRatio();
  index_->reserve(net->getSegments().size() + 1);

  std::vector<LineRoadElement*> parked;
  for (VornStreetSegment* seg : net->getSegments()) {
    // Noted before bad segments are skipped, so trams still get a track where cars get no lanes.
    if (seg && seg->getNumTramRoutes() > 0) trams.segments.push_back(seg);
    if (!seg || seg->isBadSegment()) continue;
    for (bool order : {false, true}) {
      // A one-way street gets lanes in its permitted direction only.
      if (seg->isOneWay() && order != seg->getOneWayOrder()) continue;
      const double w = seg->getLaneWidth();
      for (int L = seg->getLeftLaneNumber(order); L <= seg->getRightLaneNumber(order); ++L) {
        const double d = laneOffset(seg, L);
        double startIndent = 0, endIndent = 0;
        // Lane numbers start at 0, so with three lanes in this direction lane 2 is the one that
        // ends early. With r = 2 and w = 3 the indent is 3.
        if (L + 1 == seg->getTotalLanes(order) && seg->hasExtraLaneExit(order)) endIndent = r * w * 0.5;
        if (L == -1) {
          if (seg->hasLeftLaneEntry(order)) startIndent = r * w * 0.5;
          if (seg->hasLeftLaneExit(order)) endIndent = r * w * 0.5;
        }
        LineRoadElement* line =
            new LineRoadElement(seg, order, d, L, false, TurnStraight, startIndent, endIndent);
        addElement(line);
        linkBends(line, seg, order, d, L, false);
        // Only collected here, because the indents depend on lane ends that later bends may still
        // change.
        if (seg->isObstacles(order) && L == seg->getRightLaneNumber(order)) parked.push_back(line);
      }
    }
  }

  // Junction turns.
  for (VornStreetCorner* corner : net->getCorners()) {
    if (!corner || !corner->isCross()) continue;
    bool tram = false;
    for (VornStreetSegment* s : corner->getSegments()) {
      // Counted before the checks below, so a crossing is noted even if its tram segment is closed
      // to cars.
      tram = tram || s->getNumTramRoutes() > 0;
      // getOutOrder gives the direction leaving the corner; its opposite is the direction in which
      // traffic on s arrives.
      const bool h = !corner->getOutOrder(s);
      if (s->isBadSegment() || (s->isOneWay() && s->getOneWayOrder() != h)) continue;
      for (int L = s->getLeftLaneNumber(h); L <= s->getRightLaneNumber(h); ++L) {
        for (TurnType turn : {TurnStraight, TurnLeft, TurnRight}) {
          const VornStreetSegment* t = corner->getSegment(s, turn);
          if (!t) continue;
          const bool m = corner->getOutOrder(t);
          // A one-way target must lead away from the corner.
          if (t->isOneWay() && t->getOneWayOrder() != m) continue;
          switch (turn) {
            case TurnStraight: {
              // Cars keep their lane number as far as the target has it: lane 2 goes to lane 1 if
              // that is the rightmost, and lane -1 goes to lane 0 if that is the leftmost.
              const int target = std::max(t->getLeftLaneNumber(m), std::min(L, t->getRightLaneNumber(m)));
              if (!turnForbidden(s, h, L, turn, t->isCircus()))
                initIntersection(s, h, L, t, m, target, turn);
              break;
            }
            case TurnLeft: {
              // Between two roundabout segments arrows and signs are not consulted. If t has no
              // lane L, buildTurn finds none and adds nothing.
              if (s->isCircus() && t->isCircus())
                initIntersection(s, h, L, t, m, L, turn);  // round the roundabout lane by lane
              else if (!turnForbidden(s, h, L, turn, t->isCircus()))
                initIntersection(s, h, L, t, m, t->getLeftLaneNumber(m), turn);
              break;
            }
            case TurnRight: {
              // Lanes are matched from the right edge. From three lanes into two, lane 2 goes to 2
              // + 2 - 3 = 1, while lane 0 would get -1 and is raised to the target's leftmost
              // lane.
              const int target =
                  std::max(t->getLeftLaneNumber(m), L + t->getTotalLanes(m) - s->getTotalLanes(h));
              if (!turnForbidden(s, h, L, turn, t->isCircus()))
                initIntersection(s, h, L, t, m, target, turn);
              break;
            }
          }
        }
      }
    }
    if (tram) trams.corners.push_back(corner);
  }

  // Parked cars along the lanes (the rightmost lane of a side with parked
  // cars), once the bends have set the lanes' ends.
  for (LineRoadElement* l : parked) l->initStaticCarsIndent();
}

// Each bend is tried from both sides, because the two segments are built at different times. The
// lane's end makes the arc and links the lane ahead if that exists already; the lane's start
// attaches to whatever the lane behind has made. The segment built second closes the gap, so the
// order of the segment list does not matter.
void RoadElementManager::linkBends(LineRoadElement* line, const VornStreetSegment* seg, bool order,
                                   double d, int lane, bool tram) {
  // End of the lane at a bend.
  if (const VornStreetCorner* c = seg->getEndCorner(order); c && !c->isCross()) {
    if (const VornStreetSegment* other = c->getAnotherSegment(seg)) {
      const bool otherOrder = c->getOutOrder(other);
      // Held by a ref_ptr so that an arc that proves invalid is freed on leaving the block.
      osg::ref_ptr<ArcRoadElement> arc =
          new ArcRoadElement(seg, order, d, lane, other, otherOrder, d, lane, false, TurnStraight, false);
      // The lane ahead has the same number; null here may just mean that its segment's turn has
      // not come yet.
      RoadElement* e = findElement(other, otherOrder, lane, true);
      LineRoadElement* el = e ? e->toLine() : nullptr;
      if (arc->isValidArc()) {
        if (tram)
          addTramElement(arc.get());
        else
          addElement(arc.get());
        line->addNextConnection(arc.get());
        arc->addPrevConnection(line);
        if (el) {
          el->addPrevConnection(arc.get());
          arc->addNextConnection(el);
        }
      } else if (el) {
        // Without a valid arc the lanes join directly. If the one ahead is not built yet, nothing
        // is linked now, and its own start branch makes the connection later.
        line->addNextConnection(el);
        el->addPrevConnection(line);
      }
    }
  }
  // Start of the lane at a bend.
  if (const VornStreetCorner* c = seg->getBeginCorner(order); c && !c->isCross()) {
    if (const VornStreetSegment* other = c->getAnotherSegment(seg)) {
      // The opposite of the leaving direction, so this finds the lane that leads into the corner.
      const bool o = !c->getOutOrder(other);
      RoadElement* pe = findElement(other, o, lane, true);
      if (LineRoadElement* p = pe ? pe->toLine() : nullptr) {
        // If the lane behind was built first, its end branch has already attached the arc, which
        // must be reused rather than bypassed.
        RoadElement* first = p->nextSize() > 0 ? p->next(0) : nullptr;
        if (ArcRoadElement* a = first ? first->toArc() : nullptr) {
          line->addPrevConnection(a);
          a->addNextConnection(line);
        } else {
          p->addNextConnection(line);
          line->addPrevConnection(p);
        }
      }
    }
  }
}

// Arrows and hanging signs settle the answer as soon as this lane has them, even to permit a turn.
// A lane 0 that is not the rightmost may thus turn right under an arrow of kind 2, though the
// outer-lane rule would normally refuse it.
bool RoadElementManager::turnForbidden(const VornStreetSegment* s, bool h, int lane, TurnType turn,
                                       bool targetCircus) const {
  // Lane arrows painted on this lane decide alone.
  bool laneArrows = false;
  if (s->hasArrows()) {
    bool forbidden = false;
    for (const VornStreetArrow* a : s->getArrows(h)) {
      if (!a || a->lane != lane) continue;
      laneArrows = true;
      // Several arrows on one lane add up: one that closes the turn is enough.
      forbidden = forbidden || kindForbids(a->type, turn, false);
    }
    if (laneArrows) return forbidden;
  }
  const osg::Vec2f from = s->getBeginPoint(h);
  // Then signs hanging over this lane.
  if (s->hasSuspendedSigns(h, lane)) {
    for (int k : kAllKinds)
      if (kindForbids(k, turn, false) &&
          s->findSuspendedSign(from, h, kSuspendedGroup, static_cast<char>(k), lane))
        return true;
    // Hanging signs that leave the turn open also overrule the roadside signs and the outer-lane
    // rule.
    return false;
  }
  // Then roadside direction signs, and the outer lanes' rule.
  for (int k : kAllKinds)
    if (kindForbids(k, turn, true) && s->findSign(from, h, kRoadsideGroup, static_cast<char>(k)))
      return true;
  if (turn == TurnLeft) return lane != s->getLeftLaneNumber(h);
  if (turn == TurnRight) return lane != s->getRightLaneNumber(h) && !targetCircus;
  return false;
}

void RoadElementManager::initIntersection(const VornStreetSegment* inSegment, bool inOrder, int inLane,
                                          const VornStreetSegment* outSegment, bool outOrder, int outLane,
                                          TurnType turnType) {
  buildTurn(inSegment, inOrder, laneOffset(inSegment, inLane), inLane, outSegment, outOrder,
            laneOffset(outSegment, outLane), outLane, turnType, false);
}

void RoadElementManager::initTramIntersection(const VornStreetSegment* inSegment, bool inOrder,
                                              const VornStreetSegment* outSegment, bool outOrder,
                                              TurnType turnType) {
  // Both ends use the fixed track offset and lane number, so the look-ups can only find tram
  // lanes.
  buildTurn(inSegment, inOrder, kTramTrackOffset, kTramLane, outSegment, outOrder, kTramTrackOffset, kTramLane, turnType,
            true);
}

void RoadElementManager::buildTurn(const VornStreetSegment* inSegment, bool inOrder, double dIn, int inLane,
                                   const VornStreetSegment* outSegment, bool outOrder, double dOut,
                                   int outLane, TurnType turnType, bool tram) {
  RoadElement* inE = findElement(inSegment, inOrder, inLane, true);
  RoadElement* outE = findElement(outSegment, outOrder, outLane, true);
  LineRoadElement* in = inE ? inE->toLine() : nullptr;
  LineRoadElement* out = outE ? outE->toLine() : nullptr;
  // Happens when a lane was never built, for example on a bad segment; the turn is then left out.
  if (!in || !out) return;
  auto add = [&](RoadElement* e) {
    if (tram)
      addTramElement(e);
    else
      addElement(e);
  };

  // For unit vectors a dot product of 0.999 is an angle of about 2.6 degrees. The two pieces can
  // still shift sideways to reach a different lane.
  if (in->getDir(0) * out->getDir(0) >= 0.999) {
    // Practically the same heading: two straight pieces meeting half way.
    const osg::Vec3f m = (in->endPoint() + out->startPoint()) * 0.5f;
    LineRoadElement* first =
        new LineRoadElement(inSegment, inOrder, dIn, inLane, true, turnType, in->endPoint(), m);
    LineRoadElement* second =
        new LineRoadElement(inSegment, inOrder, dIn, inLane, true, turnType, m, out->startPoint());
    add(first);
    add(second);
    in->addNextConnection(first);
    first->addPrevConnection(in);
    first->addNextConnection(second);
    second->addPrevConnection(first);
    second->addNextConnection(out);
    out->addPrevConnection(second);
    return;
  }

  osg::ref_ptr<ArcRoadElement> arc = new ArcRoadElement(inSegment, inOrder, dIn, inLane, outSegment, outOrder,
                                                        dOut, outLane, true, turnType, tram);
  // Nothing has been linked or registered yet, so a failure leaves the graph as it was, without
  // this turn.
  if (!arc->isValidArc()) {
    std::cerr << "Failed to construct intersection element" << std::endl;
    return;
  }
  // The arc need not begin or end at the lanes' ends, so straight pieces bridge the gaps on both
  // sides.
  LineRoadElement* before =
      new LineRoadElement(inSegment, inOrder, dIn, inLane, true, turnType, in->endPoint(), arc->startPoint());
  LineRoadElement* after =
      new LineRoadElement(inSegment, inOrder, dIn, inLane, true, turnType, arc->endPoint(), out->startPoint());
  add(before);
  add(arc.get());
  add(after);
  // Each link is entered on both elements, so the graph can be followed forwards and backwards.
  in->addNextConnection(before);
  before->addPrevConnection(in);
  before->addNextConnection(arc.get());
  arc->addPrevConnection(before);
  arc->addNextConnection(after);
  after->addPrevConnection(arc.get());
  after->addNextConnection(out);
  out->addPrevConnection(after);
}

// ---- trams -----------------------------------------------------------------

void RoadElementManager::initTramElements(const TramPlaces& trams) {
  VornStreetManager* net = VornStreetManager::instance();
  for (VornStreetSegment* seg : trams.segments) {
    // Both directions get a track, even on a one-way street.
    for (bool order : {false, true}) {
      LineRoadElement* line =
          new LineRoadElement(seg, order, kTramTrackOffset, kTramLane, false, TurnStraight, 0.0, 0.0);
      addTramElement(line);
      linkBends(line, seg, order, kTramTrackOffset, kTramLane, true);
    }
  }

  // Route numbers outside 0 to maxRoutes - 1 are ignored below.
  const int maxRoutes = static_cast<int>(net->getMaxTramRoutes());
  for (VornStreetCorner* corner : trams.corners) {
    for (VornStreetSegment* s : corner->getSegments()) {
      if (s->getNumTramRoutes() <= 0) continue;  // no route to share
      const bool h = !corner->getOutOrder(s);
      // Arrows, signs and one-way rules are not consulted here; a common route alone decides.
      for (TurnType turn : {TurnStraight, TurnLeft, TurnRight}) {
        const VornStreetSegment* t = corner->getSegment(s, turn);
        if (!t) continue;
        bool shared = false;
        // One common route is enough, and further ones use the same pieces, so a turn is laid once
        // however many routes take it.
        for (int j : s->getTramRoutes())
          if (j >= 0 && j < maxRoutes && t->hasTramRoute(j)) {
            shared = true;
            break;
          }
        if (shared) initTramIntersection(s, h, t, corner->getOutOrder(t), turn);
      }
    }
  }
}

}  // namespace zelvutils
