#pragma once
// The start-up steps that build the viewer and its main view, the frame
// loop and the shut-down, over the scene state that they leave behind.
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgUtil/Optimizer>
#include <osgViewer/View>

#include <memory>

#include <cluster/CompositeClusterViewer.h>
#include "startup/StartState.h"
#ifdef KVO_HAVE_VORNHUD
#include <hud/VornHUD.h>
#endif

class VornCluster;

// The viewer, the roots and the main view of the process. Released in one
// order: the scene first, then the views, and the viewer last, so that the
// viewer closes its graphics contexts and takes the views, cameras and
// windows with it while the program is still running.
struct SceneState {
  SceneState() = default;
  SceneState(const SceneState&) = delete;
  SceneState& operator=(const SceneState&) = delete;
  ~SceneState() { release(); }
  void release();

  osg::ref_ptr<CompositeClusterViewer> viewer;
  std::unique_ptr<osgUtil::Optimizer> sceneOptimizer;
  osg::ref_ptr<osg::Group> sceneRoot;
  osg::ref_ptr<osg::Group> modelNode;
#ifdef KVO_HAVE_VORNHUD
  osg::ref_ptr<VornHUD> mainHud;
#endif
  osg::ref_ptr<osg::Node> hudBackdrop;
  osg::ref_ptr<osgViewer::View> mainView;
#ifdef KVO_HAVE_VORNHUD
  osg::ref_ptr<VornHUD> infoPanelHud;
#endif
};

// The instrument panel: its screen configuration, its own view and loop.
// Answers the exit code: 0 when the master ended the run, else 1. Without
// its window the process ends with message 342 naming the display.
int runPanel(StartState& s, int argc, char** argv);

// A new viewer with the scene roots, the head-up display and the main view
// (with the keyboard guards on a master); what an earlier pass built goes.
void buildViewer(SceneState& scene, const StartState& s, int argc, char** argv);

// Lays the main view out by role and run mode and gives it the projection
// file. False when the new-scene question was refused: start-up goes back
// to the parameter step.
bool layoutByRunMode(SceneState& scene, const StartState& s);

// The backdrop as large as the main camera's viewport, the clear colour,
// the scene and the main view in the cluster viewer.
void finishMainView(SceneState& scene, const StartState& s);

// The windows, named after the edition's program ("_kvo01con",
// "perak_1"); the first owns the message boxes. When none could be opened
// the process ends with message 342 naming the display.
void openWindows(SceneState& scene, const StartState& s);

// The main camera's clear colour: black without the scene's ground colour,
// the sea's on the island with its relief marker.
osg::Vec4 clearColour(const Edition& e, bool relief);

// Which devices and sound a process starts.
struct DevicePlan {
  bool cabin = false;       // the cabin's devices (with a calibration program)
  bool helicopter = false;  // the three helicopter devices and the joystick flags
  bool sound = false;
};
DevicePlan planDevices(const Edition& e, bool master, bool leads, int runMode, bool helicopterMode);

// Cabin or helicopter devices and sound, as the edition plans them.
void startDevicesAndSound(SceneState& scene, const StartState& s, const VornCluster& cluster);

// Only the exit handler ends the run; the clipping planes are fixed.
void fixCameraSettings(SceneState& scene, double farPlane = 2000.0);
// As the edition fixes them: the island keeps the library's planes unless
// it runs a truck, and partitions the depth in the helicopter mode.
void fixCameraSettings(SceneState& scene, const Edition& e);

// The frame loop. Answers the exit code: 0 for a master and for a slave
// whose master ended the run; 1 for a slave that was refused, lost its
// master or heard none.
int runFrameLoop(SceneState& scene, const StartState& s, VornCluster& cluster);

// Frees the scene model, closes the exercise log and releases the scene.
// A process with an undecorated (full-screen) window ends here with code.
void shutDown(SceneState& scene, StartState& s, VornCluster& cluster, int code);
