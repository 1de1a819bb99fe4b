// bench-libs: vornCar vornMake _kvo1make kvoSceneGen kvoPlatform
// Computer cars on one core: city drivers updated once per simulated frame
// on the demo town and on a lattice of 16000 segments, at 50 and 450 cars.
// Reports car updates per second and, at 450 cars, the cost per car against
// the cost per car at 50 (near 1 when a car's update does not grow with the
// number of cars).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <osg/FrameStamp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kvo1MakeClass.h"
#include "RoadElementManager.h"
#include "SceneGen.h"
#include "VornStreetManager.h"
#include "VornStreetSegment.h"
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCompDriver3.h>

namespace {

constexpr double kFrame = 0.05;  // s of simulated time per frame
constexpr double kCarLength = 4.0;
constexpr double kSlot = 12.0;  // units of lane per start place
constexpr int kWarmFrames = 100;  // the cars get going before the timing

enum Layout { kTown = 0, kGrid = 1 };

class Graph : public zelvutils::RoadElementManager {};

// Loads a layout into the street network and makes its lane graph the
// process's; the scene models stay for the whole run.
void install(Layout layout) {
  static std::map<int, std::unique_ptr<Kvo1MakeClass>> models;
  static std::string dir;
  static int installed = -1;
  if (installed == layout) return;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvobench.XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : ".";
    if (::chdir(dir.c_str()) != 0) dir = ".";
  }
  auto& model = models[layout];
  if (!model) {
    const scenegen::Network net = layout == kTown ? scenegen::town() : scenegen::gridNetwork(16000, 40, 3);
    const std::string path = dir + "/layout" + std::to_string(layout) + ".kvo1";
    net.write(path);
    model = std::make_unique<Kvo1MakeClass>();
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      model->KVOreadScene(1, "Scene000.kvo1", f);
      std::fclose(f);
    }
  }
  zelvutils::VornStreetManager* m = zelvutils::VornStreetManager::instance();
  m->init(model.get());
  m->initTramRoutes(model.get());
  for (zelvutils::VornStreetSegment* s : m->getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
  osg::ref_ptr<Graph> graph = new Graph;
  graph->init();
  *zelvutils::RoadElementManager::instance() = *graph;
  installed = layout;
}

struct Traffic {
  std::vector<osg::ref_ptr<VornCarModel>> models;
  std::vector<osg::ref_ptr<VornCompDriver3>> drivers;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  double clock = 0.0;

  void frame() {
    clock += kFrame;
    stamp->setReferenceTime(clock);
    for (const auto& d : drivers) d->update(stamp.get());
  }
};

// n cars on randomly chosen slots of the lanes (line elements cut into
// stretches of kSlot units), from a fixed seed.
void populate(Traffic& traffic, int n) {
  TrafficManager::setInstanceForTest(nullptr);
  std::srand(12345);
  struct Slot {
    zelvutils::RoadElement* element;
    double t;
  };
  std::vector<Slot> slots;
  for (const auto& e : zelvutils::RoadElementManager::instance()->getElements()) {
    if (!e->toLine() || e->isIntersection() || !e->segment()) continue;
    for (double t = 0; t + kCarLength <= e->getLength(); t += kSlot) slots.push_back(Slot{e.get(), t});
  }
  std::vector<bool> taken(slots.size(), false);
  std::size_t free = slots.size();
  while (static_cast<int>(traffic.drivers.size()) < n && free > 0) {
    const std::size_t k = static_cast<unsigned>(std::rand()) % slots.size();
    if (taken[k]) continue;
    taken[k] = true;
    --free;
    osg::ref_ptr<VornCarPhysicsComp> car = new VornCarPhysicsComp;
    car->setCarState(new VornCarState);
    car->setID(static_cast<int>(traffic.drivers.size()));
    car->setLength(kCarLength);
    car->setWidth(1.8);
    car->finishInitialization();
    osg::ref_ptr<VornCompDriver3> d = new VornCompDriver3(car.get());
    car->setCarDriver(d.get());
    zelvutils::RoadElement* e = slots[k].element;
    const zelvutils::VornStreetSegment* s = e->segment();
    const osg::Vec3f p = e->startPoint();
    const double start = s->convertToStreetCoord(osg::Vec2f(p.x(), p.y()), e->order()).x();
    d->setStartPosition(const_cast<zelvutils::VornStreetSegment*>(s), e->order(), e->lane(),
                        start + slots[k].t + kCarLength / 2);
    if (!d->isInit()) continue;
    traffic.models.push_back(car);
    traffic.drivers.push_back(d);
  }
  // Drivers take the timer's time when made: a first frame at 0 is a step
  // of 0 for all of them.
  traffic.stamp->setReferenceTime(0.0);
  for (const auto& d : traffic.drivers) d->update(traffic.stamp.get());
  for (int i = 0; i < kWarmFrames; ++i) traffic.frame();
}

void BM_TrafficUpdate(benchmark::State& state) {
  static std::map<std::pair<int, int>, double> perCar;  // (layout, cars) -> s per car update
  const Layout layout = static_cast<Layout>(state.range(0));
  const int cars = static_cast<int>(state.range(1));
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  install(layout);
  Traffic traffic;
  populate(traffic, cars);
  if (static_cast<int>(traffic.drivers.size()) != cars) {
    state.SkipWithError("could not place every car");
    return;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    traffic.frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double updates = static_cast<double>(state.iterations()) * cars;
  const double cost = seconds / updates;
  perCar[{layout, cars}] = cost;
  state.counters["car_updates_per_s"] = 1.0 / cost;
  const auto small = perCar.find({layout, 50});
  if (cars == 450 && small != perCar.end() && small->second > 0)
    state.counters["cost_ratio_450_vs_50"] = cost / small->second;
  state.SetLabel(layout == kTown ? "demo town" : "16000-segment lattice");
  TrafficManager::setInstanceForTest(nullptr);
}
// The same stretch of simulated time for both car counts of a layout: the
// traffic thickens as it runs, so a free iteration count would compare
// different traffic.
BENCHMARK(BM_TrafficUpdate)->Args({kTown, 50})->Args({kTown, 450})->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficUpdate)->Args({kGrid, 50})->Args({kGrid, 450})->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
