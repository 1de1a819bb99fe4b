// Marking lines: the dash mode a segment's rules give a dashed line, the
// warning piece before a solid piece, the geodes built without the grid,
// the dash-to-solid split with its records, and the type-940 middle lines.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/TexGen>
#include <osg/Texture2D>

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include "grid/RoadLine.h"
#include "road_marking_fixture.h"

using namespace kvo1make;

namespace {

// Tests here share a straight segment along x, so the expected x values read directly as metres
// along the road. segment() builds it, with or without a scene grid, and quads() turns what the
// grid collected back into centre lines. Without a grid the makers return nodes instead, and the
// tests look at those.
class Lines : public MarkingTest {
 protected:
  // Segment 1 from (0, 0) to (100, 0) of class t3 with codes, set up for
  // lines; a grid when asked.
  void segment(int t3, std::vector<std::int16_t> codes = {}, bool grid = true) {
    scenegen::Network net;
    net.add(0, 0, 100, 0, 1, 0, t3);
    for (std::int16_t c : codes) net.code(1, c);
    net.link();
    start(net);
    if (grid) useGrid();
    // KVOdashLine takes no segment number and follows the rules of the segment set up last, so
    // this has to run before a line is drawn.
    model_.KVOsegmentSetup(1);
  }
  // The quads of one dash mode (or -1: solid) as (x1, y1, x2, y2) of the
  // middles of their ends.
  std::vector<std::vector<double>> quads(int mode) const {
    std::vector<std::vector<double>> out;
    for (const auto& cell : grid_->roadLineCells) {
      const CellKind& k = mode < 0 ? cell->geomOneSolid : cell->geomDash[mode];
      // A cell that got nothing in this mode has no vertex array and is passed over. Four vertices
      // make one quad, and an incomplete group at the end is not read.
      for (std::size_t q = 0; k.verts && q + 3 < k.verts->size(); q += 4) {
        // Vertices 0 and 1 are the two sides of the line at one end, 2 and 3 those at the other.
        // Their averages drop the width: a 0.15 m line along y = 3 has sides at 2.925 and 3.075
        // and comes back as y = 3.
        const osg::Vec3 a = ((*k.verts)[q] + (*k.verts)[q + 1]) / 2;
        const osg::Vec3 b = ((*k.verts)[q + 2] + (*k.verts)[q + 3]) / 2;
        out.push_back({a.x(), a.y(), b.x(), b.y()});
      }
    }
    return out;
  }
};

// ---- dash modes ----

struct LineModeCase {
  const char* name;
  int t3;
  std::vector<std::int16_t> codes;
  bool curbLane;
  // Which end of the line touches a solid piece: 1 its first point, 2 its last, 0 neither.
  // KVOsplitDash sets it for the dashed rest it leaves.
  int iDash2;
  double length;
  int solid, m1, m2, m3;  // quads the grid takes
};

class DashModes : public Lines, public ::testing::WithParamInterface<LineModeCase> {};

// The line is asked for in mode 1 each time, so a quad counted under another mode, or as solid,
// shows that a rule replaced the mode. The null result and the empty marking transform show that
// the grid took the geometry.
TEST_P(DashModes, GridTakesTheModeOfTheRules) {
  const LineModeCase& c = GetParam();
  segment(c.t3, c.codes);
  rb_.curbLaneDivider = c.curbLane;
  rb_.i_dash2 = c.iDash2;
  EXPECT_EQ(model_.KVOdashLine(1, 0, 3, c.length, 3), nullptr);
  EXPECT_EQ(gridQuads(-1), c.solid);
  EXPECT_EQ(gridQuads(1), c.m1);
  EXPECT_EQ(gridQuads(2), c.m2);
  EXPECT_EQ(gridQuads(3), c.m3);
  EXPECT_EQ(marking_->getNumChildren(), 0u);
}

// The two touching cases pin the limit of 25 m. At 24.9 m the whole line turns to mode 2; at 25 m
// it becomes 15 m of mode 2 and 10 m of mode 1. In busLaneDivider the solid rule wins although
// i_dash2 is set.
INSTANTIATE_TEST_SUITE_P(
    Rules, DashModes,
    ::testing::Values(LineModeCase{"oneWayZ", 'Z', {}, false, 0, 40, 0, 0, 0, 1},
                      LineModeCase{"oneWayb", 'b', {}, false, 0, 40, 0, 0, 0, 1},
                      LineModeCase{"classc", 'c', {}, false, 0, 40, 0, 1, 0, 0},
                      LineModeCase{"solid999", 0, {999}, false, 0, 40, 1, 0, 0, 0},
                      LineModeCase{"warning998", 0, {998}, false, 0, 40, 0, 0, 1, 0},
                      LineModeCase{"busLaneDivider", 0, {1101}, true, 1, 40, 1, 0, 0, 0},
                      LineModeCase{"busLaneOtherLine", 0, {1101}, false, 0, 40, 0, 1, 0, 0},
                      LineModeCase{"touching24_9", 0, {}, false, 1, 24.9, 0, 0, 1, 0},
                      LineModeCase{"touching25", 0, {}, false, 2, 25, 0, 1, 1, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Lines, WarningPieceLiesNextToTheSolidPiece) {
  segment(0);
  for (int end : {1, 2}) {
    SCOPED_TRACE(end);
    // A fresh grid for each end: quads left from the first round would spoil the counts of one
    // below.
    useGrid();
    rb_.i_dash2 = end;
    model_.KVOdashLine(1, 0, 3, 40, 3);
    // The call uses the mark up, so the next dashed line does not get a warning piece by accident.
    EXPECT_EQ(rb_.i_dash2, 0);
    const auto warn = quads(2), own = quads(1);
    ASSERT_EQ(warn.size(), 1u);
    ASSERT_EQ(own.size(), 1u);
    // From the touching end S 15 m in mode 2, the rest in the line's mode.
    const double s = end == 1 ? 0 : 40, e = end == 1 ? 15 : 25, f = end == 1 ? 40 : 0;
    EXPECT_TRUE(lineNear(warn[0].data(), s, 3, e, 3, 1e-4));
    EXPECT_TRUE(lineNear(own[0].data(), e, 3, f, 3, 1e-4));
  }
}

// The neighbour at end 1 of segment 2 is segment 1, the one at end 2 is segment 3. The flags say
// which of them carry code 999.
struct LineWarnCase {
  bool into999At1, into999At2;
  double y;  // the line runs along y from x 10 to 90
  int mode;
};

class Warning997 : public Lines, public ::testing::WithParamInterface<LineWarnCase> {};

// Segment 2 from (0, 0) to (100, 0) carries 997; its neighbours carry 999
// as the case says.
TEST_P(Warning997, SideOfTheAxisAwayFromTheSolidNeighbour) {
  const LineWarnCase& c = GetParam();
  scenegen::Network net;
  net.add(-100, 0, 0, 0, 2, 0);
  net.add(0, 0, 100, 0, 2, 0);
  net.add(100, 0, 200, 0, 2, 0);
  net.code(2, 997);
  if (c.into999At1) net.code(1, 999);
  if (c.into999At2) net.code(3, 999);
  net.link();
  start(net);
  useGrid();
  // The middle segment has to be the one set up, since its own code 997 and the codes of its
  // neighbours decide the mode.
  model_.KVOsegmentSetup(2);
  EXPECT_EQ(model_.KVOdashLine(1, 10, c.y, 90, c.y), nullptr);
  EXPECT_EQ(gridQuads(2), c.mode == 2 ? 1 : 0);
  EXPECT_EQ(gridQuads(1), c.mode == 1 ? 1 : 0);
  EXPECT_TRUE(boxes_.empty());
}

// With one solid neighbour the side of the axis matters: at end 1 the line at y = 2 gets mode 2
// and the one at y = -2 stays in mode 1, and at end 2 it is the other way round. With none or two
// the tested side gets mode 2, as does a line on the axis itself.
INSTANTIATE_TEST_SUITE_P(Ends, Warning997,
                         ::testing::Values(LineWarnCase{false, false, -2, 2},
                                           LineWarnCase{true, true, -2, 2},
                                           LineWarnCase{true, false, 2, 2},
                                           LineWarnCase{true, false, -2, 1},
                                           LineWarnCase{false, true, 2, 1},
                                           LineWarnCase{false, true, -2, 2},
                                           // On the axis (the centre line): warning dashes.
                                           LineWarnCase{true, false, 0, 2},
                                           LineWarnCase{false, true, 0, 2}));

TEST_F(Lines, DashedLineWithoutSegmentEndsTheProcess) {
  segment(0);
  // tu_.iotr is the current segment number, and zero stands for no segment. The exit test runs the
  // call in a child process, so the exit does not end the test run.
  tu_.iotr = 0;
  EXPECT_EXIT(model_.KVOdashLine(1, 0, 0, 1, 0), ::testing::ExitedWithCode(2),
              "KVOMAKE01\\(KVOdashLine\\): i_st_nom_make<=0");
}

// ---- geodes without the grid ----

TEST_F(Lines, DashedGeodeCarriesItsTextureAcrossAndAlong) {
  segment(0, {}, false);
  struct {
    int mode;
    double w, z;
  } const cases[] = {{0, 0.15, 0.02}, {1, 0.15, 0.01}, {2, 0.15, 0.01}, {4, 6.0, 0.009},
                     {7, 0.15, 0.01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The line runs along y at x = 10, so S can be checked from x alone and T from y alone.
    osg::ref_ptr<osg::Node> n = model_.KVOdashLine(c.mode, 10, 20, 10, 30);
    auto* g = dynamic_cast<osg::Geode*>(n.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getName(), "geodeGr005");
    const auto* v =
        static_cast<const osg::Vec3Array*>(g->getDrawable(0)->asGeometry()->getVertexArray());
    ASSERT_EQ(v->size(), 4u);
    EXPECT_NEAR(((*v)[0] - (*v)[1]).length(), c.w, 1e-5);
    EXPECT_NEAR((*v)[2].z(), c.z, 1e-6);
    const osg::StateSet* ss = g->getStateSet();
    auto* tex = dynamic_cast<const osg::Texture2D*>(
        ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    // S stays within 0 to 1 across the line, so clamping keeps one edge of the image from bleeding
    // into the other. T counts metres and passes 1 on a 10 m line, so the image has to repeat that
    // way.
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_EDGE);
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_T), osg::Texture::REPEAT);
    auto* gen = dynamic_cast<const osg::TexGen*>(
        ss->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(gen, nullptr);
    // S runs 0..1 across the line, T in metres along it.
    const osg::Plane& S = gen->getPlane(osg::TexGen::S);
    const osg::Plane& T = gen->getPlane(osg::TexGen::T);
    // S falls from the left side to the right, seen along the line: in mode 0 it is 1 at x = 9.925
    // and 0 at x = 10.075.
    EXPECT_NEAR(S.distance(osg::Vec3(10 - c.w / 2, 25, 0)), 1.0, 1e-4);
    EXPECT_NEAR(S.distance(osg::Vec3(10 + c.w / 2, 25, 0)), 0.0, 1e-4);
    // Only the difference is checked, 7 for the 7 m from y = 20 to y = 27, so the point where T is
    // zero stays free.
    EXPECT_NEAR(T.distance(osg::Vec3(10, 27, 0)) - T.distance(osg::Vec3(10, 20, 0)), 7.0, 1e-4);
    EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Lines, SolidAndDoubleLinesWithAndWithoutTheGrid) {
  segment(0, {}, false);
  // Type 2 dark and higher, type 4 raised, type 1 grey.
  struct {
    int type;
    double z;
    int grey;
  } const types[] = {{1, 0.01, 150}, {2, 0.02, 60}, {4, 0.02, 150}};
  for (const auto& t : types) {
    osg::ref_ptr<osg::Node> n = model_.KVOoneSolidLine(t.type, 0.3, 0, 0, 10, 0);
    auto* g = dynamic_cast<osg::Geode*>(n.get());
    ASSERT_NE(g, nullptr);
    const osg::Geometry* geom = g->getDrawable(0)->asGeometry();
    const auto* v = static_cast<const osg::Vec3Array*>(geom->getVertexArray());
    EXPECT_NEAR((*v)[0].z(), t.z, 1e-6) << t.type;
    EXPECT_NEAR(((*v)[0] - (*v)[1]).length(), 0.3, 1e-5);
    EXPECT_EQ((*static_cast<const osg::Vec4ubArray*>(geom->getColorArray()))[0].r(), t.grey);
  }
  // The double line: the 0.4 m light line, then the separator over it.
  osg::ref_ptr<osg::Node> two = model_.KVOtwoSolidLine(0, 0, 10, 0);
  auto* t = dynamic_cast<osg::MatrixTransform*>(two.get());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getNumChildren(), 2u);
  // pieces() reads what hangs under marking_, so the returned transform is hung in first. The
  // order of its children is checked too: the solid line, then the separator.
  marking_->addChild(two.get());
  const std::vector<MarkPiece> p = pieces();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(p[0].solid);
  EXPECT_FALSE(p[1].solid);

  // With the grid: into its cells, except the overhead wire, a ribbon 1 cm
  // tall of its own.
  useGrid();
  EXPECT_EQ(model_.KVOoneSolidLine(1, 0.15, 0, 0, 10, 0), nullptr);
  EXPECT_EQ(model_.KVOtwoSolidLine(0, 0, 10, 0), nullptr);
  // One solid quad comes from the single line and one from the double line, whose separator is the
  // mode-0 quad.
  EXPECT_EQ(gridQuads(-1), 2);
  EXPECT_EQ(gridQuads(0), 1);
  osg::ref_ptr<osg::Node> wire = model_.KVOoneSolidLine(7, 0.15, 0, 0, 10, 0);
  auto* w = dynamic_cast<osg::Geode*>(wire.get());
  ASSERT_NE(w, nullptr);
  const auto* wv =
      static_cast<const osg::Vec3Array*>(w->getDrawable(0)->asGeometry()->getVertexArray());
  EXPECT_NEAR((*wv)[2].z() - (*wv)[1].z(), 0.01, 1e-5);
  // Vertices 1 and 2 share their x and differ in height only, so the ribbon stands upright instead
  // of lying flat.
  EXPECT_EQ((*wv)[1].x(), (*wv)[2].x());
}

// A centre line of a segment with a courtyard entrance at x 40: cut round
// the entrance into solid pieces with mode-3 dashes across the gap, but
// only while the centre line itself is drawn.
TEST_F(Lines, CentreLinesAreCutAtCourtyardEntrances) {
  // The same cut is tried on a single centre line (1) and on a double one (2).
  for (int t2 : {1, 2}) {
    SCOPED_TRACE(t2);
    scenegen::Network net;
    net.add(0, 0, 100, 0, 1, t2);
    net.code(1, 896);
    net.link();
    // The entrance file has to be in the folder before start() reads the model.
    put("Scene000.tas", scenegen::tasFile({{20, 0, 1, 40, 8, 0, 0}}));
    start(net);
    useGrid();
    model_.KVOsegmentSetup(1);
    auto draw = [&] {
      if (t2 == 1)
        EXPECT_EQ(model_.KVOoneSolidLine(1, 0.15, 0, 0, 100, 0), nullptr);
      else
        EXPECT_EQ(model_.KVOtwoSolidLine(0, 0, 100, 0), nullptr);
    };
    draw();
    // With tu_.lod_line down the line goes in as one uncut quad, although the entrance is there.
    EXPECT_EQ(gridQuads(-1), 1);
    EXPECT_EQ(gridQuads(3), 0);
    useGrid();
    tu_.lod_line = true;
    draw();
    tu_.lod_line = false;
    const auto solid = quads(-1), gap = quads(3);
    ASSERT_EQ(solid.size(), 2u);
    ASSERT_EQ(gap.size(), 1u);
    // The gap is 5 m wide, centred on the entrance: 40 - 2.5 = 37.5 and 40 + 2.5 = 42.5.
    EXPECT_TRUE(lineNear(solid[0].data(), 0, 0, 37.5, 0, 1e-4));
    EXPECT_TRUE(lineNear(gap[0].data(), 37.5, 0, 42.5, 0, 1e-4));
    EXPECT_TRUE(lineNear(solid[1].data(), 42.5, 0, 100, 0, 1e-4));
    // The double line's separator follows its solid pieces.
    EXPECT_EQ(gridQuads(0), t2 == 2 ? 2 : 0);
  }
}

// KVOoneSolidLine and KVOtwoSolidLine work with and without a grid, as tested above. The makers
// ending in 2 need one and those ending in 1 must not have one; the wrong case ends the process
// with code 2.
TEST_F(Lines, GridOnlyAndGeodeOnlyMakersRefuseTheWrongCase) {
  segment(0, {}, false);
  EXPECT_EXIT(model_.KVOoneSolidLine2(1, 0.15, 0, 0, 1, 0), ::testing::ExitedWithCode(2),
              "KVOoneSolidLine2\\): !sceneGrid");
  EXPECT_EXIT(model_.KVOtwoSolidLine2(0, 0, 1, 0), ::testing::ExitedWithCode(2),
              "KVOtwoSolidLine2\\): !sceneGrid");
  useGrid();
  EXPECT_EXIT(model_.KVOoneSolidLine1(1, 0.15, 0, 0, 1, 0), ::testing::ExitedWithCode(2),
              "KVOoneSolidLine1\\): sceneGrid");
  EXPECT_EXIT(model_.KVOtwoSolidLine1(0, 0, 1, 0), ::testing::ExitedWithCode(2),
              "KVOtwoSolidLine1\\): sceneGrid");
}

// ---- dash-to-solid splits ----

struct LineSplitCase {
  const char* name;
  double length;
  // Which end of the half-line lies at the junction, where the solid piece goes: 1 the first
  // point, 2 the last.
  int ikon;
  bool busLane;  // the curb lane's divider of a bus-lane segment
  double solid, gap;  // 0, 0: no split
  int iDash2;
};

class Splits : public Lines, public ::testing::WithParamInterface<LineSplitCase> {};

TEST_P(Splits, SolidPieceGapAndDashedRest) {
  const LineSplitCase& c = GetParam();
  segment(0, c.busLane ? std::vector<std::int16_t>{1101} : std::vector<std::int16_t>{}, false);
  rb_.curbLaneDivider = c.busLane;
  // A value that no case expects, so that a result of 0 proves the call wrote it, even where no
  // split is made.
  rb_.i_dash2 = 7;
  // The half-line along x from 10; its junction end first for ikon 1.
  const double a[4] = {10, 2, 10 + c.length, 2};
  // J is the x of the junction end and dir points from it into the line, so one set of sums serves
  // both ends.
  const double J = c.ikon == 1 ? a[0] : a[2], dir = c.ikon == 1 ? 1 : -1;
  double dash[4], solid[4];
  const bool split = model_.KVOsplitDash(1, c.ikon, a, dash, solid);
  EXPECT_EQ(split, c.solid > 0);
  EXPECT_EQ(rb_.i_dash2, c.iDash2);
  if (!split) {
    // Too short for a solid piece: the line stays dashed, nothing recorded.
    EXPECT_TRUE(lineNear(dash, a[0], a[1], a[2], a[3], 1e-9));
    // The solid output is set to exact zeros, so a caller does not read uninitialised numbers
    // after a refused split.
    EXPECT_TRUE(lineNear(solid, 0, 0, 0, 0, 0));
    // l_xsol is the index of the last record, not a count: -1 means none, and 0 after the first
    // split.
    EXPECT_EQ(model_.l_xsol, -1);
    EXPECT_FALSE(rb_.dashSplitDone);
    return;
  }
  // Solid runs from J to S, the gap from S to R and the dashes from R to M. For m40 these are 10,
  // 25, 25.5 and 50; for m40end2 they are 50, 35, 34.5 and 10.
  const double S = J + dir * c.solid, R = J + dir * (c.solid + c.gap), M = J + dir * c.length;
  if (c.ikon == 1) {
    EXPECT_TRUE(lineNear(solid, J, 2, S, 2, 1e-9));
    EXPECT_TRUE(lineNear(dash, R, 2, M, 2, 1e-9));
  } else {
    // Both pieces keep the direction of the input line, so at end 2 the solid piece ends at the
    // junction and the dashes end at the gap.
    EXPECT_TRUE(lineNear(solid, S, 2, J, 2, 1e-9));
    EXPECT_TRUE(lineNear(dash, M, 2, R, 2, 1e-9));
  }
  EXPECT_TRUE(rb_.dashSplitDone);
  ASSERT_EQ(model_.l_xsol, 0);
  EXPECT_EQ(model_.ksol[0], c.ikon);
  // The records hold floats while the split works in doubles, hence the cast before comparing.
  EXPECT_FLOAT_EQ(model_.x1sol[0], static_cast<float>(solid[0]));
  EXPECT_FLOAT_EQ(model_.x2sol[0], static_cast<float>(solid[2]));
}

// The dashed rest is marked at the end facing the solid piece, so i_dash2 equals ikon after a
// split and the KVOdashLine that follows can put its warning piece there. The divider of a bus
// lane gets no gap: its dashes start where the solid piece stops.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Splits,
    ::testing::Values(LineSplitCase{"m20", 20, 1, false, 9.5, 0.5, 1},
                      LineSplitCase{"m40", 40, 1, false, 15, 0.5, 1},
                      LineSplitCase{"m40end2", 40, 2, false, 15, 0.5, 2},
                      LineSplitCase{"m40busLane", 40, 1, true, 15, 0, 1},
                      LineSplitCase{"m40busLaneEnd2", 40, 2, true, 15, 0, 2},
                      LineSplitCase{"m1", 1, 1, false, 0, 0, 0},
                      LineSplitCase{"m0", 0, 2, false, 0, 0, 0},
                      LineSplitCase{"m0busLane", 0, 1, true, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Lines, SplitsOfOneSegmentShareAGroup) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}, {0, 50, 100, 50, 1, 3}});
  start(net);
  model_.KVOsegmentSetup(1);
  double d[4], s[4];
  const double h1[4] = {0, 0, 50, 0}, h2[4] = {50, 0, 100, 0}, o[4] = {0, 50, 100, 50};
  model_.KVOsplitDash(1, 1, h1, d, s);
  model_.KVOsplitDash(1, 2, h2, d, s);
  model_.KVOsplitDash(2, 1, o, d, s);
  // Segment 1 again, after segment 2: this opens a new group, because a split joins a group only
  // when the split before it was of the same segment.
  model_.KVOsplitDash(1, 2, h2, d, s);
  ASSERT_EQ(model_.l_asol, 2);
  ASSERT_EQ(model_.l_xsol, 3);
  // Each row is the segment, then the first and the last record of its group. The groups cover
  // records 0 to 1, 2 and 3 without a hole.
  const int want[3][3] = {{1, 0, 1}, {2, 2, 2}, {1, 3, 3}};
  for (int g = 0; g < 3; ++g) {
    EXPECT_EQ(model_.asol[g], want[g][0]) << g;
    EXPECT_EQ(model_.fsol[g], want[g][1]) << g;
    EXPECT_EQ(model_.lsol[g], want[g][2]) << g;
  }
  const int ends[4] = {1, 2, 1, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(model_.ksol[k], ends[k]) << k;
  // Record 1 is the half-line from 50 to 100 split at its end 2: 15 m of solid line back from 100
  // starts at 85.
  EXPECT_FLOAT_EQ(model_.x1sol[1], 85.0f);
  EXPECT_FLOAT_EQ(model_.x2sol[1], 100.0f);
  EXPECT_FLOAT_EQ(model_.y1sol[2], 50.0f);
}

// All these classes still get the solid piece; only the mark for a warning piece differs. The pair
// 'w' (119) and 'x' (120) pins where the high classes begin.
TEST_F(Lines, OneWayAndHighClassesEndTheirDashesPlainly) {
  const struct {
    int t3, iDash2;
  } cases[] = {{'Z', 0}, {'c', 0}, {'x', 0}, {127, 0}, {'d', 1}, {'w', 1}, {59, 1}};
  for (const auto& c : cases) {
    segment(c.t3, {}, false);
    const double a[4] = {0, 0, 40, 0};
    double d[4], s[4];
    ASSERT_TRUE(model_.KVOsplitDash(1, 1, a, d, s));
    EXPECT_EQ(rb_.i_dash2, c.iDash2) << c.t3;
    EXPECT_TRUE(rb_.dashSplitDone);
  }
}

// ---- type-940 middle lines ----

struct LineMidCase {
  const char* name;
  std::vector<std::int16_t> codes;
  double length;
  bool junction1, junction2;
  // Pieces along y = 5 from x 0: dashed or solid with their x range.
  std::vector<std::tuple<bool, double, double>> want;
};

class Middle940 : public Lines, public ::testing::WithParamInterface<LineMidCase> {};

TEST_P(Middle940, PulledBackAndSplitAsTheCodeSays) {
  const LineMidCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, 0);
  for (std::int16_t code : c.codes) net.code(1, code);
  // The comma joins both calls into one statement, so the if guards the two arms that make the
  // junction.
  if (c.junction1) net.add(0, -60, 0, 0, 1, 0), net.add(0, 0, 0, 60, 1, 0);
  if (c.junction2) net.add(100, -60, 100, 0, 1, 0), net.add(100, 0, 100, 60, 1, 0);
  net.link();
  start(net);
  model_.KVOsegmentSetup(1);
  model_.KVOdraw940midOTR(1, 0, 5, c.length, 5, marking_.get());
  const std::vector<MarkPiece> got = pieces();
  // The order counts as well as the positions: a split hangs in its dashed rest before its solid
  // piece.
  ASSERT_EQ(got.size(), c.want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    const auto& w = c.want[k];
    EXPECT_TRUE(pieceAt(got[k], std::get<0>(w), std::get<1>(w), 5, std::get<2>(w), 5, 1e-4)) << k;
  }
}

