// The swarm's start-up spread, its frame step and the tram placement.
#include <vorncar/Swarm.h>

#include <osg/MatrixTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>

#include <kvo/rand15.h>
#include <roadnet/CarMarkers.h>
#include <roadnet/MarkerStore.h>
#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornDriver.h>
#include <vorncar/VornTramwayDriver.h>

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace swarm_detail {
// Debug displays, off in a normal run.
constexpr bool kShowPlacements = false;
constexpr bool kShowSegments = false;
// Parked cars on the right-hand lane of a segment of this kind.
constexpr int kParkedOnRightLane = 2;

osg::Vec2f plane(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }
bool evenDraw() { return kvo::rand15() % 2 == 0; }
// A draw in [0, n); callers make sure n > 0.
int drawBelow(int n) { return kvo::rand15() % n; }

// Within the narrow cone ahead of the user car and near enough to be seen.
bool inSight(const osg::Vec2f& fromUser, const osg::Vec2f& heading) {
  const double length = fromUser.length();
  if (length <= 0.0) return false;
  return (fromUser * heading) / length > Swarm::kAheadCone &&
         std::fabs(fromUser.x()) + std::fabs(fromUser.y()) < Swarm::kAheadKeep;
}

VornCarState* stateOf(const VornCarEntity* car) {
  VornCarModel* model = car->getPhysics();
  VornCarState* state = model ? model->getCarState() : nullptr;
  return state ? state : car->getState();
}

int carTypeOf(const VornCarEntity* car) {
  const VornCarState* state = stateOf(car);
  return state ? static_cast<int>(state->getCarType()) : static_cast<int>(VornCarState::CAR);
}
}  // namespace swarm_detail


Swarm::Swarm(const CarList& list, const osg::Vec3f& userPosition, const osg::Quat& userRotation) : cars(list) {
  initialize(userPosition, userRotation);
}

Swarm::~Swarm() = default;

Swarm::Radii Swarm::radiiFor(std::size_t carCount) {
  if (carCount <= kFewCars) return Radii{100.0, 500.0, 400.0};
  return Radii{2000.0, 7000.0, 6000.0};
}

VornBaseCompDriver* Swarm::compDriverOf(const VornCarEntity* car) {
  VornDriver* any = car ? car->getDriver() : nullptr;
  return any ? any->asCompDriver() : nullptr;
}

VornBaseCompDriver* Swarm::takingPart(const VornCarEntity* car) {
  if (!car || !car->getPhysics()) return nullptr;
  VornBaseCompDriver* driver = compDriverOf(car);
  if (!driver) return nullptr;
  const VornCarShell* shell = car->getShell();
  if (shell && !shell->isEnabled()) return nullptr;
  return driver;
}

// A tram is a car its tram driver runs (the car manager gives one to every
// car of the tram type).
bool Swarm::isTram(const VornCarEntity* car) {
  const VornBaseCompDriver* driver = compDriverOf(car);
  return driver && driver->isTramway();
}

// ---- placement helpers ------------------------------------------------------

double Swarm::freeLength(const VornStreetSegment* s, bool o, double margin, double& offset) {
  const double length = s->getLength();
  const double endTrue = length - s->getDistanceToStopline(true, s->getBeginPoint(true)) + margin;
  const double endFalse = length - s->getDistanceToStopline(false, s->getBeginPoint(false)) + margin;
  // Driving in direction o the zone of the other direction's stop line
  // lies at the start.
  offset = o ? endFalse : endTrue;
  return length - endTrue - endFalse;
}

int Swarm::drawLane(const VornStreetSegment* s, bool o, int carType, bool& ok) {
  const int left = s->hasLeftLane(o) ? 1 : 0;
  const int count = s->getTotalLanes(o) + left;
  ok = count > 0;
  if (!ok) return 0;
  int lane = swarm_detail::drawBelow(count) - left;
  const int right = s->getRightLaneNumber(o);
  // Parked cars stand on the right-hand lane: one further left, when there is one.
  const bool parkedRight = static_cast<int>(s->getStaticCarsType(o)) == swarm_detail::kParkedOnRightLane;
  if (parkedRight && lane == right && lane - 1 >= -left) --lane;
  if (s->isOneWay() && swarm_detail::evenDraw()) lane -= s->getTotalLanes(o);
  if (carType == VornCarState::BUS) {
    if (s->hasBusLane())
      lane = right;
    else if (lane < right - 1)
      lane = right - 1;
  }
  return lane;
}

