// Geometry and attribute-code helpers, sign tests at junction ends and the
// junction analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <scene/KvoGeometry.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"
#include "scene_fixture.h"

using scenegen::Network;

namespace {

TEST(Angle, StraightContinuationAndReversedCopyAre180) {
  EXPECT_NEAR(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, 10, 0, 20, 0), 180.0, 1e-2);
  EXPECT_DOUBLE_EQ(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, 10, 0, 0, 0), 180.0);  // 0 degrees
  EXPECT_NEAR(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, 10, 0, 10, 10), 90.0, 1e-3);
  // The second segment is turned to end nearer the first one's end.
  EXPECT_NEAR(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, 20, 10, 10, 0), 135.0, 1e-2);
  EXPECT_NEAR(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, 10, 0, 20, 10), 135.0, 1e-2);
  // Below one degree counts as 180.
  EXPECT_DOUBLE_EQ(Kvo1MakeClass::KVOangle1(0, 0, 100, 0, 0, 1, 100, 2), 180.0);
  EXPECT_DOUBLE_EQ(segmentAngleCos(0, 0, 0, 0, 1, 1, 2, 2), 1.0);
  EXPECT_NEAR(segmentAngleDeg(0, 0, 1, 0, 0, 0, -1, 0), 180.0, 1e-2);
}

