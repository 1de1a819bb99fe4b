/*
 * Builds and takes down the world that the car manager tests share, and makes the streets, cars
 * and car factories they ask for. The fixture owns its global state, exam state and manager for
 * one test, but the street manager is a single instance for the whole process. SetUp and TearDown
 * therefore both clear its training area.
 */
#include "manager_fixture.h"

#include "lanes_fixture.h"
#include "listing_car.h"

#include <cstdio>

#include <kvo/files.h>
#include <roadnet/VornStreetSegment.h>

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

void ManagerTest::SetUp() {
  RecorderTest::SetUp();
  kvotest::useCarWorld(global_, exam_, manager_);
  // A test that needs an area sets its own after this; the others run with none.
  VornStreetManager::instance()->setTrainingArea(nullptr);
}

void ManagerTest::TearDown() {
  VornStreetManager::instance()->setTrainingArea(nullptr);
  // The street network outlives the test: leave it empty.
  VornStreetManager::instance()->init(nullptr);
  RecorderTest::TearDown();
}

bool ManagerTest::loadStreets(const scenegen::Network& net) {
  return lanegraph::loadStreets(net, dir_.path(), model_);
}

VornStreetSegment* ManagerTest::seg(int id) const {
  return VornStreetManager::instance()->getSegmentById(static_cast<unsigned>(id));
}

osg::ref_ptr<VornCarEntity> ManagerTest::makeCar(bool computer, const osg::Vec3f& position, const osg::Quat& rotation) {
  osg::ref_ptr<TestCarModel> model = new TestCarModel(computer ? VornCarState::COMP_CAR : VornCarState::USER_CAR);
  model->setPosition(position);
  model->setRotation(rotation);
  osg::ref_ptr<VornCarEntity> car = new VornCarEntity();
  car->setPhysics(model.get());
  car->setState(model->getCarState());
  osg::ref_ptr<VornCarShell> shell = new VornCarShell(model.get());
  shell->setEnabled(true);
  car->setShell(shell.get());
  if (computer) car->setDriver(new StubCompDriver());
  // A user car comes back without a driver, so a test that needs one must set it.
  return car;
}

osg::ref_ptr<VornCarFactory> ManagerTest::factoryWith(const std::vector<std::pair<double, double>>& sizes) {
  osg::ref_ptr<VornCarFactory> f = new VornCarFactory();
  for (const auto& s : sizes) {
    StaticCarTypeDescription d;
    d.node = new osg::Group;
    d.width = s.first;
    d.length = s.second;
    f->addStaticCarType(d);
  }
  return f;
}
