// The objects group of ".kvo6": named models with their visibility, kiosks
// drawn over their model's bounding box, poster stands, model lookup by
// index, objects left out with their message, files cut short and refused
// files.
#include <gtest/gtest.h>

#include <limits>

#include <osg/Geode>
#include <osg/LOD>

#include <scene/ObjectCodec.h>
#include "grid/StreetLamp.h"
#include "things_fixture.h"

using scenegen::SceneObject;
using scenegen::sceneObject;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

void expectNear(const osg::Vec3& a, const osg::Vec3& b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-4);
  EXPECT_NEAR(a.y(), b.y(), 1e-4);
  EXPECT_NEAR(a.z(), b.z(), 1e-4);
}

}  // namespace

TEST_F(ThingsTest, ModelsAreNamedPlacedAndSharedWithTheirVisibility) {
  writeModel(nobFolder(3) + "00045_kiosk_big.ive", "m45");
  osg::ref_ptr<osg::Node> root;
  bool done = false;
  SceneObject deleted = sceneObject(3, 99, 0, 0);
  deleted.state = 13;
  root = objects(scenegen::objectFile({sceneObject(3, 45, 10, 20, 90, 2, 0, 12), deleted,
                                       sceneObject(3, 45, -5, 0, 0, 1, 150, 13)}),
                 &done);
  EXPECT_TRUE(done);
  osg::Group* g = root->asGroup();
  ASSERT_EQ(g->getNumChildren(), 2u);
  auto* a = dynamic_cast<osg::MatrixTransform*>(g->getChild(0));
  auto* b = dynamic_cast<osg::MatrixTransform*>(g->getChild(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getName(), "v~NOB00012-3_45");
  EXPECT_EQ(b->getName(), "v~NOB00013-3_45");
  // Turned, scaled, then moved.
  expectNear(osg::Vec3(1, 0, 1) * a->getMatrix(), osg::Vec3(10, 22, 2));
  EXPECT_EQ(a->getChild(0)->getName(), "m45");
  auto* lod = dynamic_cast<osg::LOD*>(b->getChild(0));
  ASSERT_NE(lod, nullptr);
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 150);
  EXPECT_EQ(lod->getChild(0), a->getChild(0));
  // The data folders of the newer layout on drive D.
  EXPECT_EQ(model.kioskFolder, "D:\\dat_qvkvo\\kvo_dat06\\");
  EXPECT_EQ(model.posterFolder, "D:\\dat_qvkvo\\kvo_dat07\\");
}

TEST_F(ThingsTest, KioskIsABoxOverItsModelsBoundingBox) {
  // The test model is a box 10 x 6 x 10 standing on the ground.
  writeModel(nobFolder(1) + "00002.ive", "kiosk");
  bool done = false;
  osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({sceneObject(1, 2, 100, 50, 90, 0.5f)}), &done);
  EXPECT_TRUE(done);
  auto* named = dynamic_cast<osg::MatrixTransform*>(root->asGroup()->getChild(0));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->getName(), "v~NOB00000-1_2");
  osg::Group* kiosk = named->getChild(0)->asGroup();
  ASSERT_NE(kiosk, nullptr);
  ASSERT_EQ(kiosk->getNumChildren(), 4u);
  // Footprint (-5, -3) .. (5, 3) turned by 90 degrees and halved: P1 = (101.5,
  // 47.5), P2 = (101.5, 52.5), P3 = (98.5, 47.5), P4 = (98.5, 52.5); top 5.
  const osg::Vec3 P1(101.5f, 47.5f, 0), P2(101.5f, 52.5f, 0), P3(98.5f, 47.5f, 0),
      P4(98.5f, 52.5f, 0);
  auto wall = [&](unsigned geode, unsigned drawable) {
    return verticesOf(kiosk->getChild(geode)->asGeode()->getDrawable(drawable));
  };
  // Side walls P2 -> P4 and P3 -> P1, front P1 -> P2, back P4 -> P3.
  const struct {
    unsigned geode, drawable;
    osg::Vec3 from, to;
  } walls[] = {{0, 0, P2, P4}, {0, 1, P3, P1}, {1, 0, P1, P2}, {2, 0, P4, P3}};
  for (const auto& w : walls) {
    const std::vector<osg::Vec3> v = wall(w.geode, w.drawable);
    ASSERT_EQ(v.size(), 4u);
    expectNear(v[0], w.from);
    expectNear(v[1], w.to);
    expectNear(v[2], w.to + osg::Vec3(0, 0, 5));
  }
  const std::vector<osg::Vec3> roof = wall(3, 0);
  ASSERT_EQ(roof.size(), 4u);
  expectNear(roof[0], P1 + osg::Vec3(0, 0, 5));
  expectNear(roof[2], P4 + osg::Vec3(0, 0, 5));
}

