/*
 * Carries out the numbered actions of a cluster and so builds and changes the scene under the
 * model node. An action's id selects one handler, which checks the payload where it uses one,
 * opens the scene file of its kind and adds the group made from it; most reloads first remove the
 * old group by its name. Sizes, lamps, sun and model are shared through WorldState, and the street
 * network is filled from the same model. The leading process also queues follow-up actions and
 * draws the terrain's seed. The master folder has to be set before a scene file is opened, since
 * the file's path starts with it.
 */
#include "world/ActionHandler.h"

#include "world/ActionPayloads.h"

#include <osg/Light>
#include <osg/LightSource>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/MarkerStore.h>
#include <roadnet/StateRecordHandler.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/Terrain.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <scene/CrossingFile.h>
#include <scene/StartCodec.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include <vorncar/TukFindNode.h>
#include "world/ClusterActions.h"
#include "world/ModeFiles.h"
#include "world/PendingParts.h"
#include "world/SceneLoaders.h"
#include "world/SkyDome.h"
#include "world/StaticScene.h"
#ifdef KVO_HAVE_VORNHUD
#include <hud/VornHUD.h>
#include "startup/StartFiles.h"
#endif

// The leader queues the backdrop countdown, saves the car positions and makes the terrain. Without
// a cluster the answer is false, so none of that happens.
bool leadsWorld(const WorldState& w) {
  return w.cluster && (w.cluster->isPrimaryMaster() || w.cluster->isSingleMaster());
}

// Gives the half width and half height of an orthographic box with the viewport's proportions,
// fitted from the scene's longer half extent. In a 1600 x 1200 viewport, x 1000 and y 500 give top
// 750 and right 1000; x 800 and y 900 give right 1200 and top 900. Equal extents take the second
// branch.
void editorViewBox(float x, float y, double width, double height, double& right, double& top) {
  if (y < x) {
    top = 0.75 * x;
    right = top * width / height;
  } else {
    right = (4.0 / 3.0) * y;
    top = right * height / width;
  }
}

namespace {

constexpr double kSunEvening = 1.4835298641951802;  // 85 degrees
constexpr double kSunNight = 1.6580627893946132;    // 95 degrees
// The most computer cars a run has: the busiest traffic level's 45 times
// the largest traffic factor, 10. A larger count comes from no master of
// ours and would tie the process up building cars.
constexpr std::int32_t kMaxComputerCars = 450;

// The kind becomes the number at the end of the name: kind 1 without scene parameters gives
// "Scene000.kvo1".
std::string sceneFileName(const WorldState& w, int kind) {
  const char* base = w.sceneParm ? w.sceneParm->sceneName : "Scene000";
  return std::string(base) + ".kvo" + std::to_string(kind);
}


// A null node or a missing model node is passed over, so callers can hand in a loader's result
// without testing it.
void add(WorldState& w, osg::Node* node) {
  if (node && w.modelNode) w.modelNode->addChild(node);
}

class SceneFile {
 public:
  // Opens the scene file of the kind from masterDir; a missing one ends
  // the process.
  // One that is there but no regular file (a FIFO, a device) is refused
  // unopened with message 5.
  SceneFile(const WorldState& w, int kind) : name_(sceneFileName(w, kind)) {
    kvo::ReadFault fault = kvo::ReadFault::None;
    file_ = kvo::openRegularFile(kvo::nativePath(w.masterDir + name_), &fault);
    if (!file_) TukSysClass::fatal(kvo::refused(fault) ? 5 : 1, name_.c_str());
  }
  ~SceneFile() { close(); }
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;
  std::FILE* get() const { return file_; }
  const std::string& name() const { return name_; }
  // May be called more than once: the pointer is cleared, so after an early close the destructor
  // has nothing left to do.
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
};

// The crossing file of the working folder into the road network; with
// signFile false the sign builder's file is passed over.
void readCrossings(WorldState& w, bool signFile) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  std::FILE* f = kvo::openRegularFile(kvo1make::crossingFile(w.workDir, signFile), &fault);
  if (!f) TukSysClass::fatal(kvo::refused(fault) ? 5 : 1, kvo1make::kRoadCrossingFile);
  if (w.vornMake) w.vornMake->loadZeboutFromFile(f);
  std::fclose(f);
}

