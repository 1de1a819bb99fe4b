// Clicks that build road furniture across a picked street segment. Every
// model is loaded before anything changes, so a refusal leaves the tables
// and the scene as they were.
#include <manipulators/SignGroupClicks.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/MatrixTransform>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignRac.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

namespace signedit {

namespace {

using planedit::PlanTables;

constexpr double kGrpHalfPi = 1.5707963265;
constexpr double kGrpPi = 3.141592653;
// The highest pending index of the bump and sign-group tables, and the last
// index the RAC table may have before an append.
constexpr int kGrpLastPending = 199;
constexpr int kGrpRacLast = 1499;
// Suspended signs carry this group byte in the sign table; their lane and
// model type give the roadside objects of a segment end.
constexpr std::uint8_t kGrpSuspendedGroup = 20;

// Segment rows count from 1, so row 0 is refused along with negatives. l_st is the last row in
// use, and the size test covers an l_st that runs past the column. Only the size of x1st is
// checked; the other segment columns are read on the strength of it.
bool grpValidSegment(const PlanTables& t, int seg) {
  return seg >= 1 && seg <= t.l_st && seg < static_cast<int>(t.x1st.size());
}

// The lane width after the parameters' refresh, as every use takes it.
double grpLaneWidth(SignClickContext& c) {
  // Stands in when the context carries no parameters. The reference may bind to this local, so
  // only the width itself leaves the function.
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.m.parm ? *c.m.parm : defaults;
  parm.KVOflagParm();
  return parm.laneWidth();
}

// A negative code in t2st names a median type and its negation is looked up: -2 asks for the width
// of type 2. Zero or more means no median to step over. The row is read unchecked, so callers run
// grpValidSegment first.
double grpMedianWidth(SignClickContext& c, int seg) {
  const int code = c.m.t.t2st[seg];
  if (code >= 0) return 0.0;
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  return parm2.KVO2widthCP(-code);
}

osg::ref_ptr<osg::Node> grpLoad(const char* file) { return kvo::readNodeFile(kvo::nativePath(file)); }

// OSG applies the left matrix first, so the model turns about its own origin and then moves to its
// place. With the factors swapped the place itself would swing round the scene's origin. The model
// must not be null; callers test the load before they come here.
osg::ref_ptr<osg::MatrixTransform> grpPlaced(osg::Node* model, double angle, double x, double y, double z) {
  osg::ref_ptr<osg::MatrixTransform> at =
      new osg::MatrixTransform(osg::Matrixd::rotate(angle, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(x, y, z));
  at->addChild(model);
  return at;
}

// The node gets up to two parents, and either may be missing. Whoever takes it out again has to
// remove it from both.
void grpAddToScene(SignClickContext& c, osg::Node* node) {
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(node);
  if (c.m.modelsChild) c.m.modelsChild->addChild(node);
}

// Five digits with leading zeros: 7 gives "v~IDN00007". The buffer holds the five-character
// prefix, ten digits and the terminator; snprintf would cut off more than that.
std::string grpName(const char* format, int number) {
  char name[16];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

void grpBox55(const char* text) { TukSysClass::tukBox(55, 0, 1, text); }

// The angle a roadside object on seg towards end is turned by.
double grpRacAngle(const PlanTables& t, int seg, int end) {
  // The y difference is taken start minus end and the result negated, which gives the plain
  // direction from start to end. A segment from (0,0) to (0,10) yields atan2(-10,0), minus a
  // quarter turn, so the angle is plus a quarter turn. End 1 looks the other way and gets half a
  // turn more.
  float a = -static_cast<float>(std::atan2(t.y1st[seg] - t.y2st[seg], t.x2st[seg] - t.x1st[seg]));
  if (end == 1) a += 3.141592653f;
  return a;
}

}  // namespace

// Finds the two points at distance o from the segment's axis, one on each side, level with the
// crossing. For a segment from (0,0) to (10,0), a crossing at (4,0) and o of 3 they are (4,3) and
// (4,-3). The result is 0 on success, 1 for a bad segment or a failed plus side, 2 for a failed
// minus side. The outputs are written only on success.
int znRoadEdgePoints(const PlanTables& t, int seg, double cx, double cy, double o, double& plusX, double& plusY,
                     double& minusX, double& minusY) {
  if (!grpValidSegment(t, seg)) return 1;
  const double xs = t.x1st[seg], ys = t.y1st[seg], xe = t.x2st[seg], ye = t.y2st[seg];
  const double a = std::atan2(ys - ye, xe - xs);
  // The angle uses a flipped y, so the direction is (cos a, -sin a) and (sin a, cos a) is the unit
  // normal to it. Adding this offset to both ends shifts the axis sideways without turning it.
  const double sx = std::sin(a) * o, sy = std::cos(a) * o;
  // The line across the segment through the crossing, one segment length
  // to each side.
  const double dx = xs - xe, dy = ye - ys;
  const double qx1 = cx + dy, qy1 = cy + dx, qx2 = cx - dy, qy2 = cy - dx;
  double px = 0, py = 0;
  if (!Kvo1MakeClass::KVOperesLines(xs + sx, ys + sy, xe + sx, ye + sy, qx1, qy1, qx2, qy2, &px, &py)) return 1;
  double mx = 0, my = 0;
  if (!Kvo1MakeClass::KVOperesLines(xs - sx, ys - sy, xe - sx, ye - sy, qx1, qy1, qx2, qy2, &mx, &my)) return 2;
  plusX = px;
  plusY = py;
  minusX = mx;
  minusY = my;
  return 0;
}

// Fills the row just past l_idn and hangs the bump in the scene, but leaves l_idn alone: the row
// stays pending while BumpConfirm is the mode. znClickBumpSign finds the same row again through
// l_idn + 1.
void znClickBump(SignClickContext& c, double px, double py) {
  PlanTables& t = c.m.t;
  const int s = c.w.line.seg;
  const int slot = t.l_idn + 1;
  if (slot > kGrpLastPending || slot >= static_cast<int>(t.idn.size())) {
    grpBox55("l_idn > LIM200");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  if (!grpValidSegment(t, s)) {
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  const int lanes = t.t1st[s];
  double o = grpLaneWidth(c);
  // The offset reaches the middle of one side of the street, not its edge. With lanes 3.5 wide,
  // one lane per side gives 1.75 and two give 3.5, and the median width is added to that.
  if (lanes == 1) o *= 0.5;
  o += grpMedianWidth(c, s);

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const int failed = znRoadEdgePoints(t, s, c.w.line.cx, c.w.line.cy, o, x1, y1, x2, y2);
  if (failed) {
    TukSysClass::tukBox0(failed == 1 ? "ZNMAN02: BAD KVOperesLines() for IDN (1)"
                                     : "ZNMAN02: BAD KVOperesLines() for IDN (2)");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  const double xs = t.x1st[s], ys = t.y1st[s], xe = t.x2st[s], ye = t.y2st[s];
  // The sign of the line equation tells on which side of the axis a point lies, the axis itself
  // counting as positive. For a segment from (0,0) to (10,0) it comes to 10 * y, so a click at
  // (4,2) agrees with the plus point and the bump goes there.
  const auto side = [&](double x, double y) { return (ys - ye) * x + (xe - xs) * y + (ye * xs - ys * xe) >= 0; };
  const bool first = side(px, py) == side(x1, y1);
  const double bx = first ? x1 : x2, by = first ? y1 : y2;
  // A quarter turn from the segment's direction lays the bump across the street, alike on both
  // sides.
  const double angle = kGrpHalfPi - std::atan2(ys - ye, xe - xs);

  // There are bump models for one and two lanes per side only. The test stands before the first
  // write, so other streets leave the row and scene untouched.
  if (lanes != 1 && lanes != 2) {
    TukSysClass::tukBox(180, 0, 2, "");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  osg::ref_ptr<osg::Node> model = grpLoad(lanes == 1 ? "_kvo_data/idn_tip1.ive" : "_kvo_data/idn_tip2.ive");
  if (!model) {
    grpBox55("bad edt_node for IDN");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }

  const int number = findMaxNom(t, "IDN");
  planedit::BumpEntry& e = t.idn[slot];
  // Clears what an abandoned bump may have left in this row, the sign fields that znClickBumpSign
  // fills included.
  e = planedit::BumpEntry{};
  e.s = static_cast<std::int16_t>(s);
  e.n = static_cast<std::int16_t>(number);
  e.x = static_cast<float>(bx);
  e.y = static_cast<float>(by);
  e.a = static_cast<float>(angle);
  e.b = 0;

  c.w.curObjectName = grpName("v~IDN%05d", number);
  c.w.curObjectNumber = static_cast<std::int16_t>(number);
  c.w.bumpAngle = static_cast<float>(angle);
  c.w.curObject = new osg::MatrixTransform;
  c.w.curObject->setName(c.w.curObjectName);
  c.w.curObject->addChild(grpPlaced(model.get(), angle, bx, by, 0.0));
  grpAddToScene(c, c.w.curObject.get());
  znSetMode(c.m.s, SignMode::BumpConfirm);
}

// The second click of a bump. It needs the object and the pending row left by znClickBump, and
// l_idn must not have moved in between, or the sign would be written to another row.
void znClickBumpSign(SignClickContext& c, double px, double py) {
  PlanTables& t = c.m.t;
  const int slot = t.l_idn + 1;
  if (!c.w.curObject || slot > kGrpLastPending || slot >= static_cast<int>(t.idn.size())) {
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  osg::ref_ptr<osg::Node> sign = grpLoad("_kvo_data/idn_znak.ive");
  if (!sign) {
    grpBox55("bad edt_node for idn_znak");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  osg::ref_ptr<osg::Node> mark = grpLoad("_kvo_data/zn1mark1.ive");
  if (!mark) {
    grpBox55("_kvo_data/zn1mark1.ive");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  // The sign faces half a turn away from the stored bump angle: a bump at 90 degrees gets its sign
  // at 270.
  const double angle = c.w.bumpAngle + kGrpPi;
  planedit::BumpEntry& e = t.idn[slot];
  e.x_1 = static_cast<float>(px);
  e.y_1 = static_cast<float>(py);
  e.a_1 = static_cast<float>(angle);
  c.w.curObject->addChild(grpPlaced(sign.get(), angle, px, py, 0.0));
  c.w.curObject->addChild(mark);
  znSetMode(c.m.s, SignMode::BumpSignConfirm);
}

// Returns true once the click is dealt with, refusals included. False comes only when the road
// edges cannot be found, and the mode is then left as it was. The row past l_cms stays pending for
// znClickGroupSign to add signs to.
bool znClickGroup(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const int s = c.w.line.seg, end = c.w.line.end;
  const int slot = t.l_cms + 1;
  if (slot > kGrpLastPending || slot >= static_cast<int>(t.cms.size())) {
    grpBox55("l_cms > LIM200");
    znSetMode(c.m.s, SignMode::Idle);
    return true;
  }
  if (!grpValidSegment(t, s)) {
    znSetMode(c.m.s, SignMode::Idle);
    return true;
  }
  const int lanes = t.t1st[s];
  const double laneWidth = grpLaneWidth(c);
  // Unlike the bump's, this offset spans the full side: two lanes of 3.5 without a median reach 7,
  // the outer edge.
  const double o = grpMedianWidth(c, s) + lanes * laneWidth;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (znRoadEdgePoints(t, s, c.w.line.cx, c.w.line.cy, o, x1, y1, x2, y2)) {
    TukSysClass::tukBox0("ZNMAN02: BAD KVOperesLines() for cms_x2, cms_y2");
    return false;
  }

  const int number = findMaxNom(t, "CMS");
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform, signs = new osg::MatrixTransform;
  group->setName(grpName("v~CMS%05d", number));
  signs->setName(grpName("v~ZNC%05d", number));

  // A lane marker on every lane across the street. The lane number sets the
  // place; the marker's own record would carry lane 0 and model 6.
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  // The group is not hung in the scene until every marker is placed. On an early return its
  // ref_ptr lets it go.
  const RacScene scene{c.m.sceneRootGroup, c.m.modelsChild, group.get()};
  // t1st counts the lanes of one side, so a street with 2 gets markers 1 to 4.
  for (int k = 1; k <= 2 * lanes; ++k) {
    SignAnswer lane = c.w.racAnswer;
    lane.lane = static_cast<std::int16_t>(k);
    RacPut put;
    if (!znPutOneRac(t, parm2, 2, s, end, lane, laneWidth, c.w.line.x1, c.w.line.y1, c.w.line.x2, c.w.line.y2,
                     scene, put)) {
      znSetMode(c.m.s, SignMode::Idle);
      return true;
    }
  }
  c.w.racAnswer.lane = 0;
  c.w.racAnswer.model = 6;

  planedit::CmsEntry& e = t.cms[slot];
  // A fresh row also resets k, the sign count that znClickGroupSign raises.
  e = planedit::CmsEntry{};
  e.s = static_cast<std::int16_t>(s);
  e.n = static_cast<std::int16_t>(number);
  e.x1 = static_cast<float>(x1);
  e.y1 = static_cast<float>(y1);
  e.x2 = static_cast<float>(x2);
  e.y2 = static_cast<float>(y2);

  c.w.curObjectName = group->getName();
  c.w.curObjectName2 = signs->getName();
  c.w.curObjectNumber = static_cast<std::int16_t>(number);
  c.w.curObject = group;
  c.w.groupSigns = signs;
  grpAddToScene(c, group.get());
  grpAddToScene(c, signs.get());
  znSetMode(c.m.s, SignMode::SignGroupSignPlace);
  return true;
}

void znClickGroupSign(SignClickContext& c, double px, double py) {
  PlanTables& t = c.m.t;
  const int slot = t.l_cms + 1;
  // The slot is tested before the row is read, and the row's segment before its angle is taken
  // from it.
  if (!c.w.groupSigns || slot > kGrpLastPending || slot >= static_cast<int>(t.cms.size()) ||
      !grpValidSegment(t, t.cms[slot].s)) {
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }
  planedit::CmsEntry& e = t.cms[slot];
  // A group holds four signs at most.
  if (e.k >= 4) {
    TukSysClass::tukBox(176, 0, 1, "");
    znSetMode(c.m.s, SignMode::SignGroupConfirm);
    return;
  }
  osg::ref_ptr<osg::Node> sign = grpLoad("_kvo_data/cms_znak.ive");
  // The mark is tried only after the sign has loaded, so the box below can name the file that
  // failed. That refusal keeps the mode, and the pending group stays open for another click.
  osg::ref_ptr<osg::Node> mark = sign ? grpLoad("_kvo_data/zn1mark1.ive") : nullptr;
  if (!sign || !mark) {
    grpBox55(sign ? "_kvo_data/zn1mark1.ive" : "_kvo_data/cms_znak.ive");
    return;
  }
  const double angle = grpRacAngle(t, e.s, c.w.line.end) - kGrpHalfPi;
  c.w.groupSigns->addChild(grpPlaced(sign.get(), angle, px, py, 0.0));
  // The count is raised first and then used less one: the first sign sets k to 1 and goes to index
  // 0, the fourth to index 3.
  const int k = ++e.k;
  e.px[k - 1] = static_cast<float>(px);
  e.py[k - 1] = static_cast<float>(py);
  e.pa[k - 1] = static_cast<float>(angle);

  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrixd::translate(px, py, 0.5));
  at->setName("tmp_cms_znak");
  at->addChild(mark);
  if (c.m.sceneRootGroup) c.m.sceneRootGroup->addChild(at);
  c.w.groupSignMark = at;
  znSetMode(c.m.s, SignMode::SignGroupConfirm);
}

// Builds one roadside object for each suspended sign at the picked segment end, taking lane and
// model from the sign's row. The row numbers are gathered first, so the room needed is known
// before anything is placed.
void znClickRacForAutoSigns(SignClickContext& c) {
  PlanTables& t = c.m.t;
  const int s = c.w.line.seg, end = c.w.line.end;
  std::vector<int> rows;
  // l_znak1 is the last row in use, counted from 0, and -1 for an empty table, which skips the
  // loop.
  const int last = std::min(t.l_znak1, static_cast<int>(t.znak1.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    const planedit::SignEntry& z = t.znak1[i];
    if ((end == 1 || end == 2) && z.s == s && z.g1 == kGrpSuspendedGroup && z.b == end) rows.push_back(i);
  }
  if (rows.empty()) {
    osg::Group* root = c.m.sceneRootGroup ? c.m.sceneRootGroup : c.m.modelsChild;
    for (const char* name : {"tmp_perp", "tmp_polosa", "st_select"}) ZNdelAllNodesByName2(root, name);
    TukSysClass::tukBox(171, 0, 1, "");
    return;
  }
  // The objects of one pick go in whole or not at all.
  if (t.l_rac + static_cast<int>(rows.size()) > kGrpRacLast ||
      t.l_rac + static_cast<int>(rows.size()) >= static_cast<int>(t.rac.size())) {
    grpBox55("l_rac > LZNAK1");
    znSetMode(c.m.s, SignMode::Idle);
    return;
  }

  // All objects of this pick share one number and one group node, so they stand together under one
  // name.
  const int number = findMaxNom(t, "RAC");
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  group->setName(grpName("v~RAC%05d", number));
  Kvo2ParmClass defaults;
  Kvo2ParmClass& parm2 = c.parm2 ? *c.parm2 : defaults;
  const double laneWidth = grpLaneWidth(c);
  const RacScene scene{c.m.sceneRootGroup, c.m.modelsChild, group.get()};

  SignAnswer answer = c.w.racAnswer;
  answer.flag = 1;
  std::vector<RacPut> puts;
  std::vector<SignAnswer> answers;
  // The answer lives outside the loop, so a lane carries over to the next sign. Pole bytes 103, 5
  // and 0 in turn give lanes 3, 5 and 5 again.
  for (int i : rows) {
    const planedit::SignEntry& z = t.znak1[i];
    // The pole byte holds the lane, raised by 100 with the option flag;
    // other values keep the lane taken before.
    if (z.r > 100)
      answer.lane = static_cast<std::int16_t>(z.r - 100);
    else if (z.r >= 1 && z.r <= 8)
      answer.lane = z.r;
    answer.model = z.n1;
    RacPut put;
    if (!znPutOneRac(t, parm2, 1, s, end, answer, laneWidth, c.w.line.x1, c.w.line.y1, c.w.line.x2, c.w.line.y2,
                     scene, put)) {
      znSetMode(c.m.s, SignMode::Idle);
      return;
    }
    puts.push_back(put);
    answers.push_back(answer);
  }
  // Rows are appended only after every placement has succeeded, so a failed one leaves the table
  // as it was.
  for (std::size_t k = 0; k < puts.size(); ++k)
    if (!znAppendRac(t, s, end, static_cast<std::int16_t>(number), puts[k].place, answers[k])) {
      znSetMode(c.m.s, SignMode::Idle);
      return;
    }

  // The last sign's lane and model stay behind as the current answer.
  c.w.racAnswer = answer;
  c.w.racLane = answer.lane;
  c.w.racModel = answer.model;
  c.w.curObjectName = group->getName();
  c.w.curObjectNumber = static_cast<std::int16_t>(number);
  c.w.curObject = group;
  grpAddToScene(c, group.get());
  znSetMode(c.m.s, SignMode::AutoSignObjectsConfirm);
}

}  // namespace signedit
