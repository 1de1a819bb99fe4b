// The road builder as a whole: its node tree with and without the scene
// grid, the record files, the abandon path and refused scene extents.
#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/Switch>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <kvo/files.h>
#include <kvo/process.h>
#include <kvo/rand15.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "Kvo2ParmTesting.h"
#include "demo_install.h"
#include "grid/Gazon.h"
#include "grid/RoadLine.h"
#include "grid/Trotuar.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace {

// Counts named geodes and the drawables under them.
struct Census : osg::NodeVisitor {
  Census() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  int roadGeodes = 0, drawables = 0, lods = 0;
  void apply(osg::Geode& g) override {
    if (g.getName() == "geodeGr002") {
      ++roadGeodes;
      drawables += static_cast<int>(g.getNumDrawables());
    }
  }
  void apply(osg::LOD& l) override {
    ++lods;
    traverse(l);
  }
};

class Build : public RoadTest {
 protected:
  // Writes the network and its companions; the model is made afterwards so
  // that it sees "___sg.txt".
  void scene(const scenegen::Network& net) {
    put("Scene000.kvo1", net.bytes());
    put("Scene000.cms", scenegen::cmsFile({}));
    put("Scene000.tas", scenegen::tasFile({}));
  }
  std::unique_ptr<Kvo1MakeClass> model(const scenegen::Network& net) {
    scene(net);
    auto m = std::make_unique<Kvo1MakeClass>();
    EXPECT_EQ(read(*m, net), 0);
    m->lawnsOn = true;
    return m;
  }
  osg::ref_ptr<osg::Node> build(Kvo1MakeClass& m, bool& done) {
    marking_ = new osg::Group;
    lawn_ = new osg::Group;
    return m.KVOmakeGr002(&done, marking_.get(), lawn_.get());
  }
  osg::ref_ptr<osg::Group> marking_, lawn_;
};

std::size_t fileSize(const std::string& p) {
  std::string b;
  return kvo::readFile(p, b) ? b.size() : std::string::npos;
}

int mainStreets(const scenegen::Network& net) {
  int n = 0;
  for (const scenegen::Segment& s : net.segs) n += s.t3 >= 60 && s.t3 <= 69;
  return n;
}


void digestGrid(GeometryDigest& d, const SceneGrid& g) {
  for (auto& r : g.roadLineCells) {
    for (const CellKind* k : {&r->geomOneSolid, &r->geomTour, &r->geomZebra, &r->geomRAC3, &r->geomRAC4})
      d.kind(*k);
    for (const CellKind& k : r->geomDash) d.kind(k);
    for (auto& [name, v] : r->texturedVerts) {
      d.bytes(name);
      d.verts(v.get());
    }
  }
  for (auto& t : g.trotuarCells)
    for (const CellKind* k : {&t->trotuar, &t->trotuarSec2, &t->trotuarSec3, &t->trotuarPol2,
                              &t->trotuarPol3, &t->trotuarBordSides, &t->trotuarBordTop})
      d.kind(*k);
  for (auto& z : g.gazonCells)
    for (const CellKind* k : {&z->gazonGaRect, &z->gazonGaSec2, &z->gazonGaSec3, &z->gazonGaPol2,
                              &z->gazonGaPol3})
      d.kind(*k);
  for (auto& z : g.zaborCells) d.kind(z->zaborZbRect);
}

}  // namespace

