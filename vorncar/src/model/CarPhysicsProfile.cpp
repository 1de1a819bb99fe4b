/*
 * Sets a new profile's QuadraticSteer to what isVodez of the parameter class returns.
 */
#include <vorncar/CarPhysicsProfile.h>

#include <params/Kvo2ParmClass.h>

CarPhysicsProfile::CarPhysicsProfile() {
  Kvo2ParmClass parm;
  QuadraticSteer = parm.isVodez();
}
