// Return in the sign editor, mode by mode. Every check of a step comes
// before its first change, so a refused Return leaves the tables, the
// files and the mode as they were.
#include <manipulators/SignReturnKey.h>

#include <cmath>
#include <cstdint>
#include <string>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/SignCentreLines.h>
#include <manipulators/SignChoice.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignLanes.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignPointClicks.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignStops.h>
#include <manipulators/SignTreeZones.h>
#include "dialogs/EditorDialog.h"

namespace signedit {

using planedit::PlanTables;

namespace {

// The name table's last name number and pool position (Part of the plan
// editor's tables: names 0..1000, pool positions 0..25000).
constexpr int kReturnKeyLastName = 1000;
constexpr int kReturnKeyPoolLast = planedit::kNameChars;
constexpr int kReturnKeyLastNob = planedit::kObjectEntries - 1;  // 1502
// The entry that brings the count to 1500 is still stored; placing ends after it.
constexpr int kReturnKeyNobFull = 1500;
constexpr int kReturnKeyZn1Last = kZn1Rows - 1;  // 1499

// Segments count from 1, so 0 is refused like a number past l_st. The array sizes are tested as
// well because l_st is a separate count.
bool returnKeySegOk(const PlanTables& t, int seg) {
  return seg >= 1 && seg <= t.l_st && seg < static_cast<int>(t.x1st.size()) &&
         seg < static_cast<int>(t.stid.size()) && seg < static_cast<int>(t.t2st.size());
}

// Removes the nodes of name wherever the editor keeps them.
void returnKeyRemove(SignClickContext& c, const std::string& name) {
  // Either group may be null. Each is searched with its own function, so a name present in both is
  // removed from both.
  if (c.m.modelsChild) ZNdelAllNodesByName(c.m.modelsChild, name);
  if (c.m.sceneRootGroup) ZNdelAllNodesByName2(c.m.sceneRootGroup, name);
}

// Common ending of a lane or centre-line step that went through. A refused step skips it, which
// keeps the picked line and its marks for another try.
void returnKeyCleanup(SignClickContext& c) {
  c.w.line.firstPoint = false;
  returnKeyRemove(c, "st_select");
  returnKeyRemove(c, "tmp_perp");
  returnKeyRemove(c, "tmp_cenlin");
}

// Does not check seg; the caller must pass one that lies inside the coordinate arrays.
void returnKeyBar(SignClickContext& c, int kind, double width, int seg) {
  if (!c.m.modelsChild) return;
  const PlanTables& t = c.m.t;
  c.m.modelsChild->addChild(znMakeLineGeode(kind, width, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]).get());
}

// --- mode 111: delete the marked tree zone -------------------------------
void returnKeyTreeDelete(SignClickContext& c) {
  // With nothing marked there is nothing to delete, and Return just goes back to picking a zone.
  if (c.w.treeMarked >= 1) {
    bool ftPresent = kvo::fileExists(kvo::nativePath("Scene000.g03"));
    if (ZNdelFT(ftPresent, c.w.treeMarked)) {
      // The marks drawn for the old zones go first, then ZNshowFT draws again. If ZNdelFT fails,
      // the marks and treeMarked both stay.
      for (const char* n : {"1^", "2^", "3^", "4^", "6^", "7^"}) returnKeyRemove(c, n);
      c.w.treeMarked = 0;
      ZNshowFT(ftPresent, c.m.modelsChild);
    }
  }
  znSetMode(c.m.s, SignMode::TreeZonePick);
}

// --- mode 105: delete the picked drawn line -------------------------------
void returnKeyDrawnDelete(SignClickContext& c) {
  if (c.w.drawnDelChoice < 1) return;
  // A failed deletion leaves the choice, the marks and the mode, so Return can be pressed again.
  // The choice is cleared only after success.
  if (!znDelDrwln(c.w.drawnFile, c.w.drawnDelChoice)) return;
  c.w.drawnDelChoice = 0;
  c.w.line.firstPoint = false;
  for (const char* n : {"1^", "2^", "3^", "4^", "deldrwln"}) returnKeyRemove(c, n);
  znSetMode(c.m.s, SignMode::Idle);
}

// --- mode 90: the second stop of a pair -----------------------------------
void returnKeyStopPair(SignClickContext& c) {
  TasPlacing& p = c.w.handler.tasPlace;
  const LinePick& l = c.w.line;
  if (!znCheckTASposition(c.m.t, p.tasPlaceStreet, l.x1, l.y1, l.x2, l.y2)) return;
  // Set after the position check, so a refused pair is not marked double, and before znPutTASmark
  // is handed p.
  p.tasPlaceDouble = 1;
  osg::ref_ptr<osg::Group> marks = znPutTASmark(c.m.t, p);
  if (marks && c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(marks.get());
  c.w.line.firstPoint = false;
  returnKeyRemove(c, "st_select");
  returnKeyRemove(c, "tmp_perp");
  znSetMode(c.m.s, SignMode::Stops);
}

// --- mode 87: the drawn polyline into its file ----------------------------
void returnKeyDrawnLines(SignClickContext& c) {
  // The append writes the whole file or nothing: a refusal (its message
  // shown) keeps the polyline for another try.
  if (!znAppendDrawnLine(c.w.drawn, c.m.sceneRootGroup)) return;
  c.w.line.firstPoint = false;
  returnKeyRemove(c, "tmp_drwln");
  c.w.drawnGroup = nullptr;
  c.w.drawn.drwCount = -1;
  znSetMode(c.m.s, SignMode::Idle);
}

// --- modes 64, 77, 80, 83: lane and centre-line codes ---------------------
void returnKeyLineCodes(SignClickContext& c) {
  // Takes the letter in a fixed order: '}' is refused and 'd' to 'z' become a street code, both
  // just for a single segment; '|' and '{' add their own codes in any of the four modes. What is
  // left writes the lawn and then goes to ZNmodCenlin.
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  // The lane dialog's answer, as F2 and F3 left it.
  struct {
    // Filled by position from the initialiser below, so the two orders must agree. The members
    // share one type, and swapping minusLast with plusLast would compile without complaint and mix
    // up the two sides.
    int letter, lawnCode, lawnByte, minusLast, plusLast, minus940Last, plus940Last;
  } const a{c.w.laneCodeLetter, c.w.laneLawnCode, c.w.laneLawnByte, c.w.laneLastM939,
            c.w.laneLastP939,   c.w.laneLastM949, c.w.laneLastP949};
  const SignMode mode = signMode(s.znMode);
  const int seg = c.w.line.seg;
  const int letter = a.letter;
  if (!returnKeySegOk(t, seg)) {
    TukSysClass::tukBox(55, 0, 1, "Return: no segment selected");
    return;
  }
  if (letter == '}' && mode == SignMode::SegmentConfirm) {
    TukSysClass::tukBox(217, 0, 1, "( znman02: [@81] )");
    return;
  }
  if (mode == SignMode::SegmentConfirm && letter >= 'd' && letter <= 'z') {
    std::int16_t code = 0;
    if (letter <= 'k') {
      // e, g, i, k turn off at end 1, d, f, h, j at end 2: that end must
      // meet a junction.
      const bool atEnd1 = letter == 'e' || letter == 'g' || letter == 'i' || letter == 'k';
      const int endValue = atEnd1 ? t.c1st[seg] : t.c2st[seg];
      if (endValue <= 0) {
        TukSysClass::tukBox(219, 0, 1, "");
        return;
      }
      // The letters map straight onto consecutive codes: 'd' is 100 and gives 902, 'e' gives 903,
      // and 'k' gives 909.
      code = static_cast<std::int16_t>(letter + 802);
    } else {
      // The side is taken from the first picked point relative to the segment. A result of 0 names
      // no side, so the step stops with nothing changed.
      const int side = znGetSTside(t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg], c.w.line.x1, c.w.line.y1);
      if (side == 0) return;
      if (letter == 'l') {
        // The sign of the code carries the side: side 1 gives 950, side -1 gives -950.
        code = static_cast<std::int16_t>(950 * side);
      } else {
        LaneLasts last;
        last.minusLast = a.minusLast;
        last.plusLast = a.plusLast;
        last.minus940Last = a.minus940Last;
        last.plus940Last = a.plus940Last;
        const Kvo1ParmClass defaults;
        // Without a parameter object the lane width comes from a default-constructed
        // Kvo1ParmClass, so the check below still has a width to work with.
        const double laneWidth = c.m.parm ? c.m.parm->w_lane : defaults.w_lane;
        if (!ZNchkDopPolosaCorrect(t, seg, letter, side, last, laneWidth)) return;
        code = znDopLaneTransition(letter, side, last);
        // A code of 0 means there is no transition for this letter and side, so it must not reach
        // the table.
        if (code == 0) return;
      }
    }
    // The first change for letters 'd' to 'z'. If the code cannot be added, the marks and the mode
    // stay as they are.
    if (!znAddStreetCode(t, seg, code)) return;
    returnKeyCleanup(c);
    znSetMode(s, SignMode::Idle);
    return;
  }
  if (letter == '|') {
    if (!znAddStreetCode(t, seg, 998)) return;
    // Written only once code 998 is in the table, so a refusal leaves the old t2st value.
    t.t2st[seg] = 3;
    returnKeyCleanup(c);
    znSetMode(s, SignMode::Idle);
    return;
  }
  if (letter == '{') {
    // A segment that ZNchk999tip reports gets the message in place of code 997; either way the
    // step ends in Idle.
    if (ZNchk999tip(t, seg))
      TukSysClass::tukBox(216, 0, 1, "( znman02: [@82] )");
    else
      znAddStreetCode(t, seg, 997);
    returnKeyCleanup(c);
    znSetMode(s, SignMode::Idle);
    return;
  }
  // The lawn: its byte, and except beside a centre-line cut its code.
  if (mode != SignMode::SplitConfirm && a.lawnCode >= 951 && a.lawnCode <= 989) {
    // A code already in the range 951 to 989 is replaced, not joined by a second one: with 960
    // present and 970 answered, 970 takes its place. -1 means that none was found.
    const std::int16_t old = planedit::znFindStreetCode(t, seg, 951, 989);
    const bool put = old != -1 ? ZNrepDopW4(t, seg, old, a.lawnCode) : znAddStreetCode(t, seg, a.lawnCode);
    if (!put) return;
  }
  // A negative byte means that the dialog set none. Unlike the code above, the byte is also
  // written in SplitConfirm.
  if (a.lawnByte >= 0 && seg < static_cast<int>(t.t3st.size())) t.t3st[seg] = static_cast<std::uint8_t>(a.lawnByte);
  // A letter of -1 asks for no centre-line change, so the step is complete once the lawn is
  // written.
  if (letter == -1) {
    returnKeyCleanup(c);
    znSetMode(s, SignMode::Idle);
    return;
  }
  // The number tells ZNmodCenlin which mode asked. The last branch, 3, can only be SplitConfirm,
  // since znReturnKey sends just these four modes here.
  const int kind = mode == SignMode::StretchConfirm      ? 0
                   : mode == SignMode::ToCrossingConfirm ? 1
                   : mode == SignMode::SegmentConfirm    ? 2
                                                         : 3;
  const LinePick& l = c.w.line;
  CentreStretch stretch;
  // Point A is the first pick with its segment and end, and point B the reference point with seg2
  // and end2.
  stretch.segA = l.seg;
  stretch.endA = l.end;
  stretch.segB = l.seg2;
  stretch.endB = l.end2;
  stretch.ax = static_cast<float>(l.cx);
  stretch.ay = static_cast<float>(l.cy);
  stretch.bx = static_cast<float>(l.refX);
  stretch.by = static_cast<float>(l.refY);
  // Only kCentreOk clears the picked line and its marks. The three known refusals each have a mode
  // of their own, and an unlisted result leaves the mode unchanged.
  switch (ZNmodCenlin(t, kind, stretch, letter)) {
    case kCentreOk:
      returnKeyCleanup(c);
      znSetMode(s, SignMode::Idle);
      break;
    case kCentreNoRoom:
      znSetMode(s, SignMode::SegmentTableFull);
      break;
    case kCentreBroken:
      znSetMode(s, SignMode::ChangeImpossible);
      break;
    case kCentreTooShort:
      znSetMode(s, SignMode::StretchTooShort);
      break;
    default:
      break;
  }
}

// --- mode 50: the object group left ---------------------------------------
void returnKeyGroupDone(SignClickContext& c) {
  // tmp_polosa is the lane line that znPutOneRac draws with a new lane marker; it has served its
  // purpose once the group is left.
  for (const char* n : {"tmp_perp", "tmp_polosa", "st_select"}) returnKeyRemove(c, n);
  c.w.curObjectName = "Nothing";
  znSetMode(c.m.s, SignMode::LaneObjectLine);
}

// --- mode 44: the suspended sign's wire -----------------------------------
void returnKeyWire(SignClickContext& c) {
  returnKeyRemove(c, "^fnr");
  returnKeyRemove(c, "tmp_zpdv");
  // The marks named ^fnr have just been removed, so the flag must follow; returnKeyLampMoved tests
  // it to decide whether to draw them.
  c.w.lamps.lampMarksShown = false;
  const WireWork& wire = c.w.wire;
  osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
  // The wire takes the current object's name, so that later searches by name can find it.
  node->setName(c.w.curObjectName);
  node->addChild(znMakeLineGeode(9, 0.5, wire.post1X, wire.post1Y, wire.post2X, wire.post2Y).get());
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(node.get());
  znSetMode(c.m.s, SignMode::Signs);
}

// --- mode 39: a street lamp moved -----------------------------------------
void returnKeyLampMoved(SignClickContext& c) {
  double x = 0, y = 0;
  const int lamp = c.w.wire.selectedPost;
  // Without a target position nothing has been touched yet, and the lamp stays selected.
  if (!znPostMoveTarget(c.w, x, y)) return;
  // The file first: a refused write keeps the lamp where it was.
  if (!reWriteFonari(c.w.lamps, lamp, static_cast<float>(x), static_cast<float>(y))) return;
  // This reference keeps the marker alive while the loop takes it away from its parents, each of
  // which held one too.
  osg::ref_ptr<osg::MatrixTransform> marker = c.w.curMarker;
  if (marker) {
    while (marker->getNumParents() > 0) {
      // removeChild also drops the parent from the marker's own list, so index 0 names the next
      // parent each time and the loop ends when none is left.
      osg::Group* parent = marker->getParent(0);
      parent->removeChild(marker.get());
      if (parent->getNumChildren() == 0) {
        // A parent left empty is removed from both scene groups. The reference keeps it alive
        // until the second removal is done, even if the first group was its last owner.
        osg::ref_ptr<osg::Group> holder = parent;
        if (c.m.modelsChild) c.m.modelsChild->removeChild(holder.get());
        if (c.m.sceneRootGroup) c.m.sceneRootGroup->removeChild(holder.get());
      }
    }
  }
  c.w.curMarker = nullptr;
  if (c.m.sceneRootGroup) ZNdelAllNodesByNode(c.m.sceneRootGroup, "^fnr", c.w.lamps.lampMarksShown);
  if (c.m.modelsChild) ZNdelAllNodesByNode(c.m.modelsChild, "^fnr", c.w.lamps.lampMarksShown);
  // Drawn from the lamp data after reWriteFonari has accepted the move, so the marks go up anew
  // only when the flag says that none are shown.
  if (!c.w.lamps.lampMarksShown && c.m.sceneRootGroup) {
    osg::ref_ptr<osg::MatrixTransform> marks = znShowFnrMarks(c.w.lamps);
    c.m.sceneRootGroup->addChild(marks.get());
  }
  c.w.wire.selectedPost = -1;
  znSetMode(c.m.s, SignMode::LampPick);
}

// --- modes 35, 33, 32: kiosks and posters --------------------------------
void returnKeyKioskDelete(SignClickContext& c) {
  SignHandlerWork& h = c.w.handler;
  // The four clicked corners are copied into separate x and y arrays, the form the rectangle
  // deletion takes. They are zeroed only after it has run.
  const float xs[4] = {h.delA[0], h.delB[0], h.delC[0], h.delD[0]};
  const float ys[4] = {h.delA[1], h.delB[1], h.delC[1], h.delD[1]};
  if (c.m.modelsChild) ZNdelAllNodesByNameRect4(c.m.modelsChild, xs, ys, "^put^kioafs");
  for (float* v : {h.delA, h.delB, h.delC, h.delD}) v[0] = v[1] = 0;
  // Together with the zeroed corners this makes the next rectangle start from its first click.
  h.delClicks = 0;
  returnKeyRemove(c, "^del^kioafs");
  znSetMode(c.m.s, SignMode::Kiosks);
}

void returnKeyKioskPut(SignClickContext& c) {
  SignHandlerWork& h = c.w.handler;
  returnKeyRemove(c, "^tmp^kioafs");
  KioskScene scene{c.m.t, c.m.modelsChild};
  ZNputKioAfs(h.kiosk, scene, 1);
  // The counts are cleared after ZNputKioAfs, which is handed the same kiosk data; clearing them
  // earlier would leave it nothing to put.
  h.kiosk.kioCount = h.kiosk.afsCount = 0;
  h.kioClicks = 0;
  znSetMode(c.m.s, SignMode::KioskLanePoints);
}

// --- modes 25, 26: a route segment ----------------------------------------
void returnKeyRoute(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  RouteState& r = c.w.handler.route;
  const int seg = r.selected;
  // The street tests apply only while the route display is on. A segment number of 0 or less skips
  // both the tests and the adding, yet the mode can still move on.
  if (s.znRouteShowOn && seg > 0) {
    if (!returnKeySegOk(t, seg)) return;
    if (t.t2st[seg] >= 0) {
      TukSysClass::tukBox(224, 0, 1, "");
      return;
    }
    // The byte is compared as a signed value, so 60 to 127 are refused while 200 reads as -56 and
    // passes.
    if (static_cast<std::int8_t>(t.t3st[seg]) >= 60) {
      TukSysClass::tukBox(225, 0, 1, "");
      return;
    }
  }
  returnKeyRemove(c, "7^");
  if (seg > 0) ZN_add_route_segment(t, r, c.m.modelsChild, seg);
  // Return in RouteNextStreet comes here as well and needs no change, so several segments can be
  // added one after another.
  if (s.znMode == SignMode::RouteStreetConfirm) znSetMode(s, SignMode::RouteNextStreet);
}

// --- mode 6: a free object ------------------------------------------------
void returnKeyObject(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  // The model number is worked out first, because a bad file name must stop the step before an
  // entry is built.
  const int model = znNobFileNumber(c.w.nob.c_nob_file);
  if (model < 0) {
    TukSysClass::tukBox(55, 0, 1, "ZNMAN02: c_nob_file (first 5)");
    return;
  }
  // Also withdraws the permission for free placement, so SignConfirm no longer leads here while
  // the table is full.
  const auto full = [&] {
    TukSysClass::tukBox(92, 0, 1, "");
    s.znFreePlacementAllowed = 0;
    znSetMode(s, SignMode::Idle);
  };
  if (t.l_nob + 1 > kReturnKeyLastNob || t.l_nob + 1 >= static_cast<int>(t.nob.size())) {
    full();
    return;
  }
  const ObjectPreview& p = c.w.preview;
  const int number = findMaxNom(t, "NOB");
  planedit::ObjectEntry e;
  e.b = c.w.nob.b_nob_plan ? 1 : 0;
  e.d = static_cast<std::uint8_t>(c.w.nob.i_nob_ind);
  // The preview keeps a base and an offset apart; their sum is what the user sees and what is
  // stored.
  e.x = static_cast<float>(p.baseX + p.dx);
  e.y = static_cast<float>(p.baseY + p.dy);
  e.z = static_cast<float>(p.baseZ + p.dz);
  e.a = p.baseAngle + p.dAngle;
  e.s = p.baseScale + p.dScale;
  e.l = c.w.nob.f_nob_lod;
  // A negative result from findMaxNom is replaced by 0 before it becomes the object's number.
  e.nom = static_cast<std::int16_t>(number < 0 ? 0 : number);
  e.nameInd = static_cast<std::int16_t>(model);
  t.nob[++t.l_nob] = e;
  // The entry is already stored here. With 1499 objects before, this one becomes number 1500 and
  // the full message follows it.
  if (t.l_nob >= kReturnKeyNobFull)
    full();
  else
    znSetMode(s, SignMode::SignPlace);
}

// The seven attribute bytes of the pending sign: the signs the choice
// dialog answered with, else the one sign the state names.
void returnKeySignAttributes(const SignEditorState& s, planedit::SignEntry& e) {
  // The files are used only if both can be read and parsed and their first sign is the current
  // one. An answer left from another sign therefore falls through to the single sign below.
  SignChoice choice;
  std::string countText, lines, error;
  int count = 0;
  // The order matters: the count has to be parsed first, because znParseSignLines needs it to know
  // how many lines to expect.
  if (kvo::readFile(kvo::nativePath("zntemp00.txt"), countText, kvo::kReadLimit) &&
      kvo::readFile(kvo::nativePath("zntemp01.txt"), lines, kvo::kReadLimit) &&
      znParseSignCount(countText, count, error) && count >= 1 && znParseSignLines(lines, count, choice, error) &&
      choice.group[0] == s.znCurSignGroup && choice.index[0] == s.znCurSignIndex) {
    e.k = static_cast<std::uint8_t>(choice.count);
    e.g1 = static_cast<std::uint8_t>(choice.group[0]);
    e.n1 = static_cast<std::uint8_t>(choice.index[0]);
    e.g2 = static_cast<std::uint8_t>(choice.group[1]);
    e.n2 = static_cast<std::uint8_t>(choice.index[1]);
    e.g3 = static_cast<std::uint8_t>(choice.group[2]);
    e.n3 = static_cast<std::uint8_t>(choice.index[2]);
    return;
  }
  e.k = 1;
  e.g1 = static_cast<std::uint8_t>(s.znCurSignGroup);
  e.n1 = static_cast<std::uint8_t>(s.znCurSignIndex);
}

// --- mode 6: an ordinary sign ---------------------------------------------
void returnKeySign(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  const auto full = [&] {
    TukSysClass::tukBox(20, 0, 1, "");
    s.znSignPlaced = 0;
    znSetMode(s, SignMode::Idle);
  };
  // The count is also the last used index, so 1498 still admits a sign, at index 1499.
  if (t.l_znak1 >= kReturnKeyZn1Last || t.l_znak1 + 1 >= static_cast<int>(t.znak1.size())) {
    full();
    return;
  }
  const int seg = s.znSignSegment;
  if (!returnKeySegOk(t, seg)) {
    TukSysClass::tukBox(55, 0, 1, "Return: the sign has no segment");
    return;
  }
  returnKeyRemove(c, "st_select");
  osg::ref_ptr<osg::MatrixTransform> pole =
      new osg::MatrixTransform(osg::Matrixd::translate(s.znSignX, s.znSignY, 0.0));
  pole->setName("^~");
  // Kind 0 gets marker 6 and kind -1 marker 2. For other kinds the named transform is added
  // without a marker.
  if (s.znPendingPoleKind == 0)
    pole->addChild(ZNcylMarker(6).get());
  else if (s.znPendingPoleKind == -1)
    pole->addChild(ZNcylMarker(2).get());
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(pole.get());

  planedit::SignEntry e;
  e.x = static_cast<float>(s.znSignX);
  e.y = static_cast<float>(s.znSignY);
  e.z = static_cast<float>(s.znPostBaseZ);
  e.a = static_cast<float>(s.znSignAngle);
  e.s = seg;
  returnKeySignAttributes(s, e);
  const double d1 = std::hypot(s.znSignX - t.x1st[seg], s.znSignY - t.y1st[seg]);
  const double d2 = std::hypot(s.znSignX - t.x2st[seg], s.znSignY - t.y2st[seg]);
  // Gives the nearer end of the segment: distances of 10 and 25 give 1, and a tie gives 2.
  e.b = d1 < d2 ? 1 : 2;
  // The byte has no sign, so pole kind -1 is stored as 255.
  e.r = static_cast<std::uint8_t>(s.znPendingPoleKind);
  const int number = findMaxNom(t, "ZNS");
  e.nom = static_cast<std::int16_t>(number < 0 ? 0 : number);
  t.znak1[++t.l_znak1] = e;
  // The sign just added is kept even when it fills the table; only further placing stops.
  if (t.l_znak1 >= kReturnKeyZn1Last)
    full();
  else
    znSetMode(s, SignMode::SignPlace);
}

// --- mode 8: a street name ------------------------------------------------
void returnKeyStreetName(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  const std::string program = s.znUseKwm06 ? "kwm06.exe" : "kwb06.exe";
  if (!kvo01man::runEditorDialog(program, {}, "kwb06.txt")) return;
  std::string bytes, name;
  if (!kvo::readFileHead(kvo::nativePath("kwb06.txt"), bytes, 4096)) return;
  if (!znParseStreetName(bytes, name)) return;  // the author cancelled

  // Capped by the size of stid, since the loops below index it up to this number.
  const int last = t.l_st < static_cast<int>(t.stid.size()) ? t.l_st : static_cast<int>(t.stid.size()) - 1;
  bool marked = false;
  for (int seg = 1; seg <= last; ++seg) marked = marked || t.stid[seg] == planedit::kNamingMark;
  // The name being entered belongs to the current slot l_stn. The slot moves on only after the
  // name is stored and another unnamed street is found.
  const int n = t.l_stn;
  if (marked) {
    // The whole name must fit the pool before any segment takes it.
    const int end = t.max_stnm + static_cast<int>(name.size());
    // max_stnm is the last used position: from 100, a name of 12 characters fills 101 to 112. The
    // test runs before any write, so a name that does not fit leaves the segments marked.
    if (n < 0 || n >= static_cast<int>(t.stn2.size()) || end > kReturnKeyPoolLast ||
        end >= static_cast<int>(t.stnm.size())) {
      TukSysClass::tukBox(34, 0, 1, "");
      znSetMode(s, SignMode::Idle);
      return;
    }
  }
  c.w.streetsNamed = true;
  returnKeyRemove(c, "1^");
  if (!marked) return;
  for (int seg = 1; seg <= last; ++seg) {
    if (t.stid[seg] != planedit::kNamingMark) continue;
    // Kind 2 bars cover the segments just named; those waiting for the next name get kind 1
    // further down.
    returnKeyBar(c, 2, s.znMarkerBarWidth, seg);
    t.stid[seg] = static_cast<std::int16_t>(n);
  }
  for (char ch : name) t.stnm[static_cast<std::size_t>(++t.max_stnm)] = ch;
  // Records where the name ends in the pool: 112 in the example above.
  t.stn2[n] = static_cast<std::int16_t>(t.max_stnm);

  // The next street to name.
  int unnamed = 0;
  // A negative stid means unnamed, and the first such segment decides which street comes next.
  for (int seg = 1; seg <= last && unnamed == 0; ++seg)
    if (t.stid[seg] < 0) unnamed = seg;
  if (unnamed != 0) {
    // The name just entered is already stored here; only the opening of a further slot is refused.
    if (t.l_stn >= kReturnKeyLastName || t.l_stn + 1 >= static_cast<int>(t.stn1.size()) ||
        t.l_stn + 1 >= static_cast<int>(t.stn2.size())) {
      TukSysClass::tukBox(29, 0, 1, " (kvo_znman)");
      znSetMode(s, SignMode::Idle);
      return;
    }
    // The slot must advance before the next street is marked, because the next Return stores its
    // name under l_stn.
    ++t.l_stn;
    ZNselfCross(t, c.w.names, unnamed);
  }
  marked = false;
  // The mark is looked for again because ZNselfCross was given the next street. If no segment
  // carries it, naming is finished.
  for (int seg = 1; seg <= last; ++seg) {
    if (t.stid[seg] != planedit::kNamingMark) continue;
    marked = true;
    returnKeyBar(c, 1, s.znMarkerBarWidth, seg);
  }
  if (marked) return;  // mode 8 stays for the next name
  s.znStreetNameSel = 1;
  znSetMode(s, SignMode::StreetsNamed);
}

}  // namespace

