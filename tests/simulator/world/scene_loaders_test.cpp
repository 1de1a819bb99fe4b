// The scene group loaders: group and switch names, what each switch holds,
// the empty group of a part not built, and the end of the process when a
// prebuilt model is missing.
#include <osg/Switch>

#include <cstdio>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "loader_fixture.h"
#include "sim_test_util.h"
#include "world/SceneLoaders.h"

using worldtest::childNames;
using Strings = std::vector<std::string>;

namespace {

// The world state points to the builders, which are declared before it and so are destroyed after
// it.
class SceneLoaders : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    // The models are written below the current folder, so the base class has to set that folder up
    // first.
    worldtest::writePrebuiltModels();
    w.builders = &builders;
    // An open file for the loaders to hand on to the builders. It may be null if none could be
    // made, hence the check in TearDown.
    file = std::tmpfile();
  }
  void TearDown() override {
    if (file) std::fclose(file);
    WorkFolder::TearDown();
  }
  worldtest::FakeBuilders builders;
  WorldState w;
  std::FILE* file = nullptr;
};

struct LoaderCase {
  const char* what;
  std::function<osg::ref_ptr<osg::Group>(WorldState&, std::FILE*)> load;
  const char* group;
  int number;             // the builder's group number (0: always built)
  Strings switches;       // in order
  Strings firstInner;     // what the first switch's child 0 holds
};

// The test of missing models picks its loaders from here by index, so a new row belongs at the
// end. The lights need a wrapper because their loader takes no file.
const LoaderCase kLoaders[] = {
    {"dynamic", loadDynamicGroup, "DynamicGroup", 2, {"@sw002", "@sw005", "@sw006"},
     {"_vgr_002", "geodeGr002"}},
    {"buildings", loadBuildingsGroup, "BuildingsGroup", 7, {"@sw007"}, {"_vgr_007", "geodeGr007"}},
    {"signs", loadZnaksGroup, "ZnaksGroup", 8, {"@sw008"}, {"_vgr_008", "geodeGr008"}},
    {"objects", loadNobGroup, "_NOB_Group", 12, {"@sw012"}, {"_vgr_012", "geodeGr012"}},
    {"names", loadStreetNamesGroup, "StreetNamesGroup", 10, {"@sw010"}, {"_vgr_010", "geodeGr010"}},
    {"lights", [](WorldState& w, std::FILE*) { return loadTrafficLightsGroup(w); },
     "TrafficLightsGroup", 0, {"@sw009"}, {"_vgr_009", "lights"}},
};

TEST_F(SceneLoaders, GroupsHoldTheirSwitchesInOrderEachOnWithPrebuiltThenBuilt) {
  for (const LoaderCase& c : kLoaders) {
    SCOPED_TRACE(c.what);
    osg::ref_ptr<osg::Group> g = c.load(w, file);
    ASSERT_TRUE(g.valid());
    EXPECT_EQ(g->getName(), c.group);
    EXPECT_EQ(childNames(g.get()), c.switches);
    for (unsigned i = 0; i < g->getNumChildren(); ++i) {
      osg::Switch* sw = dynamic_cast<osg::Switch*>(g->getChild(i));
      ASSERT_NE(sw, nullptr);
      // Each switch holds a single inner group, which is on; the models hang below that group.
      ASSERT_EQ(sw->getNumChildren(), 1u);
      EXPECT_TRUE(sw->getValue(0));
    }
    // writeModel gives its groups no name, so a name such as "_vgr_002" must be set while loading.
    // The prebuilt model comes before the built one.
    const osg::Group* inner = g->getChild(0)->asSwitch()->getChild(0)->asGroup();
    EXPECT_EQ(childNames(inner), c.firstInner);
  }
  // The scene files reach their builders; the lights are computed here
  // when no cluster says otherwise.
  EXPECT_TRUE(builders.fileGiven);
  EXPECT_TRUE(builders.lightsPrimary);
}

TEST_F(SceneLoaders, DynamicGroupKeepsMarkingsAndLawnsUnderTheirOwnSwitches) {
  osg::ref_ptr<osg::Group> g = loadDynamicGroup(w, file);
  ASSERT_EQ(g->getNumChildren(), 3u);
  // The road builder gets these two groups to fill, so each must end up behind the prebuilt model
  // of its own number and not under the road's switch.
  EXPECT_EQ(childNames(g->getChild(1)->asSwitch()->getChild(0)->asGroup()),
            (Strings{"_vgr_005", "geodeGr005"}));
  EXPECT_EQ(childNames(g->getChild(2)->asSwitch()->getChild(0)->asGroup()),
            (Strings{"_vgr_006", "geodeGr006"}));
}

TEST_F(SceneLoaders, PartNotBuiltGivesAnEmptyGroupAndAReloadAnotherOne) {
  // These are the group numbers in the table other than 0. For the dynamic group number 2 alone
  // decides: when the road is not built, the markings and lawns are left out too.
  builders.notBuilt = {2, 7, 8, 10, 12};
  for (const LoaderCase& c : kLoaders) {
    if (c.number == 0) continue;
    SCOPED_TRACE(c.what);
    osg::ref_ptr<osg::Group> first = c.load(w, file);
    osg::ref_ptr<osg::Group> again = c.load(w, file);
    EXPECT_EQ(first->getName(), c.group);
    EXPECT_EQ(first->getNumChildren(), 0u);
    // Both groups are still held here, so the second cannot have taken over the address of the
    // first; different pointers prove a new group.
    EXPECT_NE(first.get(), again.get());
    EXPECT_EQ(again->getNumChildren(), 0u);
  }
}

TEST_F(SceneLoaders, MissingPrebuiltModelEndsTheProcessNamingIt) {
  struct Missing {
    const LoaderCase* loader;
    std::set<int> missing;
    const char* path;
  };
  // In the first row three models are missing, and the one named must be 005, although 2 is the
  // smallest number in the set.
  const Missing cases[] = {
      {&kLoaders[0], {5, 6, 2}, "_kvo_data/_vgr_005.ive"},  // the first in the table's order
      {&kLoaders[0], {6}, "_kvo_data/_vgr_006.ive"},        // after 005 was read
      {&kLoaders[0], {2}, "_kvo_data/_vgr_002.ive"},
      {&kLoaders[1], {7}, "_kvo_data/_vgr_007.ive"},
      {&kLoaders[2], {8}, "_kvo_data/_vgr_008.ive"},
      {&kLoaders[3], {12}, "_kvo_data/_vgr_012.ive"},
      {&kLoaders[4], {10}, "_kvo_data/_vgr_010.ive"},
      {&kLoaders[5], {9}, "_kvo_data/_vgr_009.ive"},
  };
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.path);
    // SetUp has written every model, so the folder is emptied before the row's incomplete set is
    // written.
    clear();
    worldtest::writePrebuiltModels(c.missing);
    // The load runs in a child process, so w and the builders stay as they were for the next row.
    EXPECT_EXIT(c.loader->load(w, file), ::testing::ExitedWithCode(1),
                std::string("message 1: .*") + c.path);
  }
}

}  // namespace
