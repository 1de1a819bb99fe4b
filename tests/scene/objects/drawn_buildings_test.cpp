// Drawn buildings: walls, the four roofs, the night band, the face makers
// and the corner rule.
#include <gtest/gtest.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/Texture2D>

#include <iterator>
#include <vector>

#include <kvo1parm/Kvo1ParmClass.h>
#include "building_corners.h"
#include "buildings_fixture.h"
#include "model/ParmLink.h"

namespace {

using Pts = std::vector<osg::Vec3>;

// Vertices of every drawable of a geode, in drawing order.
Pts verts(osg::Node* n) {
  // A null node, a group or an LOD gives an empty list, just as an empty geode does. Where a test
  // needs a child to exist, it checks the child count first. Each drawable must be a Geometry
  // whose vertices are a Vec3Array.
  Pts out;
  osg::Geode* g = n ? n->asGeode() : nullptr;
  if (!g) return out;
  for (unsigned i = 0; i < g->getNumDrawables(); ++i) {
    const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getDrawable(i)->asGeometry()->getVertexArray());
    for (const osg::Vec3& p : *v) out.push_back(p);
  }
  return out;
}

// A wrong vertex count ends only this helper, before it could index past the shorter list; the
// calling test goes on. Vertices must match in order, each within 1e-4 of its place, so a changed
// winding or starting corner fails too.
void expectPts(const Pts& got, const Pts& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LT((got[i] - want[i]).length(), 1e-4) << what << " vertex " << i << ": " << got[i].x()
                                                 << " " << got[i].y() << " " << got[i].z();
}

// The example kind: 20 x 12, walls 15 high, roof height roof.
constexpr int kKind = 12;

}  // namespace

// Each test starts with kind 12 set up anew. The helpers below edit the shared parameter object
// behind roadParm(), so a test calls them before draw(), whose result depends on that table.
class DrawnTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    // The sign of the roof height picks the roof: above 0.01 a plain gable, below -0.01 a gable
    // with overhang, between them a flat roof. The ridge uses the size alone, so -3 puts it at 15
    // + 3 = 18.
    drawnKind(kKind, 20, 12, 15, -3);
  }
  // The four corners run counter-clockwise seen from above and span 20 x 12 about the origin. They
  // stay the same for any kind k, even one whose table entry has another length and width.
  osg::ref_ptr<osg::MatrixTransform> draw(int k = kKind) {
    return model.kvoCreateBld(k, 0, 15, -10, -6, 10, -6, 10, 6, -10, 6);
  }
  // There is one entry, in slot 3, so a second call replaces the first. Both overhangs are in
  // hundredths: gable 50 moves the roof ends from x = 10 to 10.5, eave 100 moves the lower edges
  // from y = 6 to 7.
  static void overhang(int k, unsigned short gable, unsigned short eave, unsigned char mode) {
    Kvo1ParmClass& p = kvo1make::roadParm();
    p.roofOverhang[3] = {static_cast<short>(k), gable, eave};
    p.roofEaveMode[3] = mode;
  }
  static void roof(float h) { kvo1make::roadParm().bldKind[kKind].bld_roof_h = h; }
};

