// Segment ends: the outer-corner class of a bend at either end, the joint
// angle, and ends that compute nothing.
#include "Kvo1MakeModule.h"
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
  scenegen::Network net;
  net.add(c.a[0], c.a[1], c.a[2], c.a[3], 1, 0, 4);
  net.add(c.b[0], c.b[1], c.b[2], c.b[3], 1, 0, 4);
  net.link();
  load(net, 3);
  ASSERT_TRUE(fit(1));
  EXPECT_EQ(c.end == 1 ? kfar1 : kfar2, c.kfar);
  EXPECT_EQ(c.end == 1 ? kfar2 : kfar1, 0);
  EXPECT_NEAR(c.end == 1 ? jointAngle1 : jointAngle2, c.angle, 0.5);
  EXPECT_EQ(c_b, 3);  // lowered only while a straight joint is computed
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Bends, SegmentEnds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& p) { return p.param.name; });

TEST_F(RoadTest, FreeEndsComputeNothing) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 0, 4);
  net.link();
  load(net, 3);
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(br2i, 0, -4, 100, -4));
  EXPECT_TRUE(lineNear(tr2i, 0, -14, 100, -14));
  EXPECT_EQ(jointAngle1, 0);
  EXPECT_EQ(jointAngle2, 0);
}

TEST_F(RoadTest, JunctionWithOneArmComputesNothing) {
  // A T whose node list for segment 1's end 2 is cut to one entry: a dead
  // end at a junction reference computes nothing.
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 0, 4);
  net.add(100, 0, 200, 0, 1, 0, 4);
  net.add(100, 0, 100, 100, 1, 0, 4);
  net.link();
  load(net, 3);
  const int k = model_.c2st[1];
  ASSERT_GE(k, 1);
  model_.uend[k] = model_.ubeg[k];
  ASSERT_TRUE(fit(1));
  EXPECT_TRUE(lineNear(br1i, 0, 4, 100, 4));
  EXPECT_TRUE(lineNear(br2i, 0, -4, 100, -4));
  EXPECT_TRUE(lineNear(tr1i, 0, 14, 100, 14));
}

TEST_F(RoadTest, CornerStyle1DoesNotMoveCurbEndsToRecords) {
  load(scenegen::straightRoad(2, 100), 1);
  model_.KVOsegmentSetup(1);
  const double rec[4] = {50, 50, 60, 60};
  for (int k = 0; k < 4; ++k) br2c[k] = u1k2[k] = rec[k];
  // Free end 1, joint at end 2 (straight, already style 1).
  ASSERT_TRUE(model_.KVOsegmentEnds(1));
  EXPECT_TRUE(lineNear(br1i, 0, 4, 100, 4));
}

TEST_F(RoadTest, JointThatDoesNotMeetAbandons) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 0, 4);
  net.add(300, 0, 400, 0, 1, 0, 4);
  net.link();
  load(net, 3);
  model_.c2st[1] = -2;  // claims a joint with a segment that is elsewhere
  EXPECT_FALSE(fit(1));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("(smeg)"), std::string::npos);
}
