// Pavement corners, lawn strips and segment curbs of one segment pass on
// generated layouts, and the lawn and fence makers themselves: tree rows,
// cuts at crossing lines, fences.
#include <osg/Billboard>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/TexGen>

#include <cmath>

#include "road_fixture.h"

using namespace kvo1make;

namespace {

// What lies under a node: lawn polygons, fence panels (their two foot
// points), trees (their positions).
struct Lawns : osg::NodeVisitor {
  Lawns() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  std::vector<std::vector<osg::Vec3>> lawns;
  std::vector<std::pair<osg::Vec3, osg::Vec3>> fences;
  std::vector<osg::Vec3> trees;
  void apply(osg::Geode& g) override {
    if (auto* b = dynamic_cast<osg::Billboard*>(&g)) {
      for (unsigned k = 0; k < b->getNumDrawables(); ++k) trees.push_back(b->getPosition(k));
      return;
    }
    auto* v = static_cast<const osg::Vec3Array*>(g.getDrawable(0)->asGeometry()->getVertexArray());
    if (g.getName() == "geodeGr006") lawns.emplace_back(v->begin(), v->end());
    if (g.getName() == "vertTex") fences.emplace_back((*v)[0], (*v)[1]);
  }
  static Lawns of(osg::Node* n) {
    Lawns l;
    if (n) n->accept(l);
    return l;
  }
};

// Drawables of the segment geode by primitive mode and vertex count.
struct Pieces {
  int strips = 0, quads = 0, triangles = 0, pol2 = 0, pol3 = 0, fans = 0;
};
Pieces pieces(const osg::Geode& g) {
  Pieces p;
  for (unsigned k = 0; k < g.getNumDrawables(); ++k) {
    const osg::Geometry* geo = g.getDrawable(k)->asGeometry();
    const GLenum mode = geo->getPrimitiveSet(0)->getMode();
    const unsigned n = geo->getVertexArray()->getNumElements();
    if (mode == GL_QUADS) ++p.quads;
    if (mode == GL_TRIANGLES) ++p.triangles;
    if (mode == GL_POLYGON && n == 4) ++p.pol2;
    if (mode == GL_POLYGON && n == 10) ++p.pol3;
    if (mode == GL_POLYGON && n == 6) ++p.fans;
  }
  return p;
}

class SegmentPass : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    lawn_ = new osg::MatrixTransform;
  }
  void TearDown() override {
    rb_.lawnTransform = nullptr;
    rb_.segmentGeode = nullptr;
    PassTest::TearDown();
  }
  void start(const scenegen::Network& net, int cb = 3) {
    open(net, cb);
    rb_.lawnTransform = lawn_.get();
    rb_.segmentStateSet = new osg::StateSet;
    model_.AlloTMVstCut();
  }
  // The phases of segment i up to its curbs.
  void pass(int i) {
    ASSERT_TRUE(fit(i));
    model_.KVOaxisLines(i);
    model_.KVOsegmentGeode(i);
    model_.KVOpavementPieces(i);
    model_.KVOlawnStrips(i);
    model_.KVOsegmentCurbs(i);
  }
  osg::ref_ptr<osg::MatrixTransform> lawn_;
};

// ---- corners at joints and junctions ----

struct CornerCase {
  const char* what;
  int cb;
  float x3, y3;         // far end of segment 2 (joined to segment 1's end 2)
  int kfar2;            // side of the bend's outer corner at end 2
  bool done[2];         // pavement corner made: side 1, side 2 (end 2)
  int pol2, pol3;       // pavement corner pieces
};

