// Clicks that take single points: a tree row's store, drawn-line points, a
// billboard along a line, the posts and wire of a suspended sign, the
// street-name label picks and the numbered reference marks.
#include <manipulators/SignPointClicks.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgGA/CameraManipulator>

#include <hud/VornHUD.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNames.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

namespace signedit {

using planedit::PlanTables;

namespace {

// Searches start farther than any scene reaches.
constexpr double kPcFar = 999999999999.9;
constexpr double kPcHalfPi = 1.5707963265;
// These are the highest usable indexes, not counts. The click handlers also test the real size of
// the table they append to.
constexpr int kPcLastFtIndex = 199;
constexpr int kPcLastDrawnIndex = 199;
constexpr int kPcLastTableIndex = 1499;  // suspended signs, billboards
constexpr int kPcLastMarkIndex = 998;
constexpr double kPcMarkDelete2 = 9.0;  // 3 m, squared
const char* const kPcPostMarker = "_kvo_data/edtmetka.ive";
const char* const kPcRefMark = "_kvo_data/zn1metka.ive";

void pcBox55(const char* text) { TukSysClass::tukBox(55, 0, 1, text); }

// The manipulator's flag and the HUD must change together, or one would go on treating the band as
// active. Either may be absent.
void pcBand(SignClickContext& c, bool on) {
  if (c.m.rubberBand) *c.m.rubberBand = on;
  if (c.m.hud) c.m.hud->setRubberBand(on);
}

// A model at (x, y, z) under a new transform; a model that does not load
// leaves the transform empty after its message, so the step goes on.
osg::ref_ptr<osg::MatrixTransform> pcModelAt(const char* path, double x, double y, double z) {
  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrixd::translate(x, y, z));
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath(path));
  if (model)
    at->addChild(model.get());
  else
    TukSysClass::tukBox(1, 0, 1, (std::string(" ") + path).c_str());
  return at;
}

void pcDetach(osg::Node* node) {
  if (!node) return;
  // Removing the node from its last parent could delete it while the loop still asks for its
  // parents; this reference keeps it alive until the end.
  osg::ref_ptr<osg::Node> keep = node;
  while (node->getNumParents() > 0) node->getParent(0)->removeChild(node);
}

// The marker hangs under two parents, so releasing the reference alone would leave it on screen.
void pcDropMarker(SignWork& w) {
  pcDetach(w.curMarker.get());
  w.curMarker = nullptr;
}

// The post marker: the model at (x, y, z), the current marker, shown under
// modelsChild and the scene root.
void pcShowMarker(SignClickContext& c, double x, double y, double z) {
  // This replaces the reference and does not detach an earlier marker. Call pcDropMarker first
  // where the old one has to disappear.
  c.w.curMarker = pcModelAt(kPcPostMarker, x, y, z);
  if (c.m.modelsChild) c.m.modelsChild->addChild(c.w.curMarker.get());
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(c.w.curMarker.get());
}

