// Street-name plates at every recorded crossing: what a missing or empty
// crossing file leaves untouched, a file of stretches too short for any
// plate, and a second placement.
#include <manipulators/SignStabs.h>

#include <cstdio>
#include <string>
#include <vector>

#include <osg/Group>

#include <kvo/files.h>
#include <scene/AuxCrossing.h>
#include <vorncar/TukFindNode.h>

#include "placed_plates.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

class SignStabs : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    addSegment(0, 0, 100, 0);        // 1 named
    addSegment(100, 0, 200, 0);      // 2 named, stopped at its joint with 1
    addSegment(100, 0, 100, 100);    // 3 unnamed
    addSegment(200, 0, 300, 0, 0);   // 4 named, no lanes
    t.stid[1] = t.stid[2] = 0;
    t.stid[4] = 1;
    signtest::seedPlates(t, root.get(), models.get());
    models->addChild(znMakeLineGeode(2, 1.0, 0, 0, 10, 0));
  }

  static std::string record(int seg) {
    return kvo1make::auxCrossingBytes({seg, {1, 2, 3, 4, 5, 6}});
  }

  std::size_t count(const char* name) {
    TukFindNodeAll finder(name);
    root->accept(finder);
    return finder.found.size();
  }

  void place() {
    ZNputAllStab(stab, bg, t, st, nullptr, joints, root.get(), models.get(), [this] { ++rebuilds; });
  }

  void expectUntouched() {
    EXPECT_EQ(t.l_nts, 0);
    EXPECT_EQ(t.l_pts, 1);
    EXPECT_EQ(stab.placedPlates, 0);
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(count("1^"), 1u);
    EXPECT_EQ(count("2^"), 1u);
    EXPECT_EQ(root->getNumChildren(), 1u);
  }

  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  StabState stab;
  SignEditorState st;
  BackgroundState bg;
  std::vector<StreetJoint> joints{{2, 1, 1, 2}};
  int rebuilds = 0;
};

TEST_F(SignStabs, AMissingOrShortCrossingFileIsRefusedWithTheTablesKept) {
  struct Case {
    const char* what;
    bool write;
    std::string bytes;
    int message;
  } cases[] = {
      {"missing", false, "", 3},
      {"empty", true, "", 5},
      {"one byte short of a record", true, record(1).substr(0, 27), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("aux_file.x01");
    if (c.write) {
      ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", c.bytes));
    }
    place();
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.message});
    expectUntouched();
    EXPECT_FALSE(bg.stabPlaced);
  }
}

TEST_F(SignStabs, EveryNamedCrossingAndItsJointsReachThePlacer) {
  // Segments 3 (unnamed), 4 (no lanes) and 99 (none such) place nothing;
  // the trailing part record is no record.
  std::string bytes = record(1) + record(3) + record(2) + record(4) + record(99) + record(2);
  ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", bytes + record(1).substr(0, 20)));
  place();
  // Stretches of 3 m are too short for any plate.
  EXPECT_EQ(stab.placedPlates, 0);
  EXPECT_EQ(t.l_nts, -1);
  EXPECT_EQ(t.l_pts, -1);
  EXPECT_EQ(count("1^") + count("2^"), 0u) << "the drawn crossing lines make way";
  // Nothing placed: nothing counts as placed.
  EXPECT_EQ(takeBoxes(), std::vector<int>{52});
  EXPECT_FALSE(bg.stabPlaced);
  EXPECT_EQ(root->getNumChildren(), 1u);
  EXPECT_EQ(rebuilds, 1);
  ASSERT_TRUE(stab.tAll && stab.mAll);
  EXPECT_EQ(stab.tAll->getName(), "t_all");
  EXPECT_EQ(stab.mAll->getName(), "m_all");
}

TEST_F(SignStabs, ASecondPlacementOnlyShowsItsMessage) {
  ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", record(1)));
  bg.stabPlaced = bg.stabShown = true;
  place();
  EXPECT_EQ(takeBoxes(), std::vector<int>{56});
  expectUntouched();
  EXPECT_TRUE(bg.stabPlaced && bg.stabShown);
}

}  // namespace