class Corners : public SegmentPass, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(Corners, PavementCarriedRoundTheJoint) {
  const CornerCase& c = GetParam();
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1}, {100, 0, c.x3, c.y3, 1, 1}});
  start(net, c.cb);
  pass(1);
  EXPECT_EQ(rb_.kfar2, c.kfar2);
  EXPECT_EQ(rb_.trotCornerDone[2], c.done[0]);
  EXPECT_EQ(rb_.trotCornerDone[3], c.done[1]);
  const Pieces p = pieces(*rb_.segmentGeode);
  EXPECT_EQ(p.pol2, c.pol2);
  EXPECT_EQ(p.pol3, c.pol3);
  // The pavement edges end at the corner: on a bend they are no longer
  // the curb line moved out.
  if (c.done[0]) {
    EXPECT_NE(rb_.tr1i[2], rb_.br1i[2] + 0.0);
  }
  // The geode hangs under the road transform.
  EXPECT_EQ(road_->getNumChildren(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Corners,
    ::testing::Values(
        CornerCase{"straight", 3, 200, 0, 0, {false, false}, 0, 0},
        CornerCase{"bend left, straight corners", 1, 160, 60, 0, {false, false}, 0, 0},
        CornerCase{"bend left, corner pieces", 2, 160, 60, 4, {true, true}, 2, 0},
        CornerCase{"bend left, arcs", 3, 160, 60, 4, {true, true}, 0, 2},
        CornerCase{"bend right, arcs", 3, 160, -60, 2, {true, true}, 0, 2}),
    [](const auto& i) {
      std::string s = i.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(SegmentPass, JunctionCutsGetCurbReturnsWithPavementSectors) {
  for (bool fourWay : {false, true}) {
    scenegen::Network net;
    net.add(0, 0, 100, 0, 1, 1);
    net.add(100, -60, 100, 0, 1, 1);
    net.add(100, 0, 100, 60, 1, 1);
    if (fourWay) net.add(100, 0, 200, 0, 1, 1);
    net.link();
    start(net, 3);
    pass(1);
    const Pieces p = pieces(*rb_.segmentGeode);
    // Both cut pieces of end 2 are filleted, each with a fan behind it.
    EXPECT_EQ(p.fans, 2) << fourWay;
    EXPECT_FALSE(rb_.trotCornerDone[2]);
    // Two strips and two long curbs (sides and top), four fillet pieces of
    // sides and top per cut.
    EXPECT_EQ(p.quads, 2 + 4 + 2 * 4 * 2) << fourWay;
  }
}

TEST_F(SegmentPass, Side950HasEdgeLinesInsteadOfCurbAndPavement) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 0);
  net.add(100, 0, 160, 60, 1, 0);
  net.code(1, 950);
  net.link();
  start(net, 2);
  pass(1);
  const Pieces p = pieces(*rb_.segmentGeode);
  // Side 2 only: its strip, its corner piece and its curbs (long one and
  // the chamfer, sides and top).
  EXPECT_EQ(p.pol2, 1);
  EXPECT_EQ(p.quads, 1 + 4);
  // Side 1: the long curb and the chamfer as 0.15 m lines.
  int lines = 0;
  for (unsigned k = 0; k < marking_->getNumChildren(); ++k) {
    auto* g = dynamic_cast<osg::Geode*>(marking_->getChild(k));
    if (!g) continue;
    auto* v = static_cast<const osg::Vec3Array*>(
        g->getDrawable(0)->asGeometry()->getVertexArray());
    if (std::fabs(((*v)[0] - (*v)[1]).length() - 0.15) < 1e-4) ++lines;
  }
  EXPECT_EQ(lines, 2);
}

// ---- lawn strips ----

struct StripCase {
  const char* what;
  float length;
  int code;          // on segment 1, 0 none
  bool joined;       // segment 1 continues straight into others at both ends
  int rects;         // lawn strips of segment 1
};

class Strips : public SegmentPass, public ::testing::WithParamInterface<StripCase> {};

TEST_P(Strips, LawnStripsOfTheSegment) {
  const StripCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, c.length, 0, 1, 1, 3);  // trees, no fences
  if (c.joined) {  // straight joints at both ends
    net.add(c.length, 0, c.length + 100, 0, 1, 1, 3);
    net.add(-100, 0, 0, 0, 1, 1, 3);
  }
  if (c.code) net.code(1, static_cast<std::int16_t>(c.code));
  net.link();
  start(net, 3);
  pass(1);
  EXPECT_EQ(Lawns::of(lawn_.get()).lawns.size(), static_cast<std::size_t>(c.rects));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Strips,
    ::testing::Values(StripCase{"free_19m", 19, 0, false, 0},
                      StripCase{"free_20m", 20, 0, false, 2},
                      StripCase{"joined_19m", 19, 0, true, 2},
                      StripCase{"bus_pocket_side_1", 40, 915, true, 1},
                      StripCase{"bus_pocket_side_2", 40, -915, true, 1}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(SegmentPass, LawnModeZeroMakesNoLawnCornerOrTree) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1, 0}, {100, 0, 160, 60, 1, 1, 0}});
  start(net, 3);
  pass(1);
  EXPECT_EQ(lawn_->getNumChildren(), 0u);
  EXPECT_FALSE(rb_.lawnCornerDone[2] || rb_.lawnCornerDone[3]);
}

