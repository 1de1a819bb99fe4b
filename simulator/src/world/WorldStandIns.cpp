// Stand-ins for the scene group loaders, the static scene and the sky until
// they land: named, empty groups.
#include "SceneLoaders.h"
#include "SkyDome.h"
#include "StaticScene.h"

namespace {
// The reference is taken before the name is set, so the group is owned from the start and passes
// to the caller.
osg::ref_ptr<osg::Group> named(const char* name) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  return g;
}
}  // namespace

// Neither the state nor the file is touched, so a caller's read position stays where it was.
osg::ref_ptr<osg::Group> loadDynamicGroup(WorldState&, std::FILE*) { return named("DynamicGroup"); }
osg::ref_ptr<osg::Group> loadBuildingsGroup(WorldState&, std::FILE*) {
  return named("BuildingsGroup");
}
osg::ref_ptr<osg::Group> loadZnaksGroup(WorldState&, std::FILE*) { return named("ZnaksGroup"); }
osg::ref_ptr<osg::Group> loadNobGroup(WorldState&, std::FILE*) { return named("_NOB_Group"); }
osg::ref_ptr<osg::Group> loadStreetNamesGroup(WorldState&, std::FILE*) {
  return named("StreetNamesGroup");
}
osg::ref_ptr<osg::Group> loadTrafficLightsGroup(WorldState&) { return named("TrafficLightsGroup"); }
osg::ref_ptr<osg::Group> buildStaticScene(WorldState&) { return named("StaticGroup"); }
// Null is a result the declaration allows for, so callers already have to handle it.
osg::ref_ptr<osg::MatrixTransform> createFountain(WorldState&) { return nullptr; }
osg::ref_ptr<osg::Node> createSkyDome(WorldState&, float) { return new osg::Group; }
// The sun angle, the light and both uniforms keep the values they had.
void updateSunLight(WorldState&) {}
