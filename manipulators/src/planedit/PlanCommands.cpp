// The plan editor's event handler: the frame, the mouse and the keys.
#include <manipulators/KVO_pl_MAN.h>

#include <osg/Switch>
#include <osgViewer/View>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildingEditor.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include "dialogs/EditorDialog.h"


namespace {

using GA = osgGA::GUIEventAdapter;

// Turns window events into edits of the plan. Key presses go through one table in keyDown, which
// switches modes, runs dialogs or hands building commands to bldEditor; the movement keys only set
// flags that stay up until the key is released. Clicks take effect on release, where the building
// editor is asked first and the tool bars and street drawing last. A drawn street piece stays
// pending between prevX, prevY and curX, curY, and commitSegments moves it into the tables at the
// next click or when the polyline ends.
const osg::Vec4f kRed(1, 0, 0, 1);
const osg::Vec4f kModeColour(1, 0, 1, 1);
const osg::Vec4f kPromptColour(0.7294f, 0.4588f, 0.9098f, 1);

// The help page (F1): node names from the top, their heights and lines.
// Every key the editor acts on is named, as the keyboard labels it; an
// entry is "keys - what they do", the entries of a line part with a comma
// and two blanks. The lines under "help18" carry what the sixteen above
// have no room for.
struct HelpLine {
  // The line is added to the HUD and cleared from it by this name, so each name has to be unique.
  // The numbers in the names do not follow the order on the page.
  const char* name;
  // Rows stand 30 units apart, from 668 down to 128. One more at 98 would fall below the plate,
  // whose lower edge is at 114.
  int y;
  const char* text;
};
const HelpLine kHelp[] = {
    {"help1", 668, "F1 - эта подсказка,  1 - план,  2 - редактор знаков,  Esc, Esc - выход"},
    {"help16", 638, "F2 - параметры застройки,  F3 - профиль новых улиц (диалоги)"},
    {"help2", 608, "F5 - рисование улиц: щелчок - точка, правый щелчок - конец улицы"},
    {"help3", 578, "BackSpace - отмена точки,  Delete - убрать улицу,  Home - исходный вид"},
    {"help13", 548, "F6 - бордюры заново, режим зданий вкл./выкл. или снять выбор"},
    {"help17", 518, "F7 - места старта машины (щелчок у улицы, до 9),  Delete - убрать все"},
    {"help4", 488, "F8 - деревья, газоны и придорожные объекты вокруг зданий"},
    {"help5", 458, "F12 - подготовить сеть улиц и светофоры,  F11 - сохранить их"},
    {"help6", 428, "F9 - сохранить сцену (после F12, нужно место старта машины)"},
    {"help7", 398, "F10 - дома вдоль улиц; на вопрос о зоне: Да - обвести зону рамкой"},
    {"help8", 368, "        и снова F10,  Нет - вдоль всех улиц,  Отмена - не строить"},
    {"help9", 338, "стрелки - сдвиг,  PageUp / PageDown - масштаб,  [ ] - поворот вида"},
    {"help10", 308, "z - увеличить рамкой,  p - прежний вид,  g - сетка,  a - привязка к сетке"},
    {"help14", 278, "( ) ; : - вид новых улиц: One way, 1way road, Circle, 2way road"},
    {"help15", 248, ". - места стоянки (рамки),  i - вывод знаков,  r - метки зданий заново"},
    {"help18", 218, "q - print BLD arrays"},
    {"help19", 188, "Здания (F6): щелчок - выбрать,  правый - удалить,  F7 - библиотека"},
    {"help20", 158, "F3 - перенести,  F4 - повернуть двумя щелчками,  Tab - на 90 градусов"},
    {"help21", 128, "= - копия,  ` - копия с улицей,  Delete - убрать все,  BackSpace - отмена"},
};
const osg::Vec4f kHelpColour(0, 0, 1, 1);
// Blue lines on the plan's grey, across its streets and its blue building
// numbers, do not read: they stand on a light plate between the tool bars.
const char* const kHelpPlate = "helpPlate";
const osg::Vec4f kHelpPlateColour(1, 1, 1, 0.92f);
// These are edges, not sizes: toggleHelp takes the differences, which makes the plate 884 - 168 =
// 716 wide and 694 - 114 = 580 high. The text starts at x 180, just inside the left edge.
constexpr double kHelpPlateX0 = 168, kHelpPlateX1 = 884, kHelpPlateY0 = 114, kHelpPlateY1 = 694;

const char* const kStreetDrawTitle = "Street drawing";
const char* const kStartPosTitle = "Start positions of the car";
const char* const kStartPosPrompt = "Click beside a street: the car starts there in the outer lane";

// Returns the button's value and hands the bar back through the reference. A result of 0 does not
// mean "not found", because but4l and but1b have the value 0 too; only bar tells the two apart.
int toolBarValue(const std::string& name, int& bar) {
  // bar: 0 left, 1 right, 2 bottom; -1 not a tool-bar button.
  struct Button {
    const char* name;
    int bar, value;
  };
  static const Button kButtons[] = {
      {"but1l", 0, 1}, {"but2l", 0, 2}, {"but3l", 0, 3}, {"but4l", 0, 0}, {"but1r", 1, 1},
      {"but2r", 1, 2}, {"but3r", 1, 3}, {"but4r", 1, 4}, {"but1b", 2, 0}, {"but2b", 2, 1},
      {"but3b", 2, 2}, {"but4b", 2, 3}, {"but5b", 2, 4},
  };
  for (const Button& b : kButtons)
    if (name == b.name) {
      bar = b.bar;
      return b.value;
    }
  bar = -1;
  return 0;
}

// The keypad's arrows and pages act as the main ones.
int mainKey(int key) {
  switch (key) {
    case GA::KEY_KP_Up: return GA::KEY_Up;
    case GA::KEY_KP_Down: return GA::KEY_Down;
    case GA::KEY_KP_Left: return GA::KEY_Left;
    case GA::KEY_KP_Right: return GA::KEY_Right;
    case GA::KEY_KP_Page_Up: return GA::KEY_Page_Up;
    case GA::KEY_KP_Page_Down: return GA::KEY_Page_Down;
    // Other keys pass through unchanged, so keyDown and keyUp can both send every key through
    // here. If only one of them did, a flag raised by a keypad arrow would not be lowered by its
    // release.
    default: return key;
  }
}

// The nearest multiple of step to v.
double snapTo(double v, double step, double& remainder) {
  // Truncation goes towards zero, so this first guess may be almost a whole step off and the loop
  // corrects it. With step 5, v = 18 gives m = 3 and remainder 3, then m = 4 and remainder -2, so
  // the result is 20; -18 ends at -20 with remainder 2. An exact half stays at the multiple nearer
  // zero.
  double m = std::trunc(v / step);
  remainder = v - m * step;
  while (std::fabs(remainder) > step / 2) {
    m += remainder > 0 ? 1 : -1;
    remainder = v - m * step;
  }
  return m * step;
}

}  // namespace

