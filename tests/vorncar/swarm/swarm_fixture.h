#pragma once
// The swarm on generated street networks: cars built as the car manager
// builds them (a model with its state, a plain body and the driver
// createCompDriver gives), and a swarm that opens its walks, its overlap
// test and its tram placement to the tests.
#include <osg/Quat>
#include <osg/Vec3f>

#include <vector>

#include <vorncar/Swarm.h>
#include <vorncar/VornTrafficBaseCompDriver.h>

#include "drivers_fixture.h"

namespace swarmtest {

class TestSwarm : public Swarm {
 public:
  using Swarm::Swarm;
  using Swarm::checkCarIntersection;
  using Swarm::checkCarIntersectionScan;
  using Swarm::getAllStreetSegments;
  using Swarm::getEndingStreetSegments;
  using Swarm::getPossibleAndStartSegments;
  using Swarm::placeTramway;
  using Swarm::rebuildIndex;

 protected:
  ~TestSwarm() override = default;
};

// Heading along +x, or turned by angle (radians) about the vertical.
osg::Quat heading(double angle = 0.0);

class SwarmTest : public drivertest::DriverTest {
 protected:
  void SetUp() override;

  // A car of the type (0 car, 3 tram, 4 bus) appended to the list.
  VornCarEntity* addCar(int type = 0, int tramRoute = -1, double length = drivertest::kCarLength);
  void addCars(int count, int type = 0);
  static VornTrafficBaseCompDriver* driverOf(const VornCarEntity* car);
  static osg::Vec3f positionOf(const VornCarEntity* car);
  osg::ref_ptr<TestSwarm> makeSwarm(const osg::Vec3f& user, const osg::Quat& rotation = heading());
  // The car's centre at distance along the segment id.
  void putAt(VornCarEntity* car, int id, bool order, int lane, double distance);

  Swarm::CarList cars_;
};

}  // namespace swarmtest
