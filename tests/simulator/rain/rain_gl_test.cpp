// The demo town in rain as the driver sees it: textured drops on the
// windscreen in the cabin view (small, each with its own light and shade,
// the street seen through it), none in the free view, where the splashes
// on the road ahead are drawn; all gone when the rain stops.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Image>
#include <osg/NodeVisitor>
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <cluster/CompositeClusterViewer.h>
#include <manipulators/KVO_dr_MAN.h>
#include "demo_install.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kRainWidth = 640, kRainHeight = 480;

class RainGL : public DemoTownGL {
 protected:
  osg::ref_ptr<osg::Image> frames(CompositeClusterViewer& viewer, int n, const char* name) {
    DemoTownGL::frames(viewer, n);
    return shot(name);
  }
};

// Counts the cull traversals that reach a geode inside the view: what is
// drawn.
struct Drawn : osg::NodeCallback {
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
    ++count;
    traverse(node, nv);
  }
  int count = 0;
};

struct CountDrawn : osg::NodeVisitor {
  // Into hidden nodes too: outside the cabin the drops' node mask is 0.
  explicit CountDrawn(Drawn* c) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), counter(c) { setNodeMaskOverride(~0u); }
  void apply(osg::Geode& g) override {
    g.setCullCallback(counter);
    ++geodes;
  }
  int geodes = 0;
  Drawn* counter;
};

// A blob of pixels that one picture has and the other has not.
struct Blob {
  int pixels = 0, x0 = kRainWidth, x1 = -1, y0 = kRainHeight, y1 = -1;
  int lightest = 0, darkest = 255 * 3;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

int sum(const unsigned char* p) { return p[0] + p[1] + p[2]; }

// The blobs in the sky (the top of the picture, where no traffic moves)
// where `wet` differs from `dry`, eight-connected.
std::vector<Blob> blobs(const osg::Image& wet, const osg::Image& dry) {
  const int top = kRainHeight * 3 / 5;
  std::vector<char> seen(static_cast<std::size_t>(kRainWidth) * kRainHeight, 0);
  auto differs = [&](int x, int y) {
    const unsigned char* a = wet.data(x, y);
    const unsigned char* b = dry.data(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
  };
  std::vector<Blob> out;
  std::vector<std::pair<int, int>> stack;
  for (int y = top; y < kRainHeight; ++y)
    for (int x = 0; x < kRainWidth; ++x) {
      if (seen[y * kRainWidth + x] || !differs(x, y)) continue;
      Blob b;
      stack.assign(1, {x, y});
      seen[y * kRainWidth + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++b.pixels;
        b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py), b.y1 = std::max(b.y1, py);
        b.lightest = std::max(b.lightest, sum(wet.data(px, py)));
        b.darkest = std::min(b.darkest, sum(wet.data(px, py)));
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || nx >= kRainWidth || ny < top || ny >= kRainHeight || seen[ny * kRainWidth + nx]) continue;
            if (!differs(nx, ny)) continue;
            seen[ny * kRainWidth + nx] = 1;
            stack.push_back({nx, ny});
          }
      }
      out.push_back(b);
    }
  return out;
}

