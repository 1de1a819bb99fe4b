// bench-libs: _kvo1make kvoSceneGen kvoPlatform
// Building the roads of street networks of 1000 and 16000 segments into the
// scene grid: the time per segment of each and their ratio (the build is
// linear when it stays under 1.5).
#include <benchmark/benchmark.h>
#include <osg/Group>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "bench_memory.h"
#include "bench_timing.h"

namespace {

using benchtiming::median;
using benchtiming::threadNs;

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
    // Width transitions need a straight neighbour at each end and a curb
    // longer than the transition: every fifth piece of a street (15 m)
    // between two straight joints gets one.
    scenegen::Network net = scenegen::gridNetwork(segments, 60, 4);
    auto straight = [&](int i, int c) {
      if (c >= 0) return false;
      const scenegen::Segment &a = net.at(i), &b = net.at(-c);
      return (a.x2 - a.x1) * (b.y2 - b.y1) == (a.y2 - a.y1) * (b.x2 - b.x1);
    };
    for (int i = 1, inner = 0; i <= net.count(); ++i)
      if (straight(i, net.at(i).c1) && straight(i, net.at(i).c2) && inner++ % 5 == 0)
        net.code(i, 915);
    // Tram routes run along whole streets, so that a tram segment's direct
    // neighbours carry trams too: every seventh street, a route each.
    std::vector<bool> seen(static_cast<std::size_t>(net.count()) + 1, false);
    for (int i = 1, street = 0; i <= net.count(); ++i) {
      if (seen[i]) continue;
      std::vector<int> chain{i};
      seen[i] = true;
      for (std::size_t k = 0; k < chain.size(); ++k)
        for (int c : {net.at(chain[k]).c1, net.at(chain[k]).c2})
          if (c < 0 && !seen[-c]) {
            seen[-c] = true;
            chain.push_back(-c);
          }
      if (street++ % 7 == 2)
        for (int s : chain) net.code(s, static_cast<std::int16_t>(2001 + street % 97));
    }
    // Every third street between two junctions gets a grass partition with
    // curbs: chains, islands and medians of their own.
    for (int first = 1, street = 0; first + 3 <= net.count(); first += 4, ++street)
      if (street % 3 == 0 && net.at(first).c1 > 0 && net.at(first + 3).c2 > 0)
        for (int k = 0; k < 4; ++k) net.at(first + k).t2 = -5;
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

// One build of a freshly read model: the reading, and the release of the
// model with its grid, stay outside the timed part.
double nsToBuild(const std::string& path) {
  auto l = std::make_unique<Loaded>(path);
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  bool done = false;
  const double t0 = threadNs();
  osg::ref_ptr<osg::Node> road = l->model.KVOmakeGr002(&done, marking.get(), lawn.get());
  const double t1 = threadNs();
  benchmark::DoNotOptimize(road.get());
  return t1 - t0;
}

// Time per segment over builds enough to make 16000 segments: a sample of
// either size takes as long and meets the same disturbance.
double usPerSegment(int segments) {
  const std::string path = networkFile(segments);
  const int builds = std::max(1, 16000 / segments);
  double ns = 0;
  for (int b = 0; b < builds; ++b) ns += nsToBuild(path);
  return ns * 1e-3 / (static_cast<double>(builds) * segments);
}

void BM_RoadBuild(benchmark::State& state) {
  benchmemory::keepFreedMemory();
  const int segments = static_cast<int>(state.range(0));
  std::vector<double> samples;
  for (auto _ : state) samples.push_back(usPerSegment(segments));
  state.counters["us_per_segment"] = median(samples);
}
BENCHMARK(BM_RoadBuild)->Arg(1000)->Arg(16000)->Iterations(5)->Unit(benchmark::kMillisecond);

// Both sizes in the same run, alternating, so the ratio compares like with
// like; it is the median of the ratios of the pairs measured back to back.
void BM_RoadBuildRatio(benchmark::State& state) {
  benchmemory::keepFreedMemory();
  const benchtiming::InTurn us = benchtiming::measureInTurn(state, 1000, 16000, usPerSegment);
  state.counters["us_per_segment_1000"] = median(us.smalls);
  state.counters["us_per_segment_16000"] = median(us.larges);
  state.counters["ratio_16000_to_1000"] = median(us.ratios);
}
BENCHMARK(BM_RoadBuildRatio)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
