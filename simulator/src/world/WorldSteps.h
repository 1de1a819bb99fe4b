#pragma once
// The start-up steps that hand the world its state and the action handler.
#include <roadnet/StreetLamps.h>  // the world state owns its lamps
#include "startup/StartState.h"
#include "startup/ViewSteps.h"
#include "world/WorldState.h"

class VornCluster;

// The flags and program objects the start-up actions need, then the
// start-up actions themselves.
void queueStartupActions(WorldState& w, const StartState& s, VornCluster& cluster);

// The scene roots of the viewer just built, the action handler installed
// in the viewer, the weather handler's fog and keys on the new roots and
// main view, and the road network's main object and the weather handler
// registered as active objects (once per process).
void installActionHandler(WorldState& w, SceneState& scene, VornCluster& cluster);

// The backdrop the handler removes and the manipulators of the main view.
void attachMainView(WorldState& w, SceneState& scene);

// The views beside the main view: the secondary master's top view in a
// driving run, the editor view of an editing run, the information panel.
void addRoleViews(WorldState& w, SceneState& scene, const StartState& s, const VornCluster& cluster);
