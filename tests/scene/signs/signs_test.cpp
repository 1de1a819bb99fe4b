// Posts with their plates, beams with hanging signs, and the post arrays
// the road network reads.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include "model/ParmLink.h"
#include "signs/Signs.h"
#include "signs_fixture.h"

using scenegen::BeamRecord;
using scenegen::SignRecord;
using scenegen::SignSet;

namespace {

// k is the number of plates, and each g and n pair names one plate by group and index, in the
// order they hang from the top. The heading here is in degrees. Number 7 ends up in the group
// name, as in "v~ZNS00007", so tests that need to tell posts apart overwrite nom.
SignRecord post(int k, int g1, int n1, int g2 = 0, int n2 = 0, int g3 = 0, int n3 = 0) {
  SignRecord s;
  s.x = 20;
  s.y = -6;
  s.a = 90;
  s.seg = 1;
  s.k = static_cast<std::int8_t>(k);
  s.g1 = static_cast<std::int8_t>(g1);
  s.n1 = static_cast<std::int8_t>(n1);
  s.g2 = static_cast<std::int8_t>(g2);
  s.n2 = static_cast<std::int8_t>(n2);
  s.g3 = static_cast<std::int8_t>(g3);
  s.n3 = static_cast<std::int8_t>(n3);
  s.nom = 7;
  return s;
}

// A hanging sign uses the same record as a post but reads it differently: group 20 marks it as
// hanging, n1 is the sign type, nom is the number of the beam that carries it and the heading is
// in radians. Type 2 on beam 5 becomes model "zn_5_822" under "v~ZNP00005".
SignRecord hanging(int type, int beam, float x, float y, float radians, int r = 0) {
  SignRecord s;
  s.x = x;
  s.y = y;
  s.a = radians;
  s.g1 = 20;
  s.n1 = static_cast<std::int8_t>(type);
  s.nom = static_cast<std::int16_t>(beam);
  s.r = static_cast<std::int8_t>(r);
  return s;
}

}  // namespace

// The base SetUp must run first, since the models and the network are written and read through the
// folder and model it prepares.
class Posts : public SignsTest {
 protected:
  void SetUp() override {
    SignsTest::SetUp();
    writeSignModels();
    readNetwork();
  }
};

