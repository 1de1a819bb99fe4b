// bench-libs: _kvo1make kvoSceneGen kvoPlatform
// Building the roads of street networks of 1000 and 16000 segments into the
// scene grid: the time per segment of each and their ratio (the build is
// linear when it stays under 1.5).
#include <benchmark/benchmark.h>
#include <osg/Group>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Kvo1MakeClass.h"
#include "SceneGen.h"
#include "kvo/files.h"

namespace {

// A lattice of joined streets (junctions, bends, joints) with a few codes,
// written once per size into a private working folder.
std::string networkFile(int segments) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvoroadbench.XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : ".";
    if (::chdir(dir.c_str()) != 0) dir = ".";
  }
  const std::string path = dir + "/net" + std::to_string(segments) + ".kvo1";
  if (!kvo::fileExists(path)) {
    scenegen::Network net = scenegen::gridNetwork(segments, 40, 4);
    for (int i = 1; i <= net.count(); i += 5) net.code(i, 915);
    for (int i = 2; i <= net.count(); i += 7) net.code(i, 2001);
    net.write(path);
  }
  return path;
}

struct Loaded {
  Kvo1MakeClass model;
  explicit Loaded(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    model.KVOreadScene(1, "Scene000.kvo1", f);
    std::fclose(f);
    model.lawnsOn = true;
  }
  ~Loaded() { model.KVOfreeSt(); }
};

double secondsToBuild(Kvo1MakeClass& model) {
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  bool done = false;
  const auto t0 = std::chrono::steady_clock::now();
  osg::ref_ptr<osg::Node> road = model.KVOmakeGr002(&done, marking.get(), lawn.get());
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(road.get());
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_RoadBuild(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  Loaded l(networkFile(segments));
  double total = 0;
  for (auto _ : state) total += secondsToBuild(l.model);
  state.counters["us_per_segment"] =
      total * 1e6 / (static_cast<double>(state.iterations()) * segments);
}
BENCHMARK(BM_RoadBuild)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Both sizes in the same run, alternating, so the ratio compares like with
// like.
void BM_RoadBuildRatio(benchmark::State& state) {
  Loaded small(networkFile(1000));
  Loaded big(networkFile(16000));
  double tSmall = 0, tBig = 0;
  for (auto _ : state) {
    tSmall += secondsToBuild(small.model);
    tBig += secondsToBuild(big.model);
  }
  const double n = static_cast<double>(state.iterations());
  const double perSmall = tSmall * 1e6 / (n * 1000), perBig = tBig * 1e6 / (n * 16000);
  state.counters["us_per_segment_1000"] = perSmall;
  state.counters["us_per_segment_16000"] = perBig;
  state.counters["ratio_16000_to_1000"] = perBig / perSmall;
}
BENCHMARK(BM_RoadBuildRatio)->Unit(benchmark::kMillisecond);

}  // namespace
