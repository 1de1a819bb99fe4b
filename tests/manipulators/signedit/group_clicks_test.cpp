// Clicks that build across a picked street segment: the road-edge points,
// the speed bump and its warning sign, the sign group with its lane markers
// and signs, the roadside objects under the suspended signs of a segment
// end, and the bump and group as the scene builder reads them back.
#include <manipulators/SignGroupClicks.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>

#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanSceneFiles.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>

#include "marks/MarkFiles.h"
#include "planedit_fixture.h"
#include "sign_context_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Pi over two cut to ten decimals; it is off by about 3e-10, far below the 1e-6 tolerance of the
// heading checks that use it.
constexpr double kGcHalfPi = 1.5707963265;

// Lists the direct children in order, without descending. Comparing the whole vector therefore
// checks the names, their order and that nothing else was added.
std::vector<std::string> gcNames(const osg::Group& g) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < g.getNumChildren(); ++i) out.push_back(g.getChild(i)->getName());
  return out;
}

// The node must be a MatrixTransform: for any other kind the as...() chain yields null, which is
// then dereferenced. Callers pass the placed transforms, not the model below them.
osg::Vec3d gcAt(const osg::Node* n) { return n->asTransform()->asMatrixTransform()->getMatrix().getTrans(); }

// The turn about z of a placed transform.
double gcTurn(const osg::Node* n) {
  // Sends the unit x vector through the matrix and takes the translation off again, so that just
  // the turned axis is left. atan2 gives the angle between -pi and pi, so a stored heading beyond
  // pi needs a comparison that ignores whole turns.
  const osg::Matrixd m = n->asTransform()->asMatrixTransform()->getMatrix();
  const osg::Vec3d x = osg::Vec3d(1, 0, 0) * m - m.getTrans();
  return std::atan2(x.y(), x.x());
}

// Counts by visitor over the tree under root, unlike gcNames, which sees one level. It is used for
// markers that hang somewhere below the placed object.
size_t gcCount(osg::Node* root, const std::string& name) {
  TukFindNode finder(name);
  root->accept(finder);
  return finder.found.size();
}

// Fixture for the clicks that follow a picked segment. The tests fill the line pick by hand, call
// the click functions directly and then compare the mode, the message boxes, the tables and the
// scene groups, with no event handler in between.
class GroupClicks : public signtest::SignContextTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    std::filesystem::create_directory("_kvo_data");
    // Every click that places something loads its model from this folder. The refusal tests rename
    // one of these files away and back, so a stem dropped from this list would turn a success case
    // into a refusal.
    for (const char* stem : {"idn_tip1", "idn_tip2", "idn_znak", "zn1mark1", "cms_znak", "rac3", "rac6"})
      plantest::writeMarkModel(stem);
    Kvo1ParmClass p;
    // Lane width and median are taken from the parameter classes, not written as numbers, so the
    // expected positions follow whatever values the parameters hold.
    p.KVOflagParm();
    laneW = p.laneWidth();
    median = parm2.KVO2widthCP(1);
    znResetState(s, 1);
  }

  // The line (30, -20)-(30, 20) across seg, crossing it at (30, cy).
  void pick(int seg, int end, double cy = 0) {
    // Stands in for the two clicks of a line. The crossing is given, not computed: the default
    // (30, 0) suits a segment along the x axis, and a test with another geometry must overwrite
    // the points and the crossing afterwards.
    w.line.seg = seg;
    w.line.end = end;
    w.line.x1 = 30;
    w.line.y1 = -20;
    w.line.x2 = 30;
    w.line.y2 = 20;
    w.line.cx = 30;
    w.line.cy = cy;
  }

  void fresh() {
    // Gives new scene groups and a new work state and drops pending message boxes. The tables stay
    // as they are, which lets a test commit an entry, call this and build a second one beside it.
    freshGroups(false);
    w = SignWork();
    takeBoxes();
  }

  double laneW = 0, median = 0;
};

