// Drawn lines of "Scene000.ld1" and "Scene000.ld2": markings, lawn strips
// and fences of the scene grid, rows of lamps and benches.
#include <gtest/gtest.h>

#include <osg/LOD>

#include <cmath>

#include "grid/Gazon.h"
#include "grid/GridEnv.h"
#include "grid/RoadLine.h"
#include "things_fixture.h"

using scenegen::drawnLineFile;
using scenegen::drawnLine;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class DrawnLinesTest : public ThingsTest {
 protected:
  void SetUp() override {
    ThingsTest::SetUp();
    writeModel("_kvo_data/fi_lamp1.ive", "lamp");
    writeModel("_kvo_data/fibench1.ive", "bench");
  }
  // An empty list writes no file and leaves one from an earlier call in place, which is why tests
  // that draw repeatedly remove the files between calls. The result is null when the model returns
  // no node.
  osg::ref_ptr<osg::Group> draw(const std::vector<scenegen::DrawnLine>& first,
                                const std::vector<scenegen::DrawnLine>& second) {
    if (!first.empty()) put("Scene000.ld1", drawnLineFile(first, false));
    if (!second.empty()) put("Scene000.ld2", drawnLineFile(second, true));
    osg::ref_ptr<osg::Node> n = model.KVOdrawLD12();
    return n ? n->asGroup() : nullptr;
  }
};

}  // namespace

// The arguments 2 and 5 make a step of 2.5, so the last item must lie before the length minus
// 0.625. For length 10 the limit is 9.375 and the row ends at 7.5; for 10.7 it is 10.075, which
// lets an item stand at 10. Kind 4 uses the bench model like kind 2 but raises it by 0.4.
TEST_F(DrawnLinesTest, RowsStandEveryStepUntilAQuarterStepBeforeTheEnd) {
  struct Case {
    float length;
    int kind;
    std::vector<double> at;
    double z;
    const char* name;
  } cases[] = {{10, 1, {0, 2.5, 5, 7.5}, 0, "lamp"},
               {10.7f, 2, {0, 2.5, 5, 7.5, 10}, 0, "bench"},
               {10, 4, {0, 2.5, 5, 7.5}, 0.4, "bench"}};
  for (const Case& c : cases) {
    // Along the diagonal: the row turns with its line.
    const float k = c.length / std::sqrt(2.0f);
    // The final 250 is the viewing distance and comes back below as the LOD's maximum range.
    osg::ref_ptr<osg::Group> g = draw({}, {drawnLine(9, 100, 50, 100 + k, 50 + k, 2, 5, c.kind, 250)});
    ASSERT_TRUE(g.valid());
    ASSERT_EQ(g->getNumChildren(), c.at.size()) << c.length;
    for (unsigned i = 0; i < c.at.size(); ++i) {
      auto* t = dynamic_cast<osg::MatrixTransform*>(g->getChild(i));
      ASSERT_NE(t, nullptr);
      const osg::Vec3d p = osg::Vec3d(0, 0, 0) * t->getMatrix();
      EXPECT_NEAR(p.x(), 100 + c.at[i] / std::sqrt(2.0), 1e-4);
      EXPECT_NEAR(p.y(), 50 + c.at[i] / std::sqrt(2.0), 1e-4);
      EXPECT_NEAR(p.z(), c.z, 1e-6);
      // The item's own x axis must point along the line, and on a diagonal that means equal x and
      // y parts.
      const osg::Vec3d ahead = osg::Vec3d(1, 0, 0) * t->getMatrix() - p;
      EXPECT_NEAR(ahead.x(), ahead.y(), 1e-6);
      auto* lod = dynamic_cast<osg::LOD*>(t->getChild(0));
      ASSERT_NE(lod, nullptr);
      EXPECT_FLOAT_EQ(lod->getMaxRange(0), 250);
      EXPECT_EQ(lod->getChild(0)->getName(), c.name);
      // One model per build, shared by the row.
      EXPECT_EQ(lod->getChild(0),
                dynamic_cast<osg::LOD*>(g->getChild(0)->asGroup()->getChild(0))->getChild(0));
    }
    std::remove("Scene000.ld2");
  }
}

// A record that is refused or ignored does not stop the run: the call still returns a valid group,
// just without children.
TEST_F(DrawnLinesTest, RefusedRowsAndRecordsThatAddNothing) {
  CaptureStderr();
  // A step of 0 or less would never advance; a fountain (3) and kinds
  // without a model add nothing here; markings of types 7..9 in the first
  // file, and lawns and fences without a scene grid, add nothing.
  osg::ref_ptr<osg::Group> g = draw({drawnLine(7, 0, 0, 10, 0, 2, 5), drawnLine(8, 0, 0, 10, 0), drawnLine(9, 0, 0, 10, 0)},
                                    {drawnLine(9, 0, 0, 10, 0, 0, 0, 1, 100), drawnLine(9, 0, 0, 10, 0, -2, 5, 2, 100),
                                     drawnLine(9, 0, 0, 10, 0, 2, 5, 3, 100), drawnLine(9, 0, 0, 10, 0, 2, 5, 5, 100),
                                     drawnLine(7, 0, 0, 10, 0, 2, 5, 5, 0, 1), drawnLine(8, 0, 0, 10, 0, 1, 5, 2),
                                     drawnLine(12, 0, 0, 10, 0)});
  const std::string err = GetCapturedStderr();
  ASSERT_TRUE(g.valid());
  EXPECT_EQ(g->getNumChildren(), 0u);
  EXPECT_NE(err.find("kvomake05(KVOdrawLD12): row step <= 0, row skipped"), std::string::npos)
      << err;
  // Missing files are no error.
  std::remove("Scene000.ld1");
  // With both files gone the result is an empty group and not null, so it can be used without a
  // check.
  std::remove("Scene000.ld2");
  g = model.KVOdrawLD12()->asGroup();
  EXPECT_EQ(g->getNumChildren(), 0u);
}

