// Stand-in until the pole keys are written.
#include "poles/CrossingPoles.h"
namespace kvo01man {
osg::MatrixTransform* makeTestPole(float, float, float, float, float) { return new osg::MatrixTransform; }
bool placeCrossingPoles(osg::Node*, const std::string&) { return true; }
bool removeCrossingPoles(osg::Node*) { return true; }
}  // namespace kvo01man