// Each case builds one post and checks the post model, its height offset and the plates below the
// group. With "zn_stolb" the top plate sits 4.0 above the post's own origin: one plate at 2.7 puts
// the post at -1.3, and three plates starting at 3.5 put it at -0.5. The three plates of 0.8 are
// 0.85 apart, giving 3.5, 2.65 and 1.8. A plate's index is a place in its group's list and not
// part of the file name, so group 2 index 7 is "zn_2_5".
TEST_F(Posts, PostAndPlateHeights) {
  struct Case {
    const char* what;
    SignRecord rec;
    const char* group;
    const char* postModel;
    double zp;
    std::vector<std::pair<const char*, double>> plates;
  };
  // The code in r selects the variant: -1 swaps the post model for "tmpstolb", while -2 keeps the
  // usual post but names the group with "v~ZNA" instead of "v~ZNS".
  SignRecord temporary = post(1, 2, 1);
  temporary.r = -1;
  SignRecord automatic = post(1, 1, 3);
  automatic.r = -2;
  SignRecord eightOneTemporary = post(1, 8, 1);
  eightOneTemporary.r = -1;
  const Case cases[] = {
      {"one plate 2.7 (group 2 index 7)", post(1, 2, 7), "v~ZNS00007", "zn_stolb", -1.3, {{"zn_2_5", 2.7}}},
      {"4.1 over 4.15", post(2, 4, 1, 4, 15), "v~ZNS00007", "zn_stolb", -0.9,
       {{"zn_4_11", 3.1}, {"zn_4_81", 2.09}}},
      {"three plates of 0.8", post(3, 2, 1, 2, 2, 2, 7), "v~ZNS00007", "zn_stolb", -0.5,
       {{"zn_2_1", 3.5}, {"zn_2_2", 2.65}, {"zn_2_5", 1.8}}},
      {"one plate 8.1", post(1, 8, 1), "v~ZNS00007", "zn_stolb", -1.5, {{"zn_8_62", 2.5}}},
      {"temporary post", temporary, "v~ZNS00007", "tmpstolb", 0.0, {{"zn_2_1", 2.5}}},
      {"8.1 on a temporary post", eightOneTemporary, "v~ZNS00007", "tmpstolb", -1.5,
       {{"zn_8_62", 2.5}}},
      {"placed by the editor", automatic, "v~ZNA00007", "zn_stolb", -1.3, {{"zn_1_21", 2.7}}},
      {"group 6 shares group 8's list", post(1, 6, 3), "v~ZNS00007", "zn_stolb", -1.3,
       {{"zn_8_13_R", 2.7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    SignSet set;
    set.signs = {c.rec};
    osg::ref_ptr<osg::Node> root = build(set, &done);
    EXPECT_TRUE(done);
    auto groups = findAllNamed(root.get(), c.group);
    ASSERT_EQ(groups.size(), 1u);
    osg::Group* g = groups[0]->asGroup();
    // Child 0 is the post and the plates follow in record order, which the index 1 + k below
    // relies on.
    ASSERT_EQ(g->getNumChildren(), 1 + c.plates.size());
    EXPECT_NEAR(placeOf(g->getChild(0)).z(), c.zp, 1e-5);
    EXPECT_EQ(modelBelow(g->getChild(0)), c.postModel);
    for (std::size_t k = 0; k < c.plates.size(); ++k) {
      EXPECT_EQ(modelBelow(g->getChild(1 + k)), c.plates[k].first);
      const osg::Vec3d at = placeOf(g->getChild(1 + k));
      EXPECT_NEAR(at.z(), c.plates[k].second, 1e-5);
      // Plates of one post share the record's x and y and differ only in height.
      EXPECT_NEAR(at.x(), 20, 1e-5);
      EXPECT_NEAR(at.y(), -6, 1e-5);
    }
  }
}

// A single plate entry can expand to two children: group 5 index 1 gives a front and a back model
// at the same height, turned half a circle from each other. That is why one plate makes three
// children here.
TEST_F(Posts, PlatesTurnByTheHeadingAndSitUnderTheSignLod) {
  bool done = false;
  SignSet set;
  set.signs = {post(1, 5, 1)};
  osg::ref_ptr<osg::Node> root = build(set, &done);
  osg::Group* g = findAllNamed(root.get(), "v~ZNS00007").at(0)->asGroup();
  ASSERT_EQ(g->getNumChildren(), 3u);  // post and the back-to-back pair
  auto* front = dynamic_cast<osg::MatrixTransform*>(g->getChild(1));
  auto* back = dynamic_cast<osg::MatrixTransform*>(g->getChild(2));
  EXPECT_EQ(modelBelow(front), "zn_5_191");
  EXPECT_EQ(modelBelow(back), "zn_5_192");
  EXPECT_NEAR(front->getMatrix().getTrans().z(), back->getMatrix().getTrans().z(), 1e-9);
  // 90 degrees turns the plate's x axis onto y; the back plate faces away.
  const osg::Vec3d fx = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), front->getMatrix());
  const osg::Vec3d bx = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), back->getMatrix());
  EXPECT_NEAR(fx.y(), 1, 1e-6);
  EXPECT_NEAR(bx.y(), -1, 1e-6);
  // The level of detail sits between the plate's transform and the model, so the transform's first
  // child is the LOD and not the geode.
  auto* lod = dynamic_cast<osg::LOD*>(front->getChild(0));
  ASSERT_NE(lod, nullptr);
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 300.0f);

  // The editing runs switch levels of detail off.
  model.lodScene = false;
  // The same set is built again with only lodScene changed, and the LOD between transform and
  // model is then gone.
  root = build(set, &done);
  g = findAllNamed(root.get(), "v~ZNS00007").at(0)->asGroup();
  EXPECT_EQ(dynamic_cast<osg::LOD*>(g->getChild(1)->asGroup()->getChild(0)), nullptr);
}

// Drawing and storing are decided separately. Of the five records, r -3 and r 100 are left out of
// the stored arrays, so -1, -2 and 4 fill slots 0 to 2 and the plain post, fifth in the file,
// lands in slot 2. The r -3 post is still drawn, and the r 100 record still hangs its sign.
TEST_F(Posts, PlacementCodesDecideWhatIsDrawnAndStored) {
  SignRecord temporary = post(1, 2, 1), automatic = post(1, 2, 2), paintedOnly = post(1, 3, 16),
             plain = post(1, 1, 1);
  temporary.r = -1;
  temporary.nom = 1;
  automatic.r = -2;
  automatic.nom = 2;
  paintedOnly.r = -3;
  paintedOnly.nom = 3;
  plain.r = 4;  // the lane the sign refers to
  plain.nom = 4;
  SignSet set;
  set.signs = {temporary, automatic, paintedOnly, hanging(1, 9, 50, 0, 0, 100), plain};
  set.beams = {BeamRecord{9, 50, -10, 50, 10}};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  EXPECT_TRUE(done);
  // l_z1arr is the last used index and not a count, so 2 means three stored posts.
  ASSERT_EQ(model.l_z1arr, 2);
  EXPECT_EQ(model.z1_r[0], -1);
  EXPECT_EQ(model.z1_r[1], -2);
  EXPECT_EQ(model.z1_r[2], 4);
  EXPECT_EQ(model.z1_n[2], 4);
  EXPECT_EQ(model.z1g1[1], 2);
  EXPECT_EQ(model.z1n1[1], 2);
  // The painted-only post is drawn all the same, with its plate's model.
  auto painted = findAllNamed(root.get(), "v~ZNS00003");
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(modelBelow(painted[0]->asGroup()->getChild(1)), "zn_3_28");
  EXPECT_EQ(findAllNamed(root.get(), "v~ZNA00002").size(), 1u);
  // The record of r 100 has no post but its sign hangs on beam 9.
  auto beams = findAllNamed(root.get(), "v~ZNP00009");
  ASSERT_EQ(beams.size(), 1u);
  EXPECT_EQ(findAllNamed(root.get(), "zn_5_821").size(), 1u);
}

