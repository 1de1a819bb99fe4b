// The town of the demo installation: the street network "Scene000.kvo1" in
// the working folder with its companions: the crossing line and the stops
// the scene model reads beside it, the sign file, the four
// stop models, and the crossing records the road builder writes for it
// (the object file is written with the town's street furniture).
#include <unistd.h>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <scene/Kvo1MakeClass.h>
#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SceneGen.h"

namespace {

// A box of the given size with its centre's foot at (x, y, z).
osg::Node* part(float sx, float sy, float sz, float x, float y, float z, const osg::Vec4& colour) {
  auto* t = new osg::MatrixTransform(osg::Matrix::translate(x, y, z));
  t->addChild(demo::boxModel(sx, sy, sz, colour).get());
  return t;
}

// A stop shelter along its local x axis, the open side towards -y (the
// kerb): roof, back wall, two side panes and a bench; wide and glazed, or
// a narrower booth.
osg::ref_ptr<osg::Node> shelter(float length, const osg::Vec4& roof, const osg::Vec4& wall) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  const float depth = 1.6f, height = 2.5f;
  g->addChild(part(length + 0.4f, depth + 0.3f, 0.12f, 0, 0, height, roof));
  g->addChild(part(length, 0.08f, height, 0, depth / 2, 0, wall));
  g->addChild(part(0.08f, depth, height, -length / 2, 0, 0, wall));
  g->addChild(part(0.08f, depth, height, length / 2, 0, 0, wall));
  g->addChild(part(length * 0.8f, 0.45f, 0.45f, 0, depth / 2 - 0.35f, 0,
                   osg::Vec4(0.45f, 0.30f, 0.18f, 1)));
  return g;
}

void writeTown(demo::DemoWriter& w) {
  scenegen::Network net = scenegen::town();
  std::vector<scenegen::TasRecord> stops;
  std::vector<scenegen::CmsLine> crossings;
  scenegen::townStops(net, stops, crossings);
  w.binary("Scene000.kvo1", demo::editorStreetFile(net));
  w.binary("Scene000.cms", demo::editorCmsFile(crossings));
  w.binary("Scene000.tas", demo::editorTasFile(stops));
  w.binary("Scene000.kvo4", demo::editorSignFile(net.count(), scenegen::townSigns(net)));
  // Kinds 1..4: tram shelter, tram booth, bus shelter, bus booth.
  const osg::Vec4 glass(0.55f, 0.75f, 0.85f, 1), booth(0.80f, 0.75f, 0.55f, 1);
  const osg::Vec4 tramRoof(0.75f, 0.15f, 0.15f, 1), busRoof(0.15f, 0.35f, 0.80f, 1);
  w.model("_kvo_data/taswob_t.ive", shelter(4.0f, tramRoof, glass).get());
  w.model("_kvo_data/tasbud_t.ive", shelter(2.5f, tramRoof, booth).get());
  w.model("_kvo_data/taswob_a.ive", shelter(4.0f, busRoof, glass).get());
  w.model("_kvo_data/tasbud_a.ive", shelter(2.5f, busRoof, booth).get());
}

// The road and sign builders run once over the town, as an editor's save
// would have them: "aux_file.x02" holds the crossing records of the road
// builder (the simulator rewrites it at every run); with segments of class
// 90..119 the crossings are the sign builder's, which leaves them in
// "Scene000.x02" together with the end checks "Scene000.x05".
void writeCrossings(demo::DemoWriter& w) {
  demo::InFolder here(w.root());
  if (!here.ok()) return w.fail(w.root());
  for (const char* stale : {"Scene000.x02", "Scene000.x05", "dummy.x02"}) std::remove(stale);
  Kvo1MakeClass model;
  std::FILE* f = std::fopen("Scene000.kvo1", "rb");
  if (!f || model.KVOreadScene(1, "Scene000.kvo1", f) != 0) {
    if (f) std::fclose(f);
    return w.fail("aux_file.x02 (the street network did not read)");
  }
  std::fclose(f);
  bool handedOver = false;
  for (int i = 1; i <= model.l_st; ++i)
    if (model.t3st[i] >= 90 && model.t3st[i] <= 119) handedOver = true;
  model.lawnsOn = true;
  bool done = false;
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  osg::ref_ptr<osg::Node> road = model.KVOmakeGr002(&done, marking.get(), lawn.get());
  std::string records;
  if (!done || !kvo::readFile("aux_file.x02", records) || (records.empty() && !handedOver))
    return w.fail("aux_file.x02 (the road builder wrote no crossing)");
  w.binary("aux_file.x02", records);

  f = std::fopen("Scene000.kvo4", "rb");
  if (!f) return w.fail("Scene000.kvo4");
  osg::ref_ptr<osg::Node> signs = model.KVOmakeGr008(&done, f);
  std::fclose(f);
  if (!done || model.l_z1arr < 0) return w.fail("Scene000.kvo4 (the sign builder placed no post)");
  for (const char* name : {"Scene000.x02", "Scene000.x05"}) {
    std::string bytes;
    if (kvo::readFile(name, bytes)) w.binary(name, bytes);
  }
}

const bool townRegistered = demo::registerStep("town", 20, &writeTown);
// After the data the road builder reads (textures, parameters).
const bool crossingsRegistered = demo::registerStep("crossings", 45, &writeCrossings);

}  // namespace