TEST_F(ThingsTest, PosterStandsAndKiosksGoToTheBillboardCellsWithTheGrid) {
  writeModel(nobFolder(1) + "00002.ive", "kiosk");
  writeModel(nobFolder(2) + "00007.ive", "stand");
  SceneGrid* sg = useGrid();
  bool done = false;
  osg::ref_ptr<osg::Node> root =
      objects(scenegen::objectFile({sceneObject(1, 2, 100, 50), sceneObject(2, 7, 300, 300, 30)}), &done);
  EXPECT_TRUE(done);
  ASSERT_EQ(root->asGroup()->getNumChildren(), 2u);
  EXPECT_EQ(root->asGroup()->getChild(0)->asGroup()->getNumChildren(), 0u);
  EXPECT_EQ(root->asGroup()->getChild(1)->asGroup()->getNumChildren(), 0u);
  // Both lie in one cell: the others are dropped when the cells finish.
  ASSERT_EQ(sg->afishaCells.size(), 1u);
  EXPECT_GT(sg->afishaCells[0]->getNumDrawables(), 0u);
}

TEST_F(ThingsTest, PosterStandWithoutGridIsThirteenPartsAndTwoPictures) {
  writeModel(nobFolder(2) + "00007.ive", "stand");
  bool done = false;
  osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({sceneObject(2, 7, 10, 20, 90)}), &done);
  EXPECT_TRUE(done);
  osg::Group* stand = root->asGroup()->getChild(0)->asGroup()->getChild(0)->asGroup();
  ASSERT_NE(stand, nullptr);
  osg::Geode* frame = stand->getChild(0)->asGeode();
  osg::Geode* picture = stand->getChild(1)->asGeode();
  ASSERT_EQ(frame->getNumDrawables(), 13u);
  ASSERT_EQ(picture->getNumDrawables(), 2u);
  // Plinth front (-1.25, -0.2) turned by 90 degrees about (10, 20); the
  // posts reach 2.425 whatever the ground height.
  expectNear(verticesOf(frame->getDrawable(0))[0], osg::Vec3(10.2f, 18.75f, 0.005f));
  EXPECT_FLOAT_EQ(verticesOf(frame->getDrawable(5))[2].z(), 2.425f);
  expectNear(verticesOf(picture->getDrawable(0))[0], osg::Vec3(10.01f, 18.99f, 0.614f));
  // Day greys: the plinth front 30 + 20, the first post 20.
  auto grey = [&](unsigned i) {
    return static_cast<const osg::Vec4ubArray*>(frame->getDrawable(i)->asGeometry()->getColorArray())
        ->front()
        .r();
  };
  EXPECT_EQ(grey(0), 50);
  EXPECT_EQ(grey(4), 90);
  EXPECT_EQ(grey(5), 20);
  EXPECT_EQ(grey(6), 40);
}

TEST_F(ThingsTest, EmptySwitchedOffOrShortFiles) {
  bool done = true;
  osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({}), &done);
  EXPECT_FALSE(done);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 0u);
  // Switched off: the file is not read at all.
  model.objectGroupFlag = false;
  done = true;
  root = model.KVOmakeGr012(&done, nullptr);
  EXPECT_FALSE(done);
  model.objectGroupFlag = true;

  // A file that ends among its records builds nothing, after message 96:
  // the group is not done and no billboard cell is begun.
  writeModel(nobFolder(1) + "00002.ive", "kiosk");
  SceneGrid* sg = useGrid();
  std::string bytes = scenegen::objectFile({sceneObject(1, 2, 100, 50), sceneObject(1, 2, 300, 50)});
  CaptureStderr();
  root = objects(bytes.substr(0, bytes.size() - 4), &done);
  const std::string err = GetCapturedStderr();
  EXPECT_FALSE(done);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 0u);
  EXPECT_TRUE(testing::internal::RE::PartialMatch(err, "message 96: .*Scene000.kvo6")) << err;
  EXPECT_TRUE(sg->afishaCells.empty());
  root = objects(bytes, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 2u);
  EXPECT_EQ(sg->afishaCells.size(), 1u);

  struct Case {
    std::string bytes;
    const char* message;
  } refused[] = {{"", "message 96: .*Scene000.kvo6"}, {std::string("\x01\x02\x03\x04", 4), "message 7:.*.*Scene000.kvo6"}};
  for (const Case& c : refused) {
    CaptureStderr();
    root = objects(c.bytes, &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(testing::internal::RE::PartialMatch(GetCapturedStderr(), c.message)) << c.message;
  }
  // The older tag only for an empty file.
  EXPECT_EXIT(objects(scenegen::objectFile({sceneObject(1, 2, 0, 0)}, 3516036), &done),
              testing::ExitedWithCode(2), "message 112:.*Scene000.kvo6");
  root = objects(scenegen::objectFile({}, 3516036), &done);
  EXPECT_FALSE(done);
  EXPECT_EXIT(objects(scenegen::objectFile({}, 3516034), &done), testing::ExitedWithCode(2),
              "message 112:.*Scene000.kvo6");
}

