// Skeleton of the consumer wheel driver.
#include <vorncar/G25UserDriver.h>

G25UserDriver::G25UserDriver(VornCarModel* model, int nodeId) : nodeId(nodeId), model(model) {}
G25UserDriver::~G25UserDriver() = default;
void G25UserDriver::update(const osg::FrameStamp*) {}
void G25UserDriver::bump(int, double, double) {}