void applyLampsToNamed(WorldState& w, const char* name) {
  // A name the scene doesn't hold is skipped, so callers can list parts that exist in some scenes
  // only.
  if (osg::Node* n = findNamedNode(w.modelNode, name)) w.streetLamps->applyStateSetParams(n);
}

void buildSun(WorldState& w) {
  osg::ref_ptr<osg::Group> group = new osg::Group;
  w.sunLightSource = new osg::LightSource;
  osg::ref_ptr<osg::Light> light = new osg::Light;
  light->setLightNum(0);
  // One number as "%d" reads it; only the head of the file is looked at.
  int mode = 0;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  // A file that is absent leaves the mode at 0 without a message; one that is there but refused is
  // reported, and the run goes on with 0 as well.
  if (kvo::readFileHead(kvo::nativePath(w.workDir + "tkrmod4a.out"), text, 64, &fault)) {
    if (kvo::parseInt(text, -1000000, 1000000, mode) != kvo::NumberParse::Ok) mode = 0;
  } else if (kvo::refused(fault)) {
    TukSysClass::tukBox(5, 0, 1, "tkrmod4a.out");
  }
  // Only the number 1 gives the evening sun. A missing file, text that is no number, or another
  // number gives the night sun.
  w.sunAngle = mode == 1 ? kSunEvening : kSunNight;
  w.sunLightSource->setLight(light.get());
  w.sunLightSource->setLocalStateSetModes(osg::StateAttribute::ON);
  // The light is switched on in the model node's own state set, so it reaches what hangs below
  // that node and not just the light's own group.
  w.sunLightSource->setStateSetModes(*w.modelNode->getOrCreateStateSet(), osg::StateAttribute::ON);
  group->addChild(w.sunLightSource.get());
  add(w, group.get());
}

void buildStreetLamps(WorldState& w, bool night) {
  w.streetLamps = new zelvutils::StreetLamps;
  if (canOpen(w.workDir + "Scene000.fnr"))
    w.streetLamps->addLampsPositionsFromSceneFile("Scene000.fnr");
  else
    w.streetLamps->generateLampsPositions();
  add(w, w.streetLamps->getLampsNode());
  // By day the lamps stand in the scene without any lighting state; the rest is needed at night
  // only.
  if (!night) return;
  // The scene size holds half extents, so they are doubled here: 500 x 400 becomes an area of 1000
  // x 800.
  w.streetLamps->initStateSetParams(2 * w.sceneSize[0], 2 * w.sceneSize[1]);
  w.streetLamps->setState(true);
  w.streetLamps->applyStreetLampsOnUniformToStateSet(w.modelNode->getOrCreateStateSet());
  applyLampsToNamed(w, "@sw001");
  // With a scene grid the lamp parameters are merged into the grid; without one they go to two
  // more nodes found by name.
  if (SceneGrid* grid = w.sceneModel->getSceneGrid()) {
    grid->mergeStreetLampsStateSet(w.streetLamps->getStateSetParams());
  } else {
    applyLampsToNamed(w, "@sw005");
    applyLampsToNamed(w, "@sw006");
  }
}

void buildExamGroundLamps(WorldState& w, bool night) {
  w.streetLamps = new zelvutils::StreetLamps;
  w.streetLamps->addLampsPositionsFromFile("_kvo_data/perak0/fonar_01/g_fonari.txt");
  osg::Group* lamps = w.streetLamps->getLampsNode();
  if (w.perakBaseNode) w.perakBaseNode->addChild(lamps);
  add(w, lamps);
  if (!night) return;
  w.streetLamps->initStateSetParams(3000, 3000);
  w.streetLamps->setState(true);
  w.streetLamps->applyStreetLampsOnUniformToStateSet(w.modelNode->getOrCreateStateSet());
  for (const char* name : {"pkr0base", "pkr_box_base", "pkr_rzv_base", "pkr_zme_base",
                           "pkr_par_base", "perak_est0", "perak_est1", "perak_est2"})
    applyLampsToNamed(w, name);
}

