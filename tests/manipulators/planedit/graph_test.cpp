// The plan's drawings: grid and axes, the overlay collector, kerb lines
// and the stop markers.
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <params/Kvo2ParmClass.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

using PlanGraph = PlanTest;

// The casts are unchecked, so the drawable must be a geometry with a Vec3 array. The reference
// points into the geode, which has to outlive it.
const osg::Vec3Array& vertices(const osg::Geode& g, unsigned drawable) {
  return *static_cast<const osg::Vec3Array*>(g.getDrawable(drawable)->asGeometry()->getVertexArray());
}

// Reads only the first entry of the colour array, so it suits drawables that have one colour
// overall.
osg::Vec4 colour(const osg::Geode& g, unsigned drawable) {
  return (*static_cast<const osg::Vec4Array*>(g.getDrawable(drawable)->asGeometry()->getColorArray()))[0];
}

// The grid's vertices as the lines x = +-a (a in xs) and y = +-a (a in ys).
std::vector<osg::Vec3> gridOf(const std::vector<float>& xs, const std::vector<float>& ys, float sx, float sy) {
  // Order matters, because the test compares whole vectors. For a = 100 and sy = 1000 the four
  // vertices are (100, 1000), (100, -1000), (-100, 1000), (-100, -1000): two ends of the line at
  // +a, then two at -a.
  std::vector<osg::Vec3> v;
  for (float a : xs)
    for (osg::Vec3 p : {osg::Vec3(a, sy, 0), osg::Vec3(a, -sy, 0), osg::Vec3(-a, sy, 0), osg::Vec3(-a, -sy, 0)})
      v.push_back(p + osg::Vec3(0, 0, 0.05f));
  // Lines across y follow all the lines across x. No line at 0 is expected in either set, since
  // the axes are a drawable of their own.
  for (float a : ys)
    for (osg::Vec3 p : {osg::Vec3(sx, a, 0), osg::Vec3(-sx, a, 0), osg::Vec3(sx, -a, 0), osg::Vec3(-sx, -a, 0)})
      v.push_back(p + osg::Vec3(0, 0, 0.05f));
  return v;
}

// The end is included: every(150, 900) gives 150, 300 and so on up to 900. The step must be above
// zero or the loop does not end; whole-number steps keep the float sums exact.
std::vector<float> every(float step, float to) {
  std::vector<float> v;
  for (float a = step; a <= to; a += step) v.push_back(a);
  return v;
}

TEST_F(PlanGraph, GridLinesAndAxes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Truncation at each line explains the small steps: 1.5 gives 1, then 1 + 1.5 = 2.5 gives 2,
  // then 3, then 4. With 0.5 the first sum truncates to 0 again, so the position would stay there
  // forever.
  const struct {
    double step;
    float sx, sy;
    // Message 7 goes with a refused size, 55 with a refused step. After either one the expected
    // drawing is still complete: step 100 on 2000 by 1000.
    int box;  // the message shown, 0 none
    std::vector<float> xs, ys;
    // Kept apart from the line lists because the axes reach the full size even where the grid
    // stops short: with size 50 by 250 they end at 50 and 250, while the last grid line is at y =
    // 200.
    float ax, ay;  // the size the axes span
  } cases[] = {
      {100, 2000, 1000, 0, every(100, 2000), every(100, 1000), 2000, 1000},
      {150, 1000, 1000, 0, every(150, 900), every(150, 900), 1000, 1000},
      {100, 50, 250, 0, {}, {100, 200}, 50, 250},  // narrower than a step: no vertical lines
      {1.5, 4, 3, 0, {1, 2, 3, 4}, {1, 2, 3}, 4, 3},  // the step is truncated at every line
      // Sizes the scene model refuses would draw without end or nothing.
      {100, inf, 1000, 7, every(100, 2000), every(100, 1000), 2000, 1000},
      {100, nan, 1000, 7, every(100, 2000), every(100, 1000), 2000, 1000},
      {100, 2000, 0, 7, every(100, 2000), every(100, 1000), 2000, 1000},
      {100, -5, 1000, 7, every(100, 2000), every(100, 1000), 2000, 1000},
      {100, 2000, 2e5f, 7, every(100, 2000), every(100, 1000), 2000, 1000},
      // Steps that would never move on.
      {0.5, 2000, 1000, 55, every(100, 2000), every(100, 1000), 2000, 1000},
      {std::numeric_limits<double>::quiet_NaN(), 2000, 1000, 55, every(100, 2000), every(100, 1000), 2000, 1000},
      {-100, 2000, 1000, 55, every(100, 2000), every(100, 1000), 2000, 1000},
  };
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  scene->addChild(getMouseGeode(0, 0, 10, 10));
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Geode> grid = createGrid(c.step, c.sx, c.sy, scene.get());
    const std::string what = "step " + std::to_string(c.step) + " size " + std::to_string(c.sx);
    // The whole list is compared, so a second message for one case fails as well as a missing one.
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << what;
    ASSERT_EQ(grid->getNumDrawables(), 2u);
    EXPECT_EQ(grid->getNodeMask(), 15u) << "picking passes it by";
    const osg::Vec3Array& g = vertices(*grid, 0);
    EXPECT_EQ(std::vector<osg::Vec3>(g.begin(), g.end()), gridOf(c.xs, c.ys, c.ax, c.ay)) << what;
    const osg::Vec3Array& a = vertices(*grid, 1);
    EXPECT_EQ(std::vector<osg::Vec3>(a.begin(), a.end()),
              (std::vector<osg::Vec3>{{0, c.ay, 0.05f}, {0, -c.ay, 0.05f}, {c.ax, 0, 0.05f}, {-c.ax, 0, 0.05f}}))
        << what;
  }
  osg::ref_ptr<osg::Geode> grid = createGrid(100, 2000, 1000, nullptr);
  // 20 distances in x and 10 in y, each drawn at plus and minus with two ends: 30 * 4 = 120
  // vertices, which GL_LINES pairs into 60 separate lines.
  EXPECT_EQ(vertices(*grid, 0).size(), 120u);
  EXPECT_EQ(colour(*grid, 0), osg::Vec4(0.5f, 0.5f, 0.5f, 0));
  EXPECT_EQ(colour(*grid, 1), osg::Vec4(0, 1, 1, 0));
  const osg::Geometry* lines = grid->getDrawable(0)->asGeometry();
  ASSERT_EQ(lines->getNumPrimitiveSets(), 1u);
  EXPECT_EQ(lines->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_LINES));
  EXPECT_EQ(lines->getPrimitiveSet(0)->getNumIndices(), 120u);
}

