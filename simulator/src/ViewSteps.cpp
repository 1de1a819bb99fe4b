/*
 * Takes one simulator process from an empty scene to its exit: viewer, layout, devices, sound,
 * frame loop and shut-down. SceneState holds the scene objects through the steps, while StartState
 * tells them the role and edition. buildViewer has to come first, then a layout, then
 * finishMainView, which reads the viewport the layout set, and then openWindows, because the
 * devices take a handle from a realized window. A control panel goes through runPanel instead,
 * with a scene of its own.
 */
#include "ViewSteps.h"

#include <OpenThreads/Thread>
#include <osg/DeleteHandler>
#include <osg/Timer>
#include <osg/observer_ptr>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ClusterDevices.h"
#include "RoleViews.h"
#include "ModeFiles.h"
#include "RoleConfig.h"
#include "StateRecorder.h"
#include "ScreenConfig.h"
#include "SimGlobals.h"
#include "SimHandlers.h"
#include "StartSteps.h"
#include "VornCluster.h"
#include "kvo/files.h"
#include "kvo/paths.h"
#include "osgAudio/SoundManager.h"
#include "osgAudio/SoundRoot.h"

namespace {

void applyLayout(osgViewer::View& view, const StartState& s, bool threeCameras) {
  layoutMainView(view, s, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), threeCameras);
}

osg::ref_ptr<CompositeClusterViewer> newViewer(const StartState& s, int argc, char** argv) {
  osg::ArgumentParser arguments(&argc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(arguments);
  viewer->viewerArg1 = s.viewer_arg1;
  viewer->viewerArg2 = s.viewer_arg2;
  return viewer;
}

// Writes a named text on the main head-up display while it exists.
ExitHandler::TextWriter hudWriter(SceneState& scene) {
#ifdef KVO_HAVE_VORNHUD
  // The writer holds an observer, not a reference, so it cannot keep the HUD alive; once the HUD
  // is deleted, lock() fails and the text is dropped.
  osg::observer_ptr<VornHUD> hud = scene.mainHud.get();
  return [hud](const std::string& name, double x, double y, const std::string& text, double size) {
    osg::ref_ptr<VornHUD> h;
    if (hud.lock(h))
      h->addText(name, x, y, text, osg::Vec4f(1, 0, 0, 1), size, osgText::TextBase::LEFT_BASE_LINE,
                 osgText::Text::NONE);
  };
#else
  (void)scene;
  return [](const std::string&, double, double, const std::string& text, double) {
    if (!text.empty()) std::printf("%s\n", text.c_str());
  };
#endif
}

// Hands Esc releases to the main view after a number of frames, through
// the same event queue as the keyboard ($KVO_TEST_ESC_AFTER_FRAMES).
struct EscInjector {
  // A negative value switches the injection off. Text that is no number becomes 0 through atol and
  // so injects from the first frame.
  long after = -1;
  long frames = 0;
  EscInjector() {
    if (const char* env = std::getenv("KVO_TEST_ESC_AFTER_FRAMES")) after = std::atol(env);
  }
  void beforeFrame(osgViewer::View* view) {
    if (after < 0 || !view) return;
    // Esc goes out on two frames running: with after = 100, before the 101st and the 102nd frame,
    // since frames still holds the number of frames already begun.
    if (frames == after || frames == after + 1) {
      view->getEventQueue()->keyPress(osgGA::GUIEventAdapter::KEY_Escape);
      view->getEventQueue()->keyRelease(osgGA::GUIEventAdapter::KEY_Escape);
    }
    ++frames;
  }
};

bool hasUndecoratedWindow(osgViewer::ViewerBase& viewer) {
  osgViewer::ViewerBase::Windows windows;
  // The false also lists windows that are no longer valid, so a window closed during the run still
  // counts.
  viewer.getWindows(windows, false);
  for (osgViewer::GraphicsWindow* window : windows) {
    const osg::GraphicsContext::Traits* traits = window->getTraits();
    if (traits && !traits->windowDecoration) return true;
  }
  return false;
}

// With the software renderer on X, drawing into an undecorated window the
// size of the screen now and then writes past a heap block inside the GL
// library; destroying the GL context (or any later free) then aborts the
// process. Such a process ends here once everything of its own is closed,
// without destroying its GL contexts: the X server frees them when the
// connection closes.
[[noreturn]] void endKeepingGraphicsContexts(SceneState& scene, VornCluster& cluster, int code) {
  // _Exit runs no destructors or exit handlers and need not flush streams, so threads, cluster and
  // buffered output have to be finished by hand before it.
  if (scene.viewer.valid()) scene.viewer->stopThreading();
  cluster.close();
  std::fflush(nullptr);
  std::_Exit(code);
}

void freeSceneModel() {
  kvo1Make.KVOfreeSt();
  yxe1.FreeAmc1();
}

}  // namespace

