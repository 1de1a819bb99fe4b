#include <vorncar/VornTramwayDriver.h>

#include <osg/Quat>

#include <cmath>

#include <osgAudio/SoundState.h>
#include <roadnet/RoadElement.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetSegment.h>
#include <sound/VornSound.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

using zelvutils::RoadElement;
using zelvutils::VornStreetSegment;

namespace {
constexpr double kMaxStep = 0.5;          // s: a longer frame counts as this, as in the base step
constexpr double kStopDuration = 10.0;    // s at a tram stop
constexpr double kStopPast = 4.0;         // units the front halts past the stop position
constexpr double kBellBeforeStop = 10.0;  // units
constexpr double kBellAfterStop = 10.0;   // units
constexpr double kBellSpeed = 1.0;        // units/s: slower trams do not ring
constexpr double kSoundOn2 = 100.0;       // squared units: heard within 10
constexpr double kSoundOff2 = 225.0;      // squared units: silent beyond 15
constexpr int kTramStop = 1;              // stop station type of a tram stop
constexpr double kRestSpeed = 0.05;       // units/s: a tram this slow stands
// A chain of elements on one segment is never longer than this; a longer
// one is a ring and qualifies no branch.
constexpr int kMaxWalk = 64;

osg::Vec2f planeOf(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }

void setDoors(VornCarModel* model, bool open) {
  if (model) model->setDoorOpened(open);
}
}  // namespace

VornTramwayDriver::VornTramwayDriver(VornCarModel* model) : VornTrafficBaseCompDriver(model) {}

VornTramwayDriver* VornTramwayDriver::getPartner() const {
  osg::ref_ptr<VornTramwayDriver> p;
  return partnerLink.lock(p) ? p.get() : nullptr;
}

void VornTramwayDriver::update(const osg::FrameStamp* stamp) {
  if (connectionRole == FRONT) return;
  VornTrafficBaseCompDriver::update(stamp);
  osg::ref_ptr<VornTramwayDriver> partner;
  if (partnerLink.lock(partner)) partner->updateFront(stamp);
}

void VornTramwayDriver::setInit(bool flag) {
  VornTrafficBaseCompDriver::setInit(flag);
  if (flag || connectionRole != DRIVING) return;
  // The front car is posed on this car's track every frame: left in the
  // train, it would stand where the train was, in a live lane.
  osg::ref_ptr<VornTramwayDriver> partner;
  if (partnerLink.lock(partner) && partner->isInit()) partner->setInit(false);
}

void VornTramwayDriver::updateFront(const osg::FrameStamp* stamp) {
  if (!stamp || !carModel) return;
  const double reference = stamp->getReferenceTime();
  double dt = reference - lastUpdateTime;
  if (std::isfinite(reference)) lastUpdateTime = reference;
  // Limited as the driving car's step: a stall or a clock that goes back
  // must not turn the wheels by a long or a negative step.
  if (!(dt <= kMaxStep)) dt = kMaxStep;
  if (dt < 0.0) dt = 0.0;

  GlobalCarSimState* sim = GlobalCarSimState::instance();
  if (sim->isPauseTraffic()) return;
  if (StateRecorder::instance()->isReplaying() || sim->isIncidentGlobalBlock() || sim->isReplayGlobalBlock() ||
      !init)
    return;
  preUpdate();
  updatePosition(dt);
  updateLights();
  carModel->update(dt);
  postUpdate();
}

void VornTramwayDriver::updateStep() {
  setInitialAcc();
  testCarAhead();
  testUserCar();
  testTramwayStops();
  testDeadEnd();
  handleIntersection();
}

void VornTramwayDriver::testDeadEnd() {
  // A track end, or a branching none of whose ways carries the route: the
  // tram halts with its front at the end of its element, not in the
  // junction beyond. Resting there, it is stuck for good.
  if (!roadPosition->getRoadElement() || roadPosition->isLaneChanging()) return;
  if (roadPosition->needNextElement()) computeNextElement();
  if (!roadPosition->needNextElement()) return;
  const double room =
      roadPosition->getRoadElement()->getLength() - roadPosition->getT() - roadPosition->getEffectiveLength();
  following.applyObstacle(room, 0.0);
  if (following.getSpeed() < kRestSpeed && room < 2.0 * following.minimumGap() / Units::_scaleFactor) deadEnd = true;
}

void VornTramwayDriver::setInitialAcc() {
  // Speed limits are for cars: a tram keeps its own speed.
  following.resetAcceleration();
  following.applyFreeRoad(desiredSpeed);
}

void VornTramwayDriver::preUpdate() {
  bellRequest = false;
  if (VornCarState* state = carModel->getCarState()) state->setHeadlight(VornCarState::HEADLIGHT_DIPPED);
}

void VornTramwayDriver::computeNextElement() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element) return;
  const VornStreetSegment* here = element->segment();
  for (unsigned i = 0; i < element->nextSize(); ++i) {
    RoadElement* candidate = element->next(i);
    // The first element past this segment tells where the branch leads.
    const RoadElement* x = candidate;
    for (int steps = 0; x && x->segment() == here && steps < kMaxWalk; ++steps)
      x = x->nextSize() > 0 ? x->next(0) : nullptr;
    if (!x || x->segment() == here || !x->segment()) continue;
    if (x->segment()->hasTramRoute(routeNum)) {
      roadPosition->setNextElement(candidate);
      return;
    }
  }
}

