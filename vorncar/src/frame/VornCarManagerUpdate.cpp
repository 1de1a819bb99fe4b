// The car world's frame on the primary master. The steps run strictly in
// this order: the drivers read the street position and the junctions of
// this frame, the rules see the cars after they moved, and the recorder's
// frame holds the cars in list order between its two markers.
#include <vorncar/VornCarManagerUpdate.h>

#include <osg/FrameStamp>
#include <osg/NodeVisitor>
#include <osg/Timer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <cluster/VornCluster.h>
#include <roadnet/BipedManager.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/CheckBordersCallback.h>
#include <vorncar/CheckCollisionCallback.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RulesManager.h>
#include <vorncar/Swarm.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornTrafficBaseCompDriver.h>
#include "rules/CityCheckers.h"

namespace {

// The first value opens a frame's block of cars, the second stands before each car in it.
// recordCars() writes them and replay compares what it reads with them, so changing either makes
// recordings already on disk fail that check.
constexpr std::int32_t kCarsMarker = 0x13131313;
constexpr std::int32_t kCarMarker = 0x14141414;

// Turns the local x axis into world space, drops the height and scales back to length 1, so a
// slope does not weaken the result: (0.8, 0, 0.6) becomes (1, 0, 0). A car pointing straight up
// leaves a zero vector, which normalize() keeps as it is.
osg::Vec3f planeHeading(const osg::Quat& rotation) {
  osg::Vec3f h = rotation * osg::Vec3f(1, 0, 0);
  h.z() = 0;
  h.normalize();
  return h;
}

// Finds the user car's place on the street network and writes every field
// of the run's street position; false (position untouched) off the network.
bool placeUserCar(VornCarManager* manager, VornCarEntity* userCar, StreetPosition& out) {
  bool order = false, sameDirection = false;
  int lane = 0;
  zelvutils::VornStreetSegment* segment = manager->calcCarStreet(userCar, order, lane, sameDirection);
  // Leaving before the first write to out keeps the last known place for its readers; the result
  // tells the caller whether that place belongs to this moment. The model below is used untested,
  // so callers check getPhysics() first, as frame() and reInit() do.
  if (!segment) return false;
  VornCarModel* model = userCar->getPhysics();
  const osg::Vec3f position = model->getPosition();
  const osg::Vec2f planar(position.x(), position.y());
  const osg::Vec3f heading = planeHeading(model->getRotation());
  const osg::Vec2f dir = segment->getDir(order);
  out.segment = segment;
  out.order = order;
  out.headingAlong = sameDirection;
  out.distance = segment->getDistance(planar, order);
  out.deviation = segment->getDeviation(planar, order);
  out.lane = lane;
  // The dot product of two plane vectors: positive when the car points along the segment in the
  // found order, negative when it points against it. With a direction of length 1, a car turned 60
  // degrees away gives 0.5.
  out.heading = heading.x() * dir.x() + heading.y() * dir.y();
  out.cleared = 0;
  out.position = position;
  out.planePosition = planar;
  out.rotation = model->getRotation();
  return true;
}

}  // namespace

VornCarManagerUpdate::VornCarManagerUpdate() : rulesManager(new RulesManager) {
  registerCityCheckers(*rulesManager);
  // The seed is the low 32 bits of the timer's tick count, so runs differ. It is shared by
  // everything in the process that calls rand().
  std::srand(static_cast<unsigned>(osg::Timer::instance()->tick() & 0xffffffffu));
}

// A copy shares the rules manager and the swarm with its source, whatever the copy options say. It
// also takes over the last frame number, so within that same frame it would only traverse.
VornCarManagerUpdate::VornCarManagerUpdate(const VornCarManagerUpdate& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), osg::NodeCallback(other, op),
      initialized(other.initialized), bipedsPending(other.bipedsPending), rulesManager(other.rulesManager),
      swarm(other.swarm), lastTime(other.lastTime), lastFrameNumber(other.lastFrameNumber) {}

VornCarManagerUpdate::~VornCarManagerUpdate() = default;

// frame() calls this while initialized is false, so a car that joins the list afterwards gets no
// callbacks from here. Outside the city the user car alone is given the collision check, and no
// car is given the border check.
void VornCarManagerUpdate::initialize() {
  VornCarManager* manager = VornCarManager::instance();
  const bool outside = GlobalCarSimState::instance()->isOutsideCityMode();
  for (const osg::ref_ptr<VornCarEntity>& car : manager->getCars()) {
    VornCarModel* model = car->getPhysics();
    if (!model || !model->isCollisionActive()) continue;
    if (outside && car.get() != manager->getUserCar()) continue;
    model->setCheckCollisionCallback(new CheckCollisionCallback);
    if (!outside) model->setCheckGroundCallback(new CheckBordersCallback);
  }
  // Both set-ups ask first whether they have been done, so work finished elsewhere is not
  // repeated.
  zelvutils::RoadElementManager* lanes = zelvutils::RoadElementManager::instance();
  if (!lanes->isInitialized()) lanes->init();
  TrafficManager* traffic = TrafficManager::instance();
  if (!traffic->areControllersCreated()) traffic->createIntersectionControllers();
  initialized = true;
}

