#include "startup/SimGlobals.h"

#include <kvo/world.h>

namespace {
// Each its own slot, made while its name is bound: what one makes on the
// way goes at exit between it and the one before, as when they were
// globals of their own.
template <class T>
T& processObject() {
  return kvo::World::process().slot<T>();
}
}  // namespace

// One translation unit, so the order of construction is the order written.
TukSysClass& tukSys = processObject<TukSysClass>();
Kvo1MakeClass& kvo1Make = processObject<Kvo1MakeClass>();
Kvo1ParmClass& kvo1Parm = processObject<Kvo1ParmClass>();
Kvo2ParmClass& kvo2Parm = processObject<Kvo2ParmClass>();
VornMakeClass& vornMake = processObject<VornMakeClass>();
Yxe1Class& yxe1 = processObject<Yxe1Class>();
