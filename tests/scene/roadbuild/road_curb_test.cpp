// Curb surfaces, fillet arcs and pavement pieces: their plain geometry and
// what the scene grid receives.
#include <osg/Geometry>

#include <cmath>

#include <scene/Kvo1MakeModule.h>
#include <scene/SceneGrid.h>
#include "grid/Trotuar.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace {

osg::Vec3 vert(osg::Geometry* g, unsigned i) {
  return (*static_cast<osg::Vec3Array*>(g->getVertexArray()))[i];
}
bool vnear(const osg::Vec3& v, double x, double y, double z) {
  return std::fabs(v.x() - x) < 1e-4 && std::fabs(v.y() - y) < 1e-4 && std::fabs(v.z() - z) < 1e-4;
}
osg::Vec4ub colour(osg::Geometry* g) {
  return (*static_cast<osg::Vec4ubArray*>(g->getColorArray()))[0];
}

}  // namespace

class Curbs : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    load(scenegen::straightRoad(1, 100));
    model_.hdr_f5 = 0.2f;  // curb height
    tu_.ga_flat = false;
    env_.z_trot = 0.12;
  }
  void TearDown() override {
    tu_.ga_flat = false;
    RoadTest::TearDown();
  }
  const osg::Vec4ub side_{80, 80, 80, 255}, top_{160, 160, 160, 255};
};

TEST_F(Curbs, CrossSectionOfSidesAndTop) {
  // Along x: the left normal is +y.
  osg::ref_ptr<osg::Geometry> s = model_.KVOprepBordSides(side_, 0, 0, 10, 0);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->getVertexArray()->getNumElements(), 8u);
  EXPECT_TRUE(vnear(vert(s.get(), 0), 0, 0.06, 0));
  EXPECT_TRUE(vnear(vert(s.get(), 2), 10, 0.042, 0.2));
  EXPECT_TRUE(vnear(vert(s.get(), 4), 0, -0.042, 0.2));
  EXPECT_TRUE(vnear(vert(s.get(), 7), 0, -0.06, 0));
  EXPECT_EQ(colour(s.get()), side_);
  EXPECT_EQ(s->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Geometry> t = model_.KVOprepBordTop(top_, 0, 0, 10, 0);
  ASSERT_TRUE(t);
  EXPECT_TRUE(vnear(vert(t.get(), 0), 0, 0.042, 0.2));
  EXPECT_TRUE(vnear(vert(t.get(), 2), 10, -0.042, 0.2));
  EXPECT_EQ(colour(t.get()), top_);
}

TEST_F(Curbs, FlatLawnSegmentHasALightStripAndNoSides) {
  tu_.ga_flat = true;
  env_.z_gazon = 0.01;
  EXPECT_EQ(model_.KVOprepBordSides(side_, 0, 0, 10, 0), nullptr);
  osg::ref_ptr<osg::Geometry> t = model_.KVOprepBordTop(top_, 0, 0, 10, 0);
  ASSERT_TRUE(t);
  EXPECT_TRUE(vnear(vert(t.get(), 0), 0, 0.084, 0.02));
  EXPECT_EQ(colour(t.get()), osg::Vec4ub(250, 250, 250, 255));
  // No pavement piece of any shape.
  EXPECT_EQ(model_.kvoPrepareTrotRect(0, 0, 1, 0, 1, 1, 0, 1), nullptr);
  EXPECT_EQ(model_.kvoPrepareTrotSec2(0, 0, 1, 0, 1, 1), nullptr);
  const double L[4] = {0, 0, 1, 0};
  EXPECT_EQ(model_.kvoPrepareTrotPol2(L, L), nullptr);
}

