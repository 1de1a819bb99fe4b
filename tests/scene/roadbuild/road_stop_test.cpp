// Courtyard entrances and stops: gaps in lines, pavement strips and lawns,
// the marking line's pieces, the stop models and the record of a segment.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <cmath>

#include "DemoWriter.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace {

// Lawn polygons under a node (x of their first two corners).
std::vector<std::pair<float, float>> lawnPieces(osg::Node* n) {
  // Groups are walked by the visitor's default, so pieces come out in child order, which the tests
  // compare by index. A null node gives an empty list.
  struct V : osg::NodeVisitor {
    V() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    std::vector<std::pair<float, float>> out;
    void apply(osg::Geode& g) override {
      if (g.getName() != "geodeGr006") return;
      auto* v = static_cast<const osg::Vec3Array*>(
          g.getDrawable(0)->asGeometry()->getVertexArray());
      out.emplace_back((*v)[0].x(), (*v)[1].x());
    }
  } v;
  if (n) n->accept(v);
  return v.out;
}

// A stop record lists kind, double flag, segment, then x and y of the first and second point. The
// stop file is put in place before the network is loaded, and iotr is set to 1 to match the
// segment the records name, as the entrance splits are called without a segment number.
class Stops : public RoadTest {
 protected:
  // A straight road along x (segment 1 from 0 to 100) with the codes and
  // stop records given.
  void scene(const std::vector<std::int16_t>& codes,
             const std::vector<scenegen::TasRecord>& records) {
    scenegen::Network net = scenegen::straightRoad(2, 100);
    for (std::int16_t c : codes) net.code(1, c);
    put("Scene000.tas", scenegen::tasFile(records));
    load(net);
    tu_.iotr = 1;
    tu_.ga_zab = 0;
  }
};

// The entrance at (50, 8) lies on the side of the line at y = 4, which loses 2.5 m either way of x
// = 50: pieces 0 to 47.5 and 52.5 to 100. The line at y = -4 is across the road and stays whole.
TEST_F(Stops, SplitLineOnTheEntranceSideOnly) {
  scene({896}, {{20, 0, 1, 50, 8, 0, 0}});
  const double near[4] = {0, 4, 100, 4}, far[4] = {0, -4, 100, -4};
  double a[4], b[4];
  ASSERT_TRUE(model_.KVOdvorSplitBord(near, a, b));
  EXPECT_TRUE(lineNear(a, 0, 4, 47.5, 4));
  EXPECT_TRUE(lineNear(b, 52.5, 4, 100, 4));
  EXPECT_FALSE(model_.KVOdvorSplitBord(far, a, b));
  // Without the side test the far line is cut too.
  ASSERT_TRUE(model_.KVOsplitLine(1, 1, 2.5, 50, 8, far, a, b));
  EXPECT_TRUE(lineNear(a, 0, -4, 47.5, -4));
  // An end nearer than the half gap: the gap edge stays at the crossing.
  ASSERT_TRUE(model_.KVOsplitLine(1, 1, 2.5, 99, 8, far, a, b));
  EXPECT_TRUE(lineNear(a, 0, -4, 96.5, -4));
  // 99 + 2.5 would be 101.5, past the line's end at 100, so the second piece starts at 99 instead.
  EXPECT_TRUE(lineNear(b, 99, -4, 100, -4));
}

// Both edges of the strip are cut at the same x, 30 - 2.5 and 30 + 2.5. The first pair of outputs
// is the near and far edge of the piece before the gap, the second pair those of the piece after
// it.
TEST_F(Stops, SplitRectNearEdgeFirst) {
  scene({896}, {{20, 0, 1, 30, 20, 0, 0}});
  const double A[4] = {0, 4, 100, 4}, B[4] = {0, 14, 100, 14};
  double f[4], l[4], f2[4], l2[4];
  ASSERT_TRUE(model_.KVOdvorSplitTrot(2.5, A, B, f, l, f2, l2));
  EXPECT_TRUE(lineNear(f, 0, 4, 27.5, 4));
  EXPECT_TRUE(lineNear(l, 0, 14, 27.5, 14));
  EXPECT_TRUE(lineNear(f2, 32.5, 4, 100, 4));
  EXPECT_TRUE(lineNear(l2, 32.5, 14, 100, 14));
  const double A2[4] = {0, -4, 100, -4}, B2[4] = {0, -14, 100, -14};
  EXPECT_FALSE(model_.KVOdvorSplitTrot(2.5, A2, B2, f, l, f2, l2));
}

// The points in xs go in pairs, the start and end of each piece left standing. x2 counts only when
// dbl is set.
struct CentCase {
  const char* what;
  std::uint8_t dbl;
  float x1, x2;
  std::vector<float> xs;  // x of the points written
};

