// The axis-line phase: joint pieces and body lines, junction ends with the
// plate records, partition outline records and tram cut records.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdio>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "road_fixture.h"

using namespace kvo1make;

namespace {

class Axis : public PassTest {
 protected:
  // Reads net and opens the record files as a build does.
  void start(const scenegen::Network& net, int cb = 3) {
    open(net, cb);
    model_.AlloTMVstCut();
  }
  void axis(int i) {
    ASSERT_TRUE(fit(i));
    model_.KVOaxisLines(i);
  }
  std::string plates() {
    closeFiles();
    std::string b;
    kvo::readFile(path("aux_file.x01"), b);
    return b;
  }
  static std::string plate(int i, double ax, double ay, double ex, double ey, double hx, double hy) {
    std::string b;
    scenegen::putI32(b, i);
    for (double v : {ax, ay, ex, ey, hx, hy}) scenegen::putF32(b, static_cast<float>(v));
    return b;
  }
  // Lengths of the line geodes under the marking transform and under the
  // transforms of double lines (crossings and their stop lines left out).
  std::vector<double> lineLengths() const {
    std::vector<osg::Geode*> geodes;
    for (unsigned k = 0; k < marking_->getNumChildren(); ++k) {
      osg::Node* n = marking_->getChild(k);
      if (auto* g = dynamic_cast<osg::Geode*>(n)) geodes.push_back(g);
      if (auto* t = dynamic_cast<osg::MatrixTransform*>(n))
        for (unsigned j = 0; j < t->getNumChildren(); ++j)
          if (auto* g = dynamic_cast<osg::Geode*>(t->getChild(j))) geodes.push_back(g);
    }
    std::vector<double> out;
    for (osg::Geode* g : geodes) {
      if (g->getName() == "geodeZebra" || g->getName() == "geodeStopLine") continue;
      auto* v = static_cast<const osg::Vec3Array*>(g->getDrawable(0)->asGeometry()->getVertexArray());
      const osg::Vec3 a = ((*v)[0] + (*v)[1]) / 2, b = ((*v)[2] + (*v)[3]) / 2;
      out.push_back((b - a).length());
    }
    return out;
  }
  // Crossing arms at (x, 0): a T (two arms) or a four-way junction.
  static void cross(scenegen::Network& net, float x, bool fourWay, float beyond) {
    net.add(x, -60, x, 0, 1, 3);
    net.add(x, 0, x, 60, 1, 3);
    if (fourWay) net.add(x, 0, x + beyond, 0, 1, 3);
  }
};

}  // namespace

TEST_F(Axis, FreeEndsDrawTheWholeAxisAndWriteTheirPlate) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 1);  // single solid centre line
  net.add(0, 50, 100, 50, 2, 2);  // double solid
  net.link();
  start(net);
  axis(1);
  EXPECT_TRUE(lineNear(rb_.base2, 0, 0, 100, 0));
  EXPECT_TRUE(lineNear(rb_.base1, 0, 0, 100, 0));
  axis(2);
  ASSERT_EQ(marking_->getNumChildren(), 2u);
  // The single line; the double one's wide line and its separator.
  EXPECT_EQ(lineLengths(), (std::vector<double>{100.0, 100.0, 100.0}));
  // Byte for byte: segment, both axis ends, half-width vector (left normal).
  EXPECT_EQ(plates(), plate(1, 0, 0, 100, 0, 0, 4) + plate(2, 0, 50, 100, 50, 0, 8));
  EXPECT_EQ(tu_.arc_nb1, -1);
  EXPECT_EQ(tu_.arc_nb2, -1);
}

struct JointCase {
  int cb;
  float x3, y3;  // far end of the second segment: straight or bent
  int arcNb;     // arc_nb2 and arc_nb4 of segment 1
  bool arc;      // arc pieces drawn
};

class AxisJoint : public Axis, public ::testing::WithParamInterface<JointCase> {};

