// The editor's marker geometry, the removal and recolouring of named nodes,
// the plain-background toggle and the pick of a crossed street segment.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include <manipulators/SignGeodes.h>
#include <vorncar/TukFindNode.h>

#include "planedit_fixture.h"

namespace signgeodes_test {

using namespace signedit;

// The node must be a geode and drawable i a geometry: asGeode() gives null for a group or
// transform, and the result is dereferenced unchecked.
osg::Geometry* geometryOf(osg::Node* node, unsigned i = 0) {
  return node->asGeode()->getDrawable(i)->asGeometry();
}

// Reads only element 0, which is the whole colour when one colour is bound to the geometry. The
// cast is unchecked, so the array must exist, be a Vec4Array and hold at least one element.
osg::Vec4 colourOf(osg::Node* node) {
  return (*static_cast<const osg::Vec4Array*>(geometryOf(node)->getColorArray()))[0];
}

// The tests compare colours with EXPECT_EQ, so these quotients must be the very floats the
// builders store. Each channel is divided by 255.0f in single precision; 128 gives about 0.50196.
osg::Vec4 rgba(int r, int g, int b, int a) { return osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

// Walks the subgraph from root, root included, and counts the matches. The match is on the full
// name: a search for "1^" does not pick up "1^x", which the removal tests rely on.
std::size_t countNamed(osg::Node* root, const std::string& name) {
  TukFindNodeAll finder(name);
  root->accept(finder);
  return finder.found.size();
}

// The name is the kind's digit followed by "^". Kinds 7 and 8 lie higher than the rest, at 0.7 and
// 0.6, and the out-of-range kinds -1 and 12 fall back to the name, colour and height of kind 9.
TEST(SignGeodes, LineBarsTakeNameColourAndHeightFromTheirKind) {
  struct Case {
    int kind;
    const char* name;
    osg::Vec4 colour;
    float z;
  } cases[] = {{0, "0^", rgba(224, 180, 216, 255), 0.5f}, {1, "1^", rgba(255, 0, 0, 255), 0.5f},
               {3, "3^", rgba(0, 255, 0, 255), 0.5f},     {7, "7^", rgba(255, 255, 255, 255), 0.7f},
               {8, "8^", rgba(128, 64, 64, 255), 0.6f},   {9, "9^", rgba(255, 128, 64, 255), 0.5f},
               {-1, "9^", rgba(255, 128, 64, 255), 0.5f}, {12, "9^", rgba(255, 128, 64, 255), 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    osg::ref_ptr<osg::Geode> g = znMakeLineGeode(c.kind, 2.0, 0, 0, 10, 0);
    EXPECT_EQ(g->referenceCount(), 1) << "nobody but the caller holds it";
    EXPECT_EQ(g->getName(), c.name);
    EXPECT_EQ(colourOf(g.get()), c.colour);
    EXPECT_EQ(g->getDataVariance(), osg::Object::DYNAMIC);
    // Only the ON bit is looked at, so override or protected flags on the lighting mode do not
    // affect the check.
    EXPECT_EQ(g->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
    const auto* v = static_cast<const osg::Vec3Array*>(geometryOf(g.get())->getVertexArray());
    ASSERT_EQ(v->size(), 4u);
    // Width 2 is split into 1 on each side of the axis. Seen along the bar from (0, 0) to (10, 0),
    // the corners run left start, right start, right end, left end.
    const osg::Vec3 want[4] = {{0, 1, c.z}, {0, -1, c.z}, {10, -1, c.z}, {10, 1, c.z}};
    for (int i = 0; i < 4; ++i) EXPECT_LT(((*v)[i] - want[i]).length(), 1e-5) << i;
  }
  // A bar at 45 degrees is offset across its own direction.
  osg::ref_ptr<osg::Geode> g = znMakeCutLineGeode(2, std::sqrt(8.0), 0, 0, 10, 10, "deldrwln");
  EXPECT_EQ(g->getName(), "deldrwln");
  EXPECT_EQ(colourOf(g.get()), rgba(255, 255, 0, 255));
  const auto* v = static_cast<const osg::Vec3Array*>(geometryOf(g.get())->getVertexArray());
  // Half the width is sqrt(8) / 2 = 1.414, and the unit normal to the left of the bar is (-0.707,
  // 0.707), so the offset is (-1, 1). Corner 0 is the start plus that offset; corner 2 is the end
  // minus it, (11, 9).
  EXPECT_LT(((*v)[0] - osg::Vec3(-1, 1, 0.5f)).length(), 1e-5);
  EXPECT_LT(((*v)[2] - osg::Vec3(11, 9, 0.5f)).length(), 1e-5);
}

TEST(SignGeodes, MarksAndQuads) {
  // Indexed by mark type. Types 0 and 7, on either side of the coloured range 1 to 6, both give
  // black with zero alpha.
  const osg::Vec4 marks[] = {rgba(0, 0, 0, 0),     rgba(255, 0, 0, 255), rgba(0, 255, 0, 255),
                             rgba(255, 255, 0, 255), rgba(0, 255, 255, 255), rgba(0, 0, 255, 255),
                             rgba(255, 0, 255, 255), rgba(0, 0, 0, 0)};
  for (int type = 0; type <= 7; ++type) {
    SCOPED_TRACE(type);
    osg::ref_ptr<osg::Geode> g = znMakeMarkGeode(type, 2, 3);
    EXPECT_EQ(colourOf(g.get()), marks[type]);
    const auto* v = static_cast<const osg::Vec3Array*>(geometryOf(g.get())->getVertexArray());
    // The two sizes are half extents about the origin: 2 and 3 give a quad 4 wide and 6 high.
    EXPECT_EQ((*v)[0], osg::Vec3(-2, -3, 0.5f));
    EXPECT_EQ((*v)[2], osg::Vec3(2, 3, 0.5f));
  }
  osg::ref_ptr<osg::Geode> blend = znMakeBlendGeode(10, 20, 30, 128, 0, 0, 1, 0, 1, 1, 0, 1, 4);
  EXPECT_EQ(colourOf(blend.get()), rgba(10, 20, 30, 128));
  // The transparent bin is drawn after opaque geometry and sorted back to front, which blending
  // needs to mix with what lies behind.
  EXPECT_EQ(blend->getStateSet()->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  EXPECT_NE(blend->getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC), nullptr);
  EXPECT_EQ(geometryOf(blend.get())->getNormalArray(), nullptr);
  osg::ref_ptr<osg::Geode> wall = znMakeColourGeode(1, 2, 3, 0, 0, 1, 5, 0, 4);
  const auto* w = static_cast<const osg::Vec3Array*>(geometryOf(wall.get())->getVertexArray());
  // The quad stands upright between the points (0, 0, 1) and (5, 0, 4): corner 1 takes the second
  // point's x and y at the lower z, corner 3 the first point's x and y at the upper z.
  EXPECT_EQ((*w)[1], osg::Vec3(5, 0, 1));
  EXPECT_EQ((*w)[3], osg::Vec3(0, 0, 4));
  EXPECT_EQ(colourOf(wall.get()), rgba(1, 2, 3, 255));
}

// A scene of several hundred nodes: the marks of one name, some nested in
// each other or shared by two groups, among others of similar names.
struct MarkScene {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Group> models = new osg::Group;
  // Holds references to the nodes that must survive, so a test can still ask each for its parents
  // even if a removal wrongly detached it.
  std::vector<osg::ref_ptr<osg::Node>> kept;

  MarkScene() {
    root->addChild(models.get());
    osg::ref_ptr<osg::Group> outside = new osg::Group;
    root->addChild(outside.get());
    // Indices divisible by 3 put their holder outside the models, 100 of the 300; the other 200
    // holders go under the models.
    for (int i = 0; i < 300; ++i) {
      osg::ref_ptr<osg::Group> holder = new osg::Group;
      (i % 3 ? models : outside)->addChild(holder.get());
      osg::ref_ptr<osg::Geode> mark = znMakeLineGeode(1, 0.5, i, 0, i + 1, 0);
      holder->addChild(mark.get());
      // This applies to 43 marks, 0 to 294 in steps of 7. A removal has to detach each of them
      // from both its holder and the models group.
      if (i % 7 == 0) models->addChild(mark.get());  // a second parent
      osg::ref_ptr<osg::Geode> other = znMakeLineGeode(2, 0.5, i, 5, i + 1, 5);
      holder->addChild(other.get());
      kept.push_back(other);
      osg::ref_ptr<osg::Geode> similar = znMakeCutLineGeode(1, 0.5, i, 9, i + 1, 9, "1^x");
      holder->addChild(similar.get());
      kept.push_back(similar);
    }
    // A mark inside a mark's transform.
    osg::ref_ptr<osg::MatrixTransform> outer = new osg::MatrixTransform;
    outer->setName("1^");
    // The builder's temporary reference lasts until the end of this statement, by which time
    // addChild has taken its own, so the raw pointer is valid.
    outer->addChild(znMakeLineGeode(1, 0.5, 0, 0, 1, 0).get());
    models->addChild(outer.get());
  }
};

TEST(SignGeodes, RemovalByNameTakesEveryMatchAndNothingElse) {
  {
    MarkScene s;
    // Of the 100 marks outside, those with an index divisible by both 3 and 7 are also children of
    // the models: 0, 21, up to 294, which is 15. They go too, leaving 85.
    ZNdelAllNodesByName(s.models.get(), "1^");
    EXPECT_EQ(countNamed(s.models.get(), "1^"), 0u);
    // The marks only outside the models stay; those shared with the models
    // leave both parents.
    EXPECT_EQ(countNamed(s.root.get(), "1^"), 100u - 15u);
    for (const auto& n : s.kept) EXPECT_GT(n->getNumParents(), 0u);
  }
  {
    MarkScene s;
    ZNdelAllNodesByName2(s.root.get(), "1^");
    EXPECT_EQ(countNamed(s.root.get(), "1^"), 0u);
    EXPECT_EQ(countNamed(s.root.get(), "2^"), 300u);
    EXPECT_EQ(countNamed(s.root.get(), "1^x"), 300u);
  }
  {
    MarkScene s;
    bool lamps = true;
    // The flag is passed by reference and is cleared only by the removal of "^fnr" below; removing
    // "1^" must leave it true.
    ZNdelAllNodesByNode(s.root.get(), "1^", lamps);
    EXPECT_EQ(countNamed(s.root.get(), "1^"), 0u);
    EXPECT_TRUE(lamps);
    osg::ref_ptr<osg::Group> fnr = new osg::Group;
    fnr->setName("^fnr");
    s.root->addChild(fnr.get());
    ZNdelAllNodesByNode(s.root.get(), "^fnr", lamps);
    EXPECT_EQ(countNamed(s.root.get(), "^fnr"), 0u);
    EXPECT_FALSE(lamps);
  }
}

TEST(SignGeodes, RemovalInsideAQuadrilateral) {
  osg::ref_ptr<osg::Group> models = new osg::Group;
  const auto mark = [&](double x, double y) {
    osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform(osg::Matrix::translate(x, y, 0));
    m->setName("mk");
    m->addChild(znMakeMarkGeode(1, 0.1, 0.1).get());
    models->addChild(m.get());
    return m;
  };
  // A survivor placed before the matches shows that the removal goes on past a node it keeps, and
  // that the remaining children hold their order.
  osg::ref_ptr<osg::MatrixTransform> out = mark(20, 5);  // first, outside
  mark(5, 5);
  // A centre on an edge is on that edge's non-negative side: inside for
  // the edge from corner 0 to 1, outside for the one from 0 to 3.
  mark(5, 0);
  osg::ref_ptr<osg::MatrixTransform> onLeft = mark(0, 5);
  osg::ref_ptr<osg::MatrixTransform> beyond = mark(-0.5, 5);
  const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10};
  // The corners run counter-clockwise from (0, 0). The centre alone decides: the mark at (5, 0)
  // reaches down to y = -0.1 and still goes, while the one at (0, 5) reaches in to x = 0.1 and
  // stays.
  ZNdelAllNodesByNameRect4(models.get(), xs, ys, "mk");
  ASSERT_EQ(models->getNumChildren(), 3u);
  EXPECT_EQ(models->getChild(0), out.get());
  EXPECT_EQ(models->getChild(1), onLeft.get());
  EXPECT_EQ(models->getChild(2), beyond.get());
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(models->getChild(i)->getName(), "mk");
}

// A separate fixture type gives these tests their own suite name while the plan t and the scratch
// folder come from the base class.
class SignScene : public plantest::PlanTest {};

osg::ref_ptr<osg::Geode> perVertex(const std::string& name) {
  osg::ref_ptr<osg::Geode> g = znMakeMarkGeode(1, 1, 1);
  g->setName(name);
  // Four default colours, all zero, one for each corner of the quad. Any recolouring would leave a
  // non-zero value, so an untouched array is easy to tell.
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(4);
  geometryOf(g.get())->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
  return g;
}

TEST_F(SignScene, RecolouringPassesOverEmptyGeodesAndPerVertexColours) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Geode> empty = new osg::Geode;
  empty->setName("road");
  root->addChild(empty.get());
  osg::ref_ptr<osg::Geode> plain = znMakeCutLineGeode(1, 1, 0, 0, 1, 0, "road");
  root->addChild(plain.get());
  osg::ref_ptr<osg::Geode> shaded = perVertex("road");
  root->addChild(shaded.get());
  EXPECT_TRUE(ZNgeodeSetColor(root.get(), 80, 90, 100, "road"));
  EXPECT_EQ(colourOf(plain.get()), rgba(80, 90, 100, 255)) << "a geode after an empty one is recoloured too";
  EXPECT_EQ(geometryOf(shaded.get())->getColorArray()->getNumElements(), 4u);
  EXPECT_EQ((*static_cast<const osg::Vec4Array*>(geometryOf(shaded.get())->getColorArray()))[0], osg::Vec4());
  EXPECT_TRUE(takeBoxes().empty());

  // No match returns false without raising a message box: the box list taken after the next call
  // holds only that call's -1.
  EXPECT_FALSE(ZNgeodeSetColor(root.get(), 1, 2, 3, "nothing"));
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("road");
  // Inserted in front so that the search meets a non-geode of the right name first. The call then
  // reports failure, with the position counted from 1, yet still recolours the geodes after it.
  root->insertChild(0, group.get());
  EXPECT_FALSE(ZNgeodeSetColor(root.get(), 1, 2, 3, "road"));
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  EXPECT_EQ(lastBoxText(), "ZNgeodeSetColor: ^geode (Number_in_Nodelist=1)");
  EXPECT_EQ(colourOf(plain.get()), rgba(1, 2, 3, 255));
}

TEST_F(SignScene, BackgroundToggleSwapsGroundAndPlainBackground) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Group> models = new osg::Group;
  root->addChild(models.get());
  osg::ref_ptr<osg::Switch> ground = new osg::Switch;
  ground->setName("@sw001");
  // Starts switched off, so a true value after the first call can only come from the toggle.
  ground->addChild(new osg::Group, false);
  root->addChild(ground.get());
  osg::ref_ptr<osg::Switch> sw3 = new osg::Switch;
  sw3->setName("@sw003");
  sw3->addChild(new osg::Group, false);
  root->addChild(sw3.get());
  osg::ref_ptr<osg::Geode> road = znMakeCutLineGeode(0, 1, 0, 0, 1, 0, "geodeGr002");
  root->addChild(road.get());

  BackgroundState s;
  s.stabPlaced = true;
  s.stabShown = true;
  s.stabModels = new osg::Switch;
  s.stabModels->addChild(new osg::Group, true);
  s.stabRoot = new osg::Switch;
  s.stabRoot->addChild(new osg::Group, true);

  // The first call finds the ground flag clear: it only shows the ground.
  ZNputFon(s, root.get(), models.get(), 10, 20, 30);
  EXPECT_TRUE(s.groundShown && s.groundSwitchFound && s.sw003Shown && s.sw003Found);
  EXPECT_TRUE(ground->getValue(0));
  EXPECT_TRUE(sw3->getValue(0));
  EXPECT_EQ(countNamed(root.get(), "_fon_temp"), 0u);
  EXPECT_EQ(colourOf(road.get()), rgba(80, 80, 80, 255));
  EXPECT_TRUE(s.stabModels->getValue(0)) << "shown plates stay when the ground comes";

  // With the ground flag now set, the call goes the other way: both ground switches close, the
  // coloured background is added under the models, the road turns from grey 80 to grey 200, and
  // both plate switches go off.
  ZNputFon(s, root.get(), models.get(), 10, 20, 30);
  EXPECT_FALSE(s.groundShown);
  EXPECT_FALSE(ground->getValue(0));
  EXPECT_FALSE(sw3->getValue(0));
  ASSERT_EQ(countNamed(models.get(), "_fon_temp"), 1u);
  EXPECT_EQ(colourOf(findNamedNode(models.get(), "_fon_temp")), rgba(10, 20, 30, 255));
  EXPECT_EQ(colourOf(road.get()), rgba(200, 200, 200, 255));
  EXPECT_FALSE(s.stabModels->getValue(0));
  EXPECT_FALSE(s.stabRoot->getValue(0));

  // The third call takes the first one's path, but now there is a background to remove as well.
  ZNputFon(s, root.get(), models.get(), 10, 20, 30);
  EXPECT_TRUE(s.groundShown);
  EXPECT_EQ(countNamed(root.get(), "_fon_temp"), 0u);
  EXPECT_EQ(colourOf(road.get()), rgba(80, 80, 80, 255));

  // Without the ground switch nothing but the found flags changes.
  BackgroundState none;
  osg::ref_ptr<osg::Group> bare = new osg::Group;
  // Set beforehand to show that the call resets the flag when the search fails, rather than only
  // setting it on success.
  none.groundSwitchFound = true;
  ZNputFon(none, bare.get(), bare.get(), 1, 2, 3);
  EXPECT_FALSE(none.groundSwitchFound || none.groundShown || none.sw003Found);
  EXPECT_EQ(bare->getNumChildren(), 0u);
}

TEST_F(SignScene, SuspendedSignMarkersSkipDeletedOnes) {
  t.zpodv[0] = {1, 0, 0, 10, 0};
  t.zpodv[1] = {planedit::kDeletedBeam, 0, 5, 10, 5};
  t.zpodv[2] = {3, 0, 9, 0, 19};
  t.zpodv[3] = {4, 0, 9, 0, 19};  // beyond the last index
  // The last valid index, not a count: entries 0 to 2 are visited and entry 1 is deleted, which
  // leaves two markers.
  t.l_zpodv = 2;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  ZNputZpodvMarkers(t, root.get());
  ASSERT_EQ(root->getNumChildren(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    auto* m = root->getChild(i)->asTransform()->asMatrixTransform();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getName(), ">~");
    // The bar inside is of kind 9 for both entries, though their first fields are 1 and 3.
    EXPECT_EQ(m->getChild(0)->getName(), "9^");
  }
  // Child 1 comes from entry 2, which runs from y = 9 to y = 19, so its middle is at 14.
  EXPECT_NEAR(root->getChild(1)->getBound().center().y(), 14, 1e-4);
}

// Two streets meeting at (100, 0) and a third apart.
TEST_F(SignScene, SegmentPickNeedsExactlyOneCrossing) {
  // Segments are numbered from 1 in the order they are added, so the lone street is number 3.
  addSegment(0, 0, 100, 0);
  addSegment(100, 0, 100, 100);
  addSegment(300, -50, 300, 50);
  osg::ref_ptr<osg::Group> root = new osg::Group;
  // Non-zero start values, so that a result of 0 has to be written by the call.
  float px = 5, py = 5;
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    int seg, box;
    float px, py;
  } cases[] = {
      {"one street", 50, -10, 50, 10, 1, 0, 50, 0},
      {"the lone street", 290, 10, 310, 10, 3, 0, 300, 10},
      {"ends included", 50, -10, 50, 0, 1, 0, 50, 0},
      {"shared node", 90, 10, 110, -10, 0, 19, 0, 0},
      {"short of the street", 50, -10, 50, -1, 0, 18, 0, 0},
      {"parallel", 0, 5, 50, 5, 0, 18, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No crossing raises box 18 and two crossings raise box 19; both return 0 and zero the point.
    // The line from (90, 10) to (110, -10) passes through (100, 0), where segments 1 and 2 meet,
    // so it counts two.
    EXPECT_EQ(ZNgetSTnom(t, root.get(), c.x1, c.y1, c.x2, c.y2, &px, &py), c.seg);
    EXPECT_FLOAT_EQ(px, c.px);
    EXPECT_FLOAT_EQ(py, c.py);
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{});
  }
  // Only the last successful pick is marked, over its whole segment.
  ASSERT_EQ(countNamed(root.get(), "st_select"), 1u);
  // The last success in the table is "ends included" on segment 1, from x = 0 to 100, so the
  // middle is 50. The mark of the lone street at 300, made before it, has been replaced.
  EXPECT_NEAR(findNamedNode(root.get(), "st_select")->getBound().center().x(), 50, 1e-3);

  // The override file replaces the crossing point; one line is refused.
  ASSERT_TRUE(folder.write("____clcu.txt", "12.5\n-7.25\n"));
  // The segment still comes from the crossing; only the point is taken from the file, x on the
  // first line and y on the second. The file stays in the folder and affects every later pick, so
  // the table above has to run before it is written.
  EXPECT_EQ(ZNgetSTnom(t, root.get(), 290, 10, 310, 10, &px, &py), 3);
  EXPECT_FLOAT_EQ(px, 12.5f);
  EXPECT_FLOAT_EQ(py, -7.25f);
  ASSERT_TRUE(folder.write("____clcu.txt", "12.5\n"));
  EXPECT_EQ(ZNgetSTnom(t, root.get(), 50, -10, 50, 10, &px, &py), 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  EXPECT_EQ(lastBoxText(), "ERROR-2 in file <____clcu.txt>");
  // The refused pick crossed segment 1, whose middle is at 50. Finding 300 shows that the file is
  // checked before the old mark is replaced.
  EXPECT_NEAR(findNamedNode(root.get(), "st_select")->getBound().center().x(), 300, 1e-3)
      << "a refused pick leaves the mark as it was";
}

}  // namespace signgeodes_test