// Reads the first line, up to kStreetNameMax characters: "Main\r\nx" gives "Main". False means an
// empty name, which the caller treats as a cancelled dialog, and name is then untouched.
bool znParseStreetName(const std::string& bytes, std::string& name) {
  std::string line;
  for (char ch : bytes) {
    if (ch == '\n' || ch == '\0' || static_cast<int>(line.size()) >= kStreetNameMax) break;
    line.push_back(ch);
  }
  // A line end is "\n", "\r\n" or a lone '\r'; a '\r' inside the name
  // ends it as well.
  const std::size_t cr = line.find('\r');
  if (cr != std::string::npos) line.resize(cr);
  if (line.empty()) return false;
  name = line;
  return true;
}

// Reads exactly the first five characters as a decimal number: "00042.ive" gives 42. A shorter
// name or any other character there gives -1.
int znNobFileNumber(const std::string& file) {
  if (file.size() < 5) return -1;
  int v = 0;
  for (int i = 0; i < 5; ++i) {
    const char ch = file[static_cast<std::size_t>(i)];
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

// Sends Return to the step for the current mode. The result is true for unlisted modes and for
// refused steps too, so it does not tell whether anything changed.
bool znReturnKey(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  switch (s.znMode) {
    case SignMode::TreeZoneDeleteConfirm:
      returnKeyTreeDelete(c);
      break;
    case SignMode::TreeRowConfirm:
      // Return confirms a tree row through the same function that serves a click.
      znClickTreeRow(c);
      break;
    case SignMode::DrawnLineDeleteConfirm:
      returnKeyDrawnDelete(c);
      break;
    case SignMode::StopConfirm:
      returnKeyStopPair(c);
      break;
    case SignMode::DrawnLineConfirm:
      returnKeyDrawnLines(c);
      break;
    case SignMode::StretchConfirm:
    case SignMode::ToCrossingConfirm:
    case SignMode::SegmentConfirm:
    case SignMode::SplitConfirm:
      returnKeyLineCodes(c);
      break;
    case SignMode::LaneObjectSaved:
      returnKeyGroupDone(c);
      break;
    case SignMode::SuspendedSignSaved:
      returnKeyWire(c);
      break;
    case SignMode::LampMoveConfirm:
      returnKeyLampMoved(c);
      break;
    case SignMode::KioskDeleteConfirm:
      returnKeyKioskDelete(c);
      break;
    case SignMode::KioskScenePreview:
      // Return only ends this preview: the buffers are freed and nothing is put into the scene.
      znFreeKioAfsBuffers(c.w.handler.kiosk);
      znSetMode(s, SignMode::Idle);
      break;
    case SignMode::KioskLanePreview:
      returnKeyKioskPut(c);
      break;
    case SignMode::RouteStreetConfirm:
    case SignMode::RouteNextStreet:
      returnKeyRoute(c);
      break;
    case SignMode::SignConfirm:
      // The free object has priority, but only with placement allowed and chosen and a preview
      // flag of 0. Failing that, a placed sign or a current object leads to the ordinary sign, and
      // with neither Return does nothing.
      if (s.znFreePlacementAllowed && s.znFreePlacement == 1 && c.w.preview.flag == 0)
        returnKeyObject(c);
      else if (s.znSignPlaced || c.w.curObject.valid())
        returnKeySign(c);
      break;
    case SignMode::StreetNaming:
      returnKeyStreetName(c);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace signedit
