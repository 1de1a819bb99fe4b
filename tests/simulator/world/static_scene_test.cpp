// The static scene of a street-network scene and the fountains.
#include <osg/Camera>
#include <osg/LOD>
#include <osg/Switch>

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmTesting.h"
#include "hostile_files.h"
#include "loader_fixture.h"
#include "sim_test_util.h"
#include "world/IslandScene.h"
#include "world/StaticScene.h"

using worldtest::childNames;
using Strings = std::vector<std::string>;

namespace {

// The prebuilt models are written before each test, because buildStaticScene ends the process when
// one is missing. The builders are fakes that log their calls, and w holds only a pointer to them.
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

// Gives null when the child is not a switch. The index itself must be within the group's range.
const osg::Switch* switchAt(const osg::Group* g, unsigned i) {
  return dynamic_cast<const osg::Switch*>(g->getChild(i));
}

TEST_F(StaticScene, StreetSceneHoldsItsGroupsInOrder) {
  builders.arcs = new osg::MatrixTransform;
  builders.arcs->setName("arcs");
  // This model is optional. It appears as the unnamed child between @sw004 and @sw013 and has no
  // switch of its own.
  worldtest::writeModel("_kvo_data/sky1000.ive");
  osg::ref_ptr<osg::Group> g = buildStaticScene(w);
  EXPECT_EQ(g->getName(), "StaticGroup");
  // the optional model keeps the file's node name: empty for ours
  EXPECT_EQ(childNames(g.get()), (Strings{"@sw001", "@sw003", "@sw004", "", "@sw013", "@sw014", "arcs"}));
  // Groups 13 and 14 do not go through the builders: one is a prebuilt model with the sky, the
  // other a prebuilt model alone.
  EXPECT_EQ(builders.calls, (Strings{"Gr001", "Gr003", "Gr004", "duga _kvo_data/duga/"}));

  struct Expect {
    unsigned index;
    bool on;
    Strings inner;
  };
  // Index 3 is left out because the optional model there is no switch. Groups 4 and 14 are built
  // but start switched off. In each group the prebuilt model comes first and the built part after
  // it.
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
    // The fake keeps its log between builds, so it is emptied for each case.
    builders.calls.clear();
    osg::ref_ptr<osg::Group> g = buildStaticScene(w);
    EXPECT_EQ(childNames(g.get()), c.switches);
    // The failing part is itself asked for, hence the one extra call: with part 3 not built, the
    // calls are Gr001 and Gr003 but only @sw001 exists.
    EXPECT_EQ(builders.calls.size(), c.switches.size() + 1) << "no sky, no arcs";
  }
}

TEST_F(StaticScene, MissingPrebuiltModelEndsTheProcessNamingIt) {
  for (int n : {1, 3, 4, 13, 14}) {
    clear();
    // Writes the models except number n, after clear() has removed those from SetUp.
    worldtest::writePrebuiltModels({n});
    char path[32];
    std::snprintf(path, sizeof path, "_kvo_data/_vgr_%03d.ive", n);
    EXPECT_EXIT(buildStaticScene(w), ::testing::ExitedWithCode(1), std::string("message 1: .*") + path);
  }
}

TEST_F(StaticScene, FixedScenesGetTheirOwnGroups) {
  // The relief flag selects the island, which builds under the same group name and also fills
  // perakBaseNode in the world.
  w.is_relief = true;
  testing::internal::CaptureStdout();
  osg::ref_ptr<osg::Group> island = buildStaticScene(w);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(island->getName(), "StaticGroup");
  EXPECT_TRUE(w.perakBaseNode.valid());
  // The flags are set one at a time, so that each build has a single fixed scene to choose.
  w.is_relief = false;
  w.is_perak = true;
  // the exam ground is built from its own models, not the street groups
  EXPECT_EXIT(buildStaticScene(w), ::testing::ExitedWithCode(2),
              "");
  EXPECT_TRUE(builders.calls.empty());
}

