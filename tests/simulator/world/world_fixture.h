#pragma once
// One process's world in a working folder of its own: its own scene model,
// parameter objects, road-network object and cluster, the roots the
// program makes, and the handler of the actions.
#include <osg/Camera>
#include <osg/Group>
#include <osg/Image>
#include <osg/ref_ptr>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <cluster/CompositeClusterViewer.h>
#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <kvo/world.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/KVO_dr_MAN.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include "cluster_pair.h"
#include "sim_test_util.h"
#include "world_parts.h"
#include "world/ActionHandler.h"
#include "world/WorldState.h"

class VornCarModel;

namespace worldtest {

struct Queued {
  int id;
  std::string data;
};

// Builds the world parts a process owns and binds them into w.
struct World : kvotest::WorldParts {
  explicit World(VornCluster& cluster);
  // The actions queued on the cluster since the last call, in order.
  std::vector<Queued> drain();
  // Runs one action through the handler.
  void run(int id, const std::string& payload = "");
  void run(ClusterAction& action);
  // Names of the model node's children, in order.
  std::vector<std::string> childNames() const;
  int countNamed(const std::string& name) const;
  bool backdropShown() const;
};

// A working folder with the town's scene files, the crossing file and the
// monitor file.
class WorldFolder : public simtest::WorkFolder {
 protected:
  void SetUp() override;
  // The scene files the actions open (street network of the demo town).
  void putScene();
  // What the cars' action reads: a start position on the avenue and the
  // default user car with a body.
  void putCars();
};

std::string i32(int v);
std::string f32s(float x, float y);
std::string masterDirPayload(int mode, const std::string& dir);

using kvotest::pairOnLoopback;

// Keeps the last frame the camera drew (a final draw callback).
struct LastFrame : osg::Camera::DrawCallback {
  void operator()(osg::RenderInfo& info) const override {
    const osg::Viewport* vp = info.getCurrentCamera()->getViewport();
    std::lock_guard<std::mutex> lock(mutex);
    image->readPixels(0, 0, vp->width(), vp->height(), GL_RGB, GL_UNSIGNED_BYTE);
  }
  osg::ref_ptr<osg::Image> image = new osg::Image;
  mutable std::mutex mutex;
};

// The world drawn by a cluster viewer in a window of its own, single
// threaded, the last frame kept by `grab`. `viewer` is null when no
// graphics context could be made.
struct WorldWindow {
  WorldWindow(World& world, int width, int height, LastFrame* grab);
  osg::ref_ptr<CompositeClusterViewer> viewer;
  osg::ref_ptr<osgViewer::View> view;
};

// A master's world with the flags its start-up sets, drawn in a window of
// its own; window.viewer is null when no graphics context could be made.
struct MasterWindow {
  MasterWindow(int width, int height, LastFrame* grab);
  // The whole town, as the program's start-up asks for it: lawns,
  // buildings and objects.
  void wholeTown();
  // The run as the program's start-up leaves it: the main view's
  // manipulators, the start-up actions, then frames until the backdrop is
  // gone (at most 60).
  void start();
  VornCluster cluster;
  World world{cluster};
  WorldWindow window;
};

// One frame as the program's loop runs it: the recorder's frame first.
void runFrame(CompositeClusterViewer& viewer);

// Writes `image` as <name>.png into the folder KVO_TEST_SHOTS names, if any,
// so a failed picture test can be looked at.
void keepShot(const osg::Image& image, const char* name);

// A copy of the demo installation as the working folder, no audio, a city
// scene.
class DemoTownFolder : public simtest::WorkFolder {
 protected:
  void SetUp() override;
};

// A new process's objects: a World of its own in place of the last one (no
// streets, car manager or lane graph of an earlier run), with a recorder
// made in the working folder and a plain run state.
void startProcess(std::optional<kvo::World>& process);

// A process of its own on the demo town for the cars' action: its world
// and a main view with the driving manipulator.
class DemoTownCars : public DemoTownFolder {
 protected:
  void TearDown() override;
  // A new process state: run state, world on cluster c (default: cluster)
  // and views, the driving manipulator the world's.
  void freshWorld(VornCluster* c = nullptr);

  std::optional<kvo::World> process;
  VornCluster cluster;
  std::unique_ptr<World> world;
  osg::ref_ptr<osgViewer::CompositeViewer> viewer;
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<KVO_dr_MAN> drive;
};

// The GL tests that draw the demo town, with the last frame kept.
class DemoTownGL : public DemoTownFolder {
 protected:
  void frames(CompositeClusterViewer& viewer, int n) {
    for (int i = 0; i < n; ++i) runFrame(viewer);
  }
  // A copy of the last frame, kept as <name>.png.
  osg::ref_ptr<osg::Image> shot(const char* name);

  osg::ref_ptr<LastFrame> grab = new LastFrame;
};

// The demo town in a master's window, the user car driven by synthetic keys
// as a trainee drives it. A free drive: no exercise route, so no navigator
// over the road ahead and no route messages.
class DrivenTownGL : public DemoTownFolder {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the window on the town; false without a graphics context.
  bool openTown(int width, int height, LastFrame* grab);
  // Ends the run and closes the window; nothing when none is open.
  void closeTown();
  VornCarModel* userCar();
  // Presses or lets go of a key; a key already so stays as it is.
  void key(int k, bool down);
  bool held(int k) const;
  void tap(int k);
  void frame() { runFrame(*town_->window.viewer); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The driving view, then the engine started as a driver does: power on,
  // then the starter held.
  void startEngine();

  std::unique_ptr<MasterWindow> town_;
  std::vector<int> down_;
};

}  // namespace worldtest
