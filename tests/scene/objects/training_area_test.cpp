// The training area: its position file, the description it fills and the
// models it places.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <cstdio>

#include "ground_fixture.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

// World position of the cylinder under a pole transform of the area.
osg::Vec3 cylinderCentre(osg::MatrixTransform* pole) {
  // The cylinder's centre is local to the pole. The node path ends with the pole itself, so its
  // own matrix is included along with the area's; OSG multiplies a point from the left.
  osg::Geode* g = pole->getChild(0)->asGeode();
  auto* d = dynamic_cast<osg::ShapeDrawable*>(g->getDrawable(0));
  auto* c = dynamic_cast<const osg::Cylinder*>(d->getShape());
  const osg::Matrixd world = osg::computeLocalToWorld(pole->getParentalNodePaths()[0]);
  return c->getCenter() * world;
}

// Gives -1 when the first parent is no LOD, which cannot be mistaken for a real range.
float lodRange(osg::Node* child) {
  auto* lod = dynamic_cast<osg::LOD*>(child->getParent(0));
  return lod ? lod->getMaxRange(0) : -1.0f;
}

}  // namespace

// Line one must be 1 for the position to count; the next two are x and y. Fractions are cut toward
// zero, so 120.9 gives 120 and -35.2 gives -35. A missing line or a number too large for a whole
// number rejects the position altogether.
TEST_F(GroundTest, PositionFileGivesWholeNumbersOrNothing) {
  struct Case {
    const char* text;  // null: no file
    bool read;
    float x, y;
  };
  const Case cases[] = {
      {"1\n120.9\n-35.2\n", true, 120, -35},
      {"1\r\n7\r\n8", true, 7, 8},
      {"0\n120.9\n-35.2\n", false, 0, 0},
      {"1\n120.9\n", false, 0, 0},
      {"", false, 0, 0},
      {nullptr, false, 0, 0},
      {"1\n99999999999999\n3\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::remove("_figdrxy.txt");
    if (c.text) kvotest::writeText("_figdrxy.txt", c.text);
    Kvo1MakeClass m;
    // No row yields these fractions, so finding them afterwards proves that a rejected file
    // changed neither coordinate.
    m.xFD = 1.5f;
    m.yFD = 2.5f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.KVOxyFD(), c.read);
    testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(m.xFD, c.read ? c.x : 1.5f);
    EXPECT_FLOAT_EQ(m.yFD, c.read ? c.y : 2.5f);
  }
}

// The position file in hostile hands: no regular file is said with message
// 5 and read as missing; only the head of a longer file is read.
TEST_F(GroundTest, PositionFilesThatAreNoFilesAreSaidAndReadAsMissing) {
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("_figdrxy.txt", k));
    Kvo1MakeClass m;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.KVOxyFD());
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "_figdrxy.txt"));
  }
  // The last planted object is still there under this name and must go before a regular file can
  // be written.
  kvotest::removeAny("_figdrxy.txt");
  // The three lines that count come first, followed by a megabyte of sevens that must not affect
  // them.
  kvotest::writeText("_figdrxy.txt", "1\n-40\n60\n" + std::string(1 << 20, '7'));
  Kvo1MakeClass m;
  ASSERT_TRUE(m.KVOxyFD());
  EXPECT_FLOAT_EQ(m.xFD, -40);
  EXPECT_FLOAT_EQ(m.yFD, 60);
}