TEST_F(PlanGraph, CollectorTakesNamesBeginningWithTheType) {
  // The parent's reference keeps a new group alive after the returned one is dropped, so the
  // nested calls below may discard their results. A null parent makes a root.
  const auto named = [](const char* name, osg::Group* parent) {
    osg::ref_ptr<osg::Group> g = new osg::Group;
    g->setName(name);
    if (parent) parent->addChild(g);
    return g;
  };
  osg::ref_ptr<osg::Group> root = named("", nullptr);
  osg::ref_ptr<osg::Group> marker = named("<>", root.get());
  // "x<>" contains the type but does not begin with it, so it is left out, yet its child must
  // still be found: the search goes on below nodes that match and below nodes that do not.
  named("<>7", named("x<>", marker.get()).get());
  named("<", root.get());
  named("<>12", root.get());
  osg::ref_ptr<osg::Geode> line = new osg::Geode;
  line->setName("^t");
  root->addChild(line);

  TukGetAllByType markers("<>");
  root->accept(markers);
  std::vector<std::string> got;
  for (const auto& n : markers.getNodes()) got.push_back(n->getName());
  // Depth-first order: "<>7" sits deeper but comes before its parent's later sibling "<>12". The
  // bare "<" is shorter than the type and does not count.
  EXPECT_EQ(got, (std::vector<std::string>{"<>", "<>7", "<>12"}));

  TukGetAllByType kerbs("^t");
  root->accept(kerbs);
  ASSERT_EQ(kerbs.getNodes().size(), 1u);
  EXPECT_EQ(kerbs.getNodes()[0].get(), line.get());
}

// Segment 1 has two lanes a side: h1 = 2 * 3.5 + 0.5 = 7.5, so its right kerb lies at y = -7.5 and
// its left one, two lanes further out, at 7.5 + 7 = 14.5.
TEST_F(PlanGraph, KerbLinesLieAtTheSidesWidths) {
  const double lane = 3.5, edge = 0.5;
  addSegment(0, 0, 100, 0, 2);
  ASSERT_TRUE(znAddStreetCode(t, 1, 920));  // two extra lanes on the left
  addSegment(0, 0, 0, 100, 1);
  t.t2st[2] = -2;  // a median
  ASSERT_TRUE(znAddStreetCode(t, 2, -910));  // one extra lane on the right
  // Taken from the parameter class so that no width is fixed here. It has to be above zero, or the
  // lines of segment 2 would not show whether the median was counted.
  const double median = Kvo2ParmClass().KVO2widthCP(2);
  ASSERT_GT(median, 0);
  const double h1 = 2 * lane + edge, h2 = lane + edge + median;
  const osg::Vec3 expected[][2] = {
      // heading +x: the right side is -y
      {{0, float(-h1), 1}, {100, float(-h1), 1}},
      {{0, float(h1 + 2 * lane), 1}, {100, float(h1 + 2 * lane), 1}},
      // heading +y: the right side is +x
      {{float(h2 + lane), 0, 1}, {float(h2 + lane), 100, 1}},
      {{float(-h2), 0, 1}, {float(-h2), 100, 1}},
  };
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  drawKerbLines(t, plan.get(), lane, edge);
  // One child per kerb line, segment by segment, the right side before the left; the expected
  // table relies on this order.
  ASSERT_EQ(plan->getNumChildren(), 4u);
  for (unsigned k = 0; k < 4; ++k) {
    const osg::Geode* g = plan->getChild(k)->asGeode();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getName(), "^t");
    EXPECT_EQ(colour(*g, 0), osg::Vec4(0.2f, 0.2f, 0.2f, 1));
    const osg::Vec3Array& v = vertices(*g, 0);
    ASSERT_EQ(v.size(), 2u);
    for (int e = 0; e < 2; ++e)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[e][i], expected[k][e][i], 1e-4) << "line " << k << " end " << e;
  }
}

