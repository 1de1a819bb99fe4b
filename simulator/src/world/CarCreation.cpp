/*
 * Builds the run's cars: the traffic, the parked cars and the user car, then ties views, lights,
 * rain, input and route to that car. createCars hands the world, an optional viewer and the
 * hardware probes to one CarCreation, whose steps share the WorldState and the car manager.
 * Processes that do not lead build the user car too, but skip its start position, its driver and
 * the parked cars. Steps after the default-car fallback use w.userCar without building it, so they
 * cannot move ahead of it.
 */
#include "world/CarCreation.h"

#include <osg/Light>
#include <osg/LightSource>
#include <osg/Math>
#include <osgDB/FileUtils>
#include <osgUtil/Optimizer>
#include <osgViewer/CompositeViewer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <cluster/VornCluster.h>
#include <devices/ClusterDevices.h>
#include <hud/VornHUD.h>
#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/KVO_dr_MAN.h>
#include <manipulators/KVO_vm_MAN.h>
#include <params/Kvo2ParmClass.h>
#include <params/Kwb09Record.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/CarInputHandler.h>
#include <vorncar/CarKeyboardEventHandler.h>
#include <vorncar/G25UserDriver.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TukFindNode.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "follower/CarFollowerView.h"
#include "glass/CarGlasses.h"
#include "mirrors/Mirrors.h"
#include "navigator/SchemeNavigator.h"
#include "world/ActionHandler.h"

namespace {

// The scene graph's default optimisations without the removal of redundant
// nodes, so named groups stay.
constexpr unsigned kOptimizerMask = 0x110FD;
// Two small numbers, one a line, as the set-up program writes them; only
// the head of a longer file is looked at.
constexpr std::size_t kRouteSettingsBytes = 64;
const char* const kTruckFolder = "vodez4350";
const char* const kDefaultFolder = "defaultCar";

// A row with fewer than five programs leaves null names at its end, which findCabinGroup skips.
struct CabinPrograms {
  CabinGroup group;
  const char* names[5];
  const char* line;
};
// The order counts twice: cabinDriverLine indexes the rows by the CabinGroup value, and
// findCabinGroup takes the first row with a program present. A new row has to fit both.
const CabinPrograms kCabins[] = {
    {CabinGroup::Dalsk, {"CalibM01.exe", "CalibM02.exe", "CalibM03.exe", "CalibM04.exe", "CalibM05.exe"},
     "Dalsk driver\n"},
    {CabinGroup::Halvet, {"CalibF01.exe", "CalibF02.exe", "CalibF03.exe", "CalibF04.exe", "CalibF05.exe"},
     "Halvet driver\n"},
    {CabinGroup::TrenerUsb, {"CalibUSB.exe", "CalibU4M.exe"}, "Trener usb driver\n"},
    {CabinGroup::TrenerCom, {"CalibCOM.exe"}, "Trener com driver\n"},
};

// Indexed by the car number of the trainee record, so 5 means "6mazda01". userCarFolder has the
// bound 6 written out; change it along with this list.
const char* const kFolders[] = {"v2107blu", "mini__01", "mini__02", "vw____01", "vw____02", "6mazda01", "6mazda02"};

// Levels 1 to 6 in order. The two lists differ only in their first word, the one for level 1.
const char* const kMovingWords[] = {"только учебный автомобиль", "минимальное", "ниже среднего",
                                    "среднее", "выше среднего", "большое"};
const char* const kOtherWords[] = {"нулевое", "минимальное", "ниже среднего", "среднее", "выше среднего", "большое"};

// The record of "kwb09.out": car index, the three levels, the tag.
struct TraineeRecord {
  // readTraineeRecord assigns the five parsed values by position, so the order of these fields
  // follows the record.
  std::int32_t car = -1, moving = 3, parked = 3, pedestrians = 3, tag = 0;
};

// A small file of the working folder, or its first limit bytes: false when
// it is missing, or there but no regular file (said with message 5).
bool readCarFileHead(const std::string& path, const char* name, std::size_t limit, std::string& bytes) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(path, bytes, limit, &fault)) return true;
  // A missing file passes without a message, because both callers go on without it.
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name);
  return false;
}

