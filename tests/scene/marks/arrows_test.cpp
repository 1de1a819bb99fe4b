// Road arrows and markings: the pieces of each type, their place and
// heading, the grid, and the lane-arrow arrays filled from "Scene000.rac".
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Math>
#include <osg/Geometry>

#include <cmath>

#include "marks_fixture.h"

namespace {


osg::Vec3 vertex(const osg::Geode& g, unsigned drawable, unsigned k) {
  const auto* geom = g.getDrawable(drawable)->asGeometry();
  return (*static_cast<const osg::Vec3Array*>(geom->getVertexArray()))[k];
}

}  // namespace

// A straight arrow at the origin: its tip lies 1.623 ahead, its tail 1.623
// behind, 0.061 to each side, for the heading 0 and turned for pi/2.
TEST_F(MarksTest, StraightArrowPointsAlongItsHeading) {
  struct Case {
    float heading;
    osg::Vec3 tip, tailLeft, tailRight;
  };
  const Case cases[] = {
      {0, {1.623f, 0, 0.01f}, {-1.623f, 0.061f, 0.01f}, {-1.623f, -0.061f, 0.01f}},
      {osg::PI_2f, {0, 1.623f, 0.01f}, {-0.061f, -1.623f, 0.01f}, {0.061f, -1.623f, 0.01f}},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<osg::Geode> g = model.KVOcreateRAC(1, 0, 0, c.heading);
    ASSERT_TRUE(g.valid());
    ASSERT_EQ(g->getNumDrawables(), 2u);
    // T1 then B1: the tip is the triangle's second vertex, the tail the
    // bar's first two.
    EXPECT_LT((vertex(*g, 0, 1) - c.tip).length(), 1e-4f) << c.heading;
    EXPECT_LT((vertex(*g, 1, 0) - c.tailLeft).length(), 1e-4f) << c.heading;
    EXPECT_LT((vertex(*g, 1, 1) - c.tailRight).length(), 1e-4f) << c.heading;
  }
  // Placed at a point: everything moves with it.
  osg::ref_ptr<osg::Geode> moved = model.KVOcreateRAC(1, 10, -5, 0);
  EXPECT_LT((vertex(*moved, 0, 1) - osg::Vec3(11.623f, -5, 0.01f)).length(), 1e-4f);
}

