// The sign editor's key-down commands: the view keys, the debugging keys,
// the adjustment of a previewed object or a street-name label, and the
// hand-over of the mode keys to their steps.
#include <manipulators/SignKeys.h>

#include <cstdio>
#include <string>

#include <osg/Math>
#include <osg/Vec4f>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/SignEditKeys.h>
#include <manipulators/SignFunctionKeys.h>
#include <manipulators/SignReturnKey.h>
#include <manipulators/SignStepKeys.h>
#include <manipulators/ViewPickState.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignStreetLabels.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

namespace {

using GA = osgGA::GUIEventAdapter;
using signedit::SignMode;

// The keypad arrows arrive under key codes of their own, so these six tests accept both codes;
// testing one alone would leave the keypad dead while something is adjusted.
bool signKeysIsUp(int key) { return key == GA::KEY_Up || key == GA::KEY_KP_Up; }
bool signKeysIsDown(int key) { return key == GA::KEY_Down || key == GA::KEY_KP_Down; }
bool signKeysIsLeft(int key) { return key == GA::KEY_Left || key == GA::KEY_KP_Left; }
bool signKeysIsRight(int key) { return key == GA::KEY_Right || key == GA::KEY_KP_Right; }
bool signKeysIsPageUp(int key) { return key == GA::KEY_Page_Up || key == GA::KEY_KP_Page_Up; }
bool signKeysIsPageDown(int key) { return key == GA::KEY_Page_Down || key == GA::KEY_KP_Page_Down; }

}  // namespace

