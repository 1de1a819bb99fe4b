// The buildings group from generated building files: one load per kind,
// placement, switches, night models, run modes and refused input.
#include <gtest/gtest.h>

#include <cmath>

#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include "buildings_fixture.h"
#include "grid/Building.h"
#include "model/ParmLink.h"

using scenegen::bldFile;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

scenegen::Building rec(int kind, float x1, float y1, float x2, float y2, char pov = 'l') {
  // Segment and state as a default record has them.
  return scenegen::Building{static_cast<std::uint16_t>(kind), 0, pov, 1, x1, y1, x2, y2};
}

osg::Group* asGroup(osg::Node* n) { return n ? n->asGroup() : nullptr; }

// The building transform B of a root child (inside its switch or not).
osg::MatrixTransform* placed(osg::Node* child) {
  if (auto* sw = dynamic_cast<osg::Switch*>(child))
    return dynamic_cast<osg::MatrixTransform*>(sw->getChild(0));
  return dynamic_cast<osg::MatrixTransform*>(child);
}

// Name of the first node below a prototype group.
std::string modelName(osg::Node* prototype) {
  osg::Group* g = asGroup(prototype);
  return g && g->getNumChildren() > 0 ? g->getChild(0)->getName() : "";
}

void expectNear(const osg::Vec3d& a, const osg::Vec3d& b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-4);
  EXPECT_NEAR(a.y(), b.y(), 1e-4);
  EXPECT_NEAR(a.z(), b.z(), 1e-4);
}

}  // namespace

TEST_F(ObjectsTest, EachKindLoadsOnceAndBuildingsShareItsPrototype) {
  writeKindModels(7);
  writeKindModels(9);
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(
      bldFile(8, 2, {rec(7, 0, 0, 40, 0), rec(9, 200, 0, 240, 0), rec(7, 100, 0, 100, 40)}), &done);
  EXPECT_TRUE(done);
  // The builder adopts the file's margins.
  EXPECT_EQ(kvo1make::roadParm().sta_len, 8);
  EXPECT_EQ(kvo1make::roadParm().sta_wid, 2);
  osg::Group* g = asGroup(root.get());
  ASSERT_EQ(g->getNumChildren(), 3u);
  EXPECT_EQ(countNamed(*g, ".-d"), 3);
  osg::MatrixTransform* a = placed(g->getChild(0));
  osg::MatrixTransform* c = placed(g->getChild(2));
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->getChild(0), c->getChild(0));
  EXPECT_NE(a->getChild(0), placed(g->getChild(1))->getChild(0));
  EXPECT_EQ(modelName(a->getChild(0)), "day7");
  // Body 24 x 12 between the margins: centre (20, 0), heading along +x; the
  // second kind-7 building runs along +y from its centre (100, 20).
  expectNear(osg::Vec3d(12, 0, 0) * a->getMatrix(), osg::Vec3d(32, 0, 0));
  expectNear(osg::Vec3d(12, 0, 0) * c->getMatrix(), osg::Vec3d(100, 32, 0));
  // The invisible model stands beside the building under the same switch.
  auto* sw = dynamic_cast<osg::Switch*>(g->getChild(0));
  ASSERT_EQ(sw->getNumChildren(), 2u);
  EXPECT_TRUE(sw->getValue(0) && sw->getValue(1));
  auto* inv = dynamic_cast<osg::MatrixTransform*>(sw->getChild(1));
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->getMatrix(), a->getMatrix());
  EXPECT_EQ(modelName(inv->getChild(0)), "inv7");
}

TEST_F(ObjectsTest, SwitchesAndCloneFollowTheParameters) {
  writeKindModels(2);
  writeKindModels(4);
  const std::string file = bldFile(0, 0, {rec(2, 0, 0, 40, 0), rec(4, 0, 50, 40, 50)});
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(file, &done);
  osg::Group* g = asGroup(root.get());
  ASSERT_EQ(g->getNumChildren(), 2u);
  EXPECT_EQ(g->getChild(0)->getName(), ".-s");  // kinds 1..3 never show their invisible model
  EXPECT_EQ(g->getChild(0)->asGroup()->getNumChildren(), 1u);
  EXPECT_EQ(g->getChild(1)->getName(), ".-d");

  Kvo2ParmClass& p = kvo1make::parm();
  p.bldOpt1 = false;
  p.bldOpt2 = true;
  root = build(file, &done);
  g = asGroup(root.get());
  ASSERT_EQ(g->getNumChildren(), 2u);
  auto* b = dynamic_cast<osg::MatrixTransform*>(g->getChild(1));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->getNumChildren(), 1u);
  EXPECT_EQ(modelName(b->getChild(0)), "day4");  // a clone sharing the model
  p.KVO2flagParm();
}

