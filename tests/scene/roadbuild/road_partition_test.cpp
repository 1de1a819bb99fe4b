// Central partitions: the records linked into chains, the medians drawn
// from them into the scene grid, the islands at junction ends and whole
// builds of a scene with every kind of segment.
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "SharedState.h"
#include "demo_install.h"
#include "grid/RoadLine.h"
#include "grid/Trotuar.h"
#include "road_fixture.h"
#include "roadbuild/PartitionChains.h"

using namespace kvo1make;

namespace {

using Chain = std::vector<std::pair<int, int>>;  // (segment, code) in chain order

class Partition : public PassTest {
 protected:
  void TearDown() override {
    rb_.sceneGrid = nullptr;
    rb_.gridHolder = nullptr;
    PassTest::TearDown();
  }
  // Reads net and runs the axis phase of every segment, which appends the
  // partition records, as a build does.
  void record(const scenegen::Network& net) {
    open(net);
    for (int i = 1; i <= model_.l_st; ++i) {
      ASSERT_TRUE(fit(i)) << i;
      model_.KVOaxisLines(i);
    }
  }
  Chain chain(int c) const {
    Chain out;
    const int last = c < rb_.l_r_wcp ? rb_.wcp_r[c + 1] - 1 : rb_.l_f_wcp;
    for (int k = rb_.wcp_r[c]; k <= last; ++k)
      out.emplace_back(rb_.wcp_nst[rb_.wcp_f[k]], rb_.wcp_end[rb_.wcp_f[k]]);
    return out;
  }
  // The m points of a chain lie on one side of it, the p points on the
  // other: the m side and the p side of no piece cross.
  ::testing::AssertionResult sidesHold(int c) const {
    const int last = c < rb_.l_r_wcp ? rb_.wcp_r[c + 1] - 1 : rb_.l_f_wcp;
    auto turn = [](double ax, double ay, double bx, double by, double cx, double cy) {
      return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    for (int k = rb_.wcp_r[c]; k < last; ++k) {
      const int a = rb_.wcp_f[k], b = rb_.wcp_f[k + 1];
      const double m0x = rb_.wcp_m_x[a], m0y = rb_.wcp_m_y[a], m1x = rb_.wcp_m_x[b],
                   m1y = rb_.wcp_m_y[b];
      const double p0x = rb_.wcp_p_x[a], p0y = rb_.wcp_p_y[a], p1x = rb_.wcp_p_x[b],
                   p1y = rb_.wcp_p_y[b];
      const bool cross =
          turn(m0x, m0y, m1x, m1y, p0x, p0y) * turn(m0x, m0y, m1x, m1y, p1x, p1y) < 0 &&
          turn(p0x, p0y, p1x, p1y, m0x, m0y) * turn(p0x, p0y, p1x, p1y, m1x, m1y) < 0;
      if (cross) return ::testing::AssertionFailure() << "sides cross between positions " << k;
    }
    return ::testing::AssertionSuccess();
  }
  // A T junction's two arms meeting the partition end at (x, 0).
  static void arms(scenegen::Network& net, float x) {
    net.add(x, -60, x, 0, 1, 3);
    net.add(x, 0, x, 60, 1, 3);
  }
};

// ---- lookup ----

TEST_F(Partition, LookupTakesTheLowestFreeMatchAndComparesBaseCodesLess100) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}});
  load(net);
  model_.KVOallowcp();
  ASSERT_TRUE(rb_.ballo_wcp);
  // Segment 1: an arc point 10 before its base record 110, a plain joint
  // record 126 and a cut record 157 (stored -99).
  const std::pair<int, int> recs[] = {{1, 10}, {1, 110}, {1, 126}, {1, -99}};
  for (const auto& r : recs) {
    ++rb_.l_wcp;
    rb_.wcp_nst[rb_.l_wcp] = static_cast<std::int16_t>(r.first);
    rb_.wcp_end[rb_.l_wcp] = static_cast<std::int8_t>(r.second);
  }
  EXPECT_EQ(getWCPind(rb_, 1, 10), 0);
  EXPECT_EQ(rb_.wcp_nst[0], -1);  // taken
  EXPECT_EQ(getWCPind(rb_, 1, 10), 1);
  EXPECT_EQ(getWCPind(rb_, 1, 26), 2);
  EXPECT_EQ(getWCPind(rb_, 1, -99), 3);
  // Misses of joint codes answer -1; the segment must match too.
  for (int code : {25, 26, 98, 99, -98, -99}) EXPECT_EQ(getWCPind(rb_, 1, code), -1) << code;
  EXPECT_EQ(getWCPind(rb_, 2, 25), -1);
  // Any other miss writes the dump and ends the process.
  EXPECT_EXIT(getWCPind(rb_, 1, 20), ::testing::ExitedWithCode(2),
              "KVOMAKE04\\(getWCPind\\): ind not found: nst=1 end=20 ichk=-99");
}

