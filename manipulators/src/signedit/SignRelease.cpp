// The sign editor's clicks: a mouse-button release interpreted by the edit
// mode (single clicks, the two points of a line, multi-click steps, route
// clicks, the zoom and crossing rectangles), and what the second point of
// a line selects.
#include <manipulators/KVO_zn_MAN.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <osg/MatrixTransform>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignCrossingRect.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignGroupClicks.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignPointClicks.h>
#include <manipulators/SignTreeZones.h>
#include <scene/CrossingFile.h>

namespace signedit {

namespace {

using GA = osgGA::GUIEventAdapter;

bool releaseIn(int mode, std::initializer_list<int> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The modes whose first click takes the first point of a line.
bool releaseFirstPointMode(int mode) {
  return releaseIn(mode, {47, 51, 53, 56, 61, 62, 74, 78, 82, 85, 86, 89, 99, 103, 107, 110, 112});
}

// The modes whose left click with the first point taken is the second.
bool releaseSecondPointMode(int mode) {
  return releaseIn(mode, {47, 51, 53, 56, 61, 62, 66, 70, 74, 78, 82, 89, 98, 99, 103, 108});
}

// The end of seg nearer to (x, y), ties to the start: 1 or 2.
int releaseNearerEnd(const planedit::PlanTables& t, int seg, double x, double y) {
  const double d1 = std::hypot(x - t.x1st[seg], y - t.y1st[seg]);
  const double d2 = std::hypot(x - t.x2st[seg], y - t.y2st[seg]);
  return d1 <= d2 ? 1 : 2;
}

void releaseBandOff(SignClickContext& c) {
  if (c.m.hud) c.m.hud->setRubberBand(false);
}

// Modes 66 and 70: a test pole at the end of seg nearer to q.
int releasePoleEnd(SignClickContext& c, int seg, double qx, double qy, bool first) {
  const planedit::PlanTables& t = c.m.t;
  if (seg < 1 || seg > t.l_st) return 0;
  const int end = releaseNearerEnd(t, seg, qx, qy);
  const float ex = end == 1 ? t.x1st[seg] : t.x2st[seg];
  const float ey = end == 1 ? t.y1st[seg] : t.y2st[seg];
  osg::ref_ptr<osg::MatrixTransform> pole =
      planedit::plMakeTestPole(ex, ey, first ? 255.f : 0.f, 0.f, first ? 0.f : 255.f, 10.0);
  if (c.w.curMarker.valid())
    c.w.curMarker->addChild(pole.get());
  else if (c.m.modelsChild)
    c.m.modelsChild->addChild(pole.get());
  return end;
}

}  // namespace

bool znReleaseFastPath(int mode) {
  return releaseIn(mode, {24, 26, 27, 28, 31, 34, 36, 37, 38, 40, 41, 47, 51, 53, 54, 56, 57, 59, 61,
                          62, 74, 78, 82, 85, 86, 89, 91, 95, 99, 101, 103, 104, 106, 107, 109, 110, 112});
}

osg::Vec2f znZoomRectHalfSize(double w, double h, double aspect) {
  if (w < h * aspect) {
    const double hh = h / 2.0;
    return osg::Vec2f(static_cast<float>(aspect * hh), static_cast<float>(hh));
  }
  const double hw = w / 2.0;
  return osg::Vec2f(static_cast<float>(hw), static_cast<float>(hw / aspect));
}

void znFirstPoint(SignClickContext& c, SignHandlerWork&, double px, double py) {
  SignEditorState& s = c.m.s;
  LinePick& line = c.w.line;
  line.x1 = px;
  line.y1 = py;
  if (s.znMode == 112) {
    // The next frame moves the picked marker here.
    znSetMode(s, 113);
    return;
  }
  if (s.znMode == 110) {
    const bool ftPresent = kvo::fileExists(kvo::nativePath("Scene000.g03"));
    const int marked = ZNmarkFT(ftPresent, c.m.modelsChild, static_cast<float>(px), static_cast<float>(py));
    if (marked != 0) {
      c.w.treeMarked = marked;
      znSetMode(s, 111);
    }
    return;
  }
  if (c.m.anchorX) *c.m.anchorX = px;
  if (c.m.anchorY) *c.m.anchorY = py;
  line.firstPoint = true;
  if (c.m.hud) c.m.hud->setRubberBand(true);
  if (s.znMode == 107)
    znSetMode(s, 108);
  else if (s.znMode == 85 || s.znMode == 86)
    znClickDrawnPoint(c, px, py);
}

void znSecondPoint(SignClickContext& c, SignHandlerWork& h, double qx, double qy) {
  SignEditorState& s = c.m.s;
  planedit::PlanTables& t = c.m.t;
  LinePick& line = c.w.line;
  const int mode = s.znMode;

  if (mode == 66) {
    const int end = releasePoleEnd(c, line.seg, qx, qy, true);
    if (end == 0) return;
    line.end = end;
    znSetMode(s, 70);
    return;
  }
  if (mode == 70) {
    const int end = releasePoleEnd(c, line.seg2, qx, qy, false);
    if (end == 0) return;
    line.end2 = end;
    znSetMode(s, 71);
    return;
  }

  line.x2 = qx;
  line.y2 = qy;
  line.firstPoint = false;
  releaseBandOff(c);
  if (mode == 108) {
    if (c.m.modelsChild)
      c.m.modelsChild->addChild(znMakeLineGeode(2, 1.5, line.x1, line.y1, line.x2, line.y2).get());
    znSetMode(s, 109);
    return;
  }
  if (mode == 103) {
    znClickBillboard(c);
    return;
  }
  if (mode == 99) {
    s.znDistMeasured = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
    znSetMode(s, 100);
    return;
  }

  setEditView(true, 20, 5, line.x1, line.y1, line.x2, line.y2, c.view0);
  float cx = 0.f, cy = 0.f;
  const int seg = ZNgetSTnom(t, c.m.sceneRootGroup, line.x1, line.y1, line.x2, line.y2, &cx, &cy);
  if (seg < 1 || seg > t.l_st) {
    if (mode == 98) {
      ZNdelAllNodesByName(c.m.modelsChild, "bldmark");
      znSetMode(s, 95);
    } else if (!releaseIn(mode, {61, 62, 74, 78, 82, 89})) {
      znSetMode(s, 47);
    }
    return;
  }

  line.seg = seg;
  line.cx = cx;
  line.cy = cy;
  if (mode != 56) line.end = releaseNearerEnd(t, seg, cx, cy);
  const double dx = t.x1st[seg] - t.x2st[seg], dy = t.y2st[seg] - t.y1st[seg];
  if (c.m.modelsChild)
    c.m.modelsChild->addChild(
        znMakeCutLineGeode(1, mode < 61 ? 0.05 : 0.3, cx + dy, cy + dx, cx - dy, cy - dx, "tmp_perp").get());

  const auto dropLine = [&](int next) {
    line.firstPoint = false;
    ZNdelAllNodesByName2(c.m.sceneRootGroup, "st_select");
    ZNdelAllNodesByName(c.m.modelsChild, "tmp_perp");
    znSetMode(s, next);
  };
  switch (mode) {
    case 98: {
      osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(t, c.w.picks, 1);
      if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
      znSetMode(s, 97);
      break;
    }
    case 53:
      if (!znCheckTASstreet2(t, seg))
        dropLine(0);
      else
        znClickGroup(c);
      break;
    case 89:
      if (!znCheckTASstreet(t, seg, s.znMode89Kind)) {
        dropLine(88);
      } else {
        h.tasPlace.tasPlaceTip = static_cast<std::int8_t>(s.znMode89Kind);
        h.tasPlace.tasPlaceStreet = static_cast<std::int16_t>(seg);
        h.tasPlace.tasPlaceX = static_cast<float>(line.x1);
        h.tasPlace.tasPlaceY = static_cast<float>(line.y1);
        h.tasPlace.tasAxisX = cx;
        h.tasPlace.tasAxisY = cy;
        znSetMode(s, 90);
      }
      break;
    case 78:
    case 82:
      line.seg2 = seg;
      line.end2 = 3 - line.end;
      line.refX = cx;
      line.refY = cy;
      line.distStart = std::hypot(cx - t.x1st[seg], cy - t.y1st[seg]);
      line.distEnd = std::hypot(cx - t.x2st[seg], cy - t.y2st[seg]);
      s.znDistEnd1 = line.distStart;
      s.znDistEnd2 = line.distEnd;
      znSetMode(s, mode == 78 ? 79 : 83);
      break;
    case 74: {
      line.refX = cx;
      line.refY = cy;
      const bool atStart = t.c1st[seg] > 0, atEnd = t.c2st[seg] > 0;
      if (!atStart && !atEnd) {
        znSetMode(s, 76);
        break;
      }
      const int junctionEnd = atStart && atEnd ? releaseNearerEnd(t, seg, cx, cy) : atStart ? 1 : 2;
      line.seg2 = seg;
      line.end2 = 3 - line.end;
      line.refX = junctionEnd == 1 ? t.x1st[seg] : t.x2st[seg];
      line.refY = junctionEnd == 1 ? t.y1st[seg] : t.y2st[seg];
      znSetMode(s, 75);
      break;
    }
    case 61:
      line.refX = cx;
      line.refY = cy;
      znSetMode(s, 62);
      break;
    case 62:
      line.seg2 = seg;
      line.end2 = line.end;
      line.refX = cx;
      line.refY = cy;
      znSetMode(s, 63);
      break;
    case 56:
      line.firstPoint = false;
      znSetMode(s, 57);
      break;
    case 51:
      znClickRacForAutoSigns(c);
      break;
    default:
      znSetMode(s, 48);
      break;
  }
}

void znRouteClick(SignClickContext& c, SignHandlerWork& h, double px, double py) {
  SignEditorState& s = c.m.s;
  planedit::PlanTables& t = c.m.t;
  RouteState& rs = h.route;
  rs.tram = s.znRouteShowOn != 0;
  const int seg = znFindNearestSegment(t, px, py);
  rs.selected = seg;
  if (seg < 1) return;
  switch (s.znMode) {
    case 24:
    case 26:
      ZN_prep_route_segment(t, rs, c.m.modelsChild, seg);
      if (rs.blocked)
        TukSysClass::tukBox(226, 0, 1, "");
      else
        znSetMode(s, 25);
      break;
    case 27:
      rs.current = znGetSegmentRoutes(t, rs.tram, seg);
      if (rs.current >= 1) {
        ZN_show_one_route(t, rs.tram, c.m.modelsChild, rs.current, -8);
        rs.message = std::string(TukSysClass::prompt(135)) + std::to_string(rs.current);
        s.znMessageText = rs.message;
      }
      znSetMode(s, 28);
      break;
    case 28:
      if (znSegmentHasRoute(t, rs.tram, seg, rs.current))
        ZN_highlight_st(t, c.m.modelsChild, seg, 7);
      else
        TukSysClass::tukBox(137, 0, 2, "");
      znSetMode(s, 29);
      break;
    default:
      break;
  }
}

void znKioskClick(SignClickContext& c, SignHandlerWork& h, double px, double py) {
  SignEditorState& s = c.m.s;
  const float x = static_cast<float>(px), y = static_cast<float>(py);
  const auto anchor = [&] {
    if (c.m.anchorX) *c.m.anchorX = px;
    if (c.m.anchorY) *c.m.anchorY = py;
    if (c.m.hud) c.m.hud->setRubberBand(true);
  };
  if (s.znMode == 31) {
    float* at[3] = {h.kioA, h.kioB, h.kioC};
    if (h.kioClicks > 2) return;
    at[h.kioClicks][0] = x;
    at[h.kioClicks][1] = y;
    if (++h.kioClicks < 3) {
      anchor();
      return;
    }
    releaseBandOff(c);
    KioskScene scene{c.m.t, c.m.modelsChild};
    ZNautoKioAfs(h.kiosk, scene, 1, h.kioA[0], h.kioA[1], h.kioB[0], h.kioB[1], h.kioC[0], h.kioC[1]);
    h.kioClicks = 0;
    znSetMode(s, 32);
    return;
  }
  if (s.znMode != 34) return;
  float* at[3] = {h.delA, h.delB, h.delC};
  if (h.delClicks > 2) return;
  at[h.delClicks][0] = x;
  at[h.delClicks][1] = y;
  if (++h.delClicks < 3) {
    anchor();
    return;
  }
  releaseBandOff(c);
  h.delD[0] = h.delA[0] - (h.delB[0] - h.delC[0]);
  h.delD[1] = h.delA[1] - (h.delB[1] - h.delC[1]);
  osg::ref_ptr<osg::MatrixTransform> area = new osg::MatrixTransform;
  area->setName("^del^kioafs");
  area->addChild(znMakeBlendGeode(255, 255, 255, 100, h.delA[0], h.delA[1], h.delB[0], h.delB[1], h.delC[0],
                                  h.delC[1], h.delD[0], h.delD[1], 0.2)
                     .get());
  if (c.m.modelsChild) c.m.modelsChild->addChild(area.get());
  h.delClicks = 0;
  znSetMode(s, 35);
}

int znFlagCrossingRecords(std::vector<kvo1make::CrossingRecord>& records, const planedit::PlanTables& t,
                          double xmin, double xmax, double ymin, double ymax) {
  const auto inside = [&](double x, double y) { return x > xmin && x < xmax && y > ymin && y < ymax; };
  int changed = 0;
  for (int i = 1; i <= t.l_st && i < static_cast<int>(t.x1st.size()); ++i) {
    const bool startIn = inside(t.x1st[i], t.y1st[i]);
    const bool endIn = inside(t.x2st[i], t.y2st[i]);
    if (!startIn && !endIn) continue;
    for (kvo1make::CrossingRecord& r : records) {
      if (r.segmentId() != i) continue;
      const int end = r.end();
      if (!((end == 1 && startIn) || (end == 2 && endIn))) continue;
      for (std::size_t b = 18; b <= 23; ++b) r.setU8(b, 1);
      ++changed;
    }
  }
  return changed;
}

bool znCrossingRectangle(const planedit::PlanTables& t, double xa, double ya, double xb, double yb) {
  const std::string from = kvo1make::crossingFile();
  std::string bytes;
  if (!kvo::readFile(from, bytes)) {
    // Neither crossing file: nothing to flag, the editing goes on.
    TukSysClass::tukBox(1, 0, 1, kvo1make::kRoadCrossingFile);
    return false;
  }
  std::vector<kvo1make::CrossingRecord> records = kvo1make::readCrossingRecords(bytes);
  znFlagCrossingRecords(records, t, std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb));
  std::string out;
  out.reserve(records.size() * kvo1make::CrossingRecord::kSize);
  for (const kvo1make::CrossingRecord& r : records)
    out.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  if (!kvo::writeFileAtomic(kvo::nativePath(kvo1make::kSignCrossingFile), out)) {
    TukSysClass::tukBox(4, 0, 1, kvo1make::kSignCrossingFile);
    return false;
  }
  return true;
}

}  // namespace signedit

