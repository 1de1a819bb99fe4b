// A street-name plate rendered: its name shows as dark pixels on the plate.
#include <gtest/gtest.h>

#include <osg/Image>

#include <kvo/files.h>
#include "offscreen.h"
#include "plates_fixture.h"
#include "test_util.h"

namespace {

constexpr int kPlateW = 160, kPlateH = 60;

int darkPixels(const osg::Image& img) {
  int n = 0;
  for (int y = 0; y < kPlateH; ++y)
    for (int x = 0; x < kPlateW; ++x) {
      const osg::Vec4ub c = kvotest::Offscreen::pixel(img, x, y);
      n += c.r() < 60 && c.g() < 60 && c.b() < 60;
    }
  return n;
}

}  // namespace

TEST_F(PlatesTest, PlateNameShowsInPixels) {
  writePlateModels();
  kvo::makeDirs("_kvo_font");
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (kvo::copyFile(font, "_kvo_font/courbd.ttf")) break;
  m.KVOreadTSnodes();
  auto plate = [&](const char* name) {
    return osg::ref_ptr<osg::MatrixTransform>(m.KVOmakeTS(
        1, 0, 0, 0, false, false, false, false, false, false, false, 1, name, "", nullptr));
  };
  kvotest::Offscreen* view = kvotest::Offscreen::get(kPlateW, kPlateH);
  if (!view) KVO_NO_GL("no graphics context");
  // The plate's face from the street, 1.6 m by 0.6 m around the text line.
  view->camera()->setProjectionMatrixAsOrtho(-0.8, 0.8, -0.3, 0.3, 1, 100);
  view->camera()->setViewMatrixAsLookAt({0, -10, 1.1}, {0, 0, 1.1}, {0, 0, 1});
  // Every text shares the one font read from the installation.
  osg::ref_ptr<osg::MatrixTransform> a = plate("A"), b = plate("B");
  const auto ta = platetest::texts(a.get()), tb = platetest::texts(b.get());
  ASSERT_EQ(ta.size(), 1u);
  ASSERT_EQ(tb.size(), 1u);
  EXPECT_EQ(ta[0].text->getFont(), tb[0].text->getFont());
  EXPECT_NE(ta[0].text->getFont(), osgText::Font::getDefaultFont().get());
  osg::ref_ptr<osg::Image> blank = view->render(plate("").get());
  osg::ref_ptr<osg::Image> named = view->render(plate("MMMMM").get());
  ASSERT_TRUE(blank && named);
  const int before = darkPixels(*blank), after = darkPixels(*named);
  EXPECT_LT(before, 20);
  EXPECT_GT(after, before + 100) << "the name is not drawn";
  // The text stands centred on the plate: the middle column is dark somewhere.
  int middle = 0;
  for (int y = 0; y < kPlateH; ++y) {
    const osg::Vec4ub c = kvotest::Offscreen::pixel(*named, kPlateW / 2 + 3, y);
    middle += c.r() < 60;
  }
  EXPECT_GT(middle, 0);
}