TEST_P(AxisJoint, JointPieceAtEnd2) {
  const JointCase& c = GetParam();
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1}, {100, 0, c.x3, c.y3, 1, 1}});
  start(net, c.cb);
  axis(1);
  EXPECT_EQ(tu_.arc_nb2, c.arcNb);
  EXPECT_EQ(tu_.arc_nb4, c.arcNb);
  EXPECT_EQ(tu_.arc_nb1, -1);
  const bool piece = c.arcNb != -1;
  const unsigned pieces = c.arc ? static_cast<unsigned>(tu_.nalc) : piece ? 1u : 0u;
  EXPECT_EQ(marking_->getNumChildren(), pieces + 1u);
  if (piece) {
    // The body ends where the corner line of the axis begins.
    EXPECT_NEAR(rb_.base2[2], rb_.ax_k2[0], 1e-9);
    EXPECT_NEAR(rb_.base2[3], rb_.ax_k2[1], 1e-9);
    EXPECT_LT(rb_.base2[2], 100.0);
  } else {
    EXPECT_TRUE(lineNear(rb_.base2, 0, 0, 100, 0));
  }
  // The corner lines are back for the later phases.
  EXPECT_EQ(std::vector<double>(rb_.br2a, rb_.br2a + 4), std::vector<double>(rb_.ax_k2, rb_.ax_k2 + 4));
}

INSTANTIATE_TEST_SUITE_P(Styles, AxisJoint,
                         ::testing::Values(JointCase{1, 100, 100, -1, false},
                                           JointCase{2, 100, 100, 0, false},
                                           JointCase{3, 100, 100, 1, true},
                                           JointCase{3, 200, 0, -1, false},   // straight
                                           JointCase{2, 200, 0, -1, false}),
                         [](const auto& i) {
                           return "cb" + std::to_string(i.param.cb) +
                                  (i.param.y3 != 0 ? "Bent" : "Straight");
                         });

struct NearCase {
  double b1x, b1y, b2x, b2y;  // curb ends at end 2
  double ex, ey;              // expected end of the axis
};

class AxisNearerCurb : public Axis, public ::testing::WithParamInterface<NearCase> {};

TEST_P(AxisNearerCurb, JunctionEndFollowsTheNearerCurbEnd) {
  const NearCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 0);
  cross(net, 100, false, 0);
  net.link();
  start(net);
  ASSERT_TRUE(fit(1));
  rb_.br1i[2] = c.b1x, rb_.br1i[3] = c.b1y;
  rb_.br2i[2] = c.b2x, rb_.br2i[3] = c.b2y;
  model_.KVOaxisLines(1);
  // The plate ends at the curb end; the axis stops 9.6 m before it, at the
  // crossing.
  const double len = std::hypot(c.ex, c.ey);
  EXPECT_TRUE(lineNear(rb_.base2, 0, 0, c.ex * (1 - 9.6 / len), c.ey * (1 - 9.6 / len)));
  EXPECT_EQ(plates(), plate(1, 0, 0, c.ex, c.ey, 0, 4));
}

// The middle of the axis is (50, 0); the half-width 4.
INSTANTIATE_TEST_SUITE_P(Ends, AxisNearerCurb,
                         ::testing::Values(NearCase{90, 4, 95, -4, 90, 0},     // side 1 nearer
                                           NearCase{95, 4, 90, -4, 90, 0},     // side 2 nearer
                                           NearCase{80, 40, 90, -30, 80, 36},  // a tie: side 1
                                           NearCase{90, -30, 80, 40, 90, -34}));

TEST_F(Axis, TJunctionShortensToTheCurbsAndTheCrossing) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 1);
  cross(net, 100, false, 0);
  net.link();
  start(net);
  axis(1);
  // Both curbs stop short of the crossing street; the axis stops with them
  // and then before the crossing there (6 m of zebra and 3.6 m more).
  EXPECT_LT(rb_.base2[2], 96.0);
  EXPECT_NEAR(rb_.base2[3], 0.0, 1e-6);
  EXPECT_NEAR(rb_.base2[2], std::min(rb_.br1i[2], rb_.br2i[2]) - 9.6, 1e-6);
}

struct DashCase {
  bool four1, four2;  // junction at end 1 / end 2
  int t3;
  // Drawn pieces: a fraction of the axis plus metres.
  std::vector<std::pair<double, double>> lengths;
};

class AxisDash : public Axis, public ::testing::WithParamInterface<DashCase> {};

TEST_P(AxisDash, DashedCentreLineSplitsBeforeJunctions) {
  const DashCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 3, c.t3);
  if (c.four1) {
    net.add(0, -60, 0, 0, 1, 3);
    net.add(0, 0, 0, 60, 1, 3);
    net.add(-60, 0, 0, 0, 1, 3);
  }
  if (c.four2) cross(net, 100, true, 60);
  net.link();
  start(net);
  axis(1);
  const double len = rb_.base2[2] - rb_.base2[0];
  std::vector<double> want;
  for (const auto& f : c.lengths) want.push_back(f.first * len + f.second);
  const std::vector<double> got = lineLengths();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-3);
}

