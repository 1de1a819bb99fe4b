// The building editor's steps by hand.
#include <manipulators/PlanBuildingEditor.h>

#include <osg/MatrixTransform>

#include <cmath>
#include <cstdlib>
#include <string>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAreas.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanGraph.h>

#include "planedit/PlanIo.h"
#include "dialogs/EditorDialog.h"

namespace planedit {

namespace {

constexpr const char* kLibrary = "bld_library.chm";
constexpr const char* kLibraryAnswer = "kwb05.out";
// The answer's first line: a kind needs no more.
constexpr std::size_t kAnswerChars = 18;
constexpr double kQuarterTurn = 1.5707963265;

const char* const kBldTitle = "Building editor";
const char* const kPromptIdle = "Click a building to select it;  F7 - from the library;  Delete - hide all";
const char* const kPromptSelected =
    "F3 - move, F4 - turn by two clicks, Tab - quarter turn, = ` - copy, right click - delete, F6 - done";
const char* const kPromptMove = "Click where the building's centre goes";
const char* const kPromptFirst = "Turn: click the first direction";
const char* const kPromptSecond = "Turn: click the second direction";
const char* const kPromptPlace = "Click where the building from the library goes";
const char* const kPromptCopy = "Click where the copy goes (it keeps its street)";

const osg::Vec4f kTitleColour(1, 0, 1, 1);
const osg::Vec4f kFindColour(0.7294f, 0.4588f, 0.9098f, 1);

// Returned as a ref_ptr so that the new transform stays alive until a group holds it; a null node
// gives an empty transform.
osg::ref_ptr<osg::MatrixTransform> bldMarkerTransform(osg::Node* n) {
  osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform;
  if (n) m->addChild(n);
  return m;
}

// Resets the caller's reference even without a plan group, so a marker that was taken down is not
// removed twice.
void bldDetachFromPlan(osg::Group* planGroup, osg::ref_ptr<osg::Node>& node) {
  if (node.valid() && planGroup) planGroup->removeChild(node.get());
  node = nullptr;
}

// The library's answer: 1 a kind, 0 no answer yet, -1 refused (message
// shown).
int readLibraryKind(long& kind) {
  std::string text;
  if (readWhole(kLibraryAnswer, text, kAnswerChars) != FileRead::Read) return 0;
  // Without a line break, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\n'));
  // A blank first line counts as no answer yet rather than as a bad one, so place() stays pending
  // and a later click reads the file again.
  if (text.find_first_not_of(" \t\r") == std::string::npos) return 0;
  char* end = nullptr;
  kind = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character that is not part of a number, so "12 abc" gives 12; text
  // with no leading number leaves end at the start and is refused.
  if (end == text.c_str() || !isBuildingKind(kind)) {
    TukSysClass::tukBox(7, 0, 1, (std::string(kLibraryAnswer) + ": " + text).c_str());
    return -1;
  }
  return 1;
}

}  // namespace

// l_bld is the index of the last entry, not a count, so it is itself valid, as is entry 0; -1
// stands for no current entry.
bool BuildingEditor::validCur(const Context& c) const { return bldCur >= 0 && bldCur <= c.t.l_bld; }

void BuildingEditor::prompt(Context& c, const char* text) {
  if (c.hud) c.hud->addText("bld_ed_find", 270, 710, text, kFindColour, 18);
}

void BuildingEditor::band(Context& c, bool on) {
  if (c.hud) c.hud->setRubberBand(on);
}

void BuildingEditor::removeMarker(Context& c) { bldDetachFromPlan(c.planGroup, bldMarker); }

void BuildingEditor::removePivotLine(Context& c) { bldDetachFromPlan(c.planGroup, bldPivotLine); }

// Takes the old marker down first, so at most one is shown, and a call without a valid current
// entry just clears it. With byCorners the body's corners go in as 1, 3, 2, 4, which puts opposite
// corners side by side.
void BuildingEditor::showMarker(Context& c, bool byCorners) {
  removeMarker(c);
  if (!validCur(c)) return;
  osg::ref_ptr<osg::Geode> cross;
  if (byCorners) {
    double k[8];
    if (plGetBldCorns(c.t, c.parm, 'b', bldCur, k))
      cross = plLineMarker(k[0], k[1], k[4], k[5], k[2], k[3], k[6], k[7], 1, 0, 0);
  } else {
    cross = plBuildingMarker(c.t, c.parm, bldCur, 1, 0, 0);
  }
  if (!cross.valid()) return;
  bldMarker = bldMarkerTransform(cross.get());
  bldMarker->setName("bld_ed_marker");
  if (c.planGroup) c.planGroup->addChild(bldMarker.get());
}

// Holds one line only: each call overwrites the last, so undo can go back a single move or turn.
void BuildingEditor::takeUndo(const BuildingEntry& e) {
  bldUndoXb = e.xb;
  bldUndoYb = e.yb;
  bldUndoXe = e.xe;
  bldUndoYe = e.ye;
}

// The old line is saved before the turn, since undo restores it from there. Callers check bldCur
// first, take the drawn building down before this and draw it again after.
void BuildingEditor::turnCur(Context& c, double d) {
  BuildingEntry& e = c.t.bld[bldCur];
  takeUndo(e);
  plTurnBuilding(e, d);
}

// Leaves bldSelected, the marker and a pending library placement alone; callers deal with those
// themselves.
void BuildingEditor::resetSelection() {
  bldLastAction = 0;
  bldCur = -1;
  bldCopySource = -1;
  bldUndeletable = bldMovePending = bldCopyPending = bldRotatePending = bldPivotSet = false;
}

void BuildingEditor::clearBuildings(Context& c) {
  plClearBuildings(c.t);
  bldPickEnabled = false;
}

// Makes hideAll() final: with the table cleared and bldClearPending off, undo no longer draws the
// hidden buildings again.
void BuildingEditor::emptyHiddenTable(Context& c) {
  clearBuildings(c);
  bldSelected = false;
  bldCur = -1;
  bldClearPending = false;
}

// With a selection, the key ends that selection and stays in the editor; without one it switches
// the editor on or off. Leaving the editor from edit mode therefore takes two presses while a
// building is selected.
void BuildingEditor::keyF6(Context& c) {
  if (bldSelected) {
    // A copy that still lies on its source would be a hidden duplicate, so finishing drops it. All
    // four end coordinates must be closer than kCopyKeepDistance; a copy moved away along one axis
    // alone is kept.
    if (bldCopyPending && validCur(c) && bldCopySource >= 0 && bldCopySource <= c.t.l_bld) {
      const BuildingEntry& copy = c.t.bld[bldCur];
      const BuildingEntry& source = c.t.bld[bldCopySource];
      const bool onSource = std::fabs(copy.xb - source.xb) < kCopyKeepDistance &&
                            std::fabs(copy.xe - source.xe) < kCopyKeepDistance &&
                            std::fabs(copy.yb - source.yb) < kCopyKeepDistance &&
                            std::fabs(copy.ye - source.ye) < kCopyKeepDistance;
      // The copy is the last entry: nothing appends while it is selected.
      if (onSource && PLdelOneBldHud(c.planGroup, bldCur)) {
        removeMarker(c);
        --c.t.l_bld;
      }
    }
    removeMarker(c);
    removePivotLine(c);
    bldMovePending = bldRotatePending = bldPivotSet = bldPlacePending = false;
    bldSelected = bldUndeletable = bldCopyPending = false;
    bldCur = -1;
    bldCopySource = -1;
    prompt(c, kPromptIdle);
    band(c, false);
    return;
  }
  band(c, false);
  if (bldMode) {
    bldMode = false;
    if (c.hud) {
      c.hud->clearText("bld_ed_mode");
      c.hud->clearText("bld_ed_find");
    }
    // Until now undo could still bring the hidden buildings back; leaving the mode gives that up.
    if (bldClearPending) emptyHiddenTable(c);
    return;
  }
  bldMode = true;
  if (c.hud) c.hud->addText("bld_ed_mode", 270, 740, kBldTitle, kTitleColour, 28);
  prompt(c, kPromptIdle);
}

void BuildingEditor::select(Context& c, double x, double y) {
  // The first click after hideAll() only empties the table: the hidden entries are still in it,
  // and searching them could select a building nobody sees.
  if (bldClearPending) {
    emptyHiddenTable(c);
    return;
  }
  const int found = plNearestBuilding(c.t, x, y);
  // Done before the result is checked, so a click that finds nothing also forgets the current
  // entry and its undo state.
  resetSelection();
  if (found < 0) return;
  bldCur = found;
  showMarker(c, true);
  bldSelected = true;
  prompt(c, kPromptSelected);
}

void BuildingEditor::openLibrary(Context& c) {
  if (bldClearPending) emptyHiddenTable(c);
  std::string path = kvo::nativePath(kLibrary);
  std::string head;
  // Asks for a single byte, just to learn whether the library can be read before the dialog is
  // started.
  if (!kvo::readFileHead(path, head, 1)) {
    // Without the library nothing can be placed; the editor goes on.
    TukSysClass::tukBox(1, 0, 1, " bld_library.chm");
    return;
  }
  kvo01man::runEditorDialog(kLibrary, {}, kLibraryAnswer);
  if (!kvo::isRegularFile(kvo::nativePath(kLibraryAnswer))) return;
  band(c, false);
  prompt(c, kPromptPlace);
  // This only arms the placement. The chosen kind is read from the answer file by place(), when
  // the plan is clicked.
  bldPlacePending = true;
  bldPickEnabled = true;
}

// Without an answer, or when the click misses the plan, the placement stays pending and the next
// click tries again. A refused answer ends it.
void BuildingEditor::place(Context& c, bool hit, double x, double y) {
  long kind = 0;
  const int answer = readLibraryKind(kind);
  if (answer == 0) return;
  if (answer < 0) {
    // A kind the table does not know is never placed.
    bldPlacePending = false;
    prompt(c, bldSelected ? kPromptSelected : kPromptIdle);
    return;
  }
  if (!hit) return;
  // The new entry goes to l_bld + 1, so the last index that may be filled is kBuildingEntries - 1.
  if (c.t.l_bld >= kBuildingEntries - 1) {
    TukSysClass::tukBox(28, 0, 1, "");
    return;
  }
  bldIsFigure = kind == kFigureKind;
  if (bldIsFigure) writeFigurePosition(true, x, y);
  // Half the body plus the margin at one end, so the click becomes the middle of the plot's line.
  // With a length of 20 and sta_len 5, h is 15, and a click at x = 100 gives a line from 85 to
  // 115.
  const float h = c.parm.bldKind[kind].bld_len / 2.0f + static_cast<float>(c.t.sta_len);
  const int i = c.t.l_bld + 1;
  BuildingEntry& e = c.t.bld[i];
  e.xb = static_cast<float>(x - h);
  e.yb = static_cast<float>(y);
  e.xe = static_cast<float>(x + h);
  e.ye = static_cast<float>(y);
  e.bldt = static_cast<std::uint16_t>(kind);
  e.bpov = 'l';
  e.bblk = 1;
  c.t.l_bld = i;
  bldCur = i;
  // A new selection: what undo knew of the one before belongs to another
  // entry.
  bldLastAction = 0;
  bldUndeletable = false;
  PLaddOneBldHud(c.t, c.parm, c.planGroup, i);
  showMarker(c, false);
  prompt(c, kPromptSelected);
  bldPlacePending = false;
  bldPickEnabled = true;
  bldSelected = true;
}

// The midpoint is kept as the origin from which finishMove() and rotationClick() measure, so it
// has to be set before either of them gets a click.
void BuildingEditor::bandFromCentre(Context& c) {
  const BuildingEntry& e = c.t.bld[bldCur];
  bldOriginX = (e.xb + e.xe) / 2.0;
  bldOriginY = (e.yb + e.ye) / 2.0;
  c.bandX = bldOriginX;
  c.bandY = bldOriginY;
  band(c, true);
}

void BuildingEditor::beginMove(Context& c, const char* promptText) {
  prompt(c, promptText);
  bldMovePending = true;
  bandFromCentre(c);
}

void BuildingEditor::startMove(Context& c) {
  if (!validCur(c)) return;
  beginMove(c, kPromptMove);
}

// Both ends shift by the click minus the origin, which keeps length and direction. With the centre
// at (10, 20) and a click at (13, 24), each end moves by (3, 4). If the drawn building cannot be
// removed, nothing changes and the move stays pending.
void BuildingEditor::finishMove(Context& c, double x, double y) {
  if (!validCur(c) || !PLdelOneBldHud(c.planGroup, bldCur)) return;
  band(c, false);
  bldMovePending = false;
  // 3 marks a move and 4 a turn; undo() treats both alike by putting the saved line back, and 0
  // means there is none to restore.
  bldLastAction = 3;
  BuildingEntry& e = c.t.bld[bldCur];
  if (e.bldt == kFigureKind) writeFigurePosition(true, x, y);
  prompt(c, kPromptSelected);
  takeUndo(e);
  const double dx = x - bldOriginX, dy = y - bldOriginY;
  e.xb = static_cast<float>(e.xb + dx);
  e.xe = static_cast<float>(e.xe + dx);
  e.yb = static_cast<float>(e.yb + dy);
  e.ye = static_cast<float>(e.ye + dy);
  PLaddOneBldHud(c.t, c.parm, c.planGroup, bldCur);
  showMarker(c, false);
}

void BuildingEditor::startRotation(Context& c) {
  if (bldIsFigure) {
    TukSysClass::tukBox(81, 0, 1, "");
    return;
  }
  if (!validCur(c)) return;
  prompt(c, kPromptFirst);
  bldRotatePending = true;
  bldPivotSet = false;
  bandFromCentre(c);
}

// The first click fixes the reference direction and draws it as a line from the centre; the second
// turns the building by the angle between the two directions, so neither click has to lie on the
// building.
void BuildingEditor::rotationClick(Context& c, double x, double y) {
  if (!validCur(c)) return;
  if (!bldPivotSet) {
    bldRefX = x;
    bldRefY = y;
    bldLastAction = 4;
    // An undo before the second click finds the line as it is now.
    takeUndo(c.t.bld[bldCur]);
    bldPivotSet = true;
    prompt(c, kPromptSecond);
    removePivotLine(c);
    // The geode's temporary reference lasts to the end of this statement, and by then the
    // transform holds the geode as its child.
    bldPivotLine = bldMarkerTransform(plMakeLineGeode(bldOriginX, bldOriginY, x, y, 0, 1, 0).get());
    bldPivotLine->setName("bld_ed_pivot");
    if (c.planGroup) c.planGroup->addChild(bldPivotLine.get());
    return;
  }
  if (!PLdelOneBldHud(c.planGroup, bldCur)) return;
  removeMarker(c);
  removePivotLine(c);
  band(c, false);
  bldRotatePending = bldPivotSet = false;
  prompt(c, kPromptSelected);
  const double ux = bldRefX - bldOriginX, uy = bldRefY - bldOriginY;
  const double vx = x - bldOriginX, vy = y - bldOriginY;
  // atan2 of the cross and dot products gives the signed angle from the first direction to the
  // second, whatever their lengths. From (1, 0) to (0, 1) it is atan2(1, 0), a quarter turn;
  // swapping the clicks gives the negative angle.
  turnCur(c, std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
  PLaddOneBldHud(c.t, c.parm, c.planGroup, bldCur);
  showMarker(c, false);
}

void BuildingEditor::quarterTurn(Context& c) {
  if (bldIsFigure) {
    TukSysClass::tukBox(81, 0, 1, "");
    return;
  }
  if (!validCur(c) || !PLdelOneBldHud(c.planGroup, bldCur)) return;
  removeMarker(c);
  band(c, false);
  turnCur(c, kQuarterTurn);
  PLaddOneBldHud(c.t, c.parm, c.planGroup, bldCur);
  showMarker(c, false);
  bldLastAction = 4;
}

// A deleted entry stays current so that undo can find it, hence the check on its state. The copy
// is appended at the end, becomes the current entry and goes straight into a pending move.
void BuildingEditor::copy(Context& c, bool withStreet) {
  if (!validCur(c) || c.t.bld[bldCur].bblk == kDeleted) return;
  if (bldIsFigure) {
    TukSysClass::tukBox(82, 0, 1, "");
    return;
  }
  if (c.t.l_bld >= kBuildingEntries - 1) {
    TukSysClass::tukBox(28, 0, 1, "");
    return;
  }
  const int source = bldCur;
  const int i = c.t.l_bld + 1;
  BuildingEntry e = c.t.bld[source];
  e.bblk = 1;
  if (!withStreet) e.bstn = 0;
  c.t.bld[i] = e;
  c.t.l_bld = i;
  removeMarker(c);
  bldCopySource = source;
  bldCur = i;
  PLaddOneBldHud(c.t, c.parm, c.planGroup, i);
  showMarker(c, false);
  // finishMove() leaves this set, so undo after the move removes the whole copy, and keyF6() can
  // still compare it with its source.
  bldCopyPending = true;
  beginMove(c, withStreet ? kPromptCopy : kPromptMove);
}

void BuildingEditor::deleteSelected(Context& c) {
  if (!validCur(c) || !PLdelOneBldHud(c.planGroup, bldCur)) return;
  BuildingEntry& e = c.t.bld[bldCur];
  if (e.bldt == kFigureKind) writeFigurePosition(false, 0, 0);
  removeMarker(c);
  // The entry keeps its place in the table and is only marked, so other indices do not shift. Its
  // former state and bldCur are kept for undo().
  bldDeletedState = e.bblk;
  e.bblk = kDeleted;
  bldUndeletable = true;
  bldSelected = false;
  prompt(c, kPromptIdle);
  band(c, false);
}

// Takes the drawn nodes out of the plan but leaves clearing the table for later, while
// bldClearPending is set: undo() can still redraw the entries, and the next selection, library
// call or exit from the mode empties them. Returns whether any node was detached.
bool BuildingEditor::hideAll(Context& c) {
  bool hidden = false;
  if (c.planGroup) {
    TukGetAllByType markers("<>");
    c.planGroup->accept(markers);
    for (const osg::ref_ptr<osg::Node>& n : markers.getNodes())
      while (n->getNumParents() > 0) {
        // Each removal shortens the node's parent list, so parent 0 is the next one until none is
        // left; the list of references keeps the node alive meanwhile.
        n->getParent(0)->removeChild(n.get());
        hidden = true;
      }
  }
  plResetBuildingSettings(c.t, c.parm);
  bldClearPending = true;
  return hidden;
}

// True only when something was cancelled, which lets undo() chain the calls with || and drop one
// pending step at a time.
bool BuildingEditor::dropPending(Context& c, bool& pending, const char* text) {
  if (!pending) return false;
  band(c, false);
  prompt(c, text);
  pending = false;
  return true;
}

// The order of the checks decides what one press takes back: a copy first, then a waiting
// placement or move, then the last finished move or turn, then a rotation. Each of these returns
// at once; restoring a deleted building and the hidden ones may both happen in the same call.
void BuildingEditor::undo(Context& c) {
  if (bldCopyPending) {
    if (!validCur(c) || !PLdelOneBldHud(c.planGroup, bldCur)) return;
    removeMarker(c);
    --c.t.l_bld;
    bldCopyPending = false;
    band(c, false);
    // The copy was the last entry, so its source keeps its index after the table shrinks and can
    // be selected again.
    if (bldCopySource >= 0 && bldCopySource <= c.t.l_bld) {
      bldCur = bldCopySource;
      showMarker(c, false);
      bldSelected = true;
      prompt(c, kPromptSelected);
    } else {
      bldSelected = false;
      prompt(c, kPromptIdle);
    }
    return;
  }
  if (dropPending(c, bldPlacePending, kPromptIdle) || dropPending(c, bldMovePending, kPromptSelected)) return;
  if ((bldLastAction == 3 || bldLastAction == 4) && validCur(c) && PLdelOneBldHud(c.planGroup, bldCur)) {
    removeMarker(c);
    BuildingEntry& e = c.t.bld[bldCur];
    e.xb = bldUndoXb;
    e.yb = bldUndoYb;
    e.xe = bldUndoXe;
    e.ye = bldUndoYe;
    PLaddOneBldHud(c.t, c.parm, c.planGroup, bldCur);
    showMarker(c, false);
    band(c, false);
    prompt(c, kPromptSelected);
    bldLastAction = 0;
    return;
  }
  if (dropPending(c, bldRotatePending, kPromptSelected)) return;
  if (bldPivotSet) {
    prompt(c, kPromptSelected);
    removePivotLine(c);
    bldRotatePending = bldPivotSet = false;
    return;
  }
  // The hidden buildings are redrawn in a loop below; without this index a building restored just
  // before would be added to the plan twice.
  int marked = -1;  // the entry that already has its marker again
  if (bldUndeletable && validCur(c)) {
    marked = bldCur;
    PLaddOneBldHud(c.t, c.parm, c.planGroup, bldCur);
    c.t.bld[bldCur].bblk = bldDeletedState;
    showMarker(c, false);
    prompt(c, kPromptSelected);
    bldUndeletable = false;
    bldSelected = true;
  }
  if (bldClearPending) {
    for (int i = 0; i <= c.t.l_bld; ++i) {
      c.t.bld[i].bblk = 1;
      if (i != marked) PLaddOneBldHud(c.t, c.parm, c.planGroup, i);
    }
    bldClearPending = false;
  }
}

}  // namespace planedit
