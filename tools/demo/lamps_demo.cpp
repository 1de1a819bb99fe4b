// Street lamps and the landscape of the demo town: "Scene000.fnr" from the
// lamps' own generator and "Scene000.ive" from the terrain builder, both
// made from the town's street network as the simulator reads it, plus the
// textures the terrain shader samples.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <osg/ref_ptr>

#include <roadnet/StreetLamps.h>
#include <roadnet/Terrain.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include "DemoWriter.h"
#include "SceneGen.h"

namespace {

void writeLampsAndTerrain(demo::DemoWriter& w) {
  // Noise, grass and dirt of the terrain shader.
  w.image("_kvo_texu/random.bmp", 64, 64, {0.5f, 0.5f, 0.5f, 1.0f});
  w.image("_kvo_texu/grass-texture-2.jpg", 128, 128, {0.34f, 0.52f, 0.24f, 1.0f});
  w.image("_kvo_texu/dirt-texture-2.jpg", 128, 128, {0.48f, 0.40f, 0.30f, 1.0f});

  demo::InFolder here(w.root());
  if (!here.ok()) {
    w.fail(w.root());
    return;
  }
  Kvo1MakeClass model;
  std::FILE* f = std::fopen("Scene000.kvo1", "rb");
  if (!f || model.KVOreadScene(1, "Scene000.kvo1", f) != 0) {
    if (f) std::fclose(f);
    w.fail("Scene000.fnr and Scene000.ive (the street network did not read)");
    return;
  }
  std::fclose(f);
  zelvutils::VornStreetManager* m = zelvutils::VornStreetManager::instance();
  m->init(&model);
  m->initBuildings(&model);
  // Street ends as the crossing loader leaves them before the lamps.
  for (zelvutils::VornStreetSegment* s : m->getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }

  osg::ref_ptr<zelvutils::StreetLamps> lamps = new zelvutils::StreetLamps;
  lamps->generateLampsPositions();
  if (lamps->getLampPositions().empty()) w.fail("Scene000.fnr (no lamps)");

  // A fixed seed: every generated installation gets the same hills.
  osg::ref_ptr<osg::Group> land = makeTerrain(model.hdr_sx, model.hdr_sy, false, true, 1);
  w.model("Scene000.ive", land.get());
  model.KVOfreeSt();
}

const bool lampsRegistered = demo::registerStep("lamps", 40, &writeLampsAndTerrain);

}  // namespace
