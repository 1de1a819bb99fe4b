/*
 * Builds the cars and the swarm for the swarm tests on top of the driver tests' fixture. addCar
 * appends to cars_, and makeSwarm hands that list to a new swarm, which places cars as it is made,
 * so cars are added first.
 */
#include "swarm_fixture.h"

#include <cstdlib>

#include <kvo/rand15.h>
#include <vorncar/VornCarShell.h>

#include "carmanager/CompDrivers.h"

namespace swarmtest {

osg::Quat heading(double angle) { return osg::Quat(angle, osg::Vec3f(0.f, 0.f, 1.f)); }

void SwarmTest::SetUp() {
  drivertest::DriverTest::SetUp();
  ::setenv("KVO_NO_AUDIO", "1", 1);
  // A fixed seed makes the random draws repeat from run to run.
  kvo::srand15(11);
  cars_.clear();
}

VornCarEntity* SwarmTest::addCar(int type, int tramRoute, double length) {
  // Numbers follow the list's size, so they start at 1 again once a test clears cars_.
  osg::ref_ptr<VornCarPhysicsComp> model = compCar(static_cast<int>(cars_.size()) + 1, length);
  model->getCarState()->setCarType(static_cast<VornCarState::CarType>(type));
  osg::ref_ptr<VornCarEntity> car = new VornCarEntity;
  car->setPhysics(model.get());
  car->setState(model->getCarState());
  osg::ref_ptr<VornCarShell> shell = new VornCarShell;
  shell->setTramRouteNumber(tramRoute);
  car->setShell(shell.get());
  VornBaseCompDriver* driver = createCompDriver(model.get(), type);
  car->setDriver(driver);
  model->setCarDriver(driver);
  models_.push_back(model);
  cars_.push_back(car);
  return car.get();
}

void SwarmTest::addCars(int count, int type) {
  for (int i = 0; i < count; ++i) addCar(type);
}

VornTrafficBaseCompDriver* SwarmTest::driverOf(const VornCarEntity* car) {
  // Gives null when the driver is of another kind.
  return dynamic_cast<VornTrafficBaseCompDriver*>(car->getDriver());
}

osg::Vec3f SwarmTest::positionOf(const VornCarEntity* car) { return car->getPhysics()->getPosition(); }

osg::ref_ptr<TestSwarm> SwarmTest::makeSwarm(const osg::Vec3f& user, const osg::Quat& rotation) {
  return new TestSwarm(cars_, user, rotation);
}

void SwarmTest::putAt(VornCarEntity* car, int id, bool order, int lane, double distance) {
  // The driver may refuse the place, so tests check isInit afterwards.
  driverOf(car)->setStartPosition(seg(id), order, lane, distance);
}

}  // namespace swarmtest
