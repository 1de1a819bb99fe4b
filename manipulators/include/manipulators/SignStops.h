#pragma once
// Stops and courtyard entrances in the sign editor: placing one with its
// markers, picking and deleting one, the checks of where a stop (or a
// crossing line beside one) may go, and the debug dump of the stop table.
// The stop file itself and the markers of the whole table are the plan
// editor's (PlanBuildings.h, PlanGraph.h); both editors share the table.
#include <cstdint>

#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

namespace signedit {

// What the handler sets before it places a stop.
struct TasPlacing {
  std::int8_t tasPlaceTip = 0;       // kind: 1, 2, 3, 4 or 20
  std::uint8_t tasPlaceDouble = 0;   // 1: a pair facing each other
  std::int16_t tasPlaceStreet = 0;   // segment carrying it
  float tasPlaceX = 0, tasPlaceY = 0;  // first marker: where the user's line began
  // Where that line crosses the segment's axis; a pair's second marker is
  // the first one mirrored through it.
  float tasAxisX = 0, tasAxisY = 0;
};

// Appends the stop p describes and answers its marker group "tastop_n"
// (two markers for a pair). Kind 13 answers an empty group and appends
// nothing. A street off the network, a kind without a model, a missing
// model or a full table (99 entries) shows message 55 and answers null;
// the table stays as it was.
osg::ref_ptr<osg::Group> znPutTASmark(planedit::PlanTables& t, const TasPlacing& p);

// The group "tastop_d" marking entry selected (both places of a pair);
// null when the table is empty or selected is not one of its entries, and
// after message 55 when the marker model is missing.
osg::ref_ptr<osg::Group> znMakeTASblockMark(const planedit::PlanTables& t, int selected);

// Marks entry selected deleted; it keeps its place until the file is
// written. Any other value shows message 55 and answers false.
bool znBlockTAS(planedit::PlanTables& t, int selected);

// The live entry with a marker nearest to (x, y), within 10 m; on equal
// distances the later entry. -1 when none. A single stop has no second
// marker, so a point near (0, 0) never finds it there.
int znFindNearestTAS(const planedit::PlanTables& t, double x, double y);

// Whether a stop of kind tip may go on street: not beside extra lanes
// unless it is a bus stop (3, 4) at a stop bay (246), one per street
// (239), not on a street with a crossing line unless its codes say it
// has room for both (240).
bool znCheckTASstreet(const planedit::PlanTables& t, int street, int tip);
// Whether a crossing line may go on street: not beside extra lanes (244),
// not beside a stop unless the codes say there is room (241).
bool znCheckTASstreet2(const planedit::PlanTables& t, int street);
// Whether a pair may be placed with the line from P to Q: not beside extra
// lanes other than a stop bay (237), both ends within the street's span in
// x or in y (238).
bool znCheckTASposition(const planedit::PlanTables& t, int street, double px, double py, double qx, double qy);

// Rewrites the dump "_-_TAS<n>.txt" of the whole table (deleted entries
// included) when that file is there: n is occasion 0 adding, 1 writing,
// 2 reading, 3 for any other value.
void znPrintTAS(const planedit::PlanTables& t, int occasion);

}  // namespace signedit