// Split lines are drawn per half between two junctions: the dashed rest,
// then 15 m of solid line after a gap of 0.5 m.
INSTANTIATE_TEST_SUITE_P(Ends, AxisDash,
                         ::testing::Values(DashCase{true, true, 0,
                                                    {{0.5, -15.5}, {0, 15}, {0.5, -15.5}, {0, 15}}},
                                           DashCase{false, true, 0, {{1.0, -15.5}, {0, 15}}},
                                           DashCase{true, true, 60, {{1.0, 0}}},
                                           DashCase{false, false, 0, {{1.0, 0}}}));

TEST_F(Axis, LevelOfDetailAndRouteBand) {
  RoadLodOn lod;
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1}});
  start(net);
  for (bool lod : {true, false}) {
    SCOPED_TRACE(lod);
    model_.lodScene = lod;
    ASSERT_TRUE(fit(1));
    rb_.onShownRoute = true;
    model_.KVOaxisLines(1);
    ASSERT_EQ(marking_->getNumChildren(), 1u);
    auto* l = dynamic_cast<osg::LOD*>(marking_->getChild(0));
    EXPECT_EQ(l != nullptr, lod);
    if (l) {
      EXPECT_NEAR(l->getMaxRange(0), 50.0 + 300.0, 1e-3);
    }
    // The route band only without the level of detail: 6 m wide, 0.5 up.
    ASSERT_EQ(road_->getNumChildren(), lod ? 0u : 1u);
    if (!lod) {
      auto* g = dynamic_cast<osg::Geode*>(road_->getChild(0));
      ASSERT_NE(g, nullptr);
      auto* v = static_cast<const osg::Vec3Array*>(g->getDrawable(0)->asGeometry()->getVertexArray());
      EXPECT_EQ((*v)[0], osg::Vec3(0, 3, 0.5f));
      EXPECT_EQ((*v)[2], osg::Vec3(100, -3, 0.5f));
    }
    marking_->removeChildren(0, marking_->getNumChildren());
    road_->removeChildren(0, road_->getNumChildren());
    model_.lodScene = false;
  }
}

// ---- partition records ----

TEST_F(Axis, PartitionBetweenJunctionsGivesTwoBaseRecords) {
  scenegen::Network net;
  net.add(0, 0, 200, 0, 2, -1);
  cross(net, 0, false, 0);
  cross(net, 200, false, 0);
  net.link();
  start(net);
  ASSERT_TRUE(rb_.ballo_wcp);
  axis(1);
  ASSERT_EQ(rb_.l_wcp, 1);
  EXPECT_EQ(rb_.wcp_nst[0], 1);
  EXPECT_EQ(rb_.wcp_end[0], 111);
  EXPECT_EQ(rb_.wcp_end[1], 122);
  // m points on the side-2 edge (stepc 1), p points on the side-1 edge.
  EXPECT_FLOAT_EQ(rb_.wcp_m_x[0], rb_.base2[0]);
  EXPECT_FLOAT_EQ(rb_.wcp_m_y[0], rb_.base2[1]);
  EXPECT_FLOAT_EQ(rb_.wcp_p_x[0], rb_.base1[0]);
  EXPECT_FLOAT_EQ(rb_.wcp_p_y[0], rb_.base1[1]);
  EXPECT_FLOAT_EQ(rb_.wcp_m_x[1], rb_.base2[2]);
  EXPECT_FLOAT_EQ(rb_.wcp_p_x[1], rb_.base1[2]);
  EXPECT_NEAR(rb_.base2[1], -rb_.cpOffset[1], 1e-6);
  EXPECT_NEAR(rb_.base1[1], rb_.cpOffset[1], 1e-6);
  EXPECT_GT(rb_.cpOffset[1], 0.0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Axis, PartitionAcrossABendRecordsItsArcPoints) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 170, 70, 2, -1}});
  start(net);
  axis(1);
  ASSERT_EQ(tu_.nalc, 14);
  ASSERT_EQ(rb_.l_wcp, 15);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(rb_.wcp_end[k], 1 + k) << k;
  EXPECT_EQ(rb_.wcp_end[15], 110);
  // Both edges made their arc: every record has a point of each edge.
  for (int k = 0; k < 15; ++k)
    EXPECT_TRUE(rb_.wcp_p_x[k] != rb_.wcp_m_x[k] || rb_.wcp_p_y[k] != rb_.wcp_m_y[k]) << k;
  axis(2);
  EXPECT_EQ(rb_.wcp_end[16], -1);
  EXPECT_EQ(rb_.wcp_end[30], -15);
  EXPECT_EQ(rb_.wcp_end[31], 120);
  EXPECT_TRUE(boxes_.empty());
}

