// The sign editor's function keys F1 and F5..F12, mode by mode. The rows
// of each key are tested in a fixed order; the first that matches acts.
#include <manipulators/SignFunctionKeys.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <osg/Switch>
#include <osg/Vec4f>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/SignChoice.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignKeys.h>
#include <manipulators/SignKiosks.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignObjects.h>
#include <manipulators/SignRac.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignStabs.h>
#include <manipulators/SignStops.h>
#include <manipulators/SignStreetLabels.h>
#include <manipulators/SignTreeZones.h>
#include <manipulators/ViewPickState.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>
#include "dialogs/EditorDialog.h"

namespace signedit {

const char* const kFunctionKeyHelpTitle = "Автотренажер: помощь для режима создания сцены";

// Joins the lines as they stand: each brings its own line breaks, so nothing is put between them.
// F1 shows the result in one box under kFunctionKeyHelpTitle.
std::string znFunctionKeyHelpText() {
  static const char* const kLines[] = {
      "\n   стрелки - сдвиг изображения\n",
      "\n   Page Up - увеличить масштаб\n",
      "\n   Page Down - уменьшить масштаб\n",
      "\n   ' z ' - просмотр в окне\n",
      "\n   ' d ' - измерение дистанции\n",
      "\n   ' x ' - убрать маркеры нарисованных линий и другие оранжевые\n",
      "\n   ' p ' - возврат к предыдущему окну\n",
      "\n   Home - исходная позиция\n",
      "\n\n   DEBUGGING OPTIONS:\n",
      "\n   ~ - show ST-otrezki number and kon\n",
      "\n   ` - remove them and other temp nodes (_tmp_node)\n",
  };
  std::string text;
  for (const char* line : kLines) text += line;
  return text;
}

}  // namespace signedit

