#pragma once
// The viewer of every process of the cluster.
//
// A master calls frame() in its own loop: the frame's actions run first,
// then the event and update traversals, then the active objects are
// written and the frame is published, then the scene is drawn. A slave and
// the panel call run(): each frame of the master is applied in order
// (actions, active objects, panel stream), and the newest one at hand is
// drawn with the master's time and the master's view (turned by the
// screen's angle), whatever the process's own manipulators set;
// run() returns when the master ends the run, or when the master is lost
// (reported; answers 1).
#include <osgGA/GUIEventHandler>
#include <osgViewer/CompositeViewer>

#include <map>
#include <string>

#include <cluster/KeyReleases.h>
#include <cluster/VornCluster.h>

class CompositeClusterViewer : public osgViewer::CompositeViewer {
 public:
  explicit CompositeClusterViewer(osg::ArgumentParser& arguments, VornCluster* cluster = nullptr);

  // The fourth and fifth lines of "_iconfig.txt".
  int viewerArg1 = -1;
  int viewerArg2 = 2;

  void setClusterHandler(ClusterActionHandler* handler);
  VornCluster* cluster() const { return cluster_; }

  // Adds the process's main view; its camera's view goes to the slaves.
  void addClusterView(osgViewer::View* view);
  osgViewer::View* clusterView() const { return mainView_.get(); }

  // Applies a projection file to a camera. Missing file: nothing changes
  // (false). A malformed file: a numbered message, nothing changes. Lines:
  //   frustum <left> <right> <bottom> <top> <near> <far>
  //   perspective <fovy degrees> <aspect> <near> <far>
  //   yaw <degrees>   turn of this screen (default: the cluster's screen angle)
  // Empty lines and lines starting with '#' are skipped.
  bool setupCameraProjection(osg::Camera* camera, const std::string& path);
  // The turn in degrees applied to a camera after its manipulator (0 none).
  double cameraYaw(osg::Camera* camera) const;

  void frame(double simulationTime = USE_REFERENCE_TIME) override;
  int run() override;
  // The windows' key releases are matched to their presses (see
  // KeyReleases.h) before the views see them.
  void eventTraversal() override;

 private:
  // One frame's traversals; a receiver's main camera takes the master's
  // view (all zeros: none came) after its own manipulators.
  void drawFrame(double simulationTime, const osg::Matrixd& masterView);
  void applyYaw();
  // A receiver that drew slower than its master applies the frames that
  // came meanwhile (actions, active objects, panel stream), each in order,
  // and draws only the newest: it shows the master's current frame instead
  // of falling ever further behind. Answers how the reading ended
  // (Nothing: no frame is waiting); time and view are the newest frame's.
  VornCluster::Receive catchUp(double& time, osg::Matrixd& view);

  VornCluster* cluster_;
  osg::observer_ptr<osgViewer::View> mainView_;
  struct YawState {
    osg::Matrixd base, out;
    bool valid = false;
  };
  std::map<const osg::Camera*, double> yaw_;
  std::map<const osg::Camera*, YawState> yawState_;
  double lastFrameSeen_ = 0.0;
  // One keyboard for every window: a key may go down in one and up in
  // another.
  KeyReleaseMatcher keyReleases_;
};

// Added last to every main view. Input stays with the process that has it:
// a master turns it into actions and active-object state itself, so the
// collector passes every event on.
class ClusterEventCollector : public osgGA::GUIEventHandler {
 public:
  ClusterEventCollector() = default;
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::GUIEventHandler::handle;
  unsigned int eventsSeen() const { return events_; }

 private:
  unsigned int events_ = 0;
};