TEST_F(ObjectsTest, SquareBodyTakesTheSecondEdgeAsHeading) {
  writeKindModels(5);
  Kvo1ParmClass::BuildingKind& k = kvo1make::roadParm().bldKind[5];
  k.bld_len = k.bld_wid = 10;
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(bldFile(5, 0, {rec(5, 0, 0, 20, 0)}), &done);
  osg::MatrixTransform* b = placed(asGroup(root.get())->getChild(0));
  ASSERT_NE(b, nullptr);
  expectNear(osg::Vec3d(1, 0, 0) * b->getMatrix(), osg::Vec3d(10, 1, 0));
}

TEST_F(ObjectsTest, TrainingFigureOnlyInEditingRuns) {
  writeKindModels(255);
  const std::string file = bldFile(0, 0, {rec(255, 0, 0, 40, 0)});
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(file, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 0u);
  model.lodScene = false;
  root = build(file, &done);
  EXPECT_TRUE(done);
  ASSERT_EQ(asGroup(root.get())->getNumChildren(), 1u);
  EXPECT_EQ(modelName(placed(asGroup(root.get())->getChild(0))->getChild(0)), "day255");
}

TEST_F(ObjectsTest, EmptyAndDeletedFiles) {
  bool done = true;
  std::string all = bldFile(0, 0, {rec(7, 0, 0, 40, 0), rec(8, 0, 50, 40, 50)});
  markDeleted(all, 0);
  markDeleted(all, 1);
  osg::ref_ptr<osg::Node> root = build(all, &done);  // no model files needed
  EXPECT_TRUE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 0u);

  root = build(bldFile(0, 0, {}), &done);  // L = -1
  EXPECT_FALSE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 0u);

  model.buildingGroupFlag = false;
  writeKindModels(7);
  root = build(bldFile(0, 0, {rec(7, 0, 0, 40, 0)}), &done);
  EXPECT_FALSE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 0u);
}

TEST_F(ObjectsTest, HeaderRecordFailuresAndCutFiles) {
  writeKindModels(7);
  const std::string good = bldFile(0, 0, {rec(7, 0, 0, 40, 0), rec(7, 0, 50, 40, 50)});
  // A file cut short places no building and the group is not done: after
  // message 5 once one record was whole, silently before.
  struct Case {
    std::string bytes;
    const char* message;  // on standard error, "" for none
    unsigned buildings = 0;
  } cases[] = {
      {good, "", 2},
      {good.substr(0, 4), "message 5:.*Scene000.kvo2"},
      {good.substr(0, 20), "message 5:.*Scene000.kvo2"},
      {good.substr(0, 24 + 10), ""},
      {good.substr(0, 24 + 24 + 10), "message 5:.*Scene000.kvo2"},
      {[&] {
         std::string b = good;
         patchI32(b, 0, 1234567);
         return b;
       }(),
       "message 7:.*Scene000.kvo2"},
  };
  for (const Case& c : cases) {
    bool done = true;
    CaptureStderr();
    osg::ref_ptr<osg::Node> root = build(c.bytes, &done);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(done, c.buildings > 0) << c.message;
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(asGroup(root.get())->getNumChildren(), c.buildings) << c.message;
    if (*c.message)
      EXPECT_THAT(err, testing::ContainsRegex(c.message));
    else
      EXPECT_EQ(err.find("message"), std::string::npos) << err;
  }
  std::string other = good;
  patchI32(other, 0, 3516034);
  bool done = true;
  EXPECT_EXIT(build(other, &done), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo2");
}

TEST_F(ObjectsTest, MissingModelStopsTheRecords) {
  writeKindModels(7);
  bool done = true;
  CaptureStderr();
  osg::ref_ptr<osg::Node> root =
      build(bldFile(0, 0, {rec(7, 0, 0, 40, 0), rec(8, 0, 50, 40, 50), rec(7, 0, 100, 40, 100)}),
            &done);
  const std::string err = GetCapturedStderr();
  EXPECT_FALSE(done);
  EXPECT_THAT(err, testing::ContainsRegex("message 1:.*bld00008.ive"));
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 1u);
}

