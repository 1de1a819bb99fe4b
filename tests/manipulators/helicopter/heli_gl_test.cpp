// The helicopter drawn from its cockpit and from outside view 4 with the
// engine running: the two pairs of rotor-blur images take turns, with an
// empty frame between.
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <map>

#include <gtest/gtest.h>

#include "heli_fixture.h"
#include "offscreen.h"

using K = osgGA::GUIEventAdapter::KeySymbol;

namespace {

constexpr int kHeliW = 320, kHeliH = 240;

// The blur images: 5 and 6 a wide disc over the cabin, 7 and 8 a board
// behind the body, each in its own colour.
const osg::Vec4 kBlurColour[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};

void dressBlur(HeliScene& scene) {
  scene.body->removeChild(0u, 1u);  // the cabin box would hide the view from inside
  for (int k = 0; k < 4; ++k) {
    const bool main = k < 2;
    osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(
        main ? new osg::Box(osg::Vec3(0, 0, 2.5f), 10.f, 10.f, 0.2f) : new osg::Box(osg::Vec3(-4, 0, 2), 0.2f, 2.f, 2.f));
    d->setColor(kBlurColour[k]);
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->addDrawable(d.get());
    scene.sw[5 + k]->addChild(g.get());
  }
  scene.root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
}

// How many pixels show each blur image.
std::map<int, int> blurPixels(const osg::Image& img) {
  std::map<int, int> n;
  for (int y = 0; y < kHeliH; ++y)
    for (int x = 0; x < kHeliW; ++x) {
      const osg::Vec4ub p = kvotest::Offscreen::pixel(img, x, y);
      for (int k = 0; k < 4; ++k) {
        const osg::Vec4 c = kBlurColour[k];
        if (p.r() == c.r() * 255 && p.g() == c.g() * 255 && p.b() == c.b() * 255) ++n[5 + k];
      }
    }
  return n;
}

class HeliPicture : public HeliTest {};

}  // namespace

TEST_F(HeliPicture, BlurPairsAlternateInTheCockpitAndOutside) {
  dressBlur(scene);
  kvotest::Offscreen* screen = kvotest::Offscreen::get(kHeliW, kHeliH);
  if (!screen) KVO_NO_GL("no graphics context");
  osg::Camera* cam = screen->camera();
  cam->setProjectionMatrixAsPerspective(70.0, double(kHeliW) / kHeliH, 0.1, 1000.0);

  start();
  press('/');
  for (int f = 0; f < 2000 && helicopterState().engineState != 2; ++f) frames(1);
  ASSERT_EQ(2, helicopterState().engineState);

  struct View {
    const char* name;
    int tabs;
    bool tailSeen;
  };
  for (const View& v : {View{"cockpit", 0, false}, View{"outside4", 4, true}}) {
    press(K::KEY_Tab, v.tabs);
    for (int phase = 1; phase <= 4; ++phase) {
      frames(1);
      ASSERT_EQ(phase, helicopterState().blurFrame);
      cam->setViewMatrix(heli->getInverseMatrix());
      osg::ref_ptr<osg::Image> img = screen->render(scene.root.get());
      osgDB::writeImageFile(*img, std::string(KVO_ARTIFACT_DIR) + "/heli_" + v.name + "_" +
                                      std::to_string(phase) + ".png");
      std::map<int, int> n = blurPixels(*img);
      const bool second = phase == 2, fourth = phase == 4;
      SCOPED_TRACE(std::string(v.name) + " phase " + std::to_string(phase));
      EXPECT_EQ(fourth, n[5] > 200) << n[5];
      EXPECT_EQ(second, n[6] > 200) << n[6];
      if (v.tailSeen) {
        EXPECT_EQ(fourth, n[7] > 200) << n[7];
        EXPECT_EQ(second, n[8] > 200) << n[8];
      }
      if (!second && !fourth) {
        EXPECT_EQ(0, n[5] + n[6] + n[7] + n[8]);
      }
    }
  }
}
