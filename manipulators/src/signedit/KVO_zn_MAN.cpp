// The sign editor's life cycle and view: construction, the scene's
// furniture, home, the editor start, movement and zoom levels.
#include <manipulators/KVO_zn_MAN.h>

#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNames.h>
#include <manipulators/ViewPickState.h>
#include <scene/Kvo1MakeClass.h>
#include <manipulators/KVO_pl_MAN.h>
#include <manipulators/PlanTables.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>

using signedit::SignMode;

namespace {

using GA = osgGA::GUIEventAdapter;

// Makes child the only enabled child of its parent switch (the first one,
// or the one of that name).
void showAlone(osg::Node* child, const char* parentName = nullptr) {
  // Stops at the first switch that fits; further parents keep their state. A child that hangs
  // under no such switch is left as it is.
  if (!child) return;
  for (unsigned i = 0; i < child->getNumParents(); ++i) {
    auto* sw = dynamic_cast<osg::Switch*>(child->getParent(i));
    if (!sw || (parentName && sw->getName() != parentName)) continue;
    sw->setSingleChildOn(sw->getChildIndex(child));
    return;
  }
}

// Whether the view's key switch holds a plan editor: the sign editor then
// continues at the zoom the author left the plan at.
bool viewHasPlanEditor(osgGA::GUIActionAdapter& aa) {
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  // The view may use either kind of key switch, and each keeps its manipulators differently, hence
  // two searches. With no view or no manipulator both casts give null and the answer is false.
  osgGA::CameraManipulator* cm = view ? view->getCameraManipulator() : nullptr;
  if (auto* keys = dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(cm)) {
    for (unsigned i = 0; i < keys->getNumMatrixManipulators(); ++i)
      if (dynamic_cast<KVO_pl_MAN*>(keys->getMatrixManipulatorWithIndex(i))) return true;
  } else if (auto* vkeys = dynamic_cast<VornKeySwitchMatrixManipulator*>(cm)) {
    for (const auto& e : vkeys->getKeyManipMap())
      if (dynamic_cast<KVO_pl_MAN*>(e.second.second.get())) return true;
  }
  return false;
}

TopDownView::Policy signPolicy() {
  TopDownView::Policy p;
  // Home leaves the centres to the zoom steps.
  p.homeSetsCentre = false;
  p.refuseEmptyBox = true;
  return p;
}

}  // namespace

// Works on the shared plan tables, so editors made this way see the same rows. The parameter
// object is new and belongs to this editor and its copies.
KVO_zn_MAN::KVO_zn_MAN(int editExisting)
    : KVO_zn_MAN(planedit::PlanTables::shared(), std::make_shared<Kvo1ParmClass>(), editExisting) {}

// The tables are kept by reference and must outlive the manipulator. The parameters are held in
// shared pointers, so the caller may let go of its own.
KVO_zn_MAN::KVO_zn_MAN(planedit::PlanTables& tablesIn, std::shared_ptr<Kvo1ParmClass> parm, int editExisting)
    : TopDownView(signPolicy()),
      tables(tablesIn),
      znParm(std::move(parm)), znParm2(std::make_shared<Kvo2ParmClass>()) {
  // The route display of an earlier run would show routes of another scene.
  std::remove(kvo::nativePath("routshow.txt").c_str());
  signedit::znResetState(znState, editExisting);
  // Courtyard entrances found on their building are counted afresh.
  tables.dvorOnBld = 0;
}

// A copy works on the same tables, and through the copied pointers on the same parameters and
// scene nodes, while state, work data and zoom become its own. The virtual OSG bases are named
// here because the most derived class has to construct them. A new member must be added to this
// list, or copies start with its default.
KVO_zn_MAN::KVO_zn_MAN(const KVO_zn_MAN& o, const osg::CopyOp& op)
    : osg::Object(o, op), osg::Callback(o, op), TopDownView(o, op),
      tables(o.tables),
      znState(o.znState),
      znWork(o.znWork),
      zoomWindow(o.zoomWindow),
      zoomLevel(o.zoomLevel),
      modelsChild(o.modelsChild),
      bandAnchorX(o.bandAnchorX), bandAnchorY(o.bandAnchorY), bandShown(o.bandShown),
      placedMarkCount(o.placedMarkCount),
      sceneModel(o.sceneModel),
      znParm(o.znParm),
      znParm2(o.znParm2),
      crossingRect(o.crossingRect) {
  // An array member cannot be copied from the initialiser list in this way, so the key flags
  // follow here.
  std::copy(o.moveFlags, o.moveFlags + kMoveFlags, moveFlags);
}

