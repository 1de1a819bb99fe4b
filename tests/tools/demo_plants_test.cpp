// The demo installation's tree pictures and ground textures: every tree is
// a crown on a trunk with a clear background, so that its card shows what
// stands behind it; winter crowns are bare; lawns and paving have grain.
#include <gtest/gtest.h>

#include <osg/Image>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_install.h"

namespace {

osg::ref_ptr<osg::Image> picture(const std::string& rel) {
  return osgDB::readRefImageFile(kvotest::demoInstallation() + "/" + rel);
}

int alpha(const osg::Image& img, int x, int y) { return img.data(x, y)[3]; }

// One tree of a picture: the columns x0 .. x0 + w - 1. Answers the share of
// its pixels that are not clear.
double checkTree(const osg::Image& img, int x0, int w, const std::string& what) {
  const int h = img.t();
  // Clear in the corners, the crown's top and the ground beside the trunk.
  for (int x : {x0, x0 + w - 1})
    for (int y : {0, h - 1}) EXPECT_EQ(alpha(img, x, y), 0) << what << " corner " << x << " " << y;
  // The trunk stands on the bottom row, in the middle.
  EXPECT_EQ(alpha(img, x0 + w / 2, 0), 255) << what << " trunk";
  int opaque = 0;
  for (int y = 0; y < h; ++y)
    for (int x = x0; x < x0 + w; ++x) opaque += alpha(img, x, y) > 25 ? 1 : 0;
  const double share = static_cast<double>(opaque) / (w * h);
  EXPECT_GT(share, 0.1) << what;
  EXPECT_LT(share, 0.8) << what;
  return share;
}

TEST(DemoPictures, EveryTreeIsACrownOnATrunkWithAClearBackground) {
  ASSERT_FALSE(kvotest::demoInstallation().empty());
  double summerLeafy = 0, winterLeafy = 0;
  for (const char* season : {"_kvo_tree", "_kvo_trez"})
    for (int kind = 1; kind <= 4; ++kind)
      for (int v = 0; v < 20; v += 2) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/G%02d/-tree%03d.tga", season, kind, v);
        osg::ref_ptr<osg::Image> pair = picture(name);
        ASSERT_TRUE(pair.valid()) << name;
        ASSERT_EQ(pair->getPixelFormat(), static_cast<GLenum>(GL_RGBA)) << name;
        // The scene grid draws variant v from the left half, v + 1 from
        // the right one.
        const int half = pair->s() / 2;
        const double left = checkTree(*pair, 0, half, std::string(name) + " left");
        const double right = checkTree(*pair, half, half, std::string(name) + " right");
        if (kind != 4) (season[8] == 'z' ? winterLeafy : summerLeafy) += left + right;
        // A scene built without the grid draws the odd variant from its own
        // picture: the right half alone.
        std::snprintf(name, sizeof name, "%s/G%02d/-tree%03d.tga", season, kind, v + 1);
        osg::ref_ptr<osg::Image> single = picture(name);
        ASSERT_TRUE(single.valid()) << name;
        ASSERT_EQ(single->s(), half) << name;
        ASSERT_EQ(single->t(), pair->t()) << name;
        for (int y = 0; y < single->t(); ++y)
          ASSERT_EQ(0, std::memcmp(single->data(0, y), pair->data(half, y), 4 * half)) << name << " row " << y;
      }
  // Bare crowns in winter: the branches cover far less than the leaves.
  EXPECT_LT(winterLeafy, 0.7 * summerLeafy);

  // The one-image set and the terrain's trees.
  osg::ref_ptr<osg::Image> one = picture("_kvo_texu/tree1.rgb");
  ASSERT_TRUE(one.valid());
  ASSERT_EQ(one->getPixelFormat(), static_cast<GLenum>(GL_RGBA));
  checkTree(*one, 0, one->s() / 2, "tree1.rgb");
}

// Grain: the brightness varies over the texture, which a flat colour
// (the old lawns and paving) does not.
TEST(DemoPictures, LawnsAndPavingHaveGrain) {
  ASSERT_FALSE(kvotest::demoInstallation().empty());
  for (const char* name : {"_kvo_texu/gazon/gazon.jpg", "_kvo_texu/gazon/gazoz.jpg", "_kvo_texu/gazon/plitka1.jpg",
                           "_kvo_texu/gazon/plitka2.jpg", "_kvo_texu/gazon/plitka3.jpg",
                           "_kvo_texu/gazon/plitka4.jpg", "_kvo_texu/gazon01.png", "_kvo_texu/gazmag01.bmp"}) {
    SCOPED_TRACE(name);
    osg::ref_ptr<osg::Image> img = picture(name);
    ASSERT_TRUE(img.valid());
    const int w = img->s(), h = img->t();
    const auto lum = [&](int x, int y) {
      const unsigned char* p = img->data(x, y);
      return (p[0] + p[1] + p[2]) / 3.0;
    };
    double sum = 0, sq = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        sum += lum(x, y);
        sq += lum(x, y) * lum(x, y);
      }
    const double mean = sum / (w * h);
    EXPECT_GT(std::sqrt(sq / (w * h) - mean * mean), 3.0) << "a flat colour";
  }
}

}  // namespace