// "Scene000.ive" of the working folder: the terrain built for the scene.
void addSceneTerrain(WorldState& w, bool night) {
  osg::ref_ptr<osg::Node> terrain = kvo::readNodeFile(kvo::nativePath(w.workDir + "Scene000.ive"));
  if (!terrain) return;
  add(w, terrain.get());
  osg::StateSet* ss = terrain->getOrCreateStateSet();
  if (SceneGrid* grid = w.sceneModel->getSceneGrid())
    if (osg::Uniform* u = grid->getRightVecUniform()) ss->addUniform(u, osg::StateAttribute::ON);
  // The angle turns the light direction in the y-z plane. By day it is 30 degrees, which gives
  // about (0, 0.5, 0.87); at night it is -180 degrees, which gives (0, 0, -1) up to rounding.
  const double a = night ? -3.141592653589793 : 0.5235987755982988;
  ss->addUniform(new osg::Uniform("lightDir", osg::Vec3f(0, std::sin(a), std::cos(a))));
}

// Starts or continues a countdown kept in the action itself: each handled action with a count of 1
// or more queues the next with one less, and the count 0 removes the backdrop. A start of 10
// therefore takes eleven actions. Only the leader queues, or each process would start a countdown
// of its own.
void queueHideBackdrop(WorldState& w, std::int32_t n) {
  if (!leadsWorld(w)) return;
  w.cluster->addAction(actionWith(HideBackdrop, intPayload(n)));
}

// Builds the first scene in a fixed order: markers, sun, training area, then either the static
// scene alone or the streets from the scene file with their network, crossings and lamps. What
// depends on these follows: the rain switch, the sun's light, the terrain and the fountain. The
// manipulators get the scene root only after that, and the backdrop's countdown is queued near the
// end.
void buildWorldBase(WorldState& w, osgViewer::CompositeViewer* viewer, bool signCrossings) {
  Kvo2ParmClass& parm = *w.parm;
  add(w, MarkerStore::instance()->getMarkers());
  add(w, MarkerStore::instance()->getTempMarkers());
#ifdef KVO_HAVE_VORNHUD
  StateRecorder::instance()->setHUD(w.mainHud);
#endif
  if (leadsWorld(w) && viewer && viewer->getNumViews() > 0) {
    osg::ref_ptr<StateRecordHandler> keys = new StateRecordHandler(false);
    keys->setEnabled(false);
    viewer->getView(0)->addEventHandler(keys.get());
  }
  // The sun has to be made before updateSunLight further down, which is called under the same
  // night condition.
  if (parm.night) buildSun(w);
  initTrainingArea(w);

  if (w.fixed_scene) {
    add(w, buildStaticScene(w).get());
    attachAircraftHandler(w, viewer);
  } else {
    // The file stays open to the end of this block, because the dynamic group is loaded through
    // the same handle after the scene has been read.
    SceneFile file(w, 1);
    if (w.sceneModel->KVOreadScene(1, file.name().c_str(), file.get()) != 0) {
      // The reader has shown its message; a run without its streets would
      // stay black behind the backdrop for ever.
      file.close();
      // std::exit runs no destructors of local objects, which is why the file was closed by hand
      // just before.
      std::fflush(nullptr);
      std::exit(2);
    }
    // The sizes just read are taken over before the lamps and the terrain are made, as both work
    // out their area from them.
    w.sceneSize[0] = w.sceneModel->hdr_sx;
    w.sceneSize[1] = w.sceneModel->hdr_sy;
    add(w, buildStaticScene(w).get());
    add(w, loadDynamicGroup(w, file.get()).get());
    zelvutils::VornStreetManager* streets = zelvutils::VornStreetManager::instance();
    streets->init(w.sceneModel);
    streets->initBuildings(w.sceneModel);
    streets->initExtraLanes(w.sceneModel);
    streets->initStopStationsAndExits(w.sceneModel);
    streets->initBusLanes(w.sceneModel);
    streets->initBadSegments(w.sceneModel);
    readCrossings(w, signCrossings);
    buildStreetLamps(w, parm.night);
  }
  if (parm.KVO2Perak() == 0 && parm.lamps) buildExamGroundLamps(w, parm.night);
  if (parm.rain == 1 && w.weatherHandler) w.weatherHandler->setLightingFlag(true);
  if (parm.night) updateSunLight(w);
  if (!w.fixed_scene) addSceneTerrain(w, parm.night);
  add(w, createFountain(w).get());
  if (w.mainKeySwitch) w.mainKeySwitch->setNode(w.sceneRoot);
  queueHideBackdrop(w, 10);
  if (w.driveManipulator && w.infoPanelHud) linkInfoPanel(w);
}