// Only front gate part 0 and rear gate part 3 get model files, so one build shows both loaded and
// missing parts.
TEST_F(GroundTest, TrainingAreaFillsTheDescriptionAndPlacesItsElements) {
  objtest::writeBoxModel("_kvo_data/fd01base.ive");
  objtest::writeBoxModel("_kvo_data/fd01zabr.ive");
  objtest::writeBoxModel("_kvo_data/fd01_fg0.ive");
  objtest::writeBoxModel("_kvo_data/fd01_bg3.ive");
  kvotest::writeText("_figdrxy.txt", "1\n100\n50\n");
  Kvo1MakeClass m;
  m.lodScene = true;
  ASSERT_TRUE(m.KVOxyFD());
  // Entries an earlier build left: the gate parts that are missing now
  // must not keep them.
  osg::ref_ptr<osg::MatrixTransform> stale = new osg::MatrixTransform;
  // One transform fills all eight slots, so an entry the build failed to replace is known by its
  // pointer. The flag and angle after it must likewise return to 0.
  for (int i = 0; i < 4; ++i) m.fgat_t[i] = m.bgat_t[i] = stale.get();
  m.zmei_f[2] = 1;
  m.fgat_a[1] = 45;

  bool done = false;
  osg::ref_ptr<osg::Node> root = m.KVOcreateFD(m.xFD, m.yFD, &done);
  ASSERT_TRUE(done);
  auto* r = dynamic_cast<osg::MatrixTransform*>(root.get());
  ASSERT_TRUE(r && r->getMatrix().isIdentity());
  // The root stays at the identity, and its single child carries the area's position. The elements
  // under that child are placed relative to it.
  ASSERT_EQ(r->getNumChildren(), 1u);
  auto* area = dynamic_cast<osg::MatrixTransform*>(r->getChild(0));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->getMatrix().getTrans(), osg::Vec3d(100, 50, 0));
  // Ground, fence, 4 cones, 40 posts, 2 gate parts: each under its LOD.
  EXPECT_EQ(area->getNumChildren(), 2u + 4u + 40u + 2u);
  EXPECT_FLOAT_EQ(dynamic_cast<osg::LOD*>(area->getChild(0))->getMaxRange(0), 250);
  EXPECT_FLOAT_EQ(dynamic_cast<osg::LOD*>(area->getChild(1))->getMaxRange(0), 600);

  EXPECT_EQ(m.l_zmei, 4);
  EXPECT_EQ(m.l_duga, 20);
  EXPECT_EQ(m.l_rdos, 8);
  // The gate counts are 4 although one part of each gate loads: they size the description, not the
  // models found.
  EXPECT_EQ(m.l_fgat, 4);
  EXPECT_EQ(m.l_bgat, 4);
  EXPECT_EQ(m.zmei_f[2], 0);
  EXPECT_EQ(m.fgat_a[1], 0);
  EXPECT_FLOAT_EQ(m.zmei_x[3], -24);
  EXPECT_FLOAT_EQ(m.duga2_x[19], -57.712f);
  EXPECT_FLOAT_EQ(m.duga2_y[19], -4.844f);
  EXPECT_FLOAT_EQ(m.rdos_z[4], 0.15f);
  EXPECT_FLOAT_EQ(m.bgat_y[3], 10.766f);
  EXPECT_FLOAT_EQ(m.fgat_r, 0.466f);
  EXPECT_FLOAT_EQ(m.bgat_r2, 0.638f);

  // Cone 0 stands at the area's position, post 0 of arc 1 at (53.171, 34).
  const osg::Vec3 cone0 = cylinderCentre(m.zmei_t[0]);
  EXPECT_NEAR(cone0.x(), 100, 1e-4);
  EXPECT_NEAR(cone0.y(), 50, 1e-4);
  EXPECT_NEAR(cone0.z(), 0.25, 1e-6);
  const osg::Vec3 post0 = cylinderCentre(m.duga1_t[0]);
  // Posts are placed by offset from the area: 100 - 46.829 = 53.171 and 50 - 16 = 34.
  EXPECT_NEAR(post0.x(), 53.171, 1e-3);
  EXPECT_NEAR(post0.y(), 34, 1e-3);
  // A post 1 high with its centre at 0.5 stands on the ground.
  EXPECT_NEAR(post0.z(), 0.5, 1e-6);
  const osg::Vec3 arc2last = cylinderCentre(m.duga2_t[19]);
  EXPECT_NEAR(arc2last.x(), 100 - 57.712, 1e-3);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(lodRange(m.zmei_t[i]), 250);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(m.duga1_t[i] && m.duga2_t[i]);
    // The post's place is in its cylinder's centre, so its transform is free to start at the
    // identity.
    EXPECT_TRUE(m.duga1_t[i]->getMatrix().isIdentity());
  }
  auto* cyl = dynamic_cast<const osg::Cylinder*>(
      dynamic_cast<osg::ShapeDrawable*>(m.duga1_t[5]->getChild(0)->asGeode()->getDrawable(0))
          ->getShape());
  EXPECT_FLOAT_EQ(cyl->getRadius(), 0.05f);
  EXPECT_FLOAT_EQ(cyl->getHeight(), 1.0f);

  // Gates: the loaded parts get transforms, the missing ones null.
  EXPECT_TRUE(m.fgat_t[0] && m.fgat_t[0] != stale.get());
  EXPECT_TRUE(m.bgat_t[3] && m.bgat_t[3] != stale.get());
  for (int i : {1, 2, 3}) EXPECT_EQ(m.fgat_t[i], nullptr) << i;
  for (int i : {0, 1, 2}) EXPECT_EQ(m.bgat_t[i], nullptr) << i;
}

TEST_F(GroundTest, TrainingAreaWithoutGroundOrInAnEditingRunLeavesTheDescription) {
  struct Case {
    bool lodScene, base;
    bool done;
  };
  // Two ways to build nothing: a run without lodScene still reports done, while missing ground
  // reports not done. Both return an empty group.
  for (const Case& c : {Case{false, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "lod " << c.lodScene << " base " << c.base);
    std::remove("_kvo_data/fd01base.ive");
    if (c.base) objtest::writeBoxModel("_kvo_data/fd01base.ive");
    Kvo1MakeClass m;
    m.lodScene = c.lodScene;
    // Starting from the opposite answer shows that the call really sets the flag.
    bool done = !c.done;
    osg::ref_ptr<osg::Node> root = m.KVOcreateFD(10, 10, &done);
    EXPECT_EQ(done, c.done);
    ASSERT_TRUE(root && root->asGroup());
    EXPECT_EQ(root->asGroup()->getNumChildren(), 0u);
    // A count of -1 marks a description that was never filled.
    EXPECT_EQ(m.l_zmei, -1);
    EXPECT_EQ(m.zmei_t[0], nullptr);
  }
}

// Only the ground model is required. Without the fence the area has 1 + 4 + 40 children, and all
// gate slots are null.
TEST_F(GroundTest, TrainingAreaWithoutFenceAndGatesStillHasConesAndPosts) {
  objtest::writeBoxModel("_kvo_data/fd01base.ive");
  Kvo1MakeClass m;
  m.lodScene = true;
  bool done = false;
  osg::ref_ptr<osg::Node> root = m.KVOcreateFD(0, 0, &done);
  ASSERT_TRUE(done);
  EXPECT_EQ(root->asGroup()->getChild(0)->asGroup()->getNumChildren(), 1u + 4u + 40u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.fgat_t[i], nullptr);
    EXPECT_EQ(m.bgat_t[i], nullptr);
  }
}