TEST_F(Build, NodeTreeWithTheGrid) {
  const scenegen::Network net = scenegen::town();
  auto m = model(net);
  bool done = false;
  osg::ref_ptr<osg::Node> road = build(*m, done);
  EXPECT_TRUE(done);
  auto* roadT = dynamic_cast<osg::MatrixTransform*>(road.get());
  ASSERT_NE(roadT, nullptr);
  ASSERT_EQ(marking_->getNumChildren(), 1u);
  ASSERT_EQ(lawn_->getNumChildren(), 1u);
  auto* markingT = dynamic_cast<osg::MatrixTransform*>(marking_->getChild(0));
  auto* lawnT = dynamic_cast<osg::MatrixTransform*>(lawn_->getChild(0));
  ASSERT_NE(markingT, nullptr);
  ASSERT_NE(lawnT, nullptr);
  ASSERT_EQ(lawnT->getNumChildren(), 1u);
  auto* sw = dynamic_cast<osg::Switch*>(lawnT->getChild(0));
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->getName(), "SceneGridSwitch");
  ASSERT_EQ(sw->getNumChildren(), 1u);
  auto* grid = dynamic_cast<SceneGrid*>(sw->getChild(0));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->getName(), "SceneGrid");
  EXPECT_EQ(m->getSceneGrid(), grid);
  // 1400 x 1000 m: 2 x 1 cells.
  EXPECT_EQ(grid->cellsX, 2u);
  EXPECT_EQ(grid->cellsY, 1u);
  // Everything went to the grid: no segment geode in the tree.
  Census c;
  road->accept(c);
  EXPECT_EQ(c.roadGeodes, 0);
  int pavementVerts = 0, curbVerts = 0;
  for (auto& t : grid->trotuarCells) {
    pavementVerts += static_cast<int>(t->trotuar.verts->size());
    curbVerts += static_cast<int>(t->trotuarBordSides.verts->size() + t->trotuarBordTop.verts->size());
  }
  // Two strips of four corners and two curbs (8 + 4) per segment; the
  // north rim's main streets (class 64, lawn mode 4) have no strips and
  // 8 curb vertices; corner pieces at bends and junctions go to the sector
  // arrays and add curb pieces.
  const int mains = mainStreets(net);
  EXPECT_EQ(mains, 4);
  EXPECT_EQ(pavementVerts, (net.count() - mains) * 2 * 4);
  EXPECT_GT(curbVerts, (net.count() - mains) * 2 * 12 + mains * 8);
  // The drawing-editor node is always there.
  EXPECT_EQ(roadT->getNumChildren(), 1u);
}

