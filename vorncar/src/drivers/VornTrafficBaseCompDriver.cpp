#include <vorncar/VornTrafficBaseCompDriver.h>

#include <osg/Timer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <roadnet/BipedManager.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

using zelvutils::RoadElement;
using zelvutils::VornStreetSegment;

namespace {
constexpr double kMaxStep = 0.5;             // s: a longer frame counts as this
constexpr double kRegisterRoom = 30.0;       // units before the junction
constexpr double kTramRegisterBraking = 2.0; // units/s^2: a tram registers within this braking
constexpr double kUserCarAhead = 10.0;       // units ahead of the centre
constexpr double kTurnSignalRoom = 50.0;     // units before the junction
constexpr double kBrakeLightOn = -0.5;       // units/s^2
constexpr double kBrakeLightOff = -0.1;      // units/s^2
constexpr double kZebraMargin = 3.0;         // units before the zebra
constexpr double kRestSpeed = 0.05;          // units/s: a car this slow stands
constexpr double kExitLookRoom = 10.0;       // units before the line the exit is looked at
constexpr double kExitPatience = 20.0;       // s standing at the line for a full exit before another way
const osg::Vec3f kParking(0.f, 0.f, -4.f);  // below the ground
constexpr double kPlaceRounding = 1e-6;      // units

osg::Vec2f planeOf(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }

bool isBusOrTram(const VornCarModel* model) {
  const VornCarState* state = model ? model->getCarState() : nullptr;
  if (!state) return false;
  return state->getCarType() == VornCarState::BUS || state->getCarType() == VornCarState::TRAM;
}
}  // namespace

VornTrafficBaseCompDriver::VornTrafficBaseCompDriver(VornCarModel* model)
    : carModel(model), lastUpdateTime(osg::Timer::instance()->time_s()) {
  const int r1 = std::rand() % 10;
  const int r2 = std::rand() % 10;
  const int r3 = std::rand() % 10;
  roadPosition = new zelvutils::RoadElementPosition(model ? model->getID() : -1, model ? model->getLength() : 0.0,
                                                    model ? model->getWidth() : 0.0);
  desiredSpeed = (60.0 + r1) / 3.6 / Units::_scaleFactor;
  following = CarFollowingModel(1.0 + 0.2 * r3, 3.0 + 0.4 * r2, 1.5, 2.0, 0.1, 4.0);
}

VornTrafficBaseCompDriver::~VornTrafficBaseCompDriver() = default;

BaseIntersectionController* VornTrafficBaseCompDriver::getController() const {
  osg::ref_ptr<BaseIntersectionController> c;
  return controller.lock(c) ? c.get() : nullptr;
}

const VornStreetSegment* VornTrafficBaseCompDriver::getCurrentSegment() const {
  const RoadElement* e = roadPosition->getRoadElement();
  return e ? e->segment() : nullptr;
}

bool VornTrafficBaseCompDriver::getCurrentOrder() const {
  const RoadElement* e = roadPosition->getRoadElement();
  return e ? e->order() : true;
}

int VornTrafficBaseCompDriver::getCurrentLane() const {
  const RoadElement* e = roadPosition->getRoadElement();
  return e ? e->lane() : 0;
}

void VornTrafficBaseCompDriver::update(const osg::FrameStamp* stamp) {
  if (!stamp || !carModel) return;
  const double now = stamp->getReferenceTime();
  double dt = now - lastUpdateTime;
  if (std::isfinite(now)) lastUpdateTime = now;
  // The first frame mixes the timer with the stamp's clock and a stamp may
  // go back: a step outside 0..0.5 s is clamped, and a step of 0 moves
  // nothing.
  if (!(dt <= kMaxStep)) dt = kMaxStep;
  if (dt < 0.0) dt = 0.0;

  GlobalCarSimState* sim = GlobalCarSimState::instance();
  if (sim->isPauseTraffic()) return;
  debugText.clear();
  debugSynced = false;
  if (StateRecorder::instance()->isReplaying() || sim->isIncidentGlobalBlock() || sim->isReplayGlobalBlock() ||
      !init)
    return;

  debugText += "ID=";
  debugText += std::to_string(carModel->getID());
  preUpdate();
  updateStep();

  if (!crashed && !carModel->isBlocked()) {
    if (dt > 0.0) following.integrate(dt);
    RoadElement* previous = roadPosition->getRoadElement();
    if (roadPosition->progress(following.getSpeed(), dt))
      onRoadElementChange(previous, roadPosition->getRoadElement());
    TrafficManager::instance()->updatePosition(roadPosition.get());
    if (roadPosition->needNextElement()) computeNextElement();
  }

  updatePosition(dt);
  updateLights();

  if (VornCarState* state = carModel->getCarState()) {
    state->setRpm(1000);
    state->setThrottle(0.5);
    state->setGearNum(4);
  }
  carModel->update(dt);
  postUpdate();
  if (debugLabel.valid()) debugLabel->setText(debugText);
}

