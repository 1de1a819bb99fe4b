// The background of the demo town: the asphalt the ground repeats once per
// metre (summer and winter) and the outland picture of fields and meadows
// that each outland strip shows once. The night ground shader comes with
// the grid's shaders; the demo scene has no training area.
#include <osg/Image>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "DemoWriter.h"

namespace {

// Deterministic pixel noise: the same files on every machine.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  // Uniform in [0, 1).
  float next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  std::uint32_t state_;
};

// Smooth value noise on a wrapping lattice of cells x cells, so the
// texture tiles without a seam.
class Lattice {
 public:
  Lattice(int cells, std::uint32_t seed) : n_(cells), v_(static_cast<size_t>(cells * cells)) {
    Noise r(seed);
    for (float& x : v_) x = r.next();
  }
  // u, v in [0, 1).
  float at(float u, float v) const {
    const float x = u * n_, y = v * n_;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto g = [this](int i, int j) { return v_[((j % n_ + n_) % n_) * n_ + (i % n_ + n_) % n_]; };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * sx;
    const float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
  }

 private:
  int n_;
  std::vector<float> v_;
};

unsigned char byte(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f)); }

osg::ref_ptr<osg::Image> rgbImage(int size) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(size, size, 1, GL_RGB, GL_UNSIGNED_BYTE);
  return img;
}

// Asphalt: dark binder with fine grain, lighter stones and faint wear.
osg::ref_ptr<osg::Image> asphalt(bool winter) {
  const int n = 256;
  osg::ref_ptr<osg::Image> img = rgbImage(n);
  Noise grain(winter ? 7u : 3u);
  const Lattice wear(8, winter ? 11u : 5u), snow(4, 13u);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / n, v = float(y) / n;
      float g = 72 + 16 * (wear.at(u, v) - 0.5f) + 22 * (grain.next() - 0.5f);
      if (grain.next() < 0.04f) g += 35 * grain.next();  // stones of the aggregate
      float r = g, gr = g, b = g + 4;
      if (winter) {
        // Packed snow and slush over the whole surface, thinner in places.
        const float s = std::clamp(0.35f + (snow.at(u, v) - 0.3f) * 1.2f, 0.35f, 0.9f);
        r = r + (205 - r) * s;
        gr = gr + (210 - gr) * s;
        b = b + (220 - b) * s;
      }
      unsigned char* p = img->data(x, y);
      p[0] = byte(r);
      p[1] = byte(gr);
      p[2] = byte(b);
    }
  return img;
}

// Outland: a patchwork of fields (wheat, ploughed land, pasture) broken by
// meadow noise and darker tree lines at the field edges.
osg::ref_ptr<osg::Image> outland() {
  const int n = 512, fields = 8;
  osg::ref_ptr<osg::Image> img = rgbImage(n);
  const float palette[5][3] = {{92, 140, 58},    // pasture
                               {180, 165, 92},   // ripe wheat
                               {120, 96, 66},    // ploughed land
                               {110, 150, 60},   // young crop
                               {78, 120, 52}};   // meadow
  Noise pick(21u), grain(23u);
  int kind[fields][fields];
  for (auto& row : kind)
    for (int& k : row) k = static_cast<int>(pick.next() * 5) % 5;
  const Lattice meadow(32, 29u), edge(fields * 2, 31u);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / n, v = float(y) / n;
      // Field borders wander a little so the patchwork is not a grid.
      const float fu = u * fields + 0.12f * (edge.at(u, v) - 0.5f);
      const float fv = v * fields + 0.12f * (edge.at(v, u) - 0.5f);
      const int i = (static_cast<int>(std::floor(fu)) % fields + fields) % fields;
      const int j = (static_cast<int>(std::floor(fv)) % fields + fields) % fields;
      const float* c = palette[kind[j][i]];
      const float shade = 0.85f + 0.3f * meadow.at(u, v) + 0.1f * (grain.next() - 0.5f);
      float r = c[0] * shade, g = c[1] * shade, b = c[2] * shade;
      const float du = std::fabs(fu - std::round(fu)), dv = std::fabs(fv - std::round(fv));
      if (std::min(du, dv) < 0.025f) {  // hedges and tree lines
        r = 45 * shade;
        g = 80 * shade;
        b = 38 * shade;
      }
      unsigned char* p = img->data(x, y);
      p[0] = byte(r);
      p[1] = byte(g);
      p[2] = byte(b);
    }
  return img;
}

void writeGround(demo::DemoWriter& w) {
  w.image("_kvo_texu/asphalt.jpg", *asphalt(false));
  w.image("_kvo_texu/asphalz.jpg", *asphalt(true));
  w.image("_kvo_texu/outland1.bmp", *outland());
}

// After the base step, whose plain stand-ins these replace.
const bool groundRegistered = demo::registerStep("ground", 31, &writeGround);

}  // namespace