// Without a junction the codes only shorten the line by 8 m: 941 at the start, 942 at the end, 945
// and -946 at both, while the 6 m line is left whole. At a junction a positive code splits the
// start and a negative one the end. p941SplitAtStart does both: pulled back to 8, solid to 23,
// dashed from 23.5. With both signs the line is halved at 50 and each half split by itself.
INSTANTIATE_TEST_SUITE_P(
    Codes, Middle940,
    ::testing::Values(
        LineMidCase{"p945on30", {945}, 30, false, false, {{false, 8, 22}}},
        LineMidCase{"m946on30", {-946}, 30, false, false, {{false, 8, 22}}},
        LineMidCase{"p941on6", {941}, 6, false, false, {{false, 0, 6}}},
        LineMidCase{"p942on30", {942}, 30, false, false, {{false, 0, 22}}},
        LineMidCase{"p940", {940}, 30, false, false, {{false, 0, 30}}},
        LineMidCase{"p941SplitAtStart", {941}, 100, true, false, {{false, 23.5, 100}, {true, 8, 23}}},
        LineMidCase{"mOnlyDoesNotSplitTheStart", {-940}, 100, true, false, {{false, 0, 100}}},
        LineMidCase{"mSplitsTheEnd", {-940}, 100, true, true, {{false, 0, 84.5}, {true, 85, 100}}},
        LineMidCase{"bothHalves", {940, -940}, 100, true, true,
                {{false, 15.5, 50}, {true, 0, 15}, {false, 50, 84.5}, {true, 85, 100}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Lines, Middle940ArcAndItsLevelsOfDetail) {
  const double arc[5][2] = {{0, 0}, {1, 0.2}, {2, 0.6}, {3, 1.2}, {4, 2}};
  {
    // The inner scope ends the level of detail before the checks, so the module's settings are
    // back even if one of them stops the test.
    RoadLodOn lod;
    segment(0, {-941}, false);
    model_.lodScene = true;
    // Five arc points give four pieces; with the straight line after them that makes the five
    // counted below.
    tu_.nalc = 4;
    model_.KVOdraw940midARC(0, 1, arc, marking_.get());
    model_.KVOdraw940midOTR(1, 0, 5, 100, 5, marking_.get());
  }
  const std::vector<MarkPiece> got = pieces();
  ASSERT_EQ(got.size(), 5u);
  for (const MarkPiece& m : got) EXPECT_EQ(m.range, 300);
  EXPECT_TRUE(pieceAt(got[1], false, 1, 0.2, 2, 0.6, 1e-5));
  // Code -941 pulls the start back by 8 m, and with no junction here the line stays in one piece.
  EXPECT_TRUE(pieceAt(got[4], false, 8, 5, 100, 5, 1e-4));
  // With the grid the pieces go there and no LOD is made.
  marking_->removeChildren(0, marking_->getNumChildren());
  useGrid();
  {
    // Level of detail is switched on again, at the range already set, to show that the grid takes
    // precedence over it.
    RoadLodOn lod(moduleParm().distRoad1);
    model_.KVOdraw940midARC(0, 1, arc, marking_.get());
  }
  EXPECT_EQ(marking_->getNumChildren(), 0u);
  EXPECT_EQ(gridQuads(1), 4);
}

}  // namespace
