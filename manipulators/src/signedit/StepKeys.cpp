/*
 * Carries out the F2, F3 and F4 keys of the sign editor: depending on the current mode, a key runs
 * a dialog program, commits a prepared object to the plan tables or moves on to another mode.
 * znStepKey hands the key to stepF2 or stepF3, which look the mode up in a table of steps, or to
 * stepF4, which switches on it. The steps share one SignClickContext, with tables and editor state
 * in m and selections and pending work in w. The billboard and lane dialogs exchange small text
 * files, and the znParse functions check each answer before a table changes.
 */
#include <manipulators/SignStepKeys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignCentreLines.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignKeys.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignRac.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignStops.h>
#include <params/Kvo2ParmClass.h>
#include "dialogs/EditorDialog.h"

namespace signedit {

namespace {

using planedit::PlanTables;

constexpr int kStepSignLast = 1499;    // the sign table's highest row
// A new row must stay below this limit, so 199 is the last one. stepCommitGroup holds the sign
// group table to the same limit.
constexpr int kStepBumpLimit = 200;    // the bump table's rows
constexpr const char* kStepKwb15In = "kwb15a.out";
constexpr const char* kStepKwb15Out = "kwb15.out";
constexpr const char* kStepKwb13In = "kwb13a.out";
constexpr const char* kStepKwb13Out = "kwb13.out";
constexpr const char* kStepKwb13Obn = "kwb13obn.out";

// Segments count from 1 and l_st is the last one in use, so 0 and negative numbers mean no
// segment. Only the size of x1st is tested; callers that index t1st, t2st or t3st rely on those
// arrays being as long.
bool stepValidSeg(const PlanTables& t, int seg) {
  return seg >= 1 && seg <= t.l_st && seg < static_cast<int>(t.x1st.size());
}

// Asks for one exact code by passing -1 where the range searches pass their upper end. A negative
// result counts as not found.
bool stepHasCode(const PlanTables& t, int seg, int code) {
  return planedit::znFindStreetCode(t, seg, static_cast<std::int16_t>(code), -1) >= 0;
}

void stepBox55(const std::string& text) { TukSysClass::tukBox(55, 0, 1, text.c_str()); }

// Removes the named nodes wherever the editor keeps them.
void stepRemove(SignClickContext& c, const char* name) {
  // Either group may be null; the nodes are then removed from the other one only.
  if (c.m.modelsChild) ZNdelAllNodesByName(c.m.modelsChild, name);
  if (c.m.sceneRootGroup) ZNdelAllNodesByName2(c.m.sceneRootGroup, name);
}

// The group takes its own reference to the node, so callers may let their ref_ptr go afterwards. A
// null node or a missing scene root is skipped, and an unadded node is then freed with the
// caller's ref_ptr.
void stepAddToRoot(SignClickContext& c, osg::Node* n) {
  if (n && c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(n);
}

// The street-lamp markers, built once while they are not shown.
void stepLampMarkers(SignClickContext& c) {
  // Several steps ask for the markers on their way into a mode; without this test each of them
  // would add another set.
  if (c.w.lamps.lampMarksShown || !c.m.sceneRootGroup) return;
  osg::ref_ptr<osg::MatrixTransform> marks = znShowFnrMarks(c.w.lamps);
  stepAddToRoot(c, marks.get());
}

bool stepReadText(const char* file, std::string& text) {
  return kvo::fileExists(file) && kvo::readFile(file, text, kvo::kTextFileLimit);
}

// The value of an answer line as a C reader takes it: 0 without a number,
// out of range when it does not fit.
long long stepValue(const std::string& line, bool& inRange) {
  // A 0 has two meanings here: a line without a number gives 0 with inRange true, while 5000000000
  // gives 0 with inRange false. Callers must therefore test inRange before they use the value.
  long long v = 0;
  const kvo::NumberParse p = kvo::parseInt(line, -1000000000LL, 1000000000LL, v);
  inRange = p == kvo::NumberParse::Ok || p == kvo::NumberParse::NoNumber;
  return p == kvo::NumberParse::Ok ? v : 0;
}

// The centre-line stretch of the two selections.
CentreStretch stepStretch(const SignWork& w) {
  // The first selection supplies end A with its point in cx and cy, the second supplies end B with
  // its point in refX and refY. Both selections must have been made before this is called.
  CentreStretch s;
  s.segA = w.line.seg;
  s.endA = w.line.end;
  s.segB = w.line.seg2;
  s.endB = w.line.end2;
  s.ax = static_cast<float>(w.line.cx);
  s.ay = static_cast<float>(w.line.cy);
  s.bx = static_cast<float>(w.line.refX);
  s.by = static_cast<float>(w.line.refY);
  return s;
}

// The centre-line check's answer as a mode: 0 previewed, 2 wrong ends, 3
// broken, 4 too short; any other answer keeps the mode.
void stepCentreLineMode(SignClickContext& c, SignMode mode, int kind) {
  const int r = ZNchkCenlin(c.m.t, c.m.sceneRootGroup, stepStretch(c.w), kind);
  switch (r) {
    case kCentreOk:
      znSetMode(c.m.s, SignMode::StretchConfirm);
      break;
    case kCentreWrongEnds:
      // In StretchMarking wrong ends send the user back to choose the ends of the segments again,
      // with firstPoint set for that. In StretchEndsMarking the ends have been chosen already, so
      // the same answer is reported as a broken stretch.
      if (mode == SignMode::StretchMarking) {
        c.w.line.firstPoint = true;
        znSetMode(c.m.s, SignMode::FirstSegmentEnd);
      } else {
        znSetMode(c.m.s, SignMode::StretchBroken);
      }
      break;
    case kCentreBroken:
      znSetMode(c.m.s, SignMode::StretchBroken);
      break;
    case kCentreTooShort:
      znSetMode(c.m.s, SignMode::StretchTooShort);
      break;
    default:
      break;
  }
}

// ---- billboard attributes ----------------------------------------------

int stepTypeIndex(char type) { return type == 'a' ? 0 : type == 't' ? 1 : 2; }

// F2 in mode 102: everything is checked before the billboard changes, so a
// refusal leaves it as it was.
void stepBillboard(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const int n = c.w.picks.bbiSelected;
  // l_bbi is the last billboard in use, not a count, so n may equal it. Without a selected
  // billboard the key does nothing.
  if (n < 0 || n > t.l_bbi || n >= static_cast<int>(t.abbi.size())) return;
  PlanTables::BbiEntry& b = t.abbi[n];
  if (b.d == 2) {
    TukSysClass::tukBox(259, 0, 1, "");
    return;
  }
  // The group value picks the column of the counts: 20, 30 and 40 give 0, 1 and 2. Any other value
  // is refused, since it has no column to index.
  const int column = b.g == 20 ? 0 : b.g == 30 ? 1 : b.g == 40 ? 2 : -1;
  if (column < 0) {
    stepBox55("znman02: wrong abbi_g[n_click_bbi] value.");
    return;
  }
  // Rows are the types 'a', 't' and 'g', columns the three groups. The chosen cell is the highest
  // number the dialog may answer: for b.g 30 and type 't' the number must lie in 1 to
  // counts[1][1].
  int counts[3][3] = {};
  const char letters[3] = {'a', 't', 'g'};
  for (int k = 0; k < 3; ++k) {
    // A type that cannot be counted gets zeros, so no number of that type passes the range check
    // below.
    if (!planedit::plCountBbiOrigs(t, letters[k], &counts[k][0], &counts[k][1], &counts[k][2]))
      counts[k][0] = counts[k][1] = counts[k][2] = 0;
  }
  char request[96];
  // The request has five lines: the present number, the present type letter, and the counts of the
  // billboard's group for 'a', 't' and 'g' in that order.
  std::snprintf(request, sizeof request, "%d\n%c\n%d\n%d\n%d\n", static_cast<int>(b.t), b.c, counts[0][column],
                counts[1][column], counts[2][column]);
  if (!kvo::writeFileAtomic(kStepKwb15In, request)) {
    stepBox55("znman02: cannot open file <kwb15a.out> for write.");
    return;
  }
  const bool ran = kvo01man::runEditorDialog("kwb15.exe", {}, kStepKwb15Out);
  // The request is deleted as soon as the dialog returns, whether it ran or not, so it does not
  // outlive this call.
  std::remove(kStepKwb15In);
  std::string text;
  // Without an answer file the step ends silently, leaving the billboard and the mode as they are.
  if (!ran || !stepReadText(kStepKwb15Out, text)) return;
  Kwb15Answer a;
  const std::string fault = znParseKwb15(text, a);
  if (!fault.empty()) {
    stepBox55(fault);
    return;
  }
  // The parser knows only the line format; the valid range depends on the answered type, which may
  // differ from the billboard's old one, so it is checked here.
  if (a.number < 1 || a.number > counts[stepTypeIndex(a.type)][column]) {
    stepBox55("znman02: wrong value abbi_t in <kwb15.out>.");
    return;
  }
  b.t = static_cast<std::int16_t>(a.number);
  b.c = a.type;
  b.d = a.standsFar ? 1 : 0;
  // The old marks go first and the new ones are built after the entry has changed, so that they
  // are made from the new values and do not lie over the old ones.
  stepRemove(c, "bbimark");
  stepRemove(c, "bbiclick");
  osg::ref_ptr<osg::Group> marks = znShowBbi(t);
  stepAddToRoot(c, marks.get());
  znSetMode(c.m.s, SignMode::Billboards);
}

// ---- lane attributes ---------------------------------------------------

void stepCleanLineMarks(SignClickContext& c) {
  // Ends a line selection: the next click does not continue it, and its highlight and
  // perpendicular leave the scene.
  c.w.line.firstPoint = false;
  stepRemove(c, "st_select");
  stepRemove(c, "tmp_perp");
}

// F3 in the lane modes.
void stepLaneAttributes(SignClickContext& c, SignMode mode) {
  // Runs the lane dialog for the selected segment and acts on one of two answers. A kwb13obn.out
  // file asks for one code to be removed and ends the step; otherwise kwb13.out brings a marking
  // code, a lawn byte and a lawn code. These pass a series of refusals before the mode moves on to
  // a confirmation, and only the codes 'b' and 'c' change the segment at once.
  PlanTables& t = c.m.t;
  SignWork& w = c.w;
  const int seg = w.line.seg;
  if (!stepValidSeg(t, seg)) return;
  // Cleared before the dialog runs, so that a cancelled or refused answer does not leave the lawn
  // values of an earlier one behind.
  w.laneLawnCode = -1;
  w.laneLawnByte = -1;
  const LaneCodes shown = znLaneCodes(t, seg);
  // The last codes found in the four ranges are kept in the shared work as they stood before the
  // dialog.
  w.laneLastM939 = shown.lastM939;
  w.laneLastM949 = shown.lastM949;
  w.laneLastP939 = shown.lastP939;
  w.laneLastP949 = shown.lastP949;
  kvo::writeFileAtomic(kStepKwb13In, znKwb13aText(shown));

  // A leftover file would be taken for a new removal request, because after the dialog its mere
  // presence decides which answer is handled.
  std::remove(kStepKwb13Obn);
  if (!kvo01man::runEditorDialog("kwb13.exe", {}, kStepKwb13Out)) return;

  std::string text;
  if (kvo::fileExists(kStepKwb13Obn)) {
    int v = 0;
    const bool read = stepReadText(kStepKwb13Obn, text) && znParseKwb13Obn(text, v);
    // Deleted whether or not it could be read, so one request is acted on once.
    std::remove(kStepKwb13Obn);
    if (!read) {
      stepBox55("Error read file <f13obn.out>");
      return;
    }
    // Also catches the 0 that znParseKwb13Obn returns for an unusable value, provided the segment
    // does not carry that code.
    if (!stepHasCode(t, seg, v)) {
      TukSysClass::tukBox(220, 0, 1, std::to_string(v).c_str());
      return;
    }
    if (planedit::znRemoveStreetCode(t, seg, static_cast<std::int16_t>(v))) {
      char msg[48];
      std::snprintf(msg, sizeof msg, "\n\n(dop.code=%d)", v);
      TukSysClass::tukBox(222, 0, 2, msg);
    } else {
      TukSysClass::tukBox0("^^^ Obnulenie dop.code failed! ^^^");
    }
    // The selection and its previews are dropped after a failed removal as well, and the editor
    // returns to Idle either way.
    w.line.firstPoint = false;
    for (const char* name : {"tmp_drwln", "st_select", "tmp_perp", "tmp_cenlin"}) stepRemove(c, name);
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }

  if (!stepReadText(kStepKwb13Out, text)) return;
  Kwb13Answer a;
  const std::string fault = znParseKwb13(text, a);
  if (!fault.empty()) {
    stepBox55(fault);
    return;
  }
  const int code = a.code;
  // The markings 0 to 3 and '|' are refused on a segment whose t2st value is negative; box 214
  // tells the user.
  if (((code >= 0 && code <= 3) || code == '|') && t.t2st[seg] < 0) {
    TukSysClass::tukBox(214, 0, 1, "( znman02: [@79] )");
    return;
  }
  w.laneLawnByte = a.lawnByte;
  w.laneLawnCode = a.lawnCode;

  // Three times -1 means that nothing was chosen, so the mode stays and the key can be pressed
  // again.
  if (code == -1 && a.lawnByte == -1 && a.lawnCode == -1) return;
  // These two codes need no confirmation: 'c' (99) adds street code 1101 and 'b' (98) adds 895. If
  // the code cannot be added, nothing is drawn and the mode stays.
  if (code == 'c' || code == 'b') {
    if (!planedit::znAddStreetCode(t, seg, code == 'c' ? 1101 : 895)) return;
    if (c.m.modelsChild)
      c.m.modelsChild->addChild(
          znMakeLineGeode(code == 'c' ? 7 : 6, 0.8, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]));
    stepCleanLineMarks(c);
    znSetMode(c.m.s, SignMode::SegmentLine);
    return;
  }

  // The lawn checks (e) apply to a lawn answer of mode 79 and to any
  // segment whose lawn byte is not 1; a lawn or a line without direction
  // in the other lane modes goes to the lawn step.
  bool checkLawn = static_cast<std::int8_t>(t.t3st[seg]) != 1;
  // Lawn answers, a missing marking code and the codes '|' and '{' apply to a whole segment, so
  // the three modes that mark a stretch or part of a segment refuse them.
  if (code == -1 || a.lawnByte != -1 || a.lawnCode != -1 || code == '|' || code == '{') {
    if (mode == SignMode::StretchMarking || mode == SignMode::StretchEndsMarking ||
        mode == SignMode::ToCrossingMarking) {
      znSetMode(c.m.s, SignMode::WholeSegmentOnly);
      return;
    }
    // A lawn byte of 2 or more asks for the lawn check even where the segment's present byte is 1.
    if (mode == SignMode::SegmentMarking && a.lawnByte >= 2) checkLawn = true;
  }
  if (checkLawn) {
    // Codes 952 to 959 block the change, whether the answer brings one or the segment already has
    // one. An answer of 955 is refused without a search; with -1 the segment's own codes decide.
    bool lawnRect = a.lawnCode >= 952 && a.lawnCode <= 959;
    if (!lawnRect) lawnRect = planedit::znFindStreetCode(t, seg, 952, 959) >= 0;
    if (lawnRect) {
      TukSysClass::tukBox(243, 0, 1, "");
      znSetMode(c.m.s, SignMode::ChangeImpossible);
      return;
    }
  }
  // '}' and '{' need a t1st value of at least 2 on the segment.
  if ((code == '}' || code == '{') && t.t1st[seg] < 2) {
    znSetMode(c.m.s, SignMode::ChangeImpossible);
    return;
  }
  // Each of these letters stands for one street code: '}' for 999, '|' for 998 and '{' for 997. A
  // segment that already has the code is not marked a second time.
  if ((code == '}' && stepHasCode(t, seg, 999)) || (code == '|' && stepHasCode(t, seg, 998)) ||
      (code == '{' && stepHasCode(t, seg, 997))) {
    znSetMode(c.m.s, SignMode::MarkingPresent);
    return;
  }
  // Stored only after every refusal above, so the confirmation step finds a letter that passed the
  // checks.
  w.laneCodeLetter = code;
  // A whole segment and a run to the crossing go straight to their confirmation, while a marking
  // between two selections first has its stretch checked.
  if (mode == SignMode::SegmentMarking) {
    znSetMode(c.m.s, SignMode::SegmentConfirm);
  } else if (mode == SignMode::ToCrossingMarking) {
    znSetMode(c.m.s, SignMode::ToCrossingConfirm);
  } else if (code != -1) {
    stepCentreLineMode(c, mode, code);
  } else {
    znSetMode(c.m.s, SignMode::StretchConfirm);
  }
}

// F2 in the lane modes: a plain centre line.
void stepCentreLineF2(SignClickContext& c, SignMode mode) {
  PlanTables& t = c.m.t;
  // F2 stands for marking 1, the same value that a lane dialog answer of 1 would store here.
  c.w.laneCodeLetter = 1;
  const int first = c.w.line.seg;
  if (stepValidSeg(t, first) && t.t2st[first] < 0) {
    TukSysClass::tukBox(214, 0, 1, "( znman02: [@80] )");
    return;
  }
  if (mode == SignMode::SegmentMarking) {
    // A segment whose t2st is already 1 has this marking, so there is nothing left to confirm.
    znSetMode(c.m.s,
              stepValidSeg(t, first) && t.t2st[first] == 1 ? SignMode::MarkingPresent : SignMode::SegmentConfirm);
  } else if (mode == SignMode::ToCrossingMarking) {
    znSetMode(c.m.s, SignMode::ToCrossingConfirm);
  } else {
    stepCentreLineMode(c, mode, 1);
  }
}

// ---- line kind and style -----------------------------------------------

void stepLineKind(SignClickContext& c) {
  // A cancelled dialog or an unreadable result leaves the mode unchanged. drwToLd2 is 0 for a line
  // set up here and 1 for one set up by stepLineStyle.
  if (!kvo01man::runEditorDialog("kwb14.exe", {}, "kwb14.out")) return;
  if (!znReadKwb14Result(c.w.drawn, "kwb14.out")) return;
  c.w.drawn.drwToLd2 = 0;
  znSetMode(c.m.s, SignMode::DrawnLineFirstPoint);
}

void stepLineStyle(SignClickContext& c) {
  if (!kvo01man::runEditorDialog("kwb16.exe", {}, "kwb16.out")) return;
  DrawnLineState& d = c.w.drawn;
  // The result is read into copies that start from the present values, so a failed read or a kind
  // outside 1 to 9 leaves the drawing state as it was.
  short kind = d.drwKind, p1 = d.drwPar1, p2 = d.drwPar2, p3 = d.drwPar3, p4 = d.drwPar4, p5 = d.drwPar5;
  if (!znReadKwb16Result(&kind, &p1, &p2, &p3, &p4, &p5, "kwb16.out")) return;
  c.w.drawnStyleRead = true;
  if (kind < 1 || kind > 9) {
    stepBox55("Error value in <kwb16.out>");
    return;
  }
  d.drwKind = kind;
  d.drwPar1 = p1;
  d.drwPar2 = p2;
  d.drwPar3 = p3;
  d.drwPar4 = p4;
  d.drwPar5 = p5;
  d.drwToLd2 = 1;
  // A line with p1 equal to 1, p3 of at least 1 and a kind below 7 asks for a crossing first. Kind
  // 3 with p1 1 and p3 2 goes to BusLaneCrossing; kind 7 with the same values goes straight to the
  // first point.
  znSetMode(c.m.s, p1 == 1 && p3 >= 1 && kind < 7 ? SignMode::BusLaneCrossing : SignMode::DrawnLineFirstPoint);
}

// ---- commits of pending entries ----------------------------------------

// The preview transform of the pending object: the current object, else
// the node of its name below the scene root.
osg::MatrixTransform* stepPreview(SignClickContext& c) {
  // The returned pointer is borrowed: the node stays owned by curObject or the scene, so it must
  // not be kept after either lets go of it. Null means that there is no preview.
  if (c.w.curObject.valid()) return c.w.curObject.get();
  if (!c.m.sceneRootGroup) return nullptr;
  // Walks all children, including those switched off. osg passes a MatrixTransform on to the
  // Transform overload, so this one method sees every kind of transform; one that is not a
  // MatrixTransform gives null and the search goes on. The first match is kept.
  struct Find : osg::NodeVisitor {
    explicit Find(const std::string& n) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n) {}
    void apply(osg::Transform& n) override {
      if (!found && n.getName() == name) found = n.asMatrixTransform();
      traverse(n);
    }
    std::string name;
    osg::MatrixTransform* found = nullptr;
  } find(c.w.curObjectName);
  c.m.sceneRootGroup->accept(find);
  return find.found;
}

// F2 in mode 49: the previewed RAC object goes into the table.
void stepCommitRac(SignClickContext& c) {
  PlanTables& t = c.m.t;
  RacPlace p;
  // The place F5 computed, else the preview's own.
  if (c.w.fkRacPut.number == c.w.curObjectNumber && c.w.fkRacPut.node) {
    p = c.w.fkRacPut.place;
  } else if (osg::MatrixTransform* m = stepPreview(c)) {
    const osg::Matrixd& mx = m->getMatrix();
    p.x = static_cast<float>(mx.getTrans().x());
    p.y = static_cast<float>(mx.getTrans().y());
    // osg matrices keep the rotated x axis in row 0, so these two cells give the turn about z. A
    // quarter turn has mx(0,0) = 0 and mx(0,1) = 1, and atan2(1, 0) gives about 1.571.
    p.a = static_cast<float>(std::atan2(mx(0, 1), mx(0, 0)));
  }
  if (!znAppendRac(t, c.w.line.seg, c.w.line.end, c.w.curObjectNumber, p, c.w.racAnswer)) {
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  // Taken after the append, so the saved last row counts the new object in.
  c.w.fkSavedRacLast = t.l_rac;
  stepRemove(c, "tmp_polosa");
  znSetMode(c.m.s, SignMode::LaneObjectSaved);
}

// F2 in mode 43: the hung sign goes into the sign table.
void stepCommitSuspended(SignClickContext& c) {
  PlanTables& t = c.m.t;
  // l_znak1 is the last row in use. The new row must fit both the fixed limit of 1499 and the
  // table as allocated; otherwise the sign is dropped and the editor goes to Idle.
  const int row = t.l_znak1 + 1;
  if (row > kStepSignLast || row >= static_cast<int>(t.znak1.size())) {
    stepBox55("l_znak1 > LZNAK1");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  const WireWork& wire = c.w.wire;
  const int seg = c.w.line.seg;
  Kvo2ParmClass defaults;
  // Without a parameter object in the context, the values of a default-constructed one give the
  // hanging height.
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  planedit::SignEntry e;
  e.x = static_cast<float>(wire.signX);
  e.y = static_cast<float>(wire.signY);
  e.z = parm2.znPodvZ() - 0.02f;
  e.a = static_cast<float>(wire.wireAngle);
  e.s = seg;
  e.k = 1;
  e.g1 = 20;
  e.n1 = static_cast<std::uint8_t>(c.w.racAnswer.model);
  // Names the end of the segment nearer to the sign: 2 unless the first end is strictly closer. On
  // a segment from (0,0) to (100,0) a sign at (30,0) is 30 from the first end and 70 from the
  // second, so b becomes 1. A tie or an invalid segment keeps 2.
  e.b = 2;
  if (stepValidSeg(t, seg) && std::hypot(wire.signX - t.x1st[seg], wire.signY - t.y1st[seg]) <
                                  std::hypot(wire.signX - t.x2st[seg], wire.signY - t.y2st[seg]))
    e.b = 1;
  // Lane and flag share one byte: lane 2 is stored as 2 without the flag and as 102 with it.
  e.r = static_cast<std::uint8_t>(c.w.racAnswer.lane + (c.w.racAnswer.flag ? 100 : 0));
  e.nom = c.w.curObjectNumber;
  t.znak1[row] = e;
  // Raised only once the row is filled, so that the last row in use is a complete one.
  t.l_znak1 = row;
  znSetMode(c.m.s, SignMode::SuspendedSignSaved);
}

// F2 in modes 58 and 60: the prepared speed bump is taken.
void stepCommitBump(SignClickContext& c, SignMode mode) {
  PlanTables& t = c.m.t;
  c.w.curObjectName = "Nothing";
  stepRemove(c, "st_select");
  stepRemove(c, "tmp_perp");
  // The pending bump already lies in the row after the last one in use. Raising l_idn is what
  // makes it part of the table; only its b value is still set here, 1 from BumpConfirm and 0 from
  // BumpSignConfirm.
  const int slot = t.l_idn + 1;
  if (slot >= kStepBumpLimit || slot >= static_cast<int>(t.idn.size())) {
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  t.l_idn = slot;
  t.idn[slot].b = mode == SignMode::BumpConfirm ? 1 : 0;
  znSetMode(c.m.s, SignMode::Idle);
}

// F2 in mode 55: the prepared sign group is taken when it holds two or
// four signs.
void stepCommitGroup(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const int slot = t.l_cms + 1;
  // The pending group waits in the row after the last. A refusal comes before anything is cleared,
  // so the mode and the preview stay and the group can still be completed.
  if (slot >= kStepBumpLimit || slot >= static_cast<int>(t.cms.size()) || (t.cms[slot].k != 2 && t.cms[slot].k != 4)) {
    TukSysClass::tukBox(177, 0, 1, "");
    return;
  }
  c.w.curObjectName = "Nothing";
  c.w.curObjectName2 = "Nothing";
  stepRemove(c, "tmp_perp");
  stepRemove(c, "st_select");
  t.l_cms = slot;
  planedit::CmsEntry& e = t.cms[slot];
  e.s = static_cast<std::int16_t>(c.w.line.seg);
  e.n = c.w.curObjectNumber;
  e.b = 0;
  // True from the moment a pick is shown until it is released. Several F2 steps do nothing
  // meanwhile, while f2ObjectPicked works only then.
  znSetMode(c.m.s, SignMode::Idle);
}

// ---- the keys ----------------------------------------------------------

bool stepPickHeld(const SignWork& w) { return w.stepPickShown && !w.stepPickReleased; }

// A key's step in one mode; the tables below list a key's steps by mode.
using ModeStepFn = void (*)(SignClickContext&);
struct ModeStep {
  SignMode mode;
  ModeStepFn step;
};

// The array length is deduced, so a table can grow without a count to maintain. The first entry
// for a mode wins, so a second one for the same mode would have no effect; null means the mode is
// not listed.
template <std::size_t N>
ModeStepFn stepFor(const ModeStep (&steps)[N], int mode) {
  for (const ModeStep& e : steps)
    if (e.mode == mode) return e.step;
  return nullptr;
}

// ---- F2 ----

void f2TreeRow(SignClickContext& c) {
  if (kvo01man::runEditorDialog("kwb17.exe")) planedit::plsetFTcur(c.m.t);
}

// Works as a switch: a building bound to a segment is released, an unbound one is bound to the
// selected segment. Either way the selection ends and the next building can be picked.
void f2BuildingBinding(SignClickContext& c) {
  PlanTables& t = c.m.t;
  SignWork& w = c.w;
  const int n = w.picks.bldSelected;
  if (n >= 0 && n <= t.l_bld && n < static_cast<int>(t.bld.size())) {
    if (t.bld[n].bstn != 0) {
      t.bld[n].bstn = 0;
    } else {
      // The lower bound keeps a negative segment from wrapping in the unsigned field, where -1
      // would become 65535. A 0 leaves the building unbound.
      t.bld[n].bstn = static_cast<std::uint16_t>(std::max(0, w.line.seg));
      stepRemove(c, "st_select");
      stepRemove(c, "tmp_perp");
    }
  }
  w.line.firstPoint = false;
  w.picks.bldSelected = -1;
  stepRemove(c, "bldmark");
  znSetMode(c.m.s, SignMode::BuildingPick);
}

void f2BuildingPicked(SignClickContext& c) {
  PlanTables& t = c.m.t;
  SignWork& w = c.w;
  stepRemove(c, "bldmark");
  const int n = w.picks.bldSelected;
  // A building that already has a segment gets its mark and goes to BuildingBinding, where F2
  // releases it. Otherwise a line to a street is started from the building's mark.
  if (n >= 0 && n <= t.l_bld && n < static_cast<int>(t.bld.size()) && t.bld[n].bstn != 0) {
    osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(t, w.picks, 2);
    stepAddToRoot(c, mark.get());
    znSetMode(c.m.s, SignMode::BuildingBinding);
    return;
  }
  w.line.firstPoint = true;
  w.line.x1 = w.picks.bldMarkX;
  w.line.y1 = w.picks.bldMarkY;
  // The anchor and the rubber band belong to the view and may be absent; the line's own start
  // above is set regardless.
  if (c.m.anchorX) *c.m.anchorX = w.picks.bldMarkX;
  if (c.m.anchorY) *c.m.anchorY = w.picks.bldMarkY;
  if (c.m.rubberBand) *c.m.rubberBand = true;
  znSetMode(c.m.s, SignMode::BuildingStreetLine);
}

void f2SceneryModes(SignClickContext& c) { znSetMode(c.m.s, SignMode::BuildingPick); }
void f2MoreModes(SignClickContext& c) { znSetMode(c.m.s, SignMode::StreetModes); }

void f2StopConfirm(SignClickContext& c) {
  // Cleared before the marks are rebuilt, because znPutTASmark is handed the same placing state.
  c.w.handler.tasPlace.tasPlaceDouble = 0;
  osg::ref_ptr<osg::Group> marks = znPutTASmark(c.m.t, c.w.handler.tasPlace);
  stepAddToRoot(c, marks.get());
  stepCleanLineMarks(c);
  znSetMode(c.m.s, SignMode::Stops);
}

void f2Stops(SignClickContext& c) { znSetMode(c.m.s, SignMode::Routes); }
void f2CentreLine(SignClickContext& c) { stepCentreLineF2(c, signMode(c.m.s.znMode)); }
void f2Bump(SignClickContext& c) { stepCommitBump(c, signMode(c.m.s.znMode)); }

void f2AutoSignObjects(SignClickContext& c) {
  SignWork& w = c.w;
  w.fkSavedRacLast = c.m.t.l_rac;
  w.curObjectName = "Nothing";
  stepRemove(c, "tmp_perp");
  stepRemove(c, "st_select");
  w.stepVariant = 0;
  znSetMode(c.m.s, SignMode::AutoSignObjectsLine);
}

void f2KioskList(SignClickContext&) { kvo01man::runEditorDialog("notepad", {"_kioafs.out"}); }

void f2Routes(SignClickContext& c) {
  znRemoveRouteLines(c.m.modelsChild);
  znRemoveRouteShow();
  c.m.s.znRouteShowOn = 0;
  znSetMode(c.m.s, SignMode::StreetModes);
}

void f2StreetModes(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  // The routes are drawn before znRouteShowOn is cleared, since the flag tells the call which way
  // to show them. f2Routes is the way back and removes the lines again.
  ZN_show_all_routes(c.m.t, s.znRouteShowOn != 0, c.m.modelsChild);
  znRemoveRouteShow();
  s.znRouteShowOn = 0;
  znSetMode(s, SignMode::Routes);
}

void f2ObjectPicked(SignClickContext& c) {
  const PlanTables& t = c.m.t;
  const SignWork& w = c.w;
  // Shows the picked name with the last used row of each table, but only while the pick is held
  // and its name can be parsed. The text is cut if it would exceed the buffer.
  if (!stepPickHeld(w)) return;
  int kind = 0, number = 0;
  if (!znParseObjectName(0, w.stepPickedName.c_str(), &kind, &number)) return;
  char text[400];
  std::snprintf(text, sizeof text,
                "Name=<%s>\nl_znak1=%d\nl_zpodv=%d\nl_nob=%d\nl_nts=%d\nl_pts=%d\nl_bld=%d\nl_rac=%d\nl_cms=%d\n"
                "l_idn=%d",
                w.stepPickedName.c_str(), t.l_znak1, t.l_zpodv, t.l_nob, t.l_nts, t.l_pts, t.l_bld, t.l_rac, t.l_cms,
                t.l_idn);
  TukSysClass::tukBox0(text);
}

void f2StreetsNamed(SignClickContext& c) {
  if (!stepPickHeld(c.w)) kvo01man::runEditorDialog("kwb07.exe");
}

void f2Idle(SignClickContext& c) {
  if (!stepPickHeld(c.w) && !c.w.stepZoomWindow) znSetMode(c.m.s, SignMode::TrafficLights);
}

void f2TrafficLights(SignClickContext& c) {
  if (stepPickHeld(c.w)) return;
  // Lights that came from a file bring up a message; otherwise a crossing rectangle is requested.
  // The mode changes in both cases.
  if (c.m.t.lightsFromFile)
    TukSysClass::tukBox(100, 0, 1, "");
  else
    c.w.crossingRectRequested = true;
  znSetMode(c.m.s, SignMode::CrossingRectangle);
}

void f2CrossingRectangle(SignClickContext& c) {
  if (!stepPickHeld(c.w)) znSetMode(c.m.s, SignMode::TrafficLights);
}

// F2's step in each mode; any other mode changes nothing.
constexpr ModeStep kF2Steps[] = {
    {SignMode::TreeRowStart, f2TreeRow},
    {SignMode::BillboardPicked, stepBillboard},
    {SignMode::BuildingBinding, f2BuildingBinding},
    {SignMode::BuildingPicked, f2BuildingPicked},
    {SignMode::SceneryModes, f2SceneryModes},
    {SignMode::MoreModes, f2MoreModes},
    {SignMode::StopConfirm, f2StopConfirm},
    {SignMode::Stops, f2Stops},
    {SignMode::DrawnLines, stepLineKind},
    {SignMode::StretchMarking, f2CentreLine},
    {SignMode::StretchEndsMarking, f2CentreLine},
    {SignMode::ToCrossingMarking, f2CentreLine},
    {SignMode::SegmentMarking, f2CentreLine},
    {SignMode::BumpConfirm, f2Bump},
    {SignMode::BumpSignConfirm, f2Bump},
    {SignMode::SignGroupConfirm, stepCommitGroup},
    {SignMode::AutoSignObjectsConfirm, f2AutoSignObjects},
    {SignMode::LaneObjectConfirm, stepCommitRac},
    {SignMode::SuspendedSignConfirm, stepCommitSuspended},
    {SignMode::Kiosks, f2KioskList},
    {SignMode::KioskLanePoints, f2KioskList},
    {SignMode::Routes, f2Routes},
    {SignMode::StreetModes, f2StreetModes},
    {SignMode::ObjectPicked, f2ObjectPicked},
    {SignMode::StreetsNamed, f2StreetsNamed},
    {SignMode::Idle, f2Idle},
    {SignMode::TrafficLights, f2TrafficLights},
    {SignMode::CrossingRectangle, f2CrossingRectangle},
};

// A mode that is not in the table makes F2 do nothing, without a message.
void stepF2(SignClickContext& c) {
  if (const ModeStepFn step = stepFor(kF2Steps, c.m.s.znMode)) step(c);
}

// ---- F3 ----

void f3ObjectPicked(SignClickContext& c) {
  const SignWork& w = c.w;
  int kind = 0, number = 0;
  // A parsed object of a kind outside 2 to 6 cannot be moved and gets a message. An empty or
  // unparsable name is not refused here and goes on to choosing the place.
  if (!w.stepPickedName.empty() && znParseObjectName(0, w.stepPickedName.c_str(), &kind, &number) &&
      (kind < 2 || kind > 6)) {
    TukSysClass::tukBox(273, 0, 1, "nts, pts");
    znSetMode(c.m.s, SignMode::ObjectPicked);
    return;
  }
  stepLampMarkers(c);
  znSetMode(c.m.s, SignMode::SignMovePlace);
}

void f3Billboards(SignClickContext& c) {
  // F3 and F4 lead to the same billboard line mode; abbid tells them apart, 0 from here and 1 from
  // stepF4.
  c.m.t.abbid = 0;
  znSetMode(c.m.s, SignMode::BillboardLine);
}

void f3SceneryModes(SignClickContext& c) {
  // l_bbi is the last index, so a negative value means that there are no billboards to show.
  if (c.m.t.l_bbi < 0) {
    TukSysClass::tukBox0("znman02: l_bbi < 0");
    return;
  }
  osg::ref_ptr<osg::Group> marks = znShowBbi(c.m.t);
  stepAddToRoot(c, marks.get());
  znSetMode(c.m.s, SignMode::Billboards);
}

void f3MoreModes(SignClickContext& c) { znSetMode(c.m.s, SignMode::SceneryModes); }

void f3Stops(SignClickContext& c) {
  // The stop place mode is shared as well: F3 enters it with kind 1, F4 with kind 2.
  c.m.s.znMode89Kind = 1;
  stepLampMarkers(c);
  znSetMode(c.m.s, SignMode::StopPlace);
}

void f3LaneAttributes(SignClickContext& c) { stepLaneAttributes(c, signMode(c.m.s.znMode)); }

void f3LaneObjects(SignClickContext& c) {
  c.w.line.firstPoint = false;
  znSetMode(c.m.s, SignMode::LaneObjectLine);
}

void f3RoadObjects(SignClickContext& c) {
  c.w.fkSavedRacLast = c.m.t.l_rac;
  znSetMode(c.m.s, SignMode::LaneObjects);
}

void f3KioskLanePreview(SignClickContext& c) {
  // The previous preview is removed first, so that repeated presses do not pile up nodes. The call
  // then works from the three points A, B and C held by the handler.
  stepRemove(c, "^tmp^kioafs");
  KioskScene scene{c.m.t, c.m.modelsChild};
  SignHandlerWork& h = c.w.handler;
  ZNautoKioAfs(h.kiosk, scene, 1, h.kioA[0], h.kioA[1], h.kioB[0], h.kioB[1], h.kioC[0], h.kioC[1]);
}

void f3StreetModes(SignClickContext& c) {
  prepKioAfs(c.w.handler.kiosk);
  znSetMode(c.m.s, SignMode::Kiosks);
}

void f3RouteChosen(SignClickContext& c) { znSetMode(c.m.s, SignMode::RouteNextStreet); }

void f3RouteNextStreet(SignClickContext& c) {
  RouteState& route = c.w.handler.route;
  route.tram = c.m.s.znRouteShowOn != 0;
  // The nodes named "8^" are taken out before the route is finished, as znFinishRoute receives the
  // same group.
  if (c.m.modelsChild) ZNdelAllNodesByName(c.m.modelsChild, "8^");
  znFinishRoute(c.m.t, route, c.m.modelsChild);
  znSetMode(c.m.s, SignMode::Routes);
}

void f3RouteFirstStreet(SignClickContext& c) { znSetMode(c.m.s, SignMode::Routes); }

void f3Routes(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  RouteState& route = c.w.handler.route;
  route.tram = s.znRouteShowOn != 0;
  // When no new route can be started the editor stays in Routes; otherwise the message left in the
  // route state is shown in the next mode.
  if (!znStartNewRoute(c.m.t, route)) {
    znSetMode(s, SignMode::Routes);
    return;
  }
  s.znMessageText = route.message;
  znSetMode(s, SignMode::RouteFirstStreet);
}

void f3TrafficLights(SignClickContext&) { TukSysClass::tukBox(33, 0, 1, "\n(режим восстановления светофоров)"); }

void f3SignPlace(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  if (c.m.placedMarkCount) *c.m.placedMarkCount = 0;
  // Switches between two sign kinds: 1 becomes 0, anything else becomes 1. Going to 0 also takes
  // the lamp markers out of the scene, with their shown flag passed along.
  if (s.znSignKind != 1) {
    s.znSignKind = 1;
  } else {
    s.znSignKind = 0;
    if (c.m.sceneRootGroup) ZNdelAllNodesByNode(c.m.sceneRootGroup, "^fnr", c.w.lamps.lampMarksShown);
  }
  znSetMode(s, SignMode::Signs);
}

void f3Idle(SignClickContext& c) { znSetMode(c.m.s, SignMode::Signs); }

void f3Signs(SignClickContext& c) {
  stepLampMarkers(c);
  c.m.s.znSignKind = 1;
  znSetMode(c.m.s, SignMode::SignPlace);
}

void f3PlanView(SignClickContext& c) { ZNputFon(c.w.background, c.m.sceneRootGroup, c.m.modelsChild, 212, 204, 114); }

// A mode without an F3 step says so until a sign is placed.
void f3Refused(SignClickContext& c) {
  if (!c.m.s.znSignPlaced) TukSysClass::tukBox(20, 0, 1, "");
}

// F3's step in each mode; any other mode takes f3Refused.
constexpr ModeStep kF3Steps[] = {
    {SignMode::ObjectPicked, f3ObjectPicked},
    {SignMode::Billboards, f3Billboards},
    {SignMode::SceneryModes, f3SceneryModes},
    {SignMode::MoreModes, f3MoreModes},
    {SignMode::Stops, f3Stops},
    {SignMode::DrawnLines, stepLineStyle},
    {SignMode::StretchMarking, f3LaneAttributes},
    {SignMode::StretchEndsMarking, f3LaneAttributes},
    {SignMode::ToCrossingMarking, f3LaneAttributes},
    {SignMode::SegmentMarking, f3LaneAttributes},
    {SignMode::LaneObjects, f3LaneObjects},
    {SignMode::RoadObjects, f3RoadObjects},
    {SignMode::KioskLanePreview, f3KioskLanePreview},
    {SignMode::StreetModes, f3StreetModes},
    {SignMode::RouteChosen, f3RouteChosen},
    {SignMode::RouteNextStreet, f3RouteNextStreet},
    {SignMode::RouteFirstStreet, f3RouteFirstStreet},
    {SignMode::Routes, f3Routes},
    {SignMode::TrafficLights, f3TrafficLights},
    {SignMode::SignPlace, f3SignPlace},
    {SignMode::Idle, f3Idle},
    {SignMode::Signs, f3Signs},
    {SignMode::PlanView, f3PlanView},
};

// Unlike stepF2, an unlisted mode is not silent here but falls back to f3Refused.
void stepF3(SignClickContext& c) {
  const ModeStepFn step = stepFor(kF3Steps, c.m.s.znMode);
  (step ? step : f3Refused)(c);
}

// F4's step in each mode, written as a switch because most cases only set a few values before the
// mode changes. An unlisted mode does nothing.
void stepF4(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  SignWork& w = c.w;
  switch (s.znMode) {
    case SignMode::DrawnLines:
      w.drawnFile = 1;
      znSetMode(s, SignMode::DrawnLineDeletePick);
      break;
    case SignMode::SceneryModes:
      ZNshowVP(t, c.m.modelsChild);
      znSetMode(s, SignMode::SegmentLine);
      break;
    case SignMode::Billboards:
      t.abbid = 1;
      znSetMode(s, SignMode::BillboardLine);
      break;
    case SignMode::Stops:
      s.znMode89Kind = 2;
      stepLampMarkers(c);
      znSetMode(s, SignMode::StopPlace);
      break;
    case SignMode::RoadObjects:
      // Tested before the user starts placing, with the same limit that stepCommitBump applies at
      // the end. With l_idn at 198 row 199 is still free; at 199 the bump is refused.
      if (t.l_idn + 1 >= kStepBumpLimit) {
        stepBox55("l_idn > LIM200");
        znSetMode(s, SignMode::Idle);
        break;
      }
      stepLampMarkers(c);
      w.curObjectName = "Nothing";
      znSetMode(s, SignMode::BumpLine);
      break;
    case SignMode::LaneObjects:
      w.curObjectName = "Nothing";
      znSetMode(s, SignMode::AutoSignObjectsLine);
      break;
    case SignMode::LaneObjectSaved:
      w.curObjectName = "Nothing";
      znSetMode(s, SignMode::LaneObjectChoice);
      break;
    case SignMode::SuspendedSignSaved:
      // Both posts and the angle are cleared, so the next wire does not start from the one just
      // saved.
      w.wire.post1X = w.wire.post1Y = w.wire.post2X = w.wire.post2Y = 0;
      w.wire.wireAngle = 0;
      znSetMode(s, SignMode::WireLine);
      break;
    case SignMode::StreetModes:
      stepLampMarkers(c);
      znSetMode(s, SignMode::LampPick);
      break;
    case SignMode::Kiosks: {
      KioskScene scene{t, c.m.modelsChild};
      ZNautoKioAfs(w.handler.kiosk, scene, 0, 0, 0, 0, 0, 0, 0);
      znSetMode(s, SignMode::KioskScenePreview);
      break;
    }
    case SignMode::RouteChangePick:
    case SignMode::RouteChosen:
      ZN_show_all_routes(t, s.znRouteShowOn != 0, c.m.modelsChild);
      znSetMode(s, SignMode::Routes);
      break;
    case SignMode::Routes:
      znSetMode(s, SignMode::RouteChangePick);
      break;
    case SignMode::Signs:
      // The sign program is looked for before the wire is started, so the user does not place
      // posts for a dialog that cannot open.
      if (!kvo::fileExists("kwb11.exe")) {
        TukSysClass::tukBox(1, 0, 1, "kwb11.exe");
        break;
      }
      stepLampMarkers(c);
      // The last rows of both sign tables are noted before this operation adds anything to them.
      w.fkSavedZn1Last = t.l_znak1;
      w.fkSavedZpodvLast = t.l_zpodv;
      w.stepVariant = 0;
      znSetMode(s, SignMode::WireFirstPost);
      break;
    case SignMode::PlanView:
      ZNputFon(w.background, c.m.sceneRootGroup, c.m.modelsChild, 255, 255, 255);
      break;
    case SignMode::Idle:
      w.curObjectName = "Nothing";
      znSetMode(s, SignMode::RoadObjects);
      break;
    default:
      break;
  }
}

}  // namespace

// ---- answer files ------------------------------------------------------

std::string znParseKwb15(const std::string& text, Kwb15Answer& out) {
  // Expects number, type letter and the 0 or 1 for standsFar, one to a line. Returns an empty
  // string on success and otherwise the text for the message box; out is written only at the end,
  // so a fault leaves it untouched.
  kvo::LineReader r(text);
  std::string line[3];
  for (int i = 0; i < 3; ++i)
    if (!r.next(10, line[i])) return "Error-" + std::to_string(i + 1) + " fgets on file <kwb15.out>";
  // An empty line is no danger here: index 0 of an empty string reads as a null character, which
  // fails the letter test.
  const char type = line[1][0];
  if (type != 'a' && type != 't' && type != 'g') return "znman02: wrong value abbi_c in <kwb15.out>.";
  if (line[2][0] != '0' && line[2][0] != '1') return "znman02: wrong value abbi_d in <kwb15.out>.";
  bool inRange = true;
  const long long number = stepValue(line[0], inRange);
  if (!inRange) return "znman02: wrong value abbi_t in <kwb15.out>.";
  out.number = number;
  out.type = type;
  out.standsFar = line[2][0] == '1';
  return {};
}

// Reads marking code, lawn byte and lawn code, each on its own line and each -1 when not chosen.
// As in znParseKwb15, out changes only when the whole answer is valid.
std::string znParseKwb13(const std::string& text, Kwb13Answer& out) {
  kvo::LineReader r(text);
  std::string line;
  bool inRange = true;
  if (!r.next(20, line)) return "Error-1 read file <f13.out>";
  const long long code = stepValue(line, inRange);
  // Besides 0 to 3 the code may be a character value: 98 and 99 are 'b' and 'c', and 123 to 125
  // are '{', '|' and '}'.
  if (!inRange || !(code == -1 || (code >= 0 && code <= 3) || (code >= 98 && code <= 125)))
    return "Error-1 value in file <kwb13.out>";
  if (!r.next(20, line)) return "Error-2 read file <f13.out>";
  const long long lawnByte = stepValue(line, inRange);
  if (!inRange || !(lawnByte == -1 || (lawnByte >= 0 && lawnByte <= 114))) return "Error-2 value in file <f13.out>";
  if (!r.next(20, line)) return "Error-3 read file <f13.out>";
  const long long lawnCode = stepValue(line, inRange);
  if (!inRange || !(lawnCode == -1 || (lawnCode >= 951 && lawnCode <= 989))) return "Error-3 value in file <f13.out>";
  out.code = static_cast<int>(code);
  out.lawnByte = static_cast<int>(lawnByte);
  out.lawnCode = static_cast<int>(lawnCode);
  return {};
}

// Fails only when there is no line to read; a bad value still succeeds with code 0. The caller
// narrows the code to 16 bits, where 66536 would turn into 1000 and could match a different code,
// so such values must not get through.
bool znParseKwb13Obn(const std::string& text, int& code) {
  kvo::LineReader r(text);
  std::string line;
  if (!r.next(20, line)) return false;
  bool inRange = true;
  const long long v = stepValue(line, inRange);
  // A code beyond 16 bits is on no segment; 0 is never removed either.
  code = inRange && v >= -32768 && v <= 32767 ? static_cast<int>(v) : 0;
  return true;
}

LaneCodes znLaneCodes(const PlanTables& t, int seg) {
  LaneCodes l;
  // An invalid segment gives the default-constructed codes.
  if (!stepValidSeg(t, seg)) return l;
  l.marking = t.t2st[seg];
  l.has999 = stepHasCode(t, seg, 999) ? 1 : 0;
  // Read as a signed byte, so that a stored 255 comes out as -1.
  l.lawnByte = static_cast<std::int8_t>(t.t3st[seg]);
  l.lawnCode = planedit::znFindStreetCode(t, seg, 951, 989);
  l.has998 = stepHasCode(t, seg, 998) ? 1 : 0;
  l.has997 = stepHasCode(t, seg, 997) ? 1 : 0;
  l.has950 = stepHasCode(t, seg, 950) ? 1 : 0;
  // The negative and positive ranges are searched separately, since a code and its negative are
  // different entries. For each range the last matching code is taken.
  l.lastM939 = planedit::znFindLastStreetCode(t, seg, -939, -910);
  l.lastM949 = planedit::znFindLastStreetCode(t, seg, -949, -940);
  l.lastP939 = planedit::znFindLastStreetCode(t, seg, 910, 939);
  l.lastP949 = planedit::znFindLastStreetCode(t, seg, 940, 949);
  l.length = std::hypot(static_cast<double>(t.x2st[seg]) - t.x1st[seg], static_cast<double>(t.y2st[seg]) - t.y1st[seg]);
  // The flags run downwards: junction[0] stands for code 909 and junction[7] for 902.
  for (int k = 0; k < 8; ++k) l.junction[k] = stepHasCode(t, seg, 909 - k) ? 1 : 0;
  return l;
}

// Writes twenty lines whose order is their only meaning: eleven whole numbers, the length, then
// the eight junction flags. Adding or moving one shifts everything after it for the reader.
std::string znKwb13aText(const LaneCodes& l) {
  std::string out;
  char buf[64];
  auto add = [&](int v) {
    std::snprintf(buf, sizeof buf, "%d\n", v);
    out += buf;
  };
  for (int v : {l.marking, l.has999, l.lawnByte, l.lawnCode, l.has998, l.has997, l.has950, l.lastM939, l.lastM949,
                l.lastP939, l.lastP949})
    add(v);
  // One decimal, padded to eight characters: 123.46 is written as three spaces and 123.5.
  std::snprintf(buf, sizeof buf, "%8.1f\n", l.length);
  out += buf;
  for (int v : l.junction) add(v);
  return out;
}

// Returns true for F2, F3 and F4 even when the current mode has no step for them, so the result
// says that the key belongs here, not that something changed.
bool znStepKey(SignClickContext& c, int key) {
  switch (key) {
    case kKeyF2:
      stepF2(c);
      return true;
    case kKeyF3:
      stepF3(c);
      return true;
    case kKeyF4:
      stepF4(c);
      return true;
    default:
      return false;
  }
}

}  // namespace signedit
