// Gantries: poles and beam from the segment's width, the direction panel
// with its arrows and names, the reverse plate and the centred forms at
// crossing ends.
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/ShapeDrawable>

#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "plates/Plates.h"
#include "plates_fixture.h"
#include "roadbuild/RoadBuildState.h"

namespace {

// The direct children of a gantry by what they hold.
struct GantryParts {
  osg::MatrixTransform* base = nullptr;
  std::vector<osg::MatrixTransform*> panels, arrows;  // in order
  std::vector<platetest::PlacedText> texts;
};

// Sorts the children by shape because they carry no role marker. Child 0 is taken as the pole
// base; after it a geode of three drawables is a panel and one of two is an arrow. A text's geode
// holds neither number, so it falls through and is collected by platetest::texts instead. Changing
// how many drawables KVOpodvPanel or KVOpodvArrow produces breaks this sorting.
GantryParts partsOf(osg::MatrixTransform* gantry) {
  GantryParts p;
  p.texts = platetest::texts(gantry);
  for (unsigned i = 0; i < gantry->getNumChildren(); ++i) {
    auto* t = dynamic_cast<osg::MatrixTransform*>(gantry->getChild(i));
    if (!t) continue;
    if (i == 0) {
      p.base = t;
      continue;
    }
    // Looks at the first child only, so a reverse panel that also carries its own text under the
    // same transform still counts as a panel.
    osg::Geode* g = t->getChild(0)->asGeode();
    if (g && g->getNumDrawables() == 3) p.panels.push_back(t);
    if (g && g->getNumDrawables() == 2) p.arrows.push_back(t);
  }
  return p;
}

const osg::Vec3Array* verts(osg::Drawable* d) {
  return dynamic_cast<const osg::Vec3Array*>(d->asGeometry()->getVertexArray());
}

void expectAt(const osg::Vec3d& got, double x, double y, double z) {
  EXPECT_NEAR(got.x(), x, 1e-4);
  EXPECT_NEAR(got.y(), y, 1e-4);
  EXPECT_NEAR(got.z(), z, 1e-4);
}

// Where the arrow's tip (-0.106, 0, 0) ends up in the gantry frame.
osg::Vec3d tipOf(osg::MatrixTransform* arrow) { return osg::Vec3d(-0.106, 0, 0) * arrow->getMatrix(); }

}  // namespace

TEST_F(PlatesTest, GantryExampleTwoLinesWithLowerArrow) {
  readNetwork();
  float poles[4] = {};
  osg::ref_ptr<osg::MatrixTransform> g =
      m.KVOputPodvTS(false, 2, 1, 50, 0, 90, true, false, false, false, false, false, true, 12,
                     "Prospekt M", "Ulica Lenina", "unused", poles);
  EXPECT_EQ(g->getName(), "v~TAP00012");
  // The pole positions come back as x, y pairs, left pole first: half the span is 2 x 4 + 3 = 11.
  const float expectPoles[4] = {-11, 0.002f, 11, 0.002f};  // 2 lanes x 4 + 3
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(poles[i], expectPoles[i]) << i;
  const GantryParts p = partsOf(g.get());
  ASSERT_TRUE(p.base);
  ASSERT_EQ(p.panels.size(), 1u);
  // W = 2 x 0.5 x 4; TW = 12 x 0.16 = 1.92; PW = 2.844; PH = 0.71; Zc = 4.345.
  expectAt(p.panels[0]->getMatrix().getTrans(), 4, 0.02, 4.345);
  // Vertex 0 is the corner at +x, +z, so it gives half the width and half the height: 1.422 and
  // 0.355. The panel's centre follows from the same half height, 5 - 0.3 - 0.355 = 4.345.
  const osg::Vec3Array* panel = verts(p.panels[0]->getChild(0)->asGeode()->getDrawable(0));
  EXPECT_NEAR((*panel)[0].x(), 2.844 / 2, 1e-5);
  EXPECT_NEAR((*panel)[0].z(), 0.71 / 2, 1e-5);
  // Straight on points up in the upper line; lower right points to +x.
  ASSERT_EQ(p.arrows.size(), 2u);
  // An arrow's centre lies half the text width, a gap of 0.15 and half an arrow length of 0.106
  // away from the panel's centre: 4 - 1.216 = 2.784 on the left and 5.216 on the right. The two
  // lines stand 0.175 above and below 4.345.
  const double xl = 4 - 0.96 - 0.15 - 0.106, xr = 4 + 0.96 + 0.15 + 0.106;
  expectAt(p.arrows[0]->getMatrix().getTrans(), xl, -0.02, 4.52);
  // The unturned tip points to -x, so checking the tip as well as the centre proves the rotation:
  // here it must end up above the centre, for the lower arrow to the right of it.
  expectAt(tipOf(p.arrows[0]), xl, -0.02, 4.52 + 0.106);
  expectAt(p.arrows[1]->getMatrix().getTrans(), xr, -0.02, 4.17);
  expectAt(tipOf(p.arrows[1]), xr + 0.106, -0.02, 4.17);
  // The third name gives no text because the reverse argument is false.
  ASSERT_EQ(p.texts.size(), 2u);
  expectAt(p.texts[0].at, 4, -0.02, 4.52);
  expectAt(p.texts[1].at, 4, -0.02, 4.17);
  EXPECT_FLOAT_EQ(p.texts[0].text->getCharacterHeight(), 0.25f);
  // Turned by the heading, then moved to the record's point.
  expectAt(osg::Vec3d(1, 0, 0) * g->getMatrix(), 50, 1, 0);
}

