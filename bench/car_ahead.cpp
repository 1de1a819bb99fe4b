// bench-libs: vornCar vornMake _kvo1make kvoSceneGen kvoPlatform
// The traffic manager's car-ahead search on a lattice of 3000 segments: a
// frame moves, files and asks for every car. Reports the queries per
// second of the indexed search and of the element-by-element one, and the
// cost per car at 450 cars against 50 (flat when near 1).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorncar/TrafficManager.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "traffic_layouts.h"

namespace {

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

// The lattice, read once and built into the process's lane graph.
const std::vector<RoadElement*>& lattice() {
  static std::unique_ptr<Kvo1MakeClass> model;
  static osg::ref_ptr<benchlayout::Graph> graph;
  static std::vector<RoadElement*> elements;
  if (!graph) {
    char tmpl[] = "/tmp/kvobench.XXXXXX";
    const std::string dir = ::mkdtemp(tmpl) ? tmpl : ".";
    model = benchlayout::readLayout(scenegen::gridNetwork(3000, 60, 3), dir + "/lattice.kvo1");
    graph = benchlayout::installStreets(*model, false);
    for (const auto& e : graph->getElements()) elements.push_back(e.get());
  }
  return elements;
}

// Cars spread over the lattice, driving on at random forks.
struct Traffic {
  explicit Traffic(int cars) : rng(7) {
    const auto& all = lattice();
    manager = new TrafficManager;
    for (int i = 0; i < cars; ++i) {
      osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(i, 4, 1.8);
      RoadElement* e = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
      p->setRoadElement(e, std::uniform_real_distribution<double>(0, e->getLength())(rng));
      manager->updatePosition(p.get());
      positions.push_back(p);
    }
  }

  // One frame; answers found are summed into `found`.
  void frame(bool linear) {
    for (auto& p : positions) {
      RoadElement* e = p->getRoadElement();
      if (p->needNextElement() && e->nextSize() > 0)
        p->setNextElement(e->next(std::uniform_int_distribution<unsigned>(0, e->nextSize() - 1)(rng)));
      p->progress(10, 0.05);
      manager->updatePosition(p.get());
      double distance = 0, speed = 0;
      const int id = linear ? manager->findCarAheadLinear(p.get(), distance, speed)
                            : manager->findCarAhead(p.get(), distance, speed);
      found += id >= 0 ? 1 : 0;
    }
  }

  std::mt19937 rng;
  osg::ref_ptr<TrafficManager> manager;
  std::vector<osg::ref_ptr<RoadElementPosition>> positions;
  long found = 0;
};

void BM_CarAhead(benchmark::State& state) {
  static std::map<std::pair<int, bool>, double> perCar;  // ns per car and frame
  const int cars = static_cast<int>(state.range(0));
  const bool linear = state.range(1) != 0;
  Traffic traffic(cars);
  for (int i = 0; i < 20; ++i) traffic.frame(linear);
  long frames = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    traffic.frame(linear);
    ++frames;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double cost = ns / (static_cast<double>(frames) * cars);
  perCar[{cars, linear}] = cost;
  state.counters["queries_per_s"] = 1e9 / cost;
  state.counters["found_share"] = static_cast<double>(traffic.found) / (static_cast<double>(frames + 20) * cars);
  auto small = perCar.find({50, linear});
  if (cars == 450 && small != perCar.end() && small->second > 0)
    state.counters["cost_ratio_450_vs_50"] = cost / small->second;
}
BENCHMARK(BM_CarAhead)->ArgNames({"cars", "linear"})->Args({50, 0})->Args({450, 0})->Args({50, 1})->Args({450, 1});

}  // namespace