TEST_F(Build, NodeTreeWithoutTheGrid) {
  put("___sg.txt", "");
  const scenegen::Network net = scenegen::town();
  auto m = model(net);
  bool done = false;
  osg::ref_ptr<osg::Node> road = build(*m, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(m->getSceneGrid(), nullptr);
  EXPECT_EQ(m->roadBuild().sceneGrid, nullptr);
  auto* lawnT = dynamic_cast<osg::Group*>(lawn_->getChild(0));
  ASSERT_NE(lawnT, nullptr);
  // The lawns themselves, no grid switch.
  for (unsigned k = 0; k < lawnT->getNumChildren(); ++k)
    EXPECT_EQ(dynamic_cast<osg::Switch*>(lawnT->getChild(k)), nullptr);
  Census c;
  road->accept(c);
  EXPECT_EQ(c.roadGeodes, net.count());
  EXPECT_EQ(c.lods, 0);  // lodScene clear
  // Per segment: two pavement strips, two curbs of sides and top, and the
  // corner pieces at bends and junctions; two drawables on a main street of
  // the north rim.
  const int mains = mainStreets(net);
  EXPECT_GT(c.drawables, (net.count() - mains) * 6 + mains * 2);
  auto* roadT = road->asGroup();
  ASSERT_NE(roadT, nullptr);
  EXPECT_EQ(roadT->getNumChildren(), static_cast<unsigned>(net.count()) + 1u);
}

TEST_F(Build, LevelsOfDetailWithoutTheGrid) {
  put("___sg.txt", "");
  auto m = model(scenegen::straightRoad(3, 100));
  m->lodScene = true;
  bool done = false;
  osg::ref_ptr<osg::Node> road = build(*m, done);
  Census c;
  road->accept(c);
  EXPECT_EQ(c.lods, 3);
  EXPECT_EQ(c.roadGeodes, 3);
  auto* lod = dynamic_cast<osg::LOD*>(road->asGroup()->getChild(0));
  ASSERT_NE(lod, nullptr);
  // Half the curb line (100 m, shortened by nothing at free ends and
  // straight joints) plus 300 m.
  EXPECT_NEAR(lod->getMaxRange(0), 350.0, 0.01);
}

TEST_F(Build, EachModelKeepsItsOwnGridAndSettings) {
  auto a = model(scenegen::straightRoad(2));
  Kvo1MakeClass b;
  b.tuning.w_lane = 3.0;
  bool done = false;
  build(*a, done);
  ASSERT_TRUE(done);
  EXPECT_NE(a->getSceneGrid(), nullptr);
  EXPECT_EQ(b.getSceneGrid(), nullptr);
  EXPECT_EQ(b.tuning.w_lane, 3.0);
  EXPECT_EQ(b.roadBuild().treeStateSet, nullptr);
}

TEST_F(Build, RecordFilesAreTruncatedAndStaleDumpsRemoved) {
  put("aux_file.x01", "old plate records");
  put("aux_file.x02", "old crossing records");
  put("-_-prt90.txt", "x");
  put("-_-wcp.txt", "x");
  auto m = model(scenegen::straightRoad(2));
  bool done = false;
  build(*m, done);
  // The old bytes are gone: one plate record per segment of this build.
  EXPECT_EQ(fileSize(path("aux_file.x01")), 2u * 28u);
  EXPECT_EQ(fileSize(path("aux_file.x02")), 0u);
  EXPECT_FALSE(kvo::fileExists(path("-_-prt90.txt")));
  EXPECT_FALSE(kvo::fileExists(path("-_-wcp.txt")));
  EXPECT_EQ(m->roadBuild().aux_x01, nullptr);
  EXPECT_EQ(m->roadBuild().aux_x02, nullptr);
  EXPECT_FALSE(kvo::fileExists(path("aux_file.x01.part")));
  EXPECT_FALSE(kvo::fileExists(path("aux_file.x02.part")));
}

// The record files are written aside: a build that ends the program before
// they are whole leaves the last whole ones.
TEST_F(Build, RecordFilesOfAFailedBuildKeepTheOldOnes) {
  put("aux_file.x01", "old plate records");
  put("aux_file.x02", "old crossing records");
  ASSERT_TRUE(kvo::makeDirs(path("aux_file.x02.part")));  // cannot be opened for writing
  auto m = model(scenegen::straightRoad(2));
  bool done = false;
  EXPECT_EXIT(build(*m, done), ::testing::ExitedWithCode(2), "aux_file.x02 \\(kvomake02: open for write\\)");
  EXPECT_EQ(kvotest::readText(path("aux_file.x01")), "old plate records");
  EXPECT_EQ(kvotest::readText(path("aux_file.x02")), "old crossing records");
}

// In an editing run a work file that cannot be made or written (a folder
// in its way, a full disk) refuses the rebuild with its message: the
// editing run goes on, and the old work files stay.
TEST_F(Build, AWorkFileThatCannotBeWrittenRefusesAnEditingRunsRebuild) {
  const struct {
    const char* what;
    const char* part;
    bool full;  // the part file on a full disk, else a folder in its place
    int box;
    const char* text;
  } cases[] = {
      {"plate records cannot be made", "aux_file.x01.part", false, 3, "aux_file.x01 (kvomake02: open for write)"},
      {"crossing records cannot be made", "aux_file.x02.part", false, 3, "aux_file.x02 (kvomake02: open for write)"},
      {"plate records on a full disk", "aux_file.x01.part", true, 4, "aux_file.x01 (kvomake02: write)"},
  };
  if (!kvo::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("aux_file.x01", "old plate records");
    put("aux_file.x02", "old crossing records");
    if (c.full)
      ASSERT_EQ(::symlink("/dev/full", path(c.part).c_str()), 0);
    else
      ASSERT_TRUE(kvo::makeDirs(path(c.part)));
    auto m = model(scenegen::straightRoad(2));
    m->refuseBuildOnWorkFileFault = true;
    boxes_.clear();
    bool done = true;
    build(*m, done);
    EXPECT_FALSE(done);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind(TukSysClass::text(c.box), 0), 0u) << "message " << c.box << ": " << boxes_[0];
    EXPECT_NE(boxes_[0].find(c.text), std::string::npos) << boxes_[0];
    EXPECT_EQ(kvotest::readText(path("aux_file.x01")), "old plate records");
    EXPECT_EQ(kvotest::readText(path("aux_file.x02")), "old crossing records");
    EXPECT_EQ(m->roadBuild().aux_x01, nullptr);
    EXPECT_EQ(m->roadBuild().aux_x02, nullptr);
    std::remove(path(c.part).c_str());
    // The next build, with room, is whole.
    boxes_.clear();
    build(*m, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(fileSize(path("aux_file.x01")), 2u * 28u);
  }
}

// Night from "_conds.txt", or from the conditions the start-up kept when
// it could not write the file.
TEST_F(Build, NightConditionsLightTheSegments) {
  put("___sg.txt", "");
  struct Case {
    const char* file;  // nullptr: none
    const char* kept;  // nullptr: the file was written
    bool lit;
  } cases[] = {{"1\n", nullptr, true}, {"0\n", nullptr, false}, {nullptr, nullptr, false},
               {"0\n", "1\n0\n0\n0", true}, {nullptr, "1\n0\n0\n0", true}, {"1\n", "0\n0\n0\n0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "no file") + ", kept " + (c.kept ? c.kept : "none"));
    if (c.file)
      put("_conds.txt", c.file);
    else
      std::remove(path("_conds.txt").c_str());
    if (c.kept) Kvo2ParmClass::KVO2keepConditions(c.kept);
    auto m = model(scenegen::straightRoad(1));
    bool done = false;
    osg::ref_ptr<osg::Node> road = build(*m, done);
    kvo2parm::resetSharedStateForTest();
    auto* g = dynamic_cast<osg::Geode*>(road->asGroup()->getChild(0));
    ASSERT_NE(g, nullptr);
    const bool lit = g->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON;
    EXPECT_EQ(lit, c.lit);
  }
}

TEST_F(Build, FirstNightBuildTakesTheNightTreeProgram) {
  // A process that has not built yet: its parameter object still says day.
  moduleParm().night = false;
  put("_conds.txt", "1\n");
  auto m = model(scenegen::straightRoad(1));
  bool done = false;
  build(*m, done);
  osg::ref_ptr<const osg::StateSet> trees = m->roadBuild().treeStateSet;
  moduleParm().night = false;
  ASSERT_NE(trees, nullptr);
  const auto* prog =
      dynamic_cast<const osg::Program*>(trees->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_NE(prog, nullptr);
  EXPECT_EQ(prog->getName(), "treeShader");
  EXPECT_EQ(trees->getMode(GL_LIGHTING), osg::StateAttribute::ON);
}

TEST_F(Build, TwoBuildsDrawTheSameRandomNumbers) {
  auto m = model(scenegen::gridNetwork(40));
  bool done = false;
  build(*m, done);
  const int a = kvo::rand15();
  build(*m, done);
  EXPECT_EQ(kvo::rand15(), a);
}

TEST_F(Build, FailingJointAbandonsTheRest) {
  put("___sg.txt", "");
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 4}, {100, 0, 200, 0, 1, 0, 4},
                                            {300, 0, 400, 0, 1, 0, 4}, {400, 0, 500, 0, 1, 0, 4}});
  auto m = model(net);
  m->c2st[3] = -1;  // a joint with a segment that does not meet it
  bool done = true;
  osg::ref_ptr<osg::Node> road = build(*m, done);
  EXPECT_FALSE(done);
  Census c;
  road->accept(c);
  EXPECT_EQ(c.roadGeodes, 2);  // segments 1 and 2 only
  EXPECT_EQ(fileSize(path("aux_file.x01")), 2u * 28u);  // their plate records only
  EXPECT_EQ(marking_->getNumChildren(), 1u);
  EXPECT_EQ(lawn_->getNumChildren(), 1u);
  EXPECT_EQ(m->roadBuild().aux_x01, nullptr);
  EXPECT_EQ(m->roadBuild().aux_x02, nullptr);
  EXPECT_EQ(m->roadBuild().n_x05, 0);
}

