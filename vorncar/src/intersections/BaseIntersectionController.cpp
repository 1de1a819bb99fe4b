/*
 * Manages the channels of one corner, keyed by the junction element each begins with.
 * buildChannels() creates them from the lanes leading in, and indexChannels() numbers them and
 * joins them to one shared set of totals. A car's position is then registered while it is still on
 * the street, which puts it on its channel's waiting list, and is later found again through the
 * entry element remembered for it. The user car is not registered but matched to channels by its
 * lane.
 */
#include <vorncar/BaseIntersectionController.h>
#include <vorncar/GlobalCarSimState.h>

#include <algorithm>
#include <iostream>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::RoadElement;
using zelvutils::RoadElementManager;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {
// The serial number and lane of the position's element, as the failure
// messages end.
void writeElement(std::ostream& out, const RoadElementPosition* position) {
  const RoadElement* e = position ? position->getRoadElement() : nullptr;
  out << (e ? e->id() : -1) << " " << (e ? e->lane() : -1) << "\n";
}
}  // namespace

BaseIntersectionController::BaseIntersectionController(VornStreetCorner* corner) : corner(corner) {}

// The copied totals are a snapshot: the shared channels go on reporting to the totals they had
// joined before.
BaseIntersectionController::BaseIntersectionController(const BaseIntersectionController& other) = default;

BaseIntersectionController& BaseIntersectionController::operator=(const BaseIntersectionController& other) = default;

// Channels are reference counted and can outlive this controller, so those that report here are
// detached; otherwise they would later write into totals that are gone.
BaseIntersectionController::~BaseIntersectionController() {
  // A copy shares the channels but not their totals.
  for (BaseIntersectionChannel* c : numbered)
    if (c->getTotals() == &totals) c->joinTotals(nullptr, -1);
}

void BaseIntersectionController::indexChannels() {
  // Detaching must come before the totals are cleared. A channel still joined would first take its
  // old share out of the fresh totals when it joins again: with two cars moving, -2 + 2 would
  // leave a count of 0.
  for (BaseIntersectionChannel* c : numbered)
    if (c->getTotals() == &totals) c->joinTotals(nullptr, -1);
  totals = ChannelTotals();
  numbered.clear();
  laneChannels.clear();
  userMarked.clear();
  for (auto& entry : channels) {
    BaseIntersectionChannel* c = entry.second.get();
    c->joinTotals(&totals, static_cast<int>(numbered.size()));
    numbered.push_back(c);
    const RoadElement* e = c->getEnterElement();
    // One lane can lead to several channels, one for each way on from it, so each key holds a
    // list.
    if (e) laneChannels[LaneKey(e->segment(), e->order(), e->lane())].push_back(c);
    if (c->isUserCarOnIntersection() || c->isUserCarWaiting() || c->isUserCarApproaching()) userMarked.push_back(c);
  }
}

void BaseIntersectionController::buildChannels(bool skipOneWay,
                                               const std::function<BaseIntersectionChannel*(RoadElement*)>& make) {
  if (!corner) return;
  // Channels replaced below must leave the totals while they still live.
  for (BaseIntersectionChannel* c : numbered)
    if (c->getTotals() == &totals) c->joinTotals(nullptr, -1);
  // These raw pointers may dangle once the map below lets go of the channels it replaces, and
  // indexChannels() would follow them. Build before positions register: a replaced channel takes
  // its lists with it, while registeredPositions keeps its entries.
  numbered.clear();
  RoadElementManager* graph = RoadElementManager::instance();
  auto addLane = [&](const VornStreetSegment* s, bool dir, int lane) {
    RoadElement* line = graph->findElement(s, dir, lane, true);
    if (!line) return;
    for (unsigned i = 0; i < line->nextSize(); ++i)
      if (RoadElement* next = line->next(i)) channels[next] = make(next);
  };
  for (VornStreetSegment* s : corner->getSegments()) {
    if (!s) continue;
    // The direction that leads into the corner. With skipOneWay, a one-way street that only leads
    // out is passed over.
    const bool dir = !corner->getOutOrder(s);
    if (skipOneWay && s->isOneWay() && s->getOneWayOrder() != dir) continue;
    for (int lane = s->getLeftLaneNumber(dir); lane <= s->getRightLaneNumber(dir); ++lane) addLane(s, dir, lane);
    if (s->getNumTramRoutes() > 0) addLane(s, dir, 100);
  }
  indexChannels();
}

// Returns the channel of the first way on from that lane with the given turn type; null if the
// lane, the turn or the channel does not exist.
BaseIntersectionChannel* BaseIntersectionController::findCrossChannel(const VornStreetSegment* segment, bool dir,
                                                                      int lane, int turnType) const {
  const RoadElement* line = RoadElementManager::instance()->findElement(segment, dir, lane, true);
  if (!line) return nullptr;
  for (unsigned i = 0; i < line->nextSize(); ++i) {
    RoadElement* next = line->next(i);
    if (next && next->intersectionTurnType() == turnType) return getChannel(next);
  }
  return nullptr;
}

VornStreetSegment* BaseIntersectionController::segmentAt(const VornStreetSegment* s, int turn) const {
  // A std::string thrown by the lookup is turned into null, so callers have one case to test.
  try {
    return corner ? corner->getSegment(s, turn) : nullptr;
  } catch (const std::string&) {
    return nullptr;
  }
}

