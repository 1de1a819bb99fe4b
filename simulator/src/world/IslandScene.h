#pragma once
// The island's static scene: the sea, the sky, the parked aircraft, the two
// prepared sites and, in the helicopter mode, the helicopter on its pad.
#include <osg/Group>
#include <osg/PositionAttitudeTransform>
#include <osg/ref_ptr>

#include "world/WorldState.h"

// Fills group ("StaticGroup") and a new perakBaseNode, the landscape the
// cars drive on. Missing island models are reported on standard output and
// skipped; a missing helicopter model ends the process with message 55.
void buildIslandScene(WorldState& w, osg::Group* group);

// The helicopter "hcop" with its part switches, as the helicopter's
// manipulator finds them by name. indicator: the keyboard lever's
// indicator parts are built (no second joystick, or key binding).
osg::ref_ptr<osg::PositionAttitudeTransform> buildHelicopter(bool indicator);
