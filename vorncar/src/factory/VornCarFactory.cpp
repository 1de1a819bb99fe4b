/*
 * Loads the car types from the data folders and builds cars from them, each with physics, state, a
 * drawn shell and, on the leading process, sound. The constructor reads the static types at once,
 * while the computer cars' types are read when the first such car is asked for by number. Both
 * user and computer cars end in buildCar, which makes the model, then the shell, then the sound,
 * and joins them in an entity registered with the cluster. Counters for ids, bodies, trams and
 * replay run on from car to car, so the order of builds decides what a car gets.
 */
#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarFactory.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornSizeVisitor.h>

#include <osg/Geode>
#include <osg/Math>
#include <osg/PositionAttitudeTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/StateSet>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cstdio>
#include <iostream>

#include "factory/CarChoice.h"

namespace {

// Message "error in the structure of a file (value)".
constexpr int kCarTypeFaultMessage = 7;
// The interior is drawn only this close to the eye.
constexpr float kInteriorRange = 50.0f;

// The first byte of a small file of the working folder, which is all that
// the selector and marker files say; false when the file is missing, or
// there but no regular file (said with message 5).
bool firstBytes(const char* name, std::string& head) {
  // A plain missing file is a normal answer and stays silent; only a refused read brings up the
  // message box.
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(kvo::nativePath(name), head, 1, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name);
  return false;
}

// The data folder of one kind ("kvo_dat03"), chosen by the selector file
// of the working folder; "" when the file is missing or names no drive.
std::string dataFolder(const char* selector, const std::string& kind) {
  std::string head;
  if (!firstBytes(selector, head)) return std::string();
  // The byte goes through unsigned char so that no character of the file can be mistaken for EOF,
  // which here stands for an empty file.
  const int letter = head.empty() ? EOF : static_cast<unsigned char>(head[0]);
  Kvo2ParmClass parm;
  // The selector file must exist even here, where its letter is not used: from base version 3 on,
  // and on Vista, the drive is fixed. Only in the last case does the letter count, so a file
  // starting with "E" gives "E:/kvo_dat03".
  if (parm.getBaseVer() >= 3.0f) return std::string(parm.vista() ? "C" : "D") + ":\\dat_qvkvo\\" + kind;
  if (parm.vista()) return "C:\\sys_pemo\\" + kind;
  if (letter == EOF) return std::string();
  return std::string(1, static_cast<char>(letter)) + ":/" + kind;
}

bool exists(const std::string& folder) {
  const std::string native = kvo::nativePath(folder);
  return kvo::fileExists(native);
}

unsigned childCount(const osg::Group* g) { return g ? g->getNumChildren() : 0u; }

// A needle drawn where the car folder has no needle model.
osg::PositionAttitudeTransform* drawnNeedle(double length) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(), 0.001f, static_cast<float>(length))));
  osg::ref_ptr<osg::PositionAttitudeTransform> pat = new osg::PositionAttitudeTransform;
  // A cylinder is centred on its origin and lies along z, so it is raised by half its length to
  // put its lower end at the turning point: a length of 0.1 then reaches from 0 to 0.1.
  pat->setPosition(osg::Vec3d(0.0, 0.0, length / 2.0));
  pat->addChild(geode.get());
  return pat.release();
}

// Only a file that starts with "1" switches the area on; a missing or empty file counts as off.
bool trainingAreaInScene() {
  std::string head;
  return firstBytes("_figdrxy.txt", head) && !head.empty() && head[0] == '1';
}

}  // namespace

VornCarFactory::VornCarFactory() : VornCarFactory(*VornCluster::instance()) {}

// The static types are read during construction, so a new factory touches the disk at once; the
// computer cars' types wait for buildCompCar(i, n).
VornCarFactory::VornCarFactory(VornCluster& c) : cluster(&c) { loadStaticCars(); }

// Takes over the loaded types instead of reading the folders again, and its counters go on from
// the values the source had at this moment. From then on the two factories count separately.
VornCarFactory::VornCarFactory(const VornCarFactory& other)
    : osg::Group(other),
      cluster(other.cluster),
      nextModelId(other.nextModelId),
      landscape(other.landscape),
      staticCarsEnabled(other.staticCarsEnabled),
      dynamicCarsEnabled(other.dynamicCarsEnabled),
      staticCarsFolder(other.staticCarsFolder),
      dynamicCarsFolder(other.dynamicCarsFolder),
      staticCarTypes(other.staticCarTypes),
      compCarTypes(other.compCarTypes),
      tramCounter(other.tramCounter),
      replayCarCounter(other.replayCarCounter),
      lastShellParts(other.lastShellParts) {}

