#pragma once
// The sign editor: a top-down orthographic view of the scene in which the
// author places signs, marks and routes. It pans and zooms like the plan
// editor and keeps its working state in one SignEditorState, which every
// construction starts afresh. It is given the tables it edits (the plan
// editor's, which it never saves itself) and the scene parameters it sizes
// lanes and labels by.
#include <cstdint>
#include <memory>

#include <osg/Camera>
#include <osg/Group>
#include <osg/Vec2f>
#include <osg/Vec3f>

#include <manipulators/TopDownView.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignState.h>
#include <manipulators/SignWork.h>

class VornHUD;
class Kvo1MakeClass;
class Kvo1ParmClass;

namespace signedit {

// Whether a release in mode runs the mode's step at the plan point before
// the rectangle (every other mode goes straight to it).
bool znReleaseFastPath(int mode);

// The first point of a line in mode: (x1, y1) = p, the rubber band from p,
// the first-point flag; SignMovePlace and TreeZonePick instead go on to
// SignMoving or mark a tree zone (TreeZoneDeleteConfirm). TreeRowStart,
// DrawnLineFirstPoint and DrawnLinePoints go on as their steps say.
void znFirstPoint(SignClickContext& c, SignHandlerWork& h, double px, double py);
// The second point of a line (left button, the first point taken) at q:
// the mode's step; a mode without one takes it as LaneObjectLine does.
void znSecondPoint(SignClickContext& c, SignHandlerWork& h, double qx, double qy);
// A route click at p in RouteFirstStreet, RouteNextStreet, RouteChangePick
// and RouteChosen.
void znRouteClick(SignClickContext& c, SignHandlerWork& h, double px, double py);
// The lane clicks of KioskLanePoints and the area clicks of KioskDeleteArea.
void znKioskClick(SignClickContext& c, SignHandlerWork& h, double px, double py);

// The half sizes a zoom rectangle of plan extent w x h gives at aspect
// (half width over half height): the rectangle's longer side fills the
// view, the aspect kept.
osg::Vec2f znZoomRectHalfSize(double w, double h, double aspect);

}  // namespace signedit

class KVO_zn_MAN : public TopDownView {
 public:
  // Half extents below this are not reached by zooming: the projection
  // must keep an area, and the editor divides by the half height.
  static constexpr float kMinHalfExtent = 0.5f;

  // The key-held flags, in the order the move keys set them.
  enum MoveFlag { PanNorth = 0, PanSouth, PanEast, PanWest, ZoomIn, ZoomOut, kMoveFlags };

  // editExisting 1 edits the scene of the parameters, 0 starts a new one.
  // tables must outlive the editor.
  KVO_zn_MAN(planedit::PlanTables& tables, std::shared_ptr<Kvo1ParmClass> parm, int editExisting);
  // The same over the World's tables with parameters of its own.
  explicit KVO_zn_MAN(int editExisting);
  KVO_zn_MAN(const KVO_zn_MAN& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "Znak"; }

  void setNode(osg::Node* node) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool calcMovement() override;

  // Levels 1 and 2 show 300 and 100 to each side, any other 1000; the
  // height follows the viewport.
  void switchZoomLevel(int level);

  // The scene model the editor reads and builds plates with (not owned).
  void setMake(Kvo1MakeClass* make) { sceneModel = make; }
  Kvo1MakeClass* getMake() const { return sceneModel; }

  // Copies the catalogue entry of groupDigit ('1'..'8') and index into the
  // current sign; an empty place gives an empty name, another digit
  // changes nothing.
  void chooseSign(char groupDigit, int index);

  // --- signs and marks -------------------------------------------------
  // One click of sign placement (view0: the main view's manipulator, which
  // the second click poses onto the new sign).
  void setZnak(double x, double y, osgGA::CameraManipulator* view0);
  void setZnakMarker1(double x, double y);
  void setZnakMarker2(double x1, double y1, double x2, double y2);
  bool setEditView(bool flag, float distance, float height, double x1, double y1, double x2, double y2,
                   osgGA::CameraManipulator* view0);
  int ZNputAllAutoZnak();
  bool ZNputOneAutoZnak();
  void ZNputAllZnMarks();
  void ZNputAllNtsMarks();
  void ZNputAllPtsMarks();
  void ZNrefreshMarks();
  void ZN_highlight_st(int segment, int colourKind);