TEST_F(Partition, MissWritesTheRecordDump) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}});
  record(net);
  put("-_-wcp3.txt", "");  // the dump is asked for
  ASSERT_EXIT(
      {
        getWCPind(rb_, 1, 7);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "ind not found");
  std::string dump;
  ASSERT_TRUE(kvo::readFile(path("-_-wcp3.txt"), dump));
  EXPECT_EQ(dump.rfind("pre-arrays: l_wcp=1\n\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("    0) nst=    1 end=110 wcp_f=   -1 m_x="), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nwcp_r[] (l_r_wcp=-1):\n\n"), std::string::npos) << dump;
}

TEST_F(Partition, ReorganisationRefusesWhatItCannotLink) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 200, 0, 2, -1}});
  load(net);
  EXPECT_EXIT(model_.KVOreorgWCP(), ::testing::ExitedWithCode(2),
              "KVOMAKE04 \\(KVOreorgWCP\\): !ballo_wcp");
  model_.KVOallowcp();
  // A plain joint record of segment 1 whose neighbour does not link back.
  const std::pair<int, int> recs[] = {{1, 126}, {1, 110}, {2, 125}, {2, 120}};
  for (const auto& r : recs) {
    ++rb_.l_wcp;
    rb_.wcp_nst[rb_.l_wcp] = static_cast<std::int16_t>(r.first);
    rb_.wcp_end[rb_.l_wcp] = static_cast<std::int8_t>(r.second);
  }
  model_.c1st[2] = 0;
  EXPECT_EXIT(model_.KVOreorgWCP(), ::testing::ExitedWithCode(2),
              "KVOMAKE04 \\(KVOreorgWCP\\): 2-kon_curr=0");
}

// ---- chains ----

TEST_F(Partition, NetworkWithoutPartitionsAllocatesNothing) {
  record(scenegen::straightRoad(3));
  EXPECT_FALSE(rb_.ballo_wcp);
  EXPECT_FALSE(rb_.partitionPassAllowed);
}

TEST_F(Partition, OneSegmentWithFreeEnds) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}});
  record(net);
  model_.KVOreorgWCP();
  ASSERT_EQ(rb_.l_r_wcp, 0);
  EXPECT_EQ(rb_.l_f_wcp, 1);
  EXPECT_EQ(chain(0), (Chain{{1, 110}, {1, 120}}));
}

TEST_F(Partition, PlainJointLeavesTheSecondSegmentsJointRecordOut) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 200, 0, 2, -1}});
  record(net);
  model_.KVOreorgWCP();
  ASSERT_EQ(rb_.l_r_wcp, 0);
  EXPECT_EQ(chain(0), (Chain{{1, 110}, {1, 126}, {2, 120}}));
  EXPECT_TRUE(sidesHold(0));
  // Every segment number is positive again, the 125 record included.
  for (int k = 0; k <= rb_.l_wcp; ++k) EXPECT_GT(rb_.wcp_nst[k], 0) << k;
}

