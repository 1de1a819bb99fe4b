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

bool fkBetween(int mode, int low, int high) { return mode >= low && mode <= high; }

// Removal below modelsChild and below the scene root.
void fkRemove(SignClickContext& c, std::initializer_list<const char*> names) {
  for (const char* n : names) ZNdelAllNodesByName(c.m.modelsChild, n);
}
void fkRemoveRoot(SignClickContext& c, std::initializer_list<const char*> names) {
  for (const char* n : names) ZNdelAllNodesByName2(c.m.sceneRootGroup, n);
}
void fkRemoveLampMarks(SignClickContext& c) {
  ZNdelAllNodesByNode(c.m.sceneRootGroup, "^fnr", c.w.lamps.lampMarksShown);
}
void fkRemoveRouteMarks(SignClickContext& c) {
  for (const char* n : {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^"})
    ZNdelAllNodesByName(c.m.modelsChild, n);
}
void fkRemoveCurrentName(SignClickContext& c) { ZNdelAllNodesByName(c.m.modelsChild, c.w.curObjectName); }

void fkBandOff(SignClickContext& c) {
  if (c.m.hud) c.m.hud->setRubberBand(false);
}

// A node taken out of every group that holds it.
void fkDetach(osg::Node* node) {
  if (!node) return;
  osg::ref_ptr<osg::Node> keep = node;
  while (node->getNumParents() > 0) node->getParent(0)->removeChild(node);
}

// The lamp markers under the scene root, unless they are shown already.
void fkShowLampMarks(SignClickContext& c) {
  if (c.w.lamps.lampMarksShown) return;
  osg::ref_ptr<osg::MatrixTransform> marks = znShowFnrMarks(c.w.lamps);
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(marks.get());
}

double fkLaneWidth(SignClickContext& c) {
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.m.parm ? *c.m.parm : defaults;
  parm.KVOflagParm();
  return parm.laneWidth();
}

bool fkTreeZonesSaved() { return kvo::fileExists(kvo::nativePath("Scene000.g03")); }

// Steps that set the mode themselves report it through s.znMode only; the
// last mode follows here so the next frame shows the new prompt.
template <class Step>
void fkKeepLastMode(SignEditorState& s, Step step) {
  const int before = s.znMode;
  step();
  if (s.znMode != before) s.znLastMode = before;
}

// F5 in mode 48: the RAC object's answer and its preview.
void fkRacAnswer(SignClickContext& c) {
  if (!kvo01man::runEditorDialog("kwb12.exe", {}, "kwb12.out")) return;
  SignWork& w = c.w;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  const RacScene scene{c.m.sceneRootGroup, c.m.modelsChild, nullptr};
  int end = w.line.end;
  RacPut put;
  const int next = znRacAnswerStep(c.m.t, parm2, w.line.seg, end, w.racFlagWord, "kwb12.out", fkLaneWidth(c),
                                   w.line.x1, w.line.y1, w.line.x2, w.line.y2, scene, w.racAnswer, put);
  if (next < 0) return;
  w.line.end = end;
  w.racLane = w.racAnswer.lane;
  w.racModel = w.racAnswer.model;
  if (next == 49) {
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
  ZNdelAllNodesByName2(c.m.sceneRootGroup, "st_select");
  if (!kvo01man::runEditorDialog("kwb11.exe", {}, "kwb11.out")) return;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  const double d = std::hypot(wire.signX - wire.lx1, wire.signY - wire.ly1);
  const osg::ref_ptr<osg::Node> old = w.fkSuspendedPreview;
  osg::ref_ptr<osg::Node> hung;
  SignAnswer answer;
  const int next = znSuspendedAnswerStep(d, fkLaneWidth(c), w.racFlagWord, "kwb11.out", wire.wireAngle, wire.signX,
                                         wire.signY, parm2.znPodvZ(), w.curObject.get(), answer, hung);
  if (next < 0) return;
  // Whatever the answer, the earlier sign leaves the wire.
  fkDetach(old.get());
  w.fkSuspendedPreview = nullptr;
  w.racAnswer = answer;
  w.racLane = answer.lane;
  w.racModel = answer.model;
  if (next == 41) {
    wire.lineState = 0;
    wire.lx1 = wire.ly1 = wire.lx2 = wire.ly2 = 0;
  } else if (next == 43) {
    w.fkSuspendedPreview = hung;
  }
  znSetMode(c.m.s, next);
}

// F5 in mode 5 without free placement: the sign-choice dialog.
void fkChooseSign(SignClickContext& c) {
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
    osg::Switch* sw = nullptr;
    if (c.m.sceneRootGroup) {
      TukFindNode finder(kFkSwitchNames[k]);
      c.m.sceneRootGroup->accept(finder);
      if (!finder.found.empty()) sw = finder.found.front()->asSwitch();
    }
    if (!sw) {
      w.fkSwitchFound[k] = false;
      continue;
    }
    w.fkSwitch[k] = sw;
    w.fkSwitchFound[k] = true;
    if (sw->getNumChildren() > 0) sw->setValue(0, !sw->getValue(0));
    w.fkSwitchOn[k] = !w.fkSwitchOn[k];
  }
}

// F6 in mode 15: everything the switches and the background hid comes back.
void fkShowAll(SignClickContext& c) {
  SignWork& w = c.w;
  for (int k = 0; k < 4; ++k) {
    if (!w.fkSwitchFound[k] || w.fkSwitchOn[k] || !w.fkSwitch[k].valid()) continue;
    if (w.fkSwitch[k]->getNumChildren() > 0) w.fkSwitch[k]->setValue(0, true);
    w.fkSwitchOn[k] = true;
  }
  BackgroundState& bg = w.background;
  if (bg.stabPlaced && !bg.stabShown) {
    for (osg::Switch* sw : {bg.stabModels.get(), bg.stabRoot.get()})
      if (sw && sw->getNumChildren() > 0) sw->setValue(0, true);
    bg.stabShown = true;
  }
  if (!bg.groundShown) ZNputFon(bg, c.m.sceneRootGroup, c.m.modelsChild, 255, 0, 0);
}

void fkKeyF5(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  planedit::PlanTables& t = c.m.t;
  const int mode = s.znMode;
  if (mode == 94) return znSetMode(s, 107);
  if (mode == 84) {
    w.drawnFile = 2;
    ZNshowLD2(c.m.modelsChild, 1, 0, 0, 0);
    return znSetMode(s, 104);
  }
  if (mode == 88) {
    s.znMode89Kind = 3;
    fkShowLampMarks(c);
    return znSetMode(s, 89);
  }
  if (mode == 22) return znSetMode(s, 73);
  if (mode == 73) {
    w.line.firstPoint = false;
    return znSetMode(s, 61);
  }
  if (mode == 58) return znSetMode(s, 59);
  if (mode == 55) {
    const int next = t.l_cms + 1;
    if (next >= 0 && next < static_cast<int>(t.cms.size()) && t.cms[next].k >= 4) {
      TukSysClass::tukBox(176, 0, 1, "");
      return;
    }
    return znSetMode(s, 54);
  }
  if (mode == 46) {
    const int next = t.l_cms + 1;
    if (next >= kFkCmsRows || next >= static_cast<int>(t.cms.size())) {
      TukSysClass::tukBox(55, 0, 1, "l_cms > LIM200");
      return znSetMode(s, 0);
    }
    fkShowLampMarks(c);
    w.curObjectName = w.curObjectName2 = "Nothing";
    t.cms[next].k = 0;
    return znSetMode(s, 53);
  }
  if (mode == 48) return fkRacAnswer(c);
  if (mode == 42) return fkSuspendedAnswer(c);
  if (mode == 30) {
    SignHandlerWork& h = w.handler;
    h.kioClicks = 0;
    std::fill(h.kioA, h.kioA + 2, 0.0f);
    std::fill(h.kioB, h.kioB + 2, 0.0f);
    std::fill(h.kioC, h.kioC + 2, 0.0f);
    return znSetMode(s, 31);
  }
  if (mode == 28) {
    const int route = w.handler.route.current;
    if (route >= 1 && znWriteRouteShow(route)) fkRemoveRouteMarks(c);
    return;
  }
  if (mode == 20) {
    TukSysClass::tukBox(33, 0, 2, "\n(произвольная расстановка знаков)");
    return;
  }
  if (mode == 0 || (mode == 3 && s.znFreePlacement == 1)) {
    if (s.znSignKind == 1) {
      if (c.m.placedMarkCount) *c.m.placedMarkCount = 0;
      s.znFreePlacement = 0;
      s.znSignKind = 0;
      return znSetMode(s, 0);
    }
    if (s.znFreePlacementAllowed) {
      if (c.m.placedMarkCount) *c.m.placedMarkCount = 0;
      s.znFreePlacement = 1;
      s.znSignKind = 1;
      return znSetMode(s, 3);
    }
    TukSysClass::tukBox(92, 0, 1, "");
    return;
  }
  if (mode == 15) return fkFlipSwitches(c);
  if (mode == 5 && s.znFreePlacement == 0) return fkChooseSign(c);
}

void fkKeyF6(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  const int mode = s.znMode;
  if (mode == 94) {
    ZNshowFT(fkTreeZonesSaved(), c.m.modelsChild);
    return znSetMode(s, 110);
  }
  if (mode == 88) {
    s.znMode89Kind = 4;
    fkShowLampMarks(c);
    return znSetMode(s, 89);
  }
  if (mode == 22) {
    w.drawn.drwCount = -1;
    w.drawnGroup = new osg::MatrixTransform;
    w.drawnGroup->setName("tmp_drwln");
    if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(w.drawnGroup.get());
    return znSetMode(s, 84);
  }
  if (mode == 73) {
    w.line.firstPoint = false;
    return znSetMode(s, 74);
  }
  if (mode == 28) {
    if (w.handler.route.current >= 1) {
      znRemoveRouteShow();
      ZN_show_all_routes(c.m.t, s.znRouteShowOn != 0, c.m.modelsChild);
    }
    return;
  }
  if (mode == 16) return znSetMode(s, 9);
  if (mode == 15) {
    fkShowAll(c);
    return znSetMode(s, 10);
  }
  if (mode == 13 || mode == 14) {
    fkRemove(c, {"2^"});
    return znSetMode(s, 12);
  }
  if (mode == 11 || mode == 12) return znSetMode(s, 10);
  if (mode == 10) {
    ZNrefreshMarks(c.m);
    fkRemoveRoot(c, {"xzero^", "_st_name"});
    fkRemove(c, {"1^", "2^"});
    return znSetMode(s, 9);
  }
  if (mode == 9) {
    fkRemove(c, {"1^", "2^"});
    return znSetMode(s, 0);
  }
  if (mode == 8) return znNamingReset(c);
  if (mode == 0) return znNamingStart(c);
}

void fkKeyF7(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  SignHandlerWork& h = w.handler;
  const int mode = s.znMode;
  if (mode == 94) {
    s.znMode94Hint = 0;
    if (c.m.hud) c.m.hud->addText("znakmode", 10, 750, "", osg::Vec4f(1, 1, 1, 1), 20);
    fkRemoveRoot(c, {"tastop_n", "tastop_d", "^~", "<~", ">~"});
    return;
  }
  if (mode == 88) {
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"st_select", "tmp_perp"});
    return znSetMode(s, 91);
  }
  if (mode == 73) {
    w.line.firstPoint = false;
    return znSetMode(s, 78);
  }
  if (fkBetween(mode, 37, 39)) {
    fkDetach(w.curMarker.get());
    w.curMarker = nullptr;
    fkRemoveLampMarks(c);
    return znSetMode(s, 0);
  }
  if (mode == 0) return znSetMode(s, 93);
  if (mode == 22) return znSetMode(s, 0);
  if (mode == 30) {
    h.kiosk.kioCount = h.kiosk.afsCount = 0;
    fkRemove(c, {"^tmp^kioafs"});
    h.kioClicks = h.delClicks = 0;
    znFreeKioAfsBuffers(h.kiosk);
    return znSetMode(s, 0);
  }
  if (mode == 31 || mode == 34) {
    h.kioClicks = h.delClicks = 0;
    return znSetMode(s, 30);
  }
  if (mode == 32) {
    h.kioClicks = h.delClicks = 0;
    fkRemove(c, {"^tmp^kioafs"});
    return znSetMode(s, 31);
  }
  if (mode == 35) {
    h.delClicks = 0;
    for (float* p : {h.delA, h.delB, h.delC, h.delD}) p[0] = p[1] = 0.0f;
    fkRemove(c, {"^del^kioafs"});
    return znSetMode(s, 30);
  }
}