// Walks one building through eave mode 0, eave mode 1, the plain gable and an overhang of zero,
// comparing every vertex. The children keep fixed places: length walls, width walls, roof base,
// gables, roof planes.
TEST_F(DrawnTest, WorkedExampleOfTheRoofs) {
  // By day T holds Ga, Gb, Gr, Gt, Gq.
  overhang(kKind, 50, 100, 0);
  osg::ref_ptr<osg::MatrixTransform> t = draw();
  EXPECT_EQ(t->getName(), "geodeGr007");
  EXPECT_TRUE(t->getMatrix().isIdentity());
  ASSERT_EQ(t->getNumChildren(), 5u);
  // Each wall is four vertices, bottom edge first, counter-clockwise seen from outside. The walls
  // must keep this winding to show their front faces outward.
  expectPts(verts(t->getChild(0)),
            {{-10, -6, 0}, {10, -6, 0}, {10, -6, 15}, {-10, -6, 15},
             {10, 6, 0}, {-10, 6, 0}, {-10, 6, 15}, {10, 6, 15}}, "length walls");
  expectPts(verts(t->getChild(1)),
            {{10, -6, 0}, {10, 6, 0}, {10, 6, 15}, {10, -6, 15},
             {-10, 6, 0}, {-10, -6, 0}, {-10, -6, 15}, {-10, 6, 15}}, "width walls");
  // Mode 0 has no base, yet its empty child stays in place, so the gables and planes keep indices
  // 3 and 4.
  EXPECT_TRUE(verts(t->getChild(2)).empty());
  expectPts(verts(t->getChild(3)),
            {{10, -6, 15}, {10, 6, 15}, {10, 0, 18}, {-10, -6, 15}, {-10, 6, 15}, {-10, 0, 18}},
            "gables, mode 0");
  // In mode 0 the roof plane runs on past the wall at its own slope. It rises 3 over a half width
  // of 6, that is 0.5 per unit, so an eave 1 further out lies at 15 - 0.5 = 14.5. The gables above
  // stay flush with the walls at x = 10 and -10.
  expectPts(verts(t->getChild(4)),
            {{-10.5, -7, 14.5}, {10.5, -7, 14.5}, {10.5, 0, 18}, {-10.5, 0, 18},
             {-10.5, 7, 14.5}, {10.5, 7, 14.5}, {10.5, 0, 18}, {-10.5, 0, 18}}, "planes, mode 0");

  overhang(kKind, 50, 100, 1);
  t = draw();
  // In mode 1 the eave stays at wall height, 15, so the roof needs a base that closes its
  // underside out to the overhang. The gables move out to x = 10.5 with it, and the planes rise 3
  // over 7 instead of 3 over 6.
  expectPts(verts(t->getChild(2)), {{-10.5, -7, 15}, {10.5, -7, 15}, {10.5, 7, 15}, {-10.5, 7, 15}},
            "base, mode 1");
  expectPts(verts(t->getChild(3)),
            {{10.5, -7, 15}, {10.5, 7, 15}, {10.5, 0, 18}, {-10.5, -7, 15}, {-10.5, 7, 15},
             {-10.5, 0, 18}}, "gables, mode 1");
  expectPts(verts(t->getChild(4)),
            {{-10.5, -7, 15}, {10.5, -7, 15}, {10.5, 0, 18}, {-10.5, 0, 18},
             {-10.5, 7, 15}, {10.5, 7, 15}, {10.5, 0, 18}, {-10.5, 0, 18}}, "planes, mode 1");

  const Pts gablePlanes = {{-10, -6, 15}, {10, -6, 15}, {10, 0, 18}, {-10, 0, 18},
                           {-10, 6, 15},  {10, 6, 15},  {10, 0, 18}, {-10, 0, 18}};
  // The overhang entry of 50 and 100 is still in the table here. A positive roof height must
  // ignore it and end flush with the walls.
  roof(3);
  t = draw();
  expectPts(verts(t->getChild(4)), gablePlanes, "gable planes");
  // No overhang at all: the gable roof's faces.
  roof(-3);
  overhang(kKind, 0, 0, 0);
  t = draw();
  expectPts(verts(t->getChild(4)), gablePlanes, "zero overhang");
}

