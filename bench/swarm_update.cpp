// bench-libs: vornCar vornMake _kvo1make kvoSceneGen kvoPlatform
// The swarm's frame step on one core: 50 and 450 city cars on the demo
// town and on a lattice of 16000 segments, the user car driving to and fro
// along a street (across many segments on the lattice) so that the walks
// are taken again at every new segment and turn. The
// drivers move between the timed steps. Reports the swarm's cost per car
// and, at 450 cars, that cost against the cost per car at 50.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <osg/FrameStamp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Swarm.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCompDriver3.h>
#include "SceneGen.h"
#include "traffic_crossings.h"
#include "traffic_layouts.h"

namespace {

constexpr double kFrame = 0.05;       // s of simulated time per frame
constexpr double kUserSpeed = 12.0;   // units per second
constexpr double kCarLength = 4.0;
constexpr int kWarmFrames = 20;

using benchlayout::kGrid;
using benchlayout::kTown;
using benchlayout::Layout;
using kvotest::longestStreet;



struct World {
  Swarm::CarList cars;
  std::vector<osg::ref_ptr<VornCompDriver3>> drivers;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  double clock = 0.0;

  void drive() {
    clock += kFrame;
    stamp->setReferenceTime(clock);
    for (const auto& d : drivers) d->update(stamp.get());
  }
};

void makeCars(World& world, int n) {
  for (int i = 0; i < n; ++i) {
    osg::ref_ptr<VornCarPhysicsComp> model = new VornCarPhysicsComp;
    model->setCarState(new VornCarState);
    model->setID(i + 1);
    model->setLength(kCarLength);
    model->setWidth(1.8);
    model->finishInitialization();
    osg::ref_ptr<VornCompDriver3> driver = new VornCompDriver3(model.get());
    world.cars.push_back(kvotest::carEntity(model.get(), driver.get()));
    world.drivers.push_back(driver);
  }
}

void BM_SwarmUpdate(benchmark::State& state) {
  static std::map<std::pair<int, int>, double> perCar;  // (layout, cars) -> s per car and frame
  const Layout layout = static_cast<Layout>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  TrafficManager::setInstanceForTest(nullptr);
  benchlayout::install(layout);
  kvo::srand15(12345);
  const zelvutils::VornStreetSegment* street = longestStreet();
  if (!street) {
    state.SkipWithError("no street");
    return;
  }
  World world;
  makeCars(world, n);
  // To and fro from the street's begin point: over its length in the town,
  // straight on across 600 units of the lattice.
  const osg::Vec2f from = street->getBeginPoint(true), dir = street->getDir(true);
  const double span = layout == kGrid ? 600.0 : street->getLength() - 2.0;
  const double angle = std::atan2(dir.y(), dir.x());
  double travelled = 0.0;
  osg::Quat rotation(angle, osg::Vec3f(0, 0, 1));
  const auto user = [&] {
    const double leg = std::fmod(travelled, 2 * span);
    const bool back = leg > span;
    rotation = osg::Quat(back ? angle + 3.14159265358979 : angle, osg::Vec3f(0, 0, 1));
    const osg::Vec2f p = from + dir * static_cast<float>(1.0 + (back ? 2 * span - leg : leg));
    return osg::Vec3f(p.x(), p.y(), 0.f);
  };
  osg::ref_ptr<Swarm> swarm = new Swarm(world.cars, user(), rotation);
  world.stamp->setReferenceTime(0.0);
  for (const auto& d : world.drivers) d->update(world.stamp.get());
  for (int i = 0; i < kWarmFrames; ++i) {
    world.drive();
    swarm->update(user(), rotation);
  }

  double seconds = 0.0;
  double placed = 0.0;
  for (auto _ : state) {
    world.drive();
    travelled += kUserSpeed * kFrame;
    const osg::Vec3f at = user();
    const auto t0 = std::chrono::steady_clock::now();
    swarm->update(at, rotation);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    placed += static_cast<double>(swarm->getPlacements().size());
  }
  const double cost = seconds / (static_cast<double>(state.iterations()) * n);
  perCar[{layout, n}] = cost;
  state.counters["swarm_us_per_car"] = cost * 1e6;
  state.counters["swarm_us_per_frame"] = cost * n * 1e6;
  state.counters["placements_per_frame"] = placed / static_cast<double>(state.iterations());
  const auto small = perCar.find({layout, 50});
  if (n == 450 && small != perCar.end() && small->second > 0)
    state.counters["cost_ratio_450_vs_50"] = cost / small->second;
  state.SetLabel(layout == kTown ? "demo town" : "16000-segment lattice");
  TrafficManager::setInstanceForTest(nullptr);
}
// The same stretch of road for both car counts of a layout.
BENCHMARK(BM_SwarmUpdate)->Args({kTown, 50})->Args({kTown, 450})->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwarmUpdate)->Args({kGrid, 50})->Args({kGrid, 450})->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