TEST_F(Build, BadSceneExtentsAreRefusedBeforeTheGrid) {
  const float bad[] = {-700.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 1e9f};
  for (float sx : bad) {
    auto m = model(scenegen::straightRoad(2));
    m->hdr_sx = sx;
    boxes_.clear();
    bool done = true;
    osg::ref_ptr<osg::Node> road = build(*m, done);
    EXPECT_FALSE(done) << sx;
    EXPECT_EQ(m->getSceneGrid(), nullptr) << sx;
    Census c;
    road->accept(c);
    EXPECT_EQ(c.roadGeodes, 0) << sx;
    EXPECT_EQ(lawn_->getNumChildren(), 1u);
    ASSERT_FALSE(boxes_.empty()) << sx;
    EXPECT_NE(boxes_.back().find("scene extent"), std::string::npos);
  }
}

TEST_F(Build, StopAndLawnRectangleOnOneSegmentEndTheProcess) {
  const scenegen::Network net = scenegen::straightRoad(2);
  put("Scene000.kvo1", net.bytes());
  put("Scene000.cms", scenegen::cmsFile({{2, 0, 0, 1, 1}}));
  put("Scene000.tas", scenegen::tasFile({{1, 0, 2, 150, 5, 0, 0}}));
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, net), 0);
  ASSERT_GE(m.l_tas, 0);
  ASSERT_GE(m.l_mms, 0);
  bool done;
  EXPECT_EXIT(build(m, done), ::testing::ExitedWithCode(2),
              "KVOMAKE02: CMS and TAS for the same ST-otr");
}

