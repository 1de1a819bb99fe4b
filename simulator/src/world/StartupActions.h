#pragma once
// The actions with which the leader of a run has every process build the
// world, queued before any viewer exists.
#include "world/WorldState.h"

// Queues the start-up actions of the run mode on the leader; in the
// editing run modes every master also takes the scene size and the scene
// model's switches. A traffic factor out of 1.0..10.0 ends the process.
void sendStartupActions(WorldState& w);

// Computer cars for the level of moving cars (1..6) and the scene's
// traffic factor: the level's base number times the factor, rounded.
int carsForLevel(int level, float factor);

// The number of computer cars of a driving run from "kwb09.out" and
// "Scene000.ist" of the working folder; defaultCount without "kwb09.out",
// none with a damaged record. Either file there but no regular file is
// reported (message 5) and counts as missing.
int computerCarCount(int defaultCount);
