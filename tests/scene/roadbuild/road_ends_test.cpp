// Segment ends: the outer-corner class of a bend at either end, the joint
// angle, and ends that compute nothing.
#include <scene/Kvo1MakeModule.h>
#include "road_fixture.h"

using namespace kvo1make;

namespace {

struct EndCase {
  const char* name;
  // Segment 1 and its neighbour 2, one lane each way.
  float a[4];
  float b[4];
  int end;        // end of segment 1 at the joint
  int kfar;       // expected class
  double angle;   // expected joint angle
};

const EndCase kCases[] = {
    // Into (100, 0) from the west, on to the north: outer corner side 2.
    {"end2Left", {0, 0, 100, 0}, {100, 0, 100, 100}, 2, 4, 90},
    {"end2Right", {0, 0, 100, 0}, {100, 0, 100, -100}, 2, 2, 90},
    // Leaving (100, 0) eastwards, the neighbour comes from the north (side 1).
    {"end1FromSide1", {100, 0, 200, 0}, {100, 100, 100, 0}, 1, 3, 90},
    {"end1FromSide2", {100, 0, 200, 0}, {100, -100, 100, 0}, 1, 1, 90},
    // A gentle 135-degree bend still counts as a corner.
    {"end2Obtuse", {0, 0, 100, 0}, {100, 0, 200, 100}, 2, 4, 135},
    // 176 degrees is straight on: no corner class.
    {"end2Straight", {0, 0, 100, 0}, {100, 0, 200, 7}, 2, 0, 176},
};

}  // namespace

class SegmentEnds : public RoadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SegmentEnds, ClassAndAngle) {
  const EndCase& c = GetParam();
  scenegen::Network net = scenegen::linked({{c.a[0], c.a[1], c.a[2], c.a[3], 1, 0, 4},
                                            {c.b[0], c.b[1], c.b[2], c.b[3], 1, 0, 4}});
  load(net, 3);
  ASSERT_TRUE(fit(1));
  EXPECT_EQ(c.end == 1 ? rb_.kfar1 : rb_.kfar2, c.kfar);
  EXPECT_EQ(c.end == 1 ? rb_.kfar2 : rb_.kfar1, 0);
  EXPECT_NEAR(c.end == 1 ? rb_.jointAngle1 : rb_.jointAngle2, c.angle, 0.5);
  EXPECT_EQ(tu_.c_b, 3);  // lowered only while a straight joint is computed
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Bends, SegmentEnds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& p) { return p.param.name; });

TEST_F(RoadTest, FreeEndsComputeNothing) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 4}});
  load(net, 3);
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 100, -4));
  EXPECT_TRUE(lineNear(rb_.tr2i, 0, -14, 100, -14));
  EXPECT_EQ(rb_.jointAngle1, 0);
  EXPECT_EQ(rb_.jointAngle2, 0);
}

TEST_F(RoadTest, JunctionWithOneArmComputesNothing) {
  // A T whose node list for segment 1's end 2 is cut to one entry: a dead
  // end at a junction reference computes nothing.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 4}, {100, 0, 200, 0, 1, 0, 4},
                                            {100, 0, 100, 100, 1, 0, 4}});
  load(net, 3);
  const int k = model_.c2st[1];
  ASSERT_GE(k, 1);
  model_.uend[k] = model_.ubeg[k];
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(rb_.br2i, 0, -4, 100, -4));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 100, 14));
}

TEST_F(RoadTest, CornerStyle1DoesNotMoveCurbEndsToRecords) {
  load(scenegen::straightRoad(2, 100), 1);
  model_.KVOsegmentSetup(1);
  const double rec[4] = {50, 50, 60, 60};
  for (int k = 0; k < 4; ++k) rb_.br2c[k] = rb_.u1k2[k] = rec[k];
  // Free end 1, joint at end 2 (straight, already style 1).
  ASSERT_TRUE(model_.KVOsegmentEnds(1));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
}

TEST_F(RoadTest, JointThatDoesNotMeetAbandons) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 4}, {300, 0, 400, 0, 1, 0, 4}});
  load(net, 3);
  model_.c2st[1] = -2;  // claims a joint with a segment that is elsewhere
  EXPECT_FALSE(fit(1));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("(smeg)"), std::string::npos);
}

namespace {

// Segment 1 east into (100, 0); two arms leave to side 1 (north of the
// axis): 2 gently (to (200, 50)), 3 steeply (to (150, 100)).
scenegen::Network fNode() {
  return scenegen::linked({{0, 0, 100, 0, 1, 0, 4}, {100, 0, 200, 50, 1, 0, 4}, {100, 0, 150, 100, 1, 0, 4}});
}

}  // namespace

TEST_F(RoadTest, FNodeGentleArmFirstPutsSide1Back) {
  // j turns less sharply than k (ang_j > ang_k): the side facing j (side 1)
  // is put back, side 2 keeps its fit to j and its corner moves to u2k2.
  load(fNode(), 3);
  model_.KVOsegmentSetup(1);
  ASSERT_TRUE(model_.KVOcountBrdUzel(2, 1, 2, 3));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, 14, 100, 14));
  EXPECT_LT(rb_.tr2i[2], 110.0);
  EXPECT_GT(rb_.tr2i[2], 100.0);
  EXPECT_FALSE(lineNear(rb_.u2k2, 0, 0, 0, 0));
  EXPECT_TRUE(lineNear(rb_.u1k2, 0, 0, 0, 0));
  EXPECT_TRUE(lineNear(rb_.br2c, 0, 0, 0, 0));
  EXPECT_TRUE(lineNear(rb_.br4c, 0, 0, 0, 0));
}