KVO_zn_MAN::~KVO_zn_MAN() = default;

// The digit comes as a character, so '3' asks for group 3. A group outside 1 to 8 keeps the sign
// chosen before, but an index without a catalogue entry clears it to an empty name and scale 0.
void KVO_zn_MAN::chooseSign(char groupDigit, int index) {
  if (groupDigit < '1' || groupDigit > '8') return;
  const signedit::CatalogueEntry* e = signedit::znCatalogueEntry(groupDigit - '0', index);
  znState.znCurSignName = e ? e->name : "";
  znState.znCurSignScale = e ? e->scale : 0.0f;
}

// A null node is stored, but the scale, models child and HUD stay as they were. Once found, the
// models child is kept even if another node follows. When it is not found the HUD is not attached
// either, and a later call tries both again.
void KVO_zn_MAN::setNode(osg::Node* n) {
  if (n != node.get()) node = n;
  if (!node.valid()) return;
  modelScale = node->getBound().radius();
  if (!modelsChild.valid()) {
    modelsChild = findModelsChild(1);
    if (!modelsChild.valid()) return;
  }
  if (!hud.valid()) attachHud("Not vornHUD");
}

void KVO_zn_MAN::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
  // The camera has to be taken first, since the code below reads its projection.
  takeCamera(aa);
  if (camera.valid() && viewHasPlanEditor(aa)) {
    double left, right, bottom, top, zNear, zFar;
    // Only a box with an area; a camera without one leaves the editor's.
    if (camera->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar) && right > 0 && top > 0 &&
        std::isfinite(right) && std::isfinite(top))
      orthoHalfSize = osg::Vec2f(static_cast<float>(right), static_cast<float>(top));
  }
  // The scene may hang under other groups too (the main view's).
  showAlone(modelsChild.get(), "models");
  showAlone(editorHud.get());
  // Looks straight down at the ground point below the eye. North is the up vector because z would
  // run along the line of sight and leave the roll undefined.
  computePosition(eye, osg::Vec3d(eye.x(), eye.y(), 0.0), osg::Vec3d(0, 1, 0));
  aa.requestContinuousUpdate(false);
  // Old events would otherwise give calcMovement a time step that reaches back before the switch
  // to this editor.
  flushMouseEventStack();
}

// Moves and zooms by the time between the last two events, so the speed does not depend on the
// frame rate. It returns false only while two events are lacking; with no key held it still sets
// the box again and returns true, and frameEvent then asks for a redraw.
bool KVO_zn_MAN::calcMovement() {
  if (!previousEvent.valid() || !latestEvent.valid()) return false;
  const double dt = latestEvent->getTime() - previousEvent->getTime();
  // Panning scales with the zoom: 0.3 of the half width per second. At a half width of 100 and a
  // step of 0.1 s the eye moves 3 units. Opposite keys cancel out.
  const double step = 0.3 * orthoHalfSize.x() * dt;
  double dx = 0.0, dy = 0.0;
  if (moveFlags[PanNorth]) dy += step;
  if (moveFlags[PanSouth]) dy -= step;
  if (moveFlags[PanEast]) dx += step;
  if (moveFlags[PanWest]) dx -= step;
  if (moveFlags[PanNorth] || moveFlags[PanSouth] || moveFlags[PanEast] || moveFlags[PanWest]) {
    eye.x() += static_cast<float>(dx);
    eye.y() += static_cast<float>(dy);
  }
  // Zooming runs at a fixed rate in the proportion 4:3. A step of 0.1 s changes the half width by
  // 10 and the half height by 7.5.
  const float w = static_cast<float>(100.0 * dt), h = static_cast<float>(75.0 * dt);
  if (moveFlags[ZoomIn]) {
    // A long frame would take the box to nothing or inside out: zooming in
    // stops at the smallest half extent, keeping 4:3.
    if (orthoHalfSize.x() - w >= kMinHalfExtent && orthoHalfSize.y() - h >= kMinHalfExtent) {
      orthoHalfSize -= osg::Vec2f(w, h);
    } else {
      // The ratio is read before the height changes, since the width is rebuilt from it. The
      // height then lands on kMinHalfExtent: a box of 160 by 120 keeps its 4:3, and a box taller
      // than wide has its width held at the minimum. A height of zero falls back to 4:3 to avoid
      // the division.
      const float ratio = orthoHalfSize.y() > 0.f ? orthoHalfSize.x() / orthoHalfSize.y() : 4.f / 3.f;
      orthoHalfSize.y() = std::max(kMinHalfExtent, std::min(orthoHalfSize.y(), kMinHalfExtent));
      orthoHalfSize.x() = std::max(kMinHalfExtent, orthoHalfSize.y() * ratio);
    }
  } else if (moveFlags[ZoomOut]) {
    orthoHalfSize += osg::Vec2f(w, h);
  }
  setOrthoScreenSize(orthoHalfSize);
  return true;
}

