// The start-up queue of each run mode and the number of computer cars.
#include <gtest/gtest.h>

#include <cstring>

#include "hostile_files.h"
#include "world/ClusterActions.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

class StartupQueue : public WorldFolder {};

// Reduces the queue to its action numbers, in queue order, so that a whole sequence can be
// compared at once.
std::vector<int> ids(const std::vector<Queued>& q) {
  std::vector<int> out;
  for (const Queued& a : q) out.push_back(a.id);
  return out;
}

// Pedestrian level 1: no pedestrians.
std::string kwb(int level, int tag = 31248) {
  // The record is five 32-bit integers, 20 bytes, with the level second and the tag last. A tag
  // other than the default makes computerCarCount treat the record as damaged.
  std::int32_t r[5] = {2, level, 3, 1, tag};
  return std::string(reinterpret_cast<const char*>(r), 20);
}

}  // namespace

TEST_F(StartupQueue, EachRunModeQueuesItsActionsWithTheirPayloads) {
  putScene();
  put("kvo02parm.bin", f32s(1500, 700));
  put("kwb09.out", kwb(5));
  put("Scene000.ist", "1.5\n");
  struct Case {
    const char* name;
    int runMode;
    bool fixedScene;
    std::vector<int> queue;
    // Rows of run mode 1 leave this at zero, and the loop does not compare it for them.
    float size[2];  // the size of an editing run
  } cases[] = {
      {"drive", 1, false, {1, 2, 23, 3, 17, 19, 21, 30, 4}, {0, 0}},
      {"drive, fixed scene", 1, true, {1, 2, 4}, {0, 0}},
      {"edit", 3, false, {1, 7}, {700, 500}},  // from the street network
      {"new scene", 5, false, {1, 7}, {1500, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VornCluster cluster;
    // The world takes the cluster by reference, so the cluster is declared first and destroyed
    // last.
    World world(cluster);
    world.w.runMode = c.runMode;
    world.w.fixed_scene = c.fixedScene;
    sendStartupActions(world.w);
    const std::vector<Queued> q = world.drain();
    // A fatal check, because the lines below index the queue and call back() on it.
    ASSERT_EQ(ids(q), c.queue);
    EXPECT_EQ(q[0].data, masterDirPayload(c.runMode, world.w.workDir));
    if (c.runMode == 1) {
      // The last action carries the number of computer cars: level 5 with factor 1.5 gives 53, and
      // a fixed scene gets 0 from the same files.
      EXPECT_EQ(q.back().data, i32(c.fixedScene ? 0 : 53));
      // Only the first and the last action of a drive have a payload; the loop bounds leave out
      // both.
      for (size_t i = 1; i + 1 < q.size(); ++i) EXPECT_TRUE(q[i].data.empty());
      EXPECT_TRUE(world.model.lodScene);
    } else {
      // The two files hold different sizes, so this also shows the source: run mode 3 gets 700 by
      // 500 although the parameter file says 1500 by 700, and run mode 5 gets the latter.
      EXPECT_EQ(q[1].data, f32s(c.size[0], c.size[1]));
      EXPECT_FLOAT_EQ(world.w.sceneSize[0], c.size[0]);
      // One check for three switches: editing turns all of them off, while a drive leaves lodScene
      // on.
      EXPECT_FALSE(world.model.lodScene || world.model.sceneFlag1 || world.vornMake.getUseLod());
    }
  }
}

TEST_F(StartupQueue, OthersQueueNothingButASecondaryMasterTakesTheSize) {
  put("kvo02parm.bin", f32s(1500, 700));
  VornCluster primary, secondary;
  ASSERT_TRUE(pairOnLoopback(primary, secondary, vorn::Role::Secondary));

  World second(secondary);
  second.w.runMode = 5;
  sendStartupActions(second.w);
  // The secondary queues nothing itself, yet it must set its own scene size and switches as an
  // editing master does.
  EXPECT_TRUE(second.drain().empty());
  EXPECT_FLOAT_EQ(second.w.sceneSize[0], 1500);
  EXPECT_FALSE(second.model.lodScene || second.vornMake.getUseLod());

  VornCluster single;
  World slave(single);
  // The second way to be no master: here the function leaves even the size and the switches as
  // they were.
  slave.w.is_master = false;
  slave.w.runMode = 5;
  sendStartupActions(slave.w);
  EXPECT_TRUE(slave.drain().empty());
  EXPECT_TRUE(slave.model.lodScene) << "a process that is no master keeps its switches";
  EXPECT_FLOAT_EQ(slave.w.sceneSize[0], 0);
  secondary.close();
  primary.close();
}

TEST_F(StartupQueue, EditingSwitchesFollowTheStartSwitchesAndSizeDefaults) {
  VornCluster cluster;
  World world(cluster);
  world.w.runMode = 3;
  world.w.args_mode = true;
  // The three start switches map to lawns, building group and object group in that order, and
  // args_mode is set so that they apply.
  world.w.start_sw1 = 0;
  world.w.start_sw2 = 1;
  world.w.start_sw3 = 0;
  sendStartupActions(world.w);
  EXPECT_FALSE(world.model.lawnsOn);
  EXPECT_TRUE(world.model.buildingGroupFlag);
  EXPECT_FALSE(world.model.objectGroupFlag);
  const std::vector<Queued> q = world.drain();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].data, f32s(2000, 1000)) << "no size file";

  // The size is read through the network's own head: a file of another
  // kind gives the default size, one cut inside the head too.
  const std::string sizes = f32s(900, 400);
  // Both heads carry 900 by 400, so a reader that skipped a check would show that size. The first
  // is complete but starts with another number; the second starts with the right number and ends
  // after 12 bytes.
  for (const std::string& head : {i32(3516037) + sizes + f32s(0, 0), i32(3516034) + sizes}) {
    put("Scene000.kvo1", head);
    sendStartupActions(world.w);
    const std::vector<Queued> again = world.drain();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].data, f32s(2000, 1000));
  }
}