namespace {

// The main view's camera manipulator: view 0 of the composite viewer the
// view belongs to; null without one.
osgGA::CameraManipulator* releaseMainView(osgViewer::View* view) {
  auto* viewer = view ? dynamic_cast<osgViewer::CompositeViewer*>(view->getViewerBase()) : nullptr;
  if (!viewer || viewer->getNumViews() == 0) return nullptr;
  return viewer->getView(0)->getCameraManipulator();
}

}  // namespace

void KVO_zn_MAN::rectangleRelease(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using signedit::znSetMode;
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  const osg::Vec2f start = editorHud->getStartRect();
  const osg::Vec2f cursor(ea.getX(), ea.getY());
  if (cursor == start || ea.getButton() == osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON) {
    zoomWindow = crossingRect = false;
    editorHud->resetRectangle();
    znSetMode(znState, 0);
    return;
  }
  double xa = 0, ya = 0, xb = 0, yb = 0;
  const bool converted = getWorldCoord(start.x(), start.y(), xa, ya, view) &&
                         getWorldCoord(cursor.x(), cursor.y(), xb, yb, view);
  if (zoomWindow) {
    if ((cursor - start).length() < 25.f || !converted) {
      editorHud->resetRectangle();
      return;
    }
    savedCentre = osg::Vec3f(eye);
    prevHalfSize = orthoHalfSize;
    eye.x() = (xa + xb) / 2.0;
    eye.y() = (ya + yb) / 2.0;
    centreCopy = osg::Vec3f(eye);
    const double aspect = orthoHalfSize.y() > 0.f ? orthoHalfSize.x() / orthoHalfSize.y() : 4.0 / 3.0;
    orthoHalfSize = signedit::znZoomRectHalfSize(std::fabs(xb - xa), std::fabs(yb - ya), aspect);
    setOrthoScreenSize(orthoHalfSize);
    zoomWindow = false;
    editorHud->resetRectangle();
    editorHud->addText("tooltip", 100, 750, "", osg::Vec4f(1, 1, 1, 1), 32);
    return;
  }
  // The crossing rectangle; one that cannot be read is cancelled as a
  // release at its start is.
  if (converted && signedit::znCrossingRectangle(planedit::PlanTables::shared(), xa, ya, xb, yb)) {
    znSetMode(znState, 21);
  } else {
    zoomWindow = false;
    znSetMode(znState, 0);
  }
  crossingRect = false;
  editorHud->resetRectangle();
}

