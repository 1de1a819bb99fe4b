/*
 * Builds the set of wet panes for one screen and hands it to the car body. setCarGlasses calls the
 * short createGlassesSwitch, which wraps createFrontGlass and one random generator into a
 * GlassMaker; the long form then uses GlassesBuilder to place the panes. The screen angle decides
 * between windscreen, left window, or windscreen with right window. The order of the addChild
 * calls is the meaning of the switch's entries, so it must stay the same in all three branches.
 */
#include "glass/CarGlasses.h"

#include <osg/Group>
#include <osg/Math>

#include <cmath>

#include <vorncar/VornCarShell.h>

#include "glass/WetGlass.h"

namespace {

// At the simulation's 0.01 s per step these stand for 1 s and 10 s of water.
constexpr int kLightSteps = 100, kHeavySteps = 1000;
constexpr unsigned kGlassesSeed = 1;

// Lives only during one createGlassesSwitch call, since it keeps a plain pointer and a reference
// to the caller's maker. The light and heavy glass of a side share one texture matrix, so both
// turn alike.
class GlassesBuilder {
 public:
  GlassesBuilder(VornCarShell* shell, const GlassMaker& make) : shell(shell), make(make) {}

  osg::ref_ptr<osg::Node> front(bool wiper, int steps) {
    const osg::Vec2f size = shell->getRainDropCenterRectangleSize();
    // A plane angle of pi/2 gives no rotation and leaves the pane upright; other angles tilt it
    // about the car's y axis.
    const osg::Quat att(osg::PI_2 - shell->getWipersPlaneAngle(), osg::Vec3d(0, 1, 0));
    return make(shell, size.x(), size.y(), 1024, 256, shell->getRainDropFrontPos(), att, wiper, frontMat.get(),
                steps, false);
  }
  osg::ref_ptr<osg::Node> left(int steps) {
    const osg::Vec2f size = shell->getRainDropLeftRectangleSize();
    osg::ref_ptr<osg::Node> n = make(shell, size.x(), size.y(), 512, 256, shell->getRainDropLeftPos(),
                                     osg::Quat(-osg::PI_2, osg::Vec3d(0, 0, 1)), false, leftMat.get(), steps, false);
    if (n) n->setUpdateCallback(new TextureMatrixUpdateCallback(shell, leftMat.get(), 1.0f));
    return n;
  }
  osg::ref_ptr<osg::Node> right(int steps) {
    const osg::Vec2f size = shell->getRainDropRightRectangleSize();
    // Turned the opposite way to the left pane, which puts the cut upper corner at the +x end.
    osg::ref_ptr<osg::Node> n = make(shell, size.x(), size.y(), 512, 256, shell->getRainDropRightPos(),
                                     osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)), false, rightMat.get(), steps, true);
    if (n) n->setUpdateCallback(new TextureMatrixUpdateCallback(shell, rightMat.get(), -1.0f));
    return n;
  }

 private:
  VornCarShell* shell;
  const GlassMaker& make;
  osg::ref_ptr<osg::TexMat> frontMat = new osg::TexMat, leftMat = new osg::TexMat, rightMat = new osg::TexMat;
};

// A null pane is left out but the group still exists, so the switch keeps its entry.
osg::ref_ptr<osg::Group> glassPair(osg::Node* a, osg::Node* b) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  if (a) g->addChild(a);
  if (b) g->addChild(b);
  return g;
}

}  // namespace

osg::ref_ptr<osg::Switch> createGlassesSwitch(VornCarShell* shell, float screenAngle) {
  // One generator for the whole switch, so each glass gets its own water.
  GlassRandom random = glassRandom(kGlassesSeed);
  // The generator is captured by reference because a copy would carry its own state and repeat the
  // same numbers. The lambda must therefore not outlive this call.
  return createGlassesSwitch(shell, screenAngle,
                             [&random](VornCarShell* s, float w, float h, int texW, int texH, const osg::Vec3f& pos,
                                       const osg::Quat& att, bool wiper, osg::TexMat* texMat, int steps,
                                       bool cutCorner) -> osg::ref_ptr<osg::Node> {
                               return createFrontGlass(s, w, h, texW, texH, pos, att, wiper, texMat, steps,
                                                       cutCorner, random);
                             });
}

osg::ref_ptr<osg::Switch> createGlassesSwitch(VornCarShell* shell, float screenAngle, const GlassMaker& make) {
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  if (!shell || !make) return sw;
  GlassesBuilder b(shell, make);
  // NaN fails every comparison, so the negated test sends it to the front.
  const bool isFront = !(std::fabs(screenAngle) >= 0.001f);  // a non-finite angle counts as the front
  if (isFront) {
    sw->addChild(b.front(false, kLightSteps).get(), false);
    sw->addChild(b.front(false, kHeavySteps).get(), false);
    sw->addChild(b.front(true, kLightSteps).get(), false);
    sw->addChild(b.front(true, kHeavySteps).get(), false);
  } else if (screenAngle < 0) {
    osg::ref_ptr<osg::Node> light = b.left(kLightSteps), heavy = b.left(kHeavySteps);
    // Entries 0 and 2 are the same light node, 1 and 3 the same heavy one: two simulations fill
    // four entries.
    for (int twice = 0; twice < 2; ++twice) {
      sw->addChild(light.get(), false);
      sw->addChild(heavy.get(), false);
    }
  } else {
    // Each right window stands in two groups: wiping changes the windscreen only.
    osg::ref_ptr<osg::Node> front = b.front(false, kLightSteps), light = b.right(kLightSteps);
    sw->addChild(glassPair(front.get(), light.get()).get(), false);
    front = b.front(false, kHeavySteps);
    osg::ref_ptr<osg::Node> heavy = b.right(kHeavySteps);
    sw->addChild(glassPair(front.get(), heavy.get()).get(), false);
    sw->addChild(glassPair(b.front(true, kLightSteps).get(), light.get()).get(), false);
    sw->addChild(glassPair(b.front(true, kHeavySteps).get(), heavy.get()).get(), false);
  }
  return sw;
}

void setCarGlasses(VornCarShell* shell, float screenAngle) {
  if (!shell) return;
  shell->setGlasses(createGlassesSwitch(shell, screenAngle).get());
}