void KVO_pl_MAN::showFKeys(const std::string& text) {
  if (hud.valid()) hud->addText("FKeys", 900, 730, text, kRed, 32);
}

void KVO_pl_MAN::setIndicator(const char* text) {
  if (hud.valid()) hud->addText("Tintersection", 1000, 700, text, kRed, 32);
}

// Answers false although the work is done, so the frame event is not marked as taken.
bool KVO_pl_MAN::frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  frameStep(ea, aa);
  return false;
}

bool KVO_pl_MAN::pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  // The press fixes the first corner, frameStep moves the opposite one and the release evaluates
  // the pair. No rectangle starts under a tooltip, because the release then removes the tooltip
  // instead.
  if (!tooltipShown && (modeOn(Mode::ZoomRectangle) || modeOn(Mode::AreaRectangles)) && hud.valid()) {
    hud->setWindowSize(ea.getWindowWidth(), ea.getWindowHeight());
    hud->setStartRect(ea.getX(), ea.getY());
  }
  return mouseStep(ea, aa);
}

bool KVO_pl_MAN::moveEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  snapPointer(ea, aa);
  return mouseStep(ea, aa);
}

bool KVO_pl_MAN::releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return release(ea, aa);
}

bool KVO_pl_MAN::keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  return keyDown(ea, aa);
}

bool KVO_pl_MAN::keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  return keyUp(ea.getKey());
}

void KVO_pl_MAN::frameStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  osgViewer::View* view = viewOf(aa);
  double wx = 0, wy = 0;
  const bool hit = getObjectCoord(ea.getX(), ea.getY(), wx, wy, view);
  if (hit && currBox.valid()) currBox->setPoint(static_cast<int>(wx), static_cast<int>(wy));
  if (hud.valid()) {
    if (modeOn(Mode::ZoomRectangle) || modeOn(Mode::AreaRectangles)) {
      hud->setEndRect(ea.getX(), ea.getY());
    } else if (hud->isRubberBand() && hit) {
      // The band is drawn on the screen, but its fixed end is the world point curX, curY.
      // Converting both ends on every frame keeps it attached to the corner while the view moves
      // or zooms.
      double fx, fy, tx, ty;
      if (getScreenCoord(curX, curY, fx, fy, view) && getScreenCoord(wx, wy, tx, ty, view))
        hud->showRubberBand(osg::Vec2f(fx, fy), osg::Vec2f(tx, ty));
    }
  }
  addMouseEvent(ea);
  if (calcMovement()) aa.requestRedraw();
  // The flags stay up as long as a key is held, so the view matrix is set again on each frame
  // until keyUp lowers them.
  if ((moveUp || moveDown || moveRight || moveLeft || zoomIn || zoomOut || turnLeft || turnRight) && view)
    setViewManipulatorMatrix(*view);
}

void KVO_pl_MAN::snapPointer(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  // The step has to be above zero, since snapTo divides by it.
  if (viewOnly || snap == Snap::None || gridStep <= 0) return;
  osgViewer::View* view = viewOf(aa);
  double wx, wy;
  if (!getObjectCoord(ea.getX(), ea.getY(), wx, wy, view)) return;
  double rx = 0, ry = 0;
  double sx = wx, sy = wy;
  // An axis that is not snapped keeps its own world coordinate, and its remainder stays 0.
  if (snap == Snap::X || snap == Snap::Cross) sx = snapTo(wx, gridStep, rx);
  if (snap == Snap::Y || snap == Snap::Cross) sy = snapTo(wy, gridStep, ry);
  // The catch range is given in pixels and converted at the current zoom, so it covers the same
  // distance on the screen at any scale. Outside it the pointer is left where it is.
  const double tolerance = getWorldDist(snapPixels, view);
  const bool near = (snap == Snap::X)   ? std::fabs(rx) < tolerance
                    : (snap == Snap::Y) ? std::fabs(ry) < tolerance
                                      : std::fabs(rx) < tolerance && std::fabs(ry) < tolerance;
  if (!near) return;
  double hx, hy;
  if (!getScreenCoord(sx, sy, hx, hy, view)) return;
  // The display's 1024 x 768 back to the window's pixels.
  const double w = ea.getWindowWidth() > 0 ? ea.getWindowWidth() : 1024;
  const double h = ea.getWindowHeight() > 0 ? ea.getWindowHeight() : 768;
  // In a window 2048 pixels wide, hx = 512 on the display becomes 1024.
  aa.requestWarpPointer(static_cast<float>(hx * w / 1024.0), static_cast<float>(hy * h / 768.0));
}

