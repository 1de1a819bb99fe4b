// The car manager: the cars of the run, their restart, the user car's
// headlights and bodies, and the stream the slaves follow.
#include <vorncar/VornCarManager.h>

#include <osg/LOD>
#include <osg/Light>
#include <osg/PositionAttitudeTransform>

#include <devices/ClusterDevices.h>
#include <kvo/world.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarFactory.h>
#include <vorncar/RulesManager.h>
#include <vorncar/Swarm.h>
#include <vorncar/VornCarManagerUpdate.h>

#include "carmanager/CarStreetGrid.h"
#include "carmanager/CompDrivers.h"

namespace {
// The manager is kept per kvo::World, not in a plain static, so instance() answers for the world
// that is current at the call.
osg::ref_ptr<VornCarManager>& managerSlot() {
  return kvo::World::current().slot<osg::ref_ptr<VornCarManager>>();
}

// Bytes of one parked car in the stream: type, Vec3, Quat.
constexpr size_t kStaticCarBytes = 4 + 3 * 4 + 4 * 8;

// The most parked cars the kerbs of this process's street network can
// hold: along each side of a segment every car takes its length and at
// least the smallest gap of the density table (1), so no placement, and no
// record of one, has more.
size_t parkedCarRoom(VornCarFactory* factory) {
  // Zero stands for "no usable length yet". Types of no or endless length are left out by the same
  // test as in usableStaticCarTypes(), since no car of them is placed.
  double shortest = 0;
  const int types = factory ? factory->getNumStaticCarTypes() : 0;
  for (int t = 0; t < types; ++t) {
    const double length = factory->buildStaticCar(t).length;
    if (length > 0 && std::isfinite(length) && (shortest == 0 || length < shortest)) shortest = length;
  }
  // Without a usable type there is no room at all, so read() refuses any count above zero.
  if (shortest == 0) return 0;
  double room = 0;
  for (const zelvutils::VornStreetSegment* s : zelvutils::VornStreetManager::instance()->getSegments()) {
    const double length = s->getLength();
    // With a street of 100 and a shortest car of 4, one side holds floor(100 / 5) + 1 = 21 cars
    // and both sides 42. The added one covers a last car that reaches past the end.
    if (length > 0 && std::isfinite(length)) room += 2 * (std::floor(length / (1.0 + shortest)) + 1);
  }
  // The upper bound keeps the sum within what size_t can take before the cast.
  return static_cast<size_t>(std::min(room, 1e9));
}

// The number is the OpenGL light the source occupies, so the two headlights need different ones.
// The colour comes from the ambient part, as diffuse is black. At a distance of 10 the attenuation
// leaves 1 / (1 + 0.2 + 0.04), about 0.81.
osg::Light* makeHeadlight(int number, const osg::Vec4& position) {
  osg::Light* light = new osg::Light(number);
  light->setAmbient(osg::Vec4(1, 1, 1, 1));
  light->setDiffuse(osg::Vec4(0, 0, 0, 1));
  light->setPosition(position);
  light->setDirection(osg::Vec3(1, 0, 0));
  light->setConstantAttenuation(1.0f);
  light->setLinearAttenuation(0.02f);
  light->setQuadraticAttenuation(0.0004f);
  light->setSpotExponent(30.0f);
  light->setSpotCutoff(20.0f);
  return light;
}

// Sets the mode in up to three places: the source itself, the given state set and the state set of
// each direct child of the group, which is created if missing. A null source, as before the lights
// are set up, changes nothing.
void switchLight(osg::LightSource* source, osg::StateSet* stateSet, osg::Group* group, bool on) {
  if (!source) return;
  const osg::StateAttribute::GLModeValue mode = on ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
  source->setLocalStateSetModes(mode);
  if (stateSet) source->setStateSetModes(*stateSet, mode);
  if (group)
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
      source->setStateSetModes(*group->getChild(i)->getOrCreateStateSet(), mode);
}
}  // namespace