// The helicopter's parts as its manipulator looks them up by name.
class Helicopter : public StaticScene {
 protected:
  // The base class must run first, since it prepares the folder these models are written to.
  void SetUp() override {
    StaticScene::SetUp();
    for (const char* f : kFiles) worldtest::writeModel(std::string("_kvo_data/_hcop_01/") + f);
  }
  void TearDown() override {
    // Parameters set through parm live in shared state that outlasts the object. Without the reset
    // a mode set here would carry over into the next test.
    kvo2parm::resetSharedStateForTest();
    StaticScene::TearDown();
  }
  // Nine parts of the machine, two models for the indicator, and the globe, twelve in all.
  static constexpr const char* kFiles[] = {
      "body_out.ive", "vint.ive",   "rudder.ive",   "body_int.ive",  "vint1a.ive",    "vint1b.ive",
      "rudd1a.ive",   "rudd1b.ive", "vintcone.ive", "ind2-text.ive", "ind2-step.ive", "globe.ive"};
  Kvo2ParmClass parm;
};

TEST_F(Helicopter, SwitchesInOrderWithTheirStatesAndTransforms) {
  struct Case {
    bool indicator;
    Strings switches;
  };
  const Strings body = {"swhcop1", "swhcop2", "swhcop3", "swhcop4", "swhcop5",
                        "swhcop6", "swhcop7", "swhcop8", "swhcop9"};
  Strings withIndicator = body, without = body;
  // The indicator's switches go before the globe, so the globe is last either way, at index 11
  // with the indicator and 9 without.
  withIndicator.insert(withIndicator.end(), {"swind2t", "swind2s", "swhcglobe"});
  without.push_back("swhcglobe");
  for (const Case& c : {Case{true, withIndicator}, Case{false, without}}) {
    SCOPED_TRACE(c.indicator);
    osg::ref_ptr<osg::PositionAttitudeTransform> h = buildHelicopter(c.indicator);
    EXPECT_EQ(h->getName(), "hcop");
    EXPECT_EQ(h->getPosition(), osg::Vec3d(-5049, -1982, 141));
    // The attitude turns the model's x axis onto the world's y axis, a quarter turn.
    const osg::Vec3d nose = h->getAttitude() * osg::Vec3d(1, 0, 0);
    EXPECT_NEAR(nose.x(), 0, 1e-9);
    EXPECT_NEAR(nose.y(), 1, 1e-9);
    ASSERT_EQ(childNames(h.get()), c.switches);
    for (unsigned i = 0; i < h->getNumChildren(); ++i) {
      const osg::Switch* sw = switchAt(h.get(), i);
      ASSERT_NE(sw, nullptr) << c.switches[i];
      ASSERT_EQ(sw->getNumChildren(), 1u);
      // the exterior, the still rotors and the instruments show at start;
      // cockpit, blur and running parts wait for the helicopter
      EXPECT_EQ(sw->getValue(0), i < 3 || i >= 9) << c.switches[i];
    }
    struct Held {
      unsigned at;
      const char* transform;
    };
    const unsigned globe = static_cast<unsigned>(c.switches.size() - 1);
    // These parts hang under a named transform of their own, so they can be moved apart from the
    // body. They start at the identity, that is, in the pose of the model file.
    std::vector<Held> held = {{1, "hcop2"}, {2, "hcop3"}, {globe, "hcglobe"}};
    // Index 10 is swind2s, which exists only with the indicator; without it the list has no such
    // index.
    if (c.indicator) held.push_back({10, "ind2s"});
    for (const Held& e : held) {
      const auto* t = dynamic_cast<const osg::MatrixTransform*>(switchAt(h.get(), e.at)->getChild(0));
      ASSERT_NE(t, nullptr) << e.transform;
      EXPECT_EQ(t->getName(), e.transform);
      EXPECT_TRUE(t->getMatrix().isIdentity()) << e.transform;
    }
  }
}