// With b at 0 the nearer end of the segment is chosen: x 10 gives end 1 and x 90 gives end 2. At x
// 50 both ends are equally far and end 1 wins. A b that is already set is kept even when the other
// end is nearer, as with x 90 and b 1, and 13 marks a deleted record.
TEST_F(Posts, SegmentEndByDistanceWhenTheRecordLeavesItOpen) {
  struct Case {
    float x, y;
    std::int8_t b;
    int want;
  };
  // Segment 1 runs from (0, 0) to (100, 0).
  const Case cases[] = {{10, 5, 0, 1}, {90, -5, 0, 2}, {50, 3, 0, 1}, {90, 0, 1, 1}, {10, 0, 2, 2},
                        {10, 0, 13, 13}};
  SignSet set;
  for (const Case& c : cases) {
    SignRecord s = post(1, 2, 1);
    s.x = c.x;
    s.y = c.y;
    s.b = c.b;
    set.signs.push_back(s);
  }
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  ASSERT_EQ(model.l_z1arr, 5);
  // The bound is inclusive because l_z1arr is the last index; the six records fill slots 0 to 5 in
  // file order.
  for (int i = 0; i <= model.l_z1arr; ++i) EXPECT_EQ(model.z1_b[i], cases[i].want) << i;
  // The deleted record is stored, not drawn.
  EXPECT_EQ(findAllNamed(root.get(), "v~ZNS00007").size(), 5u);
}

// Signs are matched to beams by number alone, so repeating beam 5 in the set yields two groups
// that each carry both of its signs.
TEST_F(Posts, BeamsCarryTheirHangingSigns) {
  SignSet set;
  set.signs = {hanging(2, 5, 30, 1, 0.5f), hanging(3, 5, 30, -1, 0.5f), hanging(4, 32000, 60, 0, 0),
               hanging(1, 6, 70, 0, 0)};
  set.beams = {BeamRecord{5, 30, -8, 30, 8}, BeamRecord{32000, 60, -8, 60, 8},
               BeamRecord{5, 30, -8, 30, 8}};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  EXPECT_TRUE(done);
  // The deleted beam and the sign pointing to it are left out; two beams
  // of one number each carry all signs of that number; beam 6 has no record.
  auto beams = findAllNamed(root.get(), "v~ZNP00005");
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_TRUE(findAllNamed(root.get(), "v~ZNP32000").empty());
  EXPECT_TRUE(findAllNamed(root.get(), "zn_5_824").empty());
  EXPECT_TRUE(findAllNamed(root.get(), "zn_5_821").empty());
  // The expected height comes from the same parameter the build uses, so the test follows a
  // changed setting; the signs hang 0.02 below it.
  const double h = kvo1make::parm().znPodvZ();
  for (osg::Node* b : beams) {
    osg::Group* g = b->asGroup();
    ASSERT_EQ(g->getNumChildren(), 3u);  // body and two signs
    // Child 0 is the beam's body and the signs follow in record order, so child 1 is the type 2
    // sign.
    auto* sign = dynamic_cast<osg::MatrixTransform*>(g->getChild(1));
    EXPECT_EQ(modelBelow(sign), "zn_5_822");
    EXPECT_NEAR(sign->getMatrix().getTrans().z(), h - 0.02, 1e-6);
    // The hanging sign's heading is in radians.
    const osg::Vec3d x = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), sign->getMatrix());
    EXPECT_NEAR(x.x(), std::cos(0.5), 1e-6);
    EXPECT_NEAR(x.y(), std::sin(0.5), 1e-6);
  }
  // The hanging signs are stored as posts (r below 100).
  EXPECT_EQ(model.l_z1arr, 3);
}

