#include <cluster/CompositeClusterViewer.h>

#include <osg/Math>
#include <OpenThreads/Affinity>

#include <sched.h>

#include <cmath>
#include <cstdio>

#include <cluster/CameraConfig.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>

namespace {
// The processors the process was started on (taskset, a cluster sharing
// one computer): empty, meaning all, when the scheduler does not say.
OpenThreads::Affinity ownProcessors() {
  OpenThreads::Affinity affinity;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return affinity;
  for (unsigned i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) affinity.add(i);
  return affinity;
}
}  // namespace

CompositeClusterViewer::CompositeClusterViewer(osg::ArgumentParser& arguments, VornCluster* cluster)
    : osgViewer::CompositeViewer(arguments), cluster_(cluster ? cluster : VornCluster::instance()) {
  // The base class declares its own first-frame flag and leaves it unset;
  // the frames below rely on it to initialise the views once.
  _firstFrame = true;
  // The library would pin the frame loop, and the rasteriser threads a
  // software GL starts from it, to the first core, which the other
  // processes of a loaded computer share.
  setUseConfigureAffinity(false);
  // Setting up the threading gives the frame loop the viewer's processor
  // set, and an empty set means every processor of the computer: the
  // loop keeps the set the process was given instead.
  setProcessorAffinity(ownProcessors());
}

void CompositeClusterViewer::setClusterHandler(ClusterActionHandler* handler) {
  cluster_->setActionHandler(handler);
}

void CompositeClusterViewer::addClusterView(osgViewer::View* view) {
  if (view == nullptr) return;
  addView(view);
  mainView_ = view;
  // The screen's turn applies even without a projection file.
  osg::Camera* camera = view->getCamera();
  if (camera && yaw_.find(camera) == yaw_.end() && cluster_->screenAngle != 0.0f)
    yaw_[camera] = cluster_->screenAngle;
}

bool CompositeClusterViewer::setupCameraProjection(osg::Camera* camera, const std::string& path) {
  if (camera == nullptr) return false;
  if (cluster_->screenAngle != 0.0f && yaw_.find(camera) == yaw_.end())
    yaw_[camera] = cluster_->screenAngle;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(kvo::nativePath(path), text, kCameraConfigLimit, &fault)) {
    // Missing is no fault; one that is there but refused (no regular file,
    // too large) is said with its number and not used.
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "_camconfig.txt");
    return false;
  }
  CameraConfig config;
  int n = 0;
  std::string why;
  if (!parseCameraConfig(text, config, n, why)) {
    const std::string msg = "_camconfig.txt (line " + std::to_string(n) + ": " + why + ")";
    TukSysClass::tukBox(7, 0, 1, msg.c_str());
    return false;
  }
  if (config.hasProjection) camera->setProjectionMatrix(config.projection);
  const double yaw = config.hasYaw ? config.yaw : cluster_->screenAngle;
  if (config.hasYaw || yaw != 0.0) yaw_[camera] = yaw;
  return true;
}

double CompositeClusterViewer::cameraYaw(osg::Camera* camera) const {
  auto it = yaw_.find(camera);
  return it == yaw_.end() ? 0.0 : it->second;
}


// Turns each configured camera by its screen's angle after its manipulator
// has set it; a camera that nobody moved keeps its unturned view as base.
void CompositeClusterViewer::applyYaw() {
  for (const auto& [camera, degrees] : yaw_) {
    if (degrees == 0.0) continue;
    osg::Camera* cam = const_cast<osg::Camera*>(camera);
    YawState& s = yawState_[camera];
    const osg::Matrixd current = cam->getViewMatrix();
    const osg::Matrixd base = (s.valid && current == s.out) ? s.base : current;
    s.base = base;
    s.out = base * osg::Matrixd::rotate(osg::DegreesToRadians(degrees), 0.0, 1.0, 0.0);
    s.valid = true;
    cam->setViewMatrix(s.out);
  }
}

namespace {

// What a receiver's view holds before a frame: a frame without the master's
// view leaves it so (no camera has an all-zero view).
osg::Matrixd noView() {
  osg::Matrixd m;
  m.set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return m;
}

}  // namespace

void CompositeClusterViewer::eventTraversal() {
  if (!_done && !_views.empty()) {
    // The windows are read here first and their releases matched in their
    // queues. The traversal reads them again but takes only what came before
    // the frame's time, all of it read here; anything later waits in the
    // queue and is matched in the next frame.
    Contexts contexts;
    getContexts(contexts);
    osgGA::EventQueue::Events events;
    for (osg::GraphicsContext* context : contexts) {
      auto* window = dynamic_cast<osgViewer::GraphicsWindow*>(context);
      if (window == nullptr) continue;
      window->checkEvents();
      osgGA::EventQueue::Events queued;
      window->getEventQueue()->copyEvents(queued);
      events.splice(events.end(), queued);
    }
    keyReleases_.match(events);
  }
  osgViewer::CompositeViewer::eventTraversal();
}

