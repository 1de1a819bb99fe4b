// The user driver's base until the car's assembly brings the cabin
// drivers: the input state starts as a driver that has read nothing.
#include <osg/Timer>
#include <vorncar/VornDriver.h>

VornUserDriver::VornUserDriver() : lastFrameTime(osg::Timer::instance()->time_s()) {}

void VornUserDriver::bump(int side, double from, double to) {}
