// What the scene grid and its cell geodes read at run time: our shaders,
// the lawn and fence layers, the marking textures, the tree images and the
// billboard and kiosk atlases.
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include "DemoWriter.h"
#include "PlantShapes.h"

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

  // Lawn and paving layers (one array texture), fence layers: 128 x 128,
  // repeating seamlessly.
  w.image("_kvo_texu/gazon/gazon.jpg", *demo::drawLawn(128, 128, false, 1));
  w.image("_kvo_texu/gazon/gazoz.jpg", *demo::drawLawn(128, 128, true, 2));
  const osg::Vec4 paving[4] = {{0.62f, 0.58f, 0.55f, 1.0f},
                               {0.55f, 0.50f, 0.48f, 1.0f},
                               {0.66f, 0.62f, 0.52f, 1.0f},
                               {0.50f, 0.52f, 0.56f, 1.0f}};
  for (int i = 0; i < 4; ++i)
    w.image("_kvo_texu/gazon/plitka" + std::to_string(i + 1) + ".jpg",
            *demo::drawPaving(128, 128, i % 2 == 0 ? 32 : 16, paving[i].r(), paving[i].g(), paving[i].b(),
                              static_cast<unsigned>(10 + i)));
  for (int i = 1; i <= 6; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "_kvo_texu/zabor%02d.png", i);
    w.image(name, 128, 128, {0.20f + 0.08f * i, 0.25f, 0.20f, 0.85f});
  }
  w.image("_kvo_texu/zabor02.tga", 128, 128, {0.36f, 0.25f, 0.20f, 0.85f});
  w.image("_kvo_texu/gazmag01.bmp", *demo::drawLawn(128, 128, false, 3));
  // The lawn of a segment that names no lawn texture of its own.
  w.image("_kvo_texu/gazon01.png", *demo::drawLawn(128, 128, false, 4));

  // Markings.
  w.image("_kvo_texu/separ.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash01.tga", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash02.tga", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash03.tga", 16, 64, {0.95f, 0.90f, 0.30f, 1.0f});
  w.image("_kvo_texu/dash02.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});
  w.image("_kvo_texu/dash03.bmp", 16, 64, {0.95f, 0.90f, 0.30f, 1.0f});
  w.image("_kvo_texu/zebra.bmp", 16, 64, {0.95f, 0.95f, 0.95f, 1.0f});

  // Trees: kinds 1..4, variants 0..19, summer and winter. The scene grid
  // reads one image per variant pair (the even number: that variant in
  // the left half, the odd one in the right); a scene built without the
  // grid reads every variant's own image, so the odd numbers hold their
  // tree alone. The one-image set is a pair too.
  for (const bool winter : {false, true})
    for (int k = 1; k <= demo::kTreeKinds; ++k)
      for (int v = 0; v < 20; ++v) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/G%02d/-tree%03d.tga", winter ? "_kvo_trez" : "_kvo_tree", k, v);
        w.image(name, v % 2 == 0 ? *demo::drawTreePair(k, v / 2, winter) : *demo::drawTree(k, v, winter));
      }
  w.image("_kvo_texu/tree1.rgb", *demo::drawTreePair(1, 0, false));
}

const bool gridRegistered = demo::registerStep("grid", 30, &writeGridData);

}  // namespace
