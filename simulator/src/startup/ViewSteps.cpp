#include "startup/ViewSteps.h"

#include <OpenThreads/Thread>
#include <osg/DeleteHandler>
#include <osg/NodeVisitor>
#include <osg/Transform>
#include <osg/PositionAttitudeTransform>
#include <osg/Timer>
#include <osg/observer_ptr>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <cluster/VornCluster.h>
#include <devices/ClusterDevices.h>
#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundRoot.h>
#include <roadnet/StateRecorder.h>
#include "startup/RoleConfig.h"
#include "startup/ScreenConfig.h"
#include "startup/SimGlobals.h"
#include "startup/StartSteps.h"
#include "views/RoleViews.h"
#include "views/SimHandlers.h"
#include "world/ModeFiles.h"

namespace {

constexpr int kNoWindowMessage = 342;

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

// Keys handed to a master's main view at given frames, through the same
// event queue as the keyboard: Esc twice after $KVO_TEST_ESC_AFTER_FRAMES
// frames, and the keys of $KVO_TEST_KEYS, "<frame>:<key>" items separated
// by blanks or commas; "+<key>" presses only, "-<key>" releases only.
// A key is one character or a name (Up, Down, Left, Right, Escape, Tab,
// F1 to F12).
// $KVO_TEST_KEYS_WAIT_FOR names files (separated as the keys) in which the
// other processes of the cluster note the last frame they drew (see
// ViewLog): a key goes in only once each has drawn the frame the master had
// sent when the key fell due (the second Esc excepted), and the schedule
// stands still meanwhile while the master goes on drawing, so a slower
// screen sees every step. With $KVO_TEST_VIEW_LOG set, "<log>.keys" notes
// for each schedule frame that handed keys the cluster frame in which they
// went in.
struct TestKeys {
  struct Press {
    long frame;
    int key;
    bool down, up;
  };
  long after = -1;
  long frames = 0;
  std::vector<Press> presses;
  std::vector<std::string> waitFor;
  bool waiting = false;
  std::uint64_t dueAt = 0;
  std::string log;

  static std::vector<std::string> items(const char* env) {
    std::string list = env ? env : "";
    for (char& c : list)
      if (c == ',') c = ' ';
    std::istringstream in(list);
    std::vector<std::string> out;
    for (std::string item; in >> item;) out.push_back(item);
    return out;
  }

  static int keyCode(const std::string& name) {
    using K = osgGA::GUIEventAdapter;
    if (name.size() == 1) return static_cast<unsigned char>(name[0]);
    static const std::pair<const char*, int> named[] = {
        {"Up", K::KEY_Up}, {"Down", K::KEY_Down}, {"Left", K::KEY_Left}, {"Right", K::KEY_Right},
        {"Escape", K::KEY_Escape}, {"Tab", K::KEY_Tab}};
    for (const auto& [n, code] : named)
      if (name == n) return code;
    if (name.size() >= 2 && name[0] == 'F') {
      const int f = std::atoi(name.c_str() + 1);
      if (f >= 1 && f <= 12) return K::KEY_F1 + f - 1;
    }
    return 0;
  }

  TestKeys() {
    if (const char* env = std::getenv("KVO_TEST_ESC_AFTER_FRAMES")) after = std::atol(env);
    for (const std::string& item : items(std::getenv("KVO_TEST_KEYS"))) {
      const size_t colon = item.find(':');
      if (colon == std::string::npos || colon + 1 >= item.size()) continue;
      Press p{std::atol(item.c_str()), 0, true, true};
      std::string key = item.substr(colon + 1);
      if (key.size() > 1 && (key[0] == '+' || key[0] == '-')) {
        p.up = key[0] == '-';
        p.down = key[0] == '+';
        key.erase(0, 1);
      }
      p.key = keyCode(key);
      if (p.key != 0) presses.push_back(p);
    }
    waitFor = items(std::getenv("KVO_TEST_KEYS_WAIT_FOR"));
  }