// The tests run in order of precedence, and several return early. A click that a building step is
// waiting for must not reach the start positions, the rectangles or street drawing, so new kinds
// of click have to be slotted in with that order in mind.
bool KVO_pl_MAN::release(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  const int button = ea.getButton();
  osgViewer::View* view = viewOf(aa);
  if (button == GA::RIGHT_MOUSE_BUTTON && bldEditor.canDelete()) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.deleteSelected(c);
    return mouseStep(ea, aa);
  }
  if (button == GA::RIGHT_MOUSE_BUTTON && hud.valid()) hud->clearText("Tintersection");
  if (button == GA::LEFT_MOUSE_BUTTON) {
    if (fkeysShown) {
      if (hud.valid()) hud->clearText("FKeys");
      fkeysShown = false;
    }
    planedit::BuildingEditor::Context c = bldContext();
    double wx = 0, wy = 0;
    // The placing step is called even when the pointer hits nothing and learns of it through hit.
    // The move and rotation steps below are not called on a miss, so they go on waiting for the
    // next click.
    if (bldEditor.placeWaits()) {
      const bool hit = getObjectCoord(ea.getX(), ea.getY(), wx, wy, view);
      bldEditor.place(c, hit, wx, wy);
      return true;
    }
    if (bldEditor.clickWaits()) {
      if (getObjectCoord(ea.getX(), ea.getY(), wx, wy, view)) {
        if (bldEditor.bldMovePending) bldEditor.finishMove(c, wx, wy);
        else bldEditor.rotationClick(c, wx, wy);
      }
      return true;
    }
    // In building mode a click never reaches street drawing: it selects
    // (when picking is on) and ends here.
    if (bldEditor.selectWaits()) {
      if (bldEditor.bldPickEnabled && getWorldCoord(ea.getX(), ea.getY(), wx, wy, view))
        bldEditor.select(c, wx, wy);
      return mouseStep(ea, aa);
    }
  }
  // A start position is placed only while no other mode is on.
  if (modes == static_cast<unsigned>(Mode::StartPositions) && !bldEditor.bldMode) {
    double wx, wy;
    if (getObjectCoord(ea.getX(), ea.getY(), wx, wy, view) && tables.l_car < 9) {
      parm.KVOflagParm();
      // A click beside no street places nothing (no start at the origin).
      if (planedit::placeCarPosition(tables, parm.laneWidth(), wx, wy) && carMarkerGroup.valid())
        planedit::addCarPosMarker(carMarkerGroup.get(), carMarkerSize, tables.carX[tables.l_car],
                                  tables.carY[tables.l_car], static_cast<float>(tables.carHeading[tables.l_car]));
    }
  }
  // A tooltip uses up this release: whichever button it was, neither a rectangle nor a tool bar
  // gets the click.
  if (tooltipShown) {
    if (hudGroup.valid()) hudGroup->removeChildren(0, hudGroup->getNumChildren());
    tooltipShown = false;
  } else if (modeOn(Mode::ZoomRectangle)) {
    zoomByRectangle(ea, aa);
  } else if (modeOn(Mode::AreaRectangles)) {
    if (hud.valid()) {
      const osg::Vec2f start = hud->getStartRect();
      // Press and release on the very same pixel count as a click without a drag, which adds
      // nothing. Otherwise the far corner is the one frameStep last gave the HUD.
      if (start == osg::Vec2f(ea.getX(), ea.getY())) {
        hud->resetRectangle();
      } else {
        double x1, y1, x2, y2;
        const osg::Vec2f end = hud->getEndRect();
        if (getWorldCoord(start.x(), start.y(), x1, y1, view) && getWorldCoord(end.x(), end.y(), x2, y2, view))
          addRectangle(x1, y1, x2, y2);
        hud->resetRectangle();
      }
    }
  } else {
    toolBarsAndDrawing(ea, aa, button);
  }
  return mouseStep(ea, aa);
}

void KVO_pl_MAN::zoomByRectangle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (!hud.valid()) return;
  const osg::Vec2f start = hud->getStartRect();
  // A drag shorter than 25 pixels is dropped, so a stray click cannot zoom in to almost nothing.
  // An offset of (20, 10) is about 22.4 long and is ignored; the mode stays on for another try.
  if ((start - osg::Vec2f(ea.getX(), ea.getY())).length() < 25.0f) {
    hud->resetRectangle();
    return;
  }
  osgViewer::View* view = viewOf(aa);
  // Kept for previousView, so it has to be taken before the size and the centre are changed below.
  prevCentre = viewCentre;
  prevHalfSize.x() = orthoHalfSize.x();
  prevHalfSize.y() = orthoHalfSize.y();
  double x1, y1, x2, y2;
  if (!getWorldCoord(start.x(), start.y(), x1, y1, view) || !getWorldCoord(ea.getX(), ea.getY(), x2, y2, view)) {
    hud->resetRectangle();
    return;
  }
  const double a = orthoHalfSize.y() > 0 ? orthoHalfSize.x() / orthoHalfSize.y() : 4.0 / 3.0;
  const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  // The view keeps its proportions and is made large enough for the whole rectangle. With a = 4/3,
  // a rectangle of 100 by 90 gives a * dy = 120 > 100, so the height decides and the half sizes
  // are 60 by 45. One of 200 by 90 gives 120 < 200, so the width decides: 100 by 75.
  if (a * dy > dx) {
    orthoHalfSize.y() = static_cast<float>(dy / 2);
    orthoHalfSize.x() = static_cast<float>(a * orthoHalfSize.y());
  } else {
    orthoHalfSize.x() = static_cast<float>(dx / 2);
    orthoHalfSize.y() = static_cast<float>(orthoHalfSize.x() / a);
  }
  setOrthoScreenSize(orthoHalfSize);
  eye.x() = (x1 + x2) / 2;
  eye.y() = (y1 + y2) / 2;
  viewCentre = eye;
  // The mode ends with the first successful zoom; another rectangle needs z again.
  setMode(Mode::ZoomRectangle, false);
  hud->resetRectangle();
  if (view) setViewManipulatorMatrix(*view);
}