// The limit of 0.01 itself still counts as flat, on both sides of zero. A flat building has three
// children, the third holding one roof quad; a pitched one has five, with an empty base in mode 0
// and two planes of four vertices.
TEST_F(DrawnTest, RoofKindByHeight) {
  overhang(kKind, 50, 100, 0);
  struct Case {
    float h;
    unsigned children, roofBase, planes;
  } cases[] = {{0.01f, 3, 4, 0}, {-0.01f, 3, 4, 0}, {0.011f, 5, 0, 8}, {-0.011f, 5, 0, 8}};
  for (const Case& c : cases) {
    roof(c.h);
    osg::ref_ptr<osg::MatrixTransform> t = draw();
    ASSERT_EQ(t->getNumChildren(), c.children) << c.h;
    EXPECT_EQ(verts(t->getChild(2)).size(), c.roofBase) << c.h;
    // A flat building has no fifth child, so the planes may be asked for only in the pitched rows.
    if (c.children == 5) {
      EXPECT_EQ(verts(t->getChild(4)).size(), c.planes) << c.h;
    }
  }
  roof(0.011f);
  {
    osg::ref_ptr<osg::MatrixTransform> t = draw();
    // Vertex 2 of the first plane is on the ridge, so even the lowest pitched roof must show its
    // height: 15 + 0.011.
    EXPECT_NEAR(verts(t->getChild(4))[2].z(), 15.011f, 1e-4);
  }
  // The flat roof is dark grey.
  roof(0);
  osg::ref_ptr<osg::MatrixTransform> t = draw();
  const osg::Geometry* r = t->getChild(2)->asGeode()->getDrawable(0)->asGeometry();
  EXPECT_EQ((*static_cast<const osg::Vec4ubArray*>(r->getColorArray()))[0], osg::Vec4ub(30, 30, 30, 255));
}

// Kind 61 gets a pyramid although its height of -3 would mean an overhang roof for another kind.
// Its four triangles take the gables' place as child 3, and the planes' child stays empty.
TEST_F(DrawnTest, PyramidOfKind61) {
  drawnKind(61, 20, 12, 15, -3);  // no overhang entry needed
  osg::ref_ptr<osg::MatrixTransform> t = draw(61);
  ASSERT_EQ(t->getNumChildren(), 5u);
  const Pts tri = verts(t->getChild(3));
  ASSERT_EQ(tri.size(), 12u);
  for (int i = 0; i < 4; ++i) {
    // The third vertex of each triangle is the shared apex over the centre, at 15 + 3 = 18; the
    // first is a wall corner at 15.
    EXPECT_LT((tri[3 * i + 2] - osg::Vec3(0, 0, 18)).length(), 1e-5);
    EXPECT_EQ(tri[3 * i].z(), 15.0f);
  }
  const osg::Geometry* g = t->getChild(3)->asGeode()->getDrawable(0)->asGeometry();
  EXPECT_EQ((*static_cast<const osg::Vec4ubArray*>(g->getColorArray()))[0], osg::Vec4ub(35, 20, 20, 255));
  EXPECT_TRUE(verts(t->getChild(4)).empty());
}

TEST_F(DrawnTest, NightBandCorners) {
  // The night flag must be set before the building is drawn. It puts the band in front as child 0
  // under an LOD, so a flat building has four children and the walls move up by one index.
  model.sceneEnv().nightScene = true;
  Kvo1ParmClass::BuildingKind& k = kvo1make::roadParm().bldKind[kKind];
  k.bld_roof_h = 0;
  k.bld_band_rgb[0] = 250;
  k.bld_band_rgb[1] = 200;
  k.bld_band_rgb[2] = 100;
  osg::ref_ptr<osg::MatrixTransform> t = draw();
  ASSERT_EQ(t->getNumChildren(), 4u);
  auto* lod = dynamic_cast<osg::LOD*>(t->getChild(0));
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->getMaxRange(0), 300.0f);
  const Pts band = verts(lod->getChild(0));
  ASSERT_EQ(band.size(), 16u);
  // The band's ring lies 1 inside the walls on each side: 10 - 1 = 9 and 6 - 1 = 5.
  const osg::Vec3 q[4] = {{-9, -5, 0}, {9, -5, 0}, {9, 5, 0}, {-9, 5, 0}};
  for (int s = 0; s < 4; ++s) {
    EXPECT_LT((band[4 * s] - q[s]).length(), 1e-5) << s;
    // Vertex 2 of a side is the top of the next corner, 2 above the ground. The remainder leads
    // side 3 back to corner 0, which closes the ring.
    EXPECT_LT((band[4 * s + 2] - (q[(s + 1) % 4] + osg::Vec3(0, 0, 2))).length(), 1e-5) << s;
  }
  const osg::Geometry* g = lod->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
  EXPECT_EQ((*static_cast<const osg::Vec4ubArray*>(g->getColorArray()))[0],
            osg::Vec4ub(250, 200, 100, 255));

  // With the grid the corners move one hundredth toward the centre and the
  // transform stays empty.
  SceneGrid* sg = useGrid();
  sg->initBuildings();
  t = draw();
  EXPECT_EQ(t->getNumChildren(), 0u);
  // A kind's arrays sit one below its number, so kind 12 uses slot 11.
  const osg::Vec3Array& w = *sg->modelWldVerts[kKind - 1];
  ASSERT_EQ(w.size(), 16u);
  // One hundredth toward the centre makes 10 * 0.99 = 9.9 and 6 * 0.99 = 5.94.
  const osg::Vec3 gq[4] = {{-9.9f, -5.94f, 0}, {9.9f, -5.94f, 0}, {9.9f, 5.94f, 0}, {-9.9f, 5.94f, 0}};
  for (int s = 0; s < 4; ++s) EXPECT_LT((w[4 * s] - gq[s]).length(), 1e-5) << s;
  EXPECT_EQ(sg->modelSideVerts[kKind - 1]->size(), 16u);
  EXPECT_EQ(sg->modelRoofVerts[kKind - 1]->size(), 4u);
}

