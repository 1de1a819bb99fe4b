#pragma once
// Parts of the world that later work builds: pedestrians and the
// exam-ground apparatus. Until then each is a stand-in that leaves the
// world as it is.
#include <osgViewer/View>

#include "CarCreation.h"
#include "WorldState.h"

// The pedestrians, their manager registered as an active object.
void createPedestrians(WorldState& w);
// The exam-ground apparatus, prepared and registered as an active object.
void initTrainingArea(WorldState& w);