// Heights keep the layers apart: the grid lies at 0.05, segment and kerb lines at 1, labels at
// 100.
TEST_F(PlanGraph, SegmentLineAndLabel) {
  osg::ref_ptr<osg::Geode> seg = getMouseGeode(1, 2, 3, 4);
  EXPECT_EQ(colour(*seg, 0), osg::Vec4(1, 0, 0, 1));
  const osg::Vec3Array& v = vertices(*seg, 0);
  EXPECT_EQ(std::vector<osg::Vec3>(v.begin(), v.end()), (std::vector<osg::Vec3>{{1, 2, 1}, {3, 4, 1}}));

  osg::ref_ptr<osg::Group> plan = new osg::Group;
  PLdrawText(plan.get(), 1, 0.5f, 0, 12, 30, 40, "12");
  ASSERT_EQ(plan->getNumChildren(), 1u);
  const auto* text = dynamic_cast<const osgText::Text*>(plan->getChild(0)->asGeode()->getDrawable(0));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->getText().createUTF8EncodedString(), "12");
  EXPECT_EQ(text->getPosition(), osg::Vec3(30, 40, 100));
  EXPECT_EQ(text->getColor(), osg::Vec4(1, 0.5f, 0, 1));
  EXPECT_EQ(text->getAlignment(), osgText::Text::CENTER_CENTER);
  EXPECT_EQ(text->getCharacterHeight(), 12);
}

TEST_F(PlanGraph, StopMarkers) {
  // The model files must exist before any stop is drawn, because a single missing one leaves the
  // call without a result, as the end of this test shows.
  std::filesystem::create_directory("_kvo_data");
  for (const char* name : {"tastop_t", "tastop_a", "tadvor"}) {
    plantest::writeMarkModel(name);
  }
  EXPECT_FALSE(znPutAllTASmarks(t).valid()) << "no stops, no group";

  const StopEntry stops[] = {
      {1, 0, 1, 10, 20, 0, 0},
      {3, 1, 1, 30, 40, 50, 60},  // a pair: the second marker first
      {2, 0, 1, 70, 80, 0, 0},
      {20, 0, 1, 90, 100, 0, 0},
  };
  for (const StopEntry& s : stops) t.tas[++t.l_tas] = s;
  // The table counts from 0, so this is the third stop, the one at (70, 80). Its entry stays in
  // the table but gets no marker: five positions less one leave the four expected.
  t.tas[2].tip = kDeleted;
  osg::ref_ptr<osg::Node> node = znPutAllTASmarks(t);
  ASSERT_TRUE(node.valid());
  EXPECT_EQ(node->getName(), "tastop_n");
  const struct {
    osg::Vec3 at;
    const char* model;
  } expected[] = {{{10, 20, 0}, "tastop_t"}, {{50, 60, 0}, "tastop_a"}, {{30, 40, 0}, "tastop_a"},
                  {{90, 100, 0}, "tadvor"}};
  const osg::Group* group = node->asGroup();
  ASSERT_EQ(group->getNumChildren(), 4u);
  for (unsigned k = 0; k < 4; ++k) {
    const auto* at = dynamic_cast<const osg::MatrixTransform*>(group->getChild(k));
    ASSERT_TRUE(at);
    // The transform carries the position and its only child is the model, so place and model are
    // checked on separate nodes.
    EXPECT_EQ(at->getMatrix().getTrans(), osg::Vec3d(expected[k].at)) << k;
    ASSERT_EQ(at->getNumChildren(), 1u);
    EXPECT_EQ(at->getChild(0)->getName(), expected[k].model) << k;
  }
  EXPECT_TRUE(takeBoxes().empty());

  // Only the last stop uses this model, yet the whole group is withheld and one message appears,
  // although the other stops' files are still there.
  std::filesystem::remove("_kvo_data/tadvor.ive");
  EXPECT_FALSE(znPutAllTASmarks(t).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("tas[] mark_v ive-file not found"), std::string::npos);
}

}  // namespace