VornCarFactory::~VornCarFactory() = default;

// Only cars built after this call get the node, since makePhysics hands it to the model during the
// build.
void VornCarFactory::setLandscape(osg::Node* node) {
  if (landscape.get() != node) landscape = node;
}

// The index counts the models that were loaded, not the files in the folder, and must lie between
// 0 and the number of types less one; it is not checked here.
StaticCarTypeDescription& VornCarFactory::buildStaticCar(int index) {
  return staticCarTypes[static_cast<size_t>(index)];
}

bool VornCarFactory::leadsRun() const { return cluster->isPrimaryMaster() || cluster->isSingleMaster(); }

void VornCarFactory::loadStaticCars() {
  const std::string folder = dataFolder("_p_dat03.txt", "kvo_dat03");
  // A missing folder turns the static cars off for this factory as a whole, not just for this
  // call.
  if (folder.empty() || !exists(folder)) staticCarsEnabled = false;
  if (!staticCarsEnabled) return;
  staticCarsFolder = folder + "/";
  const std::string native = kvo::nativePath(folder);
  const std::vector<std::string> files = kvo::listDirectory(native, "*.ive", kvo::ListKind::Files);
  if (files.empty()) {
    std::printf("loadStaticCars: dir %s is empty\n", staticCarsFolder.c_str());
    return;
  }
  for (const std::string& file : files) {
    osg::ref_ptr<osg::Node> node = kvo::readNodeFile(native + "/" + file);
    // A model that cannot be read is left out, so the types after it move down by one index.
    if (!node) continue;
    // The visitor is made anew for each file so that the box of one model does not grow by that of
    // the one before.
    VornSizeVisitor size;
    node->accept(size);
    const osg::BoundingBox& bb = size.getBoundingBox();
    StaticCarTypeDescription d;
    d.node = node;
    // A model without geometry has no size rather than a negative one.
    if (bb.valid()) {
      // Doubling the largest coordinate gives the full size only for a model centred on its
      // origin, with its length along x: a yMax of 0.9 makes a width of 1.8.
      d.width = 2.0 * bb.yMax();
      d.length = 2.0 * bb.xMax();
    }
    staticCarTypes.push_back(d);
  }
}

// Needed before buildCompCar can find a type by name, because that lookup does not load anything
// itself. The map's key is the name of the type's folder.
void VornCarFactory::loadDynamicCars() {
  const std::string folder = dataFolder("_p_dat04.txt", "kvo_dat04");
  if (folder.empty() || !exists(folder)) dynamicCarsEnabled = false;
  if (!dynamicCarsEnabled) return;
  dynamicCarsFolder = folder + "/";
  const std::string native = kvo::nativePath(folder);
  const std::vector<std::string> entries = kvo::listDirectory(native, "*", kvo::ListKind::All);
  if (entries.empty()) {
    std::printf("loadDynamicCars: dir %s is empty\n", dynamicCarsFolder.c_str());
    return;
  }
  // Asked once for all types: a later change of the city mode does not reach the descriptions
  // already loaded.
  const bool outside = GlobalCarSimState::instance()->isOutsideCityMode();
  for (const std::string& name : entries) {
    // The dot test drops "." and ".." as well as hidden entries; "patrol" is left out here and
    // refused again by name in buildCompCar.
    if (name.empty() || name[0] == '.' || name == "patrol") continue;
    const std::string path = native + "/" + name;
    if (!kvo::isDirectory(path)) continue;
    compCarTypes[name] = loadCarNodesTypeDescription(path, false, outside);
  }
}

// The description is read afresh for each user car and dropped at the end, so its build count does
// not carry over to the next one. Null when the name has no folder.
VornCarEntity* VornCarFactory::buildUserCar(const std::string& name) {
  const std::string folder = userCarFolder(name);
  if (folder.empty()) return nullptr;
  CarNodesTypeDescription description = loadCarNodesTypeDescription(
      kvo::nativePath(folder), true, GlobalCarSimState::instance()->isOutsideCityMode());
  return buildCar(name, description, VornCarState::USER_CAR);
}