TEST_F(Helicopter, MissingModelEndsTheProcessNamingTheFirstMissing) {
  struct Case {
    const char* missing;
    bool indicator;
    const char* named;
  };
  const Case cases[] = {{"vint.ive", true, "vint.ive"},
                        {"globe.ive", true, "globe.ive"},
                        {"ind2-step.ive", true, "ind2-step.ive"},
                        // without the indicator its models are not needed
                        {"ind2-text.ive", false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // One model is removed per case and written back at the end of the loop, so that exactly one
    // is missing each time.
    std::remove(("_kvo_data/_hcop_01/" + std::string(c.missing)).c_str());
    if (c.named)
      EXPECT_EXIT(buildHelicopter(c.indicator), ::testing::ExitedWithCode(2),
                  std::string("message 55: .*NOT FOUND <_kvo_data/_hcop_01/") + c.named + ">");
    else
      EXPECT_EQ(buildHelicopter(c.indicator)->getNumChildren(), 10u);
    worldtest::writeModel(std::string("_kvo_data/_hcop_01/") + c.missing);
  }
}

TEST_F(Helicopter, IslandHasItOnlyInTheHelicopterMode) {
  w.is_relief = true;
  w.parm = &parm;
  // The mode is set through parm, which the world must already point to when the island is built.
  parm.putPelgan(true);
  testing::internal::CaptureStdout();
  osg::ref_ptr<osg::Group> plain = buildStaticScene(w);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("PELGAN: no _kvo_data/_kb92/pkb92.ive\n"), std::string::npos);
  // sky dome and the four levels of detail: aircraft, two sites, site 5
  EXPECT_EQ(plain->getNumChildren(), 5u);
  // Built without the helicopter's file, the last child is an unnamed one and not "hcop".
  EXPECT_EQ(childNames(plain.get()).back(), "");

  // The reset also clears the mode, so it has to be set again before the second build.
  kvo2parm::resetSharedStateForTest();
  parm.putPelgan(true);
  // The file is empty: its presence alone adds the helicopter.
  put("____hcop.txt", "");
  osg::ref_ptr<osg::Group> flown = buildStaticScene(w);
  ASSERT_EQ(flown->getNumChildren(), 6u);
  EXPECT_EQ(childNames(flown.get()).back(), "hcop");
  // no second joystick: the keyboard lever's indicator is there
  EXPECT_EQ(flown->getChild(5)->asGroup()->getNumChildren(), 12u);
}

// One drawn-line record of 28 bytes.
std::string drawnLine(int kind, int subKind, int range, float x1, float y1, float x2, float y2) {
  // Kind, sub-kind and range are 16-bit values at offsets 0, 6 and 8; the two end points are four
  // floats from offset 12, ending at 28. The bytes in between stay zero.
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
  // The model is there, so the missing line file is the only reason for the null result.
  worldtest::writeModel("_kvo_data/fontan1.ive");
  EXPECT_FALSE(createFountain(w).valid());
}

