// Stand-ins for the street lamps and the terrain until they land: no lamps,
// no lighting, an empty terrain.
#include "StreetLamps.h"
#include "Terrain.h"

namespace zelvutils {
StreetLamps::StreetLamps() = default;
StreetLamps::~StreetLamps() = default;
void StreetLamps::addLampsPositionsFromSceneFile(const std::string&) {}
void StreetLamps::generateLampsPositions() {}
void StreetLamps::addLampsPositionsFromFile(const std::string&) {}
osg::Group* StreetLamps::getLampsNode() {
  if (!lampsNode) lampsNode = new osg::Group;
  return lampsNode.get();
}
void StreetLamps::initStateSetParams(float, float) {}
osg::StateSet* StreetLamps::getStateSetParams() { return nullptr; }
void StreetLamps::applyStreetLampsOnUniformToStateSet(osg::StateSet*) {}
void StreetLamps::applyStateSetParams(osg::Node*) {}
void StreetLamps::setState(bool on) { state = on; }
}  // namespace zelvutils

osg::Group* makeTerrain(double, double, bool, bool) { return new osg::Group; }
