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

// What a release does in a mode that takes it at the plan point: right, a
// step for the right button wherever it is released; atPoint, the step at
// the plan point, true when the release is done (false passes it on to the
// rectangle, the left click or the sign placement).
struct PlanRelease {
  SignMode mode;
  // Either step may be null: the release then goes on to the rectangle, the left click or the sign
  // placement.
  void (*right)(SignClickContext&);
  bool (*atPoint)(SignClickContext&, SignHandlerWork&, bool left, double px, double py);
};

// The mode's plan step; null for the modes without one.
const PlanRelease* planReleaseFor(int mode);

// The end of seg nearer to (x, y), ties to the start: 1 or 2.
int releaseNearerEnd(const planedit::PlanTables& t, int seg, double x, double y) {
  // The caller has to pass a segment of the network, as nothing is checked here. For a segment
  // from (0, 0) to (10, 0), the point (4, 0) gives 1, (7, 0) gives 2 and (5, 0) gives 1.
  const double d1 = std::hypot(x - t.x1st[seg], y - t.y1st[seg]);
  const double d2 = std::hypot(x - t.x2st[seg], y - t.y2st[seg]);
  return d1 <= d2 ? 1 : 2;
}

void releaseBandOff(SignClickContext& c) {
  if (c.m.hud) c.m.hud->setRubberBand(false);
}

// FirstSegmentEnd and SecondSegmentEnd: a test pole at the end of seg nearer to q.
int releasePoleEnd(SignClickContext& c, int seg, double qx, double qy, bool first) {
  const planedit::PlanTables& t = c.m.t;
  // 0 means that there is no such segment; both callers then keep their mode and wait for another
  // click.
  if (seg < 1 || seg > t.l_st) return 0;
  const int end = releaseNearerEnd(t, seg, qx, qy);
  const float ex = end == 1 ? t.x1st[seg] : t.x2st[seg];
  const float ey = end == 1 ? t.y1st[seg] : t.y2st[seg];
  osg::ref_ptr<osg::MatrixTransform> pole =
      planedit::plMakeTestPole(ex, ey, first ? 255.f : 0.f, 0.f, first ? 0.f : 255.f, 10.0);
  // The pole goes under the current marker while there is one, otherwise straight under the
  // models.
  if (c.w.curMarker.valid())
    c.w.curMarker->addChild(pole.get());
  else if (c.m.modelsChild)
    c.m.modelsChild->addChild(pole.get());
  return end;
}

}  // namespace

// True for any mode listed in kPlanReleases, including those whose entry has no step at the plan
// point.
bool znReleaseFastPath(int mode) { return planReleaseFor(mode) != nullptr; }

// Half the size of the smallest window of the given aspect that still holds the whole rectangle.
// With aspect 1.5, a 100 by 100 rectangle gives (75, 50): the height rules and the width is
// widened. One of 300 by 100 gives (150, 100). The aspect must be above zero.
osg::Vec2f znZoomRectHalfSize(double w, double h, double aspect) {
  if (w < h * aspect) {
    const double hh = h / 2.0;
    return osg::Vec2f(static_cast<float>(aspect * hh), static_cast<float>(hh));
  }
  const double hw = w / 2.0;
  return osg::Vec2f(static_cast<float>(hw), static_cast<float>(hw / aspect));
}

// Stores the point and lets the mode decide. Moving a sign and picking a tree zone are finished
// with this one point, so they return before firstPoint is set; the line modes set it and show the
// rubber band from here.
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
    // With nothing marked the mode stays, and the next click tries again.
    if (marked != 0) {
      c.w.treeMarked = marked;
      znSetMode(s, SignMode::TreeZoneDeleteConfirm);
    }
    return;
  }
  if (c.m.anchorX) *c.m.anchorX = px;
  if (c.m.anchorY) *c.m.anchorY = py;
  // From now on releaseFirstPoint lets the release pass, and releaseSecondPoint accepts it as the
  // other end of the line.
  line.firstPoint = true;
  if (c.m.hud) c.m.hud->setRubberBand(true);
  // A tree row changes its mode between the points, as its second point is listed under
  // TreeRowEnd. A drawn line hands its points on at once, the first one included.
  if (s.znMode == SignMode::TreeRowStart)
    znSetMode(s, SignMode::TreeRowEnd);
  else if (s.znMode == SignMode::DrawnLineFirstPoint || s.znMode == SignMode::DrawnLinePoints)
    znClickDrawnPoint(c, px, py);
}