TEST_F(Curbs, PavementPiecesWithoutTheGrid) {
  osg::ref_ptr<osg::Geometry> r = model_.kvoPrepareTrotRect(0, 0, 10, 0, 10, 5, 0, 5);
  ASSERT_TRUE(r);
  EXPECT_TRUE(vnear(vert(r.get(), 2), 10, 5, 0.12));
  EXPECT_EQ(colour(r.get()), osg::Vec4ub(80, 80, 80, 255));
  const double A[5][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  const double B[5][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  osg::ref_ptr<osg::Geometry> p = model_.kvoPrepareTrotPol3(A, B);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->getVertexArray()->getNumElements(), 10u);
  // Along B first to last, back along A last to first.
  EXPECT_TRUE(vnear(vert(p.get(), 0), 0, 1, 0.12));
  EXPECT_TRUE(vnear(vert(p.get(), 4), 4, 1, 0.12));
  EXPECT_TRUE(vnear(vert(p.get(), 5), 4, 0, 0.12));
  EXPECT_TRUE(vnear(vert(p.get(), 9), 0, 0, 0.12));
  osg::ref_ptr<osg::Geometry> s3 = model_.kvoPrepareTrotSec3(9, 9, A);
  ASSERT_TRUE(s3);
  EXPECT_TRUE(vnear(vert(s3.get(), 0), 9, 9, 0.12));
  EXPECT_TRUE(vnear(vert(s3.get(), 5), 4, 0, 0.12));
  osg::ref_ptr<osg::Geometry> s2 = model_.kvoPrepareTrotSec2(9, 9, 0, 0, 1, 0);
  EXPECT_TRUE(vnear(vert(s2.get(), 2), 9, 9, 0.12));
}

TEST_F(Curbs, PiecesGoToTheGridCellTheyLieIn) {
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  g->init(-1000, -1000, 1000, 1000, 2, 2);
  rb_.sceneGrid = g.get();
  EXPECT_EQ(model_.kvoPrepareTrotRect(10, 10, 20, 10, 20, 20, 10, 20), nullptr);
  EXPECT_EQ(model_.KVOprepBordSides(side_, 10, 10, 20, 10), nullptr);
  EXPECT_EQ(model_.KVOprepBordTop(top_, 10, 10, 20, 10), nullptr);
  Trotuar* cell = g->trotuarCells[3].get();  // x 0..1000, y 0..1000
  EXPECT_EQ(cell->trotuar.verts->size(), 4u);
  EXPECT_EQ(cell->trotuarBordSides.verts->size(), 8u);
  EXPECT_EQ(cell->trotuarBordTop.verts->size(), 4u);
  // Foot of side 1 at +0.3 h, top edge at +0.21 h, height h.
  EXPECT_TRUE(vnear((*cell->trotuarBordSides.verts)[0], 10, 10.06, 0));
  EXPECT_TRUE(vnear((*cell->trotuarBordSides.verts)[2], 20, 10.042, 0.2));
  EXPECT_EQ(g->trotuarCells[0]->trotuar.verts->size(), 0u);
  // The plain makers refuse to run beside a grid.
  EXPECT_EXIT(model_.kvoPrepareTrotRect1(0, 0, 1, 0, 1, 1, 0, 1), ::testing::ExitedWithCode(2),
              "sceneGrid is ON");
  rb_.sceneGrid = nullptr;
  EXPECT_EXIT(model_.kvoPrepareTrotRect2(0, 0, 1, 0, 1, 1, 0, 1), ::testing::ExitedWithCode(2),
              "!sceneGrid");
}

TEST_F(Curbs, FilletPieceCountsByKindAndLength) {
  double out[20][2];
  struct {
    int kind;
    double len;
    bool partition, is999;
    int pieces;
  } const table[] = {{0, 30, false, false, 4},  {1, 4.99, false, false, 4},
                     {1, 5.0, false, false, 9}, {1, 10.0, false, false, 19},
                     {1, 3, true, false, 14},   {2, 12, false, false, 4},
                     {2, 12, false, true, 19},  {2, 7, false, true, 9}};
  for (const auto& t : table) {
    rb_.partitionSeg = t.partition;
    tu_.is999 = t.is999;
    tu_.arc_nb1 = tu_.arc_nb3 = -1;
    const double line[4] = {0, 0, t.len, 0};
    model_.kvoArc01(t.kind, 1, 0, -10, line, out);
    EXPECT_EQ(tu_.nalc, t.pieces) << t.kind << " " << t.len;
  }
  rb_.partitionSeg = tu_.is999 = false;
}

TEST_F(Curbs, RightAngleFilletBulgesAwayFromTheReference) {
  // Corner line from the cut point Q = (0, 0) to the chord middle M on a
  // right-angle corner; the reference point lies back along the curb.
  double out[20][2];
  tu_.arc_nb1 = tu_.arc_nb3 = -1;
  const double line[4] = {0, 0, 2, 2};
  // The angle between the curb (ref -> Q) and Q -> M is 135 here; choose a
  // reference giving 90: ref at (-10, 10), direction (1, -1) against (2, 2).
  ASSERT_TRUE(model_.kvoArc01(0, 1, -10, 10, line, out));
  EXPECT_NEAR(rb_.arc_ang1, 90.0, 0.01);
  // d0 = (180 - 90) / 45 x 0.33 = 0.66 of |QM| off the chord middle.
  const double d = std::hypot(out[0][0] - 2, out[0][1] - 2);
  EXPECT_NEAR(d, 0.66 * std::hypot(2, 2), 1e-3);
  // Away from the reference: (-10, 10) lies on the side of M + V.
  EXPECT_GT(out[0][0], 2.0);
  EXPECT_NEAR(out[4][0], 0, 1e-12);
  EXPECT_NEAR(out[4][1], 0, 1e-12);
  // Reuse: the stored angle serves a second type-1 call when switched on.
  tu_.arc_nb1 = 0;
  tu_.arc_nb3 = 0;
  const double other[4] = {0, 0, 5, 0};
  ASSERT_TRUE(model_.kvoArc01(0, 1, 100, 100, other, out));
  EXPECT_NEAR(rb_.arc_ang1, 90.0, 0.01);
  // No fillet at or above the maximum angle.
  tu_.arc_nb1 = tu_.arc_nb3 = -1;
  EXPECT_FALSE(model_.kvoArc01(0, 1, -10, 0, other, out));  // straight on: 180
}

TEST_F(Curbs, NinePieceProfile) {
  double out[20][2];
  tu_.arc_nb1 = tu_.arc_nb3 = -1;
  const double line[4] = {0, 0, 6, 0};  // 6 m: nine pieces for kind 1
  ASSERT_TRUE(model_.kvoArc01(1, 1, -10, -10, line, out));
  ASSERT_EQ(tu_.nalc, 9);
  const double d0 = (180 - rb_.arc_ang1) / 45 * 0.33;
  const double k[9] = {1, 0.98, 0.955, 0.905, 0.83, 0.73, 0.605, 0.455, 0.252};
  for (int i = 0; i < 9; ++i) {
    const double mx = 6 - 6.0 * i / 9;  // along the chord from M to Q
    EXPECT_NEAR(std::fabs(out[i][1]), k[i] * d0 * 6, 1e-6) << i;
    EXPECT_NEAR(out[i][0], mx, 1e-9) << i;
  }
}
