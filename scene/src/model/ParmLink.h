#pragma once
// The parameter objects the scene model consults.
class Kvo1ParmClass;
class Kvo2ParmClass;

namespace kvo1make {
// The scene library's own parameter object (its answers and the flags it
// sets are shared by the whole process).
Kvo2ParmClass& parm();
float parmTrapRatio();
void parmSetTram(int value);
// The scene library's road-parameter object.
Kvo1ParmClass& roadParm();
}  // namespace kvo1make