// The node can be visited more than once in a frame, but frame() must move and record the cars
// once. The frame number filters the repeats, while the children are traversed on each visit.
// Without a frame stamp there is no time to drive by, so nothing moves.
void VornCarManagerUpdate::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  const osg::FrameStamp* stamp = nv ? nv->getFrameStamp() : nullptr;
  if (!stamp || static_cast<int>(stamp->getFrameNumber()) == lastFrameNumber) {
    traverse(node, nv);
    return;
  }
  // Stored before frame() runs, so a nested visit during the same frame falls into the branch
  // above instead of moving the cars again.
  lastFrameNumber = static_cast<int>(stamp->getFrameNumber());
  frame(stamp);
  traverse(node, nv);
}

// The user car, its model and its state are looked up as a chain in which each may be null; the
// steps below test the link they need, so the traffic still runs without a user car.
void VornCarManagerUpdate::frame(const osg::FrameStamp* stamp) {
  VornCarManager* manager = VornCarManager::instance();
  if (!initialized) initialize();
  GlobalCarSimState* global = GlobalCarSimState::instance();
  StateRecorder* recorder = StateRecorder::instance();
  VornCarEntity* userCar = manager->getUserCar();
  VornCarModel* userModel = userCar ? userCar->getPhysics() : nullptr;
  VornCarState* userState = userModel ? userModel->getCarState() : nullptr;

  // The user car on the street network.
  osg::Vec3f userPosition;
  osg::Quat userRotation;
  bool onStreet = false;
  // A reference into the global state: placeUserCar() writes straight into what the drivers and
  // rules read later in the frame.
  StreetPosition& street = global->getUserCarStreetPosition();
  if (userModel) {
    userPosition = userModel->getPosition();
    userRotation = userModel->getRotation();
    VornMakeClass::carPos = userPosition;
    // Taken before placeUserCar() overwrites the segment; without it a change of segment could not
    // be noticed and the route text would not follow.
    const zelvutils::VornStreetSegment* previous = street.segment;
    onStreet = placeUserCar(manager, userCar, street);
    if (onStreet && street.segment != previous && global->getHighlightRouteText()) global->updateRouteText();
  }
  // Built on the first frame because it needs the car list and the user car's place. With no user
  // model it starts from the origin and an unturned rotation.
  if (!swarm.valid()) swarm = new Swarm(manager->getCars(), userPosition, userRotation);

  // The headlight's number precedes the cars' block in the recorder's stream, so this step has to
  // stay ahead of recordCars().
  if (userState) {
    recordFlags(userState);
    recordHeadlight(manager, userState);
  }
  if (bipedsPending) {
    zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
    if (userModel && bipeds->isInit()) {
      bipeds->initBipeds(osg::Vec3f(userPosition.x(), userPosition.y(), 0), street.segment, street.order);
      bipeds->setOn(true);
    }
    // The request is spent even if there was no user model or the bipeds were not ready; here it
    // is raised again by reInit().
    bipedsPending = false;
  }

  // The start of this frame's travel, read before the drivers run; moveCars() measures the
  // distance driven from it.
  const osg::Vec3f before = userModel ? userModel->getPosition() : osg::Vec3f();
  const double now = osg::Timer::instance()->time_s();
  // Real time since the previous frame, which recordCars() hands to the models in a replay. The
  // drivers work from the frame stamp instead.
  const double dt = now - lastTime;
  lastTime = now;

  TrafficManager::instance()->updateIntersections();
  moveCars(manager, stamp, userCar, userPosition, before);
  recordCars(manager, recorder, dt);

  if (userModel && !global->isOutsideCityMode()) {
    rulesManager->updateSounds(userCar);
    rulesManager->check(userCar, global->getUserCarStreetPosition());
    // The position is read from the model again because userPosition still holds the place before
    // the move.
    swarm->update(userModel->getPosition(), userModel->getRotation());
  }
  // Skipped off the network, where street still holds an older segment. The position and the
  // segment passed on both date from before the move, so they match each other.
  if (onStreet) feedBipeds(manager, stamp, userPosition, street);
  if (userState) writePanel(userState);
  global->updatePerakTimer();
}

