// What each cluster action leaves in the world, and the payloads refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <kvo/files.h>
#include <roadnet/MarkerStore.h>
#include <roadnet/Terrain.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include "loader_fixture.h"
#include "world/ClusterActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

class Actions : public WorldFolder {
 protected:
  void SetUp() override {
    WorldFolder::SetUp();
    putScene();
  }
};

}  // namespace

TEST_F(Actions, TheDrivingQueueBuildsEveryGroupOnce) {
  VornCluster cluster;
  World world(cluster);
  world.run(SetMasterDir, masterDirPayload(1, "/elsewhere/"));
  EXPECT_EQ(world.w.masterDir, world.w.workDir) << "the payload's folder is not used";
  world.run(BuildWorldBase);
  EXPECT_FLOAT_EQ(world.w.sceneSize[0], 700);
  EXPECT_FLOAT_EQ(world.w.sceneSize[1], 500);
  ASSERT_TRUE(world.w.streetLamps.valid());
  for (int id : {InitTrafficLights, LoadBuildings, LoadSigns, LoadStreetNames, LoadNobGroup,
                 FinishSceneGrid})
    world.run(id);
  const std::vector<std::string> names = world.childNames();
  for (const char* n : {"StaticGroup", "DynamicGroup", "TrafficLightsGroup", "BuildingsGroup",
                        "ZnaksGroup", "StreetNamesGroup", "_NOB_Group"})
    EXPECT_EQ(world.countNamed(n), 1) << n;
  EXPECT_EQ(world.modelNode->getChild(0), MarkerStore::instance()->getMarkers());
  EXPECT_EQ(world.modelNode->getChild(1), MarkerStore::instance()->getTempMarkers());
  EXPECT_TRUE(world.modelNode->containsNode(world.w.streetLamps->getLampsNode()));
  // The world base starts the countdown of the backdrop.
  const std::vector<Queued> q = world.drain();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].id, HideBackdrop);
  EXPECT_EQ(q[0].data, i32(10));
}

TEST_F(Actions, ReloadsReplaceTheirGroupByName) {
  VornCluster cluster;
  World world(cluster);
  world.run(SetMasterDir, masterDirPayload(1, ""));
  world.run(BuildWorldBase);
  for (int id : {InitTrafficLights, LoadBuildings, LoadSigns, LoadStreetNames, LoadNobGroup})
    world.run(id);
  const size_t before = world.modelNode->getNumChildren();
  struct Case {
    int id;
    const char* group;
  } cases[] = {{ReloadDynamicGroup, "DynamicGroup"},     {ReloadBuildings, "BuildingsGroup"},
               {ReloadSigns, "ZnaksGroup"},             {ReloadStreetNames, "StreetNamesGroup"},
               {ReloadNobGroup, "_NOB_Group"},          {ReloadTrafficLights, "TrafficLightsGroup"}};
  for (const Case& c : cases) {
    osg::ref_ptr<osg::Node> old;
    for (unsigned i = 0; i < world.modelNode->getNumChildren(); ++i)
      if (world.modelNode->getChild(i)->getName() == c.group) old = world.modelNode->getChild(i);
    world.run(c.id);
    world.run(c.id);
    EXPECT_EQ(world.countNamed(c.group), 1) << c.group;
    EXPECT_FALSE(world.modelNode->containsNode(old.get())) << c.group;
  }
  EXPECT_EQ(world.modelNode->getNumChildren(), before);
}

TEST_F(Actions, UnknownIdsChangeNothing) {
  VornCluster cluster;
  World world(cluster);
  world.run(SetMasterDir, masterDirPayload(1, ""));
  for (int id : {0, 5, 6, 11, 25, 28, 31, -1}) {
    world.run(id, i32(3));
    EXPECT_EQ(world.modelNode->getNumChildren(), 0u) << id;
    EXPECT_TRUE(world.backdropShown()) << id;
    EXPECT_TRUE(world.drain().empty()) << id;
  }
}