namespace {

// ---- the second point of a line, one step per mode ----

// The test pole of the first segment's end, then the second's.
void secondFirstSegmentEnd(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  const int end = releasePoleEnd(c, c.w.line.seg, qx, qy, true);
  if (end == 0) return;
  c.w.line.end = end;
  // firstPoint is not cleared here, because the next left click has to get through
  // releaseSecondPoint once more to choose the end of the second segment.
  znSetMode(c.m.s, SignMode::SecondSegmentEnd);
}

void secondSecondSegmentEnd(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  const int end = releasePoleEnd(c, c.w.line.seg2, qx, qy, false);
  if (end == 0) return;
  c.w.line.end2 = end;
  znSetMode(c.m.s, SignMode::StretchEndsMarking);
}

// The line's second point taken, the rubber band off.
void secondTake(SignClickContext& c, double qx, double qy) {
  LinePick& line = c.w.line;
  line.x2 = qx;
  line.y2 = qy;
  line.firstPoint = false;
  releaseBandOff(c);
}

void secondTreeRow(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  secondTake(c, qx, qy);
  const LinePick& line = c.w.line;
  if (c.m.modelsChild) c.m.modelsChild->addChild(znMakeLineGeode(2, 1.5, line.x1, line.y1, line.x2, line.y2).get());
  znSetMode(c.m.s, SignMode::TreeRowConfirm);
}

void secondBillboard(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  secondTake(c, qx, qy);
  // The billboard step receives the context alone, so both points have to be in the line before it
  // is called.
  znClickBillboard(c);
}

void secondMeasure(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  secondTake(c, qx, qy);
  const LinePick& line = c.w.line;
  // The plan distance: from (0, 0) to (3, 4) it is 5. It is left in the editor state for
  // MeasuredDistance mode.
  c.m.s.znDistMeasured = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
  znSetMode(c.m.s, SignMode::MeasuredDistance);
}

// The street a line across it picks: its segment (0 when the line crosses
// none) and where the line crosses its axis.
struct StreetCut {
  int seg = 0;
  float cx = 0.f, cy = 0.f;
};

// Takes the second point and looks for the street the line crosses; on a
// street the line remembers it, its end nearer the crossing (a speed bump
// keeps the end it has) and shows the cut across it.
StreetCut secondStreet(SignClickContext& c, double qx, double qy) {
  // Takes the second point in any case, turns the view to the line and then asks ZNgetSTnom for
  // the street. On a miss seg stays 0 and the line's own segment, end and crossing point keep
  // their earlier values, so callers test cut.seg before they use the rest.
  planedit::PlanTables& t = c.m.t;
  LinePick& line = c.w.line;
  const SignMode mode = signMode(c.m.s.znMode);
  secondTake(c, qx, qy);
  setEditView(true, 20, 5, line.x1, line.y1, line.x2, line.y2, c.view0);
  StreetCut cut;
  const int seg = ZNgetSTnom(t, c.m.sceneRootGroup, line.x1, line.y1, line.x2, line.y2, &cut.cx, &cut.cy);
  if (seg < 1 || seg > t.l_st) return cut;
  cut.seg = seg;
  line.seg = seg;
  line.cx = cut.cx;
  line.cy = cut.cy;
  if (mode != SignMode::BumpLine) line.end = releaseNearerEnd(t, seg, cut.cx, cut.cy);
  // The signs are mixed so that (dy, dx) is square to the segment. For a segment from (0, 0) to
  // (10, 0) they are 0 and -10, and a cut at (4, 0) is drawn from (4, -10) to (4, 10), twice the
  // segment's length.
  const double dx = t.x1st[seg] - t.x2st[seg], dy = t.y2st[seg] - t.y1st[seg];
  const float cx = cut.cx, cy = cut.cy;
  // The comparison relies on the order of the SignMode values: modes before StretchStartLine get
  // 0.05, the rest 0.3. Moving a mode in the enumeration can change how its cut is drawn.
  if (c.m.modelsChild)
    c.m.modelsChild->addChild(znMakeCutLineGeode(1, mode < SignMode::StretchStartLine ? 0.05 : 0.3, cx + dy, cy + dx,
                                                 cx - dy, cy - dx, "tmp_perp")
                                  .get());
  return cut;
}

// A street refused for the mode: the line and its marks go, then next.
void secondDropLine(SignClickContext& c, SignMode next) {
  c.w.line.firstPoint = false;
  // The street's selection and the cut sit under different parents, which is why there are two
  // removals with different roots.
  ZNdelAllNodesByName2(c.m.sceneRootGroup, "st_select");
  ZNdelAllNodesByName(c.m.modelsChild, "tmp_perp");
  znSetMode(c.m.s, next);
}

void secondBuildingStreet(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  // Without a street the building's mark goes as well, and the work starts over with picking a
  // building.
  if (secondStreet(c, qx, qy).seg == 0) {
    ZNdelAllNodesByName(c.m.modelsChild, "bldmark");
    znSetMode(c.m.s, SignMode::BuildingPick);
    return;
  }
  osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(c.m.t, c.w.picks, 1);
  if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
  znSetMode(c.m.s, SignMode::BuildingBinding);
}

void secondSignGroup(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  const StreetCut cut = secondStreet(c, qx, qy);
  if (cut.seg == 0) return znSetMode(c.m.s, SignMode::LaneObjectLine);
  // The street can be found and still be refused; then the cut that secondStreet has just drawn
  // has to be taken away again. On acceptance znClickGroup carries on from here.
  if (!znCheckTASstreet2(c.m.t, cut.seg))
    secondDropLine(c, SignMode::Idle);
  else
    znClickGroup(c);
}

void secondStop(SignClickContext& c, SignHandlerWork& h, double qx, double qy) {
  SignEditorState& s = c.m.s;
  const StreetCut cut = secondStreet(c, qx, qy);
  // The mode stays StopPlace and secondTake has cleared the first point, so the line can be drawn
  // again at once.
  if (cut.seg == 0) return;
  if (!znCheckTASstreet(c.m.t, cut.seg, s.znMode89Kind)) return secondDropLine(c, SignMode::Stops);
  h.tasPlace.tasPlaceTip = static_cast<std::int8_t>(s.znMode89Kind);
  h.tasPlace.tasPlaceStreet = static_cast<std::int16_t>(cut.seg);
  // The stop's place is where the line began, while the axis point is where the line crosses the
  // street.
  h.tasPlace.tasPlaceX = static_cast<float>(c.w.line.x1);
  h.tasPlace.tasPlaceY = static_cast<float>(c.w.line.y1);
  h.tasPlace.tasAxisX = cut.cx;
  h.tasPlace.tasAxisY = cut.cy;
  znSetMode(s, SignMode::StopConfirm);
}

// A whole segment or its split: the distances from the cut to its ends.
void secondSegment(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  // Shared by SegmentLine and SplitLine, which differ in the mode that follows. Both ends of the
  // stretch lie on the same segment, hence seg2 = seg.
  planedit::PlanTables& t = c.m.t;
  LinePick& line = c.w.line;
  SignEditorState& s = c.m.s;
  const SignMode mode = signMode(s.znMode);
  const StreetCut cut = secondStreet(c, qx, qy);
  const int seg = cut.seg;
  if (seg == 0) return;
  line.seg2 = seg;
  // Subtracting from 3 turns end 1 into 2 and 2 into 1, so end and end2 name opposite ends.
  line.end2 = 3 - line.end;
  line.refX = cut.cx;
  line.refY = cut.cy;
  // On a segment from (0, 0) to (100, 0) cut at (30, 0) the distances are 30 and 70. The editor
  // state gets the same two values below.
  line.distStart = std::hypot(cut.cx - t.x1st[seg], cut.cy - t.y1st[seg]);
  line.distEnd = std::hypot(cut.cx - t.x2st[seg], cut.cy - t.y2st[seg]);
  s.znDistEnd1 = line.distStart;
  s.znDistEnd2 = line.distEnd;
  znSetMode(s, mode == SignMode::SegmentLine ? SignMode::SegmentMarking : SignMode::SplitConfirm);
}

void secondToCrossing(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  planedit::PlanTables& t = c.m.t;
  LinePick& line = c.w.line;
  const StreetCut cut = secondStreet(c, qx, qy);
  const int seg = cut.seg;
  if (seg == 0) return;
  // The cut serves as the reference point until a junction is known; with no junction at either
  // end it stays so in NoCrossingEnd.
  line.refX = cut.cx;
  line.refY = cut.cy;
  const bool atStart = t.c1st[seg] > 0, atEnd = t.c2st[seg] > 0;
  if (!atStart && !atEnd) return znSetMode(c.m.s, SignMode::NoCrossingEnd);
  // With junctions at both ends the one nearer the cut is meant; with a single junction that end
  // is taken however far away it is. On a segment from (0, 0) to (100, 0) cut at (30, 0), a
  // junction at the end alone gives 2.
  const int junctionEnd = atStart && atEnd ? releaseNearerEnd(t, seg, cut.cx, cut.cy) : atStart ? 1 : 2;
  line.seg2 = seg;
  line.end2 = 3 - line.end;
  // The reference point moves from the cut to the junction end of the segment.
  line.refX = junctionEnd == 1 ? t.x1st[seg] : t.x2st[seg];
  line.refY = junctionEnd == 1 ? t.y1st[seg] : t.y2st[seg];
  znSetMode(c.m.s, SignMode::ToCrossingMarking);
}

void secondStretchStart(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  const StreetCut cut = secondStreet(c, qx, qy);
  // A missed street leaves the mode as it is, and the start line can be drawn again.
  if (cut.seg == 0) return;
  c.w.line.refX = cut.cx;
  c.w.line.refY = cut.cy;
  znSetMode(c.m.s, SignMode::StretchEndLine);
}

void secondStretchEnd(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  LinePick& line = c.w.line;
  const StreetCut cut = secondStreet(c, qx, qy);
  if (cut.seg == 0) return;
  line.seg2 = cut.seg;
  line.end2 = line.end;
  line.refX = cut.cx;
  line.refY = cut.cy;
  znSetMode(c.m.s, SignMode::StretchMarking);
}

void secondBump(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  // secondStreet leaves the line's end alone in this mode, so the end chosen earlier is still
  // there when the bump's side is clicked.
  if (secondStreet(c, qx, qy).seg == 0) return znSetMode(c.m.s, SignMode::LaneObjectLine);
  c.w.line.firstPoint = false;
  znSetMode(c.m.s, SignMode::BumpSide);
}

void secondAutoSignObjects(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  if (secondStreet(c, qx, qy).seg == 0) return znSetMode(c.m.s, SignMode::LaneObjectLine);
  znClickRacForAutoSigns(c);
}

// An object on a lane (and any mode without a step of its own): a street
// missed is drawn again, a street taken asks for the object.
void secondLaneObject(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  znSetMode(c.m.s, secondStreet(c, qx, qy).seg == 0 ? SignMode::LaneObjectLine : SignMode::LaneObjectChoice);
}

using SecondPointStep = void (*)(SignClickContext&, SignHandlerWork&, double, double);
// Ties a mode to what the second point of its line does.
struct SecondPoint {
  SignMode mode;
  SecondPointStep step;
};

// Modes may share a step: secondSegment serves two and tells them apart by the mode. A new line
// mode also needs its entry in kLeftClicks, or its second click does not get here.
constexpr SecondPoint kSecondPointSteps[] = {
    {SignMode::FirstSegmentEnd, secondFirstSegmentEnd},
    {SignMode::SecondSegmentEnd, secondSecondSegmentEnd},
    {SignMode::TreeRowEnd, secondTreeRow},
    {SignMode::BillboardLine, secondBillboard},
    {SignMode::MeasurePoints, secondMeasure},
    {SignMode::BuildingStreetLine, secondBuildingStreet},
    {SignMode::SignGroupLine, secondSignGroup},
    {SignMode::StopPlace, secondStop},
    {SignMode::SegmentLine, secondSegment},
    {SignMode::SplitLine, secondSegment},
    {SignMode::ToCrossingLine, secondToCrossing},
    {SignMode::StretchStartLine, secondStretchStart},
    {SignMode::StretchEndLine, secondStretchEnd},
    {SignMode::BumpLine, secondBump},
    {SignMode::AutoSignObjectsLine, secondAutoSignObjects},
    {SignMode::LaneObjectLine, secondLaneObject},
};

}  // namespace