namespace signedit {

// The segments are numbered from 1, so the four arrays need lastSeg + 1 elements and element 0 is
// not read. The result counts texts, five to a segment: lastSeg 3 gives 15. A null argument or an
// empty network draws nothing and gives 0.
int znLabelSegments(osg::Group* root, int lastSeg, const float* x1, const float* y1, const float* x2,
                    const float* y2) {
  if (!root || lastSeg < 1 || !x1 || !y1 || !x2 || !y2) return 0;
  // keyRemoveSegmentLabels asks for nodes of this same name; change both together or the labels
  // stay in the scene.
  const std::string name = "_tmp_node";
  int drawn = 0;
  for (int n = 1; n <= lastSeg; ++n) {
    // For a segment from (0, 0) to (8, 0) the stars stand at 0 and 8, its number at 4, and the end
    // digits "1" and "2" at the quarter points 2 and 6, so the digits show which end is which.
    const float mx = (x1[n] + x2[n]) / 2, my = (y1[n] + y2[n]) / 2;
    ZNdrawText(root, 0, 0, 0, 50, 0, x1[n], y1[n], "*", name);
    ZNdrawText(root, 0, 0, 0, 50, 0, x2[n], y2[n], "*", name);
    ZNdrawText(root, 1, 0, 0, 20, 0, mx, my, std::to_string(n), name);
    ZNdrawText(root, 1, 1, 0, 15, 0, (x1[n] + mx) / 2, (y1[n] + my) / 2, "1", name);
    ZNdrawText(root, 0, 1, 0, 15, 0, (x2[n] + mx) / 2, (y2[n] + my) / 2, "2", name);
    drawn += 5;
  }
  return drawn;
}

// Gives the number of nodes listed, 0 when there are none and -1 when the file cannot be written.
// A null root or an empty search still writes the file, so a list from an earlier press does not
// remain.
int znWritePlateNodeList(osg::Node* root) {
  std::string text;
  int step = 0;
  if (root) {
    TukFindAllByPref finder("v~TAS");
    root->accept(finder);
    char line[512];
    for (const auto& n : finder.found) {
      // The bounding sphere is in the coordinates of the node's parent: transforms further up are
      // not in these figures.
      const osg::BoundingSphere& b = n->getBound();
      // snprintf stops at the buffer's end, so a very long node name shortens its line instead of
      // overrunning the 512 bytes.
      std::snprintf(line, sizeof line, "step=%3d  name=<%s>  x=%f y=%f z=%f  radius=%f\n", ++step,
                    n->getName().c_str(), b.center().x(), b.center().y(), b.center().z(), b.radius());
      text += line;
    }
  }
  if (!kvo::writeFileAtomic(kvo::nativePath("-_-12tst.txt"), text)) {
    TukSysClass::tukBox0("Fopen (for write) error on file <-_-12tst.txt>");
    return -1;
  }
  TukSysClass::tukBox0(step > 0 ? "+++ Node(s) found, see file <-_-12tst.txt>" : "^^^ Node(s) NOT found, no loop.");
  return step;
}

// Changes just the offsets of the preview, not its base values; znRebuildPreview must follow for
// the scene to show it. False means that the key adjusts nothing here and p is untouched.
bool znAdjustPreviewValue(ObjectPreview& p, int key) {
  switch (key) {
    case '(': p.dAngle += 1.0f; return true;
    case ')': p.dAngle -= 1.0f; return true;
    case '[': p.dAngle += 90.0f; return true;
    case ']': p.dAngle -= 90.0f; return true;
    // The scale step is added, not multiplied: a base scale of 1 after two presses of '>' is 1.2,
    // not 1.21.
    case '>': p.dScale += 0.1f; return true;
    case '<': p.dScale -= 0.1f; return true;
    default: break;
  }
  if (signKeysIsUp(key)) p.dy += 0.1f;
  else if (signKeysIsDown(key)) p.dy -= 0.1f;
  else if (signKeysIsRight(key)) p.dx += 0.1f;
  else if (signKeysIsLeft(key)) p.dx -= 0.1f;
  else if (signKeysIsPageUp(key)) p.dz += 0.1f;
  else if (signKeysIsPageDown(key)) p.dz -= 0.1f;
  else return false;
  return true;
}

// OSG applies the leftmost matrix first: the object turns and scales about its own origin and is
// then moved, so the offsets are neither turned nor scaled. With base angle 30 and one '[' it
// stands at 120 degrees; with baseX 10 and two steps right, at x 10.2.
osg::Matrixd znPreviewMatrix(const ObjectPreview& p) {
  const double scale = p.baseScale + p.dScale;
  return osg::Matrixd::rotate(osg::DegreesToRadians(static_cast<double>(p.baseAngle + p.dAngle)),
                              osg::Vec3d(0, 0, 1)) *
         osg::Matrixd::scale(scale, scale, scale) *
         osg::Matrixd::translate(p.baseX + p.dx, p.baseY + p.dy, p.baseZ + p.dz);
}

// The matrix is made anew from base values and offsets instead of being multiplied onto the
// current one, so repeated key presses do not pile up in it. Without a node the offsets are kept
// and nothing is drawn.
void znRebuildPreview(ObjectPreview& p) {
  if (!p.node.valid()) return;
  p.node->setMatrix(osg::Matrixd::identity());
  p.node->setMatrix(znPreviewMatrix(p));
}

// A label is adjusted by drawing it again: the old node leaves the scene, one offset changes by a
// step, and ZNmodDrawText gets the new size, shift and angle. True says that the key was taken,
// even if no new label could be drawn.
bool znAdjustLabel(NameLabelContext& nc, LabelWork& l, int key) {
  float* value = nullptr;
  float step = 1.0f;
  switch (key) {
    case '(': value = &l.dAngle; break;
    case ')': value = &l.dAngle; step = -1.0f; break;
    case '>': value = &l.dSize; break;
    case '<': value = &l.dSize; step = -1.0f; break;
    default:
      if (signKeysIsUp(key) || signKeysIsDown(key)) value = &l.dy;
      if (signKeysIsRight(key) || signKeysIsLeft(key)) value = &l.dx;
      if (signKeysIsDown(key) || signKeysIsLeft(key)) step = -1.0f;
      break;
  }
  // Keys that adjust no label leave here, before the old node is removed; otherwise a foreign key
  // would make the label vanish.
  if (!value) return false;
  if (l.node.valid()) {
    // The local reference keeps the node alive while its parents let go of it. Each removal
    // shortens the parent list, which is why the loop asks for parent 0 again.
    const osg::ref_ptr<osg::Node> old = l.node;
    while (old->getNumParents() > 0) old->getParent(0)->removeChild(old.get());
    l.node = nullptr;
  }
  *value += step;
  // The new label is recognised by the growth of the root's child list. Without this count the
  // last child could be some other node, and the next adjustment would remove that one.
  const unsigned before = nc.root ? nc.root->getNumChildren() : 0;
  if (ZNmodDrawText(nc, l.segment, l.dSize, l.dx, l.dy, l.dAngle) && nc.root &&
      nc.root->getNumChildren() > before)
    l.node = nc.root->getChild(nc.root->getNumChildren() - 1);
  return true;
}

}  // namespace signedit