// A model index that names no file, or several, or a folder that cannot
// be listed: the object is left out with message 55 and the others are
// built.
TEST_F(ThingsTest, AmbiguousAndMissingModelsAreLeftOutWithTheirMessage) {
  writeModel(nobFolder(4) + "00012.ive", "m12");
  writeImage(nobFolder(4) + "00012.png", 4, 4, 1, 2, 3);
  writeModel(nobFolder(4) + "1234.ive", "m1234");
  writeModel(nobFolder(4) + "123456x.ive", "m12345");
  const struct {
    SceneObject object;
    const char* message;
  } cases[] = {
      {sceneObject(4, 12, 0, 0), "message 55:.*KVOMAKE03: multiple index for <D:.dat_qvkvo.kvo_ive.kvo_nob04.00012.png>"},
      {sceneObject(4, 1234, 0, 0), "message 55:.*KVOMAKE03: NOB-file not found for ind=1234 in <D:.dat_qvkvo.kvo_ive.kvo_nob04.>"},
      {sceneObject(9, 1, 0, 0), "message 55:.*KVOMAKE03: v_opdir=<D:.dat_qvkvo.kvo_ive.kvo_nob09.>"},
      // A poster stand still looks its model up, though it does not show it.
      {sceneObject(2, 3, 0, 0), "message 55:.*KVOMAKE03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    bool done = false;
    CaptureStderr();
    osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({c.object, sceneObject(4, 12345, 5, 5)}), &done);
    const std::string err = GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_TRUE(testing::internal::RE::PartialMatch(err, c.message)) << err;
    ASSERT_EQ(root->asGroup()->getNumChildren(), 1u);
    EXPECT_EQ(root->asGroup()->getChild(0)->asGroup()->getChild(0)->getName(), "m12345");
  }
}

// Numbers that cannot place an object (no number, infinite, beyond the
// town, a thousandfold or a negative scale) leave that object out with
// message 7; the editor's reader judges them by the same check.
TEST_F(ThingsTest, ObjectsThatCannotBePlacedAreLeftOutWithMessage7) {
  writeModel(nobFolder(3) + "00045.ive", "m45");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float SceneObject::*field;
    float value;
  } cases[] = {
      {"x no number", &SceneObject::x, nan},       {"y infinite", &SceneObject::y, -inf},
      {"z beyond the town", &SceneObject::z, 1e6f}, {"heading no number", &SceneObject::heading, nan},
      {"huge heading", &SceneObject::heading, 1e30f}, {"huge scale", &SceneObject::scale, 1e4f},
      {"negative scale", &SceneObject::scale, -1.0f},
      {"range infinite", &SceneObject::range, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject bad = sceneObject(3, 45, 10, 20);
    bad.*c.field = c.value;
    kvo1make::ObjectRecord r;
    r.x = bad.x, r.y = bad.y, r.z = bad.z, r.heading = bad.heading, r.scale = bad.scale, r.range = bad.range;
    EXPECT_FALSE(kvo1make::usableObject(r));
    bool done = false;
    CaptureStderr();
    osg::ref_ptr<osg::Node> root = objects(scenegen::objectFile({sceneObject(3, 45, 1, 1), bad}), &done);
    const std::string err = GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_TRUE(testing::internal::RE::PartialMatch(err, "message 7:.*Scene000.kvo6 \\(object 1\\)")) << err;
    EXPECT_EQ(root->asGroup()->getNumChildren(), 1u);
  }
  // The largest values still taken.
  kvo1make::ObjectRecord edge;
  edge.x = edge.y = edge.z = edge.range = -kvo1make::ObjectRecord::kMostValue;
  edge.heading = kvo1make::ObjectRecord::kMostValue;
  edge.scale = kvo1make::ObjectRecord::kMostScale;
  EXPECT_TRUE(kvo1make::usableObject(edge));
}
