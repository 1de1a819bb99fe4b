#pragma once
// The few answers of the parameter object that the scene model needs.
namespace kvo1make {
float parmTrapRatio();
void parmSetTram(int value);
int parmTram();
}  // namespace kvo1make

class Kvo1ParmClass;
namespace kvo1make {
// The scene library's road-parameter object.
Kvo1ParmClass& roadParm();
}  // namespace kvo1make