void fkKeyF8(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  const int mode = s.znMode;
  if (mode == 88) {
    s.znMode89Kind = 20;
    fkShowLampMarks(c);
    return znSetMode(s, 89);
  }
  if (mode == 22) {
    s.znRouteShowOn = 1;
    ZN_show_all_routes(c.m.t, true, c.m.modelsChild);
    znRemoveRouteShow();
    return znSetMode(s, 88);
  }
  if (mode == 73) {
    w.line.firstPoint = false;
    return znSetMode(s, 82);
  }
  if (mode == 0) {
    ViewPickState& pick = ViewPickState::instance();
    if (pick.selectionShown || pick.selectionCancel) return;
    // The free view picks the next object clicked there.
    pick.objectPickEnabled = true;
    return znSetMode(s, 18);
  }
  if (mode == 16) {
    ZNputAllStab(w.fkStabs, w.background, c.m.t, s, c.make, w.names.joints, c.m.sceneRootGroup, c.m.modelsChild,
                 [&c] { ZNrefreshMarks(c.m); });
    return;
  }
  if (mode == 5 && s.znFreePlacement == 1) return fkFreeObject(c);
}

void fkKeyF9(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  const int mode = s.znMode;
  if ((mode == 6 || mode == 17) && s.znFreePlacement == 1) {
    // The adjustment keys act on the pending object while the flag is set;
    // Return stores it once it is clear again.
    ObjectPreview& p = c.w.preview;
    p.flag = p.flag == 1 ? 0 : 1;
    return znSetMode(s, p.flag == 1 ? 17 : 6);
  }
  if (mode == 6 || mode == 17) return;
  if (mode == 16) {
    TukSysClass::tukBox(33, 0, 2, "");
    return;
  }
  if (mode == 9) return znSetMode(s, 16);
}