TEST_F(ObjectsTest, NightModelsAndLights) {
  const std::string M = modelFolder();
  writeKindModels(7);
  writeKindModels(8);
  writeKindModels(9);
  writeModel(M + "_ngt_ive/bld00007.ive", "ngt7");
  writeModel(M + "_bld_lg2/1lg00007.ive", "lg2_7");
  writeModel(M + "_bld_lgh/1lg00007.ive", "lgh7");
  writeModel(M + "_bld_lgh/1lg00008.ive", "lgh8");
  const std::string file =
      bldFile(0, 0, {rec(7, 0, 0, 40, 0), rec(8, 0, 50, 40, 50), rec(9, 0, 100, 40, 100)});

  // By day: day models only, one child each.
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(file, &done);
  for (unsigned i = 0; i < 3; ++i) {
    osg::MatrixTransform* b = placed(asGroup(root.get())->getChild(i));
    ASSERT_EQ(b->getNumChildren(), 1u);
    EXPECT_EQ(modelName(b->getChild(0)), "day" + std::to_string(7 + i));
  }

  model.sceneEnv().nightScene = true;
  root = build(file, &done);
  EXPECT_TRUE(done);
  osg::Group* g = asGroup(root.get());
  // Every model building has its kind's light group as second child, under
  // a level of detail to the kind's light distance; a kind without a light
  // model has an empty light group at the lgh distance.
  struct Expect {
    const char* main;
    const char* light;  // "" an empty light group
    float range;
  } expect[] = {{"ngt7", "lg2_7", 300}, {"day8", "lgh8", 450}, {"day9", "", 450}};
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(expect[i].main);
    osg::MatrixTransform* b = placed(g->getChild(i));
    EXPECT_EQ(modelName(b->getChild(0)), expect[i].main);
    ASSERT_EQ(b->getNumChildren(), 2u);
    auto* lod = dynamic_cast<osg::LOD*>(b->getChild(1));
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->getRangeMode(), osg::LOD::DISTANCE_FROM_EYE_POINT);
    ASSERT_EQ(lod->getNumChildren(), 1u);
    EXPECT_EQ(lod->getMinRange(0), 0.0f);
    EXPECT_EQ(lod->getMaxRange(0), expect[i].range);
    auto* lightGroup = dynamic_cast<osg::MatrixTransform*>(lod->getChild(0));
    ASSERT_NE(lightGroup, nullptr);
    EXPECT_TRUE(lightGroup->getMatrix().isIdentity());
    EXPECT_EQ(modelName(lightGroup), expect[i].light);
  }
  // Buildings of one kind share its light group.
  root = build(bldFile(0, 0, {rec(8, 0, 0, 40, 0), rec(8, 0, 50, 40, 50)}), &done);
  g = asGroup(root.get());
  auto lightOf = [&](unsigned i) { return asGroup(placed(g->getChild(i))->getChild(1))->getChild(0); };
  EXPECT_EQ(lightOf(0), lightOf(1));
  // A drawn kind without the grid is placed like a model building and gets
  // its (empty) light group too; no light model is looked for, so no light
  // distance is chosen for it.
  drawnKind(57, 20, 12, 15, 0);
  root = build(bldFile(0, 0, {rec(57, 0, 0, 20, 0)}), &done);
  EXPECT_TRUE(done);
  {
    osg::MatrixTransform* b = placed(asGroup(root.get())->getChild(0));
    ASSERT_EQ(b->getNumChildren(), 2u);
    EXPECT_GT(asGroup(b->getChild(0))->getNumChildren(), 0u);  // the drawn building
    auto* lod = dynamic_cast<osg::LOD*>(b->getChild(1));
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->getMaxRange(0), 0.0f);
    EXPECT_EQ(asGroup(lod->getChild(0))->getNumChildren(), 0u);
  }
  // Editing runs show the light group itself, without a level of detail.
  model.lodScene = false;
  root = build(file, &done);
  g = asGroup(root.get());
  const char* light[] = {"lg2_7", "lgh8", ""};
  for (unsigned i = 0; i < 3; ++i) {
    osg::MatrixTransform* b = placed(g->getChild(i));
    ASSERT_EQ(b->getNumChildren(), 2u);
    EXPECT_EQ(dynamic_cast<osg::LOD*>(b->getChild(1)), nullptr);
    EXPECT_EQ(modelName(b->getChild(1)), light[i]);
  }
}