TEST_F(Actions, TheLeaderCountsDownAndTheBackdropGoesAtTheEleventh) {
  VornCluster leaderCluster;
  World leader(leaderCluster);
  // A process that follows the leader: its own queueing would be dropped,
  // so it only counts on what the leader sends.
  VornCluster primary, slaveCluster;
  ASSERT_TRUE(pairOnLoopback(primary, slaveCluster, vorn::Role::Slave));
  World follower(slaveCluster);

  std::vector<Queued> pending = {{HideBackdrop, i32(10)}};
  int handled = 0;
  while (!pending.empty()) {
    ASSERT_EQ(pending.size(), 1u) << "the countdown never multiplies";
    const Queued a = pending.front();
    EXPECT_TRUE(leader.backdropShown());
    EXPECT_TRUE(follower.backdropShown());
    leader.run(a.id, a.data);
    follower.run(a.id, a.data);
    ++handled;
    pending = leader.drain();
  }
  EXPECT_EQ(handled, 11);
  EXPECT_FALSE(leader.backdropShown());
  EXPECT_FALSE(follower.backdropShown());
  leader.run(ShowBackdrop);
  EXPECT_TRUE(leader.backdropShown());
  slaveCluster.close();
  primary.close();
}

TEST_F(Actions, SetSceneSizeStoresTheSizeAndTheEditorBox) {
  VornCluster cluster;
  World world(cluster);
  world.run(SetSceneSize, f32s(1200, 800));
  EXPECT_FLOAT_EQ(world.w.sceneSize[0], 1200);
  EXPECT_FLOAT_EQ(world.model.hdr_sy, 800);
  EXPECT_EQ(world.countNamed("StaticGroup"), 1);
  const std::vector<Queued> q = world.drain();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].data, i32(10));

  struct Box {
    float x, y;
    double w, h, right, top;
  } boxes[] = {{2000, 1000, 800, 600, 2000, 1500},
               {1000, 2000, 800, 600, 2666.6666667, 2000},
               {1000, 1000, 1000, 500, 4000.0 / 3.0, 2000.0 / 3.0}};
  for (const Box& b : boxes) {
    double r = 0, t = 0;
    editorViewBox(b.x, b.y, b.w, b.h, r, t);
    EXPECT_NEAR(r, b.right, 1e-4);
    EXPECT_NEAR(t, b.top, 1e-4);
  }
}

TEST_F(Actions, PayloadsOfTheWrongSizeAreRefusedWhole) {
  VornCluster cluster;
  World world(cluster);
  world.run(SetMasterDir, masterDirPayload(1, ""));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int id;
    std::string payload;
  } cases[] = {
      {SetMasterDir, std::string(2, '\0')},  {SetMasterDir, std::string("\0\3ab", 4)},
      {CreateCars, std::string(3, '\0')},    {CreateCars, i32(5) + "x"},
      {CreateCars, i32(-1)},                 {SetSceneSize, std::string(7, '\0')},
      {SetSceneSize, f32s(nan, 10)},         {SetSceneSize, f32s(100, -5)},
      {SaveCarPositions, std::string(15, 'a')},
      {SaveCarPositions, std::string(17, 'a')}, {SaveCarPositions, std::string(160, 'a')},
      {HideBackdrop, std::string(3, '\0')},  {HideBackdrop, i32(0) + "x"},
      {CreateCars, i32(451)},               {CreateCars, i32(2147483647)},
      {MakeTerrain, ""},                     {MakeTerrain, std::string("\1\0", 2)},
      {MakeTerrain, std::string(kTerrainPayloadSize + 1, '\1')},
      // The night byte neither 0 nor 1; a size that is not a number.
      {MakeTerrain, std::string("\1\0\0\0\0\7", 6) + f32s(700, 500)},
      {MakeTerrain, std::string("\1\0\0\0\0\0", 6) + f32s(nan, 500)},
  };
  std::set<int> said;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " size " << c.payload.size());
    ::testing::internal::CaptureStderr();
    world.run(c.id, c.payload);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Said the first time for each action; a peer that repeats it fills
    // no log.
    EXPECT_EQ(err.find("message 7") != std::string::npos, said.insert(c.id).second) << err;
    EXPECT_EQ(world.modelNode->getNumChildren(), 0u);
    EXPECT_TRUE(world.backdropShown());
    EXPECT_TRUE(world.drain().empty());
  }
  EXPECT_FALSE(kvo::fileExists("Scene000.kvo0"));
  EXPECT_FALSE(kvo::fileExists("Scene000.ive"));
}

