// bench-libs: vornCar _kvo2parm kvoPlatform
// The car physics on one core: sub-steps per second of the user car in the
// city (1 ms sub-steps, a flat ground check) and outside it (10 ms
// sub-steps over generated hills, up to nine probes each), and the cost
// per computer car per frame (update and cluster stream) at 100 and 450
// cars: the two costs per car should match when the work is linear.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>

#include <cmath>
#include <vector>

#include <cluster/DataConverter.h>
#include <vorncar/CarModelCallback.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>
#include <vorncar/VornCarSound.h>

namespace {

constexpr double kFrame = 1.0 / 60;

// The city's ground check on flat ground: every wheel at height 0.
class FlatGround : public CarModelCallback {
 public:
  void operator()(VornCarModel* model, double) override {
    model->setLateralForce(osg::Vec3f());
    model->setLateralTorque(0.0);
    for (int i = 0; i < 4; ++i) model->setWheelHeight(i, 0.0);
  }
};

// A user car of the size of a small saloon, engine running, automatic.
void prepare(VornCarPhysicsOldBase* car) {
  osg::ref_ptr<VornCarState> state = new VornCarState;
  state->setCarMode(VornCarState::USER_CAR);
  state->setPowerEnabled(true);
  state->setSound(new VornCarSound(0, 2.f));
  car->setCarState(state.get());
  car->setLength(3.3);
  car->setWidth(1.4);
  car->setFrontWheelDist(1.0);
  car->setRearWheelDist(1.0);
  car->setLateralWheelDist(0.6);
  car->setWheelRadius(0.25);
  car->setMass(2000);
  car->setInertia(2500);
  car->finishInitialization();
  car->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
  car->setStarted(true, false, 0, VornCarState::ENGINE_NOT_DISABLED);
}

// One frame of a driver circling at moderate speed.
void drive(VornCarPhysicsOldBase* car) {
  car->setGearNum(0);
  car->setStartedLong(false, 0);
  const double kmh = car->getCarState()->getSpeed() * 0.8 * 3.6;
  car->applyForce(kmh < 40 ? 0.5 : 0.0, 0, 0, 0);
  car->turnWheels(0.15);
  car->update(kFrame);
}

// Rolling hills of 400 x 400 units in 16 x 16 tiles (as the landscape is
// tiled), cells of 2 units.
osg::ref_ptr<osg::Group> hills() {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  const int tiles = 16, cells = 12;
  const double cell = 400.0 / (tiles * cells);
  auto h = [](double x, double y) { return 1.5 * std::sin(x * 0.05) * std::cos(y * 0.04); };
  for (int ty = 0; ty < tiles; ++ty)
    for (int tx = 0; tx < tiles; ++tx) {
      osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
      for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
          const double x = -200 + (tx * cells + i) * cell, y = -200 + (ty * cells + j) * cell;
          v->push_back(osg::Vec3(x, y, h(x, y)));
        }
      osg::ref_ptr<osg::DrawElementsUInt> t = new osg::DrawElementsUInt(GL_TRIANGLES);
      for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
          const unsigned a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
          for (unsigned k : {a, b, d, a, d, c}) t->push_back(k);
        }
      osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
      g->setVertexArray(v.get());
      g->addPrimitiveSet(t.get());
      osg::ref_ptr<osg::Geode> geode = new osg::Geode;
      geode->addDrawable(g.get());
      root->addChild(geode.get());
    }
  return root;
}

void BM_CityUserCar(benchmark::State& state) {
  osg::ref_ptr<VornCarPhysicsOld5> car = new VornCarPhysicsOld5;
  prepare(car.get());
  car->setCollisionActive(true);
  car->setCheckGroundCallback(new FlatGround);
  for (auto _ : state) drive(car.get());
  // A frame of 1/60 s is 17 sub-steps of at most 1 ms.
  state.counters["city_substeps_per_s"] =
      benchmark::Counter(17.0 * state.iterations(), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(car->getPosition());
}
BENCHMARK(BM_CityUserCar);

void BM_OutsideUserCar(benchmark::State& state) {
  osg::ref_ptr<osg::Group> land = hills();
  osg::ref_ptr<osg::Node> body = new osg::Group;
  land->addChild(body.get());
  osg::ref_ptr<VornCarPhysicsOld4> car = new VornCarPhysicsOld4;
  prepare(car.get());
  car->setLandscape(land.get());
  car->setCarNode(body.get());
  for (auto _ : state) drive(car.get());
  // A frame of 1/60 s is two sub-steps (10 ms and the rest).
  state.counters["outside_substeps_per_s"] =
      benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(car->getPosition());
}
BENCHMARK(BM_OutsideUserCar);

void BM_ComputerCars(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<osg::ref_ptr<VornCarPhysicsComp>> cars;
  for (int i = 0; i < n; ++i) {
    osg::ref_ptr<VornCarPhysicsComp> car = new VornCarPhysicsComp;
    car->setCarState(new VornCarState);
    car->finishInitialization();
    car->setNewPositionAndInit(osg::Vec3f(i * 10.f, 0, 0), osg::Quat());
    car->setStarted(true, false, 0, VornCarState::ENGINE_NOT_DISABLED);
    cars.push_back(car);
  }
  DataConverter stream;
  double t = 0;
  for (auto _ : state) {
    t += kFrame;
    stream.reset();
    // What a computer driver and the cluster do with each car per frame.
    for (int i = 0; i < n; ++i) {
      VornCarPhysicsComp* car = cars[i].get();
      car->setPosition(osg::Vec3f(i * 10.f + float(t) * 8.f, 0, 0));
      car->setRotation(osg::Quat(t * 0.1, osg::Vec3d(0, 0, 1)));
      car->setWheelAxisAngle(car->getWheelAxisAngle() + 8 * kFrame / car->getWheelRadius());
      car->update(kFrame);
      car->write(&stream);
    }
    benchmark::DoNotOptimize(stream.size());
  }
  state.counters["s_per_car_frame"] = benchmark::Counter(
      double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComputerCars)->Arg(100)->Arg(450);

}  // namespace