void VornTrafficBaseCompDriver::preUpdate() {
  if (VornCarState* state = carModel->getCarState()) state->setHeadlight(VornCarState::HEADLIGHT_DIPPED);
}

void VornTrafficBaseCompDriver::computeNextElement() {
  RoadElement* e = roadPosition->getRoadElement();
  if (!e || e->nextSize() == 0) return;
  RoadElement* next = e->next(static_cast<unsigned>(std::rand()) % e->nextSize());
  if (next) roadPosition->setNextElement(next);
}

void VornTrafficBaseCompDriver::testCarAhead() {
  carAheadFound = false;
  double distance = 0.0, speed = 0.0;
  const int id = TrafficManager::instance()->findCarAhead(roadPosition.get(), distance, speed);
  carAheadId = id;
  if (id < 0) return;
  carAheadDistance = distance;
  carAheadSpeed = speed;
  carAheadFound = true;
  debugText += " AID ";
  debugText += std::to_string(id);
  const double e = roadPosition->getEffectiveLength();
  if (distance > e)
    following.applyObstacle(distance - e, speed);
  else
    following.applyObstacle(1.0, 0.0);
}

void VornTrafficBaseCompDriver::testUserCar() {
  RoadElement* element = roadPosition->getRoadElement();
  const VornCarEntity* user = VornCarManager::instance()->getUserCar();
  const VornCarModel* userModel = user ? user->getPhysics() : nullptr;
  // Without a user car there is nobody to stop for.
  if (!element || !userModel) return;
  const StreetPosition& street = GlobalCarSimState::instance()->getUserCarStreetPosition();
  const double userLength = userModel->getLength();
  const double e = roadPosition->getEffectiveLength();

  // The user car in this car's lane ahead, or in the lane it is moving
  // into: there it stands as a car would stand there, and a car moving
  // over into that lane behind it stops short of it instead of running
  // into it. A car moving out of its lane goes on: its track reaches the
  // next lane's centre before the user car (the lane change is sized so).
  if (street.segment) {
    const bool changing = roadPosition->isLaneChanging();
    const auto onUserLane = [&street](const RoadElement* x) {
      return x && x->segment() == street.segment && x->order() == street.order && x->lane() == street.lane;
    };
    const double along = street.segment->getDistance(planeOf(roadPosition->getPosition(0)), street.order);
    const bool here = onUserLane(element), into = changing && onUserLane(roadPosition->getParallelElement());
    if ((here || into) && along < street.distance) {
      if (!changing || into) following.applyObstacle(street.distance - along - e - userLength / 2, 0.0);
      return;
    }
  }

  const osg::Vec3f v = street.position - carModel->getPosition();
  const double t = roadPosition->getT();
  const double ahead = v * element->getDir(t);
  const double across = v * element->getNorm(t);
  const double halfLane = element->segment() ? element->segment()->getLaneWidth() / 2 : 0.0;
  if (std::fabs(across) < halfLane && ahead > 0.0 && ahead < kUserCarAhead)
    following.applyObstacle(ahead - e - userLength / 2, 0.0);
}

void VornTrafficBaseCompDriver::testBipeds() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || !element->segment()) return;
  const osg::Vec2f p = planeOf(element->getXYPosition(roadPosition->getT(), 0));
  const VornStreetSegment* segment = element->segment();
  bool order = element->order();
  double d = segment->getDistance(p, order);
  if (d > segment->getLength() && element->isIntersection()) {
    const RoadElement* x = element;
    while (x && x->isIntersection()) x = x->nextSize() > 0 ? x->next(0) : nullptr;
    if (x && x->segment()) {
      segment = x->segment();
      order = x->order();
      d = segment->getDistance(p, order);
    }
  }

  zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
  const zelvutils::StreetZebra* zebra = nullptr;
  double z = 0.0;
  for (const zelvutils::StreetZebra* candidate : segment->getZebras()) {
    const double at = candidate->t(order);
    if (at > d && (!zebra || at < z)) {
      zebra = candidate;
      z = at;
    }
  }
  if (zebra) {
    const int n = bipeds->bipedsNumOnZebraRightSide(zebra, order);
    if (n > 0) following.applyObstacle(z - d - carModel->getLength() - kZebraMargin, 0.0);
    debugText += " BBB ";
    debugText += std::to_string(n);
  }

  const zelvutils::BipedWildStrategy* wild = bipeds->getWildBiped();
  if (wild && wild->segment() && wild->segment() == element->segment()) {
    const osg::Vec2f dir = wild->segment()->getDir(element->order());
    const osg::Vec2f norm = wild->segment()->getNorm(element->order());
    const osg::Vec2f w = planeOf(wild->position()) - p;
    const double ahead = w * dir;
    if (ahead > 0.0 && std::fabs(w * norm) < carModel->getWidth())
      following.applyObstacle(ahead - roadPosition->getEffectiveLength(), 0.0);
  }
}

