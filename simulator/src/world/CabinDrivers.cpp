// The cabin's driver for the user car.
#include <params/Kvo2ParmClass.h>
#include <osgViewer/CompositeViewer>

#include <vorncar/CabinUserDrivers.h>
#include <vorncar/VornDriver.h>

#include "world/CarCreation.h"

// Makes the driver that createUserDriver hands straight to the car. Only the Dalsk group asks the
// parameters, where isVodez selects a class of its own.
VornUserDriver* createCabinDriver(CabinGroup group, VornCarModel* physics, osgViewer::CompositeViewer* viewer) {
  switch (group) {
    case CabinGroup::Dalsk:
      if (Kvo2ParmClass().isVodez()) return new DalskVodezUserDriver(physics, viewer);
      return new DalskUserDriver(physics, viewer);
    case CabinGroup::TrenerUsb:
      return new TrenerUserDriver2(physics);
    case CabinGroup::TrenerCom:
      return new TrenerUserDriver(physics);
    case CabinGroup::Halvet:
      return new HalvetUserDriver(physics);
    // A group without a case above still yields a driver object, not null.
    default:
      return new VornUserDriver;
  }
}
