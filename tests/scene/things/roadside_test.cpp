// Roadside objects of "Scene000.bbi": one model per record by season and
// time of day, near and far visibility, refused records.
#include <gtest/gtest.h>

#include <osg/LOD>

#include <string>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>
#include "SharedState.h"
#include "grid/Gazon.h"
#include "model/ParmLink.h"
#include "things_fixture.h"

using scenegen::RoadsideObject;
using scenegen::roadsideObject;

namespace {

// Each test stores its records with bbi() and checks the group KVOreadBBI builds from them, or the
// exit it makes.
class RoadsideTest : public ThingsTest {
 protected:
  void TearDown() override {
    // The cached season sits in shared state that outlives the fixture, so the 0 or 1 a test sets
    // must not carry over into the next one.
    kvo2parm::shared().winterCache = -1;
    ThingsTest::TearDown();
  }
  osg::ref_ptr<osg::Group> bbi(const std::vector<RoadsideObject>& objects) {
    put("Scene000.bbi", scenegen::bbiFile(objects));
    osg::ref_ptr<osg::Node> n = model.KVOreadBBI();
    // The returned ref_ptr takes its own reference before n is released. A null result from
    // KVOreadBBI is passed on as null.
    return n ? n->asGroup() : nullptr;
  }
};

}  // namespace