TEST_F(Actions, CarPositionsAreWrittenWholeOrTheOldFileStays) {
  VornCluster cluster;
  World world(cluster);
  const std::string two(32, '\x11');
  world.run(SaveCarPositions, two);
  EXPECT_EQ(get("Scene000.kvo0"), two);
  const std::string nine(144, '\x22');
  world.run(SaveCarPositions, nine);
  EXPECT_EQ(get("Scene000.kvo0"), nine);
  // A plan saved without a start position.
  world.run(SaveCarPositions, "");
  EXPECT_TRUE(kvo::fileExists("Scene000.kvo0"));
  EXPECT_EQ(get("Scene000.kvo0"), "");
  // A car-position file that cannot be replaced: reported, kept.
  std::remove((root() + "/Scene000.kvo0").c_str());
  kvo::makeDirs(root() + "/Scene000.kvo0");
  ::testing::internal::CaptureStderr();
  world.run(SaveCarPositions, two);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Программа не может произвести запись в следующий файл"), std::string::npos)
      << err;
  EXPECT_TRUE(kvo::isDirectory(root() + "/Scene000.kvo0"));
}

TEST_F(Actions, EveryProcessAddsTheLeadersTerrain) {
  // The terrain follows the main streets: the town's network goes into the
  // road network first, whatever an earlier test left there.
  VornCluster leaderCluster;
  World leader(leaderCluster);
  leader.run(SetMasterDir, masterDirPayload(1, ""));
  leader.run(BuildWorldBase);
  put("_-_terrain.txt", "");
  osg::ref_ptr<ClusterAction> a = new ClusterAction(MakeTerrain, "\1", 1);
  const unsigned before = leader.modelNode->getNumChildren();
  leader.run(*a);
  ASSERT_EQ(leader.modelNode->getNumChildren(), before + 1);
  osg::ref_ptr<osg::Node> mine = leader.modelNode->getChild(before);
  ASSERT_GT(mine->asGroup()->getNumChildren(), 0u) << "the town has main streets";
  EXPECT_TRUE(has("Scene000.ive")) << "kept for the next run";
  ASSERT_EQ(a->size, kTerrainPayloadSize) << "the inputs ride with the action";
  const std::string fingerprint = terrainFingerprint(*mine);
  EXPECT_EQ(get("_-_terrain.txt"), fingerprint) << "the dump is on";

  // A process that follows builds the same terrain from the action alone:
  // it has neither the leader's scene size nor its seed.
  VornCluster primary, slaveCluster;
  ASSERT_TRUE(pairOnLoopback(primary, slaveCluster, vorn::Role::Slave));
  World follower(slaveCluster);
  follower.w.masterDir = root() + "/slave/";
  put("_-_terrain.txt", "");
  follower.run(*a);
  ASSERT_EQ(follower.modelNode->getNumChildren(), 1u);
  EXPECT_EQ(terrainFingerprint(*follower.modelNode->getChild(0)), fingerprint);
  EXPECT_EQ(get("_-_terrain.txt"), fingerprint);
  EXPECT_FALSE(has("slave/Scene000.ter")) << "nothing to wait for";

  // Another seed is another terrain: the inputs are what is built.
  std::string other(a->data, static_cast<size_t>(a->size));
  other[1] = static_cast<char>(other[1] + 1);
  World reseeded(slaveCluster);
  reseeded.run(MakeTerrain, other);
  ASSERT_EQ(reseeded.modelNode->getNumChildren(), 1u);
  EXPECT_NE(terrainFingerprint(*reseeded.modelNode->getChild(0)), fingerprint);

  // The flag alone: the leader's terrain file under the awaited name, or,
  // when none comes within the wait, a message and no terrain.
  World fromFile(slaveCluster);
  fromFile.handler->terrainWaitMs = 300;
  kvo::makeDirs(root() + "/file");
  ASSERT_TRUE(kvo::copyFile(root() + "/Scene000.ive", root() + "/file/Scene000.ter"));
  fromFile.w.masterDir = root() + "/file/";
  fromFile.run(MakeTerrain, "\1");
  ASSERT_EQ(fromFile.modelNode->getNumChildren(), 1u);
  World late(slaveCluster);
  late.handler->terrainWaitMs = 300;
  kvo::makeDirs(root() + "/late");
  late.w.masterDir = root() + "/late/";
  ::testing::internal::CaptureStderr();
  late.run(MakeTerrain, "\1");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("message 9: "), std::string::npos) << err;
  EXPECT_NE(err.find("Scene000.ter"), std::string::npos) << err;
  EXPECT_EQ(late.modelNode->getNumChildren(), 0u);
  slaveCluster.close();
  primary.close();
}

