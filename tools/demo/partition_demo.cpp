// Central partitions of the demo installation: the fill textures of the
// medians (hatching, summer and winter grass, tram-stop paving) and the
// direction-marker models of the islands, by day and by night.
#include <osg/Group>
#include <osg/Image>
#include <osg/MatrixTransform>

#include <cmath>

#include "DemoWriter.h"

namespace {

// An RGB image of w x h whose pixel (x, y) has the colour f(x, y).
template <class F>
osg::ref_ptr<osg::Image> pattern(int w, int h, F f) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const osg::Vec4 c = f(x, y);
      unsigned char* p = img->data(x, y);
      p[0] = static_cast<unsigned char>(c.r() * 255.0f);
      p[1] = static_cast<unsigned char>(c.g() * 255.0f);
      p[2] = static_cast<unsigned char>(c.b() * 255.0f);
    }
  return img;
}

// Grass of two shades in small patches, so that the repeat does not show.
osg::Vec4 grass(int x, int y, const osg::Vec4& a, const osg::Vec4& b) {
  return ((x * 7 + y * 13) / 5 + (x ^ y)) % 3 == 0 ? b : a;
}

// A marker: a pole with a blue sign board facing +y and a white arrow
// pointing down to the right; lit at night.
osg::ref_ptr<osg::Node> marker(bool night) {
  const float k = night ? 1.0f : 0.8f;
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->addChild(demo::boxModel(0.08f, 0.08f, 1.6f, osg::Vec4(0.55f, 0.55f, 0.58f, 1)).get());
  auto* board = new osg::MatrixTransform(osg::Matrix::translate(0, -0.05f, 1.3f));
  board->addChild(
      demo::boxModel(0.6f, 0.04f, 0.6f, osg::Vec4(0.10f * k, 0.30f * k, 0.85f * k, 1)).get());
  g->addChild(board);
  auto* arrow = new osg::MatrixTransform(osg::Matrix::rotate(-0.785398, osg::Vec3(0, 1, 0)) *
                                         osg::Matrix::translate(0.05f, -0.08f, 1.55f));
  arrow->addChild(demo::boxModel(0.08f, 0.02f, 0.4f, osg::Vec4(k, k, k, 1)).get());
  g->addChild(arrow);
  return g;
}

void writePartitions(demo::DemoWriter& w) {
  // Yellow diagonal stripes on asphalt grey.
  w.image("_kvo_texu/CP_hatch/hatch_test.png", *pattern(64, 64, [](int x, int y) {
            return ((x + y) / 8) % 2 == 0 ? osg::Vec4(0.92f, 0.80f, 0.20f, 1)
                                          : osg::Vec4(0.22f, 0.22f, 0.24f, 1);
          }));
  w.image("_kvo_texu/CP_hatch/grass_test.jpg", *pattern(128, 128, [](int x, int y) {
            return grass(x, y, osg::Vec4(0.28f, 0.55f, 0.20f, 1),
                         osg::Vec4(0.22f, 0.47f, 0.16f, 1));
          }));
  w.image("_kvo_texu/CP_hatch/grass_zima.jpg", *pattern(128, 128, [](int x, int y) {
            return grass(x, y, osg::Vec4(0.90f, 0.92f, 0.95f, 1),
                         osg::Vec4(0.80f, 0.84f, 0.88f, 1));
          }));
  // Paving slabs with joints every 16 pixels.
  w.image("_kvo_texu/CP_hatch/tram_stown01.png", *pattern(64, 64, [](int x, int y) {
            return x % 16 == 0 || y % 16 == 0 ? osg::Vec4(0.45f, 0.45f, 0.47f, 1)
                                              : osg::Vec4(0.66f, 0.64f, 0.60f, 1);
          }));
  w.model("_kvo_data/dmr_day.ive", marker(false).get());
  w.model("_kvo_data/dmr_night.ive", marker(true).get());
}

const bool partitionRegistered = demo::registerStep("partitions", 32, &writePartitions);

}  // namespace
