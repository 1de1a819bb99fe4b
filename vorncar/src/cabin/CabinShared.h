#pragma once
// The parts of a cabin driver that its copies share.
#include <memory>

#include <vorncar/CabinUserDrivers.h>

#include "cabin/CabinLink.h"

struct CabinShared {
  cabin::Log log;
  cabin::Link link{log};
  cabin::Calibration calibration{};
  std::unique_ptr<CarPhysicsProfile> profile;
  cabin::LostCabin lost;
};