namespace {

// One frame of a rogue master announcing more computer cars than any run
// has, received by the slave; what the slave wrote to its error output
// meanwhile is added to err.
void sendTooManyCars(VornCluster& rogue, VornCluster& slave, std::string& err) {
  const std::int32_t huge = 2147483647;
  rogue.addAction(new ClusterAction(CreateCars, reinterpret_cast<const char*>(&huge), 4));
  rogue.runActions(nullptr);
  rogue.publishFrame(0.0, nullptr);
  ASSERT_EQ(rogue.joinedPeers(), 1) << rogue.lastReport();
  ::testing::internal::CaptureStderr();
  const VornCluster::Receive got = slave.receiveFrame(nullptr, 30000);
  err += ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(got, VornCluster::Receive::Frame) << slave.lastReport();
}

}  // namespace

// A peer on loopback that is not our master announces more computer cars
// than any run has: the slave refuses the action at once.
TEST_F(Actions, ASlaveRefusesMoreComputerCarsThanTheTableHolds) {
  VornCluster rogue, slaveCluster;
  ASSERT_TRUE(pairOnLoopback(rogue, slaveCluster, vorn::Role::Slave, {1}));
  World slave(slaveCluster);
  slaveCluster.setActionHandler(slave.handler.get());
  // The rogue's first frame waits for the slave to join.
  rogue.joinTimeoutMs = 30000;
  std::string err;
  ASSERT_NO_FATAL_FAILURE(sendTooManyCars(rogue, slaveCluster, err));
  EXPECT_NE(err.find("message 7: "), std::string::npos) << err;
  EXPECT_NE(err.find("cluster action 4"), std::string::npos) << err;
  EXPECT_EQ(slave.modelNode->getNumChildren(), 0u);
  slaveCluster.close();
  rogue.close();
}

// A rogue master on the loopback that sends a refused action and short
// object streams with every frame: the slave says each once, so its log
// does not grow frame by frame.
TEST_F(Actions, ARogueMastersFaultsAreSaidOnceNotEveryFrame) {
  VornCluster rogue, slaveCluster;
  ASSERT_TRUE(pairOnLoopback(rogue, slaveCluster, vorn::Role::Slave, {1}));
  World slave(slaveCluster);
  slaveCluster.setActionHandler(slave.handler.get());
  // The slave reads two objects of which the rogue sends nothing.
  struct Reader : ISerializable {
    void write(DataConverter*) override {}
    void read(DataConverter* c) override { c->read4(); }
  } first, second;
  slaveCluster.addActiveObject(&first);
  slaveCluster.addActiveObject(&second);
  rogue.joinTimeoutMs = 30000;
  std::string err;
  for (int frame = 0; frame < 20; ++frame) ASSERT_NO_FATAL_FAILURE(sendTooManyCars(rogue, slaveCluster, err));
  const auto count = [&err](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("message 7: "), 1u) << err;
  EXPECT_EQ(count("past the end"), 2u) << err;
  EXPECT_EQ(slave.modelNode->getNumChildren(), 0u);
  slaveCluster.close();
  rogue.close();
}

TEST_F(Actions, ASlaveInAnEditingRunClearsItsSwitches) {
  VornCluster primary, slaveCluster;
  ASSERT_TRUE(pairOnLoopback(primary, slaveCluster, vorn::Role::Slave));
  for (int mode : {1, 3, 5}) {
    World slave(slaveCluster);
    slave.model.lodScene = slave.model.sceneFlag1 = true;
    slave.run(SetMasterDir, masterDirPayload(mode, "/master/"));
    EXPECT_EQ(slave.model.lodScene, mode == 1) << mode;
    EXPECT_EQ(slave.model.sceneFlag1, mode == 1) << mode;
    EXPECT_EQ(slave.vornMake.getUseLod(), mode == 1) << mode;
    EXPECT_EQ(slave.w.masterDir, slave.w.workDir);
  }
  slaveCluster.close();
  primary.close();
}