// The arguments of one key press, bundled so that the steps share one signature. It holds
// references to locals of keyDown and must not be kept beyond the call.
struct KVO_zn_MAN::KeyPress {
  const osgGA::GUIEventAdapter& ea;
  osgGA::GUIActionAdapter& aa;
  int key;
  signedit::SignMarkContext& m;
  signedit::SignClickContext& c;
};

// Gives the step for a key, or null for a key without one. The first matching entry wins, so a key
// listed a second time would have no effect.
KVO_zn_MAN::KeyStep KVO_zn_MAN::keyStepFor(int key) {
  struct Entry {
    int key;
    KeyStep step;
  };
  static constexpr Entry kSteps[] = {
      {GA::KEY_Home, &KVO_zn_MAN::keyHome},
      {'p', &KVO_zn_MAN::keyPreviousWindow},
      {'z', &KVO_zn_MAN::keyZoomRectangle},
      {'d', &KVO_zn_MAN::keyMeasure},
      {'x', &KVO_zn_MAN::keyRemoveCrossingMarks},
      {'g', &KVO_zn_MAN::keyZoomLevel},
      {'a', &KVO_zn_MAN::keyTaken},
      {'i', &KVO_zn_MAN::keyTaken},
      {'$', &KVO_zn_MAN::keyTaken},
      {',', &KVO_zn_MAN::keyDumpObjects},
      {'~', &KVO_zn_MAN::keyLabelSegments},
      {'`', &KVO_zn_MAN::keyRemoveSegmentLabels},
      {'+', &KVO_zn_MAN::keyNewLabelSegment},
      {'(', &KVO_zn_MAN::keyAdjustOnly},
      {')', &KVO_zn_MAN::keyAdjustOnly},
      {'[', &KVO_zn_MAN::keyAdjustOnly},
      {']', &KVO_zn_MAN::keyAdjustOnly},
      {'>', &KVO_zn_MAN::keyAdjustOnly},
      {'<', &KVO_zn_MAN::keyAdjustOnly},
      {'@', &KVO_zn_MAN::keyPlateList},
      {'.', &KVO_zn_MAN::keyPrintReferences},
      {GA::KEY_Delete, &KVO_zn_MAN::keyEdit},
      {GA::KEY_Insert, &KVO_zn_MAN::keyEdit},
      {GA::KEY_Tab, &KVO_zn_MAN::keyEdit},
      {GA::KEY_BackSpace, &KVO_zn_MAN::keyEdit},
      {GA::KEY_Return, &KVO_zn_MAN::keyReturn},
      {GA::KEY_KP_Enter, &KVO_zn_MAN::keyReturn},  // the keypad's Enter confirms as Return does
      {signedit::kKeyF2, &KVO_zn_MAN::keyStep},
      {signedit::kKeyF3, &KVO_zn_MAN::keyStep},
      {signedit::kKeyF4, &KVO_zn_MAN::keyStep},
      {GA::KEY_Up, &KVO_zn_MAN::keyArrow},
      {GA::KEY_KP_Up, &KVO_zn_MAN::keyArrow},
      {GA::KEY_Down, &KVO_zn_MAN::keyArrow},
      {GA::KEY_KP_Down, &KVO_zn_MAN::keyArrow},
      {GA::KEY_Left, &KVO_zn_MAN::keyArrow},
      {GA::KEY_KP_Left, &KVO_zn_MAN::keyArrow},
      {GA::KEY_Right, &KVO_zn_MAN::keyArrow},
      {GA::KEY_KP_Right, &KVO_zn_MAN::keyArrow},
      {GA::KEY_Page_Up, &KVO_zn_MAN::keyPage},
      {GA::KEY_KP_Page_Up, &KVO_zn_MAN::keyPage},
      {GA::KEY_Page_Down, &KVO_zn_MAN::keyPage},
      {GA::KEY_KP_Page_Down, &KVO_zn_MAN::keyPage},
  };
  for (const Entry& e : kSteps)
    if (e.key == key) return e.step;
  return nullptr;
}

