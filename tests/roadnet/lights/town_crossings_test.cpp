// The demo town as the simulator meets it: the crossing records (with the
// town's one-way pair, the sign builder's "Scene000.x02") and the road
// builder's solid pieces read into the street network, and the light heads
// stood at the avenue's four-way junctions.
#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/PositionAttitudeTransform>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo/files.h>
#include <kvo/process.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrafficLightHeads.h>
#include <roadnet/TrafficLightModels.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/CrossingFile.h>
#include <scene/Kvo1MakeClass.h>
#include "demo_install.h"
#include "test_util.h"
#include "scene_network.h"

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace {

std::set<std::string> nodeNames(osg::Node* root) {
  struct Names : osg::NodeVisitor {
    Names() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& n) override {
      if (!n.getName().empty()) found.insert(n.getName());
      traverse(n);
    }
    std::set<std::string> found;
  } v;
  root->accept(v);
  return v.found;
}

// Ground positions of the light heads below root.
std::vector<osg::Vec2d> headPositions(osg::Node* root) {
  struct Heads : osg::NodeVisitor {
    Heads() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::PositionAttitudeTransform& t) override {
      if (dynamic_cast<TrafficLightPAT*>(&t)) found.emplace_back(t.getPosition().x(), t.getPosition().y());
      traverse(t);
    }
    std::vector<osg::Vec2d> found;
  } v;
  root->accept(v);
  return v.found;
}

class TownCrossings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_TRUE(dir_.enter());
    StateRecorder::setInstanceForTest(new StateRecorder());
  }
  void TearDown() override {
    StateRecorder::setInstanceForTest(nullptr);
    dir_.leave();
  }
  kvotest::WorkFolder dir_;
};

}  // namespace

TEST_F(TownCrossings, BuilderRecordsStandTheAvenuesLights) {
  // The one-way pair (class 100) turns the crossing switch on: the road
  // builder hands the crossings over to the sign builder, whose file the
  // installation ships and the simulator reads.
  ASSERT_EQ(kvo1make::crossingFile(), "Scene000.x02");
  std::string installed, installedRoad;
  ASSERT_TRUE(kvo::readFile("Scene000.x02", installed));
  ASSERT_FALSE(installed.empty());
  ASSERT_EQ(installed.size() % CrossingRecord::kSize, 0u);
  ASSERT_TRUE(kvo::readFile("aux_file.x02", installedRoad));

  // The roads and signs built as the simulator builds them: both crossing
  // files come out the same as the installed ones (the sign builder keeps
  // the existing "Scene000.x02" and writes "dummy.x02"), and the street
  // network takes the road builder's solid pieces from the same model.
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  model.lawnsOn = true;
  bool done = false;
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  osg::ref_ptr<osg::Node> road = model.KVOmakeGr002(&done, marking.get(), lawn.get());
  ASSERT_TRUE(done);
  std::FILE* f = std::fopen("Scene000.kvo4", "rb");
  ASSERT_NE(f, nullptr);
  osg::ref_ptr<osg::Node> signs = model.KVOmakeGr008(&done, f);
  std::fclose(f);
  ASSERT_TRUE(done);
  std::string rebuilt, rebuiltRoad, kept;
  ASSERT_TRUE(kvo::readFile("aux_file.x02", rebuiltRoad));
  EXPECT_EQ(rebuiltRoad, installedRoad);
  ASSERT_TRUE(kvo::readFile("dummy.x02", rebuilt));
  EXPECT_EQ(rebuilt, installed);
  ASSERT_TRUE(kvo::readFile("Scene000.x02", kept));
  EXPECT_EQ(kept, installed);

  testing::internal::CaptureStdout();
  VornStreetManager::instance()->init(&model);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("initSolidLines"), std::string::npos) << said;
  for (int g = 0; g <= model.l_asol; ++g)
    EXPECT_NE(VornStreetManager::instance()->getSegmentById(model.asol[g]), nullptr) << g;

  VornMakeClass vm;
  vm.setModelLoader([](const std::string& path) -> osg::Node* {
    auto* n = new osg::Group;
    n->setName(path);
    return n;
  });
  f = std::fopen(kvo1make::crossingFile().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  vm.loadZeboutFromFile(f);
  std::fclose(f);

  // Every record reached its segment end, with the stop line where the
  // record puts it.
  f = std::fopen(kvo1make::crossingFile().c_str(), "rb");
  const std::vector<CrossingRecord> records = readCrossingRecords(f);
  std::fclose(f);
  ASSERT_EQ(records.size(), installed.size() / CrossingRecord::kSize);
  for (const CrossingRecord& r : records) {
    SCOPED_TRACE(r.segmentId());
    VornStreetSegment* s = VornStreetManager::instance()->getSegmentById(r.segmentId());
    ASSERT_NE(s, nullptr);
    const bool first = r.end() == 1;
    EXPECT_NE(first ? s->getBeginZebout(true) : s->getEndZebout(true), nullptr);
    const double stop = first ? s->info().beginStopline : s->info().endStopline;
    EXPECT_NEAR(stop, s->getDistance(osg::Vec2f(r.stopLineX(), r.stopLineY()), true), 1e-3);
  }

  // The avenue's four-way junctions at x = -300, 0 and 300: a car head and
  // a pedestrian head on every approach.
  osg::ref_ptr<osg::Node> lights = vm.makeTrafficLights(true);
  const std::set<std::string> names = nodeNames(lights.get());
  int approaches = 0;
  for (int i = 1; i <= model.l_st; ++i)
    for (int end : {1, 2}) {
      const int k = end == 1 ? model.c1st[i] : model.c2st[i];
      if (k < 1 || model.uend[k] - model.ubeg[k] != 2) continue;
      const float x = end == 1 ? model.x1st[i] : model.x2st[i];
      const float y = end == 1 ? model.y1st[i] : model.y2st[i];
      if (y != 0 || std::fabs(x) > 300) continue;
      ++approaches;
      const std::string id = std::to_string(i) + "_" + std::to_string(end);
      EXPECT_TRUE(names.count("svetf_" + id)) << id;
      EXPECT_TRUE(names.count("psvetf_" + id)) << id;
    }
  EXPECT_EQ(approaches, 12);
  // Where the avenue's partition ends in an island, the head showing the
  // opposite approach's light stands on the island.
  const std::vector<osg::Vec2d> heads = headPositions(lights.get());
  int onIslands = 0;
  for (const CrossingRecord& r : records) {
    VornStreetSegment* s = VornStreetManager::instance()->getSegmentById(r.segmentId());
    const bool order = r.end() == 2;  // islands nearer end 2 are kept under order true
    if (!r.u8(117) || !s->hasIsland(order) || s->getIslandCoords(order).empty()) continue;
    const osg::Vec2f p = s->getIslandCoords(order).front();
    bool found = false;
    for (const osg::Vec2d& h : heads) found = found || (h - osg::Vec2d(p.x(), p.y())).length() < 1e-3;
    EXPECT_TRUE(found) << r.segmentId() << " end " << r.end();
    ++onIslands;
  }
  EXPECT_GT(onIslands, 0);
  int withLight = 0;
  for (auto* c : VornStreetManager::instance()->getCorners()) withLight += c->hasTrafficLight() ? 1 : 0;
  EXPECT_GE(withLight, 3);
}
