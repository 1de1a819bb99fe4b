// The static scene of a street-network scene and the fountains.
#include <osg/Camera>
#include <osg/LOD>
#include <osg/Switch>

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "StaticScene.h"
#include "sim_test_util.h"
#include "loader_fixture.h"

using worldtest::childNames;
using Strings = std::vector<std::string>;

namespace {

class StaticScene : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    worldtest::writePrebuiltModels();
    w.builders = &builders;
  }
  worldtest::FakeBuilders builders;
  WorldState w;
};

const osg::Switch* switchAt(const osg::Group* g, unsigned i) {
  return dynamic_cast<const osg::Switch*>(g->getChild(i));
}

TEST_F(StaticScene, StreetSceneHoldsItsGroupsInOrder) {
  builders.arcs = new osg::MatrixTransform;
  builders.arcs->setName("arcs");
  worldtest::writeModel("_kvo_data/sky1000.ive");
  osg::ref_ptr<osg::Group> g = buildStaticScene(w);
  EXPECT_EQ(g->getName(), "StaticGroup");
  // the optional model keeps the file's node name: empty for ours
  EXPECT_EQ(childNames(g.get()), (Strings{"@sw001", "@sw003", "@sw004", "", "@sw013", "@sw014", "arcs"}));
  EXPECT_EQ(builders.calls, (Strings{"Gr001", "Gr003", "Gr004", "duga _kvo_data/duga/"}));

  struct Expect {
    unsigned index;
    bool on;
    Strings inner;
  };
  for (const Expect& e : {Expect{0, true, {"_vgr_001", "geodeGr001"}},
                          Expect{1, true, {"_vgr_003", "geodeGr003"}},
                          Expect{2, false, {"_vgr_004", "geodeGr004"}},
                          Expect{4, true, {"_vgr_013", ""}},
                          Expect{5, false, {"_vgr_014"}}}) {
    SCOPED_TRACE(e.index);
    const osg::Switch* sw = switchAt(g.get(), e.index);
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->getNumChildren(), 1u);
    EXPECT_EQ(sw->getValue(0), e.on);
    EXPECT_EQ(childNames(sw->getChild(0)->asGroup()), e.inner);
  }
  // the sky of group 13 is the dome under its own camera
  EXPECT_NE(dynamic_cast<const osg::Camera*>(switchAt(g.get(), 4)->getChild(0)->asGroup()->getChild(1)),
            nullptr);
}

TEST_F(StaticScene, PartNotBuiltStopsTheBuildBeforeItsSwitch) {
  struct Case {
    std::set<int> notBuilt;
    Strings switches;
  };
  for (const Case& c : {Case{{1}, {}}, Case{{3}, {"@sw001"}}, Case{{4}, {"@sw001", "@sw003"}}}) {
    builders.notBuilt = c.notBuilt;
    builders.calls.clear();
    osg::ref_ptr<osg::Group> g = buildStaticScene(w);
    EXPECT_EQ(childNames(g.get()), c.switches);
    EXPECT_EQ(builders.calls.size(), c.switches.size() + 1) << "no sky, no arcs";
  }
}

TEST_F(StaticScene, MissingPrebuiltModelEndsTheProcessNamingIt) {
  for (int n : {1, 3, 4, 13, 14}) {
    clear();
    worldtest::writePrebuiltModels({n});
    char path[32];
    std::snprintf(path, sizeof path, "_kvo_data/_vgr_%03d.ive", n);
    EXPECT_EXIT(buildStaticScene(w), ::testing::ExitedWithCode(1), std::string("message 1: .*") + path);
  }
}

TEST_F(StaticScene, FixedScenesGetTheirOwnGroups) {
  w.is_relief = true;
  osg::ref_ptr<osg::Group> island = buildStaticScene(w);
  EXPECT_EQ(island->getName(), "StaticGroup");
  EXPECT_TRUE(w.perakBaseNode.valid());
  w.is_relief = false;
  w.is_perak = true;
  // the exam ground is built from its own models, not the street groups
  EXPECT_EXIT(buildStaticScene(w), ::testing::ExitedWithCode(2),
              "");
  EXPECT_TRUE(builders.calls.empty());
}

// One drawn-line record of 28 bytes.
std::string drawnLine(int kind, int subKind, int range, float x1, float y1, float x2, float y2) {
  std::string r(28, '\0');
  const std::int16_t k = kind, s = subKind, v = range;
  std::memcpy(&r[0], &k, 2);
  std::memcpy(&r[6], &s, 2);
  std::memcpy(&r[8], &v, 2);
  const float xy[4] = {x1, y1, x2, y2};
  std::memcpy(&r[12], xy, 16);
  return r;
}

class Fountains : public StaticScene {};

TEST_F(Fountains, WithoutDrawnLineFileThereIsNoNode) {
  worldtest::writeModel("_kvo_data/fontan1.ive");
  EXPECT_FALSE(createFountain(w).valid());
}

TEST_F(Fountains, EachFountainStandsAtItsMidpointWithJetsUnlessRainOrWinter) {
  worldtest::writeModel("_kvo_data/fontan1.ive");
  put("Scene000.ld2", drawnLine(9, 3, 300, 10, 20, 30, 40) + drawnLine(9, 2, 300, 0, 0, 0, 0) +
                          drawnLine(4, 3, 300, 0, 0, 0, 0) + drawnLine(9, 3, 150, -4, 0, 4, 0) +
                          std::string(10, '\0'));  // a short tail ends the file
  struct Case {
    const char* rain;
    unsigned children;
  };
  for (const Case& c : {Case{"0\n", 4}, Case{"1\n", 2}}) {
    SCOPED_TRACE(c.rain);
    put("tkrmode3.out", c.rain);
    osg::ref_ptr<osg::MatrixTransform> root = createFountain(w);
    ASSERT_TRUE(root.valid());
    EXPECT_TRUE(root->getMatrix().isIdentity());
    ASSERT_EQ(root->getNumChildren(), c.children);
    const auto* first = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getMatrix().getTrans(), osg::Vec3d(20, 30, 0));
    const auto* lod = dynamic_cast<const osg::LOD*>(first->getChild(0));
    ASSERT_NE(lod, nullptr);
    EXPECT_FLOAT_EQ(lod->getMaxRange(0), 300);
    if (c.children == 4) {
      const auto* jets = dynamic_cast<osg::MatrixTransform*>(root->getChild(1));
      EXPECT_EQ(jets->getMatrix().getTrans(), osg::Vec3d(20, 30, 3));
      EXPECT_EQ(jets->getChild(0)->asGroup()->getChild(0)->getName(), "jets");
      const auto* second = dynamic_cast<osg::MatrixTransform*>(root->getChild(2));
      EXPECT_EQ(second->getMatrix().getTrans(), osg::Vec3d(0, 0, 0));
      EXPECT_FLOAT_EQ(static_cast<const osg::LOD*>(second->getChild(0))->getMaxRange(0), 150);
    }
  }
}

TEST_F(Fountains, MissingModelMattersOnlyWhenThereIsAFountain) {
  put("Scene000.ld2", drawnLine(9, 2, 300, 0, 0, 1, 1));
  osg::ref_ptr<osg::MatrixTransform> none = createFountain(w);
  ASSERT_TRUE(none.valid());
  EXPECT_EQ(none->getNumChildren(), 0u);

  put("Scene000.ld2", drawnLine(9, 3, 300, 0, 0, 1, 1));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(createFountain(w).valid());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("message 1: "), std::string::npos);
}

}  // namespace
