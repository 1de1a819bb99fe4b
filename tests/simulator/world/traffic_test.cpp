// The computer traffic of a driving run on the demo town, built by the
// start-up queue as a run builds it: the start kept clear of computer and
// parked cars, no car without a place left standing in a lane, and the
// instructor's level of moving cars reaching the car world.
#include <gtest/gtest.h>

#include <osg/FrameStamp>
#include <osgUtil/UpdateVisitor>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include <kvo/world.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Swarm.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarManagerUpdate.h>
#include <vorncar/VornTrafficBaseCompDriver.h>
#include <vorncar/VornTramwayDriver.h>

#include "world/ClusterActions.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr double kStep = 0.05;  // s per frame
constexpr double kKept = 15.0;  // units free of parked cars around a start position

std::string trafficRecord(std::vector<std::int32_t> v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

osg::Vec2f flat(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }

// One process on a copy of the demo installation, in a World of its own:
// the lane graph, the traffic and the pedestrians of an earlier run in this
// process belong to its streets; the run builds its own from the town.
class DemoTraffic : public DemoTownFolder {
 protected:
  void SetUp() override {
    DemoTownFolder::SetUp();
    // A recorder made in the town's folder, a plain run state.
    StateRecorder::instance();
    GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  }
  void TearDown() override {
    world.reset();
    simtest::WorkFolder::TearDown();
  }

  // The primary master's driving run: the start-up queue run through the
  // action handler, the computer-car count of its car action kept.
  void start() {
    world = std::make_unique<World>(cluster);
    world->w.is_master = true;
    world->sceneParm.KVOflagParm();
    world->parm.KVO2flagParm();
    sendStartupActions(world->w);
    for (std::vector<Queued> q = world->drain(); !q.empty(); q = world->drain())
      for (const Queued& a : q) {
        if (a.id == CreateCars && a.data.size() == 4) std::memcpy(&carCount, a.data.data(), 4);
        world->run(a.id, a.data);
      }
    visitor.setFrameStamp(stamp.get());
  }

  // Update traversals of the car world, `step` seconds apart.
  void frames(int n, double step = kStep) {
    for (int i = 0; i < n; ++i) {
      stamp->setFrameNumber(++frame);
      stamp->setReferenceTime(time += step);
      VornCarManager::instance()->accept(visitor);
    }
  }

  static VornTrafficBaseCompDriver* driverOf(const VornCarEntity* car) {
    return dynamic_cast<VornTrafficBaseCompDriver*>(car->getDriver());
  }

  kvo::World process;
  VornCluster cluster;
  std::unique_ptr<World> world;
  std::int32_t carCount = -1;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  osgUtil::UpdateVisitor visitor;
  int frame = 0;
  double time = 0.0;
};

// From each start position of the town, with several draws: no computer
// car is put in the user car's lane within the distance kept free of
// parked cars, none stands still there in the first seconds, no car is
// refused a place the swarm drew, a car without a place is parked below
// the ground, and the kerb ahead of the start is open to the crossing (the
// demo's no-parking area, no bus stop) for a trainee's first drive.
TEST_F(DemoTraffic, TheStartIsKeptClearAndNoCarStandsWithoutAPlace) {
  start();
  ASSERT_GT(carCount, 0);
  VornCarManager* manager = VornCarManager::instance();
  ASSERT_EQ(static_cast<std::size_t>(carCount) + 1, manager->getNumCars());
  frames(1);  // the swarm is made on the first frame
  const std::size_t starts = manager->getHomePositions().size();
  ASSERT_GT(starts, 0u);
  int placed = 0;
  for (unsigned i = 0; i < starts; ++i) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("start position " + std::to_string(i) + ", draw " + std::to_string(seed));
      kvo::srand15(seed);
      std::srand(seed);
      manager->reInit(i);
      const VornCarModel* user = manager->getUserCar()->getPhysics();
      bool order = true, same = true;
      int lane = 0;
      const zelvutils::VornStreetSegment* street = manager->calcCarStreet(manager->getUserCar(), order, lane, same);
      ASSERT_NE(nullptr, street);
      const osg::Vec3f h3 = user->getRotation() * osg::Vec3f(1.f, 0.f, 0.f);
      const osg::Vec2f heading(h3.x(), h3.y());

      std::vector<std::string> near, standing, ahead;
      testing::internal::CaptureStdout();
      frames(1);  // the swarm spreads the cars again
      for (int f = 0; f < 200; ++f) {
        const osg::Vec2f at = flat(user->getPosition());
        for (unsigned c = 0; c + 1 < manager->getNumCars(); ++c) {
          const VornCarEntity* car = manager->getCar(c);
          const VornTrafficBaseCompDriver* d = driverOf(car);
          if (!d) continue;
          const osg::Vec3f p = car->getPhysics()->getPosition();
          if (!d->isInit()) {
            if (!(p.z() < 0.f)) standing.push_back("car " + std::to_string(c) + " frame " + std::to_string(f));
            continue;
          }
          if (f == 0) ++placed;
          if (d->getCurrentSegment() != street || d->getCurrentOrder() != order || d->getCurrentLane() != lane) continue;
          const osg::Vec2f v = flat(p) - at;
          if (f == 0 && !(v.length() > kKept)) near.push_back(std::to_string(v.length()));
          if (v * heading > 0 && !(v.length() > kKept) && d->getFollowingModel().getSpeed() < 0.1)
            ahead.push_back("car " + std::to_string(c) + " frame " + std::to_string(f));
        }
        frames(1);
      }
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(near.empty()) << "a car put in the start's lane " << near.front() << " units from it";
      EXPECT_TRUE(ahead.empty()) << "standing in the start's lane ahead: " << ahead.front();
      EXPECT_TRUE(standing.empty()) << "without a place above the ground: " << standing.front();
      EXPECT_EQ(std::string::npos, out.find("placement refused")) << out.substr(0, 400);
      EXPECT_EQ(std::string::npos, out.find("Failed to set comp car")) << out.substr(0, 400);

      // No bus stops in the start's lane before the next crossing: buses
      // standing there would block a trainee's first drive.
      EXPECT_FALSE(street->hasStopStation(order) && street->getStopStationType() == zelvutils::StopStationType(0) &&
                   street->getStopStationT(order) > street->getDistance(flat(user->getPosition()), order))
          << "a bus stop " << street->getStopStationT(order) << " along the start's lane";

      if (i != 0) continue;
      // The demo's own start: the kerb lane open up to the crossing.
      const osg::Vec2f at = flat(user->getPosition());
      for (const StaticCarDescription& d : manager->getStaticCarDescriptions()) {
        const osg::Vec2f v = flat(d.position) - at;
        const double along = v * heading, across = std::fabs(v.x() * heading.y() - v.y() * heading.x());
        EXPECT_FALSE(across < 3.0 && along > 0.0 && along < 120.0)
            << "a car parked " << along << " units ahead in the start's lane";
      }
    }
  }
  EXPECT_GT(placed, 3 * 20);

  // The user car carried to and fro along the avenue: the cars it leaves
  // behind are put down anew ahead of it, near the stop lines too.
  auto* update = dynamic_cast<VornCarManagerUpdate*>(manager->getUpdateCallback());
  ASSERT_NE(nullptr, update);
  Swarm* swarm = update->getSwarm();
  ASSERT_NE(nullptr, swarm);
  std::vector<std::string> standing;
  int moved = 0;
  testing::internal::CaptureStdout();
  double x = -550.0, speed = 20.0;
  for (int f = 0; f < 1500; ++f) {
    x += speed * 0.2;
    if (std::fabs(x) > 550.0) speed = -speed;
    const osg::Quat rotation(speed > 0 ? 0.0 : osg::PI, osg::Vec3f(0.f, 0.f, 1.f));
    swarm->update(osg::Vec3f(static_cast<float>(x), speed > 0 ? -8.f : 8.f, 0.f), rotation);
    moved += static_cast<int>(swarm->getPlacements().size());
    for (unsigned c = 0; c + 1 < manager->getNumCars(); ++c) {
      const VornCarEntity* car = manager->getCar(c);
      const VornTrafficBaseCompDriver* d = driverOf(car);
      if (d && !d->isInit() && !(car->getPhysics()->getPosition().z() < 0.f))
        standing.push_back("car " + std::to_string(c) + " update " + std::to_string(f));
    }
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GT(moved, 200);
  EXPECT_TRUE(standing.empty()) << "without a place above the ground: " << standing.front();
  EXPECT_EQ(std::string::npos, out.find("placement refused")) << out.substr(0, 400);
  EXPECT_EQ(std::string::npos, out.find("Failed to set comp car")) << out.substr(0, 400);
}

