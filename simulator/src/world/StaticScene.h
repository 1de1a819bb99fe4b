#pragma once
// The scene that does not change during a run (ground, outland, sky) and the
// fountains.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include "world/WorldState.h"

// "StaticGroup"; ends the process when a required model is missing.
osg::ref_ptr<osg::Group> buildStaticScene(WorldState& w);
// The fountains of the scene, possibly none; null without a drawn-line file
// or fountain model.
osg::ref_ptr<osg::MatrixTransform> createFountain(WorldState& w);
