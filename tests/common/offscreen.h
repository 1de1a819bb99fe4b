#pragma once
// One offscreen viewer per test program that renders a scene into an image
// (one graphics context for the whole program, as in a real run: some
// textures are not uploaded again to a second context).
#include <osg/Camera>
#include <osg/Image>
#include <osg/Node>
#include <osg/Vec4ub>

namespace kvotest {

class Offscreen {
 public:
  // The program's viewer of size w x h (the first call's size holds), or
  // null when no graphics context can be made here.
  static Offscreen* get(int w, int h);

  // The camera to aim before render().
  osg::Camera* camera();
  // Draws root twice and answers a copy of the colour buffer.
  osg::ref_ptr<osg::Image> render(osg::Node* root);

  static osg::Vec4ub pixel(const osg::Image& img, int x, int y);
};

}  // namespace kvotest