// The first half minute of a run, the user car standing at the demo's
// start as a trainee's car stands before the first key: the computer cars
// and buses that come up behind it in its lane pass it or wait behind it,
// and none runs into it (the crash rule reports incident 2 when one does).
TEST_F(DemoTraffic, NoCarRunsIntoTheCarStandingAtTheStart) {
  start();
  ASSERT_GT(carCount, 0);
  VornCarManager* manager = VornCarManager::instance();
  frames(1);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("draw " + std::to_string(seed));
    kvo::srand15(seed);
    std::srand(seed);
    manager->reInit(0);
    const VornCarModel* user = manager->getUserCar()->getPhysics();
    const osg::Vec3f home = user->getPosition();
    const osg::Vec3f h3 = user->getRotation() * osg::Vec3f(1.f, 0.f, 0.f);
    const osg::Vec2f heading(h3.x(), h3.y());
    const double halfLength = user->getLength() / 2, halfWidth = user->getWidth() / 2;
    std::string touched;
    testing::internal::CaptureStdout();
    // Frames as far apart as a software-drawn run draws them.
    const double step = 0.2;
    for (int f = 0; f < static_cast<int>(30.0 / step) && touched.empty(); ++f) {
      frames(1, step);
      // The car's rectangle against every computer car's centre line.
      for (unsigned c = 0; c + 1 < manager->getNumCars() && touched.empty(); ++c) {
        const VornCarModel* other = manager->getCar(c)->getPhysics();
        const VornTrafficBaseCompDriver* d = driverOf(manager->getCar(c));
        if (!d || !d->isInit()) continue;
        const osg::Vec3f o3 = other->getRotation() * osg::Vec3f(1.f, 0.f, 0.f);
        const osg::Vec2f axis(o3.x(), o3.y());
        for (double k = -0.5; k <= 0.5; k += 0.125) {
          const osg::Vec2f v = flat(other->getPosition()) + axis * static_cast<float>(k * other->getLength()) -
                               flat(user->getPosition());
          const double along = v * heading, across = v.x() * heading.y() - v.y() * heading.x();
          if (std::fabs(along) < halfLength && std::fabs(across) < halfWidth + other->getWidth() / 2)
            touched = "car " + std::to_string(c) + " at " + std::to_string(f * step) + " s";
        }
      }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", touched);
    EXPECT_EQ(std::string::npos, out.find("Incident 2:")) << out.substr(0, 400);
    EXPECT_LT((user->getPosition() - home).length(), 0.5f) << "the standing car was pushed";
  }
}