VornCarManager* VornCarManager::instance() {
  osg::ref_ptr<VornCarManager>& s = managerSlot();
  if (!s.valid()) s = new VornCarManager();
  return s.get();
}

// The slot takes a reference to the manager. Passing null empties it, and the next instance()
// builds a fresh one.
void VornCarManager::setInstanceForTest(VornCarManager* manager) { managerSlot() = manager; }

VornCarManager::VornCarManager() { setProcessEnd(nullptr); }

// The cars and groups held by ref_ptr are shared with the original, not cloned; the copy operation
// is applied to the osg::Group base alone. A new field has to be added to this list too, or the
// copy starts with that field's default.
VornCarManager::VornCarManager(const VornCarManager& other, const osg::CopyOp& op)
    : osg::Group(other, op),
      ISerializable(other),
      userCar(other.userCar),
      homePositions(other.homePositions),
      homeRotations(other.homeRotations),
      initDone(other.initDone),
      withUpdate(other.withUpdate),
      factory(other.factory),
      cars(other.cars),
      hiddenCars(other.hiddenCars),
      carsGroup(other.carsGroup),
      staticCarsGroup(other.staticCarsGroup),
      positionNum(other.positionNum),
      staticCarDescriptions(other.staticCarDescriptions),
      staticCarsChanged(other.staticCarsChanged),
      insideBodyPending(other.insideBodyPending),
      outsideBodyPending(other.outsideBodyPending),
      lightStateSet(other.lightStateSet),
      light2Group(other.light2Group),
      userLight1(other.userLight1),
      userLight2(other.userLight2),
      userCarLightUniform(other.userCarLightUniform),
      compCarsLightsEnabled(other.compCarsLightsEnabled),
      streetLamps(other.streetLamps),
      density(other.density),
      replaceRequested(other.replaceRequested),
      truckExercise(other.truckExercise),
      noParkingAreas(other.noParkingAreas),
      processEnd(other.processEnd),
      cachedPerakMarker(other.cachedPerakMarker),
      perakMarkerRead(other.perakMarkerRead),
      streetGrid(other.streetGrid) {}

VornCarManager::~VornCarManager() = default;

// A null function restores the default, which ends the process with the given code; the
// constructor uses this to set it.
void VornCarManager::setProcessEnd(std::function<void(int)> end) {
  if (end)
    processEnd = std::move(end);
  else
    processEnd = [](int code) { std::exit(code); };
}

// Asked for once per manager. Later restarts work with the remembered answer, even if the source
// of the marker has changed since.
int VornCarManager::perakMarker() {
  if (!perakMarkerRead) {
    cachedPerakMarker = Kvo2ParmClass().KVO2Perak();
    perakMarkerRead = true;
  }
  return cachedPerakMarker;
}

// ---- set-up ----------------------------------------------------------------------------

void VornCarManager::init(bool update) {
  Kvo2ParmClass().KVO2conditions();
  GlobalCarSimState::instance()->reset();
  insideBodyPending = false;

  // A factory handed over earlier with setFactory() is kept.
  if (!factory.valid()) factory = new VornCarFactory();
  // The old groups are detached before new ones take their place; otherwise a second init() would
  // leave the former cars in the scene.
  if (carsGroup.valid()) removeChild(carsGroup.get());
  if (staticCarsGroup.valid()) removeChild(staticCarsGroup.get());
  carsGroup = new osg::Group;
  staticCarsGroup = new osg::Group;

  readStaticCarDensity();

  addChild(carsGroup.get());
  addChild(staticCarsGroup.get());

  // Decides whether this manager moves the cars. When false, createCars() assigns no drivers and
  // reInit() stops after its general resets.
  withUpdate = update;
  if (withUpdate) setUpdateCallback(new VornCarManagerUpdate());

  positionNum = 0;
  compCarsLightsEnabled = false;
  initDone = true;
  streetGrid.reset();
  zelvutils::VornStreetManager::instance()->getTrainingArea()->reInit();
}