VornCarEntity* VornCarFactory::buildCompCar(const std::string& name, VornCarState::CarMode mode) {
  if (name == "patrol") {
    std::cerr << "Patrol is disabled " << name << "\n";
    return nullptr;
  }
  auto it = compCarTypes.find(name);
  if (it == compCarTypes.end()) {
    std::cerr << "Unknown car name " << name << "\n";
    return nullptr;
  }
  // The description is passed by reference out of the map, so that buildCar's count of built cars
  // stays with the type and the next car shows the next body.
  return buildCar(name, it->second, mode);
}

// Builds car i of n. Returns null when no type is loaded, when only trams are there but no tram
// routes, or when the record or the weights yield no type.
VornCarEntity* VornCarFactory::buildCompCar(int i, int n) {
  // An empty map is taken as not loaded yet, so with no usable types the folder is looked up again
  // at every call.
  if (compCarTypes.empty()) loadDynamicCars();
  if (compCarTypes.empty()) return nullptr;

  const bool tramRoutes = zelvutils::VornStreetManager::instance()->getMaxTramRoutes() > 0;
  std::vector<const std::string*> names;
  std::vector<std::int32_t> weights;
  for (const auto& type : compCarTypes) {
    // Trams are dropped before the weights are summed, so without routes their share goes to the
    // other types instead of producing cars that buildCar would refuse.
    if (type.second.isTramway && !tramRoutes) continue;
    names.push_back(&type.first);
    weights.push_back(type.second.probability);
  }
  if (names.empty()) return nullptr;

  StateRecorder* recorder = StateRecorder::instance();
  // In replay the recorded names decide, and i, n and the weights play no part. The position in
  // the record is the number of calls that got this far, so cars must be asked for in the same
  // order as when it was made.
  if (recorder->fromFileMode()) {
    const std::uint32_t k = replayCarCounter++;
    if (k >= static_cast<std::uint32_t>(recorder->getNumCars())) {
      const std::string text = "CarFactory: the record holds " + std::to_string(recorder->getNumCars()) +
                               " car types, car " + std::to_string(k) + " has none";
      TukSysClass::tukBox(kCarTypeFaultMessage, 0, 1, text.c_str());
      return nullptr;
    }
    return buildCompCar(recorder->getCarType(static_cast<int>(k)), VornCarState::COMP_CAR);
  }

  // With weights 1 and 3 and n = 4 the targets for i = 0 to 3 are 0, 1, 2 and 3: car 0 gets the
  // first type and the other three the second. So a full run over i shares out the types by
  // probability, and i = n gives none.
  const int chosen = vorncar::chooseWeighted(weights, i, n);
  if (chosen < 0) return nullptr;
  const std::string name = *names[static_cast<size_t>(chosen)];
  // Written before the build, so a car that buildCar then refuses still takes a place in the
  // record, just as the replay counter above moves on before its build.
  recorder->putCarType(name);
  return buildCompCar(name, VornCarState::COMP_CAR);
}

// Makes the whole car and registers it. The description is changed by the build, and null comes
// back only before anything was counted or made.
VornCarEntity* VornCarFactory::buildCar(const std::string& name, CarNodesTypeDescription& description,
                                        VornCarState::CarMode mode) {
  // The body is chosen modulo the variants and a tram's route modulo the
  // routes: a type without either makes no car.
  if (childCount(description.bodies.get()) == 0) {
    TukSysClass::tukBox(kCarTypeFaultMessage, 0, 1, ("CarFactory: car type " + name + " has no body").c_str());
    return nullptr;
  }
  if (description.isTramway && zelvutils::VornStreetManager::instance()->getMaxTramRoutes() == 0) {
    TukSysClass::tukBox(kCarTypeFaultMessage, 0, 1,
                        ("CarFactory: no tram route for the tram " + name).c_str());
    return nullptr;
  }

  // Counted after the checks, so a refused type does not skip a body variant. makeShell reads the
  // count already raised: with 3 variants, count 4 shows variant 1.
  ++description.buildCount;
  osg::ref_ptr<VornCarModel> model = makePhysics(name, description, mode);
  osg::ref_ptr<VornCarShell> shell = makeShell(name, description, mode, model.get());
  model->setCarNode(shell.get());
  // This comes before the entity is filled, because the entity takes its sound from the state,
  // where attachSoundNode puts it. Processes that do not lead attach no sound here.
  if (leadsRun()) attachSoundNode(name, description, shell.get());

  osg::ref_ptr<VornCarEntity> entity = new VornCarEntity;
  entity->setShell(shell.get());
  entity->setPhysics(model.get());
  VornCarState* state = model->getCarState();
  entity->setState(state);
  entity->setSound(state->getSound());
  // Every process registers its cars in the same order; the entity streams
  // its state from the master to the others every frame.
  cluster->addActiveObject(entity.get(), false);
  // The pointer is released without a reference of its own, so the caller should keep it in a
  // ref_ptr.
  return entity.release();
}