void znSecondPoint(SignClickContext& c, SignHandlerWork& h, double qx, double qy) {
  for (const SecondPoint& e : kSecondPointSteps)
    if (e.mode == c.m.s.znMode) return e.step(c, h, qx, qy);
  // A mode without an entry is treated as a line for a lane object.
  secondLaneObject(c, h, qx, qy);
}

// The nearest segment to the click is recorded as selected in any case; what happens with it
// depends on the route mode. A click that finds no segment changes nothing else.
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
      // A blocked segment brings a message and the mode stays, so another street can be clicked.
      if (rs.blocked)
        TukSysClass::tukBox(226, 0, 1, "");
      else
        znSetMode(s, SignMode::RouteStreetConfirm);
      break;
    case SignMode::RouteChangePick:
      rs.current = znGetSegmentRoutes(t, rs.tram, seg);
      // Below 1 the segment has no route to show. The mode moves on to RouteChosen all the same,
      // with rs.current telling the next click which route was found.
      if (rs.current >= 1) {
        ZN_show_one_route(t, rs.tram, c.m.modelsChild, rs.current, -8);
        rs.message = std::string(TukSysClass::prompt(135)) + std::to_string(rs.current);
        s.znMessageText = rs.message;
      }
      znSetMode(s, SignMode::RouteChosen);
      break;
    case SignMode::RouteChosen:
      // A segment off the chosen route brings a message instead of the highlight, but the mode
      // changes in both cases.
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

