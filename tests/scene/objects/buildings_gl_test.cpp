// Drawn buildings rendered: a flat and a gable roof seen from above, a
// textured wall from the street.
#include <gtest/gtest.h>

#include <osg/Image>

#include <kvo1parm/Kvo1ParmClass.h>
#include "buildings_fixture.h"
#include "model/ParmLink.h"
#include "offscreen.h"
#include "test_util.h"

namespace {

constexpr int kW = 200, kH = 100;

// The limits leave room around the written texture colour 220, 20, 20 for shading and filtering.
bool red(const osg::Vec4ub& c) { return c.r() > 150 && c.g() < 60 && c.b() < 60; }
bool blue(const osg::Vec4ub& c) { return c.b() > 150 && c.r() < 60 && c.g() < 60; }
// Accepts 23 to 37 in each channel. The bytes are promoted to int before subtracting, so values
// below 30 do not wrap.
bool darkRoof(const osg::Vec4ub& c) {
  return std::abs(c.r() - 30) < 8 && std::abs(c.g() - 30) < 8 && std::abs(c.b() - 30) < 8;
}
std::string show(const osg::Vec4ub& c) {
  return std::to_string(c.r()) + " " + std::to_string(c.g()) + " " + std::to_string(c.b());
}

}  // namespace

class BuildingsRender : public ObjectsTest {
 protected:
  // One metre per pixel over -100..100 by -50..50 of the view plane.
  osg::ref_ptr<osg::Image> render(osg::Node* root, const osg::Vec3d& eye, const osg::Vec3d& centre,
                                  const osg::Vec3d& up) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    // Without a graphics context the null is passed on, and the test decides what to do.
    if (!view) return nullptr;
    view->camera()->setProjectionMatrixAsOrtho(-100, 100, -50, 50, 1, 1000);
    view->camera()->setViewMatrixAsLookAt(eye, centre, up);
    return view->render(root);
  }
};

TEST_F(BuildingsRender, WallsAndRoofsOfDrawnBuildings) {
  // A roof height of 0 makes kind 57 flat; 3 gives kind 54 its gable.
  drawnKind(57, 20, 12, 15, 0);
  drawnKind(54, 20, 12, 15, 3);
  const std::string tex = texFolder();
  for (const char* f : {"1/1a000057.dnz", "1/1b000057.dnz", "1/1a000054.dnz", "1/1b000054.dnz"})
    writeImage(tex + f, 8, 8, 220, 20, 20);
  // Only this image is blue, so blue seen from above shows that the gable roof took this texture
  // and not a wall's.
  writeImage(tex + "1/1d000054.dnz", 8, 8, 20, 20, 220);
  writeImage(tex + "1/1c000054.dnz", 8, 8, 220, 20, 20);
  scenegen::Building a, b;
  a.type = 57;
  a.x1 = -40;
  a.x2 = -20;
  b.type = 54;
  b.x1 = 20;
  b.x2 = 40;
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(scenegen::bldFile(0, 0, {a, b}), &done);
  ASSERT_TRUE(done);

  osg::ref_ptr<osg::Image> top = render(root.get(), {0, 0, 200}, {0, 0, 0}, {0, 1, 0});
  if (!top) KVO_NO_GL("no graphics context");
  // A pixel column is x + 100: column 70 is x = -30, the middle of the flat building, and column
  // 130 is x = 30, the middle of the gabled one.
  const osg::Vec4ub flat = kvotest::Offscreen::pixel(*top, 70, 50);
  const osg::Vec4ub gable = kvotest::Offscreen::pixel(*top, 130, 47);
  EXPECT_TRUE(darkRoof(flat)) << show(flat);
  EXPECT_TRUE(blue(gable)) << show(gable);

  // The eye looks along +y at height 5, so the middle row meets the 15 high wall at z = 5 and
  // column 70 is again x = -30.
  osg::ref_ptr<osg::Image> side = render(root.get(), {0, -200, 5}, {0, 0, 5}, {0, 0, 1});
  ASSERT_TRUE(side);
  const osg::Vec4ub wall = kvotest::Offscreen::pixel(*side, 70, 50);
  EXPECT_TRUE(red(wall)) << show(wall);
}