  signedit::SignEditorState& state() { return znState; }
  const signedit::SignEditorState& state() const { return znState; }
  signedit::SignWork& work() { return znWork; }
  // The tables, groups and rubber band the sign operations work on, and
  // the click steps' context over it (m must outlive the answer; view0:
  // the main view's manipulator for the oblique views).
  signedit::SignMarkContext markContext();
  signedit::SignClickContext clickContext(signedit::SignMarkContext& m, osgGA::CameraManipulator* view0 = nullptr);
  const signedit::SignWork& work() const { return znWork; }
  signedit::SignHandlerWork& handlerWork() { return znWork.handler; }

  // The rectangle flags the keys set: 'z' the zoom rectangle, the crossing
  // rectangle of the junction edit.
  void setZoomRectangle(bool on) { zoomWindow = on; }
  void setCrossingRectangle(bool on) { crossingRect = on; }
  bool getZoomRectangle() const { return zoomWindow; }
  bool getCrossingRectangle() const { return crossingRect; }
  double getBandAnchorX() const { return bandAnchorX; }
  double getBandAnchorY() const { return bandAnchorY; }
  bool getTwoPointSignStarted() const { return bandShown; }

  void setMoveFlag(MoveFlag flag, bool on) { moveFlags[flag] = on ? 1 : 0; }
  bool getMoveFlag(MoveFlag flag) const { return moveFlags[flag] != 0; }

  osg::Group* getModelsChild() const { return modelsChild.get(); }
  const osg::Vec2f& getHalfSize() const { return orthoHalfSize; }
  const osg::Vec2f& getHomeHalfSize() const { return homeHalfSize; }
  const osg::Vec2f& getPrevHalfSize() const { return prevHalfSize; }
  const osg::Vec3f& getSavedCentre() const { return savedCentre; }
  const osg::Vec3f& getCentreCopy() const { return centreCopy; }
  int getZoomLevel() const { return zoomLevel; }
  int getPlacedMarkCount() const { return placedMarkCount; }

 protected:
  ~KVO_zn_MAN() override;

 private:
  bool moveKey(int key, bool down);
  // The steps of handle(): frame (first frame, prompt, mode 113, rubber
  // band, pick mark), the push that starts a rectangle, the keys and the
  // release (SignRelease.cpp); mouse motion is the base's mouse step.
  bool frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void firstFrame();
  void moveMarkerTo113();
  void pickMarkStep();
  bool mouseMotion(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) { return mouseStep(ea, aa); }
  bool release(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  void rectangleRelease(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  // The key-down commands (SignKeys.cpp): the function keys first, then
  // one step per key; a key without one is not taken.
  bool keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  struct KeyPress;
  using KeyStep = bool (KVO_zn_MAN::*)(KeyPress&);
  static KeyStep keyStepFor(int key);
  bool keyHome(KeyPress& k);
  bool keyPreviousWindow(KeyPress& k);
  bool keyZoomRectangle(KeyPress& k);
  bool keyMeasure(KeyPress& k);
  bool keyRemoveCrossingMarks(KeyPress& k);
  bool keyZoomLevel(KeyPress& k);
  bool keyTaken(KeyPress& k);
  bool keyDumpObjects(KeyPress& k);
  bool keyLabelSegments(KeyPress& k);
  bool keyRemoveSegmentLabels(KeyPress& k);
  bool keyNewLabelSegment(KeyPress& k);
  bool keyAdjustOnly(KeyPress& k);
  bool keyPlateList(KeyPress& k);
  bool keyPrintReferences(KeyPress& k);
  bool keyEdit(KeyPress& k);
  bool keyReturn(KeyPress& k);
  bool keyStep(KeyPress& k);
  bool keyArrow(KeyPress& k);
  bool keyPage(KeyPress& k);
  // The previewed object, or the label being adjusted, by the key; false
  // when neither is being adjusted.
  bool adjustByKey(KeyPress& k);

  planedit::PlanTables& tables;
  signedit::SignEditorState znState;
  signedit::SignWork znWork;
  std::uint8_t moveFlags[kMoveFlags] = {};
  // The names the key and release steps know the base's display and
  // centres by: savedCentre is the previous centre, centreCopy the current.
  osg::ref_ptr<VornHUD>& editorHud = hud;
  osg::Vec3f& savedCentre = prevCentre;
  osg::Vec3f& centreCopy = viewCentre;
  bool zoomWindow = false;
  int zoomLevel = 0;
  osg::ref_ptr<osg::Group> modelsChild;
  double bandAnchorX = 0.0, bandAnchorY = 0.0;
  bool bandShown = false;
  int placedMarkCount = 0;
  Kvo1MakeClass* sceneModel = nullptr;
  // The scene parameters the editor sizes lanes and labels by.
  std::shared_ptr<Kvo1ParmClass> znParm;
  std::shared_ptr<Kvo2ParmClass> znParm2;
  bool crossingRect = false;
};
