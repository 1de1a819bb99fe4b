// The city and tram drivers until the city traffic arrives (the base's
// tests in the city driver's order, and the body on the lane position),
// and the driver each new computer car gets.
#include "carmanager/CompDrivers.h"
#include <vorncar/Units.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

namespace {
constexpr double kSharpArc = 1.0;   // rad: a sharper arc is taken slower
constexpr double kArcFactor = 0.75;
}  // namespace

VornCompDriver3::VornCompDriver3(VornCarModel* model) : VornTrafficBaseCompDriver(model) {}

void VornCompDriver3::updateStep() {
  setInitialAcc();
  testCarAhead();
  testUserCar();
  testBipeds();
  testDeadEnd();
  handleIntersection();
}

void VornCompDriver3::setInitialAcc() {
  zelvutils::RoadElement* element = roadPosition->getRoadElement();
  double desired;
  if (zelvutils::ArcRoadElement* arc = element ? element->toArc() : nullptr)
    desired = arc->getAngle() > kSharpArc ? desiredSpeed * kArcFactor : desiredSpeed;
  else
    desired = getSpeedLimit() / Units::_scaleFactor;
  following.resetAcceleration();
  following.applyFreeRoad(desired);
}

void VornCompDriver3::updatePosition(double) {
  const double length = carModel->getLength();
  carModel->setPosition((roadPosition->getPosition(0) + roadPosition->getPosition(length)) * 0.5f);
  carModel->setRotation(roadPosition->getRotation());
}

VornTramwayDriver::VornTramwayDriver(VornCarModel* model) : VornCompDriver3(model) {}

void VornTramwayDriver::setConnection(VornTramwayDriver* link, ConnectionRole role) {
  partner = link;
  connectionRole = role;
}

VornBaseCompDriver* createCompDriver(VornCarModel* model, int carType) {
  if (carType == VornCarState::TRAM) return new VornTramwayDriver(model);
  return new VornCompDriver3(model);
}
