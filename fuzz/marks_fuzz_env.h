#pragma once
// The scene model the sign-editor file targets build into: a working folder
// of its own with the step's models and two segments (two lanes, then
// one), read once per process.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "fuzz_folder.h"
#include "model/ParmLink.h"

namespace marksfuzz {

inline Kvo1MakeClass& model() {
  static Kvo1MakeClass* m = [] {
    fuzzfolder::enter();
    kvo::makeDirs("_kvo_data");
    for (const char* name : {"rac6", "cms_znak", "idn_znak", "idn_tip1", "idn_tip2"}) {
      osg::ref_ptr<osg::Geode> g = new osg::Geode;
      if (!osgDB::writeNodeFile(*g, std::string("_kvo_data/") + name + ".ive")) std::abort();
    }
    kvo1make::parm().KVO2flagParm();
    kvo1make::roadParm().KVOflagParm();
    scenegen::Network net;
    net.add(0, 0, 200, 0, 2);
    net.add(200, 0, 200, 200, 1);
    net.link();
    if (!net.write("Scene000.kvo1")) std::abort();
    auto* model = new Kvo1MakeClass;
    std::FILE* f = std::fopen("Scene000.kvo1", "rb");
    if (!f || model->KVOreadScene(1, "Scene000.kvo1", f) != 0) std::abort();
    std::fclose(f);
    model->lodScene = true;
    return model;
  }();
  return *m;
}

// Writes the input as the named file; false when it could not.
inline bool put(const char* name, const std::uint8_t* data, std::size_t size) {
  return kvo::writeFileAtomic(name, std::string(reinterpret_cast<const char*>(data), size));
}

inline bool segmentOk(const Kvo1MakeClass& m, int s) { return s >= 1 && s <= m.l_st; }

}  // namespace marksfuzz
