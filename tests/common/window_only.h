#pragma once
// A window of a given size that draws nothing: a camera's graphics context
// for code that reads the window's size without a display. Needs no test
// framework: the benchmarks use it too.
#include <osg/GraphicsContext>

namespace kvotest {

class WindowOnly : public osg::GraphicsContext {
 public:
  WindowOnly(int width, int height) {
    osg::ref_ptr<Traits> traits = new Traits;
    traits->width = width;
    traits->height = height;
    _traits = traits;
  }
  bool valid() const override { return true; }
  bool realizeImplementation() override { return false; }
  bool isRealizedImplementation() const override { return false; }
  void closeImplementation() override {}
  bool makeCurrentImplementation() override { return false; }
  bool makeContextCurrentImplementation(osg::GraphicsContext*) override { return false; }
  bool releaseContextImplementation() override { return false; }
  void bindPBufferToTextureImplementation(GLenum) override {}
  void swapBuffersImplementation() override {}
};

}  // namespace kvotest