TEST_F(SegmentPass, JunctionEndsCutTheStripsBack) {
  // A street between two T junctions at right angles, 100 m: both strips
  // end short of the curb lines by the cut at each end.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1, 3}, {0, -60, 0, 0, 1, 1}, {0, 0, 0, 60, 1, 1},
                                            {100, -60, 100, 0, 1, 1}, {100, 0, 100, 60, 1, 1}});
  start(net, 3);
  pass(1);
  Lawns l = Lawns::of(lawn_.get());
  ASSERT_EQ(l.lawns.size(), 2u);
  for (const auto& poly : l.lawns) {
    float lo = 1e9f, hi = -1e9f;
    for (const osg::Vec3& v : poly) lo = std::min(lo, v.x()), hi = std::max(hi, v.x());
    EXPECT_GT(lo, rb_.br1i[0] + 1.0);
    EXPECT_LT(hi, rb_.br1i[2] - 1.0);
  }
}

TEST_F(SegmentPass, StripsTurnedOverByTheCutsMakeNoLawn) {
  // Sharp arms at both ends cut the strips back by far more than 25 m, so
  // they turn over; a long street between the same arms keeps its lawns.
  for (float len : {25.0f, 500.0f}) {
    scenegen::Network net = scenegen::linked({{0, 0, len, 0, 1, 1, 3}, {-40, -10, 0, 0, 1, 1}, {0, 0, -40, 10, 1, 1},
                                              {len + 40, -10, len, 0, 1, 1}, {len, 0, len + 40, 10, 1, 1}});
    start(net, 3);
    lawn_->removeChildren(0, lawn_->getNumChildren());
    pass(1);
    EXPECT_EQ(Lawns::of(lawn_.get()).lawns.size(), len < 100 ? 0u : 2u) << len;
  }
}

// ---- the lawn and fence makers ----

class LawnMakers : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    load(scenegen::straightRoad(1, 100));
    env_.z_gazon = 0.17;
    env_.z_trot = 0.12;
  }
  const double e1_[4] = {0, 0, 30, 0}, e2_[4] = {0, 4, 30, 4};
};

TEST_F(LawnMakers, TreeRowsAndTheirGuards) {
  struct Case {
    double spacing;
    std::vector<float> xs;
  } cases[] = {{10, {10, 20}}, {12, {12, 24}}, {25, {}}, {0, {}}, {-5, {}}};
  for (const Case& c : cases) {
    tu_.ga_zab = 3;
    tu_.dis_trees_a = c.spacing;
    osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect1(e1_, e2_, 0, 0);
    Lawns l = Lawns::of(n.get());
    ASSERT_EQ(l.trees.size(), c.xs.size()) << c.spacing;
    for (std::size_t k = 0; k < c.xs.size(); ++k) {
      EXPECT_NEAR(l.trees[k].x(), c.xs[k], 1e-4);
      EXPECT_NEAR(l.trees[k].y(), 2, 1e-4);
    }
    ASSERT_EQ(l.lawns.size(), 1u);
    EXPECT_NEAR(l.lawns[0][2].z(), 0.17, 1e-6);
    EXPECT_TRUE(l.fences.empty());
  }
  // Corner shapes without length plant nothing and divide by nothing.
  tu_.ga_zab = 4;
  tu_.dis_trees_a = 10;
  const double p[4] = {5, 5, 5, 5};
  EXPECT_TRUE(Lawns::of(osg::ref_ptr<osg::Node>(model_.kvoCreateGaPol2(p, p)).get()).trees.empty());
  double arc[5][2];
  for (auto& q : arc) q[0] = q[1] = 5;
  EXPECT_TRUE(
      Lawns::of(osg::ref_ptr<osg::Node>(model_.kvoCreateGaPol3(arc, arc, 1)).get()).trees.empty());
  tu_.dis_trees_a = 0;
  const double a[4] = {0, 0, 0, 4}, b[4] = {4, 0, 4, 4};
  EXPECT_TRUE(Lawns::of(osg::ref_ptr<osg::Node>(model_.kvoCreateGaPol2(a, b)).get()).trees.empty());
}

TEST_F(LawnMakers, FencesAlongTheOuterEdgeAndClosedEnds) {
  tu_.ga_zab = 2;
  osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect1(e1_, e2_, 1, 1);
  Lawns l = Lawns::of(n.get());
  ASSERT_EQ(l.fences.size(), 3u);
  EXPECT_TRUE(l.trees.empty());
  EXPECT_EQ(l.fences[0].first, osg::Vec3(0, 4, 0.12f));
  EXPECT_EQ(l.fences[0].second, osg::Vec3(30, 4, 0.12f));
}

