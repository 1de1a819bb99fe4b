#pragma once
// The user car's start positions: placed beside the nearest street, marked
// in the plan, sent to the primary master to write and read back.
#include <string>

#include <osg/Group>

#include <manipulators/PlanTables.h>

namespace planedit {

// The start position for a click at (x, y): on the clicked side of the
// nearest segment whose interior the click faces, in its outer lane,
// heading the way traffic drives there. False (all three 0) when no
// segment qualifies.
bool calcCarPosition(const PlanTables& t, double laneWidth, double& x, double& y, double& heading);

// Places a start position for a click: ignored (false) when no segment
// qualifies or all nine are placed; else stored at the next index.
bool placeCarPosition(PlanTables& t, double laneWidth, double x, double y);

// The marker of one position (radius size) added to group.
void addCarPosMarker(osg::Group* group, float size, float x, float y, float heading);

// Positions 1..l_car as the ".kvo0" file holds them.
std::string packCarPositions(const PlanTables& t);
// Queues the save of the positions (the primary master writes them).
bool writeCarPositions(const PlanTables& t);
// Replaces the positions by those of the file, its whole records up to
// the ninth position taken: 0 read; 1 missing (message 1) or refused
// (message 5), with no positions; 1 also for a file read in part, with the
// positions taken: its short last record dropped or records after the
// ninth position left unread (a save asks before writing over it).
int readCarPositions(PlanTables& t, const std::string& path);

}  // namespace planedit
