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

bool releaseIn(SignMode mode, std::initializer_list<SignMode> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The modes whose first click takes the first point of a line.
bool releaseFirstPointMode(SignMode mode) {
  return releaseIn(
      mode, {SignMode::LaneObjectLine, SignMode::AutoSignObjectsLine, SignMode::SignGroupLine, SignMode::BumpLine,
             SignMode::StretchStartLine, SignMode::StretchEndLine, SignMode::ToCrossingLine, SignMode::SegmentLine,
             SignMode::SplitLine, SignMode::DrawnLineFirstPoint, SignMode::DrawnLinePoints, SignMode::StopPlace,
             SignMode::MeasurePoints, SignMode::BillboardLine, SignMode::TreeRowStart, SignMode::TreeZonePick,
             SignMode::SignMovePlace});
}

// The modes whose left click with the first point taken is the second.
bool releaseSecondPointMode(SignMode mode) {
  return releaseIn(mode, {SignMode::LaneObjectLine, SignMode::AutoSignObjectsLine, SignMode::SignGroupLine,
                          SignMode::BumpLine, SignMode::StretchStartLine, SignMode::StretchEndLine,
                          SignMode::FirstSegmentEnd, SignMode::SecondSegmentEnd, SignMode::ToCrossingLine,
                          SignMode::SegmentLine, SignMode::SplitLine, SignMode::StopPlace, SignMode::BuildingStreetLine,
                          SignMode::MeasurePoints, SignMode::BillboardLine, SignMode::TreeRowEnd});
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

bool znReleaseFastPath(SignMode mode) {
  return releaseIn(mode, {SignMode::RouteFirstStreet,
                          SignMode::RouteNextStreet,
                          SignMode::RouteChangePick,
                          SignMode::RouteChosen,
                          SignMode::KioskLanePoints,
                          SignMode::KioskDeleteArea,
                          SignMode::WireFirstPost,
                          SignMode::LampPick,
                          SignMode::LampPlace,
                          SignMode::WireSecondPost,
                          SignMode::WireLine,
                          SignMode::LaneObjectLine,
                          SignMode::AutoSignObjectsLine,
                          SignMode::SignGroupLine,
                          SignMode::SignGroupSignPlace,
                          SignMode::BumpLine,
                          SignMode::BumpSide,
                          SignMode::BumpSignPlace,
                          SignMode::StretchStartLine,
                          SignMode::StretchEndLine,
                          SignMode::ToCrossingLine,
                          SignMode::SegmentLine,
                          SignMode::SplitLine,
                          SignMode::DrawnLineFirstPoint,
                          SignMode::DrawnLinePoints,
                          SignMode::StopPlace,
                          SignMode::StopDeletePick,
                          SignMode::BuildingPick,
                          SignMode::MeasurePoints,
                          SignMode::Billboards,
                          SignMode::BillboardLine,
                          SignMode::DrawnLineDeletePick,
                          SignMode::BusLaneCrossing,
                          SignMode::TreeRowStart,
                          SignMode::TreeRowConfirm,
                          SignMode::TreeZonePick,
                          SignMode::SignMovePlace});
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
  if (s.znMode == SignMode::SignMovePlace) {
    // The next frame moves the picked marker here.
    znSetMode(s, SignMode::SignMoving);
    return;
  }
  if (s.znMode == SignMode::TreeZonePick) {
    const bool ftPresent = kvo::fileExists(kvo::nativePath("Scene000.g03"));
    const int marked = ZNmarkFT(ftPresent, c.m.modelsChild, static_cast<float>(px), static_cast<float>(py));
    if (marked != 0) {
      c.w.treeMarked = marked;
      znSetMode(s, SignMode::TreeZoneDeleteConfirm);
    }
    return;
  }
  if (c.m.anchorX) *c.m.anchorX = px;
  if (c.m.anchorY) *c.m.anchorY = py;
  line.firstPoint = true;
  if (c.m.hud) c.m.hud->setRubberBand(true);
  if (s.znMode == SignMode::TreeRowStart)
    znSetMode(s, SignMode::TreeRowEnd);
  else if (s.znMode == SignMode::DrawnLineFirstPoint || s.znMode == SignMode::DrawnLinePoints)
    znClickDrawnPoint(c, px, py);
}

void znSecondPoint(SignClickContext& c, SignHandlerWork& h, double qx, double qy) {
  SignEditorState& s = c.m.s;
  planedit::PlanTables& t = c.m.t;
  LinePick& line = c.w.line;
  const SignMode mode = s.znMode;

  if (mode == SignMode::FirstSegmentEnd) {
    const int end = releasePoleEnd(c, line.seg, qx, qy, true);
    if (end == 0) return;
    line.end = end;
    znSetMode(s, SignMode::SecondSegmentEnd);
    return;
  }
  if (mode == SignMode::SecondSegmentEnd) {
    const int end = releasePoleEnd(c, line.seg2, qx, qy, false);
    if (end == 0) return;
    line.end2 = end;
    znSetMode(s, SignMode::StretchEndsMarking);
    return;
  }

  line.x2 = qx;
  line.y2 = qy;
  line.firstPoint = false;
  releaseBandOff(c);
  if (mode == SignMode::TreeRowEnd) {
    if (c.m.modelsChild)
      c.m.modelsChild->addChild(znMakeLineGeode(2, 1.5, line.x1, line.y1, line.x2, line.y2).get());
    znSetMode(s, SignMode::TreeRowConfirm);
    return;
  }
  if (mode == SignMode::BillboardLine) {
    znClickBillboard(c);
    return;
  }
  if (mode == SignMode::MeasurePoints) {
    s.znDistMeasured = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
    znSetMode(s, SignMode::MeasuredDistance);
    return;
  }

  setEditView(true, 20, 5, line.x1, line.y1, line.x2, line.y2, c.view0);
  float cx = 0.f, cy = 0.f;
  const int seg = ZNgetSTnom(t, c.m.sceneRootGroup, line.x1, line.y1, line.x2, line.y2, &cx, &cy);
  if (seg < 1 || seg > t.l_st) {
    if (mode == SignMode::BuildingStreetLine) {
      ZNdelAllNodesByName(c.m.modelsChild, "bldmark");
      znSetMode(s, SignMode::BuildingPick);
    } else if (!releaseIn(mode, {SignMode::StretchStartLine, SignMode::StretchEndLine, SignMode::ToCrossingLine,
                                 SignMode::SegmentLine, SignMode::SplitLine, SignMode::StopPlace})) {
      znSetMode(s, SignMode::LaneObjectLine);
    }
    return;
  }

  line.seg = seg;
  line.cx = cx;
  line.cy = cy;
  if (mode != SignMode::BumpLine) line.end = releaseNearerEnd(t, seg, cx, cy);
  const double dx = t.x1st[seg] - t.x2st[seg], dy = t.y2st[seg] - t.y1st[seg];
  if (c.m.modelsChild)
    c.m.modelsChild->addChild(znMakeCutLineGeode(1, mode < SignMode::StretchStartLine ? 0.05 : 0.3, cx + dy, cy + dx,
                                                 cx - dy, cy - dx, "tmp_perp")
                                  .get());

  const auto dropLine = [&](SignMode next) {
    line.firstPoint = false;
    ZNdelAllNodesByName2(c.m.sceneRootGroup, "st_select");
    ZNdelAllNodesByName(c.m.modelsChild, "tmp_perp");
    znSetMode(s, next);
  };
  switch (mode) {
    case SignMode::BuildingStreetLine: {
      osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(t, c.w.picks, 1);
      if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
      znSetMode(s, SignMode::BuildingBinding);
      break;
    }
    case SignMode::SignGroupLine:
      if (!znCheckTASstreet2(t, seg))
        dropLine(SignMode::Idle);
      else
        znClickGroup(c);
      break;
    case SignMode::StopPlace:
      if (!znCheckTASstreet(t, seg, s.znMode89Kind)) {
        dropLine(SignMode::Stops);
      } else {
        h.tasPlace.tasPlaceTip = static_cast<std::int8_t>(s.znMode89Kind);
        h.tasPlace.tasPlaceStreet = static_cast<std::int16_t>(seg);
        h.tasPlace.tasPlaceX = static_cast<float>(line.x1);
        h.tasPlace.tasPlaceY = static_cast<float>(line.y1);
        h.tasPlace.tasAxisX = cx;
        h.tasPlace.tasAxisY = cy;
        znSetMode(s, SignMode::StopConfirm);
      }
      break;
    case SignMode::SegmentLine:
    case SignMode::SplitLine:
      line.seg2 = seg;
      line.end2 = 3 - line.end;
      line.refX = cx;
      line.refY = cy;
      line.distStart = std::hypot(cx - t.x1st[seg], cy - t.y1st[seg]);
      line.distEnd = std::hypot(cx - t.x2st[seg], cy - t.y2st[seg]);
      s.znDistEnd1 = line.distStart;
      s.znDistEnd2 = line.distEnd;
      znSetMode(s, mode == SignMode::SegmentLine ? SignMode::SegmentMarking : SignMode::SplitConfirm);
      break;
    case SignMode::ToCrossingLine: {
      line.refX = cx;
      line.refY = cy;
      const bool atStart = t.c1st[seg] > 0, atEnd = t.c2st[seg] > 0;
      if (!atStart && !atEnd) {
        znSetMode(s, SignMode::NoCrossingEnd);
        break;
      }
      const int junctionEnd = atStart && atEnd ? releaseNearerEnd(t, seg, cx, cy) : atStart ? 1 : 2;
      line.seg2 = seg;
      line.end2 = 3 - line.end;
      line.refX = junctionEnd == 1 ? t.x1st[seg] : t.x2st[seg];
      line.refY = junctionEnd == 1 ? t.y1st[seg] : t.y2st[seg];
      znSetMode(s, SignMode::ToCrossingMarking);
      break;
    }
    case SignMode::StretchStartLine:
      line.refX = cx;
      line.refY = cy;
      znSetMode(s, SignMode::StretchEndLine);
      break;
    case SignMode::StretchEndLine:
      line.seg2 = seg;
      line.end2 = line.end;
      line.refX = cx;
      line.refY = cy;
      znSetMode(s, SignMode::StretchMarking);
      break;
    case SignMode::BumpLine:
      line.firstPoint = false;
      znSetMode(s, SignMode::BumpSide);
      break;
    case SignMode::AutoSignObjectsLine:
      znClickRacForAutoSigns(c);
      break;
    default:
      znSetMode(s, SignMode::LaneObjectChoice);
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
    case SignMode::RouteFirstStreet:
    case SignMode::RouteNextStreet:
      ZN_prep_route_segment(t, rs, c.m.modelsChild, seg);
      if (rs.blocked)
        TukSysClass::tukBox(226, 0, 1, "");
      else
        znSetMode(s, SignMode::RouteStreetConfirm);
      break;
    case SignMode::RouteChangePick:
      rs.current = znGetSegmentRoutes(t, rs.tram, seg);
      if (rs.current >= 1) {
        ZN_show_one_route(t, rs.tram, c.m.modelsChild, rs.current, -8);
        rs.message = std::string(TukSysClass::prompt(135)) + std::to_string(rs.current);
        s.znMessageText = rs.message;
      }
      znSetMode(s, SignMode::RouteChosen);
      break;
    case SignMode::RouteChosen:
      if (znSegmentHasRoute(t, rs.tram, seg, rs.current))
        ZN_highlight_st(t, c.m.modelsChild, seg, 7);
      else
        TukSysClass::tukBox(137, 0, 2, "");
      znSetMode(s, SignMode::RouteSegmentPicked);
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
  if (s.znMode == SignMode::KioskLanePoints) {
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
    znSetMode(s, SignMode::KioskLanePreview);
    return;
  }
  if (s.znMode != SignMode::KioskDeleteArea) return;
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
  znSetMode(s, SignMode::KioskDeleteConfirm);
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

using signedit::SignMode;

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
    znSetMode(znState, SignMode::Idle);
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
    znSetMode(znState, SignMode::TrafficLights);
  } else {
    zoomWindow = false;
    znSetMode(znState, SignMode::Idle);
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
  const SignMode mode = znState.znMode;

  const bool fastPath = signedit::znReleaseFastPath(mode);
  if (fastPath && right && mode == SignMode::TreeRowConfirm) {
    signedit::znClickTreeRow(c);
    return true;
  }
  if (fastPath && right && mode == SignMode::DrawnLinePoints) {
    signedit::ZNdelAllNodesByName(modelsChild.get(), "vp_mark_line");
    if (editorHud.valid()) editorHud->setRubberBand(false);
    znSetMode(znState, SignMode::DrawnLineConfirm);
    return true;
  }
  double px = 0, py = 0;
  // A view without a plan projection takes no click points.
  if (fastPath && getWorldCoord(ea.getX(), ea.getY(), px, py, view)) {
    planedit::PlanTables& t = m.t;
    // Single clicks.
    if (left && mode == SignMode::BusLaneCrossing) {
      if (h.vpPick1 && h.vpPick2 && h.vpPickKind == 1 && h.vpPickEnd >= 1 && h.vpCutCount < 7) {
        signedit::ZNshowVPuzelCut(t, modelsChild.get(), px, py, h.vpPickSeg, h.vpPickEnd);
        ++h.vpCutCount;
      }
      h.vpPick1 = false;
      line.firstPoint = false;
      znSetMode(znState, SignMode::DrawnLineFirstPoint);
      return true;
    }
    if (left && mode == SignMode::DrawnLineDeletePick) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      const int picked = signedit::znFindDrwlnDel(znWork.drawnFile, px, py, &x1, &y1, &x2, &y2);
      if (picked > 0) {
        // Return in mode 105 removes this record.
        znWork.drawnDelChoice = picked;
        if (modelsChild.valid())
          modelsChild->addChild(
              signedit::znMakeCutLineGeode(znWork.drawnFile == 1 ? 5 : 1, 3, x1, y1, x2, y2, "deldrwln").get());
        znSetMode(znState, SignMode::DrawnLineDeleteConfirm);
      }
      return true;
    }
    if (left && (mode == SignMode::Billboards || mode == SignMode::BuildingPick)) {
      double cx = 0, cy = 0;
      const int found = mode == SignMode::Billboards ? signedit::znFindNearestBbi(t, px, py, &cx, &cy)
                                    : signedit::znFindNearestBld(t, px, py, &cx, &cy);
      if (found == -1) return true;
      osg::ref_ptr<osg::MatrixTransform> mark;
      if (mode == SignMode::Billboards) {
        znWork.picks.bbiSelected = found;
        mark = signedit::znMakeBbiClickMark(t, znWork.picks);
      } else {
        znWork.picks.bldSelected = found;
        znWork.picks.bldMarkX = static_cast<float>(cx);
        znWork.picks.bldMarkY = static_cast<float>(cy);
        mark = signedit::znPutBldMark(t, znWork.picks, 0);
      }
      if (mark.valid() && modelsChild.valid()) modelsChild->addChild(mark.get());
      znSetMode(znState, mode == SignMode::Billboards ? SignMode::BillboardPicked : SignMode::BuildingPicked);
      return true;
    }
    if (left && mode == SignMode::StopDeletePick) {
      const int found = signedit::znFindNearestTAS(t, px, py);
      if (found == -1) return true;
      h.tasSelected = found;
      osg::ref_ptr<osg::Group> mark = signedit::znMakeTASblockMark(t, found);
      if (mark.valid() && modelsChild.valid()) modelsChild->addChild(mark.get());
      znSetMode(znState, SignMode::StopDeleteConfirm);
      return true;
    }
    switch (mode) {
      case SignMode::BumpSignPlace: signedit::znClickBumpSign(c, px, py); return true;
      case SignMode::BumpSide: signedit::znClickBump(c, px, py); return true;
      case SignMode::SignGroupSignPlace: signedit::znClickGroupSign(c, px, py); return true;
      default: break;
    }
    // The first point of a line.
    if (signedit::releaseFirstPointMode(mode) && !line.firstPoint) {
      signedit::znFirstPoint(c, h, px, py);
      return true;
    }
    // Multi-click steps.
    switch (mode) {
      case SignMode::WireLine: signedit::znClickWireLine(c, px, py); return true;
      case SignMode::WireFirstPost: signedit::znClickFirstPost(c, px, py); return true;
      case SignMode::LampPlace: signedit::znClickPostMove(c, px, py); return true;
      case SignMode::LampPick: signedit::znClickPostSelect(c, px, py); return true;
      case SignMode::KioskDeleteArea:
      case SignMode::KioskLanePoints: signedit::znKioskClick(c, h, px, py); return true;
      default: break;
    }
    // Route clicks go on in the mode they leave.
    if (mode == SignMode::RouteFirstStreet || mode == SignMode::RouteNextStreet || mode == SignMode::RouteChangePick ||
        mode == SignMode::RouteChosen)
      signedit::znRouteClick(c, h, px, py);
  }

  if ((zoomWindow || crossingRect) && editorHud.valid() && editorHud->getRectangleVisibility()) {
    rectangleRelease(ea, aa);
  } else if (left) {
    double qx = 0, qy = 0;
    // Off the scene's surfaces the plan point under the cursor stands in.
    if (!getObjectCoord(ea.getX(), ea.getY(), qx, qy, view)) getWorldCoord(ea.getX(), ea.getY(), qx, qy, view);
    const SignMode now = znState.znMode;
    if (signedit::releaseSecondPointMode(now) && line.firstPoint) {
      signedit::znSecondPoint(c, h, qx, qy);
      return true;
    }
    switch (now) {
      case SignMode::WireSecondPost: signedit::znClickSecondPost(c, qx, qy); return true;
      case SignMode::LabelRemove: signedit::znClickLabelPick(c, qx, qy); return true;
      case SignMode::LabelChangePick: signedit::znClickLabelSelect(c, qx, qy); return true;
      case SignMode::LabelNewSegment: signedit::znClickLabelSegment(c, qx, qy); return true;
      case SignMode::ReferenceMarks: signedit::znClickReferenceMark(c, qx, qy); return true;
      default: break;
    }
    signedit::setZnak(m, qx, qy, c.view0);
  } else if (right && znState.znSignKind == 2) {
    if (editorHud.valid()) editorHud->setRubberBand(false);
    bandShown = false;
  }
  return mouseMotion(ea, aa);
}
