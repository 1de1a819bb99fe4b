#include "Startup.h"

#include <osg/DeleteHandler>
#include <osg/DisplaySettings>
#include <osg/Notify>
#include <osgDB/Registry>
#include <osgUtil/Optimizer>
#include <osgViewer/View>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ClusterDevices.h"
#include "CompositeClusterViewer.h"
#include "RoleConfig.h"
#include "ScreenConfig.h"
#include "SimGlobals.h"
#include "SimHandlers.h"
#include "StartFiles.h"
#include "TextLines.h"
#include "VornCluster.h"
#include "kvo/display.h"
#include "kvo/files.h"
#include "kvo/paths.h"
#include "kvo/process.h"
#include "osgAudio/SoundManager.h"
#include "osgAudio/SoundRoot.h"
#ifdef KVO_HAVE_VORNHUD
#include "VornHUD.h"
#endif

namespace {

// The roots and views that start-up leaves for the rest of the program.
struct SceneState {
  std::unique_ptr<osgUtil::Optimizer> sceneOptimizer;
  osg::ref_ptr<osg::Group> sceneRoot;
  osg::ref_ptr<osg::Group> modelNode;
#ifdef KVO_HAVE_VORNHUD
  osg::ref_ptr<VornHUD> mainHud;
#endif
  osg::ref_ptr<osg::Node> hudBackdrop;
  osg::ref_ptr<osgViewer::View> mainView;
};
SceneState scene;

// The process that leads the run: the primary master, or a single master,
// which is the primary of a run of one.
bool leadsRun(const VornCluster* cluster) {
  return cluster->isPrimaryMaster() || cluster->isSingleMaster();
}

char systemDrive() { return kvo2Parm.vista() ? 'c' : 'd'; }

bool canOpen(const std::string& path) {
  std::FILE* f = std::fopen(kvo::nativePath(path).c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void removeFile(const char* name) { std::remove(kvo::nativePath(name).c_str()); }

// Runs a dialog program of the working folder and waits for it.
void runDialog(const char* name) {
  std::string program = findProgram(".", name);
  if (program.empty()) program = "./" + std::string(name);
  if (kvo::runProcess(program, {}) < 0) std::fprintf(stderr, "cannot run %s\n", name);
}

[[noreturn]] void quitRun() {
  kvo1Make.KVOfreeSt();
  yxe1.FreeAmc1();
  std::fflush(nullptr);
  std::exit(1);
}

// The parameter step of a master: the choice program, the dialog program
// and the run mode.
void parameterStep(StartState& s) {
  if (kvo1Parm.menuFlag) {
    if (s.view_mode == 0) {
      runDialog("vibor.exe");
      const auto answer = readTextLines("_vibor.out", 5, 1);
      // A missing answer file is a malformed answer, never a read of nothing.
      const char c = answer ? firstChar(*answer, 0) : '\0';
      if (c == '0') quitRun();
      if (c != '1' && c != '2')
        TukSysClass::fatal0(
            "Ошибка в структуре файла <_vibor.out>.\nДальшнейшая работа невозможна...");
      if (s.args_mode) runDialog("kwb01.exe");
    } else if (s.args_mode) {
      runDialog("kwb01.exe");
    } else {
      kvo1Parm.runMode = 1;
    }
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOreadParm(1);
    if (s.args_mode) {
      if (kvo1Parm.quitFlag && s.view_mode != 0) quitRun();
    } else {
      kvo1Parm.runMode = 1;
    }
  } else {
    if (kvo1Parm.presetMode > 0) kvo1Parm.runMode = kvo1Parm.presetMode;
    if (!s.args_mode) kvo1Parm.runMode = 1;
  }
}

void writeHudText(const std::string& name, double x, double y, const std::string& text,
                  double size) {
#ifdef KVO_HAVE_VORNHUD
  if (scene.mainHud.valid())
    scene.mainHud->addText(name, x, y, text, osg::Vec4f(1, 0, 0, 1), size,
                           osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
#else
  if (!text.empty()) std::printf("%s\n", text.c_str());
#endif
}

// The black backdrop that hides the scene while the world is built, as
// large as the main camera's viewport.
void addBackdrop(osg::Camera* camera) {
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
}

// Hands Esc releases to the main view after a number of frames, through
// the same event queue as the keyboard ($KVO_TEST_ESC_AFTER_FRAMES).
struct EscInjector {
  long after = -1;
  long frames = 0;
  explicit EscInjector() {
    if (const char* env = std::getenv("KVO_TEST_ESC_AFTER_FRAMES")) after = std::atol(env);
  }
  void beforeFrame(osgViewer::View* view) {
    if (after < 0 || !view) return;
    if (frames == after || frames == after + 1) {
      view->getEventQueue()->keyPress(osgGA::GUIEventAdapter::KEY_Escape);
      view->getEventQueue()->keyRelease(osgGA::GUIEventAdapter::KEY_Escape);
    }
    ++frames;
  }
};

void applyLayout(osgViewer::View& view, const StartState& s, bool threeCameras) {
  layoutMainView(view, s, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), threeCameras);
}

int runPanel(StartState& s, int argc, char** argv) {
  readInterfaceConfig(s, systemDrive());
  osg::ArgumentParser arguments(&argc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(arguments);
  viewer->viewerArg1 = s.viewer_arg1;
  viewer->viewerArg2 = s.viewer_arg2;
  // The panel's own view and its handler are not part of this build yet:
  // an empty view shows where the panel will be.
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  if (s.view_mode == 3)
    view->setUpViewInWindow(0, 0, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), 0);
  else
    applyLayout(*view, s, false);
  view->setSceneData(new osg::Group);
  viewer->addView(view.get());
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer->setUpThreading();
  viewer->realize();
  viewer->run();
  return 0;
}

}  // namespace

int runSimulator(int argc, char** argv) {
  StartState& s = startState;

  // 1-5: roles, edition, configuration folder.
  tukGetNetSettings(s, systemDrive());
  kvo2Parm.putPelgan(false);
  kvo2Parm.KVO2setSceneType(1);
  s.config_dir = roleConfigDir(argc > 0 ? argv[0] : "");
  if (s.config_dir.empty()) tukMonCfg(s, [] { return kvo2Parm.KVO2monX(); });
  std::printf("\n======> _kvo01con: isit_m=%d isit_r=%d isit_l=%d isit_f=%d\n", s.isit_m, s.isit_r,
              s.isit_l, s.isit_f);
  std::printf("======> _kvo01con: config_dir=<%s>\n", s.config_dir.c_str());
  std::fflush(stdout);
  if (!s.config_dir.empty() && !canOpen("__dosmsg.txt")) {
    if (!std::freopen("/dev/null", "w", stdout)) std::fprintf(stderr, "cannot silence output\n");
  }

  // 6-11: cluster, log, command line, markers.
  VornCluster* cluster = VornCluster::instance();
  cluster->readSettings(s.config_dir + "pcluster.txt");
  std::setlocale(LC_CTYPE, "");
  removeFile("routshow.txt");
  removeFile("SceneTerrain.ive");
  if (leadsRun(cluster)) FileCopy::copy(cluster->getIP(), cluster->copyPort);
  kvo2Parm.KVO2_opn_fdbc();
  kvo2Parm.KVO2_wrt_fdbc(-101, 0, 0);
  s.args_mode = false;
  if (argc == 2) {
    s.start_sw1 = s.start_sw2 = s.start_sw3 = 1;
    s.args_mode = true;
  } else if (argc == 4) {
    s.start_sw1 = std::atoi(argv[1]);
    s.start_sw2 = std::atoi(argv[2]);
    s.start_sw3 = std::atoi(argv[3]);
    s.args_mode = true;
  }
  removeFile("_relief.txt");
  removeFile("_perak0.txt");

  // 12: the mode-M distribution of the instructor's choices is not part of
  // this build yet; a mode-M cluster runs on the files already in place.
  if ((!s.args_mode && clusterModeM(s.config_dir)) ||
      (kvo::fileExists(kvo::nativePath("../net_settings.dat")) && cluster->isSlave()))
    std::fprintf(stderr, "mode M: the instructor's files are not distributed in this build\n");

  // 13: conditions of the run.
  s.no_screen_config = noScreenConfig(s.config_dir);
  if (!writeConditions(readConditionInputs()))
    std::fprintf(stderr, "_conds.txt cannot be written\n");

  // 14: the scene-graph library.
  s.user_car_made = false;
  kvo::registerImageAliases();
  osg::setNotifyLevel(osg::FATAL);
  osg::DisplaySettings::instance()->setNumMultiSamples(4);
  osg::DisplaySettings::instance()->setSplitStereoAutoAdjustAspectRatio(false);

  // 15: the instrument panel runs its own loop.
  if (cluster->isPanel()) return runPanel(s, argc, argv);

  // 16-20: configuration of masters and slaves.
  s.is_master = cluster->isMaster();
  readInterfaceConfig(s, systemDrive());
  readReliefFlag(s);
  readPerakFlag(s);
  s.fixed_scene = s.is_relief || s.is_perak;
  checkClusterFile(s);
  if (s.is_master) {
    for (const char* name : {"kwb01.exe", "kwb02.exe", "kwb03.exe"}) {
      if (findProgram(".", name).empty() && !canOpen(name)) {
        TukSysClass::tukBox(1, 0, 1, name);
        std::fflush(nullptr);
        std::exit(1);
      }
    }
  }
  kvo1Parm.KVOflagParm();
  kvo2Parm.KVO2flagParm();
  kvo1Make.lodScene = kvo2Parm.lodOn;
  kvo1Make.sceneFlag1 = kvo2Parm.bldOpt1;
  kvo1Make.lawnsOn = kvo1Make.buildingGroupFlag = kvo1Make.objectGroupFlag = true;
  if (s.is_master) {
    kvo1Parm.KVOdefaParm(0);
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOdefaParm(1);
    kvo1Parm.KVOreadParm(1);
  }

  osg::ref_ptr<CompositeClusterViewer> viewer;
  for (;;) {
    // 21-23: parameters, slaves, start-up actions.
    if (s.is_master) {
      parameterStep(s);
      startSlaves(planSlaveStart(s, systemDrive()));
    }

    // 24-34: viewer, scene roots, head-up display, main view, handlers.
    osg::ArgumentParser arguments(&argc, argv);
    viewer = new CompositeClusterViewer(arguments);
    viewer->viewerArg1 = s.viewer_arg1;
    viewer->viewerArg2 = s.viewer_arg2;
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
    osgViewer::View& view = *scene.mainView;
    if (s.is_master) {
      view.addEventHandler(new ExitHandler(viewer.get(), &writeHudText));
      view.addEventHandler(new SystemKeysHandler(&view));
    }

    // 35-36: layout of the main view by role and run mode.
    const std::string camconfig = s.config_dir + "_camconfig.txt";
    if (!s.is_master) {
      applyLayout(view, s, false);
      viewer->setupCameraProjection(view.getCamera(), camconfig);
    }
    const int runMode = kvo1Parm.runMode;
    if (runMode == 1) {
      applyLayout(view, s, true);
      if (s.view_mode != 3) viewer->setupCameraProjection(view.getCamera(), camconfig);
    } else if (runMode == 3 || runMode == 5) {
      viewer->setupCameraProjection(view.getCamera(), camconfig);
      if (runMode == 5) {
        if (TukSysClass::tukBox(75, 1, 3, "") != 1) {
          viewer = nullptr;  // refused: back to the parameter step
          continue;
        }
        kvo::writeFileAtomic(kvo::nativePath("_figdrxy.txt"), "0\n");
      }
      applyLayout(view, s, false);
    } else {
      // Any other run mode would leave the main view without a viewport:
      // it gets a window of the monitor's size.
      view.setUpViewInWindow(0, 0, kvo2Parm.KVO2monX(), kvo2Parm.KVO2monY(), 0);
    }
    break;
  }

  // 37-41: backdrop, clear colour, the view in the cluster viewer.
  osgViewer::View& view = *scene.mainView;
  addBackdrop(view.getCamera());
  if (kvo2Parm.KVO2Perak() == 0)
    view.getCamera()->setClearColor(osg::Vec4(0, 0, 0, 1));
  else
    view.getCamera()->setClearColor(osg::Vec4(96.0f / 255, 91.0f / 255, 62.0f / 255, 1));
  view.setSceneData(scene.sceneRoot.get());
  viewer->addClusterView(&view);
  if (kvo1Parm.runMode == 1 && s.info_screen >= 0) kvo2Parm.KVO2flagInfop();
  view.addEventHandler(new ClusterEventCollector);

  // 42-43: windows.
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer->setUpThreading();
  viewer->realize();
  osgViewer::ViewerBase::Windows windows;
  viewer->getWindows(windows, true);
  for (osgViewer::GraphicsWindow* window : windows) window->setWindowName("_kvo01con");
  if (!windows.empty()) TukSysClass::setMainWindowHWND(windows.front());

  // 44-45: cabin devices and sound of the primary master's drive.
  const bool primaryDrive = kvo1Parm.runMode == 1 && leadsRun(cluster);
  if (primaryDrive && hasCalibrationProgram()) {
    void* handle = windows.empty() ? nullptr : windows.front();
    cluster::DeviceManager::instance()->createDeviceFromFile(handle, cluster->getId(),
                                                             "_devconfig.txt");
    cluster::DeviceManager::instance()->createDeviceFromFile(handle, cluster->getId(),
                                                             "_devconfig_handbreak.txt");
  }
  if (primaryDrive) {
    osgAudio::SoundManager* sound = osgAudio::SoundManager::instance();
    sound->init(128, 343.0f, false);
    sound->getEnvironment()->setDistanceModel(osgAudio::AudioEnvironment::InverseDistance);
    sound->getEnvironment()->setDopplerFactor(1.0f);
    scene.modelNode->addChild(new osgAudio::SoundRoot(view.getCamera()));
  }

  // 46: only the exit handler ends the run; fixed clipping planes.
  viewer->setKeyEventSetsDone(0);
  osg::Camera* camera = view.getCamera();
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  double left, right, bottom, top, zNear, zFar;
  if (camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) && zNear > 0) {
    const double k = 0.1 / zNear;
    camera->setProjectionMatrixAsFrustum(left * k, right * k, bottom * k, top * k, 0.1, 2000.0);
  }

  // 47: the frame loop.
  if (s.is_master) {
    EscInjector esc;
    while (!viewer->done()) {
      esc.beforeFrame(&view);
      viewer->frame();
    }
    if (cluster->isPrimaryMaster()) cluster->endRun();
  } else {
    viewer->run();
    kvo1Make.KVOfreeSt();
    yxe1.FreeAmc1();
  }

  // 48-50: shut-down.
  if (s.is_master) {
    kvo1Make.KVOfreeSt();
    yxe1.FreeAmc1();
    cluster::DeviceManager::instance()->release();
    if (leadsRun(cluster)) {
      if (osg::DeleteHandler* dh = osg::Referenced::getDeleteHandler()) {
        dh->setNumFramesToRetainObjects(0);
        dh->flushAll();
      }
      osgAudio::SoundManager::instance()->shutdown();
    }
  }
  kvo2Parm.KVO2_wrt_fdbc(-102, 0, 0);
  kvo2Parm.KVO2_clo_fdbc(s.run_result);
  view.setSceneData(nullptr);
  scene.modelNode = nullptr;
  scene.sceneRoot = nullptr;
  std::fflush(nullptr);
  return 0;
}