TEST_F(GroupClicks, RoadEdgesLieAcrossTheSegmentAtTheOffset) {
  // Segment numbers start at 1, so 0 and l_st + 1, tried at the end of this test, are the two
  // numbers just outside the table.
  const int along = addSegment(0, 0, 100, 0);
  const int diagonal = addSegment(0, 0, 100, 100);
  const int point = addSegment(5, 5, 5, 5);
  double px = 0, py = 0, mx = 0, my = 0;
  ASSERT_EQ(znRoadEdgePoints(t, along, 30, 0, 4, px, py, mx, my), 0);
  EXPECT_NEAR(px, 30, 1e-9);
  EXPECT_NEAR(py, 4, 1e-9);  // + is to the left of the segment's direction
  EXPECT_NEAR(mx, 30, 1e-9);
  EXPECT_NEAR(my, -4, 1e-9);
  ASSERT_EQ(znRoadEdgePoints(t, diagonal, 50, 50, 10, px, py, mx, my), 0);
  // The left normal of direction (1, 1) is (-1, 1) / sqrt(2). Ten units along it from (50, 50)
  // give about (42.93, 57.07) for the plus point and (57.07, 42.93) for the minus point.
  EXPECT_NEAR(px, 50 - 10 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(py, 50 + 10 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(mx, 50 + 10 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(my, 50 - 10 / std::sqrt(2.0), 1e-9);
  // A segment whose two ends coincide returns 1, the same answer as a number outside the table, so
  // a caller has one failure value to test.
  EXPECT_EQ(znRoadEdgePoints(t, point, 5, 5, 3, px, py, mx, my), 1);  // no direction, no crossing
  EXPECT_EQ(znRoadEdgePoints(t, 0, 5, 5, 3, px, py, mx, my), 1);
  EXPECT_EQ(znRoadEdgePoints(t, t.l_st + 1, 5, 5, 3, px, py, mx, my), 1);
}

TEST_F(GroupClicks, BumpGoesToTheEdgeOnTheClickSideWithTheModelOfItsLanes) {
  struct Case {
    const char* what;
    int lanes;
    // A negative value gives the segment a median, which moves the bump outward by the median's
    // width.
    std::int8_t t2;
    bool reversed;
    double clickY;
    const char* missing;  // a model taken out of the folder
    int wantMode;
    int wantBox;  // 0 none
    double wantY;  // without the median
    // The expected offset is wantY + medianSide * median. With two lanes, a median and a click
    // below the axis this is -L - median, so the sign here has to agree with the sign of wantY.
    int medianSide;  // the median's width added (+1) or taken (-1)
    const char* wantModel;
  };
  const double L = laneW;
  const std::vector<Case> cases = {
      {"one lane: half a lane out", 1, 0, false, 1, nullptr, 58, 0, 0.5 * L, 0, "idn_tip1"},
      {"two lanes", 2, 0, false, 1, nullptr, 58, 0, L, 0, "idn_tip2"},
      {"the other side", 2, 0, false, -1, nullptr, 58, 0, -L, 0, "idn_tip2"},
      {"on the axis counts as the left side", 2, 0, false, 0, nullptr, 58, 0, L, 0, "idn_tip2"},
      {"one lane with a median", 1, -1, false, 1, nullptr, 58, 0, 0.5 * L, 1, "idn_tip1"},
      {"two lanes with a median, other side", 2, -1, false, -1, nullptr, 58, 0, -L, -1, "idn_tip2"},
      {"a reversed segment keeps the click side", 2, 0, true, 1, nullptr, 58, 0, L, 0, "idn_tip2"},
      {"three lanes have no bump", 3, 0, false, 1, nullptr, 0, 180, 0, 0, nullptr},
      {"missing model", 2, 0, false, 1, "idn_tip2", 0, 55, 0, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Starting each case from empty tables keeps rows of the previous case out of the checks on
    // idn[1].
    t.clearNetwork();
    t.clearFamilies();
    // One committed bump with number 3 sits at index 0. The new one must then take number 4 and
    // wait at index 1, which shows that the number follows the last entry's number and not its
    // index.
    t.idn[0].n = 3;
    t.idn[0].b = 0;
    t.l_idn = 0;
    const int seg = k.reversed ? addSegment(100, 0, 0, 0, k.lanes) : addSegment(0, 0, 100, 0, k.lanes);
    t.t2st[seg] = k.t2;
    fresh();
    pick(seg, 1);
    znSetMode(s, 57);
    // The model is gone just for the duration of the click. It is put back before the checks, so a
    // failing expectation leaves the folder whole for the cases that follow.
    if (k.missing) std::filesystem::rename(std::string("_kvo_data/") + k.missing + ".ive", "hidden.ive");
    // The click is at x = 40 but the bump is expected at x = 30, the crossing. Of the click just
    // the side of the segment counts, here the sign of clickY.
    znClickBump(c, 40, k.clickY);
    if (k.missing) std::filesystem::rename("hidden.ive", std::string("_kvo_data/") + k.missing + ".ive");
    EXPECT_EQ(s.znMode, k.wantMode);
    const std::vector<int> boxes = takeBoxes();
    EXPECT_EQ(t.l_idn, 0);  // the bump waits at last + 1
    if (k.wantBox) {
      EXPECT_EQ(boxes, std::vector<int>{k.wantBox});
      if (k.missing) {
        EXPECT_NE(lastBoxText().find("bad edt_node for IDN"), std::string::npos);
      }
      // A refusal leaves the pending row unnumbered and the scene empty. The remaining checks need
      // a placed object, hence the continue.
      EXPECT_EQ(t.idn[1].n, 0);
      EXPECT_EQ(root->getNumChildren(), 0u);
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    const double wantY = k.wantY + k.medianSide * median;
    const BumpEntry& e = t.idn[1];
    EXPECT_EQ(e.s, seg);
    EXPECT_EQ(e.n, 4);
    EXPECT_EQ(e.b, 0);
    EXPECT_NEAR(e.x, 30, 1e-4);
    EXPECT_NEAR(e.y, wantY, 1e-4);
    // The heading turns with the segment's direction: a quarter turn for the segment that runs
    // east, minus a quarter turn for the one that runs west, although both bumps stand on the same
    // side.
    EXPECT_NEAR(e.a, k.reversed ? -kGcHalfPi : kGcHalfPi, 1e-6);
    EXPECT_EQ(w.curObjectName, "v~IDN00004");
    EXPECT_EQ(gcNames(*root), std::vector<std::string>{"v~IDN00004"});
    EXPECT_EQ(gcNames(*models), std::vector<std::string>{"v~IDN00004"});
    // The placed object nests as group, transform, model: child 0 of the current object carries
    // the position, and its own child 0 is the loaded model, named after its file stem.
    const osg::Node* placed = w.curObject->getChild(0);
    EXPECT_NEAR(gcAt(placed).y(), wantY, 1e-6);
    EXPECT_NEAR(gcTurn(placed), e.a, 1e-6);
    EXPECT_EQ(placed->asGroup()->getChild(0)->getName(), k.wantModel);
  }
}

TEST_F(GroupClicks, BumpSignFacesBackAtTheClickOrIsRefused) {
  const int seg = addSegment(0, 0, 100, 0);
  // No bump is committed in this test, so the pending row is idn[0].
  fresh();
  pick(seg, 1);
  znClickBump(c, 40, 5);
  ASSERT_EQ(s.znMode, 58);

  // With the sign's model missing the click returns to mode 0 and writes no sign position, but the
  // bump placed before stays in the current object. That is why setting mode 59 again is enough
  // for the second try.
  std::filesystem::rename("_kvo_data/idn_znak.ive", "hidden.ive");
  znSetMode(s, 59);
  znClickBumpSign(c, 45, 12);
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("bad edt_node for idn_znak"), std::string::npos);
  EXPECT_EQ(t.idn[0].x_1, 0.0f);
  EXPECT_EQ(w.curObject->getNumChildren(), 1u);
  std::filesystem::rename("hidden.ive", "_kvo_data/idn_znak.ive");

  znSetMode(s, 59);
  znClickBumpSign(c, 45, 12);
  EXPECT_EQ(s.znMode, 60);
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_FLOAT_EQ(t.idn[0].x_1, 45);
  EXPECT_FLOAT_EQ(t.idn[0].y_1, 12);
  // The sign is turned half a circle against the bump's own heading.
  EXPECT_NEAR(t.idn[0].a_1, t.idn[0].a + 3.141592653, 1e-6);
  ASSERT_EQ(w.curObject->getNumChildren(), 3u);  // bump, sign, marker
  EXPECT_NEAR(gcAt(w.curObject->getChild(1)).x(), 45, 1e-6);
  // a_1 is about 4.71 here while gcTurn can return no more than pi, so the raw angles differ by a
  // whole turn. Their cosines do not.
  EXPECT_NEAR(std::cos(gcTurn(w.curObject->getChild(1))), std::cos(t.idn[0].a_1), 1e-6);
  EXPECT_EQ(w.curObject->getChild(2)->getName(), "zn1mark1");
}

TEST_F(GroupClicks, SignGroupSpansTheRoadWithAMarkerOnEveryLane) {
  struct Case {
    const char* what;
    int lanes;
    std::int8_t t2;
    int end;
    // The order matters: marker i of the group must stand on lane i + 1, counted from the left
    // edge for end 1 and from the right edge for end 2. With two lanes this runs 1.5 L, 0.5 L,
    // -0.5 L, -1.5 L, or the reverse.
    std::vector<double> markerY;  // in lane order, without the median
  };
  const double L = laneW;
  const std::vector<Case> cases = {
      {"one lane each way", 1, 0, 1, {0.5 * L, -0.5 * L}},
      {"two lanes each way", 2, 0, 1, {1.5 * L, 0.5 * L, -0.5 * L, -1.5 * L}},
      {"towards the segment's end", 2, 0, 2, {-1.5 * L, -0.5 * L, 0.5 * L, 1.5 * L}},
      {"beyond a median", 2, -1, 1, {1.5 * L, 0.5 * L, -0.5 * L, -1.5 * L}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    t.clearFamilies();
    // As a committed group has number 1 at index 0, the new one is expected as number 2 at index 1
    // while l_cms stays 0.
    t.cms[0].n = 1;
    t.l_cms = 0;
    const int seg = addSegment(0, 0, 100, 0, k.lanes);
    t.t2st[seg] = k.t2;
    const double cp = k.t2 < 0 ? median : 0.0;
    fresh();
    pick(seg, k.end);
    znSetMode(s, 53);
    ASSERT_TRUE(znClickGroup(c));
    EXPECT_EQ(s.znMode, 54);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(t.l_cms, 0);
    const CmsEntry& e = t.cms[1];
    EXPECT_EQ(e.s, seg);
    EXPECT_EQ(e.n, 2);
    EXPECT_EQ(e.k, 0);
    EXPECT_NEAR(e.x1, 30, 1e-4);
    // The group reaches from edge to edge: two lanes with a median give median + 2 L on the left
    // and the same distance, negated, on the right.
    EXPECT_NEAR(e.y1, cp + k.lanes * L, 1e-4);
    EXPECT_NEAR(e.x2, 30, 1e-4);
    EXPECT_NEAR(e.y2, -(cp + k.lanes * L), 1e-4);
    EXPECT_EQ(w.curObjectName, "v~CMS00002");
    // One click makes two scene objects under the same number: the CMS one holds the lane markers,
    // the ZNC one is for the signs that later clicks add.
    EXPECT_EQ(w.curObjectName2, "v~ZNC00002");
    EXPECT_EQ(gcNames(*root), (std::vector<std::string>{"v~CMS00002", "v~ZNC00002"}));
    EXPECT_EQ(gcNames(*models), (std::vector<std::string>{"v~CMS00002", "v~ZNC00002"}));
    ASSERT_EQ(w.curObject->getNumChildren(), k.markerY.size());
    for (unsigned i = 0; i < k.markerY.size(); ++i) {
      const osg::Node* marker = w.curObject->getChild(i);
      // The median pushes a marker away from the axis on both sides: 1.5 L becomes 1.5 L + cp and
      // -0.5 L becomes -0.5 L - cp.
      const double want = k.markerY[i] + (k.markerY[i] > 0 ? cp : -cp);
      EXPECT_NEAR(gcAt(marker).x(), 30, 1e-4) << i;
      EXPECT_NEAR(gcAt(marker).y(), want, 1e-4) << i;
      EXPECT_EQ(marker->asGroup()->getChild(0)->getName(), "rac6");
    }
    EXPECT_EQ(w.racAnswer.lane, 0);
    EXPECT_EQ(w.racAnswer.model, 6);
  }
}

TEST_F(GroupClicks, SignGroupRefusalsKeepThePendingEntry) {
  const int seg = addSegment(0, 0, 100, 0);
  const int point = addSegment(5, 5, 5, 5);
  // The table has no committed group, so row 0 is the pending one. The 9 serves as a sentinel: a
  // refused click that had already written its number would change it.
  t.cms[0].n = 9;

  fresh();
  // A segment without direction has no road edges, so the click answers false and stays in mode
  // 53. The two refusals below answer true and go to mode 0 instead.
  pick(point, 1);
  znSetMode(s, 53);
  EXPECT_FALSE(znClickGroup(c));  // the release answers false
  EXPECT_EQ(s.znMode, 53);
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  EXPECT_NE(lastBoxText().find("BAD KVOperesLines() for cms_x2, cms_y2"), std::string::npos);
  EXPECT_EQ(t.cms[0].n, 9);
  EXPECT_EQ(root->getNumChildren(), 0u);

  // Lane markers need their model.
  std::filesystem::rename("_kvo_data/rac6.ive", "hidden.ive");
  fresh();
  pick(seg, 1);
  EXPECT_TRUE(znClickGroup(c));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_EQ(t.cms[0].n, 9);
  EXPECT_EQ(root->getNumChildren(), 0u);
  std::filesystem::rename("hidden.ive", "_kvo_data/rac6.ive");

  // A full table.
  t.l_cms = 199;
  // With 199 as the last used index the new group would need index 200, and the click must stop
  // before it writes there.
  fresh();
  pick(seg, 1);
  znSetMode(s, 53);
  EXPECT_TRUE(znClickGroup(c));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("l_cms > LIM200"), std::string::npos);
}

TEST_F(GroupClicks, GroupSignsFillFourSlotsThenTheFifthIsRefused) {
  const int seg = addSegment(0, 0, 100, 0);
  fresh();
  pick(seg, 2);
  ASSERT_TRUE(znClickGroup(c));
  ASSERT_EQ(s.znMode, 54);

  // A missing sign model does not end the group: the mode stays 54 and neither the count nor the
  // scene group grows, so the same click can be repeated.
  std::filesystem::rename("_kvo_data/cms_znak.ive", "hidden.ive");
  znClickGroupSign(c, 10, 10);
  EXPECT_EQ(s.znMode, 54);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("cms_znak.ive"), std::string::npos);
  EXPECT_EQ(t.cms[0].k, 0);
  EXPECT_EQ(w.groupSigns->getNumChildren(), 0u);
  std::filesystem::rename("hidden.ive", "_kvo_data/cms_znak.ive");

  // Towards end 2 the lane objects turn by minus the segment's angle, 0 here.
  const double wantA = -kGcHalfPi;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    // An accepted sign moves on to mode 55, so the mode is set back before the next click.
    znSetMode(s, 54);
    znClickGroupSign(c, 10.0 * i, -8);
    EXPECT_EQ(s.znMode, 55);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(t.cms[0].k, i);
    // k counts the signs while the position arrays start at 0, so the sign just added is at k - 1.
    EXPECT_FLOAT_EQ(t.cms[0].px[i - 1], 10.0f * i);
    EXPECT_FLOAT_EQ(t.cms[0].py[i - 1], -8.0f);
    EXPECT_NEAR(t.cms[0].pa[i - 1], wantA, 1e-6);
    ASSERT_EQ(w.groupSigns->getNumChildren(), static_cast<unsigned>(i));
    EXPECT_NEAR(gcTurn(w.groupSigns->getChild(i - 1)), wantA, 1e-6);
    EXPECT_EQ(gcCount(root.get(), "tmp_cms_znak"), static_cast<size_t>(i));
    EXPECT_NEAR(gcAt(w.groupSignMark.get()).z(), 0.5, 1e-9);
  }
  znSetMode(s, 54);
  // The arrays are full after four signs. The fifth click reports 176 and leaves count and scene
  // alone.
  znClickGroupSign(c, 60, -8);
  EXPECT_EQ(s.znMode, 55);
  EXPECT_EQ(takeBoxes(), std::vector<int>{176});
  EXPECT_EQ(t.cms[0].k, 4);
  EXPECT_EQ(w.groupSigns->getNumChildren(), 4u);
  EXPECT_EQ(t.l_cms, -1);
}

TEST_F(GroupClicks, BumpAndGroupCommittedReadBackAsTheSceneBuilderSeesThem) {
  const int seg = addSegment(10, 20, 110, 60);
  const int other = addSegment(0, -50, 0, 50, 1);
  fresh();
  // The points set next replace those from pick: the segment runs from (10, 20) to (110, 60) and
  // the crossing given is its midpoint (60, 40).
  pick(seg, 1, 0);
  w.line.x1 = 40;
  w.line.y1 = 60;
  w.line.x2 = 80;
  w.line.y2 = 0;
  w.line.cx = 60;
  w.line.cy = 40;
  // Relative to the crossing the click is at (-60, 60). Its cross product with the direction (100,
  // 40) is positive, so it counts as left of the segment.
  znClickBump(c, 0, 100);
  ASSERT_EQ(s.znMode, 58);
  znClickBumpSign(c, 55, 51);
  ASSERT_EQ(s.znMode, 60);
  ++t.l_idn;  // as the committing key does

  ASSERT_TRUE(znClickGroup(c));
  ASSERT_EQ(s.znMode, 54);
  for (int i = 0; i < 4; ++i) znClickGroupSign(c, 20.0 + i, 30.0 - i);
  ++t.l_cms;

  // A second group on another segment, left with two signs.
  fresh();
  pick(other, 2);
  w.line.x1 = -20;
  w.line.y1 = 10;
  w.line.x2 = 20;
  w.line.y2 = 10;
  w.line.cx = 0;
  w.line.cy = 10;
  ASSERT_TRUE(znClickGroup(c));
  znClickGroupSign(c, 3, 4);
  znClickGroupSign(c, -3, 4);
  ++t.l_cms;
  EXPECT_TRUE(takeBoxes().empty());

  kvo1make::FileFault fault;
  std::vector<kvo1make::IdnRecord> bumps;
  // The tables are written by the editor's function and parsed by the scene builder's own reader,
  // so a change of layout on one side fails here.
  ASSERT_TRUE(kvo1make::parseIdn(makeIdnFile(t), bumps, fault));
  ASSERT_EQ(bumps.size(), 1u);
  const BumpEntry& b = t.idn[0];
  EXPECT_EQ(bumps[0].seg, seg);
  EXPECT_EQ(bumps[0].nom, 0);
  // Exact equality is meant: the floats must come back from the file without any rounding.
  EXPECT_EQ(bumps[0].x, b.x);
  EXPECT_EQ(bumps[0].y, b.y);
  EXPECT_EQ(bumps[0].heading, b.a);
  EXPECT_EQ(bumps[0].signX, 55.0f);
  EXPECT_EQ(bumps[0].signY, 51.0f);
  EXPECT_EQ(bumps[0].signA, b.a_1);
  EXPECT_EQ(bumps[0].noSign, 0);
  // The bump lies on the road's left edge, across the segment.
  const double len = std::hypot(100.0, 40.0);
  // Splits the offset from the crossing into a part along the segment, which must vanish, and a
  // part along its left normal, which must be one lane width.
  EXPECT_NEAR((b.x - 60) * 100 / len + (b.y - 40) * 40 / len, 0, 1e-3);
  EXPECT_NEAR(-(b.x - 60) * 40 / len + (b.y - 40) * 100 / len, laneW, 1e-3);

  std::vector<kvo1make::CmsRecord> groups;
  ASSERT_TRUE(kvo1make::parseCmsObjects(makeCmsFile(t), groups, fault));
  ASSERT_EQ(groups.size(), 2u);
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g);
    const CmsEntry& e = t.cms[g];
    const kvo1make::CmsRecord& r = groups[g];
    EXPECT_EQ(r.seg, g == 0 ? seg : other);
    EXPECT_EQ(r.nom, g);
    // The kind in the file equals the number of signs, 4 for the full group and 2 for the one left
    // early.
    EXPECT_EQ(r.kind, g == 0 ? 4 : 2);
    EXPECT_EQ(r.signCount(), g == 0 ? 4 : 2);
    EXPECT_EQ(r.x1, e.x1);
    EXPECT_EQ(r.y1, e.y1);
    EXPECT_EQ(r.x2, e.x2);
    EXPECT_EQ(r.y2, e.y2);
    for (int k = 0; k < r.signCount(); ++k) {
      EXPECT_EQ(r.signX[k], e.px[k]);
      EXPECT_EQ(r.signY[k], e.py[k]);
      EXPECT_EQ(r.signA[k], e.pa[k]);
    }
    EXPECT_EQ(r.flags, 0);
  }
  EXPECT_FLOAT_EQ(groups[0].signX[3], 23.0f);
  EXPECT_FLOAT_EQ(groups[1].signX[1], -3.0f);
  EXPECT_NEAR(groups[1].x1, -laneW, 1e-4);  // the one-lane street's left edge, to the west
}