// Levels 1 and 2 give half widths of 300 and 100, and other values the widest, 1000. The height
// follows the viewport, so the plan is not stretched: level 2 in a window of 1600 by 900 gives 100
// by 56.25.
void KVO_zn_MAN::switchZoomLevel(int level) {
  zoomLevel = level;
  const float w = level == 1 ? 300.f : level == 2 ? 100.f : 1000.f;
  const osg::Viewport* vp = camera.valid() ? camera->getViewport() : nullptr;
  // Without a viewport the box keeps the editor's 4:3.
  const float h = vp && vp->width() > 0 ? static_cast<float>(w * vp->height() / vp->width()) : w * 0.75f;
  orthoHalfSize = osg::Vec2f(w, h);
  setOrthoScreenSize(orthoHalfSize);
}

// Presses and releases share this mapping, so the release clears the very flag the press has set.
// False tells the caller that the key is not a movement key.
bool KVO_zn_MAN::moveKey(int key, bool down) {
  MoveFlag f;
  switch (key) {
    case GA::KEY_Up: case GA::KEY_KP_Up: f = PanNorth; break;
    case GA::KEY_Down: case GA::KEY_KP_Down: f = PanSouth; break;
    case GA::KEY_Right: case GA::KEY_KP_Right: f = PanEast; break;
    case GA::KEY_Left: case GA::KEY_KP_Left: f = PanWest; break;
    case GA::KEY_Page_Up: case GA::KEY_KP_Page_Up: f = ZoomIn; break;
    case GA::KEY_Page_Down: case GA::KEY_KP_Page_Down: f = ZoomOut; break;
    default: return false;
  }
  setMoveFlag(f, down);
  return true;
}

bool KVO_zn_MAN::pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  // The rectangle starts at the pressed point before mouseStep handles the click, and frameEvent
  // then drags its other corner. The window size is refreshed here because it may have changed
  // since the last rectangle; without a graphics context the old size stays.
  if ((zoomWindow || crossingRect) && hud.valid()) {
    auto* view = dynamic_cast<osgViewer::View*>(&aa);
    const osg::GraphicsContext* gc = view && view->getCamera() ? view->getCamera()->getGraphicsContext() : nullptr;
    if (gc && gc->getTraits()) hud->setWindowSize(gc->getTraits()->width, gc->getTraits()->height);
    hud->setStartRect(ea.getX(), ea.getY());
  }
  return mouseStep(ea, aa);
}

bool KVO_zn_MAN::releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return release(ea, aa);
}

bool KVO_zn_MAN::keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return keyDown(ea, aa);
}

bool KVO_zn_MAN::keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  // Without this a pan or zoom would go on after the key is let go. Other keys have no work on
  // release and are reported as not handled.
  return moveKey(ea.getKey(), false);
}

