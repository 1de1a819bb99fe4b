// The wet glasses without a window: one step of the water, the flow map's
// channels, the wiper mask, the side windows' texture matrix and the
// glasses each screen gets.
#include <gtest/gtest.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/TexEnv>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "glass/CarGlasses.h"
#include "glass/WetGlass.h"
#include "model_fixture.h"
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

namespace {

// The windscreen of the demo's training car.
osg::ref_ptr<VornCarShell> demoShell() {
  osg::ref_ptr<VornCarShell> s = new VornCarShell(new TestCarModel);
  // The left glass has a positive y and the right one a negative y, so y grows towards the car's
  // left. The mask test relies on this when it turns y into a column.
  s->setRainDropFrontPos({0.75f, 0.0f, 0.45f});
  // Centred on y = 0 and z = 0.45, this glass spans y from 0.65 down to -0.65 and z from 0.635
  // down to 0.265.
  s->setRainDropCenterRectangleSize({1.3f, 0.37f});
  s->setRainDropLeftPos({0.3f, 0.61f, 0.475f});
  s->setRainDropLeftRectangleSize({0.7f, 0.37f});
  s->setRainDropRightPos({0.38f, -0.61f, 0.475f});
  s->setRainDropRightRectangleSize({0.6f, 0.35f});
  s->setWipersPlaneAngle(osg::PI_2);
  s->setWiperLeftPos({0.776f, 0.287f, 0.2f});
  s->setWiperRightPos({0.776f, -0.1f, 0.2f});
  s->setWipersRadius(0.3);
  s->setWipersEndAngle(3 * osg::PI_4);
  return s;
}

// A glass of w x h pixels, every flow straight down unless a test says.
struct Grid {
  // Starts dry, with 255 in the mask, which means not wiped.
  Grid(int w, int h) : w(w), h(h), mass(4 * w * h, 0), incoming(w * h, 0), height(w * h, 0),
                       flow(w * h, FlowDown), mask(w * h, 255) {}
  // The water is the fourth byte of a four-byte pixel: in a grid 8 wide, row 1, column 0 is byte 4
  // * 8 + 3 = 35.
  unsigned char& m(int row, int col) { return mass[4 * (row * w + col) + 3]; }
  void step(const GlassRandom& random, bool wiper = false, double dt = 0.01) {
    simulateGlassStep(mass.data(), incoming.data(), height.data(), flow.data(), mask.data(), w, h, dt, wiper,
                      random);
  }
  int w, h;
  std::vector<unsigned char> mass, incoming, height;
  std::vector<signed char> flow;
  std::vector<unsigned char> mask;
};

// Draws from a fixed value, counted.
struct Counted {
  int value;
  // A pointer, so that copies of this object still count into the test's own variable.
  int* draws;
  int operator()() const { return ++*draws, value; }
};

TEST(GlassStep, FiftyTrialsOfANewDropAtATimeStepOfOneHundredth) {
  Grid g(8, 4);
  int draws = 0;
  g.step(Counted{1, &draws});  // odd: no drop
  // A time step of 0.01 makes fifty trials, and a trial that fails costs a single draw.
  EXPECT_EQ(50, draws);
  for (unsigned char v : g.mass) EXPECT_EQ(0, v);

  draws = 0;
  g.step(Counted{0, &draws});  // even: a drop at column 0, row 0, every time
  // A trial that hits draws twice more, for the place of the drop: 50 + 50 * 2 = 150.
  EXPECT_EQ(150, draws);
  // Fifty hits on one pixel leave 128, so hits within a step do not pile up. Row 1 is still dry
  // because a new drop does not run in the step that makes it.
  EXPECT_EQ(128, g.m(0, 0));
  EXPECT_EQ(0, g.m(1, 0));
}

TEST(GlassStep, DropsRunDownTenUnitsAStepAndDropletsStay) {
  struct Case {
    int mass, below;            // the pixel in row 1 and the one under it in row 2
    int massAfter, belowAfter;  // what arrives joins the pixel below after it gave its own share
    int lastRow;                // what row 2 gave to the last row
  };
  // A pixel gives up to 10 units but keeps at least 30: 100 gives 10, 35 gives 5, 30 and 12 give
  // nothing. Giving comes before receiving: 36 gives 6 to the last row, falls to 30 and then takes
  // 10, ending at 40. For the same reason 20 becomes 30 and passes nothing on.
  for (const Case& c : {Case{100, 0, 90, 10, 0}, Case{40, 0, 30, 10, 0}, Case{35, 0, 30, 5, 0},
                        Case{30, 0, 30, 0, 0}, Case{12, 0, 12, 0, 0}, Case{100, 20, 90, 30, 0},
                        Case{100, 50, 90, 50, 10}, Case{100, 36, 90, 40, 6}}) {
    SCOPED_TRACE(testing::Message() << c.mass << " over " << c.below);
    Grid g(3, 4);
    g.m(1, 1) = static_cast<unsigned char>(c.mass);
    g.m(2, 1) = static_cast<unsigned char>(c.below);
    int draws = 0;
    // Odd draws keep new drops out, so the water found afterwards is what the test put in.
    g.step(Counted{1, &draws});
    EXPECT_EQ(c.massAfter, g.m(1, 1));
    EXPECT_EQ(c.belowAfter, g.m(2, 1));
    EXPECT_EQ(c.lastRow, g.m(3, 1));
    for (int row = 0; row < 4; ++row)
      for (int col : {0, 2}) EXPECT_EQ(0, g.m(row, col));
  }
}

TEST(GlassStep, IncomingMassSaturatesAndTheLastRowLosesWhatItGives) {
  Grid g(3, 3);
  // Two drops run into the same pixel; with a big time step each gives
  // all it has above a droplet.
  g.flow[1 * 3 + 0] = FlowRight;
  // A sideways flow also goes down one row, so (1, 0) to the right and (1, 2) to the left meet in
  // (2, 1).
  g.flow[1 * 3 + 2] = FlowLeft;
  g.m(1, 0) = g.m(1, 2) = 255;
  g.m(2, 2) = 200;  // the last row
  int draws = 0;
  // Ten units at 0.01 become 300 at 0.3, more than the 225 that a full pixel holds above 30. The
  // two gifts add up to 450 and must stop at 255.
  g.step(Counted{1, &draws}, false, 0.3);
  EXPECT_EQ(30, g.m(1, 0));
  EXPECT_EQ(30, g.m(1, 2));
  EXPECT_EQ(255, g.m(2, 1));
  // The last row has no row below it, so the 170 units it gives leave the glass.
  EXPECT_EQ(30, g.m(2, 2));
  // Mass left in this buffer would be added again in the next step.
  for (unsigned char v : g.incoming) EXPECT_EQ(0, v);

  // A new drop on a pixel of 250.
  Grid d(3, 3);
  d.m(0, 0) = 250;
  // The sum exceeds a byte. It has to stop at 255, as wrapping round would turn a nearly full
  // pixel into a nearly dry one.
  d.step(Counted{0, &draws});
  EXPECT_EQ(255, d.m(0, 0));
}

TEST(GlassStep, ChannelsWrapRoundTheEdges) {
  Grid g(4, 3);
  g.flow[0 * 4 + 0] = FlowLeft;   // column 0 to the last column
  g.flow[0 * 4 + 3] = FlowRight;  // the last column to column 0
  g.m(0, 0) = 100;
  g.m(0, 3) = 60;
  int draws = 0;
  // Both pixels hold more than 40, so each gives the full 10 units, and these arrive in row 1 at
  // the opposite edge.
  g.step(Counted{1, &draws});
  EXPECT_EQ(10, g.m(1, 3));
  EXPECT_EQ(10, g.m(1, 0));
  EXPECT_EQ(0, g.m(1, 1));
}

TEST(GlassStep, WipedPixelsLoseTheirWater) {
  Grid g(3, 3);
  g.mask[4] = 0;
  g.mask[5] = 99;
  // The limit lies between 99 and 100: a mask value of 100 keeps the water, 99 loses it. Indices 3
  // to 5 are the middle row.
  g.mask[3] = 100;
  // At 29 a pixel is below the 30 it may keep, so nothing runs off and a loss can come from the
  // wiper alone.
  for (int c = 0; c < 3; ++c) g.m(1, c) = 29;
  int draws = 0;
  g.step(Counted{1, &draws}, true);
  EXPECT_EQ(29, g.m(1, 0));
  EXPECT_EQ(0, g.m(1, 1));
  EXPECT_EQ(0, g.m(1, 2));
  // The mask is ignored with the wipers off.
  g.m(1, 1) = 29;
  g.step(Counted{1, &draws}, false);
  EXPECT_EQ(29, g.m(1, 1));
}

TEST(GlassFlow, LowestNeighbourBelowWithTiesToTheLeftAndWrapAround) {
  struct Case {
    unsigned char below[4];
    int column;
    GlassFlow flow;
  };
  // A direction wins when its pixel below is strictly the lowest of the three. The ties here go
  // left, or right in the last column. In the final case down and right tie at 2, and the result
  // is still left although that pixel holds 5. From column 0 left means column 3, and from column
  // 3 right means column 0.
  const Case cases[] = {
      {{5, 1, 5, 5}, 1, FlowDown},  {{5, 5, 1, 5}, 1, FlowRight}, {{1, 5, 5, 5}, 1, FlowLeft},
      {{3, 3, 3, 3}, 1, FlowLeft},  {{5, 5, 5, 1}, 0, FlowLeft},  {{5, 1, 5, 5}, 0, FlowRight},
      {{3, 3, 3, 3}, 0, FlowLeft},  {{1, 9, 5, 5}, 3, FlowRight}, {{5, 9, 1, 5}, 3, FlowLeft},
      {{3, 3, 3, 3}, 3, FlowRight}, {{5, 5, 5, 1}, 3, FlowDown},  {{5, 2, 2, 5}, 1, FlowLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " below " << int(c.below[0]) << int(c.below[1])
                                    << int(c.below[2]) << int(c.below[3]));
    // Two rows of four: the upper one stays 0 and the lower one holds the case's heights, so the
    // flow under test is that of the upper row.
    std::vector<unsigned char> height(8, 0);
    for (int k = 0; k < 4; ++k) height[4 + k] = c.below[k];
    std::vector<signed char> flow(8, 7);
    computeGlassFlow(height.data(), flow.data(), 4, 2);
    EXPECT_EQ(c.flow, flow[c.column]);
    EXPECT_EQ(FlowDown, flow[4 + c.column]);  // the last row has none
  }
}

TEST(WiperMask, WipesWithinReachAndAngleOfEitherPivot) {
  constexpr int W = 131, H = 38;  // 1 cm per pixel on the demo windscreen
  osg::ref_ptr<VornCarShell> shell = demoShell();
  // 7 is neither of the two values a mask may hold, so the loop at the end also catches a pixel
  // that was never written.
  std::vector<unsigned char> mask(W * H, 7);
  computeWiperMask(wiperGeometryOf(*shell), mask.data(), W, H);
  // column of a car-frame y, row of a height z
  auto at = [&](double y, double z) {
    // Columns count from the left edge at y = 0.65 and rows from the top at z = 0.635, both
    // against the axis. For y = 0.287 that is 36.3, so column 36.
    const int k = static_cast<int>(std::lround((0.65 - y) / 0.01)), j = static_cast<int>(std::lround((0.635 - z) / 0.01));
    return mask[j * W + k];
  };
  EXPECT_EQ(0, at(0.287, 0.27));   // just above the left pivot
  EXPECT_EQ(0, at(-0.1, 0.27));    // just above the right pivot
  // 0.2 across and 0.2 up from the pivot is a distance of 0.283, just within the radius of 0.3.
  EXPECT_EQ(0, at(0.087, 0.4));    // ahead of and right of the left pivot
  // Only 0.224 from the left pivot, so it is the angle that spares this pixel: about 162 degrees
  // counted from the right, against an end angle of 135. The right pivot is 0.6 away across the
  // glass.
  EXPECT_EQ(255, at(0.5, 0.27));   // beyond the end angle, left of the left pivot
  // Both pivots stand at z = 0.2, so this point is at least 0.43 from either.
  EXPECT_EQ(255, at(0.0, 0.63));   // out of reach at the top
  EXPECT_EQ(255, at(-0.6, 0.27));  // out of reach at the right edge
  for (unsigned char v : mask) EXPECT_TRUE(v == 0 || v == 255);
}

TEST(WiperMask, AWindscreenLyingAlongTheViewWipesNothing) {
  osg::ref_ptr<VornCarShell> shell = demoShell();
  // The sine of osg::PI as a double is tiny but not zero, and so is that of 1e-9. A comparison
  // with exactly zero would miss both.
  for (double p : {0.0, osg::PI, 1e-9}) {
    SCOPED_TRACE(p);
    shell->setWipersPlaneAngle(p);
    std::vector<unsigned char> mask(64 * 16, 7);
    computeWiperMask(wiperGeometryOf(*shell), mask.data(), 64, 16);
    // ASSERT stops at the first wrong pixel instead of reporting up to 1024 of them.
    for (unsigned char v : mask) ASSERT_EQ(255, v);
  }
}

TEST(GlassTexture, WipedPixelsAreDryAfterTheLastStep) {
  constexpr int W = 131, H = 38;
  osg::ref_ptr<VornCarShell> shell = demoShell();
  std::vector<unsigned char> mask(W * H);
  // Same geometry and size as the textures below, so index i means the same pixel in the mask and
  // in both images.
  computeWiperMask(wiperGeometryOf(*shell), mask.data(), W, H);
  osg::ref_ptr<osg::Texture2D> wiped = new osg::Texture2D, plain = new osg::Texture2D;
  // Both runs use the same seed and number of steps, so the wiper flag is the one difference
  // between them.
  precomputeGlassTexture(shell.get(), wiped.get(), W, H, true, 1000, glassRandom(5));
  precomputeGlassTexture(shell.get(), plain.get(), W, H, false, 1000, glassRandom(5));
  const unsigned char* a = wiped->getImage()->data();
  const unsigned char* b = plain->getImage()->data();
  int wetInPlain = 0, wetOutside = 0, wipedCount = 0;
  for (int i = 0; i < W * H; ++i) {
    // Bytes 0 and 2 are constant over the glass, wet or dry, while the water is in byte 3.
    EXPECT_EQ(197, a[4 * i]);
    EXPECT_EQ(255, a[4 * i + 2]);
    if (mask[i] == 0) {
      ++wipedCount;
      EXPECT_EQ(0, a[4 * i + 3]) << i;
      // Counts the water that the run without wipers has in the wiped area. Without it, a glass
      // that never got wet there would pass as well.
      wetInPlain += b[4 * i + 3] > 0;
    } else {
      wetOutside += a[4 * i + 3] > 0;
    }
  }
  // Guards against a mask that wipes next to nothing, for which the check of dry pixels would hold
  // without proving anything.
  EXPECT_GT(wipedCount, W * H / 10);
  EXPECT_GT(wetInPlain, wipedCount / 4);
  EXPECT_GT(wetOutside, (W * H - wipedCount) / 4);
  // The same draws give the same glass.
  osg::ref_ptr<osg::Texture2D> again = new osg::Texture2D;
  precomputeGlassTexture(shell.get(), again.get(), W, H, false, 1000, glassRandom(5));
  // Compares all four bytes of each pixel, so a draw from any source but the seeded one would
  // show.
  EXPECT_EQ(0, std::memcmp(b, again->getImage()->data(), 4 * W * H));
}

TEST(GlassQuad, ACompressedTextureOnADepthSortedQuad) {
  osg::ref_ptr<VornCarShell> shell = demoShell();
  osg::ref_ptr<osg::TexMat> texMat = new osg::TexMat;
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    osg::ref_ptr<osg::PositionAttitudeTransform> t =
        createFrontGlass(shell.get(), 2.0f, 1.0f, 64, 16, {1, 2, 3}, osg::Quat(0.3, osg::Vec3d(0, 1, 0)), false,
                         texMat.get(), 5, cut);
    EXPECT_EQ(osg::Vec3d(1, 2, 3), t->getPosition());
    ASSERT_EQ(1u, t->getNumChildren());
    osg::Geode* geode = t->getChild(0)->asGeode();
    ASSERT_NE(nullptr, geode);
    auto* quad = geode->getDrawable(0)->asGeometry();
    auto* v = static_cast<osg::Vec3Array*>(quad->getVertexArray());
    auto* uv = static_cast<osg::Vec2Array*>(quad->getTexCoordArray(0));
    // The cut moves the upper corner at the negative y end from -1 to -0.2. The texture has to
    // follow or the water would be squeezed: u = (1 - y) / 2 gives 0.6 there and 1 without the
    // cut.
    EXPECT_EQ(osg::Vec3(0, cut ? -0.2f : -1.0f, 0.5f), (*v)[0]);
    EXPECT_EQ(osg::Vec2(cut ? 0.6f : 1.0f, 0), (*uv)[0]);
    EXPECT_EQ(osg::Vec3(0, -1, -0.5f), (*v)[1]);
    EXPECT_EQ(osg::Vec2(1, 1), (*uv)[1]);
    EXPECT_EQ(osg::Vec3(0, 1, -0.5f), (*v)[2]);
    EXPECT_EQ(osg::Vec3(0, 1, 0.5f), (*v)[3]);
    // Row 0 of the texture lies at the upper edge, so water that moves to higher rows in the
    // simulation runs down the glass.
    EXPECT_EQ(osg::Vec2(0, 0), (*uv)[3]);

    osg::StateSet* s = geode->getStateSet();
    auto* tex = dynamic_cast<osg::Texture2D*>(s->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(nullptr, tex);
    EXPECT_EQ(osg::Texture::USE_S3TC_DXT3_COMPRESSION, tex->getInternalFormatMode());
    EXPECT_TRUE(tex->getUnRefImageDataAfterApply());
    EXPECT_EQ(osg::Texture::REPEAT, tex->getWrap(osg::Texture::WRAP_S));
    // The image can still be read although the texture is set to release it after upload, because
    // nothing has been drawn here.
    EXPECT_EQ(64, tex->getImage()->s());
    EXPECT_EQ(16, tex->getImage()->t());
    auto* env = dynamic_cast<osg::TexEnv*>(s->getTextureAttribute(0, osg::StateAttribute::TEXENV));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(osg::TexEnv::REPLACE, env->getMode());
    // The very object passed in, not a copy: a callback that turns this matrix must reach the
    // glass.
    EXPECT_EQ(texMat.get(), s->getTextureAttribute(0, osg::StateAttribute::TEXMAT));
    EXPECT_EQ(osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE, s->getMode(GL_LIGHTING));
    EXPECT_EQ(osg::StateAttribute::ON, s->getMode(GL_BLEND));
    EXPECT_EQ(14, s->getBinNumber());
    // Blending needs what lies behind drawn first, and this bin sorts from far to near.
    EXPECT_EQ("DepthSortedBin", s->getBinName());
    // Starts at -1 so that a failed read of the uniform cannot pass for unit 0.
    int unit = -1;
    ASSERT_NE(nullptr, s->getUniform("massesMap"));
    s->getUniform("massesMap")->get(unit);
    EXPECT_EQ(0, unit);
    ASSERT_NE(nullptr, s->getUniform("time"));
    EXPECT_NE(nullptr, s->getUniform("time")->getUpdateCallback());
  }
}

TEST(SideWindow, WaterTurnsWithSpeedUpToOneRadian) {
  osg::ref_ptr<VornCarShell> shell = demoShell();
  osg::ref_ptr<osg::TexMat> texMat = new osg::TexMat;
  // Any matrix but the identity will do here: the callback must replace it, and one that
  // multiplied onto it would move the centre.
  texMat->setMatrix(osg::Matrix::scale(2, 2, 2));
  struct Case {
    double speed;
    float scale;
    double angle;
  };
  // The angle is the speed over 100, at most 1, times the scale: 250 gives 1 and 50 with scale -1
  // gives -0.5. A negative speed keeps its sign, so -30 gives -0.3.
  for (const Case& c : {Case{0, 1, 0}, Case{100, 1, 1}, Case{100, -1, -1}, Case{250, 1, 1}, Case{50, -1, -0.5},
                        Case{-30, 1, -0.3}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.scale);
    shell->getCarModel()->getCarState()->setSpeed(c.speed);
    osg::ref_ptr<TextureMatrixUpdateCallback> cb = new TextureMatrixUpdateCallback(shell.get(), texMat.get(), c.scale);
    osg::ref_ptr<osg::Group> node = new osg::Group;
    osg::NodeVisitor nv;
    (*cb)(node.get(), &nv);
    const osg::Matrix& m = texMat->getMatrix();
    // The texture centre stays; a corner turns about it by the angle.
    EXPECT_NEAR(0, (osg::Vec3d(0.5, 0.5, 0) * m - osg::Vec3d(0.5, 0.5, 0)).length(), 1e-6);
    // This point lies 0.5 from the centre along x, so it turns to 0.5 + 0.5 cos and 0.5 + 0.5 sin.
    // At -0.5 radian that is about (0.939, 0.260).
    const osg::Vec3d corner = osg::Vec3d(1, 0.5, 0) * m;
    EXPECT_NEAR(0.5 + 0.5 * std::cos(c.angle), corner.x(), 1e-6);
    EXPECT_NEAR(0.5 * std::sin(c.angle), corner.y() - 0.5, 1e-6);
    if (c.speed == 0) { EXPECT_TRUE(m.isIdentity()); }
  }
}

// What the glass maker was asked for.
struct Made {
  float w, h;
  int texW, texH;
  osg::Vec3f pos;
  osg::Quat att;
  bool wiper;
  osg::TexMat* texMat;
  int steps;
  bool cut;
};

class GlassesSwitch : public testing::Test {
 protected:
  // Passes in a maker that notes its arguments and returns an empty group, so no water is
  // simulated. The notes are filed under the node's address, by which the tests find them again
  // from the switch's children.
  osg::ref_ptr<osg::Switch> build(float angle) {
    return createGlassesSwitch(shell.get(), angle,
                               [this](VornCarShell* s, float w, float h, int texW, int texH, const osg::Vec3f& pos,
                                      const osg::Quat& att, bool wiper, osg::TexMat* texMat, int steps,
                                      bool cut) -> osg::ref_ptr<osg::Node> {
                                 EXPECT_EQ(shell.get(), s);
                                 osg::ref_ptr<osg::Node> n = new osg::Group;
                                 made[n.get()] = Made{w, h, texW, texH, pos, att, wiper, texMat, steps, cut};
                                 return n;
                               });
  }
  void expectAllOff(osg::Switch* sw) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(4u, sw->getNumChildren());
    for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(sw->getValue(i));
  }
  void expectFront(osg::Node* n, bool wiper, int steps) {
    // Has to come before made[n], which would add an empty entry for an unknown node.
    ASSERT_EQ(1u, made.count(n));
    const Made& m = made[n];
    EXPECT_EQ(1024, m.texW);
    EXPECT_EQ(256, m.texH);
    EXPECT_FLOAT_EQ(1.3f, m.w);
    EXPECT_EQ(shell->getRainDropFrontPos(), m.pos);
    EXPECT_EQ(wiper, m.wiper);
    EXPECT_EQ(steps, m.steps);
    EXPECT_FALSE(m.cut);
    ASSERT_NE(nullptr, m.texMat);
    EXPECT_TRUE(m.texMat->getMatrix().isIdentity());
    // The glass leans back by what the wipers' plane lacks to a right angle: 1.5708 - 1.2 =
    // 0.3708, which turns the x axis to about (0.932, 0, -0.362).
    const osg::Vec3d x = m.att * osg::Vec3d(1, 0, 0);
    EXPECT_NEAR(std::cos(osg::PI_2 - 1.2), x.x(), 1e-6);
    EXPECT_NEAR(-std::sin(osg::PI_2 - 1.2), x.z(), 1e-6);
    // With no callback the front texture matrix stays the identity, so water on the windscreen
    // does not turn with speed.
    EXPECT_EQ(nullptr, n->getUpdateCallback());
  }
  // A side glass: its arguments and its texture-matrix callback.
  void expectSide(osg::Node* n, bool right, int steps, osg::TexMat*& shared) {
    ASSERT_EQ(1u, made.count(n));
    const Made& m = made[n];
    EXPECT_EQ(512, m.texW);
    EXPECT_EQ(256, m.texH);
    EXPECT_FLOAT_EQ(right ? 0.6f : 0.7f, m.w);
    EXPECT_EQ(right ? shell->getRainDropRightPos() : shell->getRainDropLeftPos(), m.pos);
    EXPECT_FALSE(m.wiper);
    EXPECT_EQ(steps, m.steps);
    EXPECT_EQ(right, m.cut);
    const osg::Vec3d x = m.att * osg::Vec3d(1, 0, 0);
    // Both side glasses face inwards: the right one, at negative y, towards +y and the left one
    // towards -y.
    EXPECT_NEAR((osg::Vec3d(0, right ? 1 : -1, 0) - x).length(), 0, 1e-6);
    auto* cb = dynamic_cast<TextureMatrixUpdateCallback*>(n->getUpdateCallback());
    ASSERT_NE(nullptr, cb);
    // Opposite signs make the water turn in opposite senses on the two sides at the same speed.
    EXPECT_EQ(right ? -1.0f : 1.0f, cb->getScale());
    EXPECT_EQ(m.texMat, cb->getTexMat());
    // The first call, with a null pointer, takes over its glass's matrix. Later calls compare
    // theirs with it, so a test passes the same variable through its calls.
    if (!shared) shared = m.texMat;
    EXPECT_EQ(shared, m.texMat);
  }