TEST_F(Partition, BendEnd2ToEnd2ExchangesTheSecondSegmentsSides) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -1);
  net.add(170, 70, 100, 0, 2, -1);  // its end 2 meets segment 1's end 2
  net.link();
  record(net);
  ASSERT_TRUE(boxes_.empty());
  // The points as the builder left them.
  std::vector<float> mx(rb_.wcp_m_x, rb_.wcp_m_x + rb_.l_wcp + 1);
  std::vector<float> px(rb_.wcp_p_x, rb_.wcp_p_x + rb_.l_wcp + 1);
  model_.KVOreorgWCP();
  ASSERT_EQ(rb_.l_r_wcp, 0);
  Chain want{{1, 110}};
  for (int k = 15; k >= 1; --k) want.emplace_back(1, k);
  for (int k = 2; k <= 15; ++k) want.emplace_back(2, k);
  want.emplace_back(2, 110);
  EXPECT_EQ(chain(0), want);
  EXPECT_EQ(rb_.l_f_wcp, 30);
  for (int k = 0; k <= rb_.l_wcp; ++k) {
    const bool second = rb_.wcp_nst[k] == 2;
    EXPECT_EQ(rb_.wcp_m_x[k], second ? px[k] : mx[k]) << k;
    EXPECT_EQ(rb_.wcp_p_x[k], second ? mx[k] : px[k]) << k;
  }
  EXPECT_TRUE(sidesHold(0));
}

struct CutJoint {
  std::int16_t code1, code2;  // type-940 codes of segment 1 and 2 (0 none)
  int end12, end21;           // their records at the joint, as stored
};

class PartitionCut : public Partition, public ::testing::WithParamInterface<CutJoint> {};

TEST_P(PartitionCut, BothRecordsLeavingSegmentFirst) {
  const CutJoint& c = GetParam();
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -1);
  net.add(100, 0, 200, 0, 2, -1);
  if (c.code1) net.code(1, c.code1);
  if (c.code2) net.code(2, c.code2);
  net.link();
  record(net);
  model_.KVOreorgWCP();
  ASSERT_EQ(rb_.l_r_wcp, 0);
  EXPECT_EQ(chain(0), (Chain{{1, 110}, {1, c.end12}, {2, c.end21}, {2, 120}}));
  EXPECT_TRUE(sidesHold(0));
}

INSTANTIATE_TEST_SUITE_P(Joints, PartitionCut,
                         ::testing::Values(CutJoint{0, -941, 98, -99},      // 98 / 157
                                           CutJoint{-944, 0, 99, -98},      // 99 / 158
                                           CutJoint{-944, -941, 99, -99}),  // 99 / 157
                         [](const auto& i) { return "case" + std::to_string(i.index); });

TEST_F(Partition, ChainsInTheOrderOfTheirFirstBaseRecords) {
  scenegen::Network net;
  // Segment 1 is the second half of a chain: its base record at end 2 is
  // the lowest one, so that chain is walked from segment 1 to segment 2.
  net.add(100, 0, 200, 0, 2, -1);
  net.add(0, 0, 100, 0, 2, -1);
  net.add(0, 100, 100, 100, 2, -1);
  net.link();
  record(net);
  model_.KVOreorgWCP();
  ASSERT_EQ(rb_.l_r_wcp, 1);
  EXPECT_EQ(chain(0), (Chain{{1, 120}, {1, 125}, {2, 110}}));
  EXPECT_EQ(chain(1), (Chain{{3, 110}, {3, 120}}));
  EXPECT_EQ(rb_.wcp_r[1], 3);
  EXPECT_TRUE(sidesHold(0));
  EXPECT_TRUE(sidesHold(1));
}

// ---- drawing ----

// What of a median and its islands reached the grid.
struct GridTally {
  int solidQuads = 0, curbPieces = 0, flatQuads = 0;
  std::map<std::string, std::vector<osg::Vec3>> textured;  // vertices per texture
  std::vector<osg::Vec4ub> flatColours;
};

