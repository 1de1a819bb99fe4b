#pragma once
// The named scene groups: a prebuilt model of each kind joined with what the
// scene model builds from the scene's files, under a switch of fixed name.
// A prebuilt model that cannot be read ends the process (exit code 1).
#include <osg/Group>
#include <osg/ref_ptr>

#include <cstdio>

#include "world/WorldState.h"

osg::ref_ptr<osg::Group> loadDynamicGroup(WorldState& w, std::FILE* file);
// The same; built says whether the road builder built (or refused).
osg::ref_ptr<osg::Group> loadDynamicGroupTold(WorldState& w, std::FILE* file, bool& built);
osg::ref_ptr<osg::Group> loadBuildingsGroup(WorldState& w, std::FILE* file);
osg::ref_ptr<osg::Group> loadZnaksGroup(WorldState& w, std::FILE* file);
osg::ref_ptr<osg::Group> loadNobGroup(WorldState& w, std::FILE* file);
osg::ref_ptr<osg::Group> loadStreetNamesGroup(WorldState& w, std::FILE* file);
osg::ref_ptr<osg::Group> loadTrafficLightsGroup(WorldState& w);