VornCarModel* VornCarFactory::makePhysics(const std::string& name, CarNodesTypeDescription& d,
                                          VornCarState::CarMode mode) {
  // Computer cars share one physics class in and out of the city; only the user car's class
  // depends on the mode.
  GlobalCarSimState* sim = GlobalCarSimState::instance();
  const bool outside = sim->isOutsideCityMode();
  osg::ref_ptr<VornCarModel> model;
  if (mode != VornCarState::USER_CAR)
    model = new VornCarPhysicsComp;
  else if (outside)
    model = new VornCarPhysicsOld4;
  else
    model = new VornCarPhysicsOld5;

  osg::ref_ptr<VornCarState> state = new VornCarState;
  state->setCarMode(mode);
  model->setCarState(state.get());
  // Ids rise by one per model in the order of building, and the sound made for the car is numbered
  // by the same id.
  model->setID(nextModelId++);
  model->setModelName(name);

  model->setMass(d.mass);
  model->setInertia(d.inertia);
  model->setLength(d.length);
  model->setWidth(d.width);
  model->setHeight(d.height);
  model->setFrontWheelDist(d.frontWheelDist);
  model->setRearWheelDist(d.rearWheelDist);
  // Set only when the type gives a second rear distance; otherwise the model keeps its own value.
  if (d.hasRearWheelDist2) model->setRearWheelDist2(d.rearWheelDist2);
  model->setLateralWheelDist(d.lateralWheelDist);
  model->setWheelRadius(d.wheelRadius);
  model->setCarMaxSpeed(d.carMaxSpeed);
  // Only the user car's outside-city physics takes this factor; for a computer car the cast yields
  // null and the step is skipped.
  if (outside)
    if (auto* old4 = dynamic_cast<VornCarPhysicsOld4*>(model.get())) old4->setForce1Factor(d.force1Factor);
  model->setMaxForce(d.maxForce);
  model->setGearForces(d.gearForces);

  // Only the upper-case mark makes a bus: "bus" in a folder name does not.
  if (d.isTramway)
    state->setCarType(VornCarState::TRAM);
  else if (name.find("BUS") != std::string::npos)
    state->setCarType(VornCarState::BUS);
  else
    state->setCarType(VornCarState::CAR);

  // The description holds degrees and the model takes radians: 30 becomes about 0.524.
  model->setMaxWheelAngle(osg::DegreesToRadians(d.maxWheelAngle));
  model->setBrakeFactor(d.brakeFactor);
  // Both gears use the one enumeration, and the numbers of the description are cast without a
  // check, so they must match its values.
  model->setGear1Mode(static_cast<VornCarState::Gear1ModeType>(d.gear1Mode));
  model->setGear2Mode(static_cast<VornCarState::Gear1ModeType>(d.gear2Mode));
  model->setNumOfGears(sim->getSettings().numOfGears);
  model->setGravityFactor(d.gravityFactor);
  if (mode == VornCarState::USER_CAR)
    if (auto* base = dynamic_cast<VornCarPhysicsOldBase*>(model.get())) base->setMaxEngineRpm(d.maxEngineRpm);
  if (landscape.valid()) model->setLandscape(landscape.get());
  // Comes last so that it finds the sizes, forces, type and landscape set above.
  model->finishInitialization();
  return model.release();
}

