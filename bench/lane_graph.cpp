// bench-libs: vornMake _kvo1make kvoSceneGen kvoPlatform
// Building the lane graph for street networks of 1000 and 16000 segments:
// the time per segment of each, and their ratio (the build is linear when
// it stays near 1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "bench_memory.h"

namespace {

// A lane graph of its own for every build (the process-wide one is built
// only once).
class Graph : public zelvutils::RoadElementManager {};

// A lattice of joined streets with a tram route on some of them, read once
// per size into a scene model kept for the whole run.
Kvo1MakeClass* sceneOf(int segments) {
  static std::map<int, std::unique_ptr<Kvo1MakeClass>> models;
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvobench.XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : ".";
    if (::chdir(dir.c_str()) != 0) dir = ".";
  }
  auto& model = models[segments];
  if (!model) {
    scenegen::Network net = scenegen::gridNetwork(segments, 60, 3);
    for (int i = 2; i <= net.count(); i += 7) net.code(i, 2001);
    const std::string path = dir + "/net" + std::to_string(segments) + ".kvo1";
    net.write(path);
    model = std::make_unique<Kvo1MakeClass>();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
      model->KVOreadScene(1, "Scene000.kvo1", f);
      std::fclose(f);
    }
  }
  return model.get();
}

void loadStreets(int segments) {
  benchmemory::keepFreedMemory();
  Kvo1MakeClass* scene = sceneOf(segments);
  zelvutils::VornStreetManager* m = zelvutils::VornStreetManager::instance();
  m->init(scene);
  m->initTramRoutes(scene);
  for (zelvutils::VornStreetSegment* s : m->getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
}

// Seconds for one build; `elements` receives the number of elements built.
double secondsToBuild(std::size_t* elements = nullptr) {
  osg::ref_ptr<Graph> g = new Graph;
  const auto t0 = std::chrono::steady_clock::now();
  g->init();
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(g->getElements().size());
  if (elements) *elements = g->getElements().size() + g->getTramElements().size();
  return std::chrono::duration<double>(t1 - t0).count();
}

// Touches far more memory than the caches hold, so that the next build
// finds neither its street network nor the allocator's pages there, as the
// program's one build at start-up does.
void evictCaches() {
  static std::vector<unsigned char> sweep(std::size_t(256) << 20, 1);
  unsigned sum = 0;
  for (std::size_t i = 0; i < sweep.size(); i += 64) sum += sweep[i]++;
  benchmark::DoNotOptimize(sum);
}

// Per-segment cost of each size; the larger size also reports its ratio to
// the smaller one, and the same per element (the larger lattice has more
// four-way junctions, hence more turn elements, per segment). Each size
// loads its street network once and builds the graph over and over: warm
// (the second argument 0), where the small network and graph stay in the
// caches between builds and the large ones do not, and cold (1), every
// build after the caches were emptied, untimed.
void BM_BuildLaneGraph(benchmark::State& state) {
  static std::map<std::pair<int, bool>, std::pair<double, double>> costs;  // per segment, per element
  const int segments = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  loadStreets(segments);
  std::size_t elements = 0;
  secondsToBuild(&elements);  // warm the allocator
  double total = 0;
  for (auto _ : state) {
    if (cold) evictCaches();
    total += secondsToBuild();
  }
  const double ns = total * 1e9 / static_cast<double>(state.iterations());
  const double perSegment = ns / segments, perElement = ns / static_cast<double>(elements);
  costs[{segments, cold}] = {perSegment, perElement};
  state.counters["ns_per_segment"] = perSegment;
  state.counters["ns_per_element"] = perElement;
  state.counters["elements_per_segment"] = static_cast<double>(elements) / segments;
  const auto small = costs.find({1000, cold});
  if (segments == 16000 && small != costs.end() && small->second.first > 0) {
    state.counters["ratio_16000_to_1000"] = perSegment / small->second.first;
    state.counters["element_ratio_16000_to_1000"] = perElement / small->second.second;
  }
  state.SetLabel(cold ? "cold" : "warm");
}
BENCHMARK(BM_BuildLaneGraph)->Args({1000, 0})->Args({16000, 0})->Unit(benchmark::kMillisecond);
// The sweeps take far longer than the builds: a fixed count of builds.
BENCHMARK(BM_BuildLaneGraph)->Args({1000, 1})->Args({16000, 1})->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