bool KVO_zn_MAN::release(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using signedit::znSetMode;
  using GA = osgGA::GUIEventAdapter;
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  signedit::SignMarkContext m = markContext();
  signedit::SignClickContext c = clickContext(m, releaseMainView(view));
  signedit::SignHandlerWork& h = znWork.handler;
  signedit::LinePick& line = znWork.line;
  const bool left = ea.getButton() == GA::LEFT_MOUSE_BUTTON;
  const bool right = ea.getButton() == GA::RIGHT_MOUSE_BUTTON;
  const int mode = znState.znMode;

  const bool fastPath = signedit::znReleaseFastPath(mode);
  if (fastPath && right && mode == 109) {
    signedit::znClickTreeRow(c);
    return true;
  }
  if (fastPath && right && mode == 86) {
    signedit::ZNdelAllNodesByName(modelsChild.get(), "vp_mark_line");
    if (editorHud.valid()) editorHud->setRubberBand(false);
    znSetMode(znState, 87);
    return true;
  }
  double px = 0, py = 0;
  // A view without a plan projection takes no click points.
  if (fastPath && getWorldCoord(ea.getX(), ea.getY(), px, py, view)) {
    planedit::PlanTables& t = m.t;
    // Single clicks.
    if (left && mode == 106) {
      if (h.vpPick1 && h.vpPick2 && h.vpPickKind == 1 && h.vpPickEnd >= 1 && h.vpCutCount < 7) {
        signedit::ZNshowVPuzelCut(t, modelsChild.get(), px, py, h.vpPickSeg, h.vpPickEnd);
        ++h.vpCutCount;
      }
      h.vpPick1 = false;
      line.firstPoint = false;
      znSetMode(znState, 85);
      return true;
    }
    if (left && mode == 104) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      const int picked = signedit::znFindDrwlnDel(znWork.drawnFile, px, py, &x1, &y1, &x2, &y2);
      if (picked > 0) {
        // Return in mode 105 removes this record.
        znWork.drawnDelChoice = picked;
        if (modelsChild.valid())
          modelsChild->addChild(
              signedit::znMakeCutLineGeode(znWork.drawnFile == 1 ? 5 : 1, 3, x1, y1, x2, y2, "deldrwln").get());
        znSetMode(znState, 105);
      }
      return true;
    }
    if (left && (mode == 101 || mode == 95)) {
      double cx = 0, cy = 0;
      const int found = mode == 101 ? signedit::znFindNearestBbi(t, px, py, &cx, &cy)
                                    : signedit::znFindNearestBld(t, px, py, &cx, &cy);
      if (found == -1) return true;
      osg::ref_ptr<osg::MatrixTransform> mark;
      if (mode == 101) {
        znWork.picks.bbiSelected = found;
        mark = signedit::znMakeBbiClickMark(t, znWork.picks);
      } else {
        znWork.picks.bldSelected = found;
        znWork.picks.bldMarkX = static_cast<float>(cx);
        znWork.picks.bldMarkY = static_cast<float>(cy);
        mark = signedit::znPutBldMark(t, znWork.picks, 0);
      }
      if (mark.valid() && modelsChild.valid()) modelsChild->addChild(mark.get());
      znSetMode(znState, mode == 101 ? 102 : 96);
      return true;
    }
    if (left && mode == 91) {
      const int found = signedit::znFindNearestTAS(t, px, py);
      if (found == -1) return true;
      h.tasSelected = found;
      osg::ref_ptr<osg::Group> mark = signedit::znMakeTASblockMark(t, found);
      if (mark.valid() && modelsChild.valid()) modelsChild->addChild(mark.get());
      znSetMode(znState, 92);
      return true;
    }
    switch (mode) {
      case 59: signedit::znClickBumpSign(c, px, py); return true;
      case 57: signedit::znClickBump(c, px, py); return true;
      case 54: signedit::znClickGroupSign(c, px, py); return true;
      default: break;
    }
    // The first point of a line.
    if (signedit::releaseFirstPointMode(mode) && !line.firstPoint) {
      signedit::znFirstPoint(c, h, px, py);
      return true;
    }
    // Multi-click steps.
    switch (mode) {
      case 41: signedit::znClickWireLine(c, px, py); return true;
      case 36: signedit::znClickFirstPost(c, px, py); return true;
      case 38: signedit::znClickPostMove(c, px, py); return true;
      case 37: signedit::znClickPostSelect(c, px, py); return true;
      case 34:
      case 31: signedit::znKioskClick(c, h, px, py); return true;
      default: break;
    }
    // Route clicks go on in the mode they leave.
    if (mode == 24 || mode == 26 || mode == 27 || mode == 28) signedit::znRouteClick(c, h, px, py);
  }

  if ((zoomWindow || crossingRect) && editorHud.valid() && editorHud->getRectangleVisibility()) {
    rectangleRelease(ea, aa);
  } else if (left) {
    double qx = 0, qy = 0;
    // Off the scene's surfaces the plan point under the cursor stands in.
    if (!getObjectCoord(ea.getX(), ea.getY(), qx, qy, view)) getWorldCoord(ea.getX(), ea.getY(), qx, qy, view);
    const int now = znState.znMode;
    if (signedit::releaseSecondPointMode(now) && line.firstPoint) {
      signedit::znSecondPoint(c, h, qx, qy);
      return true;
    }
    switch (now) {
      case 40: signedit::znClickSecondPost(c, qx, qy); return true;
      case 11: signedit::znClickLabelPick(c, qx, qy); return true;
      case 12: signedit::znClickLabelSelect(c, qx, qy); return true;
      case 14: signedit::znClickLabelSegment(c, qx, qy); return true;
      case 7: signedit::znClickReferenceMark(c, qx, qy); return true;
      default: break;
    }
    signedit::setZnak(m, qx, qy, c.view0);
  } else if (right && znState.znSignKind == 2) {
    if (editorHud.valid()) editorHud->setRubberBand(false);
    bandShown = false;
  }
  return mouseMotion(ea, aa);
}