void VornTrafficBaseCompDriver::testDeadEnd() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || element->nextSize() > 0 || roadPosition->isLaneChanging()) return;
  const double room = element->getLength() - roadPosition->getT() - roadPosition->getEffectiveLength();
  following.applyObstacle(room, 0.0);
  // At rest within the car-following gap of the end: the car is stuck for
  // good, and the swarm may place it elsewhere.
  if (following.getSpeed() < kRestSpeed && room < 2.0 * following.minimumGap() / Units::_scaleFactor)
    deadEnd = true;
}

void VornTrafficBaseCompDriver::handleIntersection() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element) return;
  const VornStreetSegment* segment = element->segment();
  const zelvutils::VornStreetCorner* corner = segment ? segment->getEndCorner(element->order()) : nullptr;
  RoadElement* next = roadPosition->getNextElement();
  const double e = roadPosition->getEffectiveLength();

  osg::ref_ptr<BaseIntersectionController> linked;
  if (!controller.lock(linked) && !element->isIntersection() && next && corner && corner->isCross()) {
    const double room = element->getLength() - e - roadPosition->getT();
    // A tram is heavy and fast: the junction learns of it while it can
    // still stop gently, so that a turn across its track does not start.
    double registerRoom = kRegisterRoom;
    const VornCarState* state = carModel->getCarState();
    if (state && state->getCarType() == VornCarState::TRAM) {
      const double v = following.getSpeed();
      registerRoom = std::max(kRegisterRoom, v * v / (2.0 * kTramRegisterBraking) + kRegisterRoom / 3.0);
    }
    if (room < registerRoom && (!carAheadFound || room < carAheadDistance - e)) {
      BaseIntersectionController* c = TrafficManager::instance()->getIntersectionController(corner);
      if (c) {
        linked = c;
        controller = c;
        if (!c->registerPosition(roadPosition.get())) {
          std::cerr << "VornTrafficBaseCompDriver: failed to register position\n";
          controller = nullptr;
          linked = nullptr;
        }
      }
    }
  }

  if (!linked.valid()) return;
  debugText += "\nINT";
  // A car that cannot leave the junction keeps it closed to every cross
  // stream, and on a grid of junctions that locks whole blocks: wait before
  // the line until the exit has room. A front already over the line goes on.
  bool held = false;
  if (!element->isIntersection() && next && next->isIntersection()) {
    const double line = element->getLength() - e - roadPosition->getT();
    // Only where the car would soon have to stop for it.
    const double v = following.getSpeed();
    constexpr double kLookBraking = 3.0;  // units/s^2
    if (line > 0.0 && line < v * v / (2.0 * kLookBraking) + kExitLookRoom && exitBlocked()) {
      debugText += " EXIT";
      following.applyObstacle(line, 0.0);
      linked->holdBack(roadPosition.get());
      held = true;
      // Full lanes around a block wait for each other for good: after a
      // while the car at the line takes another way out.
      if (exitHeldSince < 0.0 || following.getSpeed() >= kRestSpeed) {
        exitHeldSince = lastUpdateTime;
      } else if (lastUpdateTime - exitHeldSince > kExitPatience && takeOtherWay(linked.get())) {
        exitHeldSince = -1.0;
      }
    }
  }
  if (!held) exitHeldSince = -1.0;
  double gap = 0.0, speed = 0.0;
  if (!held && linked->getObstacleParams(roadPosition.get(), gap, speed)) {
    debugText += linked->getInfoMessage(roadPosition.get());
    following.applyObstacle(gap, speed);
  }
  // The car leaves the junction's count only once it is past the
  // junction's pieces: on a long turn the rear is still inside while the
  // next element is already the exit lane.
  const bool approaching = next && next->isIntersection() && corner == linked->getCorner();
  if (!element->isIntersection() && !approaching) {
    linked->unregisterPosition(roadPosition.get());
    controller = nullptr;
  }
}

