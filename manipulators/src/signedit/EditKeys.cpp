// Delete, Insert, Tab and BackSpace of the sign editor, mode by mode, and
// the preview of a pending sign on its pole.
#include <manipulators/SignEditKeys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/Matrixd>
#include <osgGA/GUIEventAdapter>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignChoice.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignKiosks.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignStops.h>
#include <manipulators/ViewPickState.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

namespace {

using planedit::PlanTables;
using signedit::SignClickContext;
using signedit::SignEditorState;
using signedit::SignMode;
using signedit::znSetMode;

// Turns the four editing keys into actions on the plan tables, the scene and the editor's mode.
// znEditKey picks a handler by key, and the handler picks the action by the current mode; most
// actions change a table, refresh the nodes drawn from it and set the mode that follows. Single
// objects are marked as deleted in their rows, which stay in place, while whole tables are emptied
// by setting their last index to -1. A pending sign is rebuilt through znMakePolePreview, and its
// old preview gives way only after every model of the new one has loaded.
static_assert(signedit::kKeyDelete == osgGA::GUIEventAdapter::KEY_Delete &&
                  signedit::kKeyInsert == osgGA::GUIEventAdapter::KEY_Insert &&
                  signedit::kKeyTab == osgGA::GUIEventAdapter::KEY_Tab &&
                  signedit::kKeyBackSpace == osgGA::GUIEventAdapter::KEY_BackSpace,
              "the editing keys are the event adapter's");

constexpr double kEditKeysPi = 3.141592653589793;
// 65536 bytes, the read limit passed for the sign dialog's two answer files.
constexpr std::size_t kEditKeysTextLimit = 64 * 1024;
constexpr const char* kEditKeysMarkModel = "_kvo_data/zn1metka.ive";
constexpr const char* kEditKeysPole = "_kvo_data/zn_stolb.ive";
constexpr const char* kEditKeysTmpPole = "_kvo_data/tmpstolb.ive";

void editKeysDetach(osg::Node* n) {
  if (!n) return;
  // The parents may hold the last references to the node. Without this one, removing it from the
  // final parent could destroy it while the loop still asks for its parent count.
  const osg::ref_ptr<osg::Node> keep = n;
  while (n->getNumParents() > 0) n->getParent(0)->removeChild(n);
}

// Every node of the name below start, removed from all its parents.
void editKeysRemoveNamed(osg::Node* start, const std::string& name) {
  if (!start) return;
  // The walk is finished before anything is detached, since removing nodes during it would change
  // the child lists being walked.
  TukFindNode finder(name);
  start->accept(finder);
  for (const auto& n : finder.found) editKeysDetach(n.get());
}

// OSG applies the left matrix first, so the model turns about its own origin and is then moved to
// its place. In the other order it would swing round the world origin: with half a turn and x = 10
// it would land at -10.
osg::Matrixd editKeysPlaced(double angle, double x, double y, double z) {
  return osg::Matrixd::rotate(angle, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(x, y, z);
}

// Null covers a missing group, an index past the children and a child that is no MatrixTransform,
// so callers need one test before they set a matrix.
osg::MatrixTransform* editKeysTransformChild(osg::Group* g, unsigned i) {
  if (!g || i >= g->getNumChildren()) return nullptr;
  osg::Transform* t = g->getChild(i)->asTransform();
  return t ? t->asMatrixTransform() : nullptr;
}

// ---- Delete ---------------------------------------------------------

// After an entry left its table: the table's old marks (the nodes named a
// and b) give way to those marks() draws from it now, and the mode goes
// back to mode.
template <class Marks>
void editKeysRedrawMarks(SignClickContext& c, const char* a, const char* b, Marks marks, SignMode mode) {
  signedit::ZNdelAllNodesByName2(c.m.sceneRootGroup, a);
  signedit::ZNdelAllNodesByName2(c.m.sceneRootGroup, b);
  // marks() runs after the caller has changed the table, so it draws the new state. No node or no
  // root merely skips the drawing; the mode changes all the same.
  if (osg::ref_ptr<osg::Node> m = marks(); m && c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(m.get());
  znSetMode(c.m.s, mode);
}

void editKeysDeleteBillboard(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const int sel = c.w.picks.bbiSelected;
  // The row is marked, not taken out, so the entries behind it keep their indexes. A selection
  // outside the table changes no row, but the marks are still redrawn.
  if (sel >= 0 && sel <= t.l_bbi && sel < static_cast<int>(t.abbi.size())) {
    // A lawn strip's ground files are rebuilt by the plan editor's save;
    // removing them here would lose every other strip when leaving unsaved.
    t.abbi[sel].g = -1;
  }
  editKeysRedrawMarks(c, "bbimark", "bbiclick", [&t] { return signedit::znShowBbi(t); }, SignMode::Billboards);
}

void editKeysDeleteStop(SignClickContext& c) {
  PlanTables& t = c.m.t;
  signedit::SignHandlerWork& h = c.w.handler;
  signedit::znBlockTAS(t, h.tasSelected);
  // Cleared so that the selection no longer points at the stop just blocked.
  h.tasSelected = -1;
  editKeysRedrawMarks(c, "tastop_d", "tastop_n", [&t] { return planedit::znPutAllTASmarks(t); }, SignMode::Stops);
}

void editKeysDeleteKiosks(SignClickContext& c) {
  signedit::KioskState& k = c.w.handler.kiosk;
  signedit::ZNdelAllNodesByName(c.m.modelsChild, "^put^kioafs");
  signedit::ZNdelAllNodesByName2(c.m.sceneRootGroup, "^put^kioafs");
  k.kioCount = 0;
  k.afsCount = 0;
  signedit::znFreeKioAfsBuffers(k);
  // Sets the object table back to its saved last index, which puts the rows above it out of use.
  // With 40 saved and l_nob at 52, rows 41..52 no longer count.
  c.m.t.l_nob = k.savedLastObject;
  znSetMode(c.m.s, SignMode::Idle);
}

void editKeysClearKioskLane(SignClickContext& c) {
  signedit::SignHandlerWork& h = c.w.handler;
  // The click count and the three picked points are reset together, so the next lane starts from
  // its first click.
  h.kioClicks = 0;
  for (float* v : {h.kioA, h.kioB, h.kioC}) v[0] = v[1] = 0;
  znSetMode(c.m.s, SignMode::KioskDeleteArea);
}

void editKeysDeleteRoute(SignClickContext& c) {
  signedit::RouteState& r = c.w.handler.route;
  // The route is cleared before all routes are drawn again, so the new drawing comes from the
  // changed table.
  signedit::znClearRoute(c.m.t, r.tram, r.current);
  signedit::ZN_show_all_routes(c.m.t, r.tram, c.m.modelsChild);
  c.m.s.znMessageText.clear();
  znSetMode(c.m.s, SignMode::RouteChangePick);
}

void editKeysDeleteRouteSegment(SignClickContext& c) {
  signedit::RouteState& r = c.w.handler.route;
  // When the segment cannot be removed, the drawing and the mode stay as they are and the pick
  // remains open.
  if (!signedit::znRemoveSegmentRoute(c.m.t, r.tram, r.selected, r.current)) return;
  signedit::ZN_show_all_routes(c.m.t, r.tram, c.m.modelsChild);
  znSetMode(c.m.s, SignMode::RouteChosen);
}

void editKeysDeleteSignTable(SignClickContext& c) {
  if (TukSysClass::tukBox(114, 1, 3, "") != 1) return;
  // The last index is inclusive and the tables are walked from 0 to it, so -1 means empty. The
  // rows themselves are not wiped.
  c.m.t.l_znak1 = -1;
  TukSysClass::tukBox(115, 0, 2, "");
}

void editKeysDeletePlates(SignClickContext& c) {
  signedit::BackgroundState& bg = c.w.background;
  // Does nothing unless plates have been placed; the flag is cleared below, so a second Delete
  // does not repeat the work or the message.
  if (!bg.stabPlaced) return;
  signedit::ZNdelAllNodesByName(c.m.modelsChild, "t_all");
  signedit::ZNdelAllNodesByNode(c.m.sceneRootGroup, "m_all", c.w.lamps.lampMarksShown);
  signedit::ZNdelAllNodesByNode(c.m.sceneRootGroup, "_tsnum", c.w.lamps.lampMarksShown);
  bg.stabPlaced = false;
  bg.stabShown = false;
  c.m.t.l_nts = -1;
  c.m.t.l_pts = -1;
  if (c.make) c.make->KVOreadTSnodes();
  TukSysClass::tukBox(54, 0, 2, "");
}

void editKeysDeleteLabels(SignClickContext& c) {
  const int answer = TukSysClass::tukBox(46, 2, 3, "");
  // Answer 2 leaves everything alone. Answer 1 also forgets the stored label places; any other
  // answer keeps them and just takes the drawn labels away. Both of these go on to the mode with
  // the named streets drawn as bars.
  if (answer == 2) return;
  PlanTables& t = c.m.t;
  if (answer == 1) {
    for (int seg = 1; seg <= t.l_st; ++seg) {
      if (seg < static_cast<int>(t.mn.size())) t.mn[seg] = planedit::LabelPlace{};
      if (seg < static_cast<int>(t.mw.size())) t.mw[seg] = planedit::LabelPlace{};
    }
  }
  c.w.names.stnmChanged = 0;
  signedit::ZNdelAllNodesByName2(c.m.sceneRootGroup, "_st_name");
  if (c.m.modelsChild) {
    // Segment numbers start at 1. A stid of 0 or more means that the segment has a name, and just
    // those segments get a bar.
    for (int seg = 1; seg <= t.l_st && seg < static_cast<int>(t.stid.size()); ++seg)
      if (t.stid[seg] >= 0)
        c.m.modelsChild->addChild(
            signedit::znMakeLineGeode(2, c.m.s.znMarkerBarWidth, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg])
                .get());
  }
  znSetMode(c.m.s, SignMode::StreetsNamed);
}

bool editKeysAnyNamed(const PlanTables& t) {
  for (int seg = 1; seg <= t.l_st && seg < static_cast<int>(t.stid.size()); ++seg)
    if (t.stid[seg] >= 0) return true;
  return false;
}

void editKeysDeleteNames(SignClickContext& c) {
  // Either a named segment or the selection flag is enough to ask the question; with neither, the
  // key passes without a message.
  if (!editKeysAnyNamed(c.m.t) && !c.m.s.znStreetNameSel) return;
  if (TukSysClass::tukBox(39, 1, 3, "") != 1) return;
  signedit::znDeleteAllStreetNames(c);
  znSetMode(c.m.s, SignMode::Idle);
}

void editKeysHideMarks(SignClickContext& c) {
  signedit::ReferenceMarks& m = c.w.marks;
  const int last = std::min(m.last, static_cast<int>(m.state.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    // State 0 is a mark on show and 2 a hidden one; other states are left alone. The name must be
    // built just as in editKeysShowMarks, or the node would not be found.
    if (m.state[i] != 0) continue;
    editKeysRemoveNamed(c.m.sceneRootGroup, "-_" + std::to_string(i));
    m.state[i] = 2;
  }
  // Goes back to the mode from which Insert entered the reference marks.
  znSetMode(c.m.s, m.returnMode);
}

void editKeysDelete(SignClickContext& c) {
  // Modes not listed ignore the key, yet znEditKey still reports it as handled.
  switch (c.m.s.znMode) {
    case SignMode::BillboardPicked: editKeysDeleteBillboard(c); break;
    case SignMode::StopDeleteConfirm: editKeysDeleteStop(c); break;
    case SignMode::KioskScenePreview: editKeysDeleteKiosks(c); break;
    case SignMode::Kiosks: editKeysClearKioskLane(c); break;
    case SignMode::RouteChosen: editKeysDeleteRoute(c); break;
    case SignMode::RouteSegmentPicked: editKeysDeleteRouteSegment(c); break;
    case SignMode::ObjectPicked: signedit::znDeletePickedObject(c); break;
    case SignMode::Signs: editKeysDeleteSignTable(c); break;
    case SignMode::NamePlates: editKeysDeletePlates(c); break;
    case SignMode::MapLabels: editKeysDeleteLabels(c); break;
    case SignMode::StreetNaming:
    case SignMode::StreetsNamed: editKeysDeleteNames(c); break;
    case SignMode::ReferenceMarks: editKeysHideMarks(c); break;
    default: break;
  }
}

// ---- the pending sign on its pole ---------------------------------------

// The model names of the signs on the pending pole: the first is the
// current sign; the others come from the sign dialog's answer while it is
// there.
std::vector<std::string> editKeysPoleSigns(SignClickContext& c) {
  std::vector<std::string> names{c.m.s.znCurSignName};
  int count = c.w.poleSignCount;
  std::string countText, signText, error;
  signedit::SignChoice choice;
  int fileCount = 0;
  // The order of this chain matters: the count must be parsed first, because the sign lines are
  // read against it. If any link fails, the answer is treated as absent and at most the current
  // sign remains.
  const bool answered = kvo::readFile(kvo::nativePath("zntemp00.txt"), countText, kEditKeysTextLimit) &&
                        signedit::znParseSignCount(countText, fileCount, error) && fileCount >= 1 &&
                        kvo::readFile(kvo::nativePath("zntemp01.txt"), signText, kEditKeysTextLimit) &&
                        signedit::znParseSignLines(signText, fileCount, choice, error);
  // A count already known takes precedence over the file's. With none known and an answer of 2
  // signs the count is 2; without an answer it is 1.
  if (count < 1) count = answered ? fileCount : 1;
  // Three is the limit because znMakePolePreview has three heights to hang signs at.
  count = std::min(count, 3);
  for (int i = 1; i < count; ++i) {
    const signedit::CatalogueEntry* e =
        answered && i < choice.count ? signedit::znCatalogueEntry(choice.group[i], choice.index[i]) : nullptr;
    // Stops here instead of skipping the sign: names[i] is hung at height i, so a gap would move
    // the later signs to the wrong heights.
    if (!e) break;
    names.push_back(e->name);
  }
  // Stores the number of names really found. A count of 3 with the answer files gone thus falls to
  // 1.
  c.w.poleSignCount = static_cast<int>(names.size());
  return names;
}

osg::ref_ptr<osg::Node> editKeysReadModel(const std::string& path) {
  // The message is shown here, so a caller that gets null need only give up.
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath(path));
  if (!model) TukSysClass::tukBox(1, 0, 1, path.c_str());
  return model;
}

// Insert and Tab in mode 6: the pending sign's preview rebuilt under a new
// "ZNS" name. setUp changes the pending sign and undo takes it back when a
// model cannot be read, so the old preview stays as it was.
template <class SetUp, class Undo>
void editKeysRebuildPending(SignClickContext& c, SetUp setUp, Undo undo) {
  // Has to run before the preview is made, because znMakePolePreview reads the pole kind and the
  // angle from the editor state that setUp changes.
  setUp();
  const int number = signedit::findMaxNom(c.m.t, "ZNS");
  char name[32];
  // The number is padded to five digits, so 42 gives "v~ZNS00042"; a negative result is taken as
  // 0.
  std::snprintf(name, sizeof name, "v~ZNS%05d", number < 0 ? 0 : number);
  osg::ref_ptr<osg::MatrixTransform> group = signedit::znMakePolePreview(c, name);
  if (!group) {
    undo();
    return;
  }
  // Only now, with the new group complete, does the old preview leave the scene. curObject, its
  // name and the child of modelsChild must change together, since BackSpace removes the preview
  // through curObject.
  if (c.w.curObject && c.m.modelsChild) c.m.modelsChild->removeChild(c.w.curObject.get());
  c.w.curObject = group;
  c.w.curObjectName = name;
  if (c.m.modelsChild) c.m.modelsChild->addChild(group.get());
}

// Insert and Tab act on a sign in SignConfirm only while this holds; for other signs the key does
// nothing there.
bool editKeysPendingOnePoint(const SignEditorState& s) { return s.znSignKind == 1 && s.znFreePlacement == 0; }

// ---- Insert -------------------------------------------------------------

void editKeysInsert(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  switch (s.znMode) {
    case SignMode::Signs:
    case SignMode::SignPlace:
      // Remembered so that a second Insert, or Delete in the reference marks, returns to the mode
      // that was left.
      c.w.marks.returnMode = s.znMode;
      znSetMode(s, SignMode::ReferenceMarks);
      break;
    case SignMode::ReferenceMarks: znSetMode(s, c.w.marks.returnMode); break;
    case SignMode::SignConfirm: {
      if (!editKeysPendingOnePoint(s)) break;
      // A copy for undo. The value -1 makes znMakePolePreview take the temporary pole together
      // with its own set of sign heights.
      const signed char kind = s.znPendingPoleKind;
      editKeysRebuildPending(
          c, [&] { s.znPendingPoleKind = -1; }, [&] { s.znPendingPoleKind = kind; });
      break;
    }
    default: break;
  }
}

// ---- Tab ----------------------------------------------------------------

void editKeysTurnBump(SignClickContext& c) {
  PlanTables& t = c.m.t;
  // The sign flips before it is used, so presses add half a turn and take it off by turns. From
  // bumpTurn = 1 the first press subtracts pi and the second adds it, and the angle does not grow
  // without end.
  c.w.bumpTurn = -c.w.bumpTurn;
  // The row just past the last counted one holds the bump still waiting to be confirmed. It has to
  // lie inside the vector, since l_idn does not cover it.
  const int i = t.l_idn + 1;
  if (i < 0 || i >= static_cast<int>(t.idn.size())) return;
  planedit::BumpEntry& e = t.idn[i];
  e.a = static_cast<float>(e.a + c.w.bumpTurn * kEditKeysPi);
  if (osg::MatrixTransform* at = editKeysTransformChild(c.w.curObject.get(), 0))
    at->setMatrix(editKeysPlaced(e.a, e.x, e.y, 0));
}

void editKeysTurnGroupSign(SignClickContext& c) {
  PlanTables& t = c.m.t;
  c.w.cmsTurn = -c.w.cmsTurn;
  const int i = t.l_cms + 1;
  if (i < 0 || i >= static_cast<int>(t.cms.size())) return;
  planedit::CmsEntry& e = t.cms[i];
  // e.k counts the signs of the group, and the last of them is turned: with k = 3 that is slot 2.
  // The test keeps the slot within 0..3.
  if (e.k < 1 || e.k > 4) return;
  const int k = e.k - 1;
  e.pa[k] = static_cast<float>(e.pa[k] + c.w.cmsTurn * kEditKeysPi);
  osg::Group* signs = c.w.groupSigns.get();
  // The newest sign is expected as the last child of groupSigns. A node added behind it would be
  // turned in its place, or, if it is no transform, nothing would turn.
  if (signs && signs->getNumChildren() > 0)
    if (osg::MatrixTransform* at = editKeysTransformChild(signs, signs->getNumChildren() - 1))
      at->setMatrix(editKeysPlaced(e.pa[k], e.px[k], e.py[k], 0));
}

void editKeysTurnSuspended(SignClickContext& c) {
  c.w.podvTurn = -c.w.podvTurn;
  signedit::WireWork& wire = c.w.wire;
  // As with the bump, the alternating factor makes two presses cancel out. The angle is kept in
  // radians.
  wire.wireAngle += c.w.podvTurn * kEditKeysPi;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  // The preview is the last transform put into the current object group.
  osg::Group* group = c.w.curObject.get();
  // n runs from the child count down to 1 and n - 1 is used as the index, so the unsigned counter
  // cannot wrap below 0 in an empty group. The first transform met from the back is the one to
  // turn.
  for (unsigned n = group ? group->getNumChildren() : 0; n > 0; --n) {
    if (osg::MatrixTransform* at = editKeysTransformChild(group, n - 1)) {
      at->setMatrix(editKeysPlaced(wire.wireAngle, wire.signX, wire.signY, parm2.znPodvZ() - 0.02));
      break;
    }
  }
}

void editKeysNobParams(SignClickContext& c) {
  const signedit::ObjectPreview& p = c.w.preview;
  // Base values and changes are handed over separately, not added up.
  signedit::NobAdjust a;
  a.angle = p.baseAngle;
  a.dAngle = p.dAngle;
  a.scale = p.baseScale;
  a.dScale = p.dScale;
  a.height = p.baseZ;
  a.dHeight = p.dz;
  signedit::znNobParamsFile(a);
}

void editKeysTurnLabel(SignClickContext& c) {
  signedit::LabelWork& l = c.w.label;
  l.dAngle += 180.0f;
  // Only values above 360 are brought back, so 360 itself can stay: from 0 the presses give 180,
  // 360, 180. From 30 they give 210 and then 30 again.
  if (l.dAngle > 360.0f) l.dAngle -= 360.0f;
  // The old label goes before the new one is drawn; if the drawing fails, l.node stays null and
  // does not refer to a detached node.
  editKeysDetach(l.node.get());
  l.node = nullptr;
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.m.parm ? *c.m.parm : defaults;
  parm.KVOflagParm();
  signedit::NameLabelContext nc{c.m.t, parm, c.m.s, c.w.names, c.m.sceneRootGroup};
  osg::Group* root = c.m.sceneRootGroup;
  // ZNmodDrawText does not return the node it adds, so a grown child count shows that there is
  // one, and it is taken from the end. The count must be read after the detach: with ten children,
  // one removed and one added would otherwise look like no change.
  const unsigned before = root ? root->getNumChildren() : 0;
  if (signedit::ZNmodDrawText(nc, l.segment, l.dSize, l.dx, l.dy, l.dAngle) && root &&
      root->getNumChildren() > before)
    l.node = root->getChild(root->getNumChildren() - 1);
}

void editKeysToggleAdvice(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  const bool show = !s.znAdviceShown;
  // The text is replaced under the same key, "sovet", so an empty string takes the advice off the
  // screen. Without a HUD just the flag changes.
  if (c.m.hud) c.m.hud->addText("sovet", 10, 730, show ? TukSysClass::prompt(50) : "", osg::Vec4f(1, 1, 0, 1), 17);
  s.znAdviceShown = show ? 1 : 0;
}

void editKeysShowMarks(SignClickContext& c) {
  signedit::ReferenceMarks& m = c.w.marks;
  const int last = std::min(m.last, static_cast<int>(m.state.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    // Only marks hidden by editKeysHideMarks come back; those on show are not added twice.
    if (m.state[i] != 2) continue;
    m.state[i] = 0;
    osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath(kEditKeysMarkModel));
    if (!model || !c.m.sceneRootGroup) continue;
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrixd::translate(m.x[i], m.y[i], 0));
    // The index is part of the name, and editKeysHideMarks looks the node up by it.
    at->setName("-_" + std::to_string(i));
    at->addChild(model.get());
    c.m.sceneRootGroup->addChild(at.get());
  }
  // Ends in Signs whichever mode returnMode holds, unlike Delete in the same mode.
  znSetMode(c.m.s, SignMode::Signs);
}

void editKeysTurnPending(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  // Both old values are copied before the change so that undo can put them back exactly if a model
  // cannot be read.
  const bool was = c.w.signTurned;
  const double angle = s.znSignAngle;
  editKeysRebuildPending(
      c,
      [&] {
        c.w.signTurned = !was;
        // Degrees here, not radians as for the bump and the group sign. The flag chooses the
        // direction, so 90 becomes 270 and then 90 again.
        s.znSignAngle = was ? angle - 180.0 : angle + 180.0;
      },
      [&] {
        c.w.signTurned = was;
        s.znSignAngle = angle;
      });
}

void editKeysTab(SignClickContext& c) {
  const SignMode mode = signedit::signMode(c.m.s.znMode);
  if (mode == SignMode::BumpSignConfirm) return editKeysTurnBump(c);
  if (mode == SignMode::SignGroupConfirm) return editKeysTurnGroupSign(c);
  if (mode == SignMode::SuspendedSignConfirm) return editKeysTurnSuspended(c);
  // Comes after the three confirm modes but before the others: while an object preview is active,
  // Tab opens its parameters even in a mode that has an action of its own below.
  if (c.w.preview.flag == 1) return editKeysNobParams(c);
  switch (mode) {
    case SignMode::MapLabels: znSetMode(c.m.s, SignMode::PlanView); break;
    case SignMode::LabelAdjust: editKeysTurnLabel(c); break;
    case SignMode::PlanView: editKeysToggleAdvice(c); break;
    case SignMode::ReferenceMarks: editKeysShowMarks(c); break;
    case SignMode::SignConfirm:
      if (editKeysPendingOnePoint(c.m.s)) editKeysTurnPending(c);
      break;
    default: break;
  }
}

// ---- BackSpace ----------------------------------------------------------

void editKeysBackSpace(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  if (s.znMode == SignMode::RouteSegmentPicked || s.znMode == SignMode::RouteStreetConfirm) {
    signedit::ZNdelAllNodesByName(c.m.modelsChild, "7^");
    // The new mode is worked out from the old one before znSetMode is entered, so both cases can
    // share the call.
    znSetMode(s, s.znMode == SignMode::RouteSegmentPicked ? SignMode::RouteChosen : SignMode::RouteFirstStreet);
    return;
  }
  ViewPickState& pick = ViewPickState::instance();
  // A shown pick takes the whole key press. Once selectionCancel is set this test fails, so a
  // further press goes on to the steps below.
  if (pick.selectionShown && !pick.selectionCancel) {
    // The next frame removes the pick mark.
    pick.selectionCancel = true;
    return;
  }
  signedit::LabelWork& l = c.w.label;
  PlanTables& t = c.m.t;
  // Takes back an adjusted label: the stored place returns from the backup, and the identity
  // matrix undoes the shift of the drawn node. The steps below still run after it.
  if (s.znMode == SignMode::LabelRemove && l.picked && l.segment > 0 && l.segment < static_cast<int>(t.mn.size())) {
    t.mn[l.segment] = l.backup;
    if (auto* at = dynamic_cast<osg::MatrixTransform*>(l.node.get())) at->setMatrix(osg::Matrixd::identity());
  }
  if (s.znSignKind == 2 && c.m.rubberBand && *c.m.rubberBand) {
    if (c.m.hud) c.m.hud->setRubberBand(false);
    *c.m.rubberBand = false;
  }
  int* placed = c.m.placedMarkCount;
  // Must stand before the SignConfirm step. That step sets SignChoice and raises the count, so in
  // the other order one key press would fall through both and go back two stages.
  if (s.znMode == SignMode::SignChoice && placed && *placed > 0) {
    znSetMode(s, SignMode::SignPlace);
    // The mark is taken to be the last child of modelsChild, so nothing may be added behind it
    // while SignChoice lasts.
    if (c.m.modelsChild && c.m.modelsChild->getNumChildren() > 0)
      c.m.modelsChild->removeChild(c.m.modelsChild->getNumChildren() - 1);
    --*placed;
  }
  if (s.znMode == SignMode::SignConfirm && s.znSignKind == 1) {
    znSetMode(s, SignMode::SignChoice);
    if (c.w.curObject && c.m.modelsChild) c.m.modelsChild->removeChild(c.w.curObject.get());
    // Puts the mark back at the sign's point and counts it, which is the state the SignChoice step
    // above relies on for the next press.
    signedit::setZnakMarker1(c.m, s.znSignX, s.znSignY);
    if (placed) ++*placed;
    // The answer files and the count go together: editKeysPoleSigns would otherwise hang the
    // additional signs of the abandoned answer on the next pole.
    std::remove(kvo::nativePath("zntemp00.txt").c_str());
    std::remove(kvo::nativePath("zntemp01.txt").c_str());
    c.w.poleSignCount = 0;
  }
}

}  // namespace

