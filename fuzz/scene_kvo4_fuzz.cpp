// fuzz-libs: _kvo1make _kvo1make_internal kvoPlatform kvoSceneGen
// The sign file: counts that size the sign arrays must lie within the
// editor's tables, and the signs group built from it writes nothing past
// the arrays and leaves every range inside zref.
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneFileFit.h>
#include <scene/SignCodec.h>
#include "SceneGen.h"
#include "fuzz_folder.h"
#include "signs/Signs.h"

namespace {

// Every model the builder may load, as a tiny box.
void writeModels() {
  kvo::makeDirs("_kvo_data");
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 0.5f)));
  for (const std::string& n : kvo1make::signModelNames())
    if (!osgDB::writeNodeFile(*g, "_kvo_data/" + n + ".ive")) std::abort();
}

Kvo1MakeClass& model() {
  static Kvo1MakeClass m;
  static bool ready = false;
  if (!ready) {
    scenegen::Network net;
    net.add(0, 0, 100, 0);
    net.add(100, 0, 100, 100);
    net.add(100, 100, 0, 100);
    net.link();
    if (!kvo::writeFileAtomic("Scene000.kvo1", net.bytes())) std::abort();
    std::FILE* f = std::fopen("Scene000.kvo1", "rb");
    if (!f || m.KVOreadScene(1, "Scene000.kvo1", f) != 0) std::abort();
    std::fclose(f);
    writeModels();
    ready = true;
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Kvo1MakeClass& m = model();
  if (!kvo::writeFileAtomic("Scene000.kvo4", bytes)) return 0;
  int t1 = 0, zr = 0;
  const int z1 = m.KVOreadLenZ1(&t1, &zr);
  if (!(z1 == -1 && t1 == -1 && zr == -1)) {
    if (z1 < -1 || t1 < -1 || zr < -1) std::abort();
    if (z1 > kvo1make::kMaxSignIndex || t1 > kvo1make::kMaxSignPairIndex || zr > kvo1make::kMaxSignRefIndex)
      std::abort();
  }

  // A tag of another scene file ends the process by design.
  if (kvo1make::parseSignFile(bytes, m.l_st).refusal.box == 112) return 0;
  std::FILE* f = std::fopen("Scene000.kvo4", "rb");
  if (!f) return 0;
  bool done = false;
  osg::ref_ptr<osg::Node> root = m.KVOmakeGr008(&done, f);
  std::fclose(f);
  const Kvo1MakeClass::SignCapacity& cap = m.signCapacity;
  if (m.l_z1arr >= cap.posts || (m.l_zref >= 0 && m.l_zref >= cap.zref) ||
      (m.l_t1arr >= 0 && m.l_t1arr >= cap.pairs) || cap.ranges < m.l_st + 1)
    std::abort();
  for (int i = 1; i <= m.l_st; ++i)
    if (m.zbeg[i] <= m.zend[i] && (m.zbeg[i] < 0 || m.zend[i] > m.l_zref)) std::abort();
  return 0;
}