bool VornTrafficBaseCompDriver::takeOtherWay(BaseIntersectionController* junction) {
  const VornCarState* state = carModel->getCarState();
  if (!junction || (state && state->getCarType() == VornCarState::TRAM)) return false;
  RoadElement* element = roadPosition->getRoadElement();
  RoadElement* current = roadPosition->getNextElement();
  if (!element || element->nextSize() < 2) return false;
  const unsigned n = element->nextSize();
  const unsigned first = static_cast<unsigned>(std::rand()) % n;
  for (unsigned k = 0; k < n; ++k) {
    RoadElement* other = element->next((first + k) % n);
    if (!other || other == current || !other->isIntersection() || exitBlockedVia(other)) continue;
    junction->unregisterPosition(roadPosition.get());
    roadPosition->setNextElement(other);
    if (junction->registerPosition(roadPosition.get())) return true;
    roadPosition->setNextElement(current);
    junction->registerPosition(roadPosition.get());
    return false;
  }
  return false;
}

bool VornTrafficBaseCompDriver::exitBlocked() const { return exitBlockedVia(roadPosition->getNextElement()); }

bool VornTrafficBaseCompDriver::exitBlockedVia(RoadElement* piece) const {
  if (!piece || !piece->isIntersection()) return false;
  // The exit lane: the first element past the junction's pieces.
  constexpr int kMaxPieces = 8;
  RoadElement* exit = piece;
  for (int guard = 0; exit && exit->isIntersection() && guard < kMaxPieces; ++guard)
    exit = exit->nextSize() > 0 ? exit->next(0) : nullptr;
  if (!exit || exit->isIntersection()) return false;

  const TrafficManager* traffic = TrafficManager::instance();
  const TrafficManager::PositionList* on = traffic->positionsOn(exit);
  if (!on) return false;
  const zelvutils::RoadElementPosition* last = nullptr;
  for (const auto& p : *on)
    if (p.get() != roadPosition.get() && (!last || p->getT() < last->getT())) last = p.get();
  if (!last) return false;
  // The room the exit will have by the time this car is across: a queue
  // that moves makes room.
  constexpr double kCrossingTime = 1.5;  // s
  const double gap = following.minimumGap() / Units::_scaleFactor;
  double room = last->getT() + std::max(0.0, last->getSpeed()) * kCrossingTime;
  // Cars inside the junction bound for the same exit take their share
  // first, on every piece of their way back to the junction's entry.
  RoadElement* pieces[4 * kMaxPieces];
  std::size_t n = 0;
  for (unsigned i = 0; i < exit->prevSize() && n < 4 * kMaxPieces; ++i)
    if (RoadElement* in = exit->prev(i))
      if (in->isIntersection()) pieces[n++] = in;
  for (std::size_t k = 0; k < n; ++k) {
    if (const TrafficManager::PositionList* crossing = traffic->positionsOn(pieces[k]))
      for (const auto& p : *crossing)
        if (p.get() != roadPosition.get()) room -= p->getEffectiveLength() + gap;
    for (unsigned i = 0; i < pieces[k]->prevSize() && n < 4 * kMaxPieces; ++i)
      if (RoadElement* in = pieces[k]->prev(i))
        if (in->isIntersection() && std::find(pieces, pieces + n, in) == pieces + n) pieces[n++] = in;
  }
  return room < roadPosition->getEffectiveLength() + gap;
}

void VornTrafficBaseCompDriver::updateLights() {
  VornCarState* state = carModel->getCarState();
  if (!state) return;
  bool right = false, left = false;
  if (roadPosition->isLaneChanging()) {
    right = roadPosition->getChangeTurnType() == zelvutils::TurnRight;
    left = !right;
  } else if (RoadElement* element = roadPosition->getRoadElement()) {
    RoadElement* next = roadPosition->getNextElement();
    bool coming = element->isIntersection();
    if (!coming && element->nextSize() > 0) {
      const RoadElement* first = element->next(0);
      coming = first && first->isIntersection() && roadPosition->getT() > element->getLength() - kTurnSignalRoom;
    }
    if (coming && next && next->isIntersection()) {
      right = next->intersectionTurnType() == zelvutils::TurnRight;
      left = next->intersectionTurnType() == zelvutils::TurnLeft;
    }
  }
  if (right) {
    state->setLight(VornCarState::INDICATOR_1, true);
    state->setLight(VornCarState::INDICATOR_0, false);
  } else if (left) {
    state->setLight(VornCarState::INDICATOR_0, true);
    state->setLight(VornCarState::INDICATOR_1, false);
  } else {
    state->setLight(VornCarState::INDICATOR_0, false);
    state->setLight(VornCarState::INDICATOR_1, false);
  }

  // Between the two thresholds the lamp keeps its state; a lit lamp is set
  // again every frame, as the car state puts it out shortly after the last
  // set.
  const double acceleration = following.getAcceleration();
  if (acceleration < kBrakeLightOn)
    brakeLightOn = true;
  else if (acceleration > kBrakeLightOff)
    brakeLightOn = false;
  state->setLight(VornCarState::BRAKE_LIGHT, brakeLightOn);
}