TEST_F(Build, ShownRouteMarksTheSegmentsOfItsCode) {
  scenegen::Network net = scenegen::straightRoad(4);
  net.code(1, 1003);
  net.code(2, 2003);
  net.code(3, 1007);
  net.code(3, 1003);
  // A tram line runs on into its direct neighbours: the whole road is one.
  for (int i : {1, 3, 4}) net.code(i, 2003);
  put("routshow.txt", "3\n");
  auto m = model(net);
  bool done = false;
  build(*m, done);
  EXPECT_EQ(m->roadBuild().shownRoute, 3);
  const bool want[] = {true, false, true, false};
  for (int i = 1; i <= 4; ++i) {
    m->KVOsegmentSetup(i);
    EXPECT_EQ(m->roadBuild().onShownRoute, want[i - 1]) << i;
  }
}

// The route number is read as atoi reads it, a byte-order mark skipped; a
// number no int holds is refused (message 7) and shows no route.
TEST_F(Build, ShownRouteNumberIsRangeChecked) {
  struct Case {
    const char* text;
    int route;
    bool refused;
  } cases[] = {
      {"\xEF\xBB\xBF" "3\n", 3, false},
      {"", 0, false},
      {"x\n", 0, false},
      {"4294968299\n", 0, true},  // 1003 once wrapped into an int
      {"-99999999999\n", 0, true},
  };
  scenegen::Network net = scenegen::straightRoad(1);
  net.code(1, 1003);
  for (const Case& c : cases) {
    put("routshow.txt", c.text);
    auto m = model(net);
    bool done = false;
    ::testing::internal::CaptureStderr();
    build(*m, done);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m->roadBuild().shownRoute, c.route) << c.text;
    EXPECT_EQ(err.find("message 7: ") != std::string::npos && err.find("routshow.txt") != std::string::npos,
              c.refused)
        << c.text << err;
  }
}

