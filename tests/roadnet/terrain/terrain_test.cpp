// The generated landscape with a fixed seed: the height field with its hill,
// flattened roads and buildings, the trees' places, the tiles and the state
// the terrain shader reads.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/ref_ptr>

#include <cmath>
#include <limits>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/Terrain.h>
#include "SceneGen.h"
#include "streets_fixture.h"
#include "terrain/TerrainBuild.h"

namespace {

using terrain::HeightField;
using terrain::Square;

// The scene runs from -500 to 500 both ways.
const Square kSquare{-500, 500, -500, 500};

// Lays out a small town inside kSquare and offers the geometry the checks need, computed apart
// from the terrain code: where a sample lies and how wide a road is.
class TerrainTest : public RoadnetTest {
 protected:
  // A main street of two segments along y = 300 and a plain street down
  // from it, with one building beside the plain street.
  void loadTown(bool withMain = true) {
    // The three segments meet at (0, 300). withMain changes only the value 64 or 0 on the first
    // two, so the layout is the same with and without a main street.
    scenegen::Network net = scenegen::linked({{-400, 300, 0, 300, 2, 0, withMain ? 64 : 0},
                                              {0, 300, 400, 300, 2, 0, withMain ? 64 : 0}, {0, 300, 0, -300}});
    build(net);
    // build() may run several times in one test while buildings accumulate in the network; a
    // second reading would break the count of one below.
    if (!m().getBuildings().empty()) return;  // read once per test
    scenegen::Building b;
    b.x1 = 20;
    b.y1 = 0;
    b.x2 = 20;
    b.y2 = 60;
    put("Scene000.kvo2", scenegen::bldFile(5, 3, {b}));
    m().initBuildings(&model_);
    ASSERT_EQ(m().getBuildings().size(), 1u);
  }

  // The n samples span n - 1 gaps, so both borders carry samples: with n = 1025, column 0 is at
  // -500, column 512 at 0 and column 1024 at 500.
  static osg::Vec2f samplePoint(const HeightField& f, int c, int r) {
    return osg::Vec2f(static_cast<float>(kSquare.xmin + c * kSquare.width() / (f.n - 1)),
                      static_cast<float>(kSquare.ymin + r * kSquare.height() / (f.n - 1)));
  }
  // Distance from the axis to the road's edge, counting the extra lanes of the side selected by
  // true.
  static double roadHalf(const zelvutils::VornStreetSegment* s) {
    return (s->getLanes() + s->getExtraLanesNum(true)) * s->getLaneWidth() + s->getDemarcationHalfWidth();
  }
};

TEST_F(TerrainTest, HillStandsAtItsSampleThroughTheDisplacement) {
  const int n = terrain::ipow(2, 10) + 1;
  ASSERT_EQ(n, 1025);
  EXPECT_EQ(terrain::ipow(7, 0), 1);
  // The reach of 700 in samples: 1000 / 1025 is about 0.976 per sample, which gives 717.5, cut to
  // 717.
  const int radius = static_cast<int>(700 / (kSquare.width() / n));
  for (bool hill : {true, false}) {
    SCOPED_TRACE(hill);
    HeightField f(n);
    if (hill) {
      // The row comes first here and the column second, the reverse of at(): the top is at column
      // 512, row 256.
      terrain::raiseHill(f, n / 4, n / 2, 4.0, radius);
      EXPECT_EQ(f.at(512, 256), 4.0f);
      // It reaches radius samples from its top, and no further.
      EXPECT_GT(f.at(512 + radius - 1, 256), 0.0f);
      EXPECT_EQ(f.at(512, 256 + radius), 0.0f);
      EXPECT_LT(f.at(512 + radius / 2, 256), 4.0f);
    }
    kvo::srand15(11);
    // Mutes what displace() prints; clear() below must follow, or std::cout would stay silent for
    // later tests.
    std::cout.setstate(std::ios::failbit);
    terrain::displace(f, 10);
    std::cout.clear();
    if (hill) {
      // Both 512 and 256 are multiples of 128, so the top lies on the coarse lattice whose samples
      // the displacement leaves alone.
      EXPECT_EQ(f.at(512, 256), 4.0f);
    }
    int moved = 0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        // The lattice has 9 x 9 samples, 0 to 1024 in steps of 128. Without a hill they must still
        // be exactly zero; with one they carry its height, so they are not compared.
        if (r % 128 == 0 && c % 128 == 0) {
          if (!hill) {
            EXPECT_EQ(f.at(c, r), 0.0f) << c << " " << r;
          }
        } else {
          moved += f.at(c, r) != 0.0f;
        }
      }
    EXPECT_GT(moved, n * n / 2);
  }
}