// The result tells whether the key was taken: a key without a step gives false, and the steps for
// editing, Return and F2 to F4 pass on the answer of the function they call. c is built from m, so
// m comes first.
bool KVO_zn_MAN::keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  const int key = ea.getKey();
  signedit::SignMarkContext m = markContext();
  signedit::SignClickContext c = clickContext(m);
  // The function keys come before every other key.
  if (signedit::znIsFunctionKey(key)) return signedit::znFunctionKey(c, key);
  const KeyStep step = keyStepFor(key);
  if (!step) return false;
  KeyPress k{ea, aa, key, m, c};
  return (this->*step)(k);
}

// A preview with flag 1 has priority and takes the key even if it changes nothing. Otherwise the
// label is adjusted, in LabelAdjust mode alone. False lets keyArrow pan instead.
bool KVO_zn_MAN::adjustByKey(KeyPress& k) {
  using namespace signedit;
  ObjectPreview& preview = znWork.preview;
  if (preview.flag == 1) {
    znAdjustPreviewValue(preview, k.key);
    znRebuildPreview(preview);
    return true;
  }
  if (znState.znMode != SignMode::LabelAdjust) return false;
  // Used when the context brings no parameters. It is a named local rather than a temporary, so it
  // lives as long as the context nc that is given it.
  Kvo1ParmClass defaults;
  NameLabelContext nc{k.m.t, k.m.parm ? *k.m.parm : defaults, znState, znWork.names,
                      node.valid() ? node->asGroup() : nullptr};
  return znAdjustLabel(nc, znWork.label, k.key);
}

bool KVO_zn_MAN::keyHome(KeyPress& k) {
  // Pending mouse events are dropped before the jump, so that the next drag is not measured from a
  // position in the old view.
  flushMouseEventStack();
  home(k.ea, k.aa);
  return true;
}

// Back to the window before the last change.
bool KVO_zn_MAN::keyPreviousWindow(KeyPress&) {
  // rectangleRelease stores this centre and half size just before it zooms. Nothing is swapped
  // here, so a second press shows the same window again. eye and centreCopy have to agree.
  eye = osg::Vec3d(savedCentre);
  centreCopy = savedCentre;
  orthoHalfSize = prevHalfSize;
  setOrthoScreenSize(prevHalfSize);
  return true;
}

// The zoom rectangle on or off (not while the crossing rectangle is drawn).
bool KVO_zn_MAN::keyZoomRectangle(KeyPress&) {
  // The key still counts as taken, though nothing is switched.
  if (znState.znMode == SignMode::CrossingRectangle) return true;
  crossingRect = false;
  if (zoomWindow) {
    zoomWindow = false;
    if (editorHud.valid()) {
      editorHud->resetRectangle();
      editorHud->resetRectangle();
      editorHud->addText("tooltip", 100, 750, "", osg::Vec4f(0, 1, 0, 1), 32);
    }
  } else {
    if (editorHud.valid()) {
      editorHud->resetRectangle();
      editorHud->addText("tooltip", 680, 700, "Выберите область для увеличения", osg::Vec4f(1, 1, 1, 1), 20);
    }
    zoomWindow = true;
  }
  return true;
}

// The distance between two points; F12 goes back to the mode left here.
bool KVO_zn_MAN::keyMeasure(KeyPress&) {
  // The mode has to be noted before znSetMode replaces it below.
  znWork.distReturnMode = znState.znMode;
  // A line begun in another mode is dropped, so the next click gives the first point of the
  // measurement.
  znWork.line.firstPoint = false;
  if (editorHud.valid()) editorHud->setRubberBand(false);
  signedit::znSetMode(znState, SignMode::MeasurePoints);
  return true;
}