TEST_F(Build, CodeListThatRunsIntoItselfEndsTheRouteWalk) {
  scenegen::Network net = scenegen::straightRoad(1);
  net.code(1, 5);
  net.code(1, 6);
  auto m = model(net);
  ASSERT_EQ(m->l_stip, 1);
  // Entry 1 points back to entry 1... and the head at 0 leads there.
  const int head = m->t4st[1];
  ASSERT_GE(head, 0);
  const int second = m->wtip[head];
  ASSERT_GE(second, 1);
  m->wtip[second] = static_cast<std::int16_t>(second);
  m->roadBuild().shownRoute = 7;
  m->KVOsegmentSetup(1);
  EXPECT_FALSE(m->roadBuild().onShownRoute);
  m->stip[second] = 1007;
  m->KVOsegmentSetup(1);
  EXPECT_TRUE(m->roadBuild().onShownRoute);
}

TEST_F(Build, DemoTownBuildsEverySegment) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_EQ(readScene(m), 0);
  m.lawnsOn = true;
  boxes_.clear();
  bool done = false;
  osg::ref_ptr<osg::Node> road = build(m, done);
  EXPECT_TRUE(done);
  ASSERT_NE(m.getSceneGrid(), nullptr);
  int strips = 0;
  for (auto& t : m.getSceneGrid()->trotuarCells) strips += static_cast<int>(t->trotuar.verts->size()) / 4;
  // Two per segment but on main streets (class 60..69); the courtyard
  // entrance splits one in two and adds a pavement piece beside each curb
  // return.
  int mains = 0;
  for (int i = 1; i <= m.l_st; ++i) mains += m.t3st[i] >= 60 && m.t3st[i] <= 69;
  EXPECT_EQ(strips, 2 * (m.l_st - mains) + 3);
  // No joint failed and nothing was refused on the way.
  for (const std::string& b : boxes_) {
    EXPECT_EQ(b.find("KVOcountBrd"), std::string::npos) << b;
    EXPECT_EQ(b.find("KVOgetFarCut"), std::string::npos) << b;
  }
}

// The whole build of the demo town pinned, with the scene grid and
// without: the grid's cells, the node trees with their geometry, and the
// plate and crossing record files. Any change to the pass over the
// segments, the crossings, the partitions or the end phase moves a digest.
TEST_F(Build, DemoTownBuildIsPinned) {
  struct Case {
    bool grid;
    std::uint64_t digest;
    std::size_t vertices;
  };
  const Case cases[] = {{true, 17180926252263153990ull, 15826u},
                        {false, 77370929733560875ull, 10826u}};
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  for (const Case& c : cases) {
    if (!c.grid) put("___sg.txt", "");
    Kvo1MakeClass m;
    ASSERT_EQ(readScene(m), 0);
    m.lawnsOn = true;
    bool done = false;
    osg::ref_ptr<osg::Node> road = build(m, done);
    ASSERT_TRUE(done);
    ASSERT_EQ(m.getSceneGrid() != nullptr, c.grid);
    GeometryDigest d;
    for (osg::Node* n : {road.get(), static_cast<osg::Node*>(marking_.get()),
                         static_cast<osg::Node*>(lawn_.get())})
      d.tree(*n);
    if (m.getSceneGrid()) digestGrid(d, *m.getSceneGrid());
    // The partitions' islands: the demo town has eight, drawn with the grid.
    EXPECT_EQ(m.l_isla, c.grid ? 7 : -1);
    d.mix(m.l_isla);
    for (int k = 0; k <= m.l_isla; ++k) {
      for (const float* a : {m.isla1x, m.isla1y, m.isla2x, m.isla2y, m.isla3x, m.isla3y, m.isla4x,
                             m.isla4y, m.isla5x, m.isla5y, m.isla6x, m.isla6y})
        d.mix(std::llround(a[k] * 1000.0));
      d.mix(m.isla_n[k]);
      d.mix(m.isla_b[k]);
    }
    for (const char* name : {"aux_file.x01", "aux_file.x02"}) {
      std::string b;
      ASSERT_TRUE(kvo::readFile(path(name), b)) << name;
      d.bytes(b);
    }
    EXPECT_EQ(d.h, c.digest) << "grid " << c.grid;
    EXPECT_EQ(d.vertices, c.vertices) << "grid " << c.grid;
    std::remove(path("___sg.txt").c_str());
  }
}