  bool escDue() const { return after >= 0 && (frames == after || frames == after + 1); }
  bool due() const {
    if (escDue()) return true;
    for (const Press& p : presses)
      if (p.frame == frames) return true;
    return false;
  }
  // Every waited-for process has drawn frame `frame` or a later one.
  bool othersDrew(std::uint64_t frame) const {
    for (const std::string& path : waitFor) {
      std::string text;
      if (!kvo::readFile(path, text, 64)) return false;
      char* end = nullptr;
      const unsigned long long drawn = std::strtoull(text.c_str(), &end, 10);
      if (end == text.c_str() || drawn < frame) return false;
    }
    return true;
  }

  void beforeFrame(osgViewer::View* view, const VornCluster& cluster) {
    if (!view) return;
    // The second Esc follows the first at once: the exit asks for both
    // within a few seconds.
    if (due() && !waitFor.empty() && frames != after + 1) {
      if (!waiting) dueAt = cluster.frameNumber();
      waiting = !othersDrew(dueAt);
      if (waiting) return;
    }
    osgGA::EventQueue& queue = *view->getEventQueue();
    if (escDue()) {
      queue.keyPress(osgGA::GUIEventAdapter::KEY_Escape);
      queue.keyRelease(osgGA::GUIEventAdapter::KEY_Escape);
    }
    for (const Press& p : presses) {
      if (p.frame != frames) continue;
      if (p.down) queue.keyPress(p.key);
      if (p.up) queue.keyRelease(p.key);
    }
    if (due()) log += std::to_string(frames) + " " + std::to_string(cluster.frameNumber() + 1) + "\n";
    ++frames;
  }
  void write() const {
    if (const char* name = std::getenv("KVO_TEST_VIEW_LOG")) kvo::writeFileAtomic(std::string(name) + ".keys", log);
  }
};

// The named nodes of a scene whose names begin with one of the prefixes,
// each with the world matrix of every transform at or below it: one line
// "<name> <k> <16 numbers>" per transform, k counting them depth first
// from 0 (the named node itself when it is one). Cameras on the way add
// nothing.
class NamedNodeList : public osg::NodeVisitor {
 public:
  explicit NamedNodeList(std::vector<std::string> prefixes)
      : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), prefixes_(std::move(prefixes)) {}
  void apply(osg::Node& n) override {
    const bool named = !inside_ && wanted(n.getName());
    // A node shared by several views is listed once.
    if (named && !listed_.insert(&n).second) return;
    if (named) {
      inside_ = true;
      name_ = n.getName();
      count_ = 0;
    }
    if (inside_ && n.asTransform()) line(osg::computeLocalToWorld(getNodePath()));
    traverse(n);
    if (named) inside_ = false;
  }
  const std::string& text() const { return text_; }

 private:
  bool wanted(const std::string& name) const {
    for (const std::string& p : prefixes_)
      if (name.compare(0, p.size(), p) == 0) return true;
    return false;
  }
  void line(const osg::Matrixd& m) {
    text_ += name_ + " " + std::to_string(count_++);
    char number[32];
    for (int i = 0; i < 16; ++i) {
      std::snprintf(number, sizeof number, " %.9g", m.ptr()[i]);
      text_ += number;
    }
    text_ += '\n';
  }
  std::vector<std::string> prefixes_;
  std::set<const osg::Node*> listed_;
  bool inside_ = false;
  std::string name_;
  int count_ = 0;
  std::string text_;
};

// With $KVO_TEST_VIEW_LOG set, every process notes for each frame it draws
// the cluster's frame number and what it shows: the main camera's view
// matrix, or the panel's two needle angles. The file (the variable's value,
// in the working folder) is written when the loop ends; "<log>.frame"
// holds the number of the last frame drawn, rewritten with every frame.
// With $KVO_TEST_NODES naming node-name prefixes (separated as the keys)
// "<log>.nodes" takes, when the loop ends, the nodes of the shown scene
// whose names begin with one of them and where their transforms put them
// (NamedNodeList).
class ViewLog : public osg::Camera::DrawCallback {
 public:
  explicit ViewLog(const VornCluster& cluster) : cluster_(cluster) {}
  static bool wanted() { return std::getenv("KVO_TEST_VIEW_LOG") != nullptr; }

