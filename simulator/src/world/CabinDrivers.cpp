// The cabin's driver for the user car. The Dalsk and Halvet cabins have no
// device link yet: they get the plain user driver, which passes no input.
#include <vorncar/CabinUserDrivers.h>
#include <vorncar/VornDriver.h>

#include "CarCreation.h"

VornUserDriver* createCabinDriver(CabinGroup group, VornCarModel* physics, osgViewer::CompositeViewer*) {
  switch (group) {
    case CabinGroup::TrenerUsb:
      return new TrenerUserDriver2(physics);
    case CabinGroup::TrenerCom:
      return new TrenerUserDriver(physics);
    default:
      return new VornUserDriver;
  }
}