TEST_F(TerrainTest, FieldIsFlatOnRoadsAndBuildingsAndFollowsTheSeed) {
  loadTown();
  testing::internal::CaptureStdout();
  kvo::srand15(5);
  const HeightField f = terrain::generateHeightField(10, kSquare, true);
  // Generating a field advances the random sequence, so the seed is set again right before each
  // call; otherwise the second field would not repeat the first.
  kvo::srand15(5);
  const HeightField same = terrain::generateHeightField(10, kSquare, true);
  kvo::srand15(6);
  const HeightField other = terrain::generateHeightField(10, kSquare, true);
  const std::string out = testing::internal::GetCapturedStdout();
  // The spacing is 1000 / 1025 = 0.9756, and the search matches only its leading digits.
  EXPECT_NE(out.find("Road delta 51 0.97"), std::string::npos) << out;
  EXPECT_NE(out.find("Building delta 512 0.97"), std::string::npos) << out;
  EXPECT_EQ(f.h, same.h);
  EXPECT_NE(f.h, other.h);

  const double interval = kSquare.width() / f.n;
  const zelvutils::BuildingRect& b = m().getBuildings()[0];
  int onRoad = 0, onBuilding = 0, high = 0;
  for (int r = 0; r < f.n; ++r)
    for (int c = 0; c < f.n; ++c) {
      const float h = f.at(c, r);
      // Column 0 is left out of the height floor and of the flatness checks below, though it still
      // counts towards high.
      if (c > 0) {
        EXPECT_GE(h, 0.1f) << c << " " << r;
      }
      high += h > 1;
      if (c == 0) continue;
      const osg::Vec2f p = samplePoint(f, c, r);
      for (const zelvutils::VornStreetSegment* s : m().getSegments()) {
        const double t = s->getDistance(p, true), v = std::fabs(s->getDeviation(p, true));
        // The flat strip runs 50 past both ends of a segment and two sample steps, about 1.95,
        // past the road's edge. The 1e-3 keeps samples right on the limit, where rounding could
        // decide, out of the check. A sample near a junction counts once for each segment it
        // belongs to.
        if (t >= -50 && t <= s->getLength() + 50 && v < roadHalf(s) + 2 * interval - 1e-3) {
          EXPECT_EQ(h, 0.1f) << c << " " << r;
          ++onRoad;
        }
      }
      if ((osg::Vec3f(p.x(), p.y(), 0) - b.center).length() < b.radius + 2 * interval - 1e-3) {
        EXPECT_EQ(h, 0.1f) << c << " " << r;
        ++onBuilding;
      }
    }
  // These minimum counts keep the test from passing because no sample met the conditions above.
  EXPECT_GT(onRoad, 10000);
  EXPECT_GT(onBuilding, 100);
  EXPECT_GT(high, f.n * f.n / 10);  // the land does rise away from them
}