void fkKeyF12(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  SignWork& w = c.w;
  planedit::PlanTables& t = c.m.t;
  const int mode = s.znMode;
  if (fkBetween(mode, 107, 111)) {
    fkRemove(c, {"1^", "2^", "3^", "4^", "6^", "7^"});
    fkBandOff(c);
    w.line.firstPoint = false;
    return znSetMode(s, 94);
  }
  if (mode == 104 || mode == 105) {
    w.drawnFile = 0;
    w.line.firstPoint = false;
    fkRemove(c, {"1^", "2^", "3^", "4^", "deldrwln"});
    return znSetMode(s, 0);
  }
  if (mode == 103) {
    fkBandOff(c);
    w.line.firstPoint = false;
    return znSetMode(s, 101);
  }
  if (mode == 102) {
    fkRemoveRoot(c, {"bbiclick"});
    return znSetMode(s, 101);
  }
  if (mode == 101) {
    fkRemoveRoot(c, {"bbimark", "bbiclick"});
    return znSetMode(s, 94);
  }
  if (mode == 99 || mode == 100) {
    fkBandOff(c);
    w.line.firstPoint = false;
    return znSetMode(s, w.distReturnMode);
  }
  if (fkBetween(mode, 93, 98)) {
    if (c.m.rubberBand) *c.m.rubberBand = false;
    fkBandOff(c);
    w.line.firstPoint = false;
    w.picks.bldSelected = -1;
    fkRemoveRoot(c, {"bldmark", "st_select", "tmp_perp"});
    return znSetMode(s, 0);
  }
  if (mode == 92) {
    w.handler.tasSelected = -1;
    fkRemoveRoot(c, {"tastop_d"});
    return znSetMode(s, 88);
  }
  if (fkBetween(mode, 89, 91)) {
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"st_select", "tmp_perp"});
    return znSetMode(s, 88);
  }
  if (mode == 88) {
    // Leaving the stops: the dump shows what this visit added.
    znPrintTAS(t, 0);
    fkRemoveLampMarks(c);
    fkRemoveRouteMarks(c);
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"st_select", "tmp_perp"});
    return znSetMode(s, 22);
  }
  if (fkBetween(mode, 84, 87) || mode == 106) {
    fkRemove(c, {"vp_mark_line"});
    fkBandOff(c);
    w.drawn.drwCount = -1;
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"tmp_drwln"});
    w.drawnGroup = nullptr;
    return znSetMode(s, 0);
  }
  if (fkBetween(mode, 61, 83)) {
    w.line.firstPoint = false;
    fkRemoveRoot(c, {"st_select", "tmp_perp", "tmp_cenlin"});
    return znSetMode(s, 0);
  }
  if (fkBetween(mode, 56, 60)) {
    w.line.firstPoint = false;
    fkRemoveCurrentName(c);
    fkRemoveRoot(c, {"st_select", "tmp_perp"});
    return znSetMode(s, 0);
  }
  if (fkBetween(mode, 53, 55)) {
    w.line.firstPoint = false;
    fkRemoveCurrentName(c);
    ZNdelAllNodesByName(c.m.modelsChild, w.curObjectName2);
    fkRemoveRoot(c, {"tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"});
    return znSetMode(s, 0);
  }
  if (fkBetween(mode, 45, 49) || mode == 51 || mode == 52) {
    // Only a taken index goes back, and never forward past what is there.
    if (w.fkSavedRacLast >= -1 && w.fkSavedRacLast <= t.l_rac) t.l_rac = w.fkSavedRacLast;
    w.line.firstPoint = false;
    fkRemoveCurrentName(c);
    fkRemoveRoot(c, {"tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"});
    return znSetMode(s, 0);
  }
  if (mode == 36 || fkBetween(mode, 40, 44)) {
    fkDetach(w.fkSuspendedPreview.get());
    w.fkSuspendedPreview = nullptr;
    fkDetach(w.curMarker.get());
    w.curMarker = nullptr;
    fkRemoveCurrentName(c);
    fkRemoveRoot(c, {"tmp_zpdv"});
    fkRemoveLampMarks(c);
    if (w.fkSavedZn1Last >= -1 && w.fkSavedZn1Last <= t.l_znak1) t.l_znak1 = w.fkSavedZn1Last;
    if (w.fkSavedZpodvLast >= -1 && w.fkSavedZpodvLast <= t.l_zpodv) t.l_zpodv = w.fkSavedZpodvLast;
    return znSetMode(s, 20);
  }
  if (mode == 19 || mode == 112 || mode == 113) {
    // The marker shown at the picked object goes with the pick.
    fkDetach(w.curMarker.get());
    w.curMarker = nullptr;
    fkDetach(w.pickMark.get());
    w.pickMark = nullptr;
    ViewPickState& pick = ViewPickState::instance();
    pick.selectionShown = false;
    pick.selectionCancel = false;
    pick.objectPickEnabled = true;
    pick.pickAvailable = false;
    return znSetMode(s, 0);
  }
  if (mode == 18 || mode == 20 || mode == 21) return znSetMode(s, 0);
  if (mode == 10) {
    fkRemove(c, {"1^"});
    return znSetMode(s, 12);
  }
}

}  // namespace

namespace signedit {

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
      if (c.m.s.znMode == 9) znMapLabels(c);
      return true;
    case kKeyF11:
      if (c.m.s.znMode == 10) {
        fkRemove(c, {"1^"});
        znSetMode(c.m.s, 11);
      }
      return true;
    case kKeyF12: fkKeyF12(c); return true;
    default: return false;
  }
}

}  // namespace signedit
