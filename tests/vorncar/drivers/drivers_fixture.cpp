/*
 * Builds the world a driver test runs in, steps drivers through it and checks car footprints for
 * overlap. A test installs its network first, because placing a driver looks up elements in the
 * RoadElementManager singleton that install fills. Drivers are then created, placed by the rear of
 * the car and advanced with frame or run, which share clock_ and stamp_.
 */
#include "drivers_fixture.h"

#include <cmath>

#include <cstdlib>

#include <roadnet/BipedManager.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarManager.h>

namespace drivertest {

void DriverTest::SetUp() {
  lanegraph::LaneGraphTest::SetUp();
  // A state of initial values: instance() would read the settings files.
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  // A fixed seed makes std::rand give the same sequence in each test.
  std::srand(7);
  // Drivers take the timer's time at construction; a clock starting at 0
  // makes their first frame a step of 0.
  clock_ = 0.0;
  stamp_->setReferenceTime(clock_);
}

// Assigns into the existing manager object instead of replacing it. On false that assignment has
// not happened, so callers must check the result.
bool DriverTest::install(const scenegen::Network& net) {
  if (!load(net)) return false;
  osg::ref_ptr<lanegraph::Graph> graph = build();
  *zelvutils::RoadElementManager::instance() = *graph;
  return true;
}

osg::ref_ptr<VornCarPhysicsComp> DriverTest::compCar(int id, double length, double width) {
  osg::ref_ptr<VornCarPhysicsComp> car = new VornCarPhysicsComp;
  car->setCarState(new VornCarState);
  car->setID(id);
  car->setLength(length);
  car->setWidth(width);
  car->setFrontWheelDist(length * 0.3);
  car->setRearWheelDist(length * 0.3);
  car->finishInitialization();
  return car;
}

osg::ref_ptr<VornCompDriver3> DriverTest::newDriver(int id, double length) {
  osg::ref_ptr<VornCarPhysicsComp> car = compCar(id, length);
  osg::ref_ptr<VornCompDriver3> driver = new VornCompDriver3(car.get());
  car->setCarDriver(driver.get());
  models_.push_back(car);
  return driver;
}

double DriverTest::distanceFor(int segment, bool order, int lane, double t, double length) const {
  const zelvutils::VornStreetSegment* s = seg(segment);
  const zelvutils::RoadElement* e = zelvutils::RoadElementManager::instance()->findElement(s, order, lane, true);
  // The 0.0 for a missing element looks like a real distance.
  if (!e) return 0.0;
  const osg::Vec3f p = e->startPoint();
  // Half the length leads from the rear to the car's middle: t 50 on an element starting at 10,
  // with length 4, gives 62.
  return t + s->convertToStreetCoord(osg::Vec2f(p.x(), p.y()), order).x() + length / 2;
}

void DriverTest::addStop(int segment, double at, int type) {
  zelvutils::SegmentInfo& info = seg(segment)->info();
  info.hasStopStation[0] = true;
  info.stopStationT[0] = at;
  // One type serves the whole segment, so a second call replaces it.
  info.stopStationType = zelvutils::StopStationType(type);
}

void DriverTest::placeAt(VornTrafficBaseCompDriver* driver, int segment, bool order, int lane, double t) {
  driver->setStartPosition(seg(segment), order, lane,
                           distanceFor(segment, order, lane, t, driver->getCarModel()->getLength()));
}

void DriverTest::frame(const std::vector<VornTrafficBaseCompDriver*>& drivers, double dt) {
  clock_ += dt;
  stamp_->setReferenceTime(clock_);
  for (VornTrafficBaseCompDriver* d : drivers) d->update(stamp_.get());
}

void DriverTest::run(const std::vector<VornTrafficBaseCompDriver*>& drivers, double seconds, double dt) {
  // Rounds to the nearest count: 0.3 / 0.1 falls just below 3 and would otherwise truncate to 2
  // frames.
  const int n = static_cast<int>(seconds / dt + 0.5);
  for (int i = 0; i < n; ++i) frame(drivers, dt);
}

double DriverTest::front(const VornTrafficBaseCompDriver* driver) {
  const zelvutils::RoadElementPosition* p = driver->getRoadPosition();
  return p->getT() + p->getEffectiveLength();
}

Footprint footprintOf(const VornCarModel* model, double length, double width, double slack) {
  const osg::Vec3f p = model->getPosition();
  const osg::Vec3f h = model->getRotation() * osg::Vec3f(1, 0, 0);
  Footprint f;
  f.centre = osg::Vec2f(p.x(), p.y());
  f.axis = osg::Vec2f(h.x(), h.y());
  // Dropping z shortens the heading of a pitched car, so it is made a unit vector again.
  f.axis.normalize();
  f.halfLength = static_cast<float>(length / 2 - slack);
  f.halfWidth = static_cast<float>(width / 2 - slack);
  return f;
}

bool overlap(const Footprint& a, const Footprint& b) {
  const auto side = [](const Footprint& x) { return osg::Vec2f(-x.axis.y(), x.axis.x()); };
  const osg::Vec2f d = b.centre - a.centre;
  for (const osg::Vec2f& n : {a.axis, side(a), b.axis, side(b)}) {
    // Half the extent of the rectangle projected onto n.
    const auto reach = [&](const Footprint& x) {
      return x.halfLength * std::fabs(x.axis * n) + x.halfWidth * std::fabs(side(x) * n);
    };
    // Equality counts as separated: two aligned cars of length 4 with centres 4 apart have reaches
    // 2 + 2 and do not overlap.
    if (std::fabs(d * n) >= reach(a) + reach(b)) return false;
  }
  return true;
}

}  // namespace drivertest