struct CutCase {
  std::int16_t code;  // on segment 2
  int end12, end21;   // codes of segment 1 end 2, segment 2 end 1
  double cut;         // how far segment 2's end-1 m point is pulled back
  bool mLine, pLine;  // 940 middle lines of segment 2 drawn
};

class PartitionJoint : public Axis, public ::testing::WithParamInterface<CutCase> {};

TEST_P(PartitionJoint, StraightJointRecords) {
  const CutCase& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -1);
  net.add(100, 0, 200, 0, 2, -1);
  if (c.code) net.code(2, c.code);
  net.link();
  start(net);
  axis(1);
  axis(2);
  ASSERT_EQ(rb_.l_wcp, 3);
  const std::vector<int> codes(rb_.wcp_end, rb_.wcp_end + 4);
  EXPECT_EQ(codes, (std::vector<int>{c.end12, 110, c.end21, 120}));
  EXPECT_NEAR(rb_.wcp_m_x[2], 100.0 + c.cut, 1e-4);
  EXPECT_NEAR(rb_.wcp_p_x[2], 100.0 + c.cut, 1e-4);
  // The m point carries the side-2 940 shift, the p point the side-1 one.
  const double cp = rb_.cpOffset[1];
  EXPECT_NEAR(rb_.wcp_m_y[2], -cp + (rb_.is940m != -1 ? 4 : 0), 1e-4);
  EXPECT_NEAR(rb_.wcp_p_y[2], cp - (rb_.is940p != -1 ? 4 : 0), 1e-4);
  EXPECT_EQ(rb_.mid940m.drawn, c.mLine);
  EXPECT_EQ(rb_.mid940p.drawn, c.pLine);
}

INSTANTIATE_TEST_SUITE_P(Codes, PartitionJoint,
                         ::testing::Values(CutCase{0, 126, 125, 0, false, false},
                                           CutCase{-941, 98, -99, 12, true, false},
                                           CutCase{945, 126, 125, 0, false, true},
                                           CutCase{-945, 98, -99, 12, true, false},
                                           CutCase{943, 98, -99, 12, false, true}),
                         [](const auto& i) {
                           const int v = i.param.code;
                           return v < 0 ? "m" + std::to_string(-v) : "p" + std::to_string(v);
                         });

TEST_F(Axis, PassesThatDisagreeNeverWritePastTheirRecords) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 200, 0, 2, -1}});
  start(net);
  ASSERT_GE(rb_.m_wcp, 10);
  ASSERT_TRUE(fit(1));
  const double arc[20][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  // Both passes at one end of segment 1: side 2's points (last index n2),
  // then side 1's filled against them, and the segment closed.
  const auto passes = [this](int end, const double (*side2)[2], int n2, const double (*side1)[2], int n1) {
    rb_.wcpFirst = rb_.wcpLast1 = rb_.wcpFilled = rb_.l_wcp;
    rb_.wcpMismatch = false;
    wcpArcPoints(model_, 1, 1, end, side2, n2);
    rb_.wcpFilled = rb_.wcpFirst;
    wcpArcPoints(model_, 1, 2, end, side1, n1);
    wcpCloseSegment(model_);
  };
  // Side 2 made 3 points, side 1 wants to fill 6: three are refused.
  passes(1, arc, 2, arc, 5);
  EXPECT_EQ(rb_.l_wcp, 2);
  EXPECT_EQ(rb_.wcp_p_x[2], 3.0f);
  EXPECT_EQ(rb_.wcp_nst[3], 0);  // untouched
  EXPECT_EQ(rb_.wcp_p_x[3], 0.0f);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("segment 1"), std::string::npos) << boxes_[0];

  // Side 2 made 6, side 1 only 2: the rest take their m point.
  boxes_.clear();
  const double other[20][2] = {{10, 10}, {20, 20}};
  passes(2, arc, 5, other, 1);
  EXPECT_EQ(rb_.l_wcp, 8);
  EXPECT_EQ(rb_.wcp_p_x[3], 10.0f);
  EXPECT_EQ(rb_.wcp_p_x[4], 20.0f);
  for (int k = 5; k <= 8; ++k) {
    EXPECT_EQ(rb_.wcp_p_x[k], rb_.wcp_m_x[k]) << k;
    EXPECT_EQ(rb_.wcp_p_y[k], rb_.wcp_m_y[k]) << k;
  }
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(Axis, FullRecordStoreEndsTheRunWithItsText) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}});
  start(net);
  rb_.m_wcp = 0;
  EXPECT_EXIT(axis(1), ::testing::ExitedWithCode(2), "11 l_wcp>m_wcp");
}

