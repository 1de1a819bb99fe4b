/*
 * Builds pedestrian folders on a made-up drive D and marks every frame with a colour that tells
 * its view, piece and number. makeKind lays out a whole kind through frames, which paints each
 * image and stores it with writeDnw. tagOf turns a loaded image back into its tag, so its
 * arithmetic must stay the inverse of frameImage's. SetUp has to enter the working folder before
 * any of this, and TearDown leaves it again.
 */
#include "bipeds_fixture.h"

#include <osgDB/WriteFile>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <kvo/display.h>
#include <kvo/files.h>

namespace bipedtest {

namespace {

// F and any other letter give view 0.
int viewOf(char letter) {
  switch (letter) {
    case 'B': return 1;
    case 'R': return 2;
    case 'L': return 3;
    default: return 0;
  }
}

}  // namespace

osg::ref_ptr<osg::Image> frameImage(const FrameTag& tag, int w, int h) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  for (int i = 0; i < w * h; ++i) {
    unsigned char* p = img->data() + 4 * i;
    // Each part must fit a byte: views 0 to 3 give 40, 100, 160 and 220, and piece and frame may
    // go up to 25.
    p[0] = static_cast<unsigned char>(40 + 60 * tag.view);
    p[1] = static_cast<unsigned char>(10 * tag.piece);
    p[2] = static_cast<unsigned char>(10 * tag.frame);
    p[3] = 255;
  }
  return img;
}

void writeDnw(const osg::Image& img, const std::string& path) {
  // The image is written under .dds first, since osgDB picks the writer by the extension, and then
  // renamed.
  ASSERT_TRUE(osgDB::writeImageFile(img, path + ".dds")) << path;
  ASSERT_EQ(std::rename((path + ".dds").c_str(), path.c_str()), 0) << path;
}

void BipedDataTest::SetUp() {
  ASSERT_TRUE(kvotest::enterHome(dir_));
  kvo::registerImageAliases();
  kvo::makeDirs(dataDir());
}

void BipedDataTest::TearDown() {
  ASSERT_TRUE(kvotest::leaveHome(dir_));
}

std::string BipedDataTest::kindDir(int kind) const {
  char name[16];
  std::snprintf(name, sizeof name, "/-_%05d", kind);
  return dataDir() + name;
}

void BipedDataTest::folder(const std::string& path) { ASSERT_TRUE(kvo::makeDirs(dataDir() + "/" + path)); }

void BipedDataTest::frames(int kind, const std::string& name, int count, int piece, int view) {
  const std::string dir = kindDir(kind) + "/" + name;
  ASSERT_TRUE(kvo::makeDirs(dir));
  for (int i = 0; i < count; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/f%02d.dnw", i);
    writeDnw(*frameImage({view < 0 ? viewOf(name.back()) : view, piece, i}), dir + file);
  }
}

void BipedDataTest::makeKind(int kind, const KindShape& shape) {
  kvo::makeDirs(kindDir(kind));
  char name[32];
  for (char v : std::string("FBRL")) {
    std::snprintf(name, sizeof name, "W%c01", v);
    frames(kind, name, shape.walkFrames, 1, viewOf(v));
    std::snprintf(name, sizeof name, "T01_P00_%c", v);
    frames(kind, name, shape.transitionFrames, 2);
    for (int a = 0; a + 1 < shape.poses; ++a)
      for (int b = a + 1; b < shape.poses; ++b) {
        // Pairs are stored upwards only, a below b. For three poses the pieces are 4, 5 and 7.
        std::snprintf(name, sizeof name, "P%02d_P%02d_%c", a, b, v);
        frames(kind, name, shape.transitionFrames, 3 + 2 * a + b);
      }
    for (int k = 0; k < static_cast<int>(shape.stands.size()); ++k)
      for (int s = 1; s <= shape.stands[k]; ++s) {
        std::snprintf(name, sizeof name, "S%02d_P%02d_%c", s, k, v);
        // Starts at 16, above the pieces used for pose changes among three poses.
        frames(kind, name, 2, 15 + 4 * k + s);
      }
  }
}

zelvutils::BipedKindSettings BipedDataTest::settings(int split) const {
  zelvutils::BipedKindSettings s;
  s.folder = dataDir();
  s.width = 292 * 0.005;
  s.height = 230 * 0.005;
  s.h0 = 110 * 0.005;
  s.walkSplitFrame = split;
  return s;
}

FrameTag BipedDataTest::tagOf(const osg::Image& img) {
  const unsigned char* p = img.data();
  return {(p[0] - 40) / 60, p[1] / 10, p[2] / 10};
}

}  // namespace bipedtest