// Kind 200 with a positive height is a plain gable: two planes give 8 roof vertices and two gable
// triangles give 6. Kind 61 gives 4 * 3 = 12 in the untextured array. Slots are again the kind
// number less one.
TEST_F(DrawnTest, GridSlotsCoverEveryKind) {
  SceneGrid* sg = useGrid();
  sg->initBuildings();
  drawnKind(200, 16, 8, 9, 3);
  drawnKind(61, 16, 8, 9, 3);
  draw(200);
  draw(61);
  EXPECT_EQ(sg->modelSideVerts[199]->size(), 16u);
  EXPECT_EQ(sg->modelRoofTexVerts[199]->size(), 8u);
  EXPECT_EQ(sg->modelTriTexVerts[199]->size(), 6u);
  EXPECT_EQ(sg->modelTriVerts[60]->size(), 12u);  // the pyramid's untextured triangles
}

// EXPECT_EXIT runs each draw in a child process, so the exit with code 2 does not end the test
// run, and the message is matched on that child's stderr.
TEST_F(DrawnTest, BrokenKindTableEndsTheProgram) {
  Kvo1ParmClass::BuildingKind& k = kvo1make::roadParm().bldKind[kKind];
  struct Case {
    float h, dx, dy;
  } cases[] = {{1, 0, 1}, {1, -1, 0}, {0, -1, 1}};
  for (const Case& c : cases) {
    k.bld_band_h = c.h;
    k.bld_band_dx = c.dx;
    k.bld_band_dy = c.dy;
    EXPECT_EXIT(draw(), testing::ExitedWithCode(2), "message 55:.*btip\\[12\\]");
  }
  // The loop leaves a zero band height behind. The kind is set up again so that the missing
  // overhang entry is what stops the program.
  drawnKind(kKind, 20, 12, 15, -3);  // overhang roof without an entry
  EXPECT_EXIT(draw(), testing::ExitedWithCode(2), "message 55:.*n_edge==-1");
}