void VornTramwayDriver::testTramwayStops() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || !element->toLine() || element->isIntersection()) return;
  const VornStreetSegment* segment = element->segment();
  const bool order = element->order();
  if (!segment || !segment->hasStopStation(order) || segment->getStopStationType() != kTramStop) return;

  const double stop = segment->getStopStationT(order);
  const double s = segment->convertToStreetCoord(planeOf(element->startPoint()), order).x();
  const double front = roadPosition->getT() + roadPosition->getEffectiveLength();
  const double gap = stop - s + kStopPast - front;
  TrafficManager* traffic = TrafficManager::instance();
  VornTramwayDriver* partner = getPartner();

  if (stopServed && busTramTimeFromStop() > kStopDuration) {
    atStop = false;
    setDoors(carModel, false);
    if (partner) setDoors(partner->getCarModel(), false);
    if (gap > -kBellAfterStop) {
      bellRequest = true;
      traffic->removeSegmentPosition(roadPosition.get());
    }
    return;
  }
  if (gap <= 0.0) return;
  following.applyObstacle(gap, 0.0);
  if (gap < kBellBeforeStop && following.getSpeed() > kBellSpeed) {
    bellRequest = true;
    // Cars behind wait while the tram serves its stop.
    traffic->addSegmentPosition(roadPosition.get());
  }
  if (front > stop - s && !stopServed) {
    stopServed = true;
    atStop = true;
    stopStartTime = now();
    setDoors(carModel, true);
    if (partner) setDoors(partner->getCarModel(), true);
  }
}

void VornTramwayDriver::updatePosition(double dt) {
  const double length = carModel->getLength();
  osg::Vec3f centre;
  osg::Quat rotation;
  VornTramwayDriver* partner = connectionRole == FRONT ? getPartner() : nullptr;
  if (partner) {
    // Ahead of the driving car, the coupling gap between the two.
    const zelvutils::RoadElementPosition* p = partner->getRoadPosition();
    const osg::Vec3f a = p->getPosition(length + connectionGap);
    const osg::Vec3f b = p->getPosition(2.0 * length + connectionGap);
    centre = (a + b) * 0.5f;
    osg::Vec3f v = b - a;
    v.normalize();
    rotation = osg::Quat(std::atan2(v.y(), v.x()), osg::Vec3f(0.f, 0.f, 1.f));
  } else {
    centre = (roadPosition->getPosition(0) + roadPosition->getPosition(length)) * 0.5f;
    rotation = roadPosition->getRotation();
  }
  // Crashed or blocked, the wheels stand still; the body is still posed on
  // the track, so a front car stays on its train.
  const double radius = carModel->getWheelRadius();
  if (!crashed && !carModel->isBlocked() && radius > 0.0)
    carModel->setWheelAxisAngle(carModel->getWheelAxisAngle() + dt * following.getSpeed() / radius);
  carModel->setPosition(centre);
  carModel->setRotation(rotation);
}

void VornTramwayDriver::postUpdate() {
  VornCarState* state = carModel->getCarState();
  const double speed = following.getSpeed();
  if (state && (state->getLight(VornCarState::INDICATOR_0) || state->getLight(VornCarState::INDICATOR_1)) &&
      speed > kBellSpeed)
    bellRequest = true;
  if (connectionRole == FRONT) return;

  osg::ref_ptr<VornTramwayDriver> partner;
  if (partnerLink.lock(partner)) {
    zelvutils::RoadElementPosition* p = partner->getRoadPosition();
    RoadElement* next = roadPosition->getNextElement();
    p->setRoadElement(roadPosition->getRoadElement(), roadPosition->getT());
    if (next && p->getNextElement() != next) p->setNextElement(next);
  }

  VornCarSound* sound = state ? state->getSound() : nullptr;
  if (!sound) return;
  osg::Vec3f user = GlobalCarSimState::instance()->getUserCarStreetPosition().position;
  const VornCarEntity* userCar = VornCarManager::instance()->getUserCar();
  if (userCar && userCar->getPhysics()) user = userCar->getPhysics()->getPosition();
  const osg::Vec3f position = carModel->getPosition();
  const double d2 = (position - user).length2();
  VornSoundState* running = sound->getSoundState("tramsound");
  VornSoundState* bell = sound->getSoundState("tramring");
  if (d2 > kSoundOff2) {
    if (running && running->isPlaying()) running->stop();
    if (bell && bell->isPlaying()) bell->stop();
  } else if (d2 < kSoundOn2) {
    if (running && running->getSoundState()) {
      running->getSoundState()->setPosition(position);
      running->getSoundState()->setGain(static_cast<float>(speed / desiredSpeed));
      running->play(true);
    }
    if (bell && bell->getSoundState()) {
      if (bellRequest && speed > kBellSpeed) {
        bell->getSoundState()->setPosition(position);
        bell->getSoundState()->setGain(1.f);
        bell->play(true);
      } else if (bell->isPlaying()) {
        bell->stop();
      }
    }
  }
}

void VornTramwayDriver::setStartPosition(VornStreetSegment* segment, bool order, int lane, double distance) {
  VornTrafficBaseCompDriver::setStartPosition(segment, order, lane, distance);
  if (!init) return;
  if (connectionRole == FRONT) TrafficManager::instance()->unregisterPosition(roadPosition.get());
  stopServed = false;
  atStop = false;
}

void VornTramwayDriver::onRoadElementChange(RoadElement* previous, RoadElement* current) {
  if (!previous || !current || previous->segment() != current->segment()) stopServed = false;
}

void VornTramwayDriver::setConnection(VornTramwayDriver* partner, ConnectionRole role) {
  partnerLink = partner;
  connectionRole = role;
  const double length = carModel ? carModel->getLength() : roadPosition->getLength();
  if (role == DRIVING) {
    // Obstacles and the traffic manager see the whole train.
    roadPosition->setEffectiveLength(2.0 * length + connectionGap);
  } else {
    roadPosition->setEffectiveLength(roadPosition->getLength());
    if (role == FRONT) TrafficManager::instance()->unregisterPosition(roadPosition.get());
  }
}