namespace {

using namespace signedit;

// The scene switches F5 flips in mode 15, in their order.
const char* const kFkSwitchNames[4] = {"@sw005", "@sw006", "@sw008", "@sw009"};
// The CMS table holds rows 0..199.
constexpr int kFkCmsRows = 200;

// Both ends belong to the range, so low equal to high tests for a single mode. The test goes by
// the order of the SignMode values: a mode inserted between two others joins each range that spans
// that place, the rows of kF12Steps included.
bool fkBetween(SignMode mode, SignMode low, SignMode high) { return mode >= low && mode <= high; }

// Removal below modelsChild and below the scene root.
void fkRemove(SignClickContext& c, std::initializer_list<const char*> names) {
  for (const char* n : names) ZNdelAllNodesByName(c.m.modelsChild, n);
}
// Starts at sceneRootGroup, where the lamp markers and the "tmp_drwln" group are hung. A mark has
// to be removed through the group it was added to, so the choice between this and fkRemove follows
// from where the mark was put.
void fkRemoveRoot(SignClickContext& c, std::initializer_list<const char*> names) {
  for (const char* n : names) ZNdelAllNodesByName2(c.m.sceneRootGroup, n);
}
// Hands over lampMarksShown, the flag fkShowLampMarks tests before it adds the markers, so the two
// functions have to go on using the same flag.
void fkRemoveLampMarks(SignClickContext& c) {
  ZNdelAllNodesByNode(c.m.sceneRootGroup, "^fnr", c.w.lamps.lampMarksShown);
}
// Route marks go by leading digit, one call for each of "0^" to "9^". The tree and label modes use
// some of the same names ("1^", "2^") for their own marks below modelsChild, so those would go
// too.
void fkRemoveRouteMarks(SignClickContext& c) {
  for (const char* n : {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^"})
    ZNdelAllNodesByName(c.m.modelsChild, n);
}
// Relies on curObjectName naming the pending object. fkRacAnswer sets it to the name of the object
// just put, and F5 in LaneObjects sets it to "Nothing", so that leaving early does not remove an
// object from earlier work.
void fkRemoveCurrentName(SignClickContext& c) { ZNdelAllNodesByName(c.m.modelsChild, c.w.curObjectName); }

void fkBandOff(SignClickContext& c) {
  if (c.m.hud) c.m.hud->setRubberBand(false);
}

// A node taken out of every group that holds it.
void fkDetach(osg::Node* node) {
  // A null node is accepted, so callers can pass a marker or preview that was never made.
  if (!node) return;
  // The local reference keeps the node alive through the loop. Without it, removal from the last
  // parent could free the node, and the next getNumParents() would read freed memory. Each removal
  // shortens the parent list, so index 0 is right every time: a node with three parents takes
  // three passes.
  osg::ref_ptr<osg::Node> keep = node;
  while (node->getNumParents() > 0) node->getParent(0)->removeChild(node);
}

// The lamp markers under the scene root, unless they are shown already.
void fkShowLampMarks(SignClickContext& c) {
  // Without this test, going from one stop kind to another would hang a second set of markers over
  // the first.
  if (c.w.lamps.lampMarksShown) return;
  osg::ref_ptr<osg::MatrixTransform> marks = znShowFnrMarks(c.w.lamps);
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(marks.get());
}

// The local defaults stand in when the caller has no parameter object; they live to the end of
// this call, which is why the width is returned by value. KVOflagParm() has to run before
// laneWidth() is read.
double fkLaneWidth(SignClickContext& c) {
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.m.parm ? *c.m.parm : defaults;
  parm.KVOflagParm();
  return parm.laneWidth();
}

// Gives ZNshowFT its ftPresent argument. With no file, show() returns before it tries to read, so
// the user gets no error box for a scene that has no zones yet.
bool fkTreeZonesSaved() { return kvo::fileExists(kvo::nativePath("Scene000.g03")); }

// Steps that set the mode themselves report it through s.znMode only; the
// last mode follows here so the next frame shows the new prompt.
template <class Step>
void fkKeepLastMode(SignEditorState& s, Step step) {
  // The mode is read before the step runs, because afterwards the old value is gone. If the step
  // leaves the mode alone, for instance when it gives up, znLastMode stays as it was.
  const SignMode before = signMode(s.znMode);
  step();
  if (s.znMode != before) s.znLastMode = before;
}

// F5 in mode 48: the RAC object's answer and its preview.
void fkRacAnswer(SignClickContext& c) {
  // When the dialog does not succeed, nothing has been touched yet and the mode stays, so F5 can
  // be pressed again.
  if (!kvo01man::runEditorDialog("kwb12.exe", {}, "kwb12.out")) return;
  SignWork& w = c.w;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  const RacScene scene{c.m.sceneRootGroup, c.m.modelsChild, nullptr};
  // The step works on a copy of the line's end. It is written back below once a mode has come out,
  // so a NoMode answer leaves w.line.end as it was.
  int end = w.line.end;
  RacPut put;
  const SignMode next = znRacAnswerStep(c.m.t, parm2, w.line.seg, end, w.racFlagWord, "kwb12.out", fkLaneWidth(c),
                                        w.line.x1, w.line.y1, w.line.x2, w.line.y2, scene, w.racAnswer, put);
  if (next == SignMode::NoMode) return;
  w.line.end = end;
  w.racLane = w.racAnswer.lane;
  w.racModel = w.racAnswer.model;
  // An object has been put in this case alone, so the name and number are taken over here. F12
  // later removes the object through curObjectName.
  if (next == SignMode::LaneObjectConfirm) {
    w.fkRacPut = put;
    w.curObjectName = put.name;
    w.curObjectNumber = put.number;
  }
  znSetMode(c.m.s, next);
}

// F5 in mode 42: the suspended sign's answer and its model on the wire.
void fkSuspendedAnswer(SignClickContext& c) {
  SignWork& w = c.w;
  WireWork& wire = w.wire;
  // Done before the dialog opens, so the selection mark is gone even when the dialog is cancelled.
  ZNdelAllNodesByName2(c.m.sceneRootGroup, "st_select");
  if (!kvo01man::runEditorDialog("kwb11.exe", {}, "kwb11.out")) return;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  // Plain distance from (lx1, ly1) to the sign's point on the wire: from (0, 0) to (3, 4) it is 5.
  const double d = std::hypot(wire.signX - wire.lx1, wire.signY - wire.ly1);
  // Holds the earlier sign until the answer is known. On NoMode it is left hanging and
  // fkSuspendedPreview still refers to it; on other answers it is detached below.
  const osg::ref_ptr<osg::Node> old = w.fkSuspendedPreview;
  osg::ref_ptr<osg::Node> hung;
  SignAnswer answer;
  const SignMode next = znSuspendedAnswerStep(d, fkLaneWidth(c), w.racFlagWord, "kwb11.out", wire.wireAngle,
                                              wire.signX, wire.signY, parm2.znPodvZ(), w.curObject.get(), answer, hung);
  if (next == SignMode::NoMode) return;
  // Whatever the answer, the earlier sign leaves the wire.
  fkDetach(old.get());
  // Cleared for every answer that gets here; the confirm branch below sets it again to the newly
  // hung sign.
  w.fkSuspendedPreview = nullptr;
  w.racAnswer = answer;
  w.racLane = answer.lane;
  w.racModel = answer.model;
  // The wire is to be drawn afresh, so its state and both ends go back to zero before the mode
  // changes.
  if (next == SignMode::WireLine) {
    wire.lineState = 0;
    wire.lx1 = wire.ly1 = wire.lx2 = wire.ly2 = 0;
  } else if (next == SignMode::SuspendedSignConfirm) {
    // Kept so that F12, through fkLeaveSuspendedSign, or a further F5 answer can take exactly this
    // node off the wire.
    w.fkSuspendedPreview = hung;
  }
  znSetMode(c.m.s, next);
}

// F5 in mode 5 without free placement: the sign-choice dialog.
void fkChooseSign(SignClickContext& c) {
  // The scene gets the sign's point and direction as plain values, while the state itself is
  // passed along. ZNchooseSign sets the mode on its own, hence the wrapper that records the last
  // mode.
  SignEditorState& s = c.m.s;
  SignChoiceScene sc{s, c.m.t, c.m.sceneRootGroup, c.m.modelsChild, c.m.placedMarkCount, &c.w.curObject};
  sc.x = s.znSignX;
  sc.y = s.znSignY;
  sc.x2 = s.znSignDirX;
  sc.y2 = s.znSignDirY;
  fkKeepLastMode(s, [&] { ZNchooseSign(sc); });
}

// F8 in mode 5 with free placement: the object dialog.
void fkFreeObject(SignClickContext& c) {
  // Unlike fkChooseSign, this passes the addresses of znSignX and znSignY, so the step can change
  // the stored point itself. It also gets the preview that F9 later switches between adjusting and
  // confirming.
  SignEditorState& s = c.m.s;
  FreeObjectScene sc{s,
                     c.m.t,
                     c.m.sceneRootGroup,
                     c.m.modelsChild,
                     c.m.placedMarkCount,
                     &c.w.curObject,
                     &c.w.nob,
                     &c.w.nobModelFile,
                     &s.znSignX,
                     &s.znSignY,
                     &c.w.preview};
  fkKeepLastMode(s, [&] { ZNputFreeObject(sc); });
}

// F5 in mode 15: each scene switch found flips its first child.
void fkFlipSwitches(SignClickContext& c) {
  SignWork& w = c.w;
  for (int k = 0; k < 4; ++k) {
    // Stays null when there is no scene root, when no node has the name, or when the first node
    // found is not a switch, since asSwitch() then gives null.
    osg::Switch* sw = nullptr;
    if (c.m.sceneRootGroup) {
      TukFindNode finder(kFkSwitchNames[k]);
      c.m.sceneRootGroup->accept(finder);
      if (!finder.found.empty()) sw = finder.found.front()->asSwitch();
    }
    if (!sw) {
      // fkShowAll skips a switch marked as not found, so a reference left from an earlier press is
      // not used.
      w.fkSwitchFound[k] = false;
      continue;
    }
    w.fkSwitch[k] = sw;
    w.fkSwitchFound[k] = true;
    // A switch without children has no value 0 to flip, so the count is tested first.
    if (sw->getNumChildren() > 0) sw->setValue(0, !sw->getValue(0));
    // The flag and the child flip together, so they stay in step as long as they began alike.
    // fkShowAll goes by the flag, not by the child's value.
    w.fkSwitchOn[k] = !w.fkSwitchOn[k];
  }
}

// F6 in mode 15: everything the switches and the background hid comes back.
void fkShowAll(SignClickContext& c) {
  SignWork& w = c.w;
  for (int k = 0; k < 4; ++k) {
    // Passes over a switch that was not found at the last F5, one already on, and one whose node
    // is no longer held. What remains was turned off by F5 and is turned on again.
    if (!w.fkSwitchFound[k] || w.fkSwitchOn[k] || !w.fkSwitch[k].valid()) continue;
    if (w.fkSwitch[k]->getNumChildren() > 0) w.fkSwitch[k]->setValue(0, true);
    w.fkSwitchOn[k] = true;
  }
  BackgroundState& bg = w.background;
  if (bg.stabPlaced && !bg.stabShown) {
    // Either of the two may be null or empty; the other is still turned on, and the flag below
    // covers both.
    for (osg::Switch* sw : {bg.stabModels.get(), bg.stabRoot.get()})
      if (sw && sw->getNumChildren() > 0) sw->setValue(0, true);
    bg.stabShown = true;
  }
  // Called when the ground is hidden, so F6 on a scene already showing it does not put it a second
  // time.
  if (!bg.groundShown) ZNputFon(bg, c.m.sceneRootGroup, c.m.modelsChild, 255, 0, 0);
}

void fkKeyF5(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  planedit::PlanTables& t = c.m.t;
  // Read once on entry. A row that changes the mode returns at once, so one key press cannot run
  // on into the row of the mode it has just set. A mode that matches no row leaves the key without
  // effect.
  const SignMode mode = signMode(s.znMode);
  if (mode == SignMode::SceneryModes) return znSetMode(s, SignMode::TreeRowStart);
  if (mode == SignMode::DrawnLines) {
    // fkLeaveDrawnLineDelete puts this back to 0 when F12 leaves the deletion.
    w.drawnFile = 2;
    ZNshowLD2(c.m.modelsChild, 1, 0, 0, 0);
    return znSetMode(s, SignMode::DrawnLineDeletePick);
  }
  if (mode == SignMode::Stops) {
    // F5, F6 and F8 all go from Stops to StopPlace with the lamp markers shown; what tells them
    // apart afterwards is this value: 3, 4 or 20.
    s.znMode89Kind = 3;
    fkShowLampMarks(c);
    return znSetMode(s, SignMode::StopPlace);
  }
  if (mode == SignMode::StreetModes) return znSetMode(s, SignMode::Marking);
  if (mode == SignMode::Marking) {
    // Cleared so that the new line begins with its own first click and does not join a point left
    // from an earlier line.
    w.line.firstPoint = false;
    return znSetMode(s, SignMode::StretchStartLine);
  }
  if (mode == SignMode::BumpConfirm) return znSetMode(s, SignMode::BumpSignPlace);
  if (mode == SignMode::SignGroupConfirm) {
    // The group being built sits one row past l_cms, and its k was set to 0 when the group was
    // begun. With k from 0 to 3 the next sign can be placed; at 4 box 176 appears and the mode
    // stays. The bounds test comes first because it guards the subscript.
    const int next = t.l_cms + 1;
    if (next >= 0 && next < static_cast<int>(t.cms.size()) && t.cms[next].k >= 4) {
      TukSysClass::tukBox(176, 0, 1, "");
      return;
    }
    return znSetMode(s, SignMode::SignGroupSignPlace);
  }
  if (mode == SignMode::LaneObjects) {
    // Two limits apply, the fixed 200 rows and the table's actual size. With l_cms at 198 the new
    // row is 199, the last that fits; at 199 it would be 200, so the box appears and the editor
    // goes to Idle.
    const int next = t.l_cms + 1;
    if (next >= kFkCmsRows || next >= static_cast<int>(t.cms.size())) {
      TukSysClass::tukBox(55, 0, 1, "l_cms > LIM200");
      return znSetMode(s, SignMode::Idle);
    }
    fkShowLampMarks(c);
    // fkLeaveSignGroup removes nodes by both names, so names left from the previous object must
    // not survive into the new group.
    w.curObjectName = w.curObjectName2 = "Nothing";
    // The row is prepared, but l_cms is not raised here, so leaving with F12 at this point leaves
    // the table's last index as it was.
    t.cms[next].k = 0;
    return znSetMode(s, SignMode::SignGroupLine);
  }
  if (mode == SignMode::LaneObjectChoice) return fkRacAnswer(c);
  if (mode == SignMode::SuspendedSignChoice) return fkSuspendedAnswer(c);
  if (mode == SignMode::Kiosks) {
    SignHandlerWork& h = w.handler;
    // The count and the three points go together: the lane is clicked from the start again.
    h.kioClicks = 0;
    std::fill(h.kioA, h.kioA + 2, 0.0f);
    std::fill(h.kioB, h.kioB + 2, 0.0f);
    std::fill(h.kioC, h.kioC + 2, 0.0f);
    return znSetMode(s, SignMode::KioskLanePoints);
  }
  if (mode == SignMode::RouteChosen) {
    const int route = w.handler.route.current;
    // A route number below 1 means none is chosen. The marks go once the route has been written;
    // if the write fails they stay, and so does the mode.
    if (route >= 1 && znWriteRouteShow(route)) fkRemoveRouteMarks(c);
    return;
  }
  if (mode == SignMode::Signs) {
    TukSysClass::tukBox(33, 0, 2, "\n(произвольная расстановка знаков)");
    return;
  }
  // F5 works as a toggle here. From Idle, with free placement allowed, it sets both flags to 1 and
  // enters SignPlace; pressed again there, it finds znSignKind at 1, clears both and returns to
  // Idle. Switching off is tested before the permission, so it works even if the permission has
  // since gone.
  if (mode == SignMode::Idle || (mode == SignMode::SignPlace && s.znFreePlacement == 1)) {
    if (s.znSignKind == 1) {
      if (c.m.placedMarkCount) *c.m.placedMarkCount = 0;
      s.znFreePlacement = 0;
      s.znSignKind = 0;
      return znSetMode(s, SignMode::Idle);
    }
    if (s.znFreePlacementAllowed) {
      if (c.m.placedMarkCount) *c.m.placedMarkCount = 0;
      s.znFreePlacement = 1;
      s.znSignKind = 1;
      return znSetMode(s, SignMode::SignPlace);
    }
    TukSysClass::tukBox(92, 0, 1, "");
    return;
  }
  if (mode == SignMode::PlanView) return fkFlipSwitches(c);
  // F5 and F8 share SignChoice: without free placement F5 opens the sign dialog, with it F8 opens
  // the object dialog. The other key does nothing in either case.
  if (mode == SignMode::SignChoice && s.znFreePlacement == 0) return fkChooseSign(c);
}

void fkKeyF6(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  const SignMode mode = signMode(s.znMode);
  if (mode == SignMode::SceneryModes) {
    // The zones are drawn first so the user can see what to pick. Without a zone file nothing is
    // drawn, yet the mode still changes.
    ZNshowFT(fkTreeZonesSaved(), c.m.modelsChild);
    return znSetMode(s, SignMode::TreeZonePick);
  }
  if (mode == SignMode::Stops) {
    s.znMode89Kind = 4;
    fkShowLampMarks(c);
    return znSetMode(s, SignMode::StopPlace);
  }
  if (mode == SignMode::StreetModes) {
    // Starts a drawing session with no lines. The group's name must remain "tmp_drwln", because
    // fkLeaveDrawnLines finds it by that name, drops the reference and sets the count back to -1.
    w.drawn.drwCount = -1;
    w.drawnGroup = new osg::MatrixTransform;
    w.drawnGroup->setName("tmp_drwln");
    if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(w.drawnGroup.get());
    return znSetMode(s, SignMode::DrawnLines);
  }
  if (mode == SignMode::Marking) {
    w.line.firstPoint = false;
    return znSetMode(s, SignMode::ToCrossingLine);
  }
  if (mode == SignMode::RouteChosen) {
    // The other side of F5 in this mode: the written route show is removed and the routes are
    // drawn again, subject to znRouteShowOn. The mode stays RouteChosen.
    if (w.handler.route.current >= 1) {
      znRemoveRouteShow();
      ZN_show_all_routes(c.m.t, s.znRouteShowOn != 0, c.m.modelsChild);
    }
    return;
  }
  if (mode == SignMode::NamePlates) return znSetMode(s, SignMode::StreetsNamed);
  if (mode == SignMode::PlanView) {
    fkShowAll(c);
    return znSetMode(s, SignMode::MapLabels);
  }
  // F6 climbs back through the label modes one press at a time: LabelAdjust to LabelChangePick,
  // then MapLabels, StreetsNamed and Idle.
  if (mode == SignMode::LabelAdjust || mode == SignMode::LabelNewSegment) {
    fkRemove(c, {"2^"});
    return znSetMode(s, SignMode::LabelChangePick);
  }
  if (mode == SignMode::LabelRemove || mode == SignMode::LabelChangePick) return znSetMode(s, SignMode::MapLabels);
  if (mode == SignMode::MapLabels) {
    // The marks are refreshed while MapLabels is still the current mode; the label helpers are
    // then taken from both groups, as they hang under the scene root and under modelsChild.
    ZNrefreshMarks(c.m);
    fkRemoveRoot(c, {"xzero^", "_st_name"});
    fkRemove(c, {"1^", "2^"});
    return znSetMode(s, SignMode::StreetsNamed);
  }
  if (mode == SignMode::StreetsNamed) {
    fkRemove(c, {"1^", "2^"});
    return znSetMode(s, SignMode::Idle);
  }
  if (mode == SignMode::StreetNaming) return znNamingReset(c);
  if (mode == SignMode::Idle) return znNamingStart(c);
}

void fkKeyF7(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  SignHandlerWork& h = w.handler;
  const SignMode mode = signMode(s.znMode);
  if (mode == SignMode::SceneryModes) {
    // Clears the hint, its text and the leftover marks; the mode remains SceneryModes.
    s.znMode94Hint = 0;
    if (c.m.hud) c.m.hud->addText("znakmode", 10, 750, "", osg::Vec4f(1, 1, 1, 1), 20);
    fkRemoveRoot(c, {"tastop_n", "tastop_d", "^~", "<~", ">~"});
    return;
  }
  if (mode == SignMode::Stops) {
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"st_select", "tmp_perp"});
    return znSetMode(s, SignMode::StopDeletePick);
  }
  if (mode == SignMode::Marking) {
    w.line.firstPoint = false;
    return znSetMode(s, SignMode::SegmentLine);
  }
  // Works from any step of the lamp work. The marker is detached before its reference is cleared,
  // since afterwards there would be no way to reach it in the scene.
  if (fkBetween(mode, SignMode::LampPick, SignMode::LampMoveConfirm)) {
    fkDetach(w.curMarker.get());
    w.curMarker = nullptr;
    fkRemoveLampMarks(c);
    return znSetMode(s, SignMode::Idle);
  }
  if (mode == SignMode::Idle) return znSetMode(s, SignMode::MoreModes);
  if (mode == SignMode::StreetModes) return znSetMode(s, SignMode::Idle);
  if (mode == SignMode::Kiosks) {
    // The counts drop to zero before the buffers are freed, so no count refers to entries that are
    // gone.
    h.kiosk.kioCount = h.kiosk.afsCount = 0;
    fkRemove(c, {"^tmp^kioafs"});
    h.kioClicks = h.delClicks = 0;
    znFreeKioAfsBuffers(h.kiosk);
    return znSetMode(s, SignMode::Idle);
  }
  if (mode == SignMode::KioskLanePoints || mode == SignMode::KioskDeleteArea) {
    h.kioClicks = h.delClicks = 0;
    return znSetMode(s, SignMode::Kiosks);
  }
  // Goes back one step rather than out: preview to points, points to Kiosks, and Kiosks to Idle
  // with three presses of F7.
  if (mode == SignMode::KioskLanePreview) {
    h.kioClicks = h.delClicks = 0;
    fkRemove(c, {"^tmp^kioafs"});
    return znSetMode(s, SignMode::KioskLanePoints);
  }
  if (mode == SignMode::KioskDeleteConfirm) {
    h.delClicks = 0;
    // The four corners are cleared along with the click count, so a new deletion area starts from
    // nothing.
    for (float* p : {h.delA, h.delB, h.delC, h.delD}) p[0] = p[1] = 0.0f;
    fkRemove(c, {"^del^kioafs"});
    return znSetMode(s, SignMode::Kiosks);
  }
}

void fkKeyF8(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  const SignMode mode = signMode(s.znMode);
  if (mode == SignMode::Stops) {
    s.znMode89Kind = 20;
    fkShowLampMarks(c);
    return znSetMode(s, SignMode::StopPlace);
  }
  if (mode == SignMode::StreetModes) {
    // Remembered because F6 in RouteChosen reads it when it draws the routes again. The marks
    // drawn here are removed by fkLeaveStops.
    s.znRouteShowOn = 1;
    ZN_show_all_routes(c.m.t, true, c.m.modelsChild);
    znRemoveRouteShow();
    return znSetMode(s, SignMode::Stops);
  }
  if (mode == SignMode::Marking) {
    w.line.firstPoint = false;
    return znSetMode(s, SignMode::SplitLine);
  }
  if (mode == SignMode::Idle) {
    ViewPickState& pick = ViewPickState::instance();
    // While a selection is shown or being cancelled in the other view, F8 does nothing, so a new
    // pick cannot start over one that is unfinished.
    if (pick.selectionShown || pick.selectionCancel) return;
    // The free view picks the next object clicked there.
    pick.objectPickEnabled = true;
    return znSetMode(s, SignMode::ObjectPick);
  }
  if (mode == SignMode::NamePlates) {
    // The refresh callback captures c by reference, so it is good for the length of this call and
    // must not be stored for later.
    ZNputAllStab(w.fkStabs, w.background, c.m.t, s, c.make, w.names.joints, c.m.sceneRootGroup, c.m.modelsChild,
                 [&c] { ZNrefreshMarks(c.m); });
    return;
  }
  if (mode == SignMode::SignChoice && s.znFreePlacement == 1) return fkFreeObject(c);
}

void fkKeyF9(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  const SignMode mode = signMode(s.znMode);
  if ((mode == SignMode::SignConfirm || mode == SignMode::ObjectAdjust) && s.znFreePlacement == 1) {
    // The adjustment keys act on the pending object while the flag is set;
    // Return stores it once it is clear again.
    ObjectPreview& p = c.w.preview;
    // A flag of 0 becomes 1 and leads to ObjectAdjust; the next press makes it 0 and leads back to
    // SignConfirm. Flag and mode are set together and have to agree.
    p.flag = p.flag == 1 ? 0 : 1;
    return znSetMode(s, p.flag == 1 ? SignMode::ObjectAdjust : SignMode::SignConfirm);
  }
  // Reached in these two modes when free placement is off: there is no free object to adjust, so
  // F9 is ignored.
  if (mode == SignMode::SignConfirm || mode == SignMode::ObjectAdjust) return;
  if (mode == SignMode::NamePlates) {
    TukSysClass::tukBox(33, 0, 2, "");
    return;
  }
  if (mode == SignMode::StreetsNamed) return znSetMode(s, SignMode::NamePlates);
}

// F12 leaves the mode's work: what it showed or took back, then the mode
// it was entered from. One step per group of modes; a mode without one
// keeps F12 as nothing.
void fkLeaveTrees(SignClickContext& c) {
  // Shared by the whole range from TreeRowStart to TreeZoneDeleteConfirm, so it removes the marks
  // of all those steps whichever one was reached.
  fkRemove(c, {"1^", "2^", "3^", "4^", "6^", "7^"});
  fkBandOff(c);
  c.w.line.firstPoint = false;
  znSetMode(c.m.s, SignMode::SceneryModes);
}

void fkLeaveDrawnLineDelete(SignClickContext& c) {
  c.w.drawnFile = 0;
  c.w.line.firstPoint = false;
  fkRemove(c, {"1^", "2^", "3^", "4^", "deldrwln"});
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveBillboardLine(SignClickContext& c) {
  fkBandOff(c);
  c.w.line.firstPoint = false;
  znSetMode(c.m.s, SignMode::Billboards);
}

void fkLeaveBillboardPick(SignClickContext& c) {
  fkRemoveRoot(c, {"bbiclick"});
  znSetMode(c.m.s, SignMode::Billboards);
}

void fkLeaveBillboards(SignClickContext& c) {
  fkRemoveRoot(c, {"bbimark", "bbiclick"});
  znSetMode(c.m.s, SignMode::SceneryModes);
}

void fkLeaveMeasure(SignClickContext& c) {
  fkBandOff(c);
  c.w.line.firstPoint = false;
  // Measuring does not have one fixed mode to go back to; it returns to the one kept in
  // distReturnMode.
  znSetMode(c.m.s, c.w.distReturnMode);
}

void fkLeaveBuildings(SignClickContext& c) {
  // Two separate things are reset: the flag behind an optional pointer, and the band drawn by the
  // HUD.
  if (c.m.rubberBand) *c.m.rubberBand = false;
  fkBandOff(c);
  c.w.line.firstPoint = false;
  c.w.picks.bldSelected = -1;
  fkRemoveRoot(c, {"bldmark", "st_select", "tmp_perp"});
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveStopDelete(SignClickContext& c) {
  // -1 stands for no stop selected, so a later deletion cannot act on the one left here.
  c.w.handler.tasSelected = -1;
  fkRemoveRoot(c, {"tastop_d"});
  znSetMode(c.m.s, SignMode::Stops);
}

void fkLeaveStopPlace(SignClickContext& c) {
  c.w.line.firstPoint = false;
  fkRemoveRoot(c, {"st_select", "tmp_perp"});
  znSetMode(c.m.s, SignMode::Stops);
}

void fkLeaveStops(SignClickContext& c) {
  // Leaving the stops: the dump shows what this visit added.
  znPrintTAS(c.m.t, 0);
  // Takes down what was put up on the way in: the lamp markers from choosing a stop kind and the
  // route marks from F8 in StreetModes.
  fkRemoveLampMarks(c);
  fkRemoveRouteMarks(c);
  c.w.line.firstPoint = false;
  fkRemoveRoot(c, {"st_select", "tmp_perp"});
  znSetMode(c.m.s, SignMode::StreetModes);
}

void fkLeaveDrawnLines(SignClickContext& c) {
  SignWork& w = c.w;
  fkRemove(c, {"vp_mark_line"});
  fkBandOff(c);
  w.drawn.drwCount = -1;
  w.line.firstPoint = false;
  fkRemoveRoot(c, {"tmp_drwln"});
  w.drawnGroup = nullptr;
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveMarking(SignClickContext& c) {
  c.w.line.firstPoint = false;
  fkRemoveRoot(c, {"st_select", "tmp_perp", "tmp_cenlin"});
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveBump(SignClickContext& c) {
  c.w.line.firstPoint = false;
  fkRemoveCurrentName(c);
  fkRemoveRoot(c, {"st_select", "tmp_perp"});
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveSignGroup(SignClickContext& c) {
  c.w.line.firstPoint = false;
  fkRemoveCurrentName(c);
  ZNdelAllNodesByName(c.m.modelsChild, c.w.curObjectName2);
  fkRemoveRoot(c, {"tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"});
  znSetMode(c.m.s, SignMode::Idle);
}

// Rolls the table's last index back to the saved one: with 4 saved and l_rac at 6, rows 5 and 6 no
// longer count. A saved -1 empties the table, and a saved value above l_rac is ignored.
void fkLeaveRoadObjects(SignClickContext& c) {
  SignWork& w = c.w;
  planedit::PlanTables& t = c.m.t;
  // Only a taken index goes back, and never forward past what is there.
  if (w.fkSavedRacLast >= -1 && w.fkSavedRacLast <= t.l_rac) t.l_rac = w.fkSavedRacLast;
  w.line.firstPoint = false;
  fkRemoveCurrentName(c);
  fkRemoveRoot(c, {"tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"});
  znSetMode(c.m.s, SignMode::Idle);
}

void fkLeaveSuspendedSign(SignClickContext& c) {
  SignWork& w = c.w;
  planedit::PlanTables& t = c.m.t;
  // Both the hung sign and the current marker are detached through their references, which are
  // cleared only after that.
  fkDetach(w.fkSuspendedPreview.get());
  w.fkSuspendedPreview = nullptr;
  fkDetach(w.curMarker.get());
  w.curMarker = nullptr;
  fkRemoveCurrentName(c);
  fkRemoveRoot(c, {"tmp_zpdv"});
  fkRemoveLampMarks(c);
  // Signs and suspended signs are kept in two tables, and each last index goes back by itself
  // under the same range test, so one can be restored while the other stays.
  if (w.fkSavedZn1Last >= -1 && w.fkSavedZn1Last <= t.l_znak1) t.l_znak1 = w.fkSavedZn1Last;
  if (w.fkSavedZpodvLast >= -1 && w.fkSavedZpodvLast <= t.l_zpodv) t.l_zpodv = w.fkSavedZpodvLast;
  znSetMode(c.m.s, SignMode::Signs);
}

void fkLeaveObjectPick(SignClickContext& c) {
  SignWork& w = c.w;
  // The marker shown at the picked object goes with the pick.
  fkDetach(w.curMarker.get());
  w.curMarker = nullptr;
  fkDetach(w.pickMark.get());
  w.pickMark = nullptr;
  ViewPickState& pick = ViewPickState::instance();
  // F8 in Idle refuses to start while either of these two flags is set, so both must be cleared
  // here or the next pick could not begin.
  pick.selectionShown = false;
  pick.selectionCancel = false;
  pick.objectPickEnabled = true;
  pick.pickAvailable = false;
  znSetMode(c.m.s, SignMode::Idle);
}

// For modes that leave nothing in the scene to take down by this key.
void fkLeaveToIdle(SignClickContext& c) { znSetMode(c.m.s, SignMode::Idle); }

void fkLeaveMapLabels(SignClickContext& c) {
  fkRemove(c, {"1^"});
  znSetMode(c.m.s, SignMode::LabelChangePick);
}

using FkStep = void (*)(SignClickContext&);

// F12's step for each mode from first to last.
struct FkLeave {
  // Both ends are included; a single mode is written with first equal to last.
  SignMode first, last;
  FkStep step;
};

// The first row whose range holds the mode acts, so if ranges overlapped the earlier row would
// win. A new mode needs a check of which range its value falls into: outside all of them F12 does
// nothing, inside one it gets that row's cleanup.
constexpr FkLeave kF12Steps[] = {
    {SignMode::MapLabels, SignMode::MapLabels, fkLeaveMapLabels},
    {SignMode::ObjectPick, SignMode::ObjectPick, fkLeaveToIdle},
    {SignMode::ObjectPicked, SignMode::ObjectPicked, fkLeaveObjectPick},
    {SignMode::Signs, SignMode::TrafficLights, fkLeaveToIdle},
    {SignMode::WireFirstPost, SignMode::WireFirstPost, fkLeaveSuspendedSign},
    {SignMode::WireSecondPost, SignMode::SuspendedSignSaved, fkLeaveSuspendedSign},
    {SignMode::RoadObjects, SignMode::LaneObjectConfirm, fkLeaveRoadObjects},
    {SignMode::AutoSignObjectsLine, SignMode::AutoSignObjectsConfirm, fkLeaveRoadObjects},
    {SignMode::SignGroupLine, SignMode::SignGroupConfirm, fkLeaveSignGroup},
    {SignMode::BumpLine, SignMode::BumpSignConfirm, fkLeaveBump},
    {SignMode::StretchStartLine, SignMode::SplitConfirm, fkLeaveMarking},
    {SignMode::DrawnLines, SignMode::DrawnLineConfirm, fkLeaveDrawnLines},
    {SignMode::Stops, SignMode::Stops, fkLeaveStops},
    {SignMode::StopPlace, SignMode::StopDeletePick, fkLeaveStopPlace},
    {SignMode::StopDeleteConfirm, SignMode::StopDeleteConfirm, fkLeaveStopDelete},
    {SignMode::MoreModes, SignMode::BuildingStreetLine, fkLeaveBuildings},
    {SignMode::MeasurePoints, SignMode::MeasuredDistance, fkLeaveMeasure},
    {SignMode::Billboards, SignMode::Billboards, fkLeaveBillboards},
    {SignMode::BillboardPicked, SignMode::BillboardPicked, fkLeaveBillboardPick},
    {SignMode::BillboardLine, SignMode::BillboardLine, fkLeaveBillboardLine},
    {SignMode::DrawnLineDeletePick, SignMode::DrawnLineDeleteConfirm, fkLeaveDrawnLineDelete},
    {SignMode::BusLaneCrossing, SignMode::BusLaneCrossing, fkLeaveDrawnLines},
    {SignMode::TreeRowStart, SignMode::TreeZoneDeleteConfirm, fkLeaveTrees},
    {SignMode::SignMovePlace, SignMode::SignMoving, fkLeaveObjectPick},
};

void fkKeyF12(SignClickContext& c) {
  const SignMode mode = signMode(c.m.s.znMode);
  for (const FkLeave& e : kF12Steps)
    if (fkBetween(mode, e.first, e.last)) return e.step(c);
}

}  // namespace

namespace signedit {

// Returns true for every function key listed, even when the current mode gives it nothing to do,
// so the result says whether the key belongs to this handler and not whether something changed.
bool znFunctionKey(SignClickContext& c, int key) {
  switch (key) {
    case kKeyF1:
      TukSysClass::tukBox1(znFunctionKeyHelpText().c_str(), kFunctionKeyHelpTitle);
      return true;
    case kKeyF5: fkKeyF5(c); return true;
    case kKeyF6: fkKeyF6(c); return true;
    case kKeyF7: fkKeyF7(c); return true;
    case kKeyF8: fkKeyF8(c); return true;
    case kKeyF9: fkKeyF9(c); return true;
    case kKeyF10:
      // Unlike F5 to F9, F10 and F11 have one mode each, so the test stands here without a
      // function of its own.
      if (c.m.s.znMode == SignMode::StreetsNamed) znMapLabels(c);
      return true;
    case kKeyF11:
      if (c.m.s.znMode == SignMode::MapLabels) {
        // Clears the marks of the label work before removal starts; F6 leads from LabelRemove back
        // to MapLabels.
        fkRemove(c, {"1^"});
        znSetMode(c.m.s, SignMode::LabelRemove);
      }
      return true;
    case kKeyF12: fkKeyF12(c); return true;
    default: return false;
  }
}

}  // namespace signedit
