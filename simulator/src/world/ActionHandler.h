#pragma once
// Carries out the cluster actions that build and change the world. Every
// process of a run, the leader included, runs each action here in the
// order the leader queued it, so every process builds the same world from
// its own copy of the scene files.
#include <osgViewer/CompositeViewer>

#include <set>
#include <string>

#include <cluster/VornCluster.h>
#include "world/WorldState.h"

class ActionHandler : public ClusterActionHandler {
 public:
  explicit ActionHandler(WorldState& world);
  void handleAction(osgViewer::CompositeViewer* viewer, ClusterAction* action) override;

  // How long a process that follows the leader waits for the terrain file
  // when the terrain action brings the flag alone (milliseconds, times the
  // time scale); then it reports the missing terrain and goes on.
  int terrainWaitMs = 10000;

 protected:
  ~ActionHandler() override = default;

 private:
  using Handler = void (ActionHandler::*)(osgViewer::CompositeViewer*, ClusterAction&);
  static Handler handlerFor(int id);
  // The handlers, one per action id (a load and its reload share one).
  void onSetMasterDir(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onBuildWorldBase(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onLoadBuildings(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onCreateCars(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onSetSceneSize(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onReloadDynamicGroup(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onReloadBuildings(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onSaveCarPositions(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onReloadSigns(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onLoadSigns(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onStreetNames(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onNobGroup(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onReloadTrafficLights(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onInitTrafficLights(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onCreatePedestrians(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onHideBackdrop(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onShowBackdrop(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onMakeTerrain(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  void onFinishSceneGrid(osgViewer::CompositeViewer* viewer, ClusterAction& a);
  // A payload that does not have the size its action needs is refused
  // whole (true); said with message 7 the first time for each action id.
  bool payloadRefused(const ClusterAction& a, bool ok, const char* need);

  WorldState& w;
  // Action ids whose refused payloads were said: a peer that sends them
  // frame after frame fills no log.
  std::set<int> refusalsSaid_;
  // Whether the working folder held the sign builder's crossing file when
  // the process set its handler up, before any build of the run.
  bool signCrossingsAtStart_;
};

// The orthographic box of the editor view for a scene of half extents
// (x, y) on a viewport of width by height: answers right and top.
void editorViewBox(float x, float y, double width, double height, double& right, double& top);

// The process that leads the run: the primary master or a single master.
bool leadsWorld(const WorldState& w);
