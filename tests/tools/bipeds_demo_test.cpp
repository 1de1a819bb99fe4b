// The demo's pedestrian data folder, read back the way the simulator
// scans and loads it.
#include <gtest/gtest.h>

#include <osg/Image>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <kvo/display.h>
#include <roadnet/BipedAnimation.h>
#include "BipedShapes.h"
#include "DemoWriter.h"
#include "test_util.h"

namespace {

using namespace zelvutils;

// Opaque and transparent texels and the lowest and highest opaque rows.
struct Coverage {
  int opaque = 0, clear = 0, low = -1, high = -1;
};

Coverage coverageOf(const osg::Image& img) {
  Coverage c;
  for (int y = 0; y < img.t(); ++y)
    for (int x = 0; x < img.s(); ++x) {
      if (img.data(x, y)[3] == 0) {
        ++c.clear;
        continue;
      }
      ++c.opaque;
      if (c.low < 0) c.low = y;
      c.high = y;
    }
  return c;
}

class BipedsDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kvotest::enterHome(dir_));
    kvo::registerImageAliases();
  }
  void TearDown() override { ASSERT_TRUE(kvotest::leaveHome(dir_)); }

  kvotest::WorkFolder dir_;
};

TEST_F(BipedsDemoTest, ThreeKindsScanAndLoadWithCutOutFiguresInEveryView) {
  demo::DemoWriter w(dir_.path());
  demo::writeBipedKinds(w, "drive_d/dat_qvkvo/kvo_dat02");
  ASSERT_TRUE(w.ok());

  BipedScan scan;
  ASSERT_TRUE(scanBipeds(scan));
  ASSERT_EQ(scan.kinds, 3);
  BipedKindSettings settings;
  settings.folder = dir_.path() + "/drive_d/dat_qvkvo/kvo_dat02";
  settings.width = 292 * 0.005;
  settings.height = 230 * 0.005;
  settings.h0 = 110 * 0.005;
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    EXPECT_EQ(scan.walks[kind], 1);
    osg::ref_ptr<BipedDescription> d = new BipedDescription(kind, scan, settings);
    ASSERT_TRUE(d->usable());
    ASSERT_EQ(d->poseCount(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d->standCount(k), 1) << "pose " << k;
    for (int v = 0; v < 4; ++v) {
      SCOPED_TRACE("view " + std::to_string(v));
      const BipedDescription::Frames& walk = d->walkFrames(1, v);
      ASSERT_EQ(walk.size(), 15u);
      EXPECT_FALSE(d->walkToPoseFrames(0, v).empty());
      for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) EXPECT_FALSE(d->poseTransitionFrames(a, b, v).empty()) << a << b;
      for (const osg::ref_ptr<osg::Image>& img : walk) {
        ASSERT_EQ(img->s(), 292);
        ASSERT_EQ(img->t(), 230);
        ASSERT_EQ(img->getPixelFormat(), static_cast<GLenum>(GL_RGBA));
        // A figure standing on the bottom rows with clear space around it.
        const Coverage c = coverageOf(*img);
        EXPECT_GT(c.opaque, 3000);
        EXPECT_GT(c.clear, c.opaque);
        EXPECT_LE(c.low, 3);
        EXPECT_GT(c.high, 200);
        EXPECT_LT(c.high, 229);
      }
      // The legs and arms swing: half a stride later the figure differs.
      const osg::Image& a = *walk[0];
      const osg::Image& b = *walk[7];
      int changed = 0;
      for (unsigned i = 0; i < a.getTotalSizeInBytes(); i += 4) changed += a.data()[i + 3] != b.data()[i + 3];
      EXPECT_GT(changed, v >= 2 ? 1500 : 100);
    }
    // The graph takes every piece: the walk, three poses, the walk-to-pose
    // part, two animations per pose change and per standing animation.
    osg::ref_ptr<BipedAnimationsFactory> f = new BipedAnimationsFactory(d.get());
    for (int v = 0; v < 4; ++v) EXPECT_EQ(f->animations(static_cast<OrientationType>(v)).size(), 1u + 3 + 5 + 6 + 6);
  }
}

}  // namespace