// The whole record with the right tag, or false. A file that holds none
// (damaged, or another program's) is said: the run then drives the default
// car without computer traffic, which is not what the instructor chose.
bool readTraineeRecord(const std::string& path, TraineeRecord& r) {
  std::string bytes;
  std::int32_t v[5];
  // Reading stops at the record's own size, so bytes that follow it in a longer file do not reach
  // the parser.
  if (!readCarFileHead(path, "kwb09.out", kvo2parm::kKwb09Size, bytes)) return false;
  if (!kvo2parm::parseKwb09(bytes, v)) {
    TukSysClass::tukBox(7, 0, 1, "kwb09.out (no whole record with its tag: the instructor's car and traffic are not taken)");
    return false;
  }
  r = {v[0], v[1], v[2], v[3], v[4]};
  return true;
}

// "routevar.txt": the route kind and the highlight switch, decimal numbers
// as "%d" reads them (-1 where there is none).
void parseRouteSettings(const std::string& text, int& a, int& b) {
  // Both are set first, so the early return leaves no old value behind. For "4", a newline and
  // "1", the first parse gives a = 4 and used = 1, and the second starts at the newline and gives
  // b = 1. Without a valid first number the second is not tried.
  a = b = -1;
  std::size_t used = 0;
  int v = 0;
  if (kvo::parseInt(text, -1000000, 1000000, v, &used) != kvo::NumberParse::Ok) return;
  a = v;
  if (kvo::parseInt(std::string_view(text).substr(used), -1000000, 1000000, v) == kvo::NumberParse::Ok) b = v;
}

// The steps of the cars' action, in the order they run.
class CarCreation {
 public:
  // Keeps references to the world and the hardware probes, so both must outlive run. Whether this
  // process leads is settled once here and holds for all steps.
  CarCreation(WorldState& w, osgViewer::CompositeViewer* viewer, const CarHardware& hardware)
      : w(w), viewer(viewer), hardware(hardware), primary(leadsWorld(w)) {}

  // The order is part of the logic. startCarManager sets the manager the later steps call,
  // readStartPositions comes before setUpUserCar takes the first position, and the car is placed
  // before the camera and street steps read where it stands.
  void run(int count) {
    optimiseScene();
    prepareStreetsAndMode();
    startCarManager();
    readStartPositions();
    placeViewAtHelipad();
    createTraffic(count);
    buildUserCar();
    showInfoTexts();
    buildDefaultCarWhenNone();
    setUpUserCar();
    addMirrors();
    setRoadState();
    placeViewBesideCar();
    addBackLight();
    addGlasses();
    createRainHandler();
    createUserDriver();
    addUserCar();
    createParkedCars();
    addInputHandlers();
    tieCamerasToCar();
    confineViewAtHelipad();
    showStaticBody();
    watchUserCarFromAircraft();
    addNavigatorAndRoute();
    addFollowerView();
    followWithAdditionalViews();
  }

 private:
  // Null when createCars was called without a viewer, or when the viewer has no view.
  osgViewer::View* mainView() const {
    return viewer && viewer->getNumViews() > 0 ? viewer->getView(0) : nullptr;
  }
  // Has to be true before infoText is called, which uses the panel without testing it.
  bool infoPanelWanted() const { return w.infoPanelHud && w.parm->infoMode == 1; }
  // The row indexes infoRowY unchecked; showInfoTexts goes up to row 15, so the array needs at
  // least 16 entries.
  void infoText(const char* name, int row, const std::string& text, const osg::Vec4f& colour) {
    w.infoPanelHud->addText(name, w.parm->infoX, w.parm->infoRowY[row], text, colour, w.parm->infoRowH);
  }
  void levelTexts(int moving, int parked, int pedestrians) {
    // Tells showInfoTexts that the levels are already on the panel, so it does not overwrite them
    // with the default ones.
    w.infoTextsShown = true;
    const osg::Vec4f yellow(1, 1, 0, 1);
    infoText("a00", 0, "Исходные параметры", osg::Vec4f(0, 1, 0, 1));
    infoText("a01", 1, std::string("Количество движущихся машин:  ") + levelWord(moving, true), yellow);
    infoText("a02", 2, std::string("Количество запаркованных машин:  ") + levelWord(parked, false), yellow);
    infoText("a03", 3, std::string("Количество пешеходов:  ") + levelWord(pedestrians, false), yellow);
  }

