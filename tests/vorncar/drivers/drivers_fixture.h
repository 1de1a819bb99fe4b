#pragma once
// Computer drivers on generated street networks: the network is loaded and
// its lane graph becomes the test World's; every test gets fresh traffic,
// simulation state, car manager, pedestrians and recorder, and its own
// frame clock starting at 0.
#include <osg/FrameStamp>
#include <osg/Vec2f>
#include <osg/ref_ptr>

#include <vector>

#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCompDriver3.h>

#include "lanes_fixture.h"

namespace drivertest {

constexpr double kCarLength = 4.0;
constexpr double kCarWidth = 1.8;

// A car's footprint on the ground: centre, unit heading, half length and
// half width.
struct Footprint {
  osg::Vec2f centre, axis;
  float halfLength, halfWidth;
};
// The footprint of the car model at its pose; slack is taken off each half
// size, so that bodies that only touch do not overlap.
Footprint footprintOf(const VornCarModel* model, double length, double width, double slack = 0.0);
// Two footprints overlap unless one of their four axes separates them.
bool overlap(const Footprint& a, const Footprint& b);

class DriverTest : public lanegraph::LaneGraphTest {
 protected:
  void SetUp() override;

  // Loads the network and makes its lane graph the test World's.
  bool install(const scenegen::Network& net);

  // A computer car model with its state (length and width in units).
  static osg::ref_ptr<VornCarPhysicsComp> compCar(int id, double length = kCarLength, double width = kCarWidth);
  // A city driver for a new car.
  osg::ref_ptr<VornCompDriver3> newDriver(int id, double length = kCarLength);
  // The street distance that puts the car's rear at t on the first line
  // element of (segment, order, lane).
  double distanceFor(int segment, bool order, int lane, double t, double length = kCarLength) const;
  void placeAt(VornTrafficBaseCompDriver* driver, int segment, bool order, int lane, double t);
  // A stop of the given type (0 bus, 1 tram) in direction true of the
  // segment, at street distance at.
  void addStop(int segment, double at, int type);

  // One frame of dt seconds for every driver, in list order.
  void frame(const std::vector<VornTrafficBaseCompDriver*>& drivers, double dt);
  // Frames of dt until `seconds` have passed.
  void run(const std::vector<VornTrafficBaseCompDriver*>& drivers, double seconds, double dt);

  // The front of the car along its element.
  static double front(const VornTrafficBaseCompDriver* driver);

  std::vector<osg::ref_ptr<VornCarModel>> models_;  // drivers do not own their models
  double clock_ = 0.0;
  osg::ref_ptr<osg::FrameStamp> stamp_ = new osg::FrameStamp;
};

}  // namespace drivertest