// The suspended signs of the sign table (group byte 20) carry lane and model
// type for the roadside objects of their segment end.
SignEntry gcHung(int seg, int end, std::uint8_t pole, std::uint8_t model, std::uint8_t group = 20) {
  // The pole byte holds the lane: 102 means lane 2 plus the option flag, 4 means lane 4, and 0 or
  // 50 name no lane, so the lane found before stays in force.
  SignEntry z;
  z.s = seg;
  z.b = static_cast<std::uint8_t>(end);
  z.k = 1;
  z.g1 = group;
  z.n1 = model;
  z.r = pole;
  return z;
}

TEST_F(GroupClicks, RoadsideObjectsFollowTheSuspendedSignsOfTheEnd) {
  const int seg = addSegment(0, 0, 100, 0);
  const int other = addSegment(0, 50, 100, 50);
  // Rows 0, 4, 5 and 6 match segment, end and group. The lane is carried from one match to the
  // next, so the order of the rows decides the result: lanes 1, 2, 4 and 4.
  const std::vector<SignEntry> rows = {
      gcHung(seg, 1, 0, 9),          // keeps the lane set before (1); model 9 has no file: empty node
      gcHung(seg, 2, 102, 3),        // the other end
      gcHung(other, 1, 102, 3),      // another segment
      gcHung(seg, 1, 102, 3, 5),     // not a suspended sign
      gcHung(seg, 1, 102, 3),        // lane 2 with the option flag
      gcHung(seg, 1, 4, 3),          // lane 4: over the axis
      gcHung(seg, 1, 50, 3),         // no lane: keeps 4
  };
  for (std::size_t i = 0; i < rows.size(); ++i) t.znak1[i] = rows[i];
  t.l_znak1 = static_cast<int>(rows.size()) - 1;
  t.znak1[7] = gcHung(seg, 13, 102, 3);  // past the last index
  t.rac[0] = ArrowEntry{static_cast<std::int16_t>(other), 1, 4, 5, 55, 0, 3, 1};
  t.l_rac = 0;

  fresh();
  // The first matching row names no lane and therefore falls back on this answer.
  w.racAnswer.lane = 1;
  pick(seg, 1);
  znSetMode(s, 51);
  znClickRacForAutoSigns(c);
  EXPECT_EQ(s.znMode, 52);
  EXPECT_TRUE(takeBoxes().empty());
  struct Want {
    int b, t;
    double y;
  };
  const double L = laneW;
  // The lane byte is 100 plus the lane. With two lanes each way lane n lies at (2.5 - n) L, so
  // lane 1 gives 1.5 L and lane 4, across the axis, -1.5 L.
  const std::vector<Want> want = {{101, 9, 1.5 * L}, {102, 3, 0.5 * L}, {104, 3, -1.5 * L}, {104, 3, -1.5 * L}};
  // Unlike the bump and the sign group, these objects enter the table at once: the last index goes
  // from 0 to 4.
  ASSERT_EQ(t.l_rac, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ArrowEntry& r = t.rac[i + 1];
    // The four rows share one number, which is also the number in the name of their common scene
    // node.
    EXPECT_EQ(r.n, 5);
    EXPECT_EQ(r.s, seg);
    EXPECT_EQ(r.k, 1);
    EXPECT_EQ(r.b, want[i].b);
    EXPECT_EQ(r.t, want[i].t);
    EXPECT_NEAR(r.x, 30, 1e-4);
    EXPECT_NEAR(r.y, want[i].y, 1e-4);
    EXPECT_FLOAT_EQ(r.a, 3.141592653f);
  }
  EXPECT_EQ(w.curObjectName, "v~RAC00005");
  EXPECT_EQ(gcNames(*root), std::vector<std::string>{"v~RAC00005"});
  EXPECT_EQ(gcNames(*models), std::vector<std::string>{"v~RAC00005"});
  EXPECT_EQ(w.curObject->getNumChildren(), 4u);
  EXPECT_EQ(w.racAnswer.flag, 1);
  EXPECT_EQ(w.racAnswer.lane, 4);

  // As the scene builder reads them: bound to their lane.
  kvo1make::FileFault fault;
  std::vector<kvo1make::RacRecord> back;
  ASSERT_TRUE(kvo1make::parseRac(makeRacFile(t), back, fault));
  ASSERT_EQ(back.size(), 5u);
  // Index 0 is the row that was there before, so index 2 is the second new object, the one on lane
  // 2.
  EXPECT_EQ(back[2].lane, 102);
  EXPECT_EQ(back[2].nom, 5);
}

