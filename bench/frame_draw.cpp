// bench-libs: kvoSimStart_internal
// What the cabin view draws per frame in the demo town: the run built by
// the start-up actions in a window (traffic of the demo's level, the
// user car's mirrors), then the user car put on five fixed places of the
// town (its start and four places in the lanes of the avenue and the
// cross streets) and the cabin's frame drawn from each. The traffic
// stands where the run places it, which differs a little from run to run;
// the pedestrians, the trams, the clouds and the frame-rate figure move.
//
// Counters, per cabin frame (the main view and the mirrors' cameras):
// primitives_per_frame and drawables_per_frame as the cull left them to
// draw, mirror_primitives_per_frame the mirrors' share, draw_ms_per_frame
// the frame's wall time (cull, draw and the rasteriser's finish at the
// buffer swap). Run under a display (xvfb-run); with software GL the
// rasteriser is most of the frame. KVO_BENCH_SHOTS names a folder for a
// picture of each place (pose1.png .. pose5.png), to compare by eye.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <osg/ArgumentParser>
#include <osg/Camera>
#include <osg/Image>
#include <osg/Timer>
#include <osgDB/WriteFile>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/Statistics>
#include <osgViewer/Renderer>
#include <osgViewer/View>

#include <cluster/CompositeClusterViewer.h>
#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>

#include <simulator/Edition.h>
#include "startup/StartSteps.h"
#include "views/RoleViews.h"
#include "world/ActionHandler.h"
#include "world/StartupActions.h"
#include "world/WorldState.h"
#include "world_parts.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFarPlane = 2000.0;  // the town edition's main camera
constexpr int kPoses = 5;
constexpr int kSettleFrames = 4;  // after a move: the car, its cameras and the paged cells follow

std::string programDir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return fs::path(buf).parent_path().string();
}

// Keeps the last frame the main camera drew.
struct LastFrame : osg::Camera::DrawCallback {
  void operator()(osg::RenderInfo& info) const override {
    if (!wanted) return;
    const osg::Viewport* vp = info.getCurrentCamera()->getViewport();
    std::lock_guard<std::mutex> lock(mutex);
    image->readPixels(0, 0, static_cast<int>(vp->width()), static_cast<int>(vp->height()), GL_RGB, GL_UNSIGNED_BYTE);
  }
  bool wanted = false;
  osg::ref_ptr<osg::Image> image = new osg::Image;
  mutable std::mutex mutex;
};

struct Pose {
  osg::Vec3f position;
  osg::Quat rotation;
};

struct Counts {
  double primitives = 0, drawables = 0, vertices = 0, mirrorPrimitives = 0;
};

double primitivesOf(const osgUtil::Statistics& s) {
  double n = 0;
  for (const auto& [mode, count] : s.getPrimitiveCountMap()) n += count;
  return n;
}

