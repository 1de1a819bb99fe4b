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

bool signKeysIsUp(int key) { return key == GA::KEY_Up || key == GA::KEY_KP_Up; }
bool signKeysIsDown(int key) { return key == GA::KEY_Down || key == GA::KEY_KP_Down; }
bool signKeysIsLeft(int key) { return key == GA::KEY_Left || key == GA::KEY_KP_Left; }
bool signKeysIsRight(int key) { return key == GA::KEY_Right || key == GA::KEY_KP_Right; }
bool signKeysIsPageUp(int key) { return key == GA::KEY_Page_Up || key == GA::KEY_KP_Page_Up; }
bool signKeysIsPageDown(int key) { return key == GA::KEY_Page_Down || key == GA::KEY_KP_Page_Down; }
bool signKeysIsArrow(int key) {
  return signKeysIsUp(key) || signKeysIsDown(key) || signKeysIsLeft(key) || signKeysIsRight(key);
}

}  // namespace

namespace signedit {

int znLabelSegments(osg::Group* root, int lastSeg, const float* x1, const float* y1, const float* x2,
                    const float* y2) {
  if (!root || lastSeg < 1 || !x1 || !y1 || !x2 || !y2) return 0;
  const std::string name = "_tmp_node";
  int drawn = 0;
  for (int n = 1; n <= lastSeg; ++n) {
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

int znWritePlateNodeList(osg::Node* root) {
  std::string text;
  int step = 0;
  if (root) {
    TukFindAllByPref finder("v~TAS");
    root->accept(finder);
    char line[512];
    for (const auto& n : finder.found) {
      const osg::BoundingSphere& b = n->getBound();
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

bool znAdjustPreviewValue(ObjectPreview& p, int key) {
  switch (key) {
    case '(': p.dAngle += 1.0f; return true;
    case ')': p.dAngle -= 1.0f; return true;
    case '[': p.dAngle += 90.0f; return true;
    case ']': p.dAngle -= 90.0f; return true;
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

osg::Matrixd znPreviewMatrix(const ObjectPreview& p) {
  const double scale = p.baseScale + p.dScale;
  return osg::Matrixd::rotate(osg::DegreesToRadians(static_cast<double>(p.baseAngle + p.dAngle)),
                              osg::Vec3d(0, 0, 1)) *
         osg::Matrixd::scale(scale, scale, scale) *
         osg::Matrixd::translate(p.baseX + p.dx, p.baseY + p.dy, p.baseZ + p.dz);
}

void znRebuildPreview(ObjectPreview& p) {
  if (!p.node.valid()) return;
  p.node->setMatrix(osg::Matrixd::identity());
  p.node->setMatrix(znPreviewMatrix(p));
}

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
  if (!value) return false;
  if (l.node.valid()) {
    const osg::ref_ptr<osg::Node> old = l.node;
    while (old->getNumParents() > 0) old->getParent(0)->removeChild(old.get());
    l.node = nullptr;
  }
  *value += step;
  const unsigned before = nc.root ? nc.root->getNumChildren() : 0;
  if (ZNmodDrawText(nc, l.segment, l.dSize, l.dx, l.dy, l.dAngle) && nc.root &&
      nc.root->getNumChildren() > before)
    l.node = nc.root->getChild(nc.root->getNumChildren() - 1);
  return true;
}

}  // namespace signedit

bool KVO_zn_MAN::keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using namespace signedit;
  const int key = ea.getKey();
  SignMarkContext m = markContext();
  SignClickContext c = clickContext(m);
  // The function keys come before every other key.
  if (znIsFunctionKey(key)) return znFunctionKey(c, key);

  osg::Group* root = node.valid() ? node->asGroup() : nullptr;
  ObjectPreview& preview = znWork.preview;
  const bool adjustPreview = preview.flag == 1;
  const bool adjustLabel = !adjustPreview && znState.znMode == SignMode::LabelAdjust;
  const auto adjustKey = [&](int k) {
    if (adjustPreview) {
      znAdjustPreviewValue(preview, k);
      znRebuildPreview(preview);
      return true;
    }
    if (!adjustLabel) return false;
    Kvo1ParmClass defaults;
    NameLabelContext nc{m.t, m.parm ? *m.parm : defaults, znState, znWork.names, root};
    return znAdjustLabel(nc, znWork.label, k);
  };

  switch (key) {
    case GA::KEY_Home:
      flushMouseEventStack();
      home(ea, aa);
      return true;
    case 'p':
      // Back to the window before the last change.
      eye = osg::Vec3d(savedCentre);
      centreCopy = savedCentre;
      orthoHalfSize = prevHalfSize;
      setOrthoScreenSize(prevHalfSize);
      return true;
    case 'z':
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
    case 'd':
      znWork.distReturnMode = znState.znMode;
      znWork.line.firstPoint = false;
      if (editorHud.valid()) editorHud->setRubberBand(false);
      znSetMode(znState, SignMode::MeasurePoints);
      return true;
    case 'x':
      ZNdelAllNodesByName2(node.get(), "9^");
      return true;
    case 'g':
      switchZoomLevel(zoomLevel + 1 > 2 ? 0 : zoomLevel + 1);
      return true;
    case 'a':
    case 'i':
    case '$':
      return true;
    case ',':
      if (znDumpNobArrays(m.t)) TukSysClass::tukBox0("NOB-arrays are printed...");
      return true;
    case '~':
      if (sceneModel)
        znLabelSegments(root, sceneModel->l_st, sceneModel->x1st, sceneModel->y1st, sceneModel->x2st,
                        sceneModel->y2st);
      return true;
    case '`':
      ZNdelAllNodesByNode(node.get(), "_tmp_node", znWork.lamps.lampMarksShown);
      return true;
    case '+':
      if (znState.znMode == SignMode::LabelChangePick) znSetMode(znState, SignMode::LabelNewSegment);
      return true;
    case '(':
    case ')':
    case '[':
    case ']':
    case '>':
    case '<':
      adjustKey(key);
      return true;
    case '@':
      znWritePlateNodeList(node.get());
      return true;
    case '.':
      if (sceneModel) {
        sceneModel->KVOprintUref();
        TukSysClass::tukBox0("See print in file <_-_uref.txt>");
      }
      return true;
    case GA::KEY_Delete:
    case GA::KEY_Insert:
    case GA::KEY_Tab:
    case GA::KEY_BackSpace:
      return znEditKey(c, key);
    case GA::KEY_Return:
    case GA::KEY_KP_Enter:
      // The keypad's Enter confirms as Return does.
      return znReturnKey(c);
    case kKeyF2:
    case kKeyF3:
    case kKeyF4: {
      // The steps read the zoom window and the free view's pick; F2 in
      // mode 21 asks for the crossing rectangle.
      const ViewPickState& pick = ViewPickState::instance();
      znWork.stepZoomWindow = zoomWindow;
      znWork.stepPickShown = pick.selectionShown;
      znWork.stepPickReleased = pick.selectionCancel;
      znWork.stepPickedName = pick.pickedObjectName;
      const bool handled = znStepKey(c, key);
      if (znWork.crossingRectRequested) {
        crossingRect = true;
        znWork.crossingRectRequested = false;
      }
      return handled;
    }
    default:
      break;
  }
  if (signKeysIsArrow(key)) {
    if (!adjustKey(key)) moveKey(key, true);
    return true;
  }
  if (signKeysIsPageUp(key) || signKeysIsPageDown(key)) {
    if (!adjustPreview) moveKey(key, true);
    else adjustKey(key);
    return true;
  }
  return false;
}