GridTally tally(SceneGrid& g) {
  GridTally t;
  for (auto& r : g.roadLineCells) {
    t.solidQuads += static_cast<int>(r->geomOneSolid.verts->size() / 4);
    t.flatQuads += static_cast<int>(r->geomZebra.verts->size() / 4);
    t.flatColours.insert(t.flatColours.end(), r->geomZebra.colors->begin(),
                         r->geomZebra.colors->end());
    for (auto& [name, v] : r->texturedVerts)
      t.textured[name].insert(t.textured[name].end(), v->begin(), v->end());
  }
  for (auto& c : g.trotuarCells)
    t.curbPieces += static_cast<int>(c->trotuarBordTop.verts->size() / 4);
  return t;
}

class Median : public Partition {
 protected:
  // A partition segment of kind kind from (0, 0) to (100, 0) with T
  // junctions at both ends, its chain ready to draw into a fresh grid.
  void junctionSegment(int kind) {
    scenegen::Network net;
    net.add(0, 0, 100, 0, 2, -kind);
    arms(net, 0);
    arms(net, 100);
    net.link();
    handMade(net);
  }
  // Records (1, 111) and (1, 122) with the partition edges 3 m either side
  // of the axis.
  void handMade(const scenegen::Network& net) {
    load(net);
    model_.KVOallowcp();
    ASSERT_TRUE(rb_.ballo_wcp);
    add(1, model_.c1st[1] > 0 ? 111 : 110, 0, -3, 0, 3);
    add(1, model_.c2st[1] > 0 ? 122 : 120, 100, -3, 100, 3);
    model_.KVOreorgWCP();
    grid_ = new SceneGrid;
    grid_->init(-500, -500, 1000, 1000, 1, 1);
    rb_.gridHolder = grid_;
    rb_.sceneGrid = grid_.get();
  }
  void add(int seg, int code, float mx, float my, float px, float py) {
    const int k = ++rb_.l_wcp;
    rb_.wcp_nst[k] = static_cast<std::int16_t>(seg);
    rb_.wcp_end[k] = static_cast<std::int8_t>(code);
    rb_.wcp_m_x[k] = mx, rb_.wcp_m_y[k] = my, rb_.wcp_p_x[k] = px, rb_.wcp_p_y[k] = py;
  }
  osg::ref_ptr<osg::Node> draw() { return model_.KVOdrawWCP(); }
  osg::ref_ptr<SceneGrid> grid_;
};

struct BorderCase {
  int kind;
  int solidQuads, curbPieces, islands;
};

class MedianBorder : public Median, public ::testing::WithParamInterface<BorderCase> {};

// A chain of two records: 2 caps, 4 chamfers, 2 sides = 8 outline pieces;
// each island adds 6 curbs.
TEST_P(MedianBorder, OutlineAndIslandsByBorderKind) {
  const BorderCase& c = GetParam();
  junctionSegment(c.kind);
  osg::ref_ptr<osg::Node> n = draw();
  const GridTally t = tally(*grid_);
  EXPECT_EQ(t.solidQuads, c.solidQuads);
  EXPECT_EQ(t.curbPieces, c.curbPieces);
  EXPECT_EQ(model_.l_isla, c.islands - 1);
  EXPECT_EQ(n->asGroup()->getNumChildren(), static_cast<unsigned>(c.islands));
  EXPECT_EQ(t.flatQuads, 2 * c.islands);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MedianBorder,
                         ::testing::Values(BorderCase{6, 0, 0, 0},    // 'n'
                                           BorderCase{1, 8, 12, 2},   // 's': curbed islands
                                           BorderCase{5, 0, 20, 2}),  // 'b'
                         [](const auto& i) { return "kind" + std::to_string(i.param.kind); });