// The demo installation in a folder of the benchmark's own, the run's
// world on it in a window, as the program's start-up leaves them.
class Town {
 public:
  Town() {
    char pattern[] = "/tmp/frame_draw.XXXXXX";
    if (const char* p = ::mkdtemp(pattern)) dir_ = p;
    const std::string make = programDir() + "/kvo_make_demo " + dir_ + "/demo >/dev/null";
    if (dir_.empty() || std::system(make.c_str()) != 0) {
      error_ = "cannot make the demo installation (kvo_make_demo beside the benchmark)";
      return;
    }
    const std::string root = dir_ + "/demo";
    if (::chdir(root.c_str()) != 0) {
      error_ = "cannot enter " + root;
      return;
    }
    ::setenv("KVO_HOME", root.c_str(), 1);
    ::setenv("KVO_DRIVE_D", (root + "/drive_d").c_str(), 1);
    ::setenv("KVO_DRIVE_C", (root + "/drive_c").c_str(), 1);
    ::setenv("KVO_NO_AUDIO", "1", 1);
    kvo::resetPathRoots();
    Kvo2ParmClass().KVO2setSceneType(1);
    // The scene-graph library's defaults as the program sets them
    // (multisampling among them).
    StartState start;
    start.edition = &cityEdition();
    prepareSceneGraph(start);
    build();
  }
  ~Town() {
    if (viewer_) {
      cluster_.endRun();
      cluster_.close();
    }
    viewer_ = nullptr;
    if (::chdir("/") == 0 && !dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  const std::string& error() const { return error_; }
  const std::vector<Pose>& poses() const { return poses_; }

  // Puts the user car at the pose and lets the views follow it.
  void place(const Pose& p) {
    world_->w.userCar->getPhysics()->setNewPositionAndInit(p.position, p.rotation);
    for (int i = 0; i < kSettleFrames; ++i) frame();
  }

  // One cabin frame: its wall time in ms, its counts added to c.
  double measuredFrame(Counts& c) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    count(c);
    return ms;
  }

  void keepShot(const std::string& file) {
    grab_->wanted = true;
    frame();
    grab_->wanted = false;
    std::lock_guard<std::mutex> lock(grab_->mutex);
    osgDB::writeImageFile(*grab_->image, file);
  }

 private:
  void frame() {
    StateRecorder::instance()->startFrame(osg::Timer::instance()->time_s());
    viewer_->frame();
  }

  void build() {
    // The window of a driving run in a window: the monitor's size.
    const int width = Kvo2ParmClass().KVO2monX(), height = Kvo2ParmClass().KVO2monY();
    world_.emplace(cluster_, width, height + 200);
    Kvo2ParmClass& parm = world_->parm;
    Kvo1MakeClass& model = world_->model;
    // As a master's start-up sets them for a driving run of the town.
    world_->sceneParm.KVOflagParm();
    parm.KVO2flagParm();
    model.lodScene = parm.lodOn;
    model.sceneFlag1 = parm.bldOpt1;
    world_->vornMake.setUseLod(parm.lodOn);
    model.lawnsOn = model.buildingGroupFlag = model.objectGroupFlag = true;
    for (int set : {0, 1}) {
      world_->sceneParm.KVOdefaParm(set);
      world_->sceneParm.KVOreadParm(set);
    }

    int argc = 1;
    char name[] = "frame_draw";
    char* argv[] = {name, nullptr};
    osg::ArgumentParser args(&argc, argv);
    osg::ref_ptr<CompositeClusterViewer> v = new CompositeClusterViewer(args, &cluster_);
    view_ = new osgViewer::View;
    view_->setUpViewInWindow(0, 0, width, height, 0);
    view_->getCamera()->setFinalDrawCallback(grab_.get());
    view_->setSceneData(world_->sceneRoot.get());
    v->addClusterView(view_.get());
    v->setClusterHandler(world_->handler.get());
    v->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    v->realize();
    if (!v->isRealized()) {
      error_ = "no graphics context (run under a display, e.g. xvfb-run)";
      return;
    }
    viewer_ = v;
    // The main camera's planes as the program fixes them.
    osg::Camera* camera = view_->getCamera();
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    double left, right, bottom, top, zNear, zFar;
    if (camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) && zNear > 0) {
      const double k = 0.1 / zNear;
      camera->setProjectionMatrixAsFrustum(left * k, right * k, bottom * k, top * k, 0.1, kFarPlane);
    }

    // The traffic stands where the run places it: the frames compare.
    GlobalCarSimState::instance()->setPauseTraffic(true);
    WorldState& w = world_->w;
    setupMainViewManipulators(w, *view_);
    sendStartupActions(w);
    const auto shown = [&] { return world_->hud->containsNode(world_->backdrop.get()); };
    for (int i = 0; i < 60 && shown(); ++i) frame();
    if (shown() || !w.userCar.valid()) {
      error_ = "the run did not come up";
      return;
    }
    GlobalCarSimState::instance()->setPauseTraffic(true);
    view_->getEventQueue()->keyPress('2');
    view_->getEventQueue()->keyRelease('2');
    for (int i = 0; i < 3; ++i) frame();
    auto* drive = dynamic_cast<KVO_dr_MAN*>(w.driveManipulator);
    if (!drive || drive->getViewMode() != Cabin) {
      error_ = "no cabin view";
      return;
    }
    choosePoses();
  }