  void operator()(osg::RenderInfo& info) const override {
    const osg::Camera* camera = info.getCurrentCamera();
    if (!camera) return;
    const std::string frame = std::to_string(cluster_.frameNumber());
    text_ += frame;
    char line[64];
    if (speed_.valid() && rpm_.valid()) {
      for (const osg::PositionAttitudeTransform* n : {speed_.get(), rpm_.get()}) {
        const osg::Quat& q = n->getAttitude();
        std::snprintf(line, sizeof line, " %.9g", 2 * std::atan2(q.x(), q.w()));
        text_ += line;
      }
    } else {
      const osg::Matrixd& m = camera->getViewMatrix();
      for (int i = 0; i < 16; ++i) {
        std::snprintf(line, sizeof line, " %.17g", m.ptr()[i]);
        text_ += line;
      }
    }
    text_ += '\n';
    if (const char* name = std::getenv("KVO_TEST_VIEW_LOG")) kvo::writeFileAtomic(std::string(name) + ".frame", frame);
  }
  void watchNeedles(osg::PositionAttitudeTransform* speed, osg::PositionAttitudeTransform* rpm) {
    speed_ = speed;
    rpm_ = rpm;
  }
  void watchScene(osg::Node* scene) { scene_ = scene; }
  void write() const {
    const char* name = std::getenv("KVO_TEST_VIEW_LOG");
    if (!name) return;
    kvo::writeFileAtomic(name, text_);
    osg::ref_ptr<osg::Node> scene;
    const std::vector<std::string> prefixes = TestKeys::items(std::getenv("KVO_TEST_NODES"));
    if (prefixes.empty() || !scene_.lock(scene)) return;
    NamedNodeList list(prefixes);
    scene->accept(list);
    kvo::writeFileAtomic(std::string(name) + ".nodes", list.text());
  }

 private:
  const VornCluster& cluster_;
  osg::observer_ptr<osg::PositionAttitudeTransform> speed_, rpm_;
  osg::observer_ptr<osg::Node> scene_;
  mutable std::string text_;
};

// The display the windows were asked of, as message 342 names it.
std::string displayName() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "не задан (переменная DISPLAY не установлена)";
  return std::string("<") + display + ">";
}

// Ends the process when realize() left it without a window: the scene
// graph library only warns and leaves the viewer unrealized, and the frame
// loop would then end at once as after a normal run.
void requireWindow(osgViewer::ViewerBase& viewer) {
  osgViewer::ViewerBase::Contexts contexts;
  viewer.getContexts(contexts, true);
  for (osg::GraphicsContext* gc : contexts)
    if (gc->valid() && gc->isRealized()) return;
  TukSysClass::fatal(kNoWindowMessage, displayName().c_str());
}

bool hasUndecoratedWindow(osgViewer::ViewerBase& viewer) {
  osgViewer::ViewerBase::Windows windows;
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
  requireWindow(*panel.viewer);
  osg::ref_ptr<ViewLog> viewLog;
  if (ViewLog::wanted()) {
    viewLog = new ViewLog(*VornCluster::instance());
    viewLog->watchNeedles(view.speedNeedle.get(), view.rpmNeedle.get());
    panel.mainView->getCamera()->setFinalDrawCallback(viewLog.get());
  }
  const int code = panel.viewer->run();
  if (viewLog.valid()) viewLog->write();
  if (hasUndecoratedWindow(*panel.viewer))
    endKeepingGraphicsContexts(panel, *VornCluster::instance(), code);
  panel.release();
  return code;
}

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
  if (s.is_master) {
    scene.mainView->addEventHandler(new ExitHandler(scene.viewer.get(), hudWriter(scene)));
    scene.mainView->addEventHandler(new SystemKeysHandler(scene.mainView.get()));
  }
}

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
    // The editions' editing views keep the projection their windows give.
    if (s.edition->editingProjectionFile) viewer.setupCameraProjection(view.getCamera(), camconfig);
    if (runMode == 5) {
      if (TukSysClass::tukBox(75, 1, 3, "") != 1) {
        scene.release();
        return false;
      }
      if (s.edition->newSceneRemovesWorkFiles)
        removeSceneFiles();
      else
        removeEditionSceneFiles();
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
  requireWindow(viewer);
  osgViewer::ViewerBase::Windows windows;
  viewer.getWindows(windows, true);
  for (osgViewer::GraphicsWindow* window : windows) window->setWindowName(s.edition->programWord);
  if (!windows.empty()) TukSysClass::setMainWindowHWND(kvo::nativeWindowHandle(windows.front()));
}