void setSceneSize(WorldState& w, osgViewer::CompositeViewer* viewer, const ClusterAction& a) {
  float size[2];
  payloadSizes(a, size);
  w.sceneSize[0] = size[0];
  w.sceneSize[1] = size[1];
  std::printf("Scene size %g %g\n", size[0], size[1]);
  // The model's header and the world state have to hold the same sizes, as they do after a scene
  // file has been read.
  w.sceneModel->hdr_sx = size[0];
  w.sceneModel->hdr_sy = size[1];
  add(w, buildStaticScene(w).get());
  if (w.mainKeySwitch) w.mainKeySwitch->setNode(w.sceneRoot);
  const bool editor = w.cluster && (w.cluster->isSingleMaster() || w.cluster->isSecondaryMaster());
  if (editor && viewer && viewer->getNumViews() > 1) {
    osgViewer::View* view = viewer->getView(1);
    osg::Camera* camera = view->getCamera();
    // With automatic near and far planes the scene graph would replace the depth range of -100 to
    // 1000 set below by one of its own.
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    if (const osg::Viewport* vp = camera->getViewport()) {
      double r = 0, t = 0;
      editorViewBox(size[0], size[1], vp->width(), vp->height(), r, t);
      camera->setProjectionMatrixAsOrtho(-r, r, -t, t, -100, 1000);
    }
    // The home position was worked out for the former size, so it is computed again without moving
    // the camera there by itself.
    if (osgGA::CameraManipulator* m = view->getCameraManipulator()) m->computeHomePosition(nullptr, false);
  }
  queueHideBackdrop(w, 10);
}

// Only the leader writes, so processes sharing a folder don't write the same file. The caller has
// checked the payload, which goes to the file byte for byte.
void saveCarPositions(WorldState& w, const ClusterAction& a) {
  if (!leadsWorld(w)) return;
  const std::string name = sceneFileName(w, 0);
  kvo::AtomicFile file(kvo::nativePath(w.workDir + name));
  if (!file.write(a.data, static_cast<std::size_t>(a.size)) || !file.commit())
    showFileSystemError(name.c_str(), 3);
}

// A scene-graph file in the binary format whatever its name ends with.
osg::ref_ptr<osg::Node> readIve(const std::string& path) {
  osgDB::ReaderWriter* rw = osgDB::Registry::instance()->getReaderWriterForExtension("ive");
  // Tested before the stream is opened, since opening a FIFO for reading can block until something
  // writes to it.
  if (!kvo::isRegularFile(path)) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!rw || !in) return nullptr;
  osgDB::ReaderWriter::ReadResult r = rw->readNode(in);
  return r.validNode() ? r.getNode() : nullptr;
}

// The terrain's inputs besides each process's street network: the leader
// draws the seed, and every process builds the same terrain from them.
//   i8 terrain flag, u32 seed, u8 night, f32 half size x, f32 half size y
struct TerrainInputs {
  bool hill = false;
  std::uint32_t seed = 0;
  bool night = false;
  float x = 0, y = 0;
};

// Packs 1 + 4 + 1 + 4 + 4 = 14 bytes. The order has to stay the same as in readTerrainPayload, and
// the flag byte is passed on just as it came in.
std::string terrainPayload(char flagByte, const TerrainInputs& in) {
  std::string out;
  kvo::ByteWriter b(out);
  b.u8(static_cast<std::uint8_t>(flagByte));
  b.u32(in.seed);
  b.u8(in.night ? 1 : 0);
  b.f32(in.x);
  b.f32(in.y);
  return out;
}

