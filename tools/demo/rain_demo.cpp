// Rain on the user car: the sixteen drop models by day and by night (1..8
// light rain, 9..16 heavy, each an animation frame of drops running down),
// the splash texture of the road and the looping thunder storm (16-bit mono
// wav, 22050 Hz).
//
// The drops ride on the car body at its windscreen: x along the car from
// the windscreen's place (the body moves them there), y across, z the
// height in the body's frame, facing the driver's eye.
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>

#include <cmath>
#include <cstdint>
#include <string>

#include "CarShapes.h"
#include "DemoWriter.h"
#include "SoundShapes.h"

namespace {

using demo::edges;
using demo::tone;

// A generator of its own, so this step draws no numbers other steps use.
struct Lcg {
  std::uint32_t state;
  double next() {  // 0..1
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777215.0;
  }
};

constexpr float kLow = demo::kBelt + 0.12f, kHigh = demo::kRoof - 0.08f;
constexpr float kHalfSpan = demo::kHalfWidth - 0.12f;

// One animation frame: drops at fixed places that slide down by the frame.
osg::ref_ptr<osg::Node> dropFrame(int frame, bool heavy, bool night) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  Lcg r{heavy ? 977u : 131u};
  const int count = heavy ? 320 : 130;
  const osg::Vec4 tint = night ? osg::Vec4(0.55f, 0.6f, 0.7f, 0.75f) : osg::Vec4(0.85f, 0.92f, 1.f, 0.8f);
  for (int i = 0; i < count; ++i) {
    const float y = static_cast<float>((r.next() * 2 - 1) * kHalfSpan);
    const float speed = static_cast<float>(0.004 + 0.01 * r.next()) * (heavy ? 2.f : 1.f);
    const float z0 = static_cast<float>(kLow + r.next() * (kHigh - kLow));
    float z = z0 - speed * frame;
    if (z < kLow) z += kHigh - kLow;
    const float half = static_cast<float>(0.0025 + 0.003 * r.next());
    const float tail = heavy ? half * 4 : half * 1.5f;  // heavy drops streak
    const float shade = static_cast<float>(0.8 + 0.2 * r.next());
    // facing -x, towards the driver
    v->push_back({0, y + half, z - tail});
    v->push_back({0, y - half, z - tail});
    v->push_back({0, y - half, z + half});
    v->push_back({0, y + half, z + half});
    for (int k = 0; k < 4; ++k) c->push_back(osg::Vec4(tint.r() * shade, tint.g() * shade, tint.b() * shade, tint.a()));
  }
  g->setVertexArray(v.get());
  g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v->size())));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  osg::StateSet* ss = geode->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  return geode;
}

// A white ring fading out, on a clear ground.
osg::ref_ptr<osg::Image> splash() {
  const int n = 32;
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(n, n, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double ring = std::exp(-std::pow((d - 0.6) / 0.15, 2)) + 0.6 * std::exp(-std::pow(d / 0.2, 2));
      unsigned char* p = img->data(x, y);
      p[0] = p[1] = 235;
      p[2] = 255;
      p[3] = static_cast<unsigned char>(std::fmin(1.0, ring) * 220);
    }
  return img;
}

void writeRain(demo::DemoWriter& w) {
  for (bool night : {false, true}) {
    const std::string dir = std::string("_kvo_data/_tukrain/") + (night ? "night" : "day") + "/";
    for (int i = 1; i <= 16; ++i) {
      osg::ref_ptr<osg::Node> model = dropFrame((i - 1) % 8, i > 8, night);
      model->setName("tukrain" + std::to_string(i));
      w.model(dir + "tukrain" + std::to_string(i) + ".ive", model.get());
    }
  }
  w.image("_kvo_texu/rainSplash.tga", *splash());
  // Rain's hiss with a rolling rumble and one distant clap; loops cleanly.
  Lcg r{4242u};
  double low = 0;
  w.wav("_kvo_snd/thunder-storm_mono2.wav", 8.0, [&](double t) {
    const double hiss = r.next() * 2 - 1;
    low += 0.02 * (hiss - low);
    const double clap = t > 3 && t < 6 ? std::exp(-1.5 * (t - 3)) * (1 - std::exp(-20 * (t - 3))) : 0;
    return (0.15 * hiss + (1.5 + 4 * clap) * low + 0.05 * clap * tone(t, 45)) * edges(t, 8.0, 0.05);
  });
}

const bool registered = demo::registerStep("rain", 97, &writeRain);

}  // namespace
