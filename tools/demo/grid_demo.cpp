// What the scene grid and its cell geodes read at run time: our shaders,
// the lawn and fence layers, the marking textures, the tree images and the
// billboard and kiosk atlases.
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include "DemoWriter.h"

#ifndef KVO_SOURCE_DATA_DIR
#error "KVO_SOURCE_DATA_DIR must name the source data folder"
#endif

namespace {

// Copies every file below data/<rel> into the installation.
void copyData(demo::DemoWriter& w, const std::string& rel) {
  const std::string src = std::string(KVO_SOURCE_DATA_DIR) + "/" + rel;
  for (const std::string& name : kvo::listDirectory(src)) {
    const std::string sub = rel + "/" + name;
    if (kvo::isDirectory(src + "/" + name))
      copyData(w, sub);
    else
      w.copy(sub, src + "/" + name);
  }
}

void writeGridData(demo::DemoWriter& w) {
  copyData(w, "_kvo_shad");

  // Lawn and paving layers, fence layers: 128 x 128, one array texture each.
  w.image("_kvo_texu/gazon/gazon.jpg", 128, 128, {0.30f, 0.55f, 0.22f, 1.0f});
  w.image("_kvo_texu/gazon/gazoz.jpg", 128, 128, {0.88f, 0.90f, 0.93f, 1.0f});
  const osg::Vec4 paving[4] = {{0.62f, 0.58f, 0.55f, 1.0f},
                               {0.55f, 0.50f, 0.48f, 1.0f},
                               {0.66f, 0.62f, 0.52f, 1.0f},
                               {0.50f, 0.52f, 0.56f, 1.0f}};
  for (int i = 0; i < 4; ++i)
    w.image("_kvo_texu/gazon/plitka" + std::to_string(i + 1) + ".jpg", 128, 128, paving[i]);
  for (int i = 1; i <= 6; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "_kvo_texu/zabor%02d.png", i);
    w.image(name, 128, 128, {0.20f + 0.08f * i, 0.25f, 0.20f, 0.85f});
  }
  w.image("_kvo_texu/zabor02.tga", 128, 128, {0.36f, 0.25f, 0.20f, 0.85f});
  w.image("_kvo_texu/gazmag01.bmp", 128, 128, {0.32f, 0.50f, 0.25f, 1.0f});
  // The lawn of a segment that names no lawn texture of its own.
  w.image("_kvo_texu/gazon01.png", 128, 128, {0.31f, 0.52f, 0.23f, 1.0f});

  // Markings.
  w.image("_kvo_texu/separ.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash01.tga", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash02.tga", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash03.tga", 16, 64, {0.95f, 0.90f, 0.30f, 1.0f});
  w.image("_kvo_texu/dash02.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash03.bmp", 16, 64, {0.95f, 0.90f, 0.30f, 1.0f});
  w.image("_kvo_texu/zebra.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});

  // Trees: kinds 1..4, variants 0..19, summer and winter; the one-image set.
  const osg::Vec4 leaves[4] = {{0.20f, 0.45f, 0.18f, 1.0f},
                               {0.25f, 0.40f, 0.15f, 1.0f},
                               {0.18f, 0.50f, 0.22f, 1.0f},
                               {0.15f, 0.35f, 0.20f, 1.0f}};
  for (const char* season : {"_kvo_tree", "_kvo_trez"})
    for (int k = 1; k <= 4; ++k)
      for (int v = 0; v < 20; ++v) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/G%02d/-tree%03d.tga", season, k, v);
        const bool winter = season[8] == 'z';
        w.image(name, 32, 64, winter ? osg::Vec4(0.80f, 0.82f, 0.85f, 1.0f) : leaves[k - 1]);
      }
  w.image("_kvo_texu/tree1.rgb", 32, 64, leaves[0]);
}

const bool gridRegistered = demo::registerStep("grid", 30, &writeGridData);

}  // namespace