bool readTerrainPayload(const ClusterAction& a, TerrainInputs& in) {
  // The exact size tells this form from an action that carries the flag alone.
  if (a.size != kTerrainPayloadSize) return false;
  kvo::ByteReader r(a.data, static_cast<std::size_t>(a.size));
  in.hill = r.i8() > 0;
  in.seed = r.u32();
  const std::uint8_t night = r.u8();
  in.night = night == 1;
  in.x = r.f32();
  in.y = r.f32();
  // A night byte other than 0 or 1 and sizes that are infinite or not a number are refused. The
  // inputs may already be partly filled then, so a caller must not use them after false.
  return r.ok() && night <= 1 && std::isfinite(in.x) && std::isfinite(in.y);
}

osg::ref_ptr<osg::Group> buildTerrain(const TerrainInputs& in) {
  return makeTerrain(in.x, in.y, in.night, in.hill, in.seed);
}

// "_-_terrain.txt", when it is there, takes the fingerprint of the terrain
// this process added, so the screens of a cluster can be compared.
void dumpTerrain(const WorldState& w, osg::Node& terrain) {
  const std::string path = kvo::nativePath(w.workDir + "_-_terrain.txt");
  if (!kvo::fileExists(path)) return;
  if (!kvo::writeFileAtomic(path, terrainFingerprint(terrain))) showFileSystemError("_-_terrain.txt", 3);
}

void leaderMakesTerrain(WorldState& w, ClusterAction& a) {
  TerrainInputs in;
  in.hill = static_cast<signed char>(a.data[0]) > 0;
  // Seconds since the epoch, cut to 32 bits. The value is drawn once here and sent along, because
  // processes drawing their own seeds a second apart would build different terrains.
  in.seed = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  in.night = w.parm->night;
  in.x = w.sceneSize[0];
  in.y = w.sceneSize[1];
  osg::ref_ptr<osg::Group> terrain = buildTerrain(in);
  const std::string path = kvo::nativePath(w.workDir + "Scene000.ive");
  // Written whole: a failed write leaves the previous terrain in place.
  const std::string part = kvo::nativePath(w.workDir + "Scene000.part.ive");
  // The part file takes the final name only after a complete write. On failure the leftover is
  // removed and a message shown, but the new terrain is still added to the scene and sent to the
  // others.
  if (!osgDB::writeNodeFile(*terrain, part) || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    showFileSystemError("Scene000.ive", 3);
  }
  add(w, terrain.get());
  dumpTerrain(w, *terrain);
  // The others get the inputs inside the action as it goes out.
  const std::string payload = terrainPayload(a.data[0], in);
  delete[] a.data;
  // The buffer is replaced with new[] to match the delete[] above, and the size has to change
  // along with it, since receivers tell the two forms apart by size.
  a.data = new char[payload.size()];
  std::memcpy(a.data, payload.data(), payload.size());
  a.size = static_cast<int>(payload.size());
}