  void optimiseScene() {
    // Runs ahead of the steps that add cars, so their nodes are not yet in the graph that is
    // optimised.
    if (w.sceneOptimizer && w.sceneRoot) w.sceneOptimizer->optimize(w.sceneRoot, kOptimizerMask);
  }

  void prepareStreetsAndMode() {
    zelvutils::VornStreetManager::instance()->initTramRoutes(w.sceneModel);
    // A fixed scene counts as outside the city. The same flag later leaves out the created
    // traffic, the parked cars and the navigator.
    GlobalCarSimState::instance()->setOutsideCityMode(w.fixed_scene);
  }

  // The manager is itself a scene node: it goes below modelNode and is registered with the cluster
  // as an active object, on leading and other processes alike.
  void startCarManager() {
    manager = VornCarManager::instance();
    manager->init(primary);
    manager->setStreetLamps(w.streetLamps.get());
    if (w.modelNode) w.modelNode->addChild(manager);
    if (w.cluster) w.cluster->addActiveObject(manager, false);
  }

  // Without a position the user car has no place to start from: the run
  // ends, saying whether the file is missing, refused, or holds none.
  void readStartPositions() {
    // Other processes read no start file, so code that takes a home position has to stay behind
    // the same test.
    if (!primary) return;
    const std::string name = std::string(w.sceneParm ? w.sceneParm->sceneName : "Scene000") + ".kvo0";
    // Both tests are needed: a file can be read and still hold no position, and setUpUserCar takes
    // entry 0 unchecked.
    if (manager->readCarPosition(name.c_str()) && manager->getNumHomePositions() > 0) return;
    // Goes from the plainest cause to the most general. Each fatal call ends the run, so the last
    // one is reached only when the file was read and no other refusal was noted.
    const kvo::ReadFault fault = manager->startFileFault();
    if (fault == kvo::ReadFault::Missing) TukSysClass::fatal(1, name.c_str());
    if (kvo::refused(fault)) TukSysClass::fatal(5, (name + " (" + kvo::readFaultText(fault) + ")").c_str());
    if (const int box = manager->startFileRefusal())
      TukSysClass::fatal(box, (name + manager->startFileRefusalDetail()).c_str());
    TukSysClass::fatal(7, (name + " (no usable start position)").c_str());
  }

  void placeViewAtHelipad() {
    if (!(w.parm->isActiveHcop() && w.parm->isHcop())) return;
    if (auto* view = dynamic_cast<KVO_vm_MAN*>(w.viewManipulator))
      view->computePosition(osg::Vec3d(-5045, -1985, 0.8), osg::Vec3d(-5049, -1981, 0.8), osg::Vec3d(0, 0, 1));
  }

  // The count matters only in a scene that is not fixed; a fixed one gets no computer traffic
  // here, and the manager takes the landscape node instead.
  void createTraffic(int count) {
    if (w.sceneParm) w.sceneParm->KVOflagParm();
    if (!w.fixed_scene)
      manager->createCars(count);
    else
      manager->setLandscape(w.perakBaseNode.get());
  }

  // The flag is set even when the manager returns no car, which is why buildDefaultCarWhenNone
  // tests the pointer as well.
  void build(const char* folder) {
    w.userCar = manager->buildUserCar(folder);
    w.user_car_made = true;
  }