void KVO_pl_MAN::toolBarsAndDrawing(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, int button) {
  if (!hud.valid()) return;
  const double w = ea.getWindowWidth() > 0 ? ea.getWindowWidth() : 1024;
  const double h = ea.getWindowHeight() > 0 ? ea.getWindowHeight() : 768;
  // The buttons are looked up in 1024 by 768 units, so window pixels are scaled first: x = 960 in
  // a window 1920 wide becomes 512. They are tested before drawing so that a click on a bar does
  // not also set a street point beneath it.
  const std::string name = hud->checkButtons(static_cast<float>(ea.getX() * 1024 / w),
                                             static_cast<float>(ea.getY() * 768 / h), button);
  if (!name.empty() && button == GA::RIGHT_MOUSE_BUTTON) {
    if (VornButton* b = hud->getButton(name))
      if (osg::Node* description = b->getDescription()) {
        // The description hangs in hudGroup until the next release that gets as far as the tooltip
        // test. That release empties the whole group, so nothing meant to last can be kept in it.
        hudGroup->addChild(description);
        tooltipShown = true;
      }
    return;
  }
  if (!name.empty()) {
    int bar = -1;
    const int value = toolBarValue(name, bar);
    if (bar == 0) leftBarValue = value;
    if (bar == 1) rightBarValue = value;
    if (bar == 2) bottomBarValue = value;
    return;
  }
  if (!modeOn(Mode::StreetDrawing)) return;
  if (button == GA::LEFT_MOUSE_BUTTON) {
    double wx, wy;
    if (!getObjectCoord(ea.getX(), ea.getY(), wx, wy, viewOf(aa))) return;
    if (prevBox.valid()) prevBox->setPoint(static_cast<int>(wx), static_cast<int>(wy));
    addSegment(wx, wy);
  } else if (button == GA::RIGHT_MOUSE_BUTTON) {
    // A right click ends the polyline at its last corner. Its own position is not used; the piece
    // still pending is committed as it stands.
    hud->setRubberBand(false);
    commitSegments();
  }
}

bool KVO_pl_MAN::keyUp(int key) {
  switch (mainKey(key)) {
    case GA::KEY_Up: moveUp = false; return true;
    case GA::KEY_Down: moveDown = false; return true;
    case GA::KEY_Right: moveRight = false; return true;
    case GA::KEY_Left: moveLeft = false; return true;
    case GA::KEY_Page_Up: zoomIn = false; return true;
    case GA::KEY_Page_Down: zoomOut = false; return true;
    // The flag is lowered, but the event is passed on as not taken, just as keyDown does for these
    // two keys.
    case '[': turnLeft = false; return false;
    case ']': turnRight = false; return false;
    default: return false;
  }
}