TEST_F(RainGL, TheCabinShowsTexturedDropsAndTheFreeViewOnlyTheSplashes) {
  MasterWindow town(kRainWidth, kRainHeight, grab.get());
  if (!town.window.viewer) KVO_NO_GL("no graphics context");
  // No mirrors: the traffic behind would move in the top of the picture.
  town.world.parm.drvOpt1 = false;
  town.world.parm.rain = 1;  // what the instructor's rain file gives
  town.start();
  ASSERT_FALSE(town.world.backdropShown());
  ASSERT_TRUE(town.world.w.rainHandler.valid());
  RainHandler* rain = town.world.w.rainHandler.get();
  EXPECT_TRUE(rain->isRainOn());
  ASSERT_NE(nullptr, rain->getState()->rainDropMarker.get());
  ASSERT_NE(nullptr, rain->getSplashes());
  osg::ref_ptr<Drawn> dropDraws = new Drawn, splashDraws = new Drawn;
  CountDrawn drops(dropDraws.get()), splashes(splashDraws.get());
  rain->getState()->rainDropMarker->accept(drops);
  rain->getSplashes()->accept(splashes);
  ASSERT_EQ(drops.geodes, 16) << "eight frames of light and eight of heavy rain";
  ASSERT_EQ(splashes.geodes, 100);

  // The run starts in the free view beside the car: the splashes on the
  // road ahead are drawn, the drops (seen only from the driver's seat) not.
  frames(*town.window.viewer, 3, "rain-free-view");
  EXPECT_EQ(dropDraws->count, 0);
  EXPECT_GT(splashDraws->count, 0);

  town.window.view->getEventQueue()->keyPress('2');
  town.window.view->getEventQueue()->keyRelease('2');
  // The driver's head settles in its seat in the first frames.
  frames(*town.window.viewer, 12, "rain-cabin-settling");
  auto* drive = dynamic_cast<KVO_dr_MAN*>(town.world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  ASSERT_EQ(Cabin, drive->getViewMode());
  EXPECT_GT(dropDraws->count, 0);

  // One frame apart, so the clouds hardly drift: the wet glass with the
  // drops, the drops alone, and neither.
  osg::ref_ptr<osg::Image> wet = frames(*town.window.viewer, 1, "rain-cabin");
  osg::Switch* glasses = town.world.w.userCar->getShell()->getGlasses();
  ASSERT_NE(nullptr, glasses);
  glasses->setNodeMask(0);
  osg::ref_ptr<osg::Image> dropsOnly = frames(*town.window.viewer, 1, "rain-cabin-drops");
  osg::Node* dropFrames = rain->getState()->rainDropMarker->getChild(0);
  dropFrames->setNodeMask(0);
  osg::ref_ptr<osg::Image> dry = frames(*town.window.viewer, 1, "rain-cabin-bare");
  dropFrames->setNodeMask(~0u);
  glasses->setNodeMask(~0u);

  // Drops and wet glass change the sky's pixels.
  int wetPixels = 0;
  for (const Blob& b : blobs(*wet, *dry)) wetPixels += b.pixels;
  EXPECT_GT(wetPixels, 300);

  // Each drop is small, and textured: its rim darker and its glint lighter
  // than the sky seen through its clear middle. A drop drawn as a plain
  // pale quad is one colour all over.
  const std::vector<Blob> found = blobs(*dropsOnly, *dry);
  int dropPixels = 0, shaded = 0, plain = 0;
  for (const Blob& b : found) {
    dropPixels += b.pixels;
    EXPECT_LE(b.width(), 20) << "a drop " << b.width() << " x " << b.height() << " at " << b.x0 << "," << b.y0;
    if (b.pixels < 12) continue;
    (b.lightest - b.darkest > 90 ? shaded : plain) += 1;
  }
  EXPECT_GE(found.size(), 15u) << "drops in the sky";
  EXPECT_GT(shaded, 3) << "drops with a rim and a glint";
  EXPECT_LE(plain * 5, shaded) << "drops of one colour all over";
  // Drops dot the glass; they do not cover it.
  EXPECT_LT(dropPixels, kRainWidth * kRainHeight * 2 / 5 / 8);

  // Rain stopped: no drops drawn, the glass dry.
  rain->detachRainFromCar();
  const int drawnBefore = dropDraws->count;
  frames(*town.window.viewer, 2, "dry-cabin");
  EXPECT_EQ(dropDraws->count, drawnBefore);
  for (unsigned i = 0; i < glasses->getNumChildren(); ++i) EXPECT_FALSE(glasses->getValue(i)) << i;
  town.cluster.endRun();
  town.cluster.close();
}

}  // namespace