TEST_F(RoadsideTest, ModelsBySeasonAndTimeSharedAndPlaced) {
  struct Case {
    bool winter, night;
    const char* folder;
  } cases[] = {{false, false, "_kvo_data/bbi/d/"},
               {false, true, "_kvo_data/bbi/n/"},
               {true, false, "_kvo_data/bbz/d/"},
               {true, true, "_kvo_data/bbz/n/"}};
  for (const Case& c : cases) {
    // The model is named after its folder, so the name check below tells which of the four folders
    // was read.
    writeModel(std::string(c.folder) + "t/20/007.ive", c.folder);
    kvo2parm::shared().winterCache = c.winter ? 1 : 0;
    model.sceneEnv().nightScene = c.night;
    osg::ref_ptr<osg::Group> g = bbi({roadsideObject('t', 0, 20, 7, 100, 50, 1.5707963f, 2),
                                      roadsideObject('t', 1, 20, 7, -30, 0)});
    ASSERT_TRUE(g.valid());
    ASSERT_EQ(g->getNumChildren(), 2u) << c.folder;
    auto* near = dynamic_cast<osg::LOD*>(g->getChild(0));
    auto* far = dynamic_cast<osg::LOD*>(g->getChild(1));
    ASSERT_TRUE(near && far);
    // The record's second value picks the visibility: 0 is seen up to 300, 1 up to 600.
    EXPECT_FLOAT_EQ(near->getMaxRange(0), 300);
    EXPECT_FLOAT_EQ(far->getMaxRange(0), 600);
    auto* t = dynamic_cast<osg::MatrixTransform*>(near->getChild(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getChild(0)->getName(), c.folder);
    // Both records name model 7 of group 20, so one node must hang under both transforms.
    EXPECT_EQ(t->getChild(0), far->getChild(0)->asGroup()->getChild(0));
    // Scaled along the model's x only, then turned and moved.
    const osg::Vec3d p = osg::Vec3d(1, 1, 1) * t->getMatrix();
    // Scale 2 takes (1, 1, 1) to (2, 1, 1), the quarter turn to (-1, 2, 1), and the move by (100,
    // 50) to (99, 52, 1).
    EXPECT_NEAR(p.x(), 99, 1e-5);
    EXPECT_NEAR(p.y(), 52, 1e-5);
    EXPECT_NEAR(p.z(), 1, 1e-6);
  }
}

TEST_F(RoadsideTest, EditingRunsMakeNoLevelsOfDetailAndClassTwoPlacesNothing) {
  writeModel("_kvo_data/bbi/d/a/30/012.ive", "a12");
  model.lodScene = false;
  // The middle record has an unknown kind and a negative model number, which would end the run in
  // class 0. Class 2 must therefore be passed over before either is checked.
  osg::ref_ptr<osg::Group> g =
      bbi({roadsideObject('a', 0, 30, 12, 0, 0), roadsideObject('q', 2, 0, -7, 1, 1), roadsideObject('a', 1, 30, 12, 5, 5)});
  ASSERT_TRUE(g.valid());
  ASSERT_EQ(g->getNumChildren(), 2u);
  EXPECT_NE(dynamic_cast<osg::MatrixTransform*>(g->getChild(0)), nullptr);
  EXPECT_NE(dynamic_cast<osg::MatrixTransform*>(g->getChild(1)), nullptr);
}

TEST_F(RoadsideTest, EmptyOrMissingFileAndTheLawnsOfSetTwo) {
  // A missing file gives null, whereas the file without objects below gives an empty group.
  EXPECT_EQ(model.KVOreadBBI(), nullptr);
  SceneGrid* sg = useGrid();
  kvo1make::LawnZone lawn;
  lawn.lawn = 2;
  const float x[4] = {10, 30, 30, 10}, y[4] = {0, 0, 5, 5};
  for (int i = 0; i < 4; ++i) {
    lawn.x[i] = x[i];
    lawn.y[i] = y[i];
  }
  // The grid and this file must both be in place before bbi() runs, as that call puts the lawns
  // into the grid's cells.
  put("Scene000.g02", kvo1make::encodeLawnZones({{lawn}}, true));
  osg::ref_ptr<osg::Group> g = bbi({});
  ASSERT_TRUE(g.valid());
  EXPECT_EQ(g->getNumChildren(), 0u);
  std::size_t lawnVerts = 0;
  for (auto& c : sg->gazonCells) lawnVerts += c->gazonGaRect.verts->size();
  // Summed over the cells, the four corners of the one rectangle show that it was added exactly
  // once.
  EXPECT_EQ(lawnVerts, 4u);
}

TEST_F(RoadsideTest, BadRecordsEndTheRun) {
  writeModel("_kvo_data/bbi/d/a/20/001.ive", "a1");
  struct Case {
    RoadsideObject o;
    const char* message;
  } cases[] = {
      {roadsideObject('a', 0, 20, -5, 0, 0), "message 55:.*kvomake04\\(KVOreadBBI\\): wrong a_t value"},
      {roadsideObject('a', 0, 20, 1234, 0, 0), "message 55:.*kvomake04\\(KVOreadBBI\\): wrong a_t value"},
      {roadsideObject('b', 0, 20, 1, 0, 0), "message 55:.*kvomake04\\(KVOreadBBI\\): wrong abbi_c value"},
      {roadsideObject('a', 5, 20, 1, 0, 0), "message 55:.*kvomake04\\(KVOreadBBI\\): wrong abbi_d=5"},
      {roadsideObject('a', 0, 20, 2, 0, 0),
       "message 55:.*kvomake04\\(KVOreadBBI\\): node=<_kvo_data/bbi/d/a/20/002.ive> not found"},
  };
  // A good record comes first, so the exit is due to the second one. EXPECT_EXIT runs the call in
  // a child process, which lets the loop go on to the next case.
  for (const Case& c : cases)
    EXPECT_EXIT(bbi({roadsideObject('a', 0, 20, 1, 0, 0), c.o}), testing::ExitedWithCode(2), c.message);
}

// Every fault of a file that is there ends the run, a cut anywhere too
// (message 5, "Scene000.bbi (kvomake04)"): no part of the objects is
// placed.
TEST_F(RoadsideTest, ADamagedOrCutFileEndsTheRun) {
  writeModel("_kvo_data/bbi/d/a/20/001.ive", "a1");
  // The cuts below follow the layout: a 4-byte tag, a 4-byte last index, then 24 bytes per object.
  // Length 6 ends inside the index, 20 inside the first object, and 32 right after it.
  const std::string two =
      scenegen::bbiFile({roadsideObject('a', 0, 20, 1, 0, 0), roadsideObject('a', 0, 20, 1, 10, 0)});
  std::string otherTag = two;
  otherTag[0] = 0x23;
  // The closing newline in the pattern makes the message end right after the name in brackets.
  const char* const cut = "message 5:[^\n]*Scene000\\.bbi \\(kvomake04\\)\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"tag of no scene file", otherTag, "message 7:[^\n]*Scene000\\.bbi\n"},
      {"empty file", "", cut},
      {"no last index", two.substr(0, 6), cut},
      {"cut inside the first object", two.substr(0, 20), cut},
      {"second object cut", two.substr(0, two.size() - 1), cut},
      {"second object missing", two.substr(0, 8 + 24), cut},
  };
  for (const auto& c : cases) {
    put("Scene000.bbi", c.bytes);
    EXPECT_EXIT(model.KVOreadBBI(), testing::ExitedWithCode(2), c.message) << c.what;
  }
}
