#pragma once
// Parts of the world that later work builds: car creation, pedestrians, the
// exam-ground apparatus, the weather handler and the information
// panel's link to the driving camera. Until then each is a stand-in that
// leaves the world as it is.
#include <osgViewer/View>

#include "WorldState.h"

// The user car, its driver and the computer traffic (count cars).
void createCars(WorldState& w, int count);
// The pedestrians, their manager registered as an active object.
void createPedestrians(WorldState& w);
// The exam-ground apparatus, prepared and registered as an active object.
void initTrainingArea(WorldState& w);
// The weather handler's lighting flag (rain darkens the light).
void setWeatherLighting(WorldState& w, bool on);
// Hands the information panel to the driving camera.
void linkInfoPanel(WorldState& w);
