// bench-libs: _kvo1make kvoSceneGen kvoPlatform
// Reading street networks of 1000 and 16000 segments: the time per segment
// of each, and their ratio (reading is linear when it stays near 1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"

namespace {

// A lattice of joined streets with a few codes, written once per size into
// a private working folder.
std::string networkFile(int segments) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvobench.XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : ".";
    if (::chdir(dir.c_str()) != 0) dir = ".";
  }
  const std::string path = dir + "/net" + std::to_string(segments) + ".kvo1";
  if (!kvo::fileExists(path)) {
    scenegen::Network net = scenegen::gridNetwork(segments, 40, 4);
    for (int i = 1; i <= net.count(); i += 3) net.code(i, 950);
    for (int i = 2; i <= net.count(); i += 7) net.code(i, 2001);
    net.write(path);
  }
  return path;
}

double secondsToRead(Kvo1MakeClass& model, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  const auto t0 = std::chrono::steady_clock::now();
  const int r = model.KVOreadScene(1, "Scene000.kvo1", f);
  const auto t1 = std::chrono::steady_clock::now();
  std::fclose(f);
  benchmark::DoNotOptimize(r);
  model.KVOfreeSt();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_ReadScene(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  const std::string path = networkFile(segments);
  Kvo1MakeClass model;
  double total = 0;
  for (auto _ : state) total += secondsToRead(model, path);
  state.counters["ns_per_segment"] = total * 1e9 / (static_cast<double>(state.iterations()) * segments);
}
BENCHMARK(BM_ReadScene)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Both sizes in the same run, alternating, so the ratio compares like with
// like.
void BM_ReadSceneRatio(benchmark::State& state) {
  const std::string small = networkFile(1000), big = networkFile(16000);
  Kvo1MakeClass model;
  double tSmall = 0, tBig = 0;
  for (auto _ : state) {
    tSmall += secondsToRead(model, small);
    tBig += secondsToRead(model, big);
  }
  const double n = static_cast<double>(state.iterations());
  const double perSmall = tSmall * 1e9 / (n * 1000), perBig = tBig * 1e9 / (n * 16000);
  state.counters["ns_per_segment_1000"] = perSmall;
  state.counters["ns_per_segment_16000"] = perBig;
  state.counters["ratio_16000_to_1000"] = perBig / perSmall;
}
BENCHMARK(BM_ReadSceneRatio)->Unit(benchmark::kMillisecond);

}  // namespace