// A plate without a model costs only itself. In the last case the middle one of three plates is
// unknown, and the post still gets the first and third, making three children.
TEST_F(Posts, PlatesWithoutAModelAreSkippedWithAMessage) {
  struct Case {
    const char* what;
    SignRecord rec;
    std::size_t children;  // post and the plates that have models
  };
  const Case cases[] = {
      {"group 7", post(1, 7, 1), 1},
      {"group 9", post(2, 9, 1, 2, 1), 2},
      {"index 0", post(1, 2, 0), 1},
      {"group 3 index 12", post(1, 3, 12), 1},
      {"beyond group 1's list", post(3, 2, 1, 1, 4, 2, 2), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a message left from the previous case would satisfy the check below.
    boxes.clear();
    SignSet set;
    set.signs = {c.rec};
    bool done = false;
    osg::ref_ptr<osg::Node> root = build(set, &done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(shown("has no model")) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(findAllNamed(root.get(), "v~ZNS00007").at(0)->asGroup()->getNumChildren(), c.children);
  }
  boxes.clear();
  SignSet set;
  // A hanging sign of an unknown type is reported too, and its beam stays with only its body as a
  // child.
  set.signs = {hanging(6, 3, 10, 0, 0)};
  set.beams = {BeamRecord{3, 10, -5, 10, 5}};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  EXPECT_TRUE(shown("hanging sign type 6"));
  EXPECT_EQ(findAllNamed(root.get(), "v~ZNP00003").at(0)->asGroup()->getNumChildren(), 1u);
}

// The search lists a shared node once for each place it hangs, so equal pointers show that the
// model was loaded once. Post a has one "zn_2_5" plate and post b two, giving three entries for a
// single node.
TEST_F(Posts, EachModelIsLoadedOncePerBuild) {
  SignRecord a = post(1, 2, 7), b = post(2, 2, 7, 2, 7);
  b.nom = 8;
  SignSet set;
  set.signs = {a, b, hanging(2, 4, 0, 0, 0), hanging(2, 4, 5, 0, 0)};
  set.beams = {BeamRecord{4, 0, -5, 0, 5}};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  auto plates = findAllNamed(root.get(), "zn_2_5");
  ASSERT_EQ(plates.size(), 3u);
  EXPECT_EQ(plates[0], plates[1]);
  EXPECT_EQ(plates[1], plates[2]);
  auto posts = findAllNamed(root.get(), "zn_stolb");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0], posts[1]);
  auto signs = findAllNamed(root.get(), "zn_5_822");
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_EQ(signs[0], signs[1]);
}

// The marker stands on the ground at the given x and y, 80 high. The quad takes a colour in bytes,
// then its start with the top height and its end with the bottom height: vertices 0 and 1 run
// along the top at 4 and vertices 2 and 3 come back along the bottom at 3.98.
TEST_F(Posts, MarkerPostAndUprightQuad) {
  osg::ref_ptr<osg::MatrixTransform> t = model.stolbik(3, 4, 255, 0, 51);
  ASSERT_EQ(t->getNumChildren(), 1u);
  auto* geode = dynamic_cast<osg::Geode*>(t->getChild(0));
  ASSERT_NE(geode, nullptr);
  EXPECT_EQ(geode->getName(), "tuk_test_stolbik");
  const osg::BoundingBox box = geode->getBoundingBox();
  EXPECT_NEAR(box.zMin(), 0, 1e-4);
  EXPECT_NEAR(box.zMax(), 80, 1e-4);
  EXPECT_NEAR(box.center().x(), 3, 1e-4);
  EXPECT_NEAR(box.center().y(), 4, 1e-4);

  osg::ref_ptr<osg::Geometry> q = makeVerticalQuad(120, 60, 30, 0, 0, 4, 10, 0, 3.98);
  auto* v = dynamic_cast<osg::Vec3Array*>(q->getVertexArray());
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[1], osg::Vec3(10, 0, 4));
  EXPECT_NEAR((*v)[2].z(), 3.98, 1e-6);
  EXPECT_EQ((*v)[3], osg::Vec3(0, 0, 3.98f));
  auto* c = dynamic_cast<osg::Vec4Array*>(q->getColorArray());
  // One colour is bound to the whole quad, with bytes scaled to the range 0 to 1, so green 60
  // becomes about 0.235.
  ASSERT_EQ(c->size(), 1u);
  EXPECT_EQ(q->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
  EXPECT_NEAR((*c)[0].g(), 60 / 255.0, 1e-6);
}
