#pragma once
// Parts of the world that later work builds: pedestrians, the exam-ground
// apparatus and the weather handler. Until then each is a stand-in that
// leaves the world as it is.
#include <osgViewer/View>

#include "CarCreation.h"
#include "WorldState.h"

// The pedestrians, their manager registered as an active object.
void createPedestrians(WorldState& w);
// The exam-ground apparatus, prepared and registered as an active object.
void initTrainingArea(WorldState& w);
// The weather handler's lighting flag (rain darkens the light).
void setWeatherLighting(WorldState& w, bool on);