// Only the day picture of face 1 and the night picture of face 0 are written. The four rows cross
// face with time of day, so a mix-up of either finds a picture where none belongs or misses one.
TEST_F(DrawnTest, FacesAndTheirTextures) {
  writeImage(std::string(texFolder()) + "1/1a000012.dnz", 4, 4, 200, 0, 0);
  writeImage(std::string(texFolder()) + "2/2b000012.dnz", 4, 4, 0, 200, 0);
  struct Case {
    int face;
    bool night;
    bool image;
  } cases[] = {{1, false, true}, {0, false, false}, {0, true, true}, {1, true, false}};
  for (const Case& c : cases) {
    model.sceneEnv().nightScene = c.night;
    osg::ref_ptr<osg::StateSet> ss = model.makeBldTexStateSet(c.face, kKind);
    auto* tex = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    // A missing picture still gives a texture attribute, only without an image.
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getImage() != nullptr, c.image) << c.face << c.night;
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_EDGE);
    EXPECT_NE(ss->getAttribute(osg::StateAttribute::BLENDFUNC), nullptr);
    EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
    EXPECT_EQ(ss->getMode(GL_CULL_FACE), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    // Building faces are lit by night only; by day their lighting mode is off.
    EXPECT_EQ(ss->getMode(GL_LIGHTING) & osg::StateAttribute::ON, c.night ? 1u : 0u);
  }

  osg::ref_ptr<osg::Geometry> w = Kvo1MakeClass::makeBldWallQuad(0, 0, 4, 0, 1, 3, {9, 9, 9, 255});
  const auto* wv = static_cast<const osg::Vec3Array*>(w->getVertexArray());
  // The arguments are the two ground points, then the lower and upper height, so the quad starts
  // at the lower first point and goes round by the second.
  expectPts(Pts(wv->begin(), wv->end()), {{0, 0, 1}, {4, 0, 1}, {4, 0, 3}, {0, 0, 3}}, "wall");
  const auto* tc = static_cast<const osg::Vec2Array*>(w->getTexCoordArray(0));
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ((*tc)[2], osg::Vec2(1, 1));
  EXPECT_EQ(w->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
  EXPECT_EQ(Kvo1MakeClass::makeBldPlainQuad(0, 0, 4, 0, 1, 3, {9, 9, 9, 255})->getTexCoordArray(0), nullptr);
  osg::ref_ptr<osg::Geometry> tri =
      model.makeBldTexTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0, {1, 1, 1, 255}, "");
  // The third vertex is the apex and takes the middle of the picture's top edge, so the picture
  // stands centred on the triangle.
  EXPECT_EQ((*static_cast<const osg::Vec2Array*>(tri->getTexCoordArray(0)))[2], osg::Vec2(0.5f, 1));
  EXPECT_EQ(tri->getOrCreateStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
}

// Runs the shared corner table plus one degenerate row through the rule, then three calls that
// must fail. Kind 3 takes each row's length and width, so the rows do not depend on a drawn kind.
TEST_F(ObjectsTest, CornerRule) {
  Kvo1ParmClass& p = kvo1make::roadParm();
  p.sta_len = 2;
  p.sta_wid = 1;
  std::vector<cornertest::Case> cases(std::begin(cornertest::kShared), std::end(cornertest::kShared));
  // Both points are (5, 5), so there is no direction and the length of 6 vanishes. The width of 4
  // remains, 2 to each side in y: 3 and 7.
  cases.push_back({'b', 'l', 6, 4, 5, 5, 5, 5, {5, 3, 5, 3, 5, 7, 5, 7}});  // zero length: collapses at P1
  for (const cornertest::Case& c : cases) {
    p.bldKind[3].bld_len = c.len;
    p.bldKind[3].bld_wid = c.wid;
    double o[8];
    // The corners start unset, so a failed call must end the test before they are compared.
    ASSERT_TRUE(model.plGetBldCorns(c.cmod, c.tpov, 3, c.x1, c.y1, c.x2, c.y2, &o[0], &o[1], &o[2],
                                    &o[3], &o[4], &o[5], &o[6], &o[7]));
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(o[i], c.c[i], 1e-9) << c.cmod << c.tpov << " " << i;
  }
  // The sevens mark untouched output. An unknown first letter, an unknown second letter and a kind
  // number of 256 must each return false without writing any corner.
  double o[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(model.plGetBldCorns('q', 'l', 3, 0, 0, 1, 0, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
                                   &o[6], &o[7]));
  EXPECT_FALSE(model.plGetBldCorns('b', 'x', 3, 0, 0, 1, 0, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
                                   &o[6], &o[7]));
  EXPECT_FALSE(model.plGetBldCorns('b', 'l', 256, 0, 0, 1, 0, &o[0], &o[1], &o[2], &o[3], &o[4],
                                   &o[5], &o[6], &o[7]));
  for (double v : o) EXPECT_EQ(v, 7);
}
