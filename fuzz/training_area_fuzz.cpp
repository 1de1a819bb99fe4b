// fuzz-libs: vornMake _kvo1make vornCluster osgAudioLayer
// The training area's slaves' stream: any bytes are read without a crash
// or a read beyond them, and what the area then writes reads back into a
// second area that writes the same bytes.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <cluster/DataConverter.h>
#include <roadnet/TrainingArea.h>
#include <scene/Kvo1MakeClass.h>

namespace {

// A figure ground as the scene builds it: 4 cones, 20 + 20 arcs, 4 + 4
// gate posts, and 5 flags.
struct Ground {
  Ground() : make(new Kvo1MakeClass), nodes(new osg::Group), flags(new osg::Group) {
    Kvo1MakeClass& m = *make;
    auto t = [this] {
      osg::MatrixTransform* x = new osg::MatrixTransform;
      nodes->addChild(x);
      return x;
    };
    for (int i = 0; i < 4; ++i) m.zmei_t[i] = t();
    for (int i = 0; i < 20; ++i) {
      m.duga1_t[i] = t();
      m.duga2_t[i] = t();
    }
    for (int i = 0; i < 4; ++i) {
      m.fgat_t[i] = t();
      m.bgat_t[i] = t();
    }
    m.l_zmei = m.l_fgat = m.l_bgat = 4;
    m.l_duga = 20;
    for (int i = 0; i < 5; ++i) {
      osg::Geode* g = new osg::Geode;
      g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(i, 0, 0.5f), 0.2f)));
      flags->addChild(g);
    }
    area = new zelvutils::TrainingArea;
    area->init(make);
    area->createFlags(flags.get(), osg::Matrixd::identity());
  }
  Kvo1MakeClass* make;  // lives as long as the process
  osg::ref_ptr<osg::Group> nodes, flags;
  osg::ref_ptr<zelvutils::TrainingArea> area;
};

std::string stream(zelvutils::TrainingArea& a) {
  DataConverter c;
  a.write(&c);
  return c.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The streams are silenced; standard error stays open, where the fuzzer
  // and the sanitizers report (the area's own refusals print there too).
  static std::ostringstream sink;
  static bool quiet = [] {
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    ::setenv("KVO_LOG", "/dev/null", 1);
    return true;
  }();
  (void)quiet;
  sink.str(std::string());
  static Ground first, second;

  DataConverter c;
  c.load(data, size);
  first.area->readChecked(&c);
  if (c.position() > size) std::abort();

  const std::string once = stream(*first.area);
  DataConverter back;
  back.load(once);
  if (!second.area->readChecked(&back) || stream(*second.area) != once) std::abort();
  return 0;
}
