// The driver each new computer car gets.
#include "carmanager/CompDrivers.h"
#include <vorncar/VornCarState.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

VornBaseCompDriver* createCompDriver(VornCarModel* model, int carType) {
  if (carType == VornCarState::TRAM) return new VornTramwayDriver(model);
  return new VornCompDriver3(model);
}