TEST_F(PlatesTest, GantryBaseHasPolesAndADistanceLimitedBeam) {
  readNetwork();
  float h = 0, poles[4] = {};
  osg::ref_ptr<osg::Node> base = m.KVOprepPodvBase(2, 1, &h, poles);
  EXPECT_FLOAT_EQ(h, 5);
  // One lane and the median of kind 1 beside it.
  const float X = 4 + kvo1make::moduleParm().KVO2widthCP(1) + 3;
  EXPECT_FLOAT_EQ(poles[2], X);
  osg::Group* b = base->asGroup();
  ASSERT_EQ(b->getNumChildren(), 2u);
  // Only the beam sits under the range limit; the pillars are a sibling of the LOD, so its range
  // of 200 does not apply to them.
  auto* lod = dynamic_cast<osg::LOD*>(b->getChild(0));
  ASSERT_TRUE(lod);
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 200);
  const osg::Vec3Array* beam = verts(lod->getChild(0)->asGeode()->getDrawable(0));
  // Vertices 0 and 2 are opposite corners, so together they fix the beam: from -X to X, and 0.02
  // high starting at the returned height of 5.
  expectAt((*beam)[0], -X, 0.002, 5);
  expectAt((*beam)[2], X, 0.002, 5.02);
  osg::Geode* pillars = b->getChild(1)->asGeode();
  ASSERT_EQ(pillars->getNumDrawables(), 4u);
  // Each row is x, centre z, radius and height. The thick lower part spans 0.6 +- 0.6, that is 0
  // to 1.2, and the thin upper part 3.1 +- 1.9, that is 1.2 to 5, so the two meet and end at the
  // beam.
  const double expect[4][4] = {{-X, 0.6, 0.12, 1.2}, {X, 0.6, 0.12, 1.2}, {-X, 3.1, 0.08, 3.8},
                               {X, 3.1, 0.08, 3.8}};
  for (int i = 0; i < 4; ++i) {
    auto* c = dynamic_cast<const osg::Cylinder*>(
        static_cast<osg::ShapeDrawable*>(pillars->getDrawable(i))->getShape());
    ASSERT_TRUE(c);
    expectAt(c->getCenter(), expect[i][0], 0.002, expect[i][1]);
    EXPECT_FLOAT_EQ(c->getRadius(), expect[i][2]);
    EXPECT_FLOAT_EQ(c->getHeight(), expect[i][3]);
  }
}

