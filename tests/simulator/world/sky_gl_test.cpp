// The sky as it is drawn with our shaders: a gradient from the horizon to
// the zenith, clouds from the texture, dark at night, and drawn although
// the dome lies far beyond the main camera's far plane.
#include <osg/Image>
#include <osgDB/WriteFile>

#include <gtest/gtest.h>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "loader_fixture.h"
#include "offscreen.h"
#include "sim_test_util.h"
#include "world/SkyDome.h"

#ifndef KVO_SOURCE_DATA_DIR
#error "KVO_SOURCE_DATA_DIR must name the source data folder"
#endif

namespace {

class SkyDrawn : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    const std::string src = std::string(KVO_SOURCE_DATA_DIR) + "/sky/";
    kvo::makeDirs("_kvo_shad");
    for (const char* f : {"skydome.vert", "skydome.frag"})
      ASSERT_TRUE(kvo::copyFile(src + f, std::string("_kvo_shad/") + f)) << f;
    parm.night = false;
    w.parm = &parm;
  }
  // A cloud texture of one grey level.
  void clouds(unsigned char level) {
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(8, 8, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(img->data(), img->data() + img->getTotalSizeInBytes(), level);
    kvo::makeDirs("_kvo_texu");
    ASSERT_TRUE(osgDB::writeImageFile(*img, "_kvo_texu/clouds.tga"));
  }
  // The sky seen from 100 units up, looking level along +y, with the main
  // camera's far plane at 2000 as in a run.
  osg::ref_ptr<osg::Image> look() {
    kvotest::Offscreen* off = kvotest::Offscreen::get(128, 128);
    if (!off) return nullptr;
    osg::Camera* cam = off->camera();
    cam->setClearColor(osg::Vec4(0, 0, 0, 1));
    cam->setProjectionMatrixAsPerspective(90, 1, 0.1, 2000);
    cam->setViewMatrixAsLookAt(osg::Vec3d(50, 70, 100), osg::Vec3d(50, 170, 100), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(createSkyDome(w, 9000).get());
    return off->render(root.get());
  }
  Kvo2ParmClass parm;
  WorldState w;
};

TEST_F(SkyDrawn, ClearDayIsAGradientAndCloudsShowFromTheTexture) {
  clouds(0);
  osg::ref_ptr<osg::Image> clear = look();
  if (!clear) KVO_NO_GL("no graphics context");
  const osg::Vec4ub top = kvotest::Offscreen::pixel(*clear, 64, 127);
  const osg::Vec4ub horizon = kvotest::Offscreen::pixel(*clear, 64, 66);
  const osg::Vec4ub below = kvotest::Offscreen::pixel(*clear, 64, 20);
  // blue above, paler towards the horizon, nothing below it
  EXPECT_GT(top.b(), 200) << int(top.r()) << " " << int(top.g()) << " " << int(top.b());
  EXPECT_LT(top.r(), 100);
  EXPECT_GT(horizon.r(), top.r() + 60) << int(horizon.r());
  EXPECT_EQ(below.r() + below.g() + below.b(), 0);

  clouds(255);
  osg::ref_ptr<osg::Image> cloudy = look();
  const osg::Vec4ub white = kvotest::Offscreen::pixel(*cloudy, 64, 127);
  EXPECT_GT(white.r(), 200) << int(white.r()) << " " << int(white.g()) << " " << int(white.b());
  EXPECT_GT(white.g(), 200);

  parm.night = true;
  osg::ref_ptr<osg::Image> night = look();
  const osg::Vec4ub dark = kvotest::Offscreen::pixel(*night, 64, 127);
  EXPECT_LT(dark.r() + dark.g() + dark.b(), 10);
}

}  // namespace