TEST_F(Median, CurbsAndChamfersFollowTheKeyPoints) {
  junctionSegment(5);
  draw();
  // The cap at x = 0 runs from Mx (0, -2) to Px (0, 2); the side from Ma
  // (1, -3) to Ma (99, -3): their curb tops lie on those lines.
  std::vector<osg::Vec3> tops;
  for (auto& c : grid_->trotuarCells)
    tops.insert(tops.end(), c->trotuarBordTop.verts->begin(), c->trotuarBordTop.verts->end());
  auto hasPiece = [&](double x1, double y1, double x2, double y2) {
    for (std::size_t q = 0; q + 3 < tops.size(); q += 4) {
      const osg::Vec3 a = (tops[q] + tops[q + 3]) / 2, b = (tops[q + 1] + tops[q + 2]) / 2;
      if (std::hypot(a.x() - x1, a.y() - y1) < 0.01 && std::hypot(b.x() - x2, b.y() - y2) < 0.01)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(hasPiece(0, -2, 0, 2));
  EXPECT_TRUE(hasPiece(1, -3, 99, -3));
  EXPECT_TRUE(hasPiece(1, 3, 99, 3));
  // The start's m chamfer from Ma (1, -3) to Mx (0, -2), 0.22 x 0.15 longer at both ends.
  const double h = 0.22 * 0.15 / std::sqrt(2.0);
  EXPECT_TRUE(hasPiece(1 + h, -3 - h, 0 - h, -2 + h));
}

TEST_F(Median, IslandsAtBothChainEnds) {
  junctionSegment(5);
  put("__isla.txt", "");  // asks for the dump
  osg::ref_ptr<osg::Node> n = draw();
  ASSERT_EQ(model_.l_isla, 1);
  const double D0 = 3.6 + 6.0 + 1.0, D1 = D0 + 2.0, D2 = D1 + 1.41;
  // First the chain's first record (111 at x = 0): side A is the m side
  // (y = -3), the island lies beyond the end, towards -x.
  struct P {
    double x, y;
  };
  const P first[6] = {{-D0, -3}, {-D1, -3}, {-D2, -2}, {-D2, 2}, {-D1, 3}, {-D0, 3}};
  // Then its last (122 at x = 100): side A is the p side (y = 3).
  const P last[6] = {{100 + D0, 3},  {100 + D1, 3},  {100 + D2, 2},
                     {100 + D2, -2}, {100 + D1, -3}, {100 + D0, -3}};
  const float* xs[6] = {model_.isla1x, model_.isla2x, model_.isla3x,
                        model_.isla4x, model_.isla5x, model_.isla6x};
  const float* ys[6] = {model_.isla1y, model_.isla2y, model_.isla3y,
                        model_.isla4y, model_.isla5y, model_.isla6y};
  for (int q = 0; q < 6; ++q) {
    EXPECT_NEAR(xs[q][0], first[q].x, 1e-4) << q;
    EXPECT_NEAR(ys[q][0], first[q].y, 1e-4) << q;
    EXPECT_NEAR(xs[q][1], last[q].x, 1e-4) << q;
    EXPECT_NEAR(ys[q][1], last[q].y, 1e-4) << q;
  }
  EXPECT_EQ(model_.isla_n[0], 1);   // nearer end 1
  EXPECT_EQ(model_.isla_n[1], -1);  // nearer end 2
  EXPECT_EQ(model_.isla_b[0], 0);   // 6 m wide
  std::string dump;
  ASSERT_TRUE(kvo::readFile(path("__isla.txt"), dump));
  EXPECT_EQ(
      dump.rfind("ISLA arrays (l_isla=1):\n\n" + std::string(28, ' ') + "point-1          point-2",
                 0),
      0u)
      << dump;
  EXPECT_NE(
      dump.find("\n    0) n_st=    1 b=0   -10.6;   -3.0    -12.6;   -3.0    -14.0;   -2.0    "
                "-14.0;    2.0    -12.6;    3.0    -10.6;    3.0\n"),
      std::string::npos)
      << dump;
  // Island fill: the brick colour.
  const GridTally t = tally(*grid_);
  ASSERT_FALSE(t.flatColours.empty());
  EXPECT_EQ(t.flatColours.front(), osg::Vec4ub(150, 98, 83, 255));
  // Each model under its own LOD to distSign1, on the A-side nose corner,
  // its +y axis along the segment, turned round where the model lies
  // beyond end 1.
  ASSERT_EQ(n->asGroup()->getNumChildren(), 2u);
  for (unsigned k = 0; k < 2; ++k) {
    auto* lod = dynamic_cast<osg::LOD*>(n->asGroup()->getChild(k));
    ASSERT_NE(lod, nullptr);
    EXPECT_FLOAT_EQ(lod->getMaxRange(0), moduleParm().distSign1);
    auto* mt = dynamic_cast<osg::MatrixTransform*>(lod->getChild(0));
    ASSERT_NE(mt, nullptr);
    const osg::Vec3d at = mt->getMatrix().getTrans();
    EXPECT_NEAR(at.x(), k == 0 ? -D2 : 100 + D2, 1e-4);
    EXPECT_NEAR(at.y(), k == 0 ? -2 : 2, 1e-4);
    const osg::Vec3d y = osg::Vec3d(0, 1, 0) * mt->getMatrix() - at;
    EXPECT_NEAR(y.x(), k == 0 ? -1 : 1, 1e-5) << k;
  }
}

TEST_F(Median, NarrowPartitionPutsTheModelBetweenTheNoseCorners) {
  struct Case {
    float width;
    int b;
  } cases[] = {{2.0f, 1}, {2.1f, 0}};
  float& kind4 = kvo2parm::shared().cpWidth[4];
  const float saved = kind4;
  for (const Case& c : cases) {
    kind4 = c.width;
    junctionSegment(4);
    osg::ref_ptr<osg::Node> n = draw();
    ASSERT_EQ(model_.l_isla, 1);
    EXPECT_EQ(model_.isla_b[0], c.b) << c.width;
    auto* mt =
        dynamic_cast<osg::MatrixTransform*>(n->asGroup()->getChild(0)->asGroup()->getChild(0));
    ASSERT_NE(mt, nullptr);
    const double D2 = 3.6 + 6.0 + 3.0 + 1.41;
    EXPECT_NEAR(mt->getMatrix().getTrans().y(), c.b ? 0.0 : -2.0, 1e-4) << c.width;
    EXPECT_NEAR(mt->getMatrix().getTrans().x(), -D2, 1e-4);
    model_.freewcp();
  }
  kind4 = saved;
}

struct FillCase {
  int kind;
  int winter;  // 0 summer, 1 winter
  const char* texture;
  bool grass;  // at the lawn level, else just under the markings
};

class MedianFill : public Median, public ::testing::WithParamInterface<FillCase> {};

TEST_P(MedianFill, TextureAndHeight) {
  const FillCase& c = GetParam();
  std::int32_t& winter = kvo2parm::shared().winterCache;
  const std::int32_t saved = winter;
  winter = c.winter;
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -c.kind}});
  handMade(net);
  env_.z_gazon = 0.17;
  draw();
  winter = saved;
  const GridTally t = tally(*grid_);
  ASSERT_EQ(t.textured.size(), 1u);
  const auto& [name, verts] = *t.textured.begin();
  EXPECT_EQ(name, c.texture);
  // Two caps and one body quad.
  ASSERT_EQ(verts.size(), 12u);
  EXPECT_NEAR(verts[0].z(), c.grass ? 0.12 : 0.003, 1e-6);
  // The body from Ma/Pa to Ma/Pa.
  std::set<std::pair<float, float>> body;
  for (std::size_t q = 8; q < 12; ++q) body.insert({verts[q].x(), verts[q].y()});
  EXPECT_EQ(body, (std::set<std::pair<float, float>>{{1, -3}, {99, -3}, {1, 3}, {99, 3}}));
  // Free ends: no island.
  EXPECT_EQ(model_.l_isla, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MedianFill,
    ::testing::Values(FillCase{1, 0, "_kvo_texu/CP_hatch/hatch_test.png", false},
                      FillCase{5, 0, "_kvo_texu/CP_hatch/grass_test.jpg", true},
                      FillCase{5, 1, "_kvo_texu/CP_hatch/grass_zima.jpg", true},
                      FillCase{7, 0, "_kvo_texu/CP_hatch/tram_stown01.png", false}),
    [](const auto& i) { return "case" + std::to_string(i.index); });