// Works on an empty or already released scene too, which buildViewer relies on when it calls this
// first. The view lets go of the scene data before the nodes are dropped.
void SceneState::release() {
  // Message boxes lose their owner window with the viewer.
  if (viewer.valid()) TukSysClass::setMainWindowHWND(nullptr);
  if (mainView.valid()) mainView->setSceneData(nullptr);
  hudBackdrop = nullptr;
#ifdef KVO_HAVE_VORNHUD
  mainHud = nullptr;
  infoPanelHud = nullptr;
#endif
  modelNode = nullptr;
  sceneRoot = nullptr;
  sceneOptimizer.reset();
  mainView = nullptr;
  viewer = nullptr;
}

int runPanel(StartState& s, int argc, char** argv) {
  readInterfaceConfig(s, systemDrive());
  SceneState panel;
  panel.viewer = newViewer(s, argc, argv);
  PanelView view = createPanelView(s);
  view.view->addEventHandler(new ControlPanelHandler(view, &VornCluster::instance()->dataConverter));
  panel.mainView = view.view;
  if (s.view_mode == 3)
    panel.mainView->setUpViewInWindow(0, 0, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), 0);
  else
    applyLayout(*panel.mainView, s, false);
  panel.viewer->addView(panel.mainView.get());
  panel.viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  panel.viewer->setUpThreading();
  panel.viewer->realize();
  const int code = panel.viewer->run();
  if (hasUndecoratedWindow(*panel.viewer))
    endKeepingGraphicsContexts(panel, *VornCluster::instance(), code);
  panel.release();
  return code;
}

// Leaves sceneRoot holding modelNode and, where it is compiled in, mainHud. The main view is
// connected to this graph later, in finishMainView.
void buildViewer(SceneState& scene, const StartState& s, int argc, char** argv) {
  scene.release();
  scene.viewer = newViewer(s, argc, argv);
  scene.sceneOptimizer = std::make_unique<osgUtil::Optimizer>();
  scene.sceneRoot = new osg::Group;
  scene.modelNode = new osg::Group;
  scene.modelNode->setName("ModelNode");
  scene.sceneRoot->addChild(scene.modelNode.get());
#ifdef KVO_HAVE_VORNHUD
  scene.mainHud = new VornHUD;
  scene.sceneRoot->addChild(scene.mainHud.get());
#endif
  kvo2Parm.KVO2conditions();
  scene.mainView = new osgViewer::View;
  // hudWriter takes its observer from scene.mainHud at this moment, so the HUD has to be created
  // above.
  if (s.is_master) {
    scene.mainView->addEventHandler(new ExitHandler(scene.viewer.get(), hudWriter(scene)));
    scene.mainView->addEventHandler(new SystemKeysHandler(scene.mainView.get()));
  }
}

// Returns false in one case, a run mode 5 whose question was not answered with 1. The scene has
// been released by then, so the caller must not go on to finishMainView.
bool layoutByRunMode(SceneState& scene, const StartState& s) {
  osgViewer::View& view = *scene.mainView;
  CompositeClusterViewer& viewer = *scene.viewer;
  const std::string camconfig = s.config_dir + "_camconfig.txt";
  if (!s.is_master) {
    applyLayout(view, s, false);
    viewer.setupCameraProjection(view.getCamera(), camconfig);
  }
  const int runMode = kvo1Parm.runMode;
  if (runMode == 1) {
    applyLayout(view, s, true);
    if (s.view_mode != 3) viewer.setupCameraProjection(view.getCamera(), camconfig);
  } else if (runMode == 3 || runMode == 5) {
    viewer.setupCameraProjection(view.getCamera(), camconfig);
    if (runMode == 5) {
      if (TukSysClass::tukBox(75, 1, 3, "") != 1) {
        scene.release();
        return false;
      }
      removeSceneFiles();
      kvo::writeFileAtomic(kvo::nativePath("_figdrxy.txt"), "0\n");
    }
    applyLayout(view, s, false);
  } else {
    // Any other run mode would leave the main view without a viewport:
    // it gets a window of the monitor's size.
    view.setUpViewInWindow(0, 0, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), 0);
  }
  return true;
}

