// What the static scene, the scene groups and the sky read: the prebuilt
// group models (empty: the scene model builds the town's geometry), the
// fountain model, our sky shaders and a cloud texture.
#include <osg/Group>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <kvo/bytes.h>
#include "DemoWriter.h"

#ifndef KVO_SOURCE_DATA_DIR
#error "KVO_SOURCE_DATA_DIR must name the source data folder"
#endif

namespace {

// Lattice value in 0..1 of a tile of period cells (wraps, so the texture
// repeats without seams).
float lattice(int x, int y, int period, std::uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffff) / 65535.0f;
}

float smooth(float t) { return t * t * (3 - 2 * t); }

float valueNoise(float x, float y, int period, std::uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = smooth(x - x0), fy = smooth(y - y0);
  const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  const float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Fractal clouds, size x size, as an uncompressed 24-bit TGA file.
std::string cloudsTga(int size) {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // uncompressed true colour
  kvo::ByteWriter head(&bytes[0], bytes.size());
  head.seek(12);
  head.u16(static_cast<std::uint16_t>(size));  // width and height
  head.u16(static_cast<std::uint16_t>(size));
  bytes[16] = 24;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float v = 0, amplitude = 0.5f;
      int period = 4;
      for (int octave = 0; octave < 6; ++octave) {
        const float scale = static_cast<float>(period) / size;
        v += amplitude * valueNoise(x * scale, y * scale, period, 7u + octave);
        amplitude *= 0.5f;
        period *= 2;
      }
      const float c = std::fmin(1.0f, std::fmax(0.0f, (v - 0.2f) / 0.65f));
      const char level = static_cast<char>(static_cast<int>(c * 255.0f + 0.5f));
      bytes.append(3, level);
    }
  return bytes;
}

void writeWorld(demo::DemoWriter& w) {
  // The thirteen prebuilt scene-group models.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
    char name[32];
    std::snprintf(name, sizeof name, "_vgr_%03d", n);
    osg::ref_ptr<osg::Group> g = new osg::Group;
    g->setName(name);
    w.model(std::string("_kvo_data/") + name + ".ive", g.get());
  }
  // A low stone basin; the water jets are particles of their own.
  w.model("_kvo_data/fontan1.ive", demo::boxModel(6, 6, 0.8f, {0.62f, 0.62f, 0.60f, 1.0f}));
  w.image("_kvo_texu/continous_smoke.rgb", 32, 32, {0.85f, 0.90f, 1.0f, 0.6f});

  const std::string sky = std::string(KVO_SOURCE_DATA_DIR) + "/sky/";
  w.copy("_kvo_shad/skydome.vert", sky + "skydome.vert");
  w.copy("_kvo_shad/skydome.frag", sky + "skydome.frag");
  w.binary("_kvo_texu/clouds.tga", cloudsTga(256));
}

const bool worldRegistered = demo::registerStep("world", 40, &writeWorld);

}  // namespace
