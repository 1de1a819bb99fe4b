#pragma once
// The building editor of the plan: the building classes the automatic
// buildings choose kinds from (with the preferred kinds of "__-_abld.txt"),
// emptying the building table, the markers of a selected building, and the
// editor's steps by hand: select, place from the building library, move,
// turn, copy, delete, hide all, undo. The training area (kind 255) keeps
// "_figdrxy.txt" in step with the table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/Node>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

class Kvo1ParmClass;
class VornHUD;

namespace planedit {

// The training area's kind.
constexpr int kFigureKind = 255;
// A click selects the building whose centre lies within this distance.
constexpr double kSelectRadius = 100.0;
// A copy left closer than this to its source (in every coordinate) is
// dropped when the selection ends.
constexpr double kCopyKeepDistance = 10.0;

// A kind the building-kind table holds (0..255).
bool isBuildingKind(long long kind);

// The preferred kinds of "__-_abld.txt" as read from its text: the triples
// (kinds of the classes 1, 2, 3) or, for a malformed text, its message and
// no triples. The text is read in lines of at most 69 characters (the rest
// of a longer line is read as a line of its own); every run of digits is a
// number, which fills the line's first open place of three (a 0 leaves
// its place open); the third one makes the line's triple and ends the
// line. A line that ends inside a digit run takes it as the third number
// when the first two are set, else the text is malformed; a 13-digit run,
// a 12-digit run that another character ends, a 21st triple and a kind
// beyond the table are malformed too.
struct PreferredKinds {
  std::vector<std::array<long long, 3>> triples;
  std::string error;
};
PreferredKinds readPreferredKinds(const std::string& text);

// The settings of the building classes back to the parameters' defaults:
// the margins, and the run-length ranges of the three classes, each from
// parameter set 3 when that is read.
void plResetBuildingSettings(PlanTables& t, Kvo1ParmClass& parm);

// Sets up the building classes: the run-length ranges (defaults, then
// parameter set 3), the enabled classes, the current kind, the preferred
// triples of "__-_abld.txt" in the working folder (a malformed file shows
// its message and leaves no list), the run counter and a run limit drawn
// from the range of the current class. Unless loadScene is 1 the building
// table is emptied as well (not its file).
void plInitBuildingKinds(PlanTables& t, Kvo1ParmClass& parm, int loadScene);

// Empties the building table (all 5000 entries), restarts the run counter
// and writes "_figdrxy.txt" without a training area.
void plClearBuildings(PlanTables& t);

// The index of the present entry whose centre is nearest to (x, y), a
// later entry only when strictly nearer; -1 when none lies within
// kSelectRadius.
int plNearestBuilding(const PlanTables& t, double x, double y);

// Turns an entry by d radians (counter-clockwise) about its centre: the new
// start is the old end turned by d, the new end the old start turned by d
// (so d = 0 exchanges them).
void plTurnBuilding(BuildingEntry& e, double d);

// A red cross of entry i's body diagonals in colour (r, g, b, 1), at
// height 1. Null when the entry has no body (an unknown kind or
// orientation).
osg::ref_ptr<osg::Geode> plBuildingMarker(const PlanTables& t, const Kvo1ParmClass& parm, int i, double r, double g,
                                          double b);
// The lines A-B and C-D at height 1 in colour (r, g, b, 1).
osg::ref_ptr<osg::Geode> plLineMarker(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                      double dy, double r, double g, double b);

// The building editor's state and steps. The plan editor lends it its
// tables, parameters, plan group, head-up display and the rubber band's
// start for each step; the display may be null.
class BuildingEditor {
 public:
  struct Context {
    PlanTables& t;
    Kvo1ParmClass& parm;
    osg::Group* planGroup;
    VornHUD* hud;
    double& bandX;  // where the rubber band starts
    double& bandY;
  };

  // F6: drops the selection (and a copy left on its source), else leaves
  // building mode (emptying a hidden table), else enters it.
  void keyF6(Context& c);
  // Left click in building mode with nothing selected: selects the
  // building nearest to the plan point (x, y); empties a hidden table first.
  void select(Context& c, double x, double y);
  // F7: runs the building library "bld_library.chm" of the working folder
  // and waits for its answer "kwb05.out". Without the library, message 1
  // and nothing waits.
  void openLibrary(Context& c);
  // The click that places the library's kind at the scene point (x, y);
  // hit false when the click met no scene (the placement keeps waiting).
  void place(Context& c, bool hit, double x, double y);
  // F3 and the click that ends it.
  void startMove(Context& c);
  void finishMove(Context& c, double x, double y);
  // F4 and its two clicks.
  void startRotation(Context& c);
  void rotationClick(Context& c, double x, double y);
  // Tab.
  void quarterTurn(Context& c);
  // '=' (withStreet false) and '`' (the copy keeps the street).
  void copy(Context& c, bool withStreet);
  // Right click.
  void deleteSelected(Context& c);
  // Delete: hides every building marker and resets the settings; the table
  // is emptied by the next select, library or leave. True when a marker was
  // hidden.
  bool hideAll(Context& c);
  // BackSpace.
  void undo(Context& c);
  // plClearBuildings, and no pick until a building is there again.
  void clearBuildings(Context& c);

  // Whether a left click belongs to the building editor, and which step.
  bool placeWaits() const { return bldPlacePending; }
  bool clickWaits() const { return bldSelected && (bldMovePending || bldRotatePending); }
  bool selectWaits() const { return bldMode && !bldSelected; }
  bool canDelete() const { return bldMode && bldSelected && !bldUndeletable; }

  bool bldMode = false;
  bool bldPickEnabled = false;
  bool bldSelected = false;
  int bldCur = -1;
  bool bldMovePending = false;
  bool bldRotatePending = false;
  bool bldPivotSet = false;
  bool bldPlacePending = false;
  bool bldCopyPending = false;
  int bldCopySource = -1;
  bool bldUndeletable = false;
  std::uint8_t bldDeletedState = 0;
  bool bldClearPending = false;
  bool bldIsFigure = false;
  int bldLastAction = 0;  // 0 none, 3 move, 4 rotation
  float bldUndoXb = 0, bldUndoYb = 0, bldUndoXe = 0, bldUndoYe = 0;
  double bldOriginX = 0, bldOriginY = 0;
  double bldRefX = 0, bldRefY = 0;
  osg::ref_ptr<osg::Node> bldMarker;
  osg::ref_ptr<osg::Node> bldPivotLine;

 private:
  bool validCur(const Context& c) const;
  void showMarker(Context& c, bool byCorners);
  void removeMarker(Context& c);
  void removePivotLine(Context& c);
  void prompt(Context& c, const char* text);
  void band(Context& c, bool on);
  // The rubber band from the selected building's centre.
  void bandFromCentre(Context& c);
  void beginMove(Context& c, const char* promptText);
  // Drops a step that waits for its click: no band, the prompt back to
  // text. False when the step was not waiting.
  bool dropPending(Context& c, bool& pending, const char* text);
  // Empties the table that hideAll left hidden, and the selection with it.
  void emptyHiddenTable(Context& c);
  void takeUndo(const BuildingEntry& e);
  void turnCur(Context& c, double d);
  void resetSelection();
};

}  // namespace planedit