TEST_F(Median, EndOnItsNeighbourMakesNoChamferNorIsland) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -5);
  arms(net, 0);
  arms(net, 100);
  net.link();
  load(net);
  model_.KVOallowcp();
  // The end-1 record sits on its neighbour's points.
  add(1, 111, 0, -3, 0, 3);
  add(1, 122, 0, -3, 0, 3);
  model_.KVOreorgWCP();
  grid_ = new SceneGrid;
  grid_->init(-500, -500, 1000, 1000, 1, 1);
  rb_.gridHolder = grid_;
  rb_.sceneGrid = grid_.get();
  draw();
  EXPECT_EQ(model_.l_isla, -1);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("partition end without length, segment 1"), std::string::npos)
      << boxes_[0];
  for (auto& c : grid_->trotuarCells)
    for (const osg::Vec3& v : *c->trotuarBordTop.verts)
      EXPECT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()));
  for (auto& r : grid_->roadLineCells)
    for (auto& [name, v] : r->texturedVerts)
      for (const osg::Vec3& p : *v)
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << name;
}

TEST_F(Median, WithoutTheGridNothingIsDrawnNorRecorded) {
  junctionSegment(5);
  rb_.sceneGrid = nullptr;
  model_.isla_n[0] = 77;
  osg::ref_ptr<osg::Node> n = draw();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->asGroup()->getNumChildren(), 0u);
  EXPECT_EQ(model_.l_isla, -1);
  EXPECT_EQ(model_.isla_n[0], 77);
}