class CentreLine : public Stops, public ::testing::WithParamInterface<CentCase> {};

// Unlike a curb, the centre line is cut by points on both sides of the road: the second point at y
// = -8 opens a gap as the first at y = 8 does. Two gaps leave at most three pieces, hence room for
// six points.
TEST_P(CentreLine, PiecesAroundTheEntrances) {
  const CentCase& c = GetParam();
  scene({896}, {{20, c.dbl, 1, c.x1, 8, c.x2, -8}});
  const double line[4] = {0, 0, 100, 0};
  double out[6][2];
  const int n = model_.KVOdvorSplitCent(line, out);
  ASSERT_EQ(n, static_cast<int>(c.xs.size()));
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(out[k][0], c.xs[k], 1e-4) << k;
    EXPECT_NEAR(out[k][1], 0, 1e-4) << k;
  }
}

// Gaps are taken in order along the line, not in record order: in two_apart the first point is at
// 60 and the second at 30. In two_merged the gaps 37.5 to 42.5 and 45.4 to 50.4 join, while at
// exactly 3 m, 42.5 to 45.5, the piece between them stays.
INSTANTIATE_TEST_SUITE_P(
    Points, CentreLine,
    ::testing::Values(CentCase{"one", 0, 40, 0, {0, 37.5, 42.5, 100}},
                      CentCase{"two_apart", 1, 60, 30, {0, 27.5, 32.5, 57.5, 62.5, 100}},
                      // 2.9 m between the gaps: one gap over both.
                      CentCase{"two_merged", 1, 40, 47.9f, {0, 37.5, 50.4f, 100}},
                      CentCase{"two_3m_apart", 1, 40, 48, {0, 37.5, 42.5, 45.5, 50.5, 100}}),
    [](const auto& i) { return std::string(i.param.what); });

// The codes come on top of the 896 or 897 that the test adds to suit the kind.
struct LawnCase {
  const char* what;
  std::uint8_t kind, dbl;
  std::vector<std::int16_t> codes;
  std::vector<std::pair<float, float>> pieces;
};

class StopLawn : public Stops, public ::testing::WithParamInterface<LawnCase> {};

TEST_P(StopLawn, LawnCutAtTheStop) {
  const LawnCase& c = GetParam();
  std::vector<std::int16_t> codes = c.codes;
  codes.push_back(c.kind == 20 ? 896 : 897);
  // The second point on the other side of the road: it never cuts when
  // the first one does.
  scene(codes, {{c.kind, c.dbl, 1, 50, 8, 20, -8}});
  const double e1[4] = {0, 4, 100, 4}, e2[4] = {0, 8, 100, 8};
  osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect(1, e1, e2, 0, 0);
  const auto got = lawnPieces(n.get());
  ASSERT_EQ(got.size(), c.pieces.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].first, c.pieces[k].first, 1e-3) << k;
    EXPECT_NEAR(got[k].second, c.pieces[k].second, 1e-3) << k;
  }
}

// A stop clears 4 m either side of its point, 46 to 54, and an entrance 2.5 m. With the extra
// codes shown here the lawn stays in one piece, though other pairs of kind and code end the
// program, as CutOnAWideningIsFatal checks.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StopLawn,
    ::testing::Values(LawnCase{"kind1", 1, 0, {}, {{0, 46}, {54, 100}}},
                      LawnCase{"kind2", 2, 0, {}, {{0, 46}, {54, 100}}},
                      LawnCase{"kind3", 3, 0, {}, {{0, 46}, {54, 100}}},
                      LawnCase{"kind4_double", 4, 1, {}, {{0, 46}, {54, 100}}},
                      LawnCase{"kind3_915", 3, 0, {915}, {{0, 100}}},
                      LawnCase{"kind4_minus916", 4, 0, {-916}, {{0, 100}}},
                      LawnCase{"entrance", 20, 0, {}, {{0, 47.5}, {52.5, 100}}},
                      LawnCase{"kind2_code_955", 2, 0, {955}, {{0, 100}}}),
    [](const auto& i) { return std::string(i.param.what); });

// The first point is at y = -8, across from the lawn, so the second at (20, 8) makes the cut, from
// 16 to 24.
TEST_F(Stops, SecondPointCutsWhenTheFirstLiesAcross) {
  scene({897}, {{3, 1, 1, 50, -8, 20, 8}});
  const double e1[4] = {0, 4, 100, 4}, e2[4] = {0, 8, 100, 8};
  osg::ref_ptr<osg::Node> n = model_.KVOcreateGaRect(1, e1, e2, 0, 0);
  const auto got = lawnPieces(n.get());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].second, 16, 1e-3);
  EXPECT_NEAR(got[1].first, 24, 1e-3);
}