// Runs once, from the first frameEvent, when the scene and tables are in place. The order matters:
// names are cleared first, then automatic signs are made, and the marks come last so that they
// cover those signs too.
void KVO_zn_MAN::firstFrame() {
  signedit::SignEditorState& s = znState;
  planedit::PlanTables& t = tables;
  s.znSavedPostBaseZ = s.znPostBaseZ;
  s.znSavedSignZ = s.znSignZ;
  s.znSavedSign2Z = s.znSign2Z;
  s.znSavedSign3Z = s.znSign3Z;
  signedit::SignMarkContext m = markContext();
  if (s.znEditExisting == 0) {
    if (m.parm) m.parm->KVOflagParm();
    // A new scene starts without street names.
    for (int i = 1; i <= t.l_st; ++i) {
      // Each column is checked by itself, as their lengths need not agree with l_st.
      if (i < static_cast<int>(t.mn.size())) t.mn[i] = planedit::LabelPlace{};
      if (i < static_cast<int>(t.mw.size())) t.mw[i] = planedit::LabelPlace{};
      if (i < static_cast<int>(t.stid.size())) t.stid[i] = -1;
    }
    std::fill(t.stn1.begin(), t.stn1.end(), std::int16_t{-1});
    std::fill(t.stn2.begin(), t.stn2.end(), std::int16_t{-1});
    std::fill(t.stnm.begin(), t.stnm.end(), '\0');
    // The tables hold last indexes, so -1 stands for empty and 0 would mean one name.
    t.l_stn = t.max_stnm = -1;
  }
  znWork.background.halfX = znWork.background.halfY = 100000.0f;
  znWork.firstFrameDone = true;
  // The flag is set only after a real read, so without a scene model it does not claim that the
  // nodes were read.
  if (!znWork.tsNodesRead && sceneModel) {
    sceneModel->KVOreadTSnodes();
    znWork.tsNodesRead = true;
  }
  // Automatic signs go only into an empty table. Once there are rows they are kept as they are, so
  // edited signs are not made a second time.
  if (t.l_znak1 == -1) signedit::ZNputAllAutoZnak(m);
  if (!znWork.marksPut) {
    signedit::ZNputAllZnMarks(m);
    signedit::ZNputAllNtsMarks(m);
    signedit::ZNputAllPtsMarks(m);
    znWork.marksPut = true;
  }
}

// Writes the point x1, y1 of the work line into the picked object's row and then rebuilds the
// marks of that table. The kind from the object's name selects the table: 2 to 4 signs, 5 nts, 6
// pts. A name that does not parse moves nothing, yet the mode still goes back to ObjectPicked.
void KVO_zn_MAN::moveMarkerTo113() {
  planedit::PlanTables& t = tables;
  signedit::SignMarkContext m = markContext();
  const ViewPickState& pick = ViewPickState::instance();
  int kind = 0, number = 0;
  if (signedit::znParseObjectName(0, pick.pickedObjectName.c_str(), &kind, &number)) {
    const float x = static_cast<float>(znWork.line.x1), y = static_cast<float>(znWork.line.y1);
    // A marker without its row is reported and left where it is; the
    // editing goes on.
    if (kind >= 2 && kind <= 4) {
      const int i = signedit::ZNgetZn1Number(t, number);
      if (i < 0) {
        TukSysClass::tukBox(55, 0, 1, "i_zn1<0");
      } else {
        t.znak1[i].x = x;
        t.znak1[i].y = y;
        signedit::ZNputAllZnMarks(m);
      }
    } else if (kind == 5) {
      const int i = signedit::ZNgetNtsNumber(t, number);
      if (i < 0) {
        TukSysClass::tukBox(55, 0, 1, "i_nts<0");
      } else {
        t.nts[i].x = x;
        t.nts[i].y = y;
        signedit::ZNputAllNtsMarks(m);
      }
    } else if (kind == 6) {
      const int i = signedit::ZNgetPtsNumber(t, number);
      if (i < 0) {
        TukSysClass::tukBox(55, 0, 1, "i_pts<0");
      } else {
        t.pts[i].x = x;
        t.pts[i].y = y;
        signedit::ZNputAllPtsMarks(m);
      }
    }
    signedit::ZNrefreshMarks(m);
  }
  // Leaving the two modes unequal makes the next frameEvent announce ObjectPicked. Leaving
  // SignMoving also ensures that the move is done once and not on every frame.
  znState.znLastMode = SignMode::SignMoving;
  znState.znMode = SignMode::ObjectPicked;
}