TEST(WcpAngle, ModelTurnsTowardsTheNearerEnd) {
  struct Case {
    double x1, y1, x2, y2, px, py;
    float deg;
  } cases[] = {
      {0, 0, 100, 0, 10, 3, -90.0f},  // east, near end 1
      {0, 0, 100, 0, 90, 3, 90.0f},   // east, near end 2: turned round
      {0, 0, 0, 100, 2, 10, 0.0f},    // north, near end 1
      {0, 0, 0, 100, 2, 90, 180.0f},  // north, near end 2
      {100, 0, 0, 0, 10, 3, 270.0f},  // west, near its end 2: turned round
  };
  for (const Case& c : cases)
    EXPECT_NEAR(getWCPangle(c.x1, c.y1, c.x2, c.y2, c.px, c.py, 1, 0), c.deg, 1e-3)
        << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2 << " " << c.px;
  // The other mode and flag turn the other way; other pairs never turn.
  EXPECT_NEAR(getWCPangle(0, 0, 100, 0, 10, 3, 0, 1), 90.0f, 1e-3);
  EXPECT_NEAR(getWCPangle(0, 0, 100, 0, 90, 3, 0, 0), -90.0f, 1e-3);
}

// ---- whole builds ----

class PartitionBuild : public Partition {
 protected:
  std::unique_ptr<Kvo1MakeClass> model(const scenegen::Network& net,
                                       const std::vector<scenegen::TasRecord>& stops = {},
                                       const std::vector<scenegen::CmsLine>& crossings = {}) {
    put("Scene000.kvo1", net.bytes());
    put("Scene000.cms", scenegen::cmsFile(crossings));
    put("Scene000.tas", scenegen::tasFile(stops));
    auto m = std::make_unique<Kvo1MakeClass>();
    EXPECT_EQ(read(*m, net), 0);
    m->lawnsOn = true;
    return m;
  }
  osg::ref_ptr<osg::Node> build(Kvo1MakeClass& m, osg::ref_ptr<osg::Group>& marking) {
    marking = new osg::Group;
    osg::ref_ptr<osg::Group> lawn = new osg::Group;
    bool done = false;
    osg::ref_ptr<osg::Node> road = m.KVOmakeGr002(&done, marking.get(), lawn.get());
    EXPECT_TRUE(done);
    return road;
  }
};

