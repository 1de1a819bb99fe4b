/*
 * Hands out the DriveModule kept in the current world's slot.
 */
#include "drive/DriveModule.h"

#include <kvo/world.h>

namespace kvo01man {

DriveModule& DriveModule::instance() {
  return kvo::World::current().slot<DriveModule>([] { return DriveModule(); });
}

}  // namespace kvo01man