// An action with the flag alone: the terrain file of the leader, as
// "Scene000.ter" in masterDir, waited for within the limit.
void followerLoadsTerrainFile(WorldState& w, int waitMs) {
  const std::string target = kvo::nativePath(w.masterDir + "Scene000.ter");
  const int limit = kvo::scaledMs(waitMs);
  // Looks first and then sleeps 100 ms at a time, holding up the caller meanwhile. With a limit of
  // 250 it looks at 0, 100, 200 and 300 ms and gives up at the last look, so a limit of 0 still
  // allows one.
  for (int waited = 0; !kvo::fileExists(target); waited += 100) {
    if (waited >= limit) {
      TukSysClass::tukBox(9, 0, 1, "Scene000.ter");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  osg::ref_ptr<osg::Node> terrain = readIve(target);
  if (!terrain) {
    showFileSystemError("Scene000.ter", 4);
    return;
  }
  add(w, terrain.get());
  dumpTerrain(w, *terrain);
}

// Three ways to the same terrain: the leader builds it and rewrites the action, a follower with
// the full inputs builds it from them, and a follower with the flag alone waits for the leader's
// file. The leader's step has to run before the action is sent on, or the others would get the
// flag alone.
void makeTerrainHere(WorldState& w, ClusterAction& a, int waitMs) {
  if (leadsWorld(w)) {
    leaderMakesTerrain(w, a);
    return;
  }
  TerrainInputs in;
  if (readTerrainPayload(a, in)) {
    osg::ref_ptr<osg::Group> terrain = buildTerrain(in);
    add(w, terrain.get());
    dumpTerrain(w, *terrain);
    return;
  }
  followerLoadsTerrainFile(w, waitMs);
}

}  // namespace

// Returns true when the handler must stop. The set of ids limits the message and not the refusal:
// two bad car counts in a row show one box, and both are turned down.
bool ActionHandler::payloadRefused(const ClusterAction& a, bool ok, const char* need) {
  if (ok) return false;
  if (!refusalsSaid_.insert(a.id).second) return true;
  const std::string text = "cluster action " + std::to_string(a.id) + ": payload of " +
                           std::to_string(a.size) + " bytes refused (" + need +
                           "); later refusals of this action are not said";
  TukSysClass::tukBox(7, 0, 1, text.c_str());
  return true;
}

// Whether a sign crossing file exists is looked up once, at construction. A later look could find
// the file that a sign build of this same run has written.
ActionHandler::ActionHandler(WorldState& world)
    : w(world), signCrossingsAtStart_(kvo1make::hasSignCrossingFile(world.workDir)) {}

namespace {

zelvutils::VornStreetManager* streetNet() { return zelvutils::VornStreetManager::instance(); }

}  // namespace

// One handler per action id; an id without one is passed over.
ActionHandler::Handler ActionHandler::handlerFor(int id) {
  // Some ids share a handler, which then tells loading from reloading by the action's id.
  struct Entry {
    int id;
    Handler handler;
  };
  static constexpr Entry kHandlers[] = {
      {SetMasterDir, &ActionHandler::onSetMasterDir},
      {BuildWorldBase, &ActionHandler::onBuildWorldBase},
      {LoadBuildings, &ActionHandler::onLoadBuildings},
      {CreateCars, &ActionHandler::onCreateCars},
      {SetSceneSize, &ActionHandler::onSetSceneSize},
      {ReloadDynamicGroup, &ActionHandler::onReloadDynamicGroup},
      {ReloadBuildings, &ActionHandler::onReloadBuildings},
      {SaveCarPositions, &ActionHandler::onSaveCarPositions},
      {ReloadSigns, &ActionHandler::onReloadSigns},
      {LoadSigns, &ActionHandler::onLoadSigns},
      {ReloadStreetNames, &ActionHandler::onStreetNames},
      {LoadStreetNames, &ActionHandler::onStreetNames},
      {ReloadNobGroup, &ActionHandler::onNobGroup},
      {LoadNobGroup, &ActionHandler::onNobGroup},
      {ReloadTrafficLights, &ActionHandler::onReloadTrafficLights},
      {InitTrafficLights, &ActionHandler::onInitTrafficLights},
      {CreatePedestrians, &ActionHandler::onCreatePedestrians},
      {HideBackdrop, &ActionHandler::onHideBackdrop},
      {ShowBackdrop, &ActionHandler::onShowBackdrop},
      {MakeTerrain, &ActionHandler::onMakeTerrain},
      {FinishSceneGrid, &ActionHandler::onFinishSceneGrid},
  };
  for (const Entry& e : kHandlers)
    if (e.id == id) return e.handler;
  return nullptr;
}

void ActionHandler::handleAction(osgViewer::CompositeViewer* viewer, ClusterAction* action) {
  if (!action) return;
  if (const Handler h = handlerFor(action->id)) (this->*h)(viewer, *action);
}

void ActionHandler::onSetMasterDir(osgViewer::CompositeViewer*, ClusterAction& a) {
  // Three bytes are the least: one in front, the mode, and the zero that ends the folder. With
  // two, the mode byte would itself be that zero.
  if (payloadRefused(a, a.size >= 3 && a.data[a.size - 1] == '\0', "mode and folder")) return;
  const int mode = static_cast<unsigned char>(a.data[1]);
  // Modes 3 and 5 are the editing runs. A slave then builds without levels of detail and keeps its
  // old roads when a work file can't be written, as onReloadDynamicGroup shows.
  if (w.cluster && w.cluster->isSlave() && (mode == 3 || mode == 5)) {
    w.sceneModel->lodScene = false;
    w.sceneModel->sceneFlag1 = false;
    w.sceneModel->refuseBuildOnWorkFileFault = true;
    if (w.vornMake) w.vornMake->setUseLod(false);
  }
  w.masterDir = w.workDir;
  std::printf("master dir %s\n", w.masterDir.c_str());
}

void ActionHandler::onBuildWorldBase(osgViewer::CompositeViewer* viewer, ClusterAction&) {
  // Only a crossing file that was there before the run: processes that
  // share a folder see the one the first sign build writes at different
  // moments of their own builds.
  buildWorldBase(w, viewer, signCrossingsAtStart_);
}

void ActionHandler::onLoadBuildings(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 2);
  add(w, loadBuildingsGroup(w, file.get()).get());
}