namespace signedit {

// True means that the key belongs to the editor, even if the current mode has no action for it;
// false leaves other keys to the caller.
bool znEditKey(SignClickContext& c, int key) {
  switch (key) {
    case kKeyDelete: editKeysDelete(c); return true;
    case kKeyInsert: editKeysInsert(c); return true;
    case kKeyTab: editKeysTab(c); return true;
    case kKeyBackSpace: editKeysBackSpace(c); return true;
    default: return false;
  }
}

void znDeletePickedObject(SignClickContext& c) {
  ViewPickState& pick = ViewPickState::instance();
  const std::string name = pick.pickedObjectName;
  int kind = 0, number = 0;
  // A name that does not parse ends the call before the scene or a table is touched.
  if (!znParseObjectName(1, name.c_str(), &kind, &number)) return;
  PlanTables& t = c.m.t;
  osg::Group* root = c.m.sceneRootGroup;
  // The number is narrowed to 16 bits like the table's value, so both sides wrap alike: 40000 is
  // compared as -25536.
  const auto sameNumber = [number](std::int16_t n) { return n == static_cast<std::int16_t>(number); };
  // The name of the object of the same number and another kind.
  const auto partner = [&name](const char* kindLetters) { return name.substr(0, 2) + kindLetters + name.substr(5); };

  if (!pick.pickedNode) {
    TukSysClass::tukBox(55, 0, 2, "tuk_mod_node");
  } else {
    // The node leaves the scene before its row is marked. The kinds handled in this switch return
    // directly and skip the redrawing of marks at the end.
    editKeysDetach(pick.pickedNode.get());
    switch (kind) {
      case kKindIdn:
        // Runs through the whole table without stopping at the first match, so all rows with this
        // number are marked.
        for (int i = 0; i <= t.l_idn && i < static_cast<int>(t.idn.size()); ++i)
          if (sameNumber(t.idn[i].n)) t.idn[i].b = planedit::kDeleted;
        return;
      case kKindZnc:
      case kKindCms: {
        const bool zncPicked = kind == kKindZnc;
        const bool both = TukSysClass::tukBox(zncPicked ? 178 : 174, 1, 3, "") == 1;
        if (both) editKeysRemoveNamed(root, partner(zncPicked ? "CMS" : "ZNC"));
        // When both objects go, the rows are marked deleted. When one stays, the state tells which
        // was removed: 15 for the ZNC object, 14 for the CMS one.
        const std::uint8_t state = both ? planedit::kDeleted : zncPicked ? 15 : 14;
        for (int i = 0; i <= t.l_cms && i < static_cast<int>(t.cms.size()); ++i)
          if (sameNumber(t.cms[i].n)) t.cms[i].b = state;
        return;
      }
      case kKindRac:
        for (int i = 0; i <= t.l_rac && i < static_cast<int>(t.rac.size()); ++i)
          if (sameNumber(t.rac[i].n)) t.rac[i].b = planedit::kDeleted;
        return;
      case kKindZnp:
        for (int i = 0; i <= t.l_znak1 && i < static_cast<int>(t.znak1.size()); ++i)
          if (sameNumber(t.znak1[i].nom)) t.znak1[i].b = planedit::kDeleted;
        // These rows are marked through n itself and not through a state byte, so the value
        // kDeletedBeam replaces the number.
        for (int i = 0; i <= t.l_zpodv && i < static_cast<int>(t.zpodv.size()); ++i)
          if (sameNumber(t.zpodv[i].n)) t.zpodv[i].n = planedit::kDeletedBeam;
        editKeysRemoveNamed(root, name);
        return;
      default: break;
    }
  }

  // The kinds kept in one table row each.
  const auto markRow = [](int row, std::uint8_t* state, const char* missing) {
    // A row that was not found gets a message naming the table's index, and no table is changed.
    if (row < 0 || !state)
      TukSysClass::tukBox(55, 0, 2, missing);
    else
      *state = planedit::kDeleted;
  };
  // Turns a row outside the vector into null, which markRow reports just like a number that was
  // not found.
  const auto at = [](auto& table, int row) { return row >= 0 && row < static_cast<int>(table.size()) ? &table[row] : nullptr; };
  switch (kind) {
    case kKindNob: {
      const int row = ZNgetNobNumber(t, number);
      auto* e = at(t.nob, row);
      markRow(row, e ? &e->b : nullptr, "i_nob<0");
      break;
    }
    case kKindZns:
    // Both kinds keep their rows in znak1 and are looked up by the same number search.
    case kKindZna: {
      const int row = ZNgetZn1Number(t, number);
      auto* e = at(t.znak1, row);
      markRow(row, e ? &e->b : nullptr, "i_zn1<0");
      break;
    }
    case kKindTas: {
      // This kind is kept in nts, not in the stop table tas that Delete in StopDeleteConfirm works
      // on.
      const int row = ZNgetNtsNumber(t, number);
      auto* e = at(t.nts, row);
      markRow(row, e ? &e->b : nullptr, "i_nts<0");
      break;
    }
    case kKindTap: {
      const int row = ZNgetPtsNumber(t, number);
      auto* e = at(t.pts, row);
      markRow(row, e ? &e->b : nullptr, "i_pts<0");
      break;
    }
    default: break;
  }
  // Marks are wiped and put again from the tables, so this has to follow the marking of the row.
  ZNdelAllNodesByName2(root, "^~");
  ZNdelAllNodesByName2(root, "<~");
  ZNputAllZnMarks(c.m);
  ZNputAllNtsMarks(c.m);
  ZNputAllPtsMarks(c.m);
}

osg::ref_ptr<osg::MatrixTransform> znMakePolePreview(SignClickContext& c, const std::string& name) {
  const SignEditorState& s = c.m.s;
  // One test selects the pole model and the matching heights, so a temporary pole is not mixed
  // with the normal pole's sign heights.
  const bool temporary = s.znPendingPoleKind == -1;
  const SignWork& w = c.w;
  const double base = temporary ? w.tmpPostBaseZ : s.znPostBaseZ;
  const double heights[3] = {temporary ? w.tmpSignZ : s.znSignZ, temporary ? w.tmpSign2Z : s.znSign2Z,
                             temporary ? w.tmpSign3Z : s.znSign3Z};
  // Besides giving the names, the call updates c.w.poleSignCount. It returns one to three names,
  // which keeps the index into heights in range.
  const std::vector<std::string> signs = editKeysPoleSigns(c);
  // Every model is read before anything changes.
  const std::string polePath = temporary ? kEditKeysTmpPole : kEditKeysPole;
  osg::ref_ptr<osg::Node> pole = editKeysReadModel(polePath);
  if (!pole) return nullptr;
  std::vector<osg::ref_ptr<osg::Node>> models;
  for (const std::string& sign : signs) {
    osg::ref_ptr<osg::Node> model = editKeysReadModel("_kvo_data/" + sign + ".ive");
    // Nothing has been put into the scene yet, so the caller can undo its change and keep the old
    // preview.
    if (!model) return nullptr;
    models.push_back(model);
  }
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  group->setName(name);
  osg::ref_ptr<osg::MatrixTransform> poleAt =
      new osg::MatrixTransform(osg::Matrixd::translate(s.znSignX, s.znSignY, temporary ? 0.0 : base));
  poleAt->addChild(pole.get());
  group->addChild(poleAt.get());
  // The editor keeps this angle in degrees while the rotation takes radians: 90 becomes about
  // 1.571.
  const double radians = s.znSignAngle * kEditKeysPi / 180.0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    osg::ref_ptr<osg::MatrixTransform> at =
        new osg::MatrixTransform(editKeysPlaced(radians, s.znSignX, s.znSignY, heights[i]));
    at->addChild(models[i].get());
    group->addChild(at.get());
  }
  // The group is not attached to anything; adding it to the scene and keeping the reference is up
  // to the caller.
  return group;
}