osg::Vec4 clearColour(const Edition& e, bool relief) {
  if (kvo2Parm.KVO2Perak() == 0) return osg::Vec4(0, 0, 0, 1);
  // The sea round the island.
  if (e.reliefClearColour && relief) return osg::Vec4(68.0f / 255, 94.0f / 255, 112.0f / 255, 1);
  return osg::Vec4(96.0f / 255, 91.0f / 255, 62.0f / 255, 1);
}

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
  scene.modelNode->addChild(new osgAudio::SoundRoot(scene.mainView->getCamera()));
}

void fixCameraSettings(SceneState& scene, const Edition& e) {
  if (e.fixedPlanesOnlyForTruck && !kvo2Parm.isVodez()) {
    scene.viewer->setKeyEventSetsDone(0);
  } else {
    fixCameraSettings(scene, e.farPlane);
  }
  if (e.helicopter && kvo2Parm.isHcop()) {
    // From the cockpit the instruments are centimetres away and the sea
    // kilometres: one depth range cannot hold both.
    osg::ref_ptr<osgViewer::DepthPartitionSettings> dps = new osgViewer::DepthPartitionSettings;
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
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  double left, right, bottom, top, zNear, zFar;
  if (camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) && zNear > 0) {
    const double k = 0.1 / zNear;
    camera->setProjectionMatrixAsFrustum(left * k, right * k, bottom * k, top * k, 0.1, farPlane);
  }
}

int runFrameLoop(SceneState& scene, const StartState& s, VornCluster& cluster) {
  CompositeClusterViewer& viewer = *scene.viewer;
  osg::ref_ptr<ViewLog> viewLog;
  if (ViewLog::wanted() && scene.mainView.valid()) {
    viewLog = new ViewLog(cluster);
    viewLog->watchScene(scene.sceneRoot.get());
    scene.mainView->getCamera()->setFinalDrawCallback(viewLog.get());
  }
  if (!s.is_master) {
    const int code = viewer.run();
    if (viewLog.valid()) viewLog->write();
    freeSceneModel();
    return code;
  }
  TestKeys keys;
  // The viewer's frame-rate cap ($OSG_RUN_MAX_FRAME_RATE) holds for this
  // loop as for the viewer's own run().
  const double maxRate = viewer.getRunMaxFrameRate();
  const double minFrameTime = maxRate > 0.0 ? 1.0 / maxRate : 0.0;
  while (!viewer.done()) {
    const osg::Timer_t start = osg::Timer::instance()->tick();
    keys.beforeFrame(scene.mainView.get(), cluster);
    StateRecorder::instance()->startFrame(osg::Timer::instance()->time_s());
    viewer.frame();
    const double left = minFrameTime - osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick());
    if (left > 0.0) OpenThreads::Thread::microSleep(static_cast<unsigned int>(left * 1e6));
  }
  if (cluster.isPrimaryMaster()) cluster.endRun();
  if (viewLog.valid()) viewLog->write();
  keys.write();
  return 0;
}

void shutDown(SceneState& scene, StartState& s, VornCluster& cluster, int code) {
  if (s.is_master) {
    // A manual recording still running when the run ends is written now,
    // as a second F2 would have: ending the run must not lose it.
    StateRecorder::instance()->stopManualRecord();
    freeSceneModel();
    cluster::DeviceManager::instance()->release();
    if (leadsRun(cluster) || s.edition->soundOnEveryMaster) {
      if (osg::DeleteHandler* dh = osg::Referenced::getDeleteHandler()) {
        dh->setNumFramesToRetainObjects(0);
        dh->flushAll();
      }
      osgAudio::SoundManager::instance()->shutdown();
    }
  }
  if (s.edition->log == Edition::CITY_LOG) {
    kvo2Parm.KVO2_wrt_fdbc(-102, 0, 0);
    kvo2Parm.KVO2_clo_fdbc(s.run_result);
  } else if (s.edition->log == Edition::EXAM_LOG) {
    kvo2Parm.KVO2_wrt_fdba(-102, 0, 0);
    kvo2Parm.KVO2_clo_fdba();
  }
  if (scene.viewer.valid() && hasUndecoratedWindow(*scene.viewer))
    endKeepingGraphicsContexts(scene, cluster, code);
  scene.release();
  std::fflush(nullptr);
}
