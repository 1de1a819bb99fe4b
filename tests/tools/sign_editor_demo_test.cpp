// What the sign editor loads from the demo installation: the sign post,
// every catalogue sign, the back of the crossing pair, the plates it
// places at all crossings and the texture of its placement poles.
#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Image>
#include <osgDB/ReadFile>

#include <set>
#include <string>
#include <vector>

#include <manipulators/SignCatalogue.h>
#include "demo_install.h"

namespace {

osg::BoundingBox boundsOf(const std::string& path) {
  osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path);
  if (!node) return {};
  osg::ComputeBoundsVisitor bounds;
  node->accept(bounds);
  return bounds.getBoundingBox();
}

TEST(SignEditorDemo, EveryModelTheEditorLoadsIsThere) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  std::vector<std::string> names{"zn_stolb", "zn_5_192", "tsmark17", "tsmark25"};
  for (int g = 1; g <= signedit::kCatalogueGroups; ++g)
    for (int i = 1; i <= signedit::znCatalogueCount(g); ++i) names.push_back(signedit::znCatalogueEntry(g, i)->name);
  ASSERT_EQ(names.size(), 4u + 48u);
  for (const std::string& name : names) {
    const osg::BoundingBox box = boundsOf(demo + "/_kvo_data/" + name + ".ive");
    EXPECT_TRUE(box.valid() && box.radius() > 0.1f) << name << " is missing or empty";
  }
  // The wide plate is the wider one, both standing on the ground.
  const osg::BoundingBox narrow = boundsOf(demo + "/_kvo_data/tsmark17.ive");
  const osg::BoundingBox wide = boundsOf(demo + "/_kvo_data/tsmark25.ive");
  EXPECT_GT(wide.xMax() - wide.xMin(), narrow.xMax() - narrow.xMin() + 0.5f);
  EXPECT_NEAR(narrow.zMin(), 0, 1e-4);
  EXPECT_NEAR(wide.zMin(), 0, 1e-4);
}

TEST(SignEditorDemo, PoleTextureIsBandedAlongThePole) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  osg::ref_ptr<osg::Image> img = osgDB::readRefImageFile(demo + "/_kvo_texu/znakmarker.bmp");
  ASSERT_TRUE(img.valid());
  // Each row one colour, and the colour changes up the pole more than once.
  std::set<int> colours;
  int changes = 0;
  for (int y = 0; y < img->t(); ++y) {
    const osg::Vec4 c = img->getColor(0, y);
    for (int x = 1; x < img->s(); ++x) EXPECT_EQ(img->getColor(x, y), c) << x << "," << y;
    colours.insert(static_cast<int>(c.r() * 255) * 65536 + static_cast<int>(c.g() * 255) * 256 +
                   static_cast<int>(c.b() * 255));
    if (y > 0 && img->getColor(0, y - 1) != c) ++changes;
  }
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GE(changes, 3);
}

}  // namespace
