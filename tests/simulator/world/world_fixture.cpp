/*
 * Builds the surroundings that the world tests run in: a work folder with a small generated town
 * or a copy of the demo installation, a world on a cluster, and a window to draw it. Start-up
 * actions reach a world either through the cluster as frames are drawn, or by being drained from
 * the queue and run one at a time. The fixtures take a world down before the process state it was
 * made in, and the folder goes last. The driving helpers feed key events to the window's queue,
 * which take effect as frames are run.
 */
#include "world_fixture.h"

#include "loader_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <osg/ArgumentParser>
#include <osg/Timer>
#include <osgDB/WriteFile>

#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TukFindNode.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include "AttachFiles.h"
#include "SceneGen.h"
#include "cluster_viewer.h"
#include "demo_install.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"

namespace worldtest {

namespace {

// Notes actions instead of carrying them out. The payload is copied by its size, so zero bytes
// inside it survive; an action without data must have size 0.
struct Recorder : ClusterActionHandler {
  std::vector<Queued>* out;
  explicit Recorder(std::vector<Queued>* o) : out(o) {}
  void handleAction(osgViewer::CompositeViewer*, ClusterAction* a) override {
    out->push_back({a->id, std::string(a->data ? a->data : "", static_cast<size_t>(a->size))});
  }
};

}  // namespace

World::World(VornCluster& c) : WorldParts(c, 800, 800) {}

// Empties the cluster's queue into a list without changing the world. The recorder points at the
// local list, so it is taken off the cluster before returning. Actions queued while the list is
// being run need another drain, so callers repeat until it comes back empty.
std::vector<Queued> World::drain() {
  std::vector<Queued> out;
  cluster.setActionHandler(new Recorder(&out));
  cluster.runActions(nullptr);
  cluster.setActionHandler(nullptr);
  return out;
}

// An empty payload becomes a null pointer with size 0, the form of an action made without data.
void World::run(int id, const std::string& payload) {
  osg::ref_ptr<ClusterAction> a =
      new ClusterAction(id, payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size()));
  run(*a);
}

void World::run(ClusterAction& action) { handler->handleAction(nullptr, &action); }

// Direct children of the model node only, in their order; deeper nodes are not seen, nor are they
// by countNamed.
std::vector<std::string> World::childNames() const {
  std::vector<std::string> names;
  for (unsigned i = 0; i < modelNode->getNumChildren(); ++i)
    names.push_back(modelNode->getChild(i)->getName());
  return names;
}

int World::countNamed(const std::string& name) const {
  int n = 0;
  for (const std::string& s : childNames()) n += s == name;
  return n;
}

bool World::backdropShown() const { return hud->containsNode(backdrop.get()); }

void WorldFolder::SetUp() {
  simtest::WorkFolder::SetUp();
  put("__monitor.txt", "1\n0\n0\n");
  // As the program's start-up has them when the cars are built.
  Kvo2ParmClass().KVO2setSceneType(1);
  ::setenv("KVO_NO_AUDIO", "1", 1);
}

// The sign file is made for the network's segment count, so the two must come from the same
// network.
void WorldFolder::putScene() {
  const scenegen::Network net = scenegen::town();
  put("Scene000.kvo1", net.bytes());
  put("Scene000.cms", scenegen::cmsFile({}));
  put("Scene000.tas", scenegen::tasFile({}));
  put("Scene000.kvo4", scenegen::emptySignFile(net.count()));
  for (const char* n : {"Scene000.kvo2", "Scene000.kvo3", "Scene000.kvo5", "Scene000.kvo6"})
    put(n, "");
  put("aux_file.x02", "");
  // The lamps, as an installation has them: the road build hangs the tram
  // wires' spans between them, so every program must read the same ones
  // (without the file, the first program to place lamps would write it).
  std::vector<scenegen::Lamp> lamps;
  // Segments are numbered from 1, and each lamp carries the number of its segment.
  for (int i = 1; i <= net.count(); ++i) {
    const scenegen::Segment& g = net.at(i);
    const float dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Keeps a segment of no length from dividing by zero below.
    if (len < 1) continue;
    // The segment's normal, 12 units long. A segment from 0, 0 to 100, 0 gets four lamps, at x 30
    // and 70 with y 12 and -12.
    const float nx = -dy / len * 12, ny = dx / len * 12;
    for (float t : {0.3f, 0.7f})
      for (float side : {-1.0f, 1.0f})
        lamps.push_back({g.x1 + t * dx + side * nx, g.y1 + t * dy + side * ny,
                         static_cast<std::int16_t>(i)});
  }
  put("Scene000.fnr", scenegen::lampFile(lamps));
  writePrebuiltModels();
  // The road build writes crossings with traffic lights: their stop sign
  // and suspended-head body must be there (the other light parts may be
  // missing).
  writeModel("_kvo_data/_sv_stop.ive");
  writeModel("_kvo_data/03svet_ive/03svet_podves.ive");
}

void WorldFolder::putCars() {
  const float xy[2] = {-150, -5};
  const double heading = 0;
  // The start position is 16 raw bytes: x and y as floats, then the heading as a double.
  put("Scene000.kvo0", std::string(reinterpret_cast<const char*>(xy), 8) +
                           std::string(reinterpret_cast<const char*>(&heading), 8));
  put("vornData/vornCarData/usercars/defaultCar/data.txt", "Length\n3.2\nWidth\n1.2\n");
  writeModel("vornData/vornCarData/usercars/defaultCar/00carbod.ive");
}