// One handler per key, after the focused point box has had the key; a key
// without one is not taken. Each answers whether the event was taken ('['
// and ']' pass theirs on).
bool KVO_pl_MAN::keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (hud.valid())
    if (VornEditPointBox* box = hud->getFocus())
      if (box->handleKey(ea.getKey())) return true;
  using Step = bool (*)(KVO_pl_MAN&, const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&, int key);
  // The handlers capture nothing and get the editor as an argument. That lets them be plain
  // function pointers and the table a constant.
  struct KeyHandler {
    int key;
    Step step;
  };
  using E = KVO_pl_MAN;
  using Ev = osgGA::GUIEventAdapter;
  using Aa = osgGA::GUIActionAdapter;
  // The search stops at the first match, so a key listed twice would reach only its first entry.
  // In "return call, true" the call runs first and true is the answer; the movement entries return
  // the value of their assignment, which is true as well. A new entry that raises a flag also
  // needs a case in keyUp to lower it. The comma, k and Return are taken without any effect.
  static constexpr KeyHandler kKeys[] = {
      {GA::KEY_F1, [](E& e, const Ev&, Aa&, int) { return e.toggleHelp(), true; }},
      {GA::KEY_F2, [](E& e, const Ev&, Aa&, int) { return e.runParameterDialog(), true; }},
      {GA::KEY_F3, [](E& e, const Ev&, Aa&, int) { return e.moveBuildingOrProfile(), true; }},
      {GA::KEY_F4, [](E& e, const Ev&, Aa&, int) { return e.rotateBuilding(), true; }},
      {GA::KEY_F5, [](E& e, const Ev&, Aa&, int) { return e.toggleStreetDrawing(), true; }},
      {GA::KEY_F6, [](E& e, const Ev&, Aa&, int) { return e.keyF6(), true; }},
      {GA::KEY_F7, [](E& e, const Ev&, Aa&, int) { return e.keyF7(), true; }},
      {GA::KEY_F8, [](E& e, const Ev&, Aa&, int) { return e.keyF8(), true; }},
      {GA::KEY_F9, [](E& e, const Ev&, Aa&, int) { return e.keyF9(), true; }},
      {GA::KEY_F10, [](E& e, const Ev&, Aa&, int) { return e.keyF10(), true; }},
      {GA::KEY_F11, [](E& e, const Ev&, Aa&, int) { return e.keyF11(), true; }},
      {GA::KEY_F12, [](E& e, const Ev&, Aa&, int) { return e.keyF12(), true; }},
      {GA::KEY_Tab, [](E& e, const Ev&, Aa&, int) { return e.quarterTurnBuilding(), true; }},
      {GA::KEY_Delete, [](E& e, const Ev&, Aa&, int) { return e.deleteKey(), true; }},
      {GA::KEY_Home,
       [](E& e, const Ev& ea, Aa& aa, int) {
         e.flushMouseEventStack();
         e.home(ea, aa);
         return true;
       }},
      {'=', [](E& e, const Ev&, Aa&, int) { return e.copyBuilding(false), true; }},
      {'`', [](E& e, const Ev&, Aa&, int) { return e.copyBuilding(true), true; }},
      {'r',
       [](E& e, const Ev&, Aa&, int) {
         planedit::PLredrawAllBldHud(e.tables, e.parm, e.planGroup.get());
         return true;
       }},
      {'q', [](E& e, const Ev&, Aa&, int) { return e.dumpBuildings(), true; }},
      {'p', [](E& e, const Ev&, Aa&, int) { return e.previousView(), true; }},
      {'z', [](E& e, const Ev&, Aa&, int) { return e.toggleZoomRectangle(), true; }},
      {'g', [](E& e, const Ev&, Aa&, int) { return e.toggleGrid(), true; }},
      {'a', [](E& e, const Ev&, Aa&, int) { return e.nextSnap(), true; }},
      {'(', [](E& e, const Ev&, Aa&, int) { return e.toggleRoadKind(0), true; }},
      {')', [](E& e, const Ev&, Aa&, int) { return e.toggleRoadKind(1), true; }},
      {';', [](E& e, const Ev&, Aa&, int) { return e.toggleRoadKind(2), true; }},
      {':', [](E& e, const Ev&, Aa&, int) { return e.toggleRoadKind(3), true; }},
      {',', [](E&, const Ev&, Aa&, int) { return true; }},
      {'.', [](E& e, const Ev&, Aa&, int) { return e.startEditRectangles(3), true; }},
      {GA::KEY_BackSpace, [](E& e, const Ev&, Aa&, int) { return e.backSpaceKey(), true; }},
      {'i', [](E& e, const Ev&, Aa&, int) { return planedit::PLprintZnaki(e.tables), true; }},
      {'k', [](E&, const Ev&, Aa&, int) { return true; }},
      {GA::KEY_Return, [](E&, const Ev&, Aa&, int) { return true; }},
      {'[', [](E& e, const Ev&, Aa&, int) { return e.turnLeft = true, false; }},
      {']', [](E& e, const Ev&, Aa&, int) { return e.turnRight = true, false; }},
      {GA::KEY_Up, [](E& e, const Ev&, Aa&, int) { return e.moveUp = true; }},
      {GA::KEY_Down, [](E& e, const Ev&, Aa&, int) { return e.moveDown = true; }},
      {GA::KEY_Right, [](E& e, const Ev&, Aa&, int) { return e.moveRight = true; }},
      {GA::KEY_Left, [](E& e, const Ev&, Aa&, int) { return e.moveLeft = true; }},
      {GA::KEY_Page_Up, [](E& e, const Ev&, Aa&, int) { return e.zoomIn = true; }},
      {GA::KEY_Page_Down, [](E& e, const Ev&, Aa&, int) { return e.zoomOut = true; }},
  };
  const int key = mainKey(ea.getKey());
  for (const KeyHandler& h : kKeys)
    if (h.key == key) return h.step(*this, ea, aa, key);
  return false;
}

void KVO_pl_MAN::moveBuildingOrProfile() {
  // Only starts the move: release finishes it with the next left click that hits the plan. When no
  // move can be started, the same key opens the profile dialog.
  if (bldEditor.bldSelected && !bldEditor.bldMovePending) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.startMove(c);
  } else {
    runProfileDialog();
  }
}

void KVO_pl_MAN::rotateBuilding() {
  // Starts the rotation and no more; the clicks that define it arrive from release through
  // rotationClick. A rotation already waiting is not started over.
  if (bldEditor.bldSelected && !bldEditor.bldRotatePending) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.startRotation(c);
  }
}

void KVO_pl_MAN::keyF8() {
  parm.KVOflagParm();
  // The roadside objects are laid while the buildings' zones stand.
  if (!planedit::PLbldTrees(tables, parm, planGroup.get(),
                            [this](planedit::PlanTables& t) { planedit::plFillBbi(t, parm); }))
    TukSysClass::tukBox0("PLman02: NO^^^ write bld-tree");
}

void KVO_pl_MAN::quarterTurnBuilding() {
  if (bldEditor.bldMode && bldEditor.bldSelected) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.quarterTurn(c);
  }
}

