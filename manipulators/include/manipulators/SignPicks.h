#pragma once
// Building and roadside-object picks of the sign editor: the nearest
// building or roadside object (bbi) to a click, the marks of the picked
// one, all roadside objects with their labels, and the dump of the object
// (NOB) table. The tables are the plan editor's; the plan editor's own
// near-parallel test (PlanZones.h) serves the sign editor as well.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

namespace signedit {

// A click picks a building or a roadside object whose centre lies closer
// than this.
constexpr double kPickDistance = 20.0;

// What the handler picked, and where the building mark stands.
struct PickState {
  int bldSelected = -1;
  float bldMarkX = 0, bldMarkY = 0;
  int bbiSelected = -1;
};

// The live building whose centre (the midpoint of its placement line) is
// nearest to (x, y), closer than kPickDistance; on equal distances the
// later one. Its centre goes to (cx, cy); -1 and (0, 0) when none.
int znFindNearestBld(const planedit::PlanTables& t, double x, double y, double* cx, double* cy);

// The transform "bldmark" at (bldMarkX, bldMarkY, 0) holding the mark of
// building bldSelected: variant 2 (or 0 for a building placed by hand) the
// hand-placed mark, variant 1 (or 0 for an automatic building) the mark of
// its form ('l', 'w', any other). Null when nothing is selected; null after
// message 55 for another variant or a missing mark model.
osg::ref_ptr<osg::MatrixTransform> znPutBldMark(const planedit::PlanTables& t, const PickState& p, int variant);

// The roadside object nearest to (x, y), closer than kPickDistance, as
// znFindNearestBld picks buildings; an object given by two points counts
// at their midpoint, a removed one (group -1) never.
int znFindNearestBbi(const planedit::PlanTables& t, double x, double y, double* cx, double* cy);

// A white "X" 50 above the picked roadside object, named "bbiclick"; null
// when nothing is picked.
osg::ref_ptr<osg::MatrixTransform> znMakeBbiClickMark(const planedit::PlanTables& t, const PickState& p);

// The group "bbimark": every roadside object of a group above 0 with its
// label (its letter and number, named "bbimark"): a two-point object as a
// line between its points, a one-point object as the mark model of its
// group (20, 30, 40) stretched, turned and placed as the object. Null after
// message 55 when a mark model is missing; an object of another group is
// named in message 55 and left out.
osg::ref_ptr<osg::Group> znShowBbi(const planedit::PlanTables& t);

// Writes the object table to "-_-nob.txt" (whole); false after message 3
// when it cannot be written.
bool znDumpNobArrays(const planedit::PlanTables& t);

}  // namespace signedit