std::string i32(int v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string f32s(float x, float y) {
  float v[2] = {x, y};
  return std::string(reinterpret_cast<const char*>(v), 8);
}

// A zero byte, the mode, the path and a closing zero: mode 1 with "/a/" gives 6 bytes.
std::string masterDirPayload(int mode, const std::string& dir) {
  std::string p(2, '\0');
  p[1] = static_cast<char>(mode);
  return p + dir + '\0';
}

// The window takes its scene and handler from the world, so the world has to be constructed first.
MasterWindow::MasterWindow(int width, int height, LastFrame* grab) : window(world, width, height, grab) {
  world.w.is_master = true;
  world.sceneParm.KVOflagParm();
  world.parm.KVO2flagParm();
}

void MasterWindow::wholeTown() {
  world.model.lawnsOn = world.model.buildingGroupFlag = world.model.objectGroupFlag = true;
}

void MasterWindow::start() {
  setupMainViewManipulators(world.w, *window.view);
  sendStartupActions(world.w);
  // Stops at the first frame without the backdrop, or after 60 frames with it still shown, so a
  // caller that needs the world must check.
  for (int i = 0; i < 60 && world.backdropShown(); ++i) runFrame(*window.viewer);
}

WorldWindow::WorldWindow(World& world, int width, int height, LastFrame* grab) {
  osg::ref_ptr<CompositeClusterViewer> v = kvotest::makeClusterViewer(&world.cluster);
  view = new osgViewer::View;
  view->setUpViewInWindow(0, 0, width, height, 0);
  if (grab) view->getCamera()->setFinalDrawCallback(grab);
  view->setSceneData(world.sceneRoot.get());
  v->addClusterView(view.get());
  v->setClusterHandler(world.handler.get());
  v->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  v->realize();
  // The viewer stays null when no window could be opened; the view is set in either case, so test
  // the viewer.
  if (v->isRealized()) viewer = v;
}

void runFrame(CompositeClusterViewer& viewer) {
  StateRecorder::instance()->startFrame(osg::Timer::instance()->time_s());
  viewer.frame();
}

void keepShot(const osg::Image& image, const char* name) {
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) osgDB::writeImageFile(image, std::string(dir) + "/" + name + ".png");
}

void DemoTownFolder::SetUp() {
  simtest::WorkFolder::SetUp();
  ASSERT_TRUE(kvotest::copyDemoInstallation(root()));
  ::setenv("KVO_NO_AUDIO", "1", 1);
  Kvo2ParmClass().KVO2setSceneType(1);
}

// The old process world is destroyed before the new one is made, and the recorder is asked for and
// the car state replaced only after that.
void startProcess(std::optional<kvo::World>& process) {
  process.reset();
  process.emplace();
  StateRecorder::instance();
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
}

void DemoTownCars::TearDown() {
  world.reset();
  process.reset();
  simtest::WorkFolder::TearDown();
}

// A null argument means the fixture's own cluster. The old world must go before startProcess
// replaces the process state beneath it.
void DemoTownCars::freshWorld(VornCluster* c) {
  world.reset();
  startProcess(process);
  world = std::make_unique<World>(c ? *c : cluster);
  viewer = new osgViewer::CompositeViewer;
  view = new osgViewer::View;
  viewer->addView(view.get());
  drive = new KVO_dr_MAN(true, false);
  world->w.driveManipulator = drive.get();
}

// The deep copy is made under the grab's lock, so frames drawn later cannot change the returned
// picture.
osg::ref_ptr<osg::Image> DemoTownGL::shot(const char* name) {
  std::lock_guard<std::mutex> lock(grab->mutex);
  osg::ref_ptr<osg::Image> copy = new osg::Image(*grab->image, osg::CopyOp::DEEP_COPY_ALL);
  keepShot(*copy, name);
  return copy;
}

void DrivenTownGL::SetUp() {
  DemoTownFolder::SetUp();
  std::remove((root() + "/routevar.txt").c_str());
}

void DrivenTownGL::TearDown() {
  closeTown();
  simtest::WorkFolder::TearDown();
}

// Close an open town first: the assignment builds the new one while the old still exists, and does
// not end the old one's run.
bool DrivenTownGL::openTown(int width, int height, LastFrame* grab) {
  town_ = std::make_unique<MasterWindow>(width, height, grab);
  return town_->window.viewer.valid();
}

// Does nothing when no town is open, so a test may close its town itself before TearDown does.
void DrivenTownGL::closeTown() {
  if (!town_) return;
  town_->cluster.endRun();
  town_->cluster.close();
  town_.reset();
}

// Null until the world has a user car.
VornCarModel* DrivenTownGL::userCar() {
  const WorldState& w = town_->world.w;
  return w.userCar.valid() ? w.userCar->getPhysics() : nullptr;
}

// A repeated press or release sends nothing. So a held key is listed once, and the erase finds its
// entry.
void DrivenTownGL::key(int k, bool down) {
  if (down == held(k)) return;
  if (down) {
    town_->window.view->getEventQueue()->keyPress(k);
    down_.push_back(k);
  } else {
    town_->window.view->getEventQueue()->keyRelease(k);
    down_.erase(std::find(down_.begin(), down_.end(), k));
  }
}

bool DrivenTownGL::held(int k) const { return std::find(down_.begin(), down_.end(), k) != down_.end(); }

// Press and release are queued together and the key is not listed as held.
void DrivenTownGL::tap(int k) {
  town_->window.view->getEventQueue()->keyPress(k);
  town_->window.view->getEventQueue()->keyRelease(k);
}

// The second press follows the release with no frame between, so both wait in the queue for the
// same frame; the key then stays down for 30 frames.
void DrivenTownGL::startEngine() {
  tap('2');
  frames(3);
  key('`', true);
  frame();
  key('`', false);
  key('`', true);
  frames(30);
  key('`', false);
}

}  // namespace worldtest