TEST_F(GroupClicks, RoadsideObjectsRefusedWithoutSignsOrRoomOrModel) {
  const int seg = addSegment(0, 0, 100, 0);
  // Two signs at end 1 ask for two objects. The case with last index 1498 depends on that: one
  // more would fit, two do not.
  t.znak1[0] = gcHung(seg, 1, 102, 3);
  t.znak1[1] = gcHung(seg, 1, 103, 3);
  t.l_znak1 = 1;
  struct Case {
    const char* what;
    int end;
    int lastRac;
    const char* missing;
    int wantMode;
    int wantBox;
    const char* wantText;
  };
  const std::vector<Case> cases = {
      {"no suspended sign at that end", 2, -1, nullptr, 51, 171, ""},
      {"table full", 1, 1499, nullptr, 0, 55, "l_rac > LZNAK1"},
      {"room for one of the two", 1, 1498, nullptr, 0, 55, "l_rac > LZNAK1"},
      {"missing model", 1, -1, "rac3", 0, 55, "bad zpdv_node for RAC"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.l_rac = k.lastRac;
    fresh();
    // The three named nodes sit one level down, so their removal is seen only if the search goes
    // below the root's own children.
    osg::ref_ptr<osg::Group> inside = new osg::Group;
    root->addChild(inside);
    for (const char* name : {"tmp_perp", "tmp_polosa", "st_select"}) {
      osg::ref_ptr<osg::Group> n = new osg::Group;
      n->setName(name);
      inside->addChild(n);
    }
    pick(seg, k.end);
    znSetMode(s, 51);
    if (k.missing) std::filesystem::rename(std::string("_kvo_data/") + k.missing + ".ive", "hidden.ive");
    znClickRacForAutoSigns(c);
    if (k.missing) std::filesystem::rename("hidden.ive", std::string("_kvo_data/") + k.missing + ".ive");
    EXPECT_EQ(s.znMode, k.wantMode);
    EXPECT_EQ(takeBoxes(), std::vector<int>{k.wantBox});
    EXPECT_NE(lastBoxText().find(k.wantText), std::string::npos) << lastBoxText();
    // Refusal is all or nothing: with room for one of two objects neither is kept, and the last
    // index stays what it was.
    EXPECT_EQ(t.l_rac, k.lastRac);
    EXPECT_EQ(gcNames(*root), std::vector<std::string>{""});  // nothing placed
    // The selection markers go just in the case without signs, where the mode stays 51. The other
    // refusals leave them in place.
    EXPECT_EQ(inside->getNumChildren(), k.wantBox == 171 ? 0u : 3u);
  }
}

}  // namespace
