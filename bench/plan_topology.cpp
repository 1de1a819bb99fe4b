// bench-libs: _kvo01man _kvo01man_internal kvoPlatform
// The plan editor's topology on lattices of streets drawn across the whole
// town, cut into about 1000 and 4000 segments: cutting the streets where
// others meet them, the end references, and the per-segment sign lists.
// The tables must equal those of scans over every segment (the program
// aborts if not); ratio_4000_vs_1000 is the cost per segment at 4000
// against that at 1000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <kvo/world.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include "planedit/Topology.h"
#include "plan_lattice.h"

namespace {

using namespace planedit;

using planbench::kSpacing;
using planbench::lattice;

void addSigns(PlanTables& t) {
  t.l_znak1 = -1;
  for (int i = 1; i <= t.l_st && t.l_znak1 + 1 < kSignEntries; i += 3) {
    SignEntry& s = t.znak1[++t.l_znak1];
    s.s = i;
    s.k = 1;
    s.b = t.l_znak1 % 5 == 0 ? kDeleted : 1;
  }
}

// Seconds per segment for cutting, referencing and the sign lists, each
// the best of a few runs; answers the tables of the last run.
struct Times {
  double split = 1e30, uref = 1e30, zref = 1e30;
  double total() const { return split + uref + zref; }
};
Times timed(const PlanTables& start, Scan scan, int runs, PlanTables& out) {
  Times best;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
  for (int r = 0; r < runs; ++r) {
    out = start;
    auto t0 = Clock::now();
    if (!splitSegments(out, scan)) std::abort();
    best.split = std::min(best.split, since(t0));
    t0 = Clock::now();
    if (!makeEndReferences(out, scan)) std::abort();
    best.uref = std::min(best.uref, since(t0));
    addSigns(out);
    t0 = Clock::now();
    if (!plFillZref(out)) std::abort();
    best.zref = std::min(best.zref, since(t0));
  }
  best.split /= out.l_st;
  best.uref /= out.l_st;
  best.zref /= out.l_st;
  return best;
}

void BM_PlanTopology(benchmark::State& state) {
  kvo::World world;
  const PlanTables small = lattice(23), large = lattice(45);
  PlanTables a, b;
  Times ts, tl;
  int nSmall = 0, nLarge = 0;
  for (auto _ : state) {
    ts = timed(small, Scan::Cells, 5, a);
    nSmall = a.l_st;
    tl = timed(large, Scan::Cells, 3, a);
    nLarge = a.l_st;
    timed(large, Scan::Full, 1, b);
    if (makeStreetFile(a) != makeStreetFile(b) || makeSignFile(a) != makeSignFile(b)) {
      std::fprintf(stderr, "plan_topology: the cell grids and the full scans differ\n");
      std::abort();
    }
  }
  state.counters["segments_small"] = nSmall;
  state.counters["segments_large"] = nLarge;
  state.counters["split_us_small"] = ts.split * 1e6;
  state.counters["split_us_large"] = tl.split * 1e6;
  state.counters["uref_us_small"] = ts.uref * 1e6;
  state.counters["uref_us_large"] = tl.uref * 1e6;
  state.counters["zref_us_small"] = ts.zref * 1e6;
  state.counters["zref_us_large"] = tl.zref * 1e6;
  state.counters["ratio_4000_vs_1000"] = tl.total() / ts.total();
}
BENCHMARK(BM_PlanTopology)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
