#pragma once
// Parts of the world that come with their own work: the pedestrians (made
// in PedestriansSetup.cpp) and the exam-ground apparatus.
#include <osgViewer/View>

#include "world/CarCreation.h"
#include "world/WorldState.h"

// The pedestrians, their manager registered as an active object.
void createPedestrians(WorldState& w);
// The exam-ground apparatus, prepared and registered as an active object.
void initTrainingArea(WorldState& w);