TEST_F(TerrainTest, TreesKeepClearOfRoadsAndBuildings) {
  loadTown();
  testing::internal::CaptureStdout();
  kvo::srand15(5);
  const HeightField f = terrain::generateHeightField(10, kSquare, false);
  const std::vector<osg::Vec3f> trees = terrain::treePositions(f, kSquare);
  testing::internal::GetCapturedStdout();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(trees.empty());
  const zelvutils::BuildingRect& b = m().getBuildings()[0];
  for (const osg::Vec3f& p : trees) {
    const osg::Vec2f p2(p.x(), p.y());
    EXPECT_EQ(p.z(), 0);
    EXPECT_TRUE(p.x() >= kSquare.xmin && p.x() <= kSquare.xmax && p.y() >= kSquare.ymin && p.y() <= kSquare.ymax);
    for (const zelvutils::VornStreetSegment* s : m().getSegments()) {
      const double t = s->getDistance(p2, true), v = std::fabs(s->getDeviation(p2, true));
      // No tree may stand within 10 of a road's edge, nor within 20 past a segment's ends in that
      // same strip. Near x = 0 the plain street runs down from y = 300, so trees there need y of
      // at least 320.
      EXPECT_FALSE(t > -20 && t < s->getLength() + 20 && v < roadHalf(s) + 10) << p.x() << " " << p.y();
    }
    EXPECT_GE((p - b.center).length(), b.radius + 5);
    // Beside the begin of a main street, within 50 of its axis.
    EXPECT_LE(std::fabs(p.y() - 300), 50.0f);
    // The two main segments begin at x = -400 and x = 0, so the trees stand in two narrow rows
    // across the street.
    EXPECT_TRUE(std::fabs(p.x() + 400) < 2 || std::fabs(p.x()) < 2) << p.x();
  }
}

// Every geode of the tile quadtree with its depth.
struct TileCollector : osg::NodeVisitor {
  // Visiting all children matters: an LOD traversed for active children only would pick them by
  // eye distance, and tiles would be missing from the count.
  TileCollector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::Geode& g) override { tiles.push_back(&g); }
  void apply(osg::LOD& lod) override {
    // Recorded before descending, so lods[0] is the root, the coarsest level.
    lods.push_back(&lod);
    traverse(lod);
  }
  std::vector<osg::Geode*> tiles;
  std::vector<osg::LOD*> lods;
};