// One step of a two-way exchange through the shared pick state. The first half answers a pick by
// showing the mark and closing the request; the second waits for the cancel, removes the mark and
// opens picking again. A pending cancel blocks the first half, so both never run in one call.
void KVO_zn_MAN::pickMarkStep() {
  // The free view's exchange: requested = objectPickEnabled, picked =
  // pickAvailable, mark shown = selectionShown, released = selectionCancel.
  ViewPickState& pick = ViewPickState::instance();
  osg::Group* root = node.valid() ? node->asGroup() : nullptr;
  if (pick.objectPickEnabled && pick.pickAvailable && !pick.selectionCancel) {
    osg::ref_ptr<osg::Node> mark = kvo::readNodeFile(kvo::nativePath("_kvo_data/edtmetka.ive"));
    if (mark.valid()) {
      znWork.pickMark = new osg::MatrixTransform(osg::Matrixd::translate(pick.pickedPoint));
      znWork.pickMark->addChild(mark.get());
      // The mark hangs under both parents, so the release below removes it from both.
      if (modelsChild.valid()) modelsChild->addChild(znWork.pickMark.get());
      if (root) root->addChild(znWork.pickMark.get());
    }
    // Set even if the mark's model failed to load. Otherwise the cancel would find nothing shown,
    // and picking would stay disabled.
    pick.selectionShown = true;
    pick.objectPickEnabled = false;
    pick.pickAvailable = false;
    znState.znLastMode = znState.znMode;
    int kind = 0, number = 0;
    signedit::znParseObjectName(1, pick.pickedObjectName.c_str(), &kind, &number);
    znState.znMode = SignMode::ObjectPicked;
  }
  if (pick.selectionShown && pick.selectionCancel) {
    if (znWork.pickMark.valid()) {
      if (modelsChild.valid()) modelsChild->removeChild(znWork.pickMark.get());
      if (root) root->removeChild(znWork.pickMark.get());
      znWork.pickMark = nullptr;
    }
    pick.selectionShown = false;
    pick.selectionCancel = false;
    pick.pickAvailable = false;
    pick.objectPickEnabled = true;
  }
}

// A change of mode takes the whole frame: the message is put up, the modes are made equal and true
// is returned, with no movement or pick handled. The work of a mode begins with the frame after
// that.
bool KVO_zn_MAN::frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (!znWork.firstFrameDone) firstFrame();
  osg::Group* root = node.valid() ? node->asGroup() : nullptr;
  if (znState.znMode != znState.znLastMode) {
    if (znState.znMode == SignMode::Idle) {
      // On entering Idle, the route display, current object names and selection marks of the
      // finished action are dropped, so the next one does not start with them.
      znState.znRouteShowOn = 0;
      znWork.curObjectName = znWork.curObjectName2 = "Nothing";
      znWork.curObjectNumber = -1;
      signedit::ZNdelAllNodesByName2(root, "st_select");
      signedit::ZNdelAllNodesByNode(root, "^fnr", znWork.lamps.lampMarksShown);
    }
    // Area clicks start afresh in their modes.
    if (znState.znMode == SignMode::KioskLanePoints) znWork.handler.kioClicks = 0;
    if (znState.znMode == SignMode::KioskDeleteArea) znWork.handler.delClicks = 0;
    signedit::ZNmsgMode(znState, editorHud.get(), root);
    znState.znLastMode = znState.znMode;
    return true;
  }
  // Reached one frame after the mode was announced. moveMarkerTo113 changes the mode itself, so
  // this does not repeat.
  if (znState.znMode == SignMode::SignMoving) {
    moveMarkerTo113();
    return true;
  }
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  if (editorHud.valid()) {
    if (zoomWindow || crossingRect) {
      editorHud->setEndRect(ea.getX(), ea.getY());
    } else if (editorHud->isRubberBand()) {
      double ax = 0, ay = 0, px = 0, py = 0, bx = 0, by = 0;
      // The anchor is kept in plan coordinates and projected anew each frame, so it stays on its
      // place while the view pans or zooms. The pointer goes to the plan and back to reach the
      // same screen coordinates. If one of the conversions fails, the band stays as last drawn.
      if (getScreenCoord(bandAnchorX, bandAnchorY, ax, ay, view) &&
          getObjectCoord(ea.getX(), ea.getY(), px, py, view) && getScreenCoord(px, py, bx, by, view))
        editorHud->showRubberBand(osg::Vec2f(static_cast<float>(ax), static_cast<float>(ay)),
                                  osg::Vec2f(static_cast<float>(bx), static_cast<float>(by)));
    }
  }
  pickMarkStep();
  // The event has to be added first, because calcMovement measures the time between it and the one
  // before.
  addMouseEvent(ea);
  if (calcMovement()) aa.requestRedraw();
  return false;
}