// The instructor's level of moving cars in "kwb09.out" becomes the car
// action's count and the car world's computer cars: level 1 ("none") gives
// a world of the user car alone, trams included (they are computer cars of
// the count); level 2 gives five (the demo's traffic factor is 1.0).
class TrafficLevel : public DemoTraffic {
 protected:
  void run(int level, int cars) {
    // No parked cars or pedestrians: only the moving cars are looked at.
    put("kwb09.out", trafficRecord({0, level, 1, 1, 31248}));
    start();
    EXPECT_EQ(cars, carCount);
    VornCarManager* manager = VornCarManager::instance();
    ASSERT_EQ(static_cast<std::size_t>(cars) + 1, manager->getNumCars());
    EXPECT_EQ(manager->getUserCar(), manager->getCar(manager->getNumCars() - 1));
    frames(100);
    int moving = 0, trams = 0;
    for (unsigned c = 0; c + 1 < manager->getNumCars(); ++c) {
      const VornCarEntity* car = manager->getCar(c);
      moving += driverOf(car) && driverOf(car)->isInit() ? 1 : 0;
      trams += dynamic_cast<const VornTramwayDriver*>(car->getDriver()) ? 1 : 0;
    }
    if (cars == 0) {
      EXPECT_EQ(0, moving);
      EXPECT_EQ(0, trams);
    } else {
      EXPECT_GT(moving, 0);
    }
  }
};

TEST_F(TrafficLevel, NoneGivesNoComputerCars) { run(1, 0); }

TEST_F(TrafficLevel, TheLowestGivesFiveComputerCars) { run(2, 5); }

}  // namespace