  // The run's start, then four places in the right-hand lanes of the
  // demo town's avenue and cross streets, where its traffic runs.
  void choosePoses() {
    const VornCarModel* car = world_->w.userCar->getPhysics();
    poses_.push_back({car->getPosition(), car->getRotation()});
    const float z = car->getPosition().z();
    struct Place {
      float x, y, heading;  // scene units, degrees (0 east, counter-clockwise)
    };
    for (const Place& p : {Place{-20, -8, 0}, Place{2, -60, 90}, Place{250, 8, 180}, Place{-302, 120, 270}})
      poses_.push_back({osg::Vec3f(p.x, p.y, z), osg::Quat(osg::DegreesToRadians(p.heading), osg::Vec3d(0, 0, 1))});
  }

  // What the cull left to draw: the main view's stage and the stages of
  // the cameras drawn before and after it (the mirrors, the displays).
  void count(Counts& c) const {
    auto* renderer = dynamic_cast<osgViewer::Renderer*>(view_->getCamera()->getRenderer());
    osgUtil::SceneView* sv = renderer ? renderer->getSceneView(0) : nullptr;
    const osgUtil::RenderStage* stage = sv ? sv->getRenderStage() : nullptr;
    if (stage) countStage(*stage, c, true);
  }
  static void countStage(const osgUtil::RenderStage& stage, Counts& c, bool main) {
    osgUtil::Statistics s;
    stage.osgUtil::RenderBin::getStats(s);
    const double primitives = primitivesOf(s);
    c.primitives += primitives;
    c.drawables += s.numDrawables;
    c.vertices += s._vertexCount;
    if (!main) c.mirrorPrimitives += primitives;
    for (const auto& [order, pre] : stage.getPreRenderList()) countStage(*pre, c, false);
    for (const auto& [order, post] : stage.getPostRenderList()) countStage(*post, c, false);
  }

  std::string dir_, error_;
  VornCluster cluster_;
  // Made in the demo installation's folder.
  std::optional<kvotest::WorldParts> world_;
  osg::ref_ptr<CompositeClusterViewer> viewer_;
  osg::ref_ptr<osgViewer::View> view_;
  osg::ref_ptr<LastFrame> grab_ = new LastFrame;
  std::vector<Pose> poses_;
};

Town& town() {
  static std::unique_ptr<Town> t(new Town);
  return *t;
}

void frame_draw(benchmark::State& state) {
  Town& t = town();
  if (!t.error().empty()) {
    state.SkipWithError(t.error().c_str());
    return;
  }
  Counts c;
  double ms = 0;
  long frames = 0;
  for (auto _ : state) {
    for (const Pose& p : t.poses()) {
      state.PauseTiming();
      t.place(p);
      state.ResumeTiming();
      ms += t.measuredFrame(c);
      ++frames;
    }
  }
  const double n = static_cast<double>(std::max(1L, frames));
  state.counters["primitives_per_frame"] = c.primitives / n;
  state.counters["drawables_per_frame"] = c.drawables / n;
  state.counters["vertices_per_frame"] = c.vertices / n;
  state.counters["mirror_primitives_per_frame"] = c.mirrorPrimitives / n;
  state.counters["draw_ms_per_frame"] = ms / n;

  if (const char* dir = std::getenv("KVO_BENCH_SHOTS")) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    int i = 0;
    for (const Pose& p : t.poses()) {
      t.place(p);
      t.keepShot(std::string(dir) + "/pose" + std::to_string(++i) + ".png");
    }
  }
}
BENCHMARK(frame_draw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