  osg::ref_ptr<VornCarShell> shell = [] {
    osg::ref_ptr<VornCarShell> s = demoShell();
    // Not a right angle as in demoShell, since the front glass would then have no tilt and a
    // missing rotation would go unnoticed.
    s->setWipersPlaneAngle(1.2);
    return s;
  }();
  std::map<osg::Node*, Made> made;
};

TEST_F(GlassesSwitch, TheFrontScreenHasFourWindscreens) {
  // Angles this close to zero still count as the front, so a slightly inexact screen angle does
  // not select a side window.
  for (float angle : {0.0f, 0.0009f, -0.0009f}) {
    // Clears the notes of the previous switch: they would spoil the count of four, and a new node
    // may get the address of a freed one.
    made.clear();
    osg::ref_ptr<osg::Switch> sw = build(angle);
    expectAllOff(sw.get());
    // The child's index combines two choices: 1 is added for the long run of 1000 steps and 2 for
    // the wipers, so child 3 has both.
    expectFront(sw->getChild(0), false, 100);
    expectFront(sw->getChild(1), false, 1000);
    expectFront(sw->getChild(2), true, 100);
    expectFront(sw->getChild(3), true, 1000);
    EXPECT_EQ(4u, made.size());
    std::set<osg::TexMat*> mats;
    for (auto& m : made) mats.insert(m.second.texMat);
    EXPECT_EQ(1u, mats.size());
  }
}

