// bench-libs: vornCar vornMake _kvo1make kvoSceneGen kvoPlatform osgAudioLayer
// The user car's kerb check per frame on street networks of 1000 and 16000
// segments (lattices with extra lanes, central strips and islands here and
// there), a car weaving across the lawns along a random drive: the ground
// callback searching through its grid against the same
// callback testing every segment and corner. Both must leave the same
// forces, torques, wheel heights and border flags in every frame (the
// program aborts if not); the counters give the time per frame of each,
// the speed-up and the grid's build time. The grid's time per frame should
// not grow with the network; the scan's grows with it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <osgAudio/SoundManager.h>

#include <kvo/rand15.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/CheckBordersCallback.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarModel.h>
#include "SceneGen.h"
#include "still_car.h"
#include "street_network.h"

namespace {

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

constexpr int kFrames = 20000;

// A car that only stands where it is put.
class PlacedCar : public kvotest::StillCar {
 public:
  PlacedCar() {
    kvotest::smallCarBody(*this);
    finishInitialization();
  }
  void put(osg::Vec3f p, osg::Quat q, float speed) {
    position = p;
    rotation = q;
    velocity = q * osg::Vec3f(speed, 0, 0);
    wheelAngle = 0.1 * std::sin(speed);
  }
  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat q) override { rotation = q; }

 private:
  osg::Quat rotation;
};

// A lattice of joined streets, every seventh with an extra lane, every
// eleventh with a central strip, every fifth with an island on its second
// half, built into the street network with its kerbs.
void network(int segments) {
  static Kvo1MakeClass model;
  static int built = 0;
  static std::string dir;
  if (built == segments) return;
  if (dir.empty()) dir = benchnet::workFolder();
  scenegen::Network net = scenegen::gridNetwork(segments, 40, 3);
  for (int i = 1; i <= net.count(); i += 7) net.code(i, i % 2 ? -910 : 916);
  for (int i = 3; i <= net.count(); i += 11) net.at(i).t2 = -1;
  benchnet::readNetwork(model, net, dir, built != 0);
  VornStreetManager* m = VornStreetManager::instance();
  m->init(&model);
  m->initExtraLanes(&model);
  for (std::size_t i = 0; i < m->getSegments().size(); ++i) {
    VornStreetSegment* s = m->getSegments()[i];
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
    if (i % 5) continue;
    const osg::Vec2f a = s->convertFromStreetCoord(osg::Vec2f(float(s->getLength() * 0.6), 0.5f), true);
    const osg::Vec2f b = s->convertFromStreetCoord(osg::Vec2f(float(s->getLength() * 0.9), 2.5f), true);
    std::vector<osg::Vec2f> outline = {a, osg::Vec2f(a.x(), b.y()), b, osg::Vec2f(b.x(), a.y())};
    double area = 0;
    for (int k = 0; k < 4; ++k)
      area += outline[k].x() * outline[(k + 1) % 4].y() - outline[(k + 1) % 4].x() * outline[k].y();
    if (area > 0) std::reverse(outline.begin(), outline.end());
    s->info().island[0] = true;
    s->info().islandCoords[0] = outline;
  }
  m->geometryChanged();
  built = segments;
}

struct Pose {
  osg::Vec3f position;
  osg::Quat rotation;
  float speed;
};