void znDeleteAllStreetNames(SignClickContext& c) {
  PlanTables& t = c.m.t;
  // mn, mw and stid are checked one by one, as their vectors may differ in length. A stid of -1 is
  // what editKeysAnyNamed takes for unnamed.
  for (int seg = 1; seg <= t.l_st; ++seg) {
    if (seg < static_cast<int>(t.mn.size())) t.mn[seg] = planedit::LabelPlace{};
    if (seg < static_cast<int>(t.mw.size())) t.mw[seg] = planedit::LabelPlace{};
    if (seg < static_cast<int>(t.stid.size())) t.stid[seg] = -1;
  }
  // The fill stops at the smaller of the vector's size and the entry limit, so a shorter table is
  // not overrun.
  std::fill_n(t.stn1.begin(), std::min<std::size_t>(t.stn1.size(), planedit::kNameEntries), std::int16_t{-1});
  std::fill_n(t.stn2.begin(), std::min<std::size_t>(t.stn2.size(), planedit::kNameEntries), std::int16_t{-1});
  std::fill_n(t.stnm.begin(), std::min<std::size_t>(t.stnm.size(), planedit::kNameChars), '\0');
  // Both last indexes go to -1 together with the wiped contents, so the next name starts from
  // empty tables. No question is asked here; editKeysDeleteNames does that first.
  t.l_stn = -1;
  t.max_stnm = -1;
  ZNdelAllNodesByName(c.m.modelsChild, "1^");
  ZNdelAllNodesByName(c.m.modelsChild, "2^");
  ZNdelAllNodesByNode(c.m.sceneRootGroup, "_st_name", c.w.lamps.lampMarksShown);
  // Whether any segment is named is read from the table; the selection
  // flag is the state's.
  c.m.s.znStreetNameSel = 0;
}

}  // namespace signedit