TEST(CarCount, LevelTimesFactorRounded) {
  struct Case {
    int level;
    float factor;
    int cars;
  } cases[] = {{5, 1.5f, 53}, {6, 2.25f, 101}, {1, 7.0f, 0}, {2, 10.0f, 50},
               {4, 1.0f, 15}, {3, 1.0f, 10},   {0, 2.0f, 0}, {7, 2.0f, 0}};
  // Level 6 stands for 45 cars, so factor 2.25 gives 101.25, rounded to 101. Level 1 gives none
  // whatever the factor, and levels outside the table, such as 0 and 7, give none either.
  for (const Case& c : cases) EXPECT_EQ(carsForLevel(c.level, c.factor), c.cars) << c.level;
}

// A new scene's size from the parameter file: a file cut short or of a
// size no town has is said, and the default size stands.
TEST_F(StartupQueue, ANewSceneTakesTheParameterFilesSizeOrSaysWhyNot) {
  const struct {
    const char* name;
    std::string bytes;
    int message;  // 0: none
    // The size counts as a pair: in the row with width 0 the good depth of 700 is dropped too, and
    // both defaults apply.
    float x, y;
  } cases[] = {
      {"good", f32s(1500, 700), 0, 1500, 700},
      {"cut short", f32s(1500, 700).substr(0, 6), 5, 2000, 1000},
      {"a size of 0", f32s(0, 700), 7, 2000, 1000},
      {"beyond the town", f32s(1500, 200000), 7, 2000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("kvo02parm.bin", c.bytes);
    VornCluster cluster;
    World world(cluster);
    world.w.runMode = 5;
    testing::internal::CaptureStderr();
    sendStartupActions(world.w);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(world.w.sceneSize[0], c.x);
    EXPECT_FLOAT_EQ(world.w.sceneSize[1], c.y);
    if (c.message)
      EXPECT_TRUE(kvotest::saysMessage(err, c.message, "kvo02parm.bin")) << err;
    else
      EXPECT_EQ(err.find("message "), std::string::npos) << err;
  }
}

TEST_F(StartupQueue, CarCountFromTheTrafficRecordAndTheSceneFactor) {
  // The argument comes back unchanged only when the record file is missing. A file that is there
  // but damaged gives 0.
  EXPECT_EQ(computerCarCount(17), 17) << "no kwb09.out";
  put("kwb09.out", kwb(6, 31249));
  EXPECT_EQ(computerCarCount(17), 0) << "a damaged record";
  put("kwb09.out", kwb(6));
  EXPECT_EQ(computerCarCount(17), 45) << "no factor file";
  put("Scene000.ist", "10\n");
  // 10 is the highest factor accepted: 45 * 10 = 450. The row with 10.01 below is refused.
  EXPECT_EQ(computerCarCount(17), 450);
  put("Scene000.ist", "2.25\n");
  EXPECT_EQ(computerCarCount(17), 101);
  struct Bad {
    int level;
    const char* factor;
    const char* message;
  } bad[] = {{1, "0.5\n", "cfist < 1.0"}, {5, "10.01\n", "cfist > 10.0"}, {5, "x\n", "cfist < 1.0"},
             {5, "nan\n", "cfist < 1.0"}, {5, "-nan\n", "cfist < 1.0"}, {5, "inf\n", "cfist > 10.0"},
             {5, "-inf\n", "cfist < 1.0"}};
  // Level 1 gives no cars, yet its factor is still checked. NaN has to be reported as too small,
  // which a bare "less than 1" test would miss, since comparisons with NaN are false.
  for (const Bad& b : bad) {
    put("kwb09.out", kwb(b.level));
    put("Scene000.ist", b.factor);
    // The exit happens in a child process, so the loop goes on. The message is matched as a
    // pattern against its error output.
    EXPECT_EXIT(computerCarCount(0), ::testing::ExitedWithCode(2), b.message) << b.factor;
  }
}

// What a hostile hand leaves in the two files' places: a thing that is no
// file is said (message 5) and counts as missing, never read or waited on;
// a record or line of the wrong length reads as the format says.
TEST_F(StartupQueue, CarCountFilesInHostileHands) {
  struct Case {
    const char* name;
    std::string kwb09;  // "": the file is absent
    std::string ist;    // "": the file is absent
    int cars;
  } cases[] = {
      {"one byte short", kwb(6).substr(0, 19), "", 0},
      {"one record too many", kwb(6) + kwb(1, 0), "", 45},
      {"a negative level", kwb(-3), "2\n", 0},
      {"a huge level", kwb(0x7fffffff), "2\n", 0},
      {"a factor behind a byte-order mark", kwb(6), "\xEF\xBB\xBF" "2\n", 90},
      {"a factor line longer than the buffer", kwb(6), "2" + std::string(300, ' ') + "9\n", 90},
  };
  // Level 6 alone gives 45, which explains the figures: an extra record is ignored, a byte-order
  // mark is skipped (45 * 2 = 90), and the 9 at the end of the overlong line does not count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    // An empty string means "do not write the file", so files that exist but are empty need the
    // separate checks after the loop.
    if (!c.kwb09.empty()) put("kwb09.out", c.kwb09);
    if (!c.ist.empty()) put("Scene000.ist", c.ist);
    EXPECT_EQ(computerCarCount(17), c.cars);
  }
  // An empty kwb09.out is there but holds no record; an empty factor file
  // gives no factor.
  clear();
  put("kwb09.out", "");
  EXPECT_EQ(computerCarCount(17), 0);
  put("kwb09.out", kwb(6));
  put("Scene000.ist", "");
  EXPECT_EQ(computerCarCount(17), 45);

  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    clear();
    ASSERT_TRUE(kvotest::plant(root() + "/kwb09.out", k));
    testing::internal::CaptureStderr();
    EXPECT_EQ(computerCarCount(17), 17);
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "kwb09.out"));

    clear();
    put("kwb09.out", kwb(6));
    ASSERT_TRUE(kvotest::plant(root() + "/Scene000.ist", k));
    testing::internal::CaptureStderr();
    // The level still counts when the factor file is unusable: 45 is level 6 with a factor of 1.
    EXPECT_EQ(computerCarCount(17), 45);
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "Scene000.ist"));
  }
  // A factor too large for a float is above the range.
  clear();
  put("kwb09.out", kwb(6));
  // The largest float is about 3.4e38, so 1e39 does not fit.
  put("Scene000.ist", "1e39\n");
  EXPECT_EXIT(computerCarCount(0), ::testing::ExitedWithCode(2), "cfist > 10.0");
  put("Scene000.ist", "-2\n");
  EXPECT_EXIT(computerCarCount(0), ::testing::ExitedWithCode(2), "cfist < 1.0");
}

TEST_F(StartupQueue, AnExamFigureLeavesNoComputerCars) {
  putScene();
  put("kwb09.out", kwb(5));
  put("_figdrxy.txt", "1\n12.5 -40\n");
  VornCluster cluster;
  World world(cluster);
  sendStartupActions(world.w);
  const std::vector<Queued> q = world.drain();
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.back().id, CreateCars);
  // The traffic record alone would give cars at level 5; the figure file overrides it.
  EXPECT_EQ(q.back().data, i32(0));
}
