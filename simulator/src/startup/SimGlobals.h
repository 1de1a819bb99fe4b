#pragma once
// The library objects that live for the whole process, constructed before
// main in this order and destroyed in the reverse order.
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include <yxe1/Yxe1Class.h>

extern TukSysClass tukSys;
extern Kvo1MakeClass kvo1Make;
extern Kvo1ParmClass kvo1Parm;
extern Kvo2ParmClass kvo2Parm;
extern VornMakeClass vornMake;
extern Yxe1Class yxe1;