// Puts the type's nodes into a new shell. Body, wheels and lights are handed over as they are in
// the description, not copied, so a change made to such a node is a change to the type's node as
// well. What was chosen on the way is noted in a ShellParts and kept at the end.
VornCarShell* VornCarFactory::makeShell(const std::string& name, CarNodesTypeDescription& d,
                                        VornCarState::CarMode mode, VornCarModel* model) {
  osg::ref_ptr<VornCarShell> shell = new VornCarShell(model);
  shell->setDriverPosition(d.driverPosition);
  ShellParts parts;

  // Only the user car is seen from inside: mirrors, steering wheel,
  // needles, rain drops, wipers and the training figure.
  if (mode == VornCarState::USER_CAR) {
    // The marker file is read again for each user car, so a change to it shows with the next one
    // built.
    if (trainingAreaInScene()) {
      parts.kvaziDr = d.kvaziDr;
      if (d.kvaziDr.valid()) shell->getPAT()->addChild(d.kvaziDr.get());
    }
    shell->setSpeedPos(d.speedPos);
    shell->setCenterMirror(d.centerMirrorOn);
    shell->setCenterMirrorSize(d.centerMirrorW, d.centerMirrorH);
    shell->setCenterMirrorPos(d.centerMirrorPos);
    shell->setCenterRTTCamPos(d.centerRTTCamPos);
    shell->setLeftMirror(d.leftMirrorOn);
    shell->setLeftMirrorSize(d.leftMirrorW, d.leftMirrorH);
    shell->setLeftMirrorPos(d.leftMirrorPos);
    shell->setLeftRTTCamPos(d.leftRTTCamPos);
    shell->setLeftRTTCamZAngle(d.leftRTTCamZAngle);
    shell->setRightMirror(d.rightMirrorOn);
    shell->setRightMirrorSize(d.rightMirrorW, d.rightMirrorH);
    shell->setRightMirrorPos(d.rightMirrorPos);
    shell->setRightRTTCamPos(d.rightRTTCamPos);
    shell->setRightRTTCamZAngle(d.rightRTTCamZAngle);
    if (d.useSteeringWheel)
      shell->setSteeringWheel(getSteeringWheel(name, d, mode), osg::Vec3f(1.f, 0.f, 0.f), d.steeringWheelPos, false);

    shell->setArrowsPlaneAngle(d.arrowsPlaneAngle);
    shell->setSpeedArrowPos(d.speedArrowPos);
    shell->setSpeedArrowAngleFactor(d.speedArrowAngleFactor);
    shell->setSpeedArrowUpSpeed(d.speedArrowUpSpeed);
    shell->setTachoArrowPos(d.tachoArrowPos);
    shell->setTachoArrowAngleFactor(d.tachoArrowAngleFactor);
    shell->setTachoArrowUpRPM(d.tachoArrowUpRPM);

    shell->setRainDropFrontPos(d.rainDropFrontPos);
    shell->setRainDropLeftPos(d.rainDropLeftPos);
    shell->setRainDropRightPos(d.rainDropRightPos);
    shell->setRainDropCenterRectangleSize(d.rainDropCenterRectangleSize);
    shell->setRainDropLeftRectangleSize(d.rainDropLeftRectangleSize);
    shell->setRainDropRightRectangleSize(d.rainDropRightRectangleSize);
    shell->setWipersPlaneAngle(d.wipersPlaneAngle);
    shell->setWiperRightPos(d.wiperRightPos);
    shell->setWiperLeftPos(d.wiperLeftPos);
    shell->setWipersRadius(d.wiperRadius);
    shell->setWipersEndAngle(d.wiperEndAngle);
    shell->initWipers(d.wiper.get());

    if (d.useSpeedArrow) {
      // The type's own needle is preferred and a plain cylinder of the given length stands in for
      // it. parts holds a reference, which matters for the drawn one, as it arrives without an
      // owner.
      parts.speedArrow = d.speedArrow.valid() ? static_cast<osg::Node*>(d.speedArrow.get()) : drawnNeedle(d.speedArrowLen);
      shell->setSpeedArrow(parts.speedArrow.get());
    }
    if (d.useTachoArrow) {
      parts.tachoArrow = d.tachoArrow.valid() ? static_cast<osg::Node*>(d.tachoArrow.get()) : drawnNeedle(d.tachoArrowLen);
      shell->setTachoArrow(parts.tachoArrow.get());
    }
  }
  shell->setZ0(d.z0);

  const unsigned variants = childCount(d.bodies.get());
  if (d.isTramway) {
    const unsigned routes = zelvutils::VornStreetManager::instance()->getMaxTramRoutes();
    // The counter runs over all tram types together. With 3 routes and 5 variants the trams show
    // 0, 1, 2, 0 and so on; with 5 routes and 3 variants each one shows body 2, and therefore
    // route 2 as well.
    const vorncar::TramBody t = vorncar::tramBody(tramCounter++, routes, variants);
    if (t.fewerBodies) std::printf("CarFactory: tramway body number is less than number of tram routes\n");
    parts.bodyIndex = t.body;
    parts.tramRoute = t.body;
  } else {
    parts.bodyIndex = vorncar::bodyVariant(d.buildCount, variants);
  }
  if (parts.bodyIndex >= 0) parts.body = getBody(name, d, mode, parts.bodyIndex);
  shell->setBody(parts.body.get());
  if (d.isTramway) shell->setTramRouteNumber(parts.tramRoute);

  if (d.staticBody.valid()) {
    if (mode == VornCarState::USER_CAR) {
      // The two lights are switched off for everything under the shell, not just the static body.
      // PROTECTED keeps an overriding state further up from switching them on again.
      osg::StateSet* ss = shell->getOrCreateStateSet();
      ss->setMode(GL_LIGHT1, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
      ss->setMode(GL_LIGHT2, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    }
    shell->setBodyStatic(d.staticBody.get());
  }
  // The index -1 asks for the first interior. The result is never null: a type without one gives
  // an empty LOD.
  parts.interior = getInterior(name, d, mode, -1);
  shell->setInterior(parts.interior.get());

  shell->setWheels(getWheel(name, d, mode));
  shell->setLights(getLight(name, d, mode, LEFT_INDICATOR_OFF), getLight(name, d, mode, LEFT_INDICATOR_ON),
                   getLight(name, d, mode, RIGHT_INDICATOR_OFF), getLight(name, d, mode, RIGHT_INDICATOR_ON),
                   getLight(name, d, mode, REAR_LAMPS_OFF), getLight(name, d, mode, REAR_LAMPS_ON));
  shell->setHideScreen(d.hideScreen.get());
  shell->setDimmedHeadlights(d.dimmedHeadlights.get());
  shell->setBrightHeadlights(d.brightHeadlights.get());
  shell->setParkingLights(d.parkingLights.get());
  shell->setBackMoveLights(d.backMoveLights.get());
  shell->setHandBrakeLights(d.handBrakeLights.get());
  shell->setMaslo(d.maslo.get());

  if (d.isTramway) {
    shell->setDoors(d.frontDoor.get(), d.backDoor.get());
    if (childCount(d.numbers.get()) > 0) {
      // The remainder needs at least one number plate, which the test above ensures.
      parts.numberIndex = kvo::rand15() % static_cast<int>(d.numbers->getNumChildren());
      parts.number = d.numbers->getChild(static_cast<unsigned>(parts.numberIndex));
      shell->setNumber(parts.number.get());
    }
  }
  // OVERRIDE carries this down to the models below, so their own settings do not bring culling
  // back unless they are protected; faces are then drawn from both sides.
  shell->getOrCreateStateSet()->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  // Holds references to the parts of the latest car only; the next shell replaces them.
  lastShellParts = parts;
  return shell.release();
}

// Needs a shell whose model already has its state, as both are used without a test. The sound
// hangs below the shell's transform and so moves with the car.
void VornCarFactory::attachSoundNode(const std::string& name, CarNodesTypeDescription& d, VornCarShell* shell) {
  VornCarModel* model = shell->getCarModel();
  VornCarState* state = model->getCarState();
  osg::ref_ptr<VornCarSound> sound = new VornCarSound(model->getID(), 2.0f);
  // Must precede the two prompt methods at the end, which find the sound through shell, model and
  // state.
  state->setSound(sound.get());
  shell->getPAT()->addChild(sound.get());

  Kvo2ParmClass parm;
  if (state->getCarMode() == VornCarState::USER_CAR) {
    const std::string c = "vornData/carSounds/default_car/";
    const std::string s = "vornData/carSounds/";
    sound->setStarter(c + "starter.wav", 0.7f);
    sound->addSoundState("brake", c + "skid.wav");
    sound->addSoundState("turn", c + "turn.wav");
    sound->addSoundState("turnStill", c + "turnStill.wav");
    sound->addSoundState("clutch", c + "shesterni.wav");
    sound->addSoundState("clutch2", c + "shesterni.wav");
    sound->addSoundState("shutdown", c + "shutDown.wav");
    sound->addSoundState("alarm", c + "alarm2.wav");
    sound->addCrash(c + "cragnn.wav", 0.8f);
    sound->addCrash(c + "cragnnLoud.wav", 0.8f);
    sound->addCrash(c + "impact_kas_1.wav", 3.305f);
    sound->addCrash(c + "impact_kas_2.wav", 4.135f);
    sound->setUdarHigh(c + "amb_udar_high.wav", 1.99f);
    sound->setUdarMid(c + "amb_udar_mid.wav", 1.218f);
    sound->setUdarLow(c + "amb_udar_low.wav", 0.87f);
    sound->addSoundEvent("handbrake", c + "Ruchnik_one_step.wav", 0.115);
    sound->addSoundState("horn_state", c + "gudok_long.wav");
    sound->addSoundEvent("clunch", s + "skrip02.wav", 0.737);
    sound->addSoundState("wipersSlow", s + "wipersSlow.wav");
    sound->addSoundState("wipersFast", s + "wipersFast.wav");
    if (parm.isVodez()) sound->addSoundEvent("pff", s + "pff-vodez-2.wav", 0.1);
  }
  // Outside the branch above, so computer cars can sound the horn too; the user car has this event
  // next to its long "horn_state".
  sound->addSoundEvent("horn", "vornData/carSounds/default_car/gudok_long.wav", 3.698);
  if (d.isTramway) {
    sound->addSoundState("tramsound", "vornData/carSounds/005-moving.wav");
    sound->addSoundState("tramring", "vornData/carSounds/005-stopping.wav");
  } else {
    // A tram has its moving and stopping sounds instead of an engine sound, so only the other
    // types use the description's sound file.
    sound->setRpm(d.soundFile, 1.247f);
  }
  sound->setBackGear("vornData/carSounds/default_car/ZadniXod.wav", 0.776f);
  // Runs after the car's own sounds are named above; the exam prompts are added afterwards and
  // have their own vinit and kmz_vinit.
  sound->init();

  const int sceneType = parm.KVO2getSceneType();
  // Scene type 2 gets the tts and pkr prompts, and type 3 gets the kmz prompts only when isVodez
  // holds; other scenes get none.
  if (sceneType == 2)
    attachPerakSoundNode(name, d, shell);
  else if (sceneType == 3 && parm.isVodez())
    attachVodezSoundNode(name, d, shell);
}

osg::LOD* VornCarFactory::getInterior(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode,
                                      int index) {
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  const unsigned k = index == -1 ? 0u : static_cast<unsigned>(index);
  // The first test keeps indices below -1 out, which the cast would otherwise turn into large
  // unsigned numbers. A child index that does not exist leaves the LOD empty.
  if (index >= -1 && k < childCount(d.interior.get())) lod->addChild(d.interior->getChild(k), 0.0f, kInteriorRange);
  return lod.release();
}

osg::Node* VornCarFactory::getBody(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode,
                                   int index) {
  const unsigned variants = childCount(d.bodies.get());
  // With -1 the variant follows from the cars built so far, as in makeShell; any other index is
  // taken as given and gives null when it is out of range.
  const int k = index == -1 ? vorncar::bodyVariant(d.buildCount, variants) : index;
  if (k < 0 || static_cast<unsigned>(k) >= variants) return nullptr;
  return d.bodies->getChild(static_cast<unsigned>(k));
}

osg::Node* VornCarFactory::getWheel(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode) {
  return d.wheel.get();
}

osg::Node* VornCarFactory::getSteeringWheel(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode) {
  return d.steeringWheel.get();
}

osg::Switch* VornCarFactory::getMigalka(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode) {
  if (!d.flashingLight.valid()) return nullptr;
  // Each call makes a new switch with its own on and off values, while the shallow copy shares the
  // child nodes with the type. One car's light can therefore be switched without switching the
  // others.
  return new osg::Switch(*d.flashingLight, osg::CopyOp::SHALLOW_COPY);
}

// Gives the type's own node, which is null when the type has no such lamp; a value outside the
// enumeration also ends in null.
osg::Node* VornCarFactory::getLight(const std::string&, CarNodesTypeDescription& d, VornCarState::CarMode,
                                    LightType type) {
  switch (type) {
    case LEFT_INDICATOR_ON: return d.leftIndicatorOn.get();
    case LEFT_INDICATOR_OFF: return d.leftIndicatorOff.get();
    case RIGHT_INDICATOR_ON: return d.rightIndicatorOn.get();
    case RIGHT_INDICATOR_OFF: return d.rightIndicatorOff.get();
    case REAR_LAMPS_ON: return d.rearLampsOn.get();
    case REAR_LAMPS_OFF: return d.rearLampsOff.get();
  }
  return nullptr;
}