osg::Vec3f Swarm::placementPoint(const VornStreetSegment* s, bool o, int lane, double distance) {
  const osg::Vec2f p = s->getBeginPoint(o) + s->getDir(o) * static_cast<float>(distance) -
                       s->getNorm(o) * static_cast<float>((lane + 0.5) * s->getLaneWidth());
  return osg::Vec3f(p.x(), p.y(), 0.f);
}

bool Swarm::fitOnLane(const VornStreetSegment* s, bool o, int lane, double length, double& distance,
                      osg::Vec3f& centre) {
  const zelvutils::RoadElement* e = zelvutils::RoadElementManager::instance()->findElement(s, o, lane, true);
  if (!e || !std::isfinite(distance)) return false;
  const osg::Vec3f start = e->startPoint();
  const double begin = s->convertToStreetCoord(osg::Vec2f(start.x(), start.y()), o).x();
  // The draws measure the free length from the other direction's stop line
  // to the car's centre, and a lane begins there or later: half a car from
  // its beginning the rear would stand in the junction behind. Half a car
  // from its end the front would stand past the stop line, where a car at
  // rest is taken for one already crossing and drives on against the light.
  double along = distance - begin;
  if (along < 0.0 || along > e->getLength() || e->getLength() < length) return false;
  along = std::clamp(along, length / 2, e->getLength() - length / 2);
  distance = begin + along;
  centre = e->getXYPosition(along, 0.0);
  return std::isfinite(centre.x()) && std::isfinite(centre.y());
}

void Swarm::place(std::size_t index, VornStreetSegment* s, bool o, int lane, double distance) {
  VornBaseCompDriver* driver = compDriverOf(cars[index].get());
  if (!driver) return;
  driver->setStartPosition(s, o, lane, distance);
  refile(index);
  if (driver->isInit()) placements.push_back(placementPoint(s, o, lane, distance));
}

// ---- start-up ---------------------------------------------------------------