// Every vertex, colour and texture coordinate of the grid's geometries, in
// traversal order.
struct GridBytes : osg::NodeVisitor {
  GridBytes() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  std::string bytes;
  int geometries = 0;
  void put(const osg::Array* a) {
    if (!a) return;
    bytes.append(static_cast<const char*>(a->getDataPointer()), a->getTotalDataSize());
  }
  void apply(osg::Geometry& g) override {
    ++geometries;
    put(g.getVertexArray());
    put(g.getColorArray());
    put(g.getTexCoordArray(0));
  }
};

TEST_F(PartitionBuild, RebuildWithoutANewReadKeepsTheIslands) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -5);
  arms(net, 0);
  arms(net, 100);
  net.link();
  auto m = model(net);
  osg::ref_ptr<osg::Group> marking;
  build(*m, marking);
  ASSERT_EQ(m->l_isla, 1);
  const std::vector<float> first(m->isla1x, m->isla1x + 2);
  build(*m, marking);
  EXPECT_EQ(m->l_isla, 1);
  EXPECT_EQ(std::vector<float>(m->isla1x, m->isla1x + 2), first);
  EXPECT_FALSE(m->roadBuild().ballo_wcp);
}

TEST_F(PartitionBuild, CompositeSceneBuildsTwiceIntoTheSameGrid) {
  // The demo installation's data files (stop models, textures), then the
  // scene itself.
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  scenegen::Network net = scenegen::town();
  std::vector<scenegen::TasRecord> stops;
  std::vector<scenegen::CmsLine> crossings;
  scenegen::townStops(net, stops, crossings);
  // Beyond the north rim: a hatched partition with a bend, a tram-stop
  // partition, a grass one with a cut joint, a narrow painted one between
  // junctions, and a one-way pair.
  auto at = [&](float x1, float y1, float x2, float y2, int t2, int t3 = 0) {
    return net.add(x1, y1, x2, y2, 2, t2, t3);
  };
  net.sy = 600;
  at(-650, 450, -550, 450, -1);
  at(-550, 450, -480, 520, -1);
  const int tram = at(-420, 450, -330, 450, -7);
  net.code(tram, 2001);
  at(-300, 450, -200, 450, -8);
  const int cut = at(-200, 450, -100, 450, -8);
  net.code(cut, -941);
  at(0, 450, 100, 450, -4);
  for (float x : {0.0f, 100.0f}) {
    net.add(x, 420, x, 450, 1, 3);
    net.add(x, 450, x, 480, 1, 3);
  }
  net.addOneWayPair(200, 450, 400, 450, 12);
  at(450, 450, 550, 450, 3, 64);
  net.link();
  put("Scene000.kvo4", scenegen::emptySignFile(net.count()));
  auto m = model(net, stops, crossings);
  osg::ref_ptr<osg::Group> marking;
  build(*m, marking);
  ASSERT_NE(m->getSceneGrid(), nullptr);
  m->getSceneGrid()->finishInit();
  GridBytes a;
  m->getSceneGrid()->accept(a);
  const int islands = m->l_isla;
  // The avenue: 4 segments, islands at their eight junction ends; two at
  // the narrow painted partition.
  EXPECT_EQ(islands + 1, 10);
  for (const std::string& b : boxes_) EXPECT_EQ(b.find("KVOMAKE04"), std::string::npos) << b;

  osg::ref_ptr<osg::Group> marking2;
  build(*m, marking2);
  m->getSceneGrid()->finishInit();
  GridBytes b;
  m->getSceneGrid()->accept(b);
  EXPECT_EQ(m->l_isla, islands);
  EXPECT_GT(a.geometries, 0);
  EXPECT_EQ(a.geometries, b.geometries);
  EXPECT_TRUE(a.bytes == b.bytes);
}

}  // namespace