// Hands the car back without making it userCar or adding it to cars; that stays with the caller.
// Without a factory, so before init() or setFactory(), the answer is null.
VornCarEntity* VornCarManager::buildUserCar(const std::string& carType) {
  if (!factory.valid()) return nullptr;
  return factory->buildUserCar(carType);
}

void VornCarManager::setLandscape(osg::Node* landscape) {
  if (factory.valid()) factory->setLandscape(landscape);
}

void VornCarManager::setStreetLamps(zelvutils::StreetLamps* lamps) { streetLamps = lamps; }

void VornCarManager::setFactory(VornCarFactory* f) { factory = f; }

void VornCarManager::createCars(int n) {
  // In a replay the recorded number of cars replaces the one asked for.
  if (StateRecorder::instance()->fromFileMode()) n = StateRecorder::instance()->getNumCars();
  std::cout << "Number of cars: " << n << std::endl;
  if (!factory.valid()) return;
  for (int i = 0; i < n; ++i) {
    osg::ref_ptr<VornCarEntity> car = factory->buildCompCar(i, n);
    // A car that cannot be built is left out, so cars may end up with fewer than n entries.
    if (!car.valid()) continue;
    if (car->getState()) car->getState()->setStarted(true);
    if (withUpdate && car->getPhysics()) {
      const int type = car->getState() ? static_cast<int>(car->getState()->getCarType()) : 0;
      // The driver is entered both in the car and in its physics, and the two entries have to name
      // the same object. A car that gets no driver here is passed over when setNumberOfCars()
      // looks for cars to hide.
      if (VornBaseCompDriver* driver = createCompDriver(car->getPhysics(), type)) {
        car->setDriver(driver);
        car->getPhysics()->setCarDriver(driver);
      }
    }
    addCar(car.get());
  }
}

// The place in cars is what identifies a car in the stream: write() sends one flag per entry
// without a count. Master and slaves therefore have to add the same cars in the same order.
void VornCarManager::addCar(VornCarEntity* car) {
  if (!car) return;
  cars.push_back(car);
  if (carsGroup.valid() && car->getShell()) carsGroup->addChild(car->getShell());
}

int VornCarManager::getCarIndex(const VornCarEntity* car) const {
  for (size_t i = 0; i < cars.size(); ++i)
    if (cars[i].get() == car) return static_cast<int>(i);
  return -1;
}

// Shows or hides existing cars and builds none. Hidden cars stay in cars, so their indexes and the
// layout of the stream do not change.
void VornCarManager::setNumberOfCars(int n) {
  const int current = getCurrentNumberOfCars();
  if (n > current) {
    // Takes back the car hidden last, and stops early when no hidden ones are left, even if n is
    // not reached.
    for (int k = current; k < n && !hiddenCars.empty(); ++k) {
      osg::ref_ptr<VornCarEntity> car = hiddenCars.back();
      hiddenCars.pop_back();
      if (VornCarShell* shell = car->getShell()) {
        shell->setEnabled(true);
        if (carsGroup.valid()) carsGroup->addChild(shell);
      }
      // The swarm places it.
      if (car->getPhysics()) car->getPhysics()->setPosition(osg::Vec3f(0, 0, -10));
    }
    return;
  }
  int out = 0;
  // With 10 cars and n = 7 at most three are hidden, searched from the front. Cars without a
  // shell, already disabled or without a computer driver are passed over, so fewer may go.
  for (size_t i = 0; i < cars.size() && out < current - n; ++i) {
    VornCarEntity* car = cars[i].get();
    VornCarShell* shell = car->getShell();
    VornBaseCompDriver* driver = dynamic_cast<VornBaseCompDriver*>(car->getDriver());
    if (!shell || !shell->isEnabled() || !driver) continue;
    shell->setEnabled(false);
    hiddenCars.push_back(car);
    if (carsGroup.valid()) carsGroup->removeChild(shell);
    driver->setInit(false);
    ++out;
  }
}

