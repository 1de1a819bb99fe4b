// Tram rails and overhead wires: free ends, junction ends and their
// continuations, bends at direct joints, arc pieces by chord, the faults a
// broken network ends the build with, the route question; span wires
// between lamp poles and how often a build makes them; the demo town's
// tram line and attachments.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <kvo/files.h>
#include <kvo/process.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "AttachFiles.h"
#include "demo_install.h"
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/VornTrees.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace tramtest {

// A line piece drawn into the grid, from its quad.
struct Piece {
  osg::Vec2 a, b;
};

struct Census {
  std::vector<Piece> wires, rails;  // contact wires, solid rails
  std::vector<osg::Vec2> railDashes;  // middles of the rails' dashed tops
};

Census census(const SceneGrid& g, double zLine) {
  Census c;
  auto mid = [](const osg::Vec3& p, const osg::Vec3& q) {
    return osg::Vec2((p.x() + q.x()) / 2, (p.y() + q.y()) / 2);
  };
  for (auto& cell : g.roadLineCells) {
    const osg::Vec3Array& v = *cell->geomOneSolid.verts;
    const osg::Vec4ubArray& col = *cell->geomOneSolid.colors;
    for (std::size_t k = 0; k + 3 < v.size(); k += 4) {
      const Piece p{mid(v[k], v[k + 1]), mid(v[k + 2], v[k + 3])};
      if (col[k] == osg::Vec4ub(40, 40, 40, 255)) c.wires.push_back(p);
      if (col[k] == osg::Vec4ub(153, 145, 153, 255)) c.rails.push_back(p);
    }
    const osg::Vec3Array& d = *cell->geomDash[0].verts;
    for (std::size_t k = 0; k + 3 < d.size(); k += 4)
      if (std::fabs(d[k].z() - (zLine + 0.005)) < 1e-4)
        c.railDashes.push_back(osg::Vec2((d[k].x() + d[k + 1].x() + d[k + 2].x() + d[k + 3].x()) / 4,
                                         (d[k].y() + d[k + 1].y() + d[k + 2].y() + d[k + 3].y()) / 4));
  }
  return c;
}

bool hasPiece(const std::vector<Piece>& ps, float ax, float ay, float bx, float by, float tol = 2e-3f) {
  for (const Piece& p : ps)
    if ((p.a - osg::Vec2(ax, ay)).length() < tol && (p.b - osg::Vec2(bx, by)).length() < tol) return true;
  return false;
}

// LOD nodes of the span wires under a node.
struct SpanCount : osg::NodeVisitor {
  SpanCount() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  int spans = 0;
  std::vector<osg::LOD*> lods;
  void apply(osg::LOD& l) override {
    if (l.getRangeMode() == osg::LOD::DISTANCE_FROM_EYE_POINT &&
        (l.getNumChildren() == 0 || l.getMaxRange(0) == moduleParm().distTramLamp)) {
      ++spans;
      lods.push_back(&l);
    }
    traverse(l);
  }
};
int spansUnder(osg::Node* n) {
  SpanCount c;
  n->accept(c);
  return c.spans;
}

class Tram : public RoadTest {
 protected:
  // Reads net into a model with a grid that reads the model's settings, and
  // the cut list of its tram segments along their axes.
  void prepare(const scenegen::Network& net) {
    load(net);
    grid_ = new SceneGrid;
    grid_->setSceneEnv(std::shared_ptr<const SceneEnv>(&env_, [](const SceneEnv*) {}));
    grid_->init(-1000, -1000, 1000, 1000, 2, 2);
    rb_.gridHolder = grid_;
    rb_.sceneGrid = grid_.get();
    model_.AlloTMVstCut();
    for (int i = 1; i <= model_.l_st; ++i)
      if (model_.KVOchkW4(i, 2000, 2100) != -1)
        cut(i, model_.x1st[i], model_.y1st[i], model_.x2st[i], model_.y2st[i]);
    model_.lodScene = true;
    moduleParm().KVO2flagParm();
    rb_.partitionSeg = false;
    transform_ = new osg::MatrixTransform;
  }
  void cut(int seg, float x1, float y1, float x2, float y2) {
    const int k = ++rb_.l_stcut;
    ASSERT_LT(k, rb_.m_stcut);
    rb_.stcut_s[k] = static_cast<std::int16_t>(seg);
    rb_.tmv_x1cut[k] = x1;
    rb_.tmv_y1cut[k] = y1;
    rb_.tmv_x2cut[k] = x2;
    rb_.tmv_y2cut[k] = y2;
  }
  // Moves the cut centre line of seg (the only record of it).
  void recut(int seg, float x1, float y1, float x2, float y2) {
    for (int k = 0; k <= rb_.l_stcut; ++k)
      if (rb_.stcut_s[k] == seg) {
        rb_.tmv_x1cut[k] = x1;
        rb_.tmv_y1cut[k] = y1;
        rb_.tmv_x2cut[k] = x2;
        rb_.tmv_y2cut[k] = y2;
      }
  }
  Census lines() const { return census(*grid_, env_.z_line); }

  osg::ref_ptr<SceneGrid> grid_;
  osg::ref_ptr<osg::MatrixTransform> transform_;
};

TEST_F(Tram, FreeEndsGetTwoWiresAndFourRails) {
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.code(1, 2001);
  net.link();
  prepare(net);
  ASSERT_FLOAT_EQ(moduleParm().tmvK2, 1.5f);
  ASSERT_FLOAT_EQ(moduleParm().tmvK1, 0.5f);
  model_.KVOtmvAddOneSTways(1, transform_.get());
  const Census c = lines();
  ASSERT_EQ(c.wires.size(), 2u);
  EXPECT_TRUE(hasPiece(c.wires, 0, 1.5f, 100, 1.5f));
  EXPECT_TRUE(hasPiece(c.wires, 0, -1.5f, 100, -1.5f));
  ASSERT_EQ(c.rails.size(), 4u);
  for (float y : {2.0f, 1.0f, -2.0f, -1.0f}) EXPECT_TRUE(hasPiece(c.rails, 0, y, 100, y)) << y;
  // The dashed tops lean 1 cm towards their track's centre.
  ASSERT_EQ(c.railDashes.size(), 4u);
  std::vector<float> ys;
  for (const osg::Vec2& d : c.railDashes) ys.push_back(d.y());
  std::sort(ys.begin(), ys.end());
  const float want[4] = {-1.99f, -1.01f, 1.01f, 1.99f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(ys[k], want[k], 1e-4) << k;
  EXPECT_EQ(transform_->getNumChildren(), 0u);
  EXPECT_EQ(env_.tmv_rail, '0');
  EXPECT_EQ(env_.tmv_sx, 0);
  EXPECT_EQ(env_.tmv_sy, 0);
}

TEST_F(Tram, JunctionEndsStopTenMetresShortAndMeetInTheMiddle) {
  // A bend beyond 5 degrees is an arc; the arc builder draws it only where
  // the piece turns by more than its limit (20 degrees), but the span over
  // the first wire's arc is made either way.
  struct Case {
    double bend;  // degrees between the two tram segments' directions
    int result;
    bool arcDrawn;
  } cases[] = {{0, 1, false}, {4, 1, false}, {6, 2, false}, {60, 2, true}};
  for (const Case& c : cases) {
    scenegen::Network net;
    const double a = c.bend * 3.14159265358979 / 180;
    net.add(0, 0, 100, 0);
    net.add(100, 0, static_cast<float>(100 + 100 * std::cos(a)), static_cast<float>(100 * std::sin(a)));
    net.add(100, 0, 100, -100);  // a street without trams makes the junction
    net.code(1, 2001);
    net.code(2, 2001);
    net.link();
    prepare(net);
    ASSERT_GT(model_.c2st[1], 0);
    model_.KVOtmvAddOneSTways(1, transform_.get());
    const Census k = lines();
    // The wire along the segment ends 10 m before the junction.
    EXPECT_TRUE(hasPiece(k.wires, 0, 1.5f, 90, 1.5f)) << c.bend;
    // Both sides find the same middle.
    double p1[4], p2[4];
    const double w1[4] = {0, 1.5, 90, 1.5};
    EXPECT_EQ(model_.KVOgetTMVxord(0, 1, 2, 2, 1.5, 1, w1[0], w1[1], w1[2], w1[3], p1, nullptr),
              c.result);
    const double n2x = -std::sin(a), n2y = std::cos(a);
    const double s2[4] = {100 + 10 * std::cos(a) + 1.5 * n2x, 10 * std::sin(a) + 1.5 * n2y,
                          100 + 100 * std::cos(a) + 1.5 * n2x, 100 * std::sin(a) + 1.5 * n2y};
    EXPECT_EQ(model_.KVOgetTMVxord(0, 2, 1, 1, 1.5, 1, s2[0], s2[1], s2[2], s2[3], p2, nullptr),
              c.result);
    EXPECT_NEAR(p1[2], p2[2], 1e-3) << c.bend;
    EXPECT_NEAR(p1[3], p2[3], 1e-3) << c.bend;
    EXPECT_NEAR(p1[0], 90, 1e-4);
    if (c.result == 1) {
      // One straight piece from the end to the middle on each line.
      EXPECT_EQ(k.wires.size(), 4u) << c.bend;
      EXPECT_TRUE(hasPiece(k.wires, 90, 1.5f, static_cast<float>(p1[2]), static_cast<float>(p1[3])));
      EXPECT_EQ(k.rails.size(), 8u);
      EXPECT_EQ(spansUnder(transform_.get()), 0);
    } else {
      if (c.arcDrawn)
        EXPECT_GT(k.wires.size(), 4u) << c.bend;
      else
        EXPECT_EQ(k.wires.size(), 2u) << c.bend;
      EXPECT_EQ(spansUnder(transform_.get()), 1);
    }
  }
}

TEST_F(Tram, DirectJointsBendButRunStraightOn) {
  // Segment 2 drawn either way: the continuation's middle is the same.
  struct Case {
    float x1, y1, x2, y2;
    int result;
  } cases[] = {{100, 0, 200, 50, 2}, {200, 50, 100, 0, 2}, {100, 0, 200, 0, 0}};
  for (const Case& c : cases) {
    scenegen::Network net;
    net.add(0, 0, 100, 0);
    net.add(c.x1, c.y1, c.x2, c.y2);
    net.code(1, 2001);
    net.code(2, 2001);
    net.link();
    prepare(net);
    ASSERT_EQ(model_.c2st[1], -2);
    double piece[4];
    EXPECT_EQ(model_.KVOgetTMVxord(1, 1, 2, 2, 1.5, 1, 0, 1.5, 100, 1.5, piece, nullptr), c.result);
    if (c.result == 2) {
      // P on the line's end; Q on segment 2's start, 1.5 m to its left.
      EXPECT_NEAR(piece[0], 100, 1e-6);
      EXPECT_NEAR(piece[2], (100 + 100 - 1.5 * 50 / std::hypot(100, 50)) / 2, 1e-4);
      EXPECT_NEAR(piece[3], (1.5 + 1.5 * 100 / std::hypot(100, 50)) / 2, 1e-4);
    }
    model_.KVOtmvAddOneSTways(1, transform_.get());
    const Census k = lines();
    if (c.result == 0)
      EXPECT_EQ(k.wires.size(), 2u);  // nothing added at a straight joint
    else
      EXPECT_GT(k.wires.size(), 2u);
  }
}

TEST_F(Tram, ArcPiecesFollowTheChord) {
  struct Case {
    float chord;
    int pieces;
  } cases[] = {{4.9f, 4}, {5.0f, 9}, {10.0f, 19}};
  // Two tram streets meeting at a right angle.
  const auto corner = [this] {
    const scenegen::Network net = scenegen::tramBend();
    prepare(net);
  };
  for (const Case& c : cases) {
    corner();
    // Segment 2's tram line starts twice the chord away, so that the
    // middle M of a line on the axis lies the chord from its end.
    recut(2, 100, 2 * c.chord, 100, 100);
    model_.KVOputTMVends(1, 1, 0, 1, 0, 0, 100, 0, transform_.get());
    EXPECT_EQ(static_cast<int>(lines().wires.size()), c.pieces) << c.chord;
    EXPECT_EQ(spansUnder(transform_.get()), 1);
  }
  // A chord of no length: no arc to draw, no span across it.
  corner();
  double piece[4];
  EXPECT_EQ(model_.KVOgetTMVxord(1, 1, 2, 2, 0, 1, 0, 0, 100, 0, piece, transform_.get()), 2);
  EXPECT_EQ(piece[0], piece[2]);
  EXPECT_EQ(piece[1], piece[3]);
  EXPECT_EQ(transform_->getNumChildren(), 0u);
}

TEST_F(Tram, BrokenNeighboursEndTheBuild) {
  struct Case {
    bool tramAtEnd1;  // the neighbour is at segment 1's first end
    bool neighbourCoded;
    bool unlink;  // the neighbour does not link back
    const char* message;
  } cases[] = {
      {true, false, false, "Error-01"},
      {false, false, false, "Error-03"},
      {true, true, true, "Error-02"},
      {false, true, true, "Error-04"},
  };
  for (const Case& c : cases) {
    scenegen::Network net;
    net.add(0, 0, 100, 0);
    if (c.tramAtEnd1)
      net.add(-100, 50, 0, 0);
    else
      net.add(100, 0, 200, 50);
    net.code(1, 2001);
    net.code(2, c.neighbourCoded ? 2001 : 1001);
    net.link();
    prepare(net);
    if (c.unlink) model_.c1st[2] = model_.c2st[2] = 0;
    EXPECT_EXIT(model_.KVOtmvAddOneSTways(1, transform_.get()), ::testing::ExitedWithCode(2),
                std::string("kvomake05\\(KVOgetTMVxord\\): ") + c.message)
        << c.message;
  }
  // A junction whose neighbour does not list the segment back.
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.add(100, 0, 200, 0);
  net.add(100, 0, 100, 100);
  net.code(1, 2001);
  net.code(2, 2001);
  net.link();
  prepare(net);
  model_.c1st[2] = 0;
  EXPECT_EXIT(model_.KVOtmvAddOneSTways(1, transform_.get()), ::testing::ExitedWithCode(2),
              "Undefined return value");
  // No cut record, no route code.
  double cut[4];
  EXPECT_EXIT(model_.kvoGetTMVcoord(3, &cut[0], &cut[1], &cut[2], &cut[3]),
              ::testing::ExitedWithCode(2), "kvoGetTMVcoord\\): n_stcut < 0");
  EXPECT_EXIT(model_.KVOchkTMVroute(3), ::testing::ExitedWithCode(2),
              "TMV route number not found for nst=3");
}

TEST_F(Tram, AmbiguousRouteAsksTheQuestion) {
  // Route 2001 runs on into two segments at both ends of segment 1.
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.add(100, 0, 200, 0);
  net.add(100, 0, 100, 100);
  net.add(-100, 0, 0, 0);
  net.add(0, 0, 0, 100);
  for (int i = 1; i <= 5; ++i) net.code(i, 2001);
  net.link();
  prepare(net);
  TukSysClass::setPresenter(nullptr);
  put("answers.txt", "227 1\n227 0\n");
  ::setenv("KVO_ANSWERS", path("answers.txt").c_str(), 1);
  TukSysClass::reloadAnswers();
  // Answer 1 ends the check at the first end: the second end's question
  // (answered 0) never comes.
  ::testing::internal::CaptureStderr();
  model_.KVOchkTMVroute(1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(1/1/2001)"), std::string::npos) << err;
  EXPECT_EQ(err.find("(1/2/2001)"), std::string::npos) << err;
  // Answer 0 ends the process.
  put("answers.txt", "227 0\n");
  EXPECT_EXIT(
      {
        TukSysClass::reloadAnswers();
        model_.KVOchkTMVroute(2);
      },
      ::testing::ExitedWithCode(2), "message 227");
  ::unsetenv("KVO_ANSWERS");
  TukSysClass::reloadAnswers();
}

// ---- span wires ----

class Spans : public Tram {
 protected:
  // Segment 1 (tram), 2 (tram, apart), 3 (no tram); no grid.
  void SetUp() override {
    Tram::SetUp();
    scenegen::Network net;
    net.add(0, 0, 100, 0);
    net.add(0, 50, 100, 50);
    net.add(0, 100, 100, 100);
    net.code(1, 2001);
    net.code(2, 2002);
    net.code(3, 1001);
    net.link();
    prepare(net);
    rb_.sceneGrid = nullptr;
  }
  // A pair of lamps 8 m either side of (x, y) at deg degrees to the x axis.
  static std::vector<scenegen::Lamp> pair(float x, float y, double deg, std::int16_t s1,
                                          std::int16_t s2) {
    const double a = deg * 3.14159265358979 / 180;
    const float dx = static_cast<float>(8 * std::cos(a)), dy = static_cast<float>(8 * std::sin(a));
    return {{x - dx, y - dy, s1}, {x + dx, y + dy, s2}};
  }
};

TEST_F(Spans, PairsCrossingTheirTramSegmentSteeplyCarryASpan) {
  struct Case {
    double deg;
    std::int16_t s1, s2;
    float y;
    bool span;
  } cases[] = {
      {90, 1, 1, 0, true},  {60, 1, 1, 0, true},    {59, 1, 1, 0, false},
      {90, 1, 2, 0, false},  // two tram segments
      {90, 3, 3, 100, false},  // no tram code
      {90, 0, 0, 0, false},   {90, 500, 500, 0, false}, {90, -3, -3, 0, false},
  };
  for (const Case& c : cases) {
    transform_ = new osg::MatrixTransform;
    put("Scene000.fnr", scenegen::lampFile(pair(50, c.y, c.deg, c.s1, c.s2)));
    model_.KVOputTMVfonarPodves(transform_.get());
    SpanCount n;
    transform_->accept(n);
    ASSERT_EQ(n.spans, c.span ? 1 : 0) << c.deg << " " << c.s1 << " " << c.s2;
    if (!c.span) continue;
    // Its line runs from lamp to lamp.
    ASSERT_EQ(n.lods[0]->getNumChildren(), 1u);
    const osg::BoundingSphere b = n.lods[0]->getChild(0)->getBound();
    EXPECT_NEAR(b.center().x(), 50, 0.01);
    EXPECT_NEAR(b.center().y(), 0, 0.01);
    EXPECT_NEAR(b.radius(), 8, 0.05);
    EXPECT_FLOAT_EQ(n.lods[0]->getMaxRange(0), moduleParm().distTramLamp);
  }
  // An odd last lamp is read and has no partner.
  std::vector<scenegen::Lamp> lamps = pair(50, 0, 90, 1, 1);
  lamps.push_back({50, 8, 1});
  put("Scene000.fnr", scenegen::lampFile(lamps));
  transform_ = new osg::MatrixTransform;
  model_.KVOputTMVfonarPodves(transform_.get());
  EXPECT_EQ(spansUnder(transform_.get()), 1);
  // Without the level-of-detail switch of the scene, no spans.
  model_.lodScene = false;
  transform_ = new osg::MatrixTransform;
  model_.KVOputTMVfonarPodves(transform_.get());
  EXPECT_EQ(spansUnder(transform_.get()), 0);
}

// A foreign tag, a count outside 1..15999 and a file cut short anywhere
// end the process before any span is drawn.
TEST_F(Spans, BrokenOrCutLampFilesEndTheProcess) {
  const std::vector<scenegen::Lamp> two = pair(50, 0, 90, 1, 1);
  std::string wrongTag = scenegen::lampFile(two);
  wrongTag[0] = 1;
  const std::string twoPairs = scenegen::lampFile({two[0], two[1], two[0], two[1]});
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {wrongTag, "message 7: .*Scene000.fnr \\(kvomake05\\)"},
      {scenegen::lampFile({}), "Scene000.fnr \\(l_fnr<=0\\)"},
      {scenegen::lampFile(two, 16000), "Scene000.fnr \\(l_fnr>=16000\\)"},
      {"\x01\x02", "message 5: .*Scene000.fnr-1 \\(kvomake05\\)"},
      {scenegen::lampFile({}).substr(0, 4), "message 5: .*Scene000.fnr-2 \\(kvomake05\\)"},
      // More lamps counted than the file holds, or the last one cut.
      {scenegen::lampFile(two, 3), "message 5: .*Scene000.fnr-4 \\(kvomake05\\)"},
      {twoPairs.substr(0, twoPairs.size() - 1), "message 5: .*Scene000.fnr-4 \\(kvomake05\\)"},
  };
  for (const auto& c : cases) {
    put("Scene000.fnr", c.bytes);
    EXPECT_EXIT(model_.KVOputTMVfonarPodves(transform_.get()), ::testing::ExitedWithCode(2),
                c.message);
  }
}

class TramBuild : public RoadTest {
 protected:
  // A straight tram road of three 100 m segments with its companions.
  std::unique_ptr<Kvo1MakeClass> model() {
    scenegen::Network net = scenegen::straightRoad(3, 100);
    for (int i = 1; i <= 3; ++i) net.code(i, 2001);
    put("Scene000.kvo1", net.bytes());
    put("Scene000.cms", scenegen::cmsFile({}));
    put("Scene000.tas", scenegen::tasFile({}));
    auto m = std::make_unique<Kvo1MakeClass>();
    EXPECT_EQ(read(*m, net), 0);
    m->lawnsOn = true;
    m->lodScene = true;
    return m;
  }
  int build(Kvo1MakeClass& m) {
    osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
    bool done = false;
    osg::ref_ptr<osg::Node> road = m.KVOmakeGr002(&done, marking.get(), lawn.get());
    EXPECT_TRUE(done);
    return spansUnder(marking.get());
  }
  int lampMessages() const {
    int n = 0;
    for (const std::string& b : boxes_) n += b.find("Scene000.fnr (kvomake05)") != std::string::npos;
    return n;
  }
};

TEST_F(TramBuild, SpansAreBuiltOncePerBuild) {
  // Two pairs across the first and the last segment: two spans, whatever
  // the number of tram segments.
  std::vector<scenegen::Lamp> lamps;
  for (const auto& l : {std::make_pair(50.0f, 1), std::make_pair(250.0f, 3)}) {
    lamps.push_back({l.first, -9, static_cast<std::int16_t>(l.second)});
    lamps.push_back({l.first, 9, static_cast<std::int16_t>(l.second)});
  }
  put("Scene000.fnr", scenegen::lampFile(lamps));
  auto m = model();
  EXPECT_EQ(build(*m), 2);
  EXPECT_EQ(build(*m), 2);
}

TEST_F(TramBuild, NoLampFileIsReportedOnce) {
  auto m = model();
  EXPECT_EQ(build(*m), 0);
  EXPECT_EQ(build(*m), 0);
  EXPECT_EQ(lampMessages(), 1);
  // The tram pass drew all three segments.
  const Census c = census(*m->getSceneGrid(), m->sceneEnv().z_line);
  EXPECT_GE(c.rails.size(), 12u);
  EXPECT_GE(c.wires.size(), 6u);
}

TEST_F(TramBuild, DemoTownHasTramWiresSpansAndAttachedTrees) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  ASSERT_TRUE(kvo::fileExists(path("Scene000.fnr")));
  ASSERT_TRUE(kvo::fileExists(path("Scene000.g01")));
  ASSERT_TRUE(kvo::fileExists(path("Scene000.t01")));
  struct Result {
    int spans = 0, wires = 0, rails = 0, trees = 0, lawns = 0;
  };
  auto buildTown = [&]() {
    Kvo1MakeClass m;
    EXPECT_EQ(readScene(m), 0);
    m.lawnsOn = true;
    m.lodScene = true;
    Result r;
    r.spans = build(m);
    const Census c = census(*m.getSceneGrid(), m.sceneEnv().z_line);
    r.wires = static_cast<int>(c.wires.size());
    r.rails = static_cast<int>(c.rails.size());
    for (auto& cell : m.getSceneGrid()->treeCells) {
      auto* t = static_cast<VornTreesGroup*>(cell.get());
      for (int k = 0; k < 4; ++k)
        for (auto& v : t->pairVerts[k]) r.trees += static_cast<int>(v->size() / 4);
    }
    for (auto& cell : m.getSceneGrid()->gazonCells)
      r.lawns += static_cast<int>(cell->gazonGaRect.verts->size() / 4);
    m.KVOfreeSt();
    return r;
  };
  const Result with = buildTown();
  // Four avenue segments of rails and wires, lamp pairs spanned over them.
  EXPECT_GE(with.rails, 16);
  EXPECT_GE(with.wires, 8);
  EXPECT_GT(with.spans, 20);
  // The attachments add one lawn per record and one tree per point.
  std::string g, t;
  ASSERT_TRUE(kvo::readFile(path("Scene000.g01"), g));
  ASSERT_TRUE(kvo::readFile(path("Scene000.t01"), t));
  const int records = static_cast<int>((g.size() - 4) / 48);
  int points = 0;
  for (std::size_t at = 4; at + 100 <= t.size();) {
    const int n = static_cast<unsigned char>(t[at]) | static_cast<unsigned char>(t[at + 1]) << 8;
    points += n;
    at += 100 + 8 * static_cast<std::size_t>(n);
  }
  EXPECT_GT(records, 20);
  EXPECT_GT(points, 100);
  std::remove(path("Scene000.g01").c_str());
  std::remove(path("Scene000.t01").c_str());
  const Result without = buildTown();
  EXPECT_EQ(with.lawns - without.lawns, records);
  EXPECT_EQ(with.trees - without.trees, points);
}

}  // namespace tramtest