TEST_F(Fountains, EachFountainStandsAtItsMidpointWithJetsUnlessRainOrWinter) {
  worldtest::writeModel("_kvo_data/fontan1.ive");
  // Of the four whole records only those of kind 9 and sub-kind 3 are fountains, the first and the
  // last. The other two differ in one field each.
  put("Scene000.ld2", drawnLine(9, 3, 300, 10, 20, 30, 40) + drawnLine(9, 2, 300, 0, 0, 0, 0) +
                          drawnLine(4, 3, 300, 0, 0, 0, 0) + drawnLine(9, 3, 150, -4, 0, 4, 0) +
                          std::string(10, '\0'));  // a short tail ends the file
  struct Case {
    const char* rain;
    unsigned children;
  };
  // Two fountains give four children when dry, basin and jets in turn, and two in rain, when the
  // jets are left out.
  for (const Case& c : {Case{"0\n", 4}, Case{"1\n", 2}}) {
    SCOPED_TRACE(c.rain);
    put("tkrmode3.out", c.rain);
    osg::ref_ptr<osg::MatrixTransform> root = createFountain(w);
    ASSERT_TRUE(root.valid());
    EXPECT_TRUE(root->getMatrix().isIdentity());
    ASSERT_EQ(root->getNumChildren(), c.children);
    const auto* first = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
    ASSERT_NE(first, nullptr);
    // The midpoint of (10, 20) and (30, 40).
    EXPECT_EQ(first->getMatrix().getTrans(), osg::Vec3d(20, 30, 0));
    const auto* lod = dynamic_cast<const osg::LOD*>(first->getChild(0));
    ASSERT_NE(lod, nullptr);
    // The record's range field becomes the distance at which the model stops being drawn.
    EXPECT_FLOAT_EQ(lod->getMaxRange(0), 300);
    if (c.children == 4) {
      const auto* jets = dynamic_cast<osg::MatrixTransform*>(root->getChild(1));
      // The jets stand at the same midpoint, 3 units higher.
      EXPECT_EQ(jets->getMatrix().getTrans(), osg::Vec3d(20, 30, 3));
      EXPECT_EQ(jets->getChild(0)->asGroup()->getChild(0)->getName(), "jets");
      // Index 2, because the jets of the first fountain take index 1.
      const auto* second = dynamic_cast<osg::MatrixTransform*>(root->getChild(2));
      EXPECT_EQ(second->getMatrix().getTrans(), osg::Vec3d(0, 0, 0));
      EXPECT_FLOAT_EQ(static_cast<const osg::LOD*>(second->getChild(0))->getMaxRange(0), 150);
    }
  }
}

// The drawn-line and weather files in hostile hands: one that is no regular
// file is said with message 5; without the drawn lines there are no
// fountains, without the weather no rain (the jets stand).
TEST_F(Fountains, FilesThatAreNoFilesAreSaidAndReadAsMissing) {
  worldtest::writeModel("_kvo_data/fontan1.ive");
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("Scene000.ld2", k));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(createFountain(w).valid());
    EXPECT_TRUE(kvotest::saysMessage(::testing::internal::GetCapturedStderr(), 5, "Scene000.ld2"));
    // The planted thing must go before a regular file can be written under the same name.
    kvotest::removeAny("Scene000.ld2");
    put("Scene000.ld2", drawnLine(9, 3, 300, 10, 20, 30, 40));
    ASSERT_TRUE(kvotest::plant("tkrmode3.out", k));
    ::testing::internal::CaptureStderr();
    osg::ref_ptr<osg::MatrixTransform> root = createFountain(w);
    EXPECT_TRUE(kvotest::saysMessage(::testing::internal::GetCapturedStderr(), 5, "tkrmode3.out"));
    ASSERT_TRUE(root.valid());
    // One fountain and its jets: an unreadable weather file counts as no rain.
    EXPECT_EQ(root->getNumChildren(), 2u);
    kvotest::removeAny("tkrmode3.out");
    kvotest::removeAny("Scene000.ld2");
  }
}

TEST_F(Fountains, MissingModelMattersOnlyWhenThereIsAFountain) {
  // Sub-kind 2 is no fountain. The line file exists, so the result is an empty root and not null,
  // and the absent model is not reported.
  put("Scene000.ld2", drawnLine(9, 2, 300, 0, 0, 1, 1));
  osg::ref_ptr<osg::MatrixTransform> none = createFountain(w);
  ASSERT_TRUE(none.valid());
  EXPECT_EQ(none->getNumChildren(), 0u);

  put("Scene000.ld2", drawnLine(9, 3, 300, 0, 0, 1, 1));
  ::testing::internal::CaptureStderr();
  // Once a fountain needs the model, its absence gives null and message 1. Unlike the prebuilt
  // models of the static scene, it does not end the process.
  EXPECT_FALSE(createFountain(w).valid());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("message 1: "), std::string::npos);
}

}  // namespace
