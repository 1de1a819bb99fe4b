#include <vorncar/CarPhysicsProfile.h>

#include <Kvo2ParmClass.h>

CarPhysicsProfile::CarPhysicsProfile() {
  Kvo2ParmClass parm;
  QuadraticSteer = parm.isVodez();
}
