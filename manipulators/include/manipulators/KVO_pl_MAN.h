#pragma once
// The plan editor: a top-down orthographic view of a scene in which the
// author draws streets, puts the user car's start positions and saves the
// scene files. It is given the tables it edits (the sign editor shares
// them) and the scene parameters it reads; the instance holds the view, its
// scene-graph furniture and the editor's modes.
//
// Events: the frame picks the plan point under the mouse and moves the
// view while a movement key is held; clicks draw streets, place start
// positions, edit buildings, press tool-bar buttons and draw rectangles;
// keys switch modes and save (F12 prepares the network, F11 writes it with
// the lights, F9 writes every other scene file and has every process
// rebuild).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <osg/Camera>
#include <osg/Group>
#include <osg/Switch>
#include <osg/Vec2f>
#include <osg/Vec3f>

#include <manipulators/PlanAreas.h>
#include <manipulators/PlanBuildingEditor.h>
#include <manipulators/PlanDrawing.h>
#include <manipulators/PlanSaves.h>
#include <manipulators/TopDownView.h>

class VornHUD;
class VornToolBar;
class VornEditPointBox;
class Kvo1ParmClass;

namespace osgViewer {
class View;
}

namespace planedit {
class PlanTables;
}

class KVO_pl_MAN : public TopDownView {
 public:
  // Half extents below this are not reached by zooming: the projection
  // must keep an area.
  static constexpr float kMinHalfExtent = 0.5f;

  // loadScene 1 edits the scene named by the parameters (its files are
  // read), 0 starts a new one. tables and parm must outlive the editor.
  KVO_pl_MAN(planedit::PlanTables& tables, Kvo1ParmClass& parm, bool viewOnly, int loadScene);
  // The same over the World's tables and the library's parameters.
  KVO_pl_MAN(bool viewOnly, int loadScene);
  KVO_pl_MAN(const KVO_pl_MAN& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "Drive"; }

  void setNode(osg::Node* node) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool calcMovement() override;

  // Poses the free view of the main view (key '1') so that switching to it
  // continues this view.
  void setViewManipulatorMatrix(osgViewer::View& view);

  // --- street drawing ---------------------------------------------------
  void addSegment(double x, double y);
  void commitSegments();
  void rollbackLastSegment();
  // Takes back the newest street piece drawn since the network was last
  // prepared, with the cuts it made in other streets (Delete while
  // drawing streets); one that something else has built on stays, with
  // message 311.
  void removeLastPiece();
  std::size_t drawnPieceCount() const { return drawnPieces.size(); }
  static osg::ref_ptr<osg::Geode> getMouseGeode(double x1, double y1, double x2, double y2);
  osg::ref_ptr<osg::Geode> createGrid(double step);
  void PLdrawText(float r, float g, float b, float size, float x, float y, const std::string& text);

  // --- saving -------------------------------------------------------------
  void keyF12();
  void keyF11();
  void keyF9();
  void keyF10();
  void startEditRectangles(int kind);
  void addRectangle(double x1, double y1, double x2, double y2);
  // Edits of the tables (this editor's or the sign editor's) that no save
  // has written.
  bool hasUnsavedEdits() const { return savedPrints.unsaved(tables); }
  // Whether the editing run may end: nothing unsaved, or the author says
  // yes to question 321 (a scripted or headless run's safe answer is no).
  bool mayEndRun() const;

  // --- read access for the views and for checks ----------------------------
  osg::Group* getSegmentGroup() const { return segmentGroup.get(); }
  osg::Group* getPlanGroup() const { return planGroup.get(); }
  osg::Group* getCarMarkerGroup() const { return carMarkerGroup.get(); }
  osg::Switch* getGridSwitch() const { return gridSwitch.get(); }
  osg::Group* getHudGroup() const { return hudGroup.get(); }
  osg::Node* getModelsChild() const { return modelsChild.get(); }
  float getHalfWidth() const { return orthoHalfSize.x(); }
  float getHalfHeight() const { return orthoHalfSize.y(); }
  float getCarMarkerSize() const { return carMarkerSize; }
  double getHeading() const { return heading; }
  double getCurX() const { return curX; }
  double getCurY() const { return curY; }
  double getPrevX() const { return prevX; }
  double getPrevY() const { return prevY; }
  bool isPiecePending() const { return piecePending != 0; }
  bool isStreetDrawMode() const { return modeOn(Mode::StreetDrawing); }
  bool isZoomBoxMode() const { return modeOn(Mode::ZoomRectangle); }
  bool isAreaMode() const { return modeOn(Mode::AreaRectangles); }
  bool isStartPosMode() const { return modeOn(Mode::StartPositions); }
  bool isBuildingMode() const { return bldEditor.bldMode; }
  const planedit::BuildingEditor& getBuildingEditor() const { return bldEditor; }
  bool isHelpShown() const { return helpShown; }
  bool isTooltipShown() const { return tooltipShown; }
  int getSnapMode() const { return static_cast<int>(snap); }
  int getLeftBarValue() const { return leftBarValue; }
  int getRightBarValue() const { return rightBarValue; }
  int getBottomBarValue() const { return bottomBarValue; }
  bool toolBarsShown() const { return leftBar.valid(); }
  std::int16_t getSpecCP() const { return specCP; }
  const planedit::RoadKinds& getRoadKinds() const { return kinds; }
  bool getTurnLeft() const { return turnLeft; }
  bool isAutoBldZone() const { return autoBldZone; }
  bool isNetworkSaved() const { return networkSaved; }
  const planedit::AreaFile& getAreaFile() const { return areaFile; }