void ActionHandler::onCreateCars(osgViewer::CompositeViewer* viewer, ClusterAction& a) {
  // The size is tested first, so the count is read only from a payload that holds all four bytes.
  if (payloadRefused(a, a.size == 4 && payloadInt(a) >= 0 && payloadInt(a) <= kMaxComputerCars,
                     "a car count of 0 to 450"))
    return;
  createCars(w, viewer, payloadInt(a));
}

void ActionHandler::onSetSceneSize(osgViewer::CompositeViewer* viewer, ClusterAction& a) {
  bool ok = a.size == 8;
  if (ok) {
    float s[2];
    payloadSizes(a, s);
    // A size of zero or below, or one that is no finite number, would give the editor's view box
    // no usable extent.
    ok = std::isfinite(s[0]) && std::isfinite(s[1]) && s[0] > 0 && s[1] > 0;
  }
  if (payloadRefused(a, ok, "two sizes")) return;
  setSceneSize(w, viewer, a);
}

void ActionHandler::onReloadDynamicGroup(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 1);
  // A file that can't be read as a scene ends the reload here, with the old roads and the old
  // network still in place.
  if (w.sceneModel->KVOreadScene(1, file.name().c_str(), file.get()) != 0) return;
  // A rebuild refused (an editing run whose work file could not be
  // written) leaves the roads shown as they were.
  bool built = false;
  osg::ref_ptr<osg::Group> roads = loadDynamicGroupTold(w, file.get(), built);
  // The old roads stay in one case only: nothing was built and the model is set to refuse. Without
  // that setting the new group replaces them even if the build reports a fault.
  if (built || !w.sceneModel->refuseBuildOnWorkFileFault) {
    removeNamedNode(w.modelNode, "DynamicGroup");
    add(w, roads.get());
  }
  file.close();
  streetNet()->init(w.sceneModel);
  // Here the sign builder's crossing file counts even when it was written during this run, unlike
  // in the first build.
  readCrossings(w, true);
}

void ActionHandler::onReloadBuildings(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 2);
  // The old group goes before the new one is added; otherwise the buildings would stand in the
  // scene twice.
  removeNamedNode(w.modelNode, "BuildingsGroup");
  add(w, loadBuildingsGroup(w, file.get()).get());
  file.close();
  streetNet()->initBuildings(w.sceneModel);
}

void ActionHandler::onSaveCarPositions(osgViewer::CompositeViewer*, ClusterAction& a) {
  // A plan saved without a start position sends no record: its file is
  // left empty. The plan editor sends at most the nine it places.
  using kvo1make::StartFile;
  const kvo1make::Parsed<StartFile> parsed =
      kvo1make::parseStartFile(std::string_view(a.data, a.size >= 0 ? static_cast<std::size_t>(a.size) : 0));
  // A negative size is parsed as empty text, which may pass as a plan without records, so the size
  // is tested here once more. Nine records of 16 bytes make 144 bytes the largest payload
  // accepted.
  const bool whole = a.size >= 0 && parsed.ok() && parsed.file.records.size() <= StartFile::kPlacedRecords;
  if (payloadRefused(a, whole, "0 to 9 records of 16 bytes")) return;
  saveCarPositions(w, a);
}

