// bench-libs: _kvo01man _kvo01man_internal kvoPlatform _kvo1parm _kvo01sys
// The plan editor's keys that fill a town with buildings and lay the trees
// and roadside objects along them, on prepared lattices of about 1000 and
// 4000 segments (cut and joined): the cost per building of each key's run,
// with its markers drawn as in the editor and without them. Each key's
// tables and files must equal those of the same run with the reference
// scans over every segment and entry (the program aborts if not).
// ratio_4000_vs_1000 is the greatest of the keys' costs per building at
// 4000 against those at 1000, drawn or not.
//
// A key is one function over a copy of a prepared town; a key added to
// kKeys is timed, checked and counted like the others.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include <unistd.h>

#include <osg/Group>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/rand15.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <params/Kvo2ParmClass.h>
#include "planedit/Topology.h"
#include "plan_lattice.h"

namespace {

using namespace planedit;

constexpr unsigned kSeed = 4242;  // the kinds' draws of every run

// A prepared town and the parameters the keys read; built: the town with
// the buildings the automatic buildings placed (for the keys after them).
struct Town {
  PlanTables t;
  Kvo1ParmClass parm;
  std::unique_ptr<PlanTables> built;
};

// The lattice of m streets each way, cut and joined, with three classes of
// kinds whose plots are large for its blocks: about one building a
// segment, so that the larger town too stays within the building table.
std::unique_ptr<Town> town(int m) {
  auto out = std::make_unique<Town>();
  PlanTables& t = out->t;
  t = planbench::lattice(m);
  if (!splitSegments(t, Scan::Cells) || !makeEndReferences(t, Scan::Cells)) std::abort();
  t.networkReady = true;
  t.sta_len = 2;
  t.sta_wid = 2;
  const float sizes[3][2] = {{16, 8}, {17, 9}, {15, 8}};
  for (int k = 0; k < 3; ++k) {
    out->parm.bldKind[k + 1].bld_len = sizes[k][0];
    out->parm.bldKind[k + 1].bld_wid = sizes[k][1];
    t.bldClassOn[k] = true;
    t.bldClassLo[k] = 1;
    t.bldClassHi[k] = 3 + k;
  }
  t.bldClassCount = 3;
  t.btip = 1;
  t.bldRun = 1;
  t.bldRunLimit = 2;
  return out;
}

// How a key runs: with the reference scans or the editor's search, with
// or without drawing its markers.
struct RunAs {
  bool reference = false;
  bool draw = true;
};

// One key's run: its time, how many buildings it placed, and the tables
// and files it left.
struct KeyRun {
  double seconds = 0;
  int placed = 0;
  std::string tables;
};

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The automatic buildings over the whole town.
KeyRun autoBuildings(const Town& town, RunAs as) {
  auto t = std::make_unique<PlanTables>(town.t);
  Kvo2ParmClass parm2;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  kvo::srand15(kSeed);
  KeyRun out;
  const auto t0 = Clock::now();
  if (!PLautoMakeBld(*t, town.parm, parm2, as.draw ? plan.get() : nullptr, "Scene000.x04",
                     as.reference ? AutoBldSearch::Full : AutoBldSearch::Cells))
    std::abort();
  out.seconds = since(t0);
  out.placed = t->l_bld + 1 - (town.t.l_bld + 1);
  out.tables = makeBldFile(*t) + "|" + std::to_string(t->btip) + "," + std::to_string(t->bldRun) + "," +
               std::to_string(t->bldRunLimit) + "," + std::to_string(plan->getNumChildren());
  return out;
}

std::string fileBytes(const char* name) {
  std::string bytes;
  if (!kvo::readFile(name, bytes)) std::abort();
  return bytes;
}

// The trees along the buildings F10 placed, with the roadside objects laid
// at their zones, as the editor's F8 runs them.
KeyRun buildingTrees(const Town& town, RunAs as) {
  auto t = std::make_unique<PlanTables>(*town.built);
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  const BldSearch search = as.reference ? BldSearch::Full : BldSearch::BySegment;
  bool laid = false;
  KeyRun out;
  const auto t0 = Clock::now();
  if (!PLbldTrees(
          *t, town.parm, as.draw ? plan.get() : nullptr,
          [&](PlanTables& z) { laid = plFillBbi(z, town.parm, search); }, search) ||
      !laid)
    std::abort();
  out.seconds = since(t0);
  for (int k = 0; k <= t->l_bld; ++k) out.placed += t->bld[k].bblk != kDeleted && t->bld[k].bstn >= 1;
  out.tables = makeBbiFile(*t) + "|" + fileBytes("Scene000.g01") + "|" + fileBytes("Scene000.t01") + "|" +
               std::to_string(plan->getNumChildren());
  return out;
}

struct Key {
  const char* name;
  KeyRun (*run)(const Town&, RunAs as);
};
const Key kKeys[] = {{"f10", autoBuildings}, {"f8", buildingTrees}};

void BM_PlanBuildings(benchmark::State& state) {
  kvo::World world;
  // Every message is a fault here.
  TukSysClass::setPresenter([](const TukSysClass::Box& b) -> int {
    std::fprintf(stderr, "plan_buildings: message %d: %s\n", b.number, b.text.c_str());
    std::abort();
  });
  // Seeded once, so that each run's seed is the one it draws from.
  Kvo2ParmClass().KVO2tukRand(0, 1);
  // The roadside objects seed from the clock: fixed, so that every run
  // draws alike.
  kvo::setClockForTest(std::time_t{1700000000});
  char folder[] = "/tmp/plan_buildings.XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  // Three models in each folder of the roadside objects.
  for (const char* letter : {"a", "t", "g"})
    for (const char* group : {"20", "30", "40"}) {
      const std::string dir = std::string("_kvo_data/bbi/d/") + letter + "/" + group + "/";
      if (!kvo::makeDirs(dir)) std::abort();
      for (const char* model : {"001.ive", "002.ive", "003.ive"})
        if (!kvo::writeFileAtomic(dir + model, "x")) std::abort();
    }
  const std::unique_ptr<Town> small = town(23), large = town(45);
  for (Town* built : {small.get(), large.get()}) {
    built->built = std::make_unique<PlanTables>(built->t);
    Kvo2ParmClass parm2;
    kvo::srand15(kSeed);
    if (!PLautoMakeBld(*built->built, built->parm, parm2, nullptr)) std::abort();
  }
  double worst = 0;
  for (auto _ : state) {
    for (const Key& key : kKeys) {
      const RunAs reference{true, true}, editor{false, true}, undrawn{false, false};
      const KeyRun fullSmall = key.run(*small, reference), fullLarge = key.run(*large, reference);
      // Drawn as in the editor, and without the markers, whose cost hides
      // that of the search.
      double cellsSmall = 1e30, cellsLarge = 1e30, bareSmall = 1e30, bareLarge = 1e30;
      // The best of runs taken in turns, so a change of the machine's load
      // falls on both sizes alike.
      for (int r = 0; r < 7; ++r) {
        const KeyRun a = key.run(*small, editor), b = key.run(*large, editor);
        if (a.tables != fullSmall.tables || b.tables != fullLarge.tables) {
          std::fprintf(stderr, "plan_buildings: %s differs from the reference scans\n", key.name);
          std::abort();
        }
        if (a.placed == 0 || b.placed == 0) std::abort();
        cellsSmall = std::min(cellsSmall, a.seconds / a.placed);
        cellsLarge = std::min(cellsLarge, b.seconds / b.placed);
        const KeyRun c = key.run(*small, undrawn), d = key.run(*large, undrawn);
        if (c.placed != a.placed || d.placed != b.placed) std::abort();
        bareSmall = std::min(bareSmall, c.seconds / c.placed);
        bareLarge = std::min(bareLarge, d.seconds / d.placed);
      }
      const std::string k = key.name;
      state.counters[k + "_placed_small"] = fullSmall.placed;
      state.counters[k + "_placed_large"] = fullLarge.placed;
      state.counters[k + "_us_per_building_small"] = cellsSmall * 1e6;
      state.counters[k + "_us_per_building_large"] = cellsLarge * 1e6;
      state.counters[k + "_undrawn_us_per_building_small"] = bareSmall * 1e6;
      state.counters[k + "_undrawn_us_per_building_large"] = bareLarge * 1e6;
      state.counters[k + "_full_scan_us_per_building_small"] = fullSmall.seconds / fullSmall.placed * 1e6;
      state.counters[k + "_full_scan_us_per_building_large"] = fullLarge.seconds / fullLarge.placed * 1e6;
      const double ratio = std::max(cellsLarge / cellsSmall, bareLarge / bareSmall);
      state.counters[k + "_ratio"] = ratio;
      worst = std::max(worst, ratio);
    }
  }
  TukSysClass::setPresenter(nullptr);
  kvo::setClockForTest(std::nullopt);
  state.counters["segments_small"] = small->t.l_st;
  state.counters["segments_large"] = large->t.l_st;
  state.counters["ratio_4000_vs_1000"] = worst;
}
BENCHMARK(BM_PlanBuildings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