void KVO_pl_MAN::deleteKey() {
  // The first test needs building mode on, the other two need it off, and street pieces are left
  // alone while start positions are being set. This keeps one press from clearing things that
  // belong to another mode.
  if (bldEditor.bldMode && !bldEditor.bldSelected && !bldEditor.bldClearPending) {
    planedit::BuildingEditor::Context c = bldContext();
    // While autoBldDone is set, keyF6 takes the tool bars away after redrawing the kerbs. Once the
    // buildings have been hidden that must no longer happen.
    if (bldEditor.hideAll(c)) autoBldDone = false;
  }
  if (modeOn(Mode::StartPositions) && !bldEditor.bldMode) {
    // l_car is the index of the last start position, not a count, so -1 means there is none.
    tables.l_car = -1;
    tables.carPosDirty = false;
    if (carMarkerGroup.valid()) carMarkerGroup->removeChildren(0, carMarkerGroup->getNumChildren());
  }
  if (modeOn(Mode::StreetDrawing) && !bldEditor.bldMode && !modeOn(Mode::StartPositions)) removeLastPiece();
}

void KVO_pl_MAN::copyBuilding(bool withStreet) {
  if (bldEditor.bldMode && bldEditor.bldSelected) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.copy(c, withStreet);
  }
}

void KVO_pl_MAN::previousView() {
  // Restores what zoomByRectangle kept. The two views are not exchanged, so pressing p again does
  // not lead back to the zoomed one.
  eye = prevCentre;
  viewCentre = prevCentre;
  orthoHalfSize = prevHalfSize;
  setOrthoScreenSize(orthoHalfSize);
}

void KVO_pl_MAN::toggleZoomRectangle() {
  setMode(Mode::ZoomRectangle, !modeOn(Mode::ZoomRectangle));
  // A second z gives the zoom up, and a frame already begun must not stay on the HUD.
  if (!modeOn(Mode::ZoomRectangle) && hud.valid()) hud->resetRectangle();
}

void KVO_pl_MAN::toggleGrid() {
  if (!gridSwitch.valid()) return;
  // The first child stands for the whole grid, since the children are switched together here. A
  // switch without children counts as off.
  if (gridSwitch->getNumChildren() > 0 && gridSwitch->getValue(0)) gridSwitch->setAllChildrenOff();
  else gridSwitch->setAllChildrenOn();
}

void KVO_pl_MAN::nextSnap() {
  static const char* const kSnap[] = {"No snap", "X  snap", "Y  snap", "Cr snap"};
  // Steps through 0, 1, 2, 3 and back to 0. The value also indexes kSnap, so the labels have to
  // keep the order of Snap, and a further kind of snap would need the 4 changed too.
  snap = static_cast<Snap>((static_cast<int>(snap) + 1) % 4);
  if (hud.valid()) hud->addText("span", 900, 20, kSnap[static_cast<int>(snap)], osg::Vec4f(1, 1, 0, 1), 20);
}

void KVO_pl_MAN::backSpaceKey() {
  if (bldEditor.bldMode) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.undo(c);
  } else {
    rollbackLastSegment();
  }
}

void KVO_pl_MAN::toggleHelp() {
  if (!hud.valid()) return;
  helpShown = !helpShown;
  if (helpShown)
    hud->addBar(kHelpPlate, kHelpPlateX0, kHelpPlateY0, kHelpPlateX1 - kHelpPlateX0, kHelpPlateY1 - kHelpPlateY0,
                kHelpPlateColour);
  else
    hud->clearText(kHelpPlate);
  for (const HelpLine& h : kHelp) {
    if (helpShown) hud->addText(h.name, 180, h.y, h.text, kHelpColour, 18);
    else hud->clearText(h.name);
  }
}

void KVO_pl_MAN::runParameterDialog() {
  kvo01man::runEditorDialog("kwb03.exe");
  // A result other than 0 returns before anything is copied, so the tables keep their former sizes
  // and classes.
  if (parm.KVOreadParm(3) != 0) return;
  tables.sta_len = parm.sta_len;
  tables.sta_wid = parm.sta_wid;
  for (int c = 0; c < 3; ++c) {
    tables.bldClassLo[c] = parm.bldClassLo[c];
    tables.bldClassHi[c] = parm.bldClassHi[c];
  }
  // The classes anew, the table kept: emptying it here would lose the
  // buildings of a new scene placed since the start.
  planedit::plInitBuildingKinds(tables, parm, 1);
}

void KVO_pl_MAN::runProfileDialog() {
  kvo01man::runEditorDialog("kwb10.exe", {}, "kwb10.out");
  // Reset before the file is read, so that a file which is missing or does not begin with a number
  // leaves 0 rather than the value of an earlier run.
  specCP = 0;
  std::string line;
  if (kvo::readFileHead(kvo::nativePath("kwb10.out"), line, 79)) {
    line = line.substr(0, line.find('\n'));
    char* end = nullptr;
    // Text after the number is tolerated: "3 abc" gives 3. If end has not moved from the start,
    // there was no number at all.
    const long v = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str()) {
      // New segments take the low byte as their partition kind: the scene
      // model knows kinds down to -8 only.
      if (v >= -8 && v <= 127) {
        specCP = static_cast<std::int16_t>(v);
      } else {
        TukSysClass::tukBox(7, 0, 1, ("kwb10.out: " + line).c_str());
      }
    }
  }
  if (!hud.valid()) return;
  // Only a value outside 0 to 3 is shown: -5 puts up "SpecCP: -5", while 2 takes the text away.
  if (specCP < 0 || specCP > 3) {
    char text[32];
    std::snprintf(text, sizeof text, "SpecCP: %d", specCP);
    hud->addText("speccp", 10, 40, text, kRed, 20);
  } else {
    hud->clearText("speccp");
  }
}