TEST_F(GlassesSwitch, ALeftScreenHoldsTwoGlassesTwice) {
  osg::ref_ptr<osg::Switch> sw = build(-45.0f);
  expectAllOff(sw.get());
  EXPECT_EQ(2u, made.size());
  EXPECT_NE(sw->getChild(0), sw->getChild(1));
  // The side window has no wipers, so children 2 and 3 repeat 0 and 1. The switch keeps four
  // children, and an index means the same rain on any screen.
  EXPECT_EQ(sw->getChild(0), sw->getChild(2));
  EXPECT_EQ(sw->getChild(1), sw->getChild(3));
  osg::TexMat* shared = nullptr;
  expectSide(sw->getChild(0), false, 100, shared);
  expectSide(sw->getChild(1), false, 1000, shared);
}

TEST_F(GlassesSwitch, ARightScreenHasFourGroupsSharingTwoGlasses) {
  osg::ref_ptr<osg::Switch> sw = build(45.0f);
  expectAllOff(sw.get());
  // Four windscreens and two side windows, since the side ones do not depend on the wipers.
  EXPECT_EQ(6u, made.size());
  osg::Group* g[4];
  for (int i = 0; i < 4; ++i) {
    g[i] = sw->getChild(i)->asGroup();
    ASSERT_NE(nullptr, g[i]);
    ASSERT_EQ(2u, g[i]->getNumChildren());
    // The group is the switch's own and not one of the maker's nodes, which are found inside it.
    ASSERT_EQ(0u, made.count(g[i]));
  }
  expectFront(g[0]->getChild(0), false, 100);
  expectFront(g[1]->getChild(0), false, 1000);
  expectFront(g[2]->getChild(0), true, 100);
  expectFront(g[3]->getChild(0), true, 1000);
  // Groups 0 and 2 differ in the wipers alone, so they hold the same side glass. Groups 0 and 1
  // differ in the number of steps and cannot share.
  EXPECT_EQ(g[0]->getChild(1), g[2]->getChild(1));
  EXPECT_EQ(g[1]->getChild(1), g[3]->getChild(1));
  EXPECT_NE(g[0]->getChild(1), g[1]->getChild(1));
  osg::TexMat* shared = nullptr;
  expectSide(g[0]->getChild(1), true, 100, shared);
  expectSide(g[1]->getChild(1), true, 1000, shared);
}

TEST(CarGlasses, TheCarBodyGetsTheSwitch) {
  osg::ref_ptr<VornCarShell> shell = demoShell();
  // Runs without the recording maker, so real glasses are built. At a negative angle the child is
  // the left glass itself, not a group around it, and its position can be read directly.
  setCarGlasses(shell.get(), -30.0f);
  ASSERT_NE(nullptr, shell->getGlasses());
  ASSERT_EQ(4u, shell->getGlasses()->getNumChildren());
  auto* glass = dynamic_cast<osg::PositionAttitudeTransform*>(shell->getGlasses()->getChild(1));
  ASSERT_NE(nullptr, glass);
  EXPECT_EQ(osg::Vec3d(shell->getRainDropLeftPos()), glass->getPosition());
}

}  // namespace