// Gathers three clicks for either kiosk mode, with a counter and points of its own for each, so
// one does not disturb the other. After the third the area is built and the counter returns to 0
// for the next round.
void znKioskClick(SignClickContext& c, SignHandlerWork& h, double px, double py) {
  SignEditorState& s = c.m.s;
  const float x = static_cast<float>(px), y = static_cast<float>(py);
  // Moves the start of the rubber band to the point just clicked, so the band runs from there to
  // the next one.
  const auto anchor = [&] {
    if (c.m.anchorX) *c.m.anchorX = px;
    if (c.m.anchorY) *c.m.anchorY = py;
    if (c.m.hud) c.m.hud->setRubberBand(true);
  };
  if (s.znMode == SignMode::KioskLanePoints) {
    float* at[3] = {h.kioA, h.kioB, h.kioC};
    // The counter is also the index into the three points and has to be 0, 1 or 2 here.
    if (h.kioClicks > 2) return;
    at[h.kioClicks][0] = x;
    at[h.kioClicks][1] = y;
    // The first two clicks make it 1 and 2 and wait for more; the third makes it 3 and goes on.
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
  // The fourth corner closes the parallelogram as A - B + C: with A (0, 0), B (10, 0) and C (10,
  // 5) it is (0, 5).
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

// Marks the records whose own end of the segment lies in the rectangle and gives the number of
// records marked. The ends are tested one by one: for a segment whose start alone is inside,
// records of end 2 stay as they are.
int znFlagCrossingRecords(std::vector<kvo1make::CrossingRecord>& records, const planedit::PlanTables& t,
                          double xmin, double xmax, double ymin, double ymax) {
  // The bounds do not belong to the rectangle: with xmin 0, a point at x = 0 is outside.
  const auto inside = [&](double x, double y) { return x > xmin && x < xmax && y > ymin && y < ymax; };
  int changed = 0;
  for (int i = 1; i <= t.l_st && i < static_cast<int>(t.x1st.size()); ++i) {
    const bool startIn = inside(t.x1st[i], t.y1st[i]);
    const bool endIn = inside(t.x2st[i], t.y2st[i]);
    if (!startIn && !endIn) continue;
    // The search goes on after a match, because several records can belong to the same segment.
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

// Reads the crossing records, flags those in the rectangle and writes the full list, unflagged
// records included, to the sign editor's crossing file. False after a failed read or write, with
// the user told; true even if no record lay inside.
bool znCrossingRectangle(const planedit::PlanTables& t, double xa, double ya, double xb, double yb) {
  const std::string from = kvo1make::crossingFile();
  std::string bytes;
  if (!kvo::readFile(from, bytes)) {
    // Neither crossing file: nothing to flag, the editing goes on.
    TukSysClass::tukBox(1, 0, 1, kvo1make::kRoadCrossingFile);
    return false;
  }
  std::vector<kvo1make::CrossingRecord> records = kvo1make::readCrossingRecords(bytes);
  // The corners come in the order of the drag. Dragged from (50, 20) to (10, 80), the rectangle is
  // x 10 to 50 and y 20 to 80; without the sorting nothing would be inside.
  znFlagCrossingRecords(records, t, std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb));
  std::string out;
  out.reserve(records.size() * kvo1make::CrossingRecord::kSize);
  for (const kvo1make::CrossingRecord& r : records)
    out.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  // The file is replaced as a whole, so the text must hold all the records before this call.
  if (!kvo::writeFileAtomic(kvo::nativePath(kvo1make::kSignCrossingFile), out)) {
    TukSysClass::tukBox(4, 0, 1, kvo1make::kSignCrossingFile);
    return false;
  }
  return true;
}


namespace {

// ---- a release at a plan point, one step per mode ----

void releaseTreeRowRight(SignClickContext& c) { znClickTreeRow(c); }

// The right button ends a drawn line.
void releaseDrawnLineEnd(SignClickContext& c) {
  ZNdelAllNodesByName(c.m.modelsChild, "vp_mark_line");
  releaseBandOff(c);
  znSetMode(c.m.s, SignMode::DrawnLineConfirm);
}

// The first point of a line, unless it is taken.
bool releaseFirstPoint(SignClickContext& c, SignHandlerWork& h, bool, double px, double py) {
  // The button does not matter here. False for a line already begun sends the release on, and a
  // left one then reaches releaseSecondPoint.
  if (c.w.line.firstPoint) return false;
  znFirstPoint(c, h, px, py);
  return true;
}

bool releaseBusLaneCrossing(SignClickContext& c, SignHandlerWork& h, bool left, double px, double py) {
  if (!left) return false;
  // A cut is drawn if both picks are made, the kind is 1, the end is known and fewer than seven
  // cuts exist. In other cases the click is still used up and the line starts again.
  if (h.vpPick1 && h.vpPick2 && h.vpPickKind == 1 && h.vpPickEnd >= 1 && h.vpCutCount < 7) {
    ZNshowVPuzelCut(c.m.t, c.m.modelsChild, px, py, h.vpPickSeg, h.vpPickEnd);
    ++h.vpCutCount;
  }
  h.vpPick1 = false;
  c.w.line.firstPoint = false;
  znSetMode(c.m.s, SignMode::DrawnLineFirstPoint);
  return true;
}

bool releaseDrawnLineDeletePick(SignClickContext& c, SignHandlerWork&, bool left, double px, double py) {
  if (!left) return false;
  SignWork& w = c.w;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const int picked = znFindDrwlnDel(w.drawnFile, px, py, &x1, &y1, &x2, &y2);
  // A click that finds no line is used up without changing the mode, so the user can try again.
  if (picked > 0) {
    // Return in DrawnLineDeleteConfirm removes this record.
    w.drawnDelChoice = picked;
    if (c.m.modelsChild)
      c.m.modelsChild->addChild(znMakeCutLineGeode(w.drawnFile == 1 ? 5 : 1, 3, x1, y1, x2, y2, "deldrwln").get());
    znSetMode(c.m.s, SignMode::DrawnLineDeleteConfirm);
  }
  return true;
}

bool releaseBillboardPick(SignClickContext& c, SignHandlerWork&, bool left, double px, double py) {
  if (!left) return false;
  double cx = 0, cy = 0;
  const int found = znFindNearestBbi(c.m.t, px, py, &cx, &cy);
  // Nothing near enough to pick: the click is done, the mode stays.
  if (found == -1) return true;
  c.w.picks.bbiSelected = found;
  osg::ref_ptr<osg::MatrixTransform> mark = znMakeBbiClickMark(c.m.t, c.w.picks);
  if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
  znSetMode(c.m.s, SignMode::BillboardPicked);
  return true;
}

bool releaseBuildingPick(SignClickContext& c, SignHandlerWork&, bool left, double px, double py) {
  if (!left) return false;
  double cx = 0, cy = 0;
  const int found = znFindNearestBld(c.m.t, px, py, &cx, &cy);
  if (found == -1) return true;
  PickState& picks = c.w.picks;
  picks.bldSelected = found;
  // The mark's position is stored before znPutBldMark is called, as that function is handed the
  // picks and not the coordinates.
  picks.bldMarkX = static_cast<float>(cx);
  picks.bldMarkY = static_cast<float>(cy);
  osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(c.m.t, picks, 0);
  if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
  znSetMode(c.m.s, SignMode::BuildingPicked);
  return true;
}

bool releaseStopDeletePick(SignClickContext& c, SignHandlerWork& h, bool left, double px, double py) {
  if (!left) return false;
  const int found = znFindNearestTAS(c.m.t, px, py);
  if (found == -1) return true;
  // The choice is kept in the handler's work for StopDeleteConfirm, which follows.
  h.tasSelected = found;
  osg::ref_ptr<osg::Group> mark = znMakeTASblockMark(c.m.t, found);
  if (mark.valid() && c.m.modelsChild) c.m.modelsChild->addChild(mark.get());
  znSetMode(c.m.s, SignMode::StopDeleteConfirm);
  return true;
}

// Steps that take a click of either button at the plan point.
template <void (*click)(SignClickContext&, double, double)>
bool releaseClick(SignClickContext& c, SignHandlerWork&, bool, double px, double py) {
  click(c, px, py);
  return true;
}

bool releaseKiosk(SignClickContext& c, SignHandlerWork& h, bool, double px, double py) {
  znKioskClick(c, h, px, py);
  return true;
}

// Route clicks go on in the mode they leave.
bool releaseRoute(SignClickContext& c, SignHandlerWork& h, bool, double px, double py) {
  znRouteClick(c, h, px, py);
  return false;
}

// The modes whose releases are tried at the plan point before anything else. A null in the middle
// column means that the right button has no step of its own and is offered to the plan step like
// the left one.
constexpr PlanRelease kPlanReleases[] = {
    {SignMode::RouteFirstStreet, nullptr, releaseRoute},
    {SignMode::RouteNextStreet, nullptr, releaseRoute},
    {SignMode::RouteChangePick, nullptr, releaseRoute},
    {SignMode::RouteChosen, nullptr, releaseRoute},
    {SignMode::KioskLanePoints, nullptr, releaseKiosk},
    {SignMode::KioskDeleteArea, nullptr, releaseKiosk},
    {SignMode::WireFirstPost, nullptr, releaseClick<znClickFirstPost>},
    {SignMode::LampPick, nullptr, releaseClick<znClickPostSelect>},
    {SignMode::LampPlace, nullptr, releaseClick<znClickPostMove>},
    {SignMode::WireSecondPost, nullptr, nullptr},  // its click is the left one off the plan
    {SignMode::WireLine, nullptr, releaseClick<znClickWireLine>},
    {SignMode::LaneObjectLine, nullptr, releaseFirstPoint},
    {SignMode::AutoSignObjectsLine, nullptr, releaseFirstPoint},
    {SignMode::SignGroupLine, nullptr, releaseFirstPoint},
    {SignMode::SignGroupSignPlace, nullptr, releaseClick<znClickGroupSign>},
    {SignMode::BumpLine, nullptr, releaseFirstPoint},
    {SignMode::BumpSide, nullptr, releaseClick<znClickBump>},
    {SignMode::BumpSignPlace, nullptr, releaseClick<znClickBumpSign>},
    {SignMode::StretchStartLine, nullptr, releaseFirstPoint},
    {SignMode::StretchEndLine, nullptr, releaseFirstPoint},
    {SignMode::ToCrossingLine, nullptr, releaseFirstPoint},
    {SignMode::SegmentLine, nullptr, releaseFirstPoint},
    {SignMode::SplitLine, nullptr, releaseFirstPoint},
    {SignMode::DrawnLineFirstPoint, nullptr, releaseFirstPoint},
    {SignMode::DrawnLinePoints, releaseDrawnLineEnd, releaseFirstPoint},
    {SignMode::StopPlace, nullptr, releaseFirstPoint},
    {SignMode::StopDeletePick, nullptr, releaseStopDeletePick},
    {SignMode::BuildingPick, nullptr, releaseBuildingPick},
    {SignMode::MeasurePoints, nullptr, releaseFirstPoint},
    {SignMode::Billboards, nullptr, releaseBillboardPick},
    {SignMode::BillboardLine, nullptr, releaseFirstPoint},
    {SignMode::DrawnLineDeletePick, nullptr, releaseDrawnLineDeletePick},
    {SignMode::BusLaneCrossing, nullptr, releaseBusLaneCrossing},
    {SignMode::TreeRowStart, nullptr, releaseFirstPoint},
    {SignMode::TreeRowConfirm, releaseTreeRowRight, nullptr},
    {SignMode::TreeZonePick, nullptr, releaseFirstPoint},
    {SignMode::SignMovePlace, nullptr, releaseFirstPoint},
};

// ---- a left click at the point under the cursor, one step per mode ----

// The second point of a line, once the first is taken.
bool releaseSecondPoint(SignClickContext& c, SignHandlerWork& h, double qx, double qy) {
  // Without a first point the click is passed on to the sign placement. The two points need two
  // releases: releaseFirstPoint ends the release that gives the first one before this is reached.
  if (!c.w.line.firstPoint) return false;
  znSecondPoint(c, h, qx, qy);
  return true;
}

template <void (*click)(SignClickContext&, double, double)>
bool releaseLeftClick(SignClickContext& c, SignHandlerWork&, double qx, double qy) {
  click(c, qx, qy);
  return true;
}

using LeftClickStep = bool (*)(SignClickContext&, SignHandlerWork&, double, double);
// Like PlanRelease, but for the left button, with the point taken from the scene under the cursor.
struct LeftClick {
  SignMode mode;
  LeftClickStep step;
};

// The line modes here have their first point set through kPlanReleases, apart from the two
// segment-end modes, TreeRowEnd and BuildingStreetLine, which have no entry there and rely on
// firstPoint being set already.
constexpr LeftClick kLeftClicks[] = {
    {SignMode::LaneObjectLine, releaseSecondPoint},
    {SignMode::AutoSignObjectsLine, releaseSecondPoint},
    {SignMode::SignGroupLine, releaseSecondPoint},
    {SignMode::BumpLine, releaseSecondPoint},
    {SignMode::StretchStartLine, releaseSecondPoint},
    {SignMode::StretchEndLine, releaseSecondPoint},
    {SignMode::FirstSegmentEnd, releaseSecondPoint},
    {SignMode::SecondSegmentEnd, releaseSecondPoint},
    {SignMode::ToCrossingLine, releaseSecondPoint},
    {SignMode::SegmentLine, releaseSecondPoint},
    {SignMode::SplitLine, releaseSecondPoint},
    {SignMode::StopPlace, releaseSecondPoint},
    {SignMode::BuildingStreetLine, releaseSecondPoint},
    {SignMode::MeasurePoints, releaseSecondPoint},
    {SignMode::BillboardLine, releaseSecondPoint},
    {SignMode::TreeRowEnd, releaseSecondPoint},
    {SignMode::WireSecondPost, releaseLeftClick<znClickSecondPost>},
    {SignMode::LabelRemove, releaseLeftClick<znClickLabelPick>},
    {SignMode::LabelChangePick, releaseLeftClick<znClickLabelSelect>},
    {SignMode::LabelNewSegment, releaseLeftClick<znClickLabelSegment>},
    {SignMode::ReferenceMarks, releaseLeftClick<znClickReferenceMark>},
};

// The left click's step in mode; false when the mode has none or its step
// passes the click on to the sign placement.
bool releaseLeftClickStep(SignClickContext& c, SignHandlerWork& h, int mode, double qx, double qy) {
  for (const LeftClick& e : kLeftClicks)
    if (e.mode == mode) return e.step(c, h, qx, qy);
  return false;
}

// The entry belongs to a constant table, so the pointer stays good while the step it names changes
// the mode.
const PlanRelease* planReleaseFor(int mode) {
  for (const PlanRelease& e : kPlanReleases)
    if (e.mode == mode) return &e;
  return nullptr;
}

}  // namespace

}  // namespace signedit

using signedit::SignMode;

namespace {

// The main view's camera manipulator: view 0 of the composite viewer the
// view belongs to; null without one.
osgGA::CameraManipulator* releaseMainView(osgViewer::View* view) {
  // The cast gives null for a viewer of another kind, and the caller then works without a main
  // view.
  auto* viewer = view ? dynamic_cast<osgViewer::CompositeViewer*>(view->getViewerBase()) : nullptr;
  if (!viewer || viewer->getNumViews() == 0) return nullptr;
  return viewer->getView(0)->getCameraManipulator();
}

}  // namespace

// Ends the zoom or the crossing rectangle. The caller has made sure that editorHud exists and that
// the rectangle is visible; it is used here without a further check.
void KVO_zn_MAN::rectangleRelease(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using signedit::znSetMode;
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  const osg::Vec2f start = editorHud->getStartRect();
  const osg::Vec2f cursor(ea.getX(), ea.getY());
  // A click without a drag, or the right button, gives up whichever rectangle was open and goes to
  // Idle.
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
    // Too small a drag clears the rectangle but leaves zoomWindow on, so another can be drawn. A
    // drag of 15 by 20 is exactly 25 long and counts.
    if ((cursor - start).length() < 25.f || !converted) {
      editorHud->resetRectangle();
      return;
    }
    // Centre and size are saved before they change; keyPreviousWindow returns to them.
    savedCentre = osg::Vec3f(eye);
    prevHalfSize = orthoHalfSize;
    eye.x() = (xa + xb) / 2.0;
    eye.y() = (ya + yb) / 2.0;
    centreCopy = osg::Vec3f(eye);
    // A window without height would divide by zero, so 4:3 is assumed for it.
    const double aspect = orthoHalfSize.y() > 0.f ? orthoHalfSize.x() / orthoHalfSize.y() : 4.0 / 3.0;
    // The sides are taken without sign, as the drag may run either way. With a half size of (80,
    // 60), a 40 by 40 rectangle gives a half height of 20 and a half width of about 26.7.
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
  // Cleared after success and failure alike; otherwise the next release with a visible rectangle
  // would flag the crossings again.
  crossingRect = false;
  editorHud->resetRectangle();
}

// A release is offered in a fixed order: the mode's plan step, an open rectangle, then the left
// click's step and the sign placement. The first two lines of defence against a double effect are
// the early returns; what is not used up ends in mouseMotion.
bool KVO_zn_MAN::release(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  using GA = osgGA::GUIEventAdapter;
  auto* view = dynamic_cast<osgViewer::View*>(&aa);
  signedit::SignMarkContext m = markContext();
  signedit::SignClickContext c = clickContext(m, releaseMainView(view));
  signedit::SignHandlerWork& h = znWork.handler;
  const bool left = ea.getButton() == GA::LEFT_MOUSE_BUTTON;
  const bool right = ea.getButton() == GA::RIGHT_MOUSE_BUTTON;

  // The modes with a plan step take the release at the plan point first.
  if (const signedit::PlanRelease* step = signedit::planReleaseFor(znState.znMode)) {
    // Tested before the coordinates are worked out, so the right button can finish a line even
    // where the cursor gives no plan point.
    if (right && step->right) {
      step->right(c);
      return true;
    }
    double px = 0, py = 0;
    // A view without a plan projection takes no click points.
    if (getWorldCoord(ea.getX(), ea.getY(), px, py, view) && step->atPoint && step->atPoint(c, h, left, px, py))
      return true;
  }

  if ((zoomWindow || crossingRect) && editorHud.valid() && editorHud->getRectangleVisibility()) {
    rectangleRelease(ea, aa);
  } else if (left) {
    double qx = 0, qy = 0;
    // Off the scene's surfaces the plan point under the cursor stands in.
    if (!getObjectCoord(ea.getX(), ea.getY(), qx, qy, view)) getWorldCoord(ea.getX(), ea.getY(), qx, qy, view);
    // The mode is read again here, because a plan step that passed the release on, such as a route
    // click, may have changed it.
    if (signedit::releaseLeftClickStep(c, h, znState.znMode, qx, qy)) return true;
    // Clicks that no mode has claimed come here; setZnak itself ignores them unless a sign is
    // being placed.
    signedit::setZnak(m, qx, qy, c.view0);
  } else if (right && znState.znSignKind == 2) {
    // With kind 2 the right button drops a placement begun with one click.
    if (editorHud.valid()) editorHud->setRubberBand(false);
    bandShown = false;
  }
  return mouseMotion(ea, aa);
}