// The result is the record's index in the file, or -1 for a segment with none. Segment 1 has
// records 1 and 2, and the lower index wins.
TEST_F(Stops, FirstRecordOfASegmentCounts) {
  scene({897}, {{20, 0, 2, 10, 8, 0, 0}, {3, 0, 1, 50, 8, 0, 0}, {20, 0, 1, 80, 8, 0, 0}});
  EXPECT_EQ(model_.stopRecordOf(1), 1);
  EXPECT_EQ(model_.stopRecordOf(2), 0);
  EXPECT_EQ(model_.stopRecordOf(3), -1);
  // The stop, not the later entrance: no gap in a curb.
  const double line[4] = {0, 4, 100, 4};
  double a[4], b[4];
  EXPECT_FALSE(model_.KVOdvorSplitBord(line, a, b));
}

// The kind matters as well as the code: kind 1 with 915 ends the program, while kind 3 with 915
// merely leaves the lawn whole.
TEST_F(Stops, CutOnAWideningIsFatal) {
  struct Case {
    std::uint8_t kind;
    std::int16_t code;
  } cases[] = {{1, 915}, {2, -916}, {20, 940}, {3, 920}};
  for (const Case& c : cases) {
    scene({c.kind == 20 ? std::int16_t(896) : std::int16_t(897), c.code},
          {{c.kind, 0, 1, 50, 8, 0, 0}});
    const double e1[4] = {0, 4, 100, 4}, e2[4] = {0, 8, 100, 8};
    // The call runs in a child process, so its exit with code 2 does not end the loop.
    EXPECT_EXIT(model_.KVOcreateGaRect(1, e1, e2, 0, 0), testing::ExitedWithCode(2),
                "TAS cannot be used with dop.polosa")
        << int(c.kind) << " " << c.code;
  }
}

TEST_F(Stops, ModelsPlacedAlongTheSegmentAndReadOnce) {
  demo::DemoWriter w(dir_.path());
  for (const char* name : {"taswob_t", "tasbud_t", "taswob_a", "tasbud_a"})
    w.model(std::string("_kvo_data/") + name + ".ive", demo::boxModel(3, 1.5f, 2.5f, {1, 0, 0, 1}));
  scenegen::Network net;
  net.add(0, 0, 0, 100);  // heading north
  net.add(0, 100, 0, 200);
  net.code(1, 897);
  net.code(2, 898);
  net.link();
  // Points are in world coordinates: (5, 150) is 50 m along segment 2, which starts at y = 100.
  put("Scene000.tas", scenegen::tasFile({{3, 1, 1, 5, 30, 5, 60}, {3, 0, 2, 5, 150, 0, 0}}));
  load(net);
  osg::ref_ptr<osg::Node> a = model_.KVOputTASobjects(1);
  osg::ref_ptr<osg::Node> b = model_.KVOputTASobjects(2);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->asGroup()->getNumChildren(), 2u);  // both points
  auto* t = dynamic_cast<osg::MatrixTransform*>(a->asGroup()->getChild(1));
  ASSERT_NE(t, nullptr);
  // A point 1 m along the model's x ends up 1 m north of the second stop point (5, 60); without
  // the turn it would be at (6, 60).
  const osg::Vec3d at = osg::Vec3d(1, 0, 0) * t->getMatrix();
  EXPECT_NEAR(at.x(), 5, 1e-4);  // turned by the heading: x becomes y
  EXPECT_NEAR(at.y(), 61, 1e-4);
  auto model = [](osg::Node* n) { return n->asGroup()->getChild(0)->asGroup()->getChild(0); };
  // The same node under both segments shows that the model is shared, not loaded again for the
  // second call.
  EXPECT_EQ(model(a.get()), model(b.get()));
  EXPECT_EQ(rb_.stopModels.size(), 1u);
  // An entrance places nothing.
  put("Scene000.tas", scenegen::tasFile({{20, 0, 1, 5, 30, 0, 0}}));
  // The network still carries code 897 on segment 1, so it is the record's kind 20 that gives
  // null.
  load(net);
  EXPECT_EQ(model_.KVOputTASobjects(1), nullptr);
}

// No model file is written here, so placing a stop of kind 2 ends the program with code 2.
TEST_F(Stops, MissingModelIsFatal) {
  scene({897}, {{2, 0, 1, 50, 8, 0, 0}});
  EXPECT_EXIT(model_.KVOputTASobjects(1), testing::ExitedWithCode(2), "tnode not found");
}

}  // namespace
