// The head-up display drawn: texts (Latin and Cyrillic) and a quad land
// where display coordinates put them in a viewport half the display size.
// Needs a GL context (Xvfb with Mesa's software renderer in CI).
#include <gtest/gtest.h>

#include <osg/GraphicsContext>
#include <osg/Image>
#include <osgViewer/Viewer>

#include <cstdlib>
#include <functional>

#include <hud/VornHUD.h>
#include "test_util.h"

namespace {

constexpr int kW = 512, kH = 384;  // the 1024 x 768 display at half scale

struct Box {
  double x0, y0, x1, y1;  // display units
};

class HudPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (!std::getenv("DISPLAY")) KVO_NO_GL("no display");
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->width = kW;
    traits->height = kH;
    traits->doubleBuffer = false;
    traits->pbuffer = true;
    traits->red = traits->green = traits->blue = 8;
    gc_ = osg::GraphicsContext::createGraphicsContext(traits.get());
    if (!gc_.valid()) {
      traits->pbuffer = false;
      traits->windowDecoration = false;
      gc_ = osg::GraphicsContext::createGraphicsContext(traits.get());
    }
    if (!gc_.valid()) KVO_NO_GL("no GL context");
    viewer_ = new osgViewer::Viewer;
    viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* cam = viewer_->getCamera();
    cam->setGraphicsContext(gc_.get());
    cam->setViewport(0, 0, kW, kH);
    cam->setClearColor(osg::Vec4(0, 0, 0, 1));
    cam->setDrawBuffer(GL_FRONT);
    cam->setReadBuffer(GL_FRONT);
    root_ = new osg::Group;
    hud_ = new VornHUD;
    root_->addChild(hud_.get());
    viewer_->setSceneData(root_.get());
    viewer_->realize();
  }

  // Draws a frame and reads it back.
  osg::ref_ptr<osg::Image> draw() {
    viewer_->frame();
    osg::ref_ptr<osg::Image> img = new osg::Image;
    gc_->makeCurrent();
    img->readPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE);
    gc_->releaseContext();
    return img;
  }

  // Pixels of a colour inside and outside a box of display space.
  static void count(const osg::Image* img, const std::function<bool(const unsigned char*)>& is, const Box& b,
                    int& inside, int& outside) {
    inside = outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (!is(img->data(x, y))) continue;
        const double dx = (x + 0.5) * 1024.0 / kW, dy = (y + 0.5) * 768.0 / kH;
        if (dx >= b.x0 && dx <= b.x1 && dy >= b.y0 && dy <= b.y1) ++inside;
        else ++outside;
      }
  }

  // Where a left base-line text of the size lies (with a margin).
  Box textBox(const std::string& name, double x, double y, double size) {
    return {x - 4, y - 0.35 * size, x + hud_->getTextWidth(name) + 4, y + size + 4};
  }

  osg::ref_ptr<osg::GraphicsContext> gc_;
  osg::ref_ptr<osgViewer::Viewer> viewer_;
  osg::ref_ptr<osg::Group> root_;
  osg::ref_ptr<VornHUD> hud_;
};

bool red(const unsigned char* p) { return p[0] > 110 && p[1] < 80 && p[2] < 80; }
bool green(const unsigned char* p) { return p[1] > 110 && p[0] < 80 && p[2] < 80; }
bool blue(const unsigned char* p) { return p[2] > 110 && p[0] < 80 && p[1] < 80; }

TEST_F(HudPicture, TextsStandWhereDisplayCoordinatesPutThem) {
  hud_->addText("latin", 100, 600, "Route 12 HUD", osg::Vec4f(1, 0, 0, 1), 40);
  hud_->addText("cyr", 300, 200, "Приборная панель", osg::Vec4f(0, 1, 0, 1), 40);
  osg::ref_ptr<osg::Geode> quad = createSreenAlignedQuad(700, 500, 900, 700, -0.5, osg::Vec4f(0, 0, 1, 1), true);
  hud_->addNode(quad.get());
  ASSERT_GT(hud_->getTextWidth("latin"), 150.0);
  ASSERT_GT(hud_->getTextWidth("cyr"), 200.0);

  osg::ref_ptr<osg::Image> img = draw();
  int in = 0, out = 0;
  count(img.get(), red, textBox("latin", 100, 600, 40), in, out);
  EXPECT_GT(in, 150) << "Latin text not drawn at (100, 600)";
  EXPECT_LT(out, 3);
  count(img.get(), green, textBox("cyr", 300, 200, 40), in, out);
  EXPECT_GT(in, 150) << "Cyrillic text not drawn at (300, 200)";
  EXPECT_LT(out, 3);
  count(img.get(), blue, Box{699, 499, 901, 701}, in, out);
  EXPECT_GT(in, 100 * 100 * 9 / 10);  // the quad, a quarter of it in pixels
  EXPECT_LT(out, 3);

  // Moved by replacing it; the Cyrillic one cleared.
  hud_->addText("latin", 600, 100, "Moved", osg::Vec4f(1, 0, 0, 1), 40);
  hud_->clearText("cyr");
  img = draw();
  count(img.get(), red, textBox("latin", 600, 100, 40), in, out);
  EXPECT_GT(in, 80);
  EXPECT_LT(out, 3) << "the old text is still drawn";
  count(img.get(), green, Box{0, 0, 1024, 768}, in, out);
  EXPECT_EQ(in, 0);

  // Hidden display: nothing at all.
  hud_->setVisible(false);
  img = draw();
  count(img.get(), red, Box{0, 0, 1024, 768}, in, out);
  EXPECT_EQ(in, 0);
}

TEST_F(HudPicture, TextsDrawOverAddedBackdrop) {
  osg::ref_ptr<osg::Geode> backdrop = createSreenAlignedQuad(kW * 2, kH * 2 + 200, osg::Vec4f(0, 0, 1, 1));
  hud_->addText("over", 100, 400, "Загрузка", osg::Vec4f(1, 0, 0, 1), 48);
  hud_->addNode(backdrop.get());  // added after the text, still below it
  osg::ref_ptr<osg::Image> img = draw();
  int in = 0, out = 0;
  count(img.get(), red, textBox("over", 100, 400, 48), in, out);
  EXPECT_GT(in, 150);
  count(img.get(), blue, Box{0, 0, 1024, 768}, in, out);
  EXPECT_GT(in, kW * kH / 2);
}

}  // namespace
