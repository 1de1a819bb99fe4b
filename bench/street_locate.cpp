// bench-libs: vornMake _kvo1make kvoSceneGen kvoPlatform
// Locating random points on street networks of 1000 and 16000 segments:
// the nearest-segment search and the segment search through the grid
// against the scan over every segment. Both must give the same answers
// (the program aborts if not); the counters give the time per point of
// each and the speed-up of the grid. The grids are built once per network,
// on its first search: that build is timed apart (index_build_ms), so the
// searches' counters are the cost of a query alone. The reference scan of
// the segment search is slow by nature: at 16000 segments it takes several
// minutes. BM_LocateGrid times the grid searches alone, the same way, in
// seconds (--benchmark_filter=BM_LocateGrid, with --benchmark_repetitions
// for a median).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/rand15.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "street_network.h"

namespace {

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

constexpr int kPoints = 100000;

// A lattice of joined streets with extra lanes here and there, read into a
// scene model and built into the street network.
Kvo1MakeClass& network(int segments, float& lo, float& hi) {
  static Kvo1MakeClass model;
  static int built = 0;
  static std::string dir;
  if (dir.empty()) dir = benchnet::workFolder();
  scenegen::Network net = scenegen::gridNetwork(segments, 40, 4);
  for (int i = 1; i <= net.count(); i += 9) net.code(i, -921);
  // Points fall within the network's extent.
  lo = hi = 0;
  for (const scenegen::Segment& s : net.segs) {
    lo = std::min({lo, s.x1, s.y1, s.x2, s.y2});
    hi = std::max({hi, s.x1, s.y1, s.x2, s.y2});
  }
  if (built != segments) {
    benchnet::readNetwork(model, net, dir, built != 0);
    VornStreetManager::instance()->init(&model);
    VornStreetManager::instance()->initExtraLanes(&model);
    built = segments;
  }
  return model;
}

std::vector<osg::Vec2f> points(float lo, float hi) {
  kvo::srand15(12345);
  std::vector<osg::Vec2f> p(kPoints);
  for (osg::Vec2f& q : p)
    q.set(lo + (hi - lo) * kvo::rand15() / 32767.0f, lo + (hi - lo) * kvo::rand15() / 32767.0f);
  return p;
}

struct Answer {
  const VornStreetSegment* seg;
  bool dir;
  bool operator!=(const Answer& o) const { return seg != o.seg || (seg && dir != o.dir); }
};

template <class Find>
double timed(const std::vector<osg::Vec2f>& pts, std::vector<Answer>& out, Find find) {
  out.resize(pts.size());
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    bool d = false;
    out[i].seg = find(pts[i], d);
    out[i].dir = d;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(benchmark::State& state, double grid, double scan, const std::vector<Answer>& a,
            const std::vector<Answer>& b, const char* what, const std::string& key) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      std::fprintf(stderr, "%s: the grid and the scan differ at point %zu\n", what, i);
      std::abort();
    }
  std::size_t found = 0;
  for (const Answer& x : a) found += x.seg != nullptr;
  state.counters[key + "grid_ns"] = grid * 1e9 / kPoints;
  state.counters[key + "scan_ns"] = scan * 1e9 / kPoints;
  state.counters[key + "speedup"] = scan / grid;
  state.counters[key + "found"] = static_cast<double>(found);
}

void BM_Locate(benchmark::State& state) {
  float lo, hi;
  network(static_cast<int>(state.range(0)), lo, hi);
  const std::vector<osg::Vec2f> pts = points(lo, hi);
  VornStreetManager* m = VornStreetManager::instance();
  std::vector<Answer> a, b, c, d;
  const auto t0 = std::chrono::steady_clock::now();
  m->getIndexToken();  // builds the grids
  state.counters["index_build_ms"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3;
  double nearGrid = 0, nearScan = 0, findGrid = 0, findScan = 0;
  for (auto _ : state) {
    nearGrid = timed(pts, a, [&](osg::Vec2f p, bool& x) { return m->findNearestSegment(p, x); });
    nearScan = timed(pts, b, [&](osg::Vec2f p, bool& x) { return m->findNearestSegmentLinear(p, x); });
    findGrid = timed(pts, c, [&](osg::Vec2f p, bool& x) { return m->findSegment(nullptr, p, x); });
    findScan = timed(pts, d, [&](osg::Vec2f p, bool& x) { return m->findSegmentLinear(nullptr, p, x); });
  }
  report(state, nearGrid, nearScan, a, b, "findNearestSegment", "nearest_");
  report(state, findGrid, findScan, c, d, "findSegment", "find_");
}
// One size after the other: the scene model holds one network at a time.
BENCHMARK(BM_Locate)->Arg(1000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LocateGrid(benchmark::State& state) {
  float lo, hi;
  network(static_cast<int>(state.range(0)), lo, hi);
  const std::vector<osg::Vec2f> pts = points(lo, hi);
  VornStreetManager* m = VornStreetManager::instance();
  m->getIndexToken();
  std::vector<Answer> a, c;
  double nearGrid = 0, findGrid = 0;
  for (auto _ : state) {
    nearGrid = timed(pts, a, [&](osg::Vec2f p, bool& x) { return m->findNearestSegment(p, x); });
    findGrid = timed(pts, c, [&](osg::Vec2f p, bool& x) { return m->findSegment(nullptr, p, x); });
  }
  state.counters["nearest_grid_ns"] = nearGrid * 1e9 / kPoints;
  state.counters["find_grid_ns"] = findGrid * 1e9 / kPoints;
}
BENCHMARK(BM_LocateGrid)->Arg(1000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