// Started and motion-started are latches: this method sets them and does not take them back. A
// speed of exactly 1.0 does not yet count as motion.
void VornCarManagerUpdate::recordFlags(VornCarState* userState) {
  StateRecorder* recorder = StateRecorder::instance();
  GlobalCarSimState* global = GlobalCarSimState::instance();
  if (userState->isStarted()) recorder->setStarted(true);
  if (userState->getSpeed() > 1.0 && !global->getMotionStarted()) global->setMotionStarted(true);
  if (recorder->isJustStopReplay()) global->setReplayGlobalBlock(true);
  // After a replay the trainee takes over only by pressing the accelerator.
  if (global->isReplayGlobalBlock()) {
    // While the block lasts, frames are dropped from the recording, so the wait is not part of it,
    // and feedBipeds() stands still. A throttle of exactly 0.1 keeps the block.
    if (userState->getThrottle() > 0.1)
      global->setReplayGlobalBlock(false);
    else
      recorder->ignoreCurrentFrame();
  }
}

// One number per frame passes through the recorder here. Reading and writing must keep the same
// place in the frame, or the cars' marker is looked for at the wrong position.
void VornCarManagerUpdate::recordHeadlight(VornCarManager* manager, VornCarState* userState) {
  StateRecorder* recorder = StateRecorder::instance();
  if (recorder->isReplaying()) {
    const std::int32_t mode = recorder->getInt();
    // A number outside the known modes is not applied, but it has been read, so the stream stays
    // in step.
    if (mode >= VornCarState::HEADLIGHT_OFF && mode <= VornCarState::HEADLIGHT_FULL)
      manager->setUserLight(static_cast<VornCarState::HeadlightMode>(mode));
  }
  if (recorder->isRecording()) recorder->putInt(userState->getHeadlight());
  // Comes after the recording, so the frame in which the power goes off still stores the old mode.
  // A replayed mode is overruled in the same way when there is no power.
  if (!userState->isPowerEnabled() && userState->getHeadlight() != VornCarState::HEADLIGHT_OFF)
    manager->setUserLight(VornCarState::HEADLIGHT_OFF);
}

void VornCarManagerUpdate::moveCars(VornCarManager* manager, const osg::FrameStamp* stamp, VornCarEntity* userCar,
                                    const osg::Vec3f& userPosition, const osg::Vec3f& before) {
  GlobalCarSimState* global = GlobalCarSimState::instance();
  for (const osg::ref_ptr<VornCarEntity>& car : manager->getCars()) {
    if (VornDriver* driver = car->getDriver()) driver->update(stamp);
    VornCarModel* model = car->getPhysics();
    if (!model) continue;
    const osg::Vec3f position = model->getPosition();
    // Measured in the plane from the user car's place at the start of the frame, whichever cars
    // have moved already. The square saves a root: offsets of 30 and 40 store 2500.
    const double dx = position.x() - userPosition.x(), dy = position.y() - userPosition.y();
    if (VornCarState* state = model->getCarState()) state->setDistance2ToUserCar(dx * dx + dy * dy);
    if (car.get() == userCar) {
      // The length moved in this frame, height included, times 1.25: a move of 2 adds 2.5.
      global->setSumDistance(global->getSumDistance() + 1.25 * (position - before).length());
    } else if (VornCarState* state = model->getCarState()) {
      if (VornCarSound* sound = state->getSound()) {
        // Asks the model again, so a car listed after the user car compares with the moved
        // position and one listed before it with the old one.
        const osg::Vec3f user = userCar && userCar->getPhysics() ? userCar->getPhysics()->getPosition() : userPosition;
        sound->checkVicinityWithUser(position, user);
      }
    }
  }
}

// A frame's block is the cars' marker, the count, then for each car its own marker and its model's
// data. Replay reads in the same order, so a change on one side needs the same change on the
// other. A car without a model still takes a marker.
void VornCarManagerUpdate::recordCars(VornCarManager* manager, StateRecorder* recorder, double dt) {
  const VornCarManager::CarList& cars = manager->getCars();
  const std::int32_t count = static_cast<std::int32_t>(cars.size());
  const bool recording = recorder->isRecording();
  const bool replaying = recorder->isReplaying();
  if (recording) {
    recorder->putInt(kCarsMarker);
    recorder->putInt(count);
  }
  if (replaying && !replayHeaderMatches(recorder, count)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    VornCarModel* model = cars[i]->getPhysics();
    if (replaying) {
      if (recorder->getInt() != kCarMarker)
        std::fprintf(stderr, "ERROR: Wrong car start marker in record file %d\n", static_cast<int>(i));
      if (model) model->replay(dt);
    }
    if (recording) {
      recorder->putInt(kCarMarker);
      if (model) model->record();
    }
  }
}

