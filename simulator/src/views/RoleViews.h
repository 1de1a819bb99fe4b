#pragma once
// The views of the roles: the camera manipulators of every main view, the
// secondary master's top view, the editor view of an editing run, the
// instrument panel with its needles and the information panel.
#include <osg/Camera>
#include <osg/Group>
#include <osg/PositionAttitudeTransform>
#include <osg/ref_ptr>
#include <osgGA/GUIEventHandler>
#include <osgViewer/View>

#include <hud/VornHUD.h>
#include <manipulators/KVO_dr_MAN.h>
#include <manipulators/KVO_vm_MAN.h>
#include <manipulators/VertMan.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>

#include "startup/StartState.h"

class DataConverter;
struct WorldState;
namespace osgViewer {
class CompositeViewer;
}

// What decides the keys of the main view.
struct MainViewRole {
  bool master = true;
  bool primaryMaster = true;
  bool secondaryMaster = false;
  int runMode = 1;
  bool hcop = false;        // the helicopter is in the scene
  bool activeHcop = false;  // and the user flies it
  bool fixedScene = false;
};

// The manipulators of a main view, keyed by role and run mode.
struct MainViewManipulators {
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keySwitch;
  osg::ref_ptr<KVO_dr_MAN> drive;
  osg::ref_ptr<KVO_vm_MAN> view;
  // The helicopter's manipulator when the role has one, and the flag it
  // joins the cluster's active objects with.
  osg::ref_ptr<VertMan> helicopter;
  bool helicopterFlag = false;
};
MainViewManipulators makeMainViewManipulators(const MainViewRole& role);

// Binds the main view's manipulators and handlers and keeps the key switch,
// the driving camera and the free view in the world state.
void setupMainViewManipulators(WorldState& w, osgViewer::View& view);

// The secondary master's view from above, added to the viewer.
void createSecondaryView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s);

// The ground plane of an editing run: one light-grey quad over the scene's
// half extents.
osg::ref_ptr<osg::Group> createScenePlane(float halfX, float halfY);
// An orthographic box over the scene for a viewport of width x height.
void setEditorProjection(osg::Camera& camera, float halfX, float halfY, double width, double height);
// The editor view of an editing run (run mode 3 edits the scene, 5 starts
// a new one), added to the viewer: the plan editor on '1', the sign editor
// on '2', the free view, the trackball and the driving camera on '3' to
// '5'. The city's view lies on the information-panel screen and shows the
// whole scene in a fixed orthographic box.
void createEditorView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s,
                      const float sceneSize[2], int runMode);
// The editions' form: the same view on the main screen, keeping the
// projection its window set-up gives.
void createEditionEditorView(osgViewer::CompositeViewer& viewer, osg::Group* sceneRoot, const StartState& s,
                             const float sceneSize[2], int runMode);

// The instrument panel's view, its display and its two needles.
struct PanelView {
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<VornHUD> hud;
  osg::ref_ptr<osg::PositionAttitudeTransform> speedNeedle;
  osg::ref_ptr<osg::PositionAttitudeTransform> rpmNeedle;
};
PanelView createPanelView(const StartState& s);

// Turns the panel's needles from the speed (km/h) and engine speed (rpm)
// the master sends every frame.
class ControlPanelHandler : public osgGA::GUIEventHandler {
 public:
  ControlPanelHandler(const PanelView& panel, DataConverter* stream);

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::GUIEventHandler::handle;

  // The needles' poses for a speed and an engine speed.
  static void setNeedles(osg::PositionAttitudeTransform& speedNeedle, osg::PositionAttitudeTransform& rpmNeedle,
                         double speed, double rpm);

 protected:
  ~ControlPanelHandler() override = default;

 private:
  osg::ref_ptr<osg::PositionAttitudeTransform> speedNeedle;
  osg::ref_ptr<osg::PositionAttitudeTransform> rpmNeedle;
  DataConverter* stream;
};

// The information panel of a driving run on one screen; hud receives its
// display.
osg::ref_ptr<osgViewer::View> createInfoPanelView(int screen, osg::ref_ptr<VornHUD>& hud,
                                                  double farPlane = 2000.0);
