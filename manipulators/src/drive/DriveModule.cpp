#include "drive/DriveModule.h"

namespace kvo01man {

DriveModule& DriveModule::instance() {
  static DriveModule module;
  return module;
}

}  // namespace kvo01man