void Swarm::initialize(const osg::Vec3f& userPosition, const osg::Quat&) {
  ++initializations;
  placements.clear();
  slotsValid = false;
  for (const osg::ref_ptr<VornCarEntity>& car : cars)
    if (VornBaseCompDriver* driver = takingPart(car.get())) driver->setInit(false);
  rebuildIndex();

  bool order = true;
  VornStreetSegment* s = VornStreetManager::instance()->findNearestSegment(swarm_detail::plane(userPosition), order);
  const bool usable = s && !s->isDeadEnd() && !s->doNotSpawnCompCarsHere();

  if (usable) {
    for (std::size_t i = 0; i < cars.size(); ++i) {
      VornCarEntity* car = cars[i].get();
      if (!takingPart(car) || isTram(car)) continue;
      const bool o = s->isOneWay() ? s->getOneWayOrder() : swarm_detail::evenDraw();
      bool ok = false;
      const int lane = drawLane(s, o, swarm_detail::carTypeOf(car), ok);
      double offset = 0.0;
      const double free = freeLength(s, o, kStopLineMargin, offset);
      if (!ok || !(free > 1.0)) continue;
      double distance = swarm_detail::drawBelow(static_cast<int>(free)) + offset;
      const double length = car->getPhysics()->getLength();
      // Kept clear of the user car where the car will really stand: the
      // drawn point lies beside the lane where a partition or a tram track
      // runs between the directions.
      osg::Vec3f p;
      if (fitOnLane(s, o, lane, length, distance, p) &&
          checkCarIntersection(s, o, lane, distance, length, kStartOverlap) &&
          (swarm_detail::plane(p) - swarm_detail::plane(userPosition)).length2() > kStartExclusion * kStartExclusion)
        place(i, s, o, lane, distance);
    }
  }

  // Trams go on their routes wherever the user car starts.
  std::vector<std::size_t> trams;
  int onUserStreet = -1;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    VornCarEntity* car = cars[i].get();
    if (!takingPart(car) || !isTram(car)) continue;
    trams.push_back(i);
    const VornCarShell* shell = car->getShell();
    const int route = shell ? shell->getTramRouteNumber() : -1;
    if (usable && onUserStreet < 0 && s->hasTramRoute(route) && placeTramway(car, s)) {
      onUserStreet = static_cast<int>(i);
      continue;
    }
    placeTramway(car, nullptr);
  }

  // Two-car trains of the same route, until the share is reached; the tram
  // on the user's street stays single.
  std::set<int> coupled;
  const auto idOf = [this](std::size_t i) { return cars[i]->getPhysics()->getID(); };
  const auto routeOf = [this](std::size_t i) {
    const VornCarShell* shell = cars[i]->getShell();
    return shell ? shell->getTramRouteNumber() : -1;
  };
  // A run initialised again pairs its trams afresh.
  for (std::size_t i : trams) {
    VornTramwayDriver* driver = dynamic_cast<VornTramwayDriver*>(cars[i]->getDriver());
    if (driver && static_cast<int>(driver->getConnectionRole()) != 0)
      driver->setConnection(nullptr, VornTramwayDriver::ConnectionRole(0));
  }
  if (onUserStreet >= 0) coupled.insert(idOf(static_cast<std::size_t>(onUserStreet)));
  // A tram that found no place stays parked and out of any train: its
  // partner would be posed on a track it never stood on.
  const auto placed = [this](std::size_t i) {
    const VornBaseCompDriver* driver = takingPart(cars[i].get());
    return driver && driver->isInit();
  };
  const int limit = static_cast<int>(kCoupledShare * static_cast<double>(trams.size()));
  for (std::size_t a = 0; a < trams.size(); ++a) {
    const std::size_t i = trams[a];
    if (coupled.count(idOf(i)) || !placed(i)) continue;
    for (std::size_t b = a + 1; b < trams.size(); ++b) {
      const std::size_t j = trams[b];
      if (coupled.count(idOf(j)) || routeOf(j) != routeOf(i) || !placed(j)) continue;
      VornTramwayDriver* front = dynamic_cast<VornTramwayDriver*>(cars[i]->getDriver());
      VornTramwayDriver* driving = dynamic_cast<VornTramwayDriver*>(cars[j]->getDriver());
      if (front && driving) {
        front->setConnection(driving, VornTramwayDriver::ConnectionRole(1));
        driving->setConnection(front, VornTramwayDriver::ConnectionRole(2));
        coupled.insert(idOf(i));
        coupled.insert(idOf(j));
      }
      break;
    }
    if (static_cast<int>(coupled.size()) > limit) break;
  }

  if (swarm_detail::kShowPlacements) showCarPositions();
}

bool Swarm::placeTramway(VornCarEntity* tram, VornStreetSegment* given) {
  return placeTramwayWhere(tram, given, nullptr);
}