void finishMainView(SceneState& scene, const StartState& s) {
  osgViewer::View& view = *scene.mainView;
  osg::Camera* camera = view.getCamera();
  double width = kvo2Parm.KVO2monX(), height = kvo2Parm.KVO2monY();
  if (const osg::Viewport* vp = camera->getViewport()) {
    width = vp->width();
    height = vp->height();
  }
#ifdef KVO_HAVE_VORNHUD
  scene.hudBackdrop = createSreenAlignedQuad(width, height + 200, osg::Vec4f(0, 0, 0, 1));
  scene.mainHud->addNode(scene.hudBackdrop.get());
#else
  (void)width;
  (void)height;
#endif
  camera->setClearColor(clearColour(*s.edition, s.is_relief));
  view.setSceneData(scene.sceneRoot.get());
  scene.viewer->addClusterView(&view);
  if (kvo1Parm.runMode == 1 && s.info_screen >= 0) kvo2Parm.KVO2flagInfop();
}

void openWindows(SceneState& scene, const StartState& s) {
  CompositeClusterViewer& viewer = *scene.viewer;
  viewer.setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer.setUpThreading();
  viewer.realize();
  osgViewer::ViewerBase::Windows windows;
  // Valid windows exist after realize() at the earliest. The first of them becomes the owner of
  // the message boxes, until release() clears it.
  viewer.getWindows(windows, true);
  for (osgViewer::GraphicsWindow* window : windows) window->setWindowName(s.edition->programWord);
  if (!windows.empty()) TukSysClass::setMainWindowHWND(windows.front());
}

// Perak value 0 gives black whatever the edition. The sea colour needs both the edition's flag and
// relief. Components are divided from 0 to 255 into 0 to 1, so 68 becomes about 0.27.
osg::Vec4 clearColour(const Edition& e, bool relief) {
  if (kvo2Parm.KVO2Perak() == 0) return osg::Vec4(0, 0, 0, 1);
  // The sea round the island.
  if (e.reliefClearColour && relief) return osg::Vec4(68.0f / 255, 94.0f / 255, 112.0f / 255, 1);
  return osg::Vec4(96.0f / 255, 91.0f / 255, 62.0f / 255, 1);
}

// Decides from its arguments alone and starts nothing. In a helicopter edition a master in run
// mode 3 without helicopter mode gets sound but no devices. In other editions cabin and sound go
// together and need run mode 1 and the lead.
DevicePlan planDevices(const Edition& e, bool master, bool leads, int runMode, bool helicopterMode) {
  DevicePlan p;
  if (e.helicopter) {
    p.cabin = master && !helicopterMode && runMode == 1;
    p.helicopter = master && helicopterMode;
    p.sound = master;
  } else {
    p.cabin = p.sound = runMode == 1 && leads;
  }
  return p;
}

void startDevicesAndSound(SceneState& scene, const StartState& s, const VornCluster& cluster) {
  const DevicePlan plan = planDevices(*s.edition, s.is_master, leadsRun(cluster), kvo1Parm.runMode,
                                      kvo2Parm.isHcop());
  osgViewer::ViewerBase::Windows windows;
  scene.viewer->getWindows(windows, true);
  void* handle = windows.empty() ? nullptr : windows.front();
  cluster::DeviceManager& devices = *cluster::DeviceManager::instance();
  if (plan.cabin && hasCalibrationProgram()) {
    devices.createDeviceFromFile(handle, cluster.getId(), "_devconfig.txt");
    devices.createDeviceFromFile(handle, cluster.getId(), "_devconfig_handbreak.txt");
  }
  if (plan.helicopter) {
    kvo2Parm.setJoy1ok(devices.createDeviceFromFile(handle, cluster.getId(), "_devconfig-hcop1.txt") != nullptr);
    kvo2Parm.setJoy2ok(devices.createDeviceFromFile(handle, cluster.getId(), "_devconfig-hcop2.txt") != nullptr);
    kvo2Parm.setJoy3ok(devices.createDeviceFromFile(handle, cluster.getId(), "_devconfig-hcop3.txt") != nullptr);
  }
  if (!plan.sound) return;
  osgAudio::SoundManager* sound = osgAudio::SoundManager::instance();
  sound->init(128, 343.0f, false);
  sound->getEnvironment()->setDistanceModel(osgAudio::AudioEnvironment::InverseDistance);
  sound->getEnvironment()->setDopplerFactor(1.0f);
  // SoundRoot is a scene node and does its work while the graph is traversed, so it has to hang in
  // the scene to have an effect.
  scene.modelNode->addChild(new osgAudio::SoundRoot(scene.mainView->getCamera()));
}