TEST_F(Actions, MissingOrUnreadableSceneFilesEndTheRun) {
  struct Case {
    const char* name;
    const char* remove;
    const char* replace;
    int id;
    const char* message;
  } cases[] = {
      {"no street network", "Scene000.kvo1", nullptr, BuildWorldBase, "message 1: .*Scene000.kvo1"},
      {"unreadable street network", nullptr, "Scene000.kvo1", BuildWorldBase, "Scene000.kvo1"},
      {"no crossing file", "aux_file.x02", nullptr, BuildWorldBase, "message 1: .*aux_file.x02"},
      {"no buildings file", "Scene000.kvo2", nullptr, LoadBuildings, "message 1: .*Scene000.kvo2"},
      {"no traffic-light file", "Scene000.kvo3", nullptr, ReloadTrafficLights, "Scene000.kvo3"},
      {"no object file", "Scene000.kvo6", nullptr, LoadNobGroup, "Scene000.kvo6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putScene();
    if (c.remove) std::remove((root() + "/" + c.remove).c_str());
    if (c.replace) put(c.replace, "not a street network");
    VornCluster cluster;
    World world(cluster);
    // The real road builder writes the crossing file itself.
    FakeBuilders builders;
    world.w.builders = &builders;
    world.run(SetMasterDir, masterDirPayload(1, ""));
    EXPECT_EXIT(world.run(c.id), ::testing::ExitedWithCode(2), c.message);
  }
}

TEST_F(Actions, TheWorldBuildReadsTheSignCrossingFileOnlyWhenItWasThereAtTheStart) {
  // Processes sharing a folder: the first sign build of a run writes
  // "Scene000.x02" while another process has yet to build its world, which
  // must then stay on "aux_file.x02" as the first one did. A reload takes
  // the file that is there.
  std::string record(CrossingRecord::kSize, '\0');
  const std::int32_t seg = 1, end = 1;
  const float heading = 123.5f;
  std::memcpy(&record[0], &seg, 4);
  std::memcpy(&record[4], &end, 4);
  std::memcpy(&record[84], &heading, 4);
  auto signRecordRead = [&] {
    const zelvutils::VornStreetSegment* s = zelvutils::VornStreetManager::instance()->getSegmentById(seg);
    const zebout* z = s ? s->getBeginZebout(true) : nullptr;
    return z && z->f32(84) == heading;
  };
  for (bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "there at the start" : "written during the run");
    putScene();
    std::remove((root() + "/Scene000.x02").c_str());
    if (atStart) put("Scene000.x02", record);
    VornCluster cluster;
    World world(cluster);
    if (!atStart) put("Scene000.x02", record);
    world.run(SetMasterDir, masterDirPayload(1, ""));
    world.run(BuildWorldBase);
    EXPECT_EQ(signRecordRead(), atStart);
    world.run(ReloadDynamicGroup);
    EXPECT_TRUE(signRecordRead());
  }
}

TEST_F(Actions, ANightWorldHasItsSunAndLitLamps) {
  struct Case {
    const char* mod4a;
    double angle;
  } cases[] = {{nullptr, 1.6580627893946132}, {"1\n", 1.4835298641951802}, {"2\n", 1.6580627893946132}};
  for (const Case& c : cases) {
    std::remove((root() + "/tkrmod4a.out").c_str());
    if (c.mod4a) put("tkrmod4a.out", c.mod4a);
    VornCluster cluster;
    World world(cluster);
    world.parm.night = true;
    world.run(SetMasterDir, masterDirPayload(1, ""));
    world.run(BuildWorldBase);
    ASSERT_TRUE(world.w.sunLightSource.valid());
    EXPECT_DOUBLE_EQ(world.w.sunAngle, c.angle);
    EXPECT_EQ(world.w.sunLightSource->getLight()->getLightNum(), 0);
    EXPECT_TRUE(world.w.streetLamps->getState());
  }
}
