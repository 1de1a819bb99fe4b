#include "startup/SimGlobals.h"

// One translation unit, so the order of construction is the order written.
TukSysClass tukSys;
Kvo1MakeClass kvo1Make;
Kvo1ParmClass kvo1Parm;
Kvo2ParmClass kvo2Parm;
VornMakeClass vornMake;
Yxe1Class yxe1;
