// Rain on the user car: the sixteen drop models by day and by night (1..8
// light rain, 9..16 heavy, each an animation frame of textured drops that
// sit on the windscreen or run down it),
// the splash texture of the road and the looping thunder storm (16-bit mono
// wav, 22050 Hz).
//
// The drops ride on the car body at its windscreen: x along the car from
// the windscreen's place (the body moves them there), y across, z the
// height in the body's frame, facing the driver's eye.
#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Texture2D>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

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

// The windscreen's wet rectangle (the car's "RainDropFrontPos" 0.73 0 0.52,
// size 1.0 x 0.36), a little inside its edges.
constexpr float kRainLow = 0.36f, kHigh = 0.68f, kHalfSpan = 0.48f;
constexpr int kFrames = 8;

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// A drop sitting on the glass, seen as a small lens: it turns the picture
// behind it upside down, so its top shows the dark street and its foot
// the light sky; a rim where the glass meets the water and a glint where
// the light falls in. Clear water in the middle, nothing outside the
// circle.
osg::ref_ptr<osg::Image> dropImage(bool night) {
  const int n = 32;
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(n, n, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  const osg::Vec3 top = night ? osg::Vec3(0.05f, 0.05f, 0.07f) : osg::Vec3(0.22f, 0.24f, 0.27f);
  const osg::Vec3 foot = night ? osg::Vec3(0.30f, 0.30f, 0.36f) : osg::Vec3(0.86f, 0.89f, 0.94f);
  const osg::Vec3 glint = night ? osg::Vec3(1.0f, 0.88f, 0.62f) : osg::Vec3(1, 1, 1);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // row 0 is the texture's foot (t = 0)
      const double u = (x + 0.5) / n * 2 - 1, v = (y + 0.5) / n * 2 - 1;
      const double d = std::sqrt(u * u + v * v);
      const double edge = 1 - std::clamp((d - 0.86) / 0.14, 0.0, 1.0);  // soft outline
      const double rim = std::exp(-std::pow((d - 0.78) / 0.12, 2));
      const double shine = std::exp(-(std::pow(u + 0.32, 2) + std::pow(v - 0.38, 2)) / 0.018);
      const double up = std::clamp(v * 0.5 + 0.5, 0.0, 1.0);
      osg::Vec3 c = foot * (1 - up) + top * up;
      c = c * (1 - 0.45 * rim);
      c = c * (1 - shine) + glint * shine;
      double a = (0.28 + 0.5 * rim + 0.7 * shine) * edge;
      std::uint8_t* p = img->data(x, y);
      p[0] = byte(c.x());
      p[1] = byte(c.y());
      p[2] = byte(c.z());
      p[3] = byte(a);
    }
  return img;
}

// The wet trail a running drop leaves: a thin film, clearest at its edges,
// fading out towards where the drop set off (the texture's top).
osg::ref_ptr<osg::Image> trailImage(bool night) {
  const int w = 8, h = 32;
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  const osg::Vec3 film = night ? osg::Vec3(0.2f, 0.2f, 0.26f) : osg::Vec3(0.8f, 0.84f, 0.9f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h;
      const double across = std::exp(-std::pow(std::fabs(u) - 0.55, 2) / 0.08) * (1 - std::pow(u, 8));
      const double a = 0.35 * across * (1 - 0.8 * v);
      std::uint8_t* p = img->data(x, y);
      p[0] = byte(film.x());
      p[1] = byte(film.y());
      p[2] = byte(film.z());
      p[3] = byte(a);
    }
  return img;
}

// Quads in the x = 0 plane facing the driver (-x), textured whole.
struct Sprites {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;

  // The rectangle y0..y1 across, z0..z1 up.
  void add(float y0, float y1, float z0, float z1) {
    v->push_back({0, y1, z0});
    v->push_back({0, y0, z0});
    v->push_back({0, y0, z1});
    v->push_back({0, y1, z1});
    t->push_back({0, 0});
    t->push_back({1, 0});
    t->push_back({1, 1});
    t->push_back({0, 1});
  }
  osg::ref_ptr<osg::Geometry> finish(osg::Image* image) {
    g->setVertexArray(v.get());
    g->setTexCoordArray(0, t.get());
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back({1, 1, 1, 1});
    g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v->size())));
    osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D(image);
    tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    g->getOrCreateStateSet()->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
    return g;
  }
};

// One animation frame of the drops on the windscreen. Most droplets sit
// still; new ones land and stay for half the loop; running drops slide
// down their channels, leaving a wet trail, and set off again when the
// loop of eight frames starts over. The eight frames share their drops.
osg::ref_ptr<osg::Node> dropFrame(int frame, bool heavy, bool night) {
  Lcg r{heavy ? 977u : 131u};
  Sprites drops, trails;
  const float spanZ = kHigh - kRainLow;
  const int sitting = heavy ? 420 : 240;
  for (int i = 0; i < sitting; ++i) {
    const float y = static_cast<float>((r.next() * 2 - 1) * kHalfSpan);
    const float z = static_cast<float>(kRainLow + r.next() * spanZ);
    const double s = r.next();
    const float radius = static_cast<float>(0.0009 + 0.0024 * s * s);  // most of them small
    const int landed = static_cast<int>(r.next() * kFrames);
    const bool landing = r.next() < 0.3;  // shown for frames landed .. landed+3 only
    if (landing && (frame - landed + kFrames) % kFrames >= kFrames / 2) continue;
    drops.add(y - radius, y + radius, z - radius, z + radius);
  }
  const int running = heavy ? 44 : 14;
  const float step = heavy ? 0.009f : 0.0045f;  // per frame
  for (int i = 0; i < running; ++i) {
    const float y = static_cast<float>((r.next() * 2 - 1) * kHalfSpan);
    const float start = static_cast<float>(kRainLow + (0.35 + 0.65 * r.next()) * spanZ);
    const float rx = static_cast<float>(0.0028 + 0.0018 * r.next());
    const float ry = rx * 1.35f;  // drawn out along its way
    const int phase = static_cast<int>(r.next() * kFrames);
    const int f = (frame + phase) % kFrames;
    const float head = start - step * f;
    if (head - ry < kRainLow) continue;
    drops.add(y - rx, y + rx, head - ry, head + ry);
    if (f > 0) trails.add(y - rx * 0.7f, y + rx * 0.7f, head, start + ry);
  }
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  if (!trails.v->empty()) geode->addDrawable(trails.finish(trailImage(night).get()));
  geode->addDrawable(drops.finish(dropImage(night).get()));
  osg::StateSet* ss = geode->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GREATER, 0.01f), osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0, 1, false), osg::StateAttribute::ON);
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

const bool rainRegistered = demo::registerStep("rain", 97, &writeRain);

}  // namespace
