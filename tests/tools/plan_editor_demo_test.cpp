// What the plan editor loads from the demo installation: its tool-bar
// buttons, the corner marker, the label font and its dialog program.
#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgText/Font>

#include <string>
#include <vector>

#include <kvo/process.h>
#include "demo_install.h"
#include "test_util.h"

namespace {

// Pixels much darker than the button faces: drawn figures and letters.
int inkPixels(const osg::Image& img) {
  int n = 0;
  for (int y = 0; y < img.t(); ++y)
    for (int x = 1; x < img.s() - 1; ++x) {
      // Colour components run from 0 to 1, so the sum is at most 3 and the limit of 0.9 means an
      // average below 0.3: a grey of 0.25 sums to 0.75 and counts, one of 0.5 sums to 1.5 and
      // doesn't. The outermost pixels on all four sides are left out, so a dark frame adds
      // nothing.
      const osg::Vec4 c = img.getColor(x, y);
      if (y > 0 && y < img.t() - 1 && c.r() + c.g() + c.b() < 0.9f) ++n;
    }
  return n;
}

TEST(PlanEditorDemo, ButtonsAreDistinctLabelledPicturesOf128By64) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  // One picture, then four for each of bars a and b, then five for c: 14 names in all.
  std::vector<std::string> names{"but1descr.bmp"};
  for (const char* bar : {"a", "b"})
    for (int n = 1; n <= 4; ++n) names.push_back("butts0" + std::to_string(n) + bar + ".bmp");
  for (int n = 1; n <= 5; ++n) names.push_back("butts0" + std::to_string(n) + "c.bmp");
  std::vector<osg::ref_ptr<osg::Image>> images;
  for (const std::string& name : names) {
    osg::ref_ptr<osg::Image> img = osgDB::readRefImageFile(demo + "/_kvo_data/buttons/" + name);
    // An assertion, because the lines below dereference the image; leaving here also keeps images
    // and names matched by index.
    ASSERT_TRUE(img.valid()) << name;
    EXPECT_EQ(img->s(), 128) << name;
    EXPECT_EQ(img->t(), 64) << name;
    EXPECT_GT(inkPixels(*img), 150) << name;
    images.push_back(img);
  }
  // Each pair is compared once, 91 pairs for 14 pictures. The strings are built with an explicit
  // length, so zero bytes in the pixels don't cut the comparison short.
  for (size_t i = 0; i < images.size(); ++i)
    for (size_t j = i + 1; j < images.size(); ++j)
      EXPECT_NE(std::string(reinterpret_cast<const char*>(images[i]->data()), images[i]->getTotalSizeInBytes()),
                std::string(reinterpret_cast<const char*>(images[j]->data()), images[j]->getTotalSizeInBytes()))
          << names[i] << " and " << names[j] << " look the same";
}

TEST(PlanEditorDemo, CornerMarkerFontAndDialogProgramAreThere) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  osg::ref_ptr<osg::Node> marker = osgDB::readRefNodeFile(demo + "/_kvo_data/X-zero.ive");
  ASSERT_TRUE(marker.valid());
  // The visitor applies the transforms inside the model, so the box is in the marker's outer
  // coordinates: 20 by 20 centred on the origin, standing on z = 0.
  osg::ComputeBoundsVisitor bounds;
  marker->accept(bounds);
  const osg::BoundingBox& box = bounds.getBoundingBox();
  EXPECT_NEAR(box.xMin(), -10, 1e-4);
  EXPECT_NEAR(box.xMax(), 10, 1e-4);
  EXPECT_NEAR(box.yMin(), -10, 1e-4);
  EXPECT_NEAR(box.yMax(), 10, 1e-4);
  EXPECT_NEAR(box.zMin(), 0, 1e-4);
  EXPECT_NEAR(box.zMax(), 1, 1e-4);

  EXPECT_TRUE(osgText::readRefFontFile(demo + "/fonts/academy.ttf").valid());
  // The stop markers the editor shows the scene's stops with.
  for (const char* name : {"tastop_t", "tastop_a", "tadvor", "tastop_d"})
    EXPECT_TRUE(osgDB::readRefNodeFile(demo + "/_kvo_data/" + name + ".ive").valid()) << name;

  kvotest::WorkFolder dir;
  kvo::ProcessOptions in;
  // Both programs run in the scratch folder, which is where their answer files are then read.
  in.workDir = dir.path();
  EXPECT_EQ(kvo::runProcess(demo + "/kwb10.exe", {"--answer", "-2"}, in), 0);
  EXPECT_EQ(dir.read("kwb10.out"), "-2\n");
  // Started as a program despite its .chm ending.
  EXPECT_EQ(kvo::runProcess(demo + "/bld_library.chm", {"--answer", "57"}, in), 0);
  EXPECT_EQ(dir.read("kwb05.out"), "57\n");
}

}  // namespace