void ActionHandler::onReloadSigns(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 4);
  removeNamedNode(w.modelNode, "ZnaksGroup");
  add(w, loadZnaksGroup(w, file.get()).get());
  file.close();
  streetNet()->initSigns(w.sceneModel);
}

void ActionHandler::onLoadSigns(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 4);
  add(w, loadZnaksGroup(w, file.get()).get());
  zelvutils::VornStreetManager* streets = streetNet();
  // The first load also sets up the zebras and the IDN data in the street network; a reload renews
  // the signs alone.
  streets->initSigns(w.sceneModel);
  streets->initZebras(w.sceneModel);
  streets->initIDN(w.sceneModel);
}

void ActionHandler::onStreetNames(osgViewer::CompositeViewer*, ClusterAction& a) {
  SceneFile file(w, 5);
  // Only the reload has a group to remove; the first load goes straight to adding one.
  if (a.id == ReloadStreetNames) removeNamedNode(w.modelNode, "StreetNamesGroup");
  add(w, loadStreetNamesGroup(w, file.get()).get());
}

void ActionHandler::onNobGroup(osgViewer::CompositeViewer*, ClusterAction& a) {
  SceneFile file(w, 6);
  if (a.id == ReloadNobGroup) removeNamedNode(w.modelNode, "_NOB_Group");
  add(w, loadNobGroup(w, file.get()).get());
}

void ActionHandler::onReloadTrafficLights(osgViewer::CompositeViewer*, ClusterAction&) {
  SceneFile file(w, 3);
  removeNamedNode(w.modelNode, "TrafficLightsGroup");
  add(w, loadTrafficLightsGroup(w).get());
}

void ActionHandler::onInitTrafficLights(osgViewer::CompositeViewer*, ClusterAction&) {
  // The first load registers the lights with the street network before their group is made; a
  // reload replaces the group alone.
  streetNet()->initTrafficLights(w.sceneModel);
  add(w, loadTrafficLightsGroup(w).get());
}

void ActionHandler::onCreatePedestrians(osgViewer::CompositeViewer*, ClusterAction&) {
  createPedestrians(w);
}

void ActionHandler::onHideBackdrop(osgViewer::CompositeViewer*, ClusterAction& a) {
  if (payloadRefused(a, a.size == 4, "a count")) return;
  const std::int32_t n = payloadInt(a);
  // With 10 the next action carries 9, and the backdrop goes at 0 or below. A process that doesn't
  // lead queues nothing here and just waits for the leader's next action.
  if (n >= 1) {
    queueHideBackdrop(w, n - 1);
    return;
  }
#ifdef KVO_HAVE_VORNHUD
  if (w.mainHud && w.hudBackdrop) w.mainHud->removeNode(w.hudBackdrop);
#endif
}

void ActionHandler::onShowBackdrop(osgViewer::CompositeViewer*, ClusterAction&) {
#ifdef KVO_HAVE_VORNHUD
  if (w.mainHud && w.hudBackdrop) w.mainHud->addNode(w.hudBackdrop);
#endif
}

void ActionHandler::onMakeTerrain(osgViewer::CompositeViewer*, ClusterAction& a) {
  TerrainInputs in;
  // Either form holds at least the flag byte, which the leader reads without a further test. The
  // inputs parsed here serve the check alone; makeTerrainHere reads them again from the action.
  const bool ok = a.size == 1 || readTerrainPayload(a, in);
  if (payloadRefused(a, ok, "a terrain flag, alone or with the terrain's inputs")) return;
  makeTerrainHere(w, a, terrainWaitMs);
}

void ActionHandler::onFinishSceneGrid(osgViewer::CompositeViewer*, ClusterAction&) {
  // A scene built without a grid has nothing to finish, so the action then does nothing.
  if (SceneGrid* grid = w.sceneModel->getSceneGrid()) grid->finishInit();
}
