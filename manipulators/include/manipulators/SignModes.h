#pragma once
// The sign editor's edit modes: what the next click or key means. Each
// mode is named after what its prompt asks for; the values are the numbers
// of the prompt table's rows and never change. The state keeps a mode as
// its number (an enumerator converts to it); signMode() names a number.

namespace signedit {

// The enumerators stay in their own namespace and read as SignMode::Name.
namespace signmodes {

enum SignMode : int {
  NoMode = -1,  // none: the last mode of a fresh editor, the answer of a step that keeps the mode

  Idle = 0,               // the editor's main keys
  NoPrompt = 1,           // never entered; shows nothing
  CrossingRectangle = 2,  // crossings without lights, by a rectangle
  SignPlace = 3,          // a sign's (or free object's) place and the line across its street
  SuspendedSignPick = 4,  // never entered
  SignChoice = 5,         // F5 chooses the signs (F8 the free object)
  SignConfirm = 6,        // Enter puts the pending sign or object
  ReferenceMarks = 7,     // clicks put or take numbered marks

  // Street names, their labels and plates.
  StreetNaming = 8,      // Enter names the selected street
  StreetsNamed = 9,      // every street has a name
  MapLabels = 10,        // the labels on the plan
  LabelRemove = 11,      // a click takes a label off its segment
  LabelChangePick = 12,  // a click picks the label to change
  LabelAdjust = 13,      // the keys move, turn and size the label
  LabelNewSegment = 14,  // the segment of a new label
  PlanView = 15,         // scene layers and background colour
  NamePlates = 16,       // the street-name plates at every crossing

  // A scene object picked in the 3-D view (and 112, 113).
  ObjectAdjust = 17,  // the keys move, turn and size the object
  ObjectPick = 18,    // a click in the 3-D view picks the object
  ObjectPicked = 19,  // delete, move or describe the picked object

  Signs = 20,          // ordinary or suspended signs
  TrafficLights = 21,  // traffic lights at crossings
  StreetModes = 22,    // routes, kiosks, lamps, marking, lines, stops

  // Routes.
  Routes = 23,
  RouteFirstStreet = 24,
  RouteStreetConfirm = 25,  // Enter adds the selected street
  RouteNextStreet = 26,
  RouteChangePick = 27,  // a street of the route to change
  RouteChosen = 28,
  RouteSegmentPicked = 29,  // Delete takes the segment out of the route

  // Kiosks and posters.
  Kiosks = 30,
  KioskLanePoints = 31,     // the road's side and the lane's two ends
  KioskLanePreview = 32,    // Enter puts the kiosks along the lane
  KioskScenePreview = 33,   // Enter keeps the kiosks put over the scene
  KioskDeleteArea = 34,     // three corners of the area to clear
  KioskDeleteConfirm = 35,  // Enter clears the area

  // A suspended sign on a wire between two lamp posts (36, 40 to 44) and
  // a street lamp moved (37 to 39).
  WireFirstPost = 36,
  LampPick = 37,
  LampPlace = 38,
  LampMoveConfirm = 39,
  WireSecondPost = 40,
  WireLine = 41,              // a line from the road's edge across the wire
  SuspendedSignChoice = 42,   // F5 chooses the sign
  SuspendedSignConfirm = 43,  // F2 keeps the sign
  SuspendedSignSaved = 44,    // Enter ends, F4 hangs another

  // Objects on the road.
  RoadObjects = 45,
  LaneObjects = 46,
  LaneObjectLine = 47,          // a line across the street
  LaneObjectChoice = 48,        // F5 chooses the object's lane and kind
  LaneObjectConfirm = 49,       // F2 keeps the object
  LaneObjectSaved = 50,         // Enter for the next, F4 another on the line
  AutoSignObjectsLine = 51,     // a line across the street at the automatic signs
  AutoSignObjectsConfirm = 52,  // F2 keeps the objects
  SignGroupLine = 53,           // a line across the street
  SignGroupSignPlace = 54,
  SignGroupConfirm = 55,  // F5 another sign, F2 keeps the group
  BumpLine = 56,          // a line across the street
  BumpSide = 57,          // the street's side of the speed bump
  BumpConfirm = 58,       // F5 puts its warning sign, F2 keeps it without
  BumpSignPlace = 59,
  BumpSignConfirm = 60,

  // Marking and lanes: a stretch between two lines across its streets,
  StretchStartLine = 61,
  StretchEndLine = 62,
  StretchMarking = 63,    // F2 centre line, F3 lanes
  StretchConfirm = 64,    // Enter marks the stretch
  SegmentTableFull = 65,  // refused: the segment table is full
  FirstSegmentEnd = 66,   // the first segment's end that faces the stretch
  StretchBroken = 67,     // refused: the segments do not continue each other
  MarkingPresent = 68,    // refused: the segment has this marking already
  ChangeImpossible = 69,  // refused: not for this stretch
  SecondSegmentEnd = 70,  // the second segment's end that faces the stretch
  StretchEndsMarking = 71,
  StretchTooShort = 72,  // refused
  Marking = 73,          // a stretch, up to the crossing, a whole segment or a split
  // up to the crossing,
  ToCrossingLine = 74,
  ToCrossingMarking = 75,
  NoCrossingEnd = 76,  // refused: neither end meets a crossing
  ToCrossingConfirm = 77,
  // a whole segment,
  SegmentLine = 78,
  SegmentMarking = 79,
  SegmentConfirm = 80,
  WholeSegmentOnly = 81,  // refused: lawn and marks only for a whole segment
  // a segment split.
  SplitLine = 82,
  SplitConfirm = 83,  // shows the distances to the segment's ends

  // Drawn lines (and 104 to 106).
  DrawnLines = 84,
  DrawnLineFirstPoint = 85,
  DrawnLinePoints = 86,  // the right button ends the line
  DrawnLineConfirm = 87,

  // Stops.
  Stops = 88,
  StopPlace = 89,    // a line from the stop's place across the street
  StopConfirm = 90,  // F2 one stop, Enter a pair
  StopDeletePick = 91,
  StopDeleteConfirm = 92,

  MoreModes = 93,     // the street modes or the scenery modes
  SceneryModes = 94,  // buildings, billboards, bus lanes, tree rows and zones

  // Buildings.
  BuildingPick = 95,
  BuildingPicked = 96,
  BuildingBinding = 97,     // F2 binds the building to its street or frees it
  BuildingStreetLine = 98,  // a line from the building through its street

  // The distance between two points ('d').
  MeasurePoints = 99,
  MeasuredDistance = 100,

  // Billboards.
  Billboards = 101,
  BillboardPicked = 102,
  BillboardLine = 103,  // a line along a new billboard

  DrawnLineDeletePick = 104,
  DrawnLineDeleteConfirm = 105,
  BusLaneCrossing = 106,  // a click at the crossing, then the bus lane's line

  // Trees.
  TreeRowStart = 107,
  TreeRowEnd = 108,
  TreeRowConfirm = 109,
  TreeZonePick = 110,
  TreeZoneDeleteConfirm = 111,

  SignMovePlace = 112,  // the new place of the picked sign or plate
  SignMoving = 113,     // the picked sign's marker follows to its new place
};

}  // namespace signmodes

using signmodes::SignMode;

// The modes run from Idle to this one; the prompt table has a row for each.
constexpr SignMode kLastSignMode = SignMode::SignMoving;

// The mode a number names (the state keeps modes as their numbers).
constexpr SignMode signMode(int n) { return static_cast<SignMode>(n); }

}  // namespace signedit
