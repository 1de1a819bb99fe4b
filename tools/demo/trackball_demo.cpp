// What the trackball's author keys load in the demo installation besides
// the sign plates (the town's own, which the crossing test poles carry too):
// the marker model and the starry night sky.
#include <string>

#include "DemoWriter.h"

namespace {

const osg::Vec4 kPoleRed(0.85f, 0.1f, 0.1f, 1.f);

void writeTrackballModels(demo::DemoWriter& w) {
  w.model("_kvo_data/kvo01mark.ive", demo::boxModel(0.5f, 0.5f, 3.f, kPoleRed).get());

  // Stars: scattered bright pixels on a dark blue sky, the same every time.
  osg::ref_ptr<osg::Image> stars = new osg::Image;
  const int n = 256;
  stars->allocateImage(n, n, 1, GL_RGB, GL_UNSIGNED_BYTE);
  unsigned char* p = stars->data();
  for (int i = 0; i < n * n; ++i) {
    p[3 * i] = 4;
    p[3 * i + 1] = 6;
    p[3 * i + 2] = 24;
  }
  unsigned seed = 12345;
  for (int k = 0; k < 600; ++k) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % n);
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % n);
    const unsigned char v = static_cast<unsigned char>(160 + (seed >> 4) % 96);
    unsigned char* q = p + 3 * (y * n + x);
    q[0] = q[1] = q[2] = v;
  }
  w.image("_kvo_texu/stars01.bmp", *stars);
}

const bool trackballRegistered = demo::registerStep("trackball", 95, &writeTrackballModels);

}  // namespace
