// The training areas' apparatus and flag checks of the user car.
#include <vorncar/CheckCollisionCallback.h>

void CheckCollisionCallback::testZmeika(VornCarModel*, double) {}
void CheckCollisionCallback::testDuga(VornCarModel*, double) {}
void CheckCollisionCallback::testGate(VornCarModel*, double) {}
void CheckCollisionCallback::testGroundTrainingFlags(VornCarModel*, double, bool) {}
void CheckCollisionCallback::testGroundTrainingFlagsPerak0(VornCarModel*, double, bool) {}
void CheckCollisionCallback::playRec(VornCarModel*, double) {}
