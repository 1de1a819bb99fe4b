// bench-libs: vornCar vornMake _kvo1make kvoSceneGen kvoPlatform
// Computer cars on one core: city drivers (with their lane changes) and, in
// the town, trams updated once per simulated frame on the demo town and on a
// lattice of 16000 segments, at 50 and 450 cars, with the junction
// controllers of every crossing (a third under lights, a third with a minor
// road) and the swarm's update around a standing user car. Reports car
// updates per second and, at 450 cars, the cost per car against the cost
// per car at 50 (near 1 when a car's update does not grow with the number
// of cars).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <osg/FrameStamp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RegulableIntersectionController.h>
#include <vorncar/Swarm.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>
#include "SceneGen.h"
#include "traffic_crossings.h"
#include "traffic_layouts.h"

namespace {

constexpr double kFrame = 0.05;  // s of simulated time per frame
constexpr double kCarLength = 4.0;
constexpr double kSlot = 12.0;  // units of lane per start place
constexpr int kWarmFrames = 100;  // the cars get going before the timing
constexpr int kTrams = 6;         // in the town, on its first route
constexpr double kTramLength = 12.0;

using benchlayout::kGrid;
using benchlayout::kTown;
using benchlayout::Layout;
using kvotest::longestStreet;

// Lights and give-way signs of the crossings (the scene would bring them),
// made again for each layout.
using Junctions = kvotest::Crossings;

// Loads a layout into the street network and makes its lane graph the
// process's; the scene models stay for the whole run.
void install(Layout layout, Junctions& junctions) {
  if (!benchlayout::install(layout)) return;
  junctions.lights.clear();
  junctions.signs.clear();
  junctions.equip();
}


struct Traffic {
  explicit Traffic(Junctions& j) : junctions(j) {}
  Junctions& junctions;
  Swarm::CarList cars;
  std::vector<osg::ref_ptr<VornTrafficBaseCompDriver>> drivers;
  osg::ref_ptr<Swarm> swarm;
  osg::Vec3f user;
  osg::Quat userRotation;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  double clock = 0.0;

  void frame() {
    clock += kFrame;
    stamp->setReferenceTime(clock);
    junctions.update(clock);
    TrafficManager::instance()->updateIntersections();
    for (const auto& d : drivers) d->update(stamp.get());
    swarm->update(user, userRotation);
  }
};

VornTrafficBaseCompDriver* addCar(Traffic& traffic, bool tram) {
  osg::ref_ptr<VornCarPhysicsComp> model = new VornCarPhysicsComp;
  model->setCarState(new VornCarState);
  model->setID(static_cast<int>(traffic.drivers.size()) + 1);
  model->setLength(tram ? kTramLength : kCarLength);
  model->setWidth(tram ? 2.4 : 1.8);
  model->getCarState()->setCarType(tram ? VornCarState::TRAM : VornCarState::CAR);
  model->finishInitialization();
  osg::ref_ptr<VornTrafficBaseCompDriver> d;
  if (tram)
    d = new VornTramwayDriver(model.get());
  else
    d = new VornCompDriver3(model.get());
  traffic.cars.push_back(kvotest::carEntity(model.get(), d.get(), tram ? 0 : -1));
  traffic.drivers.push_back(d);
  return d.get();
}

// n cars: in the town kTrams trams the swarm puts on their route, the city
// cars on randomly chosen slots of the lanes (line elements cut into
// stretches of kSlot units), from a fixed seed. False when a car found no
// place.
bool populate(Traffic& traffic, int n, Layout layout) {
  TrafficManager::setInstanceForTest(nullptr);
  TrafficManager* manager = TrafficManager::instance();
  manager->createIntersectionControllers();
  for (zelvutils::VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners())
    if (auto* lit = dynamic_cast<RegulableIntersectionController*>(manager->getIntersectionController(c)))
      lit->setClock([&traffic] { return traffic.clock; });
  std::srand(12345);
  kvo::srand15(12345);
  const int trams = layout == kTown ? kTrams : 0;
  for (int i = 0; i < n; ++i) addCar(traffic, i < trams);
  const zelvutils::VornStreetSegment* street = longestStreet();
  if (!street) return false;
  const osg::Vec2f from = street->getBeginPoint(true) + street->getDir(true) * 1.0f;
  traffic.user.set(from.x(), from.y(), 0.f);
  traffic.userRotation = osg::Quat(std::atan2(street->getDir(true).y(), street->getDir(true).x()), osg::Vec3f(0, 0, 1));
  // Places the trams (and some cars near the user, placed again below).
  traffic.swarm = new Swarm(traffic.cars, traffic.user, traffic.userRotation);
  struct Slot {
    zelvutils::RoadElement* element;
    double t;
  };
  std::vector<Slot> slots;
  for (const auto& e : zelvutils::RoadElementManager::instance()->getElements()) {
    if (!e->toLine() || e->isIntersection() || !e->segment() || e->lane() == zelvutils::VornStreetSegment::centerLane)
      continue;
    for (double t = 0; t + kCarLength <= e->getLength(); t += kSlot) slots.push_back(Slot{e.get(), t});
  }
  std::vector<bool> taken(slots.size(), false);
  std::size_t free = slots.size();
  for (int i = trams; i < n; ++i) {
    VornTrafficBaseCompDriver* d = traffic.drivers[i].get();
    d->setInit(false);
    while (!d->isInit() && free > 0) {
      const std::size_t k = static_cast<unsigned>(std::rand()) % slots.size();
      if (taken[k]) continue;
      taken[k] = true;
      --free;
      zelvutils::RoadElement* e = slots[k].element;
      const zelvutils::VornStreetSegment* s = e->segment();
      const osg::Vec3f p = e->startPoint();
      const double start = s->convertToStreetCoord(osg::Vec2f(p.x(), p.y()), e->order()).x();
      d->setStartPosition(const_cast<zelvutils::VornStreetSegment*>(s), e->order(), e->lane(),
                          start + slots[k].t + kCarLength / 2);
    }
    if (!d->isInit()) return false;
  }
  for (int i = 0; i < trams; ++i)
    if (!traffic.drivers[i]->isInit()) return false;
  // Drivers take the timer's time when made: a first frame at 0 is a step
  // of 0 for all of them.
  traffic.stamp->setReferenceTime(0.0);
  for (const auto& d : traffic.drivers) d->update(traffic.stamp.get());
  for (int i = 0; i < kWarmFrames; ++i) traffic.frame();
  return true;
}

void BM_TrafficUpdate(benchmark::State& state) {
  static std::map<std::pair<int, int>, double> perCar;  // (layout, cars) -> s per car update
  static Junctions junctions;
  const Layout layout = static_cast<Layout>(state.range(0));
  const int cars = static_cast<int>(state.range(1));
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  install(layout, junctions);
  Traffic traffic(junctions);
  if (!populate(traffic, cars, layout)) {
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
BENCHMARK(BM_TrafficUpdate)->Args({kGrid, 50})->Args({kGrid, 450})->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace
