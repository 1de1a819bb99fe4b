// Street lamps: the turning rule, the stand and glass geometry as geodes
// and into the scene grid, and the greys of the time of day.
#include <osg/Geode>
#include <osg/Geometry>

#include <cmath>
#include <cstdio>

#include <scene/KvoGeometry.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/StreetLamp.h"
#include "ground_fixture.h"
#include "objects/SceneObjects.h"
#include "roadbuild/RoadBuildState.h"

namespace {

// The reference points into the geode's own array, so the caller must keep the geode alive while
// using it.
const osg::Vec3Array& verts(osg::Geode* g, unsigned i) {
  return *dynamic_cast<const osg::Vec3Array*>(g->getDrawable(i)->asGeometry()->getVertexArray());
}
// Reads the first colour only, which stands for the whole part.
osg::Vec4ub colour(osg::Geode* g, unsigned i) {
  return (*dynamic_cast<const osg::Vec4ubArray*>(g->getDrawable(i)->asGeometry()->getColorArray()))[0];
}
GLenum mode(osg::Geode* g, unsigned i) {
  return g->getDrawable(i)->asGeometry()->getPrimitiveSet(0)->getMode();
}

// Stand drawables in order: 8 lower mast, 8 upper mast, 4 arm, R1, R2,
// 8 band, R3, 8 band.
constexpr unsigned kStandParts = 8 + 8 + 4 + 1 + 1 + 8 + 1 + 8;
// Each index is the sum of the part counts before it: 8 + 8 + 4 = 20 for R1, and the last band
// starts at 31. A part added or moved in the stand shifts all indices after it.
constexpr unsigned kLowerMast = 0, kUpperMast = 8, kArm = 16, kR1 = 20, kR2 = 21, kBand12 = 22,
                   kR3 = 30, kBand3 = 31;

}  // namespace

// The flag chooses radians, then come the offset, the centre and the angle. The offset (1, 0)
// turned by 90 degrees about (10, 20) lands at (10, 21).
TEST(PolarPoint, TurnsTheOffsetCounterClockwise) {
  float x = 0, y = 0;
  KVOpolarPoint(false, 1, 0, 10, 20, 90, &x, &y);
  EXPECT_NEAR(x, 10, 1e-5);
  EXPECT_NEAR(y, 21, 1e-5);
  KVOpolarPoint(false, -1, 0, 10, 20, 90, &x, &y);
  EXPECT_NEAR(x, 10, 1e-5);
  EXPECT_NEAR(y, 19, 1e-5);
  // Every quadrant against a plain rotation, in degrees and radians.
  const float offsets[][2] = {{1.5f, 0.5f}, {1.5f, -0.5f}, {-1.5f, 0.5f}, {-1.5f, -0.5f}, {0, 2}, {0, -2}};
  // The offsets with x = 0 matter because the ratio y / x has no value there, and those with
  // negative x because that ratio alone cannot tell opposite quadrants apart.
  for (const auto& o : offsets)
    for (float deg : {0.0f, 30.0f, 135.0f, -60.0f, 270.0f}) {
      const double a = deg * M_PI / 180.0;
      // For example, (0, 2) turned by 270 degrees about (3, 4) gives x = 3 + 2 = 5 and y = 4.
      const double ex = 3 + o[0] * std::cos(a) - o[1] * std::sin(a);
      const double ey = 4 + o[0] * std::sin(a) + o[1] * std::cos(a);
      SCOPED_TRACE(testing::Message() << o[0] << "," << o[1] << " at " << deg);
      KVOpolarPoint(false, o[0], o[1], 3, 4, deg, &x, &y);
      EXPECT_NEAR(x, ex, 1e-4);
      EXPECT_NEAR(y, ey, 1e-4);
      KVOpolarPoint(true, o[0], o[1], 3, 4, static_cast<float>(a), &x, &y);
      EXPECT_NEAR(x, ex, 1e-4);
      EXPECT_NEAR(y, ey, 1e-4);
    }
}