bool KVO_zn_MAN::keyRemoveCrossingMarks(KeyPress&) {
  signedit::ZNdelAllNodesByName2(node.get(), "9^");
  return true;
}

bool KVO_zn_MAN::keyZoomLevel(KeyPress&) {
  // The level goes round 0, 1, 2 and back to 0.
  switchZoomLevel(zoomLevel + 1 > 2 ? 0 : zoomLevel + 1);
  return true;
}

// Reports the key as taken without acting on it, whereas a key missing from the table gives false.
bool KVO_zn_MAN::keyTaken(KeyPress&) { return true; }

bool KVO_zn_MAN::keyDumpObjects(KeyPress& k) {
  if (signedit::znDumpNobArrays(k.m.t)) TukSysClass::tukBox0("NOB-arrays are printed...");
  return true;
}

bool KVO_zn_MAN::keyLabelSegments(KeyPress&) {
  if (sceneModel)
    signedit::znLabelSegments(node.valid() ? node->asGroup() : nullptr, sceneModel->l_st, sceneModel->x1st,
                              sceneModel->y1st, sceneModel->x2st, sceneModel->y2st);
  return true;
}

bool KVO_zn_MAN::keyRemoveSegmentLabels(KeyPress&) {
  signedit::ZNdelAllNodesByNode(node.get(), "_tmp_node", znWork.lamps.lampMarksShown);
  return true;
}

bool KVO_zn_MAN::keyNewLabelSegment(KeyPress&) {
  // Outside LabelChangePick the key is taken without effect.
  if (znState.znMode == SignMode::LabelChangePick) signedit::znSetMode(znState, SignMode::LabelNewSegment);
  return true;
}

bool KVO_zn_MAN::keyAdjustOnly(KeyPress& k) {
  // The answer is dropped on purpose of the table: these keys have no second meaning, so they
  // count as taken even when nothing is being adjusted.
  adjustByKey(k);
  return true;
}

bool KVO_zn_MAN::keyPlateList(KeyPress&) {
  signedit::znWritePlateNodeList(node.get());
  return true;
}

bool KVO_zn_MAN::keyPrintReferences(KeyPress&) {
  if (sceneModel) {
    sceneModel->KVOprintUref();
    TukSysClass::tukBox0("See print in file <_-_uref.txt>");
  }
  return true;
}

bool KVO_zn_MAN::keyEdit(KeyPress& k) { return signedit::znEditKey(k.c, k.key); }

bool KVO_zn_MAN::keyReturn(KeyPress& k) { return signedit::znReturnKey(k.c); }

// F2, F3 and F4: the steps read the zoom window and the free view's pick;
// F2 with the traffic lights asks for the crossing rectangle.
bool KVO_zn_MAN::keyStep(KeyPress& k) {
  const ViewPickState& pick = ViewPickState::instance();
  // znStepKey sees the shared work and not this manipulator, so the zoom flag and the free view's
  // pick are copied over before the call.
  znWork.stepZoomWindow = zoomWindow;
  znWork.stepPickShown = pick.selectionShown;
  znWork.stepPickReleased = pick.selectionCancel;
  znWork.stepPickedName = pick.pickedObjectName;
  const bool handled = signedit::znStepKey(k.c, k.key);
  // The request travels the other way and serves once: it is cleared here, or the next step key
  // would open the crossing rectangle again.
  if (znWork.crossingRectRequested) {
    crossingRect = true;
    znWork.crossingRectRequested = false;
  }
  return handled;
}

// The arrows adjust what is being adjusted, or else pan.
bool KVO_zn_MAN::keyArrow(KeyPress& k) {
  if (!adjustByKey(k)) moveKey(k.key, true);
  return true;
}

// Page up and down raise or lower the previewed object, or else zoom.
bool KVO_zn_MAN::keyPage(KeyPress& k) {
  // A label has no height to adjust, so in LabelAdjust these keys go on zooming; the preview alone
  // claims them.
  if (znWork.preview.flag != 1)
    moveKey(k.key, true);
  else
    adjustByKey(k);
  return true;
}