TEST_F(TerrainTest, MakeTerrainBuildsTilesMapTreesAndState) {
  loadTown();
  testing::internal::CaptureStdout();
  osg::ref_ptr<osg::Group> g = makeTerrain(500, 500, true, true, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("maxx 500.000000 minx -500.000000 maxy 500.000000 miny -500.000000\n"), 0u) << out;
  EXPECT_NE(out.find("I = 10, N = 1025\n"), std::string::npos);
  EXPECT_NE(out.find("area 1000.000000 1000.000000\n"), std::string::npos);
  EXPECT_NE(out.find("Tree count "), std::string::npos);
  ASSERT_EQ(g->getNumChildren(), 2u);

  // 1 + 4 + 16 + 64 + 256 tiles of 65 x 65 vertices; the finest 16 x 16.
  TileCollector tc;
  g->getChild(0)->accept(tc);
  ASSERT_EQ(tc.tiles.size(), 341u);
  // Only the tiles that have finer ones below them need an LOD: 1 + 4 + 16 + 64.
  EXPECT_EQ(tc.lods.size(), 85u);
  for (osg::Geode* tile : tc.tiles) {
    ASSERT_EQ(tile->getNumDrawables(), 2u);
    const osg::Geometry* surf = tile->getDrawable(0)->asGeometry();
    // Sixteen of the finest tiles with 64 steps each cover the field's 1024 steps, so the last
    // level uses every sample.
    EXPECT_EQ(surf->getVertexArray()->getNumElements(), 65u * 65u);
    EXPECT_EQ(surf->getPrimitiveSet(0)->getNumIndices(), 64u * 64u * 6u);
    EXPECT_FALSE(surf->getUseDisplayList());
    const osg::Geometry* skirt = tile->getDrawable(1)->asGeometry();
    // Pairs of an edge sample and its foot, all round the tile.
    const unsigned skirtVertices = skirt->getVertexArray()->getNumElements();
    // Four sides of 64 steps with two vertices each make 512 at least.
    EXPECT_GE(skirtVertices, 2u * 4u * 64u);
    EXPECT_EQ(skirtVertices % 2, 0u);
    const auto* colour = static_cast<const osg::Vec4Array*>(skirt->getColorArray());
    // Night colours are a fifth of the day colours checked further down.
    EXPECT_NEAR((*colour)[0].g(), 142 / 255.f / 5, 1e-6);  // night
  }
  // Finer tiles show while the eye is closer than the tile's size.
  EXPECT_FLOAT_EQ(tc.lods[0]->getMaxRange(0), 1000.0f);
  // The coarse child starts exactly where the finer one stops, leaving neither a gap nor an
  // overlap.
  EXPECT_FLOAT_EQ(tc.lods[0]->getMinRange(1), 1000.0f);

  const osg::StateSet* ss = g->getStateSet();
  ASSERT_NE(ss, nullptr);
  const auto* prog = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_NE(prog, nullptr);
  EXPECT_EQ(prog->getName(), "terrainShader");
  osg::Vec3f light;
  ss->getUniform("lightDir")->get(light);
  EXPECT_NEAR(light.y(), 0, 1e-6);
  EXPECT_NEAR(light.z(), -1, 1e-6);
  int unit = -1;
  ss->getUniform("mapTex")->get(unit);
  // The sampler must name the unit the map is bound to, the 3 passed to makeTerrain; the texture
  // is fetched from that same unit below.
  EXPECT_EQ(unit, 3);
  const auto* map = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(3, osg::StateAttribute::TEXTURE));
  ASSERT_TRUE(map && map->getImage());
  const osg::Image* img = map->getImage();
  ASSERT_EQ(img->s(), 1024);
  // Red on the main street's axis and the building, none far from both.
  auto red = [img](double x, double y) {
    // Scales -500..500 to pixels 0..1023 and takes the first byte, red: (-200, 300) falls on pixel
    // (306, 818).
    return img->data(static_cast<int>((x + 500) * 1023 / 1000), static_cast<int>((y + 500) * 1023 / 1000))[0];
  };
  EXPECT_EQ(red(-200, 300), 255);
  // This point also lies on the axis of the plain street, which runs down to y = -300.
  EXPECT_EQ(red(0, -100), 255);
  EXPECT_EQ(red(-300, -300), 0);

  // By day the skirts take the full colour.
  const HeightField flat(1025);
  // The last tile of the 16 x 16 level, indices 15 and 15. A tile is 1000 / 16 = 62.5 wide, so its
  // vertices run from x = 437.5 to the border at 500.
  osg::ref_ptr<osg::Geode> tile = terrain::buildTerrainTile(10, 6, 4, 15, 15, flat, kSquare, false);
  const auto* day = static_cast<const osg::Vec4Array*>(tile->getDrawable(1)->asGeometry()->getColorArray());
  EXPECT_EQ((*day)[0], osg::Vec4(116 / 255.f, 142 / 255.f, 79 / 255.f, 1.f));
  const auto* v = static_cast<const osg::Vec3Array*>(tile->getDrawable(0)->asGeometry()->getVertexArray());
  EXPECT_FLOAT_EQ(v->back().x(), 500);
  EXPECT_FLOAT_EQ(v->front().x(), 500 - 1000 / 16.0f);
}

TEST_F(TerrainTest, NoMainStreetOrNoExtentGivesAnEmptyGroup) {
  struct Case {
    bool main;
    double maxx, maxy;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // One thing is wrong in each case: no main street, then an extent that is zero, negative, not a
  // number or infinite.
  for (const Case& c : {Case{false, 500, 500}, Case{true, 0, 500}, Case{true, 500, -1}, Case{true, nan, 500},
                        Case{true, 500, inf}}) {
    SCOPED_TRACE(testing::Message() << c.main << " " << c.maxx << " " << c.maxy);
    loadTown(c.main);
    testing::internal::CaptureStdout();
    osg::ref_ptr<osg::Group> g = makeTerrain(c.maxx, c.maxy, false, false, 1);
    // Even the line with the extents must not appear, so the refusal comes before any output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g->getNumChildren(), 0u);
    EXPECT_EQ(g->getStateSet(), nullptr);
  }
}

}  // namespace