bool Swarm::placeTramwayWhere(VornCarEntity* tram, VornStreetSegment* given,
                              const std::function<bool(const osg::Vec3f&)>& accept) {
  std::size_t index = cars.size();
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (cars[i].get() == tram) index = i;
  if (index == cars.size() || !tram->getPhysics()) return false;

  const VornCarShell* shell = tram->getShell();
  const int route = shell ? shell->getTramRouteNumber() : -1;
  std::vector<VornStreetSegment*> candidates;
  if (!given) {
    for (VornStreetSegment* s : VornStreetManager::instance()->getSegments())
      if (s && s->hasTramRoute(route)) candidates.push_back(s);
    if (candidates.empty()) {
      std::cerr << "No routes found for tramway\n";
      return false;
    }
  }
  const double length = tram->getPhysics()->getLength();
  // A driving car carries its front car ahead of it: the whole train needs
  // the room.
  VornTramwayDriver* tramDriver = dynamic_cast<VornTramwayDriver*>(tram->getDriver());
  VornTramwayDriver* front = tramDriver && tramDriver->getConnectionRole() == VornTramwayDriver::DRIVING
                                 ? tramDriver->getPartner()
                                 : nullptr;
  const double ahead = front ? length + tramDriver->getConnectionGap() : 0.0;
  const int lane = VornStreetSegment::centerLane;
  for (int attempt = 0; attempt < kTramAttempts; ++attempt) {
    VornStreetSegment* s = given ? given : candidates[swarm_detail::drawBelow(static_cast<int>(candidates.size()))];
    const bool o = s->isOneWay() ? s->getOneWayOrder() : swarm_detail::evenDraw();
    double offset = 0.0;
    const double free = freeLength(s, o, kStopLineMargin, offset);
    if (!(free > 1.0)) {
      if (given) return false;
      continue;
    }
    if (!(free - ahead > 1.0)) continue;
    double distance = swarm_detail::drawBelow(static_cast<int>(free - ahead)) + offset;
    osg::Vec3f centre;
    if (!fitOnLane(s, o, lane, length, distance, centre)) continue;
    if (!checkCarIntersection(s, o, lane, distance + ahead / 2, length + ahead, kStartOverlap)) continue;
    if (accept && !accept(placementPoint(s, o, lane, distance))) continue;
    if (tramDriver) tramDriver->setRouteNum(route);
    place(index, s, o, lane, distance);
    VornBaseCompDriver* driver = compDriverOf(tram);
    if (front && driver && driver->isInit()) {
      front->setStartPosition(s, o, lane, distance);
      // The front car counts where it now stands for the rest of the frame.
      for (std::size_t i = 0; i < cars.size(); ++i)
        if (cars[i]->getDriver() == front) refile(i);
    }
    return driver && driver->isInit();
  }
  return false;
}

// ---- frame step -------------------------------------------------------------

void Swarm::update(const osg::Vec3f& userPosition, const osg::Quat& userRotation) {
  ++updates;
  placements.clear();
  const osg::Vec3f h3 = userRotation * osg::Vec3f(1.f, 0.f, 0.f);
  const osg::Vec2f heading(h3.x(), h3.y());
  const osg::Vec2f user = swarm_detail::plane(userPosition);
  // A tram halted for good at the end of its track goes back on its route
  // out of sight, wherever the user car is; its front car follows it.
  bool indexed = false;
  for (const osg::ref_ptr<VornCarEntity>& car : cars) {
    VornBaseCompDriver* driver = takingPart(car.get());
    if (!driver || !isTram(car.get()) || !driver->isInit() || !driver->isDeadEnd()) continue;
    if (!indexed) rebuildIndex();
    indexed = true;
    placeTramwayWhere(car.get(), nullptr, [&](const osg::Vec3f& point) {
      const osg::Vec2f fromUser = swarm_detail::plane(point) - user;
      return fromUser.length2() > kFarRadius * kFarRadius && !swarm_detail::inSight(fromUser, heading);
    });
  }

  bool o = true;
  VornStreetSegment* s = VornStreetManager::instance()->findNearestSegment(user, o);
  if (!s) return;
  if (heading * s->getDir(o) < 0) o = !o;
  if (s->isOneWay() && s->getOneWayOrder() != o) return;

  getPossibleAndStartSegments(s, o, getRadii());
  if (swarm_detail::kShowSegments) showPossibleSegments();
  if (start.slots.empty()) return;
  rebuildIndex();

  const double userDistance = s->getDistance(user, o);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    VornCarEntity* car = cars[i].get();
    VornBaseCompDriver* driver = takingPart(car);
    if (!driver || isTram(car)) continue;
    if (driver->isInit() && !driver->isDeadEnd()) {
      const osg::Vec2f p = swarm_detail::plane(car->getPhysics()->getPosition());
      const osg::Vec2f fromUser = p - user;
      const double d2 = fromUser.length2();
      if (VornCarShell* shell = car->getShell()) shell->updateDistance2ToUserCar(d2);
      if (d2 < kKeepRadius * kKeepRadius) continue;
      const VornStreetSegment* at = driver->getCurrentSegment();
      if (at && possible.hasWalked(at) && d2 < kPossibleKeepRadius * kPossibleKeepRadius) continue;
      if (swarm_detail::inSight(fromUser, heading)) continue;
      if (at == s && s->isMagistralStreet() && s->getDistance(p, o) < userDistance - kMainStreetMargin) continue;
    }
    replace(i, s, o, userDistance, userPosition, osg::Vec3f(heading.x(), heading.y(), 0.f));
  }

  if (swarm_detail::kShowPlacements) showCarPositions();
}