 protected:
  ~KVO_pl_MAN() override;

 private:
  // The editor's modes, named as the rows that show them. Street drawing
  // and the start positions may be on together; the zoom and area
  // rectangles lie over either. The building editor (F6) keeps its own.
  enum class Mode : unsigned {
    StreetDrawing = 1,   // F5, "Street drawing"
    StartPositions = 2,  // F7, "Start positions of the car"
    ZoomRectangle = 4,   // 'z': the next rectangle is zoomed into
    AreaRectangles = 8,  // '.': rectangles of the parking areas
  };
  // What 'a' snaps the pointer to: "No snap", "X  snap", "Y  snap", "Cr snap".
  enum class Snap { None, X, Y, Cross };
  bool modeOn(Mode m) const { return (modes & static_cast<unsigned>(m)) != 0; }
  void setMode(Mode m, bool value) {
    if (value) modes |= static_cast<unsigned>(m);
    else modes &= ~static_cast<unsigned>(m);
  }

  // Life cycle steps.
  void readParameters();
  void readSceneFiles();
  // The tool bars and point boxes on a display just hung.
  void buildHud();
  void createToolBars();
  void removeToolBars();
  void loadNetworkDrawing();
  std::string sceneFile(const char* extension) const;
  // Marks the table of f as not holding its file when the file is there
  // but its reader did not read it.
  void noteRead(planedit::SceneFile f, const std::string& path, bool read);

  // Event steps.
  void homeExtentsTaken() override;
  bool frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void frameStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool moveEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void snapPointer(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool release(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool keyUp(int key);
  void zoomByRectangle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  void toolBarsAndDrawing(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, int button);

  void toggleHelp();
  void runProfileDialog();
  void runParameterDialog();
  void toggleStreetDrawing();
  void keyF6();
  void keyF7();
  void keyF8();
  // The key handlers that are more than one call.
  void moveBuildingOrProfile();
  void rotateBuilding();
  void quarterTurnBuilding();
  void deleteKey();
  void copyBuilding(bool withStreet);
  void previousView();
  void toggleZoomRectangle();
  void toggleGrid();
  void nextSnap();
  void backSpaceKey();
  // The building editor's loan of the editor's tables, plan and display.
  planedit::BuildingEditor::Context bldContext();
  void toggleRoadKind(int kind);
  void dumpBuildings();
  void drawKerbLines();
  void showFKeys(const std::string& text);
  void setIndicator(const char* text);
  osgViewer::View* viewOf(osgGA::GUIActionAdapter& aa) const;

  planedit::PlanTables& tables;
  Kvo1ParmClass& parm;

  // The view.
  double heading;
  bool moveUp, moveDown, moveRight, moveLeft, zoomIn, zoomOut, turnLeft, turnRight;
  float carMarkerSize;

  // Scene-graph furniture.
  osg::ref_ptr<osg::Group> modelsChild;
  osg::ref_ptr<osg::Group> segmentGroup;
  osg::ref_ptr<osg::Switch> gridSwitch;
  double gridStep;
  osg::ref_ptr<osg::Group> hudGroup;
  osg::ref_ptr<osg::Group> planGroup;
  osg::ref_ptr<osg::Group> carMarkerGroup;
  osg::ref_ptr<VornToolBar> leftBar, rightBar, bottomBar;
  osg::ref_ptr<VornEditPointBox> prevBox, currBox;

  // Drawing.
  double curX, curY, prevX, prevY;
  int piecePending;
  int leftBarValue, rightBarValue, bottomBarValue;
  int pieceLeftValue, pieceRightValue, pieceBottomValue;
  std::shared_ptr<std::FILE> mouseLog;  // the drawing log, shared by copies
  // The pieces drawn since the network was last prepared, and their lines.
  planedit::DrawnPieces drawnPieces;
  std::vector<osg::ref_ptr<osg::Node>> drawnLines;

  // Modes.
  bool viewOnly;
  int loadScene;
  unsigned modes;
  bool helpShown, tooltipShown;
  Snap snap;
  int snapPixels;
  bool autoBldDone, autoBldZone, fkeysShown;
  planedit::BuildingEditor bldEditor;
  std::int16_t specCP;
  planedit::RoadKinds kinds;
  bool ftFilePresent;
  bool bldFileRead;
  int monitorHeight;
  bool tablesAllocated;
  // The network file was written since the last preparation: the other
  // scene files index its segments.
  bool networkSaved;
  planedit::AreaFile areaFile;
  planedit::SavedPrints savedPrints;
};