TEST_F(PlatesTest, ReversePlateAndCentredFormsAtCrossingEnds) {
  readNetwork();
  struct Case {
    const char* what;
    bool reverse, crossing, centreMain, centreReverse;
    int panels;
    double backX, backY, mainX, mainY;  // translations; 99 = no such panel
  };
  // The centre flags count only when the scene has crossings: the second row sets both and still
  // expects the side positions. With crossings, one centre flag leaves a single panel at x = 0,
  // and the centred reverse plate appears even though the reverse argument is false.
  const Case cases[] = {
      {"reverse plate", true, false, false, false, 2, -4, 0.02, 4, 0.02},
      {"centre flags without crossings", true, false, true, true, 2, -4, 0.02, 4, 0.02},
      {"centred reverse plate only", false, true, false, true, 1, 0, 0, 99, 99},
      {"centred main panel", false, true, true, false, 1, 99, 99, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.roadBuild().lawnCodes90 = c.crossing;
    m.plateState().centreMainFlag = c.centreMain;
    m.plateState().centreReverseFlag = c.centreReverse;
    osg::ref_ptr<osg::MatrixTransform> g = m.KVOputPodvTS(
        c.reverse, 1, 1, 0, 0, 0, false, false, false, true, false, false, false, 3, "Mira",
        "", "Lenina.", nullptr);
    const GantryParts p = partsOf(g.get());
    ASSERT_EQ(static_cast<int>(p.panels.size()), c.panels);
    // The reverse panel comes before the main one among the children, so k steps past it only when
    // it is expected.
    std::size_t k = 0;
    if (c.backX != 99) {
      osg::MatrixTransform* back = p.panels[k++];
      expectAt(back->getMatrix().getTrans(), c.backX, c.backY, 5 - 0.3 - 0.305);
      // Turned to face the other way; 7 characters: 1.62 wide.
      expectAt(osg::Vec3d(1, 0, 0) * back->getMatrix() - back->getMatrix().getTrans(), -1, 0, 0);
      const osg::Vec3Array* v = verts(back->getChild(0)->asGeode()->getDrawable(0));
      // At 0.16 a character, the 7 characters take 1.12, which leaves 0.25 on each side of the
      // 1.62 wide plate.
      EXPECT_NEAR((*v)[0].x(), 0.81, 1e-5);
      // The reverse name hangs under its own panel's transform, so it must be looked up there;
      // partsOf does not list it among the gantry's texts.
      const auto t = platetest::texts(back);
      ASSERT_EQ(t.size(), 1u);
      // The name ends in a full stop, which moves it by 0.03; "Mira" on the main panel stays
      // centred.
      expectAt(t[0].at, -0.03, -0.02, 0);
    }
    if (c.mainX != 99) {
      expectAt(p.panels[k]->getMatrix().getTrans(), c.mainX, c.mainY, 5 - 0.3 - 0.305);
      ASSERT_EQ(p.arrows.size(), 1u);  // middle left
      // Half of the 4 x 0.16 text is 0.32, and 0.256 is the gap of 0.15 plus the half arrow of
      // 0.106. The y stays -0.02 even where the centred panel itself moves from 0.02 to 0.
      expectAt(p.arrows[0]->getMatrix().getTrans(), c.mainX - 0.32 - 0.256, -0.02, 4.395);
      ASSERT_EQ(p.texts.size(), 1u);
      expectAt(p.texts[0].at, c.mainX, -0.02, 4.395);
    } else {
      EXPECT_TRUE(p.arrows.empty());
      EXPECT_TRUE(p.texts.empty());
    }
  }
}

TEST_F(PlatesTest, PanelAndArrowGeometry) {
  // The panel reads the night switch while it is being built, so the switch must be set before
  // each call.
  m.sceneEnv().nightScene = false;
  osg::ref_ptr<osg::Geode> day = m.KVOpodvPanel(2, 1, 0.3f);
  m.sceneEnv().nightScene = true;
  osg::ref_ptr<osg::Geode> night = m.KVOpodvPanel(2, 1, 0.3f);
  EXPECT_EQ(day->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  EXPECT_NE(night->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
  ASSERT_EQ(day->getNumDrawables(), 3u);
  const osg::Vec3Array* left = verts(day->getDrawable(1));
  // The two side drawables are strips 0.02 wide that start at the panel's top edge, 1 / 2 = 0.5,
  // and rise by the third argument to 0.8.
  expectAt((*left)[0], -0.51, 0, 0.8);
  expectAt((*left)[2], -0.49, 0, 0.5);
  const osg::Vec3Array* right = verts(day->getDrawable(2));
  expectAt((*right)[0], 0.51, 0, 0.8);

  osg::ref_ptr<osg::Geode> arrow = Kvo1MakeClass::KVOpodvArrow();
  ASSERT_EQ(arrow->getNumDrawables(), 2u);
  const osg::Vec3Array* head = verts(arrow->getDrawable(1));
  // This local tip is the point tipOf transforms; the two must change together.
  expectAt((*head)[1], -0.106, 0, 0);
  const auto* colour =
      dynamic_cast<const osg::Vec4Array*>(arrow->getDrawable(0)->asGeometry()->getColorArray());
  ASSERT_TRUE(colour);
  EXPECT_EQ((*colour)[0], osg::Vec4(0, 0, 0, 1));
}

TEST_F(PlatesTest, GroupCentresGantriesByTheCrossingEnd) {
  // With crossings in the scene the group builder asks the end class: with
  // no sign table it is undecided (13) and the record's flag holds.
  readNetwork();
  writePlateModels();
  m.roadBuild().lawnCodes90 = true;
  scenegen::StreetNames n;
  n.names = {"Mira", "Lenina"};
  n.overhead = {platetest::record(1, 50, 0, 1, {}, 0, -1, 1)};
  n.overhead[0].brev = 1;
  // The group needs at least one standalone plate, since an empty plate table yields an empty
  // group even when gantries exist.
  n.standalone = {platetest::record(1, 10, 5, 1, {}, 0)};
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(scenegen::snameFile(n, 2), &done);
  ASSERT_TRUE(done);
  EXPECT_FALSE(m.plateState().centreMainFlag);
  EXPECT_FALSE(m.plateState().centreReverseFlag);
  auto* g = dynamic_cast<osg::MatrixTransform*>(platetest::findNamed(root.get(), "v~TAP00001"));
  ASSERT_TRUE(g);
  // Two panels mean that the main and the reverse plate both stand at their sides; a centred form
  // would leave one.
  EXPECT_EQ(partsOf(g).panels.size(), 2u);
}