  // The truck goes first: in a relief scene or with isVodez the trainee record is not read at all,
  // so it sets neither the car nor the level texts.
  void buildUserCar() {
    if (w.is_relief || w.parm->isVodez()) {
      build(kTruckFolder);
      return;
    }
    TraineeRecord r;
    if (!readTraineeRecord(kvo::nativePath(w.workDir + "kwb09.out"), r)) return;
    // A car number outside 0 to 6 gives an empty folder name. No car is built then, and the
    // default car follows later, but the record's levels are still shown.
    if (const char* folder = userCarFolder(r.car); *folder) build(folder);
    if (infoPanelWanted()) levelTexts(r.moving, r.parked, r.pedestrians);
  }

  void showInfoTexts() {
    // Covers the runs in which no record supplied the levels, the truck's among them: all three
    // show level 3, "среднее".
    if (!w.infoTextsShown && infoPanelWanted()) levelTexts(3, 3, 3);
    if (!infoPanelWanted()) return;
    const osg::Vec4f yellow(1, 1, 0, 1);
    infoText("a05", 5, "Текущий режим:", osg::Vec4f(0, 1, 1, 1));
    infoText("a06", 6, "осмотр автомобиля (для вкл/выкл движения введите с клавиатуры букву а)", yellow);
    infoText("a07", 7, "управление мышкой: левая клавиша-вперед, правая-назад,  средняя-повороты на месте",
             yellow);
    infoText("a08", 8, "с клавиатыры: левая стрелка-наклон вниз, правая-наклон вверх,  Backspace-выровнять",
             yellow);
    infoText("a10", 10, "Предупреждение:", osg::Vec4f(1, 0, 1, 1));
    infoText("a11", 11, "в данном режиме пространство движения ограничено областью вокруг автомобиля.", yellow);
    infoText("a14", 14, std::string(75, '~'), osg::Vec4f(1, 1, 1, 1));
    infoText("a15", 15, "Для перехода к режиму вождения введите с клавиатуры цифру 2", yellow);
  }

  // A chosen folder whose car cannot be built (no body, no data) leaves
  // the default car: every later step needs a user car.
  void buildDefaultCarWhenNone() {
    if (!w.user_car_made || !w.userCar) build(kDefaultFolder);
    if (w.userCar) return;
    TukSysClass::fatal(55, "the user car \"defaultCar\" cannot be built");
  }

  void setUpUserCar() {
    VornCarEntity* car = w.userCar.get();
    manager->setUserCar(car);
    car->getShell()->setName("UserCar");
    VornCarModel* physics = car->getPhysics();
    physics->getCarState()->setCarMode(VornCarState::USER_CAR);
    // The other processes only mark the car as the user's; its start position, gearbox setting and
    // collisions are set on the leading process alone.
    if (!primary) return;
    manager->adjustCarPosition(physics->getWidth());
    // Entry 0 is the start. readStartPositions has ended the run already if there was no position.
    physics->setNewPositionAndInit(manager->getHomePositions()[0], manager->getHomeRotations()[0]);
    car->getState()->setAutoGearBox(false);
    physics->setCollisionActive(true);
  }

  void addMirrors() {
    if (!w.parm->drvOpt1) return;
    // Without a cluster in the world state, the mirror role is taken from the process-wide
    // instance.
    const VornCluster& cluster = w.cluster ? *w.cluster : *VornCluster::instance();
    setupMirrors(w.userCar->getShell(), w.modelNode, w.sceneRoot, MirrorRole::of(cluster));
  }

  void setRoadState() {
    VornCarModel* physics = w.userCar->getPhysics();
    // Clamps the setting to 0 to 2 before the cast: -1 becomes 0 and 5 becomes 2, so no other
    // number is cast to a weather mode.
    const int road = w.parm->road < 0 ? 0 : w.parm->road > 2 ? 2 : w.parm->road;
    physics->setWeatherMode(static_cast<VornCarModel::WeatherMode>(road));
    if (w.is_relief) physics->setBlocked(true);
  }