void KVO_pl_MAN::toggleStreetDrawing() {
  // F10 takes the tool bars away whether it built in a zone or everywhere
  // (and F6 after buildings made everywhere): whatever took them, streets
  // drawn from now on need them back. Bars still shown keep their values.
  if (!toolBarsShown() && hud.valid()) createToolBars();
  // This test comes after the bars are restored, so in building mode the key still brings them
  // back, though it does not switch drawing on.
  if (bldEditor.bldMode) return;
  setMode(Mode::StreetDrawing, !modeOn(Mode::StreetDrawing));
  if (!hud.valid()) return;
  if (modeOn(Mode::StreetDrawing)) {
    hud->addText("editmode", 500, 740, kStreetDrawTitle, kRed, 32);
  } else {
    hud->clearText("editmode");
    hud->setRubberBand(false);
    // Leaving the mode must settle the piece still pending; otherwise it would remain a preview
    // line that is missing from the tables.
    commitSegments();
  }
}

void KVO_pl_MAN::keyF6() {
  setMode(Mode::StartPositions, false);
  setMode(Mode::StreetDrawing, false);
  if (hud.valid()) {
    for (const char* name : {"vorn_sp_mode", "vorn_sp_help", "editmode", "FKeys", "Tintersection"})
      hud->clearText(name);
    hud->setRubberBand(false);
  }
  // Has to come before the test of l_st and the kerbs below, because committing can still add a
  // street piece to the tables.
  commitSegments();
  if (tables.l_st >= 1 && planGroup.valid()) {
    planedit::TukGetAllByType kerbs("^t");
    // The nodes are collected first and taken out afterwards, so the graph does not change while
    // the visitor walks it. A node may hang under several parents, and each pass of the loop frees
    // it from one. The references in the list keep it alive meanwhile.
    planGroup->accept(kerbs);
    for (const osg::ref_ptr<osg::Node>& n : kerbs.getNodes())
      while (n->getNumParents() > 0) n->getParent(0)->removeChild(n.get());
    drawKerbLines();
    if (autoBldDone) removeToolBars();
  }
  planedit::BuildingEditor::Context c = bldContext();
  bldEditor.keyF6(c);
}

// The group and the HUD go in as plain pointers, which may be null and give the context no
// ownership. That is why each command makes a fresh context instead of keeping one.
planedit::BuildingEditor::Context KVO_pl_MAN::bldContext() {
  return planedit::BuildingEditor::Context{tables, parm, planGroup.get(), hud.get(), curX, curY};
}

void KVO_pl_MAN::keyF7() {
  // The key has three meanings, tested in this order: open the library while building mode has
  // nothing selected or waiting to be placed, leave the start positions, or enter them.
  if (bldEditor.bldMode && !bldEditor.bldSelected && !bldEditor.bldPlacePending) {
    planedit::BuildingEditor::Context c = bldContext();
    bldEditor.openLibrary(c);
    return;
  }
  if (modeOn(Mode::StartPositions) || bldEditor.bldMode) {
    setMode(Mode::StartPositions, false);
    if (hud.valid()) {
      hud->clearText("vorn_sp_mode");
      hud->clearText("vorn_sp_help");
    }
    return;
  }
  // A start position is placed beside a street, so without a single street the mode is refused.
  if (tables.l_st < 1) {
    TukSysClass::tukBox(84, 0, 1, "");
    return;
  }
  setMode(Mode::StartPositions, true);
  setMode(Mode::StreetDrawing, false);
  if (!hud.valid()) return;
  for (const char* name : {"editmode", "FKeys", "Tintersection", "bld_ed_mode", "bld_ed_find"}) hud->clearText(name);
  hud->setRubberBand(false);
  hud->addText("vorn_sp_mode", 270, 740, kStartPosTitle, kModeColour, 28);
  hud->addText("vorn_sp_help", 270, 710, kStartPosPrompt, kPromptColour, 18);
}

void KVO_pl_MAN::toggleRoadKind(int kind) {
  struct Kind {
    const char* name;
    const char* label;
  };
  static const Kind kKinds[] = {{"oneway", "One way"}, {"magis1", "1way road"}, {"circle", "Circle"},
                                {"magis2", "2way road"}};
  // The order has to match kKinds and the numbers 0 to 3 that the key table passes in.
  bool* flags[] = {&kinds.oneway, &kinds.magis1, &kinds.circle, &kinds.magis2};
  // Read before all the flags are cleared: the same key pressed again thus switches its kind off,
  // and at most one kind is on afterwards.
  const bool on = !*flags[kind];
  for (bool* f : flags) *f = false;
  *flags[kind] = on;
  if (!hud.valid()) return;
  if (on) {
    // The labels share one spot on the HUD, so the former one has to go before the new one is
    // added.
    for (const char* name : {"circle", "rally1", "magis1", "magis2", "oneway"}) hud->clearText(name);
    hud->addText(kKinds[kind].name, 900, 40, kKinds[kind].label, kRed, 20);
  } else {
    hud->clearText(kKinds[kind].name);
  }
}

