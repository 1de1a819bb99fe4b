/*
 * Connects the start-up state, the viewer and the cluster with the world state that the
 * world-building actions work on. One step fills in flags and program objects and sends the
 * start-up actions; the others hand over the scene roots, the main view and the extra views. The
 * world state mostly borrows raw pointers, so the scene state has to keep those objects alive.
 * Objects registered with the cluster are guarded so that a repeated step does not register them
 * twice.
 */
#include "world/WorldSteps.h"

#include <unistd.h>

#include <climits>

#include <cluster/VornCluster.h>
#include "edition/AdditionalViews.h"
#include "startup/SimGlobals.h"
#include "views/RoleViews.h"
#include "world/ActionHandler.h"
#include "world/PendingParts.h"
#include "world/StartupActions.h"

namespace {

// When the folder cannot be read the result is "./". A slash is added only where it is missing:
// "/tmp" becomes "/tmp/", while "/" stays as it is.
std::string workingFolder() {
  char buf[PATH_MAX];
  std::string dir = ::getcwd(buf, sizeof buf) ? buf : ".";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

void queueStartupActions(WorldState& w, const StartState& s, VornCluster& cluster) {
  w.sceneModel = &kvo1Make;
  w.sceneParm = &kvo1Parm;
  w.parm = &kvo2Parm;
  w.vornMake = &vornMake;
  w.cluster = &cluster;
  w.workDir = workingFolder();
  w.is_master = s.is_master;
  w.fixed_scene = s.fixed_scene;
  w.is_relief = s.is_relief;
  w.is_perak = s.is_perak;
  w.args_mode = s.args_mode;
  w.start_sw1 = s.start_sw1;
  w.start_sw2 = s.start_sw2;
  w.start_sw3 = s.start_sw3;
  w.runMode = kvo1Parm.runMode;
  w.user_car_made = s.user_car_made;
  // Comes last because the actions are given this state: the fields above have to be filled first.
  sendStartupActions(w);
}

// Can run again for a new viewer: the roots and the handler are replaced each time, while the
// cluster registrations happen only on the first call.
void installActionHandler(WorldState& w, SceneState& scene, VornCluster& cluster) {
  w.cluster = &cluster;
  w.sceneRoot = scene.sceneRoot.get();
  w.modelNode = scene.modelNode.get();
#ifdef KVO_HAVE_VORNHUD
  w.mainHud = scene.mainHud.get();
#endif
  w.sceneOptimizer = scene.sceneOptimizer.get();
  scene.viewer->setClusterHandler(new ActionHandler(w));
  // The traffic lights' stream: registered first, before any action runs.
  if (!w.vornMake) w.vornMake = &vornMake;
  if (!w.vornMakeRegistered) {
    cluster.addActiveObject(w.vornMake, false);
    w.vornMakeRegistered = true;
  }
  // One weather handler per process; its fog and keys go with each new
  // viewer's roots and main view.
  if (!w.weatherHandler) {
    // The world state's reference keeps the handler alive, since the cluster is given only a plain
    // pointer.
    w.weatherHandler = new WeatherHandler(w);
    cluster.addActiveObject(w.weatherHandler.get(), false);
  }
  scene.modelNode->getOrCreateStateSet()->setAttributeAndModes(w.weatherHandler->getFog(),
                                                                osg::StateAttribute::ON);
  scene.mainView->addEventHandler(w.weatherHandler.get());
}

void attachMainView(WorldState& w, SceneState& scene) {
  w.hudBackdrop = scene.hudBackdrop.get();
  setupMainViewManipulators(w, *scene.mainView);
}

// The run mode picks the views: 1 allows the secondary view and the information panel, 3 and 5 the
// editor view, and the additional views depend on the edition alone.
void addRoleViews(WorldState& w, SceneState& scene, const StartState& s, const VornCluster& cluster) {
  const bool editor = cluster.isSingleMaster() || cluster.isSecondaryMaster();
  if (w.runMode == 1 && cluster.isSecondaryMaster() && s.edition->secondaryView) createSecondaryView(*scene.viewer, scene.sceneRoot.get(), s);
  if ((w.runMode == 3 || w.runMode == 5) && editor) {
    if (s.edition->editionEditorView)
      createEditionEditorView(*scene.viewer, scene.sceneRoot.get(), s, w.sceneSize, w.runMode);
    else
      createEditorView(*scene.viewer, scene.sceneRoot.get(), s, w.sceneSize, w.runMode);
  }
  // The editions' additional views, on every process.
  if (s.edition->additionalViews) readAddConfig(*scene.viewer, s, scene.modelNode.get(), w);
  // Nothing may be added below this for other run modes. A negative screen number means that no
  // panel is wanted.
  if (w.runMode != 1 || s.info_screen < 0) return;
  // The main view's step read the information-panel settings already.
  if (kvo2Parm.infoMode <= 0) return;
#ifdef KVO_HAVE_VORNHUD
  // Filled by the call below. The scene state keeps the owning reference, and the world state only
  // a pointer to the same object.
  osg::ref_ptr<VornHUD> hud;
  osg::ref_ptr<osgViewer::View> info = createInfoPanelView(s.info_screen, hud, s.edition->infoFarPlane);
  scene.infoPanelHud = hud;
  w.infoPanelHud = hud.get();
  scene.viewer->addView(info.get());
#endif
}