TEST_F(DrawnLinesTest, MarkingsOfTypesOneToSixInBothFiles) {
  // Dashed lines take their segment from the road build they end.
  model.tuning.iotr = 1;
  std::vector<scenegen::DrawnLine> marks;
  // Each type gets its own line at a different y, and every record adds one child: six types in
  // two files make twelve.
  for (int t = 1; t <= 6; ++t) marks.push_back(drawnLine(t, 0, 10.0f * t, 30, 10.0f * t));
  osg::ref_ptr<osg::Group> g = draw(marks, marks);
  ASSERT_TRUE(g.valid());
  EXPECT_EQ(g->getNumChildren(), 12u);
}

TEST_F(DrawnLinesTest, ShortRowsAndMissingModelsEndTheRun) {
  EXPECT_EXIT(draw({}, {drawnLine(9, 0, 0, 0.9f, 0, 0, 5, 1, 100)}), testing::ExitedWithCode(2),
              "message 55:.*kvomake05\\(KVOdrawLD12\\): len0<1.0 for FI");
  // Removed here in the parent process, so the child started next finds no bench model for its row
  // of kind 2.
  std::remove("_kvo_data/fibench1.ive");
  EXPECT_EXIT(draw({}, {drawnLine(9, 0, 0, 10, 0, 2, 5, 2, 100)}), testing::ExitedWithCode(2),
              "message 55:.*kvomake05\\(KVOdrawLD12\\): !finode");
}

// Fences and lawns are written into the cells of the scene grid, so the returned group stays empty
// and the vertices are read from the grid instead. Drawing a fence needs its own height and kind,
// and both settings must hold their earlier values afterwards, so they are noted before the call.
TEST_F(DrawnLinesTest, FencesAndLawnStripsGoIntoTheGridAndKeepTheFenceSettings) {
  SceneGrid* sg = useGrid();
  const double height = model.sceneEnv().zab_h;
  const std::int16_t kind = model.tuning.zab_tip;
  osg::ref_ptr<osg::Group> g =
      draw({}, {drawnLine(8, 10, 10, 40, 10, 1, 25, 3), drawnLine(7, -20, -20, -20, -60, 2, 5, 5, 0, 3)});
  ASSERT_TRUE(g.valid());
  EXPECT_EQ(g->getNumChildren(), 0u);
  EXPECT_EQ(model.sceneEnv().zab_h, height);
  EXPECT_EQ(model.tuning.zab_tip, kind);
  std::vector<osg::Vec3> fence, lawn;
  // Vertices are gathered from all cells, so the test does not depend on which cell a line falls
  // into.
  for (auto& c : sg->zaborCells) fence.insert(fence.end(), c->zaborZbRect.verts->begin(), c->zaborZbRect.verts->end());
  for (auto& c : sg->roadLineCells) {
    auto v = c->texturedVerts.find("_kvo_texu/freegz/freegz03.jpg");
    if (v != c->texturedVerts.end()) lawn.insert(lawn.end(), v->second->begin(), v->second->end());
  }
  ASSERT_EQ(fence.size(), 4u);
  // The z is compared with itself, so only the x and y of the fence's first two corners are
  // checked.
  EXPECT_EQ(fence[0], osg::Vec3(10, 10, fence[0].z()));
  EXPECT_EQ(fence[1], osg::Vec3(40, 10, fence[1].z()));
  // A strip 2.5 wide at height 0.50 around the line running along -y: its
  // left side lies at x + 1.25.
  ASSERT_EQ(lawn.size(), 4u);
  // The strip's half width is 1.25, so around x -20 its sides lie at -18.75 and -21.25. The
  // corners go down the left side and start back up the right.
  EXPECT_NEAR(lawn[0].x(), -18.75, 1e-5);
  EXPECT_NEAR(lawn[0].y(), -20, 1e-5);
  EXPECT_NEAR(lawn[1].x(), -18.75, 1e-5);
  EXPECT_NEAR(lawn[1].y(), -60, 1e-5);
  EXPECT_NEAR(lawn[2].x(), -21.25, 1e-5);
  EXPECT_NEAR(lawn[2].y(), -60, 1e-5);
  for (const osg::Vec3& p : lawn) EXPECT_FLOAT_EQ(p.z(), 0.5f);
}
