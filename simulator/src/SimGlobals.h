#pragma once
// The library objects that live for the whole process, constructed before
// main in this order and destroyed in the reverse order.
#include "Kvo1MakeClass.h"
#include "Kvo1ParmClass.h"
#include "Kvo2ParmClass.h"
#include "TukSysClass.h"
#include "VornMakeClass.h"
#include "Yxe1Class.h"

extern TukSysClass tukSys;
extern Kvo1MakeClass kvo1Make;
extern Kvo1ParmClass kvo1Parm;
extern Kvo2ParmClass kvo2Parm;
extern VornMakeClass vornMake;
extern Yxe1Class yxe1;
