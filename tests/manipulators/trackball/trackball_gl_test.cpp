// The demo town seen through the trackball: tilted over the town centre, a
// test pole must show in the picture, and the crossing file of the demo
// installation must give poles and models.
#include <cstdlib>

#include <osg/Image>
#include <osgDB/WriteFile>
#include <vorncar/TukFindNode.h>

#include <manipulators/KVO_tb_MAN.h>

#include "demo_install.h"
#include "man_fixture.h"
#include "offscreen.h"
#include "poles/CrossingPoles.h"
#include "road_picture.h"

using namespace mantest;

namespace {

constexpr int kTrackW = 640, kTrackH = 480;

class TrackballPicture : public ManTest {
 protected:
  // Renders root through the trackball's view matrix; null without a
  // graphics context.
  osg::ref_ptr<osg::Image> render(osg::Node* root, const KVO_tb_MAN& tb) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kTrackW, kTrackH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    cam->setProjectionMatrixAsPerspective(45.0, double(kTrackW) / kTrackH, 1.0, 5000.0);
    cam->setViewMatrix(tb.getInverseMatrix());
    return view->render(root);
  }
  static void keep(const osg::Image& img, const char* name) {
    osgDB::writeImageFile(img, std::string(KVO_ARTIFACT_DIR) + "/" + name);
  }
  static int differing(const osg::Image& a, const osg::Image& b) {
    int n = 0;
    for (int y = 0; y < kTrackH; ++y) {
      for (int x = 0; x < kTrackW; ++x) {
        if (kvotest::Offscreen::pixel(a, x, y) != kvotest::Offscreen::pixel(b, x, y)) ++n;
      }
    }
    return n;
  }
};

TEST_F(TrackballPicture, DemoTownWithATestPole) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> town;
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, town));
  // The scene as the static scene lays it out: the ground group holds the
  // node named "_vgr_001" and receives the poles.
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Group> ground = new osg::Group;
  town->setName("_vgr_001");
  ground->addChild(town.get());
  root->addChild(ground.get());

  osg::ref_ptr<KVO_tb_MAN> tb = new KVO_tb_MAN;
  tb->setNode(root.get());
  tb->home(0.0);
  // Tilted 60 degrees and pulled back, so that poles stand up in the picture.
  tb->setRotation(osg::Quat(osg::DegreesToRadians(60.0), osg::Vec3d(1, 0, 0)));
  tb->setDistance(120.0);

  osg::ref_ptr<osg::Image> bare = render(root.get(), *tb);
  if (!bare) KVO_NO_GL("no graphics context");
  bare = new osg::Image(*bare, osg::CopyOp::DEEP_COPY_ALL);
  keep(*bare, "trackball_town.png");
  // Not an empty picture: the ground, roads and lawns differ.
  int different = 0;
  const osg::Vec4ub first = kvotest::Offscreen::pixel(*bare, 0, 0);
  for (int y = 0; y < kTrackH; y += 4) {
    for (int x = 0; x < kTrackW; x += 4) different += kvotest::Offscreen::pixel(*bare, x, y) != first;
  }
  EXPECT_GT(different, kTrackW * kTrackH / 16 / 10);

  // A red pole at the town centre stands in the middle of the picture.
  ground->addChild(kvo01man::makeTestPole(0.0f, 0.0f, 255, 0, 0));
  osg::ref_ptr<osg::Image> pole = render(root.get(), *tb);
  ASSERT_TRUE(pole);
  keep(*pole, "trackball_town_pole.png");
  EXPECT_GT(differing(*bare, *pole), 40);

  // The demo's crossing file: z places poles and models, Z takes them away.
  EXPECT_TRUE(tb->handle(*key('z'), aa_));
  TukFindNodeAll placed(kvo01man::kTestPoleName);
  root->accept(placed);
  // The demo installation carries the light models but not every sign, so
  // the key may stop at a sign with its box; the records before stay.
  EXPECT_GT(placed.found.size(), 1u);
  osg::ref_ptr<osg::Image> crossings = render(root.get(), *tb);
  ASSERT_TRUE(crossings);
  keep(*crossings, "trackball_town_crossings.png");
  EXPECT_TRUE(tb->handle(*key('Z'), aa_));
  TukFindNodeAll left(kvo01man::kTestPoleName);
  root->accept(left);
  EXPECT_TRUE(left.found.empty());
}

}  // namespace