  // The free view starts behind the car's right rear, looking past it.
  void placeViewBesideCar() {
    auto* view = dynamic_cast<KVO_vm_MAN*>(w.viewManipulator);
    if (!primary || !view || manager->getNumHomePositions() == 0) return;
    const osg::Vec3f p = manager->getHomePositions()[0];
    const osg::Quat q = manager->getHomeRotations()[0];
    // Worked in plan for a start at (10, 20) without rotation: r is (1, 0), so the view looks at
    // (11, 20), and d is (-1, -1). With k = 4 the eye stands at (7, 16); the longer truck's k = 7
    // puts it at (4, 13).
    const osg::Vec3d r = q * osg::Vec3d(1, 0, 0);
    const osg::Vec3d c(p.x() + r.x(), p.y() + r.y(), r.z() + 0.8);
    const osg::Vec3d d = q * osg::Vec3d(-1, -1, 0);
    const double k = w.parm->isVodez() ? 7 : 4;
    view->computePosition(c + d * k, c, osg::Vec3d(0, 0, 1));
  }

  // The wet glasses this process's screen shows; the rain switches them.
  void addGlasses() { setCarGlasses(w.userCar->getShell(), w.cluster ? w.cluster->screenAngle : 0.0f); }
  // By day a spot behind the car lights the road it backs onto.
  void addBackLight() {
    if (w.parm->night) return;
    // Number 7 is the last of the eight lights that fixed-function OpenGL guarantees. Another
    // light of the same number in the scene would clash with it.
    osg::ref_ptr<osg::Light> light = new osg::Light(7);
    light->setAmbient(osg::Vec4(0, 0, 0, 1));
    light->setDiffuse(osg::Vec4(1, 1, 1, 1));
    // The last 1 makes this a light with a place, which a spot needs; 0 would make it directional.
    // The direction -x points backwards, as the car's front is +x.
    light->setPosition(osg::Vec4(0, 0, 1, 1));
    light->setDirection(osg::Vec3(-1, 0, 0));
    light->setSpotExponent(0);
    // The cutoff is half the cone's angle, so the spot spans 80 degrees.
    light->setSpotCutoff(40);
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
    source->setLight(light.get());
    source->setLocalStateSetModes(osg::StateAttribute::ON);
    // The light's mode has to be on where the lit geometry is, so it is switched on for the whole
    // model and not just for the car.
    if (w.modelNode) source->setStateSetModes(*w.modelNode->getOrCreateStateSet(), osg::StateAttribute::ON);
    // Hung below the shell's transform, so the light moves and turns with the car.
    w.userCar->getShell()->getPAT()->addChild(source.get());
    if (auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator)) drive->setBackLight(source.get(), w.modelNode);
  }

  void createRainHandler() {
    RainSettings settings;
    // A process that neither leads nor is a slave of a cluster becomes a bystander, for instance
    // one that has no cluster and does not lead.
    if (primary)
      settings.role = rain::Role::Leader;
    else if (w.cluster && w.cluster->isSlave())
      settings.role = rain::Role::Follower;
    else
      settings.role = rain::Role::Bystander;
    settings.night = w.parm->night;
    w.rainHandler = new RainHandler(w.modelNode, w.userCar->getShell(), settings);
    if (w.cluster) w.cluster->addActiveObject(w.rainHandler.get(), false);
    if (w.parm->rain == 1) w.rainHandler->attachRainToCar();
    if (osgViewer::View* view = mainView()) view->addEventHandler(w.rainHandler.get());
  }

  void createUserDriver() {
    if (!primary) return;
    VornCarEntity* car = w.userCar.get();
    VornCarModel* physics = car->getPhysics();
    osg::ref_ptr<CarKeyboardEventHandler> keyboard =
        new CarKeyboardEventHandler(w.cluster ? w.cluster->getId() : 0, car);
    // The handler joins the view in every case, but its driving keys are enabled only in the first
    // and last branches below.
    if (osgViewer::View* view = mainView()) view->addEventHandler(keyboard.get());
    CabinGroup group;
    // The first match wins: the keyboard-only setting, then a cabin recognised by its calibration
    // program, then any connected device, and last the keyboard. A cabin is thus preferred even
    // when devices are connected.
    if (hardware.keyboardOnly && hardware.keyboardOnly()) {
      keyboard->setKeyboardEnabled(true);
    } else if (findCabinGroup(hardware.programExists, group)) {
      car->setDriver(createCabinDriver(group, physics, viewer));
      std::fputs(cabinDriverLine(group), stdout);
      // Brings the line out at once, also when stdout goes to a pipe or a file and is buffered.
      std::fflush(stdout);
    } else if (hardware.deviceCount && hardware.deviceCount() > 0) {
      car->setDriver(new G25UserDriver(physics, w.cluster ? w.cluster->getId() : 0));
    } else {
      keyboard->setKeyboardEnabled(true);
    }
    // Comes after the choice, so the physics gets the driver just set. In the keyboard cases it
    // gets whatever driver the car already has.
    physics->setCarDriver(car->getDriver());
  }

  void addUserCar() {
    manager->addCar(w.userCar.get());
    // Everything below is night lighting; by day the step ends once the manager has the car.
    if (!w.parm->night || !w.modelNode) return;
    manager->initLights(w.modelNode->getOrCreateStateSet());
    osg::ref_ptr<osg::Group> lit = new osg::Group;
    static const char* const kExamGround[] = {"pkr0base",     "pkr_box_base", "pkr_rzv_base", "pkr_zme_base",
                                              "pkr_par_base", "perak_est0",   "perak_est1",   "perak_est2"};
    static const char* const kTown[] = {"@sw001", "@sw005", "@sw006"};
    auto addNamed = [&](const char* name) {
      // Names the model does not hold are skipped. A node that is found keeps its place in the
      // model and just gains lit as a further parent.
      if (osg::Node* n = findNamedNode(w.modelNode, name)) lit->addChild(n);
    };
    if (w.parm->KVO2Perak() == 0)
      for (const char* name : kExamGround) addNamed(name);
    else
      for (const char* name : kTown) addNamed(name);
    manager->initLight2(lit.get());
    manager->setCompCarsLightsEnabled(true);
  }

  void createParkedCars() {
    // The parked cars are created by the leading process alone, and not in a fixed scene.
    if (primary && !w.fixed_scene) manager->createStaticCars();
  }

  // Only the process that drives the car takes its keys.
  void addInputHandlers() {
    if (!primary || w.runMode != 1) return;
    osgViewer::View* view = mainView();
    if (view) view->addEventHandler(new CarInputHandler);
    // The rule keys belong to the exam ground, where KVO2Perak() is 0. Elsewhere they need both
    // chkPelgan and the truck.
    if (w.parm->KVO2Perak() == 0 || (w.parm->chkPelgan() && w.parm->isVodez())) addRuleInputHandler(view);
  }

  void tieCamerasToCar() {
    // Asks the cluster itself, not primary, so in a process without a cluster this step ties no
    // camera.
    if (!w.cluster || !w.cluster->isMaster()) return;
    VornCarShell* shell = w.userCar->getShell();
    if (auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator)) {
      drive->setRsr(w.sceneModel);
      drive->setHUD(w.mainHud);
    }
    GlobalCarSimState::instance()->setHUD(w.mainHud);
    if (auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator)) {
      drive->setCar(shell);
      drive->setViewMode(Cabin);
    }
    if (auto* view = dynamic_cast<KVO_vm_MAN*>(w.viewManipulator)) {
      view->setCar(shell);
      // Takes the shell's place and attitude as they are at this moment, so the car must have been
      // set up before.
      view->setConfineParams(shell->getPosition(), shell->getAttitude(), shell->getBound().radius(),
                             w.userCar->getPhysics()->getWidth());
    }
  }

  // The user flies: the free view stays by the helicopter pad, not the car.
  void confineViewAtHelipad() {
    // Has to run after tieCamerasToCar, whose own confine call would otherwise put the limits back
    // round the car. The rotation is 90 degrees about z, with 5 as the radius and 3 as the width.
    if (!(w.parm->isHcop() && w.parm->isActiveHcop())) return;
    if (auto* view = dynamic_cast<KVO_vm_MAN*>(w.viewManipulator))
      view->setConfineParams(osg::Vec3f(-5049, -1982, 141), osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)), 5.0, 3.0);
  }

  void showStaticBody() { manager->showStaticUserCarBody(); }

  // The island's hatch opens as the user car comes near.
  void watchUserCarFromAircraft() {
    if (w.is_relief && w.aircraftHandler.valid() && w.userCar.valid())
      w.aircraftHandler->userCarModel = w.userCar->getPhysics();
  }

  // The exercise's route and its map, on the driving process of a city run.
  void addNavigatorAndRoute() {
    // On the exam ground and in a fixed scene the two files below are not even looked at.
    if (!primary || w.parm->KVO2Perak() == 0 || w.fixed_scene) return;
    zelvutils::VornStreetManager* streets = zelvutils::VornStreetManager::instance();
    GlobalCarSimState* state = GlobalCarSimState::instance();
    VornCarShell* shell = w.userCar->getShell();
    const bool night = w.parm->night != 0;
    auto navigator = [&](int routeDrawing, int reserved) {
      if (!w.sceneRoot) return;
      w.sceneRoot->addChild(
          new SchemeNavigator(w.sceneSize[0], w.sceneSize[1], routeDrawing, reserved, night, shell, w.modelNode));
    };
    std::string routeText;
    // routevar.txt takes precedence; usenav.txt counts only by being there, and its contents are
    // not read.
    if (readCarFileHead(kvo::nativePath(w.workDir + "routevar.txt"), "routevar.txt", kRouteSettingsBytes, routeText)) {
      int a = -1, b = -1;
      parseRouteSettings(routeText, a, b);
      streets->initStreetNames(w.sceneModel);
      state->setRouteMode(true);
      // Kinds 1 and 4 get the map with the route drawn, 2 and 5 the map without it, and 1 to 3 the
      // route text. So "2 1" gives a map without the route, and the text highlighted; kind 3 gives
      // the text alone.
      if (a == 1 || a == 4) navigator(1, 0);
      if (a == 2 || a == 5) navigator(0, 0);
      if (a >= 1 && a <= 3) state->setShowRouteText(true);
      if (b == 1) state->setHighlightRouteText(true);
      placeUserCarOnStreets();
    } else if (kvo::fileExists(kvo::nativePath(w.workDir + "usenav.txt"))) {
      streets->initStreetNames(w.sceneModel);
      // The map alone: route mode stays unset, and the car is not looked up on the streets.
      navigator(0, 1);
    }
  }

  void placeUserCarOnStreets() {
    VornCarModel* physics = w.userCar->getPhysics();
    osg::Vec3f v = physics->getRotation() * osg::Vec3f(1, 0, 0);
    // The slope is dropped before normalising, so that a car standing on a hill still has a
    // heading of full length in the plane.
    v.z() = 0;
    v.normalize();
    bool order = false, same = false;
    int lane = 0;
    GlobalCarSimState* state = GlobalCarSimState::instance();
    // Fills order, lane and same, and may find no street; then the stored street position is left
    // as it was and the route number is -1.
    const zelvutils::VornStreetSegment* seg = manager->calcCarStreet(w.userCar.get(), order, lane, same);
    int route = -1;
    if (seg) {
      // A reference into the shared state, so the assignments below change it in place.
      StreetPosition& p = state->getUserCarStreetPosition();
      const osg::Vec3f at = physics->getPosition();
      const osg::Vec2f xy(at.x(), at.y());
      const osg::Vec2f d = seg->getDir(order);
      p.segment = seg;
      p.order = order;
      p.headingAlong = same;
      p.lane = lane;
      p.position = at;
      p.planePosition = xy;
      p.rotation = physics->getRotation();
      p.distance = seg->getDistance(xy, order);
      p.deviation = seg->getDeviation(xy, order);
      // The product of two osg vectors is their dot product. With a unit street direction it is 1
      // along the street, 0 across it and -1 against it; a car facing (0.6, 0.8) on a street along
      // (1, 0) gets 0.6.
      p.heading = osg::Vec3f(d.x(), d.y(), 0) * v;
      p.cleared = 0;
      if (!seg->getRoutes().empty()) route = seg->getRoutes().front();
    }
    // The number is set before initRoute, which is called even with -1, that is without a street
    // or on one that no route uses.
    state->setRouteNum(route);
    state->initRoute();
  }

  void addFollowerView() {
    const int screen = readSideViewScreen(w.workDir);
    // A negative screen number means that no follower view is wanted.
    if (screen < 0 || !viewer || !w.userCar) return;
    osg::ref_ptr<osgViewer::View> view =
        createCarFollowerView(screen, w.modelNode, w.userCar->getShell(), mainView());
    if (view) viewer->addView(view.get());
  }

  // The additional views follow the user car and show its body, which the
  // main view may hide while the trainee sits in the cabin.
  void followWithAdditionalViews() {
    VornCarShell* shell = w.userCar ? w.userCar->getShell() : nullptr;
    if (!shell) return;
    for (FollowView& f : w.followViews) {
      f.manipulator->setCar(shell);
      // A car without an outside body is still followed; just the body is left out of that view.
      if (osg::Group* body = shell->getOutsideNodeClone()) f.root->addChild(body);
    }
  }

  WorldState& w;
  // May be null, so test it or go through mainView.
  osgViewer::CompositeViewer* viewer;
  const CarHardware& hardware;
  const bool primary;
  // Null until startCarManager has run.
  VornCarManager* manager = nullptr;
};

}  // namespace

