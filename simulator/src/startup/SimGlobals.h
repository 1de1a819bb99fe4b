#pragma once
// The library objects that live for the whole process: slots of the process
// World, made before main in this order and destroyed at exit in the
// reverse order. Code reaches them by their names.
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include <yxe1/Yxe1Class.h>

extern TukSysClass& tukSys;
extern Kvo1MakeClass& kvo1Make;
extern Kvo1ParmClass& kvo1Parm;
extern Kvo2ParmClass& kvo2Parm;
extern VornMakeClass& vornMake;
extern Yxe1Class& yxe1;
