#pragma once
// The exam ground's scene: prepared models of the ground, the buildings
// around it, the five exercise areas and the flags, with their night
// shaders or, by day, without lighting.
#include <osg/Group>

struct WorldState;

// Builds the exam ground into group and into a new w.perakBaseNode (what
// the car drives on and hits). A required model that cannot be read ends
// the process with message 1 naming its path.
void buildPerakBaseScene(WorldState& w, osg::Group* group);
