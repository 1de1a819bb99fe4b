// What the trackball's author keys load in the demo installation: the signs
// the crossing test poles carry (a plate on a post, coloured by kind), the
// marker model and the starry night sky.
#include <osg/Group>
#include <osg/MatrixTransform>

#include <string>

#include "DemoWriter.h"

namespace {

const osg::Vec4 kPoleColour(0.55f, 0.55f, 0.55f, 1.f);
const osg::Vec4 kPoleBlue(0.1f, 0.3f, 0.8f, 1.f), kPoleRed(0.85f, 0.1f, 0.1f, 1.f), kPoleYellow(1.f, 0.8f, 0.1f, 1.f);
const osg::Vec4 kPoleWhite(0.95f, 0.95f, 0.95f, 1.f);

osg::ref_ptr<osg::Node> sign(const osg::Vec4& plate) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->addChild(demo::boxModel(0.06f, 0.06f, 2.2f, kPoleColour).get());
  osg::ref_ptr<osg::MatrixTransform> up = new osg::MatrixTransform(osg::Matrix::translate(0, 0, 2.0));
  up->addChild(demo::boxModel(0.6f, 0.04f, 0.6f, plate).get());
  g->addChild(up.get());
  return g;
}

void writeTrackballModels(demo::DemoWriter& w) {
  for (const char* name : {"zn_4_14", "zn_4_15", "zn_4_16", "zn_5_191", "zn_5_192"})
    w.model(std::string("_kvo_data/") + name + ".ive", sign(kPoleBlue).get());
  w.model("_kvo_data/zn_2_5.ive", sign(kPoleRed).get());
  w.model("_kvo_data/zn_2_4.ive", sign(kPoleWhite).get());
  for (const char* name : {"zn_2_31", "zn_2_32", "zn_2_33"})
    w.model(std::string("_kvo_data/") + name + ".ive", sign(kPoleYellow).get());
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