void VornCarManager::setHomePos(unsigned i, const osg::Vec3f& position, const osg::Quat& rotation) {
  // Replaces an existing entry and does not extend the list; setHomePositions() sets its size.
  // What is thrown is a plain string, so a handler for std::exception does not catch it.
  if (i >= homePositions.size() || i >= homeRotations.size()) throw "Index of homePos is out of range";
  homePositions[i] = position;
  homeRotations[i] = rotation;
}

void VornCarManager::setHomePositions(std::vector<HomePosition> positions) {
  homePositions.clear();
  homeRotations.clear();
  for (const HomePosition& p : positions) {
    homePositions.push_back(p.first);
    homeRotations.push_back(p.second);
  }
}

// The resets at the top run for every call. Without updating, or with an index past the home
// positions, it ends there, and the car, the training area, the recorder and the devices are left
// alone.
void VornCarManager::reInit(unsigned i) {
  GlobalCarSimState::instance()->reset();
  const int marker = perakMarker();
  vorn::ExamGroundState::instance()->restartReset();
  vorn::ExamGroundState::instance()->examEngineStopped = false;
  streetGrid.reset();
  if (!withUpdate || i >= homePositions.size()) return;

  positionNum = i;
  zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  area->reInit();
  if (userCar.valid() && userCar->getPhysics())
    userCar->getPhysics()->setNewPositionAndInit(homePositions[i], homeRotations[i]);
  if (VornCarManagerUpdate* update = dynamic_cast<VornCarManagerUpdate*>(getUpdateCallback())) update->reInit();

  if (!GlobalCarSimState::instance()->isOutsideCityMode()) {
    if (area->isFigurPlaneExist()) {
      area->setDoskaProgress(0);
      area->setDoskaFail(false);
      area->standUpApparatus();
    }
  } else if (marker == 0) {
    area->resetFlagsPerak0();
  } else if (marker == -1) {
    area->resetFlags();
  }

  StateRecorder* recorder = StateRecorder::instance();
  recorder->setStarted(false);
  // Manual recording and replay are ended before the continuous recording is flushed, so neither
  // runs on across the restart.
  if (recorder->isManualRecording()) recorder->stopManualRecord();
  if (recorder->isManualReplaying()) recorder->stopManualReplay();
  recorder->flushContinuousRecording();

  // Only devices already bound to this node: a restart opens none.
  const int node = VornCluster::instance()->getId();
  for (osg::ref_ptr<cluster::Device>& d : cluster::DeviceManager::instance()->getDeviceList())
    if (d.valid() && d->getNodeId() == node && (d->getIndex() == 0 || d->getIndex() == 1))
      d->initAccumulatedState();

  if (userCar.valid())
    if (VornUserDriver* driver = dynamic_cast<VornUserDriver*>(userCar->getDriver())) driver->reInit();
}

// ---- headlights ------------------------------------------------------------------------

void VornCarManager::initLights(osg::StateSet* stateSet) {
  // Leaves the light, the uniform and the car's headlight state all off. They have to start in
  // agreement, because setUserLight() does nothing when asked for the mode the state already
  // holds. userCar must be set before, or the light is not attached to its shell.
  lightStateSet = stateSet;
  userLight1 = new osg::LightSource;
  userLight1->setLight(makeHeadlight(1, osg::Vec4(1.35f, -0.35f, 0.5f, 1.0f)));
  userLight1->setLocalStateSetModes(osg::StateAttribute::OFF);
  if (stateSet) userLight1->setStateSetModes(*stateSet, osg::StateAttribute::OFF);
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->setLightSource(userLight1.get());
  userCarLightUniform = new osg::Uniform("userCarLight", false);
  if (stateSet) stateSet->addUniform(userCarLightUniform.get());
  if (userCar.valid() && userCar->getState()) userCar->getState()->setHeadlight(VornCarState::HEADLIGHT_OFF);
}

void VornCarManager::initLight2(osg::Group* group) {
  light2Group = group;
  userLight2 = new osg::LightSource;
  // Mirrors the first headlight across the car's length axis, with +0.35 instead of -0.35.
  userLight2->setLight(makeHeadlight(2, osg::Vec4(1.35f, 0.35f, 0.5f, 1.0f)));
  userLight2->setLocalStateSetModes(osg::StateAttribute::OFF);
  switchLight(userLight2.get(), nullptr, group, false);
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->addChild(userLight2.get());
}

