/*
 * Sets up one single-threaded viewer on first use and hands back its rendered pixels as images.
 * State in a function-local static holds the viewer and the image attached to its camera, so each
 * frame is read back into that image. get() must have answered non-null before camera() or
 * render(), which use the viewer unchecked.
 */
#include "offscreen.h"

#include <stdexcept>
#include <string>

#include <osg/GraphicsContext>
#include <osgViewer/Viewer>

namespace kvotest {
namespace {

struct State {
  osg::ref_ptr<osgViewer::Viewer> viewer;
  osg::ref_ptr<osg::Image> image;
  bool tried = false;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

Offscreen* Offscreen::get(int w, int h) {
  static Offscreen self;
  State& s = state();
  // Set before the attempt, so a failure is remembered too: later calls find no viewer and answer
  // null without trying again.
  if (!s.tried) {
    s.tried = true;
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->width = w;
    traits->height = h;
    traits->pbuffer = true;
    traits->doubleBuffer = false;
    traits->red = traits->green = traits->blue = 8;
    traits->depth = 24;
    osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
    // Without a pbuffer, an ordinary window of the same size is tried.
    if (!gc) {
      traits->pbuffer = false;
      gc = osg::GraphicsContext::createGraphicsContext(traits.get());
    }
    if (!gc) return nullptr;
    s.viewer = new osgViewer::Viewer;
    s.viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* cam = s.viewer->getCamera();
    cam->setGraphicsContext(gc.get());
    cam->setViewport(0, 0, w, h);
    cam->setClearColor(osg::Vec4(0, 0, 1, 1));
    // Keeps the near and far planes of the caller's projection instead of fitting them to the
    // scene.
    cam->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    s.image = new osg::Image;
    s.image->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    cam->attach(osg::Camera::COLOR_BUFFER, s.image.get());
    // The context is single-buffered, so there is no back buffer to draw to or read.
    cam->setDrawBuffer(GL_FRONT);
    cam->setReadBuffer(GL_FRONT);
    s.viewer->setCameraManipulator(nullptr);
  }
  return s.viewer ? &self : nullptr;
}

osg::Camera* Offscreen::camera() { return state().viewer->getCamera(); }

osg::ref_ptr<osg::Image> Offscreen::render(osg::Node* root) {
  State& s = state();
  s.viewer->setSceneData(root);
  for (int i = 0; i < 2; ++i) s.viewer->frame();
  // The next render overwrites the shared image; a deep copy keeps earlier results unchanged.
  return new osg::Image(*s.image, osg::CopyOp::DEEP_COPY_ALL);
}

osg::Vec4ub Offscreen::pixel(const osg::Image& img, int x, int y) {
  // A look outside the picture is the test's mistake: say so, never read
  // past the image.
  if (x < 0 || y < 0 || x >= img.s() || y >= img.t())
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") outside the " + std::to_string(img.s()) + " x " +
                            std::to_string(img.t()) + " picture");
  // Needs four bytes per pixel, as render() gives; row 0 is the bottom one.
  const unsigned char* p = img.data(x, y);
  return osg::Vec4ub(p[0], p[1], p[2], p[3]);
}

}  // namespace kvotest