// Made anew for each use, since the node, models child and HUD may have changed. It carries bare
// pointers to members of this editor, so it must not be kept beyond the editor's life. Marker
// functions change the band anchor, band flag and mark count through them directly.
signedit::SignMarkContext KVO_zn_MAN::markContext() {
  signedit::SignMarkContext c{znState, tables};
  c.modelsChild = modelsChild.get();
  c.sceneRootGroup = node.valid() ? node->asGroup() : nullptr;
  c.hud = editorHud.get();
  c.placedMarkCount = &placedMarkCount;
  c.anchorX = &bandAnchorX;
  c.anchorY = &bandAnchorY;
  c.rubberBand = &bandShown;
  c.parm = znParm.get();
  return c;
}

// Adds the work data, scene model and second parameters to a mark context made by the caller. The
// parameters given here and in markContext are the ones the group clicks take lane and median
// widths from, instead of their local defaults.
signedit::SignClickContext KVO_zn_MAN::clickContext(signedit::SignMarkContext& m, osgGA::CameraManipulator* view0) {
  signedit::SignClickContext c{m, znWork};
  c.make = sceneModel;
  c.parm2 = znParm2.get();
  c.view0 = view0;
  return c;
}

// This and most wrappers below build a context for the one call. Changes reach the members through
// it, so nothing has to be copied back.
void KVO_zn_MAN::setZnak(double x, double y, osgGA::CameraManipulator* view0) {
  signedit::SignMarkContext c = markContext();
  signedit::setZnak(c, x, y, view0);
}

void KVO_zn_MAN::setZnakMarker1(double x, double y) {
  signedit::SignMarkContext c = markContext();
  signedit::setZnakMarker1(c, x, y);
}

void KVO_zn_MAN::setZnakMarker2(double x1, double y1, double x2, double y2) {
  signedit::SignMarkContext c = markContext();
  signedit::setZnakMarker2(c, x1, y1, x2, y2);
}

// Needs no context: it works on the given points and view alone and leaves the editor's own state
// out.
bool KVO_zn_MAN::setEditView(bool flag, float distance, float height, double x1, double y1, double x2, double y2,
                             osgGA::CameraManipulator* view0) {
  return signedit::setEditView(flag, distance, height, x1, y1, x2, y2, view0);
}

int KVO_zn_MAN::ZNputAllAutoZnak() {
  signedit::SignMarkContext c = markContext();
  return signedit::ZNputAllAutoZnak(c);
}

bool KVO_zn_MAN::ZNputOneAutoZnak() {
  signedit::SignMarkContext c = markContext();
  return signedit::ZNputOneAutoZnak(c);
}

// The marks are made from the table, so a caller that moves a sign has to change its row first, as
// moveMarkerTo113 does.
void KVO_zn_MAN::ZNputAllZnMarks() {
  signedit::SignMarkContext c = markContext();
  signedit::ZNputAllZnMarks(c);
}

void KVO_zn_MAN::ZNputAllNtsMarks() {
  signedit::SignMarkContext c = markContext();
  signedit::ZNputAllNtsMarks(c);
}

void KVO_zn_MAN::ZNputAllPtsMarks() {
  signedit::SignMarkContext c = markContext();
  signedit::ZNputAllPtsMarks(c);
}

void KVO_zn_MAN::ZNrefreshMarks() {
  signedit::SignMarkContext c = markContext();
  signedit::ZNrefreshMarks(c);
}

// The segment and colour kind are passed on unchecked.
void KVO_zn_MAN::ZN_highlight_st(int segment, int colourKind) {
  signedit::SignMarkContext c = markContext();
  signedit::ZN_highlight_st(c, segment, colourKind);
}
