/*
 * Each loader reads its required model, runs one builder and hangs both under a switch, but only
 * if the builder reports that it built. The caller gets a named group either way, empty after a
 * refusal. The loaders of one part share prebuiltAndBuilt; the road loader does the same steps by
 * hand, because its single builder call serves three groups.
 */
#include "world/SceneLoaders.h"

#include <osg/Switch>

#include "startup/StartSteps.h"
#include "world/PrebuiltModels.h"

namespace {

osg::ref_ptr<osg::Group> named(const char* name) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  return g;
}

// A switch named name holding inner as its child 0, switched on.
osg::ref_ptr<osg::Switch> switchOf(const char* name, osg::Group* inner) {
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  sw->addChild(inner, true);
  sw->setName(name);
  return sw;
}

// The prebuilt model followed by what the builder made, under one switch;
// the group stays empty when the builder did not build its part.
template <class Build>
osg::ref_ptr<osg::Group> prebuiltAndBuilt(const char* groupName, const char* path,
                                          const char* nodeName, const char* switchName,
                                          Build build) {
  osg::ref_ptr<osg::Group> group = named(groupName);
  osg::ref_ptr<osg::Group> inner = new osg::Group;
  // The model is read before the builder runs, so an unreadable file ends the process before
  // anything is built.
  inner->addChild(readRequiredModel(path, nodeName).get());
  bool built = false;
  // The node and the flag are judged apart. A null node with built true still gives a switch
  // holding the prebuilt model alone; a node with built false is released together with inner.
  osg::ref_ptr<osg::Node> made = build(&built);
  if (made.valid()) inner->addChild(made.get());
  if (built) group->addChild(switchOf(switchName, inner.get()).get());
  return group;
}

}  // namespace

osg::ref_ptr<osg::Group> loadDynamicGroup(WorldState& w, std::FILE* file) {
  bool built = false;
  return loadDynamicGroupTold(w, file, built);
}

// The file is unnamed because the road builder takes none; the parameter only keeps the signature
// in line with the other loaders.
osg::ref_ptr<osg::Group> loadDynamicGroupTold(WorldState& w, std::FILE*, bool& builtOut) {
  osg::ref_ptr<osg::Group> group = named("DynamicGroup");
  osg::ref_ptr<osg::Group> markings = new osg::Group;
  markings->addChild(readRequiredModel("_kvo_data/_vgr_005.ive", "_vgr_005").get());
  osg::ref_ptr<osg::Group> lawns = new osg::Group;
  lawns->addChild(readRequiredModel("_kvo_data/_vgr_006.ive", "_vgr_006").get());
  osg::ref_ptr<osg::Group> roads = new osg::Group;
  roads->addChild(readRequiredModel("_kvo_data/_vgr_002.ive", "_vgr_002").get());
  bool built = false;
  // Markings and lawns already hold their prebuilt model as child 0 here, so whatever the builder
  // appends to them comes after it.
  osg::ref_ptr<osg::Node> made = BuildersOf(w)->makeGr002(&built, markings.get(), lawns.get());
  if (made.valid()) roads->addChild(made.get());
  // The three switches appear together or not at all: one flag decides for roads, markings and
  // lawns.
  if (built) {
    group->addChild(switchOf("@sw002", roads.get()).get());
    group->addChild(switchOf("@sw005", markings.get()).get());
    group->addChild(switchOf("@sw006", lawns.get()).get());
  }
  builtOut = built;
  return group;
}

osg::ref_ptr<osg::Group> loadBuildingsGroup(WorldState& w, std::FILE* file) {
  // The temporary BuildersOf may itself hold the builder set it points to. It lives until the end
  // of the full expression, so the call must stay within that one statement.
  return prebuiltAndBuilt("BuildingsGroup", "_kvo_data/_vgr_007.ive", "_vgr_007", "@sw007",
                          [&](bool* built) { return BuildersOf(w)->makeGr007(built, file); });
}

osg::ref_ptr<osg::Group> loadZnaksGroup(WorldState& w, std::FILE* file) {
  return prebuiltAndBuilt("ZnaksGroup", "_kvo_data/_vgr_008.ive", "_vgr_008", "@sw008",
                          [&](bool* built) { return BuildersOf(w)->makeGr008(built, file); });
}

osg::ref_ptr<osg::Group> loadNobGroup(WorldState& w, std::FILE* file) {
  return prebuiltAndBuilt("_NOB_Group", "_kvo_data/_vgr_012.ive", "_vgr_012", "@sw012",
                          [&](bool* built) { return BuildersOf(w)->makeGr012(built, file); });
}

osg::ref_ptr<osg::Group> loadStreetNamesGroup(WorldState& w, std::FILE* file) {
  return prebuiltAndBuilt("StreetNamesGroup", "_kvo_data/_vgr_010.ive", "_vgr_010", "@sw010",
                          [&](bool* built) { return BuildersOf(w)->makeGr010(built, file); });
}

osg::ref_ptr<osg::Group> loadTrafficLightsGroup(WorldState& w) {
  // A single master computes the lights as the primary does.
  const bool primary = !w.cluster || leadsRun(*w.cluster);
  // This builder has no flag to report through, so the lambda sets it to true. The switch "@sw009"
  // is therefore there even when no lights come back.
  return prebuiltAndBuilt("TrafficLightsGroup", "_kvo_data/_vgr_009.ive", "_vgr_009", "@sw009",
                          [&](bool* built) {
                            *built = true;
                            return BuildersOf(w)->makeTrafficLights(primary);
                          });
}