// With heading 0 the arm and head reach out along +x from a mast at (10, 20), so expected values
// are that point plus the offsets of the outline.
TEST_F(GroundTest, StandAndGlassAsGeodes) {
  Kvo1MakeClass m;
  osg::ref_ptr<osg::Geode> stand = m.KVOgeoFonarStand(10, 20, 0);
  ASSERT_TRUE(stand);
  ASSERT_EQ(stand->getNumDrawables(), kStandParts);
  // Lighting is off, so the greys of the parts show exactly as they are set.
  EXPECT_EQ(stand->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  // First side of the lower mast: outline points 1 and 2 from 0 to 2.
  const osg::Vec3Array& p1 = verts(stand.get(), kLowerMast);
  ASSERT_EQ(p1.size(), 4u);
  // Outline point 1 is (0.08, 0.07) from the mast's axis and point 2 is (0.08, -0.07). A side runs
  // along the bottom from 1 to 2 and back along the top.
  EXPECT_NEAR((p1[0] - osg::Vec3(10.08f, 20.07f, 0)).length(), 0, 1e-5);
  EXPECT_NEAR((p1[1] - osg::Vec3(10.08f, 19.93f, 0)).length(), 0, 1e-5);
  EXPECT_NEAR((p1[2] - osg::Vec3(10.08f, 19.93f, 2)).length(), 0, 1e-5);
  EXPECT_NEAR((p1[3] - osg::Vec3(10.08f, 20.07f, 2)).length(), 0, 1e-5);
  // The eighth side closes the octagon back to point 1.
  const osg::Vec3Array& p8 = verts(stand.get(), kLowerMast + 7);
  EXPECT_NEAR((p8[1] - osg::Vec3(10.08f, 20.07f, 0)).length(), 0, 1e-5);
  // Upper mast: outline scaled by 0.6 from 2 to 7.
  const osg::Vec3Array& u1 = verts(stand.get(), kUpperMast);
  // The scaled outline gives 0.08 * 0.6 = 0.048 and 0.07 * 0.6 = 0.042.
  EXPECT_NEAR((u1[0] - osg::Vec3(10.048f, 20.042f, 2)).length(), 0, 1e-5);
  EXPECT_NEAR(u1[2].z(), 7, 1e-6);
  // Arm and head above the head base.
  EXPECT_NEAR(verts(stand.get(), kArm)[0].z(), 6.856, 1e-5);
  EXPECT_NEAR((verts(stand.get(), kArm + 2)[0] - osg::Vec3(9.73f, 20.069f, 6.856f)).length(), 0, 1e-5);
  for (unsigned r : {kR1, kR2, kR3}) {
    EXPECT_EQ(mode(stand.get(), r), static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(verts(stand.get(), r).size(), 8u);
  }
  EXPECT_NEAR(verts(stand.get(), kR1)[3].x(), 12.301, 1e-5);
  // The R2-R1 band takes R1's vertex 1 at 2.101.
  EXPECT_NEAR(verts(stand.get(), kBand12)[2].x(), 12.101, 1e-5);
  EXPECT_NEAR(verts(stand.get(), kBand12 + 1)[3].x(), 12.101, 1e-5);
  EXPECT_EQ(mode(stand.get(), kBand3), static_cast<GLenum>(GL_QUADS));

  osg::ref_ptr<osg::Geode> glass = m.KVOgeoFonarLight(10, 20, 0);
  ASSERT_TRUE(glass);
  // One octagon and the eight quads around it.
  ASSERT_EQ(glass->getNumDrawables(), 9u);
  EXPECT_EQ(mode(glass.get(), 0), static_cast<GLenum>(GL_POLYGON));
  EXPECT_NEAR(verts(glass.get(), 0)[0].z(), 7.576, 1e-5);
  EXPECT_NEAR(verts(glass.get(), 8)[2].z(), 7.648, 1e-5);  // U4 vertex 0
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(colour(glass.get(), i), osg::Vec4ub(242, 198, 104, 255));
}

// A heading of a quarter turn swings the head from +x to +y. All its points must then lie within
// 0.26 of the mast in x and between 1.35 and 2.34 beyond it in y.
TEST_F(GroundTest, HeadingTurnsTheHeadAboutTheMast) {
  Kvo1MakeClass m;
  osg::ref_ptr<osg::Geode> stand = m.KVOgeoFonarStand(5, 5, static_cast<float>(M_PI / 2));
  osg::ref_ptr<osg::Geode> glass = m.KVOgeoFonarLight(5, 5, static_cast<float>(M_PI / 2));
  for (osg::Geode* g : {stand.get(), glass.get()})
    for (unsigned i = g == stand.get() ? kR1 : 0; i < g->getNumDrawables(); ++i)
      for (const osg::Vec3& p : verts(g, i)) {
        EXPECT_NEAR(p.x(), 5, 0.26);
        EXPECT_GE(p.y(), 5 + 1.35);
        EXPECT_LE(p.y(), 5 + 2.34);
      }
}

// Greys of the stand from the time-of-day files and the night the road
// builder took from the conditions.
TEST_F(GroundTest, StandGreysFollowTheTimeOfDay) {
  struct Case {
    const char* mode4;   // "tkrmode4.out", null: none
    const char* mode4a;  // "tkrmod4a.out", null: none
    bool conditionsNight;
    int column;
    bool nightAfter;
  };
  // A number in tkrmode4.out overrides the night of the conditions: 1 makes night, 0 makes day. A
  // missing or blank file leaves the conditions in force. tkrmod4a.out only turns an existing
  // night into evening, so "0" with "1" stays day. Evening still counts as night afterwards.
  const Case cases[] = {
      {nullptr, nullptr, false, kvo1make::kLampDay, false},
      {nullptr, nullptr, true, kvo1make::kLampNight, true},
      {nullptr, "1\n", true, kvo1make::kLampEvening, true},
      {"1\n", nullptr, false, kvo1make::kLampNight, true},
      {"1\n", "1\n", false, kvo1make::kLampEvening, true},
      {"1\n", "0\n", false, kvo1make::kLampNight, true},
      {"0\n", "1\n", true, kvo1make::kLampDay, false},
      {"\n", nullptr, true, kvo1make::kLampNight, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mode4 ? c.mode4 : "-") << " / "
                                    << (c.mode4a ? c.mode4a : "-") << " night "
                                    << c.conditionsNight);
    // All rows share one working folder, so the files of the previous row must go first.
    std::remove("tkrmode4.out");
    std::remove("tkrmod4a.out");
    if (c.mode4) kvotest::writeText("tkrmode4.out", c.mode4);
    if (c.mode4a) kvotest::writeText("tkrmod4a.out", c.mode4a);
    // A model reads the time of day only once, so each row needs a new one.
    Kvo1MakeClass m;
    m.sceneEnv().nightScene = c.conditionsNight;
    osg::ref_ptr<osg::Geode> stand = m.KVOgeoFonarStand(0, 0, 0);
    // Making the stand also writes the answer back into the scene settings, where later steps find
    // it.
    EXPECT_EQ(m.sceneEnv().nightScene, c.nightAfter);
    auto g = [&](int level) {
      const std::uint8_t v = kvo1make::lampGrey(c.column, level);
      return osg::Vec4ub(v, v, v, 255);
    };
    // Without lighting, the mast looks round only through these fixed levels, one for each side.
    // Both mast sections use the same order.
    const int mastGreys[8] = {3, 4, 1, 2, 6, 2, 1, 4};
    for (unsigned i = 0; i < 8; ++i) {
      EXPECT_EQ(colour(stand.get(), kLowerMast + i), g(mastGreys[i])) << i;
      EXPECT_EQ(colour(stand.get(), kUpperMast + i), g(mastGreys[i])) << i;
    }
    EXPECT_EQ(colour(stand.get(), kArm), g(10));
    EXPECT_EQ(colour(stand.get(), kArm + 1), g(5));
    EXPECT_EQ(colour(stand.get(), kR1), g(7));
    EXPECT_EQ(colour(stand.get(), kR2), g(9));
    EXPECT_EQ(colour(stand.get(), kBand12 + 7), g(12));
    EXPECT_EQ(colour(stand.get(), kR3), g(11));
    EXPECT_EQ(colour(stand.get(), kBand3 + 3), g(8));
  }
  // The table's corners.
  EXPECT_EQ(kvo1make::lampGrey(kvo1make::kLampDay, 1), 65);
  EXPECT_EQ(kvo1make::lampGrey(kvo1make::kLampEvening, 11), 70);
  EXPECT_EQ(kvo1make::lampGrey(kvo1make::kLampNight, 12), 30);
  // Level 13 lies past the last grey and gives 0.
  EXPECT_EQ(kvo1make::lampGrey(kvo1make::kLampNight, 13), 0);
}

// The second stand is made after both files have changed to 0. It must keep the evening greys and
// the night flag, or lamps of one scene could differ.
TEST_F(GroundTest, TimeOfDayIsReadOnceByTheFirstStand) {
  kvotest::writeText("tkrmode4.out", "1\n");
  kvotest::writeText("tkrmod4a.out", "1\n");
  Kvo1MakeClass m;
  osg::ref_ptr<osg::Geode> first = m.KVOgeoFonarStand(0, 0, 0);
  kvotest::writeText("tkrmode4.out", "0\n");
  kvotest::writeText("tkrmod4a.out", "0\n");
  osg::ref_ptr<osg::Geode> second = m.KVOgeoFonarStand(0, 0, 0);
  // Level 3 is the grey of the first mast side, which is drawable 0.
  const std::uint8_t e = kvo1make::lampGrey(kvo1make::kLampEvening, 3);
  EXPECT_EQ(colour(second.get(), 0), osg::Vec4ub(e, e, e, 255));
  EXPECT_TRUE(m.sceneEnv().nightScene);
}

// With a grid, the same calls return null and add their vertices to the cell that holds the lamp's
// foot.
TEST_F(GroundTest, WithTheGridThePartsGoToTheLampCells) {
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->init(-100, -100, 100, 100, 2, 2);
  grid->initStreetLamps();
  Kvo1MakeClass m;
  m.roadBuild().gridHolder = grid;
  m.roadBuild().sceneGrid = grid.get();
  ASSERT_EQ(m.getSceneGrid(), grid.get());

  EXPECT_EQ(m.KVOgeoFonarStand(50, 50, 0.3f), nullptr);
  EXPECT_EQ(m.KVOgeoFonarLight(50, 50, 0.3f), nullptr);
  const unsigned cell = grid->getCellNum(50, 50);
  StreetLamp& lamp = *grid->streetLampCells[cell];
  // 36 quads and 3 octagons (6 triangles each) of the stand, 8 quads and
  // one octagon of glass.
  EXPECT_EQ(lamp.standQuads.verts->size(), 36u * 4);
  EXPECT_EQ(lamp.standPolys.verts->size(), 3u * 6 * 3);
  EXPECT_EQ(lamp.lightQuads.verts->size(), 8u * 4);
  EXPECT_EQ(lamp.lightPolys.verts->size(), 6u * 3);
  EXPECT_EQ((*lamp.lightQuads.colors)[0], osg::Vec4ub(242, 198, 104, 255));
  // No time-of-day file is written and no night is set, so the day column applies.
  const std::uint8_t g3 = kvo1make::lampGrey(kvo1make::kLampDay, 3);
  EXPECT_EQ((*lamp.standQuads.colors)[0], osg::Vec4ub(g3, g3, g3, 255));
  // Nothing in the other cells.
  for (unsigned i = 0; i < grid->numCells(); ++i)
    if (i != cell) {
      EXPECT_TRUE(grid->streetLampCells[i]->standQuads.verts->empty());
      EXPECT_TRUE(grid->streetLampCells[i]->lightPolys.verts->empty());
    }
}
