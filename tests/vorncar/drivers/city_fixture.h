#pragma once
// City drivers on a clock of the test's own: stop waits, horn delays and
// the lane-change interval pass with the frames, not with the wall clock.
#include <osg/Timer>

#include <functional>

#include <roadnet/RoadElementManager.h>
#include <vorncar/VornCarState.h>

#include "drivers_fixture.h"

namespace drivertest {

class ClockedDriver : public VornCompDriver3 {
 public:
  ClockedDriver(VornCarModel* model, const double* clock) : VornCompDriver3(model), clock_(clock) {}
  using VornCompDriver3::computeLaneToChange;
  using VornCompDriver3::now;

 protected:
  osg::Timer_t currentTick() const override {
    const osg::Timer* timer = osg::Timer::instance();
    return timer->getStartTick() + static_cast<osg::Timer_t>(*clock_ / timer->getSecondsPerTick());
  }

 private:
  const double* clock_;
};

class CityTest : public DriverTest {
 protected:
  // A city driver on the test's clock for a new car or bus.
  osg::ref_ptr<ClockedDriver> city(int id, VornCarState::CarType type = VornCarState::CAR,
                                   double length = kCarLength) {
    osg::ref_ptr<VornCarPhysicsComp> car = compCar(id, length);
    car->getCarState()->setCarType(type);
    osg::ref_ptr<ClockedDriver> driver = new ClockedDriver(car.get(), &clock_);
    car->setCarDriver(driver.get());
    models_.push_back(car);
    return driver;
  }

  // Loads the network, lets `tweak` edit its segments (stops, bumps,
  // parked cars) and then builds the lane graph from it.
  bool installWith(const scenegen::Network& net, const std::function<void()>& tweak) {
    if (!load(net)) return false;
    tweak();
    osg::ref_ptr<lanegraph::Graph> graph = build();
    *zelvutils::RoadElementManager::instance() = *graph;
    return true;
  }

  static zelvutils::RoadElement* element(const zelvutils::VornStreetSegment* s, bool order, int lane) {
    return zelvutils::RoadElementManager::instance()->findElement(s, order, lane, true);
  }
};

}  // namespace drivertest
