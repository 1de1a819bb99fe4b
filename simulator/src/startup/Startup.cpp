/*
 * Runs the whole program once: the start-up steps in a fixed order, then the scene, the windows,
 * the frame loop and the shutdown. One StartState passes from step to step, and later steps read
 * fields that earlier ones filled.
 */
#include <simulator/Startup.h>

#include <cluster/VornCluster.h>
#include "startup/StartFiles.h"
#include "startup/StartSteps.h"
#include "startup/ViewSteps.h"
#include "world/WorldSteps.h"

int runSimulator(int argc, char** argv) { return runSimulator(argc, argv, cityEdition()); }

int runSimulator(int argc, char** argv, const Edition& edition) {
  StartState s;
  s.edition = &edition;
  VornCluster& cluster = *VornCluster::instance();
  const std::string argv0 = argc > 0 ? argv[0] : "";

  showBoxesOnScreen(argv0);
  WorkingFolderLock folderLock;
  lockWorkingFolder(folderLock, argv0);
  removePartialFiles(folderLock, argv0);
  readRoles(s, argv0);
  announceRole(s);
  joinCluster(s, cluster);
  keepBoxesOnMasters(cluster);
  readCommandLine(s, argc, argv);
  setEditionMarkers(edition);
  distributeModeM(s, cluster);
  writeRunConditions(s);
  prepareSceneGraph(s);
  // The panel leaves here, before the scene, parameter sets and devices; runPanel reads the screen
  // configuration itself.
  if (cluster.isPanel()) return runPanel(s, argc, argv);

  readViewConfig(s, cluster);
  checkDialogPrograms(s);
  loadParameterSets(s);
  SceneState scene;
  WorldState world;
  // A refused new scene has released its viewer, so the next pass settles the run mode again and
  // builds a fresh one.
  do {
    parameterStep(s);
    startSlaveProcesses(s);
    buildViewer(scene, s, argc, argv);
    installActionHandler(world, scene, cluster);
  } while (!layoutByRunMode(scene, s));  // the new scene was refused
  // Queued once the run mode is settled: a refused new scene queues none.
  queueStartupActions(world, s, cluster);
  finishMainView(scene, s);
  attachMainView(world, scene);
  addRoleViews(world, scene, s, cluster);
  openWindows(scene, s);
  startDevicesAndSound(scene, s, cluster);
  fixCameraSettings(scene, edition);

  const int code = runFrameLoop(scene, s, cluster);
  takeRunResult(s, cluster);
  shutDown(scene, s, cluster, code);
  return code;
}