void fixCameraSettings(SceneState& scene, const Edition& e) {
  if (e.fixedPlanesOnlyForTruck && !kvo2Parm.isVodez()) {
    // Key 0 stops the viewer from ending itself on Esc, so the key is left to ExitHandler. The
    // projection stays as the layout made it.
    scene.viewer->setKeyEventSetsDone(0);
  } else {
    fixCameraSettings(scene, e.farPlane);
  }
  if (e.helicopter && kvo2Parm.isHcop()) {
    // From the cockpit the instruments are centimetres away and the sea
    // kilometres: one depth range cannot hold both.
    osg::ref_ptr<osgViewer::DepthPartitionSettings> dps = new osgViewer::DepthPartitionSettings;
    // The scene is drawn in two depth ranges, 0.1 to 100 and 100 to 10000. Their far-to-near
    // ratios are 1000 and 100, where a single range would have 100000.
    dps->_mode = osgViewer::DepthPartitionSettings::FIXED_RANGE;
    dps->_zNear = 0.1;
    dps->_zMid = 100.0;
    dps->_zFar = 10000.0;
    scene.mainView->setUpDepthPartition(dps.get());
  }
}

void fixCameraSettings(SceneState& scene, double farPlane) {
  scene.viewer->setKeyEventSetsDone(0);
  osg::Camera* camera = scene.mainView->getCamera();
  // Otherwise OSG would work out near and far anew from the visible scene on each cull and
  // override the planes set below.
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  double left, right, bottom, top, zNear, zFar;
  if (camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) && zNear > 0) {
    // The sides are given at the near plane, so they shrink with it to keep the field of view:
    // with zNear 1 and left -0.5, k is 0.1 and left becomes -0.05, the same slope. A projection
    // that is no frustum is left alone.
    const double k = 0.1 / zNear;
    camera->setProjectionMatrixAsFrustum(left * k, right * k, bottom * k, top * k, 0.1, farPlane);
  }
}

int runFrameLoop(SceneState& scene, const StartState& s, VornCluster& cluster) {
  CompositeClusterViewer& viewer = *scene.viewer;
  if (!s.is_master) {
    // These roles free the model here because shutDown does so for masters.
    const int code = viewer.run();
    freeSceneModel();
    return code;
  }
  EscInjector esc;
  // The viewer's frame-rate cap ($OSG_RUN_MAX_FRAME_RATE) holds for this
  // loop as for the viewer's own run().
  const double maxRate = viewer.getRunMaxFrameRate();
  const double minFrameTime = maxRate > 0.0 ? 1.0 / maxRate : 0.0;
  while (!viewer.done()) {
    const osg::Timer_t start = osg::Timer::instance()->tick();
    esc.beforeFrame(scene.mainView.get());
    StateRecorder::instance()->startFrame(osg::Timer::instance()->time_s());
    viewer.frame();
    // The sleep fills up the frame's time: at a cap of 50 a frame has 20 ms, so one that took 5 ms
    // sleeps 15 ms. Without a cap there is no sleep.
    const double left = minFrameTime - osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick());
    if (left > 0.0) OpenThreads::Thread::microSleep(static_cast<unsigned int>(left * 1e6));
  }
  if (cluster.isPrimaryMaster()) cluster.endRun();
  return 0;
}

void shutDown(SceneState& scene, StartState& s, VornCluster& cluster, int code) {
  if (s.is_master) {
    freeSceneModel();
    cluster::DeviceManager::instance()->release();
    if (leadsRun(cluster) || s.edition->soundOnEveryMaster) {
      // The delete handler may hold objects back for some frames. They are destroyed now, while
      // the sound manager still works, rather than after its shutdown.
      if (osg::DeleteHandler* dh = osg::Referenced::getDeleteHandler()) {
        dh->setNumFramesToRetainObjects(0);
        dh->flushAll();
      }
      osgAudio::SoundManager::instance()->shutdown();
    }
  }
  // Comes before the window check below, because endKeepingGraphicsContexts does not return. It
  // runs for masters and other roles alike.
  if (s.edition->log == Edition::CITY_LOG) {
    kvo2Parm.KVO2_wrt_fdbc(-102, 0, 0);
    kvo2Parm.KVO2_clo_fdbc(s.run_result);
  } else if (s.edition->log == Edition::EXAM_LOG) {
    kvo2Parm.KVO2_wrt_fdba(-102, 0, 0);
    kvo2Parm.KVO2_clo_fdba();
  }
  // The viewer is already gone if the layout step released the scene, hence the test.
  if (scene.viewer.valid() && hasUndecoratedWindow(*scene.viewer))
    endKeepingGraphicsContexts(scene, cluster, code);
  scene.release();
  std::fflush(nullptr);
}
