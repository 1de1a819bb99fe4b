// The user driver's common input state starts as a driver that has read
// nothing from its devices yet.
#include <osg/Timer>
#include <vorncar/VornDriver.h>

VornUserDriver::VornUserDriver() : lastFrameTime(osg::Timer::instance()->time_s()) {}

void VornUserDriver::bump(int side, double from, double to) {}