void CompositeClusterViewer::drawFrame(double simulationTime, const osg::Matrixd& masterView) {
  if (getNumViews() == 0) {
    advance(simulationTime);
    return;
  }
  if (_firstFrame) {
    viewerInit();
    if (!isRealized()) realize();
    _firstFrame = false;
  }
  advance(simulationTime);
  eventTraversal();
  updateTraversal();
  // The master's view wins over whatever this process's own manipulators
  // set; the screen's turn goes on top of it.
  if (masterView != noView() && mainView_.valid() && mainView_->getCamera())
    mainView_->getCamera()->setViewMatrix(masterView);
  applyYaw();
  renderingTraversals();
}

VornCluster::Receive CompositeClusterViewer::catchUp(double& time, osg::Matrixd& view) {
  for (;;) {
    double t = 0;
    osg::Matrixd v = noView();
    const VornCluster::Receive r = cluster_->receiveFrame(this, 0, &t, &v);
    if (r != VornCluster::Receive::Frame) return r;
    time = t;
    view = v;
  }
}

void CompositeClusterViewer::frame(double simulationTime) {
  if (_done) return;
  VornCluster& c = *cluster_;
  if (c.isSlave() || c.isPanel()) {
    // One step of run().
    double t = 0;
    osg::Matrixd view = noView();
    const int wait = c.frameWaitMs();
    const VornCluster::Receive r = c.receiveFrame(this, wait, &t, &view);
    if (r != VornCluster::Receive::Frame) {
      _done = true;
      return;
    }
    const VornCluster::Receive more = catchUp(t, view);
    drawFrame(t, view);
    if (more == VornCluster::Receive::End || more == VornCluster::Receive::Lost) _done = true;
    return;
  }
  if (c.isSecondaryMaster()) {
    // Its own loop; the primary's frames are applied as they come.
    const osg::Timer_t now = osg::Timer::instance()->tick();
    if (lastFrameSeen_ == 0.0) lastFrameSeen_ = osg::Timer::instance()->delta_s(0, now);
    for (;;) {
      const VornCluster::Receive r = c.receiveFrame(this, 0);
      if (r == VornCluster::Receive::Frame) {
        lastFrameSeen_ = osg::Timer::instance()->delta_s(0, now);
        continue;
      }
      if (r == VornCluster::Receive::End || r == VornCluster::Receive::Lost) _done = true;
      break;
    }
    const double sinceLast = osg::Timer::instance()->delta_s(0, now) - lastFrameSeen_;
    const double limit = c.frameWaitMs() / 1000.0;
    if (!_done && sinceLast > limit) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", sinceLast);
      c.report(std::string("no frame from the primary master for ") + seconds + " s");
      _done = true;
    }
    if (!_done) drawFrame(simulationTime, noView());
    return;
  }
  // Single or primary master.
  const bool views = getNumViews() > 0;
  if (views && _firstFrame) {
    viewerInit();
    if (!isRealized()) realize();
    _firstFrame = false;
  }
  advance(simulationTime);
  c.runActions(this);
  if (views) {
    eventTraversal();
    updateTraversal();
    applyYaw();
  }
  osg::Matrixd view;
  const bool hasView = mainView_.valid() && mainView_->getCamera();
  if (hasView) view = mainView_->getCamera()->getViewMatrix();
  c.publishFrame(getFrameStamp() ? getFrameStamp()->getSimulationTime() : 0.0,
                 hasView ? &view : nullptr);
  if (views) renderingTraversals();
  if (_done) c.endRun();
}

int CompositeClusterViewer::run() {
  VornCluster& c = *cluster_;
  if (!(c.isSlave() || c.isPanel())) {
    while (!done()) frame();
    if (c.isPrimaryMaster()) c.endRun();
    return 0;
  }
  while (!done()) {
    double t = 0;
    osg::Matrixd view = noView();
    const bool first = c.frameNumber() == 0;
    const int wait = c.frameWaitMs();
    switch (c.receiveFrame(this, wait, &t, &view)) {
      case VornCluster::Receive::Frame: {
        const VornCluster::Receive more = catchUp(t, view);
        drawFrame(t, view);
        if (more == VornCluster::Receive::End) return 0;
        if (more == VornCluster::Receive::Lost) return 1;
        break;
      }
      case VornCluster::Receive::End:
        return 0;
      case VornCluster::Receive::Lost:
        return 1;
      case VornCluster::Receive::Nothing: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1000.0);
        c.report(std::string("no frame from the master for ") + seconds + " s" +
                 (first ? " (not running, or this process is not allowed)" : ""));
        return 1;
      }
    }
  }
  return 0;
}

bool ClusterEventCollector::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {
  ++events_;
  return false;
}