TEST_F(LawnMakers, FencePanelOfThreeMetres) {
  osg::ref_ptr<osg::Geode> g = model_.prepFenceGeometry(0, 0, 3, 0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->getName(), "vertTex");
  auto* v = static_cast<const osg::Vec3Array*>(g->getDrawable(0)->asGeometry()->getVertexArray());
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[0], osg::Vec3(0, 0, 0.12f));
  EXPECT_EQ((*v)[2], osg::Vec3(3, 0, 0.5f));
  // T counts texture repeats along the panel: three over its length.
  auto* tg = dynamic_cast<const osg::TexGen*>(
      g->getDrawable(0)->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  ASSERT_NE(tg, nullptr);
  const osg::Plane& t = tg->getPlane(osg::TexGen::T);
  EXPECT_NEAR(t.distance(osg::Vec3(3, 0, 0)) - t.distance(osg::Vec3(0, 0, 0)), 3.0, 1e-6);
  const osg::Plane& s = tg->getPlane(osg::TexGen::S);
  EXPECT_NEAR(s.distance(osg::Vec3(0, 0, 0.5f)), 1.0, 1e-6);
}

// ---- cuts at crossing lines ----

struct CmsCase {
  const char* what;
  std::vector<float> xs;  // crossing lines across the strip at these x
  int code;               // lawn code of the segment
  int closeStart;
  std::vector<std::pair<float, float>> pieces;  // x ranges of the lawn pieces
  int fences;
};

class CrossingCuts : public RoadTest, public ::testing::WithParamInterface<CmsCase> {};

TEST_P(CrossingCuts, StripPieces) {
  const CmsCase& c = GetParam();
  scenegen::Network net = scenegen::straightRoad(1, 100);
  if (c.code) net.code(1, static_cast<std::int16_t>(c.code));
  std::vector<scenegen::CmsLine> lines;
  for (float x : c.xs) lines.push_back({1, x, -20, x, 20});
  put("Scene000.cms", scenegen::cmsFile(lines));
  load(net);
  tu_.ga_zab = 2;
  const double e1[4] = {0, 5, 100, 5}, e2[4] = {0, 9, 100, 9};
  osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect(1, e1, e2, c.closeStart, 0);
  Lawns l = Lawns::of(n.get());
  ASSERT_EQ(l.lawns.size(), c.pieces.size());
  for (std::size_t k = 0; k < c.pieces.size(); ++k) {
    EXPECT_NEAR(l.lawns[k][0].x(), c.pieces[k].first, 1e-3) << k;
    EXPECT_NEAR(l.lawns[k][1].x(), c.pieces[k].second, 1e-3) << k;
  }
  EXPECT_EQ(static_cast<int>(l.fences.size()), c.fences);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CrossingCuts,
    ::testing::Values(
        // One line: two pieces, each closed at the cut; the gap is 8 m.
        CmsCase{"one", {50}, 0, 0, {{0, 46}, {54, 100}}, 2 + 2},
        // Three lines in any file order, cut nearest first; middle pieces
        // are closed at their start only when the strip is.
        CmsCase{"three", {70, 20, 45}, 0, 0, {{0, 16}, {24, 41}, {49, 66}, {74, 100}}, 4 + 4},
        CmsCase{"three_closed", {70, 20, 45}, 0, 1, {{0, 16}, {24, 41}, {49, 66}, {74, 100}},
                4 + 4 + 3},
        CmsCase{"code_955_uncut", {50}, 955, 0, {{0, 100}}, 1}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(RoadTest, CrossingLineAlongTheLawnLeavesItUncut) {
  scenegen::Network net = scenegen::straightRoad(1, 100);
  put("Scene000.cms", scenegen::cmsFile({{1, 0, 7, 100, 7}, {1, 50, -20, 50, 20}}));
  load(net);
  tu_.ga_zab = 0;
  const double e1[4] = {0, 5, 100, 5}, e2[4] = {0, 9, 100, 9};
  osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect(1, e1, e2, 0, 0);
  // The parallel line is reported and skipped; the other one still cuts.
  EXPECT_EQ(Lawns::of(n.get()).lawns.size(), 2u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("BAD peres(1) mms[]"), std::string::npos);
}

TEST_F(RoadTest, CrossingLinesOfASegmentInFileOrderFromOneIndex) {
  scenegen::Network net = scenegen::straightRoad(3, 100);
  put("Scene000.cms", scenegen::cmsFile({{2, 1, 0, 1, 1},
                                         {1, 2, 0, 2, 1},
                                         {2, 3, 0, 3, 1},
                                         {3, 4, 0, 4, 1}}));
  load(net);
  EXPECT_EQ(model_.crossingLinesOf(2), (std::vector<int>{0, 2}));
  EXPECT_EQ(model_.crossingLinesOf(1), (std::vector<int>{1}));
  EXPECT_TRUE(model_.crossingLinesOf(4).empty());
  // Built once: the second lookup answers from the same table.
  const auto* table = &model_.crossingLinesOf(2);
  EXPECT_EQ(&model_.crossingLinesOf(2), table);
}

}  // namespace