// Leaves group untouched when it answers false. With both CalibM03.exe and CalibUSB.exe present
// the answer is Dalsk, whose row comes first.
bool findCabinGroup(const std::function<bool(const std::string&)>& programExists, CabinGroup& group) {
  if (!programExists) return false;
  for (const CabinPrograms& c : kCabins)
    for (const char* name : c.names)
      if (name && programExists(name)) {
        group = c.group;
        return true;
      }
  return false;
}

// Has no range check: group must be one that has a row, as findCabinGroup delivers.
const char* cabinDriverLine(CabinGroup group) { return kCabins[static_cast<int>(group)].line; }

// The empty string, also given for -1, tells buildUserCar to build nothing.
const char* userCarFolder(int index) { return index >= 0 && index <= 6 ? kFolders[index] : ""; }

const char* levelWord(int level, bool moving) {
  // A level outside 1 to 6 counts as 3, which keeps the index below inside the lists: 0 and 7 both
  // read "среднее", while 5 reads "выше среднего".
  if (level < 1 || level > 6) level = 3;
  return moving ? kMovingWords[level - 1] : kOtherWords[level - 1];
}

// The probes are only stored here; they are asked when createUserDriver runs, on the leading
// process. Program names carry no folder, so they are looked up from the current directory, not
// from workDir.
CarHardware CarHardware::here() {
  CarHardware h;
  h.programExists = [](const std::string& name) { return osgDB::fileExists(name); };
  h.deviceCount = [] { return cluster::DeviceManager::instance()->getDeviceList().size(); };
  h.keyboardOnly = [] { return Kvo2ParmClass().keybonly(); };
  return h;
}

// Without a viewer the steps add no event handlers to a main view and no follower view; the cars
// themselves are built as usual.
void createCars(WorldState& w, int count) { createCars(w, nullptr, count); }

void createCars(WorldState& w, osgViewer::CompositeViewer* viewer, int count) {
  createCars(w, viewer, count, CarHardware::here());
}

void createCars(WorldState& w, osgViewer::CompositeViewer* viewer, int count, const CarHardware& hardware) {
  CarCreation(w, viewer, hardware).run(count);
}

// Does nothing unless the drive manipulator is of the expected class and the panel exists, so the
// panel has to be created before this call.
void linkInfoPanel(WorldState& w) {
  if (auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator))
    if (w.infoPanelHud) drive->setInfoPanelHUD(w.infoPanelHud);
}
