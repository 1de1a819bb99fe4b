// bench-libs: kvoSimStart_internal
// The wet glass's water simulation on a windscreen texture (1024 x 256):
// the cost per pixel-step over 100 and over 1000 steps from a dry glass.
// The later steps carry more running drops, so the ratio of the two shows
// whether a step's cost stays flat as the glass fills (wanted: under 1.2).
#include <benchmark/benchmark.h>

#include <vector>

#include "glass/WetGlass.h"

namespace {

constexpr int kW = 1024, kH = 256;

void glass_step(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  const std::size_t n = static_cast<std::size_t>(kW) * kH;
  std::vector<unsigned char> height(n), mask(n, 255), incoming(n), mass(4 * n);
  std::vector<signed char> flow(n);
  GlassRandom random = glassRandom(1);
  for (unsigned char& h : height) h = static_cast<unsigned char>(random() % 255);
  computeGlassFlow(height.data(), flow.data(), kW, kH);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(mass.begin(), mass.end(), 0);
    std::fill(incoming.begin(), incoming.end(), 0);
    random = glassRandom(1);
    state.ResumeTiming();
    for (int s = 0; s < steps; ++s)
      simulateGlassStep(mass.data(), incoming.data(), height.data(), flow.data(), mask.data(), kW, kH, 0.01, false,
                        random);
    benchmark::DoNotOptimize(mass.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixel_step"] =
      benchmark::Counter(static_cast<double>(n) * steps, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(glass_step)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