TEST_F(ObjectsTest, BadRecordsAreSkippedWithAMessage) {
  writeKindModels(7);
  drawnKind(0, 10, 10, 10, 0);
  std::string bytes = bldFile(0, 0,
                              {rec(7, 0, 0, 40, 0), rec(300, 0, 50, 40, 50), rec(0, 0, 100, 40, 100),
                               rec(7, 0, 150, 40, 150, 'x'), rec(7, 0, 200, 40, 200)});
  bool done = false;
  CaptureStderr();
  osg::ref_ptr<osg::Node> root = build(bytes, &done);
  const std::string err = GetCapturedStderr();
  EXPECT_TRUE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 2u);
  EXPECT_THAT(err, testing::HasSubstr("kind 300 is not 0..255"));
  EXPECT_THAT(err, testing::HasSubstr("drawn kind 0 has no slot"));
  EXPECT_THAT(err, testing::HasSubstr("Parameter <tpov> in plGetBldCorns() is wrong..."));
}

TEST_F(ObjectsTest, DrawnKindsAsPrototypesOrInTheGrid) {
  // Kinds the grid's facade atlas knows.
  drawnKind(57, 20, 12, 15, 0);
  drawnKind(54, 16, 8, 9, 0);
  const std::string file = bldFile(0, 0, {rec(57, 0, 0, 20, 0), rec(54, 100, 100, 116, 100)});
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(file, &done);
  EXPECT_TRUE(done);
  osg::Group* g = asGroup(root.get());
  ASSERT_EQ(g->getNumChildren(), 2u);
  osg::Group* proto = asGroup(placed(g->getChild(0))->getChild(0));
  ASSERT_NE(proto, nullptr);
  ASSERT_EQ(proto->getNumChildren(), 1u);
  EXPECT_EQ(proto->getChild(0)->getName(), "geodeGr007");

  // With the grid: nothing under the root, the buildings in their cells.
  SceneGrid* sg = useGrid();
  root = build(file, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(asGroup(root.get())->getNumChildren(), 0u);
  EXPECT_EQ(sg->modelSideVerts[56]->size(), 16u);
  size_t walls = 0;
  for (auto& cell : sg->buildingCells)
    if (cell->sideVerts[0]) walls += cell->sideVerts[0]->size();
  EXPECT_EQ(walls, 32u);

  // A file cut short puts none of its buildings into the grid either.
  sg = useGrid();
  root = build(file.substr(0, file.size() - 1), &done);
  EXPECT_FALSE(done);
  EXPECT_TRUE(sg->buildingCells.empty());
}

// A building whose placement is no number is left out with message 7
// naming it, as the plan editor leaves it out of its table: the others
// stand, and the group keeps bounds that can be drawn.
TEST_F(ObjectsTest, ABuildingPlacedAtNoNumberIsLeftOutAlone) {
  writeKindModels(7);
  const float nan = std::nanf("");
  const struct {
    const char* what;
    scenegen::Building bad;
  } cases[] = {
      {"start x", rec(7, nan, 50, 40, 50)},
      {"end y", rec(7, 0, 50, 40, nan)},
      {"start y infinite", rec(7, 0, HUGE_VALF, 40, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    CaptureStderr();
    osg::ref_ptr<osg::Node> root = build(bldFile(0, 0, {rec(7, 0, 0, 40, 0), c.bad, rec(7, 0, 100, 40, 100)}), &done);
    const std::string err = GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_THAT(err, testing::ContainsRegex("message 7:.*Scene000.kvo2 \\(building 1\\)"));
    EXPECT_EQ(asGroup(root.get())->getNumChildren(), 2u);
    EXPECT_TRUE(root->getBound().valid());
    EXPECT_TRUE(std::isfinite(root->getBound().radius()));
  }
}