bool Swarm::replace(std::size_t index, const VornStreetSegment* s, bool o, double userDistance,
                    const osg::Vec3f& userPosition, const osg::Vec3f& heading) {
  VornCarEntity* car = cars[index].get();
  const Slot slot = start.slots[static_cast<std::size_t>(swarm_detail::drawBelow(static_cast<int>(start.slots.size())))];
  VornStreetSegment* t = slot.second;
  const bool p = slot.first;
  double offset = 0.0;
  const double free = freeLength(t, p, 0.0, offset);
  if (!(free > 1.0)) return false;
  double distance = swarm_detail::drawBelow(static_cast<int>(free)) + offset;
  bool ok = false;
  const int lane = drawLane(t, p, swarm_detail::carTypeOf(car), ok);
  if (!ok || t->isDeadEnd()) return false;
  const double length = car->getPhysics()->getLength();
  osg::Vec3f centre;
  if (!fitOnLane(t, p, lane, length, distance, centre)) return false;
  if (!checkCarIntersection(t, p, lane, distance, length, kReplaceOverlap)) return false;

  const osg::Vec3f point = placementPoint(t, p, lane, distance);
  const osg::Vec2f fromUser = swarm_detail::plane(point) - swarm_detail::plane(userPosition);
  const bool behindOnUserStreet =
      t == s && p == o && s->getDistance(swarm_detail::plane(point), o) < userDistance - kFarRadius - length;
  const bool far = fromUser.length2() > kFarRadius * kFarRadius || behindOnUserStreet;
  if (!far || swarm_detail::inSight(fromUser, swarm_detail::plane(heading))) return false;
  place(index, t, p, lane, distance);
  return true;
}

// ---- debug displays ---------------------------------------------------------

void Swarm::showCarPositions() {
  MarkerStore* store = MarkerStore::instance();
  for (const osg::Vec3f& p : placements) {
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrix::translate(p));
    at->addChild(buildMarker(1.0, 3.0, osg::Vec4f(1.f, 0.f, 1.f, 1.f)));
    store->addTempMarker(at.get());
  }
}

void Swarm::showPossibleSegments() {
  if (!debugGroup.valid()) debugGroup = new osg::Group;
  debugGroup->removeChildren(0, debugGroup->getNumChildren());
  const auto bars = [this](const SlotList& list, float z, const osg::Vec4f& colour) {
    std::set<std::pair<const VornStreetSegment*, bool>> drawn;
    for (const Slot slot : list.slots) {
      const VornStreetSegment* s = slot.second;
      if (!drawn.insert(std::make_pair(s, slot.first)).second) continue;
      const double w = s->getLaneWidth();
      debugGroup->addChild(
          buildBarMarker(s->getBeginPoint(slot.first), s->getEndPoint(slot.first), w, 0.2, -w, z, colour));
    }
  };
  bars(possible, 0.3f, osg::Vec4f(0.f, 0.f, 1.f, 1.f));
  bars(start, 0.6f, osg::Vec4f(0.f, 1.f, 0.f, 1.f));
  if (!debugGroupAdded) {
    MarkerStore::instance()->addMarker(debugGroup.get());
    debugGroupAdded = true;
  }
}
