// The simulator's buildings builder places what the editor's building file
// holds: its present entries, with the file's margins.
#include <manipulators/PlanBuildings.h>

#include <kvo1parm/Kvo1ParmClass.h>

#include "buildings_fixture.h"
#include "model/ParmLink.h"

namespace {

TEST_F(ObjectsTest, TheBuildingsBuilderPlacesWhatTheEditorSaved) {
  drawnKind(57, 20, 12, 15, 0);
  planedit::PlanTables t;
  t.sta_len = 3;
  t.sta_wid = 1;
  for (int k = 0; k < 3; ++k)
    t.bld[k] = planedit::BuildingEntry{57, 0, 'l', static_cast<std::uint8_t>(k == 1 ? planedit::kDeleted : 1),
                                       100.0f * k, 0, 100.0f * k + 26, 0};
  t.l_bld = 2;
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(planedit::makeBldFile(t), &done);
  EXPECT_TRUE(done);
  ASSERT_NE(root->asGroup(), nullptr);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 2u) << "the deleted entry is not in the file";
  EXPECT_EQ(kvo1make::roadParm().sta_len, 3);
  EXPECT_EQ(kvo1make::roadParm().sta_wid, 1);
}

}  // namespace