// Points that are no numbers (a damaged file's) give no angle and no
// crossing: the angle is never cut to whole degrees, so no undefined cast.
TEST(Angle, PointsThatAreNoNumbersGiveNoAngleAndNoCrossing) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  EXPECT_DOUBLE_EQ(Kvo1MakeClass::KVOangle1(0, 0, 10, 0, nan, 0, 20, 10), 180.0);
  EXPECT_DOUBLE_EQ(Kvo1MakeClass::KVOangle1(0, 0, inf, 0, 10, 0, 20, 10), 180.0);
  double x = 7, y = 7;
  EXPECT_FALSE(Kvo1MakeClass::KVOperesLines(0, 0, 10, 0, 3, nan, 3, -5, &x, &y));
  EXPECT_FALSE(Kvo1MakeClass::KVOperesLines(0, 0, inf, 0, 3, 5, 3, -5, &x, &y));
  // Finite points whose crossing overflows.
  EXPECT_FALSE(Kvo1MakeClass::KVOperesLines(0, 0, 1e300, 1e-300, 0, 1, 1e300, 1, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(LineCrossing, ParallelSharedEndAndCrossing) {
  double x = 7, y = 7;
  EXPECT_FALSE(Kvo1MakeClass::KVOperesLines(0, 0, 10, 0, 0, 5, 10, 5, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(Kvo1MakeClass::KVOperesLines(0, 0, 10, 0, 10, 0, 10, 10, &x, &y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(Kvo1MakeClass::KVOperesLines(0, 0, 10, 0, 3, 5, 3, -5, &x, &y));
  EXPECT_NEAR(x, 3, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  // Within a degree of parallel: no crossing, but the point is stored.
  EXPECT_FALSE(Kvo1MakeClass::KVOperesLines(0, 0, 100, 0, 0, 1, 100, 2, &x, &y));
  EXPECT_NEAR(x, -100, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
}

TEST(PointAlong, StopsAtTheStartWhenTooShort) {
  float x, y;
  pointAlong(5, 1, 1, 4, 1, &x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  pointAlong(2, 0, 0, 0, 10, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 2);
}

class SceneHelpers : public SceneTest {
 protected:
  void TearDown() override {
    model.KVOfreeSt();
    SceneTest::TearDown();
  }
  void load(const Network& net) { ASSERT_EQ(read(model, net), 0); }
  Kvo1MakeClass model;
};

TEST_F(SceneHelpers, AttributeCodeLookups) {
  Network net = scenegen::straightRoad(3);
  net.code(2, 950);
  net.code(1, 953);
  net.code(2, 2050);
  net.code(2, -939);
  net.code(2, 2060);
  load(net);
  EXPECT_EQ(model.KVOchkW4(2, 2001, 2100), 2050);
  EXPECT_EQ(model.KVOchkW4last(2, 2001, 2100), 2060);
  EXPECT_EQ(model.KVOchkW4(2, 950, -1), 950);
  EXPECT_EQ(model.KVOchkW4last(2, 950, -1), 950);
  EXPECT_EQ(model.KVOchkW4(2, -939, -910), -939);
  EXPECT_EQ(model.KVOchkW4(2, 910, 939), -1);
  EXPECT_EQ(model.KVOchkW4(3, 0, 3000), -1);
  EXPECT_EQ(model.KVOchkW4(1, 951, 989), 953);

  std::int16_t found[4], n = 9;
  EXPECT_TRUE(model.KVOchkW4all(2, 900, 2100, 4, &n, found));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(found[0], 950);
  EXPECT_EQ(found[1], 2050);
  EXPECT_EQ(found[2], 2060);
  EXPECT_TRUE(model.KVOchkW4all(2, 3000, 4000, 4, &n, found));
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(model.KVOchkW4all(3, 0, 4000, 4, &n, found));
  EXPECT_EXIT(model.KVOchkW4all(2, 900, 2100, 2, &n, found), testing::ExitedWithCode(2),
              "message 55:.*n_found>=m_found");
  EXPECT_EXIT(model.KVOchkW4all(2, 900, -1, 4, &n, found), testing::ExitedWithCode(2),
              "message 55:.*v_2==-1");

  model.KVOsetGazType(1);
  EXPECT_EQ(model.roadBuild().gazTexName, "_kvo_texu/gazon03.png");
  model.KVOsetGazType(2);
  EXPECT_EQ(model.roadBuild().gazTexName, "_kvo_texu/gazon01.png");
}

// Segment 1 runs east into a junction at the origin; 2 north, 3 east, 4 south.
Network crossingNetwork() {
  return scenegen::linked({{-100, 0, 0, 0}, {0, 0, 0, 100}, {0, 0, 100, 0}, {0, 0, 0, -100}});
}

TEST_F(SceneHelpers, JunctionNeighbourPair) {
  load(crossingNetwork());
  int a = -1, b = -1;
  // Both sides hold a segment: (right side nearest, left side nearest).
  EXPECT_TRUE(model.KVOfindUzelPair(2, 1, &a, &b));
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 2);
  // The sides are those of the segment's own direction (first to second
  // end): for the north leg, east is on the negative side, west on the
  // positive one, and south is on its line.
  EXPECT_TRUE(model.KVOfindUzelPair(1, 2, &a, &b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 1);
  // A free end has an empty list.
  EXPECT_TRUE(model.KVOfindUzelPair(1, 1, &a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(model.KVOfindUzelPair(3, 1, &a, &b));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("message 9:"), std::string::npos);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(SceneHelpers, JunctionNeighbourPairWithAStraightLeg) {
  Network net = scenegen::linked({{-100, 0, 0, 0}, {0, 0, 0, 100}, {0, 0, 100, 0}});
  load(net);
  int a, b;
  EXPECT_TRUE(model.KVOfindUzelPair(2, 1, &a, &b));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  // A leg whose end does not coincide with the junction point.
  model.x1st[3] = 0.5f;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(model.KVOfindUzelPair(2, 1, &a, &b));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(KVOgetSuzelPair)"), std::string::npos);
}

TEST_F(SceneHelpers, SignTestAtSegmentEnds) {
  // 1..3: a one-way road (class 100) of three joined segments along x, then
  // a junction at x = 300 with 4 (north) and 5 (south) of class 95.
  Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 100}, {100, 0, 200, 0, 1, 0, 100}, {200, 0, 300, 0, 1, 0, 100},
                                  {300, 0, 300, 100, 1, 0, 95}, {300, 0, 300, -100, 1, 0, 10}});
  load(net);
  EXPECT_EQ(model.KVOchk90otr(1, 1), 13);  // no sign records at all

  SignRecords signs;
  signs.add(3, 290, 5, 3, 1);   // 3.1 on segment 3 near its second end
  signs.add(1, 10, 5, 4, 10);   // 4.10 on segment 1 near its first end
  signs.add(5, 300, -90, 4, 10);  // 4.10 on segment 5 near its far end
  signs.install(model);
  // Class below 90: 0 with a 4.10 near the end, else -1.
  EXPECT_EQ(model.KVOchk90otr(5, 2), 0);
  EXPECT_EQ(model.KVOchk90otr(5, 1), -1);
  // Class 90..99: which side of the first listed leg the far end lies on.
  EXPECT_EQ(model.KVOchk90otr(4, 1), 11);
  // The walk from the far end through the joints finds the 3.1 sign.
  EXPECT_EQ(model.KVOchk90otr(1, 1), 21);
  EXPECT_EQ(model.KVOchk90otr(2, 1), 1);
  // At a junction end with the 3.1 sign near it: 2.
  EXPECT_EQ(model.KVOchk90otr(3, 2), 2);
  SignRecords::remove(model);
}

TEST_F(SceneHelpers, SignWalkStopsOnARing) {
  // Four one-way segments joined into a closed square: every end is a joint.
  Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 100}, {100, 0, 100, 100, 1, 0, 100},
                                  {100, 100, 0, 100, 1, 0, 100}, {0, 100, 0, 0, 1, 0, 100}});
  load(net);
  SignRecords signs;
  signs.add(2, 100, 50, 5, 5);
  signs.install(model);
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(model.KVOchk90otr(s, 1), 13);
    EXPECT_EQ(model.KVOchk90otr(s, 2), 13);
  }
  SignRecords::remove(model);
}

TEST_F(SceneHelpers, SignTestAtThreeWayJunctions) {
  load(crossingNetwork());
  EXPECT_TRUE(model.KVOchk90tsvet(1, 2));  // a four-way junction
  EXPECT_TRUE(model.KVOchk90tsvet(1, 1));  // a free end
  model.KVOfreeSt();
  Network t = scenegen::linked({{-100, 0, 0, 0, 1, 0, 100}, {0, 0, 100, 0, 1, 0, 100}, {0, 0, 0, 100, 1, 0, 10}});
  load(t);
  EXPECT_TRUE(model.KVOchk90tsvet(3, 1));  // no signs: 13 everywhere
  model.KVOfreeSt();

  // 1 runs north into a junction; 2 continues straight on, 3 (one-way)
  // leaves east with a 3.1 sign near its far, free end.
  Network y = scenegen::linked({{0, -100, 0, 0, 1, 0, 10}, {0, 0, 0, 100, 1, 0, 10}, {0, 0, 100, 0, 1, 0, 100}});
  load(y);
  SignRecords signs;
  signs.add(3, 95, 3, 3, 1);
  signs.install(model);
  EXPECT_EQ(model.KVOchk90otr(3, 1), 1);
  EXPECT_FALSE(model.KVOchk90tsvet(1, 2));
  // Seen from the east leg the straight-on pair gives no such class.
  EXPECT_TRUE(model.KVOchk90tsvet(3, 1));
  SignRecords::remove(model);
}

TEST_F(SceneHelpers, ConstructorSetsTheTuningValuesAndTheGridSwitch) {
  model.tuning.w_lane = 9;
  model.tuning.sg_on = false;
  model.sceneEnv().tmv_rail = '1';
  Kvo1MakeClass fresh;
  EXPECT_EQ(fresh.tuning.w_lane, 4.0);
  EXPECT_EQ(fresh.tuning.c_b, 3);
  EXPECT_EQ(fresh.tuning.mod2, 1001);
  EXPECT_FLOAT_EQ(fresh.tuning.trap_ratio, 3.0f);
  EXPECT_EQ(fresh.sceneEnv().tmv_rail, '0');
  EXPECT_TRUE(fresh.tuning.sg_on);
  EXPECT_EQ(fresh.l_st, -1);
  EXPECT_EQ(fresh.x1st, nullptr);
  EXPECT_FALSE(fresh.b_allo_isla);
  // A new model leaves the values of another alone.
  EXPECT_EQ(model.tuning.w_lane, 9);
  EXPECT_FALSE(model.tuning.sg_on);
  EXPECT_EQ(model.sceneEnv().tmv_rail, '1');
  model.setTuningDefaults();
  EXPECT_EQ(model.tuning.w_lane, 4.0);
  EXPECT_EQ(model.sceneEnv().tmv_rail, '0');

  put("___sg.txt", "");
  Kvo1MakeClass noGrid;
  EXPECT_FALSE(noGrid.tuning.sg_on);
  EXPECT_EQ(noGrid.getSceneGrid(), nullptr);
  std::remove(path("___sg.txt").c_str());
  Kvo1MakeClass again;
  EXPECT_TRUE(again.tuning.sg_on);
}

// ---- Junction analysis ----------------------------------------------------

struct Uzel {
  int legs[4] = {-7, -7, -7, -7}, ends[4] = {-7, -7, -7, -7};
  int neg = -7, pos = -7, opp = -7, endOpp = -7, side = -7;
  double mn = -7, mx = -7, aNeg = -7, aPos = -7, aOpp = -7;
  int n = -7;
  void run(const Kvo1MakeClass& m, int seg, int end) {
    n = m.KVOanalizWholeUzel(seg, end, legs, ends, &neg, &pos, &opp, &endOpp, &side, &mn, &mx, &aNeg,
                             &aPos, &aOpp);
  }
};

// Segment 1 travels north into a junction at the origin; 2 continues north,
// 3 leaves to the east (or to the west).
Network tee(float branchX) {
  return scenegen::linked({{0, -100, 0, 0}, {0, 0, 0, 100}, {0, 0, branchX, 0}});
}

TEST_F(SceneHelpers, TeeWithTheBranchToTheRight) {
  load(tee(100));
  double a1, a2, a3;
  model.KVOgetUzelAngles(1, 2, &a1, &a2, &a3);
  EXPECT_NEAR(a1, 180.0, 1e-2);
  EXPECT_NEAR(a2, 90.0, 1e-3);
  EXPECT_EQ(a3, 0.0);
  Uzel u;
  u.run(model, 1, 2);
  EXPECT_EQ(u.n, 3);
  expectEntries(u.legs, {1, 2, 3, 0});
  expectEntries(u.ends, {2, 1});
  EXPECT_EQ(u.ends[3], 0);
  EXPECT_EQ(u.pos, 3);
  EXPECT_NEAR(u.aPos, 90.0, 1e-3);
  EXPECT_EQ(u.neg, 0);
  EXPECT_DOUBLE_EQ(u.aNeg, 999999.9);
  EXPECT_EQ(u.opp, 2);
  EXPECT_EQ(u.endOpp, 1);
  EXPECT_NEAR(u.aOpp, 180.0, 1e-2);
  EXPECT_EQ(u.side, 1);
  EXPECT_NEAR(u.mn, 90.0, 1e-3);
  EXPECT_NEAR(u.mx, 180.0, 1e-2);
}

TEST_F(SceneHelpers, TeeWithTheBranchToTheLeft) {
  load(tee(-100));
  Uzel u;
  u.run(model, 1, 2);
  EXPECT_EQ(u.n, 3);
  EXPECT_EQ(u.neg, 3);
  EXPECT_NEAR(u.aNeg, 90.0, 1e-3);
  EXPECT_EQ(u.pos, 2);
  EXPECT_NEAR(u.aPos, 180.0, 1e-2);
  EXPECT_EQ(u.opp, 2);  // the side leg nearer straight on
  EXPECT_EQ(u.endOpp, 1);
}

TEST_F(SceneHelpers, SymmetricForkTakesTheLeftLegAsOpposite) {
  Network net = scenegen::linked({{0, -100, 0, 0}, {0, 0, -100, 100}, {0, 0, 100, 100}});
  load(net);
  Uzel u;
  u.run(model, 1, 2);
  EXPECT_EQ(u.neg, 2);
  EXPECT_EQ(u.pos, 3);
  EXPECT_NEAR(u.aNeg, u.aPos, 1e-9);
  EXPECT_EQ(u.opp, 2);
  EXPECT_EQ(u.side, -1);
}

TEST_F(SceneHelpers, FourWayOppositeIsTheStraightLeg) {
  load(crossingNetwork());
  Uzel u;
  u.run(model, 1, 2);
  EXPECT_EQ(u.n, 4);
  // List order 2, 3, 4: first, last, middle.
  EXPECT_EQ(u.legs[1], 2);
  EXPECT_EQ(u.legs[2], 4);
  EXPECT_EQ(u.legs[3], 3);
  EXPECT_EQ(u.neg, 2);
  EXPECT_EQ(u.pos, 4);
  EXPECT_EQ(u.opp, 3);
  EXPECT_EQ(u.endOpp, 1);
  EXPECT_NEAR(u.aOpp, 180.0, 1e-2);
  EXPECT_NEAR(u.mn, 90.0, 1e-3);
  EXPECT_NEAR(u.mx, 180.0, 1e-2);
  // From the south leg: list 1, 2, 3 with the straight leg in the middle.
  u.run(model, 4, 1);
  EXPECT_EQ(u.legs[3], 2);
  EXPECT_EQ(u.neg, 1);
  EXPECT_EQ(u.pos, 3);
  EXPECT_EQ(u.opp, 2);
}

TEST_F(SceneHelpers, ListsOfOneOrOfFourAndMoreAreNotAnalysed) {
  // Two segments meeting at an end that carries a list of one.
  Network net = scenegen::linked({{0, 0, 100, 0}, {100, 0, 200, 50}});
  net.refs = {{1, 1}, {2, 2}};
  net.nodes = {2, 1};
  net.at(1).c2 = 1;
  net.at(2).c1 = 2;
  load(net);
  double a1 = 5, a2 = 5, a3 = 5;
  model.KVOgetUzelAngles(1, 2, &a1, &a2, &a3);
  EXPECT_EQ(a1, 0);
  EXPECT_EQ(a2, 0);
  EXPECT_EQ(a3, 0);
  Uzel u;
  u.run(model, 1, 2);
  EXPECT_EQ(u.n, 2);
  EXPECT_EQ(u.legs[0], -7);  // left as they were
  EXPECT_EQ(u.ends[0], -7);
  EXPECT_EQ(u.endOpp, 0);    // never left unset
  EXPECT_EQ(u.opp, 0);
  EXPECT_EQ(u.mx, 0);
  model.KVOfreeSt();

  // Five segments at one point.
  Network star = scenegen::linked({{0, -100, 0, 0}, {0, 0, 0, 100}, {0, 0, 100, 0}, {0, 0, -100, 0},
                                   {0, 0, 100, 100}});
  load(star);
  u.run(model, 1, 2);
  EXPECT_EQ(u.n, 5);
  EXPECT_EQ(u.endOpp, 0);
}

TEST_F(SceneHelpers, DisagreeingListsAreAnInternalError) {
  load(scenegen::gridNetwork(24));
  // Segment 5 runs between two junctions; put into the list at its second
  // end a segment whose ends do not list it.
  const int k = model.c2st[5];
  ASSERT_GT(k, 0);
  int stranger = 0;
  for (int s = 1; s <= model.l_st && !stranger; ++s) {
    if (s == 5 || model.c1st[s] < 1 || model.c2st[s] < 1) continue;
    bool lists = false;
    for (int c : {model.c1st[s], model.c2st[s]})
      for (int p = model.ubeg[c]; p <= model.uend[c]; ++p) lists = lists || model.uzel[p] == 5;
    if (!lists) stranger = s;
  }
  ASSERT_GT(stranger, 0);
  model.uzel[model.ubeg[k]] = static_cast<std::int16_t>(stranger);
  Uzel u;
  EXPECT_EXIT(u.run(model, 5, 2), testing::ExitedWithCode(2), "internal error-01 in KVOgetUzelAngles");
}

}  // namespace