void VornCarManager::setUserLight(VornCarState::HeadlightMode mode) {
  if (!userCar.valid() || !userCar->getState()) return;
  VornCarState* state = userCar->getState();
  // read() calls this for each frame it takes in, so an unchanged mode returns before any state
  // set is touched.
  if (state->getHeadlight() == mode) return;
  state->setHeadlight(mode);
  if (!userLight1.valid()) return;

  // Dipped light burns regardless of the power, full light needs it switched on; other modes put
  // both lamps out.
  const bool on = mode == VornCarState::HEADLIGHT_DIPPED ||
                  (mode == VornCarState::HEADLIGHT_FULL && state->isPowerEnabled());
  switchLight(userLight1.get(), lightStateSet.get(), light2Group.get(), on);
  switchLight(userLight2.get(), lightStateSet.get(), light2Group.get(), on);
  if (userCarLightUniform.valid()) userCarLightUniform->set(on);
  if (!on) return;
  const bool dipped = mode == VornCarState::HEADLIGHT_DIPPED;
  // Replaces the starting values of makeHeadlight(). The linear term sets the reach: at a distance
  // of 20 dipped light keeps 1 / 3.16, about 0.32, and full light 1 / 1.56, about 0.64.
  for (osg::LightSource* source : {userLight1.get(), userLight2.get()}) {
    osg::Light* light = source ? source->getLight() : nullptr;
    if (!light) continue;
    light->setAmbient(osg::Vec4(2, 2, 2, 1));
    light->setDirection(osg::Vec3(1, 0, 0));
    light->setSpotCutoff(40.0f);
    light->setSpotExponent(dipped ? 25.0f : 30.0f);
    light->setLinearAttenuation(dipped ? 0.1f : 0.02f);
  }
}

void VornCarManager::setCompCarsLightsEnabled(bool enabled) {
  // The state asked for, not a switch: a second "on" must not put the
  // computer cars' lights out.
  compCarsLightsEnabled = enabled;
  const VornCarState::HeadlightMode mode =
      compCarsLightsEnabled ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_OFF;
  for (const osg::ref_ptr<VornCarEntity>& car : cars)
    if (car != userCar && car->getState()) car->getState()->setHeadlight(mode);
}

// ---- bodies ----------------------------------------------------------------------------

void VornCarManager::showNormalUserCarBody() {
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->showInsideBody();
  // Remembered until the next write(), which sends it and clears it, so the slaves are told of the
  // change once.
  insideBodyPending = true;
  GlobalCarSimState::instance()->setCameraOutside(false);
  GlobalCarSimState::instance()->updateRouteText();
}

void VornCarManager::showStaticUserCarBody() {
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->showOutsideBody();
  outsideBodyPending = true;
  GlobalCarSimState::instance()->setCameraOutside(true);
  GlobalCarSimState::instance()->hideRouteText();
}

// ---- cluster stream --------------------------------------------------------------------

void VornCarManager::write(DataConverter* c) {
  // The order and width of everything written here has to match read() step by step, as the stream
  // carries no field names. The parked cars go out after a change and are otherwise replaced by a
  // single 0.
  if (staticCarsChanged) {
    staticCarsChanged = false;
    c->write4(std::int32_t(1));
    c->write4(static_cast<std::int32_t>(staticCarDescriptions.size()));
    for (const StaticCarDescription& d : staticCarDescriptions) {
      c->write4(static_cast<std::int32_t>(d.type));
      c->write(d.position);
      c->write(d.attitude);
    }
  } else {
    c->write4(std::int32_t(0));
  }
  for (const osg::ref_ptr<VornCarEntity>& car : cars)
    c->write4(std::int32_t(car->getShell() && car->getShell()->isEnabled() ? 1 : 0));
  c->write4(std::int32_t(insideBodyPending ? 1 : 0));
  insideBodyPending = false;
  c->write4(std::int32_t(outsideBodyPending ? 1 : 0));
  outsideBodyPending = false;
  // Without a user car or its state the headlight is sent as off, so the field is there in every
  // frame.
  const VornCarState* state = userCar.valid() ? userCar->getState() : nullptr;
  c->write4(static_cast<std::int32_t>(state ? state->getHeadlight() : VornCarState::HEADLIGHT_OFF));
  c->write4(std::int32_t(GlobalCarSimState::instance()->isDriveModeEnabled() ? 1 : 0));
}

