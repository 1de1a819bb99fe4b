/*
 * Builds the shared parameter object on the first call and hands out references to it.
 */
#include "libparm/LibraryParm.h"

#include <kvo1parm/Kvo1ParmClass.h>

namespace kvo01man {

Kvo1ParmClass& libraryParm() {
  static Kvo1ParmClass parm;
  return parm;
}

}  // namespace kvo01man