// A car driving 0.2 a frame along the streets, turning at random at every
// corner and weaving from the axis to beyond the lawns and back.
std::vector<Pose> poses() {
  const std::vector<VornStreetSegment*>& segs = VornStreetManager::instance()->getSegments();
  kvo::srand15(4242);
  std::vector<Pose> out(kFrames);
  const VornStreetSegment* s = segs[segs.size() / 2];
  bool order = true;
  double along = 0;
  for (int i = 0; i < kFrames; ++i) {
    along += 0.2;
    while (along > s->getLength()) {
      along -= s->getLength();
      const zelvutils::VornStreetCorner* c = s->getEndCorner(order);
      if (!c || c->getSegments().size() < 2) {
        order = !order;  // a free end: back the other way
        continue;
      }
      const VornStreetSegment* next = s;
      while (next == s) next = c->getSegments()[kvo::rand15() % c->getSegments().size()];
      s = next;
      order = c->getOutOrder(s);
    }
    const double weave = std::sin(i * 0.01) * (s->segHalfWidth(order) + 6);
    const osg::Vec2f q = s->convertFromStreetCoord(osg::Vec2f(float(along), float(weave)), order);
    const osg::Vec2f d = s->getDir(order);
    Pose& p = out[i];
    p.position.set(q.x(), q.y(), 0);
    p.rotation = osg::Quat(std::atan2(d.y(), d.x()) + 0.3 * std::sin(i * 0.037), osg::Vec3d(0, 0, 1));
    p.speed = 12 * float(std::cos(i * 0.005));
  }
  return out;
}

// What one frame of the check leaves behind.
struct Outcome {
  float force[3];
  double torque;
  double heights[4];
  bool border;
  int wheel;
};

double timed(CheckBordersCallback* check, PlacedCar* car, const std::vector<Pose>& ps, std::vector<Outcome>& out) {
  GlobalCarSimState* g = GlobalCarSimState::instance();
  out.resize(ps.size());
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < ps.size(); ++i) {
    car->put(ps[i].position, ps[i].rotation, ps[i].speed);
    g->setBorderCollisionWheelNum(-1);
    (*check)(car, 1.0 / 60);
    Outcome& o = out[i];
    const osg::Vec3f f = car->getLateralForce();
    o = {{f.x(), f.y(), f.z()}, car->getLateralTorque(), {}, g->getBorderCollision(), g->getBorderCollisionWheelNum()};
    for (int w = 0; w < 4; ++w) o.heights[w] = car->getWheelHeight(w);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_KerbCheck(benchmark::State& state) {
  ::setenv("KVO_NO_AUDIO", "1", 1);
  osgAudio::SoundManager* sounds = osgAudio::SoundManager::instance();
  if (!sounds->initialized()) sounds->init(32, 343.0f, false);
  // The run's state without the installation's settings files.
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  network(static_cast<int>(state.range(0)));
  const std::vector<Pose> ps = poses();
  osg::ref_ptr<PlacedCar> car = new PlacedCar;
  osg::ref_ptr<CheckBordersCallback> grid = new CheckBordersCallback;
  osg::ref_ptr<CheckBordersCallback> scan = new CheckBordersCallback;
  scan->setFullScan(true);
  std::vector<Outcome> a, b;
  double gridTime = 0, scanTime = 0, build = 0;
  for (auto _ : state) {
    // The first search builds the grid.
    car->put(ps[0].position, ps[0].rotation, 0);
    const auto t0 = std::chrono::steady_clock::now();
    (*grid)(car.get(), 1.0 / 60);
    build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gridTime = timed(grid.get(), car.get(), ps, a);
    scanTime = timed(scan.get(), car.get(), ps, b);
  }
  std::size_t contacts = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(a[i].force, b[i].force, sizeof a[i].force) != 0 || a[i].torque != b[i].torque ||
        std::memcmp(a[i].heights, b[i].heights, sizeof a[i].heights) != 0 || a[i].border != b[i].border ||
        a[i].wheel != b[i].wheel) {
      std::fprintf(stderr, "kerb check: the grid and the scan differ in frame %zu\n", i);
      std::abort();
    }
    contacts += a[i].border;
  }
  state.counters["grid_us_per_frame"] = gridTime * 1e6 / kFrames;
  state.counters["scan_us_per_frame"] = scanTime * 1e6 / kFrames;
  state.counters["speedup"] = scanTime / gridTime;
  state.counters["grid_build_ms"] = build * 1e3;
  state.counters["frames_with_contact"] = static_cast<double>(contacts);
}
// One size after the other: the scene model holds one network at a time.
BENCHMARK(BM_KerbCheck)->Arg(1000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