TEST_F(RoadTest, FNodeSteepArmFirstKeepsSide1) {
  load(fNode(), 3);
  model_.KVOsegmentSetup(1);
  ASSERT_TRUE(model_.KVOcountBrdUzel(2, 1, 3, 2));
  // Side 1 keeps its fit to the steep arm; side 2 is put back.
  EXPECT_LT(rb_.tr1i[2], 100.0);
  EXPECT_TRUE(lineNear(rb_.tr2i, 0, -14, 100, -14));
  EXPECT_FALSE(lineNear(rb_.u1k2, 0, 0, 0, 0));
  EXPECT_TRUE(lineNear(rb_.u2k2, 0, 0, 0, 0));
}

TEST_F(RoadTest, FNodeCornerStyle1ClearsNoCornerLine) {
  load(fNode(), 1);
  model_.KVOsegmentSetup(1);
  const double mark[4] = {1, 2, 3, 4};
  for (int k = 0; k < 4; ++k) rb_.br2a[k] = mark[k];
  ASSERT_TRUE(model_.KVOcountBrdUzel(2, 1, 2, 3));
  EXPECT_TRUE(lineNear(rb_.br2a, 1, 2, 3, 4));
  EXPECT_TRUE(lineNear(rb_.br1i, 0, 4, 100, 4));  // put back
  EXPECT_GT(rb_.br2i[2], 100.0);                  // ends on j's right curb
}

TEST_F(RoadTest, JunctionEndThatIsNotCommonIsRefused) {
  load(fNode(), 3);
  model_.KVOsegmentSetup(1);
  EXPECT_FALSE(model_.KVOcountBrdUzel(1, 1, 2, 3));  // end 1 is free
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("(uzel step 1)"), std::string::npos);
  EXPECT_FALSE(model_.KVOcountBrdUzel(3, 1, 2, 3));
}

namespace {

struct SetupCase {
  const char* name;
  int lanes, t2, t3;
  std::vector<std::int16_t> codes;
  float length;
  bool lawns;
  // expectations
  bool s1ge2, s1ge3, s1is4, s2ge2, s2ge3;
  int mod2, gaZab;
  bool flat, pocket, partition;
};

const SetupCase kSetups[] = {
    // 925 is also a bus-pocket code, and 50 m is short enough for one.
    {"code925OnOneLane", 1, 3, 4, {925}, 50, true, true, true, false, false, false, 1, 4, false,
     true, false},
    {"code939KeepsSide2", 1, 3, 4, {-939}, 50, true, false, false, false, false, false, 1, 4,
     false, false, false},
    {"twoLanesClass3Unchanged", 2, 2, 4, {935}, 150, true, true, false, false, true, false, 1002,
     4, false, false, false},
    {"busPocketAtTheLimit", 1, 1, 4, {915}, 100, true, true, false, false, false, false, 1001, 4,
     false, true, false},
    {"busPocketBeyondTheLimit", 1, 1, 4, {915}, 100.5f, true, true, false, false, false, false,
     1001, 4, false, false, false},
    {"partitionKind3", 1, -3, 4, {}, 50, true, false, false, false, false, false, 0, 4, false,
     false, true},
    {"flatLawn", 1, 0, 64, {}, 50, true, false, false, false, false, false, 0, 4, true, false,
     false},
    {"lawnsOff", 1, 0, 64, {}, 50, false, false, false, false, false, false, 0, 0, true, false,
     false},
    {"decadeClass", 4, 3, 117, {}, 50, true, true, true, true, true, true, 1, 7, false, false,
     false},
};

}  // namespace

class SegmentSetup : public RoadTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SegmentSetup, FlagsAndModes) {
  const SetupCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, c.length, 0, c.lanes, c.t2, c.t3);
  for (std::int16_t code : c.codes) net.code(1, code);
  net.link();
  load(net, 3);
  model_.lawnsOn = c.lawns;
  model_.KVOsegmentSetup(1);
  EXPECT_EQ(rb_.lanes1ge2, c.s1ge2);
  EXPECT_EQ(rb_.lanes1ge3, c.s1ge3);
  EXPECT_EQ(rb_.lanes1is4, c.s1is4);
  EXPECT_EQ(rb_.lanes2ge2, c.s2ge2);
  EXPECT_EQ(rb_.lanes2ge3, c.s2ge3);
  EXPECT_EQ(tu_.mod2, c.mod2);
  EXPECT_EQ(tu_.ga_zab, c.gaZab);
  EXPECT_EQ(tu_.ga_flat, c.flat);
  if (c.flat) {
    EXPECT_DOUBLE_EQ(env_.z_gazon, 0.01);
  }
  EXPECT_EQ(rb_.busPocket, c.pocket);
  EXPECT_EQ(rb_.partitionSeg, c.partition);
  // The curb line of side 1 lies ww plus the widening off the axis.
  const double off = rb_.ww + rb_.doplen_p;
  EXPECT_TRUE(lineNear(rb_.br1i, 0, off, c.length, off));
  EXPECT_TRUE(lineNear(rb_.tr1i, 0, off + 10, c.length, off + 10));
  EXPECT_TRUE(
      lineNear(rb_.ga2i, 0, -(rb_.ww + rb_.doplen_m) - 4, c.length, -(rb_.ww + rb_.doplen_m) - 4));
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentSetup, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<SetupCase>& p) { return p.param.name; });