// The lamp nearest to (x, y), the first of equally near ones; -1 without
// lamps.
int pcNearestPost(const LampState& lamps, double x, double y) {
  // l_fnr is a count and lamps are numbered from 0, hence -1 for none. The count is cut down to
  // the shorter of the two coordinate arrays.
  int n = lamps.l_fnr;
  if (n > static_cast<int>(lamps.xfnr.size())) n = static_cast<int>(lamps.xfnr.size());
  if (n > static_cast<int>(lamps.yfnr.size())) n = static_cast<int>(lamps.yfnr.size());
  int best = -1;
  double bestD = kPcFar;
  for (int i = 0; i < n; ++i) {
    const double dx = lamps.xfnr[i] - x, dy = lamps.yfnr[i] - y;
    const double d = dx * dx + dy * dy;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The segment whose midpoint lies nearest to (x, y); 0 without segments.
int pcNearestSegment(const PlanTables& t, double x, double y) {
  // l_st is the last index, and segments start at 1, which frees 0 to mean none. The label tables
  // mn and mw are included in the limit because callers index them with the result.
  int last = t.l_st;
  for (const std::size_t size : {t.x1st.size(), t.y1st.size(), t.x2st.size(), t.y2st.size(), t.mn.size(),
                                 t.mw.size()})
    if (last > static_cast<int>(size) - 1) last = static_cast<int>(size) - 1;
  int best = 0;
  double bestD = kPcFar;
  for (int i = 1; i <= last; ++i) {
    // Distance goes to the midpoint, not to the line. A click at (2,0) on a segment from (0,0) to
    // (100,0) is 48 from its midpoint, so a short segment centred at (0,10) wins.
    const double dx = (t.x1st[i] + t.x2st[i]) / 2.0 - x, dy = (t.y1st[i] + t.y2st[i]) / 2.0 - y;
    const double d = dx * dx + dy * dy;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The street-name label nearest to (x, y) below the scene root, with its
// bounding-sphere centre; null when there is none.
osg::ref_ptr<osg::Node> pcFindLabel(SignClickContext& c, double x, double y, double& cx, double& cy) {
  if (!c.m.sceneRootGroup) return nullptr;
  SignEditorState& s = c.m.s;
  // The result is also copied into the editor state. The returned pointer holds a reference, so
  // the label survives being detached by the caller.
  TukFindNodeXY finder("_st_name");
  finder.refX = s.znPickRefX = x;
  finder.refY = s.znPickRefY = y;
  finder.bestDist = kPcFar;
  c.m.sceneRootGroup->accept(finder);
  s.znPickNearestNode = finder.nearest.get();
  s.znPickNearestX = cx = finder.nearestX;
  s.znPickNearestY = cy = finder.nearestY;
  // The next search starts afresh.
  s.znPickBestDist = kPcFar;
  return finder.nearest;
}

// Marks segment seg as the selected street-name segment; the label
// adjustments start from nothing.
void pcSelectSegment(SignClickContext& c, int seg) {
  // Expects a segment found by pcNearestSegment, since the number is used as an index without a
  // test.
  const PlanTables& t = c.m.t;
  if (c.m.modelsChild)
    c.m.modelsChild->addChild(znMakeLineGeode(2, 1.5, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]).get());
  LabelWork& l = c.w.label;
  l.segment = seg;
  l.dSize = l.dx = l.dy = l.dAngle = 0;
}

void pcSetSlot(SignWork& w, int slot) {
  // Slot 0 is the label place in mn, slot 1 the one in mw.
  w.label.slotFlag = slot;
  // A label drawn for the selected segment goes into the slot chosen here.
  w.names.stnmLabelSet = static_cast<unsigned char>(slot);
}

// Squared distance, to be compared with other squares or with a squared limit such as
// kPcMarkDelete2.
double pcDist2(double x1, double y1, double x2, double y2) {
  return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

}  // namespace

void znClickTreeRow(SignClickContext& c) {
  PlanTables& t = c.m.t;
  // The test comes before the index is raised, so a full table keeps its rows and the editor goes
  // idle.
  if (t.l_ft >= kPcLastFtIndex || t.l_ft + 1 >= static_cast<int>(t.ftTable.size())) {
    pcBox55("l_ft > LIM200");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  const LinePick& l = c.w.line;
  PlanTables::FreeTreeLine& row = t.ftTable[++t.l_ft];
  // The row takes a copy of the current settings, so later changes to ftCur do not reach rows
  // already stored.
  for (int i = 0; i < PlanTables::kFtSettings; ++i) row.r[i] = t.ftCur[i];
  row.x1 = static_cast<float>(l.x1);
  row.y1 = static_cast<float>(l.y1);
  row.x2 = static_cast<float>(l.x2);
  row.y2 = static_cast<float>(l.y2);
  if (c.m.modelsChild) {
    ZNdelAllNodesByName(c.m.modelsChild, "2^");
    c.m.modelsChild->addChild(znMakeLineGeode(3, 4.5, l.x1, l.y1, l.x2, l.y2).get());
  }
  // Returning to the start mode lets the next row be drawn without choosing the tool again.
  znSetMode(c.m.s, SignMode::TreeRowStart);
}

void znClickDrawnPoint(SignClickContext& c, double px, double py) {
  DrawnLineState& d = c.w.drawn;
  // A count of -1 means no points yet. The first click makes it 0 and fills slot 1; the second
  // makes it 1, fills slot 2 and draws the piece from slot 1 to slot 2.
  if (d.drwCount < -1) d.drwCount = -1;
  // Point k + 1 ends piece k: the count of pieces is the index raised.
  const int index = d.drwCount + 1;
  if (index > kPcLastDrawnIndex) {
    // The line keeps the points it has, so it can still be stored.
    pcBand(c, false);
    pcBox55("l_drwln>LIM200");
    znSetMode(c.m.s, SignMode::DrawnLineConfirm);
    return;
  }
  // The coordinate arrays are written one past the count, so the highest count, 199, needs a slot
  // 200.
  d.drwCount = index;
  d.drwX[index + 1] = static_cast<float>(px);
  d.drwY[index + 1] = static_cast<float>(py);
  if (index >= 1) {
    // The group is created with the first piece and reused for the later ones, so the whole
    // temporary line hangs under one node.
    if (!c.w.drawnGroup && c.m.sceneRootGroup) {
      c.w.drawnGroup = new osg::MatrixTransform;
      c.w.drawnGroup->setName("tmp_drwln");
      c.m.sceneRootGroup->addChild(c.w.drawnGroup.get());
    }
    if (c.w.drawnGroup)
      c.w.drawnGroup->addChild(znMakeLineGeode(9, 0.1, d.drwX[index], d.drwY[index], px, py).get());
  }
  c.w.line.firstPoint = false;
  // The anchor moves to the newest point, so that the next piece stretches from there.
  if (c.m.anchorX) *c.m.anchorX = px;
  if (c.m.anchorY) *c.m.anchorY = py;
  znSetMode(c.m.s, SignMode::DrawnLinePoints);
}

bool znClickBillboard(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const LinePick& l = c.w.line;
  // A clicked billboard is appended here as kind 'g'; otherwise plPutBbi stores one of kind 't'.
  // On failure both the mode and bbiClicked stay unchanged, so the step can be repeated.
  if (c.w.bbiClicked) {
    if (t.l_bbi >= kPcLastTableIndex || t.l_bbi + 1 >= static_cast<int>(t.abbi.size())) {
      pcBox55("znman02: l_bbi > LNOB, impossible to add");
      return false;
    }
    t.abbi[++t.l_bbi] = PlanTables::BbiEntry{'g', 2, 20, 1, static_cast<float>(l.x1), static_cast<float>(l.y1),
                                             static_cast<float>(l.x2), static_cast<float>(l.y2)};
  } else if (planedit::plPutBbi(t, 't', true, l.x1, l.y1, l.x2, l.y2) != planedit::BbiPut::Done) {
    return false;
  }
  c.w.bbiClicked = false;
  if (c.m.sceneRootGroup) {
    // The marks are removed and rebuilt from the table, which brings the new entry into view
    // without duplicates of the old ones.
    ZNdelAllNodesByName2(c.m.sceneRootGroup, "bbimark");
    ZNdelAllNodesByName2(c.m.sceneRootGroup, "bbiclick");
    osg::ref_ptr<osg::Group> marks = znShowBbi(t);
    if (marks) c.m.sceneRootGroup->addChild(marks.get());
  }
  znSetMode(c.m.s, SignMode::Billboards);
  return true;
}

void znClickFirstPost(SignClickContext& c, double px, double py) {
  // The click snaps to the nearest lamp however far away it is, and the wire uses the lamp's
  // position, not the clicked point.
  const int post = pcNearestPost(c.w.lamps, px, py);
  if (post < 0) return;  // no lamp to hang a wire on
  WireWork& wire = c.w.wire;
  wire.post1X = c.w.lamps.xfnr[post];
  wire.post1Y = c.w.lamps.yfnr[post];
  pcShowMarker(c, wire.post1X, wire.post1Y, 2);
  znSetMode(c.m.s, SignMode::WireSecondPost);
}

void znClickSecondPost(SignClickContext& c, double qx, double qy) {
  const int post = pcNearestPost(c.w.lamps, qx, qy);
  if (post < 0) return;
  SignWork& w = c.w;
  WireWork& wire = w.wire;
  wire.post2X = w.lamps.xfnr[post];
  wire.post2Y = w.lamps.yfnr[post];
  PlanTables& t = c.m.t;
  float sx = 0, sy = 0;
  const int seg = ZNgetSTnom(t, c.m.sceneRootGroup, wire.post1X, wire.post1Y, wire.post2X, wire.post2Y, &sx, &sy);
  // No street segment was found for this wire, so the attempt is dropped before anything is
  // stored: lamp marks and post marker go, and the editor returns to the sign mode.
  if (seg == 0) {
    if (w.curMarker) {
      if (c.m.sceneRootGroup) ZNdelAllNodesByNode(c.m.sceneRootGroup, "^fnr", w.lamps.lampMarksShown);
      pcDropMarker(w);
    }
    znSetMode(c.m.s, SignMode::Signs);
    return;
  }
  pcDropMarker(w);
  if (c.m.sceneRootGroup) {
    osg::ref_ptr<osg::MatrixTransform> line = new osg::MatrixTransform;
    line->setName("tmp_zpdv");
    line->addChild(znMakeLineGeode(5, 0.5, wire.post1X, wire.post1Y, wire.post2X, wire.post2Y).get());
    c.m.sceneRootGroup->addChild(line.get());
  }
  setEditView(true, 20, 8, wire.post1X, wire.post1Y, wire.post2X, wire.post2Y, c.view0);
  // The table is tested after the line is drawn and the view set, so both remain when this exit is
  // taken.
  if (t.l_zpodv >= kPcLastTableIndex || t.l_zpodv + 1 >= static_cast<int>(t.zpodv.size())) {
    pcBox55("l_zpodv > LZNAK1");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  // The one number goes into the row, the object's name and curObjectNumber, which have to agree.
  // Number 7 gives the name v~ZNP00007.
  const int number = findMaxNom(t, "ZNP");
  planedit::BeamEntry& e = t.zpodv[++t.l_zpodv];
  e.n = static_cast<std::int16_t>(number);
  e.x1 = static_cast<float>(wire.post1X);
  e.y1 = static_cast<float>(wire.post1Y);
  e.x2 = static_cast<float>(wire.post2X);
  e.y2 = static_cast<float>(wire.post2Y);

  char name[32];
  std::snprintf(name, sizeof name, "v~ZNP%05d", number);
  w.curObjectName = name;
  w.curObjectNumber = static_cast<std::int16_t>(number);
  w.curObject = new osg::MatrixTransform;
  w.curObject->setName(name);
  // Stands in when the context brings no parameters, so that the wire height can still be asked
  // for.
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  const double h = parm2.znPodvZ();
  // The wire is drawn as a thin upright strip whose lower edge lies 0.02 below the height h.
  w.curObject->addChild(
      znMakeColourGeode(120, 120, 120, wire.post1X, wire.post1Y, h, wire.post2X, wire.post2Y, h - 0.02).get());
  if (c.m.modelsChild) c.m.modelsChild->addChild(w.curObject.get());
  // The arctangent gives the wire's left normal and the added quarter turn makes it the direction
  // from post 2 back to post 1. For posts (0,0) and (100,0) the result is pi.
  wire.wireAngle = std::atan2(wire.post2X - wire.post1X, wire.post1Y - wire.post2Y) + kPcHalfPi;
  // The next mode counts its clicks in lineState, so it has to start from 0 with no old points.
  wire.lineState = 0;
  wire.lx1 = wire.ly1 = wire.lx2 = wire.ly2 = 0;
  znSetMode(c.m.s, SignMode::WireLine);
}

// Two clicks draw a line across the wire, and the sign hangs where the two cross. lineState is 0
// before the first click, 1 between them and 2 after the second.
void znClickWireLine(SignClickContext& c, double px, double py) {
  WireWork& wire = c.w.wire;
  if (wire.lineState == 0) {
    wire.lx1 = px;
    wire.ly1 = py;
    if (c.m.anchorX) *c.m.anchorX = px;
    if (c.m.anchorY) *c.m.anchorY = py;
    // The mode is not changed here, so the second click arrives in this method again with
    // lineState 1.
    pcBand(c, true);
    wire.lineState = 1;
    return;
  }
  if (wire.lineState != 1) return;
  wire.lx2 = px;
  wire.ly2 = py;
  pcBand(c, false);
  wire.lineState = 2;
  double sx = 0, sy = 0;
  if (!Kvo1MakeClass::KVOperesLines(wire.post1X, wire.post1Y, wire.post2X, wire.post2Y, wire.lx1, wire.ly1,
                                    wire.lx2, wire.ly2, &sx, &sy)) {
    // No usable crossing: both points are cleared and the state goes back to 0, so the user draws
    // the line afresh while the wire stays.
    TukSysClass::tukBox0("ZNMAN02: BAD KVOperesLines(). Try again...");
    wire.lineState = 0;
    wire.lx1 = wire.ly1 = wire.lx2 = wire.ly2 = 0;
    return;
  }
  wire.signX = sx;
  wire.signY = sy;
  pcShowMarker(c, sx, sy, 3);
  znSetMode(c.m.s, SignMode::SuspendedSignChoice);
}

void znClickPostSelect(SignClickContext& c, double px, double py) {
  const int post = pcNearestPost(c.w.lamps, px, py);
  if (post < 0) return;
  // Kept as an index into the lamp arrays; znPostMoveTarget needs it to be 0 or more.
  c.w.wire.selectedPost = post;
  pcShowMarker(c, c.w.lamps.xfnr[post], c.w.lamps.yfnr[post], 2);
  znSetMode(c.m.s, SignMode::LampPlace);
}

void znClickPostMove(SignClickContext& c, double px, double py) {
  // Moves the existing marker instead of adding another. The new place is held in the marker's
  // matrix alone, and the lamp arrays are not touched by this click.
  if (!c.w.curMarker) c.w.curMarker = new osg::MatrixTransform;
  c.w.curMarker->setMatrix(osg::Matrixd::translate(px, py, 2));
  znSetMode(c.m.s, SignMode::LampMoveConfirm);
}

// Reads the target back from the marker's matrix. Without a selected post or a marker it returns
// false and leaves x and y as they were.
bool znPostMoveTarget(const SignWork& w, double& x, double& y) {
  if (w.wire.selectedPost < 0 || !w.curMarker) return false;
  const osg::Vec3d at = w.curMarker->getMatrix().getTrans();
  x = at.x();
  y = at.y();
  return true;
}

void znClickLabelPick(SignClickContext& c, double qx, double qy) {
  double cx = 0, cy = 0;
  osg::ref_ptr<osg::Node> found = pcFindLabel(c, qx, qy, cx, cy);
  if (!found) return;
  LabelWork& l = c.w.label;
  // The working copy starts 1000 below the ground, out of sight until it is given a position.
  osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform(osg::Matrixd::translate(0, 0, -1000));
  moved->setName("_st_name");
  moved->addChild(static_cast<osg::Node*>(found->clone(osg::CopyOp::SHALLOW_COPY)));
  c.m.sceneRootGroup->addChild(moved.get());
  l.node = moved;
  PlanTables& t = c.m.t;
  // The segment is looked up from the clicked point, whereas znClickLabelSelect uses the centre of
  // the label it found.
  const int seg = pcNearestSegment(t, qx, qy);
  if (seg > 0) {
    l.segment = seg;
    // The place is saved before f is overwritten below, so it can be restored if the move is given
    // up.
    l.backup = t.mn[seg];
    t.mn[seg].f = -13.0f;  // no label drawn in slot 1 while it moves
  }
  // The original leaves the scene after its copy is in place; `found` keeps it alive until the
  // method returns.
  pcDetach(found.get());
  l.picked = true;
}

void znClickLabelSelect(SignClickContext& c, double qx, double qy) {
  double cx = 0, cy = 0;
  osg::ref_ptr<osg::Node> found = pcFindLabel(c, qx, qy, cx, cy);
  if (!found) return;
  const PlanTables& t = c.m.t;
  const int seg = pcNearestSegment(t, cx, cy);
  if (seg == 0) return;
  pcSelectSegment(c, seg);
  const planedit::LabelPlace& one = t.mn[seg];
  const planedit::LabelPlace& two = t.mw[seg];
  // Slot 1 is chosen if it is in use and lies closer to the label found. With the label at (10,0),
  // slot 0 at (0,0) and slot 1 at (12,0), the squares are 100 and 4, so slot 1 wins.
  pcSetSlot(c.w, two.f > 0 && pcDist2(two.x, two.y, cx, cy) < pcDist2(one.x, one.y, cx, cy) ? 1 : 0);
  znSetMode(c.m.s, SignMode::LabelAdjust);
}

void znClickLabelSegment(SignClickContext& c, double qx, double qy) {
  PlanTables& t = c.m.t;
  const int seg = pcNearestSegment(t, qx, qy);
  if (seg == 0) return;
  pcSelectSegment(c, seg);
  // The new label goes into slot 0 while that is free, and into slot 1 once slot 0 holds a label.
  pcSetSlot(c.w, t.mn[seg].f > 0 ? 1 : 0);
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.m.parm ? *c.m.parm : defaults;
  parm.KVOflagParm();
  NameLabelContext label{t, parm, c.m.s, c.w.names, c.m.sceneRootGroup};
  // The zeros match the adjustments just reset by pcSelectSegment, so the label first appears at
  // its unadjusted place.
  ZNmodDrawText(label, seg, 0, 0, 0, 0);
}

// One click either removes a standing mark or sets a new one, then returns to the mode stored in
// returnMode. State 0 is a standing mark and 1 a removed one.
void znClickReferenceMark(SignClickContext& c, double qx, double qy) {
  ReferenceMarks& m = c.w.marks;
  int last = m.last;
  for (const std::size_t size : {m.x.size(), m.y.size(), m.state.size()})
    if (last > static_cast<int>(size) - 1) last = static_cast<int>(size) - 1;
  for (int i = 0; i <= last; ++i) {
    // The first mark within reach is taken, not the nearest. For a mark at (0,0), a click at (2,2)
    // gives 8 and removes it, while (3,1) gives 10 and sets a new mark.
    if (m.state[i] != 0 || pcDist2(m.x[i], m.y[i], qx, qy) > kPcMarkDelete2) continue;
    if (c.m.sceneRootGroup) {
      TukFindNode finder("-_" + std::to_string(i));
      c.m.sceneRootGroup->accept(finder);
      for (const osg::ref_ptr<osg::Node>& n : finder.found) pcDetach(n.get());
    }
    // The row is flagged and not reused, so the indexes of the other marks still match the numbers
    // in their node names.
    m.state[i] = 1;
    znSetMode(c.m.s, m.returnMode);
    return;
  }
  osg::ref_ptr<osg::MatrixTransform> mark = pcModelAt(kPcRefMark, qx, qy, 0);
  // A mark beyond the table is shown but kept nowhere.
  if (m.last < kPcLastMarkIndex && m.last + 1 < static_cast<int>(m.x.size()) &&
      m.last + 1 < static_cast<int>(m.y.size()) && m.last + 1 < static_cast<int>(m.state.size())) {
    // The name carries the row index, which is how a later click finds the node to remove.
    const int i = ++m.last;
    m.x[i] = static_cast<float>(qx);
    m.y[i] = static_cast<float>(qy);
    m.state[i] = 0;
    mark->setName("-_" + std::to_string(i));
  }
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(mark.get());
  znSetMode(c.m.s, m.returnMode);
}

}  // namespace signedit