double VornTrafficBaseCompDriver::now() const {
  const osg::Timer* timer = osg::Timer::instance();
  return timer->delta_s(timer->getStartTick(), currentTick());
}

double VornTrafficBaseCompDriver::getSpeedLimit() const {
  const RoadElement* element = roadPosition->getRoadElement();
  const VornStreetSegment* segment = element ? element->segment() : nullptr;
  if (!segment) return desiredSpeed * Units::_scaleFactor;
  const osg::Vec2f p = planeOf(element->getXYPosition(roadPosition->getT(), 0));
  return segment->getSpeedLimit(segment->getDistance(p, element->order()), element->order()) / 3.6;
}

void VornTrafficBaseCompDriver::setStartPosition(VornStreetSegment* segment, bool order, int lane, double distance) {
  if (!segment || !carModel) {
    setInit(false);
    return;
  }
  RoadElement* element = zelvutils::RoadElementManager::instance()->findElement(segment, order, lane, true);
  if (!element) {
    std::cout << "Failed to set comp car on seg " << segment->getId() << " order " << (order ? 1 : 0) << " lane "
              << lane << std::endl;
    setInit(false);
    return;
  }
  const double length = carModel->getLength();
  const osg::Vec3f start = element->startPoint();
  const double s = segment->convertToStreetCoord(planeOf(start), order).x();
  double t = distance - s - length / 2;
  // The rear must lie on the element: elsewhere the lane position would
  // have no point to stand on. A rear put at the element's start by the
  // caller's own sums may miss it by a rounding error: it stands there.
  if (t < 0.0 && t > -kPlaceRounding) t = 0.0;
  if (!std::isfinite(t) || t < 0.0 || t > element->getLength()) {
    std::cout << "VornTrafficBaseCompDriver: placement refused on seg " << segment->getId() << " order "
              << (order ? 1 : 0) << " lane " << lane << " distance " << distance << std::endl;
    setInit(false);
    return;
  }

  TrafficManager* traffic = TrafficManager::instance();
  if (roadPosition->getRoadElement() && isBusOrTram(carModel)) traffic->removeSegmentPosition(roadPosition.get());
  roadPosition->setRoadElement(element, t);
  traffic->updatePosition(roadPosition.get());
  onRoadElementChange(nullptr, element);

  const osg::Vec3f centre = (roadPosition->getPosition(0) + roadPosition->getPosition(length)) * 0.5f;
  const osg::Quat rotation = roadPosition->getRotation();
  carModel->setNewPositionAndInit(centre, rotation);
  if (VornCarState* state = carModel->getCarState()) {
    state->setPowerEnabled(true);
    state->setStarted(true);
  }
  carModel->setPosition(centre);
  carModel->setRotation(rotation);
  carModel->setBlocked(false);
  crashed = false;
  deadEnd = false;
  // A re-placed car starts at rest.
  following.setSpeed(0.0);
  brakeLightOn = false;

  osg::ref_ptr<BaseIntersectionController> linked;
  if (controller.lock(linked)) {
    linked->unregisterPosition(roadPosition.get());
    controller = nullptr;
  }
  setInit(true);
}

void VornTrafficBaseCompDriver::setInit(bool flag) {
  init = flag;
  if (flag) return;
  TrafficManager* traffic = TrafficManager::instance();
  if (roadPosition->getRoadElement() && isBusOrTram(carModel)) traffic->removeSegmentPosition(roadPosition.get());
  osg::ref_ptr<BaseIntersectionController> linked;
  if (controller.lock(linked)) {
    linked->unregisterPosition(roadPosition.get());
    controller = nullptr;
  }
  traffic->unregisterPosition(roadPosition.get());
  if (!carModel) return;
  carModel->setPosition(kParking);
  carModel->setRotation(osg::Quat());
}
