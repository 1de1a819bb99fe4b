// The tram driver until the trams arrive (it drives like a city car on
// whatever lane it is placed), and the driver each new computer car gets.
#include "carmanager/CompDrivers.h"
#include <vorncar/VornCarState.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

VornTramwayDriver::VornTramwayDriver(VornCarModel* model) : VornCompDriver3(model) {}

VornBaseCompDriver* createCompDriver(VornCarModel* model, int carType) {
  if (carType == VornCarState::TRAM) return new VornTramwayDriver(model);
  return new VornCompDriver3(model);
}