bool VornCarManagerUpdate::replayHeaderMatches(StateRecorder* recorder, std::int32_t count) {
  // A frame whose start marker or car count does not match this run would
  // feed every car another car's state: report it and skip the cars.
  bool ok = true;
  if (recorder->getInt() != kCarsMarker) {
    std::fprintf(stderr, "ERROR: Wrong cars start marker in record file\n");
    ok = false;
  }
  // Read even when the marker was wrong, so both mismatches are reported and two numbers are
  // consumed either way.
  if (recorder->getInt() != count) {
    std::fprintf(stderr, "ERROR: Wrong cars size\n");
    ok = false;
  }
  return ok;
}

void VornCarManagerUpdate::feedBipeds(VornCarManager* manager, const osg::FrameStamp* stamp,
                                      const osg::Vec3f& userPosition, const StreetPosition& street) {
  zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
  GlobalCarSimState* global = GlobalCarSimState::instance();
  if (!bipeds->isInit() || global->isIncidentGlobalBlock() || global->isReplayGlobalBlock()) return;
  const VornCarManager::CarList& cars = manager->getCars();
  for (size_t i = 0; i < cars.size(); ++i) {
    VornTrafficBaseCompDriver* driver = dynamic_cast<VornTrafficBaseCompDriver*>(cars[i]->getDriver());
    if (!driver) continue;
    // Bus data is filed under the car's place in the list, so the index counts all cars, not just
    // buses and trams.
    const int index = static_cast<int>(i);
    // A driver that is not ready has its entry marked invalid, so the bipeds do not go on using
    // old data for it.
    if (!driver->isInit()) {
      bipeds->setBusInfoValid(index, false);
      continue;
    }
    VornCarModel* model = cars[i]->getPhysics();
    VornCarState* state = model ? model->getCarState() : nullptr;
    if (!state) continue;
    const VornCarState::CarType type = state->getCarType();
    if (type != VornCarState::BUS && type != VornCarState::TRAM) continue;
    const bool bus = type == VornCarState::BUS;
    bipeds->setBusInfo(index, model->getPosition(), model->getRotation(), model->getLength(), model->getWidth(),
                       bus ? 1.0 : 0.2, driver->getCurrentSegment(), driver->getCurrentOrder(),
                       zelvutils::StopStationType(bus ? 0 : 1), driver->isBusTramStop(),
                       driver->busTramTimeFromStop());
  }
  // Runs after the loop so that the bipeds react to this frame's buses and trams.
  bipeds->updateBipeds(stamp->getReferenceTime(), osg::Vec3f(userPosition.x(), userPosition.y(), 0), street.segment,
                       street.order);
}

void VornCarManagerUpdate::writePanel(VornCarState* userState) {
  VornCluster* cluster = VornCluster::instance();
  if (cluster->getNumPanels() < 1) return;
  // The two values go out in a fixed order, speed first. The factor 3.6 turns metres per second
  // into kilometres per hour: 20 gives 72 before _speedFactor.
  cluster->dataConverter.write8(userState->getSpeed() * 3.6 * Units::_speedFactor);
  cluster->dataConverter.write8(userState->isStarted() ? userState->getRpm() : 0.0);
}

// Prepares a new start without repeating initialize(), so the callbacks stay in place. The bipeds
// are only requested here; the next frame() sets them out around the car's new place.
void VornCarManagerUpdate::reInit() {
  VornCarManager* manager = VornCarManager::instance();
  VornCarEntity* userCar = manager->getUserCar();
  VornCarModel* userModel = userCar ? userCar->getPhysics() : nullptr;
  if (swarm.valid() && userModel) swarm->initialize(userModel->getPosition(), userModel->getRotation());
  rulesManager->reset();
  bipedsPending = true;
  GlobalCarSimState* global = GlobalCarSimState::instance();
  if (!global->getRouteMode() || !userModel) return;
  StreetPosition& street = global->getUserCarStreetPosition();
  // The car is placed anew first, because the route comes from the segment it now stands on: the
  // first one listed, or -1 if there is none. initRoute() follows once the number is set.
  if (placeUserCar(manager, userCar, street)) {
    const std::vector<int>& routes = street.segment->getRoutes();
    global->setRouteNum(routes.empty() ? -1 : routes.front());
  } else {
    // Off the network no segment names a route: the run has none.
    global->setRouteNum(-1);
  }
  global->initRoute();
}
