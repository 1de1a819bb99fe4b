// bench-libs: _kvo01man _kvo01man_internal kvoPlatform
// The plan editor's drawing on prepared lattices of about 1000 and 4000
// block segments: one committed piece, drawn from inside one block across
// one to three streets, cutting them and being cut by them. The
// tables after every piece must equal those of scans over every segment
// (the program aborts if not); ratio_4000_vs_1000 is the cost per piece at
// 4000 against that at 1000.
//
// The editor draws piece after piece with nothing else changing the
// network in between, so the cells are built once when a run starts (as
// after a read or a preparation) and kept by the fitting itself; what a
// piece costs includes the check that they still agree with the tables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include <kvo/world.h>
#include <manipulators/PlanDrawing.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTables.h>
#include "planedit/Drawing.h"

namespace {

using namespace planedit;

constexpr float kSpacing = 40;

// m streets each way across the town, cut into blocks and joined.
PlanTables lattice(int m) {
  PlanTables t;
  const float far = kSpacing * (m - 1);
  for (int k = 0; k < m; ++k) {
    const float c = kSpacing * k;
    const float ends[2][4] = {{0, c, far, c}, {c, 0, c, far}};
    for (const float* e : ends) {
      const int i = ++t.l_st;
      t.x1st[i] = e[0];
      t.y1st[i] = e[1];
      t.x2st[i] = e[2];
      t.y2st[i] = e[3];
      t.t1st[i] = 2;
      t.t3st[i] = 1;
    }
  }
  if (!splitSegments(t, Scan::Cells) || !makeEndReferences(t, Scan::Cells)) std::abort();
  return t;
}

struct Piece {
  double x1, y1, x2, y2;
};

// Pieces from the middle of distinct blocks, a little askew, one, two or
// three blocks east or north: crossing as many streets.
std::vector<Piece> pieces(int m, int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-6, 6);
  const int blocks = m - 4;  // leaving three blocks free east and north
  std::vector<int> order(blocks * blocks);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<Piece> out;
  for (int k = 0; k < count && k < static_cast<int>(order.size()); ++k) {
    const double cx = kSpacing * (order[k] % blocks + 0.5), cy = kSpacing * (order[k] / blocks + 0.5);
    const bool east = k % 2 == 0;
    const double reach = kSpacing * (1 + k % 3);
    out.push_back({cx + jitter(rng), cy + jitter(rng), cx + (east ? reach : 0) + jitter(rng),
                   cy + (east ? 0 : reach) + jitter(rng)});
  }
  return out;
}

// Seconds per piece of one run, with the tables and piece ends it left.
double timed(const PlanTables& start, const std::vector<Piece>& todo, Scan scan, PlanTables& out,
             std::vector<Piece>& fitted) {
  using Clock = std::chrono::steady_clock;
  const PieceBytes bytes;
  out = start;
  fitted = todo;
  pointOnSegment(out, 0, 0, scan);  // the cells of this network
  const auto t0 = Clock::now();
  for (Piece& p : fitted)
    if (!fitPiece(out, bytes, p.x1, p.y1, p.x2, p.y2, nullptr, scan)) std::abort();
  return std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(todo.size());
}

bool same(const std::vector<Piece>& a, const std::vector<Piece>& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].x2 != b[k].x2 || a[k].y2 != b[k].y2) return false;
  return a.size() == b.size();
}

void BM_PlanEdit(benchmark::State& state) {
  kvo::World world;
  constexpr int kPieces = 200;
  const PlanTables small = lattice(23), large = lattice(45);
  const std::vector<Piece> smallPieces = pieces(23, kPieces), largePieces = pieces(45, kPieces);
  PlanTables a, b;
  std::vector<Piece> fa, fb;
  double cellsSmall = 1e30, cellsLarge = 1e30, fullSmall = 0, fullLarge = 0;
  for (auto _ : state) {
    fullSmall = timed(small, smallPieces, Scan::Full, b, fb);
    timed(small, smallPieces, Scan::Cells, a, fa);
    const bool smallSame = makeStreetFile(a) == makeStreetFile(b) && same(fa, fb);
    fullLarge = timed(large, largePieces, Scan::Full, b, fb);
    timed(large, largePieces, Scan::Cells, a, fa);
    if (!smallSame || makeStreetFile(a) != makeStreetFile(b) || !same(fa, fb)) {
      std::fprintf(stderr, "plan_edit: the cells and the full scans differ\n");
      std::abort();
    }
    // The best of runs taken in turns, so a change of the machine's load
    // falls on both sizes alike.
    for (int r = 0; r < 9; ++r) {
      cellsSmall = std::min(cellsSmall, timed(small, smallPieces, Scan::Cells, a, fa));
      cellsLarge = std::min(cellsLarge, timed(large, largePieces, Scan::Cells, a, fa));
    }
  }
  state.counters["segments_small"] = small.l_st;
  state.counters["segments_large"] = large.l_st;
  state.counters["piece_us_small"] = cellsSmall * 1e6;
  state.counters["piece_us_large"] = cellsLarge * 1e6;
  state.counters["full_scan_us_small"] = fullSmall * 1e6;
  state.counters["full_scan_us_large"] = fullLarge * 1e6;
  state.counters["ratio_4000_vs_1000"] = cellsLarge / cellsSmall;
}
BENCHMARK(BM_PlanEdit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
