// The cabin's driver for the user car. The Halvet cabin has no device link
// yet: it gets the plain user driver, which passes no input.
#include <Kvo2ParmClass.h>
#include <osgViewer/CompositeViewer>

#include <vorncar/CabinUserDrivers.h>
#include <vorncar/VornDriver.h>

#include "CarCreation.h"

VornUserDriver* createCabinDriver(CabinGroup group, VornCarModel* physics, osgViewer::CompositeViewer* viewer) {
  switch (group) {
    case CabinGroup::Dalsk:
      if (Kvo2ParmClass().isVodez()) return new DalskVodezUserDriver(physics, viewer);
      return new DalskUserDriver(physics, viewer);
    case CabinGroup::TrenerUsb:
      return new TrenerUserDriver2(physics);
    case CabinGroup::TrenerCom:
      return new TrenerUserDriver(physics);
    default:
      return new VornUserDriver;
  }
}