// Accepts a position only on the street piece directly before the junction, and only once. Each
// refusal is logged and changes nothing.
bool BaseIntersectionController::registerPosition(RoadElementPosition* position) {
  RoadElement* element = position ? position->getRoadElement() : nullptr;
  if (element && element->isIntersection()) {
    std::cerr << "BaseIntersectionController::registerPosition: element->isIntersection()\n";
    return false;
  }
  RoadElement* next = position ? position->getNextElement() : nullptr;
  if (!element || !next || !next->isIntersection()) {
    std::cerr << "BaseIntersectionController::registerPosition: !nextElement || !nextElement->isIntersection()\n";
    return false;
  }
  if (registeredPositions.count(position)) {
    std::cerr << "BaseIntersectionController::registerPosition: position is already registered\n";
    return false;
  }
  BaseIntersectionChannel* channel = getChannel(next);
  if (!channel) {
    std::cerr << "BaseIntersectionController::registerPosition: failed to find channel ";
    writeElement(std::cerr, position);
    return false;
  }
  // The entry element is stored because the position moves on: once the car is inside the
  // junction, getNextElement() no longer names the channel it belongs to.
  registeredPositions[position] = next;
  channel->addPositionForWaitingList(position);
  return true;
}

// An unknown position is ignored without a message. The channel drops the car whether it was
// waiting or already moving.
void BaseIntersectionController::unregisterPosition(RoadElementPosition* position) {
  auto it = registeredPositions.find(position);
  if (it == registeredPositions.end()) return;
  BaseIntersectionChannel* channel = getChannel(it->second);
  if (!channel) {
    std::cerr << "BaseIntersectionController::unregisterPosition: failed to find channel ";
    writeElement(std::cerr, position);
    return;
  }
  channel->removePosition(position);
  registeredPositions.erase(it);
}

void BaseIntersectionController::holdBack(RoadElementPosition* position) {
  auto it = registeredPositions.find(position);
  if (it == registeredPositions.end()) return;
  if (BaseIntersectionChannel* channel = getChannel(it->second)) channel->holdBack(position);
}

std::string BaseIntersectionController::getInfoMessage(RoadElementPosition* position) {
  bool registered = false;
  BaseIntersectionChannel* channel = channelOf(position, "BaseIntersectionController::getInfoMessage", registered);
  if (!registered) return "No message";
  if (!channel) return "No channel";
  return channel->getInfoMessage(position);
}

// The registered flag tells apart the two reasons for a null result, a position never registered
// and a channel that cannot be found; only the second is logged.
BaseIntersectionChannel* BaseIntersectionController::channelOf(RoadElementPosition* position, const char* where,
                                                               bool& registered) const {
  auto it = registeredPositions.find(position);
  registered = it != registeredPositions.end();
  if (!registered) return nullptr;
  BaseIntersectionChannel* channel = getChannel(it->second);
  if (!channel) {
    std::cerr << where << ": failed to find channel ";
    writeElement(std::cerr, position);
  }
  return channel;
}

void BaseIntersectionController::updateUserCarPosition(const StreetPosition& position) {
  // The corner the user car is nearer to along its segment.
  const VornStreetCorner* nearer = nullptr;
  // On a segment 100 long, a car at 30 is nearer to the begin corner; from 50 on it counts for the
  // end corner.
  if (const VornStreetSegment* s = position.segment)
    nearer = s->getLength() * 0.5 > position.distance ? s->getBeginCorner(position.order)
                                                      : s->getEndCorner(position.order);
  // A null list means that the user car is not heading along a known lane of this corner; then the
  // old flags are cleared and nothing is marked.
  const std::vector<BaseIntersectionChannel*>* lane = nullptr;
  if (nearer && nearer == corner) {
    auto it = laneChannels.find(LaneKey(position.segment, position.order, position.lane));
    if (it != laneChannels.end()) lane = &it->second;
  }
  // Every other channel keeps no flag: only those that had one need
  // clearing.
  for (BaseIntersectionChannel* c : userMarked)
    if (!lane || std::find(lane->begin(), lane->end(), c) == lane->end()) c->deselectUserCar();
  userMarked.clear();
  if (!lane) return;
  // userMarked is rebuilt from the flags just set, so the next call again has only these few
  // channels to clear.
  for (BaseIntersectionChannel* c : *lane) {
    c->updateUserCarPosition(position);
    if (c->isUserCarOnIntersection() || c->isUserCarWaiting() || c->isUserCarApproaching()) userMarked.push_back(c);
  }
}

void BaseIntersectionController::setClock(const std::function<double()>& c) {
  clock = c;
  // The clock reaches only the channels numbered at this moment, so set it after they are built.
  for (BaseIntersectionChannel* channel : numbered) channel->setClock(clock);
}

// Reads the running count that the channels keep up to date. isEmptyByScan() gets the same answer
// by asking each channel; for both, waiting cars do not matter.
bool BaseIntersectionController::isEmpty() const { return totals.count == 0; }

bool BaseIntersectionController::isEmptyByScan() const {
  for (const auto& entry : channels)
    if (entry.second->getCount() != 0) return false;
  return true;
}

// The pointer is borrowed: the map keeps the channel alive, so it should not be held across a
// rebuild.
BaseIntersectionChannel* BaseIntersectionController::getChannel(RoadElement* enterElement) const {
  auto it = channels.find(enterElement);
  return it == channels.end() ? nullptr : it->second.get();
}

// Gives the element stored at registration, wherever the position is by now, or null if it is not
// registered.
RoadElement* BaseIntersectionController::getRegisteredElement(RoadElementPosition* position) const {
  auto it = registeredPositions.find(position);
  return it == registeredPositions.end() ? nullptr : it->second;
}