void KVO_pl_MAN::dumpBuildings() {
  char text[96];
  std::snprintf(text, sizeof text, "PLman: l_bld=%d, see arrays print in <_-_man_bld.txt>", tables.l_bld);
  TukSysClass::tukBox0(text);
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "ARRAY of BLD (l_bld=%d)\n\n", tables.l_bld);
  out += line;
  // l_bld is the last index, not a count, hence the <=; at -1 only the header is written. The
  // second test stops the loop at the end of the vector should l_bld point beyond it.
  for (int i = 0; i <= tables.l_bld && i < static_cast<int>(tables.bld.size()); ++i) {
    const planedit::BuildingEntry& b = tables.bld[i];
    std::snprintf(line, sizeof line,
                  "%3d) bstn=%5d bldt=%4d bblk=%2d bpov=<%c> xb=%8.1f yb=%8.1f xe=%8.1f ye=%8.1f\n", i, b.bstn,
                  b.bldt, b.bblk, b.bpov, b.xb, b.yb, b.xe, b.ye);
    out += line;
  }
  kvo::writeFileAtomic(kvo::nativePath("_-_man_bld.txt"), out);
}

// --- street drawing -----------------------------------------------------

void KVO_pl_MAN::addSegment(double x, double y) {
  if (!hud.valid() || !segmentGroup.valid()) return;
  if (hud->isRubberBand()) {
    // A piece has to be longer than 30 units. From (100, 100) a click at (118, 124) is exactly 30
    // away and is refused, while (120, 125) is about 32 away and passes. After a refusal the band
    // stays on the old corner.
    if (std::hypot(x - curX, y - curY) <= 30.0) {
      TukSysClass::tukBox(2, 0, 1, "");
      return;
    }
    // Must run before the new preview is made: fitting can move curX, curY, and the next piece has
    // to start from the corrected corner.
    commitSegments();
    segmentGroup->addChild(getMouseGeode(curX, curY, x, y).get());
    setIndicator(planedit::checkSegmentEnd(tables, curX, curY, x, y) ? "+" : "-");
    piecePending = 1;
  } else {
    setIndicator(planedit::pointOnSegment(tables, x, y) ? "+" : "-");
  }
  hud->setRubberBand(true);
  curX = x;
  curY = y;
}

void KVO_pl_MAN::commitSegments() {
  // With nothing pending, only the bookkeeping at the end runs. The second click of a polyline
  // relies on that, because it moves the first corner into prevX, prevY.
  if (piecePending != 0) {
    const planedit::PieceBytes bytes =
        planedit::pieceBytes(pieceLeftValue, pieceRightValue, pieceBottomValue, specCP, kinds);
    double x2 = curX, y2 = curY;
    // x2, y2 go in as the clicked end and may come back changed. They are copied to curX, curY
    // only if the piece was accepted.
    const bool fitted = drawnPieces.fit(tables, bytes, prevX, prevY, x2, y2, mouseLog.get());
    // addSegment appended the preview last, so it is the last child. It goes either way: an
    // accepted piece gets a new line at its fitted ends, a refused one gets none.
    if (segmentGroup.valid() && segmentGroup->getNumChildren() > 0)
      segmentGroup->removeChild(segmentGroup->getNumChildren() - 1);
    if (fitted) {
      curX = x2;
      curY = y2;
      osg::ref_ptr<osg::Node> line = getMouseGeode(prevX, prevY, curX, curY);
      if (segmentGroup.valid()) segmentGroup->addChild(line.get());
      // Cuts the list, or pads it with null entries, so that the new line lands at the same index
      // as the last piece. If 3 pieces exist but the list was emptied, it becomes two nulls and
      // then this line.
      drawnLines.resize(drawnPieces.size() - 1);
      drawnLines.push_back(line);
    } else {
      // Refused whole (the tables are full, or it would leave a piece too
      // short to save): the polyline goes on from the previous corner.
      curX = prevX;
      curY = prevY;
    }
  }
  prevX = curX;
  prevY = curY;
  piecePending = 0;
  // The bar values taken now belong to the piece that is opened next. A button clicked while a
  // piece is pending therefore affects only the following one, whereas specCP and kinds are read
  // at the moment of committing.
  pieceLeftValue = leftBarValue;
  pieceRightValue = rightBarValue;
  pieceBottomValue = bottomBarValue;
}

void KVO_pl_MAN::removeLastPiece() {
  // A polyline under way ends here; its pending piece is dropped.
  if (piecePending != 0) rollbackLastSegment();
  if (hud.valid()) hud->setRubberBand(false);
  setIndicator(" ");
  switch (drawnPieces.removeLast(tables)) {
    case planedit::DrawnPieces::Removal::NoneDrawn:
      break;
    case planedit::DrawnPieces::Removal::Changed:
      // Only the list is emptied; the nodes stay in segmentGroup and so remain on the plan.
      drawnLines.clear();
      TukSysClass::tukBox(311, 0, 1, "");
      break;
    case planedit::DrawnPieces::Removal::Removed:
      if (!drawnLines.empty()) {
        // The entry can be null where commitSegments padded the list, and then there is no node to
        // take out.
        if (segmentGroup.valid() && drawnLines.back().valid()) segmentGroup->removeChild(drawnLines.back().get());
        drawnLines.pop_back();
      }
      break;
  }
}

void KVO_pl_MAN::rollbackLastSegment() {
  // Goes back one stage per call. A pending piece is dropped first, and the band then hangs from
  // the corner where that piece began; with nothing pending, the band itself goes. Committed
  // pieces are not touched here but in removeLastPiece.
  if (piecePending != 0) {
    curX = prevX;
    curY = prevY;
    if (segmentGroup.valid() && segmentGroup->getNumChildren() > 0)
      segmentGroup->removeChild(segmentGroup->getNumChildren() - 1);
    setIndicator(" ");
    piecePending = 0;
  } else if (hud.valid() && hud->isRubberBand()) {
    hud->setRubberBand(false);
  }
}
