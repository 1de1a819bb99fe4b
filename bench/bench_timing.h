#pragma once
// Timing helpers the benchmarks share: the calling thread's processor time
// (unaffected by other processes on a loaded machine), the median of a
// series of measurements, and two sizes measured in turn.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace benchtiming {

inline double threadNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A small and a large size measured in turn, `measure(size)` giving the
// figure of one: one of each first (shared images, shaders and the
// allocator's pages are then in use by both), then both back to back in
// each of the benchmark's iterations. The figures, and the ratios large to
// small of the pairs: of pairs measured back to back, a busy spell slows
// both alike.
struct InTurn {
  std::vector<double> smalls, larges, ratios;
};

template <class Measure>
InTurn measureInTurn(benchmark::State& state, int small, int large, Measure measure) {
  measure(small);
  measure(large);
  InTurn out;
  for (auto _ : state) {
    out.smalls.push_back(measure(small));
    out.larges.push_back(measure(large));
    out.ratios.push_back(out.larges.back() / out.smalls.back());
  }
  return out;
}

}  // namespace benchtiming