TEST_F(Axis, FailedPlateWriteEndsTheRunWithMessage4) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 1}});
  start(net);
  std::fclose(rb_.aux_x01);
  rb_.aux_x01 = std::fopen(path("aux_file.x01").c_str(), "rb");  // refuses writes
  ASSERT_NE(rb_.aux_x01, nullptr);
  EXPECT_EXIT(axis(1), ::testing::ExitedWithCode(2), "aux_file.x01 \\(kvomake02: write\\)");
}

// ---- storage ----

struct AllocCase {
  int cb;
  bool partitions;
  bool allocated;
  int m_wcp, m_r_wcp;
};

class PartitionStore : public Axis, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(PartitionStore, CapacityByEnds) {
  const AllocCase& c = GetParam();
  scenegen::Network net;
  const int t2 = c.partitions ? -1 : 0;
  net.add(0, 0, 100, 0, 2, t2);    // free, joint
  net.add(100, 0, 200, 0, 2, t2);  // joint, junction
  cross(net, 200, false, 0);
  net.link();
  start(net, c.cb);
  EXPECT_EQ(rb_.ballo_wcp, c.allocated);
  EXPECT_EQ(rb_.partitionPassAllowed, c.allocated);
  if (c.allocated) {
    EXPECT_EQ(rb_.m_wcp, c.m_wcp);
    EXPECT_EQ(rb_.m_r_wcp, c.m_r_wcp);
    EXPECT_EQ(rb_.l_wcp, -1);
    EXPECT_EQ(rb_.wcp_f[c.m_wcp - 1], -1);
    EXPECT_EQ(rb_.wcp_r[c.m_r_wcp - 1], -1);
    model_.freewcp();
    EXPECT_FALSE(rb_.ballo_wcp);
    EXPECT_EQ(rb_.wcp_nst, nullptr);
  }
}

// Two joint ends (i = 2) and two free or junction ends (j = 2):
// m_wcp = 2 + 40 + 3, m_r_wcp = 1 + 3.
INSTANTIATE_TEST_SUITE_P(Cases, PartitionStore,
                         ::testing::Values(AllocCase{3, true, true, 45, 4},
                                           AllocCase{2, true, false, 0, 0},
                                           AllocCase{3, false, false, 0, 0}));

TEST_F(Axis, SecondAllocationWithoutReleaseEndsTheRun) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}});
  start(net);
  ASSERT_TRUE(rb_.ballo_wcp);
  EXPECT_EXIT(model_.KVOallowcp(), ::testing::ExitedWithCode(2),
              "call KVOallowcp\\(\\) without freewcp\\(\\)");
}

TEST_F(Axis, TramCutRecordsWithAndWithoutPartition) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, 0);
  net.add(0, 50, 100, 50, 2, -1);
  net.add(0, 100, 100, 100, 1, 3);  // no tram
  net.code(1, 2001);
  net.code(2, 2042);
  net.link();
  start(net);
  EXPECT_EQ(rb_.m_stcut, 2 + 3);
  for (int i = 1; i <= 3; ++i) {
    axis(i);
    model_.KVOtramCutRecord(i);
  }
  ASSERT_EQ(rb_.l_stcut, 1);
  EXPECT_EQ(rb_.stcut_s[0], 1);
  EXPECT_EQ(rb_.stcut_s[1], 2);
  const float want[2][4] = {{0, 0, 100, 0}, {0, 50, 100, 50}};
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(rb_.tmv_x1cut[k], want[k][0], 1e-4);
    EXPECT_NEAR(rb_.tmv_y1cut[k], want[k][1], 1e-4);
    EXPECT_NEAR(rb_.tmv_x2cut[k], want[k][2], 1e-4);
    EXPECT_NEAR(rb_.tmv_y2cut[k], want[k][3], 1e-4);
  }
  // The partition segment's base lines are its two edges.
  EXPECT_NEAR(rb_.base1[1] - rb_.base2[1], 2 * rb_.cpOffset[1], 1e-9);
  rb_.l_stcut = rb_.m_stcut - 1;
  EXPECT_EXIT(model_.KVOtramCutRecord(1), ::testing::ExitedWithCode(2),
              "kvomake02: l_stcut>=m_stcut");
}