void VornCarManager::read(DataConverter* c) {
  if (c->read4() > 0) {
    // One entry takes 4 + 12 + 32 = 48 bytes, so with 480 bytes left a count of 10 passes and 11
    // does not.
    const std::int32_t count = c->read4();
    // Each parked car takes its bytes: a count the stream cannot hold is
    // refused, and with it the rest of this frame's stream.
    if (count < 0 || static_cast<size_t>(count) > c->remaining() / kStaticCarBytes) {
      std::cerr << "VornCarManager::read: parked-car count " << count << " does not fit the stream" << std::endl;
      return;
    }
    // A count the stream holds but the street network cannot (a peer that
    // is not our master) would tie the process up building cars.
    const size_t room = parkedCarRoom(factory.get());
    if (static_cast<size_t>(count) > room) {
      std::cerr << "VornCarManager::read: parked-car count " << count << " is more than the kerbs hold ("
                << room << ")" << std::endl;
      return;
    }
    // Distance switching follows this process's own parameters; the stream carries type, position
    // and attitude alone.
    Kvo2ParmClass parm;
    parm.KVO2flagParm();
    const int types = factory.valid() ? factory->getNumStaticCarTypes() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // The whole entry is read before the type is checked, so that passing over an unknown type
      // leaves the stream at the start of the next one.
      const std::int32_t type = c->read4();
      const osg::Vec3f position = c->readVec3();
      const osg::Quat attitude = c->readQuat();
      if (type < 0 || type >= types) {
        std::cerr << "VornCarManager::read: unknown parked-car type " << type << std::endl;
        continue;
      }
      if (osg::Node* node = makeStaticCarNode(type, position, attitude, parm.lodOn && parm.lodParked,
                                              parm.distParked))
        if (staticCarsGroup.valid()) staticCarsGroup->addChild(node);
    }
  }
  for (const osg::ref_ptr<VornCarEntity>& car : cars) {
    // Read before the shell is looked at, for the same reason: a car without a shell still has its
    // flag in the stream.
    const bool inScene = c->read4() > 0;
    VornCarShell* shell = car->getShell();
    if (!shell || !carsGroup.valid()) continue;
    // A group can hold the same child twice, so the shell is added only if it is not in it yet.
    const bool present = carsGroup->containsNode(shell);
    if (inScene && !present) carsGroup->addChild(shell);
    if (!inScene && present) carsGroup->removeChild(shell);
    shell->setEnabled(inScene);
  }
  // The read stands first in the condition, so its value is taken from the stream even when there
  // is no user car. Placed behind the other tests it could be left unread and shift the fields
  // that follow.
  if (c->read4() > 0 && userCar.valid() && userCar->getShell()) userCar->getShell()->showInsideBody();
  if (c->read4() > 0 && userCar.valid() && userCar->getShell()) userCar->getShell()->showOutsideBody();
  const std::int32_t mode = c->read4();
  // A number outside the known modes is ignored before the cast, and the headlights stay as they
  // are.
  if (mode >= VornCarState::HEADLIGHT_OFF && mode <= VornCarState::HEADLIGHT_FULL)
    setUserLight(static_cast<VornCarState::HeadlightMode>(mode));
  GlobalCarSimState::instance()->setDriveModeEnabled(c->read4() > 0);
  if (userCar.valid() && userCar->getPhysics()) VornMakeClass::carPos = userCar->getPhysics()->getPosition();
}