// Each type's pieces in order: triangles of three vertices, the others one
// quad of four, all grey; other types build nothing.
TEST_F(MarksTest, TypesBuildTheirPieces) {
  struct Case {
    int type;
    std::vector<int> vertices;
  };
  const Case cases[] = {{1, {3, 4}},       {2, {3, 4, 4}},    {3, {3, 4, 4}},
                        {4, {3, 3, 4, 4}}, {5, {3, 3, 4, 4}}, {6, {4, 4, 4}},
                        {7, {4, 4, 4}},    {8, {4, 4, 4}},    {9, {}},
                        {0, {}},           {-1, {}}};
  for (const Case& c : cases) {
    osg::ref_ptr<osg::Geode> g = model.KVOcreateRAC(c.type, 0, 0, 0);
    ASSERT_TRUE(g.valid()) << c.type;
    ASSERT_EQ(g->getNumDrawables(), c.vertices.size()) << c.type;
    for (unsigned i = 0; i < c.vertices.size(); ++i) {
      const osg::Geometry* geom = g->getDrawable(i)->asGeometry();
      ASSERT_NE(geom, nullptr);
      EXPECT_EQ(geom->getVertexArray()->getNumElements(), unsigned(c.vertices[i]));
      const auto* da = dynamic_cast<const osg::DrawArrays*>(geom->getPrimitiveSet(0));
      ASSERT_NE(da, nullptr);
      EXPECT_EQ(da->getMode(), GLenum(c.vertices[i] == 3 ? GL_TRIANGLES : GL_QUADS));
      const auto* col = static_cast<const osg::Vec4ubArray*>(geom->getColorArray());
      ASSERT_EQ(col->size(), 1u);
      EXPECT_EQ((*col)[0], osg::Vec4ub(150, 150, 150, 255));
      EXPECT_EQ(geom->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
    }
  }
  // Type 6: a centre bar 0.5 wide and two between 0.95 and 1.45 aside, 6 long.
  osg::ref_ptr<osg::Geode> bars = model.KVOcreateRAC(6, 0, 0, 0);
  EXPECT_LT((vertex(*bars, 0, 0) - osg::Vec3(-3, 0.25f, 0.01f)).length(), 1e-5f);
  EXPECT_LT((vertex(*bars, 2, 2) - osg::Vec3(3, -1.45f, 0.01f)).length(), 1e-5f);
  // Piece numbers outside their lists give nothing.
  EXPECT_EQ(model.makeRacTriangle(8, 0, 0, 0, 0x969696FFu), nullptr);
  EXPECT_EQ(model.makeRacBar(0, 0, 0, 0, 0x969696FFu), nullptr);
  EXPECT_EQ(model.makeRacQuad(13, 0, 0, 0, 0x969696FFu), nullptr);
}

TEST_F(MarksTest, NightArrowsAreLit) {
  osg::ref_ptr<osg::Geode> day = model.KVOcreateRAC(1, 0, 0, 0);
  model.sceneEnv().nightScene = true;
  osg::ref_ptr<osg::Geode> night = model.KVOcreateRAC(1, 0, 0, 0);
  EXPECT_EQ(day->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  EXPECT_NE(night->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
}

// With the grid every piece goes to a road-line cell and no geode is made.
TEST_F(MarksTest, GridTakesThePieces) {
  useGrid();
  EXPECT_EQ(model.KVOcreateRAC(4, 10, 10, 0), nullptr);
  EXPECT_EQ(gridRacVertices(), 3u + 3u + 4u + 4u);
  EXPECT_EQ(model.KVOcreateRAC(9, 10, 10, 0), nullptr);
  EXPECT_EQ(gridRacVertices(), 14u);
}

// Lane bytes 1..8 bind an arrow to a lane and store it; 0 and 9 are drawn
// only. Every record is drawn as "v~RAC" with its number.
TEST_F(MarksTest, LaneBoundArrowsFillTheArrays) {
  readNetwork();
  std::vector<scenegen::RacRecord> arrows;
  const std::int8_t lanes[] = {0, 1, 8, 9};
  for (int i = 0; i < 4; ++i) {
    scenegen::RacRecord a;
    a.seg = 1;
    a.dir = static_cast<std::int8_t>(i % 2 + 1);
    a.nom = static_cast<std::int16_t>(40 + i);
    a.x = 10.0f * i;
    a.y = -2;
    a.type = static_cast<std::int8_t>(i + 1);
    a.lane = lanes[i];
    arrows.push_back(a);
  }
  put("Scene000.rac", scenegen::racFile(arrows));
  bool done, goOn;
  osg::ref_ptr<osg::MatrixTransform> g = run(kRac, &done, &goOn);
  EXPECT_TRUE(done);
  EXPECT_TRUE(goOn);
  EXPECT_EQ(g->getNumChildren(), 4u);
  for (const char* name : {"v~RAC00040", "v~RAC00041", "v~RAC00042", "v~RAC00043"})
    EXPECT_EQ(childrenNamed(*g, name).size(), 1u) << name;
  ASSERT_EQ(model.l_mac, 1);
  expectEntries(model.mac_b, {1, 8});
  EXPECT_EQ(model.mac_s[1], 1);
  expectEntries(model.mac_k, {2, 1});
  EXPECT_FLOAT_EQ(model.mac_x[1], 20.0f);
  EXPECT_FLOAT_EQ(model.mac_y[1], -2.0f);
  expectEntries(model.mac_t, {2, 3});
}

// With the grid the group gets no "v~RAC" nodes; the arrays fill the same.
TEST_F(MarksTest, ArrowFileIntoTheGrid) {
  readNetwork();
  useGrid();
  scenegen::RacRecord a;
  a.seg = 1;
  a.lane = 2;
  put("Scene000.rac", scenegen::racFile({a, a}));
  bool done;
  osg::ref_ptr<osg::MatrixTransform> g = run(kRac, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(g->getNumChildren(), 0u);
  EXPECT_EQ(gridRacVertices(), 2u * 7u);
  EXPECT_EQ(model.l_mac, 1);
}

// Rebuilds take the arrays from the file they read: more lane arrows than
// the first build, then fewer, then none once the file is gone.
TEST_F(MarksTest, RebuildsResizeTheLaneArrows) {
  readNetwork();
  for (int count : {1, 40, 3}) {
    std::vector<scenegen::RacRecord> arrows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      arrows[i].seg = 1 + i % 2;
      arrows[i].lane = static_cast<std::int8_t>(1 + i % 8);
      arrows[i].x = static_cast<float>(i);
    }
    put("Scene000.rac", scenegen::racFile(arrows));
    bool done;
    run(kRac, &done);
    ASSERT_EQ(model.l_mac, count - 1) << count;
    EXPECT_FLOAT_EQ(model.mac_x[count - 1], static_cast<float>(count - 1));
    EXPECT_EQ(model.mac_b[count - 1], 1 + (count - 1) % 8);
  }
  std::remove(path("Scene000.rac").c_str());
  bool done;
  run(kRac, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(model.l_mac, -1);
}

// A lane arrow naming no segment of the network is skipped with message 7;
// the others are stored and drawn.
TEST_F(MarksTest, ArrowOnUnknownSegmentIsSkipped) {
  readNetwork();
  std::vector<scenegen::RacRecord> arrows(4);
  const std::int16_t segs[] = {1, 0, 3, 2};
  for (int i = 0; i < 4; ++i) {
    arrows[i].seg = segs[i];
    arrows[i].lane = 1;
  }
  put("Scene000.rac", scenegen::racFile(arrows));
  bool done;
  osg::ref_ptr<osg::MatrixTransform> g;
  const std::string err = stderrOf([&] { g = run(kRac, &done); });
  EXPECT_TRUE(done);
  EXPECT_NE(err.find("Scene000.rac: record 1 names segment 0, skipped"), std::string::npos) << err;
  EXPECT_NE(err.find("Scene000.rac: record 2 names segment 3, skipped"), std::string::npos) << err;
  ASSERT_EQ(model.l_mac, 1);
  EXPECT_EQ(model.mac_s[0], 1);
  EXPECT_EQ(model.mac_s[1], 2);
  EXPECT_EQ(g->getNumChildren(), 2u);
}
