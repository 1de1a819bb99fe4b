#pragma once
// The sky dome that follows the eye, the sun light and the time uniforms.
#include <osg/Node>
#include <osg/ref_ptr>

#include "WorldState.h"

// The node to hang into the scene for a dome of radius R; replaces the
// sky's intensity and storm uniforms in w.
osg::ref_ptr<osg::Node> createSkyDome(WorldState& w, float radius);
// Wraps the sun angle, then sets the sun's light and the sky's uniforms.
void updateSunLight(WorldState& w);
