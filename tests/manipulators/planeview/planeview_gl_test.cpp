// The demo town drawn through the view from above: the home view shows the
// town, and a pan moves the picture by the panned distance.
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include <cmath>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include <manipulators/KVO_up_MAN.h>

#include "demo_install.h"
#include "offscreen.h"
#include "planeview_fixture.h"
#include "road_fixture.h"
#include "road_picture.h"

using E = osgGA::GUIEventAdapter;

namespace {

constexpr int kPlaneW = 700, kPlaneH = 525;

class TownFromAbove : public RoadTest {};

int colourKey(const osg::Vec4ub& c) { return (c.r() << 16) | (c.g() << 8) | c.b(); }

}  // namespace

TEST_F(TownFromAbove, HomeShowsTheTownAndPanMovesIt) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> root;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root));
  osg::ref_ptr<osg::Switch> huds = new osg::Switch;
  huds->setName("huds");
  root->addChild(huds.get());

  kvotest::Offscreen* screen = kvotest::Offscreen::get(kPlaneW, kPlaneH);
  if (!screen) KVO_NO_GL("no graphics context");
  osg::Camera* cam = screen->camera();
  auto* view = dynamic_cast<osgViewer::View*>(cam->getView());
  ASSERT_NE(view, nullptr);
  // The window's projection before the top view measures its home.
  cam->setProjectionMatrixAsOrtho(-700, 700, -525, 525, -100, 1000);

  osg::ref_ptr<KVO_up_MAN> man = new KVO_up_MAN;
  man->setNode(root.get());
  ASSERT_NE(man->getHUD(), nullptr);
  man->init(*planeviewtest::frame(0), *view);
  ASSERT_FLOAT_EQ(man->getHalfWidth(), 700);
  cam->setViewMatrix(man->getInverseMatrix());
  osg::ref_ptr<osg::Image> home = screen->render(root.get());
  osgDB::writeImageFile(*home, std::string(KVO_ARTIFACT_DIR) + "/planeview_town_home.png");

  // Not blank: the ground covers the picture, with roads, curbs and lines
  // of other colours on it.
  std::set<int> colours;
  int ground = 0, clear = 0;
  for (int y = 0; y < kPlaneH; y += 5)
    for (int x = 0; x < kPlaneW; x += 5) {
      const osg::Vec4ub c = kvotest::Offscreen::pixel(*home, x, y);
      colours.insert(colourKey(c));
      if (roadpicture::isAsphalt(c)) ++ground;
      if (c.r() == 0 && c.g() == 0 && c.b() == 255) ++clear;
    }
  EXPECT_GT(colours.size(), 3u);
  EXPECT_GT(ground, (kPlaneW / 5) * (kPlaneH / 5) / 4);
  EXPECT_LT(clear, (kPlaneW / 5) * (kPlaneH / 5) / 4);
  // The picture spans the home extents around the eye: the ground ends at
  // y = +-500 (the clear colour beyond), a block's inside is bare ground.
  const osg::Vec3d eye = man->getEye();
  auto at = [&](double x, double y) {
    return kvotest::Offscreen::pixel(*home, static_cast<int>((x - eye.x() + 700) / 1400 * kPlaneW),
                                     static_cast<int>((y - eye.y() + 525) / 1050 * kPlaneH));
  };
  const auto isClear = [](const osg::Vec4ub& c) { return c.r() == 0 && c.g() == 0 && c.b() == 255; };
  EXPECT_TRUE(isClear(at(0, 515))) << roadpicture::show(at(0, 515));
  EXPECT_TRUE(isClear(at(0, -515))) << roadpicture::show(at(0, -515));
  EXPECT_FALSE(isClear(at(0, 485))) << roadpicture::show(at(0, 485));
  EXPECT_TRUE(roadpicture::isAsphalt(at(-450, 200))) << roadpicture::show(at(-450, 200));

  // Right held for 1/3 s pans 70 units: 35 pixels to the east.
  man->handle(*planeviewtest::frame(1), *view);
  man->handle(*planeviewtest::key(E::KEYDOWN, E::KEY_Right, 1), *view);
  man->handle(*planeviewtest::frame(1 + 1.0 / 3), *view);
  man->handle(*planeviewtest::key(E::KEYUP, E::KEY_Right, 2), *view);
  ASSERT_NEAR(man->getEye().x() - eye.x(), 70, 1e-3);
  cam->setViewMatrix(man->getInverseMatrix());
  osg::ref_ptr<osg::Image> panned = screen->render(root.get());
  int same = 0, compared = 0;
  for (int y = 10; y < kPlaneH; y += 25)
    for (int x = 0; x + 35 < kPlaneW; x += 3, ++compared)
      if (colourKey(kvotest::Offscreen::pixel(*panned, x, y)) ==
          colourKey(kvotest::Offscreen::pixel(*home, x + 35, y)))
        ++same;
  EXPECT_GT(same, compared * 9 / 10) << same << " of " << compared;
}
