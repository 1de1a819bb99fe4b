// A headless run: 300 city cars for 20 simulated minutes on a ring of
// bends; checked once per simulated second.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <roadnet/RoadElementManager.h>
#include <vorncar/TrafficManager.h>

#include "drivers_fixture.h"

using drivertest::DriverTest;
using drivertest::kCarLength;
using drivertest::kCarWidth;


// Fills both directions of a ring of bends with cars, steps them all through one shared list of
// drivers, and once per simulated second compares their bodies pairwise and looks for cars at rest
// with nothing close in front. A frame of zero length follows the placement, before the timed loop
// starts. Faults are tallied over the whole run and judged at the end, so one bad second fails the
// test without cutting it short.
TEST_F(DriverTest, RingOfBendsTwentyMinutes) {
  constexpr int kCars = 300;
  constexpr int kSlots = 7;  // per lane of a segment
  constexpr double kStep = 0.2;
  constexpr int kFramesPerCheck = 5;
  constexpr int kFrames = static_cast<int>(20 * 60 / kStep);
  // Free road: no car within this far ahead of the front.
  constexpr double kFreeRoad = 20.0;
  constexpr double kRest = 0.05;

  const scenegen::Network net = scenegen::ringRoad(24, 400);
  ASSERT_TRUE(install(net));
  ASSERT_GT(seg(1)->getLaneWidth() * 2, kCarWidth) << "opposite lanes must hold two cars side by side";

  std::vector<osg::ref_ptr<VornCompDriver3>> cars;
  std::vector<VornTrafficBaseCompDriver*> drivers;
  // With the slot loop outermost, every lane gets its first car before one gets a second. Slot 6
  // lies at 6/7 of the length left after one car.
  for (int slot = 0; slot < kSlots && static_cast<int>(cars.size()) < kCars; ++slot)
    for (int s = 1; s <= net.count() && static_cast<int>(cars.size()) < kCars; ++s)
      for (bool order : {true, false}) {
        if (static_cast<int>(cars.size()) == kCars) break;
        const zelvutils::RoadElement* e = zelvutils::RoadElementManager::instance()->findElement(seg(s), order, 0, true);
        ASSERT_NE(e, nullptr);
        osg::ref_ptr<VornCompDriver3> d = newDriver(static_cast<int>(cars.size()));
        placeAt(d.get(), s, order, 0, slot * (e->getLength() - kCarLength) / kSlots);
        ASSERT_TRUE(d->isInit());
        cars.push_back(d);
        drivers.push_back(d.get());
      }
  // At 7 slots in 2 directions a segment takes 14 cars, so 300 cars need at least 22 segments; a
  // smaller ring fails here.
  ASSERT_EQ(static_cast<int>(cars.size()), kCars);
  frame(drivers, 0.0);

  int overlaps = 0, standing = 0;
  double travelled = 0.0;
  std::vector<drivertest::Footprint> bodies(kCars);
  for (int f = 1; f <= kFrames; ++f) {
    frame(drivers, kStep);
    for (const auto& d : cars) travelled += d->getFollowingModel().getSpeed() * kStep;
    if (f % kFramesPerCheck) continue;
    for (int i = 0; i < kCars; ++i) bodies[i] = drivertest::footprintOf(cars[i]->getCarModel(), kCarLength, kCarWidth);
    for (int i = 0; i < kCars; ++i) {
      for (int j = i + 1; j < kCars; ++j) {
        // Two bodies can touch only while their centres are within one diagonal, sqrt(L*L + W*W),
        // which is less than L + W, so this cheap test drops no overlapping pair.
        if ((bodies[i].centre - bodies[j].centre).length2() > (kCarLength + kCarWidth) * (kCarLength + kCarWidth))
          continue;
        if (drivertest::overlap(bodies[i], bodies[j]) && ++overlaps <= 5)
          ADD_FAILURE() << "cars " << i << " and " << j << " overlap at " << f * kStep << " s";
      }
      if (cars[i]->getFollowingModel().getSpeed() >= kRest) continue;
      double distance = 0, speed = 0;
      const int ahead = TrafficManager::instance()->findCarAhead(cars[i]->getRoadPosition(), distance, speed);
      if ((ahead < 0 || distance - kCarLength > kFreeRoad) && ++standing <= 5)
        ADD_FAILURE() << "car " << i << " stands with free road ahead at " << f * kStep << " s";
    }
  }
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(standing, 0);
  // The traffic flows: on average well over a kilometre per car.
  EXPECT_GT(travelled / kCars, 1000.0);
  for (const auto& d : cars) EXPECT_TRUE(d->isInit());
}
